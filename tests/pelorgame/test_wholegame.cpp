// The whole game as a player meets it, run as a program on a script from a
// fresh game folder, headless and on a virtual X display where one is
// installed: the tour ended, a walk to the middle stand, its aircraft
// panel, a take-off from the runway and back to the clubhouse through the
// logbook page; an aerotow; the options panel in the clubhouse and in a
// flight. The captures are checked for what a person would look for, the
// pilot log left behind through the logbook's own reader. The clubhouse
// and the panels are 320 x 400 screens, captured 640 x 400; a window of
// 640 x 480 takes the script's pointer at (2x, 6y / 5) of such a screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cokpit.h"
#include "gametest.h"
#include "grio.h"
#include "logdisplay.h"
#include "logdraw.h"
#include "logrec.h"
#include "logrects.h"
#include "notepad.h"
#include "opanel.h"
#include "pilotlog.h"
#include "palette.h"
#include "pileshots.h"
#include "png_read.h"
#include "prefs.h"
#include "res.h"
#include "shelf.h"
#include "vcr.h"

namespace {

const std::string kPile = " pile_path=" VELIVAR_GENPILE " lang_path=" VELIVAR_ENGPILE;
// A fresh game folder's first visit plays the guided tour; runs of their
// own skip it.
const std::string kNoTour = " fbo_movie_played=0";

bool xvfb_installed() { return system("command -v xvfb-run >/dev/null 2>&1") == 0; }

struct WholeGame : GameTest {
  std::string out;
  int status = -1;
  // The program on the script, headless or on a virtual display; its exit
  // code into status, its console into out. Sound is off: without it the
  // starter and the instructor go by the frames.
  void run(const std::string& script, bool on_x, const std::string& words = "") {
    write_file("gshell.ini", "[DebugOptions]\nDisableSound=1\n");
    write_file("qz.ini", "[Velivar]\nNoPerformanceReminder=1\n");
    write_file("input.txt", script);
    const std::string video = on_x ? "env -u VELIVAR_VIDEO VELIVAR_VSYNC=0 " : "VELIVAR_VIDEO=headless ";
    const std::string cmd = video + "VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. VELIVAR_FRAME_MS=10 " +
                            "SDL_AUDIODRIVER=dummy timeout 240 " +
                            (on_x ? "xvfb-run -a -s '-screen 0 640x480x24' " : "") + PELOR_EXE + kPile + words +
                            " >out.txt 2>&1";
    const int s = system(cmd.c_str());
    out = read_file("out.txt");
    status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  }
  // The normal end: exit status 1, the farewell, no crash notice.
  void expect_normal_end() const {
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("Thanks for playing Velivar 1.0!\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("CRASHED"), std::string::npos) << out;
  }
  // The last entry of the type in the saved log, read by the log itself.
  static bool last_flight(int type, FlightRecord* f) {
    PilotLog log(&pelorDatapath, "logs/pilot000.log");
    const int i = log.last_record(type);
    PilotLogEntry e;
    if (i < 0 || !log.read_entry(e, i)) return false;
    *f = flight_of(e);
    return true;
  }
  // Preference n as the saved log's preferences entry holds it, -1 none.
  static int logged_pref(int n) {
    PilotLog log(&pelorDatapath, "logs/pilot000.log");
    const int i = log.first_record(LOG_PREFERENCES);
    PilotLogEntry e;
    if (i < 0 || !log.read_entry(e, i)) return -1;
    return e.data[2 * n] | e.data[2 * n + 1] << 8;
  }
  // The runs below, headless or on a virtual display.
  void aerotow(bool on_x);
  void options(bool on_x);
  void replay(bool on_x);
  void lesson(bool on_x);
};

std::string at(int frame, const std::string& what) { return std::to_string(frame) + " " + what + "\n"; }
// A click at a 320 x 400 screen's (x, y).
std::string click(int frame, int x, int y) {
  return at(frame, "move " + std::to_string(2 * x) + " " + std::to_string((6 * y + 4) / 5)) +
         at(frame + 2, "button left down") + at(frame + 3, "button left up");
}
// Space (done, on the logbook page) and q every 40 frames from frame on:
// out of the logbook page, out of the clubhouse, through the farewells.
std::string leave_from(int frame) {
  std::string s;
  for (int k = 0; k < 20; k++) s += at(frame + 40 * k, "press 0x39") + at(frame + 40 * k + 1, "press 0x10");
  return s;
}
// Captures named prefix+frame for each frame in [from, to).
std::string captures(const std::string& prefix, int from, int to) {
  std::string s;
  for (int f = from; f < to; f++) s += at(f, "capture " + prefix + std::to_string(f));
  return s;
}
// The aircraft panel's buttons.
constexpr int kTakeOffX = 206, kFlyY = 313, kGliderX = 36 + 62 * 4, kThumbnailY = 347;

// A capture's pixels in a rectangle of the 320 x 400 screen it shows
// (stretched to the window on a display).
Bytes area(const PngImage& p, int x0, int y0, int x1, int y1) {
  Bytes b;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) b.push_back(p.at(x * p.w / 320, y * p.h / 400));
  return b;
}
int differing(const Bytes& a, const Bytes& b) {
  int n = a.size() == b.size() ? 0 : 1 << 20;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
  return n;
}
// The clubhouse's screen but its view (and a pixel round it, which the
// window's stretch may blur), above the help strip.
Bytes outside_view(const PngImage& p) {
  Bytes b;
  for (int y = 0; y < 250; y++)
    for (int x = 0; x < 320; x++)
      if (!(x >= 61 && x < 263 && y >= 28 && y < 230)) b.push_back(p.at(x * p.w / 320, y * p.h / 400));
  return b;
}
Bytes view(const PngImage& p) { return area(p, 62, 29, 262, 229); }
Bytes strip(const PngImage& p) { return area(p, 0, 250, 320, 400); }

// Whether a capture shows item 0 of the pile's picture in rows y0..y1.
bool shows(const PngImage& shot, const char* file, Id id, int y0, int y1) {
  return shows_pile_picture(shot, VELIVAR_GENPILE, file, id, y0, y1);
}

// The loading screen among the captures prefix+f: a picture in one
// palette over two frames in a row, the later differing from the earlier
// only in the top left corner, where the message grows a dot a
// step. Its palette, empty when none was found.
Bytes loading_palette(const std::string& prefix, int from, int to) {
  for (int f = from; f + 1 < to; f++) {
    const PngImage a = png_read8((prefix + std::to_string(f) + ".png").c_str());
    const PngImage b = png_read8((prefix + std::to_string(f + 1) + ".png").c_str());
    if (!a.error.empty() || !b.error.empty() || a.w != b.w || a.h != b.h) continue;
    if (a.palette != b.palette) continue;
    int corner = 0, elsewhere = 0;
    for (int y = 0; y < a.h; y++)
      for (int x = 0; x < a.w; x++)
        if (a.at(x, y) != b.at(x, y)) (x < a.w / 2 && y < a.h / 20 ? corner : elsewhere)++;
    if (corner > 0 && elsewhere == 0) return a.palette;
  }
  return {};
}

// Pixels of r in the logbook's ink.
int ink(const PngImage& shot, const Rect& r) {
  int n = 0;
  for (int y = r.top + 1; y < r.bottom - 1; y++)
    for (int x = r.left + 1; x < r.right - 1; x++) n += shot.at(x, y) == 1;
  return n;
}

// Walk and fly: Esc ends the first run's tour at its greeting; the arrows
// and the mouse walk and turn, Tab goes round the stations to the middle
// aircraft, Enter opens its panel (the help page closed by a key); "Take
// off from the runway", the loading screen, full throttle, the roll; the
// down arrow held as a keyboard holds it, its repeats ramping the elevator
// to full back: the Pitts rotates and climbs away; q ends the flight in the
// climb on the logbook page, whose Space returns to the middle stand; q
// leaves.
std::string walk_and_fly_script() {
  // A held key as the keyboard sends it: the press, then a repeat every
  // 40 ms from half a second on. Only the repeats ramp the deflection up;
  // without them it stays at the first step, here the small one of a
  // reversal (the clubhouse's walk left the ramp nose down).
  const auto hold = [](int from, int to, const std::string& scan) {
    std::string h = at(from, "key " + scan + " down");
    for (int f = from + 50; f < to; f += 4) h += at(f, "key " + scan + " down");
    return h + at(to, "key " + scan + " up");
  };
  std::string s = at(5, "press 0x39") + at(20, "capture greeting") + at(25, "press 0x01") + at(40, "capture start") +
                  at(45, "key 0x48 down") + at(55, "key 0x48 up") + at(60, "key 0x4B down") + at(70, "key 0x4B up") +
                  at(75, "capture walked") + at(80, "move 600 150") + at(83, "capture moused");
  for (int k = 0; k < 4; k++) s += at(90 + 5 * k, "press 0x0F");
  s += at(130, "capture at6") + at(135, "press 0x1C") + at(150, "press 0x58") + at(170, "capture panel") +
       click(180, kTakeOffX, kFlyY) + captures("l", 185, 300);
  // The throttle waits for the starter: 0 again and again.
  s += at(290, "move 320 240");
  for (int f = 300; f <= 700; f += 20) s += at(f, "press 0x0B");
  // Some 9 s of roll to about 38 m/s, then 1.5 s of back pressure.
  s += at(330, "capture ground") + at(1150, "capture rolling") + hold(1200, 1350, "0x50") + at(1400, "capture aloft") +
       at(1650, "capture climbed") + at(1660, "press 0x10") + at(1720, "capture page") + at(1730, "press 0x39") +
       at(2150, "capture back");
  for (int k = 0; k < 20; k++) s += at(2160 + 40 * k, "press 0x10");
  return s;
}

void check_walk_and_fly(bool on_x) {
  std::map<std::string, PngImage> shot;
  for (const char* n :
       {"greeting", "start", "walked", "moused", "at6", "panel", "ground", "rolling", "aloft", "climbed", "page", "back"}) {
    shot[n] = png_read8((std::string(n) + ".png").c_str());
    ASSERT_EQ(shot[n].error, "") << n;
  }
  // The clubhouse: the view framed at (62, 29), the frame as it was while
  // the keys and the mouse moved the view.
  for (const char* n : {"start", "walked", "moused", "at6", "back"}) EXPECT_EQ(shot[n].h, on_x ? 480 : 400) << n;
  EXPECT_GT(differing(view(shot["start"]), view(shot["walked"])), 2000);
  EXPECT_GT(differing(view(shot["walked"]), view(shot["moused"])), 1000);
  EXPECT_EQ(outside_view(shot["walked"]), outside_view(shot["start"]));
  EXPECT_EQ(outside_view(shot["moused"]), outside_view(shot["start"]));
  // Enter at the station opened the Pitts' panel (pixel for pixel where
  // the screen is not stretched).
  if (!on_x) {
    EXPECT_TRUE(shows(shot["panel"], "panel4.res", 1103, 0, 296)) << "the middle stand's panel";
  }
  // The loading screen, then the flight in its own palette, on the
  // runway.
  const Bytes loading = loading_palette("l", 185, 300);
  EXPECT_FALSE(loading.empty()) << "the loading message in its corner";
  EXPECT_EQ(shot["ground"].h, 480);
  EXPECT_NE(shot["ground"].palette, loading);
  EXPECT_NE(shot["ground"].palette, shot["panel"].palette);
  const int w = shot["ground"].w;
  EXPECT_GT(grey_at_the_bottom_of_the_world(shot["ground"]), w / 2) << "on the runway";
  // Full throttle rolls it down the runway: the runway's markings move
  // under the nose.
  int moved = 0;
  const PngImage &g = shot["ground"], &r = shot["rolling"];
  for (int y = g.h * 3 / 8; y < g.h / 2 - 4; y++)
    for (int x = 0; x < g.w; x++) moved += g.at(x, y) != r.at(x, y);
  EXPECT_GT(moved, g.w * g.h / 40) << "rolling";
  EXPECT_GT(grey_at_the_bottom_of_the_world(shot["rolling"]), w / 2) << "still on the runway";
  // The share of sky in the world (the top half).
  const auto sky = [](const PngImage& p) {
    int n = 0;
    for (int y = 0; y < p.h / 2; y++)
      for (int x = 0; x < p.w; x++) {
        const uint8_t* c = &p.palette[3 * p.at(x, y)];
        n += c[2] > 200 && c[2] > c[0] + 30;
      }
    return double(n) / (p.w * (p.h / 2));
  };
  // On its wheels the aircraft shows the runway below the horizon; after
  // the rotation the nose is up where the gear would never let it be, sky
  // from top to bottom; then, the nose lower again, the runway far below
  // and ahead, no longer under the nose.
  EXPECT_LT(sky(shot["ground"]), 0.7);
  EXPECT_LT(sky(shot["rolling"]), 0.7);
  EXPECT_GT(sky(shot["aloft"]), 0.95) << "the nose up";
  EXPECT_LT(grey_at_the_bottom_of_the_world(shot["aloft"]), w / 20);
  EXPECT_LT(sky(shot["climbed"]), 0.85) << "the horizon in view";
  EXPECT_LT(grey_at_the_bottom_of_the_world(shot["climbed"]), w / 2) << "the runway below";
  // The logbook page after the flight: its row 0 filled in (date,
  // aircraft, place), row 1 empty.
  const int fd = ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ);
  ASSERT_GE(fd, 0);
  uint8_t rgb[768];
  ASSERT_TRUE(grio_compound_palette(LOG_BACKGROUND, rgb));
  EXPECT_EQ(shot["page"].palette, Bytes(rgb, rgb + 768));
  for (int column : {0, 1, 3}) {
    const Rect c = log_rect(LOG_RECTS, column), r0 = log_rect(LOG_RECTS, LOG_FIRST_LINE),
               r1 = log_rect(LOG_RECTS, LOG_FIRST_LINE + 1);
    EXPECT_GT(ink(shot["page"], Rect{c.left, r0.top, c.right, r0.bottom}), 10) << column;
    EXPECT_EQ(ink(shot["page"], Rect{c.left, r1.top, c.right, r1.bottom}), 0) << column;
  }
  ResCloseResFile(fd);
  // Done: back at the middle stand, its help line under the view.
  EXPECT_EQ(strip(shot["back"]), strip(shot["at6"]));
  EXPECT_EQ(outside_view(shot["back"]), outside_view(shot["at6"]));
  // The flight in the log: a free flight of the Pitts at location 3.
  FlightRecord f{};
  ASSERT_TRUE(WholeGame::last_flight(LOG_FREE_FLIGHT, &f));
  EXPECT_EQ(f.aircraft, 2);
  EXPECT_EQ(f.location, 3);
  EXPECT_GT(f.duration, 0);
  // Flown off without a crash: the free flight's own comment, no crash
  // remark added to it.
  const int strings = ResOpenResFile(VELIVAR_ENGPILE "/strings.res", ROM_READ);
  ASSERT_GE(strings, 0);
  const char* flight = static_cast<const char*>(RefLockItem(MKREF(556, 18)));
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(std::string(f.comment), flight);
  ResUnlockData(556);
  ResCloseResFile(strings);
}

