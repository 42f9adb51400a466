// The judge's short memory of the flight: one sample per judged frame in a
// ring of eight, and what the recognisers ask of it: whether the window is
// complete, how tightly and in which plane the path bends, which way it
// goes and which way the wings and the canopy point.
#pragma once

#include "fixpp.h"
#include "judgeview.h"
#include "matrix33.h"
#include "qvec3.h"

class AircraftState {
 public:
  Fixpoint time_step;       // the judging step of the sample (s)
  Fixpoint mean_step;       // mean of this and the next sample's step
  Fixpoint curvature;       // path curvature times the step, set by the next sample
  Fixpoint reserved;
  QVec3 position;
  QVec3 velocity;           // body 0's velocity at sampling
  QVec3 x_axis, y_axis, z_axis;  // the orientation's columns
  QVec3 transformed_position;
  QVec3 bend;               // the acceleration at sampling; then the unit bend direction

  AircraftState();
  void stuff(const QVec3& pos, const Matrix33& orient, Fixpoint t, const JudgeView& view);
  // Flight-path angle and nose pitch, radians in -pi..pi.
  Fixpoint d_pitch_pi() const;
  Fixpoint o_pitch_pi() const;
};

class AircraftHistory {
 public:
  static constexpr int npoints = 8;

  AircraftState slot[npoints];

  // Samples read their velocity and acceleration through the view, which
  // must outlive the history.
  explicit AircraftHistory(const JudgeView& view = flight_model_view());
  AircraftHistory(const AircraftHistory&) = default;
  AircraftHistory& operator=(const AircraftHistory&) = default;

  const JudgeView& view() const { return *view_; }
  void set_view(const JudgeView& view) { view_ = &view; }

  int write_index() const { return write_index_; }
  int last_index() const { return last_index_; }
  // The samples stored so far.
  long samples() const { return samples_; }

  void stuff(const QVec3& pos, const Matrix33& orient, Fixpoint t);
  unsigned char is_full() const;
  Fixpoint curvature() const;
  QVec3 path_direction() const;
  unsigned char horizontal() const;
  unsigned char vertical() const;
  QVec3 wing_tip_dir() const;
  QVec3 up_dir() const;
  unsigned char is_level() const;
  unsigned char is_straight() const;
  unsigned char is_straight_and_level() const;

  Fixpoint find_curvature(int i);
  QVec3 tangent_plane(int i);
  QVec3 fitted_plane() const;
  Fixpoint return_spin_curvature_test_stuff(int a, int i, int j) const;

  // For tests and fixtures that lay out a ring by hand.
  void set_indices(int write_index, int last_index) {
    write_index_ = write_index;
    last_index_ = last_index;
  }

 private:
  const JudgeView* view_;
  int write_index_ = 0;
  int last_index_ = 0;
  long samples_ = 0;
  QVec3 spare_[2];
};

// Curvature at mid of three points, times the mean of the two steps:
// the vertical-plane curvature of the path, or the horizontal one when the
// three points lie in a level plane. Never negative.
Fixpoint compute_curvature(const QVec3& prev, const QVec3& mid, const QVec3& next, Fixpoint t_mid,
                           Fixpoint t_next);
// Change of flight-path angle per unit distance between two samples.
Fixpoint curvature_between(AircraftState& a, AircraftState& b);
