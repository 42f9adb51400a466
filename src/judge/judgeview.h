// The judge's view of the flight: everything the judge reads of the
// aircraft besides the position and orientation it is handed. One form
// reads the flight model as it stands; the other holds a frame of readings
// filled from outside: by the flight loop with the state at the judging
// instant, or by a tool that flies known figures.
#pragma once

#include "fixpp.h"
#include "matrix33.h"
#include "qvec3.h"

// One frame of readings, with the frame's step, position and orientation
// (physics axes: x minus the nose, z the canopy, y = z x x).
struct JudgeFrame {
  Fixpoint time_step = Fixpoint::from_raw(0);
  QVec3 position{Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)};
  Matrix33 orientation = Matrix33(Fixpoint::from_int(1), Fixpoint::from_raw(0), Fixpoint::from_raw(0),
                                  Fixpoint::from_raw(0), Fixpoint::from_int(1), Fixpoint::from_raw(0),
                                  Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_int(1));
  QVec3 velocity{Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)};
  QVec3 acceleration{Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)};
  Fixpoint roll_rate = Fixpoint::from_raw(0);      // body rate about x (rad/s)
  Fixpoint elevator = Fixpoint::from_raw(0);       // elevator deflection (rad)
  Fixpoint airspeed_kts = Fixpoint::from_raw(0);   // indicated airspeed (knots)
  Fixpoint g_load = Fixpoint::from_raw(0);         // the g-meter's load factor
  Fixpoint altitude_feet = Fixpoint::from_raw(0);  // above the field
};

class JudgeView {
 public:
  virtual ~JudgeView() = default;
  // Body 0's velocity and acceleration (world axes).
  virtual QVec3 velocity() const = 0;
  virtual QVec3 acceleration() const = 0;
  virtual Fixpoint airspeed_kts() const = 0;
  virtual Fixpoint g_load() const = 0;
  virtual Fixpoint altitude_feet() const = 0;
  virtual Fixpoint roll_rate() const = 0;
  virtual Fixpoint elevator() const = 0;
};

// The flight model now: body 0's rates in the state table and the
// instrument read-outs.
class FlightModelView : public JudgeView {
 public:
  QVec3 velocity() const override;
  QVec3 acceleration() const override;
  Fixpoint airspeed_kts() const override;
  Fixpoint g_load() const override;
  Fixpoint altitude_feet() const override;
  Fixpoint roll_rate() const override;
  Fixpoint elevator() const override;
};

// The shared instance a judge reads unless it is given another view.
const JudgeView& flight_model_view();

// Readings of one frame, held.
class FrameView : public JudgeView {
 public:
  JudgeFrame frame;

  QVec3 velocity() const override { return frame.velocity; }
  QVec3 acceleration() const override { return frame.acceleration; }
  Fixpoint airspeed_kts() const override { return frame.airspeed_kts; }
  Fixpoint g_load() const override { return frame.g_load; }
  Fixpoint altitude_feet() const override { return frame.altitude_feet; }
  Fixpoint roll_rate() const override { return frame.roll_rate; }
  Fixpoint elevator() const override { return frame.elevator; }
};

// The flight model's readings now, with the position and orientation the
// flight loop holds for the aircraft; the time step is left 0.
JudgeFrame flight_model_frame(const QVec3& position, const Matrix33& orientation);
