// Perspective set-up and scan shells.  u and v are linear along lines of
// constant w, which are parallel on the screen: the set-up finds their
// slope, the shells walk the polygon as a stack of such lines (rows, or
// columns when the lines are steeper), divide for u and v at both ends of
// each line and let a span loop step linearly in between.
#include "persp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fix.h"
#include "raster.h"
#include "scale.h"
#include "tmap.h"
#include "tmpalloc.h"

// Draws perspective-mapped polygons, dividing only at the ends of each line. gri_per_umap may
// first substitute a magnified texture, then has gri_per_umap_setup classify the polygon; for rows
// or columns it runs an init from the function table and calls the shell left in ps.shell. The
// shell makes a raster, scan_raster skews and transposes it into chunks, and the scan functions
// draw those line by line. The grs_per_setup carries gradients, slope and running position through
// all of this, and gri_check_tiling must have set grd_no_tiling before the first line is set up.
uint8_t grd_no_tiling;

namespace {

// Scratch for gri_lit_per_do_scan: each vertex's position across the lines, exact and rounded up.
// The fixed size is why polygons of more than GRD_Y_PRIME vertices are turned away.
fix y_prime[GRD_Y_PRIME];
int32_t y_line[GRD_Y_PRIME];

// Set while per_umap draws from the magnified work texture.
bool magnify_suspended = false;

// Whole number times fix, wrapping modulo 2^32. The unsigned detour matters because signed
// overflow is undefined.
fix wmul(int32_t a, int32_t b) {
  return static_cast<fix>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Unsigned, so that the most negative value has a magnitude too: 0x80000000.
uint32_t mag(int32_t a) {
  return a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
}
// Rounds up to a whole pixel: 0x18000 (1.5) gives 2, -0x8000 gives 0, and whole values stay.
int32_t ceil_whole(fix c) {
  return static_cast<fix>(static_cast<uint32_t>(c) + 0xFFFFu) >> 16;
}
// Distance from c up to that whole pixel: 1.25 gives 0.75, a whole value gives 0.
fix prestep(fix c) {
  return fix_sub_wrap(static_cast<fix>(static_cast<uint32_t>(ceil_whole(c)) << 16), c);
}

// The numbering puts partners side by side, so f and f + 1 name a coordinate pair: 0 for the
// screen, 2 for the texture.
fix field(const grs_poly_vertex *p, int f) {
  switch (f) {
    case 0: return p->x;
    case 1: return p->y;
    case 2: return p->u;
    default: return p->v;
  }
}

template <class T>
void swap_values(T &a, T &b) {
  const T t = a;
  a = b;
  b = t;
}

// u clamped to 0 .. size - 1 + 0xFFFF/65536.
fix clamp_texel(fix u, int size) {
  if (u < 0) return 0;
  if ((u >> 16) >= size) return static_cast<fix>((static_cast<uint32_t>(size - 1) << 16) | 0xFFFF);
  return u;
}

// One constant-depth line of a chunk: the first run, the line's pixel
// count, and u, v at both ends.
struct per_line {
  int32_t head;  // offset of the first run
  // s0 is the first pixel along the line and n the distance to the end of the last run, gaps
  // included. t is the whole across position at s0, and H the whole steps across made over n
  // pixels.
  int32_t s0, n, t, H;
  fix du, dv;    // u and v change over the line
};

bool line_setup(const int32_t *chunk, int32_t L, grs_bitmap *bm, grs_per_setup *ps,
                per_line &ln) {
  // Offset 0 marks a line without runs, which the scans skip.
  ln.head = gr_chunk_head(chunk, L);
  if (!ln.head) return false;
  const int32_t *run = gr_chunk_run(chunk, ln.head);
  // A run is its start, its exclusive end and the offset of the next run, 0 at the last.
  ln.s0 = run[0];
  while (run[2]) run = gr_chunk_run(chunk, run[2]);
  ln.n = run[1] - ln.s0;
  ps->ypos = fix_add_wrap(static_cast<fix>(static_cast<uint32_t>(L) << 16), wmul(ps->slope, ln.s0));
  ln.t = ps->ypos >> 16;
  const int32_t D = ln.s0 - ps->ref_x, E = ln.t - ps->ref_y;
  // U, V and W are linear on the screen, so whole-pixel distances from the reference pixel are
  // enough to evaluate them anywhere.
  const fix Ws = fix_add_wrap(ps->W0, fix_add_wrap(wmul(D, ps->dWdx), wmul(E, ps->dWdy)));
  const fix Us = fix_add_wrap(ps->U0, fix_add_wrap(wmul(D, ps->dUdx), wmul(E, ps->dUdy)));
  const fix Vs = fix_add_wrap(ps->V0, fix_add_wrap(wmul(D, ps->dVdx), wmul(E, ps->dVdy)));
  ln.H = (fix_add_wrap(wmul(ln.n, ps->slope), ps->ypos) >> 16) - ln.t;
  // These belong to the position n pixels on, one past the last pixel, so du and dv cover exactly
  // n steps.
  const fix We = fix_add_wrap(Ws, fix_add_wrap(wmul(ln.n, ps->dWdx), wmul(ln.H, ps->dWdy)));
  const fix Ue = fix_add_wrap(Us, fix_add_wrap(wmul(ln.n, ps->dUdx), wmul(ln.H, ps->dUdy)));
  const fix Ve = fix_add_wrap(Vs, fix_add_wrap(wmul(ln.n, ps->dVdx), wmul(ln.H, ps->dVdy)));
  fix us = gri_per_quotient(Us, Ws), ue = gri_per_quotient(Ue, We);
  fix vs = gri_per_quotient(Vs, Ws), ve = gri_per_quotient(Ve, We);
  // Rounded gradients can carry an end slightly outside the texture even when the vertices are
  // inside. A tiling polygon must not be clamped, as its coordinates are meant to run past the
  // edge.
  if (grd_no_tiling) {
    us = clamp_texel(us, bm->w);
    ue = clamp_texel(ue, bm->w);
    vs = clamp_texel(vs, bm->h);
    ve = clamp_texel(ve, bm->h);
  }
  ln.du = fix_sub_wrap(ue, us);
  ln.dv = fix_sub_wrap(ve, vs);
  ps->u = us;
  ps->v = vs;
  return true;
}

// Steps of kinds a and b for a change d over the line, from the weights of
// a unit step along (a) and across (b).
void kind_steps(fix d, fix a, fix b, const per_line &ln, bool edge, fix slope, fix *da,
                fix *db) {
  // A step of kind a moves across by the whole part of the slope: -1 for a negative slope, 1 for
  // exactly 0x10000, otherwise 0. Kind b goes one further, as draw_line does on a carry.
  const fix a1 = slope < 0 ? fix_sub_wrap(a, b) : slope == 0x10000 ? fix_add_wrap(a, b) : a;
  const fix b1 = fix_add_wrap(a1, b);
  // R is the weight of the whole line, and each step gets its share of d. With a = 100, b = 20, n
  // = 8, H = 2 and a small positive slope, R = 840; d = 8400 gives da = 1000 and db = 1200, and
  // six a steps with two b steps add up to 8400.
  const fix R = fix_add_wrap(wmul(ln.n, a), wmul(ln.H, b));
  const uint32_t most = mag(a1) > mag(b1) ? mag(a1) : mag(b1);
  // When R is no larger than a single step's weight the shares would exceed d itself, so the
  // change is spread evenly. The first and last line of a chunk are treated the same way.
  if (mag(R) > most && !edge) {
    *da = fix_mul_div(d, a1, R);
    *db = fix_mul_div(d, b1, R);
  } else {
    *da = *db = d / ln.n;
  }
}

// Draws the runs of a set-up line and walks the gaps between them.
void draw_line(const int32_t *chunk, const per_line &ln, grs_bitmap *bm, grs_per_setup *ps,
               bool lit) {
  ps->p = ps->calc_p(ln.s0, ln.t);
  const uint32_t sfrac = static_cast<uint16_t>(ps->slope);
  const int32_t whole = ps->slope >> 16;
  for (int32_t off = ln.head; off;) {
    const int32_t *run = gr_chunk_run(chunk, off);
    // The gap walk continues from what the span leaves in ps, so a span loop must finish with p,
    // u, v and ypos, and level when lit, at the end of its run.
    ps->span(run, ps, bm);
    off = run[2];
    if (!off) break;
    const int32_t gap = gr_chunk_run(chunk, off)[0] - run[1];
    // Steps the fraction of the across position to choose between kinds a and b. Slope -0x4000
    // splits into whole -1 and fraction 0xC000: three steps in four carry and stay level, the
    // fourth moves by -1.
    uint32_t acc = static_cast<uint32_t>(ps->ypos) & 0xFFFF;
    int32_t t = ps->ypos >> 16;
    for (int32_t k = 0; k < gap; k++) {
      acc += sfrac;
      if (acc >> 16) {
        acc &= 0xFFFF;
        ps->p += ps->step_b;
        ps->u = fix_add_wrap(ps->u, ps->du_b);
        ps->v = fix_add_wrap(ps->v, ps->dv_b);
        t += whole + 1;
      } else {
        ps->p += ps->step_a;
        ps->u = fix_add_wrap(ps->u, ps->du_a);
        ps->v = fix_add_wrap(ps->v, ps->dv_a);
        t += whole;
      }
      if (lit) ps->level = fix_add_wrap(ps->level, ps->dlevel);
    }
    ps->ypos = static_cast<fix>((static_cast<uint32_t>(t) << 16) + acc);
  }
}

// Skews the raster, then transposes and scans it chunk by chunk.
template <class Scan>
void scan_raster(int32_t *raster, grs_per_setup *ps, Scan scan) {
  // After the skew, pixels on one line of constant w share an across position, so the transposed
  // chunk holds them as a single line.
  gr_skew_raster(raster, ps->slope);
  int32_t *rest = raster;
  while (rest) {
    int32_t *chunk = gr_flip_raster(&rest);
    if (!chunk) break;
    scan(chunk);
    // The chunk goes back before the next one is made and before the raster below it, keeping the
    // temporary stack in order.
    TempFree(chunk);
  }
  TempFree(raster);
}

// One raster line per screen column, spans of screen rows: the row
// coverage that every other polygon routine draws, transposed. Rasterised
// with x and y exchanged, the sides would be rounded along columns instead,
// and along an edge shared with a polygon drawn by rows single pixels would
// fall to neither polygon or to both.
int32_t *rows_raster(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  // Returns a temporary block that scan_raster frees, or null when memory runs out or no column is
  // covered.
  gri_check_tiling(bm, n, vpl);
  fix xmin = vpl[0]->x, xmax = xmin;
  for (int k = 1; k < n; k++) {
    if (vpl[k]->x < xmin) xmin = vpl[k]->x;
    if (vpl[k]->x > xmax) xmax = vpl[k]->x;
  }
  // The rounded sides stay within a column of the vertices' extent. The
  // column block comes first: the temporary stack gives back in order.
  const int32_t c0 = ceil_whole(xmin) - 1, c1 = ceil_whole(xmax) + 1;
  int32_t *cols = static_cast<int32_t *>(TempMalloc(static_cast<uint32_t>(gr_raster_size(c0, c1))));
  if (!cols) return nullptr;
  int32_t *rows = gr_rasterize(vpl, n, nullptr);
  if (!rows) {
    TempFree(cols);
    return nullptr;
  }
  // The block starts with its first and end column, followed by a start and end row for each
  // column. Shifting the base lets c index directly: with c0 = 5, line[10] is cols[2].
  int32_t *const line = cols + 2 - 2 * c0;  // line[2c], line[2c + 1]: column c
  for (int32_t c = c0; c < c1; c++) {
    line[2 * c] = INT32_MAX;
    line[2 * c + 1] = INT32_MIN;
  }
  // Only the columns that enter or leave between neighbouring rows. A column
  // a convex polygon's rounded sides leave and enter again (a row's worth
  // of rounding at a vertex) keeps its first and last row.
  const int32_t top = rows[0], end = rows[1];
  // Entering keeps the first row seen and leaving overwrites with the latest, so the result spans
  // from first entry to last exit.
  const auto mark = [&](int32_t from, int32_t to, int32_t row, bool enter) {
    if (from < c0) from = c0;
    if (to > c1) to = c1;
    for (int32_t c = from; c < to; c++) {
      if (!enter)
        line[2 * c + 1] = row;
      else if (line[2 * c] == INT32_MAX)
        line[2 * c] = row;
    }
  };
  // The previous row starts out empty, so the top row enters in full. Going from 4..10 to 6..12,
  // columns 10 and 11 enter and 4 and 5 leave.
  int32_t q0 = 0, q1 = 0;
  for (int32_t i = top; i < end; i++) {
    const int32_t x0 = rows[2 + 2 * (i - top)], x1 = std::max(x0, rows[3 + 2 * (i - top)]);
    mark(x0, std::min(x1, q0), i, true);
    mark(std::max(x0, q1), x1, i, true);
    mark(q0, std::min(q1, x0), i, false);
    mark(std::max(q0, x1), q1, i, false);
    q0 = x0;
    q1 = x1;
  }
  // Columns still covered after the last row close at the raster's end.
  mark(q0, q1, end, false);
  TempFree(rows);

  int32_t first = c0, last = c1;
  while (first < c1 && line[2 * first] == INT32_MAX) first++;
  while (last > first && line[2 * (last - 1)] == INT32_MAX) last--;
  if (first == last) {
    TempFree(cols);
    return nullptr;
  }
  // A column a sliver's rows step over gets an empty span among its
  // neighbours'.
  for (int32_t c = first; c < last; c++)
    if (line[2 * c] == INT32_MAX) line[2 * c] = line[2 * c + 1] = top;
  // Slides the used columns down over the trimmed ones; the ranges may overlap. The 8 bytes taken
  // off are the two header words, written just below.
  std::memmove(cols + 2, line + 2 * first, gr_raster_size(first, last) - 8);
  cols[0] = first;
  cols[1] = last;
  return cols;
}

// Here the scan runs down the screen, so x and y members change places and the line code can stay
// the same. The ordinary raster already has one line per step along y. ps is altered in place, so
// this may run only once per set-up.
int32_t *columns_raster(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_per_setup *ps) {
  swap_values(ps->dUdx, ps->dUdy);
  swap_values(ps->dVdx, ps->dVdy);
  swap_values(ps->dWdx, ps->dWdy);
  swap_values(ps->a_u, ps->b_u);
  swap_values(ps->a_v, ps->b_v);
  swap_values(ps->ref_x, ps->ref_y);
  gri_check_tiling(bm, n, vpl);
  return gr_rasterize(vpl, n, nullptr);
}

// False means no work texture could be laid out and nothing was changed, so the caller draws from
// the original. Otherwise the caller's u and v are rewritten for the call and mapped back
// afterwards.
bool magnify(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req, fix umin,
             fix umax, fix vmin, fix vmax, int size) {
  int x0, y0, xt, yt;
  if (!gri_blend_area(umin, umax, bm->w, size, &x0, &xt) ||
      !gri_blend_area(vmin, vmax, bm->h, size, &y0, &yt))
    return false;
  const int factor_log = size == 4 ? 2 : 1;
  grs_bitmap work{};
  work.type = BMT_FLAT8;
  work.flags = bm->flags;
  if (size == 4)
    gri_blend_quad_magnify(bm, &work, xt, yt);
  else
    gri_blend_double_magnify(bm, &work, xt, yt);
  const uint32_t du = static_cast<uint32_t>(x0) << 16, dv = static_cast<uint32_t>(y0) << 16;
  constexpr uint32_t eight = 8u << 16;
  for (int i = 0; i < n; i++) {
    grs_poly_vertex *p = vpl[i];
    // Moves u to the work texture: less the area's origin, scaled, plus 8 texels. With x0 = 10 and
    // size 4, u = 11.5 becomes 1.5 * 4 + 8 = 14.
    p->u = static_cast<fix>(((static_cast<uint32_t>(p->u) - du) << factor_log) + eight);
    p->v = static_cast<fix>(((static_cast<uint32_t>(p->v) - dv) << factor_log) + eight);
  }
  // gri_per_umap is entered again from here; without the flag it would try to magnify the work
  // texture as well.
  magnify_suspended = true;
  gri_per_umap(&work, n, vpl, req);
  magnify_suspended = false;
  for (int i = 0; i < n; i++) {
    grs_poly_vertex *p = vpl[i];
    p->u = static_cast<fix>(
        static_cast<uint32_t>(static_cast<fix>(static_cast<uint32_t>(p->u) - eight) >> factor_log) + du);
    p->v = static_cast<fix>(
        static_cast<uint32_t>(static_cast<fix>(static_cast<uint32_t>(p->v) - eight) >> factor_log) + dv);
  }
  return true;
}

}  // namespace

// Product with a factor of 29 fraction bits, where 0x20000000 is 1.0; the result keeps the scale
// of the other operand.
fix gri_mul29(fix a, fix b) { return static_cast<fix>((static_cast<int64_t>(a) * b) >> 29); }

// u / w with 29 fraction bits, so equal operands give 0x20000000. Ratios of about 4 and up do not
// fit, and they saturate with the sign of the quotient; w = 0 ends there too and is never divided
// by.
fix gri_per_quotient(fix u, fix w) {
  if (mag(w) > mag(u >> 2))
    return static_cast<fix>((static_cast<int64_t>(u) * (int64_t{1} << 29)) / w);
  return ((u >> 2) >= 0) == (w >= 0) ? static_cast<fix>(0x7FFFFFFF)
                                     : static_cast<fix>(0x80000001u);
}

// Finds the three vertices whose closest pair lies farthest apart, so that gradients are not taken
// from a sliver. Distance is the larger of the two coordinate differences. A result of 0 means no
// usable triple, with out left at -1.
uint32_t gri_pick_vertices(int n, grs_poly_vertex **vpl, int *out, int f) {
  for (;;) {
    out[0] = out[1] = out[2] = -1;
    uint32_t best = 0;
    auto dist = [&](int a, int b) {
      const uint32_t d1 = mag(fix_sub_wrap(field(vpl[a], f), field(vpl[b], f)));
      const uint32_t d2 = mag(fix_sub_wrap(field(vpl[a], f + 1), field(vpl[b], f + 1)));
      return d1 > d2 ? d1 : d2;
    };
    for (int i = 0; i < n; i++)
      for (int j = i + 1; j < n; j++) {
        const uint32_t dij = dist(i, j);
        // The triple's score cannot exceed this pair's distance, so the inner loop is skipped.
        if (dij <= best) continue;
        for (int k = j + 1; k < n; k++) {
          uint32_t s = dij;
          const uint32_t dik = dist(i, k), djk = dist(j, k);
          if (dik < s) s = dik;
          if (djk < s) s = djk;
          if (s > best) {
            best = s;
            out[0] = i;
            out[1] = j;
            out[2] = k;
          }
        }
      }
    if (best != 0 || f != 2) return best;
    f = 0;  // texture coordinates that do not spread: the screen positions
  }
}

void gr_calc_uvw_deltas(grs_per_setup *ps, grs_poly_vertex **tri, fix wmax) {
  fix U[3], V[3], W[3];
  for (int k = 0; k < 3; k++) {
    // Scaling by wmax keeps W at or below 1.0 for positive w. U and V carry the same factor, which
    // cancels when line_setup divides them by W.
    W[k] = gri_per_quotient(tri[k]->w, wmax);
    U[k] = gri_mul29(W[k], tri[k]->u);
    V[k] = gri_mul29(W[k], tri[k]->v);
  }
  const fix dx1 = fix_sub_wrap(tri[1]->x, tri[0]->x), dy1 = fix_sub_wrap(tri[1]->y, tri[0]->y);
  const fix dx2 = fix_sub_wrap(tri[2]->x, tri[0]->x), dy2 = fix_sub_wrap(tri[2]->y, tri[0]->y);
  const fix dQ1[3] = {fix_sub_wrap(U[1], U[0]), fix_sub_wrap(V[1], V[0]), fix_sub_wrap(W[1], W[0])};
  const fix dQ2[3] = {fix_sub_wrap(U[2], U[0]), fix_sub_wrap(V[2], V[0]), fix_sub_wrap(W[2], W[0])};
  // Gradient along one axis from two edges: a = that axis, b = the other.
  auto grad = [&](fix a1, fix b1, fix a2, fix b2, fix *out) {
    // Solves two edge equations for one gradient by eliminating the other axis, dividing by the
    // larger b. Edges (10, 0) and (0, 5) with changes 20 and 0 give d = 10 and a gradient of 2.
    if (mag(b1) > mag(b2)) {
      const fix d = fix_sub_wrap(a2, fix_mul_div(b2, a1, b1));
      for (int q = 0; q < 3; q++)
        out[q] = fix_div(fix_sub_wrap(dQ2[q], fix_mul_div(b2, dQ1[q], b1)), d);
    } else {
      const fix d = fix_sub_wrap(a1, fix_mul_div(b1, a2, b2));
      for (int q = 0; q < 3; q++)
        out[q] = fix_div(fix_sub_wrap(dQ1[q], fix_mul_div(b1, dQ2[q], b2)), d);
    }
  };
  fix gx[3], gy[3];
  grad(dx1, dy1, dx2, dy2, gx);
  grad(dy1, dx1, dy2, dx2, gy);
  ps->dUdx = gx[0];
  ps->dVdx = gx[1];
  ps->dWdx = gx[2];
  ps->dUdy = gy[0];
  ps->dVdy = gy[1];
  ps->dWdy = gy[2];
  // Moves the origin from the vertex to the next whole pixel, so line_setup can multiply by
  // integers. A vertex at x = 10.25 gives ref_x = 11 and values advanced by 0.75 of the x
  // gradient.
  ps->ref_x = ceil_whole(tri[0]->x);
  ps->ref_y = ceil_whole(tri[0]->y);
  const fix ex = prestep(tri[0]->x), ey = prestep(tri[0]->y);
  auto at_ref = [&](fix q, fix dx, fix dy) {
    return fix_add_wrap(q, fix_add_wrap(fix_mul(dx, ex), fix_mul(dy, ey)));
  };
  ps->U0 = at_ref(U[0], ps->dUdx, ps->dUdy);
  ps->V0 = at_ref(V[0], ps->dVdx, ps->dVdy);
  ps->W0 = at_ref(W[0], ps->dWdx, ps->dWdy);
}

void gr_calc_uv3d_deltas(grs_per_setup *ps, grs_poly_vertex **tri, fix wmin) {
  const int size = grd_canvas->bm.w > grd_canvas->bm.h ? grd_canvas->bm.w : grd_canvas->bm.h;
  const fix S = static_cast<fix>(static_cast<uint32_t>(size) << 16), c = S / 2;
  fix P[3][3];
  for (int k = 0; k < 3; k++) {
    // Relative depth, 1.0 at the vertex with the smallest w. Multiplying the centred screen
    // position by it turns the triangle back into points in space.
    const fix Z = gri_per_quotient(wmin, tri[k]->w);
    P[k][0] = fix_mul_div(Z, fix_sub_wrap(tri[k]->x, c), S);
    P[k][1] = fix_mul_div(Z, fix_sub_wrap(tri[k]->y, c), S);
    P[k][2] = Z;
  }
  fix e1[3], e2[3];
  for (int q = 0; q < 3; q++) {
    e1[q] = fix_sub_wrap(P[1][q], P[0][q]);
    e2[q] = fix_sub_wrap(P[2][q], P[0][q]);
  }
  auto m = gri_mul29;
  // The plane's normal, as the cross product of the two edges.
  const fix N[3] = {fix_sub_wrap(m(e1[1], e2[2]), m(e1[2], e2[1])),
                    fix_sub_wrap(m(e1[2], e2[0]), m(e1[0], e2[2])),
                    fix_sub_wrap(m(e1[0], e2[1]), m(e1[1], e2[0]))};
  auto weights = [&](fix d1, fix d2, fix *a, fix *b) {
    fix A[3];
    // A is the direction in the plane along which the coordinate stays constant: going d1 times e2
    // and back d2 times e1 changes it by d1 * d2 - d2 * d1 = 0.
    for (int q = 0; q < 3; q++) A[q] = fix_sub_wrap(m(e2[q], d1), m(e1[q], d2));
    fix wa = fix_sub_wrap(m(A[2], N[1]), m(A[1], N[2]));
    fix wb = fix_sub_wrap(m(A[0], N[2]), m(A[2], N[0]));
    // kind_steps needs only the ratio of the two weights, so both are shrunk together, leaving
    // room for its products with pixel counts.
    while (mag(wa) > 0x200000 || mag(wb) > 0x200000) {
      wa >>= 3;
      wb >>= 3;
    }
    *a = wa;
    *b = wb;
  };
  weights(fix_sub_wrap(tri[1]->u, tri[0]->u), fix_sub_wrap(tri[2]->u, tri[0]->u), &ps->a_u,
          &ps->b_u);
  weights(fix_sub_wrap(tri[1]->v, tri[0]->v), fix_sub_wrap(tri[2]->v, tri[0]->v), &ps->a_v,
          &ps->b_v);
}

int gri_per_umap_setup(int n, grs_poly_vertex **vpl, grs_per_setup *ps) {
  if (n < 3) return GRP_NOTHING;
  fix wmin = vpl[0]->w, wmax = wmin;
  fix xmin = vpl[0]->x, xmax = xmin, ymin = vpl[0]->y, ymax = ymin;
  for (int k = 1; k < n; k++) {
    const grs_poly_vertex *p = vpl[k];
    if (p->w < wmin) wmin = p->w;
    if (p->w > wmax) wmax = p->w;
    if (p->x < xmin) xmin = p->x;
    if (p->x > xmax) xmax = p->x;
    if (p->y < ymin) ymin = p->y;
    if (p->y > ymax) ymax = p->y;
  }
  // If w varies by no more than this fraction of its maximum, the linear mapper is used instead.
  if ((wmax >> flat8_per_ltol) >= fix_sub_wrap(wmax, wmin)) return GRP_LINEAR;
  // 0x1E0000 is 30 pixels; a polygon smaller than that both ways goes the linear way whatever its
  // depth.
  if (fix_sub_wrap(xmax, xmin) < 0x1E0000 && fix_sub_wrap(ymax, ymin) < 0x1E0000)
    return GRP_LINEAR;
  int t[3];
  if (!gri_pick_vertices(n, vpl, t, 2)) return GRP_NOTHING;
  grs_poly_vertex *tri[3] = {vpl[t[0]], vpl[t[1]], vpl[t[2]]};
  gr_calc_uvw_deltas(ps, tri, wmax);
  gr_calc_uv3d_deltas(ps, tri, wmin);
  // The larger gradient becomes the divisor, which holds the slope to about -1..1. With dWdx = 1
  // and dWdy = 4 the slope is -0.25: one pixel right and a quarter up leaves w unchanged.
  if (mag(ps->dWdy) < mag(ps->dWdx)) {
    ps->slope = fix_sub_wrap(0, fix_div(ps->dWdy, ps->dWdx));
    return GRP_COLUMNS;
  }
  ps->slope = fix_sub_wrap(0, fix_div(ps->dWdx, ps->dWdy));
  return GRP_ROWS;
}

// Clears the flag if any vertex lies outside the texture. The unsigned comparison catches negative
// coordinates as well, and one exactly at the width or height counts as outside.
void gri_check_tiling(grs_bitmap *bm, int n, grs_poly_vertex **vpl) {
  grd_no_tiling = 1;
  const uint32_t w = static_cast<uint32_t>(static_cast<uint16_t>(bm->w)) << 16;
  const uint32_t h = static_cast<uint32_t>(static_cast<uint16_t>(bm->h)) << 16;
  for (int k = 0; k < n; k++)
    if (static_cast<uint32_t>(vpl[k]->u) >= w || static_cast<uint32_t>(vpl[k]->v) >= h)
      grd_no_tiling = 0;
}

// Exchanging x and y mirrors the polygon and so reverses its winding; reversing the list turns it
// back. A second call restores both.
void gri_flip_vertex_list(int n, grs_poly_vertex **vpl) {
  for (int k = 0; k < n; k++) swap_values(vpl[k]->x, vpl[k]->y);
  for (int i = 0, j = n - 1; i < j; i++, j--) swap_values(vpl[i], vpl[j]);
}

void gri_per_do_scan(grs_bitmap *bm, const int32_t *chunk, grs_per_setup *ps) {
  const int32_t c_min = gr_chunk_min(chunk), c_end = gr_chunk_end(chunk);
  for (int32_t L = c_min; L < c_end; L++) {
    per_line ln;
    if (!line_setup(chunk, L, bm, ps, ln)) continue;
    const bool edge = L == c_min || L == c_end - 1;
    kind_steps(ln.du, ps->a_u, ps->b_u, ln, edge, ps->slope, &ps->du_a, &ps->du_b);
    kind_steps(ln.dv, ps->a_v, ps->b_v, ln, edge, ps->slope, &ps->dv_a, &ps->dv_b);
    draw_line(chunk, ln, bm, ps, false);
  }
}

// Adds intensity to the scan by following the polygon's two sides in skewed space, where a
// vertex's line is y - slope * x. For every line the sides give the intensity at its start and
// end.
void gri_lit_per_do_scan(grs_bitmap *bm, const int32_t *chunk, grs_per_setup *ps, int n,
                         grs_poly_vertex **vpl) {
  if (n < 3 || n > GRD_Y_PRIME) return;
  int top = 0, bottom = 0;
  for (int k = 0; k < n; k++) {
    y_prime[k] = fix_sub_wrap(vpl[k]->y, fix_mul(vpl[k]->x, ps->slope));
    y_line[k] = ceil_whole(y_prime[k]);
    if (y_line[k] < y_line[top]) top = k;
    if (y_line[k] > y_line[bottom]) bottom = k;
  }
  struct walker {
    int dir, o, t;
    fix level, step;
  };
  const fix i_top = vpl[top]->i;
  // A direction of n - 1 is one step back modulo n, so the walkers leave the top vertex on
  // opposite sides.
  walker start{n - 1, top, top, i_top, 0}, end{1, top, top, i_top, 0};
  auto advance = [&](walker &w, int32_t line) {
    // Nothing to do until the line reaches the walker's target vertex. The loop then passes every
    // vertex already reached, at most n of them, including level sides.
    if (line < y_line[w.t]) return;
    int o = w.t, t = (o + w.dir) % n;
    for (int k = 0; k < n && y_line[t] <= line; k++) {
      o = t;
      t = (t + w.dir) % n;
    }
    w.o = o;
    w.t = t;
    w.step = fix_div(fix_sub_wrap(vpl[t]->i, vpl[o]->i), fix_sub_wrap(y_prime[t], y_prime[o]));
    // Intensity at this line: from vertex o up to its first whole line, then by whole lines.
    w.level = fix_add_wrap(fix_add_wrap(vpl[o]->i, fix_mul(w.step, prestep(y_prime[o]))),
                           wmul(w.step, line - y_line[o]));
  };
  const int32_t c_end = gr_chunk_end(chunk);
  // Works in bands that end at the next vertex of either side, so both steps are constant within a
  // band.
  for (int32_t line = gr_chunk_min(chunk); line < c_end;) {
    int32_t band_end = c_end;
    if (line < y_line[bottom]) {
      advance(start, line);
      advance(end, line);
      if (y_line[start.t] < band_end) band_end = y_line[start.t];
      if (y_line[end.t] < band_end) band_end = y_line[end.t];
    } else {
      // At the bottom vertex's line no side is left to follow, so the levels are held. If the
      // bottom side is level, the neighbour on that line supplies the other end's intensity.
      const int prev = (bottom + n - 1) % n, next = (bottom + 1) % n;
      start.level = end.level = vpl[bottom]->i;
      if (y_line[prev] == y_line[bottom]) end.level = vpl[prev]->i;
      if (y_line[next] == y_line[bottom]) start.level = vpl[next]->i;
      start.step = end.step = 0;
    }
    for (; line < band_end; line++) {
      per_line ln;
      if (line_setup(chunk, line, bm, ps, ln)) {
        ps->du_a = ps->du_b = ln.du / ln.n;
        ps->dv_a = ps->dv_b = ln.dv / ln.n;
        ps->level = start.level;
        ps->dlevel = fix_sub_wrap(end.level, start.level) / ln.n;
        draw_line(chunk, ln, bm, ps, true);
      }
      // Stepped for empty lines too, otherwise the sides would fall behind.
      start.level = fix_add_wrap(start.level, start.step);
      end.level = fix_add_wrap(end.level, end.step);
    }
  }
}

void gri_per_hscan(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_per_setup *ps) {
  int32_t *raster = rows_raster(bm, n, vpl);
  if (!raster) return;
  scan_raster(raster, ps, [&](const int32_t *chunk) { gri_per_do_scan(bm, chunk, ps); });
}

void gri_per_vscan(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_per_setup *ps) {
  int32_t *raster = columns_raster(bm, n, vpl, ps);
  if (!raster) return;
  scan_raster(raster, ps, [&](const int32_t *chunk) { gri_per_do_scan(bm, chunk, ps); });
}

void gri_lit_per_hscan(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_per_setup *ps) {
  if (n > GRD_Y_PRIME) return;
  int32_t *raster = rows_raster(bm, n, vpl);
  if (!raster) return;
  scan_raster(raster, ps,
              [&](const int32_t *chunk) { gri_lit_per_do_scan(bm, chunk, ps, n, vpl); });
}

void gri_lit_per_vscan(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_per_setup *ps) {
  if (n > GRD_Y_PRIME) return;
  int32_t *raster = columns_raster(bm, n, vpl, ps);
  if (!raster) return;
  // The lit scan reads every vertex as (along, across).
  gri_flip_vertex_list(n, vpl);
  scan_raster(raster, ps,
              [&](const int32_t *chunk) { gri_lit_per_do_scan(bm, chunk, ps, n, vpl); });
  // Gives the caller back its coordinates and order. The first flip has to come after
  // columns_raster, which needs true screen positions.
  gri_flip_vertex_list(n, vpl);
}

void gri_per_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req) {
  if (!bm || !grd_canvas || n < 3) return;
  if (bm->type == BMT_FLAT8 && gr_blend_double_on() && !magnify_suspended) {
    fix umin = vpl[0]->u, umax = umin, vmin = vpl[0]->v, vmax = vmin;
    for (int k = 1; k < n; k++) {
      if (vpl[k]->u < umin) umin = vpl[k]->u;
      if (vpl[k]->u > umax) umax = vpl[k]->u;
      if (vpl[k]->v < vmin) vmin = vpl[k]->v;
      if (vpl[k]->v > vmax) vmax = vpl[k]->v;
    }
    // Extents in whole texels: under 4 both ways tries the fourfold magnification, under 8 the
    // double. If magnify declines, drawing continues below with the original texture.
    const int32_t eu = (umax >> 16) - (umin >> 16), ev = (vmax >> 16) - (vmin >> 16);
    if (eu < 4 && ev < 4) {
      if (magnify(bm, n, vpl, req, umin, umax, vmin, vmax, 4)) return;
    } else if (eu < 8 && ev < 8) {
      if (magnify(bm, n, vpl, req, umin, umax, vmin, vmax, 8)) return;
    }
  }
  grs_per_setup ps{};
  const int code = gri_per_umap_setup(n, vpl, &ps);
  ps.shell = gr_null_for<grt_per_shell>();
  const int k = bm->type * GRD_FUNCTION_OPS + req->op + (bm->flags & BMF_TRANS);
  // step_a only lends the table index to the init here; draw_line later uses the same field as the
  // step of p.
  ps.step_a = k;
  ps.clut = gri_request_clut(req);
  uint8_t *const bits = bm->bits;
  if (code == GRP_ROWS) {
    // One unsigned test for -0x10000..0x10000, both ends included, since anything lower wraps to a
    // huge value. The column case below leaves out the upper end.
    if (static_cast<uint32_t>(ps.slope) + 0x10000u <= 0x20000u) {
      gr_function_per_init(grd_function_table, k)(bm, &ps);
      ps.shell(bm, n, vpl, &ps);
    }
  } else if (code == GRP_COLUMNS) {
    if (ps.slope >= -0x10000 && ps.slope < 0x10000) {
      ps.step_a = k + 6;
      gr_function_per_init(grd_function_table, k + 6)(bm, &ps);
      ps.shell(bm, n, vpl, &ps);
    }
  } else if (code == GRP_LINEAR) {
    chain_lin(bm, n, vpl, req);
  }
  bm->bits = bits;  // an unpacking init points them at its copy
}
