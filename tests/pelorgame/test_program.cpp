// The game run as a program, headless on a script, from a fresh game folder
// that reaches the build's pile by pile_path and lang_path: the title
// banner, the flight, and the ways out through the outer loop. Flights that
// start on the runway are run by the program with a front end that starts
// its first flight there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gametest.h"
#include "grio.h"
#include "png_read.h"
#include "res.h"

namespace {

const std::string kPile = " pile_path=" VELIVAR_GENPILE " lang_path=" VELIVAR_ENGPILE;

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

// Back in the front end from some frame on: q pressed every 40 frames until
// one comes while the front end runs (it leaves the game), the later ones
// closing the farewell pictures.
std::string leave_from(int frame) {
  std::string s;
  for (int k = 0; k < 20; k++) s += std::to_string(frame + 40 * k) + " press 0x10\n";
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
  EXPECT_EQ(run("4 press 0x10\n" + leave_from(20), "+fly" + kPile), 1) << out;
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
  ASSERT_EQ(run("5 capture a\n205 capture b\n210 key 0x50 down\n410 key 0x50 up\n415 capture c\n420 press 0x10\n" +
                    leave_from(430),
                fly),
            1)
      << out;
  EXPECT_TRUE(says("Thanks for playing Velivar 1.0!\n")) << out;
  const PngImage a = png_read8("a.png"), b = png_read8("b.png"), c = png_read8("c.png");
  ASSERT_EQ(a.error + b.error + c.error, "");
  ASSERT_EQ(run("415 capture n\n420 press 0x10\n" + leave_from(430), fly), 1) << out;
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
  ASSERT_EQ(run("40 capture still\n55 capture braked\n60 press 0x0B\n300 capture rolling\n305 press 0x10\n", kPile,
                RUNWAY_EXE),
            1)
      << out;
  const PngImage still = png_read8("still.png"), braked = png_read8("braked.png"), rolling = png_read8("rolling.png");
  ASSERT_EQ(still.error + braked.error + rolling.error, "");
  // The runway below the horizon: still while braked, moving afterwards.
  auto changed = [](const PngImage& p, const PngImage& q) {
    int n = 0;
    for (int y = p.h * 3 / 4; y < p.h; y++)
      for (int x = 0; x < p.w; x++) n += p.at(x, y) != q.at(x, y);
    return n;
  };
  EXPECT_LT(changed(still, braked), still.w * still.h / 100);
  EXPECT_GT(changed(braked, rolling), still.w * still.h / 20);
}

// The glider at location 3 from the sample pilot's log: on the runway on
// its rope behind the tow plane, aloft on tow after a minute, released and
// flying free when the tow plane's tape ends (3 minutes).
TEST_F(ProgramTest, TheGliderClimbsOnTowAndIsReleased) {
  ASSERT_EQ(system("mkdir -p logs && cp " VELIVAR_GENPILE "/../logs/pilot007.log logs/"), 0);
  write_file("gshell.ini", "[DebugOptions]\nDisableSound=1\n");
  write_file("input.txt", "200 capture ground\n1200 capture towed\n3800 capture free\n3810 press 0x10\n");
  const std::string cmd = std::string("VELIVAR_VIDEO=headless VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. ") +
                          "VELIVAR_FRAME_MS=50 SDL_AUDIODRIVER=dummy timeout 120 " + RUNWAY_EXE +
                          " fbo_movie_played=0 logfile=7 plane=4 where=3" + kPile + " >out.txt 2>&1";
  ASSERT_EQ(WEXITSTATUS(system(cmd.c_str())), 1);
  out = read_file("out.txt");
  EXPECT_FALSE(says("No tow-plane tape")) << out;
  const PngImage ground = png_read8("ground.png"), towed = png_read8("towed.png"), free = png_read8("free.png");
  ASSERT_EQ(ground.error + towed.error + free.error, "");
  // The rope: a thin light grey line from the nose, in the middle of the
  // picture below the horizon: the rows there that hold a light grey pixel
  // with no light grey 3 pixels either side.
  auto rope = [](const PngImage& p) {
    auto light = [&](int x, int y) {
      const uint8_t* c = &p.palette[3 * p.at(x, y)];
      return c[0] > 180 && std::abs(c[0] - c[1]) < 6 && std::abs(c[1] - c[2]) < 6;
    };
    int rows = 0;
    for (int y = p.h / 2; y < p.h; y++) {
      bool line = false;
      for (int x = p.w / 2 - 20; x < p.w / 2 + 20 && !line; x++) line = light(x, y) && !light(x - 3, y) && !light(x + 3, y);
      rows += line;
    }
    return rows;
  };
  EXPECT_GT(rope(ground), 50);
  EXPECT_GT(rope(towed), 80);
  EXPECT_LT(rope(free), 40);
  // Aloft: no runway grey at the bottom of the picture any more.
  auto grey = [](const PngImage& p) {
    int n = 0;
    for (int x = 0; x < p.w; x++) {
      const uint8_t* c = &p.palette[3 * p.at(x, p.h - 5)];
      n += std::abs(c[0] - c[1]) < 8 && std::abs(c[1] - c[2]) < 8 && c[0] < 160;
    }
    return n;
  };
  EXPECT_GT(grey(ground), ground.w / 2);
  EXPECT_LT(grey(towed), towed.w / 10);
}

// Six seconds of full nose down (Alt and the up arrow), then into the
// ground: the aircraft breaks up, the crash camera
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
      "20 press 0xB7\n20 capture dumped\n"
      "40 press 0x7F\n45 capture paused\n60 capture still\n70 press 0x1E\n80 capture going\n"
      "90 capture light\n91 press 0x1A\n100 capture dark\n110 press 0x31\n120 capture normal\n"
      "130 key 0x38 down\n131 press 0x2D\n132 key 0x38 up\n200 capture late\n";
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

// A walk through the clubhouse and back, from the title to the farewell:
// the key ending the banner's wait, the title, the arrows walking and
// turning, the mouse turning, Tab round every station to the middle
// aircraft, Alt+Enter flying it, Q ending the flight and the second visit
// starting where the first ended, F1 and q.
const char kClubhouseScript[] =
    "5 press 0x39\n6 capture title\n15 capture start\n"
    "20 key 0x48 down\n30 key 0x48 up\n35 key 0x4B down\n45 key 0x4B up\n50 capture walked\n"
    "55 move 400 150\n58 capture moused\n"
    "60 press 0x0F\n65 press 0x0F\n70 press 0x0F\n75 press 0x0F\n80 press 0x0F\n85 press 0x0F\n90 press 0x0F\n"
    "95 capture at6\n105 capture spun\n"
    "110 key 0x38 down\n111 press 0x1C\n112 key 0x38 up\n200 capture flying\n300 press 0x10\n"
    "700 capture back\n710 press 0x3B\n730 capture full\n";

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
  ASSERT_EQ(run(kClubhouseScript + leave_from(750), kPile), 1) << out;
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
  ASSERT_NO_FATAL_FAILURE(run_xvfb("5 capture a\n205 capture b\n210 press 0x10\n" + leave_from(220), "+fly" + kPile));
  const PngImage a = png_read8("a.png"), b = png_read8("b.png");
  ASSERT_EQ(a.error + b.error, "");
  EXPECT_NE(a.pixels, b.pixels);
}

// The same walk on a real X display (a virtual one).
TEST_F(ProgramTest, AWalkThroughTheClubhouseUnderXvfb) {
  if (system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  ASSERT_NO_FATAL_FAILURE(run_xvfb(kClubhouseScript + leave_from(750), kPile));
  EXPECT_TRUE(std::filesystem::exists("logs/pilot000.log"));
  check_walk(out);
}

}  // namespace
