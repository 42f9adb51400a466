// Edge walkers of the scanline shells: set up one side from its start
// vertex to its end vertex, stepped to the first scanline it covers.
#include "fix.h"
#include "lin_opaque.h"
#include "tmap.h"

namespace {

inline grs_map_edge &pick(grs_map_state *ms, int side) { return side == 1 ? ms->left : ms->right; }

// The common part; answers the prestep and the side's height.
struct common {
  fix p, dy;
};

common setup_x(grs_map_edge &e, const grs_poly_vertex *a, const grs_poly_vertex *b) {
  const fix dy = fix_sub_wrap(b->y, a->y);
  e.end = gri_ceil(b->y);
  e.dx = gri_lin_x_step(fix_sub_wrap(b->x, a->x), dy);
  const fix p = gri_prestep(a->y);
  e.x = fix_add_wrap(a->x, fix_mul(e.dx, p));
  return {p, dy};
}

// One further value: start value prestepped, step per scanline.
inline void value(fix *val, fix *step, fix a, fix b, const common &c) {
  *step = fix_div(fix_sub_wrap(b, a), c.dy);
  *val = fix_add_wrap(a, fix_mul(*step, c.p));
}

}  // namespace

void gri_x_edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start, int side) {
  setup_x(pick(ms, side), *start, *end);
}

void gri_ix_edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start, int side) {
  grs_map_edge &e = pick(ms, side);
  const grs_poly_vertex *a = *start, *b = *end;
  const common c = setup_x(e, a, b);
  value(&e.i, &e.di, a->i, b->i, c);
}

void gri_uvx_edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start, int side) {
  grs_map_edge &e = pick(ms, side);
  const grs_poly_vertex *a = *start, *b = *end;
  const common c = setup_x(e, a, b);
  value(&e.u, &e.du, a->u, b->u, c);
  value(&e.v, &e.dv, a->v, b->v, c);
}

void gri_uvix_edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start, int side) {
  grs_map_edge &e = pick(ms, side);
  const grs_poly_vertex *a = *start, *b = *end;
  const common c = setup_x(e, a, b);
  value(&e.u, &e.du, a->u, b->u, c);
  value(&e.v, &e.dv, a->v, b->v, c);
  value(&e.i, &e.di, a->i, b->i, c);
}

// Red, green and blue travel in the u, v and w places.
void gri_rgbx_edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start, int side) {
  grs_map_edge &e = pick(ms, side);
  const grs_poly_vertex *a = *start, *b = *end;
  const common c = setup_x(e, a, b);
  value(&e.u, &e.du, a->u, b->u, c);
  value(&e.v, &e.dv, a->v, b->v, c);
  value(&e.i, &e.di, a->w, b->w, c);
}

// Both sides at once from the top-left (start) and bottom-right (end)
// corners of a scaled bitmap.
void gri_scale_edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start, int) {
  const grs_poly_vertex *a = *start, *b = *end;
  ms->left.x = a->x;
  ms->right.x = b->x;
  ms->left.dx = ms->right.dx = 0;
  ms->left.u = a->u;
  ms->right.u = b->u;
  ms->left.end = ms->right.end = gri_ceil(b->y);
  const fix dv = fix_div(fix_sub_wrap(b->v, a->v), fix_sub_wrap(b->y, a->y));
  ms->left.dv = ms->right.dv = dv;
  ms->left.v = fix_add_wrap(a->v, fix_mul(dv, gri_prestep(a->y)));
}
