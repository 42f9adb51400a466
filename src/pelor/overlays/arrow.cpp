/*
 * Keeps one world object just ahead of the aircraft and draws a 3D arrow in it. arrow_init must
 * create the object before arrow_enable or arrow_disable has any effect; both then work through
 * the object's flags and the shared arrowData. UpdateArrow places the object and notes the time
 * passed, and RenderArrow opens its frame and hands over to draw_arrow, which picks the direction
 * by mode. draw_arrow also sets filled_arrow, which draw_rectpyr reads to choose solid faces or
 * outline.
 */
#include "arrow.h"

#include <algorithm>

#include "2d.h"
#include "3d.h"
#include "aircraft.h"
#include "g3poly.h"
#include "inputvars.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "vectools.h"

Arrow arrowData;
_PelorObj* local_arrow = nullptr;
uint8_t filled_arrow = 1;
Fixpoint arrow_spin[3] = {Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)};

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);
constexpr Fixpoint kSize = Fixpoint::from_raw(0x20000);
constexpr uint16_t kShown = OBJ_UPDATABLE | OBJ_DRAWABLE;
// 65536 / 360 rounded down: 90 degrees gives 16380, where a quarter turn is 16384.
constexpr int kDegree = 182;
constexpr int kOrder = G3_ORDER_YZX;
constexpr Fixpoint kAimRadius = Fixpoint::from_int(24);
constexpr Fixpoint kAhead = Fixpoint::from_int(2);
// The spin: a sixteenth of a turn a step up to 1 3/16 turns about the
// first two axes and one turn about the third, then a hold.
constexpr fix kSpinStep = 0x1000, kSpinTurns = 0x13000, kSpinLast = 0x10000, kSpinHold = 32 * FIX_UNIT;

bool no_course() { return false; }

