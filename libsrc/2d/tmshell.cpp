// The polygon shells: pick the family's init, walk both sides from the top
// scanline to the bottom one and run the family's loop once per band.
#include <cstring>

#include "fix.h"
#include "tmpalloc.h"
#include "tmap.h"

// Splits a polygon into bands between side vertices and hands each band to a mapper family. umap
// zeroes a state, looks up the family's init and lets it set the loop and edge routines, then walk
// drives them; gri_lin_shell enters at walk with a state its caller prepared. The init must run
// before walk, because count holds the table index until walk stores band heights there.
int gri_null_map_loop(grs_map_state *) { return 1; }

namespace {

// Rounded-up coordinates as the shells compare them: 16-bit, unsigned in
// the scanline and column shells, signed in the true-linear walk.
inline int32_t key(fix c, bool is_signed) {
  const int16_t k = gri_ceil16(c);
  // Unsigned keys put a negative coordinate last: -1.5 rounds up to -1 and compares as 65535,
  // while the signed form keeps it before 0.
  return is_signed ? k : static_cast<uint16_t>(k);
}

inline fix along(const grs_poly_vertex *v, bool columns) { return columns ? v->x : v->y; }

struct walk_bounds {
  int top = 0;
  int32_t ymin = 0, ymax = 0;
  int bottom = 0;
};

walk_bounds find_bounds(int n, grs_poly_vertex **vpl, bool is_signed, bool columns) {
  walk_bounds b;
  b.ymin = b.ymax = key(along(vpl[0], columns), is_signed);
  for (int k = 1; k < n; k++) {
    const int32_t c = key(along(vpl[k], columns), is_signed);
    if (c < b.ymin) {
      b.ymin = c;
      b.top = k;
    }
    if (c > b.ymax) {
      b.ymax = c;
      b.bottom = k;
    }
  }
  return b;
}

// Step 6 of the scanline shell.  `first` feeds the walker moving to the
// previous list element (rows: the left side), `second` the one moving to
// the next element.
void walk(grs_map_state *ms, int n, grs_poly_vertex **vpl, const walk_bounds &b, bool is_signed,
          bool columns) {
  grs_map_edge &prev_side = columns ? ms->right : ms->left;
  grs_map_edge &next_side = columns ? ms->left : ms->right;
  grt_map_edge prev_edge = columns ? ms->right_edge : ms->left_edge;
  grt_map_edge next_edge = columns ? ms->left_edge : ms->right_edge;
  const int prev_flag = columns ? 0 : 1, next_flag = columns ? 1 : 0;

  int pw = b.top, nw = b.top;
  grs_poly_vertex *pstart = vpl[b.top], *nstart = vpl[b.top];
  int32_t y = b.ymin;
  while (y != b.ymax) {
    bool passed = false;
    // Passes vertices whose key is not beyond y; the last one exactly on y becomes the start, and
    // pw stops at the side's far end. With keys 10, 20, 30 in list order, this side runs 10 to 30
    // and the other 10 to 20, so the first band has count 10; at 20 only the other side is set up
    // again.
    for (int guard = 0; guard < n && key(along(vpl[pw], columns), is_signed) <= y; guard++) {
      if (key(along(vpl[pw], columns), is_signed) == y) pstart = vpl[pw];
      pw = pw == 0 ? n - 1 : pw - 1;
      passed = true;
    }
    // Not called when no vertex was passed, since the loop has already stepped this side to the
    // new y.
    if (passed) prev_edge(ms, &vpl[pw], &pstart, prev_flag);
    passed = false;
    for (int guard = 0; guard < n && key(along(vpl[nw], columns), is_signed) <= y; guard++) {
      if (key(along(vpl[nw], columns), is_signed) == y) nstart = vpl[nw];
      nw = nw == n - 1 ? 0 : nw + 1;
      passed = true;
    }
    if (passed) next_edge(ms, &vpl[nw], &nstart, next_flag);

    int32_t a = prev_side.end, c = next_side.end;
    if (!is_signed) {
      // The ends are cut the way key cuts coordinates so that they compare with y: a stored -25536
      // becomes 40000.
      a = static_cast<uint16_t>(a);
      c = static_cast<uint16_t>(c);
    }
    const int32_t y_next = a < c ? a : c;
    // A family whose walkers set no end would never get past this band.
    if (y_next <= y) return;
    ms->count = y_next - y;
    if (ms->loop(ms) != 0) return;
    y = y_next;
  }
}

}  // namespace

intptr_t gri_request_clut(const grs_map_request *req) {
  const grs_context &gc = grd_canvas->gc;
  if (gc.fill_type == FILL_CLUT || gc.fill_type == FILL_SOLID) return gc.fill_parm;
  if (!(req->flags & GRM_CLUT)) return 0;
  uint8_t *c = req->clut;
  if (!c && grd_screen) c = grd_screen->clut;
  return reinterpret_cast<intptr_t>(c);
}

