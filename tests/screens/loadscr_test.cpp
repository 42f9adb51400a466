// The loading screen on the test display: pictures, message font and
// texts made in code, a shell that counts frames and whose message pump
// hands over scripted input.
#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "2d.h"
#include "event.h"
#include "font.h"
#include "kb.h"
#include "loadscr.h"
#include "mouse.h"
#include "panel.h"
#include "panel_fixture.h"
#include "pelorglob.h"
#include "qzrand.h"
#include "wsshell.h"

namespace {

class CountingShell : public cWinShell {
 public:
  CountingShell() : cWinShell(-1, nullptr) {}
  void BeginFrame() override { begins++; }
  void EndFrame() override { ends++; }
  int PumpMessages() override {
    ++pumps;
    // A wait that never ends becomes a failure instead of a hang: past 200 pumps the answer is 0,
    // as for a closed window, which ends the wait.
    if (pumps > 200) {
      ADD_FAILURE() << "still waiting";
      return 0;
    }
    return on_pump ? on_pump(pumps) : 1;
  }
  int begins = 0, ends = 0, pumps = 0;
  std::function<int(int)> on_pump;  // answers the pump's result
};

// Set by a scripted pump and read through joystick_buttons once the reader is installed, so a
// button can go down in the middle of a wait.
bool joystick_held = false;
uint8_t joystick_buttons() { return joystick_held ? 1 : 0; }
void joystick_axes(int8_t axes[4]) { std::fill(axes, axes + 4, int8_t(0)); }

std::vector<std::string> game_texts() {
  // Entry 21 is the loading message and 22 the prompt shown while waiting. The others stay empty,
  // so a wrong index would show up as missing text.
  std::vector<std::string> t(23, "");
  t[21] = "Loading";
  t[22] = "Go";
  return t;
}
// A font of the sample pile's, as the build wrote it.
Bytes pile_font(Id id) {
  // The font is copied out and the file closed again, so that a test's own pile can hold just the
  // fonts it names. If the file didn't open or the font has no size, the test fails and the bytes
  // come back unfilled.
  const ResFileNum f = ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ);
  Bytes b(ResSize(id));
  if (f < 0 || b.empty() || !ResExtractData(id, b.data())) ADD_FAILURE() << "no font " << id;
  if (f >= 0) ResCloseResFile(f);
  return b;
}