TEST_F(WholeGame, WalkAndFlyHeadless) {
  run(walk_and_fly_script(), false);
  expect_normal_end();
  check_walk_and_fly(false);
}

TEST_F(WholeGame, WalkAndFlyUnderXvfb) {
  if (!xvfb_installed()) GTEST_SKIP() << "xvfb-run is not installed";
  run(walk_and_fly_script(), true);
  expect_normal_end();
  EXPECT_EQ(out.find("running without a window"), std::string::npos) << out;
  check_walk_and_fly(true);
}

// The aerotow: the glider's thumbnail on the middle stand's panel, "Take
// off from the runway" behind the tow plane, the tow to height, the space
// bar's release, q ending the flight.
std::string aerotow_script() {
  return at(5, "press 0x39") + at(20, "press 0x19") + at(25, "press 0x58") + click(40, kGliderX, kThumbnailY) +
         at(140, "capture glider") + click(150, kTakeOffX, kFlyY) + at(3500, "capture rolled") +
         at(5500, "capture towed") + at(5510, "press 0x39") + at(5700, "capture released") + at(5710, "press 0x10") +
         at(5800, "capture page") + leave_from(5810);
}

// The tow plane ahead: its dark grey pixels in the sky over the nose.
int tow_plane_pixels(const PngImage& p) {
  int n = 0;
  for (int y = 40; y < 130; y++)
    for (int x = 240; x < 400; x++) {
      const uint8_t* c = &p.palette[3 * p.at(x, y)];
      n += c[0] < 100 && c[1] < 100 && c[2] < 100 && std::abs(c[0] - c[1]) < 20 && std::abs(c[1] - c[2]) < 20;
    }
  return n;
}
// The tow rope: rows over the nose crossed by a thin light line.
int rope_rows(const PngImage& p) {
  int rows = 0;
  for (int y = 140; y < 200; y++) {
    bool line = false;
    for (int x = 300; x < 340 && !line; x++) {
      const uint8_t* c = &p.palette[3 * p.at(x, y)];
      line = c[0] > 170 && c[1] > 170 && c[2] > 170 && p.at(x - 2, y) != p.at(x, y) && p.at(x + 2, y) != p.at(x, y);
    }
    rows += line;
  }
  return rows;
}

