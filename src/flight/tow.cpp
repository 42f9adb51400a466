#include "tow.h"

#include "dbg.h"
#include "flightinfo.h"
#include "flugbau.h"
#include "memall.h"
#include "movra.h"
#include "pelorobjs.h"
#include "physserv.h"
#include "qvec3.h"

namespace {
constexpr Fixpoint F(int whole) { return Fixpoint::from_int(whole); }

// The rope's ends, the tow plane brought next to the glider's hook.
void rope_ends(QVec3& tow_plane, QVec3& hook) {
  hook = fbd_info.tow_hook;
  tow_plane = fbd_info.tow_plane;
  physics_services().block_relativize(hook, tow_plane);
}

// v x n / d, each component's product then quotient.
QVec3 part(const QVec3& v, int n, int d) {
  const Fixpoint fn = F(n), fd = F(d);
  return QVec3(v.x * fn / fd, v.y * fn / fd, v.z * fn / fd);
}

int segment_index(const _PelorObj* segment) { return *static_cast<const int*>(segment->user_data); }

// A 64-bit value held to the 16.16 range: a glider kilometres from the tow
// plane makes rope terms far past it, which must pull hard, not wrap.
Fixpoint saturate(int64_t v) {
  return Fixpoint::from_raw(v > FIX_MAX ? FIX_MAX : v < -int64_t(FIX_MAX) ? FIX_SAT_NEG : fix(v));
}
// A 16.16 product, truncated as fix_mul truncates, kept in 64 bits.
int64_t prod(Fixpoint a, Fixpoint b) { return (int64_t(a.val) * b.val) >> 16; }

}  // namespace

void toe_plane_mechanicals(int b, Fixpoint* force, Fixpoint* torque) {
  const Fixpoint c = Fixpoint::from_raw(fix_sqrt((F(2) * F(80)).val));
  if (MOVRA_tow_release >= 100)
    return;
  PhysicsServices& services = physics_services();
  torque[0] = torque[1] = torque[2] = F(0);
  QVec3 pt, vt;
  if (!services.tow_tape(pt, vt)) {
    // No tow plane to pull toward.
    force[0] = force[1] = force[2] = F(0);
    return;
  }
  const QVec3 pg(A[b][0][0], A[b][1][0], A[b][2][0]);
  const QVec3 vg(A[b][0][1], A[b][1][1], A[b][2][1]);
  services.block_relativize(pg, pt);
  const QVec3 d = pg - pt, v = vg - vt;
  const Fixpoint L = d.length();
  // Each product and quotient truncated as in 16.16, but held in 64 bits.
  // A d · v past the 16.16 range already pulls with some 400 kN, so holding
  // it there only changes how far past the range the pull would be; at
  // L = 0 there is no direction to pull in.
  const Fixpoint dv = saturate(prod(d.x, v.x) + prod(d.y, v.y) + prod(d.z, v.z));
  const int64_t elastic = prod(F(-2), F(50) / L - F(1));
  const int64_t damping = L.val != 0 ? prod(c, dv) * 65536 / L.val : 0;
  Fixpoint T = saturate(elastic - damping);
  if (T.val > 0)
    T = F(0);
  force[0] = saturate(prod(T, d.x));
  force[1] = saturate(prod(T, d.y));
  force[2] = saturate(prod(T, d.z));
}

void DeleteRope() {
  if (!rope_there)
    return;
  PhysicsServices& services = physics_services();
  for (_PelorObj*& seg : RopeSegs) {
    DeleteObj(seg);
    seg = nullptr;
  }
  MOVRA_tow_release = 100;
  MOVRA_toe_plane = F(0);
  services.audio_play_sfx(1221);
  rope_there = 0;
}

void CreateRope() {
  if (rope_there)
    return;
  for (int i = 0; i < 8; ++i) {
    int* index = static_cast<int*>(MemAllocZeroed(sizeof(int)));
    *index = i;
    _PelorObj* seg = CreateObj(nullptr, nullptr, Fixpoint::from_raw(0x104000),  // 16.25
                               index, OBJ_DRAWABLE | OBJ_UPDATABLE | OBJ_OWNS_DATA | OBJ_UPDATE_LAST, UpdateRope,
                               RenderRope);
    if (!seg) {
      MemFree(index);
      DbgError(1, "Could not generate the rope object!\n");
      return;
    }
    RopeSegs[i] = seg;
  }
  rope_there = 1;
}

bool UpdateRope(_PelorObj* segment) {
  const int i = segment_index(segment);
  QVec3 a, b;
  rope_ends(a, b);
  const QVec3 pos = b + part(a - b, 2 * i + 1, 16);
  MoveObj(segment, pos);
  if (_PelorObj* aircraft = physics_services().aircraft_object())
    CopyObjTile(aircraft, segment);
  else
    WrapObjPos(segment);
  return true;
}

int RenderRope(_PelorObj* segment, _PelorObj*) {
  const int i = segment_index(segment);
  QVec3 a, b;
  rope_ends(a, b);
  const QVec3 p0 = b + part(a - b, i, 8);
  physics_services().draw_line(p0, p0 + part(a - b, 1, 8), 4);
  return 0;
}
