// Bitmaps, canvases, the canvas stack and the selection of driver tables.
#include <cstring>

#include "2d.h"
#include "qzbytes.h"
#include "tmpalloc.h"

// Sets up bitmap headers and canvases over new, given or shared pixels, and makes one canvas
// current. gr_set_canvas caches table pointers chosen by the canvas's type and fill type, and
// drawing then goes through those globals. A change of fill type must therefore go through
// gr_set_fill_type, and a change of bitmap type needs gr_set_canvas again. Device watching is tied
// to the address of a header's bits field, so a copied header drops the flag and registers for
// itself.
grs_canvas *grd_canvas = nullptr;
grs_canvas_table *grd_driver_canvas_table = nullptr;
grs_canvas_table *grd_canvas_table = nullptr;
grs_function_table *grd_function_fill_table = nullptr;
grs_function_row *grd_function_table = nullptr;
grs_line_vector *grd_uline_fill_table = nullptr;
grs_line_vector *grd_uline_fill_vector = nullptr;

const grs_context grd_defgc = {15, 0, nullptr, 0, 0, 0, nullptr, {0, 0, 0, 0}};

// Holds borrowed pointers: a pushed canvas must stay alive until it is popped.
static grs_canvas *canvas_stack[GRD_CANVAS_STACK];
static int canvas_stack_depth = 0;

// floor(log2(v)), 0 for 1 and below (a width of 0 must not give 255).
static uint8_t log2_of(int v) {
  int n = 0;
  // 320 halves eight times before it reaches 1, so it gives 8.
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return static_cast<uint8_t>(n);
}

// Row length in bytes. A mono row rounds up to whole bytes, so 13 pixels take (13 + 7) / 8 = 2.
// Types without fixed rows, and a device bitmap with no grd_cap, get 0.
static uint16_t row_for(uint8_t type, short w) {
  switch (type) {
    case BMT_DEVICE: return grd_cap ? grd_cap->row : 0;
    case BMT_MONO: return static_cast<uint16_t>((w + 7) / 8);
    case BMT_FLAT8:
    case BMT_TLUC8: return static_cast<uint16_t>(w);
    case BMT_FLAT24: return static_cast<uint16_t>(3 * w);
    case BMT_FLAT16: return static_cast<uint16_t>(2 * w);
    default: return 0;
  }
}

static void watch_bitmap(grs_bitmap *bm) {
  if (gri_device_watch(&bm->bits, 0)) bm->flags |= BMF_DEV_MON;
}

void gr_init_bitmap(grs_bitmap *bm, uint8_t *bits, uint8_t type, uint16_t flags, short w,
                    short h) {
  bm->bits = bits;
  bm->type = type;
  bm->align = 0;
  bm->flags = flags;
  bm->w = w;
  bm->h = h;
  bm->row = row_for(type, w);
  bm->wlog = log2_of(w);
  bm->hlog = log2_of(h);
  bm->len = 0;
  watch_bitmap(bm);
}

// Undoes the watch that gr_init_bitmap may have set up; the pixels are not freed. While the
// library is inactive it does nothing, and the flag stays.
void gr_release_bitmap(grs_bitmap *bm) {
  if (!grd_active) return;
  gri_device_watch(&bm->bits, 1);
  bm->flags &= static_cast<uint16_t>(~BMF_DEV_MON);
}

