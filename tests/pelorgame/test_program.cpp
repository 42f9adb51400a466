// The game run as a program, headless on a script, from a fresh game folder
// that reaches the build's pile by pile_path and lang_path: the title
// banner, the flight, and the ways out through the outer loop.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cokpit.h"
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
  int run(const std::string& script, const std::string& words) {
    write_file("input.txt", script);
    const std::string cmd = std::string("VELIVAR_VIDEO=headless VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. ") +
                            "VELIVAR_FRAME_MS=" + std::to_string(frame_ms) + " SDL_AUDIODRIVER=dummy timeout 120 " +
                            PELOR_EXE + " " + words +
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
// full throttle (the 0 key) rolls the aircraft down it. Without sound: the
// throttle waits for the starter's sample, which plays in real time.
TEST_F(ProgramTest, FullThrottleRollsDownTheRunway) {
  write_file("gshell.ini", "[DebugOptions]\nDisableSound=1\n");
  ASSERT_EQ(run("40 capture still\n55 capture braked\n60 press 0x0B\n300 capture rolling\n305 press 0x10\n", kPile), 1)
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

// The inside views as a capture shows them: the 3D cockpit's interior
// holds its black instrument faces low in the picture; the panel holds
// the picture the panel was drawn from round its windows; the others show
// the world alone.
enum class Seen { INTERIOR, PANEL, WORLD };

// Pixels of colour 0 (the interior's instrument faces) in the lower half.
int faces_below(const PngImage& img) {
  int n = 0;
  for (int y = img.h / 2; y < img.h; y++)
    for (int x = 0; x < img.w; x++) n += img.at(x, y) == 0;
  return n;
}

bool inside(const ImageExtent& e, int x, int y) { return x >= e.x && x < e.x + e.width && y >= e.y && y < e.y + e.height; }

// The share of the pixels off the layout's windows and dials that show the
// panel picture's colours (the picture drawn through its own palette).
double panel_share(const PngImage& img, const Layout& l, const uint8_t* picture, const uint8_t* colours) {
  const ImageExtent* skip[] = {&l.e0, &l.e1, &l.e2, &l.e3, &l.e4, &l.e5, &l.e6, &l.e7, &l.e8, &l.e9};
  int same = 0, all = 0;
  for (int y = 0; y < img.h; y++)
    for (int x = 0; x < img.w; x++) {
      bool off = true;
      for (const ImageExtent* e : skip) off = off && !inside(*e, x, y);
      if (!off) continue;
      all++;
      const uint8_t* a = &img.palette[3 * img.at(x, y)];
      const uint8_t* b = &colours[3 * picture[size_t(y) * img.w + x]];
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
                "155 press 0x40\n170 capture b2\n175 press 0x40\n190 capture b3\n195 press 0x10\n",
                "+fly" + kPile),
            1)
      << out;
  ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ), 0);
  const Layout l = Cokpit::which_layout(20, 0);
  const uint8_t* stored = static_cast<const uint8_t*>(ResLockData(10053));
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(ResSize(10053), 28u + 640u * 480u);
  Bytes colours(768);
  ASSERT_TRUE(ResExtractData(10073, colours.data()));
  const struct {
    const char* name;
    Seen seen;
  } shots[] = {{"f2", Seen::INTERIOR}, {"f1", Seen::WORLD}, {"f0", Seen::PANEL}, {"f3", Seen::WORLD},
               {"b0", Seen::PANEL},    {"b1", Seen::WORLD}, {"b2", Seen::INTERIOR}, {"b3", Seen::WORLD}};
  for (const auto& s : shots) {
    const PngImage img = png_read8(std::string(s.name) + ".png");
    ASSERT_EQ(img.error, "") << s.name;
    ASSERT_EQ(img.w, 640);
    EXPECT_EQ(faces_below(img) > 5000, s.seen == Seen::INTERIOR) << s.name << " " << faces_below(img);
    const double share = panel_share(img, l, stored + 28, colours.data());
    EXPECT_EQ(share > 0.95, s.seen == Seen::PANEL) << s.name << " " << share;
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
                "370 key 0x24 down\n420 capture looked\n425 key 0x24 up\n430 press 0x10\n",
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
  EXPECT_GT(faces_below(fast), 5000);
  EXPECT_LT(faces_below(looked), faces_below(fast) / 10);
}

// The glider at location 3 from the sample pilot's log: on the runway on
// its rope behind the tow plane, aloft on tow after a minute, released and
// flying free when the tow plane's tape ends (3 minutes).
TEST_F(ProgramTest, TheGliderClimbsOnTowAndIsReleased) {
  ASSERT_EQ(system("mkdir -p logs && cp " VELIVAR_GENPILE "/../logs/pilot007.log logs/"), 0);
  write_file("gshell.ini", "[DebugOptions]\nDisableSound=1\n");
  write_file("input.txt", "200 capture ground\n1200 capture towed\n3800 capture free\n3810 press 0x10\n");
  const std::string cmd = std::string("VELIVAR_VIDEO=headless VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. ") +
                          "VELIVAR_FRAME_MS=50 SDL_AUDIODRIVER=dummy timeout 120 " + PELOR_EXE +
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
  ASSERT_EQ(run("10 key 0x38 down\n11 key 0x48 down\n300 key 0x48 up\n300 key 0x38 up\n2600 capture wreck\n2610 press 0x10\n", "+fly" + kPile), 1) << out;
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
// ends the game with the farewell.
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
  EXPECT_FALSE(std::filesystem::exists("late.png"));  // the flight was over by then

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
    script += std::to_string(20 + 70 * i) + " press " + std::to_string(keys[i]) + "\n" + std::to_string(80 + 70 * i) +
              " capture " + names[i] + "\n";
  script += "600 press 0x10\n";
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
    // The chase cameras keep it near the middle; the far cameras (the
    // fixed camera of F12 and those 'c' cycles to) may show it as a dot,
    // but each key changed the camera.
    if (i < 6) {
      EXPECT_GT(middle, 15) << names[i];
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
  ASSERT_EQ(run("20 press 0x3B\n30 key 0x2A down\n31 press 0x29\n32 key 0x2A up\n150 capture smoke\n160 press 0x10\n",
                fly),
            1)
      << out;
  ASSERT_EQ(run("20 press 0x3B\n150 capture clear\n160 press 0x10\n", fly), 1) << out;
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
