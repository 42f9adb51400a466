// The flight's hotkeys: the table as registered (which binding a key meets
// first), the warps, the pause and its key handler, the gamma, the view,
// head and camera keys, the space bar, the dumps, the spew texts and the
// recorder's and panel's keys through their hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "2d.h"
#include "aircraftstate.h"
#include "audio.h"
#include "chasecam.h"
#include "event.h"
#include "flighthooks.h"
#include "flightkeys.h"
#include "flightloop.h"
#include "wireframe.h"
#include "flightphys.h"
#include "flightstep.h"
#include "flugbau.h"
#include "hotkeys.h"
#include "inputvars.h"
#include "kb.h"
#include "movra.h"
#include "onscreen.h"
#include "palfx.h"
#include "pelor.h"
#include "pelorgame_fixture.h"
#include "pelorinput.h"
#include "pelorobjs.h"
#include "physics.h"
#include "physserv.h"
#include "pilot.h"
#include "prefs.h"
#include "readout.h"
#include "slew.h"
#include "tow.h"
#include "flightfx.h"

namespace {

Fixpoint F(double v) { return Fixpoint::from_raw(static_cast<fix>(std::lround(v * 65536.0))); }
double D(Fixpoint v) { return v.raw() / 65536.0; }
void* I(intptr_t v) { return reinterpret_cast<void*>(v); }

constexpr uint16_t DN = KB_FLAG_DOWN, ALT = KB_FLAG_ALT, CTRL = KB_FLAG_CTRL, SHIFT = KB_FLAG_SHIFT;
constexpr uint32_t FLIGHT = 4 | 16;

// What the hooks were asked, in order.
std::string calls;
void note(const std::string& s) { calls += s + ";"; }

struct HotkeyTest : PelorGameTest {
  HeadlessPhysics physics;
  uint32_t saved_context = 0;
  void SetUp() override {
    PelorGameTest::SetUp();
    static int started = input_startup();  // the UI root and the key handler, once a run
    (void)started;
    set_physics_services(&physics);
    physics.base = F(30);  // flat ground 30 m up
    load_prefs();
    reset_flight_hooks();
    reset_flight_key_hooks();
    calls.clear();
    HotkeyInit(50);
    install_hotkeys();
    saved_context = HotkeyContext;
    HotkeyContext = FLIGHT;
    kb_mod_state = 0;
    KbQueueFlush();
    crd_incrash = 0;
    hoops_running = 0;
    instructing = 0;
    keep_going = 1;
    location = 3;
    gModeData = ModeData{};
    gModeData.graphics_mode = grd_mode;
    curPelorMode = PELOR_MODE_NONE;
    hkey_look = hkey_last_look = 0;
    palfx_gamma = F(1);
    game_paused = 0;
    smoke_onoff = 0;
    field_elevation = F(0);
    FlugZeugBau(0);
    MOVRA_reset_state(F(100), F(200), F(500));
    pilot_pitch_control = pilot_yaw_control = F(0);
  }
  void TearDown() override {
    if (game_paused) pause_func(0, FLIGHT, nullptr);
    ChasePlaneModel::switch_to_no_model(gModeData.chase);
    gModeData = ModeData{};
    curPelorMode = PELOR_MODE_NONE;
    HotkeyContext = saved_context;
    HotkeyShutdown();
    reset_flight_key_hooks();
    set_physics_services(nullptr);
    crd_incrash = 0;
    hoops_running = 0;
    instructing = 0;
    palfx_gamma = F(1);
    onscreen_clear();
    PelorGameTest::TearDown();
  }
  // A cooked key-down through the registry: whether a binding took it.
  static bool key(uint16_t code) { return HotkeyDispatch(uint16_t(code | DN)) == 0; }
  // The first live binding of a code, as the registry would try it.
  static const HotkeyEntry* first(uint16_t code) {
    HotkeyKey* k = HotkeyLookup(code);
    if (!k) return nullptr;
    for (int i = k->newest; i >= 0;) {
      const HotkeyEntry* e = static_cast<const HotkeyEntry*>(array_elem(&k->entries, i));
      if (e->context & HotkeyContext) return e;
      i = e->next;
    }
    return nullptr;
  }
  static int bindings(uint16_t code) {
    HotkeyKey* k = HotkeyLookup(code);
    int n = 0;
    for (int i = k ? k->newest : -1; i >= 0; i = static_cast<const HotkeyEntry*>(array_elem(&k->entries, i))->next)
      n++;
    return n;
  }
  // Raw key events through the UI pump, as the shell delivers them.
  static void raw(uint8_t scan, bool down) {
    KbQueuePush(kbs_event{scan, uint8_t(down ? 1 : 0)});
    uiPumpEvents();
  }
  static void tap(uint8_t scan) {
    raw(scan, true);
    raw(scan, false);
  }
  void view_mode(int mode) { SetPelorMode(&gModeData, mode); }
};

// Every row of the flight's table, as the first binding a key meets in
// the flight.
TEST_F(HotkeyTest, TheTableBindsEachKey) {
  struct Row {
    const char* name;
    uint16_t code;
    hotkey_callback func;
    intptr_t data;
    uint32_t mask;
  } rows[] = {
      {"Ctrl+Alt+d", 'd' | CTRL | ALT | DN, super_recorded_demo_toggle, 0, 4},
      {"Alt+x", 'x' | ALT | DN, mainloop_dun_func, 1, 4},
      {"Alt+X", 'X' | ALT | DN, mainloop_dun_func, 1, 4},
      {"Ctrl+Alt+x", 'x' | CTRL | ALT | DN, mainloop_dun_func, 1, 4},
      {"Ctrl+Alt+Shift+x", 'x' | CTRL | ALT | SHIFT | DN, mainloop_dun_func, 1, 4},
      {"Esc", 0x1B | DN, panel_func, intptr_t(&gModeData), 4},
      {"Ctrl+Shift+Esc", 0x1B | CTRL | SHIFT | DN, panel_func, intptr_t(&gModeData), 4},
      {"Alt+o", 'o' | ALT | DN, panel_func, intptr_t(&gModeData), 4},
      {"Alt+g", 'g' | ALT | DN, gmeter_reset_func, 0, 4},
      {"Alt+G", 'G' | ALT | DN, gmeter_reset_func, 0, 4},
      {"Print Screen", HKEY_PRINT_SCREEN | DN, screen_dump_func, 0, HKEY_EVERYWHERE},
      {"Shift+Print Screen", HKEY_PRINT_SCREEN | SHIFT | DN, screen_dump_func, 0, HKEY_EVERYWHERE},
      {"q", 'q' | DN, mainloop_dun_func, 0, 4},
      {"Alt+Shift+Q", 'Q' | ALT | SHIFT | DN, mainloop_dun_func, 0, 4},
      {"Tab", '\t' | DN, warp_up_func, 0, 4},
      {"Shift+Tab", '\t' | SHIFT | DN, warp_down_func, 0, 4},
      {"[", '[' | DN, gamma_pal_func, -1, 4},
      {"]", ']' | DN, gamma_pal_func, 1, 4},
      {"N", 'N' | DN, gamma_pal_func, 0, 4},
      {"Alt+p", 'p' | ALT | DN, pause_func, 1, 6},
      {"Alt+P", 'P' | ALT | DN, pause_func, 1, 6},
      {"Pause", HKEY_PAUSE | DN, pause_func, 1, 6},
      {"Shift+Pause", HKEY_PAUSE | SHIFT | DN, pause_func, 1, 6},
      {"S", 'S' | DN, side_windows_onoff, intptr_t(&gModeData), 4},
      {"Shift+F1", hkey_f(1) | SHIFT | DN, inside_outside, 0, 4},
      {"F5", hkey_f(5) | DN, cokpit_cycle_func, 1, 4},
      {"Shift+F6", hkey_f(6) | SHIFT | DN, cokpit_cycle_func, -1, 4},
      {"F2", hkey_f(2) | DN, head_turn_func, 3, 4},
      {"F3", hkey_f(3) | DN, head_turn_func, 13, 4},
      {"Shift+F3", hkey_f(3) | SHIFT | DN, head_turn_func, 6, 4},
      {"Shift+F4", hkey_f(4) | SHIFT | DN, head_turn_func, 9, 4},
      {"F2 up", hkey_f(2), head_turn_func, 0, 4},
      {"Shift+F3 up", hkey_f(3) | SHIFT, head_turn_func, 0, 4},
      {"F4 up", hkey_f(4), head_turn_func, 0, 4},
      {"c", 'c' | DN, chase_plane_cycle_func, 1, 4},
      {"C", 'C' | DN, chase_plane_cycle_func, -1, 4},
      {"F7", hkey_f(7) | DN, chase_plane_switch_func, MODEL_REL_WINGMAN, 4},
      {"Shift+F8", hkey_f(8) | SHIFT | DN, chase_plane_switch_func, MODEL_ORBITAL, 4},
      {"F9", hkey_f(9) | DN, chase_plane_switch_func, MODEL_FLY_BY, 4},
      {"F10", hkey_f(10) | DN, chase_plane_switch_func, MODEL_FIXED, 4},
      {"F11", hkey_f(11) | DN, chase_plane_switch_func, MODEL_RANDOM_CUT, 4},
      {"Shift+F12", hkey_f(12) | SHIFT | DN, chase_plane_switch_func, MODEL_FOLLOW, 4},
      {"space", ' ' | DN, spacebar_func, intptr_t(&gModeData), 4},
      {"Alt+M", 'M' | ALT | DN, change_screenmode_func, 0, 4},
      {"Alt+j", 'j' | ALT | DN, recal_warp_func, intptr_t(&gModeData), 6},
      {"Alt+F", 'F' | ALT | DN, pref_cycle_func, 0x4000A, 4},
      {"~", '~' | DN, smoke_onoff_func, 0, 4},
      {"`", '`' | DN, smoke_onoff_func, 0, 4},
      {"Alt+F7", hkey_f(7) | ALT | DN, location_spew_func, 0, 6},
      {"Alt+Shift+F8", hkey_f(8) | ALT | SHIFT | DN, version_spew_func, 0, 6},
      {"Alt+v", 'v' | ALT | DN, audio_toggle_func, 0, 6},
      {"Alt+c", 'c' | ALT | DN, reset_input_func, 0, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const HotkeyEntry* e = first(r.code);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->func, r.func);
    EXPECT_EQ(reinterpret_cast<intptr_t>(e->data), r.data);
    EXPECT_EQ(e->context, r.mask);
  }
  // Keys bound twice; Ctrl+Alt is the one set of modifiers the panel and
  // quit keys leave out.
  for (char c : {'[', ']', ' ', '~', '`'}) EXPECT_EQ(bindings(uint16_t(c | DN)), 2) << c;
  EXPECT_EQ(first(0x1B | CTRL | ALT | DN), nullptr);
  EXPECT_EQ(first('q' | CTRL | ALT | DN), nullptr);
}

// The control keys come before the flight's table and the front end's
// before both: a later registration of a key is tried first.
TEST_F(HotkeyTest, ALaterRegistrationIsTriedFirst) {
  const HotkeyEntry* e = first(0x202B | DN);  // number-pad '+'
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->func, slew_func);
  HotkeyKey* k = HotkeyLookup(0x202B | DN);
  const HotkeyEntry* older = static_cast<const HotkeyEntry*>(array_elem(&k->entries, e->next));
  EXPECT_EQ(older->func, throttle_key_set_func);
  // Slew's function does not take the key, so the throttle steps.
  PELOR_current_throttle = 4;
  EXPECT_TRUE(key(0x202B));
  EXPECT_EQ(PELOR_current_throttle, 5);