void WholeGame::aerotow(bool on_x) {
  run(aerotow_script(), on_x, kNoTour);
  expect_normal_end();
  std::map<std::string, PngImage> shot;
  for (const char* n : {"glider", "rolled", "towed", "released"}) {
    shot[n] = png_read8((std::string(n) + ".png").c_str());
    ASSERT_EQ(shot[n].error, "") << n;
  }
  if (!on_x) {
    EXPECT_TRUE(shows(shot["glider"], "panel4.res", 1105, 0, 296)) << "the glider's panel";
  }
  EXPECT_EQ(out.find("No tow-plane tape"), std::string::npos) << out;
  // Ahead on the rope, then both aloft, the rope gone after the release.
  EXPECT_GT(tow_plane_pixels(shot["rolled"]), 10);
  EXPECT_GT(tow_plane_pixels(shot["towed"]), 10);
  EXPECT_GT(rope_rows(shot["rolled"]), 25);
  EXPECT_GT(rope_rows(shot["towed"]), 25);
  EXPECT_LT(grey_at_the_bottom_of_the_world(shot["towed"]), shot["towed"].w / 10) << "aloft";
  EXPECT_LT(rope_rows(shot["released"]), 10);
  FlightRecord f{};
  ASSERT_TRUE(last_flight(LOG_FREE_FLIGHT, &f));
  EXPECT_EQ(f.aircraft, 4);
  EXPECT_EQ(f.location, 3);
  EXPECT_GT(f.duration, 50);
}

