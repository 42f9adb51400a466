// Texture-mapped polygons: reject, clip, choose linear or perspective,
// build the 2D vertices and hand them to the canvas table's mapper.
#include <cstdint>

#include "2d.h"
#include "3d.h"
#include "g3arith.h"
#include "g3clip.h"
#include "g3poly.h"
#include "g3tmap.h"
#include "rsd8.h"
#include "tmap.h"

namespace {

// The values index kExtras and kLinearSlot, so the order of all three must agree.
enum Kind { LIN = 0, LIT_LIN = 1, PER = 2, LIT_PER = 3 };

constexpr uint8_t kExtras[4] = {G3_EXTRA_UV, G3_EXTRA_UV | G3_EXTRA_I, G3_EXTRA_UV,
                                G3_EXTRA_UV | G3_EXTRA_I};
// The perspective kinds appear here too, because a polygon with little depth falls back to the
// linear mapper with the same lighting.
constexpr int kLinearSlot[4] = {G3_TMAP_SLOT_LIN, G3_TMAP_SLOT_LIT_LIN, G3_TMAP_SLOT_LIN,
                                G3_TMAP_SLOT_LIT_LIN};

// Scratch storage shared by all texture draws, so they must not overlap. vlist points into verts.
g3s_point* work_list[G3_TMAP_MAX_POINTS];
g3s_point* clipped[G3_CLIP_MAX_CORNERS];
fix uv_pairs[G3_TMAP_MAX_POINTS][2];
grs_poly_vertex verts[G3_CLIP_MAX_CORNERS];
grs_poly_vertex* vlist[G3_CLIP_MAX_CORNERS];
// Holds one unpacked texture at a time; the next RSD8 polygon reuses it.
grs_bitmap unpacked;

int linear_tolerance() { return flat8_per_ltol & 7; }

uint8_t and_codes(int n, g3s_point** p) {
  uint8_t c = 0xFF;
  for (int k = 0; k < n; k++) c &= p[k]->codes;
  return c;
}

// The logs are bounded before they are used as shift counts. A width of 64 needs wlog = 6.
bool power_of_two_sized(const grs_bitmap* bm) {
  if (bm->wlog > 15 || bm->hlog > 15) return false;
  return bm->w == (1 << bm->wlog) && bm->h == (1 << bm->hlog);
}

// The common path once u and v are in the points; per_slot is the slot of
// a perspective polygon (unused for kinds 0 and 1).
int draw_tmap(Kind kind, int per_slot, int n, g3s_point** points, grs_bitmap* bm) {
  // Checked first because n bounds the writes to work_list and uv_pairs.
  if (n < 3 || n > G3_TMAP_MAX_POINTS || !bm) return 0x10;
  if (and_codes(n, points)) return 0x10;

  g3_clip_extras = kExtras[kind];
  for (int k = 0; k < n; k++) work_list[k] = points[k];
  // The coordinates are widened before clipping, so cut corners are interpolated at the finer
  // precision. From here on every exit must call g3_fix_uv_to_sfix_uv, or the caller's points
  // would stay in the wide form.
  g3_sfix_uv_to_fix_uv(n, work_list, uv_pairs);
  const int m = g3_clip_polygon(work_list, clipped, n);
  if (m <= 0 || m > G3_CLIP_MAX_CORNERS) {
    g3_fix_uv_to_sfix_uv(n, points);
    return 0x10;
  }

  int slot = kLinearSlot[kind];
  bool perspective = false;
  if (kind == PER || kind == LIT_PER) {
    uint32_t zmin = 0xFFFFFFFFu, zmax = 0;
    for (int k = 0; k < m; k++) {
      const uint32_t z = static_cast<uint32_t>(clipped[k]->z);
      if (z < zmin) zmin = z;
      if (z > zmax) zmax = z;
    }
    // Perspective is chosen when the depth range exceeds the nearest depth shifted down by the
    // tolerance. For depths 8.0 to 11.0 the range is 3.0: a tolerance of 1 compares it with 4.0
    // and stays linear, while 2 compares it with 2.0 and takes per_slot. Depths are those after
    // clipping.
    const int32_t near = g3_asr(static_cast<int32_t>(zmin), static_cast<unsigned>(linear_tolerance()));
    const int32_t range = static_cast<int32_t>(zmax - zmin);
    if (near < range) {
      slot = per_slot;
      perspective = true;
    }
  }

  // Texture coordinates are scaled by shifting with wlog and hlog, which matches the bitmap only
  // if its sides are exact powers of two.
  if (!power_of_two_sized(bm)) {
    g3_fix_uv_to_sfix_uv(n, points);
    return 0x10;
  }
  const int wlog = bm->wlog, hlog = bm->hlog;
  const bool lit = kind == LIT_LIN || kind == LIT_PER;

  for (int k = 0; k < m; k++) {
    g3s_point* p = clipped[k];
    if (!(p->flags & G3_PF_PROJECTED) && !g3_project_point(p)) {
      g3_fix_uv_to_sfix_uv(n, points);
      return 0x10;
    }
    grs_poly_vertex& v = verts[k];
    fix u, w;
    // A point with a wide pair is read through uv_ref; otherwise the 16-bit coordinates are
    // brought to the same scale.
    if ((p->flags & G3_PF_UV_REF) && p->uv_ref) {
      u = p->uv_ref[0];
      w = p->uv_ref[1];
    } else {
      u = fix_from_int(p->u);
      w = fix_from_int(p->v);
    }
    v.x = p->sx;
    v.y = p->sy;
    v.u = g3_tmap_texel(u, wlog);
    v.v = g3_tmap_texel(w, hlog);
    // Only the perspective mappers get a value that depends on depth; a polygon that fell back to
    // linear gets 0.
    v.w = perspective ? fix_div(G3_TMAP_W_NUMERATOR, p->z) : 0;
    // The shade is sign-extended before scaling, so 0xFF00 becomes -1.0 and not 255.0.
    v.i = lit ? static_cast<fix>(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(p->i))) << 8) : 0;
    vlist[k] = &v;
  }

  // The vertices now hold their own copies of u and v, so the points can be restored before the
  // mapper runs.
  g3_fix_uv_to_sfix_uv(n, points);
  grs_canvas_table* table = grd_driver_canvas_table;
  if (!table) return 0x10;
  grt_map entry = nullptr;
  switch (slot) {
    case G3_TMAP_SLOT_LIN: entry = table->lin_map[2 * BMT_FLAT8]; break;
    case G3_TMAP_SLOT_LIT_LIN: entry = table->lit_lin_map[2 * BMT_FLAT8]; break;
    case G3_TMAP_SLOT_PER: entry = table->per_map[2 * BMT_FLAT8]; break;
    case G3_TMAP_SLOT_LIT_PER: entry = table->lit_per_map[2 * BMT_FLAT8]; break;
    case G3_TMAP_SLOT_FLOOR: entry = table->floor_umap; break;
    case G3_TMAP_SLOT_LIT_FLOOR: entry = table->lit_floor_umap; break;
    case G3_TMAP_SLOT_WALL: entry = table->wall_umap; break;
    case G3_TMAP_SLOT_LIT_WALL: entry = table->lit_wall_umap; break;
  }
  if (entry) entry(bm, m, vlist);
  return 0;
}

