// Polygons, points and lines from working points: reject, clip, project
// and hand to the 2D library through the canvas's tables.
#include "2d.h"
#include "g3arith.h"
#include "g3clip.h"
#include "g3poly.h"

// Read by g3_draw_poly_common to choose the filler and the clipped attributes. draw_kind sets it;
// a direct caller of the common routine must have it set beforehand.
uint8_t g3_poly_kind = G3_POLY_FLAT;
// Any nonzero value forces the clipping filler, even when all corners are on the canvas.
int32_t shad_clip = 0;

namespace {

// The fillers are pointers to table members, not functions, so each draw looks them up in the
// driver table current at that moment.
struct KindInfo {
  uint8_t extras;
  grt_poly grs_canvas_table::*unclipped;
  grt_poly grs_canvas_table::*clipped;
};
// Indexed by polygon kind, so the rows must stay in the order of the G3_POLY_ values.
constexpr KindInfo kinds[G3_POLY_KINDS] = {
    {0, &grs_canvas_table::upoly, &grs_canvas_table::poly},
    {0, &grs_canvas_table::utpoly, &grs_canvas_table::tpoly},
    {G3_EXTRA_I, &grs_canvas_table::uspoly, &grs_canvas_table::spoly},
    {G3_EXTRA_I, &grs_canvas_table::ustpoly, &grs_canvas_table::stpoly},
    {G3_EXTRA_RGB, &grs_canvas_table::ucpoly, &grs_canvas_table::cpoly},
};

// Scratch storage shared by all polygon draws, so one draw must finish before another starts.
// corner_list points into corners.
g3s_point* work_list[G3_CLIP_MAX_IN];
g3s_point* clipped_list[G3_CLIP_MAX_CORNERS];
grs_poly_vertex corners[G3_POLY_MAX_CORNERS];
grs_poly_vertex* corner_list[G3_POLY_MAX_CORNERS];

int poly_color = 0;
int line_color = 0;

bool project(g3s_point* p) {
  // A point already projected keeps its sx and sy, so corners shared between polygons are
  // projected once.
  return (p->flags & G3_PF_PROJECTED) || g3_project_point(p);
}

int draw_kind(uint8_t kind, int color, int n, g3s_point** points, bool check) {
  // Fewer than three corners have no side to face with.
  if (check && (n < 3 || !g3_check_poly_facing(points[0], points[1], points[2]))) return 0x10;
  // Set after the facing test, so a polygon turned away leaves the previous kind in place.
  g3_poly_kind = kind;
  return g3_draw_poly_common(color, n, points);
}

// Whether the first m corners suit the unclipped fillers. They fill rows
// and columns from the ceiling of the least coordinate up to, not
// including, the ceiling of the greatest, so anything above -1.0 and up to
// the canvas's size stays on it. The clipper keeps its corners there; a
// kept corner only a few raw units in front of the eye projects to a
// saturated quotient, off the canvas.
bool corners_on_canvas(int m) {
  const g3s_view_state& vs = g3d_view_state;
  const fix w = fix_from_int(grd_canvas ? grd_canvas->bm.w : vs.canvas_w);
  const fix h = fix_from_int(grd_canvas ? grd_canvas->bm.h : vs.canvas_h);
  for (int k = 0; k < m; k++) {
    const grs_poly_vertex& v = corners[k];
    // On a canvas 320 wide, x = 320.0 passes because the last column filled is 319, and x = -0.5
    // passes because its ceiling is 0. At x = -1.0 the fill would start in column -1, so it is
    // refused.
    if (v.x <= -FIX_UNIT || v.x > w || v.y <= -FIX_UNIT || v.y > h) return false;
  }
  return true;
}

enum class LineKind { FLAT, SHADED, RGB };

grs_poly_vertex end_record(const g3s_point* p) {
  grs_poly_vertex v{};
  v.x = p->sx;
  v.y = p->sy;
  return v;
}

// The caller must set g3_clip_extras first, so that the clipper carries the right attributes to a
// cut end, and line_color as well for a flat line.
int draw_line_common(g3s_point* a, g3s_point* b, LineKind kind) {
  if (!grd_canvas) return 0x10;
  g3s_point* in[2] = {a, b};
  g3s_point* out[2];
  if (g3_clip_line(in, out) == 0x10) return 0x10;
  if (!project(out[0]) || !project(out[1])) return 0x10;
  const intptr_t parm = grd_canvas->gc.fill_parm;
  const int fcolor = grd_canvas->gc.fcolor;
  grs_poly_vertex v0 = end_record(out[0]);
  grs_poly_vertex v1 = end_record(out[1]);
  switch (kind) {
    case LineKind::FLAT:
      grd_line_clip_fill_vector->wire_poly_line(line_color, parm, &v0, &v1);
      return 0;
    case LineKind::RGB: {
      grs_poly_vertex* v[2] = {&v0, &v1};
      for (int k = 0; k < 2; k++) {
        const uint32_t c = out[k]->rgb;
        // The top eight bits of each packed field, as plain integers: red has 10 bits from bit 0,
        // green 11 from bit 10 and blue 11 from bit 21. A full red field of 1023 gives 255.
        v[k]->u = static_cast<fix>((c >> 2) & 0xFF);
        v[k]->v = static_cast<fix>((c >> 13) & 0xFF);
        v[k]->w = static_cast<fix>((c >> 24) & 0xFF);
      }
      grd_line_clip_fill_vector->wire_poly_cline(fcolor, parm, &v0, &v1);
      return 0;
    }
    case LineKind::SHADED:
    default:
      v0.i = static_cast<fix>(uint32_t{out[0]->i} << 8);
      v1.i = static_cast<fix>(uint32_t{out[1]->i} << 8);
      // The unclipped line routine is used only if both ends have no clip codes left and the
      // driver supplies one.
      if (out[0]->codes == 0 && out[1]->codes == 0 && grd_uline_fill_vector) {
        grd_uline_fill_vector->sline(fcolor, parm, &v0, &v1);
        return 0;
      }
      // The 2D front end of a clipped shaded line.
      return grd_line_clip_fill_vector->sline(fcolor, parm, &v0, &v1);
  }
}

}  // namespace

