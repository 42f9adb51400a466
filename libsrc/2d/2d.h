// The 2D library: start-up, modes, screens, canvases, palettes and the
// blend and translucency tables.  Drawing modules add their own headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grs.h"

class cWinDispDevice;

// ---------------------------------------------------------------------------
// Start-up, modes and screens

typedef void *(*grt_malloc)(size_t size);
typedef void (*grt_free)(void *p);

extern int grd_active;
extern grt_malloc gr_malloc;
extern grt_free gr_free;
extern cWinDispDevice *gIComDevice;
extern grs_device_table *grd_device_table;
extern _grs_sys_info grd_info;
extern grs_drvcap *grd_cap;
extern int grd_mode;
extern int grd_pages;
extern const grs_mode_info (&grd_mode_info)[GRD_MODES];
extern grs_screen *grd_screen;
extern grs_canvas *grd_screen_canvas;
extern grs_canvas *grd_visible_canvas;
extern int32_t inverse_table[1024];

extern grs_device_table com_device_table;

void gr_set_malloc(grt_malloc routine);
void gr_set_free(grt_free routine);

int gr_com_device_init(cWinDispDevice *device, int flags);
int gri_init(void);
int gr_close(void);
int gr_set_mode(int mode, int flags);

grs_screen *gr_alloc_screen(short w, short h);
void gr_free_screen(grs_screen *s);
void gr_set_screen(grs_screen *s);

uint8_t *valloc(short w, short h);
void vfree(uint8_t *p);

// Device table entries over gIComDevice.
int com_detect(_grs_sys_info *info);
int com_init(void);
int com_close(void);
int com_set_mode(int mode, int flags);
int com_get_mode(void);
int com_save_state(void);
int com_restore_state(void);
int com_stat_htrace(void);
int com_stat_vtrace(void);
int com_set_pal(int start, int count, const uint8_t *rgb);
int com_get_pal(int start, int count, uint8_t *rgb);
void com_set_focus(short x, short y);
void com_get_focus(short *x, short *y);

// The device's watch of a pointer into its page memory (flag 0 watch, 1
// end); answers 1 when the device took it.
int gri_device_watch(uint8_t **p, int flag);

// The function table of drivers that have none: every entry does nothing.
grs_function_table *gri_empty_function_table(void);

// ---------------------------------------------------------------------------
// Canvases and driver tables

extern grs_canvas *grd_canvas;
extern grs_canvas_table *grd_driver_canvas_table;
extern grs_canvas_table *grd_canvas_table;
extern grs_canvas_table *grd_canvas_table_list[BMT_TYPES];
extern grs_function_table *grd_function_table_list[BMT_TYPES];
extern grs_function_table *flat8_function_table;
extern grs_function_table *flat16_function_table;
extern grs_function_table pelor_aligned_flat8_function_table;
extern grs_function_table *grd_function_fill_table;
extern grs_function_row *grd_function_table;
extern grs_line_vector *grd_uline_fill_table_list[BMT_TYPES];
extern grs_line_vector *grd_uline_fill_table;
extern grs_line_vector *grd_uline_fill_vector;
extern grs_line_vector grd_line_clip_fill_table;
extern grs_line_vector *grd_line_clip_fill_vector;
extern const grs_context grd_defgc;

extern grs_canvas_table flat8_canvas_table;
extern grs_canvas_table flat8_canvas_table_aligned;
extern grs_canvas_table flat16_canvas_table;
extern grs_line_vector flat8_uline_fill_table[FILL_TYPES];
extern grs_line_vector flat16_uline_fill_table[FILL_TYPES];
extern grs_line_vector gen_uline_fill_table[FILL_TYPES];

enum { GRD_CANVAS_STACK = 16 };

void gr_init_bitmap(grs_bitmap *bm, uint8_t *bits, uint8_t type, uint16_t flags, short w,
                    short h);
void gr_release_bitmap(grs_bitmap *bm);
void gr_init_sub_bitmap(grs_bitmap *src, grs_bitmap *dst, short x, short y, short w, short h);
grs_bitmap *gr_alloc_bitmap(uint8_t type, uint16_t flags, short w, short h);

