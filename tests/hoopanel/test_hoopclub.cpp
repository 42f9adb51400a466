// A hoop course chosen in the clubhouse, headless on location 3's small
// catalogue: p opens the middle stand's aircraft panel, its hoop page
// chooses course 0; the aircraft starts behind the start hoop and, flown
// straight, passes it (the clock starts and shows); the ghost flies
// beside it; the end-flight key stops the run and the summary panel shows;
// leaving it returns to the clubhouse; the log holds the run and
// preference 28 the course. The panel is 320 x 400 in a window of 640 x
// 480: a script's pointer position (x, y) is the screen's (x / 2, y x 5 /
// 6).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "gametest.h"
#include "hoopanel.h"
#include "grio.h"
#include "logrec.h"
#include "pilotlog.h"
#include "png_read.h"
#include "res.h"

namespace {

const std::string kPile = " pile_path=" VELIVAR_GENPILE " lang_path=" VELIVAR_ENGPILE;

std::string at(int frame, const std::string& what) { return std::to_string(frame) + " " + what + "\n"; }
std::string click(int frame, int x, int y) {
  return at(frame, "move " + std::to_string(2 * x) + " " + std::to_string((6 * y + 4) / 5)) +
         at(frame + 2, "button left down") + at(frame + 3, "button left up");
}
// Space then q every 40 frames: past the post-flight page, out of the
// clubhouse, through the farewells.
std::string leave_from(int frame) {
  std::string s;
  for (int k = 0; k < 20; k++) s += at(frame + 40 * k, "press 0x39") + at(frame + 40 * k + 1, "press 0x10");
  return s;
}

// The aircraft panel's hoop page and its first row; the summary's answers.
constexpr int kHoopPageX = 284, kPageY = 380, kFirstRowY = 191;
constexpr int kAnswerY = 382;
int answer_x(int answer) { return 56 + 104 * answer; }

class HoopClub : public GameTest {
 protected:
  std::string out;
  // Headless, or on a virtual display (a window of 640 x 480) with on_x.
  int run(const std::string& script, bool on_x = false) {
    write_file("gshell.ini", "[DebugOptions]\nDisableSound=1\n");
    write_file("input.txt", script);
    const std::string cmd = std::string(on_x ? "env -u VELIVAR_VIDEO VELIVAR_VSYNC=0 " : "VELIVAR_VIDEO=headless ") +
                            "VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. VELIVAR_FRAME_MS=10 "
                            "SDL_AUDIODRIVER=dummy timeout 240 " +
                            (on_x ? "xvfb-run -a -s '-screen 0 640x480x24' " : "") + HOOPCLUB_EXE
                            " fbo_movie_played=0 logfile=7 where=3" +
                            kPile + " >out.txt 2>&1";
    const int status = system(cmd.c_str());
    out = read_file("out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool says(const std::string& s) const { return out.find(s) != std::string::npos; }
  // The ghost's distance at second s of the run, -1 when hidden or unsaid.
  double ghost_at(int s) const {
    const size_t at = out.find("hoop second " + std::to_string(s) + ":");
    const size_t g = at == std::string::npos ? at : out.find("ghost ", at);
    int shown = 0;
    double d = -1;
    if (g == std::string::npos || std::sscanf(out.c_str() + g, "ghost %d at %lf", &shown, &d) != 2) return -1;
    return shown ? d : -1;
  }
};

// The log's last hoop-run entry, and preference 28.
bool last_hoop_run(FlightRecord& f, int& pref28) {
  Datapath none{};
  PilotLog log(&none, "logs/pilot007.log");
  if (!log.ok()) return false;
  const int last = log.last_record(LOG_HOOP);
  PilotLogEntry e;
  if (last < 0 || !log.read_entry(e, last)) return false;
  f = flight_of(e);
  const int p = log.first_record(LOG_PREFERENCES);
  if (p < 0 || !log.read_entry(e, p)) return false;
  pref28 = prefs_of(e).pref[28];
  return true;
}

// Pixels of a capture (640 wide, the panel's 320 doubled) that differ from
// item 0 of the pile's picture in the rows y0..y1 of the 320-wide screen.
int differs(const PngImage& shot, Id id, int y0, int y1) {
  const int f = ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ);
  if (f < 0) return -1;
  GrioFrame pic;
  int n = -1;
  if (grio_get_frame(MKREF(id, 0), &pic) && shot.w == 2 * pic.bm.w) {
    n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = 0; x < pic.bm.w; x++) n += pic.bm.bits[y * pic.bm.row + x] != shot.at(2 * x, y);
  }
  ResCloseResFile(f);
  return n;
}

}  // namespace