g3s_vector g3v(const QVec3& v) { return {v.x.raw(), v.y.raw(), v.z.raw()}; }
g3s_matrix g3m(const Matrix33& o) {
  return {o.m[0][0].raw(), o.m[0][1].raw(), o.m[0][2].raw(), o.m[1][0].raw(), o.m[1][1].raw(),
          o.m[1][2].raw(), o.m[2][0].raw(), o.m[2][1].raw(), o.m[2][2].raw()};
}
QVec3 column(const Matrix33& m, int j) { return QVec3(m.m[0][j], m.m[1][j], m.m[2][j]); }
Fixpoint dot(const QVec3& a, const QVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The spin runs on simulated time, a step each 1/30 s: the update gives
// each frame's time, the first drawing in the frame takes it.
int64_t spin_seen = -1;      // simulated time of the last update, -1 none
int64_t spin_frame = 0;      // this frame's time, 16.16 seconds
int64_t spin_thirtieths = 0;  // time not stepped yet, 16.16 thirtieths of a second

// Moves the first angle still below its limit: 19 steps for the first, 19 for the second, 16 for
// the third. The hold then adds whole turns to the first angle, which do not show because the low
// 16 bits alone turn the arrow; from 1.1875 it takes 31 of them to pass 32.0. One more step zeroes
// the angles, so a cycle is 86 steps.
void spin_step() {
  Fixpoint& s1 = arrow_spin[0];
  Fixpoint& s2 = arrow_spin[1];
  Fixpoint& s3 = arrow_spin[2];
  if (s1.raw() < kSpinTurns)
    s1 = Fixpoint::from_raw(s1.raw() + kSpinStep);
  else if (s2.raw() < kSpinTurns)
    s2 = Fixpoint::from_raw(s2.raw() + kSpinStep);
  else if (s3.raw() < kSpinLast)
    s3 = Fixpoint::from_raw(s3.raw() + kSpinStep);
  else if (s1.raw() < kSpinHold)
    s1 = Fixpoint::from_raw(s1.raw() + FIX_UNIT);
  else
    s1 = s2 = s3 = kZero;
}

void spin_steps() {
  spin_thirtieths += spin_frame * 30;
  spin_frame = 0;
  while (spin_thirtieths >= FIX_UNIT) {
    spin_step();
    spin_thirtieths -= FIX_UNIT;
  }
}

// The lines of the outline: each group is drawn when its test triangle
// faces the viewer, in runs of one colour (0 A, 1 B, 2 C, plus the shade).
struct LineRun {
  int8_t colour, shade, count;
  int8_t ends[3][2];
};
struct LineGroup {
  int8_t test[3];
  int8_t runs;
  LineRun run[4];
};
// An edge shared by two faces is listed with both, as 7-10 in the first two groups, so it shows
// when either one faces the viewer.
const LineGroup kOutline[9] = {
    {{2, 1, 6}, 3, {{0, 3, 3, {{2, 1}, {1, 6}, {6, 7}}}, {1, 3, 3, {{4, 2}, {10, 11}, {11, 4}}}, {2, 5, 1, {{7, 10}}}}},
    {{10, 9, 8}, 3, {{2, 5, 2, {{9, 8}, {7, 10}}}, {1, 5, 1, {{10, 9}}}, {0, 5, 1, {{8, 7}}}}},
    {{2, 3, 9}, 2, {{1, 5, 3, {{3, 9}, {9, 10}, {10, 2}}}, {2, 5, 1, {{2, 3}}}}},
    {{3, 2, 7}, 2, {{0, 5, 3, {{2, 7}, {7, 8}, {8, 3}}}, {2, 3, 1, {{3, 2}}}}},
    {{0, 1, 2}, 2, {{0, 3, 2, {{0, 1}, {1, 2}}}, {1, 3, 2, {{2, 4}, {4, 0}}}}},
    {{5, 11, 10}, 2, {{1, 3, 2, {{5, 11}, {11, 10}}}, {0, 3, 2, {{5, 6}, {6, 7}}}}},
    {{3, 8, 9}, 3, {{1, 3, 1, {{9, 3}}}, {0, 3, 1, {{3, 8}}}, {2, 3, 1, {{8, 9}}}}},
    {{0, 4, 11}, 2, {{1, 4, 3, {{0, 4}, {4, 11}, {11, 5}}}, {2, 3, 1, {{5, 0}}}}},
    {{1, 0, 5}, 2, {{0, 4, 3, {{1, 0}, {5, 6}, {6, 1}}}, {2, 3, 1, {{0, 5}}}}},
};
// The faces of the solid arrow.
struct Face {
  int8_t colour, shade, count;
  int8_t v[4];
};
const Face kSolid[10] = {
    {0, 3, 4, {2, 1, 6, 7}},  {1, 3, 4, {4, 2, 10, 11}}, {2, 5, 4, {10, 9, 8, 7}}, {1, 5, 4, {2, 3, 9, 10}},
    {0, 5, 4, {3, 2, 7, 8}},  {2, 5, 3, {0, 1, 4}},      {2, 5, 3, {11, 6, 5}},    {2, 3, 3, {3, 8, 9}},
    {1, 4, 4, {0, 4, 11, 5}}, {0, 4, 4, {1, 0, 5, 6}},
};

}  // namespace

// draw_arrow calls this without a null test, so it must point to a function at all times.
bool (*arrow_course_running)() = no_course;

void Arrow::draw(int heading, int pitch, int bank) {
  arrowData.heading = fixang(heading * kDegree);
  arrowData.pitch = fixang(pitch * kDegree);
  arrowData.bank = fixang(bank * kDegree);
  arrowData.offset = QVec3(kZero, kZero, kZero);
  arrowData.mode = ARROW_FIXED;
}

// An object left from an earlier set-up is deleted first, because overwriting local_arrow would
// lose the pointer needed to delete it.
void arrow_init() {
  if (local_arrow) arrow_punt();
  spin_seen = -1;
  spin_thirtieths = 0;
  arrowData.mode = ARROW_OFF;
  arrowData.colour_base = 0;
  local_arrow = CreateObj(nullptr, nullptr, kSize, &arrowData, 0, UpdateArrow, RenderArrow);
}

