/*
 * Puts rectangular windows on a screen of one or two pages. A plain window draws straight into
 * sub-canvases of the pages, while the bitmap windows collect a frame in a canvas of their own and
 * bring it to the page in frame_end: copied, doubled, or mapped onto a quadrilateral. Callers draw
 * into canvas() and then call frame_end, which adds picture and overlay where the window has them.
 * The combined windows share one virtual BitmapWindow base, so that base must be built before the
 * parts that read its canvas size.
 */
#include "window.h"

#include <algorithm>

#include "2d.h"
#include "args.h"
#include "dbg.h"
#include "memall.h"
#include "vessabuf.h"

namespace {
constexpr Fixpoint kOne = Fixpoint::from_raw(FIX_UNIT);
constexpr Fixpoint kHalf = Fixpoint::from_raw(FIX_UNIT / 2);

void fatal(const char* text) {
  DbgStreamSeverity(dbg_stream, DSEV_ERROR, 1) << text;
  DbgStreamFlush(dbg_stream, DSEV_ERROR);
}

// The sub-canvas has no pixels of its own: drawing in it changes the page, with (0, 0) at the
// rectangle's corner.
grs_canvas* sub_canvas(grs_canvas* page, const ImageExtent& r) {
  grs_canvas* c = gr_alloc_sub_canvas(page, short(r.x), short(r.y), short(r.width), short(r.height));
  if (!c) Args::error("Out of memory, amazingly enough!\n");
  return c;
}

void free_sub_canvas(grs_canvas* c) {
  if (!c) return;
  vessa_forget_canvas(c);
  gr_free_sub_canvas(c);
}

// The pixels came from vessa_alloc_canvas, so they go back through its counterpart, which also
// counts down the scratch block's live allocations.
void free_own_canvas(grs_canvas* c) {
  if (!c) return;
  vessa_forget_canvas(c);
  vessa_free_canvas(c);
}

// Clipped bitmap draw at (x, y) onto the current canvas.
void draw_bitmap(grs_bitmap* bm, short x, short y) { grd_canvas_table->bitmap[2 * bm->type + 1](bm, x, y); }

// The source doubled across (and down when both) into dst from (dx, dy),
// cut at dst's edges. The 2D library's double-both-ways entry draws nothing
// for 8-bit bitmaps, and its doubling across needs the whole doubled width
// inside the current canvas, so windows double through this.
void double_pixels(const grs_bitmap& src, grs_bitmap& dst, int dx, int dy, bool both) {
  // Source row j fills rows dy + 2j and dy + 2j + 1 when both is set, else just dy + j.
  const int fy = both ? 2 : 1;
  for (int j = 0; j < src.h; j++) {
    const uint8_t* s = src.bits + ptrdiff_t(j) * src.row;
    for (int k = 0; k < fy; k++) {
      const int y = dy + fy * j + k;
      if (y < 0 || y >= dst.h) continue;
      uint8_t* d = dst.bits + ptrdiff_t(y) * dst.row;
      for (int i = 0; i < src.w; i++) {
        const int x = dx + 2 * i;
        // Each half of a doubled pixel is tested alone, so one may be cut and the other kept: with
        // dx = -1, pixel 0 loses x = -1 but still writes x = 0.
        if (x >= 0 && x < dst.w) d[x] = s[i];
        if (x + 1 >= 0 && x + 1 < dst.w) d[x + 1] = s[i];
      }
    }
  }
}
}  // namespace

// --- Window

Window::Window(GameScreen* s, const ImageExtent& rect) : Window() { init(s, rect); }

void Window::init(GameScreen* s, const ImageExtent& rect) {
  screen = s;
  visible = 0;
  fast = 0;
  origin = ImageCoOrd(rect.x, rect.y);
  // A sub-canvas reaching off the page would draw outside page memory.
  if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 || rect.x + rect.width > s->width ||
      rect.y + rect.height > s->height) {
    fatal("[Window outside the screen]");
    return;
  }
  // On a single-page screen both entries hold the same canvas. The destructor and clear compare
  // the two pointers so that it is neither freed nor cleared twice.
  page_canvas[0] = sub_canvas(s->page_canvas[0], rect);
  page_canvas[1] = s->page_canvas[1] == s->page_canvas[0] ? page_canvas[0] : sub_canvas(s->page_canvas[1], rect);
}

Window::~Window() {
  if (page_canvas[1] != page_canvas[0]) free_sub_canvas(page_canvas[1]);
  free_sub_canvas(page_canvas[0]);
}

// The page is looked up at each call, so a pointer kept while drawing_page changes would refer to
// the former page.
grs_canvas* Window::canvas() { return page_canvas[screen->drawing_page]; }

ImageCoOrd& Window::size(ImageCoOrd& out) {
  const grs_canvas* c = canvas();
  out = ImageCoOrd(c->bm.w, c->bm.h);
  return out;
}

