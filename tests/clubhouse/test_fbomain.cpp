// Visits to the sample clubhouse, run whole in the test: a location out of
// range, the viewer kept per location, clicks on an aircraft station, the
// back door, the keys acting on their release, the memory probe, and the
// help line left alone while the object looked at stays the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "2d.h"
#include "clubfix.h"
#include "event.h"
#include "fbohooks.h"
#include "fbomain.h"
#include "fbomove.h"
#include "fboobj.h"
#include "fbopipe.h"
#include "flightkeys.h"
#include "hotkey.h"
#include "hotkeys.h"
#include "kb.h"
#include "memall.h"
#include "models.h"
#include "mouse.h"
#include "nutxt.h"
#include "panel.h"
#include "pelor.h"
#include "pelorhooks.h"
#include "pelorinput.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "pelortimer.h"

namespace {

// The frame script of a visit: called in every frame of the front end's
// loop (as the fighting game's frame is), with the frame's number from 1.
std::function<void(int)> script;
int frame = 0;
TestClock* visit_clock = nullptr;
uint32_t clock_ticks = 0;
// The aircraft panels asked for.
std::vector<int> panels;

void step() {
  frame++;
  // About a frame's time (10 ms) each frame.
  clock_ticks += 3;
  visit_clock->set_ticks(clock_ticks);
  if (script) script(frame);
  // A visit the script forgot to end.
  if (frame > 2000) fbo_quit_func(0, 0, nullptr);
}

void leave(fbocode code) { loopmode_exit(fbocode_pack(code)); }

class VisitTest : public ClubTest {
 protected:
  void SetUp() override {
    ClubTest::SetUp();
    ResAddSearchPath(VELIVAR_GENPILE);
    ResAddSearchPath(VELIVAR_ENGPILE);
    for (const char* f : {"modelres.res", "panel4.res", "scrnres.res"}) {
      files_.push_back(ResOpenResFile(f, ROM_READ));
      ASSERT_GE(files_.back(), 0) << f;
    }
    init_strings();
    screen = std::make_unique<TestScreen>(2);
    ASSERT_EQ(gr_init_ipal(), 0);
    clock_ = std::make_unique<TestClock>();
    visit_clock = clock_.get();
    clock_ticks = 10000;
    clock_->set_ticks(clock_ticks);
    static int started = input_startup();
    (void)started;
    saved_context_ = HotkeyContext;
    HotkeyShutdown();
    HotkeyInit(50);
    install_fbo_hotkeys();
    reset_fbo_hooks();
    reset_pelor_hooks();
    reset_flight_key_hooks();
    in_fbo = 1;
    gShellQuitSeen = 0;
    first_time_ever = 0;
    from_credits = refueling = 0;
    fbo_visit = 0;  // not the first: no title
    banner_start_time = 0;
    for (int l = 0; l < FBO_LOCATIONS; l++) fbo_saved_position[l] = {};
    fbo_hooks.phite_tick = step;
    panels.clear();
    fbo_hooks.planefo_go = [](int aircraft) { panels.push_back(aircraft); };
    script = nullptr;
  }
  void TearDown() override {
    script = nullptr;
    fbo_close();
    shutdown_strings();
    text_term();
    for (int f : files_) ResCloseResFile(f);
    gr_free_ipal();
    HotkeyShutdown();
    HotkeyInit(50);
    HotkeyContext = saved_context_;
    reset_fbo_hooks();
    clock_.reset();
    visit_clock = nullptr;
    // The screen in force is the last mode switch's, the test screen's own
    // long freed.
    if (screen) screen->screen = grd_screen;
    ClubTest::TearDown();
  }

  // A visit at the location with a frame script; a key waits to end the
  // banner's wait.
  fbocode visit(int location, std::function<void(int)> s) {
    frame = 0;
    script = std::move(s);
    KbQueueFlush();
    KbQueuePush(kbs_event{0x39, 1});
    KbQueuePush(kbs_event{0x39, 0});
    const fbocode c = fbo(location);
    script = nullptr;
    return c;
  }
  // The viewer half a cube west of the object, facing it.
  static void stand_before(int object) {
    const g3s_vector& p = objects[object].position;
    viewer_position = {p.x - 0x8000, p.y, viewer_position.z};
    viewer_orientation = {0, 0, 0xC000};
  }
  static void mouse(uint8_t type, uint8_t buttons) {
    _qzMouseEvent ev{};
    ev.x = 160;
    ev.y = 200;
    ev.type = type;
    ev.timestamp = sys_timer();
    ev.buttons = buttons;
    MousePushEvent(ev);
  }

