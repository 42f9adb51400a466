// Perspective span loops and the family inits that fix their constants.
//
// The texel position is one index I = (v mod h) * w + whole u with
// separate 16-bit fractions, so one addition steps both whole parts; the
// slope accumulator's carry picks the step kind per pixel.
#include <cstring>

#include "persp.h"
#include "spanwalk.h"

namespace {

enum per_family { OPAQUE, TRANS, CLUT, TRANS_CLUT, LIT, DITHER };

uint32_t index_of(const grs_per_loop &k, fix u, fix v) {
  return (static_cast<uint32_t>(v >> (16 - k.wlog)) & k.row_mask) +
         static_cast<uint32_t>(u >> 16);
}

constexpr bool is_lit(int F) { return F == LIT || F == DITHER; }

// What a pixel writes at d: texel t, and for the lit members the light
// row's offset in the table.  The constants are copied out of the record:
// a byte store could be to anywhere, so they would be read again.
struct pen {
  const uint8_t *table;  // clut, or the light table
  uint8_t fill;
  bool solid;
  explicit pen(const grs_per_loop &k) : table(k.clut), fill(k.fill_colour), solid(k.solid) {}
};

template <int F>
inline void put(const pen &k, uint8_t *d, uint8_t t, uint32_t row_at) {
  if constexpr (F == OPAQUE) {
    *d = t;
  } else if constexpr (F == TRANS) {
    // Written back as it was under texel 0: no branch to mispredict.
    const uint8_t c = k.solid ? k.fill : t;
    *d = t ? c : *d;
  } else if constexpr (F == CLUT) {
    *d = k.table[t];
  } else if constexpr (F == TRANS_CLUT) {
    const uint8_t c = k.table[t];
    *d = t ? c : *d;
  } else {
    *d = k.table[row_at + t];
  }
}

// Step by step: the combined index and two 16-bit fractions, the slope
// accumulator's carry picking each step's kind.  Runs whose sums would not
// fit the pixel-by-pixel form come here; the texels are the same.
template <int F>
void per_steps(grs_per_setup *ps) {
  const grs_per_loop &k = ps->k;
  // The offset is tested after each step: a run across the whole canvas
  // row can start at the very address of the pixel after it.
  int32_t o = ps->count;
  constexpr bool lit = is_lit(F);
  // The lit scan makes both kinds' texel steps equal; only kind a is read.
  const fix du_b = lit ? ps->du_a : ps->du_b, dv_b = lit ? ps->dv_a : ps->dv_b;
  const uint32_t dI[2] = {index_of(k, ps->du_a, ps->dv_a), index_of(k, du_b, dv_b)};
  const uint16_t dfu[2] = {static_cast<uint16_t>(ps->du_a), static_cast<uint16_t>(du_b)};
  const uint16_t dfv[2] = {static_cast<uint16_t>(ps->dv_a), static_cast<uint16_t>(dv_b)};
  const int32_t step[2] = {k.step_a, k.step_b};
  const bool flip[2] = {k.flip_a, k.flip_b};
  uint32_t I = index_of(k, ps->u, ps->v);
  uint16_t fu = static_cast<uint16_t>(ps->u), fv = static_cast<uint16_t>(ps->v);
  uint32_t L = (static_cast<uint32_t>(ps->level) >> 16) & 255;
  uint16_t lf = static_cast<uint16_t>(ps->level);
  const uint32_t dL = (static_cast<uint32_t>(ps->dlevel) >> 16) & 255;
  const uint16_t dlf = static_cast<uint16_t>(ps->dlevel);
  uint8_t *const p = ps->p;

  uint32_t acc = (static_cast<uint32_t>(ps->ypos) & 0xFFFF) + k.slope_frac;
  int kind = static_cast<int>(acc >> 16);
  acc &= 0xFFFF;
  for (;;) {
    I &= k.index_mask;
    const uint32_t sv = static_cast<uint32_t>(fv) + dfv[kind];
    fv = static_cast<uint16_t>(sv);
    const uint8_t t = k.base[I];
    const uint32_t su = static_cast<uint32_t>(fu) + dfu[kind];
    fu = static_cast<uint16_t>(su);
    I += dI[kind] + (su >> 16) + ((sv >> 16) ? k.w : 0);
    put<F>(pen(k), p + o, t, gri_ltab_row(static_cast<int32_t>(L)) * 256);
    if constexpr (lit) {
      const uint32_t sl = static_cast<uint32_t>(lf) + dlf;
      lf = static_cast<uint16_t>(sl);
      // The checkerboard phase is bit 6; flipping it is adding 64 modulo
      // the light rows, which is all a row reads.
      if (F == DITHER && flip[kind]) L += 64;
      L = (L + dL + (sl >> 16)) & 255;
    }
    o += step[kind];
    if (o == 0) break;
    acc += k.slope_frac;
    kind = static_cast<int>(acc >> 16);
    acc &= 0xFFFF;
  }
  ps->u = static_cast<fix>(((I & (k.w - 1)) << 16) | fu);
  ps->v = static_cast<fix>(
      ((static_cast<uint32_t>(static_cast<int32_t>(I) >> k.wlog) & (k.h - 1)) << 16) | fv);
  if constexpr (lit) ps->level = static_cast<fix>((L << 16) | lf);
}

// The n pixels of a run, eight side by side.  Pixel j has taken
// B_j = (a0 + j * slope fraction) >> 16 steps of kind b among its first j
// (a0 the run's slope remainder), so its u is the start's plus j du_a plus
// B_j (du_b - du_a), and likewise v, the destination offset and the
// dithering phase; the level steps the same every pixel.
template <int F>
void per_run(grs_per_setup *ps, int32_t n) {
  const grs_per_loop &k = ps->k;
  constexpr bool lit = is_lit(F);
  const fix du_a = ps->du_a, dv_a = ps->dv_a;
  const fix du_b = lit ? du_a : ps->du_b, dv_b = lit ? dv_a : ps->dv_b;
  const auto most = [](fix a, fix b) {
    const int64_t x = a < 0 ? -static_cast<int64_t>(a) : a, y = b < 0 ? -static_cast<int64_t>(b) : b;
    return x > y ? x : y;
  };
  if (!gri_walk_fits(most(du_a, du_b), n) || !gri_walk_fits(most(dv_a, dv_b), n)) {
    per_steps<F>(ps);
    return;
  }
  const auto w32 = [](int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x)); };
  const uint32_t sf = k.slope_frac, a0 = static_cast<uint32_t>(ps->ypos) & 0xFFFF;
  const int32_t fu0 = ps->u & 0xFFFF, fv0 = ps->v & 0xFFFF;
  const int32_t ddu = w32(int64_t{du_b} - du_a), ddv = w32(int64_t{dv_b} - dv_a);
  const int32_t dst = k.step_b - k.step_a;
  const uint32_t base = index_of(k, ps->u, ps->v);
  const uint32_t level = static_cast<uint32_t>(ps->level), dlevel = static_cast<uint32_t>(ps->dlevel);
  // Phase flips: steps of kind a flip it (fa), or steps of kind b (fb).
  const int32_t fa = F == DITHER && k.flip_a, fb = F == DITHER && k.flip_b;

  uint8_t *const p = ps->p;
  const uint8_t *const tex = k.base;
  const uint32_t wlog = k.wlog, mask = k.index_mask;
  const pen pn(k);
  const int32_t o0 = ps->count, sa = k.step_a;
  if (sf == 0) {
    // Every step of kind a: u, v, the offset and the level step alike.
    uint32_t lv = level, phase = 0;
    const uint32_t flip = fa ? 64 : 0;
    gri_walk_linear(tex, base, wlog, mask, ps->u, ps->v, du_a, dv_a, n,
                    [&](ptrdiff_t j, uint8_t t) {
                      uint32_t row = 0;
                      if constexpr (lit) {
                        row = (((lv >> 16) + phase) & (GRD_LTAB_ROWS - 1)) << 8;
                        lv += dlevel;
                        phase ^= flip;
                      }
                      put<F>(pn, p + o0 + j * sa, t, row);
                    });
  } else {
    // Four lanes: pixels j .. j + 3.  Few enough vectors to stay in
    // registers.
    struct lanes {
      grv_i4 Fr, U, V, O, B, K;
      grv_u4 LV;
    } l;
    for (int32_t x = 0; x < 4; x++) {
      const uint32_t a = a0 + static_cast<uint32_t>(x) * sf;
      const int32_t b = static_cast<int32_t>(a >> 16);
      l.Fr[x] = static_cast<int32_t>(a & 0xFFFF);
      l.B[x] = b;
      l.K[x] = x;
      l.U[x] = w32(fu0 + int64_t{x} * du_a + int64_t{b} * ddu);
      l.V[x] = w32(fv0 + int64_t{x} * dv_a + int64_t{b} * ddv);
      l.O[x] = w32(o0 + int64_t{x} * sa + int64_t{b} * dst);
      l.LV[x] = level + static_cast<uint32_t>(x) * dlevel;
    }
    // Per four pixels: the slope sum gains 4 sf, q whole steps of kind b
    // and, where the fraction carries, one more.
    const uint32_t s4 = 4 * sf;
    const int32_t q = static_cast<int32_t>(s4 >> 16), r = static_cast<int32_t>(s4 & 0xFFFF);
    const int32_t cu = w32(4 * int64_t{du_a} + int64_t{q} * ddu);
    const int32_t cv = w32(4 * int64_t{dv_a} + int64_t{q} * ddv);
    const int32_t co = w32(4 * int64_t{sa} + int64_t{q} * dst);
    const uint32_t cl = 4 * dlevel;
    for (int32_t at = 0; at < n; at += 4) {
      const grv_u4 idx = gri_walk_index(base, l.U, l.V, wlog, mask);
      grv_u4 row = {0, 0, 0, 0};
      if constexpr (lit) {
        grv_i4 whole = (grv_i4)(l.LV >> 16);
        if constexpr (F == DITHER) whole += (((l.K - l.B) & fa) + (l.B & fb)) << 6;
        row = ((grv_u4)whole & (GRD_LTAB_ROWS - 1)) << 8;
      }
      const grv_i4 O = l.O;
      const int32_t left = n - at;
      if (left >= 4) {
        put<F>(pn, p + O[0], tex[idx[0]], row[0]);
        put<F>(pn, p + O[1], tex[idx[1]], row[1]);
        put<F>(pn, p + O[2], tex[idx[2]], row[2]);
        put<F>(pn, p + O[3], tex[idx[3]], row[3]);
      } else {
        for (int j = 0; j < left; j++) put<F>(pn, p + O[j], tex[idx[j]], row[j]);
      }
      l.Fr += r;
      const grv_i4 m = l.Fr > 0xFFFF;  // -1 where the fraction carried
      l.Fr &= 0xFFFF;
      l.U += cu + (m & ddu);
      l.V += cv + (m & ddv);
      l.O += co + (m & dst);
      if constexpr (lit) l.LV += cl;
      if constexpr (F == DITHER) {
        l.B += q - m;
        l.K += 4;
      }
    }
  }

  const int64_t bn = (int64_t{a0} + int64_t{n} * sf) >> 16;
  const int32_t un = w32(fu0 + int64_t{n} * du_a + bn * ddu);
  const int32_t vn = w32(fv0 + int64_t{n} * dv_a + bn * ddv);
  const uint32_t I = base + (static_cast<uint32_t>(un >> 16)) + (static_cast<uint32_t>(vn >> 16) << k.wlog);
  ps->u = static_cast<fix>(((I & (k.w - 1)) << 16) | (static_cast<uint32_t>(un) & 0xFFFF));
  ps->v = static_cast<fix>(
      ((static_cast<uint32_t>(static_cast<int32_t>(I) >> k.wlog) & (k.h - 1)) << 16) |
      (static_cast<uint32_t>(vn) & 0xFFFF));
  if constexpr (lit) {
    uint32_t lv = level + static_cast<uint32_t>(n) * dlevel;
    if constexpr (F == DITHER)
      lv += static_cast<uint32_t>(((n - bn) & fa) + (bn & fb)) << 22;
    ps->level = static_cast<fix>(lv & 0xFFFFFF);
  }
}