grs_canvas* Window::visible_canvas() { return page_canvas[screen->visible_page]; }

ImageCoOrd& Window::visible_size(ImageCoOrd& out) {
  const grs_canvas* c = visible_canvas();
  out = ImageCoOrd(c->bm.w, c->bm.h);
  return out;
}

void Window::frame_end(Overlay* overlay) {
  if (overlay) overlay->draw(canvas(), origin, kOne, kOne);
}

// Clears both pages, so the colour stays whichever page is shown next. It works on the page
// canvases directly, not through canvas(), and leaves the last one cleared as the current canvas.
void Window::clear(int colour) {
  gr_set_canvas(page_canvas[0]);
  grd_canvas_table->clear(colour);
  if (page_canvas[1] != page_canvas[0]) {
    gr_set_canvas(page_canvas[1]);
    grd_canvas_table->clear(colour);
  }
}

grs_canvas* FrontPageWindow::canvas() { return page_canvas[screen->visible_page]; }

// --- BitmapWindow and the windows that double it

BitmapWindow::BitmapWindow(GameScreen* s, const ImageExtent& rect)
    : BitmapWindow(s, rect, ImageCoOrd(rect.width, rect.height)) {}

// The canvas may be smaller than the rectangle; the half-size window uses this and doubles its
// pixels at the end of the frame.
BitmapWindow::BitmapWindow(GameScreen* s, const ImageExtent& rect, const ImageCoOrd& own_size)
    : Window(s, rect), bitmap_canvas(vessa_alloc_canvas(BMT_FLAT8, short(own_size.x), short(own_size.y))) {}

BitmapWindow::~BitmapWindow() { free_own_canvas(bitmap_canvas); }

grs_canvas* BitmapWindow::canvas() { return bitmap_canvas; }

void BitmapWindow::copy_to_page() {
  // The qualified call is needed: the virtual canvas() returns the off-screen canvas here, and the
  // bitmap would be copied onto itself.
  gr_set_canvas(Window::canvas());
  draw_bitmap(&bitmap_canvas->bm, 0, 0);
}

// While window_copy_enabled is 0 the overlay still goes into the off-screen canvas; just the copy
// to the page is held back.
void BitmapWindow::frame_end(Overlay* overlay) {
  if (overlay) overlay->draw(bitmap_canvas, origin, kOne, kOne);
  if (window_copy_enabled) copy_to_page();
}

DeviceBitmapWindow::DeviceBitmapWindow(GameScreen* s, const ImageExtent& rect) : BitmapWindow(s, rect) {
  // Our device bitmaps count their rows in bytes, as flat8 ones do, so the
  // row stays; the type and flags are the device's.
  bitmap_canvas->bm.type = BMT_DEVICE;
  bitmap_canvas->bm.flags = 4;
}

// Unlike the base form, this copies without looking at window_copy_enabled.
void DeviceBitmapWindow::frame_end(Overlay* overlay) {
  if (overlay) overlay->draw(bitmap_canvas, origin, kOne, kOne);
  copy_to_page();
}

void HalfWidthWindow::frame_end(Overlay* overlay) {
  if (overlay) overlay->draw(bitmap_canvas, origin, kHalf, kOne);
  // Twice the window's width, from its corner on the page.
  grs_canvas* page = screen->page_canvas[screen->drawing_page];
  // The window's sub-canvas is only as wide as the rectangle, so the doubled picture needs the
  // whole page and the origin added. A 160-pixel window at x = 20 covers 20 to 339, cut at 319 on
  // a 320-pixel page.
  gr_set_canvas(page);
  double_pixels(bitmap_canvas->bm, page->bm, origin.x, origin.y, false);
}

// Odd sizes round down: a width of 101 gives 50 pixels, doubled to 100, and the last column of the
// window is not written.
HalfSizeWindow::HalfSizeWindow(GameScreen* s, const ImageExtent& rect)
    : BitmapWindow(s, rect, ImageCoOrd(rect.width / 2, rect.height / 2)) {}

void HalfSizeWindow::frame_end(Overlay* overlay) {
  if (overlay) overlay->draw(bitmap_canvas, origin, kHalf, kHalf);
  grs_canvas* target = Window::canvas();
  gr_set_canvas(target);
  double_pixels(bitmap_canvas->bm, target->bm, 0, 0, true);
}

// --- PictureWindow

namespace {
// The stretch's vertices: one static set, as the picture is made once.
grs_poly_vertex picture_vertex[4];
grs_poly_vertex* picture_vertex_list[4] = {&picture_vertex[0], &picture_vertex[1], &picture_vertex[2],
                                           &picture_vertex[3]};
}  // namespace

