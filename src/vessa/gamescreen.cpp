/*
 * Flips the display between its pages, runs the windows' part of each frame and writes pages out
 * as PCX files. A frame goes frame_start, drawing, frame_end: the first picks the page to draw
 * into and the last moves the display's focus to it, so the page drawn in one frame is the visible
 * page of the next. The windowed screen runs its windows and the 2D library's own frame calls
 * inside that pair. Dumps end in vessa_dump_canvas, which copies the pixels, encodes them in
 * memory and then looks for a free name.
 */
#include "gamescreen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "2d.h"
#include "args.h"
#include "dbg.h"
#include "image.h"
#include "palette.h"
#include "window.h"
#include "wsdisp.h"

namespace {
constexpr Fixpoint kOne = Fixpoint::from_raw(FIX_UNIT);

void fatal(const char* text) {
  DbgStreamSeverity(dbg_stream, DSEV_ERROR, 1) << text;
  DbgStreamFlush(dbg_stream, DSEV_ERROR);
}

grs_canvas* page_sub_canvas(grs_canvas* page, int w, int h) {
  grs_canvas* c = gr_alloc_sub_canvas(page, 0, 0, short(w), short(h));
  if (!c) Args::error("Out of memory, amazingly enough!\n");
  return c;
}

// write may take only part of the buffer, so the loop moves on by what was taken. An interrupted
// call is retried; a return of 0 counts as failure, or the loop could spin for ever.
bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t k = write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= size_t(k);
  }
  return true;
}
}  // namespace

// Freeing the canvas that grd_canvas points at would leave it dangling, so the screen's canvas
// takes its place. If another canvas is current, nothing changes.
void vessa_forget_canvas(grs_canvas* c) {
  if (c && grd_canvas == c) gr_set_canvas(grd_screen_canvas);
}

// --- Overlay

void Overlay::draw(grs_canvas* canvas, const ImageCoOrd& origin, Fixpoint sx, Fixpoint sy) const {
  gr_set_canvas(canvas);
  const short px = short(x - origin.x), py = short(y - origin.y);
  if (sx == kOne && sy == kOne) {
    grd_canvas_table->bitmap[2 * bitmap->type + 1](bitmap, px, py);
  } else {
    const short w = short((int64_t(bitmap->w) * sx.raw()) >> 16), h = short((int64_t(bitmap->h) * sy.raw()) >> 16);
    grd_canvas_table->scale_bitmap[2 * bitmap->type + 1](bitmap, px, py, w, h);
  }
}

// --- GameScreen

GameScreen::GameScreen(grs_screen* s, Palette* pal, Overlay* ov, void (*cb)(), int double_buffer, const Fixpoint& asp)
    : visible_page(0),
      drawing_page(0),
      screen(s),
      page_canvas{nullptr, nullptr},
      width(grd_cap->w),
      height(grd_cap->h),
      aspect(asp.raw() ? asp : Fixpoint::from_raw(grd_cap->aspect)),
      frame_count(0),
      double_buffered(double_buffer && grd_cap->vbase2 != nullptr),
      palette(pal),
      overlay(ov),
      dump_counter(0),
      callback(cb) {
  page_canvas[0] = page_sub_canvas(&s->canvas[0], width, height);
  // Single buffered, both entries hold the same canvas, which the destructor must then free only
  // once.
  page_canvas[1] = double_buffered ? page_sub_canvas(&s->canvas[1], width, height) : page_canvas[0];
  if (double_buffered) drawing_page = 1;
  // Double buffered, this shows page 1, which starts height rows down. It agrees with the first
  // frame_start, which counts to 1 and makes page 1 visible.
  com_set_focus(0, short(drawing_page ? height : 0));
}

GameScreen::~GameScreen() {
  for (int i = 1; i >= 0; i--) {
    if (i == 1 && page_canvas[1] == page_canvas[0]) continue;
    vessa_forget_canvas(page_canvas[i]);
    gr_free_sub_canvas(page_canvas[i]);
  }
}

void GameScreen::frame_start() {
  visible_page = drawing_page = 0;
  ++frame_count;
  if (double_buffered) {
    // The low bit of the count picks the page: frame 1 shows page 1 and draws page 0, frame 2
    // shows page 0 and draws page 1.
    visible_page = frame_count & 1;
    drawing_page = 1 - visible_page;
  }
}

void GameScreen::frame_end() {
  frame_end_hook();
  com_set_focus(0, short(drawing_page ? height : 0));
}

void GameScreen::ticktock_fast() {
  if (callback) callback();
}

void GameScreen::dump_screen() { dump(ImageExtent(0, 0, width, height)); }

void GameScreen::dump(const ImageExtent& extent) {
  if (!palette) {
    fatal("GameScreen::palette is NULL!  Can't dump!");
    return;
  }
  // The far edges may touch the screen's: at a width of 640, x 600 with width 40 passes and width
  // 41 is refused.
  if (extent.x < 0 || extent.y < 0 || extent.width <= 0 || extent.height <= 0 || extent.x + extent.width > width ||
      extent.y + extent.height > height) {
    DbgWarning("GameScreen::dump(): the extent is not on the screen\n");
    return;
  }
  grs_canvas* c = gr_alloc_sub_canvas(page_canvas[visible_page], short(extent.x), short(extent.y),
                                      short(extent.width), short(extent.height));
  if (!c) {
    DbgWarning("GameScreen::dump(): no memory for the dump\n");
    return;
  }
  vessa_dump_canvas(c, palette, &dump_counter);
  vessa_forget_canvas(c);
  gr_free_sub_canvas(c);
}