// A loop called on its own: the run is as long as it takes the offset to
// come back to 0.
template <int F>
void per_loop(grs_per_setup *ps) {
  const grs_per_loop &k = ps->k;
  int32_t o = ps->count, n = 0;
  uint32_t acc = static_cast<uint32_t>(ps->ypos) & 0xFFFF;
  do {
    acc = (acc & 0xFFFF) + k.slope_frac;
    o += (acc >> 16) ? k.step_b : k.step_a;
    n++;
  } while (o != 0);
  per_run<F>(ps, n);
}

// Puts p at the run's end and count at its first pixel, runs the loop and
// leaves ypos at the pixel after the run.
template <int F>
void per_wrapper(const int32_t *run, grs_per_setup *ps, grs_bitmap *) {
  const fix ye = static_cast<fix>(static_cast<uint32_t>(ps->ypos) +
                                  static_cast<uint32_t>(run[1] - run[0]) *
                                      static_cast<uint32_t>(ps->slope));
  uint8_t *pe = ps->calc_p(run[1], ye >> 16);
  ps->count = static_cast<int32_t>(ps->p - pe);
  ps->p = pe;
  // Runs are never empty; the steps from the first pixel to the end are
  // the run's length.
  if (run[1] > run[0]) per_run<F>(ps, run[1] - run[0]);
  ps->ypos = ye;
}