// The new header shares the source's pixels and row length, so the source's storage must outlive
// it. The rectangle is not checked against the source.
void gr_init_sub_bitmap(grs_bitmap *src, grs_bitmap *dst, short x, short y, short w,
                        short h) {
  *dst = *src;
  dst->w = w;
  dst->h = h;
  dst->flags &= static_cast<uint16_t>(~BMF_DEV_MON);
  const ptrdiff_t rows = static_cast<ptrdiff_t>(y) * src->row;
  switch (src->type) {
    case BMT_DEVICE:
      if (grd_canvas_table_list[BMT_DEVICE])
        grd_canvas_table_list[BMT_DEVICE]->sub_bitmap(dst, x, y);
      else
        dst->bits += rows + x;
      break;
    case BMT_MONO: {
      dst->bits += rows + x / 8;
      // The leftover bits of x add to the source's own offset and may carry into the next byte:
      // align 5 and x 12 give one byte and 5 + 4 = 9 bits, which becomes two bytes and align 1.
      int align = src->align + x % 8;
      if (align > 7) {
        align -= 8;
        dst->bits++;
      }
      dst->align = static_cast<uint8_t>(align);
      break;
    }
    case BMT_FLAT8:
    case BMT_TLUC8: dst->bits += rows + x; break;
    case BMT_FLAT24: dst->bits += rows + 3 * x; break;
    case BMT_FLAT16: dst->bits += rows + 2 * x; break;
    default: break;  // rsd8: the packed data has no rows
  }
  if (src->flags & BMF_DEV_MON) watch_bitmap(dst);
}

// Header and pixels share one block, with the pixels right after the header, so freeing the header
// frees both.
grs_bitmap *gr_alloc_bitmap(uint8_t type, uint16_t flags, short w, short h) {
  const size_t bytes = static_cast<size_t>(row_for(type, w)) * (h > 0 ? h : 0);
  uint8_t *block = static_cast<uint8_t *>(gr_malloc(sizeof(grs_bitmap) + bytes));
  if (!block) return nullptr;
  grs_bitmap *bm = reinterpret_cast<grs_bitmap *>(block);
  gr_init_bitmap(bm, block + sizeof(grs_bitmap), type, flags, w, h);
  return bm;
}

static void default_context(grs_canvas *c, short w, short h) {
  c->gc = grd_defgc;
  c->gc.clip.left = 0;
  c->gc.clip.top = 0;
  // Clip edges are 16.16 fixed point: a width of 320 becomes 0x01400000. The unsigned cast keeps
  // the shift defined for negative sizes.
  c->gc.clip.right = static_cast<fix>(static_cast<uint32_t>(w) << 16);
  c->gc.clip.bot = static_cast<fix>(static_cast<uint32_t>(h) << 16);
  c->gc.clip_mask = nullptr;
  c->ytab = nullptr;
}

void gr_init_canvas(grs_canvas *c, uint8_t *bits, uint8_t type, short w, short h) {
  gr_init_bitmap(&c->bm, bits, type, 0, w, h);
  default_context(c, w, h);
}

void gr_init_sub_canvas(grs_canvas *src, grs_canvas *c, short x, short y, short w, short h) {
  gr_init_sub_bitmap(&src->bm, &c->bm, x, y, w, h);
  default_context(c, w, h);
}

// Copies the header but not the pixels, so the canvas draws into the bitmap's own storage.
void gr_make_canvas(grs_bitmap *bm, grs_canvas *c) {
  c->bm = *bm;
  c->bm.flags &= static_cast<uint16_t>(~BMF_DEV_MON);
  watch_bitmap(&c->bm);
  default_context(c, bm->w, bm->h);
}

grs_canvas *gr_alloc_canvas(uint8_t type, short w, short h) {
  grs_canvas *c = static_cast<grs_canvas *>(gr_malloc(sizeof(grs_canvas)));
  if (!c) return nullptr;
  const size_t area = static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0);
  uint8_t *bits;
  switch (type) {
    // Device pixels come from valloc, the others from gr_malloc; gr_free_canvas picks the matching
    // release by bm.type, so the type must not change in between.
    case BMT_DEVICE: bits = valloc(w, h); break;
    case BMT_FLAT16: bits = static_cast<uint8_t *>(gr_malloc(2 * area)); break;
    case BMT_FLAT24: bits = static_cast<uint8_t *>(gr_malloc(3 * area)); break;
    default: bits = static_cast<uint8_t *>(gr_malloc(area)); break;
  }
  if (!bits) {
    // Without pixels the canvas itself is given back, so a failure leaves nothing allocated.
    gr_free(c);
    return nullptr;
  }
  gr_init_canvas(c, bits, type, w, h);
  return c;
}

// Ends the watch only, for canvases whose pixels and struct belong to the caller.
void gr_close_canvas(grs_canvas *c) { gr_release_bitmap(&c->bm); }

