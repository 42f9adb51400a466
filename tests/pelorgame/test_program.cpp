// The game run as a program, headless on a script, from a fresh game folder
// that reaches the build's pile by pile_path and lang_path: the title
// banner, the loading screen, the flight, and the ways out through the
// outer loop. The banner is frame 1; a flight's loading screen takes 11
// frames (its picture, then a frame for each set-up step), so a flight
// straight after the banner starts at frame 13. The set-up seeds the
// random numbers from the clock (the thermals), so the frames before it
// decide the random cameras and thermals a script meets. Flights that start
// on the runway are run by the program with a front end that starts its
// first flight there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "2d.h"
#include "cokpit.h"
#include "gametest.h"
#include "grio.h"
#include "palette.h"
#include "png_read.h"
#include "qzbytes.h"
#include "res.h"

namespace {

const std::string kPile = " pile_path=" VELIVAR_GENPILE " lang_path=" VELIVAR_ENGPILE;
// A first run plays the clubhouse's tour; walks of their own skip it.
const std::string kNoTour = " fbo_movie_played=0";

struct ProgramTest : GameTest {
  std::string out;
  int frame_ms = 10;  // the fixed clock's step a frame
  // The program's exit code; its standard output and error in out.
  int run(const std::string& script, const std::string& words, const char* program = PELOR_EXE) {
    write_file("input.txt", script);
    const std::string cmd = std::string("VELIVAR_VIDEO=headless VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. ") +
                            "VELIVAR_FRAME_MS=" + std::to_string(frame_ms) + " SDL_AUDIODRIVER=dummy timeout 120 " +
                            program + " " + words +
                            " >out.txt 2>&1";
    const int status = system(cmd.c_str());
    out = read_file("out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool says(const char* text) const { return out.find(text) != std::string::npos; }
  // The same on a virtual X display, with the real window: the normal
  // end's status and farewell.
  void run_xvfb(const std::string& script, const std::string& words) {
    write_file("qz.ini", "[Velivar]\nNoPerformanceReminder=1\n");
    write_file("input.txt", script);
    const std::string cmd = std::string("env -u VELIVAR_VIDEO VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. ") +
                            "VELIVAR_FRAME_MS=10 SDL_AUDIODRIVER=dummy timeout 120 xvfb-run -a -s '-screen 0 800x600x24' " +
                            PELOR_EXE + " " + words + " >out.txt 2>&1";
    const int status = system(cmd.c_str());
    out = read_file("out.txt");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_FALSE(says("running without a window")) << out;
    EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
  }
};

// Back in the front end from some frame on: Space (done, on the logbook
// page after a flight) and q pressed every 40 frames until a q comes while
// the front end runs (it leaves the game), the later ones closing the
// farewell pictures.
std::string leave_from(int frame) {
  std::string s;
  for (int k = 0; k < 20; k++)
    s += std::to_string(frame + 40 * k) + " press 0x39\n" + std::to_string(frame + 40 * k + 1) + " press 0x10\n";
  return s;
}

// Whether a capture is item 0 of a compound picture of the pile's file,
// pixel for pixel at its anchor, in its own palette.
bool shows_picture(const PngImage& shot, const char* file, Id id) {
  const std::string name = std::string(VELIVAR_GENPILE) + "/" + file;
  const int f = ResOpenResFile(name.c_str(), ROM_READ);
  if (f < 0) return false;
  GrioFrame pic;
  bool same = grio_get_frame(MKREF(id, 0), &pic) && shot.w == 640 && shot.h == 480;
  for (int y = 0; same && y < pic.bm.h; y++)
    for (int x = 0; same && x < pic.bm.w; x++) {
      const uint8_t p = pic.bm.bits[y * pic.bm.row + x];
      const uint8_t q = shot.at(pic.x + x, pic.y + y);
      same = p == q;
    }
  uint8_t rgb[768] = {};
  same = same && grio_compound_palette(id, rgb) && Bytes(rgb, rgb + 768) == shot.palette;
  ResCloseResFile(f);
  return same;
}

// The first frame is the banner: picture 7401 as stored, shown through
// palette 7400.
TEST_F(ProgramTest, TheBannerComesFirstWithItsPalette) {
  ASSERT_EQ(run("1 capture banner\n2 press 0x10\n" + leave_from(10), kPile), 1) << out;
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

// The flight is set up behind the loading screen: at 640 x 480 picture
// 1563 in its own colours, the message at the top left in two colours,
// a dot longer with each set-up step; then the flight in the world's
// colours.
TEST_F(ProgramTest, TheFlightIsSetUpBehindTheLoadingScreen) {
  ASSERT_EQ(run("2 capture loading\n12 capture grown\n13 capture flight\n14 press 0x10\n" + leave_from(24),
                "+fly" + kPile), 1) << out;
  const PngImage loading = png_read8("loading.png"), grown = png_read8("grown.png"), flight = png_read8("flight.png");
  ASSERT_EQ(loading.error + grown.error + flight.error, "");
  ASSERT_EQ(loading.w, 640);
  ASSERT_EQ(loading.h, 480);
  ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/scrnres.res", ROM_READ), 0);
  GrioFrame picture;
  ASSERT_TRUE(grio_get_frame(MKREF(1563, 0), &picture));
  ASSERT_EQ(picture.bm.w, 640);
  ASSERT_EQ(picture.bm.h, 480);
  Bytes pal(768);
  ASSERT_TRUE(grio_compound_palette(1563, pal.data()));
  EXPECT_EQ(loading.palette, pal);
  EXPECT_EQ(grown.palette, pal);

  // Where the message lies: the pixels that are not the picture's, and the
  // colours there.
  struct Box {
    int right = 0, bottom = 0;
    std::set<int> colours;
  };
  const auto message = [&](const PngImage& shot) {
    Box b;
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++)
        if (shot.at(x, y) != picture.bm.bits[y * picture.bm.row + x]) {
          b.right = std::max(b.right, x + 1);
          b.bottom = std::max(b.bottom, y + 1);
          b.colours.insert(shot.at(x, y));
        }
    return b;
  };
  const Box first = message(loading), later = message(grown);
  EXPECT_GT(first.right, 20);
  EXPECT_LT(first.right, 320);
  EXPECT_GT(first.bottom, 6);
  EXPECT_LT(first.bottom, 24);
  EXPECT_EQ(first.colours.size(), 2u);
  EXPECT_EQ(first.colours.count(0), 0u);
  // Ten steps on, longer in the same colours.
  EXPECT_GT(later.right, first.right + 10);
  EXPECT_EQ(later.bottom, first.bottom);
  EXPECT_EQ(later.colours, first.colours);
  EXPECT_NE(flight.palette, pal);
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
  ASSERT_EQ(run("1 capture first\n3 press 0x10\n" + leave_from(10), kPile + " cat_path=" VELIVAR_GENPILE), 1) << out;
  EXPECT_TRUE(says("WARNING: no title banner")) << out;
  EXPECT_TRUE(says("Thanks for playing Velivar")) << out;
  const PngImage first = png_read8("first.png");
  ASSERT_EQ(first.error, "");
  int inked = 0;
  for (uint8_t p : first.pixels) inked += p != 0;
  EXPECT_EQ(inked, 0);
  EXPECT_EQ(first.palette, Bytes(768, 0));
}

// Q in the flight goes back to the front end, where q has the player
// leave: the log is saved, the farewell printed, no crash notice.
TEST_F(ProgramTest, QEndsThroughTheOuterLoop) {
  EXPECT_EQ(run("15 press 0x10\n" + leave_from(31), "+fly" + kPile), 1) << out;
  EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
  EXPECT_FALSE(says("CRASHED")) << out;
  EXPECT_TRUE(std::filesystem::exists("logs/pilot000.log"));
}

// A window closed in flight ends flight and game the same way.
TEST_F(ProgramTest, AWindowClosedInFlightEndsThroughTheOuterLoop) {
  EXPECT_EQ(run("15 close\n", "+fly" + kPile), 1) << out;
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
  ASSERT_EQ(run("1 capture first\n2 press 0x10\n" + leave_from(10), "+superfly" + kPile), 1) << out;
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
  EXPECT_EQ(run("3 press 0x10\n" + leave_from(10), "language=7" + kPile), 1) << out;
  EXPECT_TRUE(says("language 7")) << out;
  EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
}

// The game's settings: a pelor.cfg in the game folder is read and written
// back with the first-run key.
TEST_F(ProgramTest, PelorCfgIsWrittenBackWhenItWasThere) {
  write_file("pelor.cfg", "; mine\n");
  EXPECT_EQ(run("3 press 0x10\n" + leave_from(10), kPile), 1) << out;
  const std::string cfg = read_file("pelor.cfg");
  EXPECT_NE(cfg.find("; mine"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("fbo_movie_played 0"), std::string::npos) << cfg;
  EXPECT_EQ(cfg.find("pile_path"), std::string::npos) << cfg;
}

TEST_F(ProgramTest, WithoutPelorCfgNoneIsMade) {
  EXPECT_EQ(run("3 press 0x10\n" + leave_from(10), kPile), 1) << out;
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
  ASSERT_EQ(run("16 capture a\n216 capture b\n221 key 0x50 down\n421 key 0x50 up\n426 capture c\n431 press 0x10\n" +
                    leave_from(441),
                fly),
            1)
      << out;
  EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
  const PngImage a = png_read8("a.png"), b = png_read8("b.png"), c = png_read8("c.png");
  ASSERT_EQ(a.error + b.error + c.error, "");
  ASSERT_EQ(run("426 capture n\n431 press 0x10\n" + leave_from(441), fly), 1) << out;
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

// A flight from the runway starts braked; full throttle (the 0 key) rolls
// the aircraft down it. Without sound: the throttle waits for the starter's
// sample, which plays in real time.
TEST_F(ProgramTest, FullThrottleRollsDownTheRunway) {
  write_file("gshell.ini", "[DebugOptions]\nDisableSound=1\n");
  ASSERT_EQ(run("51 capture still\n66 capture braked\n71 press 0x0B\n311 capture rolling\n316 press 0x10\n", kPile,
                RUNWAY_EXE),
            1)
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
  ASSERT_EQ(run("14 key 0x50 down\n1261 capture a\n1461 capture b\n1466 key 0x50 up\n1471 press 0x10\n" + leave_from(1481),
                "+fly" + kPile),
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

// The inside views as a capture shows them: the 3D cockpit's interior
// holds its black instrument faces low in the picture; the panel and the
// half-screen view hold the pictures they were drawn from round their
// windows and dials; the full-screen view shows the world alone.
enum class Seen { INTERIOR, PANEL, HALF, WORLD };

// Pixels of colour 0 (the interior's instrument faces) in the lower half,
// between the judge's window and the notepad.
int faces_below(const PngImage& img) {
  int n = 0;
  for (int y = img.h / 2; y < img.h; y++)
    for (int x = img.w * 5 / 16; x < img.w * 11 / 16; x++) n += img.at(x, y) == 0;
  return n;
}

bool inside(const ImageExtent& e, int x, int y) { return x >= e.x && x < e.x + e.width && y >= e.y && y < e.y + e.height; }

// A cockpit's block picture as stored, with the palette it was drawn in.
struct Stored {
  int x = 0, y = 0, w = 0, h = 0;
  const uint8_t* px = nullptr;
  Bytes colours = Bytes(768);
};
Stored stored(Id picture, Id palette) {
  Stored p;
  const uint8_t* b = static_cast<const uint8_t*>(ResLockData(picture));
  if (!b || !ResExtractData(palette, p.colours.data())) return p;
  p.w = GetLE16(b + 8), p.h = GetLE16(b + 10), p.x = GetLE16s(b + 16), p.y = GetLE16s(b + 18);
  if (ResSize(picture) == 28u + size_t(p.w) * size_t(p.h)) p.px = b + 28;
  return p;
}

// The share of the picture's pixels off the windows and dials that the
// capture shows in the picture's colours.
double picture_share(const PngImage& img, const Stored& p, const std::vector<ImageExtent>& skip) {
  int same = 0, all = 0;
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      bool off = true;
      for (const ImageExtent& e : skip) off = off && !inside(e, p.x + x, p.y + y);
      if (!off) continue;
      all++;
      const uint8_t* a = &img.palette[3 * img.at(p.x + x, p.y + y)];
      const uint8_t* b = &p.colours[3 * p.px[size_t(y) * p.w + x]];
      same += std::abs(a[0] - b[0]) <= 24 && std::abs(a[1] - b[1]) <= 24 && std::abs(a[2] - b[2]) <= 24;
    }
  return all ? double(same) / all : 0;
}

int distinct_colours(const PngImage& img, const ImageExtent& e) {
  std::vector<bool> seen(256, false);
  int n = 0;
  for (int y = e.y; y < e.y + e.height; y++)
    for (int x = e.x; x < e.x + e.width; x++)
      if (!seen[img.at(x, y)]) seen[img.at(x, y)] = true, n++;
  return n;
}

// F5 steps through the inside views 2, 1, 0, 3 from the default 3, and F6
// back through 0, 1, 2, 3: the panel shows the world in its three
// windows, the 3D cockpit its interior with the instruments.
TEST_F(ProgramTest, F5AndF6StepThroughTheInsideViews) {
  ASSERT_EQ(run("30 press 0x3F\n50 capture f2\n55 press 0x3F\n70 capture f1\n75 press 0x3F\n90 capture f0\n"
                "95 press 0x3F\n110 capture f3\n115 press 0x40\n130 capture b0\n135 press 0x40\n150 capture b1\n"
                "155 press 0x40\n170 capture b2\n175 press 0x40\n190 capture b3\n195 press 0x10\n" +
                    leave_from(205),
                "+fly" + kPile),
            1)
      << out;
  ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ), 0);
  // The Extra's panel and half-screen pictures at 640 x 480.
  const Layout l = Cokpit::which_layout(20, 0);
  const Stored panel = stored(10053, 10073), half = stored(10093, 10113);
  ASSERT_NE(panel.px, nullptr);
  ASSERT_NE(half.px, nullptr);
  const std::vector<ImageExtent> panel_holes = {l.e0, l.e1, l.e2, l.e3, l.e4, l.e5, l.e6, l.e7, l.e8, l.e9};
  std::vector<ImageExtent> half_holes = {l.e9};
  for (int i = 0; i < 5; i++) half_holes.push_back(Cokpit::read_rect(10173, i));
  const struct {
    const char* name;
    Seen seen;
  } shots[] = {{"f2", Seen::INTERIOR}, {"f1", Seen::WORLD}, {"f0", Seen::PANEL}, {"f3", Seen::HALF},
               {"b0", Seen::PANEL},    {"b1", Seen::WORLD}, {"b2", Seen::INTERIOR}, {"b3", Seen::HALF}};
  for (const auto& s : shots) {
    const PngImage img = png_read8(std::string(s.name) + ".png");
    ASSERT_EQ(img.error, "") << s.name;
    ASSERT_EQ(img.w, 640);
    EXPECT_EQ(faces_below(img) > 2500, s.seen == Seen::INTERIOR) << s.name << " " << faces_below(img);
    const double on_panel = picture_share(img, panel, panel_holes), on_half = picture_share(img, half, half_holes);
    EXPECT_EQ(on_panel > 0.95, s.seen == Seen::PANEL) << s.name << " " << on_panel;
    EXPECT_EQ(on_half > 0.95, s.seen == Seen::HALF) << s.name << " " << on_half;
    if (s.seen == Seen::PANEL) {
      for (const ImageExtent* e : {&l.e0, &l.e1, &l.e2}) EXPECT_GE(distinct_colours(img, *e), 8) << s.name;
    }
  }
}

// The columns of the first instrument face from the left in the interior
// (the airspeed's), and the pixels within it that are not the face's black.
struct Face {
  int x0 = -1, x1 = -1;
  std::vector<bool> marked;
};
Face first_face(const PngImage& img) {
  Face f;
  auto black_in = [&](int x) {
    for (int y = img.h / 2; y < img.h; y++)
      if (img.at(x, y) == 0) return true;
    return false;
  };
  int x = 0;
  while (x < img.w && !black_in(x)) x++;
  f.x0 = x;
  while (x < img.w && black_in(x)) x++;
  f.x1 = x;
  for (int y = img.h / 2; y < img.h; y++) {
    int first = -1, last = -1;
    for (int c = f.x0; c < f.x1; c++)
      if (img.at(c, y) == 0) last = c, first = first < 0 ? c : first;
    for (int c = f.x0; c < f.x1; c++) f.marked.push_back(first >= 0 && c > first && c < last && img.at(c, y) != 0);
  }
  return f;
}

// In the 3D cockpit the airspeed needle moves inside the interior as the
// dive gathers speed, and the look key turns the view with the head.
TEST_F(ProgramTest, The3DCockpitsNeedlesMoveAndTheHeadTurnsTheView) {
  ASSERT_EQ(run("30 press 0x3F\n60 capture slow\n65 key 0x48 down\n365 key 0x48 up\n366 capture fast\n"
                "370 key 0x24 down\n420 capture looked\n425 key 0x24 up\n430 press 0x10\n" +
                    leave_from(440),
                "+fly" + kPile),
            1)
      << out;
  const PngImage slow = png_read8("slow.png"), fast = png_read8("fast.png"), looked = png_read8("looked.png");
  ASSERT_EQ(slow.error + fast.error + looked.error, "");
  const Face a = first_face(slow), b = first_face(fast);
  ASSERT_GT(a.x1 - a.x0, 40);
  ASSERT_EQ(a.x0, b.x0);
  ASSERT_EQ(a.x1, b.x1);
  int moved = 0;
  for (size_t i = 0; i < a.marked.size(); i++) moved += a.marked[i] != b.marked[i];
  EXPECT_GT(moved, 40);
  // Looking left the panel and its faces swing out to the right.
  EXPECT_GT(faces_below(fast), 2500);
  EXPECT_LT(faces_below(looked), faces_below(fast) / 10);
}

// The glider at location 3 from the sample pilot's log: on the runway on
// its rope behind the tow plane, aloft on tow after a minute, released and
// flying free when the tow plane's tape ends (3 minutes).
TEST_F(ProgramTest, TheGliderClimbsOnTowAndIsReleased) {
  ASSERT_EQ(system("mkdir -p logs && cp " VELIVAR_GENPILE "/../logs/pilot007.log logs/"), 0);
  write_file("gshell.ini", "[DebugOptions]\nDisableSound=1\n");
  write_file("input.txt", "211 capture ground\n1211 capture towed\n3811 capture free\n3821 press 0x10\n");
  const std::string cmd = std::string("VELIVAR_VIDEO=headless VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. ") +
                          "VELIVAR_FRAME_MS=50 SDL_AUDIODRIVER=dummy timeout 120 " + RUNWAY_EXE +
                          " fbo_movie_played=0 logfile=7 plane=4 where=3" + kPile + " >out.txt 2>&1";
  ASSERT_EQ(WEXITSTATUS(system(cmd.c_str())), 1);
  out = read_file("out.txt");
  EXPECT_FALSE(says("No tow-plane tape")) << out;
  const PngImage ground = png_read8("ground.png"), towed = png_read8("towed.png"), free = png_read8("free.png");
  ASSERT_EQ(ground.error + towed.error + free.error, "");
  // The default view: the world in the top half, the panel below. The
  // rope: a thin light grey line from the nose, in the middle of the world
  // below the horizon: the rows there that hold a light grey pixel with no
  // light grey 3 pixels either side.
  auto rope = [](const PngImage& p) {
    auto light = [&](int x, int y) {
      const uint8_t* c = &p.palette[3 * p.at(x, y)];
      return c[0] > 180 && std::abs(c[0] - c[1]) < 6 && std::abs(c[1] - c[2]) < 6;
    };
    int rows = 0;
    for (int y = p.h / 4; y < p.h / 2 - 4; y++) {
      bool line = false;
      for (int x = p.w / 2 - 20; x < p.w / 2 + 20 && !line; x++) line = light(x, y) && !light(x - 3, y) && !light(x + 3, y);
      rows += line;
    }
    return rows;
  };
  EXPECT_GT(rope(ground), 40);
  EXPECT_GT(rope(towed), 40);
  EXPECT_LT(rope(free), 25);
  // Aloft: no runway grey at the bottom of the world any more.
  auto grey = [](const PngImage& p) {
    int n = 0;
    for (int x = 0; x < p.w; x++) {
      const uint8_t* c = &p.palette[3 * p.at(x, p.h / 2 - 6)];
      n += std::abs(c[0] - c[1]) < 8 && std::abs(c[1] - c[2]) < 8 && c[0] < 160;
    }
    return n;
  };
  EXPECT_GT(grey(ground), ground.w / 2);
  EXPECT_LT(grey(towed), towed.w / 10);
}

// Six seconds of full nose down (Alt and the up arrow, held from the
// loading screen on), then into the ground: the aircraft breaks up, the
// crash camera
// watches the pieces, the crash text shows 10 s later; Q ends the game
// with one aircraft crashed.
TEST_F(ProgramTest, ADiveIntoTheGroundCrashes) {
  write_file("gshell.ini", "[DebugOptions]\nDisableSound=1\n");
  frame_ms = 20;
  ASSERT_EQ(run("10 key 0x38 down\n11 key 0x48 down\n300 key 0x48 up\n300 key 0x38 up\n2600 capture wreck\n2610 press 0x10\n" +
                    leave_from(2620),
                "+fly" + kPile),
            1)
      << out;
  EXPECT_TRUE(says("You crashed one plane.")) << out;
  // The saved log's free flight carries a crash remark after its comment.
  const std::string log = read_file("logs/pilot000.log");
  const size_t at = log.find("Free flight");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(log[at + 11], ' ');
  EXPECT_NE(log[at + 12], '\0');
  const PngImage wreck = png_read8("wreck.png");
  ASSERT_EQ(wreck.error, "");
  // The text line near the top left, in the text's light colour on the
  // picture.
  int light = 0;
  for (int y = 8; y < 32; y++)
    for (int x = 40; x < 320; x++) {
      const uint8_t* c = &wreck.palette[3 * wreck.at(x, y)];
      light += c[0] > 200 && c[1] > 200 && c[2] > 200;
    }
  EXPECT_GT(light, 100);
}

// The flight's keys in a flight: Print Screen writes the frame on show as
// the first dump, which an outside reader reads; Pause freezes the picture
// (darker) until a key; '[' darkens the palette and 'n' gives it back; Alt+X
// ends the game with the farewell pictures and line.
TEST_F(ProgramTest, TheFlightKeysInAFlight) {
  if (system("command -v pcxtoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm is not installed";
  const std::string script =
      "31 press 0xB7\n31 capture dumped\n"
      "51 press 0x7F\n56 capture paused\n71 capture still\n81 press 0x1E\n91 capture going\n"
      "101 capture light\n102 press 0x1A\n111 capture dark\n121 press 0x31\n131 capture normal\n"
      "141 key 0x38 down\n142 press 0x2D\n143 key 0x38 up\n211 capture late\n";
  ASSERT_EQ(run(script, "+fly" + kPile), 1) << out;
  EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
  EXPECT_FALSE(says("CRASHED")) << out;
  // The flight and the game were over by then: the first farewell picture
  // is up, waiting for a key.
  const PngImage late = png_read8("late.png");
  ASSERT_EQ(late.error, "");
  EXPECT_TRUE(shows_picture(late, "demo.res", 10340));

  ASSERT_EQ(system("pcxtoppm dump0000.pcx > dump.ppm 2>netpbm.log"), 0) << read_file("netpbm.log");
  const PngImage dumped = png_read8("dumped.png");
  ASSERT_EQ(dumped.error, "");
  const std::string ppm = read_file("dump.ppm");
  const std::string head = "P6\n" + std::to_string(dumped.w) + " " + std::to_string(dumped.h) + "\n255\n";
  ASSERT_EQ(ppm.substr(0, head.size()), head);
  ASSERT_EQ(ppm.size(), head.size() + size_t(dumped.w * dumped.h * 3));
  int differ = 0;
  for (size_t i = 0; i < dumped.pixels.size(); i++)
    for (int k = 0; k < 3; k++)
      differ += uint8_t(ppm[head.size() + 3 * i + k]) != dumped.palette[3 * dumped.pixels[i] + k];
  EXPECT_EQ(differ, 0);

  const PngImage paused = png_read8("paused.png"), still = png_read8("still.png"), going = png_read8("going.png");
  const PngImage light = png_read8("light.png"), dark = png_read8("dark.png"), normal = png_read8("normal.png");
  ASSERT_EQ(paused.error + still.error + going.error + light.error + dark.error + normal.error, "");
  EXPECT_EQ(paused.pixels, still.pixels);
  EXPECT_EQ(paused.palette, still.palette);
  EXPECT_NE(going.pixels, still.pixels);
  // Each channel no brighter, the whole darker.
  auto darker = [](const PngImage& a, const PngImage& b) {
    int brighter = 0, sum_a = 0, sum_b = 0;
    for (size_t i = 0; i < a.palette.size(); i++) {
      brighter += a.palette[i] > b.palette[i];
      sum_a += a.palette[i];
      sum_b += b.palette[i];
    }
    return brighter == 0 && sum_a < sum_b;
  };
  EXPECT_TRUE(darker(paused, going));
  EXPECT_TRUE(darker(dark, light));
  EXPECT_EQ(normal.palette, light.palette);
}

// The outside view (F1) and each camera (F7 to F12, c), a picture each:
// the chase cameras show the aircraft's red near the middle.
TEST_F(ProgramTest, EachCameraShowsTheAircraft) {
  frame_ms = 20;
  const char* const names[] = {"f1", "f7", "f8", "f9", "f10", "f11", "f12", "c"};
  const int keys[] = {0x3B, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58, 0x2E};
  std::string script;
  for (int i = 0; i < 8; i++)
    script += std::to_string(31 + 70 * i) + " press " + std::to_string(keys[i]) + "\n" + std::to_string(91 + 70 * i) +
              " capture " + names[i] + "\n";
  script += "611 press 0x10\n" + leave_from(621);
  ASSERT_EQ(run(script, "+fly" + kPile), 1) << out;
  std::vector<uint8_t> last;
  for (int i = 0; i < 8; i++) {
    const PngImage p = png_read8((std::string(names[i]) + ".png").c_str());
    ASSERT_EQ(p.error, "") << names[i];
    int middle = 0;
    for (int y = 0; y < p.h; y++)
      for (int x = 0; x < p.w; x++) {
        const uint8_t* c = &p.palette[3 * p.at(x, y)];
        if (c[0] > 150 && c[1] < 90 && c[2] < 90)
          middle += std::abs(x - p.w / 2) < p.w / 4 && std::abs(y - p.h / 2) < p.h / 3;
      }
    // The chase cameras keep it near the middle; the random cut (F11)
    // draws its distance and may show it small there, the far cameras
    // (the fixed camera of F12 and those 'c' cycles to) as a dot
    // anywhere, but each key changed the camera.
    if (i < 6) {
      EXPECT_GT(middle, i == 5 ? 0 : 15) << names[i];
    }
    if (i > 0) {
      EXPECT_NE(p.pixels, last) << names[i];
    }
    last = p.pixels;
  }
}

// '~' (Shift and the key left of 1) leaves a smoke trail, seen from the
// chase camera: many more near-white pixels than the same flight without.
TEST_F(ProgramTest, TildeLeavesASmokeTrail) {
  frame_ms = 20;
  const std::string fly = "+fly" + kPile;
  ASSERT_EQ(run("32 press 0x3B\n42 key 0x2A down\n43 press 0x29\n44 key 0x2A up\n162 capture smoke\n172 press 0x10\n" +
                    leave_from(182),
                fly),
            1)
      << out;
  ASSERT_EQ(run("32 press 0x3B\n162 capture clear\n172 press 0x10\n" + leave_from(182), fly), 1) << out;
  const PngImage smoke = png_read8("smoke.png"), clear = png_read8("clear.png");
  ASSERT_EQ(smoke.error + clear.error, "");
  auto white = [](const PngImage& p) {
    int n = 0;
    for (int y = 0; y < p.h; y++)
      for (int x = 0; x < p.w; x++) {
        const uint8_t* c = &p.palette[3 * p.at(x, y)];
        n += c[0] > 200 && c[1] > 200 && c[2] > 200;
      }
    return n;
  };
  EXPECT_GT(white(smoke), white(clear) + 50);
}

// The whole flight from the front end's take-off, headless and on a real X
// display (a virtual one): full throttle down the runway, the rotation, a
// climb and a pull, the views cycled (F5 and F6 through the inside views,
// F1 outside, F8 the orbit), Tab's warp, Q and the farewell (the crash has
// its own run above). The captures stay in the test's folder for a person
// to look at.
TEST_F(ProgramTest, AWholeFlightFromTheRunway) {
  const std::string script =
      "16 capture start\n21 press 0x0B\n411 capture roll\n411 key 0x50 down\n491 key 0x50 up\n"
      "911 key 0x50 down\n1161 key 0x50 up\n1161 capture pulled\n1311 press 0x3F\n1341 capture f5\n"
      "1351 press 0x40\n1381 capture f6\n1391 press 0x3B\n1431 capture outside\n1441 press 0x42\n"
      "1491 capture orbital\n1501 press 0x0F\n1551 capture warped\n1561 press 0x10\n" +
      leave_from(1571);
  write_file("gshell.ini", "[DebugOptions]\nDisableSound=1\n");
  write_file("qz.ini", "[Velivar]\nNoPerformanceReminder=1\n");
  const bool xvfb = system("command -v xvfb-run >/dev/null 2>&1") == 0;
  for (const bool on_x : {false, true}) {
    if (on_x && !xvfb) break;
    write_file("input.txt", script);
    const std::string video = on_x ? "env -u VELIVAR_VIDEO VELIVAR_VSYNC=0 " : "VELIVAR_VIDEO=headless ";
    const std::string cmd = video + "VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. VELIVAR_FRAME_MS=20 " +
                            "SDL_AUDIODRIVER=dummy timeout 120 " + (on_x ? "xvfb-run -a -s '-screen 0 640x480x24' " : "") +
                            RUNWAY_EXE + kPile + " >out.txt 2>&1";
    const int status = system(cmd.c_str());
    out = read_file("out.txt");
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
    std::map<std::string, PngImage> shot;
    for (const char* n : {"start", "roll", "pulled", "f5", "f6", "outside", "orbital", "warped"}) {
      shot[n] = png_read8((std::string(n) + ".png").c_str());
      ASSERT_EQ(shot[n].error, "") << n;
    }
    const int w = shot["start"].w, h = shot["start"].h;
    auto rgb = [](const PngImage& p, int x, int y) { return &p.palette[3 * p.at(x, y)]; };
    auto changed = [&](const PngImage& a, const PngImage& b, int y0, int y1) {
      int n = 0;
      for (int y = y0; y < y1; y++)
        for (int x = 0; x < w; x++) n += a.at(x, y) != b.at(x, y);
      return n;
    };
    // The default view: sky at the top, the panel in the lower half.
    EXPECT_GT(rgb(shot["start"], w / 2, 2)[2], 200);
    // The runway moves under the rolling aircraft (the world's lower part).
    EXPECT_GT(changed(shot["start"], shot["roll"], h * 3 / 8, h / 2 - 4), w * h / 40);
    // F5 gives the full-screen view: the world where the panel was; F6 the
    // half-screen cockpit again, its panel as at the start.
    EXPECT_GT(changed(shot["start"], shot["f5"], h * 3 / 4, h), w * h / 8);
    EXPECT_LT(changed(shot["start"], shot["f6"], h * 7 / 8, h), w * h / 16);
    // The orbit shows the aircraft's red.
    int red = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const uint8_t* c = rgb(shot["orbital"], x, y);
        red += c[0] > 150 && c[1] < 90 && c[2] < 90;
      }
    EXPECT_GT(red, 50);
    // Tab moves the aircraft.
    EXPECT_NE(shot["orbital"].pixels, shot["warped"].pixels);
  }
}

// A walk through the clubhouse and back, from the title to the farewell:
// the key ending the banner's wait, the title, the arrows walking and
// turning, the mouse turning, Tab round every station to the middle
// aircraft, Alt+Enter flying it, Q ending the flight, Space leaving the
// logbook page and the second visit starting where the first ended, F1
// and q.
const char kClubhouseScript[] =
    "5 press 0x39\n6 capture title\n15 capture start\n"
    "20 key 0x48 down\n30 key 0x48 up\n35 key 0x4B down\n45 key 0x4B up\n50 capture walked\n"
    "55 move 400 150\n58 capture moused\n"
    "60 press 0x0F\n65 press 0x0F\n70 press 0x0F\n75 press 0x0F\n80 press 0x0F\n85 press 0x0F\n90 press 0x0F\n"
    "95 capture at6\n105 capture spun\n"
    "110 key 0x38 down\n111 press 0x1C\n112 key 0x38 up\n200 capture flying\n300 press 0x10\n305 press 0x39\n"
    "705 capture back\n710 press 0x3B\n730 capture full\n";

// The pixels of a capture in a rectangle of the screen it shows (w x h),
// row by row, the capture being that screen stretched.
Bytes area(const PngImage& p, int screen_w, int screen_h, int x0, int y0, int x1, int y1) {
  Bytes b;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) b.push_back(p.at(x * p.w / screen_w, y * p.h / screen_h));
  return b;
}
int differing(const Bytes& a, const Bytes& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
  return n + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// What the walk shows, whatever the window's size: the view moved by the
// keys and by the mouse; the middle aircraft's help line at the start and
// at its station, where only the view changes (the aircraft spins: it is
// highlighted); the same spot after the flight; the view over the whole
// screen after F1.
void check_walk(const std::string& out) {
  const PngImage start = png_read8("start.png"), walked = png_read8("walked.png"), moused = png_read8("moused.png");
  const PngImage at6 = png_read8("at6.png"), spun = png_read8("spun.png"), back = png_read8("back.png");
  const PngImage full = png_read8("full.png"), flying = png_read8("flying.png");
  ASSERT_EQ(start.error + walked.error + moused.error + at6.error + spun.error + back.error + full.error + flying.error,
            "")
      << out;
  const int W = 320, H = 400;
  auto view = [&](const PngImage& p) { return area(p, W, H, 62, 29, 262, 229); };
  auto strip = [&](const PngImage& p) { return area(p, W, H, 0, 250, 320, 400); };
  auto above = [&](const PngImage& p) { return area(p, W, H, 0, 0, 320, 29); };
  EXPECT_GT(differing(view(start), view(walked)), 2000);
  EXPECT_GT(differing(view(walked), view(moused)), 2000);
  EXPECT_EQ(strip(at6), strip(start)) << "the middle aircraft's help line";
  EXPECT_EQ(above(at6), above(start));
  EXPECT_GT(differing(view(at6), view(spun)), 50);
  EXPECT_EQ(strip(spun), strip(at6));
  EXPECT_EQ(above(spun), above(at6));
  // The flight was flown in between, at the flight's own screen size.
  EXPECT_NE(flying.pixels, at6.pixels);
  // Back at the station: what the spin left alone is as it was.
  const Bytes a = view(at6), b = view(spun), c = view(back);
  int still = 0, same = 0;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] == b[i]) {
      still++;
      same += c[i] == a[i];
    }
  EXPECT_GT(still, int(a.size()) / 4);
  EXPECT_GT(same, still * 9 / 10);
  EXPECT_EQ(strip(back), strip(at6));
  // F1: the view over the whole screen, the help line at its top.
  EXPECT_GT(differing(above(full), above(at6)), W * 29 / 2);
  EXPECT_GT(differing(strip(full), strip(at6)), W * 150 / 2);
}

// The screen frame 293 through palette 292 into the front end's palette
// (resource 155 with colour 0 black, whose inverse is resource 160): what
// the screen shows outside the view and above the help strip.
struct FrontScreens {
  Bytes palette, frame;  // the frame as the screen shows it, 320 x 400
  Bytes title, title_palette;
  int title_w = 0, title_h = 0;
  std::string error;
  FrontScreens() {
    const int f = ResOpenResFile(VELIVAR_GENPILE "/terr4.res", ROM_READ);
    if (f < 0) {
      error = "no terr4.res";
      return;
    }
    auto res = [](Id id) {
      Bytes b(ResSize(id));
      if (b.empty() || !ResExtractData(id, b.data())) b.clear();
      return b;
    };
    palette = res(155);
    const Bytes inverse = res(160), frame_palette = res(292), picture = res(293);
    title = res(291);
    title_palette = res(290);
    ResCloseResFile(f);
    if (palette.size() != 768 || inverse.size() != 32768 || frame_palette.size() != 768 || title_palette.size() != 768 ||
        picture.size() != 28 + 320 * 400 || title.size() < 28) {
      error = "the front end's screens are not as made";
      return;
    }
    palette[0] = palette[1] = palette[2] = 0;
    uint8_t table[256];
    for (int i = 0; i < 256; i++) {
      const uint8_t* c = &frame_palette[3 * i];
      table[i] = inverse[(c[0] >> 3) | (c[1] >> 3) << 5 | (c[2] >> 3) << 10];
    }
    for (size_t i = 28; i < picture.size(); i++) frame.push_back(table[picture[i]]);
    title_w = title[8] | title[9] << 8;
    title_h = title[10] | title[11] << 8;
  }
};

// A window closed in the clubhouse leaves the game as q does: the normal
// end's farewell, no crash notice.
TEST_F(ProgramTest, AWindowClosedInTheClubhouseEndsThroughTheOuterLoop) {
  EXPECT_EQ(run("5 press 0x39\n20 capture clubhouse\n25 close\n", kPile), 1) << out;
  EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
  EXPECT_FALSE(says("CRASHED")) << out;
  const PngImage p = png_read8("clubhouse.png");
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.h, 400) << "the clubhouse was on show";
}

// The walk headless, checked to the pixel where the screen is known: the
// title as stored, the frame round the view at (62, 29) in the front end's
// palette, the help line white with a black outline in the strip; then the
// end: the farewell, the normal end's exit status, the pilot's log saved.
TEST_F(ProgramTest, AWalkThroughTheClubhouseToAFlightAndBack) {
  const FrontScreens screens;
  ASSERT_EQ(screens.error, "");
  ASSERT_EQ(run(kClubhouseScript + leave_from(750), kNoTour + kPile), 1) << out;
  EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
  EXPECT_FALSE(says("CRASHED")) << out;
  EXPECT_TRUE(std::filesystem::exists("logs/pilot000.log"));
  check_walk(out);

  const PngImage title = png_read8("title.png");
  ASSERT_EQ(title.error, "");
  ASSERT_EQ(title.w, screens.title_w);
  ASSERT_EQ(title.h, screens.title_h);
  EXPECT_EQ(title.palette, screens.title_palette);
  int differ = 0;
  for (int y = 0; y < title.h; y++)
    for (int x = 0; x < title.w; x++) differ += title.at(x, y) != screens.title[28 + size_t(y) * title.w + x];
  EXPECT_EQ(differ, 0);

  for (const char* name : {"start", "at6", "back"}) {
    SCOPED_TRACE(name);
    const PngImage p = png_read8((std::string(name) + ".png").c_str());
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.h, 400);
    EXPECT_EQ(p.palette, screens.palette);
    // The frame everywhere above the strip but in the view's hole.
    int frame_differs = 0, view_differs = 0;
    for (int y = 0; y < 250; y++)
      for (int x = 0; x < 320; x++) {
        const bool in_view = x >= 62 && x < 262 && y >= 29 && y < 229;
        const bool same = p.at(x * p.w / 320, y) == screens.frame[size_t(y) * 320 + x];
        if (in_view)
          view_differs += !same;
        else
          frame_differs += !same;
      }
    EXPECT_EQ(frame_differs, 0);
    EXPECT_GT(view_differs, 200 * 200 / 2);
    // The help line: white letters, black round each, right of the strip's
    // margin of 84.
    auto nearest = [&](int r, int g, int b) {
      int best = 1, best_d = 1 << 30;
      for (int i = 1; i < 256; i++) {
        const int d = (p.palette[3 * i] - r) * (p.palette[3 * i] - r) + (p.palette[3 * i + 1] - g) * (p.palette[3 * i + 1] - g) +
                      (p.palette[3 * i + 2] - b) * (p.palette[3 * i + 2] - b);
        if (d < best_d) best_d = d, best = i;
      }
      return best;
    };
    const int white = nearest(255, 255, 255), black = nearest(0, 0, 0);
    int letters = 0, bare = 0;
    for (int y = 251; y < 399; y++)
      for (int x = 1; x < 319; x++) {
        if (p.at(x * p.w / 320, y) != white) continue;
        letters++;
        if (x < 84) bare++;
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++) {
            const int n = p.at((x + dx) * p.w / 320, y + dy);
            bare += n != white && n != black;
          }
      }
    EXPECT_GT(letters, 200);
    EXPECT_EQ(bare, 0);
  }
}

// The same flight on a real X display (a virtual one).
TEST_F(ProgramTest, AFreeFlightFliesUnderXvfb) {
  if (system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  ASSERT_NO_FATAL_FAILURE(run_xvfb("16 capture a\n216 capture b\n221 press 0x10\n" + leave_from(231), "+fly" + kNoTour + kPile));
  const PngImage a = png_read8("a.png"), b = png_read8("b.png");
  ASSERT_EQ(a.error + b.error, "");
  EXPECT_NE(a.pixels, b.pixels);
}

// The same walk on a real X display (a virtual one).
TEST_F(ProgramTest, AWalkThroughTheClubhouseUnderXvfb) {
  if (system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  ASSERT_NO_FATAL_FAILURE(run_xvfb(kClubhouseScript + leave_from(750), kNoTour + kPile));
  EXPECT_TRUE(std::filesystem::exists("logs/pilot000.log"));
  check_walk(out);
}

}  // namespace