Arrow* arrow_enable(uint8_t mode) {
  if (!local_arrow) return nullptr;
  arrowData.mode = mode;
  local_arrow->flags |= kShown;
  // No time passed for the spin while it was hidden.
  spin_seen = -1;
  return &arrowData;
}

int arrow_disable() {
  if (!local_arrow) return 0;
  const int was = arrowData.mode;
  arrowData.mode = ARROW_OFF;
  local_arrow->flags &= uint16_t(~kShown);
  return was;
}

void arrow_punt() {
  if (local_arrow) DeleteObj(local_arrow);
  local_arrow = nullptr;
}

bool UpdateArrow(_PelorObj* obj) {
  const int64_t now = sim_C_time;
  // The first update after arrow_init or arrow_enable, or a clock that has gone back, counts as no
  // time, so the spin does not jump.
  spin_frame = spin_seen >= 0 && now >= spin_seen ? now - spin_seen : 0;
  spin_seen = now;
  const Arrow* data = static_cast<const Arrow*>(obj->user_data);
  if (!data || data->mode == ARROW_OFF || !aircraft_obj) return false;
  const Matrix33& e = aircraft_obj->orientation;
  obj->orientation = e;
  // Land axes (y south): ahead along the aircraft's -x, up along its z.
  const Fixpoint h = get_head_height();
  // With an identity orientation and a head height of 1 the arrow sits at x - 2, y, z + 1. The y
  // line has its signs turned because land y runs opposite to the matrix's.
  obj->x = aircraft_obj->x - kAhead * e.m[0][0] + h * e.m[0][2];
  obj->y = aircraft_obj->y + kAhead * e.m[1][0] - h * e.m[1][2];
  obj->z = aircraft_obj->z - kAhead * e.m[2][0] + h * e.m[2][2];
  CopyObjTile(aircraft_obj, obj);
  return true;
}

int RenderArrow(_PelorObj* obj, _PelorObj*) {
  Arrow* data = static_cast<Arrow*>(obj->user_data);
  if (!data || data->mode == ARROW_OFF) return 0;
  QVec3 at;
  GetObjPos(obj, at);
  const g3s_vector pos = g3v(at);
  const g3s_matrix m = g3m(obj->orientation);
  if (!g3_start_object_matrix(&pos, &m)) return 0;
  draw_arrow(data, obj);
  // Closes whichever frame is open by now: the object's own, or the aiming frame draw_arrow put in
  // its place.
  g3_end_object();
  return 0;
}

// The first axis v is the offset from the target back to the arrow, since the tip lies on -x.
// Within 24 units the missing distance is added along the target's unit axis w: an offset of 10 w
// becomes 24 w, and -10 w, past the target, becomes 4 w, still an aim. At -12 w the sum is 0,
// below the 1.0 limit, so the arrow points straight ahead.
Matrix33 arrow_aiming_matrix(const _PelorObj* target, const _PelorObj* arrow) {
  QVec3 v;
  bool toward = target && GetObjOffset(target, arrow, v);
  if (toward) {
    const QVec3 w = column(target->orientation, 0);
    const Fixpoint len = v.length();
    if (len < kAimRadius) {
      v += (kAimRadius - len) * w;
      if (dot(v, w) < Fixpoint::from_int(1)) toward = false;
    }
  }
  if (!toward) v = column(arrow->orientation, 0);
  v = safe_slow_normalise(v);
  // The two cross products build a right-angled frame that keeps v as it is and brings the second
  // axis as near to w as that allows.
  const QVec3 w = column(toward ? target->orientation : arrow->orientation, 1);
  const QVec3 u = safe_slow_normalise(cross(v, w));
  const QVec3 t = safe_slow_normalise(cross(u, v));
  return Matrix33(v, t, u);
}

