// 2D library records, driver-table layouts and global state.
//
// Every drawing operation reaches its code through tables: the canvas table
// of the canvas's bitmap type, the function table row of its fill type and
// the line vector.  The tables are records of typed routine pointers laid
// out in slot order, so a slot number names the same entry as in the
// original flat tables (static_asserts below pin the numbering); an empty
// slot holds the no-op of its own signature (gr_null_for<T>()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "drvcap.h"

typedef int32_t fix;  // 16.16 fixed point (same type as the fix library's)

struct grs_font;       // fonts
struct grs_map_state;  // texture-map shell record
struct grs_per_setup;  // perspective set-up record

// ---------------------------------------------------------------------------
// Bitmaps

inline constexpr int BMT_DEVICE = 0;
inline constexpr int BMT_MONO = 1;
inline constexpr int BMT_FLAT8 = 2;
inline constexpr int BMT_FLAT24 = 3;
inline constexpr int BMT_RSD8 = 4;
inline constexpr int BMT_TLUC8 = 5;
inline constexpr int BMT_SPAN = 6;  // not a bitmap type
inline constexpr int BMT_GEN = 7;   // index of the generic line table only
inline constexpr int BMT_FLAT16 = 8;
inline constexpr int BMT_TYPES = 9;

inline constexpr int BMF_TRANS = 0x0001;    // pixel value 0 is not drawn
inline constexpr int BMF_TLUC8 = 0x0002;    // rsd8: unpacks to a tluc8 bitmap
inline constexpr int BMF_DEV_MON = 0x8000;  // the display device watches `bits`

struct grs_bitmap {
  uint8_t *bits;   // first pixel (mono: byte holding it)
  uint8_t type;    // BMT_*
  uint8_t align;   // mono: bit of the first pixel; flat8 on flat16: pal16 slot
  uint16_t flags;  // BMF_*
  int16_t w, h;
  uint16_t row;    // bytes per row
  uint8_t wlog, hlog;
  // rsd8: bytes of the stream, which decoding never reads past; 0 after
  // gr_init_bitmap, so a packed bitmap is empty until its owner sets it.
  uint32_t len;
};

// 2D polygon vertex; pixel centres lie on whole numbers.
struct grs_poly_vertex {
  fix x, y;
  fix u, v;  // RGB polygons and lines: red, green
  fix w;     // RGB: blue
  fix i;     // light level
};

// One span of a clip mask row; the mask is indexed by canvas row.
struct grs_stencil {
  int16_t start, end;  // end exclusive
  grs_stencil *next;
};

// Clip rectangle, 16.16; right and bot are exclusive.  Most routines read
// the whole-number halves; the setters keep the fraction as it was.
struct grs_clip {
  fix left, top, right, bot;

  int16_t ileft() const { return static_cast<int16_t>(left >> 16); }
  int16_t itop() const { return static_cast<int16_t>(top >> 16); }
  int16_t iright() const { return static_cast<int16_t>(right >> 16); }
  int16_t ibot() const { return static_cast<int16_t>(bot >> 16); }
  static fix with_int(fix f, int v) {
    return static_cast<fix>((static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16) |
                            (static_cast<uint32_t>(f) & 0xFFFFu));
  }
  void set_ileft(int v) { left = with_int(left, v); }
  void set_itop(int v) { top = with_int(top, v); }
  void set_iright(int v) { right = with_int(right, v); }
  void set_ibot(int v) { bot = with_int(bot, v); }
};

inline constexpr int FILL_NORM = 0;   // pixel = c
inline constexpr int FILL_CLUT = 1;   // pixel = clut[c], clut in fill_parm
inline constexpr int FILL_XOR = 2;    // pixel ^= c
inline constexpr int FILL_BLEND = 3;  // translucency table of c, else plain
inline constexpr int FILL_SOLID = 4;  // pixel = low byte of fill_parm
inline constexpr int FILL_TYPES = 5;

// Drawing context (the eleven words copied from grd_defgc).
struct grs_context {
  int32_t fcolor;
  int32_t bcolor;
  grs_font *font;
  int32_t unused;
  int32_t fill_type;
  intptr_t fill_parm;  // clut pointer (FILL_CLUT) or colour (FILL_SOLID)
  grs_stencil *clip_mask;
  grs_clip clip;
};

struct grs_canvas {
  grs_bitmap bm;
  grs_context gc;
  int32_t *ytab;  // row offsets, owner's; NULL unless set
};

// ---------------------------------------------------------------------------
// Display system

inline constexpr int GRD_MODES = 77;  // mode numbers 0..76

