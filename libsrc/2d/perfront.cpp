// The perspective front end's linear side: clipping, the solid fill, and
// the fan of true-linear triangles (or the scanline shell) that a polygon
// with little depth change is drawn with.  The perspective set-up and
// scan shells are in persp.cpp.
#include "fix.h"
#include "persp.h"
#include "raster.h"
#include "tmap.h"
#include "tmpalloc.h"

namespace {

// u and v are linear on the screen only once multiplied by w (w itself is).
// The clipper is given copies carrying u w / wmax and v w / wmax, so that
// the vertices it makes divide by their own w; the caller's vertices that
// survive go on by pointer, untouched.  *block is the first temporary block
// taken (the clipper's lies above the copies): giving it back frees both.
int clip_perspective(int n, grs_poly_vertex **vpl, grs_poly_vertex ***out, void **block) {
  fix wmax = 0;
  for (int k = 0; k < n; k++)
    if (vpl[k]->w > wmax) wmax = vpl[k]->w;
  if (n <= 0 || wmax <= 0) {  // no depth to speak of
    const int m = gr_clip_poly(n, 5, vpl, out);
    *block = *out;
    return m;
  }
  grs_poly_vertex *copy = static_cast<grs_poly_vertex *>(
      TempMalloc(static_cast<uint32_t>(n * (sizeof(grs_poly_vertex) + sizeof(grs_poly_vertex *)))));
  *block = copy;
  if (!copy) return 0;
  grs_poly_vertex **list = reinterpret_cast<grs_poly_vertex **>(copy + n);
  for (int k = 0; k < n; k++) {
    copy[k] = *vpl[k];
    copy[k].u = fix_mul_div(vpl[k]->u, vpl[k]->w, wmax);
    copy[k].v = fix_mul_div(vpl[k]->v, vpl[k]->w, wmax);
    list[k] = &copy[k];
  }
  const int m = gr_clip_poly(n, 5, list, out);
  for (int k = 0; k < m; k++) {
    grs_poly_vertex *q = (*out)[k];
    if (q >= copy && q < copy + n) {
      (*out)[k] = vpl[q - copy];
    } else {
      q->u = fix_mul_div(q->u, wmax, q->w);
      q->v = fix_mul_div(q->v, wmax, q->w);
    }
  }
  return m;
}

}  // namespace

int per_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req) {
  grs_poly_vertex **out = nullptr;
  void *block = nullptr;
  const int m = clip_perspective(n, vpl, &out, &block);
  if (m >= 3) per_umap(bm, m, out, req);
  if (block) TempFree(block);
  return m >= 3 ? 0 : 0x10;
}

void per_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req) {
  if (!bm || !grd_canvas) return;
  if (grd_canvas->gc.fill_type == FILL_SOLID && !(bm->flags & BMF_TRANS)) {
    // The polygon in the fill colour; the solid row's perspective slots
    // hold scan set-ups, which the polygon shell cannot take.
    raster_poly(static_cast<uint8_t>(grd_canvas->gc.fill_parm), n, vpl);
    return;
  }
  gri_per_umap(bm, n, vpl, req);
}

void chain_lin(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req) {
  if (!bm || !grd_canvas || n < 3) return;
  // The true-linear op of the same kind: 53 -> 23, 55 -> 25, 57 -> 27.
  const int k = bm->type * GRD_FUNCTION_OPS + req->op + (bm->flags & BMF_TRANS) - 30;
  const grt_lin_init init = gr_function_lin_init(grd_function_table, k);
  if (init == gr_null_for<grt_lin_init>()) {
    req->op = static_cast<uint16_t>(req->op - 24);
    h_umap(bm, n, vpl, req);
    return;
  }
  uint8_t *clut = grd_canvas->gc.fill_type == FILL_CLUT ? gr_fill_clut(grd_canvas) : req->clut;
  init(bm, 3, vpl, clut);
  for (int j = 3; j < n; j++) {
    grs_poly_vertex *tri[3] = {vpl[0], vpl[j - 1], vpl[j]};
    init(bm, 3, tri, clut);
  }
}
