// The judging step at a fixed cadence of simulated time: whatever the
// frame rate, the judge samples the flight every 0.1 s, at exactly those
// instants, with the state interpolated between the frames either side,
// and is always handed the fixed step. The flight loop gives it each
// frame's state; the judge reads the readings through this cadence's view.
#pragma once

#include <cstdint>

#include "judge.h"
#include "judgeview.h"

class JudgeCadence {
 public:
  static constexpr Fixpoint step = Fixpoint::from_raw(6554);

  // The judge reads its readings through this cadence from now on.
  explicit JudgeCadence(Judge& judge);
  JudgeCadence(const JudgeCadence&) = delete;
  JudgeCadence& operator=(const JudgeCadence&) = delete;

  // One frame ending at simulation time now (16.16 seconds in 64 bits)
  // with the flight's state then. While instructing, the first frame that
  // reaches the due time judges the state at that time: the judge looks
  // and thinks. True when it did.
  bool frame(int64_t now, const JudgeFrame& state, bool instructing);

  int64_t due() const { return due_; }
  // The instant the last judging step judged.
  int64_t judged_at() const { return judged_; }
  // The readings of the last judging instant.
  const FrameView& view() const { return view_; }

 private:
  Judge& judge_;
  FrameView view_;
  JudgeFrame prev_;
  int64_t prev_time_ = 0;
  int64_t due_ = 0;
  int64_t judged_ = 0;
  bool have_prev_ = false;
};

// The state a fraction of the way from a to b (16.16, 0..1): positions,
// rates and readings linearly, the orientation linearly and then made a
// rotation again.
JudgeFrame interpolate_frame(const JudgeFrame& a, const JudgeFrame& b, Fixpoint fraction);
