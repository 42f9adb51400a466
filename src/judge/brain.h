// The judge's recognition engine: the hind brain cuts the flight into a
// ring of twenty recognition records, one figure element each, driving the
// recognisers of the current record every judged frame; the fore brain
// scores a finished loop or square loop from the records that make it up.
#pragma once

#include <memory>

#include "fixpp.h"
#include "history.h"
#include "maneuver.h"

// A figure's catalogue number (the first three ints) and two more.
struct Aresti {
  int n[5] = {0, 0, 0, 0, 0};
  bool is(int a, int b, int c) const { return n[0] == a && n[1] == b && n[2] == c; }
};

class HindBrain {
 public:
  Fixpoint unused_score = Fixpoint::from_int(10);
  int unused = 0;
  int current = 0;       // the record being filled, 0..19
  int figure_count = 0;  // nothing raises it
  int first_level = 0, last_level = 0;
  int loop_start = -1, loop_end = -1;

  void init();
  // The per-frame recognition step over the ring of records.
  void judge(SuperManeuver* ring, AircraftHistory& h);
  void level_cruncher(SuperManeuver* ring);
  void Loop_Finder(SuperManeuver* ring);
  void Find_Loop_End(SuperManeuver* ring);
};

class ForeBrain {
 public:
  Fixpoint score = Fixpoint::from_int(10);
  int current = 0;
  int loop_start = 0, loop_end = 0;

  void init();
  void Loop_Score(SuperManeuver* ring);
  void Square_Loop_Score(SuperManeuver* ring);
  Fixpoint Horizontal_Level_Score(SuperManeuver& r);
  Fixpoint Vertical_Level_Score(SuperManeuver& r);
};

class Brain : public HindBrain, public ForeBrain {
 public:
  static constexpr int records = 20;

  Brain();
  Brain(const Brain&) = delete;
  Brain& operator=(const Brain&) = delete;

  void init();
  // Runs the scorer of the figure the lesson expects, if any.
  void General_Scorer(Aresti& a);
  void Loop_Score();
  void Square_Loop_Score();

  SuperManeuver* ring() { return ring_.get(); }
  SuperManeuver& record(int i) { return ring_[i]; }

 private:
  // After scoring: record 0 takes over the current record and the others
  // are cleared.
  void restart_ring();
  std::unique_ptr<SuperManeuver[]> ring_;
};