PictureWindow::PictureWindow(GameScreen* s, const ImageExtent& rect, grs_bitmap* source)
    : BitmapWindow(s, rect), picture(nullptr) {
  if (source) set_picture(source);
}

// For combined windows: the most derived class has already built the shared BitmapWindow, whose
// canvas set_picture measures.
PictureWindow::PictureWindow(grs_bitmap* source) : picture(nullptr) {
  if (source) set_picture(source);
}

PictureWindow::~PictureWindow() { release_picture(); }

// Replaces the picture with a copy of source stretched to the size of the window's canvas. The
// copy has its own pixels, so source is read only during the call; null just removes the old
// picture.
void PictureWindow::set_picture(grs_bitmap* source) {
  release_picture();
  if (!source) return;
  const int w = bitmap_canvas->bm.w, h = bitmap_canvas->bm.h;
  uint8_t* bits = static_cast<uint8_t*>(MemAlloc(size_t(w) * size_t(h)));
  picture = static_cast<grs_bitmap*>(MemAlloc(sizeof(grs_bitmap)));
  if (!bits || !picture) Args::error("Out of memory, amazingly enough!\n");
  gr_init_bitmap(picture, bits, BMT_FLAT8, BMF_TRANS, short(w), short(h));
  grs_canvas c;
  gr_make_canvas(picture, &c);
  // The push and pop give the caller its current canvas back, and must enclose the drawing because
  // c is a local.
  gr_push_canvas(&c);
  grd_canvas_table->clear(0);
  // Corners name the first and last pixels, not the edge beyond them: a source 64 wide stretched
  // to 320 runs u from 0 to 63 while x runs from 0 to 319.
  const fix sx[4] = {0, w - 1, w - 1, 0}, sy[4] = {0, 0, h - 1, h - 1};
  const fix tu[4] = {0, source->w - 1, source->w - 1, 0}, tv[4] = {0, 0, source->h - 1, source->h - 1};
  for (int i = 0; i < 4; i++) {
    picture_vertex[i] = grs_poly_vertex{};
    picture_vertex[i].x = sx[i] * FIX_UNIT;
    picture_vertex[i].y = sy[i] * FIX_UNIT;
    picture_vertex[i].u = tu[i] * FIX_UNIT;
    picture_vertex[i].v = tv[i] * FIX_UNIT;
  }
  grd_canvas_table->lin_map[2 * source->type + 1](source, 4, picture_vertex_list);
  gr_pop_canvas();
  gr_close_canvas(&c);
}

// The pixels are freed before the header that points to them. Clearing the pointer lets
// set_picture and the destructor call this again without a second free.
void PictureWindow::release_picture() {
  if (!picture) return;
  gr_release_bitmap(picture);
  MemFree(picture->bits);
  MemFree(picture);
  picture = nullptr;
}

void PictureWindow::draw_picture() {
  if (!picture) return;
  gr_set_canvas(canvas());
  draw_bitmap(picture, 0, 0);
}

// The picture goes over what was drawn during the frame, with its 0 pixels letting that show
// through; the overlay then goes on top of both.
void PictureWindow::frame_end(Overlay* overlay) {
  if (picture) {
    gr_set_canvas(bitmap_canvas);
    draw_bitmap(picture, 0, 0);
  }
  BitmapWindow::frame_end(overlay);
}

// --- FastBitmapWindow

FastBitmapWindow::FastBitmapWindow(GameScreen* s, const ImageExtent& rect)
    : BitmapWindow(s, rect), half_canvas(nullptr), requested(0), active(0) {
  half_canvas = vessa_alloc_canvas(BMT_FLAT8, short(bitmap_canvas->bm.w / 2), short(bitmap_canvas->bm.h / 2));
}

FastBitmapWindow::FastBitmapWindow() : half_canvas(nullptr), requested(0), active(0) {
  half_canvas = vessa_alloc_canvas(BMT_FLAT8, short(bitmap_canvas->bm.w / 2), short(bitmap_canvas->bm.h / 2));
}

FastBitmapWindow::~FastBitmapWindow() { free_own_canvas(half_canvas); }

// Callers draw at half size while active is set, so they must take the size from this canvas and
// not from the rectangle.
grs_canvas* FastBitmapWindow::canvas() { return active ? half_canvas : bitmap_canvas; }

// Clearing active makes canvas() return the full canvas again and keeps the same frame from being
// doubled twice.
void FastBitmapWindow::double_into_full() {
  gr_set_canvas(bitmap_canvas);
  double_pixels(half_canvas->bm, bitmap_canvas->bm, 0, 0, true);
  active = 0;
}

void FastBitmapWindow::frame_end(Overlay* overlay) {
  // Doubling comes first, as it would overwrite an overlay already drawn in the full canvas.
  if (active) double_into_full();
  BitmapWindow::frame_end(overlay);
}

// --- MappedWindow and its combinations