TEST_F(WholeGame, AnAerotowHeadless) { aerotow(false); }

TEST_F(WholeGame, AnAerotowUnderXvfb) {
  if (!xvfb_installed()) GTEST_SKIP() << "xvfb-run is not installed";
  aerotow(true);
}

// The options panel: a click at its point (x, y) and the pointer moved off;
// tab t; button i.
std::string options_click(int frame, int x, int y) { return click(frame, x, y) + at(frame + 4, "move 600 154"); }
std::string options_tab(int frame, int t) { return options_click(frame, 270, 151 + 32 * (t - 1) + 16); }
std::string options_button(int frame, int i) {
  const OptionButton& b = buttons[i];
  return options_click(frame, panel_grid_x[b.position % 3] + 35, panel_grid_y[b.position / 3] + 50);
}
// Whether the panel shows tab t's title.
bool shows_title(const PngImage& shot, int t) {
  const int fd = ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ);
  GrioFrame f;
  bool same = fd >= 0 && grio_get_frame(MKREF(OPANEL_TITLES, unsigned(t - 1)), &f) && shot.w == 640 && shot.h == 400;
  for (int y = 0; same && y < f.bm.h; y++)
    for (int x = 0; same && x < f.bm.w; x++) same = shot.at(2 * (248 + x), 10 + y) == f.bm.bits[size_t(y) * f.bm.row + size_t(x)];
  if (fd >= 0) ResCloseResFile(fd);
  return same;
}

// Options: o in the clubhouse, the graphics tab, the sun effects stepped,
// Esc; the middle stand's Fly; Esc in the flight, the views tab, the chase
// camera stepped, Esc; q ends the flight, Space the logbook page, q the
// game. Both settings are in the pilot log, stepped once from the
// defaults a fresh pilot has.
void WholeGame::options(bool on_x) {
  const std::string s = at(5, "press 0x39") + at(30, "press 0x18") + options_tab(50, 4) + at(60, "capture graphics") +
                        options_button(62, 7) + at(70, "press 0x01") + at(100, "press 0x19") + at(105, "press 0x58") +
                        click(120, 50, kFlyY) + at(400, "capture flying") + at(410, "press 0x01") +
                        options_tab(430, 5) + at(440, "capture views") + options_button(442, 10) +
                        at(450, "press 0x01") + at(470, "capture after") + at(480, "press 0x10") + leave_from(520);
  run(s, on_x, kNoTour);
  expect_normal_end();
  PreferencesLogEntry defaults{};
  pref_set_defaults(&defaults);
  EXPECT_EQ(logged_pref(23), 1 - defaults.pref[23]) << "the sun effects";
  EXPECT_EQ(logged_pref(9), (defaults.pref[9] + 1) % 7) << "the chase camera";
  if (on_x) return;  // the captures are the window's, stretched
  std::map<std::string, PngImage> shot;
  for (const char* n : {"graphics", "flying", "views", "after"}) {
    shot[n] = png_read8((std::string(n) + ".png").c_str());
    ASSERT_EQ(shot[n].error, "") << n;
  }
  EXPECT_TRUE(shows_title(shot["graphics"], 4));
  EXPECT_TRUE(shows_title(shot["views"], 5));
  EXPECT_EQ(shot["flying"].h, 480);
  EXPECT_EQ(shot["after"].h, 480) << "back in the flight";
}

TEST_F(WholeGame, OptionsInTheClubhouseAndInAFlightStayInTheLog) { options(false); }

TEST_F(WholeGame, OptionsUnderXvfb) {
  if (!xvfb_installed()) GTEST_SKIP() << "xvfb-run is not installed";
  options(true);
}

// Pixels of rows y0..y1 (columns x0..x1) unlike their row's most common
// colour: the ink of text on paper.
int text_ink(const PngImage& shot, int x0, int x1, int y0, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; y++) {
    std::map<uint8_t, int> count;
    for (int x = x0; x <= x1; x++) count[shot.at(x, y)]++;
    int common = 0;
    for (const auto& [colour, k] : count) common = std::max(common, k);
    n += (x1 - x0 + 1) - common;
  }
  return n;
}

// A lesson: the middle stand's panel, its first page of lessons, lesson 4
// clicked: ground school plays its first slides, its fly button; the
// lesson's loading picture waits for a key (pressed again and again, as
// the frames stop while it waits); F5 thrice for the 2D panel, where the
// instructor's notepad stands at the bottom right; q ends the lesson.
constexpr int kLesson = 4;
// The world's palette at a location as the flight sets it: the location
// catalogue's, read by the world's own reader (empty when missing).
Bytes world_palette(int location) {
  char name[256];
  snprintf(name, sizeof name, "%s/cat%02dbg.res", VELIVAR_GENPILE, location);
  const int fd = ResOpenResFile(name, ROM_READ);
  if (fd < 0) return {};
  std::unique_ptr<Palette> p(Palette::read_res());
  ResCloseResFile(fd);
  return p ? Bytes(p->data(), p->data() + 768) : Bytes{};
}

// The notepad's rectangle in the 640 x 480 cockpit of the aircraft: the
// cockpit layout's, read by the cockpit's own reader.
ImageExtent notepad_rect(int aircraft) {
  const int fd = ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ);
  if (fd < 0) return ImageExtent(0, 0, 0, 0);
  const ImageExtent e = Cokpit::which_layout(20, aircraft).e9;
  ResCloseResFile(fd);
  return e;
}
// The notepad's text ink in a capture inside the rectangle and in a band
// of 8 pixels round it.
struct Ink {
  int inside = 0, round = 0;
};
Ink notepad_ink(const PngImage& p, const ImageExtent& e) {
  Ink k;
  for (int y = std::max(e.y - 8, 0); y < std::min(e.y + e.height + 8, p.h); y++)
    for (int x = std::max(e.x - 8, 0); x < std::min(e.x + e.width + 8, p.w); x++) {
      if (p.at(x, y) != NOTEPAD_TEXT_COLOUR) continue;
      const bool in = x >= e.x && x < e.x + e.width && y >= e.y && y < e.y + e.height;
      (in ? k.inside : k.round)++;
    }
  return k;
}

void WholeGame::lesson(bool on_x) {
  constexpr int kSchool = 140, kFly = kSchool + 500, kLoaded = kFly + 200;
  std::string s = at(5, "press 0x39") + at(20, "press 0x19") + at(25, "press 0x58") + click(40, 36, 380) +
                  click(kSchool, 160, 191 + 12 * kLesson) + at(kSchool + 120, "capture first") +
                  at(kFly - 10, "capture school") + click(kFly, 238, 361);
  for (int f = kFly + 10; f < kLoaded; f++) s += at(f, "capture c" + std::to_string(f)) + (f % 3 ? "" : at(f, "press 0x02"));
  s += at(kLoaded + 20, "press 0x3F") + at(kLoaded + 40, "press 0x3F") + at(kLoaded + 70, "press 0x3F") +
       at(kLoaded + 100, "capture notepad") + at(kLoaded + 2000, "capture later") + leave_from(kLoaded + 2010);
  run(s, on_x, kNoTour);
  expect_normal_end();
  const PngImage first = png_read8("first.png"), school = png_read8("school.png"), pad = png_read8("notepad.png"),
                 later = png_read8("later.png");
  ASSERT_EQ(first.error + school.error + pad.error + later.error, "");
  // Ground school's screen (stretched to the window on a display), its
  // slide changed by itself.
  EXPECT_EQ(first.h, on_x ? 480 : 400);
  EXPECT_EQ(school.h, on_x ? 480 : 400);
  EXPECT_GT(differing(area(first, 0, 0, 320, 200), area(school, 0, 0, 320, 200)), 1000) << "the second slide";
  // One of the loading frames shows the lesson's card as stored, under the
  // loading message's line, on the screen ground school left (pixel for
  // pixel where the screen is not stretched).
  if (!on_x) {
    EXPECT_GT(lesson_card_frames(VELIVAR_GENPILE, kLesson, "c", kFly + 10, kLoaded), 0);
  }
  // The instructor's words on the notepad, at the bottom right of the 2D
  // panel, and changed as the lesson went on.
  ASSERT_EQ(pad.h, 480);
  EXPECT_GT(text_ink(pad, 490, 630, 418, 428), 30);
  EXPECT_GT(text_ink(later, 490, 630, 418, 428), 30);
  int changed = 0;
  for (int y = 410; y < 470; y++)
    for (int x = 490; x < 630; x++) changed += pad.at(x, y) != later.at(x, y);
  EXPECT_GT(changed, 100);
  // The lesson's row with its closing remark.
  FlightRecord f{};
  ASSERT_TRUE(last_flight(LOG_LESSON, &f));
  EXPECT_EQ(f.lesson(), kLesson);
  EXPECT_GT(f.duration, 10);
  EXPECT_EQ(std::string(f.comment).rfind("Inside loop", 0), 0u) << "the closing remark names the lesson: " << f.comment;
  // The flight in the palette of its place, the notepad's text in the
  // notepad's rectangle of the aircraft's cockpit and none round it.
  EXPECT_EQ(pad.palette, world_palette(f.location)) << "location " << f.location;
  EXPECT_EQ(later.palette, pad.palette);
  const ImageExtent e = notepad_rect(f.aircraft);
  ASSERT_GT(e.width, 0);
  for (const PngImage* p : {&pad, &later}) {
    const Ink k = notepad_ink(*p, e);
    EXPECT_GT(k.inside, 30);
    EXPECT_EQ(k.round, 0);
  }
}