// Pixels of the panels' ink in the rows y0..y1 of a capture.
int ink(const PngImage& p, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = 0; x < p.w; x++) n += p.at(x, y) == HOOP_INK;
  return n;
}

// The script to the stand's panel (a key closes its help page, shown the
// first time), its hoop page and course 0.
const std::string kToCourse0 = at(5, "press 0x39") + at(20, "press 0x19") + at(25, "press 0x58") +
                               click(40, kHoopPageX, kPageY) + click(140, 160, kFirstRowY);

TEST_F(HoopClub, Course0FromTheAircraftPanelIsFlownStoppedSummedUpAndLeft) {
  ASSERT_EQ(run(kToCourse0 + at(600, "capture timing") + at(700, "capture later") + at(900, "capture ghost") +
                at(1000, "press 0x10") + at(1150, "capture summary") + click(1200, answer_x(2), kAnswerY) +
                at(1400, "capture clubhouse") + leave_from(1450)),
            1)
      << out;
  EXPECT_TRUE(says("Thanks for playing")) << out;
  // Behind the start hoop, flown straight, the aircraft passes it at once:
  // the clock runs and hoop 1 is next.
  EXPECT_TRUE(says("hoop second 1: course 0, running 1, clock running, next 1")) << out;
  int beside = 0;
  for (int s = 1; s <= 5; s++) {
    const double d = ghost_at(s);
    if (d >= 0 && d < 60) beside++;
  }
  EXPECT_GE(beside, 4) << "the ghost beside the aircraft\n" << out;
  const PngImage timing = png_read8("timing.png"), later = png_read8("later.png"), ghost = png_read8("ghost.png"),
                 summary = png_read8("summary.png"), club = png_read8("clubhouse.png");
  ASSERT_EQ(timing.error + later.error + ghost.error + summary.error + club.error, "");
  // The running time in the main window's top right, colour 7, moving on.
  int text = 0, changed = 0;
  for (int y = 0; y < 20; y++)
    for (int x = timing.w - 80; x < timing.w; x++) {
      text += timing.at(x, y) == 7;
      changed += timing.at(x, y) != later.at(x, y);
    }
  EXPECT_GT(text, 20);
  EXPECT_GT(changed, 5);
  // The summary: its background with the title, the five places and the
  // result line written on it.
  EXPECT_GT(differs(summary, 6250, 0, 26), 100) << "the title";
  EXPECT_GT(ink(summary, 68, 166), 40) << "the places 1 to 5";
  EXPECT_GT(ink(summary, 188, 206), 40) << "the result line";
  EXPECT_GT(differs(club, 6250, 0, 400), 100000) << "the summary panel left";
  EXPECT_FALSE(says("hoop second 9:")) << "no second run\n" << out;
  FlightRecord f{};
  int pref28 = -1;
  ASSERT_TRUE(last_hoop_run(f, pref28)) << out;
  EXPECT_STREQ(f.comment, "Novice Hook: 0 finished runs in 1 run. No run finished.");
  EXPECT_EQ(f.hoop_course(), 0);
  EXPECT_EQ(pref28, 0);
}

// Fly again restarts the run in the same flight: its clock runs again from
// the start hoop.
TEST_F(HoopClub, FlyAgainInTheSummaryRestartsTheRun) {
  ASSERT_EQ(run(kToCourse0 + at(400, "press 0x10") + click(550, answer_x(0), kAnswerY) + at(850, "press 0x10") +
                click(1000, answer_x(2), kAnswerY) + leave_from(1200)),
            1)
      << out;
  // Running, stopped and back before the start hoop, then running again.
  const size_t first = out.find("clock running, next 1");
  const size_t again = out.find("clock stopped, next 0", first);
  EXPECT_NE(first, std::string::npos) << out;
  EXPECT_NE(again, std::string::npos) << out;
  EXPECT_NE(out.find("running 1, clock running, next 1", again), std::string::npos) << out;
  FlightRecord f{};
  int pref28 = -1;
  ASSERT_TRUE(last_hoop_run(f, pref28)) << out;
  EXPECT_STREQ(f.comment, "Novice Hook: 0 finished runs in 2 runs. No run finished.");
}

