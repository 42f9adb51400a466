// The joystick calibration page: its phases over the scripted joystick,
// the button filter on the shell clock, the bevelled boxes to the pixel,
// the live test and the calibration it keeps.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "2d.h"
#include "input_fixture.h"
#include "joycal.h"
#include "pl_clock.h"
#include "pl_display.h"
#include "pelortext.h"
#include "res.h"
#include "test_font.h"

namespace {

constexpr int W = 640, H = 480;

// A window with the shell clock at 280 ticks a second, a 640 x 480 screen
// canvas under a palette whose greys run backwards (white is entry 0), the
// game's text font (a small font made in code) and the page's strings.
class Joycal : public WindowTest {
 protected:
  std::vector<uint8_t> pixels = std::vector<uint8_t>(W * H, 0);
  grs_canvas screen{};
  std::vector<uint8_t> font = make_test_font(true);
  std::string dir;
  uint32_t now_ms = 1000;

  void SetUp() override {
    WindowTest::SetUp();
    plat_clock_set(now_ms);
    shell->SetTimerRate(280);
    ASSERT_EQ(gri_init(), 0);
    uint8_t rgb[768];
    for (int i = 0; i < 256; i++) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = uint8_t(255 - i);
    gr_set_pal(0, 256, rgb);
    gr_init_canvas(&screen, pixels.data(), BMT_FLAT8, W, H);
    grd_screen_canvas = &screen;
    gr_set_canvas(&screen);
    char tmp[] = "/tmp/joycalXXXXXX";
    ASSERT_NE(mkdtemp(tmp), nullptr);
    dir = tmp;
    ResStartup();
    const ResFileNum f = ResOpenResFile((dir + "/strings.res").c_str(), ROM_CREATE);
    ASSERT_GE(f, 0);
    void* data = ResMalloc(font.size());
    memcpy(data, font.data(), font.size());
    ASSERT_TRUE(ResMake(919, data, uint32_t(font.size()), 0, f, 0));
    ASSERT_TRUE(ResMakeCompound(JOYCAL_STRINGS, 0, f, 0));
    // Phase p's text: p + 1 letters of 'a' + p (the test font draws a..h).
    for (int p = 0; p <= 8; p++) {
      const std::string text(p + 1, char('a' + (p % 8)));
      ASSERT_TRUE(ResAddRef(MKREF(JOYCAL_STRINGS, JOYCAL_FIRST_ITEM + p), text.c_str(), uint32_t(text.size() + 1)));
    }
    joycal_background = nullptr;
    in_fbo = 0;
    cur_vid_mode = 2;
    text_init();
    ASSERT_NE(textfont, nullptr);
  }
  void TearDown() override {
    text_term();
    which_lang = 0;
    joycal_background = nullptr;
    grd_screen_canvas = nullptr;
    ResShutdown();
    std::string rm = "rm -rf " + dir;
    (void)system(rm.c_str());
    WindowTest::TearDown();
  }

