// Polygon fill: flat, shaded, RGB, translucent and shaded translucent
// polygons through the scanline shell (op 21, source type = the kind), and
// the height-map routines.
#pragma once

#include "2d.h"
#include "tmap.h"

inline constexpr int GRP_FLAT = 0;
inline constexpr int GRP_SHADED = 1;
inline constexpr int GRP_RGB = 2;
inline constexpr int GRP_TLUC = 3;
inline constexpr int GRP_SHADED_TLUC = 4;

// Loop modes.
inline constexpr uint8_t GRP_MODE_PLAIN = 0;
inline constexpr uint8_t GRP_MODE_CLUT = 4;
inline constexpr uint8_t GRP_MODE_TLUC = 0x10;
inline constexpr uint8_t GRP_MODE_TLUC_CLUT = 0x14;

// Per-call constants of the polygon loops.
struct grs_poly_ctx {
  uint8_t *dst;         // current scanline
  int32_t row_bytes;
  uint8_t colour;
  uint8_t mode;
  const uint8_t *table; // translucency table (flat kinds)
  const uint8_t *clut;
  const uint8_t *ltab;
};

// The header the polygon entries pass for a colour and kind.
inline grs_bitmap gri_poly_header(int colour, int kind) {
  grs_bitmap bm{};
  bm.bits = reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(colour & 0xFF));
  bm.type = static_cast<uint8_t>(kind);
  return bm;
}
inline uint8_t gri_poly_colour(const grs_bitmap &bm) {
  return static_cast<uint8_t>(reinterpret_cast<uintptr_t>(bm.bits));
}

int temp_upoly(int color, int n, grs_poly_vertex **vpl);
int temp_poly(int color, int n, grs_poly_vertex **vpl);
int temp_uspoly(int color, int n, grs_poly_vertex **vpl);
int temp_spoly(int color, int n, grs_poly_vertex **vpl);
int temp_ucpoly(int color, int n, grs_poly_vertex **vpl);
int temp_cpoly(int color, int n, grs_poly_vertex **vpl);
int temp_utpoly(int color, int n, grs_poly_vertex **vpl);
int temp_tpoly(int color, int n, grs_poly_vertex **vpl);
int temp_ustpoly(int color, int n, grs_poly_vertex **vpl);
int temp_stpoly(int color, int n, grs_poly_vertex **vpl);

void gri_poly_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_clut_poly_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_solid_poly_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_tpoly_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_clut_tpoly_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_spoly_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_clut_spoly_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_stpoly_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_clut_stpoly_init(grs_map_state *ms, grs_poly_vertex **vpl);
void gri_spoly_dither_init(grs_map_state *ms, grs_poly_vertex **vpl);

int gri_poly_loop(grs_map_state *ms);
int gri_spoly_loop(grs_map_state *ms);
int gri_spoly_dither_loop(grs_map_state *ms);

// Phase of the dithered shaded polygon: set by its init, flipped per line.
extern int gri_spoly_dither_phase;

// Height maps (no caller in the game): xs, ys hold the screen points of
// texels (0, 0), (w - 1, 0), (w - 1, h - 1); disp the step per height unit.
inline constexpr int GRD_VOX_MAX_WIDTH = 80;
void gen_vox_rect(fix *xs, fix *ys, fix *disp, int quadrant, grs_bitmap *col, grs_bitmap *ht,
                  int w, int h);
void gen_vox_poly(fix *xs, fix *ys, fix *disp, int quadrant, grs_bitmap *col, grs_bitmap *ht);
void gen_vox_cpoly(fix *xs, fix *ys, fix *disp, int quadrant, grs_bitmap *col, grs_bitmap *ht);

// Light tables of GRD_LTAB_ROWS rows: the given rows, then the last one
// repeated.  The block is the 2D allocator's.
void gr_fill_light_table(uint8_t *table, const uint8_t *rows, int nrows);
uint8_t *gr_alloc_light_table(const uint8_t *rows, int nrows);

constexpr void gri_put_flat8_poly_slots(grs_canvas_table &t) {
  t.upoly = temp_upoly;  // 25
  t.poly = temp_poly;
  t.uspoly = temp_uspoly;
  t.spoly = temp_spoly;
  t.ucpoly = temp_ucpoly;
  t.cpoly = temp_cpoly;
  t.utpoly = temp_utpoly;
  t.tpoly = temp_tpoly;
  t.ustpoly = temp_ustpoly;
  t.stpoly = temp_stpoly;  // 34
  t.vox_rect = gen_vox_rect;
  t.vox_poly = gen_vox_poly;
  t.vox_cpoly = gen_vox_cpoly;  // 37
}

constexpr void gri_put_flat8_poly_ops(grs_function_table &t) {
  for (int f : {FILL_NORM, FILL_XOR, FILL_BLEND}) {
    grs_function_row &r = t.fill[f];
    r.col[GRP_FLAT].poly_init = gri_poly_init;
    r.col[GRP_SHADED].poly_init = gri_spoly_init;
    r.col[GRP_TLUC].poly_init = gri_tpoly_init;
    r.col[GRP_SHADED_TLUC].poly_init = gri_stpoly_init;
  }
  grs_function_row &c = t.fill[FILL_CLUT];
  c.col[GRP_FLAT].poly_init = gri_clut_poly_init;
  c.col[GRP_SHADED].poly_init = gri_clut_spoly_init;
  c.col[GRP_TLUC].poly_init = gri_clut_tpoly_init;
  c.col[GRP_SHADED_TLUC].poly_init = gri_clut_stpoly_init;
  for (int kind = GRP_FLAT; kind <= GRP_SHADED_TLUC; kind++)
    t.fill[FILL_SOLID].col[kind].poly_init = gri_solid_poly_init;
}