 private:
  std::vector<int> files_;
  std::unique_ptr<TestClock> clock_;
  uint32_t saved_context_ = 0;
};

// Location 11 is none: no choice, and nothing on the screen changes.
TEST_F(VisitTest, ALocationOutOfRangeChoosesNothingAndLeavesTheScreenAlone) {
  gr_set_pal(0, 256, std::vector<uint8_t>(768, 7).data());
  for (auto* page : {&screen->device->page0, &screen->device->page1}) std::fill(page->begin(), page->end(), 5);
  const int mode = grd_mode, palettes = screen->device->palette_sets;
  const std::vector<uint8_t> page0 = screen->device->page0, page1 = screen->device->page1;
  for (int location : {11, -1, 200}) {
    bool ran = false;
    const fbocode c = visit(location, [&](int) { ran = true; });
    EXPECT_EQ(c.kind, 0xFF);
    EXPECT_EQ(c.arg, 0xFF);
    EXPECT_EQ(c.flags, 0);
    EXPECT_FALSE(ran);
  }
  EXPECT_EQ(grd_mode, mode);
  EXPECT_EQ(screen->device->palette_sets, palettes);
  EXPECT_EQ(screen->device->page0, page0);
  EXPECT_EQ(screen->device->page1, page1);
}

// The second visit to a location starts where the first one ended; a
// first visit to another starts at its building's start.
TEST_F(VisitTest, TheViewerIsKeptPerLocation) {
  const g3s_vector there = {fx(1.8), fx(3.2), fx(0.55)};
  fbocode c = visit(3, [&](int f) {
    if (f == 1) {
      viewer_position = there;
      viewer_orientation.rot_z = 0x1234;
    }
    if (f == 2) fbo_quit_func(0, 0, nullptr);
  });
  EXPECT_EQ(c.kind, 0xFF);
  EXPECT_EQ(c.flags, 1);
  g3s_vector again{};
  fixang heading = 0;
  visit(3, [&](int f) {
    if (f == 1) {
      again = viewer_position;
      heading = viewer_orientation.rot_z;
      leave(fbocode{0, 4, 0});
    }
  });
  EXPECT_EQ(again.x, there.x);
  EXPECT_EQ(again.y, there.y);
  EXPECT_EQ(again.z, there.z);
  EXPECT_EQ(heading, 0x1234);
  c = visit(4, [&](int f) {
    if (f == 1) {
      again = viewer_position;
      heading = viewer_orientation.rot_z;
      leave(fbocode{0, 5, 0});
    }
  });
  EXPECT_EQ(c.kind, 0);
  EXPECT_EQ(c.arg, 5);
  EXPECT_EQ(again.x, fx(2.5));
  EXPECT_EQ(again.y, fx(1.45));
  EXPECT_EQ(heading, 0);
}

// Looking at station 7: a double click flies its aircraft from the
// station, a single click opens its panel and the visit goes on.
TEST_F(VisitTest, ClicksOnAnAircraftStation) {
  int looked_at = -2;
  const fbocode flown = visit(3, [&](int f) {
    if (f == 1) stand_before(7);
    if (f == 3) looked_at = fbo_loopmode_record.gazed;
    if (f == 4) mouse(MOUSE_LDOWN, 1);
    if (f == 8) mouse(MOUSE_LUP, 0);
    if (f == 14) mouse(MOUSE_LDOWN, 1);
    if (f == 16) mouse(MOUSE_LUP, 0);
  });
  EXPECT_EQ(looked_at, 7);
  EXPECT_EQ(flown.kind, 2);
  EXPECT_EQ(flown.arg, 3);
  EXPECT_EQ(flown.flags, 2);
  EXPECT_TRUE(panels.empty());

  const fbocode after = visit(3, [&](int f) {
    if (f == 1) stand_before(7);
    if (f == 4) mouse(MOUSE_LDOWN, 1);
    if (f == 8) mouse(MOUSE_LUP, 0);
    // A single click is known once no second press came in 175 ticks.
    if (f == 100) leave(fbocode{0, 9, 0});
  });
  EXPECT_EQ(panels, (std::vector<int>{3}));
  EXPECT_EQ(after.kind, 0);
  EXPECT_EQ(after.arg, 9);
}

// The back door leaves the game at location 5 only.
TEST_F(VisitTest, TheBackDoorLeavesAtLocationFiveOnly) {
  for (int location : {3, 5, 0}) {
    SCOPED_TRACE(location);
    const fbocode c = visit(location, [&](int f) {
      if (f == 1) fbo_button_handler_meat_aux(13, 0);
      if (f == 2) fbo_button_handler_meat_aux(13, 1);
      if (f == 3) leave(fbocode{0, 7, 0});
    });
    if (location == 5) {
      EXPECT_EQ(c.kind, 0xFF);
      EXPECT_EQ(c.arg, 0xFF);
      EXPECT_EQ(c.flags, 1);
    } else {
      EXPECT_EQ(c.kind, 0);
      EXPECT_EQ(c.arg, 7);
    }
  }
}

// A window closed meanwhile (the shell's pump answering 0) leaves the game
// as Alt+x does.
TEST_F(VisitTest, AClosedWindowLeavesTheGame) {
  gpGameShell->SetQuitAnswersZero(true);
  const fbocode c = visit(3, [&](int f) {
    if (f == 2) gShellQuitSeen = 1;
  });
  gShellQuitSeen = 0;
  gpGameShell->SetQuitAnswersZero(false);
  EXPECT_EQ(c.kind, 0xFF);
  EXPECT_EQ(c.arg, 0xFF);
  EXPECT_EQ(c.flags, 1);
  EXPECT_EQ(frame, 2);
}

// Enter and Alt+Enter act on the object looked at; the exit door leaves.
TEST_F(VisitTest, TheSelectKeysActOnTheObjectLookedAt) {
  const fbocode c = visit(3, [&](int f) {
    if (f == 1) stand_before(5);
    if (f == 3) HotkeyDispatch(0x10D);  // Enter: its panel
    if (f == 4) HotkeyDispatch(0x50D);  // Alt+Enter: fly it
  });
  EXPECT_EQ(panels, (std::vector<int>{1}));
  EXPECT_EQ(c.kind, 2);
  EXPECT_EQ(c.arg, 1);
  EXPECT_EQ(c.flags, 2);
  const fbocode out = visit(3, [&](int f) {
    if (f == 1) stand_before(9);
    if (f == 3) HotkeyDispatch(0x952);  // Ins on the number pad
  });
  EXPECT_EQ(out.kind, 0xFF);
  EXPECT_EQ(out.flags, 1);
}

// o, O, h and H are bound without the key-down bit: they act when the key
// is let go, with any modifiers.
TEST_F(VisitTest, SomeKeysActOnTheirRelease) {
  static int panels_opened, tours;
  panels_opened = tours = 0;
  flight_key_hooks.do_panel = [](World*, int) {
    panels_opened++;
    return true;
  };
  fbo_hooks.flugenkampf_hkey = [](uint16_t, uint32_t, void* data) {
    EXPECT_EQ(data, reinterpret_cast<void*>(1));
    tours++;
    return true;
  };
  HotkeyContext = HKEY_FBO;
  for (char c : {'o', 'O', 'h', 'H'}) {
    SCOPED_TRACE(c);
    const bool panel = c == 'o' || c == 'O';
    int& count = panel ? panels_opened : tours;
    const int before = count;
    EXPECT_NE(HotkeyDispatch(uint16_t(c | KB_FLAG_DOWN)), 0) << "not on the press";
    EXPECT_EQ(count, before);
    for (uint16_t m : {uint16_t(0), KB_FLAG_ALT, KB_FLAG_SHIFT, KB_FLAG_CTRL})
      EXPECT_EQ(HotkeyDispatch(uint16_t(c | m)), 0);
    EXPECT_EQ(count, before + 4);
  }
  // Esc and ? on the press.
  EXPECT_EQ(HotkeyDispatch(0x11B), 0);
  EXPECT_EQ(panels_opened, 9);
  EXPECT_EQ(HotkeyDispatch(0x13F), 0);
  EXPECT_EQ(tours, 9);
  // Nothing of it outside the front end's context.
  HotkeyContext = HKEY_FLIGHT;
  EXPECT_NE(HotkeyDispatch('o'), 0);
}

// Without 204,800 bytes to spare the front end's entry saves the log and
// ends the process with 43, marked as the hard exit.
TEST_F(VisitTest, AFailedMemoryProbeSavesTheLogAndExitsWith43) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        pelor_hooks.save_current_log = [] { std::fprintf(stderr, "log saved\n"); };
        std::atexit([] { std::fprintf(stderr, "hard exit %d\n", int(credits_exit)); });
        MemPushAllocator([](size_t n) { return n == FBO_PROBE_BYTES ? nullptr : std::malloc(n); }, realloc, free);
        fbo_loopmode_enter(fbo_loopmode);
        std::fprintf(stderr, "went on\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(FBO_PROBE_EXIT), "log saved\nhard exit 1");
}

// In view mode 0 each page's help strip is written when what it shows
// changes, not while the same object stays looked at: white letters, each
// with black round it.
TEST_F(VisitTest, TheHelpLineIsNotRedrawnWhileTheObjectStaysTheSame) {
  const int terr4 = ResOpenResFile("terr4.res", ROM_READ), location = ResOpenResFile("fbo03res.res", ROM_READ);
  ASSERT_GE(terr4, 0);
  ASSERT_GE(location, 0);
  const uint8_t* pal = static_cast<const uint8_t*>(ResLockData(155));
  ASSERT_NE(pal, nullptr);
  gr_set_pal(0, 256, pal);
  fbocol_setup(pal);
  ResUnlockData(155);
  model_init();
  init_nutxt();
  ASSERT_NE(read_bsp_building(20), nullptr);
  visible_screen = 0;
  fbo_setup_canvases(0);
  // The frame's strip on both pages: one colour.
  for (int p = 0; p < 2; p++) {
    gr_set_canvas(screen_canvas[p]);
    grd_canvas_table->clear(77);
  }
  fbohelp_grab_background();
  fbohelp_reset();
  auto strip = [](int page) {
    const grs_bitmap& bm = screen_canvas[page]->bm;
    return std::vector<uint8_t>(bm.bits + FBO_HELP_TOP * bm.row, bm.bits + bm.h * bm.row);
  };
  const int hidden = 1 - visible_screen;
  fbohelp_do(6);
  const std::vector<uint8_t> written = strip(hidden);
  const grs_bitmap& bm = screen_canvas[hidden]->bm;
  int white = 0;
  for (int y = FBO_HELP_TOP + 1; y < bm.h - 1; y++)
    for (int x = 1; x < bm.w - 1; x++) {
      if (bm.bits[y * bm.row + x] != fbocol_white) continue;
      white++;
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          const uint8_t n = bm.bits[(y + dy) * bm.row + x + dx];
          ASSERT_TRUE(n == fbocol_white || n == fbocol_black) << x << " " << y;
        }
    }
  EXPECT_GT(white, 100);
  // Text only right of the strip's margin.
  for (int y = FBO_HELP_TOP; y < bm.h; y++)
    for (int x = 0; x < 83; x++) ASSERT_EQ(bm.bits[y * bm.row + x], 77) << x << " " << y;

