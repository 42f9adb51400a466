// The instructor's tests: a scratch game folder, the flight loop's
// services replaced by fakes that write down what they were asked, and an
// instructor over lesson tables made in code whose judge reads the frames
// it is fed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gametest.h"
#include "instructor.h"
#include "judgeview.h"
#include "pathbuild.h"

inline Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
inline Fixpoint D(double d) { return Fixpoint::from_double(d); }

// What the fakes were asked.
struct ServiceLog {
  int notepad_created = 0, trail_restarts = 0, ends = 0, stops = 0, speech_stops = 0;
  std::vector<Ref> notes;
  std::vector<uint16_t> speeches;
  bool tape = false;        // a tape plays back
  bool talking = false;     // speech plays
  bool refuse = false;      // a speech does not start
  int reference_height = 0;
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

  FrameView view;
  std::unique_ptr<Instructor> in;
};