void set_steps(grs_per_setup *ps, bool columns) {
  const int32_t R = static_cast<uint16_t>(grd_canvas->bm.row);
  if (!columns) {
    if (ps->slope < 0) {
      ps->step_a = 1 - R;
      ps->step_b = 1;
    } else if (ps->slope == 0x10000) {
      ps->step_a = ps->step_b = R + 1;
    } else {
      ps->step_a = 1;
      ps->step_b = R + 1;
    }
  } else if (ps->slope < 0) {
    ps->step_a = R - 1;
    ps->step_b = R;
  } else {
    ps->step_a = R;
    ps->step_b = R + 1;
  }
}

// Shell, span, address rule and steps; false (nothing drawn) for a texture
// whose rows are not 1 << wlog bytes, which the masks cannot keep inside.
bool per_init(grs_bitmap *bm, grs_per_setup *ps, bool columns, bool lit, grt_per_span span) {
  if (!bm || !bm->bits || bm->w <= 0 || bm->h <= 0 || bm->wlog > 15 ||
      bm->row != (1u << bm->wlog) || !grd_canvas)
    return false;
  ps->shell = columns ? (lit ? gri_lit_per_vscan : gri_per_vscan)
                      : (lit ? gri_lit_per_hscan : gri_per_hscan);
  ps->span = span;
  ps->calc_p = columns ? gri_per_calc_p_vscan : gri_per_calc_p_hscan;
  set_steps(ps, columns);
  return true;
}

void loop_init(grs_bitmap *bm, grs_per_setup *ps) {
  grs_per_loop &k = ps->k;
  k = grs_per_loop{};
  k.base = bm->bits;
  k.w = static_cast<uint16_t>(bm->w);
  k.h = static_cast<uint16_t>(bm->h);
  k.wlog = bm->wlog;
  k.index_mask = (k.h << k.wlog) - 1;
  k.row_mask = (k.h - 1) << k.wlog;
  k.slope_frac = static_cast<uint16_t>(ps->slope);
  k.step_a = ps->step_a;
  k.step_b = ps->step_b;
}

template <int F, bool Columns>
void family_init(grs_bitmap *bm, grs_per_setup *ps);

template <int F>
constexpr grt_per_span family_span() {
  if constexpr (F == DITHER) return gri_opaque_dither_per_umap_loop_wrapper;
  else if constexpr (F == LIT) return gri_opaque_lit_per_umap_loop_wrapper;
  else if constexpr (F == CLUT) return gri_opaque_clut_per_umap_loop_wrapper;
  else if constexpr (F == TRANS_CLUT) return gri_trans_clut_per_umap_loop_wrapper;
  else if constexpr (F == TRANS) return gri_trans_per_umap_loop_wrapper;
  else return gri_opaque_per_umap_loop_wrapper;
}

template <int F, bool Columns>
void family_init(grs_bitmap *bm, grs_per_setup *ps) {
  constexpr bool lit = F == LIT || F == DITHER;
  const uint8_t *table = nullptr;
  if constexpr (lit) table = grd_screen ? grd_screen->ltab : nullptr;
  if constexpr (F == CLUT || F == TRANS_CLUT) table = ps->clut_table();
  // No light table or clut yet: nothing to draw with.
  if ((lit || F == CLUT || F == TRANS_CLUT) && !table) return;
  if (!per_init(bm, ps, Columns, lit, family_span<F>())) return;
  loop_init(bm, ps);
  ps->k.clut = table;
  if constexpr (F == TRANS) {
    ps->k.solid = grd_canvas->gc.fill_type == FILL_SOLID;
    ps->k.fill_colour = static_cast<uint8_t>(ps->clut);
  }
  if constexpr (F == DITHER) {
    ps->k.flip_a = ps->slope >= 0 && ps->slope < 0x10000;
    ps->k.flip_b = ps->slope < 0;
  }
}

}  // namespace

uint8_t *gri_per_calc_p_hscan(int32_t along, int32_t across) {
  const grs_bitmap &c = grd_canvas->bm;
  return c.bits + static_cast<ptrdiff_t>(across) * static_cast<uint16_t>(c.row) + along;
}

uint8_t *gri_per_calc_p_vscan(int32_t along, int32_t across) {
  const grs_bitmap &c = grd_canvas->bm;
  return c.bits + static_cast<ptrdiff_t>(along) * static_cast<uint16_t>(c.row) + across;
}

void gri_opaque_per_umap_loop(grs_per_setup *ps) { per_loop<OPAQUE>(ps); }
void gri_trans_per_umap_loop(grs_per_setup *ps) { per_loop<TRANS>(ps); }
void gri_opaque_clut_per_umap_loop(grs_per_setup *ps) { per_loop<CLUT>(ps); }
void gri_trans_clut_per_umap_loop(grs_per_setup *ps) { per_loop<TRANS_CLUT>(ps); }
void gri_opaque_lit_per_umap_loop(grs_per_setup *ps) { per_loop<LIT>(ps); }
void gri_opaque_dither_per_umap_loop(grs_per_setup *ps) { per_loop<DITHER>(ps); }

void gri_opaque_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps, grs_bitmap *bm) {
  per_wrapper<OPAQUE>(run, ps, bm);
}
void gri_trans_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps, grs_bitmap *bm) {
  per_wrapper<TRANS>(run, ps, bm);
}
void gri_opaque_clut_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps,
                                           grs_bitmap *bm) {
  per_wrapper<CLUT>(run, ps, bm);
}
void gri_trans_clut_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps,
                                          grs_bitmap *bm) {
  per_wrapper<TRANS_CLUT>(run, ps, bm);
}
void gri_opaque_lit_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps,
                                          grs_bitmap *bm) {
  per_wrapper<LIT>(run, ps, bm);
}
void gri_opaque_dither_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps,
                                             grs_bitmap *bm) {
  // The checkerboard phase of the run's first pixel rides in bit 6 of the
  // level's whole part.
  const uint32_t phase = (static_cast<uint32_t>(run[0]) ^ static_cast<uint32_t>(ps->ypos >> 16)) & 1;
  ps->level = static_cast<fix>((static_cast<uint32_t>(ps->level) & 0x3FFFFF) | (phase << 22));
  per_wrapper<DITHER>(run, ps, bm);
  ps->level = static_cast<fix>(static_cast<uint32_t>(ps->level) & 0x3FFFFF);
}

