// The figure recognisers: one small state machine per kind of figure, each
// asked on the flight-path history whether a figure is starting, going on
// or done, keeping where it began and ended and a running score; and the
// recognition record that holds one of each kind.
#pragma once

#include <memory>

#include "fixpp.h"
#include "history.h"
#include "matrix33.h"
#include "qvec3.h"

class Maneuver {
 public:
  unsigned char is_ready;
  unsigned char started;
  unsigned char is_doing;
  unsigned char is_done;
  QVec3 start_position, start_x, start_y, start_z;
  QVec3 end_position, end_x, end_y, end_z;
  int sample_count;
  QVec3 start_velocity;
  Matrix33 work[3];
  Fixpoint roll_rate_value;
  Fixpoint rolled_angle;
  Fixpoint roll_rate_error;  // relative
  Fixpoint spin;
  Fixpoint spare[5];
  Fixpoint loop_angle;
  Fixpoint length;
  QVec3 path_direction;
  Fixpoint spare_scalar;
  Fixpoint running_score;
  unsigned char horizontal_seen, vertical_seen;
  Fixpoint reference_curvature;
  Fixpoint start_radius;
  Fixpoint radius_error;     // relative
  Fixpoint curvature_error;  // relative
  QVec3 reference_normal;
  Fixpoint radius_sum;

  Maneuver();
  virtual ~Maneuver() = default;
  Maneuver(const Maneuver&) = default;
  Maneuver& operator=(const Maneuver&) = default;

  void init();

  // Re-arming has no caller; the driven kinds keep the flag that init set.
  virtual unsigned char ready(const AircraftHistory&) { return is_ready; }
  virtual unsigned char starting(const AircraftHistory& h) = 0;
  virtual unsigned char done(const AircraftHistory& h) = 0;
  virtual unsigned char doing(const AircraftHistory& h) = 0;
  virtual Fixpoint score(const AircraftHistory& h) = 0;
  virtual const signed char* mnemonic() const = 0;

  // Shared by the kinds and read by the lessons.
  Fixpoint roll_rate(const AircraftHistory& h);
  Fixpoint turn_rate(const AircraftHistory& h);
  void update_rolled_angle(const AircraftHistory& h);
  Fixpoint update_loop_angle(const AircraftHistory& h);
  unsigned char is_spinning(const AircraftHistory& h);
  // Nothing in this system builds it; the tumble recogniser, which nothing
  // drives, reads 0.
  Fixpoint tumble_rate(const AircraftHistory& h);

 protected:
  // Start or end data from slot 0, the axes made unit or as stored.
  void take_start(const AircraftState& s, bool unit_axes);
  void take_end(const AircraftState& s, bool unit_axes);
};

// The roll from a to b: the bank change, or the heading change of the
// canopy axis when the nose is within 44 degrees of vertical.
Fixpoint get_roll(const AircraftState& a, const AircraftState& b);

class LevelManeuver : public Maneuver {
 public:
  // The straightness limit: 1/1000 in 16.16.
  static constexpr Fixpoint limit = Fixpoint::from_raw(65);
  unsigned char starting(const AircraftHistory& h) override;
  unsigned char done(const AircraftHistory& h) override;
  unsigned char doing(const AircraftHistory& h) override;
  Fixpoint score(const AircraftHistory& h) override;
  const signed char* mnemonic() const override;
};

class LoopManeuver : public Maneuver {
 public:
  static constexpr Fixpoint limit = Fixpoint::from_raw(3);
  QVec3 centre;
  LoopManeuver();
  unsigned char starting(const AircraftHistory& h) override;
  unsigned char done(const AircraftHistory& h) override;
  unsigned char doing(const AircraftHistory& h) override;
  Fixpoint score(const AircraftHistory& h) override;
  const signed char* mnemonic() const override;
  Fixpoint curve_score(const AircraftHistory& h);
  Fixpoint plane_score(const AircraftHistory& h);
};

class RollManeuver : public Maneuver {
 public:
  static constexpr Fixpoint limit = Fixpoint::from_raw(1310);
  Fixpoint extra[4];
  RollManeuver();
  unsigned char starting(const AircraftHistory& h) override;
  unsigned char done(const AircraftHistory& h) override;
  unsigned char doing(const AircraftHistory& h) override;
  Fixpoint score(const AircraftHistory& h) override;
  const signed char* mnemonic() const override;
};

class SpinManeuver : public Maneuver {
 public:
  int extra = 0;
  unsigned char starting(const AircraftHistory& h) override;
  unsigned char done(const AircraftHistory& h) override;
  unsigned char doing(const AircraftHistory& h) override;
  Fixpoint score(const AircraftHistory& h) override;
  const signed char* mnemonic() const override;
};

class TumbleManeuver : public Maneuver {
 public:
  unsigned char ready(const AircraftHistory& h) override;
  unsigned char starting(const AircraftHistory& h) override;
  unsigned char done(const AircraftHistory& h) override;
  unsigned char doing(const AircraftHistory& h) override;
  Fixpoint score(const AircraftHistory& h) override;
  const signed char* mnemonic() const override;
};

class TurnManeuver : public Maneuver {
 public:
  static constexpr Fixpoint limit = Fixpoint::from_raw(3276);
  int extra = 0;
  unsigned char ready(const AircraftHistory& h) override;
  unsigned char starting(const AircraftHistory& h) override;
  unsigned char done(const AircraftHistory& h) override;
  unsigned char doing(const AircraftHistory& h) override;
  Fixpoint score(const AircraftHistory& h) override;
  const signed char* mnemonic() const override;
};

// One recognition record: a recogniser of each kind, which of the first
// four started in it, and where it began and ended.
class SuperManeuver {
 public:
  enum { LEVEL, LOOP, ROLL, SPIN, TURN, TUMBLE, KINDS };
  static constexpr int driven = 4;

  std::unique_ptr<Maneuver> man[KINDS];
  unsigned char started[KINDS];
  QVec3 start_position, end_position;
  QVec3 start_x, start_y, start_z;
  QVec3 end_x, end_y, end_z;

  SuperManeuver();
  SuperManeuver(const SuperManeuver&) = delete;
  SuperManeuver& operator=(const SuperManeuver&) = delete;
  // Clears the record and resets the first four recognisers; the turn and
  // tumble recognisers keep their state.
  void init();

  LevelManeuver& level() { return static_cast<LevelManeuver&>(*man[LEVEL]); }
  LoopManeuver& loop() { return static_cast<LoopManeuver&>(*man[LOOP]); }
  RollManeuver& roll() { return static_cast<RollManeuver&>(*man[ROLL]); }
  SpinManeuver& spin() { return static_cast<SpinManeuver&>(*man[SPIN]); }
  const LevelManeuver& level() const { return static_cast<const LevelManeuver&>(*man[LEVEL]); }
  const LoopManeuver& loop() const { return static_cast<const LoopManeuver&>(*man[LOOP]); }
  const RollManeuver& roll() const { return static_cast<const RollManeuver&>(*man[ROLL]); }
  const SpinManeuver& spin() const { return static_cast<const SpinManeuver&>(*man[SPIN]); }

 private:
  void clear_ends();
};
