/*
 * Splits a flight into a ring of records and scores the figure found in it. HindBrain::judge feeds
 * the aircraft's history to the current record's recognisers and moves to the next record when one
 * is done. General_Scorer then picks a scorer by figure number: the hind brain finds the records
 * between entry and exit, and the fore brain takes deductions from ten. Both halves keep their own
 * current, loop_start and loop_end, which Brain copies across before scoring. Brain::init must
 * come before the first judging, since it clears the records and the indices.
 */
#include "brain.h"

#include <utility>

#include "useful.h"
#include "vectools.h"

namespace {

constexpr Fixpoint zero = Fixpoint::from_raw(0);
constexpr Fixpoint one = Fixpoint::from_int(1);
constexpr Fixpoint ten = Fixpoint::from_int(10);

Fixpoint fabs(Fixpoint v) { return v.val < 0 ? -v : v; }

// The loop angles of the records 0..n-1 in which a loop started.
Fixpoint loop_angle_sum(SuperManeuver* ring, int n) {
  Fixpoint s = zero;
  for (int i = 0; i < n; ++i)
    if (ring[i].started[SuperManeuver::LOOP]) s += ring[i].man[SuperManeuver::LOOP]->loop_angle;
  return s;
}

bool horizontal_level(const SuperManeuver& r) {
  return r.started[SuperManeuver::LEVEL] && r.man[SuperManeuver::LEVEL]->horizontal_seen;
}

// A little over half a circle (3.14), so a single half loop does not pass for a whole one.
const Fixpoint most_loop = Fixpoint::from_raw(229376);  // 3.5 rad

}  // namespace

// --- the hind brain

void HindBrain::init() {
  unused_score = ten;
  current = figure_count = first_level = last_level = loop_start = loop_end = 0;
}

void HindBrain::judge(SuperManeuver* ring, AircraftHistory& h) {
  if (h.is_full()) {
    // Endings are handled before starts, so a maneuver can begin in the fresh record on the very
    // call that closed the last one. After an ending, the rest of this pass already asks the new
    // record's recognisers.
    for (int j = 0; j < SuperManeuver::driven; ++j) {
      SuperManeuver& r = ring[current];
      Maneuver& m = *r.man[j];
      if (m.done(h)) {
        r.end_position = m.end_position;
        r.end_x = m.end_x;
        r.end_y = m.end_y;
        r.end_z = m.end_z;
        current = (current + 1) % Brain::records;
        ring[current].init();
      }
    }
    for (int j = 0; j < SuperManeuver::driven; ++j) {
      SuperManeuver& r = ring[current];
      Maneuver& m = *r.man[j];
      if (m.starting(h)) {
        r.start_position = m.start_position;
        r.start_x = m.start_x;
        r.start_y = m.start_y;
        r.start_z = m.start_z;
        r.started[j] = 1;
      }
    }
    for (int j = 0; j < SuperManeuver::driven; ++j) ring[current].man[j]->doing(h);
  } else {
    // Until the history is full only a roll can start and only the loop is followed; nothing is
    // asked whether it is done, so current stays put.
    SuperManeuver& r = ring[current];
    Maneuver& roll = *r.man[SuperManeuver::ROLL];
    if (roll.starting(h)) {
      r.start_position = roll.start_position;
      r.start_x = roll.start_x;
      r.start_y = roll.start_y;
      r.start_z = roll.start_z;
      r.started[SuperManeuver::ROLL] = 1;
    }
    r.man[SuperManeuver::LOOP]->doing(h);
  }
}

void HindBrain::level_cruncher(SuperManeuver* ring) {
  // Scans for the first started level segment up to the figure count,
  // which is always 0: the scan ends at once.
  for (int i = 1; i < figure_count; ++i)
    if (ring[i].started[SuperManeuver::LEVEL]) break;
  first_level = last_level = 1;
}

void HindBrain::Loop_Finder(SuperManeuver* ring) {
  first_level = -1;
  for (int i = 0; i < current; ++i)
    if (horizontal_level(ring[i])) {
      first_level = i;
      break;
    }
  // Reads first_level, so the scan above must come first. If either end is missing, loop_end does
  // not exceed loop_start and the callers skip scoring.
  Find_Loop_End(ring);
  if (first_level == -1) {
    loop_start = loop_end = -1;
  } else {
    loop_start = first_level;
    loop_end = last_level;
  }
}