void GameScreen::clear_pages(int which) {
  if (!double_buffered) which = 0;
  if (which == 0 || which == 1) {
    gr_set_canvas(page_canvas[which]);
    grd_canvas_table->clear(0);
    return;
  }
  for (int i = 0; i < 2; i++) {
    gr_set_canvas(page_canvas[i]);
    grd_canvas_table->clear(0);
  }
}

const char* vessa_dump_canvas(const grs_canvas* canvas, const Palette* palette, int* counter) {
  static char name[32];
  std::unique_ptr<ByteImage> image(new ByteImage(canvas));
  image->palette = const_cast<Palette*>(palette);
  image->owns_palette = 0;
  // The whole file in memory first, so a failed write leaves no half file.
  char* bytes = nullptr;
  size_t length = 0;
  FILE* mem = open_memstream(&bytes, &length);
  if (!mem) {
    DbgWarning("Screen dump failed: no memory\n");
    return "";
  }
  const int bad = image->write_pcx("dump", mem);
  // The stream's buffer and length are only final once it is closed, so fclose comes before any
  // use of bytes. The buffer comes from malloc, hence free as the deleter.
  fclose(mem);
  std::unique_ptr<char, void (*)(void*)> hold(bytes, free);
  if (bad) {
    DbgWarning("Screen dump failed: the picture could not be written\n");
    return "";
  }
  // Earlier dumps stay: names that exist are passed over.
  for (; *counter <= 9999; ++*counter) {
    snprintf(name, sizeof name, "dump%04d.pcx", *counter);
    // O_EXCL makes the test for an existing file and its creation one step, so an earlier dump
    // cannot be overwritten.
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      DbgWarning("Screen dump failed: can't create %s\n", name);
      return "";
    }
    const bool ok = write_all(fd, bytes, length);
    // close stands first so that the descriptor is released even after a failed write; it can also
    // report a late write error itself. The counter stays, so the name can be tried again.
    if (close(fd) != 0 || !ok) {
      unlink(name);
      DbgWarning("Screen dump failed: can't write %s\n", name);
      return "";
    }
    ++*counter;
    // The name lives in a static buffer, so the next dump overwrites the string returned here.
    return name;
  }
  DbgWarning("Screen dump failed: every name from dump0000.pcx to dump9999.pcx is taken\n");
  return "";
}

const char* vessa_dump_screen() {
  if (!grd_screen || !grd_cap) return "";
  // The palette the display shows, which is the picture's whoever set it.
  unsigned char rgb[Palette::bytes] = {};
  com_get_pal(0, 256, rgb);
  const Palette palette(rgb);
  // The page memory is only there while the device is locked.
  if (gIComDevice) gIComDevice->Lock();
  // The focus row tells which page is on show: anything but 0 means page 1, if the mode has one.
  grs_canvas* page = &grd_screen->canvas[grd_screen->focus_y && grd_cap->vbase2 ? 1 : 0];
  int counter = 0;
  const char* name = vessa_dump_canvas(page, &palette, &counter);
  if (gIComDevice) gIComDevice->Unlock();
  return name;
}

// --- GameScreenWithWindows

GameScreenWithWindows::GameScreenWithWindows(grs_screen* s, Palette* pal, Overlay* ov, void (*cb)(),
                                             int double_buffer, const Fixpoint& asp)
    : GameScreen(s, pal, ov, cb, double_buffer, asp), window_count(0), windows{} {
  clear_pages(2);
}

GameScreenWithWindows::~GameScreenWithWindows() {
  // This runs before ~GameScreen, so the windows go while the page canvases still exist.
  for (int i = window_count - 1; i >= 0; i--) delete windows[i];
}

int GameScreenWithWindows::AddWindow(Window* w) {
  if (window_count == MAX_WINDOWS) {
    fatal("[Tried to allocate too many windows]");
    return -1;
  }
  windows[window_count] = w;
  return window_count++;
}

void GameScreenWithWindows::ReplaceWindow(int index, Window* w) {
  if (index < 0 || index >= window_count) {
    fatal("GameScreenWithWindows::ReplaceWindow: Can't replace non-existant window!\n");
    return;
  }
  windows[index] = w;
}

void GameScreenWithWindows::frame_start() {
  // The base goes first so that the page numbers are already this frame's when the windows start.
  GameScreen::frame_start();
  for (int i = 0; i < window_count; i++)
    if (windows[i] && windows[i]->visible) windows[i]->frame_start();
  if (grd_canvas_table && grd_canvas_table->start_frame) grd_canvas_table->start_frame();
}

void GameScreenWithWindows::frame_end() {
  // The reverse of frame_start: the 2D library ends its frame, the windows finish with the
  // overlay, and the base comes last because it puts the page on display.
  if (grd_canvas_table && grd_canvas_table->end_frame) grd_canvas_table->end_frame();
  for (int i = 0; i < window_count; i++)
    if (windows[i] && windows[i]->visible) windows[i]->frame_end(overlay);
  GameScreen::frame_end();
}