namespace {

void choose_init(grs_map_state *ms, grs_bitmap *bm, const grs_map_request *req) {
  ms->count = bm->type * GRD_FUNCTION_OPS + req->op + (bm->flags & BMF_TRANS);
  ms->clut = gri_request_clut(req);
  // An init that leaves these defaults draws nothing: the zeroed side ends make walk return before
  // the loop is called.
  ms->loop = gri_null_map_loop;
  ms->left_edge = ms->right_edge = gri_null_map_edge;
  ms->vtab = nullptr;
}

void umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req, bool columns) {
  if (n < 1 || !grd_canvas) return;
  grs_map_state ms;
  memset(static_cast<void *>(&ms), 0, sizeof ms);
  choose_init(&ms, bm, req);
  const walk_bounds b = find_bounds(n, vpl, false, columns);
  // No scanline is covered, and the division for dw below needs a non-zero height.
  if (b.ymin == b.ymax) return;

  // w made linear along the scan (floor and wall maps).
  fix *saved_w = nullptr;
  if (req->flags & GRM_W_LINEAR) {
    const grs_poly_vertex *top = vpl[b.top];
    fix wt = top->w, wb = vpl[b.bottom]->w;
    if (wb > 2 * FIX_UNIT) {
      saved_w = static_cast<fix *>(TempMalloc(static_cast<uint32_t>(n * sizeof(fix))));
      if (!saved_w) return;
      for (int k = 0; k < n; k++) saved_w[k] = vpl[k]->w;
      // Quartering both values keeps their ratio: 4.0 and 10.0 become 0.25 and 0.625 after two
      // rounds.
      while (wb > 2 * FIX_UNIT) {
        wt >>= 2;
        wb >>= 2;
      }
    }
    ms.dw = (wb - wt) / (b.ymax - b.ymin);
    // Moves w from the top vertex to the first whole scanline: a top at 10.25 advances by 0.75 of
    // dw.
    ms.w0 = wt + fix_mul(ms.dw, gri_prestep(along(top, columns)));
    const fix top_along = along(top, columns);
    for (int k = 0; k < n; k++)
      vpl[k]->w = wt + fix_mul(fix_sub_wrap(along(vpl[k], columns), top_along), ms.dw);
  }

  ms.bm = *bm;
  ms.row = b.ymin;
  ms.u_mask = static_cast<int32_t>((1u << bm->wlog) - 1);
  // With wlog 6 and hlog 5 the masks are 63 and 1984, separate bit ranges of one texel index.
  ms.v_mask = static_cast<int32_t>(((1u << bm->hlog) - 1) << bm->wlog);
  grt_map_init init = gr_function_map_init(grd_function_table, ms.count);
  init(&ms, vpl);
  walk(&ms, n, vpl, b, false, columns);

  // The init ran after saved_w was taken, so its table goes back to the temporary stack first.
  if (ms.vtab) TempFree(ms.vtab);
  if (saved_w) {
    for (int k = 0; k < n; k++) vpl[k]->w = saved_w[k];
    TempFree(saved_w);
  }
}

}  // namespace

void h_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req) {
  umap(bm, n, vpl, req, false);
}

void v_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req) {
  // A solid fill looks the same scanned either way.
  if (grd_canvas && grd_canvas->gc.fill_type == FILL_SOLID && !(bm->flags & BMF_TRANS)) {
    umap(bm, n, vpl, req, false);
    return;
  }
  umap(bm, n, vpl, req, true);
}

void gri_lin_shell(grs_map_state *ms, int n, grs_poly_vertex **vpl) {
  if (n < 1) return;
  const walk_bounds b = find_bounds(n, vpl, true, false);
  if (b.ymin == b.ymax) return;
  walk(ms, n, vpl, b, true, false);
}

int gri_h_map_fields(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req,
                     int fields) {
  grs_poly_vertex **out = nullptr;
  // A count of 0 for an out-of-range coordinate or a full stack also ends in 0x10, the same answer
  // as a polygon clipped away.
  const int m = gr_clip_poly(n, fields, vpl, &out);
  if (m >= 3) h_umap(bm, m, out, req);
  if (out) TempFree(out);
  return m >= 3 ? 0 : 0x10;
}

int h_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req) {
  return gri_h_map_fields(bm, n, vpl, req, 4);
}

int v_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req) {
  grs_poly_vertex **out = nullptr;
  const int m = gr_clip_poly(n, 4, vpl, &out);
  if (m >= 3) v_umap(bm, m, out, req);
  if (out) TempFree(out);
  return m >= 3 ? 0 : 0x10;
}
