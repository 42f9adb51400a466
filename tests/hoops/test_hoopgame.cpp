// A hoop course flown in the game, headless on location 3's small
// catalogue: the aircraft starts where the course puts it and, flown
// straight, passes the start hoop (the clock starts and shows); the ghost
// flies beside it; the end-flight key stops the run and the flight ends;
// the log holds the run's entry and preference 28 the course.
#include <sys/wait.h>

#include <cstdio>

#include "logrec.h"
#include "pilotlog.h"
#include "png_read.h"
#include "gametest.h"

namespace {

const std::string kPile = " pile_path=" VELIVAR_GENPILE " lang_path=" VELIVAR_ENGPILE;

class HoopGame : public GameTest {
 protected:
  std::string out;
  int run(int course, const std::string& script) {
    write_file("gshell.ini", "[DebugOptions]\nDisableSound=1\n");
    write_file("input.txt", script);
    const std::string cmd = "HOOP_COURSE=" + std::to_string(course) +
                            " VELIVAR_VIDEO=headless VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. VELIVAR_FRAME_MS=50 "
                            "SDL_AUDIODRIVER=dummy timeout 120 " HOOPS_EXE
                            " fbo_movie_played=0 logfile=7 plane=0 where=3" +
                            kPile + " >out.txt 2>&1";
    const int status = system(cmd.c_str());
    out = read_file("out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool says(const std::string& s) const { return out.find(s) != std::string::npos; }
  // The ghost's distance at second s of the run, -1 when hidden or unsaid.
  double ghost_at(int s) const {
    const std::string key = "hoop second " + std::to_string(s) + ":";
    const size_t at = out.find(key);
    if (at == std::string::npos) return -1;
    int shown = 0;
    double d = -1;
    const size_t g = out.find("ghost ", at);
    if (g == std::string::npos || std::sscanf(out.c_str() + g, "ghost %d at %lf", &shown, &d) != 2) return -1;
    return shown ? d : -1;
  }
};

std::string leave_from(int frame) {
  std::string s;
  for (int k = 0; k < 12; k++)
    s += std::to_string(frame + 40 * k) + " press 0x39\n" + std::to_string(frame + 40 * k + 1) + " press 0x10\n";
  return s;
}

// The log's last hoop-run entry, and preference 28.
bool last_hoop_run(FlightRecord& f, int& pref28) {
  Datapath none{};
  PilotLog log(&none, "logs/pilot007.log");
  if (!log.ok()) return false;
  int last = -1;
  for (int i = log.first_record(LOG_HOOP); i >= 0; i = log.next_record(i)) last = i;
  PilotLogEntry e;
  if (last < 0 || !log.read_entry(e, last)) return false;
  f = flight_of(e);
  const int p = log.first_record(LOG_PREFERENCES);
  if (p < 0 || !log.read_entry(e, p)) return false;
  pref28 = prefs_of(e).pref[28];
  return true;
}

}  // namespace

TEST_F(HoopGame, Course0IsFlownPastItsStartHoopBesideItsGhostAndStopped) {
  ASSERT_EQ(run(0, "40 capture timing\n60 capture later\n70 press 0x3B\n150 capture ghost\n170 press 0x10\n" +
                       leave_from(200)),
            1)
      << out;
  EXPECT_TRUE(says("Thanks for playing")) << out;
  // The start hoop is passed at once and the clock runs.
  EXPECT_TRUE(says("hoop second 1: running 1, clock running, start hoop 32, next 1")) << out;
  // The ghost beside the aircraft, within 60 m, in the first seconds.
  int beside = 0;
  for (int s = 1; s <= 6; s++) {
    const double d = ghost_at(s);
    EXPECT_GE(d, 0) << "second " << s << "\n" << out;
    if (d >= 0 && d < 60) beside++;
  }
  EXPECT_GE(beside, 4) << out;
  // The running time in the main window's top right, colour 7, and it
  // moves on.
  const PngImage timing = png_read8("timing.png"), later = png_read8("later.png"), ghost = png_read8("ghost.png");
  ASSERT_EQ(timing.error + later.error + ghost.error, "");
  int text = 0, changed = 0;
  for (int y = 0; y < 20; y++)
    for (int x = timing.w - 80; x < timing.w; x++) {
      text += timing.at(x, y) == 7;
      changed += timing.at(x, y) != later.at(x, y);
    }
  EXPECT_GT(text, 20);
  EXPECT_GT(changed, 5);
  // Stopped by the end-flight key, the run ends the flight: the summary
  // panel is left with the game, and no second flies.
  EXPECT_FALSE(says("hoop second 9:")) << out;
  FlightRecord f{};
  int pref28 = -1;
  ASSERT_TRUE(last_hoop_run(f, pref28));
  EXPECT_STREQ(f.comment, "Novice Hook: 0 finished runs in 1 run. No run finished.");
  EXPECT_EQ(f.hoop_course(), 0);
  EXPECT_EQ(pref28, 0);
}

TEST_F(HoopGame, TheLogEntryAndPreference28NameTheCourseFlown) {
  ASSERT_EQ(run(65, "40 press 0x10\n" + leave_from(80)), 1) << out;
  FlightRecord f{};
  int pref28 = -1;
  ASSERT_TRUE(last_hoop_run(f, pref28)) << out;
  EXPECT_STREQ(f.comment, "Club Serpentine: 0 finished runs in 1 run. No run finished.");
  EXPECT_EQ(f.hoop_course(), 65);
  EXPECT_EQ(f.aircraft, 0);
  EXPECT_EQ(pref28, 1 * 256 + 1);
}