fix g3_rgb_red(uint32_t c) { return static_cast<fix>((c & 0x3FFu) * 16384u); }
fix g3_rgb_green(uint32_t c) { return static_cast<fix>(((c >> 10) & 0x7FFu) * 8192u); }
fix g3_rgb_blue(uint32_t c) { return static_cast<fix>((c >> 21) * 8192u); }

bool g3_check_poly_facing(const g3s_point* p0, const g3s_point* p1, const g3s_point* p2) {
  g3s_vector n;
  g3_compute_normal(p0, p1, p2, &n);
  // The eye is the origin of view space, so p0 itself is the line of sight. A polygon seen exactly
  // edge-on gives 0 and counts as not facing.
  const int64_t s = static_cast<int64_t>(g3_raw(p0->x, n.x) + g3_raw(p0->y, n.y) +
                                         g3_raw(p0->z, n.z));
  return s < 0;
}

bool g3_check_normal_facing(const g3s_vector* point, const g3s_vector* normal) {
  g3s_vector d;
  // Here the point and normal are in world space, so the line of sight has to be formed from the
  // eye position first.
  g3_vec_sub(&d, point, &g3d_view_state.view_position);
  const int64_t s = static_cast<int64_t>(g3_raw(d.x, normal->x) + g3_raw(d.y, normal->y) +
                                         g3_raw(d.z, normal->z));
  return s < 0;
}

int g3_draw_poly_common(int color, int n, g3s_point** points) {
  const uint8_t kind = g3_poly_kind;
  if (kind >= G3_POLY_KINDS || n < 1 || n > G3_CLIP_MAX_IN) return 0x10;
  poly_color = color;
  g3_clip_extras = kinds[kind].extras;

  uint8_t all = 0xFF;
  for (int k = 0; k < n; k++) all &= points[k]->codes;
  // A code shared by all corners puts the polygon wholly beyond one limit. Codes 1 and 3 share 1
  // and are rejected; codes 1 and 2 share nothing and go on to the clipper.
  if (all != 0) return 0x10;

  for (int k = 0; k < n; k++) work_list[k] = points[k];
  const int m = g3_clip_polygon(work_list, clipped_list, n);
  if (m <= 0) return 0x10;

  for (int k = 0; k < m; k++) {
    g3s_point* p = clipped_list[k];
    // Filling starts after the loop, so a corner that cannot be projected leaves nothing half
    // drawn.
    if (!project(p)) return 0x10;
    grs_poly_vertex& v = corners[k];
    v = {};
    v.x = p->sx;
    v.y = p->sy;
    if (kind == G3_POLY_RGB) {
      v.u = g3_rgb_red(p->rgb);
      v.v = g3_rgb_green(p->rgb);
      v.w = g3_rgb_blue(p->rgb);
    } else if (kind == G3_POLY_SHADED || kind == G3_POLY_SHADED_TLUC) {
      // Moves the shade into 16.16 form: 0x1000 becomes 0x100000, which is 16.0.
      v.i = static_cast<fix>(uint32_t{p->i} << 8);
    }
    corner_list[k] = &v;
  }

  grs_canvas_table* table = grd_driver_canvas_table;
  if (!table) return 0x10;
  // Corners off the canvas go to the clipping twin: nothing is drawn
  // outside it.
  const bool clip = shad_clip || !corners_on_canvas(m);
  const grt_poly fill = clip ? table->*kinds[kind].clipped : table->*kinds[kind].unclipped;
  fill(poly_color, m, corner_list);
  return 0;
}

