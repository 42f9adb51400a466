// The edge-interpolated linear scheme: u and v (and the light level) are
// carried down both sides of the polygon, and each span derives its
// per-pixel steps from the two side values through inverse_table.  The
// translucent tluc8 mapper and the transparent flat8 family walk this way;
// they differ in what a texel writes and in how a span wider than the
// reciprocal table is treated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "2d.h"
#include "fix.h"
#include "lin_opaque.h"
#include "tmap.h"

// Per-call constants and side state of these loops.
struct grs_uv_lin_ctx {
  const uint8_t *tex;
  uint8_t *dst;       // canvas bits
  int32_t row;        // canvas row bytes
  uint32_t wlog;
  uint32_t step;      // texture row step: 2^wlog, or the row bytes
  uint32_t mask;      // index mask of the masked walks
  int32_t tw, th;     // row-table walk: texture size, for wrap or clamp
  bool wrap_u, wrap_v;
  const int32_t *vtab;
  const uint8_t *clut;
  const uint8_t *ltab;
  uint8_t *const *tluc;
  uint8_t colour;
  uint8_t member;     // which member a shared loop serves
  grs_lin_edge l, r;
  fix du[2], dv[2], di[2];  // per-scanline steps, left side then right
};

inline grs_uv_lin_ctx *gri_uv_lin_ctx(grs_map_state *ms) {
  return gri_map_context<grs_uv_lin_ctx>(ms);
}

// Side set-up: x by the opaque family's edge stepping, u, v (and i) by a
// plain quotient with no adjustment, prestepped to the first scanline.
template <bool Left, bool Lit>
void gri_uv_lin_edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start) {
  grs_uv_lin_ctx *c = gri_uv_lin_ctx(ms);
  const grs_poly_vertex *a = *start, *b = *end;
  grs_map_edge &side = Left ? ms->left : ms->right;
  const grs_lin_edge_start s = gri_lin_edge_setup(Left ? &c->l : &c->r, &side, a, b, c->row);
  constexpr int k = Left ? 0 : 1;
  c->du[k] = fix_div(fix_sub_wrap(b->u, a->u), s.dy);
  side.u = fix_add_wrap(a->u, fix_mul(c->du[k], s.p));
  c->dv[k] = fix_div(fix_sub_wrap(b->v, a->v), s.dy);
  side.v = fix_add_wrap(a->v, fix_mul(c->dv[k], s.p));
  if constexpr (Lit) {
    c->di[k] = fix_div(fix_sub_wrap(b->i, a->i), s.dy);
    side.i = fix_add_wrap(a->i, fix_mul(c->di[k], s.p));
  }
}

// A span's per-pixel step of a side value: (right - left) / width as a
// 32.32 number, the division made with the truncated reciprocal.
struct grs_uv_step {
  int32_t whole;
  uint32_t frac;
};
inline grs_uv_step gri_uv_span_step(fix l, fix r, ptrdiff_t width) {
  const int64_t q = static_cast<int64_t>(fix_sub_wrap(r, l)) * inverse_table[width];
  return {static_cast<int32_t>(q >> 32), static_cast<uint32_t>(q)};
}

// What a span wider than the reciprocal table does.
enum class grs_wide_span { stops, skipped };

// The band walk.  span(width) draws the current scanline; the next
// scanline is measured before the finished one is counted, so a crossing
// just below the band also ends the polygon.
template <grs_wide_span Wide, bool Lit, typename Span>
int gri_uv_lin_run(grs_map_state *ms, grs_uv_lin_ctx *c, Span &&span) {
  const auto stop = [](ptrdiff_t w) {
    return Wide == grs_wide_span::stops ? static_cast<size_t>(w) >= 1024 : w < 0;
  };
  const auto drawn = [](ptrdiff_t w) { return w > 0 && w < 1024; };
  ptrdiff_t w = c->r.off - c->l.off;
  if (w != 0 && stop(w)) return 1;
  if (drawn(w)) span(w);
  for (;;) {
    gri_lin_edge_step(&c->l, c->row);
    gri_lin_edge_step(&c->r, c->row);
    w = c->r.off - c->l.off;
    if (w != 0 && stop(w)) return 1;
    ms->left.u = fix_add_wrap(ms->left.u, c->du[0]);
    ms->right.u = fix_add_wrap(ms->right.u, c->du[1]);
    ms->left.v = fix_add_wrap(ms->left.v, c->dv[0]);
    ms->right.v = fix_add_wrap(ms->right.v, c->dv[1]);
    if constexpr (Lit) {
      ms->left.i = fix_add_wrap(ms->left.i, c->di[0]);
      ms->right.i = fix_add_wrap(ms->right.i, c->di[1]);
    }
    if (--ms->count <= 0) return 0;
    if (drawn(w)) span(w);
  }
}