// Polygon entries map an RSD8 texture from its unpacked copy.
int draw_poly_entry(Kind kind, int per_slot, int n, g3s_point** points, grs_bitmap* bm) {
  // Only the local pointer is redirected to the copy. This happens ahead of draw_tmap, which reads
  // the size and logs from the bitmap it is given.
  if (bm && bm->type == BMT_RSD8 && bm->align == 0) {
    if (gr_rsd8_convert(bm, &unpacked) != 0) return 0x10;
    bm = &unpacked;
  }
  return draw_tmap(kind, per_slot, n, points, bm);
}

void quad_uv(int uc, int vc, g3s_point** p) {
  // The count goes into 8.8 form, so 1 becomes 256. Counts above 127 no longer fit as positive
  // values: 128 becomes -32768.
  const int16_t u = static_cast<int16_t>(static_cast<uint32_t>(uc) << 8);
  const int16_t v = static_cast<int16_t>(static_cast<uint32_t>(vc) << 8);
  p[0]->u = 0;
  p[0]->v = 0;
  p[1]->u = u;
  p[1]->v = 0;
  p[2]->u = u;
  p[2]->v = v;
  p[3]->u = 0;
  p[3]->v = v;
}

int draw_quad(Kind kind, int per_slot, bool check, int uc, int vc, g3s_point** p,
              grs_bitmap* bm) {
  // Tested before quad_uv, so a quad turned away keeps its old texture coordinates. p must hold
  // four points, in order around the quad.
  if (check && !g3_check_poly_facing(p[0], p[1], p[2])) return 0x10;
  quad_uv(uc, vc, p);
  return draw_tmap(kind, per_slot, 4, p, bm);
}