// A bitmap header as files store it: the 32-bit program's record in 16
// bytes, little-endian (u32 pixel pointer, type, align, u16 flags, s16
// width and height, u16 row, wlog, hlog). Reading takes bits as the pixels
// and never the stored pointer; writing stores the pointer as 0 and drops
// the device's watch flag, which is no property of the picture.
inline constexpr size_t GR_STORED_BITMAP_HEADER = 16;
void gr_read_bitmap_header(const uint8_t *p, grs_bitmap *bm, uint8_t *bits);
void gr_write_bitmap_header(const grs_bitmap *bm, uint8_t *p);

void gr_init_canvas(grs_canvas *c, uint8_t *bits, uint8_t type, short w, short h);
void gr_init_sub_canvas(grs_canvas *src, grs_canvas *c, short x, short y, short w, short h);
void gr_make_canvas(grs_bitmap *bm, grs_canvas *c);
grs_canvas *gr_alloc_canvas(uint8_t type, short w, short h);
void gr_close_canvas(grs_canvas *c);
void gr_free_canvas(grs_canvas *c);
grs_canvas *gr_alloc_sub_canvas(grs_canvas *src, short x, short y, short w, short h);
void gr_free_sub_canvas(grs_canvas *c);

void gr_set_canvas(grs_canvas *c);
int gr_push_canvas(grs_canvas *c);
grs_canvas *gr_pop_canvas(void);

void gr_set_fill_type(int t);
void gr_set_fill_parm(intptr_t p);
inline void gr_set_fill_parm(const uint8_t *clut) {
  gr_set_fill_parm(reinterpret_cast<intptr_t>(clut));
}
// The fill parameter read as the colour table of the clut fill.
inline uint8_t *gr_fill_clut(const grs_canvas *c) {
  return reinterpret_cast<uint8_t *>(c->gc.fill_parm);
}

// Whole-number clip rectangle of a canvas; setting it drops the clip mask.
inline void gr_cset_cliprect(grs_canvas *c, short l, short t, short r, short b) {
  c->gc.clip.set_ileft(l);
  c->gc.clip.set_itop(t);
  c->gc.clip.set_iright(r);
  c->gc.clip.set_ibot(b);
  c->gc.clip_mask = nullptr;
}
inline void gr_set_cliprect(short l, short t, short r, short b) {
  gr_cset_cliprect(grd_canvas, l, t, r, b);
}
inline void gr_get_cliprect(short *l, short *t, short *r, short *b) {
  const grs_clip &k = grd_canvas->gc.clip;
  *l = k.ileft();
  *t = k.itop();
  *r = k.iright();
  *b = k.ibot();
}

int flat8_calc_row(int w);
int flat16_calc_row(int w);
void flat8_sub_bitmap(grs_bitmap *bm, short x, short y);
void flat16_sub_bitmap(grs_bitmap *bm, short x, short y);
int32_t *gr_make_vtab(grs_bitmap *bm);
int temp_flat8_ubitmap(grs_bitmap *bm, short x, short y);

// ---------------------------------------------------------------------------
// Palettes

extern uint8_t *grd_pal;   // 256 RGB triples
extern uint32_t *grd_bpal; // red << 2 | green << 13 | blue << 24
extern uint8_t *grd_ipal;  // 32 KB: [r5 | g5 << 5 | b5 << 10] -> index
extern uint8_t (&gr_gamma_table)[256];
extern fix grd_gamma_corr;
extern uint16_t **grd_pal16_list;
extern uint16_t *grd_default_pal16_list[256];
extern uint16_t *grd_pal16;
extern uint8_t *grd_ipal16;
extern uint8_t *grd_bot_pal16;
extern uint8_t *grd_top_pal16;
extern int gr_dither_enabled;
// The dithered set-ups, swapped with the normal fill row's entries 86
// (shaded polygon), 155 (lit true-linear), 185 and 191 (lit perspective).
struct grs_dither_table {
  grt_map_init spoly_init;
  grt_lin_init true_lin_init;
  grt_per_init per_hscan_init;
  grt_per_init per_vscan_init;
};
extern grs_dither_table dtab;
extern const int dtab_offset[4];