// The masked texel walk: pixel k reads texel
// (floor(v + kV) * 2^wlog + floor(u + kU)) AND mask; put(p, t) writes it.
template <typename Put>
inline void gri_uv_walk_masked(const grs_uv_lin_ctx *c, fix u, fix v, grs_uv_step su,
                               grs_uv_step sv, uint8_t *p, ptrdiff_t width, Put &&put) {
  const uint8_t *const tex = c->tex;
  const uint32_t mask = c->mask;
  uint32_t idx = (static_cast<uint32_t>(v >> (16 - c->wlog)) & ~(c->step - 1)) +
                 static_cast<uint32_t>(u >> 16);
  uint32_t fu = static_cast<uint32_t>(u & 0xFFFF) << 16, fv = static_cast<uint32_t>(v & 0xFFFF) << 16;
  const uint32_t a = static_cast<uint32_t>(su.whole) + (static_cast<uint32_t>(sv.whole) << c->wlog);
  const uint32_t b = a + c->step;
  for (uint8_t *const e = p + width; p < e; p++) {
    idx &= mask;
    put(p, tex[idx]);
    const uint32_t nu = fu + su.frac, nv = fv + sv.frac;
    idx += (nv < fv ? b : a) + (nu < fu ? 1u : 0u);
    fu = nu;
    fv = nv;
  }
}

// Wrap (power-of-two size) or clamp a texel coordinate into 0 .. n - 1.
inline int32_t gri_uv_fit(int64_t x, int32_t n, bool wrap) {
  if (wrap) return static_cast<int32_t>(x & (n - 1));
  return x < 0 ? 0 : x >= n ? n - 1 : static_cast<int32_t>(x);
}

// The row-table walk: texel vtab[floor(v)] + floor(u).  A span that keeps
// inside the texture takes the plain walk; one that leaves it has its
// coordinates wrapped or clamped pixel by pixel.
template <typename Put>
inline void gri_uv_walk_rows(const grs_uv_lin_ctx *c, fix u, fix v, grs_uv_step su,
                             grs_uv_step sv, uint8_t *p, ptrdiff_t width, Put &&put) {
  const uint8_t *const tex = c->tex;
  const int32_t *const vtab = c->vtab;
  const uint32_t fu0 = static_cast<uint32_t>(u & 0xFFFF) << 16, fv0 = static_cast<uint32_t>(v & 0xFFFF) << 16;
  const int64_t u0 = u >> 16, v0 = v >> 16, n = width - 1;
  const int64_t u1 = u0 + n * su.whole + static_cast<int64_t>((fu0 + static_cast<uint64_t>(n) * su.frac) >> 32);
  const int64_t v1 = v0 + n * sv.whole + static_cast<int64_t>((fv0 + static_cast<uint64_t>(n) * sv.frac) >> 32);
  uint32_t fu = fu0, fv = fv0;
  uint8_t *const e = p + width;
  if (u0 >= 0 && u0 < c->tw && u1 >= 0 && u1 < c->tw && v0 >= 0 && v0 < c->th && v1 >= 0 &&
      v1 < c->th) {
    uint32_t idx = static_cast<uint32_t>(vtab[v0] + u0);
    const uint32_t a = static_cast<uint32_t>(su.whole) + static_cast<uint32_t>(sv.whole) * c->step;
    const uint32_t b = a + c->step;
    for (; p < e; p++) {
      put(p, tex[idx]);
      const uint32_t nu = fu + su.frac, nv = fv + sv.frac;
      idx += (nv < fv ? b : a) + (nu < fu ? 1u : 0u);
      fu = nu;
      fv = nv;
    }
    return;
  }
  int64_t ui = u0, vi = v0;
  for (; p < e; p++) {
    put(p, tex[vtab[gri_uv_fit(vi, c->th, c->wrap_v)] + gri_uv_fit(ui, c->tw, c->wrap_u)]);
    const uint32_t nu = fu + su.frac, nv = fv + sv.frac;
    ui += su.whole + (nu < fu ? 1 : 0);
    vi += sv.whole + (nv < fv ? 1 : 0);
    fu = nu;
    fv = nv;
  }
}

inline bool gri_is_pow2(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }
