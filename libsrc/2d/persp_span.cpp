// Perspective span loops and the family inits that fix their constants.
//
// The texel position is one index I = (v mod h) * w + whole u with
// separate 16-bit fractions, so one addition steps both whole parts; the
// slope accumulator's carry picks the step kind per pixel.
#include <cstring>

#include "persp.h"

namespace {

enum per_family { OPAQUE, TRANS, CLUT, TRANS_CLUT, LIT, DITHER };

uint32_t index_of(const grs_per_loop &k, fix u, fix v) {
  return (static_cast<uint32_t>(v >> (16 - k.wlog)) & k.row_mask) +
         static_cast<uint32_t>(u >> 16);
}

template <int F>
void per_loop(grs_per_setup *ps) {
  const grs_per_loop &k = ps->k;
  // The offset is tested after each step: a run across the whole canvas
  // row can start at the very address of the pixel after it.
  int32_t o = ps->count;
  constexpr bool lit = F == LIT || F == DITHER;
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
    uint8_t &d = p[o];
    if constexpr (F == OPAQUE) {
      d = t;
    } else if constexpr (F == TRANS) {
      if (t) d = k.solid ? k.fill_colour : t;
    } else if constexpr (F == CLUT) {
      d = k.clut[t];
    } else if constexpr (F == TRANS_CLUT) {
      if (t) d = k.clut[t];
    } else {
      const uint32_t row = L < GRD_PER_LTAB_ROWS ? L : GRD_PER_LTAB_ROWS - 1;
      d = k.clut[row * 256 + t];
      const uint32_t sl = static_cast<uint32_t>(lf) + dlf;
      lf = static_cast<uint16_t>(sl);
      L = (L + dL + (sl >> 16)) & 255;
      if (F == DITHER && flip[kind]) L ^= 64;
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

// Puts p at the run's end and count at its first pixel, runs the loop and
// leaves ypos at the pixel after the run.
template <void (*Loop)(grs_per_setup *)>
void per_wrapper(const int32_t *run, grs_per_setup *ps, grs_bitmap *) {
  const fix ye = static_cast<fix>(static_cast<uint32_t>(ps->ypos) +
                                  static_cast<uint32_t>(run[1] - run[0]) *
                                      static_cast<uint32_t>(ps->slope));
  uint8_t *pe = ps->calc_p(run[1], ye >> 16);
  ps->count = static_cast<int32_t>(ps->p - pe);
  ps->p = pe;
  Loop(ps);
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
  per_wrapper<gri_opaque_per_umap_loop>(run, ps, bm);
}
void gri_trans_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps, grs_bitmap *bm) {
  per_wrapper<gri_trans_per_umap_loop>(run, ps, bm);
}
void gri_opaque_clut_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps,
                                           grs_bitmap *bm) {
  per_wrapper<gri_opaque_clut_per_umap_loop>(run, ps, bm);
}
void gri_trans_clut_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps,
                                          grs_bitmap *bm) {
  per_wrapper<gri_trans_clut_per_umap_loop>(run, ps, bm);
}
void gri_opaque_lit_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps,
                                          grs_bitmap *bm) {
  per_wrapper<gri_opaque_lit_per_umap_loop>(run, ps, bm);
}
void gri_opaque_dither_per_umap_loop_wrapper(const int32_t *run, grs_per_setup *ps,
                                             grs_bitmap *bm) {
  // The checkerboard phase of the run's first pixel rides in bit 6 of the
  // level's whole part.
  const uint32_t phase = (static_cast<uint32_t>(run[0]) ^ static_cast<uint32_t>(ps->ypos >> 16)) & 1;
  ps->level = static_cast<fix>((static_cast<uint32_t>(ps->level) & 0x3FFFFF) | (phase << 22));
  per_wrapper<gri_opaque_dither_per_umap_loop>(run, ps, bm);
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