// Runs the loading screen against the counting shell. Start builds a pile of known pictures, and
// Marked and MarkedUpTo then find the text by comparing the display with the pattern the picture
// was made from.
class LoadingScreen : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    gpGameShell = &shell;
    joystick_held = false;
  }
  void TearDown() override {
    uiSetJoystickReader(nullptr, nullptr);
    // The shell is a member of the fixture, so the global pointer has to be cleared before the
    // fixture is destroyed.
    gpGameShell = nullptr;
    PanelTest::TearDown();
  }
  // The display in mode, the pictures, the texts and the fonts named; the
  // file they are in.
  ResFileNum Start(int mode, std::initializer_list<Id> fonts, bool with_pictures = true) {
    StartDisplay(mode);
    ResPile pile;
    // The pictures' colours: dark ones, and a light one that stands out.
    Bytes kPictures(768);
    // Every ramp entry stays at 127 or below in each component, entry 254 being 84, 84, 127, so it
    // counts as dark. Entry 255, at offset 765, is then overwritten as the one light colour.
    for (int i = 0; i < 256; i++)
      kPictures[3 * i] = kPictures[3 * i + 1] = uint8_t(i / 3), kPictures[3 * i + 2] = uint8_t(i / 2);
    kPictures[765] = kPictures[766] = kPictures[767] = 250;
    if (with_pictures) {
      // The seed ties a picture to its pattern: 0 for the wide one, k + 1 for narrow picture k.
      // Tests recompute it from the resource id to know what should lie under the text.
      pile.compound(LOADING_WIDE, {picture(640, 480, 0, 0, kPictures)});
      for (int k = 0; k < LOADING_NARROW_COUNT; k++)
        pile.compound(Id(LOADING_NARROW + k), {picture(320, 400, k + 1, 0, kPictures)});
    }
    for (Id f : fonts) pile.plain(f, pile_font(f));
    pile.strings(556, game_texts());
    // The counter gives each call a new file name, since a test may call Start twice.
    const ResFileNum file = pile.open(("load" + std::to_string(++files_) + ".res").c_str());
    EXPECT_GE(file, 0);
    // Fills the page with a value that is neither black nor left by a clear, so a test can tell an
    // untouched screen from a cleared one.
    std::fill(display->device->page0.begin(), display->device->page0.end(), uint8_t(0xEE));
    return file;
  }
  // The text's size in a font of the pile.
  static Point Size(Id font, const char* s) {
    const grs_font* f = static_cast<const grs_font*>(ResLockData(font));
    short w = 0, h = 0;
    // Without the font the size stays 0 x 0, which is why a test asserts a width above 0 before
    // relying on the box.
    if (f) gr_font_string_size(f, s, &w, &h);
    ResUnlockData(font);
    return Point{w, h};
  }
  // Pixels of the top-left w x h not of the picture seed.
  int Marked(int seed, int w, int h) {
    // Text drawn in the same index as the picture beneath it isn't counted. Comparing the count
    // for the whole screen with that for the text's box proves that nothing was drawn outside,
    // because the box is part of the screen.
    int n = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) n += display->pixel(x, y) != pattern(x, y, seed);
    return n;
  }
  // The rightmost column of the top rows not of the picture seed.
  int MarkedUpTo(int seed, int rows) {
    // Stays -1 when nothing differs, so any drawn text compares greater.
    int right = -1;
    for (int y = 0; y < rows; y++)
      for (int x = 0; x < display->w(); x++)
        if (display->pixel(x, y) != pattern(x, y, seed)) right = std::max(right, x);
    return right;
  }

  CountingShell shell;

 private:
  int files_ = 0;
};

TEST_F(LoadingScreen, TheMessageStopsAt49CharactersWhateverFollows) {
  Start(20, {920});
  draw_loading_screen();
  EXPECT_EQ(loading_screen_picture(), MKREF(LOADING_WIDE, 0));
  EXPECT_STREQ(load_message, "Loading");
  const Point box = Size(920, "Loading");
  ASSERT_GT(box.x, 0);
  // Inside the outlined text's box, and nowhere else.
  EXPECT_GT(Marked(0, box.x + 2, box.y + 2), 0);
  EXPECT_EQ(Marked(0, 640, 480), Marked(0, box.x + 2, box.y + 2));
  const int drawn = MarkedUpTo(0, box.y + 2);
  EXPECT_LE(drawn, box.x + 1);
  // "Loading" has 7 characters, so 42 of the 60 updates add a dot and reach 49. The other 18 leave
  // the text as it is.
  for (int i = 0; i < 60; i++) update_loading_screen();
  EXPECT_EQ(std::string(load_message), "Loading" + std::string(42, '.'));
  EXPECT_EQ(std::strlen(load_message), 49u);
  const Point longer = Size(920, load_message);
  EXPECT_GT(MarkedUpTo(0, box.y + 2), drawn) << "the dots drawn";
  EXPECT_LE(MarkedUpTo(0, box.y + 2), longer.x + 1);
  // One frame and one pump for the draw and one for each of the 60 updates, including those that
  // no longer lengthen the message.
  EXPECT_EQ(shell.begins, 61);
  EXPECT_EQ(shell.ends, 61);
  EXPECT_EQ(shell.pumps, 61);
  clear_loading_screen();
  EXPECT_EQ(loading_screen_picture(), 0u);
  EXPECT_EQ(panel_bg, 0u);
  EXPECT_TRUE(std::all_of(display->device->page0.begin(), display->device->page0.end(), [](uint8_t p) { return p == 0; }));

  // The next flight's loading screen on the same screen: the whole picture
  // again, whatever clipping the last message left.
  draw_loading_screen();
  // The dots are gone as well: drawing starts the message afresh instead of continuing the
  // 49-character one.
  EXPECT_STREQ(load_message, "Loading");
  EXPECT_EQ(Marked(0, 640, 480), Marked(0, box.x + 2, box.y + 2));
}