MappedWindow::MappedWindow(GameScreen* s, const ImageExtent& rect, const int corners[8], int m)
    : BitmapWindow(s, rect) {
  set_quad(corners, m);
}

MappedWindow::MappedWindow(const int corners[8], int m) { set_quad(corners, m); }

// The corners are 16.16 values relative to the window, as the target is its sub-canvas. Texture
// coordinates span the whole off-screen canvas.
void MappedWindow::set_quad(const int corners[8], int m) {
  const fix W = bitmap_canvas->bm.w, H = bitmap_canvas->bm.h;
  // Corners come top-left, top-right, bottom-left, bottom-right; the
  // vertices go round.
  const int order[4] = {0, 1, 3, 2};
  const fix u[4] = {0, (W - 1) * FIX_UNIT, (W - 1) * FIX_UNIT, 0}, v[4] = {0, 0, (H - 1) * FIX_UNIT, (H - 1) * FIX_UNIT};
  for (int i = 0; i < 4; i++) {
    vertex[i] = grs_poly_vertex{};
    vertex[i].x = corners[2 * order[i]];
    vertex[i].y = corners[2 * order[i] + 1];
    vertex[i].u = u[i];
    vertex[i].v = v[i];
    vertex[i].w = FIX_UNIT;
    vertex_list[i] = &vertex[i];
  }
  mapped = m;
  upright = 0;
  if (mapped) {
    // Upright means that the left corners share one x and the right corners another, so both sides
    // are vertical.
    upright = corners[0] == corners[4] && corners[2] == corners[6];
    const Fixpoint hl = Fixpoint::from_raw(corners[5] - corners[1]), hr = Fixpoint::from_raw(corners[7] - corners[3]);
    // The shorter side lies farther away.
    const fix wl = hl.raw() < hr.raw() ? (hl / hr).raw() : FIX_UNIT;
    const fix wr = hr.raw() < hl.raw() ? (hr / hl).raw() : FIX_UNIT;
    vertex[0].w = vertex[3].w = wl;
    vertex[1].w = vertex[2].w = wr;
  }
}

// Maps the off-screen canvas onto the drawing page, or the visible one for 0. Clearing BMF_TRANS
// makes the picture opaque, so 0 pixels cover the page too.
void MappedWindow::draw(int onto_drawing_page) {
  grs_canvas* target = page_canvas[onto_drawing_page ? screen->drawing_page : screen->visible_page];
  grs_bitmap* bm = &bitmap_canvas->bm;
  bm->flags &= uint16_t(~BMF_TRANS);
  gr_set_canvas(target);
  // The unclipped mappers only for a quadrilateral inside the target; the
  // clipped ones keep any other off the memory around the page.
  bool inside = true;
  for (const grs_poly_vertex& p : vertex)
    inside = inside && p.x >= 0 && p.y >= 0 && (p.x >> 16) < target->bm.w && (p.y >> 16) < target->bm.h;
  // The wall mapper is kept for upright quadrilaterals inside the target; other mapped ones take
  // the perspective mapper, and unmapped ones the linear mapper.
  if (mapped && upright && inside)
    grd_canvas_table->wall_umap(bm, 4, vertex_list);
  else if (mapped)
    grd_canvas_table->per_map[2 * bm->type + (inside ? 0 : 1)](bm, 4, vertex_list);
  else
    grd_canvas_table->lin_map[2 * bm->type + (inside ? 0 : 1)](bm, 4, vertex_list);
}

// The overlay is ignored, and window_copy_enabled is not consulted.
void MappedWindow::frame_end(Overlay*) { draw(1); }

// The cleared canvas is mapped onto both pages at once, so neither goes on showing an old frame.
void MappedWindow::clear(int colour) {
  gr_set_canvas(bitmap_canvas);
  grd_canvas_table->clear(colour);
  draw(1);
  draw(0);
}

MappedPictureWindow::MappedPictureWindow(GameScreen* s, const ImageExtent& rect, const int corners[8], int m,
                                         grs_bitmap* source)
    : BitmapWindow(s, rect), PictureWindow(source), MappedWindow(corners, m) {}

// The picture must be in the shared canvas before draw, which reads its pixels from there.
void MappedPictureWindow::frame_end(Overlay*) {
  if (picture) {
    gr_set_canvas(bitmap_canvas);
    draw_bitmap(picture, 0, 0);
  }
  draw(1);
}

MappedFastWindow::MappedFastWindow(GameScreen* s, const ImageExtent& rect, const int corners[8], int m)
    : BitmapWindow(s, rect), FastBitmapWindow(), MappedWindow(corners, m) {}

void MappedFastWindow::frame_end(Overlay*) {
  // The mapper reads the full canvas, so a half-size frame has to be doubled into it first.
  if (active) double_into_full();
  draw(1);
}