  uint8_t at(int x, int y) const { return pixels[y * W + x]; }
  // The scripted stick's buttons, then ms later one frame of the page.
  bool frame(uint32_t buttons, uint32_t ms = 70) {
    stick.buttons = buttons;
    move();
    now_ms += ms;
    plat_clock_set(now_ms);
    return joycal_reading();
  }
  // Press and release as a player does: each held 100 ms.
  void click() {
    frame(1, 100);
    frame(1, 100);
    frame(0, 100);
    frame(0, 100);
  }
  bool any_in(const Rect& r, uint8_t colour, bool equal) const {
    for (int y = r.top; y < r.bottom; y++)
      for (int x = r.left; x < r.right; x++)
        if ((at(x, y) == colour) == equal) return true;
    return false;
  }
};

TEST_F(Joycal, ColoursAreTheNearestGreys) {
  attach();
  joycal_init();
  EXPECT_EQ(joycal_white, 0);
  EXPECT_EQ(joycal_light, 75);
  EXPECT_EQ(joycal_dark, 155);
  EXPECT_EQ(uiJoystickMouseOn, 0);
  EXPECT_EQ(joycal.phase, JOYCAL_STICK_A);
  EXPECT_EQ(joycal.current_text, JOYCAL_NO_TEXT);
  uiJoystickMouseOn = 1;
}

TEST_F(Joycal, SetupForType) {
  struct Case {
    const char* name;
    uint32_t caps;
    int type;
    bool rudder, throttle, hat;
    int buttons;
  } cases[] = {
      {"stick only", 0, 0, false, false, false, 2},
      {"pedals", PLAT_JOYCAPS_HASR, 0, true, false, false, 2},
      {"throttle, type 1", PLAT_JOYCAPS_HASZ, 1, false, true, true, 4},
      {"everything, type 2", PLAT_JOYCAPS_HASZ | PLAT_JOYCAPS_HASR, 0x32, true, true, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clean();
    stick.caps = c.caps;
    attach(c.type);
    joycal_setup_for_type(c.type);
    EXPECT_EQ(joycal.rudder, c.rudder);
    EXPECT_EQ(joycal.throttle, c.throttle);
    EXPECT_EQ(joycal.hat, c.hat);
    EXPECT_EQ(joycal.buttons, c.buttons);
  }
}

// Each click moves to the next phase the joystick has.
TEST_F(Joycal, PhasesSkipWhatTheJoystickLacks) {
  struct Case {
    const char* name;
    uint32_t caps;
    int type;
    std::vector<int> phases;
  } cases[] = {
      {"everything, type 2", PLAT_JOYCAPS_HASZ | PLAT_JOYCAPS_HASR, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"no pedals", PLAT_JOYCAPS_HASZ, 2, {0, 1, 2, 5, 6, 7, 8}},
      {"no throttle", PLAT_JOYCAPS_HASR, 2, {0, 1, 2, 3, 4, 7, 8}},
      {"stick only, type 2", 0, 2, {0, 1, 2, 7, 8}},
      {"stick only, type 1: no hat phase", 0, 1, {0, 1, 2, 8}},
      {"everything, type 0: no hat phase", PLAT_JOYCAPS_HASZ | PLAT_JOYCAPS_HASR, 0, {0, 1, 2, 3, 4, 5, 6, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clean();
    // Every stick here has a hat: with its decoder (types 1 and 2) the
    // layer reads the buttons only from a stick that has one.
    stick.caps = c.caps | PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POV4DIR;
    attach(c.type);
    CfgSetValue("joystick", CFG_INT, CfgInt(c.type));
    joycal_init();
    frame(0);
    std::vector<int> seen{joycal.phase};
    while (joycal.phase != JOYCAL_DONE && seen.size() < 12) {
      click();
      seen.push_back(joycal.phase);
    }
    EXPECT_EQ(seen, c.phases);
    // Phase 8 answers done at the next frame.
    EXPECT_TRUE(frame(0));
    uiJoystickMouseOn = 1;
  }
}

TEST_F(Joycal, APhaseAdvancesOnTheReleaseNotThePress) {
  attach();
  joycal_init();
  EXPECT_FALSE(frame(0));
  for (int i = 0; i < 10; i++) frame(1, 100);
  EXPECT_EQ(joycal.phase, JOYCAL_STICK_A);
  frame(0, 30);  // a release still in its first 1/16 s
  EXPECT_EQ(joycal.phase, JOYCAL_STICK_A);
  frame(0, 40);
  EXPECT_EQ(joycal.phase, JOYCAL_STICK_B);
  uiJoystickMouseOn = 1;
}

TEST_F(Joycal, ABounceShorterThanASixteenthDoesNotCount) {
  attach();
  joycal_init();
  frame(0);
  // A press of 60 ms (16 ticks, 0.057 s) and back: nothing.
  frame(1, 30);
  frame(1, 30);
  frame(0, 30);
  frame(0, 100);
  EXPECT_EQ(joycal.phase, JOYCAL_STICK_A);
  EXPECT_EQ(filtered_joy_read_buttons(), 0);
  // Held, a release of 60 ms is a bounce too.
  frame(1, 100);
  frame(1, 100);
  EXPECT_EQ(joycal.current, 1);
  frame(0, 30);
  frame(0, 30);
  frame(1, 30);
  frame(1, 100);
  EXPECT_EQ(joycal.phase, JOYCAL_STICK_A);
  // 70 ms (19 ticks) is long enough.
  frame(0, 70);
  EXPECT_EQ(joycal.phase, JOYCAL_STICK_B);
  uiJoystickMouseOn = 1;
}

TEST_F(Joycal, ButtonFilterSteadiness) {
  attach();
  filtered_joy_read_buttons_init();
  stick.buttons = 2;
  move();
  EXPECT_EQ(filtered_joy_read_buttons(), 2);  // the first read is taken as it is
  stick.buttons = 1;
  move();
  // 17 ticks (3978/65536 s) is not more than 1/16 s; 18 ticks is.
  struct Step {
    uint32_t ms;
    uint8_t expect;
  } steps[] = {{0, 2}, {60, 2}, {2, 2}, {3, 1}};
  uint32_t ms = now_ms;
  plat_clock_set(ms);
  const uint32_t t0 = shell->GetTime();
  for (const Step& s : steps) {
    ms += s.ms;
    plat_clock_set(ms);
    EXPECT_EQ(filtered_joy_read_buttons(), s.expect) << shell->GetTime() - t0 << " ticks";
  }
}

// The stick moved to its corners in phases 0 and 1, centred in 2, the
// pedals and throttle to their ends: the ranges the layer keeps are those
// readings, and the configuration gets them.
TEST_F(Joycal, CalibrationRunKeepsTheRanges) {
  stick.caps |= PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POV4DIR;
  attach(2);
  CfgSetValue("joystick", CFG_INT, CfgInt(2));
  joycal_init();
  frame(0);
  auto hold_at = [&](int x, int y, int r, int z) {
    stick.x = joy_pos(x);
    stick.y = joy_pos(y);
    stick.r = joy_pos(r);
    stick.z = joy_pos(z);
    click();
  };
  hold_at(20, 30, 127, 700);    // phase 0: one corner
  hold_at(240, 230, 127, 700);  // phase 1: the other
  hold_at(125, 131, 127, 700);  // phase 2: centre
  hold_at(125, 131, 10, 700);   // phase 3, 4: the pedals
  hold_at(125, 131, 250, 700);
  hold_at(125, 131, 250, 450);  // phase 5, 6: the throttle
  hold_at(125, 131, 250, 950);
  ASSERT_EQ(joycal.phase, JOYCAL_HAT);
  click();
  ASSERT_EQ(joycal.phase, JOYCAL_DONE);
  EXPECT_TRUE(frame(0));
  KbQueuePush(kbs_event{0x1C, 1});  // the key that ends the live test
  joycal_cleanup();
  EXPECT_EQ(uiJoystickMouseOn, 1);
  EXPECT_EQ(KbQueuePeek().code, KBC_NONE);  // the key was taken
  const JoyRange expect[4] = {{20, 240}, {30, 230}, {10, 250}, {450, 950}};
  for (int a = 0; a < 4; a++) {
    SCOPED_TRACE(a);
    EXPECT_EQ(joy_range[a].min, expect[a].min);
    EXPECT_EQ(joy_range[a].max, expect[a].max);
  }
  EXPECT_EQ(joy_centre[0], 125);
  EXPECT_EQ(joy_centre[1], 131);
  char text[80];
  ASSERT_TRUE(CfgGetString("joyrange", text, sizeof text));
  EXPECT_STREQ(text, "20 240 30 230 10 250 450 950");
  // Read back over a new start of the joystick: the same ranges.
  input_pots_reset(2);
  for (int a = 0; a < 4; a++) {
    EXPECT_EQ(joy_range[a].min, expect[a].min);
    EXPECT_EQ(joy_range[a].max, expect[a].max);
  }
  EXPECT_EQ(joy_centre[1], 131);
}

TEST_F(Joycal, AxesNeverCalibratedGetDefaults) {
  stick.caps = PLAT_JOYCAPS_HASR;
  attach();
  joycal_init();
  frame(0);
  KbQueuePush(kbs_event{0x1C, 1});
  joycal_cleanup();
  // The begin put every range at the reading; the end gave them defaults.
  EXPECT_EQ(joy_range[0].min, 30);
  EXPECT_EQ(joy_range[0].max, 228);
}

TEST_F(Joycal, PhaseTextsAndTheirErasing) {
  attach();
  which_lang = 2;
  EXPECT_STREQ(joycal_phase_text(JOYCAL_HAT), "Move der joystick hat to all extremes.");
  which_lang = 7;
  EXPECT_STREQ(joycal_phase_text(JOYCAL_HAT), "Move joystick hat to all extremes.");
  which_lang = 0;
  EXPECT_STREQ(joycal_phase_text(0), "a");
  EXPECT_STREQ(joycal_phase_text(JOYCAL_DONE), "aaaaaaaaa");

  std::fill(pixels.begin(), pixels.end(), uint8_t(75));
  joycal_init();
  frame(0);
  // Phase 0's text "a" (2 pixels wide, 5 high) at (75, 300).
  const Rect one{75, 300, 77, 305};
  EXPECT_TRUE(any_in(one, 75, false));
  EXPECT_FALSE(any_in(Rect{77, 300, 90, 305}, 75, false));
  click();
  // Phase 1's "bb" replaced it: 6 pixels wide.
  EXPECT_TRUE(any_in(Rect{77, 300, 81, 305}, 75, false));
  EXPECT_FALSE(any_in(Rect{81, 300, 90, 305}, 75, false));
  // The clean-up takes the text away, and the live test's own after it.
  KbQueuePush(kbs_event{0x1C, 1});
  joycal_cleanup();
  EXPECT_FALSE(any_in(Rect{60, 280, 260, 320}, 75, false));
}

TEST_F(Joycal, BevelsToThePixel) {
  joycal_white = 1;
  joycal_light = 2;
  joycal_dark = 3;
  const Rect r{10, 20, 14, 24};
  const char* raised[] = {"1113", "1223", "1223", "3333"};
  const char* sunken[] = {"3331", "3221", "3221", "1111"};
  for (bool s : {false, true}) {
    std::fill(pixels.begin(), pixels.end(), uint8_t(9));
    if (s)
      leveb(&r);
    else
      bevel(&r);
    const char* const* want = s ? sunken : raised;
    for (int y = 0; y < 4; y++) {
      std::string row;
      for (int x = 0; x < 4; x++) row += char('0' + at(10 + x, 20 + y));
      EXPECT_EQ(row, want[y]) << (s ? "sunken " : "raised ") << y;
    }
    EXPECT_EQ(at(9, 20), 9);
    EXPECT_EQ(at(14, 23), 9);
    EXPECT_EQ(at(10, 24), 9);
  }
  // The outline alone keeps the inside.
  std::fill(pixels.begin(), pixels.end(), uint8_t(9));
  bevel_outline(&r, false);
  EXPECT_EQ(at(11, 21), 9);
  EXPECT_EQ(at(10, 20), 1);
  unbevel(&r);
  EXPECT_FALSE(any_in(r, 2, false));
  EXPECT_EQ(at(14, 20), 9);
}

TEST_F(Joycal, DebevelRestoresThePicture) {
  std::vector<uint8_t> picture(W * H);
  for (int i = 0; i < W * H; i++) picture[i] = uint8_t(i * 7 % 251);
  grs_bitmap bg;
  gr_init_bitmap(&bg, picture.data(), BMT_FLAT8, 0, W, H);
  joycal_background = &bg;
  std::fill(pixels.begin(), pixels.end(), uint8_t(9));
  const Rect r{630, 470, 650, 490};  // past the screen's corner
  debevel(&r);
  for (int y = 468; y < H; y++)
    for (int x = 628; x < W; x++)
      EXPECT_EQ(at(x, y), x >= 630 && y >= 470 ? picture[y * W + x] : 9) << x << "," << y;
  // Without a picture, a plain light grey.
  joycal_background = nullptr;
  joycal_light = 75;
  const Rect s{5, 5, 8, 8};
  debevel(&s);
  EXPECT_FALSE(any_in(s, 75, false));
}

TEST_F(Joycal, InterpChar) {
  const struct {
    int v, low, high, pixel;
  } cases[] = {{-128, 118, 198, 118}, {127, 118, 198, 198}, {0, 118, 198, 158},
               {-1, 158, 258, 207},   {64, 158, 258, 233},  {-128, 218, 218, 218}};
  for (const auto& c : cases) EXPECT_EQ(interp_char(c.v, c.low, c.high), c.pixel) << c.v;
}

// The live test's frames: a pressed button's box sinks, the stick's
// marker goes where the stick points, the hat's 8 pixels its way.
TEST_F(Joycal, LiveTestFrames) {
  stick.caps |= PLAT_JOYCAPS_HASPOV | PLAT_JOYCAPS_POV4DIR;
  attach(2);
  CfgSetValue("joystick", CFG_INT, CfgInt(2));
  joycal_init();
  JoyCalibrateEnd();  // the ranges the live test runs with: defaults here
  std::fill(pixels.begin(), pixels.end(), joycal_light);
  joystick_flutz_draw();
  stick.x = joy_pos(228);
  stick.y = joy_pos(30);
  stick.buttons = 2;
  stick.pov = 9000;
  move();
  joystick_flutz_frame();
  joystick_flutz_frame();  // the layer shows a change once two readings agree
  EXPECT_EQ(at(198, 158), joycal_white);            // right, forward: the box's top right
  EXPECT_EQ(at(118 + 20, 138), joycal_dark);         // button 2 sunken
  EXPECT_EQ(at(118, 138), joycal_white);             // button 1 raised
  EXPECT_EQ(at(218 + 8, 133), joycal_white);         // hat right
  EXPECT_EQ(at(218, 133), joycal_light);
  stick.x = joy_pos(30);
  stick.pov = PLAT_JOY_POVCENTERED;
  move();
  joystick_flutz_frame();
  joystick_flutz_frame();
  EXPECT_EQ(at(198, 158), joycal_light);  // the old marker gone
  EXPECT_EQ(at(118, 158), joycal_white);
  EXPECT_EQ(at(218 + 8, 133), joycal_light);
  EXPECT_EQ(at(218, 133), joycal_white);
  uiJoystickMouseOn = 1;
}

// The live test runs shell frames until a key comes, takes the key, and
// puts the five areas back as the page's picture has them.
TEST_F(Joycal, LiveTestRunsUntilAKey) {
  attach(2);
  joycal_init();
  std::vector<uint8_t> picture(W * H);
  for (int i = 0; i < W * H; i++) picture[i] = uint8_t(i % 13 + 100);
  grs_bitmap bg;
  gr_init_bitmap(&bg, picture.data(), BMT_FLAT8, 0, W, H);
  joycal_background = &bg;
  pixels = picture;
  const int frames_before = plat_frames_presented();
  const std::string script = std::to_string(frames_before + 3) + " press 0x39\n";
  ASSERT_TRUE(plat_script_load_text(script.c_str()));
  joystick_flutz();
  EXPECT_GE(plat_frames_presented() - frames_before, 3);
  EXPECT_FALSE(input_kbhit());  // the press was taken (its release is left)
  EXPECT_EQ(pixels, picture);
  uiJoystickMouseOn = 1;
}

}  // namespace