TEST_F(LoadingScreen, JustFlyModeDrawsNothingAndNeverWaits) {
  Start(20, {920});
  just_fly_mode = 1;
  // Presets a wait on purpose. Outside just-fly mode clear_loading_screen would now pump until
  // input came; here the pump count has to stay 0.
  set_loading_screen(MKREF(LOADING_NARROW + 2, 0), 1);
  draw_loading_screen();
  for (int i = 0; i < 5; i++) update_loading_screen();
  clear_loading_screen();
  // Even the clearing to black is skipped, so the fill from Start is still there.
  EXPECT_TRUE(std::all_of(display->device->page0.begin(), display->device->page0.end(), [](uint8_t p) { return p == 0xEE; }));
  EXPECT_TRUE(display->palette_log.empty());
  EXPECT_EQ(shell.begins, 0);
  EXPECT_EQ(shell.pumps, 0);
}

TEST_F(LoadingScreen, APresetWaitShowsThePromptOverTheRestoredLineUntilInput) {
  // Each input is handed over by a pump in the middle of the wait, as it would arrive in play. The
  // pump answers 1 to go on, and 0 only for the closed window.
  struct Case {
    const char* what;
    std::function<int()> input;  // the pump's answer
  } cases[] = {
      {"a key", [] { return KbQueuePush(kbs_event{0x1E, 1}), 1; }},
      {"a mouse button", [] {
         _qzMouseEvent m{};
         m.type = MOUSE_LDOWN;
         m.buttons = 1;
         return MousePushEvent(m), 1;
       }},
      {"a held joystick button", [] { return joystick_held = true, 1; }},
      {"the window closed", [] { return 0; }},
  };
  Start(2, {919});
  uiSetJoystickReader(joystick_axes, joystick_buttons);
  const int seed = 3;  // picture 1587
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case may have left the button held, which would end this wait before its third
    // pump.
    joystick_held = false;
    set_loading_screen(MKREF(LOADING_NARROW + seed - 1, 0), 1);
    draw_loading_screen();
    // Twenty dots make the message reach well past the prompt. If the line weren't restored first,
    // the leftover dots would show to the right of "Go".
    for (int i = 0; i < 20; i++) update_loading_screen();
    const Point message = Size(919, "Loading"), prompt = Size(919, "Go");
    ASSERT_GT(MarkedUpTo(seed, message.y), prompt.x + 10) << "a message longer than the prompt";
    Bytes shown;
    int waited = 0;
    // Drawing and the updates have pumped already; counting again from 0 makes the wait's first
    // pump number 1.
    shell.pumps = 0;
    shell.on_pump = [&](int pump) {
      // The page is copied at the first pump because clearing blanks it once the wait is over. It
      // also proves that the prompt is drawn before the waiting starts.
      if (pump == 1) shown = display->device->page0;
      waited = pump;
      // The first two pumps bring nothing, so a wait that gave up early would leave waited below
      // 3, and one that missed the input would go on past it.
      return pump == 3 ? c.input() : 1;
    };
    clear_loading_screen();
    shell.on_pump = nullptr;
    EXPECT_EQ(waited, 3) << "until the input came";
    ASSERT_FALSE(shown.empty());
    // The message line is the picture again but for the prompt and its
    // outline; the prompt in two colours.
    std::set<uint8_t> colours;
    for (int y = 0; y < message.y; y++)
      for (int x = 0; x < 320; x++) {
        const uint8_t p = shown[size_t(y) * 320 + size_t(x)];
        // Beyond the prompt's width plus 2 for the outline the line must be the bare picture. To
        // the left, pixels that differ are gathered and have to come to exactly two colours, text
        // and outline.
        if (x >= prompt.x + 2) ASSERT_EQ(p, pattern(x, y, seed)) << x << ", " << y;
        else if (p != pattern(x, y, seed)) colours.insert(p);
      }
    EXPECT_EQ(colours.size(), 2u);
    EXPECT_TRUE(std::all_of(display->device->page0.begin(), display->device->page0.end(), [](uint8_t p) { return p == 0; }));
    EXPECT_EQ(loading_screen_picture(), 0u);
  }
}