int draw_vec(Kind kind, int per_slot, int n, g3s_point** points, grs_bitmap* bm,
             const g3s_vector* o, const g3s_vector* uvec, const g3s_vector* vvec) {
  // Tested here as well as in draw_tmap, because the loop below writes u and v into the points
  // before that call.
  if (n < 3 || n > G3_TMAP_MAX_POINTS) return 0x10;
  if (and_codes(n, points)) return 0x10;
  const g3s_vector U = *uvec, V = *vvec, O = *o;
  auto cross = [](const g3s_vector& a, const g3s_vector& b) {
    return g3s_vector{fix_sub_wrap(fix_mul(a.y, b.z), fix_mul(a.z, b.y)),
                      fix_sub_wrap(fix_mul(a.z, b.x), fix_mul(a.x, b.z)),
                      fix_sub_wrap(fix_mul(a.x, b.y), fix_mul(a.y, b.x))};
  };
  // A ray d = (x/z, y/z, 1) meets the plane O + s*U + t*V where s = A.d / N.d and t = B.d / N.d.
  // With O = (0,0,4), U = (1,0,0), V = (0,1,0) and a point at (2,0,4), A.d is 2.0 and N.d is 1.0,
  // so s is 2.0 and the stored u is 512.
  const g3s_vector N = cross(U, V), A = cross(V, O), B = cross(O, U);
  auto dot = [](const g3s_vector& a, fix dx, fix dy) {
    return fix_add_wrap(fix_add_wrap(fix_mul(a.x, dx), fix_mul(a.y, dy)), a.z);
  };
  for (int k = 0; k < n; k++) {
    g3s_point* p = points[k];
    const fix dx = fix_div(p->x, p->z), dy = fix_div(p->y, p->z);
    const fix a = dot(A, dx, dy), b = dot(B, dx, dy), c = dot(N, dx, dy);
    p->u = static_cast<int16_t>(fix_div(a, c) >> 8);
    p->v = static_cast<int16_t>(fix_div(b, c) >> 8);
  }
  return draw_tmap(kind, per_slot, n, points, bm);
}

}  // namespace

// Moves the coordinate one raw unit towards zero, so the far edge stays inside the texture; zero
// itself becomes 1. For uv = 256.0 and log = 6, t goes from 65536 to 65535 and the result is 64
// raw units short of 64.0.
fix g3_tmap_texel(fix uv, int log) {
  fix t = g3_asr(uv, 8);
  if (t > 0)
    t -= 1;
  else if (t < 0)
    t += 1;
  else
    t = 1;
  return static_cast<fix>(static_cast<uint32_t>(t) << log);
}

