/*
 * Reads the judge's figures live from the flight model's state table and instrument functions.
 * Nothing is kept between calls, so readings belong together only while the model stands still;
 * flight_model_frame() copies them into one JudgeFrame that no longer follows the model.
 */
#include "judgeview.h"

#include "flightstep.h"
#include "forces.h"
#include "movra.h"
#include "readout.h"

QVec3 FlightModelView::velocity() const { return QVec3(S[0][0][1], S[0][1][1], S[0][2][1]); }
QVec3 FlightModelView::acceleration() const { return QVec3(S[0][0][2], S[0][1][2], S[0][2][2]); }
Fixpoint FlightModelView::airspeed_kts() const { return indicated_airspeed_kts(); }
Fixpoint FlightModelView::g_load() const { return G_meter(); }
// The leading :: picks the free function; without it the method would call itself without end.
Fixpoint FlightModelView::altitude_feet() const { return ::altitude_feet(); }
Fixpoint FlightModelView::roll_rate() const { return MOVRA_roll_rate(); }
Fixpoint FlightModelView::elevator() const { return offsety; }

const JudgeView& flight_model_view() {
  static const FlightModelView view;
  return view;
}

JudgeFrame flight_model_frame(const QVec3& position, const Matrix33& orientation) {
  const JudgeView& v = flight_model_view();
  JudgeFrame f;
  f.position = position;
  f.orientation = orientation;
  f.velocity = v.velocity();
  f.acceleration = v.acceleration();
  f.roll_rate = v.roll_rate();
  f.elevator = v.elevator();
  f.airspeed_kts = v.airspeed_kts();
  f.g_load = v.g_load();
  f.altitude_feet = v.altitude_feet();
  return f;
}
