/*
 * Rebuilds the display palette from the world palette: a blend toward white, then toward grey,
 * then toward dark grey, and gamma last. The setters merely store levels, and do_palfx acts on
 * them when one differs from the level last applied. Each rebuild starts from the world palette,
 * so effects do not pile up from frame to frame.
 */
#include "palfx.h"

#include <cstring>

#include "2d.h"
#include "palette.h"
#include "world.h"

namespace {

constexpr uint32_t sun_rgb = 0xFFFFFF;   // (255, 255, 255)
constexpr uint32_t gray_rgb = 0x505050;  // (80, 80, 80)
constexpr Fixpoint unset = Fixpoint::from_int(-1);
constexpr Fixpoint zero = Fixpoint::from_raw(0);
constexpr Fixpoint one = Fixpoint::from_int(1);

}  // namespace

Fixpoint palfx_sun = zero, palfx_bw = zero, palfx_gray = zero, palfx_gamma = one;
uint8_t gray_out_enabled = 1;
Fixpoint last_sun = unset, last_bw = unset, last_gray = unset, last_gamma = unset;
uint8_t fx_pal[768];

void palfx_reset() {
  // The display gamma keeps its value here; it is just applied again.
  last_sun = last_bw = last_gray = last_gamma = unset;
  palfx_sun = palfx_bw = palfx_gray = zero;
}

void do_palfx() {
  if (palfx_sun == last_sun && palfx_bw == last_bw && palfx_gray == last_gray && palfx_gamma == last_gamma) return;
  const Palette* world = World::palette;
  // Returning before the last values are stored makes the next call try again.
  if (!world || !grd_pal) return;
  // The blends leave a palette alone for levels above 1.0; the copy keeps
  // such a level from showing the last frame's palette.
  memcpy(fx_pal, world->data(), sizeof fx_pal);
  gr_blend_pal(palfx_sun.raw(), sun_rgb, 0, 256, fx_pal, fx_pal);
  gr_bw_pal(palfx_bw.raw(), 0, 256, fx_pal, fx_pal);
  gr_blend_pal(palfx_gray.raw(), gray_rgb, 0, 256, fx_pal, fx_pal);
  if (palfx_gamma == one) {
    gr_set_pal(0, 256, fx_pal);
  } else {
    // The gamma call is handed no colours, so the blended ones go into grd_pal first.
    memcpy(grd_pal, fx_pal, sizeof fx_pal);
    gr_set_gamma_pal(0, 256, palfx_gamma.raw());
  }
  last_sun = palfx_sun;
  last_bw = palfx_bw;
  last_gray = palfx_gray;
  last_gamma = palfx_gamma;
}

void do_white_out(Fixpoint level) { palfx_sun = level; }

void do_gray_out(Fixpoint level, Fixpoint black) {
  if (!gray_out_enabled) {
    palfx_gray = palfx_bw = zero;
  } else if (black > zero) {
    // Colours lose all their hue first, then darken: a grey of 200 with black at 0.5 ends near
    // 140, halfway to 80.
    palfx_gray = black;
    palfx_bw = one;
  } else {
    palfx_gray = zero;
    palfx_bw = level;
  }
}