void gr_free_canvas(grs_canvas *c) {
  gr_release_bitmap(&c->bm);
  if (c->bm.type == BMT_DEVICE)
    vfree(c->bm.bits);
  else
    gr_free(c->bm.bits);
  gr_free(c);
}

grs_canvas *gr_alloc_sub_canvas(grs_canvas *src, short x, short y, short w, short h) {
  grs_canvas *c = static_cast<grs_canvas *>(gr_malloc(sizeof(grs_canvas)));
  if (!c) return nullptr;
  gr_init_sub_canvas(src, c, x, y, w, h);
  return c;
}

// Frees the struct alone, since the pixels belong to the parent canvas.
void gr_free_sub_canvas(grs_canvas *c) {
  gr_release_bitmap(&c->bm);
  gr_free(c);
}

// A null canvas leaves the current one in place. The type and fill type index the tables
// unchecked, so both must be valid.
void gr_set_canvas(grs_canvas *c) {
  if (!c) return;
  const int type = c->bm.type;
  const int fill = c->gc.fill_type;
  grd_canvas = c;
  grd_driver_canvas_table = grd_canvas_table = grd_canvas_table_list[type];
  grd_uline_fill_table = grd_uline_fill_table_list[type];
  grd_uline_fill_vector = grd_uline_fill_table ? grd_uline_fill_table + fill : nullptr;
  grd_function_fill_table = grd_function_table_list[type];
  // Before start-up a canvas draws nothing rather than through a null row.
  if (!grd_function_fill_table) grd_function_fill_table = gri_empty_function_table();
  grd_function_table = &grd_function_fill_table->fill[fill];
}

int gr_push_canvas(grs_canvas *c) {
  // A full stack is refused before anything changes, so a caller that gets -1 must not pop.
  if (canvas_stack_depth >= GRD_CANVAS_STACK) return -1;
  canvas_stack[canvas_stack_depth++] = grd_canvas;
  gr_set_canvas(c);
  return 0;
}

grs_canvas *gr_pop_canvas(void) {
  if (canvas_stack_depth == 0) return nullptr;
  grs_canvas *c = canvas_stack[--canvas_stack_depth];
  gr_set_canvas(c);
  return c;
}

// Needs a current canvas. The fill type is stored in the canvas as well as in the cached pointers,
// so it comes back when the canvas is set again.
void gr_set_fill_type(int t) {
  grd_canvas->gc.fill_type = t;
  grd_function_table = &grd_function_fill_table->fill[t];
  if (grd_uline_fill_table) grd_uline_fill_vector = grd_uline_fill_table + t;
}

void gr_set_fill_parm(intptr_t p) { grd_canvas->gc.fill_parm = p; }

int flat8_calc_row(int w) { return w; }
int flat16_calc_row(int w) { return 2 * w; }

void flat8_sub_bitmap(grs_bitmap *bm, short x, short y) {
  bm->bits += static_cast<ptrdiff_t>(y) * bm->row + x;
}

// y counts rows in bytes and x counts two-byte pixels: with a row of 640, (5, 1) moves bits by
// 650.
void flat16_sub_bitmap(grs_bitmap *bm, short x, short y) {
  bm->bits += static_cast<ptrdiff_t>(y) * bm->row + 2 * x;
}

// Tabulates the byte offset of each row, so a row of 640 gives 0, 640, 1280. The caller takes over
// the temporary block; null means it could not be allocated.
int32_t *gr_make_vtab(grs_bitmap *bm) {
  const int h = bm->h > 0 ? bm->h : 0;
  int32_t *vtab = static_cast<int32_t *>(TempMalloc(static_cast<uint32_t>(h) * 4));
  if (!vtab) return nullptr;
  for (int i = 0; i < h; i++) vtab[i] = i * bm->row;
  return vtab;
}

// Goes through the current fill row, so the fill type decides which blit runs.
int temp_flat8_ubitmap(grs_bitmap *bm, short x, short y) {
  return grd_function_table->col[BMT_FLAT8].ubitmap(bm, x, y);
}
