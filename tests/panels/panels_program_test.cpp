// The game run headless on the sample pile through the aircraft panel: p
// opens the middle stand's (stand 6, the Pitts), scripted clicks take each
// route from it, and the pilot's log or the captures show where each went.
// The panel is 320 x 400 in a window of 640 x 480: a script's pointer
// position (x, y) is the screen's (x / 2, y x 5 / 6).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gametest.h"
#include "gndskulart.h"
#include "grio.h"
#include "logrec.h"
#include "pilotlog.h"
#include "pileshots.h"
#include "png_read.h"
#include "qzbytes.h"
#include "res.h"

namespace {

const std::string kPile = " pile_path=" VELIVAR_GENPILE " lang_path=" VELIVAR_ENGPILE;
// A fresh game folder's first visit plays the guided tour; these runs skip it.
const std::string kNoTour = " fbo_movie_played=0";

struct Route : GameTest {
  std::string out;
  int run(const std::string& script) {
    write_file("input.txt", script);
    const std::string cmd = std::string("VELIVAR_VIDEO=headless VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. ") +
                            "VELIVAR_FRAME_MS=10 SDL_AUDIODRIVER=dummy timeout 120 " PELOR_EXE + kPile +
                            kNoTour + " >out.txt 2>&1";
    const int status = system(cmd.c_str());
    out = read_file("out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The last flight of the type in the saved log.
  bool last_flight(int type, FlightRecord* f) {
    PilotLog log(&pelorDatapath, "logs/pilot000.log");
    const int i = log.last_record(type);
    PilotLogEntry e;
    if (i < 0 || !log.read_entry(e, i)) return false;
    *f = flight_of(e);
    return true;
  }
};

// Script lines.
std::string at(int frame, const std::string& what) { return std::to_string(frame) + " " + what + "\n"; }
// The pointer to the screen's (x, y) and a click there; a double click.
std::string click(int frame, int x, int y) {
  return at(frame, "move " + std::to_string(2 * x) + " " + std::to_string((6 * y + 4) / 5)) +
         at(frame + 2, "button left down") + at(frame + 3, "button left up");
}
std::string double_click(int frame, int x, int y) {
  return click(frame, x, y) + at(frame + 5, "button left down") + at(frame + 6, "button left up");
}
// The banner, the stand's panel, and a key that closes its help page (shown
// the first time; the key does nothing on the panel).
const std::string kToPanel = at(5, "press 0x39") + at(20, "press 0x19") + at(25, "press 0x58");
// Space and q every 40 frames from then on: out of a flight and the
// logbook page after it, out of the clubhouse, through the farewells.
std::string leave_from(int frame) {
  std::string s;
  for (int k = 0; k < 20; k++) s += at(frame + 40 * k, "press 0x39") + at(frame + 40 * k + 1, "press 0x10");
  return s;
}

// A click acts with the toolkit's click notice, some frames after it: a
// step of the script waits this long.
constexpr int kStep = 100;

// Where the panel's buttons are.
constexpr int kFlyX = 50, kFlyY = 313, kTakeOffX = 206;
int thumbnail_x(int a) { return 36 + 62 * a; }
constexpr int kThumbnailY = 347;
int page_x(int k) { return 36 + 62 * k; }
constexpr int kPageY = 380;
int row_y(int k) { return 191 + 12 * k; }
constexpr int kBackY = 389;

// Whether a capture shows item 0 of the pile's picture in rows y0..y1.
bool shows(const PngImage& shot, const char* file, Id id, int y0, int y1) {
  return shows_pile_picture(shot, VELIVAR_GENPILE, file, id, y0, y1);
}

TEST_F(Route, FlyStartsTheStandsAircraftInTheAir) {
  ASSERT_EQ(run(kToPanel + at(40, "capture panel") + click(50, kFlyX, kFlyY) + at(50 + 3 * kStep, "capture flying") +
                leave_from(60 + 3 * kStep)),
            1)
      << out;
  FlightRecord f{};
  ASSERT_TRUE(last_flight(2, &f)) << out;
  EXPECT_EQ(f.aircraft, 2);
  const PngImage panel = png_read8("panel.png"), flying = png_read8("flying.png");
  ASSERT_EQ(panel.error + flying.error, "");
  EXPECT_TRUE(shows(panel, "panel4.res", 1103, 0, 296)) << "the Pitts' picture and sheet";
  EXPECT_LT(grey_at_the_bottom_of_the_world(flying), flying.w / 10) << "aloft";
}

TEST_F(Route, TakeOffStartsOnTheRunwayAndTheGlidersIsTheAerotow) {
  for (const int glider : {0, 1}) {
    SCOPED_TRACE(glider);
    std::string s = kToPanel;
    int frame = 40;
    if (glider) {
      s += click(frame, thumbnail_x(4), kThumbnailY) + at(frame + kStep, "capture glider");
      frame += kStep + 10;
    }
    s += click(frame, kTakeOffX, kFlyY) + at(frame + 3 * kStep, "capture ground") + leave_from(frame + 3 * kStep + 10);
    ASSERT_EQ(run(s), 1) << out;
    EXPECT_FALSE(out.find("No tow-plane tape") != std::string::npos) << out;
    FlightRecord f{};
    ASSERT_TRUE(last_flight(2, &f)) << out;
    EXPECT_EQ(f.aircraft, glider ? 4 : 2);
    const PngImage ground = png_read8("ground.png");
    ASSERT_EQ(ground.error, "");
    EXPECT_GT(grey_at_the_bottom_of_the_world(ground), ground.w / 2) << "on the runway";
    if (glider) {
      const PngImage page = png_read8("glider.png");
      ASSERT_EQ(page.error, "");
      EXPECT_TRUE(shows(page, "panel4.res", 1105, 0, 296)) << "the glider's panel";
    }
  }
}

TEST_F(Route, EachAircraftsPanelByItsThumbnailAndADoubleClickFliesIt) {
  std::string s = kToPanel;
  for (int a = 0; a < 5; a++)
    s += click(40 + kStep * a, thumbnail_x(a), kThumbnailY) + at(40 + kStep * (a + 1) - 5, "capture a" + std::to_string(a));
  const int fly = 40 + 5 * kStep;
  s += double_click(fly, thumbnail_x(1), kThumbnailY) + at(fly + 2 * kStep, "capture flying") + leave_from(fly + 2 * kStep + 10);
  ASSERT_EQ(run(s), 1) << out;
  for (int a = 0; a < 5; a++) {
    SCOPED_TRACE(a);
    const PngImage p = png_read8(("a" + std::to_string(a) + ".png").c_str());
    ASSERT_EQ(p.error, "");
    EXPECT_TRUE(shows(p, "panel4.res", Id(1101 + a), 0, 296));
  }
  FlightRecord f{};
  ASSERT_TRUE(last_flight(2, &f)) << out;
  EXPECT_EQ(f.aircraft, 1);
}

// Lesson 4 from the first page of lessons: ground school, its movie's
// first two slides by themselves three seconds apart, then its fly button:
// the lesson's loading picture waits for a key before the lesson flies.
TEST_F(Route, ALessonClickOpensGroundSchoolAndItsFlyButtonFliesTheLesson) {
  constexpr int kLesson = 4;
  // The page, the lesson (ground school opens with the first slide, the
  // second three seconds later), the fly button; a key for the loading
  // picture's wait is pressed again and again meanwhile, as the frames
  // stop while it waits.
  constexpr int kSchool = 40 + 2 * kStep, kFly = kSchool + 4 * kStep, kLoaded = kFly + 2 * kStep;
  std::string s = kToPanel + click(40, page_x(0), kPageY) + click(40 + kStep, 160, row_y(kLesson)) +
                  at(kSchool + 20, "capture first") + at(kFly - 10, "capture school") + click(kFly, 238, 361);
  for (int f = kFly + 10; f < kLoaded; f++) s += at(f, "capture c" + std::to_string(f)) + (f % 3 ? "" : at(f, "press 0x02"));
  s += leave_from(kLoaded + kStep);
  ASSERT_EQ(run(s), 1) << out;
  FlightRecord f{};
  ASSERT_TRUE(last_flight(1, &f)) << out;
  EXPECT_EQ(f.lesson(), kLesson);
  const PngImage first = png_read8("first.png"), school = png_read8("school.png");
  ASSERT_EQ(first.error + school.error, "");
  for (const auto& [shot, slide] : {std::pair{&first, 0}, std::pair{&school, 1}}) {
    SCOPED_TRACE(slide);
    const std::vector<uint8_t> want = gndskul_slide(PILE_FONT_DIR, kLesson, slide);
    int differ = 0;
    for (int y = 0; y < GNDSKUL_MOVIE_H; y++)
      for (int x = 0; x < GNDSKUL_MOVIE_W; x++) differ += shot->at(2 * x, y) != want[size_t(y) * GNDSKUL_MOVIE_W + x];
    EXPECT_EQ(differ, 0) << "the pointer is on the fly button, below the movie";
    EXPECT_EQ(shot->palette, gndskul_palette());
  }
  // One of the loading frames shows the lesson's card as stored, under the
  // loading message's line.
  EXPECT_GT(lesson_card_frames(VELIVAR_GENPILE, kLesson, "c", kFly + 10, kLoaded), 0);
}
// A double click on a lesson flies it without ground school.
TEST_F(Route, ADoubleClickOnALessonFliesIt) {
  constexpr int kLesson = 7;
  ASSERT_EQ(run(kToPanel + click(40, page_x(0), kPageY) + double_click(40 + kStep, 160, row_y(kLesson)) +
                at(40 + 3 * kStep, "capture flying") + leave_from(50 + 3 * kStep)),
            1)
      << out;
  FlightRecord f{};
  ASSERT_TRUE(last_flight(1, &f)) << out;
  EXPECT_EQ(f.lesson(), kLesson);
  const PngImage flying = png_read8("flying.png");
  ASSERT_EQ(flying.error, "");
  EXPECT_EQ(flying.h, 480) << "in the flight's screen";
}

TEST_F(Route, APlaceWalksThereAndEscAndBackReturn) {
  // Esc from the panel; again, then a page and its back; the places page
  // and location 5.
  const int to_hoops = 90, back = to_hoops + kStep, places = back + kStep, place = places + kStep;
  const std::string s = kToPanel + at(40, "press 0x01") + at(70, "capture clubhouse") + at(80, "press 0x19") +
                        click(to_hoops, page_x(4), kPageY) + at(back - 5, "capture hoops") + click(back, 160, kBackY) +
                        at(places - 5, "capture own") + click(places, page_x(3), kPageY) + click(place, 160, row_y(5)) +
                        at(place + kStep, "capture walked") + leave_from(place + kStep + 10);
  ASSERT_EQ(run(s), 1) << out;
  const PngImage club = png_read8("clubhouse.png"), hoops = png_read8("hoops.png"), own = png_read8("own.png"),
                 walked = png_read8("walked.png");
  ASSERT_EQ(club.error + hoops.error + own.error + walked.error, "");
  EXPECT_FALSE(shows(club, "panel4.res", 1103, 0, 296)) << "the clubhouse, not the panel";
  EXPECT_EQ(club.h, 400);
  EXPECT_TRUE(shows(hoops, "panel4.res", 1103, 0, 170)) << "the picture above the page's list";
  EXPECT_FALSE(shows(hoops, "panel4.res", 1103, 170, 296)) << "the list over the sheet";
  EXPECT_TRUE(shows(own, "panel4.res", 1103, 0, 296)) << "back on the aircraft's own page";
  // The banner of the second visit is location 5's.
  ASSERT_EQ(walked.w, 640);
  const int fd = ResOpenResFile(VELIVAR_GENPILE "/scrnres.res", ROM_READ);
  ASSERT_GE(fd, 0);
  GrioFrame pic;
  ASSERT_TRUE(grio_get_frame(MKREF(1501 + 5, 0), &pic));
  int differ = 0;
  for (int y = 0; y < pic.bm.h; y++)
    for (int x = 0; x < pic.bm.w; x++) differ += pic.bm.bits[y * pic.bm.row + x] != walked.at(pic.x + x, pic.y + y);
  EXPECT_EQ(differ, 0);
  ResCloseResFile(fd);
}

// Row 5 of the hoop courses (group 2's second): a hoop run is logged. The
// course it flew is the hoop courses' to log.
TEST_F(Route, AHoopCourseFliesAHoopRun) {
  ASSERT_EQ(run(kToPanel + click(40, page_x(4), kPageY) + click(40 + kStep, 160, row_y(5)) + leave_from(40 + 4 * kStep)), 1)
      << out;
  FlightRecord f{};
  EXPECT_TRUE(last_flight(3, &f)) << out;
  EXPECT_FALSE(last_flight(2, &f)) << "no free flight";
}

// Every page's buttons lie on its 320 x 400 screen.
TEST_F(Route, EveryButtonRectangleLiesOnTheScreen) {
  struct File {
    const char* name;
    std::vector<Id> pages;
  } files[] = {{"panel4.res", {1106, 1120, 1126, 1132, 1138, 1144}}, {"grschool.res", {1112}}};
  for (const File& file : files) {
    const int fd = ResOpenResFile((std::string(VELIVAR_GENPILE) + "/" + file.name).c_str(), ROM_READ);
    ASSERT_GE(fd, 0) << file.name;
    for (const Id b : file.pages) {
      SCOPED_TRACE(b);
      const int n = RefItemCount(Id(b + 3));
      ASSERT_GT(n, 0);
      EXPECT_EQ(RefItemCount(Id(b + 1)), n);
      EXPECT_EQ(RefItemCount(Id(b + 2)), n);
      EXPECT_EQ(ResSize(Id(b + 5)), 4u * uint32_t(n)) << "an action a button";
      for (int i = 0; i < n; i++) {
        const uint8_t* r = static_cast<const uint8_t*>(RefLockItem(MKREF(Id(b + 3), unsigned(i))));
        ASSERT_TRUE(r);
        const int l = GetLE16s(r), t = GetLE16s(r + 2), rr = GetLE16s(r + 4), bb = GetLE16s(r + 6);
        EXPECT_TRUE(l >= 0 && t >= 0 && rr <= 320 && bb <= 400 && l < rr && t < bb) << i;
        ResUnlockData(Id(b + 3));
      }
    }
    ResCloseResFile(fd);
  }
}

}  // namespace
