// Damaged copies of the sample pile's "lessres.res": cut at several
// lengths, its directory's offset and count past the end, a table's size
// or kind changed, and table values at their extremes. The flight's
// instructor either refuses the file with a fatal error naming it, or reads
// it as stored and then flies every lesson as a flight judges it (the
// instructor commenting), and teaches and demonstrates each script for a
// few hundred judging steps over a varied flight, without fault, each
// script's step inside its table while the script goes on.
#include <climits>
#include <functional>

#include "flightlesson.h"
#include "instr_fixture.h"
#include "pelorstr.h"
#include "resbytes.h"

namespace {

const std::string kLessons = std::string(VELIVAR_GENPILE) + "/lessres.res";

// Table id's value at lesson l, step s (s ignored in the per-lesson tables).
size_t value_at(const ResBytes& f, int id, int l, int s) {
  const bool per_lesson = id == lessres::min_altitude || id == lessres::last_step;
  return f.body(id) + 4 * size_t(per_lesson ? l : l * LESSON_STEPS + s);
}

struct Damage {
  const char* what;
  std::function<void(ResBytes&)> damage;
  const char* refusal;  // the fatal message's text; null when read
};

class DamagedPileLessons : public InstructorTest {
 protected:
  void SetUp() override {
    InstructorTest::SetUp();
    ResAddSearchPath(VELIVAR_ENGPILE);
    init_strings();
    ASSERT_GE(string_res_file, 0);
  }

  static std::vector<JudgeFrame> flight() {
    pathbuild::Flight f;
    f.line(3).loop(120).line(2).roll(2.0, 6.3).line(2).level_turn(300, 3.1).spin(6).line(2);
    return f.frames(pathbuild::Sampling{});
  }

  // Each lesson as a flight judges it for 150 frames of 0.1 s.
  static void fly_every_lesson() {
    const std::vector<JudgeFrame> frames = flight();
    FlightLesson f;
    int64_t now = 0;
    for (int l = 0; l < LESSONS; l++) {
      f.set_lesson(l);
      for (int k = 0; k < 150; k++) {
        now += 6554;
        f.judge_frame(now, frames[size_t(k) % frames.size()], nullptr);
        for (int r = 0; r < Comment_string::rows; r++) {
          ASSERT_GE(f.instructor.comments.choice[r], -1);
          ASSERT_LT(f.instructor.comments.choice[r], Comment_string::choices);
        }
      }
    }
  }