TEST_F(WholeGame, ALessonThroughGroundSchool) { lesson(false); }

TEST_F(WholeGame, ALessonThroughGroundSchoolUnderXvfb) {
  if (!xvfb_installed()) GTEST_SKIP() << "xvfb-run is not installed";
  lesson(true);
}

// A replay: b opens the shelf (its help page the first time, closed by a
// key), a double click on the sample pilot's book opens its logbook, Replay
// flies the chosen row's tape with the recorder display counting; f twice,
// p, e; q ends the flight on the post-flight page; Done (Space) leads back
// to the clubhouse through the place's banner (which a key, b, ends),
// where b opens the shelf again and a click makes pilot 0 current; Leave;
// q leaves.
struct ReplayPoints {
  int book7_x, book7_y, book0_x, book0_y, leave_x, leave_y, replay_x, replay_y;
};
// The pile's places of the books, the shelf's leave button and the
// logbook's replay button (the shelf and the logbook are 640 x 480
// screens, clicked where they stand).
ReplayPoints replay_points() {
  ReplayPoints p{};
  const int fd = ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ);
  if (fd < 0) return p;
  auto centre = [](const Rect& r, int& x, int& y) { x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2; };
  centre(log_rect(SHELF_RECTS, 7), p.book7_x, p.book7_y);
  centre(log_rect(SHELF_RECTS, 0), p.book0_x, p.book0_y);
  centre(log_rect(SHELF_RECTS, RefItemCount(SHELF_RECTS) - 3), p.leave_x, p.leave_y);
  GrioFrame f;
  if (grio_get_frame(MKREF(LOG_BUTTON_PICTURES, LOG_REPLAY), &f))
    p.replay_x = f.x + f.bm.w / 2, p.replay_y = f.y + f.bm.h / 2;
  ResCloseResFile(fd);
  return p;
}
std::string window_click(int frame, int x, int y) {
  return at(frame, "move " + std::to_string(x) + " " + std::to_string(y)) + at(frame + 2, "button left down") +
         at(frame + 3, "button left up");
}
std::string replay_script(const ReplayPoints& p) {
  return at(5, "press 0x39") + at(20, "press 0x30") + at(35, "press 0x39") + at(45, "capture shelf") +
         window_click(50, p.book7_x, p.book7_y) + at(55, "button left down") + at(56, "button left up") +
         at(70, "capture book") + window_click(75, p.replay_x, p.replay_y) + at(200, "capture play") +
         at(210, "press 0x21") + captures("f", 210, 216) + at(230, "press 0x21") + at(300, "capture fast") +
         at(310, "press 0x19") + at(330, "capture held") + at(400, "capture still") + at(410, "press 0x12") +
         at(450, "press 0x10") + at(490, "capture post") + at(500, "press 0x39") + at(600, "press 0x30") +
         at(690, "capture club") + at(700, "press 0x30") + at(720, "capture shelf7") +
         window_click(730, p.book0_x, p.book0_y) + at(750, "capture shelf0") +
         window_click(760, p.leave_x, p.leave_y) + at(800, "capture left") + leave_from(810);
}

// The sample pilot's log and tapes as the build's pile leaves them in the
// game folder, which a fresh one has (the pile writes them there when it
// holds no log of pilot 7; velivar.sh starts the game in that folder).
bool sample_pilot_as_built() {
  namespace fs = std::filesystem;
  std::error_code e;
  fs::create_directories("logs", e);
  fs::create_directories("record", e);
  fs::copy_file(VELIVAR_GAME_DIR "/logs/pilot007.log", "logs/pilot007.log", e);
  if (e) return false;
  int tapes = 0;
  for (const auto& t : fs::directory_iterator(VELIVAR_GAME_DIR "/record", e))
    if (t.path().extension() == ".7" && fs::copy_file(t.path(), "record" / t.path().filename(), e)) tapes++;
  return tapes > 0;
}