  // A front-end binding of Esc in the flight context: the options panel
  // meets the key first and leaves it to the front end only while it opens
  // nothing.
  flight_key_hooks.install_fbo_hotkeys = [] {
    HotkeyAdd(0x1B | DN, 2 | 4, [](uint16_t, uint32_t, void*) { return note("fbo"), true; }, nullptr);
  };
  HotkeyInit(50);
  install_hotkeys();
  EXPECT_TRUE(key(0x1B));
  EXPECT_EQ(calls, "fbo;");
  flight_key_hooks.do_panel = [](World*, int) { return note("panel"), true; };
  EXPECT_TRUE(key(0x1B));
  EXPECT_EQ(calls, "fbo;panel;");
}

// Print Screen and Pause from the keyboard layer's codes: the extended
// 0x37 and 0x7F cook to the codes the table binds.
TEST_F(HotkeyTest, PrintScreenAndPauseCookToTheBoundCodes) {
  struct Case {
    uint8_t scan;
    bool shift;
    uint16_t cooked;
  } cases[] = {{0xB7, false, HKEY_PRINT_SCREEN | DN}, {0xB7, true, HKEY_PRINT_SCREEN | SHIFT | DN},
               {0x7F, false, HKEY_PAUSE | DN},        {0x7F, true, HKEY_PAUSE | SHIFT | DN},
               {0x37, false, 0x202A | DN}};  // without the extended bit: the number pad's '*'
  for (const Case& c : cases) {
    kb_mod_state = c.shift ? KBM_LSHIFT : 0;
    uint16_t cooked = 0;
    uint8_t is_char = 0;
    kb_cook_real(kbs_event{c.scan, 1}, &cooked, &is_char, 0);
    EXPECT_EQ(is_char, 1);
    EXPECT_EQ(cooked, c.cooked) << std::hex << int(c.scan);
  }
  kb_mod_state = 0;
}

