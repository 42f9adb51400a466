// The options panel in the game itself, run headless on a script from a
// fresh game folder: opened by Esc in a flight and by o in the clubhouse,
// its tabs stepped through and its buttons clicked, the settings kept in
// the preferences and in the pilot log after the game. Captures show the
// 320 x 400 panel stretched to 640 x 400; the window is 640 x 480, so a
// click at panel point (x, y) is sent at (2x, 6y / 5).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <functional>
#include <string>
#include <vector>

#include "gametest.h"
#include "grio.h"
#include "opanel.h"
#include "png_read.h"
#include "qzbytes.h"
#include "res.h"

namespace {

const std::string kPile = " pile_path=" VELIVAR_GENPILE " lang_path=" VELIVAR_ENGPILE;
constexpr int kPanelW = 320, kPanelH = 400;

struct OptionsProgram : GameTest {
  std::string out;
  int run(const std::string& script, const std::string& words) {
    write_file("input.txt", script);
    const std::string cmd =
        "VELIVAR_VIDEO=headless VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. VELIVAR_FRAME_MS=10 SDL_AUDIODRIVER=dummy "
        "timeout 120 " PELOR_EXE " " + words + " >out.txt 2>&1";
    const int status = system(cmd.c_str());
    out = read_file("out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void SetUp() override {
    GameTest::SetUp();
    art_ = ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ);
    ASSERT_GE(art_, 0);
    background_.resize(ResSize(OPANEL_BACKGROUND));
    ASSERT_TRUE(ResExtractData(OPANEL_BACKGROUND, background_.data()));
    ASSERT_EQ(background_.size(), 28u + kPanelW * kPanelH);
  }
  void TearDown() override {
    ResCloseResFile(art_);
    GameTest::TearDown();
  }

  // The panel's pixel at (x, y) of a capture.
  static uint8_t at(const PngImage& p, int x, int y) { return p.at(x * p.w / kPanelW, y * p.h / kPanelH); }
  uint8_t back(int x, int y) const { return background_[28 + size_t(y) * kPanelW + size_t(x)]; }
  // Whether the capture shows the picture item at p, or the background in
  // the item's place.
  static bool shows(const PngImage& shot, Ref ref, int px, int py) {
    GrioFrame f;
    if (!grio_get_frame(ref, &f)) return false;
    for (int y = 0; y < f.bm.h; y++)
      for (int x = 0; x < f.bm.w; x++)
        if (at(shot, px + x, py + y) != f.bm.bits[size_t(y) * f.bm.row + size_t(x)]) return false;
    return true;
  }
  bool bare(const PngImage& shot, int px, int py, int w, int h) const {
    for (int y = py; y < py + h; y++)
      for (int x = px; x < px + w; x++)
        if (at(shot, x, y) != back(x, y)) return false;
    return true;
  }
  // The value a button shows in a capture, -1 none of its pictures.
  static int value_shown(const PngImage& shot, int i) {
    const OptionButton& b = buttons[i];
    const int x = panel_grid_x[b.position % 3], y = panel_grid_y[b.position / 3];
    for (int v = 0; v < b.values; v++) {
      if (b.kind == BUTTON_TWO_PART) {
        if (shows(shot, b.picture, x, y) && shows(shot, Ref(b.second + uint32_t(v)), x + 70, y)) return v;
      } else if (shows(shot, Ref(b.picture + uint32_t(v)), x, y)) {
        return v;
      }
    }
    return -1;
  }
  // Amber marker pixels beside tab t.
  static int marker_pixels(const PngImage& shot, int t) {
    int n = 0;
    for (int y = 153 + 32 * (t - 1); y < 181 + 32 * (t - 1) && y < kPanelH; y++)
      for (int x = 214; x < 228; x++) {
        const uint8_t* c = &shot.palette[3 * size_t(at(shot, x, y))];
        n += c[0] > 200 && c[1] > 150 && c[1] < 230 && c[2] < 100;
      }
    return n;
  }
  // Tab t as the capture shows it: its title, the marker beside it alone,
  // and on every place of the grid its own button's picture or, where it
  // has none shown, the background; joystick_on decides buttons 26..28.
  void expect_tab(const PngImage& shot, int t, bool joystick_on) {
    SCOPED_TRACE(t);
    ASSERT_EQ(shot.error, "");
    ASSERT_EQ(shot.w, 640);
    ASSERT_EQ(shot.h, 400);
    EXPECT_TRUE(shows(shot, MKREF(OPANEL_TITLES, unsigned(t - 1)), 248, 10));
    for (int k = 1; k <= OPANEL_TABS; k++) {
      if (k == t)
        EXPECT_GT(marker_pixels(shot, k), 20) << "beside tab " << k;
      else
        EXPECT_EQ(marker_pixels(shot, k), 0) << "beside tab " << k;
    }
    std::vector<int> place_of(9, -1);
    for (int i = 0; i < OPANEL_BUTTONS; i++) {
      if (buttons[i].group != t) continue;
      const bool hidden = i == 24 || (i >= 26 && i <= 28 && !joystick_on);
      const int p = buttons[i].position;
      if (hidden) continue;
      place_of[size_t(p)] = i;
      if (buttons[i].kind == BUTTON_TWO_PART) place_of[size_t(p) + 1] = i;
      EXPECT_GE(value_shown(shot, i), 0) << "button " << i;
    }
    const bool text = t <= 2;  // the text over the top row
    for (int p = text ? 3 : 0; p < 9; p++)
      if (place_of[size_t(p)] < 0) {
        EXPECT_TRUE(bare(shot, panel_grid_x[p % 3], panel_grid_y[p / 3], 70, 100)) << p;
      }
  }

