// The sample pile's lessons, as a flight finds them in the game folder the
// build writes: the flight's instructor loads the compiled "lessres.res"
// and the titles; the tables are the scripts'; the comment texts and the
// edge arrows are there.
#include <cmath>
#include <cstring>
#include <functional>

#include "flightlesson.h"
#include "grio.h"
#include "movie.h"
#include "qzbytes.h"
#include "instrtab.h"
#include "pilotlog.h"
#include "instr_fixture.h"
#include "lessons.h"
#include "pelorstr.h"

namespace {

class PileLessons : public InstructorTest {
 protected:
  void SetUp() override {
    InstructorTest::SetUp();
    ResAddSearchPath(VELIVAR_GENPILE);
    ResAddSearchPath(VELIVAR_ENGPILE);
    init_strings();
    ASSERT_GE(string_res_file, 0);
  }
};

TEST_F(PileLessons, TheFlightsInstructorLoadsTheCompiledLessons) {
  std::vector<LessonScript> scripts;
  std::string error;
  ASSERT_TRUE(lesson_read_folder(PILE_LESSONS, &scripts, &error)) << error;
  in = std::make_unique<Instructor>(Fixpoint::from_raw(0), view);
  const LessonTables& t = in->lesson->tables;
  for (int id : lesson_table_ids) {
    const std::vector<int32_t> want = lesson_table(scripts, id);
    for (int l = 0; l < LESSONS; l++)
      for (int s = 0; s < (id == 654 || id == 655 ? 1 : LESSON_STEPS); s++) {
        const int32_t w = want[size_t(id == 654 || id == 655 ? l : l * LESSON_STEPS + s)];
        int32_t got = 0;
        switch (id) {
          case 650: got = t.opcode[l][s]; break;
          case 651: got = t.integer[l][s]; break;
          case 652: got = t.fixed[l][s].raw(); break;
          case 653: got = t.byte[l][s]; break;
          case 654: got = t.min_altitude[l]; break;
          case 655: got = t.last_step[l]; break;
          case 657: got = t.weight[l][s].raw(); break;
          default: got = t.segment[l][s]; break;
        }
        ASSERT_EQ(got, w) << id << " lesson " << l << " step " << s;
      }
  }
  for (int l = 0; l < LESSONS; l++) EXPECT_EQ(in->lesson->title[l], scripts[size_t(l)].title);
  // A lesson set on it starts its script.
  in->set_lesson(4);
  in->lesson_title();
  EXPECT_STREQ(in->title, "Inside loop");
}

TEST_F(PileLessons, TheCommentTextsAreThere) {
  Comment_string c;
  for (int r = 0; r < Comment_string::rows; r++)
    for (int k = 0; k < Comment_string::choices; k++) {
      if (!c.fragment[r][k] || k == Comment_string::free_text) continue;
      EXPECT_GT(strlen(c.fragment[r][k]->echo()), 0u) << "row " << r << " choice " << k;
    }
  EXPECT_GT(strlen(c.variable[7]->echo()), 0u);
  EXPECT_GT(strlen(get_temp_string(Instructor::abort_text)), 0u);
}

// Six arrows a video mode, growing with it, the palette item long enough.
TEST_F(PileLessons, TheEdgeArrows) {
  ASSERT_GE(ResOpenResFile("cokres.res", ROM_READ), 0);
  ASSERT_EQ(RefItemCount(Comment_string::arrow_art), 24);
  ASSERT_TRUE(RefLockItem(MKREF(Comment_string::arrow_art, 0)));
  EXPECT_GE(RefItemSize(MKREF(Comment_string::arrow_art, 0)), 768u);
  ResUnlockData(Comment_string::arrow_art);
  int last_w = 0;
  for (int mode = 0; mode < 4; mode++)
    for (int k = 0; k < 6; k++) {
      GrioFrame f;
      ASSERT_TRUE(grio_get_frame(MKREF(Comment_string::arrow_art, unsigned(6 * mode + k)), &f));
      EXPECT_TRUE(f.bm.flags & BMF_TRANS);
      EXPECT_GE(f.bm.w, last_w);
      EXPECT_GT(f.bm.w, 0);
      // Colour 0 around it, the arrow inside.
      EXPECT_EQ(f.bm.bits[0], 0);
      EXPECT_NE(f.bm.bits[size_t(f.bm.h / 2) * f.bm.row + size_t(f.bm.w / 2)], 0) << mode << " " << k;
      if (k == 5) last_w = f.bm.w;
    }
}

// Lesson 2, the level-flight game, flown by the path builder to the targets
// the notepad shows, judged frame by frame at 60 frames a second through
// the flight's instructor: the countdown starts again when a reading leaves
// its tolerance, the attempt scores full marks, and the lesson remark
// reaches the pilot log once.
TEST_F(PileLessons, TheLevelFlightGameIsFlownAndScored) {
  pilot_log();
  int lesson_flight = -1;
  {
    DefaultPilotLog log;
    lesson_flight = log->current_flight();
  }
  auto flight = std::make_unique<FlightLesson>();
  flight->set_lesson(2);
  Instructor& i = flight->instructor;
  ASSERT_EQ(i.experience, -1);
  Lesson& l = *i.lesson;

  const int64_t frame = 65536 / 60;
  int64_t now = 0;
  // Flies the flight from its start for the seconds, calling fn after
  // every frame.
  auto fly = [&](const pathbuild::Flight& f, double seconds, const std::function<void()>& fn) {
    const int64_t from = now;
    for (; now - from <= int64_t(seconds * 65536); now += frame) {
      flight->judge_frame(now, f.frame_at(double(now - from) / 65536, 1.0 / 60), nullptr);
      fn();
    }
  };
  constexpr double kKnots = 0x23B64 / 65536.0, kFeet = 0x347AE / 65536.0;

  // Level at 400 m: high enough; the game begins and draws its targets.
  pathbuild::Start start;
  start.position.z = 400;
  start.heading = 0.3;
  start.speed = 45;
  fly(pathbuild::Flight(start).line(30), 1, [] {});
  ASSERT_EQ(i.state, istate::maneuver);
  ASSERT_EQ(l.step, 1);
  ASSERT_EQ(service_log().note_texts.size(), 1u);
  int airspeed = 0, altitude = 0;
  const std::string& note = service_log().note_texts[0];
  ASSERT_EQ(sscanf(note.c_str(), "Turn through the heading shown\nAirspeed %d knots\nAltitude %d feet", &airspeed,
                   &altitude),
            2)
      << note;
  EXPECT_EQ(airspeed, l.airspeed_target);
  EXPECT_EQ(altitude, l.altitude_target);
  EXPECT_GE(airspeed, 90);
  EXPECT_LE(airspeed, 160);
  EXPECT_GE(altitude, 1000);
  EXPECT_LE(altitude, 2000);
  EXPECT_EQ(i.comments.choice[0], 3);  // not there yet

  // To the targets: the heading change the game drew, the altitude and
  // the airspeed on the notepad.
  pathbuild::Start there = start;
  there.heading = start.heading + l.heading_target * M_PI / 180;
  there.position.z = altitude / kFeet;
  there.speed = airspeed / kKnots;
  pathbuild::Start fast = there;
  fast.speed = (airspeed + 25) / kKnots;
  const std::string title = l.title[2];

  fly(pathbuild::Flight(there).line(30), 5, [] {});
  EXPECT_EQ(l.step, 1);
  // The seconds to go: ten, counting one more than have passed.
  EXPECT_EQ(i.comments.choice[0], Comment_string::free_text);
  EXPECT_STREQ(i.comments.fragment[0][Comment_string::free_text]->echo_last(), "Hold it: 4 seconds to go");
  // Too fast for a second: the count starts again.
  fly(pathbuild::Flight(fast).line(30), 1, [&] { EXPECT_EQ(l.step, 1); });
  EXPECT_EQ(i.comments.choice[0], 3);
  EXPECT_EQ(i.comments.choice[4], Comment_string::free_text);
  const int64_t back = now;
  int64_t held = -1;
  fly(pathbuild::Flight(there).line(30), 12, [&] {
    if (held < 0 && l.step == 2) held = now - back;
  });
  ASSERT_GE(held, 0);
  EXPECT_GT(held, int64_t(8.9 * 65536));
  EXPECT_LT(held, int64_t(9.2 * 65536));
  // The finish shows for 5 s with full marks; then the next attempt.
  EXPECT_EQ(i.maneuver_score, 100);
  EXPECT_EQ(i.maneuver_count, 1);
  EXPECT_EQ(i.lesson_score, 100);
  EXPECT_EQ(i.experience, 0);
  fly(pathbuild::Flight(there).line(30), 4, [] {});
  EXPECT_EQ(i.state, istate::maneuver);
  EXPECT_EQ(l.step, 1);  // a new game, with new targets
  EXPECT_EQ(i.last_maneuver_score, 100);
  EXPECT_EQ(i.offer, 0);
  EXPECT_EQ(service_log().note_texts.size(), 2u);
  EXPECT_TRUE(service_log().speeches.empty());

  // The flight's end, then the instructor's: the remark once.
  flight->end_lesson_comment();
  flight.reset();
  DefaultPilotLog log;
  PilotLogEntry e;
  ASSERT_TRUE(log->read_entry(e, lesson_flight));
  const std::string remark = flight_of(e).comment;
  EXPECT_EQ(remark.find(title), 0u) << remark;
  EXPECT_EQ(remark.find(title, 1), std::string::npos) << remark;
  EXPECT_NE(remark.find("10.0"), std::string::npos) << remark;
  EXPECT_NE(remark.find(" 1 attempt"), std::string::npos) << remark;
  EXPECT_EQ(flight_of(e).lesson(), 2);
  int i128 = log->first_record(LOG_EXPERIENCE);
  ASSERT_GE(i128, 0);
  log->read_entry(e, i128);
  EXPECT_EQ(int16_t(experience_of(e, 2)), 79);  // a novice's full marks: a student
}

// The fixed speeches are in the string file beside their texts: audio-only
// movies at 11,025 Hz, stored whole (the pile speaks them when espeak-ng is
// there).
TEST_F(PileLessons, TheFixedSpeechesAreThere) {
  if (!ResInUse(speech::suggest_demo) && system("espeak-ng --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the pile was made without espeak-ng";
  const uint16_t ids[] = {speech::suggest_demo, speech::end_offer, speech::abort, speech::crash,
                          speech::special_date, speech::level_reminder, speech::climb_reminder + 2,
                          speech::dive_reminder, 9126, 9170};
  for (uint16_t id : ids) {
    ASSERT_TRUE(ResInUse(id)) << id;
    EXPECT_EQ(ResFlags(id) & (RDF_LZW | RDF_COMPOUND), 0) << id;
    const uint8_t* m = static_cast<const uint8_t*>(ResLockData(id));
    ASSERT_TRUE(m) << id;
    EXPECT_EQ(memcmp(m, "MOVI", 4), 0) << id;
    EXPECT_EQ(GetLE32(m + 36), MOVIE_RATE_11K) << id;
    EXPECT_GT(ResSize(id), 1024u + 4096u) << id;  // more than a header and a chunk
    ResUnlockData(id);
  }
}

}  // namespace