  // A mark in the strip: the same object again leaves it.
  screen_canvas[hidden]->bm.bits[(FBO_HELP_TOP + 2) * bm.row + 300] = 1;
  fbohelp_do(6);
  EXPECT_EQ(screen_canvas[hidden]->bm.bits[(FBO_HELP_TOP + 2) * bm.row + 300], 1);
  // The other page shows it once too, then the first page still has it.
  visible_screen ^= 1;
  fbohelp_do(6);
  EXPECT_EQ(strip(1 - visible_screen), written);
  visible_screen ^= 1;
  fbohelp_do(6);
  EXPECT_EQ(screen_canvas[hidden]->bm.bits[(FBO_HELP_TOP + 2) * bm.row + 300], 1);
  // Another object: written again; nothing looked at: the bare strip.
  fbohelp_do(4);
  EXPECT_NE(strip(hidden), written);
  EXPECT_EQ(screen_canvas[hidden]->bm.bits[(FBO_HELP_TOP + 2) * bm.row + 300], 77);
  fbohelp_do(-1);
  EXPECT_EQ(strip(hidden), std::vector<uint8_t>(written.size(), 77));
  fbohelp_dump_background();
  destroy_bsp_building(&fbo_building);
  ResCloseResFile(location);
  ResCloseResFile(terr4);
}

}  // namespace