// grs_drvcap and _grs_sys_info are the records the display device fills.

struct grs_mode_info {
  int16_t mode_num;
  int16_t hw_mode;
  int16_t w, h;
  uint8_t bitDepth;
  uint8_t flags;
};

// The light table has 128 rows of 256 colours (32 KB).  Every lit family
// (shaded polygons, linear, perspective, the clut-lit row) takes a level's
// whole part modulo the rows, so no level reads past the table; dithered
// ones take it modulo 64 and add 64 on the odd phase.
inline constexpr int GRD_LTAB_ROWS = 128;
inline uint32_t gri_ltab_row(int32_t whole) {
  return static_cast<uint32_t>(whole) & (GRD_LTAB_ROWS - 1);
}

struct grs_screen {
  grs_bitmap bm;     // page 0
  grs_canvas *c;     // drawing canvas: canvas[0]
  uint8_t *ltab;     // light table, GRD_LTAB_ROWS rows of 256 (the game sets it)
  uint8_t *clut;     // default colour table (the game sets it)
  int16_t focus_x, focus_y;
  grs_bitmap bm2;    // page 1
  grs_canvas canvas[2];  // page 0, then page 1 right behind it
};

// ---------------------------------------------------------------------------
// Empty slots

void gr_null(void);
typedef void (*gr_null_fn)(void);

