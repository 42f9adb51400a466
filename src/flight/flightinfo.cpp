/*
 * Gathers what drawing needs from the physics globals. The block takes the control, engine and
 * load values rescaled, while render_localize turns body vectors into world ones for the tow hook
 * and the crash pieces. Neither function changes the physics state.
 */
#include "flightinfo.h"

#include "flugbau.h"
#include "forces.h"
#include "movra.h"
#include "physserv.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint streamer_length = R(0x1999);

}  // namespace

void flugbau_update_info(flight_info_block* info) {
  info->aileron = offsetx;
  info->aileron_other = -offsetx;
  info->elevator = offsety;
  info->rudder = control_angle;
  info->prop_speed = S[0][11][1];
  info->prop_angle = S[0][11][0];
  info->throttle = (Fixpoint::from_int(127) - throttle_setting) * R(0x201);
  if (MOVRA_plane == Grob103A)
    info->prop_speed = info->throttle;
  info->load = G_load * R(0xa7);

  // The streamer is drawn swept back and up; air from below is not shown.
  const Fixpoint lean = R(0xb4fd) * Vl_X;
  const QVec3 v(lean, Fixpoint::from_int(3) * Vl_Y, lean + (Vl_Z > R(0) ? Vl_Z : R(0)));
  const Fixpoint n = R(fix_sqrt((v.x * v.x + v.y * v.y + v.z * v.z).val));
  // Below about 0.001 the division would blow up, so the streamer then points straight up.
  if (n > R(65)) {
    const Fixpoint f = streamer_length / n;
    info->streamer = v * f;
  } else {
    info->streamer = QVec3(R(0), R(0), streamer_length);
  }

  info->on_tow = 0;
  if (MOVRA_toe_plane > R(0)) {
    Fixpoint hx = R(-202899), hy = R(0), hz = R(-13434);
    render_localize(hx, hy, hz, 0);
    info->on_tow = 1;
    info->tow_hook = QVec3(S[0][0][0] + hx, S[0][1][0] + hy, S[0][2][0] + hz);
    QVec3 pos, vel;
    // With no tape position tow_plane keeps its last value, though on_tow is already 1.
    if (physics_services().tow_tape(pos, vel))
      info->tow_plane = pos;
  }
}

void get_crash_object_state(int b, dirac_frame& out) {
  // Column j starts as body axis j and is turned in place, which builds the body-to-world matrix.
  IdentityMatrix33 m;
  for (int j = 0; j < 3; ++j)
    render_localize(m.m[0][j], m.m[1][j], m.m[2][j], b);
  out.orientation = m;
  out.position = QVec3(S[b][0][0], S[b][1][0], S[b][2][0] - R(0xccc));
}