// The slot of 0 is a filler: the linear kinds take theirs from kLinearSlot.
int g3_draw_lin_tmap(int n, g3s_point** p, grs_bitmap* bm) { return draw_poly_entry(LIN, 0, n, p, bm); }
int g3_draw_lit_lin_tmap(int n, g3s_point** p, grs_bitmap* bm) {
  return draw_poly_entry(LIT_LIN, 0, n, p, bm);
}
int g3_draw_per_tmap(int n, g3s_point** p, grs_bitmap* bm) {
  return draw_poly_entry(PER, G3_TMAP_SLOT_PER, n, p, bm);
}
int g3_draw_lit_per_tmap(int n, g3s_point** p, grs_bitmap* bm) {
  return draw_poly_entry(LIT_PER, G3_TMAP_SLOT_LIT_PER, n, p, bm);
}
// The floor and wall mappers are used only when the depth test asks for perspective; otherwise
// these entries draw linearly.
int g3_draw_floor_tmap(int n, g3s_point** p, grs_bitmap* bm) {
  return draw_poly_entry(PER, G3_TMAP_SLOT_FLOOR, n, p, bm);
}
int g3_draw_lit_floor_tmap(int n, g3s_point** p, grs_bitmap* bm) {
  return draw_poly_entry(LIT_PER, G3_TMAP_SLOT_LIT_FLOOR, n, p, bm);
}
int g3_draw_wall_tmap(int n, g3s_point** p, grs_bitmap* bm) {
  return draw_poly_entry(PER, G3_TMAP_SLOT_WALL, n, p, bm);
}
int g3_draw_lit_wall_tmap(int n, g3s_point** p, grs_bitmap* bm) {
  return draw_poly_entry(LIT_PER, G3_TMAP_SLOT_LIT_WALL, n, p, bm);
}

// uc and vc say how many times the texture repeats across the quad, and they replace the u and v
// in the points.
int g3_check_draw_lin_tmap(int uc, int vc, g3s_point** p, grs_bitmap* bm) {
  return draw_quad(LIN, 0, true, uc, vc, p, bm);
}
int g3_check_draw_lit_lin_tmap(int uc, int vc, g3s_point** p, grs_bitmap* bm) {
  return draw_quad(LIT_LIN, 0, true, uc, vc, p, bm);
}
int g3_check_draw_per_tmap(int uc, int vc, g3s_point** p, grs_bitmap* bm) {
  return draw_quad(PER, G3_TMAP_SLOT_PER, true, uc, vc, p, bm);
}
int g3_check_draw_lit_per_tmap(int uc, int vc, g3s_point** p, grs_bitmap* bm) {
  return draw_quad(LIT_PER, G3_TMAP_SLOT_LIT_PER, true, uc, vc, p, bm);
}
int g3_draw_lin_tmap_quad(int uc, int vc, g3s_point** p, grs_bitmap* bm) {
  return draw_quad(LIN, 0, false, uc, vc, p, bm);
}
int g3_draw_lit_lin_tmap_quad(int uc, int vc, g3s_point** p, grs_bitmap* bm) {
  return draw_quad(LIT_LIN, 0, false, uc, vc, p, bm);
}
int g3_draw_per_tmap_quad(int uc, int vc, g3s_point** p, grs_bitmap* bm) {
  return draw_quad(PER, G3_TMAP_SLOT_PER, false, uc, vc, p, bm);
}
int g3_draw_lit_per_tmap_quad(int uc, int vc, g3s_point** p, grs_bitmap* bm) {
  return draw_quad(LIT_PER, G3_TMAP_SLOT_LIT_PER, false, uc, vc, p, bm);
}

// o, u and v must be in view space like the points, whose own u and v are overwritten.
int g3_draw_lin_tmap_vec(int n, g3s_point** p, grs_bitmap* bm, const g3s_vector* o,
                         const g3s_vector* u, const g3s_vector* v) {
  return draw_vec(LIN, 0, n, p, bm, o, u, v);
}
int g3_draw_lit_lin_tmap_vec(int n, g3s_point** p, grs_bitmap* bm, const g3s_vector* o,
                             const g3s_vector* u, const g3s_vector* v) {
  return draw_vec(LIT_LIN, 0, n, p, bm, o, u, v);
}
int g3_draw_per_tmap_vec(int n, g3s_point** p, grs_bitmap* bm, const g3s_vector* o,
                         const g3s_vector* u, const g3s_vector* v) {
  return draw_vec(PER, G3_TMAP_SLOT_PER, n, p, bm, o, u, v);
}
int g3_draw_lit_per_tmap_vec(int n, g3s_point** p, grs_bitmap* bm, const g3s_vector* o,
                             const g3s_vector* u, const g3s_vector* v) {
  return draw_vec(LIT_PER, G3_TMAP_SLOT_LIT_PER, n, p, bm, o, u, v);
}
