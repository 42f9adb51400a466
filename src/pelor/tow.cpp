/*
 * Computes the pull of the tow rope on a body and takes the rope away. The two share
 * MOVRA_tow_release: DeleteRope sets it to 100, and while it stands there toe_plane_mechanicals
 * returns before touching its outputs.
 */
#include "tow.h"

#include "flugbau.h"
#include "movra.h"
#include "physserv.h"
#include "qvec3.h"

namespace {
constexpr Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
}  // namespace

void toe_plane_mechanicals(int b, Fixpoint* force, Fixpoint* torque) {
  const Fixpoint c = Fixpoint::from_raw(fix_sqrt((F(2) * F(80)).val));
  if (MOVRA_tow_release >= 100)
    return;
  PhysicsServices& services = physics_services();
  QVec3 pt, vt;
  if (!services.tow_tape(pt, vt))
    pt = vt = QVec3(F(0), F(0), F(0));
  const QVec3 pg(A[b][0][0], A[b][1][0], A[b][2][0]);
  const QVec3 vg(A[b][0][1], A[b][1][1], A[b][2][1]);
  services.block_relativize(pg, pt);
  const QVec3 d = pg - pt, v = vg - vt;
  const Fixpoint L = d.length();
  const Fixpoint dv = d.x * v.x + d.y * v.y + d.z * v.z;
  Fixpoint T = F(-2) * (F(50) / L - F(1)) - c * dv / L;
  // A rope cannot push: d runs from the tow plane to the body, so with T held at or below 0 the
  // force can only point back toward the plane.
  if (T.val > 0)
    T = F(0);
  force[0] = T * d.x;
  force[1] = T * d.y;
  force[2] = T * d.z;
  torque[0] = torque[1] = torque[2] = F(0);
}

void DeleteRope() {
  if (!rope_there)
    return;
  PhysicsServices& services = physics_services();
  for (int& seg : RopeSegs) {
    services.delete_object(seg);
    seg = 0;
  }
  MOVRA_tow_release = 100;
  MOVRA_toe_plane = F(0);
  services.audio_play_sfx(1221);
  rope_there = 0;
}