void HindBrain::Find_Loop_End(SuperManeuver* ring) {
  last_level = -1;
  // Takes the latest horizontal level with enough loop before it. With a level in record 0, loops
  // of 3.3 and 3.0 in 1 and 2 and a level in 3, the sum at 3 is 6.3, so 3 is the exit.
  for (int n = current; n >= 0; --n)
    if (horizontal_level(ring[n]) && loop_angle_sum(ring, n) > most_loop) {
      last_level = n;
      break;
    }
  // Entry and exit fell on the same record: the latest level of any attitude is taken as the exit
  // instead.
  if (first_level == last_level && first_level != -1) {
    loop_start = first_level;
    if (loop_angle_sum(ring, current) > most_loop)
      for (int n = current; n >= 0; --n)
        if (ring[n].started[SuperManeuver::LEVEL]) {
          last_level = n;
          break;
        }
  }
}

// --- the fore brain

void ForeBrain::init() {
  score = ten;
  current = loop_start = loop_end = 0;
}

void ForeBrain::Loop_Score(SuperManeuver* ring) {
  // The entry and exit levels are left out: a loop from 2 to 6 is judged on records 3 to 5.
  const int s = loop_start + 1, e = loop_end - 1;
  Fixpoint d = zero;
  QVec3 normal(zero, zero, zero);
  for (int i = s; i <= e; ++i)
    if (ring[i].started[SuperManeuver::LEVEL]) d += Fixpoint::from_int(2);
  for (int i = s; i <= e; ++i)
    if (ring[i].started[SuperManeuver::ROLL]) d += one;
  for (int i = s; i <= e; ++i)
    if (ring[i].started[SuperManeuver::LOOP]) {
      const Maneuver& loop = *ring[i].man[SuperManeuver::LOOP];
      d += ten - loop.running_score;
      normal += loop.reference_normal;
    }
  normal = make_unit(normal);
  // The z part of the unit normal is the sine of its elevation, and an upright loop has a level
  // normal. A sine of 0.5 is 30 degrees and costs one point; from 45 degrees the whole score is
  // lost.
  const Fixpoint elevation = vt_radians_to_degrees(vt_asin(normal.z / normal.length()));
  if (elevation > Fixpoint::from_int(5)) d += one;
  if (elevation >= Fixpoint::from_int(45)) d = ten;
  if (s >= 0 && e >= 0 && e < Brain::records && s < Brain::records) {
    const Fixpoint rise = ring[e].man[SuperManeuver::LOOP]->end_position.z - ring[s].man[SuperManeuver::LOOP]->start_position.z;
    if (fabs(rise) > Fixpoint::from_int(30)) d += one;
  }
  // Caps the deductions so that the score cannot fall below zero.
  if (d > ten) d = ten;
  score = ten - d;
}

void ForeBrain::Square_Loop_Score(SuperManeuver* ring) {
  const int s = loop_start + 1, e = loop_end - 1;
  Fixpoint d = zero;
  int legs[3], nlegs = 0;
  for (int i = s; i < e && nlegs < 3; ++i)
    if (ring[i].started[SuperManeuver::LEVEL]) legs[nlegs++] = i;
  if (nlegs < 3) {
    d = ten;
  } else {
    d += Horizontal_Level_Score(ring[legs[0]]) + Vertical_Level_Score(ring[legs[1]]) +
         Horizontal_Level_Score(ring[legs[2]]);
    Fixpoint mean = zero;
    for (int leg : legs) mean += ring[leg].man[SuperManeuver::LEVEL]->length;
    mean = mean / Fixpoint::from_int(3);
    for (int leg : legs) {
      const Fixpoint l = ring[leg].man[SuperManeuver::LEVEL]->length;
      // 13107 is 0.2 in 16.16, taken against the leg's own length and not the mean. Lengths 90, 90
      // and 150 have mean 110 and are off by 0.22, 0.22 and 0.27, so each costs a point.
      if (fabs((l - mean) / l).val > 13107) d += one;
    }
  }
  int quarters[4], nq = 0;
  for (int i = s; i <= e && nq < 4; ++i)
    if (ring[i].started[SuperManeuver::LOOP]) quarters[nq++] = i;
  // Without four loop segments the figure scores zero, since later deductions only add to the ten
  // and are capped.
  if (nq < 4) {
    d = ten;
  } else {
    Fixpoint mean = zero;
    for (int q : quarters) mean += ring[q].man[SuperManeuver::LOOP]->reference_curvature;
    mean = mean / Fixpoint::from_int(4);
    for (int q : quarters) {
      const Fixpoint c = ring[q].man[SuperManeuver::LOOP]->reference_curvature;
      if (fabs((c - mean) / c).val > 13107) d += one;
    }
  }
  for (int i = s; i <= e; ++i)
    if (ring[i].started[SuperManeuver::ROLL]) d += one;
  if (d > ten) d = ten;
  score = ten - d;
}

