/*
 * Ties each wreck piece's scene object to its rigid body. SetupDirac creates the object with a
 * dirac_piece record; UpdateDirac then copies position and attitude from the body and passes map
 * wraps back to it, and RenderDirac draws the model lit by the sun. normalise_matrix repairs the
 * rotations that rounding has stretched.
 */
#include "dirac.h"

#include "dbg.h"
#include "flightinfo.h"
#include "frames.h"
#include "memall.h"
#include "movra.h"
#include "pelorobjs.h"
#include "physserv.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint one = R(0x10000);

QVec3 column(const Matrix33& m, int j) { return QVec3(m.m[0][j], m.m[1][j], m.m[2][j]); }

Fixpoint dot(const QVec3& a, const QVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool any_dot_above(const Matrix33& m, Fixpoint tol) {
  for (int j = 0; j < 3; ++j)
    if (dot(column(m, j), column(m, (j + 1) % 3)) > tol)
      return true;
  return false;
}

}  // namespace

_PelorObj* SetupDirac(Fixpoint size, const void* model, int reference, int repeat_x, int repeat_y,
                      unsigned char shadow) {
  auto* rec = static_cast<dirac_piece*>(MemAllocZeroed(sizeof(dirac_piece)));
  rec->reference = reference;
  rec->model = model;
  // OBJ_OWNS_DATA hands rec to the object, so it is freed here only when creation fails.
  _PelorObj* obj = CreateObj(nullptr, nullptr, size, rec, OBJ_DRAWABLE | OBJ_UPDATABLE | OBJ_OWNS_DATA,
                             UpdateDirac, RenderDirac);
  if (!obj) {
    MemFree(rec);
    DbgError(1, "Could not generate the dirac object!\n");
    return nullptr;
  }
  obj->repeat_x = static_cast<int16_t>(repeat_x);
  obj->repeat_y = static_cast<int16_t>(repeat_y);
  if (shadow)
    rec->shadow = physics_services().setup_shadow_object(obj, model);
  return obj;
}

bool UpdateDirac(_PelorObj* obj) {
  const auto* rec = static_cast<const dirac_piece*>(obj->user_data);
  const int body = rec->reference & 0xffff;
  dirac_frame f;
  get_crash_object_state(body, f);
  normalise_matrix(f.orientation, R(0x1999));
  MoveObj(obj, f.position);
  obj->orientation = f.orientation;
  // Taken after MoveObj and before the wrap, so that the differences below are zero unless the
  // object wrapped.
  const Fixpoint x = obj->x, y = obj->y;
  WrapObjPos(obj);
  // The body takes only the whole repeats the wrap moved its object by: the
  // object sits lower than the body and its position went through a
  // division by 3, neither of which may reach the physics.
  S[body][0][0] += units_to_metres(obj->x - x);
  S[body][1][0] -= units_to_metres(obj->y - y);
  return true;
}

int RenderDirac(_PelorObj* obj, _PelorObj*) {
  const auto* rec = static_cast<const dirac_piece*>(obj->user_data);
  QVec3 p;
  GetObjPos(obj, p);
  PhysicsServices& services = physics_services();
  QVec3 light = services.sun_vec();
  const Fixpoint n2 = dot(light, light);
  // A sun vector of zero length is passed on unchanged, as dividing by its length would fail.
  if (n2.val != 0) {
    const Fixpoint n = R(fix_sqrt(n2.val));
    light = QVec3(light.x / n, light.y / n, light.z / n);
  }
  services.draw_break_piece(rec->reference, rec->model, p, obj->orientation, light);
  return 0;
}

// Answers 1 only when the matrix was replaced by the identity; 0 covers both an untouched and a
// rescaled one.
unsigned char normalise_matrix(Matrix33& m, Fixpoint tol) {
  // A tolerance of 0.1 accepts column lengths from about 0.909 to 1.1.
  const Fixpoint hi = one + tol, lo = one / (one + tol);
  Fixpoint len[3];
  bool bad = any_dot_above(m, tol);
  for (int j = 0; j < 3; ++j) {
    len[j] = column(m, j).length();
    if (len[j] > hi || len[j] < lo)
      bad = true;
  }
  if (!bad)
    return 0;
  // Columns longer than 10 or shorter than 0.1 are beyond rescaling, and the attitude is given up.
  for (int j = 0; j < 3; ++j)
    if (len[j] > Fixpoint::from_int(10) || len[j] < R(0x1999)) {
      m = IdentityMatrix33();
      return 1;
    }
  // Half a step toward unit length; repeated calls converge.
  for (int j = 0; j < 3; ++j) {
    // Dividing by the root of the length leaves that root as the new length: 1.44 becomes 1.2, and
    // the next call makes it 1.095, inside the band.
    const Fixpoint r = R(fix_sqrt(len[j].val));
    for (int i = 0; i < 3; ++i)
      m.m[i][j] = m.m[i][j] / r;
  }
  // Rescaling changes the columns' dot products but not their angles, so skew has to be tested
  // again.
  if (any_dot_above(m, tol)) {
    m = IdentityMatrix33();
    return 1;
  }
  return 0;
}
