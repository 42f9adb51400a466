// A hoop in the 3D world: six solid tetrahedra around the ring, the one
// lit for the next hoop in colour 51; far away a point.
#include "2d.h"
#include "3d.h"
#include "g3poly.h"
#include "hoops.h"
#include "pelorobjs.h"

namespace {

constexpr fix kOne = 0x10000;
constexpr fix kTetraRoot = 112066;  // 1.71
constexpr fix kPointPixels = 5 * kOne, kTetraPixels = 16 * kOne;
constexpr int kLitColour = 51;
// Angles of the three tetrahedra of each half ring, by kind 0 and 1.
constexpr fixang kAngles[2][3] = {{0xD999, 0, 0x2666}, {0xE000, 0, 0x2000}};
constexpr fixang kHalfTurn = 0x8000;

g3s_vector v(fix x, fix y, fix z) { return g3s_vector{x, y, z}; }

void point_at(const g3s_vector& at, int colour) {
  g3s_point* p = g3_transform_point(&at);
  if (!p) return;
  if (!(p->codes & G3_CC_BEHIND) && grd_canvas) {
    grd_canvas->gc.fcolor = colour;
    g3_draw_point(p);
  }
  g3_free_point(p);
}

}  // namespace

// The base is a nearly equilateral triangle and the tip points back at the origin, the whole solid
// being moved to -d along z. For s = 8 and d = 128 the tip lies at z = -112 and the base at -136.
void gen_tetra(fix s, fix d, g3s_vector out[4]) {
  const fix w = fix_mul(kTetraRoot, s);
  out[0] = v(0, 0, 2 * s - d);
  out[1] = v(0, 2 * s, -s - d);
  out[2] = v(-w, -s, -s - d);
  out[3] = v(w, -s, -s - d);
}

void draw_solid_tetra(fix size, fix d, int colour, bool point) {
  if (point) {
    point_at(v(0, 0, -d), colour + 2);
    return;
  }
  g3s_vector t[4];
  gen_tetra(size, d, t);
  g3s_point* p[4];
  if (g3_transform_list(t, p, 4) == 0xFFFF) return;
  static const int kFaces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {2, 3, 1}};
  for (int f = 0; f < 4; f++) {
    g3s_point* corners[3] = {p[kFaces[f][0]], p[kFaces[f][1]], p[kFaces[f][2]]};
    // Each face gets its own shade, colour to colour + 3, so a hoop's colour must have three
    // further palette entries after it. Points use the third shade.
    g3_check_draw_poly(colour + f, 3, corners);
  }
  g3_free_list(4, p);
}

void draw_single_hoop(HoopRecord* rec) {
  const g3s_vector centre = v(0, 0, 0);
  g3s_point* c = g3_transform_point(&centre);
  if (!c) return;
  // The centre is transformed just for its depth and for this test: a hoop whose centre is behind
  // the viewer is not drawn, even if part of its ring would be in view.
  const bool behind = c->codes & G3_CC_BEHIND;
  const fix z = c->z;
  g3_free_point(c);
  const int index = rec->number;
  const int kind = (rec->kind & HOOP_KIND_MASK) == HOOP_PLAIN ? 1 : 0;
  fix r = hoop_get_rad(index).raw();
  const fix s = (rec->kind & HOOP_PULSING) ? 0x18000 : r / 8 + kOne / 2;
  if (kind == 1) r = fix_mul(r, 0x12000);
  const int lit = hoop_get_hot_tri(index);
  const fix pixels = behind ? 0 : g3_max_pixsize(4 * r, z);
  if (pixels < kPointPixels) {
    if (!behind) point_at(centre, rec->colour + 2);
    return;
  }
  const bool points = pixels < kTetraPixels;
  const fix d = 2 * r;
  // A plain hoop is two half rings centred at r and -r. Its middle tetrahedra end up at z = -r and
  // r, the 45 degree ones at about 1.41r to the sides and 0.41r up or down, so it is wider than
  // high. Other kinds share one centre and form a circle of radius 2r.
  const fix z1 = kind == 1 ? r : 0, z2 = kind == 1 ? -r : 0;
  for (int i = 0; i < 6; i++) {
    const g3s_vector at = v(0, 0, i < 3 ? z1 : z2);
    const fixang a = fixang(kAngles[kind][i % 3] + (i < 3 ? 0 : kHalfTurn));
    // Without a started object there is nothing to end, so a failure skips g3_end_object too and
    // the other tetrahedra are still tried.
    if (!g3_start_object_x(&at, a)) continue;
    draw_solid_tetra(s, d, i == lit ? kLitColour : rec->colour, points);
    g3_end_object();
  }
}

int RenderAHoop(_PelorObj* obj, _PelorObj*) {
  HoopRecord* rec = static_cast<HoopRecord*>(obj->user_data);
  if (!rec) return 0;
  QVec3 at;
  GetObjPos(obj, at);
  const g3s_vector pos = v(at.x.raw(), at.y.raw(), at.z.raw());
  const Matrix33& o = obj->orientation;
  const g3s_matrix m = {o.m[0][0].raw(), o.m[0][1].raw(), o.m[0][2].raw(), o.m[1][0].raw(), o.m[1][1].raw(),
                        o.m[1][2].raw(), o.m[2][0].raw(), o.m[2][1].raw(), o.m[2][2].raw()};
  if (!g3_start_object_matrix(&pos, &m)) return 0;
  draw_single_hoop(rec);
  g3_end_object();
  return 0;
}
