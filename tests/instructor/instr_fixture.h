// The instructor's tests: a scratch game folder, the flight loop's
// services replaced by fakes that write down what they were asked, and an
// instructor over lesson tables made in code whose judge reads the frames
// it is fed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <deque>

#include "gametest.h"
#include "instructor.h"
#include "logrec.h"
#include "prefs.h"
#include "judgeview.h"
#include "pathbuild.h"

inline Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
inline Fixpoint D(double d) { return Fixpoint::from_double(d); }

// What the fakes were asked. Speech is scriptable: a speech started plays
// for talk_length seconds of the time the test sets in now, and a speech
// asked for while one plays is refused, as the game's is; ids in missing
// have no sample (they start, and nothing plays).
struct ServiceLog {
  int notepad_created = 0, trail_restarts = 0, ends = 0, stops = 0, speech_stops = 0;
  std::vector<Ref> notes;
  std::vector<std::string> note_texts;
  std::vector<uint16_t> speeches;
  std::vector<int> arrows;  // the modes enabled, 0 for each disable
  std::vector<int> demos;   // lessons whose tape was loaded
  int demo_plays = 0, incremental_offs = 0;
  bool tape = false;        // a tape plays back
  bool talking = false;     // speech plays, whatever the clock
  bool refuse = false;      // a speech does not start
  bool going = true;        // the flight goes on
  bool notepad_up = false;
  int notepad_width = 0;
  int reference_height = 0;
  double now = 0, talk_length = 0, talking_until = -1;
  std::vector<uint16_t> missing;
};
ServiceLog& service_log();

// Tables of one lesson's script (the others empty), opcodes from step 0.
LessonTables script(int lesson, const std::vector<int>& opcodes, int last_step = -1);

class InstructorTest : public GameTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A flight's instructor at time now over the tables, reading frames fed
  // through feed().
  Instructor& make(const LessonTables& tables, Fixpoint now = Fixpoint::from_raw(0));
  // One judged sample of the frame.
  void feed(const JudgeFrame& f);
  // A frame of straight flight from pathbuild's start.
  static JudgeFrame frame(const pathbuild::Start& start);
  // The judging steps from t to t + seconds, 0.1 s apart, each fed with the
  // frame and followed by fn.
  template <class Fn>
  void run(double from, double seconds, const JudgeFrame& f, Fn fn) {
    for (int i = 0; i <= int(seconds * 10 + 0.5); i++) {
      const Fixpoint now = D(from + 0.1 * i);
      in->update_time(now);
      feed(f);
      fn(now);
    }
  }

  // Judging step k: k x 0.1 s as the cadence counts it (6554 raw).
  static Fixpoint at(int k) { return Fixpoint::from_raw(6554 * k); }
  // One judging step of the state machine at step k: the frame fed, the
  // speech clock set, the instructor's comment.
  void comment_at(int k, const JudgeFrame& f);
  void comment_at(int k) { comment_at(k, frame({})); }

  // The working copy of a pilot log, with a lesson flight under way and,
  // unless entries is 0, that many experience entries holding the scores
  // given by lesson.
  void pilot_log(const std::vector<std::pair<int, int>>& scores = {}, int entries = 1);
  // Lesson l's stored score in experience entry n (its order in the log).
  static int stored(int lesson, int n = 0);
  static FlightRecord current_flight();

  // The preferences the instructor reads and sets.
  PreferencesLogEntry& prefs() { return store.e; }

 public:
  // Random numbers the instructor draws next, before the generator's.
  std::deque<int> rands;
  // Today for the special dates.
  int month = 6, day = 15;

 protected:
  FrameView view;
  std::unique_ptr<Instructor> in;

 private:
  class PrefMemory : public PrefStore {
   public:
    PreferencesLogEntry e;
    bool read(PreferencesLogEntry& v) override {
      v = e;
      return true;
    }
    void write(const PreferencesLogEntry& v) override { e = v; }
  };
  PrefMemory store;
};
// The test that is running, for the instructor's date and random numbers.
extern InstructorTest* running_instructor_test;