TEST_F(LoadingScreen, WideModesTakeTheWidePictureAndFontNarrowOnesANarrowOne) {
  struct Case {
    int mode;
    bool wide;
  } cases[] = {{20, true}, {22, true}, {2, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(choose_font(c.mode), c.wide ? 920 : 919);
    std::set<Ref> seen;
    // A fixed seed makes the 200 choices the same on each run, so the check that every narrow
    // picture turns up can't fail by chance.
    qz_srand(7);
    for (int i = 0; i < 200; i++) seen.insert(choose_screen(c.mode));
    if (c.wide) {
      EXPECT_EQ(seen, std::set<Ref>{MKREF(LOADING_WIDE, 0)});
    } else {
      std::set<Ref> narrow;
      for (int k = 0; k < LOADING_NARROW_COUNT; k++) narrow.insert(MKREF(Id(LOADING_NARROW + k), 0));
      // Set equality checks both directions: no picture outside the narrow range is chosen, and
      // none within it is left out.
      EXPECT_EQ(seen, narrow);
    }
  }
}

TEST_F(LoadingScreen, TheMessageIsInTheModesFont) {
  // Only the font of the mode exists: a message drawn proves it was taken.
  const ResFileNum wide = Start(20, {920});
  draw_loading_screen();
  const Point big = Size(920, "Loading");
  EXPECT_EQ(big.y, 14);
  EXPECT_GT(Marked(0, big.x + 2, big.y + 2), 0);
  EXPECT_EQ(Marked(0, 640, 480), Marked(0, big.x + 2, big.y + 2)) << "the picture elsewhere";
  clear_loading_screen();
  StopDisplay();
  // Closing the first pile takes font 920 away, so the second half can't draw its message with the
  // wide font.
  ASSERT_EQ(ResCloseResFile(wide), 0);

  Start(2, {919});
  draw_loading_screen();
  // The narrow picture is picked at random, so the test asks which one was shown and derives the
  // seed from it: LOADING_NARROW + 2 gives seed 3.
  const Ref shown = loading_screen_picture();
  ASSERT_GE(REFID(shown), LOADING_NARROW);
  ASSERT_LT(REFID(shown), LOADING_NARROW + LOADING_NARROW_COUNT);
  const int seed = REFID(shown) - LOADING_NARROW + 1;
  const Point small = Size(919, "Loading");
  EXPECT_EQ(small.y, 7);
  EXPECT_GT(Marked(seed, small.x + 2, small.y + 2), 0);
  EXPECT_EQ(Marked(seed, 320, 400), Marked(seed, small.x + 2, small.y + 2)) << "the picture elsewhere";
}

TEST_F(LoadingScreen, AMissingPictureLeavesTheScreenBlackWithTheMessage) {
  // The pile has the font and texts but no pictures. The page held 0xEE before, so the zeros
  // checked below prove that the screen was blacked and not merely left alone.
  Start(20, {920}, false);
  draw_loading_screen();
  EXPECT_TRUE(reported("Panel background 1563:0 is missing"));
  const Point box = Size(920, "Loading");
  int inked = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      const uint8_t p = display->pixel(x, y);
      if (x < box.x + 2 && y < box.y + 2)
        inked += p != 0;
      else
        ASSERT_EQ(p, 0) << x << ", " << y;
    }
  EXPECT_GT(inked, 0);
  // The message goes on growing without a picture, so a missing resource doesn't stop the loading
  // sequence.
  update_loading_screen();
  EXPECT_STREQ(load_message, "Loading.");
  clear_loading_screen();
  EXPECT_EQ(loading_screen_picture(), 0u);
}

