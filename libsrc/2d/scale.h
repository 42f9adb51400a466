// Scaled mono bitmaps, doubled and smoothed flat8 bitmaps, and blend
// doubling: magnified copies of small texture areas for stretched polygons.
#pragma once

#include "2d.h"

int flat8_mono_scale_ubitmap(grs_bitmap *bm, short x, short y, short w, short h);
int flat8_mono_scale_bitmap(grs_bitmap *bm, short x, short y, short w, short h);
int flat16_mono_scale_ubitmap(grs_bitmap *bm, short x, short y, short w, short h);
int flat16_mono_scale_bitmap(grs_bitmap *bm, short x, short y, short w, short h);

// These draw at the canvas's top-left corner (x and y are not used) or into
// dst; a destination too small for the enlarged bitmap gets nothing.
int flat8_flat8_h_double_ubitmap(grs_bitmap *bm, short x, short y);
int flat8_flat8_v_blend_double_ubitmap(grs_bitmap *bm, short x, short y);
int flat8_flat8_smooth_h_double_ubitmap(grs_bitmap *bm, grs_bitmap *dst);
int flat8_flat8_smooth_hv_double_ubitmap(grs_bitmap *bm, grs_bitmap *dst);
int flat8_interp2_ubitmap(grs_bitmap *bm);
int flat8_filter2_ubitmap(grs_bitmap *bm);

int gr_init_blend_double(void);
int gr_close_blend_double(void);
bool gr_blend_double_on(void);
void gri_blend_double_magnify(grs_bitmap *texture, grs_bitmap *header, int u, int v);
void gri_blend_quad_magnify(grs_bitmap *texture, grs_bitmap *header, int u, int v);
void gri_blend_map(grs_bitmap *texture, int n, grs_poly_vertex **vpl, grt_map mapper);
// Where the magnified area of `size` texels goes for a polygon whose u (or
// v) runs lo..hi over a texture n texels across.  Tiled coordinates wrap:
// *at is the area's first texel inside the texture (moved back from the far
// edge), *origin the same texel in the polygon's own coordinates.  False
// when no area holds the polygon (a texture narrower than the area, or a
// range across the texture's seam): it is then drawn unmagnified.
bool gri_blend_area(fix lo, fix hi, int n, int size, int *origin, int *at);

constexpr void gri_put_flat8_scale_slots(grs_canvas_table &t) {
  t.interp2_ubitmap = flat8_interp2_ubitmap;  // 38
  t.filter2_ubitmap = flat8_filter2_ubitmap;
  t.scale_bitmap[2 * BMT_MONO] = flat8_mono_scale_ubitmap;  // 170
  t.scale_bitmap[2 * BMT_MONO + 1] = flat8_mono_scale_bitmap;
  t.h_double_bitmap[2 * BMT_FLAT8] = flat8_flat8_h_double_ubitmap;         // 246
  t.v_double_bitmap[2 * BMT_FLAT8] = flat8_flat8_v_blend_double_ubitmap;   // 258
  t.smooth_h_double_bitmap[2 * BMT_FLAT8] = flat8_flat8_smooth_h_double_ubitmap;    // 282
  t.smooth_hv_double_bitmap[2 * BMT_FLAT8] = flat8_flat8_smooth_hv_double_ubitmap;  // 306
}

constexpr void gri_put_flat16_scale_slots(grs_canvas_table &t) {
  t.scale_bitmap[2 * BMT_MONO] = flat16_mono_scale_ubitmap;
  t.scale_bitmap[2 * BMT_MONO + 1] = flat16_mono_scale_bitmap;
}
