// The game run as a program, headless on a script, from a fresh game folder
// that reaches the build's pile by pile_path and lang_path: the title
// banner, the flight, and the ways out through the outer loop.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "2d.h"
#include "gametest.h"
#include "grio.h"
#include "palette.h"
#include "png_read.h"
#include "qzbytes.h"
#include "res.h"

namespace {

const std::string kPile = " pile_path=" VELIVAR_GENPILE " lang_path=" VELIVAR_ENGPILE;

struct ProgramTest : GameTest {
  std::string out;
  // The program's exit code; its standard output and error in out.
  int run(const std::string& script, const std::string& words) {
    write_file("input.txt", script);
    const std::string cmd = std::string("VELIVAR_VIDEO=headless VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. ") +
                            "VELIVAR_FRAME_MS=10 SDL_AUDIODRIVER=dummy timeout 120 " + PELOR_EXE + " " + words +
                            " >out.txt 2>&1";
    const int status = system(cmd.c_str());
    out = read_file("out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool says(const char* text) const { return out.find(text) != std::string::npos; }
};

// The first frame is the banner: picture 7401 as stored, shown through
// palette 7400.
TEST_F(ProgramTest, TheBannerComesFirstWithItsPalette) {
  ASSERT_EQ(run("1 capture banner\n2 press 0x10\n", kPile), 1) << out;
  const PngImage shot = png_read8("banner.png");
  ASSERT_EQ(shot.error, "");
  ASSERT_EQ(shot.w, 640);
  ASSERT_EQ(shot.h, 480);
  ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/scrnres.res", ROM_READ), 0);
  Bytes pal(768);
  ASSERT_TRUE(ResExtractData(7400, pal.data()));
  EXPECT_EQ(shot.palette, pal);
  GrioFrame banner;
  ASSERT_TRUE(grio_get_frame(MKREF(7401, 0), &banner));
  ASSERT_EQ(banner.bm.w, 640);
  ASSERT_EQ(banner.bm.h, 480);
  int differ = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) differ += shot.at(x, y) != banner.bm.bits[y * banner.bm.row + x];
  EXPECT_EQ(differ, 0);
}

// A scrnres.res of the game folder's own, without the banner, comes before
// the pile's: the banner is skipped with a warning, the screen left black.
TEST_F(ProgramTest, AMissingBannerIsSkippedWithAWarning) {
  ASSERT_EQ(system("mkdir -p genpile"), 0);
  {
    ResPile pile;
    ASSERT_GE(pile.plain(3000, Bytes{1, 2, 3}).open("genpile/scrnres.res"), 0);
  }
  ResShutdown();
  ResStartup();
  ASSERT_EQ(run("1 capture first\n3 press 0x10\n", kPile + " cat_path=" VELIVAR_GENPILE), 1) << out;
  EXPECT_TRUE(says("WARNING: no title banner")) << out;
  EXPECT_TRUE(says("Thanks for playing Velivar")) << out;
  const PngImage first = png_read8("first.png");
  ASSERT_EQ(first.error, "");
  int inked = 0;
  for (uint8_t p : first.pixels) inked += p != 0;
  EXPECT_EQ(inked, 0);
  EXPECT_EQ(first.palette, Bytes(768, 0));
}

// Q in the flight goes back to the front end, which has the player
// leave: the log is saved, the farewell printed, no crash notice.
TEST_F(ProgramTest, QEndsThroughTheOuterLoop) {
  EXPECT_EQ(run("4 press 0x10\n", kPile), 1) << out;
  EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
  EXPECT_FALSE(says("CRASHED")) << out;
  EXPECT_TRUE(std::filesystem::exists("logs/pilot000.log"));
}

// A window closed in flight ends flight and game the same way.
TEST_F(ProgramTest, AWindowClosedInFlightEndsThroughTheOuterLoop) {
  EXPECT_EQ(run("4 close\n", "+fly" + kPile), 1) << out;
  EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
  EXPECT_FALSE(says("CRASHED")) << out;
  EXPECT_TRUE(std::filesystem::exists("logs/pilot000.log"));
}

// And closed while the title banner is up.
TEST_F(ProgramTest, AWindowClosedAtTheBannerEndsThroughTheOuterLoop) {
  EXPECT_EQ(run("1 close\n", kPile), 1) << out;
  EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
  EXPECT_FALSE(says("CRASHED")) << out;
}

TEST_F(ProgramTest, AFolderWithoutThePileStopsAtTheCockpits) {
  EXPECT_EQ(run("5 press 0x10\n", ""), 1) << out;
  EXPECT_TRUE(says("Can't open cokres.")) << out;
  EXPECT_FALSE(says("Thanks for playing")) << out;
}

// superfly: no banner, straight into the flight.
TEST_F(ProgramTest, SuperflyShowsNoBanner) {
  ASSERT_EQ(run("1 capture first\n2 press 0x10\n", "+superfly" + kPile), 1) << out;
  const PngImage first = png_read8("first.png");
  ASSERT_EQ(first.error, "");
  ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/scrnres.res", ROM_READ), 0);
  GrioFrame banner;
  ASSERT_TRUE(grio_get_frame(MKREF(7401, 0), &banner));
  ASSERT_EQ(first.w, banner.bm.w);
  ASSERT_EQ(first.h, banner.bm.h);
  int differ = 0;
  for (int y = 0; y < first.h; y++)
    for (int x = 0; x < first.w; x++) differ += first.at(x, y) != banner.bm.bits[y * banner.bm.row + x];
  EXPECT_GT(differ, first.w * first.h / 2);
  EXPECT_TRUE(says("Thanks for playing Velivar")) << out;
}

TEST_F(ProgramTest, ALanguageOutOfRangeRunsInEnglish) {
  EXPECT_EQ(run("3 press 0x10\n", "language=7" + kPile), 1) << out;
  EXPECT_TRUE(says("language 7")) << out;
  EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
}

// The game's settings: a pelor.cfg in the game folder is read and written
// back with the first-run key.
TEST_F(ProgramTest, PelorCfgIsWrittenBackWhenItWasThere) {
  write_file("pelor.cfg", "; mine\n");
  EXPECT_EQ(run("3 press 0x10\n", kPile), 1) << out;
  const std::string cfg = read_file("pelor.cfg");
  EXPECT_NE(cfg.find("; mine"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("fbo_movie_played 0"), std::string::npos) << cfg;
  EXPECT_EQ(cfg.find("pile_path"), std::string::npos) << cfg;
}

TEST_F(ProgramTest, WithoutPelorCfgNoneIsMade) {
  EXPECT_EQ(run("3 press 0x10\n", kPile), 1) << out;
  EXPECT_FALSE(std::filesystem::exists("pelor.cfg"));
}

// The row where the sky ends in column x (the sky's colour is row 0's).
int horizon(const PngImage& img, int x) {
  auto rgb = [&](int y, int k) { return int(img.palette[3 * img.at(x, y) + k]); };
  for (int y = 1; y < img.h; y++) {
    int d = 0;
    for (int k = 0; k < 3; k++) d += std::abs(rgb(y, k) - rgb(0, k));
    if (d > 60) return y;
  }
  return img.h;
}

// +fly starts in the air over location 3 at full throttle: the sky above,
// the world moving below with a level horizon; the down arrow held pulls
// the nose up, so the horizon moves down the picture; Q ends the game
// through the front end with the farewell.
TEST_F(ProgramTest, AFreeFlightFliesInTheAir) {
  const std::string fly = "+fly" + kPile;
  ASSERT_EQ(run("5 capture a\n205 capture b\n210 key 0x50 down\n410 key 0x50 up\n415 capture c\n420 press 0x10\n", fly), 1)
      << out;
  EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
  const PngImage a = png_read8("a.png"), b = png_read8("b.png"), c = png_read8("c.png");
  ASSERT_EQ(a.error + b.error + c.error, "");
  ASSERT_EQ(run("415 capture n\n420 press 0x10\n", fly), 1) << out;
  const PngImage n = png_read8("n.png");
  ASSERT_EQ(n.error, "");
  EXPECT_NE(a.pixels, b.pixels);
  for (const PngImage* img : {&a, &b, &n}) {
    const int left = horizon(*img, 20), right = horizon(*img, img->w - 20);
    EXPECT_GT(left, 20);
    EXPECT_LT(left, img->h - 20);
    EXPECT_NEAR(left, right, 24);  // the hills break the line a little
  }
  EXPECT_GT(horizon(c, 320), horizon(n, 320) + 10);
}

// Without +fly the front end's first flight starts on the runway, braked;
// full throttle (the 0 key) rolls the aircraft down it.
TEST_F(ProgramTest, FullThrottleRollsDownTheRunway) {
  ASSERT_EQ(run("40 capture still\n55 capture braked\n60 press 0x0B\n300 capture rolling\n305 press 0x10\n", kPile), 1)
      << out;
  const PngImage still = png_read8("still.png"), braked = png_read8("braked.png"), rolling = png_read8("rolling.png");
  ASSERT_EQ(still.error + braked.error + rolling.error, "");
  // The runway below the horizon, in the lower quarter of the default
  // view's world (the top half): still while braked, moving afterwards.
  const int rows = still.h / 8, area = still.w * rows;
  auto changed = [rows](const PngImage& p, const PngImage& q) {
    int n = 0;
    for (int y = p.h / 2 - rows; y < p.h / 2; y++)
      for (int x = 0; x < p.w; x++) n += p.at(x, y) != q.at(x, y);
    return n;
  };
  EXPECT_LT(changed(still, braked), area / 25);
  EXPECT_GT(changed(braked, rolling), area / 5);
}

// The default view is the half-screen cockpit: the world in the top half,
// the aircraft's panel below it as its picture and palette give it, the
// needles only inside the dials. Pulling up, the aircraft climbs (the
// vertical speed needle above its zero) and the altimeter's needles turn.
TEST_F(ProgramTest, TheDefaultViewHasTheWorldAboveAndTheLiveDialsBelow) {
  ASSERT_EQ(run("3 key 0x50 down\n1250 capture a\n1450 capture b\n1455 key 0x50 up\n1460 press 0x10\n", "+fly" + kPile),
            1)
      << out;
  const PngImage a = png_read8("a.png"), b = png_read8("b.png");
  ASSERT_EQ(a.error + b.error, "");
  ASSERT_EQ(a.w, 640);
  ASSERT_EQ(a.h, 480);

  // The Extra's panel at 640 x 480 as the cockpit draws it: its pixels
  // through its palette into location 3's colours.
  const ResFileNum cat = ResOpenResFile(VELIVAR_GENPILE "/cat03bg.res", ROM_READ);
  ASSERT_GE(cat, 0);
  std::unique_ptr<Palette> world(Palette::read_res());
  ResCloseResFile(cat);
  ASSERT_TRUE(world);
  ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ), 0);
  uint8_t kept[768];
  gr_get_pal(0, 256, kept);
  gr_set_pal(0, 256, world->data());
  ASSERT_EQ(gr_init_ipal(), 0);
  uint8_t clut[256];
  const bool mapped = grio_make_clut_res(10113, clut, false);
  gr_free_ipal();
  gr_set_pal(0, 256, kept);
  ASSERT_TRUE(mapped);
  GrioFrame panel;
  ASSERT_TRUE(grio_read_frame(static_cast<uint8_t*>(ResLockData(10093)), ResSize(10093), &panel));
  ASSERT_EQ(panel.y, 240);
  struct Rect {
    int x0, y0, x1, y1;
    bool has(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  } dial[5];
  for (int i = 0; i < 5; i++) {
    const uint8_t* r = static_cast<const uint8_t*>(RefGetItem(MKREF(10173, i)));
    ASSERT_NE(r, nullptr);
    dial[i] = {int16_t(GetLE16(r)), int16_t(GetLE16(r + 2)), int16_t(GetLE16(r + 4)), int16_t(GetLE16(r + 6))};
  }
  auto panel_at = [&](int x, int y) { return clut[panel.bm.bits[size_t(y - 240) * panel.bm.row + size_t(x)]]; };

