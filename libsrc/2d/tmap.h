// Texture-map front end and polygon shells: the records a polygon travels
// in, the shells that walk its sides, the edge walkers, the clipper and the
// entries of the canvas table.
//
// How a mapper family plugs in:
//  - its init sits in the function table (grtab.cpp, via a gri_put_*_ops
//    builder in the family's header) at 390 fill + 65 type + op;
//  - a shell (h_umap, v_umap) calls init(state, list) once; the init sets
//    state->loop, left_edge and right_edge and keeps its per-call constants
//    in its own context inside the state (gri_map_context<T>);
//  - the shell calls an edge routine whenever a side reaches a new vertex,
//    sets count to the band's height and calls the loop, which draws count
//    scanlines and steps both sides; a non-zero answer ends the polygon.
//  - a true-linear family's init (bm, n, list, clut) makes its own state,
//    fixes its constants and hands the state to gri_lin_shell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "2d.h"

// ---------------------------------------------------------------------------
// Records

inline constexpr uint16_t GRM_CLUT = 2;     // request.clut is given
inline constexpr uint16_t GRM_W_LINEAR = 4; // w is linear in the scan direction

struct grs_map_request {
  uint16_t op;
  uint16_t flags;
  uint8_t *clut;
};

// One side's walking state.  In the column shell x holds the side's y and
// end the first column past it; the steps are per column.
struct grs_map_edge {
  fix x;
  int32_t end;  // first scanline past the side
  fix u, v, i;
  fix dx, du, dv, di;
};

typedef int (*grt_map_loop)(grs_map_state *ms);
typedef void (*grt_map_edge)(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start,
                             int side);

inline constexpr size_t GRD_MAP_CONTEXT = 256;

struct grs_map_state {
  int32_t count;  // before the init: the function-table index; then the band height
  int32_t row;    // first scanline (column shell: first column)
  grs_bitmap bm;  // copy of the source header
  fix w0;
  grs_map_edge left, right;
  fix dw;
  int32_t u_mask, v_mask;
  intptr_t clut;  // colour table, or the fill parameter of the solid fill
  void *vtab;     // given back with TempFree after the polygon when set
  grt_map_loop loop;
  grt_map_edge left_edge, right_edge;
  // The family's per-call constants and per-edge state.
  alignas(16) unsigned char ctx[GRD_MAP_CONTEXT];

  uint8_t *clut_table() const { return reinterpret_cast<uint8_t *>(clut); }
};

// The clut word a shell hands its family: the fill parameter under the clut
// fill (a colour table) and the solid fill (its colour); under the other
// fills the parameter means something else (the blend fill's opacity), so
// the request's own clut holds there as under the normal fill: the given
// one, else the screen's, and nothing without flag 2.
intptr_t gri_request_clut(const grs_map_request *req);

// The family's context in a state: constructed by its init, read by its
// loop and edge routines.
template <typename T>
T *gri_map_context_init(grs_map_state *ms) {
  static_assert(sizeof(T) <= GRD_MAP_CONTEXT && alignof(T) <= 16);
  static_assert(std::is_trivially_destructible_v<T>);
  return new (ms->ctx) T{};
}
template <typename T>
T *gri_map_context(grs_map_state *ms) {
  return std::launder(reinterpret_cast<T *>(ms->ctx));
}

// The defaults a shell starts from: the loop stops the polygon at once.
int gri_null_map_loop(grs_map_state *ms);
inline constexpr grt_map_edge gri_null_map_edge = gr_null_for<grt_map_edge>();

// Scanline (row) of a fix coordinate: its rounded-up whole part.
inline int32_t gri_ceil(fix c) { return static_cast<fix>(static_cast<uint32_t>(c) + 0xFFFFu) >> 16; }
inline int16_t gri_ceil16(fix c) { return static_cast<int16_t>(gri_ceil(c)); }
inline fix gri_prestep(fix y) {
  return static_cast<fix>((static_cast<uint32_t>(gri_ceil(y)) << 16) - static_cast<uint32_t>(y));
}

// ---------------------------------------------------------------------------
// Arithmetic

// a * b / c from the 64-bit product, truncated toward zero: exact whenever
// the quotient fits in 32 bits, else (and for c = 0) 0x7FFFFFFF, or
// 0x80000001 when the product and c differ in sign.
fix fix_mul_div(fix a, fix b, fix c);

// ---------------------------------------------------------------------------
// Shells

void h_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req);
void v_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req);
// Clip with four fields, then the shell: 0, or 0x10 when fewer than three
// vertices are left.
int h_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req);
int v_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req);
// h_map carrying the given number of vertex fields (6 for lit polygons).
int gri_h_map_fields(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req,
                     int fields);
void gri_lin_shell(grs_map_state *ms, int n, grs_poly_vertex **vpl);

// Clips n vertices to the current canvas's clip rectangle carrying the
// first `fields` fields (2..6).  The result list is *out: a block from the
// temporary stack unless *out was given; the caller gives it back with
// TempFree in every case.  Answers the count (0 for a coordinate at or
// beyond +-8192.0, or when the stack has no room).
int gr_clip_poly(int n, int fields, grs_poly_vertex **vpl, grs_poly_vertex ***out);
// Bytes of the block gr_clip_poly needs for n vertices.
size_t gri_clip_poly_block_size(int n);
// The first `fields` fields (2..6) of the vertex gr_clip_poly makes where
// the edge p-c crosses the line x = limit (y = limit when y_axis), the same
// whichever way the edge is given. False, out untouched, when the ends do
// not lie on either side of the line (one may lie on it), or one is beyond
// the range gr_clip_poly takes.
bool gr_clip_cross(const grs_poly_vertex *p, const grs_poly_vertex *c, bool y_axis, fix limit, int fields,
                   grs_poly_vertex *out);