TEST_F(HotkeyTest, TheWarpsMoveThePhysicsBody) {
  const double ft = 214958 / 65536.0;  // feet per metre
  struct Case {
    const char* name;
    uint16_t code;
    double z, feet;  // start height in metres; the altitude after, or -1: height in metres after
    double after_m;
    uint8_t hoops;
  } cases[] = {
      {"Tab at 9,800 ft", '\t', 9800 / ft, 10000, 0, 0},
      {"Tab at 5,000 ft", '\t', 5000 / ft, 5500, 0, 0},
      {"Tab at 10,200 ft", '\t', 10200 / ft, 10200, 0, 0},
      {"Shift+Tab 100 m over the ground", '\t' | SHIFT, 130, -1, 31, 0},
      {"Shift+Tab at 400 m", '\t' | SHIFT, 400, -1, 400 - 500 / ft, 0},
      {"Tab on a hoop course", '\t', 9800 / ft, 9800, 0, 1},
      {"Shift+Tab on a hoop course", '\t' | SHIFT, 130, -1, 130, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hoops_running = c.hoops;
    MOVRA_reset_state(F(100), F(200), F(c.z));
    const Fixpoint before = S[0][2][0];
    EXPECT_EQ(key(c.code), c.hoops == 0);
    if (c.feet >= 0) {
      EXPECT_NEAR(D(altitude_feet()), c.feet, 0.01);
    } else {
      EXPECT_NEAR(D(S[0][2][0]), c.after_m, 0.001);
    }
    if (c.hoops || c.feet == 10200) {
      EXPECT_EQ(S[0][2][0], before);
    }
    EXPECT_EQ(D(S[0][0][0]), 100);
    EXPECT_EQ(D(S[0][1][0]), 200);
  }
}

// Tab after a crash: the crash ends with the aircraft rebuilt, the throttle
// slammed full, the line cleared.
TEST_F(HotkeyTest, TabRecoversFromACrash) {
  crd_incrash = 1;
  slam_throttle(0);
  start_onscreen_text_str("crashed", F(0));
  physics.calls.clear();
  EXPECT_TRUE(key('\t'));
  EXPECT_EQ(physics.calls, std::vector<std::string>{"finish"});
  EXPECT_EQ(crd_incrash, 0);
  EXPECT_EQ(slam_throt, -127);
  EXPECT_EQ(throt_focus, 2);
  EXPECT_EQ(onscreen_buf[0], 0);
  // A crash in a replay rewinds and plays the tape instead of the sound.
  crd_incrash = 1;
  flight_hooks.vcr_mode = [] { return 1; };
  flight_key_hooks.tape_rewind = [] { note("rewind"); };
  flight_key_hooks.tape_play = [] { note("play"); };
  EXPECT_TRUE(key('\t'));
  EXPECT_EQ(calls, "rewind;play;");
  // Shift+Tab in a crash moves nothing.
  crd_incrash = 1;
  const Fixpoint z = S[0][2][0];
  EXPECT_TRUE(key('\t' | SHIFT));
  EXPECT_EQ(S[0][2][0], z);
}

TEST_F(HotkeyTest, TheGammaKeys) {
  struct Case {
    double from;
    uint16_t code;
    fix to;
  } cases[] = {
      {1, '[', 0x14000},    {1, ']', 52428},     {4, '[', 0x40000},  {0.0625, ']', 0x1000},
      {2.5, 'n', 0x10000},  {0.3, 'N', 0x10000},
  };
  for (const Case& c : cases) {
    palfx_gamma = F(c.from);
    EXPECT_TRUE(key(c.code));
    EXPECT_EQ(palfx_gamma.raw(), c.to) << c.from << " " << char(c.code);
  }
}

// Pause twice: the gamma doubles and halves back, the held-key events stop
// and come back, the controls let go.
TEST_F(HotkeyTest, PauseTwiceRestoresTheGamma) {
  palfx_gamma = Fixpoint::from_raw(0x14001);
  key_directions = 4;
  EXPECT_TRUE(key(HKEY_PAUSE));
  EXPECT_EQ(game_paused, 1);
  EXPECT_EQ(draw_pause, 2);
  EXPECT_EQ(palfx_gamma.raw(), 0x28002);
  EXPECT_EQ(uiDispatchMask & UI_EVENT_KBD_POLL, 0u);
  EXPECT_GE(paws_hand_id, 0);
  EXPECT_TRUE(pause_func(0, FLIGHT, I(1)));
  EXPECT_EQ(game_paused, 0);
  EXPECT_EQ(palfx_gamma.raw(), 0x14001);
  EXPECT_NE(uiDispatchMask & UI_EVENT_KBD_POLL, 0u);
  EXPECT_EQ(paws_hand_id, -1);
  EXPECT_EQ(key_directions, 0);
  // The front end keeps its own use of the keys.
  EXPECT_FALSE(pause_func(0, 2, I(1)));
  EXPECT_EQ(game_paused, 0);
}

// While paused every key only resumes: the throttle digits, the flight keys
// and the hotkeys do nothing, and the modifiers let go meanwhile are not
// left held.
TEST_F(HotkeyTest, WhilePausedAKeyOnlyResumes) {
  tap(0x7F);  // Pause
  ASSERT_EQ(game_paused, 1);
  PELOR_current_throttle = 2;
  raw(0x06, true);  // the main row's 5: a throttle notch
  EXPECT_EQ(game_paused, 0);
  EXPECT_EQ(PELOR_current_throttle, 2);
  raw(0x06, false);

  // Alt+P pauses; Alt let go while paused; '[' resumes without darkening,
  // and the next '[' is plain.
  raw(0x38, true);
  tap(0x19);
  ASSERT_EQ(game_paused, 1);
  raw(0x38, false);
  EXPECT_EQ(game_paused, 1);
  EXPECT_EQ(kb_mod_state & KBM_ALT, 0u);
  raw(0x1A, true);
  EXPECT_EQ(game_paused, 0);
  EXPECT_EQ(palfx_gamma.raw(), 0x10000);
  raw(0x1A, false);
  tap(0x1A);
  EXPECT_EQ(palfx_gamma.raw(), 0x14000);
  // An arrow key resumes and moves nothing.
  tap(0x7F);
  ASSERT_EQ(game_paused, 1);
  raw(0x48, true);
  EXPECT_EQ(game_paused, 0);
  EXPECT_EQ(key_directions, 0);
  raw(0x48, false);
}

TEST_F(HotkeyTest, F1StraightensTheHeadFirstThenGoesOutside) {
  view_mode(PELOR_MODE_PANEL);
  pilot_yaw_control = F(5);
  EXPECT_TRUE(key(hkey_f(1)));
  EXPECT_EQ(curPelorMode, PELOR_MODE_PANEL);
  EXPECT_EQ(pilot_yaw_control.raw(), 0);
  EXPECT_TRUE(key(hkey_f(1)));
  EXPECT_EQ(curPelorMode, PELOR_MODE_FULL_OUTSIDE);
  EXPECT_NE(gModeData.chase, nullptr);
  // Back in: the inside cockpit of preference 35.
  install_pref_setter(Pref::inside_cockpit, intern_cockpit_mode_pref);
  set_pref_func(Pref::inside_cockpit, 1, false);
  sortie_running = 1;
  EXPECT_TRUE(key(hkey_f(1) | SHIFT));
  EXPECT_EQ(curPelorMode, PELOR_MODE_FULL);
  sortie_running = 0;
  install_pref_setter(Pref::inside_cockpit, pref_store_only);
}

TEST_F(HotkeyTest, F5AndF6StepThroughTheInsideViews) {
  struct Case {
    int from;
    uint16_t code;
    int pref4, pref35;  // -1 as they are
    int to;
  } cases[] = {
      {0, hkey_f(5), -1, -1, 3}, {2, hkey_f(6), -1, -1, 3}, {3, hkey_f(5), -1, -1, 2}, {1, hkey_f(5), -1, -1, 0},
      {3, hkey_f(6), -1, -1, 0}, {2, hkey_f(5), -1, -1, 1},
      // From the outside view: the inside cockpit kept in preference 35.
      {5, hkey_f(5), 4, 1, 1},   {5, hkey_f(6), 4, 3, 3},
      // From the panel with the outside view preference 4's mode indexes
      // the cycle: preference 4 = 0 (the 3D cockpit, mode 2) gives entry 2.
      {4, hkey_f(5), 0, -1, 0},
  };
  for (const Case& c : cases) {
    view_mode(c.from);
    if (c.pref4 >= 0) set_pref_func(Pref::cockpit, uint16_t(c.pref4), false);
    if (c.pref35 >= 0) set_pref_func(Pref::inside_cockpit, uint16_t(c.pref35), false);
    EXPECT_TRUE(key(c.code));
    EXPECT_EQ(curPelorMode, c.to) << c.from;
  }
}

TEST_F(HotkeyTest, HeadKeysSnapTheViewInsideOnly) {
  view_mode(PELOR_MODE_3D);
  struct Case {
    uint16_t code;
    int look;
  } cases[] = {{hkey_f(2) | DN, 1},         {hkey_f(3) | DN, 3}, {hkey_f(3) | SHIFT | DN, 4},
               {hkey_f(4) | SHIFT | DN, 2}, {hkey_f(4), 0},      {hkey_f(2) | SHIFT | DN, 1}};
  for (const Case& c : cases) {
    pilot_yaw_control = F(3);  // the snap changes: the head comes home
    EXPECT_EQ(HotkeyDispatch(c.code), 0);
    EXPECT_EQ(hkey_look, c.look) << std::hex << c.code;
    EXPECT_EQ(pilot_yaw_control.raw(), 0);
  }
  // The same snap again leaves the head where it was turned.
  pilot_yaw_control = F(3);
  EXPECT_TRUE(key(hkey_f(2)));
  EXPECT_EQ(pilot_yaw_control, F(3));
  view_mode(PELOR_MODE_PANEL_OUTSIDE);
  hkey_look = 0;
  EXPECT_FALSE(key(hkey_f(2)));
  EXPECT_EQ(hkey_look, 0);
}

TEST_F(HotkeyTest, CamerasCycleOnlyInTheOutsideView) {
  view_mode(PELOR_MODE_HALF);
  EXPECT_FALSE(key('c'));
  EXPECT_EQ(gModeData.chase, nullptr);
  EXPECT_EQ(curPelorMode, PELOR_MODE_HALF);

  struct Case {
    ModelType from;
    uint16_t code;
    uint8_t crash;
    ModelType to;
  } cases[] = {
      {MODEL_REL_WINGMAN, 'c', 0, MODEL_ORBITAL},  {MODEL_REL_WINGMAN, 'C', 0, MODEL_FAIRGROUND},
      {MODEL_FAIRGROUND, 'c', 0, MODEL_REL_WINGMAN}, {MODEL_STATIONARY, 'C', 0, MODEL_REL_WINGMAN},
      {MODEL_CRASH_FLY_BY, 'c', 1, MODEL_CRASH_ORBITAL}, {MODEL_CRASH_FLY_BY, 'C', 1, MODEL_CRASH_ORBITAL},
      {MODEL_REL_WINGMAN, 'c', 1, MODEL_CRASH_FLY_BY},
  };
  for (const Case& c : cases) {
    crd_incrash = 0;
    view_mode(PELOR_MODE_FULL_OUTSIDE);
    ChasePlaneModel::switch_to_model(gModeData.chase, c.from);
    crd_incrash = c.crash;
    EXPECT_TRUE(key(c.code));
    ASSERT_NE(gModeData.chase, nullptr);
    EXPECT_EQ(gModeData.chase->model_type(), c.to) << int(c.from) << " " << char(c.code);
  }
  // F9 from inside goes outside to the fly-by.
  crd_incrash = 0;
  view_mode(PELOR_MODE_PANEL);
  EXPECT_TRUE(key(hkey_f(9)));
  EXPECT_EQ(curPelorMode, PELOR_MODE_FULL_OUTSIDE);
  EXPECT_EQ(gModeData.chase->model_type(), MODEL_FLY_BY);
}

// Each key bound twice acts once.
TEST_F(HotkeyTest, TildeTogglesSmokeOnce) {
  EXPECT_TRUE(key('~'));
  EXPECT_EQ(smoke_onoff, 1);
  EXPECT_TRUE(key('`'));
  EXPECT_EQ(smoke_onoff, 0);
  EXPECT_TRUE(key('~'));
  EXPECT_EQ(smoke_onoff, 1);
}

TEST_F(HotkeyTest, SpaceReleasesTheTowOrGoesToTheLessonOrCourse) {
  InitObjSystem(4, 4);  // the rope's segments are world objects
  CreateRope();
  ASSERT_EQ(rope_there, 1);
  EXPECT_TRUE(key(' '));
  EXPECT_EQ(rope_there, 0);
  EXPECT_FALSE(key(' '));  // nothing left to release
  FreeObjSystem();

  flight_key_hooks.instructor_func = [](uint16_t, uint32_t, void*) { return note("instructor"), true; };
  flight_key_hooks.hoop_keyfunc = [](uint16_t, uint32_t, void* d) {
    return note("hoop " + std::to_string(reinterpret_cast<intptr_t>(d))), true;
  };
  flight_key_hooks.wireframe_reset_trail = [](void* w) { note(w == &calls ? "trail" : "other trail"); };
  gModeData.wireframe = reinterpret_cast<Wireframe*>(&calls);  // only handed to the hook
  instructing = 1;
  EXPECT_TRUE(key(' '));
  hoops_running = 1;
  crd_incrash = 1;  // a crash in a lesson: the course's key instead
  EXPECT_TRUE(key(' '));
  EXPECT_EQ(calls, "instructor;hoop 2;hoop 2;trail;");
}

// Print Screen dumps the screen in every context that has keys bound.
TEST_F(HotkeyTest, PrintScreenWorksInEveryContext) {
  TestClock clock;
  TestScreen screen(20);
  const uint32_t contexts[] = {1, 2, 4 | 16, 4 | 8, 32};
  int n = 0;
  for (uint32_t c : contexts) {
    HotkeyContext = c;
    EXPECT_TRUE(key(n % 2 ? HKEY_PRINT_SCREEN | SHIFT : HKEY_PRINT_SCREEN)) << c;
    char name[16];
    snprintf(name, sizeof name, "dump%04o.pcx", n++);
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
  }
}

TEST_F(HotkeyTest, TheSpewTexts) {
  set_pref_func(Pref::location, 3, false);
  set_pref_func(Pref::aircraft, 2, false);
  set_pref_func(Pref::wind_strength, 1, false);
  set_pref_func(Pref::thermals, 1, false);
  set_pref_func(Pref::plane_strength, 1, false);
  cur_vid_mode = 2;
  aircraft_position = QVec3(F(100.5), F(-20.25), F(300));
  char text[64];
  get_loc_data(text, sizeof text, false);
  EXPECT_STREQ(text, "3T1?2 3.2.9:64:ffffffeb:12c");
  // Calm air without thermals leaves the first two places.
  set_pref_func(Pref::wind_strength, 4, false);
  set_pref_func(Pref::thermals, 0, false);
  set_pref_func(Pref::plane_strength, 0, false);
  get_loc_data(text, sizeof text, true);
  EXPECT_STREQ(text, "..0.2 FBO 3");
  // A short buffer is filled and ended within its size.
  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  get_loc_data(small, 4, false);
  EXPECT_STREQ(small, "...");
  EXPECT_EQ(small[4], 'x');

  EXPECT_TRUE(key(hkey_f(7) | ALT));
  EXPECT_STREQ(onscreen_buf, "..0?2 3.2.9:64:ffffffeb:12c");
  EXPECT_TRUE(key(hkey_f(8) | ALT | SHIFT));
  EXPECT_STREQ(onscreen_buf, "version = 1.0\n");
  cur_vid_mode = 0;
}

TEST_F(HotkeyTest, HeadInputsOnlyInThe3DCockpit) {
  for (int mode = 0; mode <= 6; mode++) {
    curPelorMode = mode;
    EXPECT_EQ(accept_head_inputs(), mode == PELOR_MODE_3D) << mode;
    EXPECT_EQ(flight_physics().accept_head_inputs(), mode == PELOR_MODE_3D) << mode;
  }
}

// The recorder's keys reach the recorder display with their data.
TEST_F(HotkeyTest, RecorderKeysCallTheRecorder) {
  flight_key_hooks.record_onoff = [](uint16_t, uint32_t, void* d) {
    return note("record " + std::to_string(reinterpret_cast<intptr_t>(d))), false;
  };
  flight_key_hooks.play_startstop = [](uint16_t, uint32_t, void*) { return note("play"), true; };
  flight_key_hooks.record_speed = [](uint16_t, uint32_t, void* d) {
    return note("speed " + std::to_string(reinterpret_cast<intptr_t>(d))), true;
  };
  flight_key_hooks.recording_rewind = [](uint16_t, uint32_t, void*) { return note("rewind"), true; };
  flight_key_hooks.vcr_eject = [](uint16_t, uint32_t, void*) { return note("eject"), true; };
  EXPECT_FALSE(key('r' | ALT));  // the record key does nothing
  for (uint16_t k : {uint16_t('R'), uint16_t('p'), uint16_t('B'), uint16_t('f'), uint16_t('W'), uint16_t('e')})
    key(k);
  EXPECT_EQ(calls, "record 1;record 0;play;speed -1;speed 1;rewind;eject;");
}

// Ctrl+Alt+D: the looping demonstration of the location, then off again.
TEST_F(HotkeyTest, TheDemonstrationToggles) {
  static bool demo = false;
  demo = false;
  flight_key_hooks.tape_demo = [] { return demo; };
  flight_key_hooks.set_tape_demo = [](bool on) { demo = on, note(on ? "demo on" : "demo off"); };
  flight_key_hooks.tape_rewind = [] { note("rewind"); };
  flight_key_hooks.tape_insert_playback = [](const char* name) { note(name); };
  flight_key_hooks.tape_play = [] { note("play"); };
  flight_key_hooks.tape_stop = [] { note("stop"); };
  EXPECT_TRUE(key('d' | CTRL | ALT));
  EXPECT_TRUE(key('d' | CTRL | ALT));
  EXPECT_EQ(calls, "demo on;rewind;super.3;play;demo off;stop;");
}

// The options panel: opened over the flight's world and view mode; the
// calibration key opens it at the joystick page, from the front end
// without the flight's display state.
TEST_F(HotkeyTest, ThePanelKeys) {
  static World* const kWorld = reinterpret_cast<World*>(&calls);
  gModeData.world = kWorld;
  flight_key_hooks.do_panel = [](World* w, int mode) {
    return note(std::string(w == kWorld ? "world" : w ? "other" : "none") + " " + std::to_string(mode)), true;
  };
  flight_key_hooks.panel_warp = [](int group, int button) {
    note("warp " + std::to_string(group) + " " + std::to_string(button));
  };
  curPelorMode = PELOR_MODE_NONE;  // no view to rebuild
  keep_going = 0;
  EXPECT_TRUE(key('o' | CTRL));
  EXPECT_TRUE(key('J' | ALT));
  HotkeyContext = 2;
  EXPECT_TRUE(key('j' | ALT));
  EXPECT_EQ(calls, "world 6;warp 8 27;world 6;warp 8 27;none 6;");
  // Until the panel exists the key opens nothing and is not taken.
  HotkeyContext = FLIGHT;
  reset_flight_key_hooks();
  EXPECT_FALSE(key(0x1B));
}

}  // namespace