// Whether the capture shows the frame's pixels but colour 0 (see-through)
// with its top left at (x0, y0).
bool shows_at(const PngImage& shot, const GrioFrame& f, int x0, int y0) {
  int all = 0, same = 0;
  for (int y = 0; y < f.bm.h; y++)
    for (int x = 0; x < f.bm.w; x++) {
      const uint8_t c = f.bm.bits[size_t(y) * f.bm.row + size_t(x)];
      if (c == 0) continue;
      all++;
      same += x0 + x < shot.w && y0 + y < shot.h && shot.at(x0 + x, y0 + y) == c;
    }
  return all > 0 && same == all;
}
// A frame of the pile at its anchor.
bool shows_frame(const PngImage& shot, Ref ref) {
  GrioFrame f;
  return grio_get_frame(ref, &f) && shows_at(shot, f, f.x, f.y);
}
// The shelf's arrow under book slot, where its rectangle stands.
bool arrow_at(const PngImage& shelf, int slot) {
  GrioFrame f;
  const Rect r = log_rect(SHELF_ARROW_RECTS, slot);
  return r.right > r.left && grio_get_frame(MKREF(SHELF_ARROWS, unsigned(slot)), &f) &&
         shows_at(shelf, f, r.left, r.top);
}

// Pixels of the tape icon (a face of colour 8) before the comment of row
// of the logbook page.
int tape_icon(const PngImage& page, int row) {
  const Rect c = log_rect(LOG_RECTS, LOG_COMMENT_COLUMN), r = log_rect(LOG_RECTS, LOG_FIRST_LINE + row);
  int n = 0;
  for (int y = r.top; y < r.bottom; y++)
    for (int x = c.left + 1; x < c.left + 17; x++) n += page.at(x, y) == 8;
  return n;
}

// The recorder display's counter box in the half-screen view of a 640 x
// 480 flight (graphics mode index 2), in the display's window over the
// world's half.
Bytes counter(const PngImage& p) {
  const int top = vcr_upper_y[2] + vcr_counter_ul[2].y - 240, bottom = top + vcr_counter_lr[2].y - vcr_counter_ul[2].y;
  Bytes b;
  for (int y = top; y < bottom; y++)
    for (int x = vcr_counter_ul[2].x; x < vcr_counter_lr[2].x; x++) b.push_back(p.at(x, y));
  return b;
}

// The recorder display's lamps in the half-screen view of a 640 x 480
// flight (graphics mode index 2): lamp i at (vcr_x[i % 2], 54 +
// vcr_y[i / 2]) of the 320 x 200 base, scaled. Whether the capture shows
// its lit picture (1), its unlit one (0), by the colours nearer to each
// through the artwork's palette; -1 without the artwork. The pile's
// cokres.res is open.
constexpr int kPlayLamp = 1, kForwardLamp = 3;
int lamp_lit(const PngImage& p, int lamp) {
  uint8_t art[768];
  GrioFrame lit, unlit;
  if (!grio_compound_palette(VCR_PALETTE_ART, art) || !grio_get_frame(MKREF(vcr_bases[2], unsigned(1 + lamp)), &lit) ||
      !grio_get_frame(MKREF(vcr_bases[2], unsigned(1 + VCR_LAMPS + lamp)), &unlit) || lit.bm.w != unlit.bm.w ||
      lit.bm.h != unlit.bm.h)
    return -1;
  const int x0 = 2 * vcr_x[lamp % 2], y0 = ((54 + vcr_y[lamp / 2]) * 480 + 100) / 200;
  long to_lit = 0, to_unlit = 0;
  for (int y = 0; y < lit.bm.h && y0 + y < p.h; y++)
    for (int x = 0; x < lit.bm.w && x0 + x < p.w; x++) {
      const uint8_t* c = &p.palette[3 * p.at(x0 + x, y0 + y)];
      const uint8_t *a = &art[3 * lit.bm.bits[size_t(y) * lit.bm.row + size_t(x)]],
                    *b = &art[3 * unlit.bm.bits[size_t(y) * unlit.bm.row + size_t(x)]];
      for (int k = 0; k < 3; k++) to_lit += std::abs(c[k] - a[k]), to_unlit += std::abs(c[k] - b[k]);
    }
  return to_lit < to_unlit ? 1 : 0;
}