void gri_tluc8_trans_per_umap_loop(const int32_t *run, grs_per_setup *ps, grs_bitmap *bm) {
  uint8_t *d = ps->p;
  fix u = ps->u, v = ps->v;
  int32_t across = ps->ypos >> 16;
  uint32_t acc = static_cast<uint32_t>(ps->ypos) << 16;
  const uint32_t sfrac = static_cast<uint32_t>(ps->slope) << 16;
  const int32_t whole = ps->slope >> 16;
  const uint32_t wmask = (1u << bm->wlog) - 1, hmask = (1u << bm->hlog) - 1;
  for (int32_t x = run[0]; x < run[1]; x++) {
    const uint32_t at = (((static_cast<uint32_t>(v >> 16) & hmask)) << bm->wlog) +
                        (static_cast<uint32_t>(u >> 16) & wmask);
    const uint8_t t = bm->bits[at];
    if (t) {
      const uint8_t *table = grd_tluc8_list ? grd_tluc8_list[t] : nullptr;
      *d = table ? table[*d] : t;
    }
    const uint32_t s = acc + sfrac;
    const bool carry = s < acc;
    acc = s;
    if (carry) {
      d += ps->step_b;
      u = static_cast<fix>(static_cast<uint32_t>(u) + static_cast<uint32_t>(ps->du_b));
      v = static_cast<fix>(static_cast<uint32_t>(v) + static_cast<uint32_t>(ps->dv_b));
      across += whole + 1;
    } else {
      d += ps->step_a;
      u = static_cast<fix>(static_cast<uint32_t>(u) + static_cast<uint32_t>(ps->du_a));
      v = static_cast<fix>(static_cast<uint32_t>(v) + static_cast<uint32_t>(ps->dv_a));
      across += whole;
    }
  }
  ps->p = d;
  ps->u = u;
  ps->v = v;
  ps->ypos = static_cast<fix>((static_cast<uint32_t>(across) << 16) + (acc >> 16));
}

void gri_opaque_per_umap_hscan_init(grs_bitmap *bm, grs_per_setup *ps) {
  family_init<OPAQUE, false>(bm, ps);
}
void gri_opaque_per_umap_vscan_init(grs_bitmap *bm, grs_per_setup *ps) {
  family_init<OPAQUE, true>(bm, ps);
}
void gri_trans_per_umap_hscan_init(grs_bitmap *bm, grs_per_setup *ps) {
  family_init<TRANS, false>(bm, ps);
}
void gri_trans_per_umap_vscan_init(grs_bitmap *bm, grs_per_setup *ps) {
  family_init<TRANS, true>(bm, ps);
}
void gri_opaque_lit_per_umap_hscan_init(grs_bitmap *bm, grs_per_setup *ps) {
  family_init<LIT, false>(bm, ps);
}
void gri_opaque_lit_per_umap_vscan_init(grs_bitmap *bm, grs_per_setup *ps) {
  family_init<LIT, true>(bm, ps);
}
void gri_opaque_dither_per_umap_hscan_init(grs_bitmap *bm, grs_per_setup *ps) {
  family_init<DITHER, false>(bm, ps);
}
void gri_opaque_dither_per_umap_vscan_init(grs_bitmap *bm, grs_per_setup *ps) {
  family_init<DITHER, true>(bm, ps);
}
void gri_opaque_clut_per_umap_hscan_init(grs_bitmap *bm, grs_per_setup *ps) {
  family_init<CLUT, false>(bm, ps);
}
void gri_opaque_clut_per_umap_vscan_init(grs_bitmap *bm, grs_per_setup *ps) {
  family_init<CLUT, true>(bm, ps);
}
void gri_trans_clut_per_umap_hscan_init(grs_bitmap *bm, grs_per_setup *ps) {
  family_init<TRANS_CLUT, false>(bm, ps);
}
void gri_trans_clut_per_umap_vscan_init(grs_bitmap *bm, grs_per_setup *ps) {
  family_init<TRANS_CLUT, true>(bm, ps);
}

void gri_tluc8_trans_per_umap_hscan_init(grs_bitmap *bm, grs_per_setup *ps) {
  per_init(bm, ps, false, false, gri_tluc8_trans_per_umap_loop);
}
void gri_tluc8_trans_per_umap_vscan_init(grs_bitmap *bm, grs_per_setup *ps) {
  per_init(bm, ps, true, false, gri_tluc8_trans_per_umap_loop);
}