  int off_panel = 0, world_moved = 0;
  std::set<uint8_t> world_colours;
  for (const PngImage* shot : {&a, &b})
    for (int y = 240; y < 480; y++)
      for (int x = 0; x < 640; x++) {
        bool in_dial = false;
        for (const Rect& r : dial) in_dial = in_dial || r.has(x, y);
        off_panel += !in_dial && shot->at(x, y) != panel_at(x, y);
      }
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 640; x++) {
      world_moved += a.at(x, y) != b.at(x, y);
      world_colours.insert(a.at(x, y));
    }
  EXPECT_EQ(off_panel, 0);
  EXPECT_GT(world_moved, 640 * 240 / 4);
  EXPECT_GT(world_colours.size(), 20u);
  auto blue = [](const PngImage& p, int x, int y) {
    const uint8_t* c = &p.palette[3 * p.at(x, y)];
    return c[2] > c[0] + 30;
  };
  EXPECT_TRUE(blue(a, 320, 2)) << "sky at the top";

  // A needle's pixels: where a dial differs from its face.
  auto needle = [&](const PngImage& p, const Rect& r) {
    std::vector<int> at;
    for (int y = r.y0; y < r.y1; y++)
      for (int x = r.x0; x < r.x1; x++)
        if (p.at(x, y) != panel_at(x, y)) at.push_back(y * 640 + x);
    return at;
  };
  const Rect& alt = dial[2];
  const std::vector<int> alt_a = needle(a, alt), alt_b = needle(b, alt);
  EXPECT_GT(alt_a.size(), 100u);
  EXPECT_GT(alt_b.size(), 100u);
  EXPECT_NE(alt_a, alt_b) << "the altimeter's needles turned";
  // Climbing: the vertical speed needle's head (colour 53) above the
  // dial's middle, between its zero at 9 o'clock and +20 at 3 o'clock.
  const Rect& vsi = dial[0];
  for (const PngImage* shot : {&a, &b}) {
    long above = 0, below = 0;
    const int mid = (vsi.y0 + vsi.y1) / 2;
    for (int y = vsi.y0; y < vsi.y1; y++)
      for (int x = vsi.x0; x < vsi.x1; x++)
        if (shot->at(x, y) == 53 && panel_at(x, y) != 53) {
          if (y < mid - 2) above++;
          if (y > mid + 2) below++;
        }
    EXPECT_GT(above, 5 * below + 20);
  }
  ResUnlockData(10093);
}

// The same flight on a real X display (a virtual one).
TEST_F(ProgramTest, AFreeFlightFliesUnderXvfb) {
  if (system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  write_file("qz.ini", "[Velivar]\nNoPerformanceReminder=1\n");
  write_file("input.txt", "5 capture a\n205 capture b\n210 press 0x10\n");
  const std::string cmd = std::string("env -u VELIVAR_VIDEO VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. ") +
                          "VELIVAR_FRAME_MS=10 SDL_AUDIODRIVER=dummy timeout 120 xvfb-run -a -s '-screen 0 800x600x24' " +
                          PELOR_EXE + " +fly" + kPile + " >out.txt 2>&1";
  const int status = system(cmd.c_str());
  out = read_file("out.txt");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_FALSE(says("running without a window")) << out;
  EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
  const PngImage a = png_read8("a.png"), b = png_read8("b.png");
  ASSERT_EQ(a.error + b.error, "");
  EXPECT_NE(a.pixels, b.pixels);
}

}  // namespace