int g3_draw_poly(int color, int n, g3s_point** p) { return draw_kind(G3_POLY_FLAT, color, n, p, false); }
int g3_draw_tpoly(int color, int n, g3s_point** p) { return draw_kind(G3_POLY_TRANSLUCENT, color, n, p, false); }
int g3_draw_spoly(int color, int n, g3s_point** p) { return draw_kind(G3_POLY_SHADED, color, n, p, false); }
int g3_draw_stpoly(int color, int n, g3s_point** p) { return draw_kind(G3_POLY_SHADED_TLUC, color, n, p, false); }
int g3_draw_cpoly(int color, int n, g3s_point** p) { return draw_kind(G3_POLY_RGB, color, n, p, false); }
// The checked variants judge facing by the first three corners alone, so these must not lie on one
// line.
int g3_check_draw_poly(int color, int n, g3s_point** p) { return draw_kind(G3_POLY_FLAT, color, n, p, true); }
int g3_check_draw_tpoly(int color, int n, g3s_point** p) { return draw_kind(G3_POLY_TRANSLUCENT, color, n, p, true); }
int g3_check_draw_spoly(int color, int n, g3s_point** p) { return draw_kind(G3_POLY_SHADED, color, n, p, true); }
int g3_check_draw_stpoly(int color, int n, g3s_point** p) { return draw_kind(G3_POLY_SHADED_TLUC, color, n, p, true); }
int g3_check_draw_cpoly(int color, int n, g3s_point** p) { return draw_kind(G3_POLY_RGB, color, n, p, true); }

int g3_draw_point(g3s_point* p) {
  if (p->codes != 0) return 0x10;
  if (!project(p) || !grd_driver_canvas_table) return 0x10;
  // Adding a half and shifting down rounds to the nearest pixel: 10.5 gives 11, and 10.25 gives
  // 10.
  const short x = static_cast<short>(g3_asr(fix_add_wrap(p->sx, 0x8000), 16));
  const short y = static_cast<short>(g3_asr(fix_add_wrap(p->sy, 0x8000), 16));
  return grd_driver_canvas_table->point(x, y);
}

int g3_draw_line(g3s_point* a, g3s_point* b) {
  if (!grd_canvas) return 0x10;
  line_color = grd_canvas->gc.fcolor;
  g3_clip_extras = 0;
  return draw_line_common(a, b, LineKind::FLAT);
}

int g3_draw_sline(g3s_point* a, g3s_point* b) {
  g3_clip_extras = G3_EXTRA_I;
  return draw_line_common(a, b, LineKind::SHADED);
}

int g3_draw_cline(g3s_point* a, g3s_point* b) {
  const uint32_t c = a->rgb;
  if (c != b->rgb) {
    g3_clip_extras = G3_EXTRA_RGB;
    return draw_line_common(a, b, LineKind::RGB);
  }
  // One colour: a flat line in its nearest palette entry.
  if (!grd_ipal) return 0x10;
  // Packs the top five bits of each field into a 15-bit index, red lowest and blue highest. A full
  // red with no green or blue gives entry 31.
  line_color = grd_ipal[((c >> 5) & 0x1F) | ((c >> 11) & 0x3E0) | ((c >> 17) & 0x7C00)];
  g3_clip_extras = 0;
  return draw_line_common(a, b, LineKind::FLAT);
}