void WholeGame::replay(bool on_x) {
  ASSERT_TRUE(sample_pilot_as_built()) << "the sample pilot in " VELIVAR_GAME_DIR;
  const ReplayPoints points = replay_points();
  ASSERT_GT(points.replay_x, 0);
  run(replay_script(points), on_x, kNoTour);
  expect_normal_end();
  std::map<std::string, PngImage> shot;
  for (const char* n : {"shelf", "book", "play", "fast", "held", "still", "post", "club", "shelf7", "shelf0", "left"}) {
    shot[n] = png_read8((std::string(n) + ".png").c_str());
    ASSERT_EQ(shot[n].error, "") << n;
  }
  // The replayed flight: the log's last, at its location.
  FlightRecord last{};
  {
    PilotLog log(&pelorDatapath, "logs/pilot007.log");
    const int i = log.last_record(LOG_FREE_FLIGHT);
    PilotLogEntry e;
    ASSERT_TRUE(i >= 0 && log.read_entry(e, i));
    last = flight_of(e);
  }
  const int fd = ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ);
  ASSERT_GE(fd, 0);
  // The shelf: pilot 0 current at first, the sample pilot after the double
  // click, pilot 0 again after the click on its book.
  EXPECT_TRUE(arrow_at(shot["shelf"], 0));
  EXPECT_FALSE(arrow_at(shot["shelf"], 7));
  EXPECT_TRUE(arrow_at(shot["shelf7"], 7));
  EXPECT_FALSE(arrow_at(shot["shelf7"], 0));
  EXPECT_TRUE(arrow_at(shot["shelf0"], 0)) << "pilot 0 current again";
  EXPECT_FALSE(arrow_at(shot["shelf0"], 7));
  // The sample pilot's logbook, its replay button offered.
  uint8_t rgb[768];
  ASSERT_TRUE(grio_compound_palette(LOG_BACKGROUND, rgb));
  const Bytes log_palette(rgb, rgb + 768);
  EXPECT_EQ(shot["book"].palette, log_palette);
  EXPECT_TRUE(shows_frame(shot["book"], MKREF(LOG_BUTTON_PICTURES, LOG_REPLAY)));
  EXPECT_GT(tape_icon(shot["book"], 0), 40);
  // The replay in the flight's palette, the recorder's counter running,
  // then standing while paused.
  EXPECT_EQ(shot["play"].h, 480);
  EXPECT_EQ(shot["play"].palette, world_palette(last.location)) << "location " << last.location;
  EXPECT_NE(counter(shot["play"]), counter(shot["fast"]));
  EXPECT_EQ(counter(shot["held"]), counter(shot["still"])) << "paused";
  EXPECT_GT(differing(shot["play"].pixels, shot["held"].pixels), 1000);
  // Its lamps: play lit while it plays, out while paused; forward lit for
  // a frame after each f.
  const int cok = ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ);
  ASSERT_GE(cok, 0);
  EXPECT_EQ(lamp_lit(shot["play"], kPlayLamp), 1);
  EXPECT_EQ(lamp_lit(shot["play"], kForwardLamp), 0);
  EXPECT_EQ(lamp_lit(shot["held"], kPlayLamp), 0);
  EXPECT_EQ(lamp_lit(shot["still"], kPlayLamp), 0);
  int flashed = 0;
  for (int f = 210; f < 216; f++) {
    const PngImage p = png_read8(("f" + std::to_string(f) + ".png").c_str());
    ASSERT_EQ(p.error, "") << f;
    flashed += lamp_lit(p, kForwardLamp) == 1;
  }
  EXPECT_GE(flashed, 1) << "forward";
  EXPECT_LE(flashed, 2) << "forward flashes";
  ResCloseResFile(cok);
  // After q the post-flight page in state 0: the logbook without the
  // question, its fly-again button greyed.
  EXPECT_EQ(shot["post"].palette, log_palette);
  EXPECT_TRUE(shows_frame(shot["post"], MKREF(LOG_BUTTON_PICTURES, LOG_DONE)));
  EXPECT_TRUE(shows_frame(shot["post"], MKREF(LOG_BUTTON_DISABLED, LOG_FLY_AGAIN)));
  EXPECT_FALSE(shows_frame(shot["post"], MKREF(LOG_QUESTION_PICTURES, 0)));
  EXPECT_GT(tape_icon(shot["post"], 0), 40) << "the tapes' icons after the flight";
  ResCloseResFile(fd);
  // Back in the clubhouse before the shelf and after it.
  EXPECT_EQ(shot["club"].h, on_x ? 480 : 400);
  EXPECT_EQ(shot["left"].h, on_x ? 480 : 400);
  // The replay logged nothing: the sample pilot's five flights, pilot 0's
  // log made when the shelf first opened.
  PilotLog log(&pelorDatapath, "logs/pilot007.log");
  int flights = 0;
  for (int t = 1; t <= LOG_LAST_FLIGHT_TYPE; t++) flights += log.header().count[t];
  EXPECT_EQ(flights, 5);
  EXPECT_TRUE(std::filesystem::exists("logs/pilot000.log"));
}

TEST_F(WholeGame, AReplayFromTheShelfHeadless) { replay(false); }

TEST_F(WholeGame, AReplayFromTheShelfUnderXvfb) {
  if (!xvfb_installed()) GTEST_SKIP() << "xvfb-run is not installed";
  replay(true);
}

}  // namespace

namespace {

// A newcomer's first two runs in a game folder with an empty pelor.cfg (as
// the set-up script leaves one): the first plays the tour, Esc ends it, the
// sun effects are stepped on the options panel's graphics tab, q; the
// second shows no tour and the panel as the first left it.
TEST_F(WholeGame, TheFirstRunsSettingsAreThereAtTheNext) {
  const auto sun_button = [](const PngImage& p) {
    const OptionButton& b = buttons[7];
    const int x = panel_grid_x[b.position % 3], y = panel_grid_y[b.position / 3];
    return area(p, x, y, x + 70, y + 100);
  };
  write_file("pelor.cfg", "");
  run(at(5, "press 0x39") + at(25, "press 0x01") + at(60, "press 0x18") + options_tab(80, 4) +
          at(92, "capture before") + options_button(95, 7) + at(105, "capture changed") + at(110, "press 0x01") +
          leave_from(150),
      false);
  expect_normal_end();
  PreferencesLogEntry defaults{};
  pref_set_defaults(&defaults);
  EXPECT_EQ(logged_pref(23), 1 - defaults.pref[23]) << "the sun effects in the log";
  EXPECT_NE(read_file("pelor.cfg").find("fbo_movie_played"), std::string::npos) << read_file("pelor.cfg");
  const PngImage before = png_read8("before.png"), changed = png_read8("changed.png");
  ASSERT_EQ(before.error + changed.error, "");
  ASSERT_TRUE(sun_button(before) != sun_button(changed)) << "the click stepped the setting";

  run(at(5, "press 0x39") + at(30, "press 0x18") + options_tab(50, 4) + at(62, "capture again") +
          at(70, "press 0x01") + leave_from(110),
      false);
  expect_normal_end();
  const PngImage again = png_read8("again.png");
  ASSERT_EQ(again.error, "");
  EXPECT_TRUE(shows_title(again, 4)) << "no tour: o opened the panel at once";
  EXPECT_TRUE(sun_button(again) == sun_button(changed)) << "the setting as the first run left it";
}

}  // namespace