  // Each lesson taught for 200 judging steps and demonstrated for 100.
  void teach_every_lesson() {
    const std::vector<JudgeFrame> frames = flight();
    Fixpoint t = Fixpoint::from_raw(0);
    for (int l = 0; l < LESSONS; l++) {
      for (bool shown : {false, true}) {
        in->set_lesson(l);
        if (shown) in->set_part(13, t);
        for (int k = 0; k < (shown ? 100 : 200); k++) {
          t += D(0.1);
          in->update_time(t);
          feed(frames[size_t(k) % frames.size()]);
          in->think();
          const int on = shown ? in->lesson->demo() : in->lesson->teach();
          ASSERT_TRUE(on == 0 || on == 1);
          if (on) {
            ASSERT_GE(in->lesson->step, 0) << l;
            ASSERT_LT(in->lesson->step, LESSON_STEPS) << l;
          }
          for (int r = 0; r < Comment_string::rows; r++) {
            ASSERT_GE(in->comments.choice[r], -1);
            ASSERT_LT(in->comments.choice[r], Comment_string::choices);
          }
        }
      }
    }
  }
};

TEST_F(DamagedPileLessons, EachIsRefusedNamingTheFileOrTaughtSoundly) {
  const ResBytes good = ResBytes::read(kLessons);
  ASSERT_EQ(good.count(), 8);
  const char* const cant_open = "ERROR: Can't open lessres.res\n";
  const Damage table[] = {
      {"cut to nothing", [](ResBytes& f) { f.b.clear(); }, cant_open},
      {"cut inside the header", [](ResBytes& f) { f.b.resize(100); }, cant_open},
      {"cut inside table 652", [](ResBytes& f) { f.b.resize(f.body(652) + 4000); }, cant_open},
      {"the last byte missing", [](ResBytes& f) { f.b.pop_back(); }, cant_open},
      {"the directory past the end", [](ResBytes& f) { f.put32(124, uint32_t(f.b.size())); }, cant_open},
      {"the directory's count past the end", [](ResBytes& f) { f.put16(f.directory(), 0xFFFF); }, cant_open},
      {"table 650 four bytes short",
       [](ResBytes& f) { f.put32(f.entry(650) + 2, lessres::step_table_bytes - 4); },
       "ERROR: lessres.res: table 650 is 8956 bytes, not 8960\n"},
      {"table 657 renumbered away", [](ResBytes& f) { f.put16(f.entry(657), 700); },
       "ERROR: lessres.res: table 657 is 0 bytes, not 8960\n"},
      {"table 654 marked compound",
       [](ResBytes& f) { f.b[f.entry(654) + 5] |= 0x02; },
       "ERROR: lessres.res: table 654 is 0 bytes, not 140\n"},
      {"every last step at its most",
       [](ResBytes& f) {
         for (int l = 0; l < LESSONS; l++) f.put32(value_at(f, 655, l, 0), INT_MAX);
       },
       nullptr},
      {"last steps negative",
       [](ResBytes& f) {
         for (int l = 0; l < LESSONS; l++) f.put32(value_at(f, 655, l, 0), l & 1 ? -1 : INT_MIN);
       },
       nullptr},
      {"opcodes past the last",
       [](ResBytes& f) {
         for (int l = 0; l < LESSONS; l++)
           for (int s = 0; s < LESSON_STEPS; s++) f.put32(value_at(f, 650, l, s), s & 1 ? 0x7F : 0xFFFFFF80);
       },
       nullptr},
      {"scripts that only step back",
       [](ResBytes& f) {
         for (int l = 0; l < LESSONS; l++)
           for (int s = 0; s < LESSON_STEPS; s++) f.put32(value_at(f, 650, l, s), OP_BACK);
       },
       nullptr},
      {"scripts of every opcode",
       [](ResBytes& f) {
         for (int l = 0; l < LESSONS; l++) {
           f.put32(value_at(f, 655, l, 0), LESSON_STEPS - 1);
           for (int s = 0; s < LESSON_STEPS; s++) f.put32(value_at(f, 650, l, s), (l + s) % OP_COUNT);
         }
       },
       nullptr},
      {"parameters, waits, bytes and heights at their extremes",
       [](ResBytes& f) {
         for (int l = 0; l < LESSONS; l++) {
           f.put32(value_at(f, 654, l, 0), l & 1 ? INT_MAX : INT_MIN);
           for (int s = 0; s < LESSON_STEPS; s++)
             for (int id : {651, 652, 653, 657, 658}) f.put32(value_at(f, id, l, s), (l + s) & 1 ? INT_MAX : INT_MIN);
         }
       },
       nullptr},
  };
  for (const Damage& c : table) {
    SCOPED_TRACE(c.what);
    ResBytes bad = good;
    c.damage(bad);
    bad.write("lessres.res");
    const std::string fatal = fatal_message([&] { in = std::make_unique<Instructor>(Fixpoint::from_raw(0), view); });
    if (c.refusal) {
      EXPECT_EQ(fatal, c.refusal);
      EXPECT_FALSE(in);
      continue;
    }
    ASSERT_EQ(fatal, "");
    ASSERT_TRUE(in);
    // Read as stored.
    const LessonTables& t = in->lesson->tables;
    for (int l = 0; l < LESSONS; l++) {
      EXPECT_EQ(t.last_step[l], int32_t(bad.get32(value_at(bad, 655, l, 0))));
      EXPECT_EQ(t.min_altitude[l], int32_t(bad.get32(value_at(bad, 654, l, 0))));
      EXPECT_EQ(t.opcode[l][7], static_cast<signed char>(bad.get32(value_at(bad, 650, l, 7)) & 0xFF));
      EXPECT_EQ(t.fixed[l][9].raw(), int32_t(bad.get32(value_at(bad, 652, l, 9))));
    }
    in.reset();
    EXPECT_EQ(fatal_message(fly_every_lesson), "");
    in = std::make_unique<Instructor>(Fixpoint::from_raw(0), view);
    EXPECT_EQ(fatal_message([&] { teach_every_lesson(); }), "");
    in.reset();
    EXPECT_EQ(ResBytes::read("lessres.res").b, bad.b);
  }
}

}  // namespace