void draw_arrow(Arrow* data, _PelorObj* obj) {
  // Set for a frame that is opened here and must be closed here; the aiming branch leaves it
  // false.
  bool opened = false;
  if (data->mode == ARROW_FIXED) {
    const g3s_vector at = g3v(data->offset);
    opened = g3_start_object_hpb(&at, data->heading, fixang(-data->pitch), fixang(-data->bank), kOrder) != 0;
    filled_arrow = 1;
  } else if (!arrow_course_running()) {
    spin_steps();
    const g3s_vector at = {0, 0, 0};
    opened = g3_start_object_hpb(&at, fixang(-arrow_spin[2].raw()), fixang(arrow_spin[0].raw()),
                                 fixang(-arrow_spin[1].raw()), kOrder) != 0;
    filled_arrow = 0;
  } else {
    // The aiming frame takes the place of the object's; the object's
    // drawing closes it.
    QVec3 at;
    GetObjPos(obj, at);
    // The aiming matrix is in world axes, so the object's frame is closed first; otherwise its
    // turn would be applied as well.
    g3_end_object();
    const g3s_vector pos = g3v(at);
    const g3s_matrix m = g3m(arrow_aiming_matrix(data->target, obj));
    g3_start_object_matrix(&pos, &m);
    filled_arrow = 0;
  }
  const int s = data->colour_base;
  // Base 0 gives 1, 11 and 21; base 40 gives 41, 40 and 42. The tables add a shade of 3 to 5.
  const int a = s ? s + 1 : 1, b = s ? s : 11, c = s ? s + 2 : 21;
  draw_rectpyr(0x4000, 0x6000, 0xA000, a, b, c, 0);
  if (opened) g3_end_object();
}

// The head is a flat triangular slab and the shaft is three-sided, with one ridge at z = d. For
// sizes 0.25, 0.375 and 0.625 with end 0, the tip is at x = -1.5625, the head's base at -0.9375,
// and the head spans y from -0.5 to 1.0.
void gen_new_arrow(fix d, fix l, fix s, fix k, fix r, fix e, g3s_vector out[12]) {
  const fix tip = e - l - k, base = e - k;
  out[0] = {tip, d, d};
  out[1] = {base, d + s, d};
  out[2] = {base, d, d};
  out[3] = {e, d, d};
  out[4] = {base, d - s, d};
  out[5] = {tip, d, -d};
  out[6] = {base, d + s, -d};
  out[7] = {base, d + r, -d};
  out[8] = {e, d + r, -d};
  out[9] = {e, d - r, -d};
  out[10] = {base, d - r, -d};
  out[11] = {base, d - s, -d};
}

void draw_rectpyr(fix a, fix b, fix c, int colour_a, int colour_b, int colour_c, fix end) {
  g3s_vector v[12];
  gen_new_arrow(a, c, 2 * b, 3 * c / 2, 2 * b / 3, end, v);
  g3s_point* p[12];
  int n = 0;
  // Stops at the first null point; nothing is drawn then, but the n points obtained are still
  // freed below.
  for (; n < 12; n++)
    if (!(p[n] = g3_transform_point(&v[n]))) break;
  const int colours[3] = {colour_a, colour_b, colour_c};
  if (n == 12 && filled_arrow) {
    for (const Face& f : kSolid) {
      g3s_point* corners[4];
      for (int i = 0; i < f.count; i++) corners[i] = p[f.v[i]];
      g3_check_draw_poly(colours[f.colour] + f.shade, f.count, corners);
    }
  } else if (n == 12 && grd_canvas) {
    for (const LineGroup& g : kOutline) {
      if (!g3_check_poly_facing(p[g.test[0]], p[g.test[1]], p[g.test[2]])) continue;
      for (int r = 0; r < g.runs; r++) {
        const LineRun& run = g.run[r];
        grd_canvas->gc.fcolor = colours[run.colour] + run.shade;
        for (int i = 0; i < run.count; i++) g3_draw_line(p[run.ends[i][0]], p[run.ends[i][1]]);
      }
    }
  }
  for (int i = 0; i < n; i++) g3_free_point(p[i]);
}

void ins_arrows_pref(uint16_t v) {
  if (in_fbo) return;
  if (v == 0)
    arrow_disable();
  else
    arrow_enable(ARROW_FIXED);
}