void check_and_swap(grs_poly_vertex **a, grs_poly_vertex **b);

// ---------------------------------------------------------------------------
// Edge walkers

void gri_x_edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start, int side);
void gri_ix_edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start, int side);
void gri_uvx_edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start, int side);
void gri_uvix_edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start, int side);
void gri_rgbx_edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start, int side);
void gri_scale_edge(grs_map_state *ms, grs_poly_vertex **end, grs_poly_vertex **start, int side);

// ---------------------------------------------------------------------------
// Gradients, lighting through a clut, scale clipping

void gr_calc_uv_deltas(grs_map_state *ms, grs_poly_vertex **tri);
uint8_t *gr_check_clut_lit(int n, grs_poly_vertex **vpl);
int gri_scale_clip(grs_poly_vertex *a, grs_poly_vertex *b);

// ---------------------------------------------------------------------------
// Settings

struct grs_per_detail {
  uint8_t ltol, wftol;
  fix clut_lit_tol;
};
extern uint8_t flat8_per_ltol;
extern uint8_t flat8_per_wftol;
extern fix gr_clut_lit_tol;
extern grs_per_detail gr_per_detail_list[3];
extern uint8_t grd_bilin_always;

void gr_set_per_tol(int ltol, int wftol);
void gr_set_clut_lit_tol(fix tol);
void gr_set_per_detail_level(int level);
void gr_set_per_detail_level_param(int ltol, int wftol, fix tol, int level);

// ---------------------------------------------------------------------------
// Entries

int temp_lin_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
int temp_lin_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
int temp_lit_lin_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
int temp_lit_lin_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
int temp_clut_lin_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut);
int temp_clut_lin_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut);
int temp_bilin_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
int temp_lit_bilin_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
int temp_clut_bilin_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut);

int temp_per_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
int temp_per_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
int temp_lit_per_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
int temp_clut_per_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut);
int temp_clut_per_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut);

int temp_floor_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
int temp_lit_floor_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
int temp_clut_floor_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut);
int temp_wall_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
int temp_lit_wall_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
int temp_clut_wall_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut);

int temp_scale_umap(grs_bitmap *bm, short x, short y, short w, short h);
int temp_scale_map(grs_bitmap *bm, short x, short y, short w, short h);
int temp_clut_scale_umap(grs_bitmap *bm, short x, short y, short w, short h, uint8_t *clut);
int temp_clut_scale_map(grs_bitmap *bm, short x, short y, short w, short h, uint8_t *clut);

// The perspective front end (perfront.cpp).
int per_map(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req);
void per_umap(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req);
void chain_lin(grs_bitmap *bm, int n, grs_poly_vertex **vpl, grs_map_request *req);

// Canvas-table slots of the entries (flat8 canvases).
constexpr void gri_put_flat8_tmap_slots(grs_canvas_table &t) {
  for (int type : {BMT_FLAT8, BMT_FLAT24, BMT_RSD8, BMT_TLUC8}) {
    t.lin_map[2 * type] = temp_lin_umap;  // 54 + 2t
    t.lin_map[2 * type + 1] = temp_lin_map;
  }
  for (int type : {BMT_FLAT8, BMT_RSD8}) {
    t.lit_lin_map[2 * type] = temp_lit_lin_umap;  // 66 + 2t
    t.lit_lin_map[2 * type + 1] = temp_lit_lin_map;
    t.lit_per_map[2 * type] = temp_lit_per_umap;  // 104 + 2t
    t.clut_per_map[2 * type] = temp_clut_per_umap;  // 116 + 2t
    t.clut_per_map[2 * type + 1] = temp_clut_per_map;
  }
  for (int type : {BMT_FLAT8, BMT_RSD8, BMT_TLUC8}) {
    t.clut_lin_map[2 * type] = temp_clut_lin_umap;  // 78 + 2t
    t.clut_lin_map[2 * type + 1] = temp_clut_lin_map;
    t.per_map[2 * type] = temp_per_umap;  // 92 + 2t
    t.per_map[2 * type + 1] = temp_per_map;
    t.scale_bitmap[2 * type] = temp_scale_umap;  // 168 + 2t
    t.scale_bitmap[2 * type + 1] = temp_scale_map;
    t.clut_scale_bitmap[2 * type] = temp_clut_scale_umap;  // 182 + 2t
    t.clut_scale_bitmap[2 * type + 1] = temp_clut_scale_map;
  }
  t.wall_umap = temp_wall_umap;  // 42
  t.lit_wall_umap = temp_lit_wall_umap;
  t.clut_wall_umap = temp_clut_wall_umap;
  t.floor_umap = temp_floor_umap;  // 48
  t.lit_floor_umap = temp_lit_floor_umap;
  t.clut_floor_umap = temp_clut_floor_umap;
}
