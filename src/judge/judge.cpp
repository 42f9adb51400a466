/*
 * Samples the flight, then judges it; look() goes before think(), which otherwise works from a
 * history lacking the newest sample.
 */
#include "judge.h"

Judge::Judge(const JudgeView& view) : history(view) {}

void Judge::look(const QVec3& position, const Matrix33& orientation, Fixpoint step) {
  history.stuff(position, orientation, step);
  const JudgeView& v = history.view();
  airspeed = v.airspeed_kts();
  g = v.g_load();
  altitude = v.altitude_feet();
}

void Judge::think() {
  // Kept so that crunching and scoring run only when judge() changes current.
  const int was = brain.HindBrain::current;
  brain.HindBrain::judge(brain.ring(), history);
  if (brain.HindBrain::current != was) {
    brain.level_cruncher(brain.ring());
    brain.General_Scorer(figures[current_figure]);
  }
}