// Another course: the selection panel, a row opens the preview of that
// course, whose fly button starts a new flight on it.
TEST_F(HoopClub, AnotherCourseInTheSummaryFliesTheCourseChosenThroughItsPreview) {
  ASSERT_EQ(run(kToCourse0 + at(400, "press 0x10") + click(550, answer_x(1), kAnswerY) + at(700, "capture selection") +
                click(750, 160, 97) + at(900, "capture preview") + click(950, 56, 313) + at(1400, "press 0x10") +
                click(1550, answer_x(2), kAnswerY) + leave_from(1750)),
            1)
      << out;
  EXPECT_TRUE(says("hoop second 1: course 1, running 1")) << out;
  const PngImage selection = png_read8("selection.png"), preview = png_read8("preview.png");
  ASSERT_EQ(selection.error + preview.error, "");
  EXPECT_GT(ink(selection, 68, 308), 400) << "the table of group 0's courses";
  EXPECT_GT(differs(preview, 6251, 44, 220), 200) << "the course's description";
  FlightRecord f{};
  int pref28 = -1;
  ASSERT_TRUE(last_hoop_run(f, pref28)) << out;
  EXPECT_EQ(f.hoop_course(), 1);
  EXPECT_EQ(pref28, 1);
}

namespace {

// The hoop runs in the log.
int hoop_runs() {
  Datapath none{};
  PilotLog log(&none, "logs/pilot007.log");
  int n = 0;
  for (int i = log.ok() ? log.first_record(LOG_HOOP) : -1; i >= 0; i = log.next_record(i)) n++;
  return n;
}

// From the first run's summary to the selection panel.
const std::string kToSelection = kToCourse0 + at(400, "press 0x10") + click(550, answer_x(1), kAnswerY);

}  // namespace

// In the selection the space bar flies the last course flown at once.
TEST_F(HoopClub, SpaceInTheSelectionFliesTheLastCourseAgain) {
  ASSERT_EQ(run(kToSelection + at(700, "press 0x39") + at(1100, "press 0x10") + click(1250, answer_x(2), kAnswerY) +
                leave_from(1450)),
            1)
      << out;
  EXPECT_EQ(hoop_runs(), 2) << out;
  FlightRecord f{};
  int pref28 = -1;
  ASSERT_TRUE(last_hoop_run(f, pref28)) << out;
  EXPECT_EQ(f.hoop_course(), 0);
  EXPECT_EQ(pref28, 0);
}

// A group tab shows that group's table; scrolling down a line makes the
// first row the group's second course; the preview's back button returns
// to the same table.
TEST_F(HoopClub, AGroupTabAndScrollingChooseTheRowsCourse) {
  ASSERT_EQ(run(kToSelection + at(690, "capture novice") + click(700, 122, 39) + at(840, "capture club") +
                click(850, 124, 323) + at(990, "capture scrolled") + click(1000, 160, 77) + at(1140, "capture preview") +
                click(1150, 160, 313) + at(1290, "capture back") + click(1300, 160, 77) + click(1450, 56, 313) +
                at(1900, "press 0x10") + click(2050, answer_x(2), kAnswerY) + leave_from(2250)),
            1)
      << out;
  const PngImage novice = png_read8("novice.png"), club = png_read8("club.png"), scrolled = png_read8("scrolled.png"),
                 back = png_read8("back.png");
  ASSERT_EQ(novice.error + club.error + scrolled.error + back.error, "");
  int changed = 0, moved = 0, same = 0;
  for (int y = 68; y < 308; y++)
    for (int x = 0; x < novice.w; x++) {
      changed += novice.at(x, y) != club.at(x, y);
      moved += club.at(x, y) != scrolled.at(x, y);
      same += scrolled.at(x, y) == back.at(x, y);
    }
  EXPECT_GT(changed, 200) << "another group's table";
  EXPECT_GT(moved, 200) << "the table a line on";
  // The preview's back button: the selection again at its group and line.
  EXPECT_GT(same, 240 * novice.w - 1200) << "the same table back from the preview (the pointer aside)";
  EXPECT_TRUE(says("course 65, running 1")) << out;
  FlightRecord f{};
  int pref28 = -1;
  ASSERT_TRUE(last_hoop_run(f, pref28)) << out;
  EXPECT_EQ(f.hoop_course(), 65);
  EXPECT_EQ(pref28, 256 + 1);
}