  // The pilot log's preference n after the game.
  static int logged_pref(int n) {
    const std::string log = read_file("logs/pilot000.log");
    if (log.size() < 2612) return -1;
    const auto* b = reinterpret_cast<const uint8_t*>(log.data());
    const int32_t first = int32_t(GetLE32(b + 40 + 4 * 129));
    const size_t entry = 2612 + 256 * size_t(first);
    if (first < 0 || entry + 256 > log.size() || b[entry] != 129) return -1;
    return GetLE16(b + entry + 9 + 2 * size_t(n));
  }

 private:
  int art_ = -1;
  Bytes background_;
};

// A click at panel point (x, y) from frame f: pointer, press, release,
// then the pointer out of the way of what the captures look at.
std::string move(int f, int x, int y) {
  return std::to_string(f) + " move " + std::to_string(2 * x) + " " + std::to_string(6 * y / 5) + "\n";
}
std::string click(int f, int x, int y) {
  return move(f, x, y) + std::to_string(f + 1) + " button left down\n" + std::to_string(f + 2) +
         " button left up\n" + move(f + 3, 300, 128);
}
std::string tab(int f, int t) { return click(f, 270, 151 + 32 * (t - 1) + 16); }
std::string button(int f, int i) {
  const OptionButton& b = buttons[i];
  return click(f, panel_grid_x[b.position % 3] + 35, panel_grid_y[b.position / 3] + 50);
}
// q every 40 frames from f: it ends a flight, leaves the clubhouse, then
// closes the farewell pictures.
std::string leave_from(int f) {
  std::string s;
  for (int k = 0; k < 20; k++) s += std::to_string(f + 40 * k) + " press 0x10\n";
  return s;
}

// Esc in a flight opens the panel on tab 1; Down steps through all eight
// tabs; the haze (tab 4) and the chase camera (tab 5) are clicked on; Esc
// closes it and the flight goes on; after the game the log holds both.
TEST_F(OptionsProgram, InAFlightEscOpensItAndItsSettingsStay) {
  std::string s = "40 press 0x01\n";
  for (int t = 1; t <= 8; t++)
    s += std::to_string(46 + 8 * (t - 1)) + " capture tab" + std::to_string(t) + "\n" +
         std::to_string(50 + 8 * (t - 1)) + " press 0x50\n";
  s += tab(110, 4) + button(116, 0) + "122 capture hazed\n" + tab(126, 5) + button(132, 10) +
       "138 capture cammed\n142 press 0x01\n160 capture after\n" + leave_from(200);
  ASSERT_EQ(run(s, "+fly" + kPile), 1) << out;
  EXPECT_TRUE(out.find("Thanks for playing") != std::string::npos) << out;

  const PngImage joystick = png_read8("tab8.png");
  ASSERT_EQ(joystick.error, "");
  const int off = value_shown(joystick, 25);
  ASSERT_GE(off, 0);
  for (int t = 1; t <= 8; t++) expect_tab(png_read8(("tab" + std::to_string(t) + ".png").c_str()), t, off == 0);

  const int haze = value_shown(png_read8("tab4.png"), 0), camera = value_shown(png_read8("tab5.png"), 10);
  ASSERT_GE(haze, 0);
  ASSERT_GE(camera, 0);
  EXPECT_EQ(value_shown(png_read8("hazed.png"), 0), (haze + 1) % 5);
  EXPECT_EQ(value_shown(png_read8("cammed.png"), 10), (camera + 1) % 7);

  const PngImage after = png_read8("after.png");
  ASSERT_EQ(after.error, "");
  EXPECT_EQ(after.w, 640);
  EXPECT_EQ(after.h, 480) << "back in the flight's screen";
  EXPECT_EQ(logged_pref(20), (haze + 1) % 5);
  EXPECT_EQ(logged_pref(9), (camera + 1) % 7);
}

// o in the clubhouse opens the panel with the clubhouse's tab labels; a
// click on the sun effects changes them; Esc goes back to the clubhouse,
// where the panel opened again shows the new value; the log keeps it. The
// pilot has played before (the configuration says so): the game applies
// the log's preferences at start-up.
TEST_F(OptionsProgram, InTheClubhouseOOpensItAndAClickedSettingStays) {
  write_file("pelor.cfg", "");
  ASSERT_EQ(run("40 press 0x10\n" + leave_from(80), "+fly" + kPile), 1) << out;
  ASSERT_GE(logged_pref(23), 0) << "a log with preferences";
  const std::string s = "5 press 0x39\n30 press 0x18\n45 capture opened\n" + tab(50, 4) + "56 capture graphics\n" +
                        button(60, 7) + "66 capture clicked\n70 press 0x01\n90 capture clubhouse\n"
                        "100 press 0x18\n115 capture again\n" + tab(120, 4) + "126 capture kept\n130 press 0x01\n" +
                        leave_from(160);
  ASSERT_EQ(run(s, kPile), 1) << out;

  const PngImage opened = png_read8("opened.png");
  expect_tab(opened, 1, true);
  const PngImage graphics = png_read8("graphics.png");
  expect_tab(graphics, 4, true);
  const int sun = value_shown(graphics, 7);
  ASSERT_GE(sun, 0);
  EXPECT_EQ(value_shown(png_read8("clicked.png"), 7), 1 - sun);

  const PngImage clubhouse = png_read8("clubhouse.png");
  ASSERT_EQ(clubhouse.error, "");
  EXPECT_FALSE(shows(clubhouse, MKREF(OPANEL_TITLES, 3), 248, 10)) << "the panel is gone";
  EXPECT_EQ(value_shown(png_read8("kept.png"), 7), 1 - sun);
  EXPECT_EQ(logged_pref(23), 1 - sun);
}

// Alt+x in the panel ends the flight and the game at once: the farewell,
// and the log saved with the haze just changed.
TEST_F(OptionsProgram, AltXInTheFlightsPanelEndsTheGameWithTheLogSaved) {
  const std::string s = "40 press 0x01\n" + tab(46, 4) + "52 capture graphics\n" + button(56, 0) +
                        "62 key 0x38 down\n63 press 0x2D\n64 key 0x38 up\n" + leave_from(100);
  ASSERT_EQ(run(s, "+fly" + kPile), 1) << out;
  EXPECT_TRUE(out.find("Thanks for playing") != std::string::npos) << out;
  const int haze = value_shown(png_read8("graphics.png"), 0);
  ASSERT_GE(haze, 0);
  EXPECT_EQ(logged_pref(20), (haze + 1) % 5);
}

}  // namespace