template <typename F>
struct gri_null_impl;
template <typename R, typename... A>
struct gri_null_impl<R (*)(A...)> {
  static R fn(A...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
};
// The no-op of signature F (answers 0 where F answers something).
template <typename F>
constexpr F gr_null_for() {
  return &gri_null_impl<F>::fn;
}

// ---------------------------------------------------------------------------
// Routine signatures of the slots.  Pairs share one type: the unclipped
// routine answers 0, the clipped one its clip code.

typedef int (*grt_pixel)(int color, short x, short y);
typedef int (*grt_get_pixel)(short x, short y);
typedef int (*grt_pixel24)(int32_t rgb, short x, short y);
typedef void (*grt_clear)(int color);
typedef int (*grt_point)(short x, short y);
typedef int (*grt_rect)(short left, short top, short right, short bot);
typedef int (*grt_poly)(int color, int n, grs_poly_vertex **vpl);
typedef void (*grt_vox_rect)(fix *xs, fix *ys, fix *disp, int quadrant, grs_bitmap *col,
                             grs_bitmap *ht, int w, int h);
typedef void (*grt_vox_poly)(fix *xs, fix *ys, fix *disp, int quadrant, grs_bitmap *col,
                             grs_bitmap *ht);
typedef int (*grt_bm)(grs_bitmap *bm);
typedef int (*grt_bitmap)(grs_bitmap *bm, short x, short y);
typedef int (*grt_map)(grs_bitmap *bm, int n, grs_poly_vertex **vpl);
typedef int (*grt_clut_map)(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut);
typedef int (*grt_int_circle)(short x, short y, short r);
typedef int (*grt_fix_circle)(fix x, fix y, fix r);
typedef int (*grt_clut_bitmap)(grs_bitmap *bm, short x, short y, uint8_t *clut);
typedef int (*grt_scale)(grs_bitmap *bm, short x, short y, short w, short h);
typedef int (*grt_clut_scale)(grs_bitmap *bm, short x, short y, short w, short h,
                              uint8_t *clut);
typedef int (*grt_mask_bitmap)(grs_bitmap *bm, short x, short y, grs_stencil *mask);
typedef int (*grt_bm_to_bm)(grs_bitmap *src, grs_bitmap *dst);
typedef int (*grt_string)(grs_font *f, const char *s, short x, short y);
typedef int (*grt_scale_string)(grs_font *f, const char *s, short x, short y, short w,
                                short h);
typedef int (*grt_char)(grs_font *f, uint8_t c, short x, short y);
typedef int (*grt_calc_row)(int w);
typedef void (*grt_sub_bitmap)(grs_bitmap *bm, short x, short y);
typedef void (*grt_frame)(void);

// Function-table set-ups.
typedef void (*grt_map_init)(grs_map_state *ms, grs_poly_vertex **vpl);
typedef void (*grt_lin_init)(grs_bitmap *bm, int n, grs_poly_vertex **vpl, uint8_t *clut);
typedef void (*grt_per_init)(grs_bitmap *bm, grs_per_setup *ps);

// Line kinds.
typedef int (*grt_line)(int color, intptr_t parm, grs_poly_vertex *a, grs_poly_vertex *b);
typedef int (*grt_hline)(short x0, short y, short x1, int color, intptr_t parm);

// ---------------------------------------------------------------------------
// Canvas table: 324 slots.  Source-bitmap blocks hold 12 entries: the pair
// for source type t at [2t] (unclipped) and [2t + 1] (clipped).

struct grs_canvas_table {
  grt_pixel set_upixel, set_pixel;                       // 0, 1
  grt_get_pixel get_upixel, get_pixel;                   // 2, 3
  grt_pixel24 set_upixel24, set_pixel24;                 // 4, 5
  grt_get_pixel get_upixel24, get_pixel24;               // 6, 7
  grt_clear clear;                                       // 8
  grt_point upoint, point;                               // 9, 10
  grt_pixel set_upixel_interrupt, set_pixel_interrupt;   // 11, 12
  gr_null_fn empty13[2];                                 // 13, 14
  grt_rect urect, rect;                                  // 15, 16
  grt_rect ubox, box;                                    // 17, 18
  gr_null_fn empty19[6];                                 // 19-24
  grt_poly upoly, poly;                                  // 25, 26 flat
  grt_poly uspoly, spoly;                                // 27, 28 shaded
  grt_poly ucpoly, cpoly;                                // 29, 30 RGB
  grt_poly utpoly, tpoly;                                // 31, 32 translucent
  grt_poly ustpoly, stpoly;                              // 33, 34 shaded translucent
  grt_vox_rect vox_rect;                                 // 35
  grt_vox_poly vox_poly, vox_cpoly;                      // 36, 37
  grt_bm interp2_ubitmap, filter2_ubitmap;               // 38, 39
  grt_bitmap roll_ubitmap, roll_bitmap;                  // 40, 41
  grt_map wall_umap;                                     // 42
  gr_null_fn empty43;
  grt_map lit_wall_umap;                                 // 44
  gr_null_fn empty45;
  grt_clut_map clut_wall_umap;                           // 46
  gr_null_fn empty47;
  grt_map floor_umap;                                    // 48
  gr_null_fn empty49;
  grt_map lit_floor_umap;                                // 50
  gr_null_fn empty51;
  grt_clut_map clut_floor_umap;                          // 52
  gr_null_fn empty53;
  grt_map lin_map[12];                                   // 54-65
  grt_map lit_lin_map[12];                               // 66-77
  grt_clut_map clut_lin_map[12];                         // 78-89
  gr_null_fn empty90[2];                                 // 90, 91
  grt_map per_map[12];                                   // 92-103
  grt_map lit_per_map[12];                               // 104-115
  grt_clut_map clut_per_map[12];                         // 116-127
  gr_null_fn empty128[2];                                // 128, 129
  grt_int_circle int_ucircle, int_circle;                // 130, 131
  grt_fix_circle fix_ucircle, fix_circle;                // 132, 133
  grt_int_circle int_udisk, int_disk;                    // 134, 135
  grt_fix_circle fix_udisk, fix_disk;                    // 136, 137
  grt_int_circle int_urod, int_rod;                      // 138, 139
  grt_fix_circle fix_urod, fix_rod;                      // 140, 141
  grt_bitmap bitmap[12];                                 // 142-153
  grt_clut_bitmap clut_bitmap[12];                       // 154-165
  gr_null_fn empty166[2];                                // 166, 167
  grt_scale scale_bitmap[12];                            // 168-179
  gr_null_fn empty180[2];                                // 180, 181
  grt_clut_scale clut_scale_bitmap[12];                  // 182-193
  grt_mask_bitmap mask_bitmap[12];                       // 194-205
  grt_bitmap get_bitmap[12];                             // 206-217, by target type
  grt_bitmap hflip_bitmap[12];                           // 218-229
  grt_clut_bitmap clut_hflip_bitmap[12];                 // 230-241
  grt_bitmap h_double_bitmap[12];                        // 242-253
  grt_bitmap v_double_bitmap[12];                        // 254-265
  grt_bitmap hv_double_bitmap[12];                       // 266-277
  grt_bm_to_bm smooth_h_double_bitmap[12];               // 278-289
  grt_bm_to_bm smooth_v_double_bitmap[12];               // 290-301
  grt_bm_to_bm smooth_hv_double_bitmap[12];              // 302-313
  grt_string ustring, string;                            // 314, 315
  grt_scale_string scale_ustring, scale_string;          // 316, 317
  grt_char font_uchar, font_char;                        // 318, 319
  grt_calc_row calc_row;                                 // 320
  grt_sub_bitmap sub_bitmap;                             // 321
  grt_frame start_frame, end_frame;                      // 322, 323
};

inline constexpr int GRD_CANVAS_SLOTS = 324;

#define GRI_SLOT(rec, member) (offsetof(rec, member) / sizeof(void (*)()))
static_assert(sizeof(grs_canvas_table) == GRD_CANVAS_SLOTS * sizeof(void (*)()));
static_assert(GRI_SLOT(grs_canvas_table, clear) == 8);
static_assert(GRI_SLOT(grs_canvas_table, urect) == 15);
static_assert(GRI_SLOT(grs_canvas_table, upoly) == 25);
static_assert(GRI_SLOT(grs_canvas_table, vox_rect) == 35);
static_assert(GRI_SLOT(grs_canvas_table, wall_umap) == 42);
static_assert(GRI_SLOT(grs_canvas_table, clut_floor_umap) == 52);
static_assert(GRI_SLOT(grs_canvas_table, lin_map) == 54);
static_assert(GRI_SLOT(grs_canvas_table, per_map) == 92);
static_assert(GRI_SLOT(grs_canvas_table, int_ucircle) == 130);
static_assert(GRI_SLOT(grs_canvas_table, bitmap) == 142);
static_assert(GRI_SLOT(grs_canvas_table, clut_bitmap) == 154);
static_assert(GRI_SLOT(grs_canvas_table, scale_bitmap) == 168);
static_assert(GRI_SLOT(grs_canvas_table, clut_scale_bitmap) == 182);
static_assert(GRI_SLOT(grs_canvas_table, mask_bitmap) == 194);
static_assert(GRI_SLOT(grs_canvas_table, get_bitmap) == 206);
static_assert(GRI_SLOT(grs_canvas_table, hflip_bitmap) == 218);
static_assert(GRI_SLOT(grs_canvas_table, clut_hflip_bitmap) == 230);
static_assert(GRI_SLOT(grs_canvas_table, h_double_bitmap) == 242);
static_assert(GRI_SLOT(grs_canvas_table, smooth_h_double_bitmap) == 278);
static_assert(GRI_SLOT(grs_canvas_table, smooth_hv_double_bitmap) == 302);
static_assert(GRI_SLOT(grs_canvas_table, ustring) == 314);
static_assert(GRI_SLOT(grs_canvas_table, calc_row) == 320);
static_assert(GRI_SLOT(grs_canvas_table, end_frame) == 323);

// ---------------------------------------------------------------------------
// Function table.  Entry (fill f, source type t, op o) is 390 f + 65 t + o;
// a row is one fill type, a column one source type of 65 ops.  Ops of the
// set-ups name the opaque form; the transparent form is op + 1.

inline constexpr int GRD_FUNCTION_OPS = 65;
inline constexpr int GRD_FUNCTION_COLUMNS = 6;
inline constexpr int GRD_FUNCTION_ROW = GRD_FUNCTION_OPS * GRD_FUNCTION_COLUMNS;  // 390
inline constexpr int GRD_FUNCTION_ENTRIES = GRD_FUNCTION_ROW * FILL_TYPES;        // 1950

inline constexpr int GRC_SET_PIXEL = 0;
inline constexpr int GRC_BITMAP = 3;
inline constexpr int GRC_MASK_BITMAP = 4;
inline constexpr int GRC_CLUT_BITMAP = 5;
inline constexpr int GRC_SCALE = 15;
inline constexpr int GRC_LIT_SCALE = 17;
inline constexpr int GRC_CLUT_SCALE = 19;
inline constexpr int GRC_POLY = 21;
inline constexpr int GRC_BLEND_CLUT_LIN = 22;
inline constexpr int GRC_TRUE_LIN = 23;
inline constexpr int GRC_LIT_TRUE_LIN = 25;
inline constexpr int GRC_CLUT_TRUE_LIN = 27;
inline constexpr int GRC_LIN = 29;
inline constexpr int GRC_LIT_LIN = 31;
inline constexpr int GRC_CLUT_LIN = 33;
inline constexpr int GRC_FLOOR = 35;
inline constexpr int GRC_LIT_FLOOR = 37;
inline constexpr int GRC_CLUT_FLOOR = 39;
inline constexpr int GRC_WALL = 41;
inline constexpr int GRC_LIT_WALL = 43;
inline constexpr int GRC_CLUT_WALL = 45;
inline constexpr int GRC_SIXTH = 47;
inline constexpr int GRC_PER_HSCAN = 53;
inline constexpr int GRC_LIT_PER_HSCAN = 55;
inline constexpr int GRC_CLUT_PER_HSCAN = 57;
inline constexpr int GRC_PER_VSCAN = 59;
inline constexpr int GRC_LIT_PER_VSCAN = 61;
inline constexpr int GRC_CLUT_PER_VSCAN = 63;

struct grs_function_column {
  grt_pixel set_upixel;               // 0 (column 0 only)
  gr_null_fn empty1[2];               // 1, 2
  grt_bitmap ubitmap;                 // 3
  grt_mask_bitmap mask_bitmap;        // 4
  grt_clut_bitmap clut_ubitmap;       // 5
  gr_null_fn empty6[9];               // 6-14
  grt_map_init scale_init[6];         // 15-20
  grt_map_init poly_init;             // 21 (column = polygon kind)
  grt_map_init blend_clut_lin_init;   // 22
  grt_lin_init true_lin_init[6];      // 23-28
  grt_map_init lin_init[6];           // 29-34
  grt_map_init floor_init[6];         // 35-40
  grt_map_init wall_init[6];          // 41-46
  grt_map_init sixth_init[6];         // 47-52
  grt_per_init per_hscan_init[6];     // 53-58
  grt_per_init per_vscan_init[6];     // 59-64
};
static_assert(sizeof(grs_function_column) == GRD_FUNCTION_OPS * sizeof(void (*)()));
static_assert(GRI_SLOT(grs_function_column, scale_init) == GRC_SCALE);
static_assert(GRI_SLOT(grs_function_column, poly_init) == GRC_POLY);
static_assert(GRI_SLOT(grs_function_column, true_lin_init) == GRC_TRUE_LIN);
static_assert(GRI_SLOT(grs_function_column, lin_init) == GRC_LIN);
static_assert(GRI_SLOT(grs_function_column, sixth_init) == GRC_SIXTH);
static_assert(GRI_SLOT(grs_function_column, per_hscan_init) == GRC_PER_HSCAN);
static_assert(GRI_SLOT(grs_function_column, per_vscan_init) == GRC_PER_VSCAN);

struct grs_function_row {
  grs_function_column col[GRD_FUNCTION_COLUMNS];  // by source type 0..5
};
struct grs_function_table {
  grs_function_row fill[FILL_TYPES];
};

// Entries by index k = 65 t + o within a row, as the shells compute them.
// An index whose op has another signature answers the no-op.
grt_map_init gr_function_map_init(const grs_function_row *row, int k);
grt_lin_init gr_function_lin_init(const grs_function_row *row, int k);
grt_per_init gr_function_per_init(const grs_function_row *row, int k);

// ---------------------------------------------------------------------------
// Line vectors: nine line kinds per fill type.

inline constexpr int GRL_LINE = 0;   // between fix points
inline constexpr int GRL_ILINE = 1;  // between integer points
inline constexpr int GRL_HLINE = 2;
inline constexpr int GRL_VLINE = 3;
inline constexpr int GRL_SLINE = 4;  // shaded
inline constexpr int GRL_CLINE = 5;  // RGB
inline constexpr int GRL_WIRE_POLY_LINE = 6;
inline constexpr int GRL_NONE = 7;
inline constexpr int GRL_WIRE_POLY_CLINE = 8;
inline constexpr int GRL_KINDS = 9;

struct grs_line_vector {
  grt_line line;             // 0
  grt_line iline;            // 1
  grt_hline hline;           // 2 (x0, y, x1, ...)
  grt_hline vline;           // 3 (x, y0, y1, ...)
  grt_line sline;            // 4
  grt_line cline;            // 5
  grt_line wire_poly_line;   // 6
  grt_line none;             // 7
  grt_line wire_poly_cline;  // 8
};
static_assert(sizeof(grs_line_vector) == GRL_KINDS * sizeof(void (*)()));

// ---------------------------------------------------------------------------
// Device function table (16 entries over the display device).

struct grs_device_table {
  int (*init)(void);                                     // 0
  int (*close)(void);                                    // 1
  int (*set_mode)(int mode, int flags);                  // 2
  int (*get_mode)(void);                                 // 3
  int (*save_state)(void);                               // 4
  int (*restore_state)(void);                            // 5
  int (*stat_htrace)(void);                              // 6
  int (*stat_vtrace)(void);                              // 7
  int (*set_pal)(int start, int count, const uint8_t *rgb);  // 8
  int (*get_pal)(int start, int count, uint8_t *rgb);    // 9
  gr_null_fn spare10, spare11;                           // 10, 11
  void (*set_focus)(short x, short y);                   // 12
  void (*get_focus)(short *x, short *y);                 // 13
  gr_null_fn unused14, unused15;                         // 14, 15 (NULL)
};
static_assert(sizeof(grs_device_table) == 16 * sizeof(void (*)()));

typedef int (*grt_detect)(_grs_sys_info *info);