// The summary's options: the ghost turned off is preference 24 and the run
// flown again has none; another aircraft makes flying again a new flight
// in it.
TEST_F(HoopClub, TheSummarysGhostAndAircraftOptions) {
  constexpr int kGhostX = 80, kPlaneX = 240, kOptionY = 351;
  ASSERT_EQ(run(kToCourse0 + at(400, "press 0x10") + click(550, kGhostX, kOptionY) +
                click(600, answer_x(0), kAnswerY) + at(1000, "press 0x10") + click(1150, kPlaneX, kOptionY) +
                click(1200, answer_x(0), kAnswerY) + at(1700, "press 0x10") + click(1850, answer_x(2), kAnswerY) +
                leave_from(2050)),
            1)
      << out;
  const size_t again = out.find("clock stopped, next 0");
  ASSERT_NE(again, std::string::npos) << out;
  EXPECT_NE(out.find("clock running, next 1, ghost 0 at -1", again), std::string::npos) << "no ghost\n" << out;
  EXPECT_EQ(hoop_runs(), 2) << "the aircraft's change made a new flight\n" << out;
  FlightRecord f{};
  int pref28 = -1;
  ASSERT_TRUE(last_hoop_run(f, pref28)) << out;
  EXPECT_EQ(f.aircraft, 1);
  Datapath none{};
  PilotLog log(&none, "logs/pilot007.log");
  PilotLogEntry e;
  const int p = log.first_record(LOG_PREFERENCES);
  ASSERT_TRUE(p >= 0 && log.read_entry(e, p));
  EXPECT_EQ(prefs_of(e).pref[24], 0);
}

// Leaving the selection that the summary opened leaves the flight: one run
// in the log and the game goes on in the clubhouse.
TEST_F(HoopClub, LeavingTheSelectionFromTheSummaryLeavesTheFlight) {
  ASSERT_EQ(run(kToSelection + click(700, answer_x(2), kAnswerY) + at(900, "capture clubhouse") + leave_from(950)), 1)
      << out;
  EXPECT_TRUE(says("Thanks for playing")) << out;
  EXPECT_EQ(hoop_runs(), 1) << out;
  const PngImage club = png_read8("clubhouse.png");
  ASSERT_EQ(club.error, "");
  EXPECT_GT(differs(club, 6250, 0, 400), 100000) << "the summary panel left";
}

namespace {

bool xvfb_installed() { return system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// Pixels of the panels' ink in the rows y0..y1 of a 320 x 400 screen
// stretched to the capture's height.
int stretched_ink(const PngImage& p, int y0, int y1) { return ink(p, y0 * p.h / 400, y1 * p.h / 400); }

}  // namespace

// The same run on a virtual display, whose captures are the window's: the
// flight unstretched, the panels stretched from 400 rows to its 480.
TEST_F(HoopClub, Course0FromTheAircraftPanelUnderXvfb) {
  if (!xvfb_installed()) GTEST_SKIP() << "xvfb-run is not installed";
  ASSERT_EQ(run(kToCourse0 + at(600, "capture timing") + at(700, "capture later") + at(1000, "press 0x10") +
                    at(1150, "capture summary") + click(1200, answer_x(2), kAnswerY) + at(1400, "capture clubhouse") +
                    leave_from(1450),
                true),
            1)
      << out;
  EXPECT_TRUE(says("Thanks for playing")) << out;
  EXPECT_FALSE(says("running without a window")) << out;
  EXPECT_TRUE(says("hoop second 1: course 0, running 1, clock running, next 1")) << out;
  const PngImage timing = png_read8("timing.png"), later = png_read8("later.png"), summary = png_read8("summary.png"),
                 club = png_read8("clubhouse.png");
  ASSERT_EQ(timing.error + later.error + summary.error + club.error, "");
  // The running time in the window's top right, moving on.
  ASSERT_EQ(timing.w, 640);
  int text = 0, changed = 0;
  for (int y = 0; y < 20; y++)
    for (int x = timing.w - 80; x < timing.w; x++) {
      text += timing.at(x, y) == 7;
      changed += timing.at(x, y) != later.at(x, y);
    }
  EXPECT_GT(text, 20);
  EXPECT_GT(changed, 5);
  // The summary in its picture's colours, the places and the result line
  // written on it; then the clubhouse in its own.
  const int f = ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ);
  ASSERT_GE(f, 0);
  uint8_t rgb[768];
  const bool has = grio_compound_palette(6250, rgb);
  ResCloseResFile(f);
  ASSERT_TRUE(has);
  EXPECT_EQ(summary.h, 480);
  EXPECT_EQ(summary.palette, std::vector<uint8_t>(rgb, rgb + 768));
  EXPECT_GT(stretched_ink(summary, 68, 166), 40) << "the places 1 to 5";
  EXPECT_GT(stretched_ink(summary, 188, 206), 40) << "the result line";
  EXPECT_NE(club.palette, summary.palette) << "the summary panel left";
  FlightRecord r{};
  int pref28 = -1;
  ASSERT_TRUE(last_hoop_run(r, pref28)) << out;
  EXPECT_STREQ(r.comment, "Novice Hook: 0 finished runs in 1 run. No run finished.");
  EXPECT_EQ(r.hoop_course(), 0);
}