TEST_F(LoadingScreen, TheNearestColourIsNeverEntryZeroAndTiesGoLow) {
  Bytes pal(768, 100);
  pal[0] = pal[1] = pal[2] = 0;
  const uint8_t black[3] = {0, 0, 0};
  // Entry 0 would match black exactly but is skipped. Entries 1 to 255 are equally far away, and
  // the first of them wins.
  EXPECT_EQ(find_fitting_color_pal(black, pal.data()), 1) << "all alike: the first after 0";
  pal[3 * 7] = pal[3 * 7 + 1] = pal[3 * 7 + 2] = 0;
  EXPECT_EQ(find_fitting_color_pal(black, pal.data()), 7) << "black, but not entry 0";
  pal[3 * 40] = 10, pal[3 * 40 + 1] = 20, pal[3 * 40 + 2] = 30;
  const uint8_t exact[3] = {10, 20, 30};
  EXPECT_EQ(find_fitting_color_pal(exact, pal.data()), 40);
  // Two at the same distance: the lower.
  pal[3 * 90] = 14, pal[3 * 90 + 1] = 20, pal[3 * 90 + 2] = 30;
  // Entry 60 is off by 4 in red on one side and entry 90 by 4 on the other, so both are at
  // distance 16. Entry 40, the exact match until now, is blackened below to take it out of the
  // contest.
  pal[3 * 60] = 6, pal[3 * 60 + 1] = 20, pal[3 * 60 + 2] = 30;
  const uint8_t between[3] = {10, 20, 30};
  pal[3 * 40] = 0, pal[3 * 40 + 1] = 0, pal[3 * 40 + 2] = 0;
  EXPECT_EQ(find_fitting_color_pal(between, pal.data()), 60);
  // The plain sum of squares, not weighted by component.
  Bytes two(768, 200);
  two[0] = two[1] = two[2] = 0;
  two[3] = 20, two[4] = two[5] = 0;   // red off by 20
  two[6] = two[7] = 0, two[8] = 19;   // blue off by 19
  // 20 squared is 400 and 19 squared is 361, so entry 2 is nearer to black than entry 1.
  EXPECT_EQ(find_fitting_color_pal(black, two.data()), 2);
  StartDisplay();
  gr_set_pal(0, 256, two.data());
  // The variant without a palette argument searches the colours set on the display, so it needs
  // StartDisplay and gr_set_pal first.
  EXPECT_EQ(find_fitting_color(black), 2);
}

TEST_F(LoadingScreen, TheColoursStandOutFromWhatLiesUnderTheMessage) {
  StartDisplay();
  // The filler of 128 is mid-grey, far from every colour sought here, so the four entries set
  // below are the real candidates.
  Bytes pal(768, 128);
  pal[0] = pal[1] = pal[2] = 0;
  auto set = [&](int i, int r, int g, int b) { pal[3 * i] = uint8_t(r), pal[3 * i + 1] = uint8_t(g), pal[3 * i + 2] = uint8_t(b); };
  set(10, 250, 250, 250);  // light
  set(11, 10, 10, 10);     // dark
  set(12, 240, 20, 20);    // red
  set(13, 20, 230, 230);   // its complement
  gr_set_pal(0, 256, pal.data());
  gr_set_canvas(grd_screen_canvas);
  uint8_t text = 0, outline = 0;
  std::fill(display->device->page0.begin(), display->device->page0.end(), uint8_t(10));
  choose_loading_colors(30, 8, &text, &outline);
  // All three components of 250 are light, so the contrast is 0, 0, 0 and entry 11 is the nearest
  // apart from entry 0. The complement, 255 throughout, leads to entry 10.
  EXPECT_EQ(text, 11) << "dark on light";
  EXPECT_EQ(outline, 10);
  std::fill(display->device->page0.begin(), display->device->page0.end(), uint8_t(13));
  choose_loading_colors(30, 8, &text, &outline);
  // Red 20 is dark while green and blue 230 are light, so the contrast is 255, 0, 0, nearest to
  // entry 12. The complement 0, 255, 255 is nearest to entry 13.
  EXPECT_EQ(text, 12);
  EXPECT_EQ(outline, 13);
  // Nothing to look at: the colours stay.
  choose_loading_colors(0, 8, &text, &outline);
  choose_loading_colors(30, 0, &text, &outline);
  // An empty box has no pixels to average, so both outputs must keep the values from the call
  // before.
  EXPECT_EQ(text, 12);
  EXPECT_EQ(outline, 13);
}

}  // namespace