inline uint32_t gr_bpal_pack(uint32_t r, uint32_t g, uint32_t b) {
  return (r << 2) | (g << 13) | (b << 24);
}
inline int gr_bpal_red(uint32_t c) { return (c >> 2) & 255; }
inline int gr_bpal_green(uint32_t c) { return (c >> 13) & 255; }
inline int gr_bpal_blue(uint32_t c) { return (c >> 24) & 255; }

// Clamps entries [start, start + count) to 0..255; false when none is left.
// *skip: entries cut off the front.
bool gri_clamp_pal_range(int start, int count, int *lo, int *hi, int *skip);

void gr_set_pal(int start, int count, const uint8_t *rgb);
void gr_get_pal(int start, int count, uint8_t *rgb);
void gr_set_gamma_pal(int start, int count, fix gamma);
void gri_send_gamma_pal(int start, int count);
void gr_blend_pal(fix fraction, uint32_t rgb, int start, int count, const uint8_t *src,
                  uint8_t *dst);
void gr_bw_pal(fix fraction, int start, int count, const uint8_t *src, uint8_t *dst);

int gr_init_ipal(void);
int gr_free_ipal(void);
int gr_recompute_ipal(void);
int gri_build_ipal(const uint32_t *bpal, uint8_t *table);

void gr_make_pal565_from_pal888(uint16_t *pal16, const uint8_t *rgb);
void gr_make_pal555_from_pal888(uint16_t *pal16, const uint8_t *rgb);
void gr_make_pal1555_from_pal888(uint16_t *pal16, const uint8_t *rgb);
uint16_t *gr_alloc_pal565_from_pal888(const uint8_t *rgb);
uint16_t *gr_alloc_pal555_from_pal888(const uint8_t *rgb);
uint16_t *gr_alloc_pal1555_from_pal888(const uint8_t *rgb);
void gr_set_pal16(uint16_t *pal16, int slot);
void gr_make_ipal1555(uint8_t *table);
uint8_t *gr_alloc_ipal1555(void);

void gr_enable_dither(void);
void gr_disable_dither(void);

// ---------------------------------------------------------------------------
// Blend and translucency tables

extern uint8_t *grd_blend;
extern uint8_t *grd_half_blend;
extern int grd_log_blend_levels;
extern uint8_t **grd_tluc8_list;
extern uint8_t **grd_lit_tluc8_list;
extern uint8_t *grd_tluc8_table_base;
extern int grd_tluc8_table_count;

// 0 on success, 1 when the tables cannot be had; n <= 0 releases them.
// Levels above 8 would have no weight left and are refused (1).
int gr_init_blend(int n);
void gri_build_blend(uint8_t *table, int a);
int gr_free_blend(void);

void gr_init_simple_translucency_table(uint8_t *table, fix opacity, uint32_t color,
                                       const uint8_t *pal);
void gr_init_translucency_table(uint8_t *table, fix a, fix b, uint32_t color);
void gr_init_lit_translucency_table(uint8_t *table, fix a, fix b, uint32_t color,
                                    uint32_t light);
uint8_t *gr_init_lit_translucency_tables(uint8_t *tables, fix a, fix b, uint32_t color,
                                         int count);

// Bytes a dump of the current list needs with L lit variants per colour.
size_t gr_tluc8_dump_size(int lit_count);
// Writes the dump into block; answers its length, or 0 (nothing written)
// when it needs more than capacity bytes or L or the table count passes 255.
int gr_dump_tluc8_table(uint8_t *block, int lit_count, size_t capacity);
// Installs a dump of size bytes (which must stay alive); -1 and nothing
// installed when its lengths disagree with size.
int gr_read_tluc8_table(uint8_t *block, size_t size);