namespace {

// The leg's direction from its start to its end, made unit twice.
QVec3 leg_direction(SuperManeuver& r) {
  const Maneuver& l = *r.man[SuperManeuver::LEVEL];
  return make_unit(make_unit(l.end_position - l.start_position));
}

}  // namespace

Fixpoint ForeBrain::Horizontal_Level_Score(SuperManeuver& r) {
  const QVec3 d = leg_direction(r);
  // The angle between the leg and its own flat projection is its slope, whatever the heading.
  return angle_between(d, QVec3(d.x, d.y, zero)) > Fixpoint::from_int(5) ? one : zero;
}

Fixpoint ForeBrain::Vertical_Level_Score(SuperManeuver& r) {
  const QVec3 d = leg_direction(r);
  return angle_between(d, QVec3(zero, zero, one)) > Fixpoint::from_int(5) ? one : zero;
}

// --- the brain

Brain::Brain() : ring_(new ("brain", 10) SuperManeuver[records]) {}

void Brain::init() {
  for (int i = 0; i < records; ++i) ring_[i].init();
  HindBrain::init();
  ForeBrain::init();
}

void Brain::General_Scorer(Aresti& a) {
  if (a.is(1, 1, 1)) return;
  if (a.is(7, 1, 5))
    Loop_Score();
  else if (a.is(7, 1, 7))
    Square_Loop_Score();
}

void Brain::Loop_Score() {
  Loop_Finder(ring());
  ForeBrain::current = HindBrain::current;
  ForeBrain::loop_start = HindBrain::loop_start;
  ForeBrain::loop_end = HindBrain::loop_end;
  // Without a usable range the earlier score stands and the ring is kept, so a later call can find
  // the loop once more records are in.
  if (HindBrain::loop_end > HindBrain::loop_start) {
    ForeBrain::Loop_Score(ring());
    restart_ring();
  }
  if (HindBrain::current > records - 1 || ForeBrain::current > records - 1) HindBrain::current = ForeBrain::current = 0;
}

void Brain::Square_Loop_Score() {
  Loop_Finder(ring());
  ForeBrain::current = HindBrain::current;
  ForeBrain::loop_start = HindBrain::loop_start;
  ForeBrain::loop_end = HindBrain::loop_end;
  if (HindBrain::loop_end > HindBrain::loop_start) {
    ForeBrain::Square_Loop_Score(ring());
    restart_ring();
  }
  if (HindBrain::current > records - 1 || ForeBrain::current > records - 1) HindBrain::current = ForeBrain::current = 0;
}

void Brain::restart_ring() {
  const int c = HindBrain::current;
  SuperManeuver& zero_rec = ring_[0];
  // With c at 0 the current record is already in place, and nothing is to be carried over.
  if (c != 0) {
    SuperManeuver& cur = ring_[c];
    for (int j = 0; j < SuperManeuver::KINDS; ++j) zero_rec.started[j] = cur.started[j];
    zero_rec.start_position = cur.start_position;
    zero_rec.end_position = cur.end_position;
    zero_rec.start_x = cur.start_x;
    zero_rec.start_y = cur.start_y;
    zero_rec.start_z = cur.start_z;
    zero_rec.end_x = cur.end_x;
    zero_rec.end_y = cur.end_y;
    zero_rec.end_z = cur.end_z;
    // Each recogniser stays owned by one record: the current record's move
    // to record 0 and record 0's take their place, to be cleared with it.
    for (int j = 0; j < SuperManeuver::driven; ++j) {
      std::swap(zero_rec.man[j], cur.man[j]);
      zero_rec.man[j]->init();
    }
  }
  // Starts at 1 because record 0 now holds the started flags and positions of the record in
  // progress.
  for (int i = 1; i < records; ++i) ring_[i].init();
  HindBrain::current = ForeBrain::current = 0;
}
