/*
 * Shows a shelf of pilot logs as books, one log number to a book, with the names written sideways.
 * shelf_panel supplies the callbacks for the general Panel2 loop: its setup reads the names and
 * makes the buttons, and its cleanup frees both. The book slots are counted from
 * shelf_panel.first, and the default log number decides which book bears the arrow. A press on
 * another book makes it the default; a press on the current one opens its logbook.
 */
#include "shelf.h"

#include <cstring>
#include <vector>

#include "2d.h"
#include "blit.h"
#include "config.h"
#include "cursors.h"
#include "font.h"
#include "guidraw.h"
#include "helpscr.h"
#include "loadscr.h"
#include "logdisplay.h"
#include "logdraw.h"
#include "logfiles.h"
#include "pilotlog.h"
#include "recording.h"

namespace {

constexpr int kControls = 3;
constexpr uint16_t kLeftDown = 0x02, kDouble = 0x80;

LogFrames shelf_frames;

void shelf_setup_bg(_panel2mode* d) {
  if (panel_load_background(MKREF(d->cur_bg_id, 0))) panel_draw_background();
}

// With first at 10, log 12 is slot 2. A log off this shelf gives -1, which shelf_draw_arrow and
// redraw_book ignore, so callers need not check.
int slot_of(int lognum) {
  const int slot = lognum - shelf_panel.first;
  return slot >= 0 && slot < SHELF_BOOKS ? slot : -1;
}

// Paints one book, named by the list's current item. A book without a name is only wiped, along
// with its arrow.
void book_draw_callback(_ButtonGadg* g, const Rect* area, const ButtonDisplay*) {
  auto* list = static_cast<_ButtonList*>(g);
  const int b = list->current;
  if (b < 0 || b >= SHELF_BOOKS || b >= list->count) return;
  const Rect book = list->rects[b];
  const char* name = shelf_panel.names[b];
  GuiClip saved;
  Rect clip;
  if (!name) {
    const Rect arrow = log_rect(SHELF_ARROW_RECTS, b);
    log_clear(book);
    if (arrow.right > arrow.left) log_clear(arrow);
    return;
  }
  grs_font* f = lesson_gui_style.font;
  if (f && panel_bg && gui_clip_to(area, &saved, &clip)) {
    const grs_bitmap& bg = panel_background()->bm;
    const int x = book.left, y = book.top;
    // The text colour is the opposite of the background at the book's top left corner, to stand
    // out on any spine: a palette entry of 40, 60, 200 asks for the nearest colour to 215, 195,
    // 55.
    const uint8_t colour = x >= 0 && y >= 0 && x < bg.w && y < bg.h ? bg.bits[y * bg.row + x] : 0;
    const uint8_t* pal = grd_pal;
    uint8_t inverse[3] = {0, 0, 0};
    if (pal)
      for (int k = 0; k < 3; k++) inverse[k] = uint8_t(255 - pal[3 * colour + k]);
    // Wrapping works on a copy, so the shared names buffer stays as read. The line length is the
    // book's height, because the text runs along the spine.
    std::vector<char> text(name, name + strlen(name) + 1);
    gr_font_string_wrap(f, text.data(), short(book.bottom - book.top));
    short tw = 0, th = 0;
    gr_font_string_size(f, text.data(), &tw, &th);
    grd_canvas->gc.font = f;
    grd_canvas->gc.fcolor = pal ? find_fitting_color(inverse) : 0;
    // After the quarter turn the text's height is its width on the screen, so th centres it across
    // and tw down. A book 40 wide with text 10 high starts it 15 in.
    gr_rstring(1, text.data(), short(book.left + (book.right - book.left - th) / 2),
               short(book.top + (book.bottom - book.top - tw) / 2));
    gui_clip_restore(&saved);
  }
  if (PilotLog::get_default_lognum() == shelf_panel.first + b) shelf_draw_arrow(b, true);
}

// The last three rectangles are the controls and the first ones the books: with 11 items, 8 to 10
// are controls 0 to 2. The names are read before the list exists because drawing a book needs
// them.
void shelf_setup_buttons(_panel2mode* d) {
  auto* s = static_cast<_shelf_panel*>(d);
  const int n = ResInUse(SHELF_RECTS) && ResIsCompound(SHELF_RECTS) ? RefItemCount(SHELF_RECTS) : 0;
  s->count = n;
  s->buffer = new char[SHELF_NAMES_BUFFER];
  read_log_names(s->first, s->names, SHELF_BOOKS, s->buffer, SHELF_NAMES_BUFFER);
  if (n < kControls) {
    s->rects = nullptr;
    s->displays = nullptr;
    s->count = 0;
    return;
  }
  s->rects = new Rect[size_t(n)];
  s->displays = new ButtonDisplay[size_t(n)]();
  for (int i = 0; i < n; i++) {
    s->rects[i] = log_rect(SHELF_RECTS, i);
    ButtonDisplay& look = s->displays[i];
    const int control = i - (n - kControls);
    if (control >= 0) {
      look.kind = BD_FRAME;
      look.first.frame = shelf_frames.get(MKREF(SHELF_CONTROLS_UP, control));
      look.second.frame = shelf_frames.get(MKREF(SHELF_CONTROLS_DOWN, control));
      look.flags = BD_LEFT | BD_TOP;
      // A control without its picture keeps its place in the list, so the numbers the handler
      // counts from the end still hold.
      if (!look.first.frame) look.kind = BD_NOTHING;
    } else if (i < SHELF_BOOKS) {
      look.kind = BD_CUSTOM;
      look.first.custom = book_draw_callback;
    } else {
      look.kind = BD_NOTHING;
    }
  }
  if (ButtonListInit(&panel_root, d->buttons, 1, n, s->rects, s->displays) == 0)
    uiInstallHandler(d->buttons, UI_EVENT_GADGET, shelf_button_handler, s, nullptr);
}

// The list goes first, as it was made on the rects and displays arrays. The names point into the
// buffer and are cleared with it.
void shelf_cleanup_buttons(_panel2mode* d) {
  auto* s = static_cast<_shelf_panel*>(d);
  ButtonListDestroy(d->buttons);
  delete[] s->rects;
  delete[] s->displays;
  delete[] s->buffer;
  s->rects = nullptr;
  s->displays = nullptr;
  s->buffer = nullptr;
  for (char*& name : s->names) name = nullptr;
  s->count = 0;
  shelf_frames.release();
}

// The arrow is wiped first; exposing the book runs its draw callback, which puts the arrow back if
// this is the default log.
void redraw_book(int b) {
  _ButtonList* list = shelf_panel.buttons;
  if (!list || b < 0 || b >= shelf_panel.count) return;
  Rect r = shelf_panel.rects[b];
  const Rect arrow = log_rect(SHELF_ARROW_RECTS, b);
  if (arrow.right > arrow.left) log_clear(arrow);
  RegionExpose(list, &r);
}

}  // namespace

_shelf_panel shelf_panel = [] {
  _shelf_panel s{};
  s.flags = LOOPMODE_UI;
  s.enter = Panel2_enter;
  s.loop = Panel2_loop;
  s.exit = Panel2_exit;
  s.frame = PanelFrame{};
  s.frame.mode = 2;
  s.frame.w = 320;
  s.frame.h = 400;
  s.setup_bg = shelf_setup_bg;
  s.setup_buttons = shelf_setup_buttons;
  s.update = shelf_update;
  s.cleanup_buttons = shelf_cleanup_buttons;
  s.first_button = PANEL_POINTER_STAYS;
  return s;
}();

bool shelf_panel_go(uint16_t, uint32_t, void* data) {
  // The pointer carries the first log number itself, not an address.
  shelf_panel.first = int32_t(reinterpret_cast<intptr_t>(data));
  shelf_panel.bg_id = SHELF_BASE;
  // Asked before the push, which would change the answer. The loop is started here only when none
  // was running.
  const bool running = loopmode_current() != nullptr;
  loopmode_push(&shelf_panel);
  PilotLog::create_initial_logfile();
  if (!running) loopmode_go(nullptr);
  return true;
}

// Packs the names one after another into the buffer. Lengths of 5, 0 and 7 give the offset 0, a
// null and the offset 5, with 12 bytes used. Once the buffer is full, the remaining names are
// null.
void read_log_names(int first, char** names, int count, char* buffer, int size) {
  int used = 0;
  for (int i = 0; i < count; i++) {
    const int length = used < size ? read_log_name(first + i, buffer + used, size - used) : 0;
    names[i] = length ? buffer + used : nullptr;
    used += length;
  }
}

void gr_rstring(int rotation, const char* text, short x, short y) {
  grs_font* f = grd_canvas ? grd_canvas->gc.font : nullptr;
  if (!f || !text || !*text) return;
  short w = 0, h = 0;
  gr_font_string_size(f, text, &w, &h);
  if (w <= 0 || h <= 0) return;
  // Quarter turns clockwise; other values wrap, so 5 acts as 1 and -1 as 3.
  rotation &= 3;
  grs_canvas* flat = gr_alloc_canvas(BMT_FLAT8, w, h);
  if (!flat) return;
  // Taken from the caller's canvas before the push, since the off-screen canvas has its own
  // drawing state.
  const int32_t colour = grd_canvas->gc.fcolor;
  gr_push_canvas(flat);
  grd_canvas_table->clear(0);
  grd_canvas->gc.fcolor = colour;
  grd_canvas_table->string(f, text, 0, 0);
  gr_pop_canvas();
  const bool turned = rotation & 1;
  const short tw = turned ? h : w, th = turned ? w : h;
  grs_bitmap* out = gr_alloc_bitmap(BMT_FLAT8, BMF_TRANS, tw, th);
  if (out) {
    const grs_bitmap& src = flat->bm;
    for (int sy = 0; sy < h; sy++)
      for (int sx = 0; sx < w; sx++) {
        int dx = sx, dy = sy;
        // For text 30 wide and 8 high, the turned bitmap is 8 by 30: the pixel at 0,0 lands at 7,0
        // and the one at 29,0 at 7,29, so the text reads downwards.
        if (rotation == 1) dx = h - 1 - sy, dy = sx;
        if (rotation == 2) dx = w - 1 - sx, dy = h - 1 - sy;
        if (rotation == 3) dx = sy, dy = w - 1 - sx;
        out->bits[dy * out->row + dx] = src.bits[sy * src.row + sx];
      }
    const Rect r{x, y, short(x + tw), short(y + th)};
    CursorHide(&r);
    gri_bitmap_slot(out, x, y, true);
    CursorShow(&r);
    gr_free(out);
  }
  gr_free_canvas(flat);
}

void shelf_draw_arrow(int slot, bool on) {
  if (slot < 0 || slot >= SHELF_BOOKS) return;
  const Rect r = log_rect(SHELF_ARROW_RECTS, slot);
  if (r.right <= r.left) return;
  if (!on) {
    log_clear(r);
    return;
  }
  const FrameDesc* arrow = shelf_frames.get(MKREF(SHELF_ARROWS, slot));
  if (!arrow) return;
  gr_push_canvas(grd_screen_canvas);
  CursorHide(&r);
  // Placed by the slot's rectangle, not by the frame's anchor as draw_frame would do.
  grs_bitmap bm = arrow->bm;
  gri_bitmap_slot(&bm, r.left, r.top, true);
  CursorShow(&r);
  gr_pop_canvas();
}

// Controls are told by their distance from the end of the list, so they are tested before the
// books.
bool shelf_button_handler(uiEvent* ev, Region*, void* data) {
  if (ev->type != UI_EVENT_GADGET || gadg_kind(ev) != GADG_LIST) return false;
  const uint16_t action = gadg_action(ev);
  if (!(action & (kLeftDown | kDouble))) return true;
  auto* s = static_cast<_shelf_panel*>(data);
  const int b = gadg_value(ev), n = s->count;
  if (b == n - 3) {
    loopmode_exit(0);
  } else if (b == n - 2) {
    PilotLogDisplay_go();
  } else if (b == n - 1) {
    // nothing
  } else if (b >= 0 && b < SHELF_BOOKS) {
    const int lognum = s->first + b;
    // Kept before the default changes, because the arrow has to be wiped from the old book.
    const int old = PilotLog::get_default_lognum();
    if (lognum == old) {
      PilotLogDisplay_go();
    } else {
      shelf_draw_arrow(slot_of(old), false);
      PilotLog::set_default_lognum(lognum);
      shelf_draw_arrow(b, true);
      if (s->names[b]) {
        {
          DefaultPilotLog log;
          log->load_prefs();
        }
        if (action & kDouble) PilotLogDisplay_go();
      }
    }
  }
  // An empty book chosen: its number's stray tapes go, and its log is made,
  // so the book then bears its name.
  const int current = PilotLog::get_default_lognum();
  if (!log_file_exists(PilotLog::log_filename(current))) {
    delete_all_log_recs(current);
    create_log_hook(0, &pelorDatapath);
    // All names are read again, not just the new one: they share one buffer, and a name added in
    // the middle moves those after it.
    if (s->buffer) read_log_names(s->first, s->names, SHELF_BOOKS, s->buffer, SHELF_NAMES_BUFFER);
    redraw_book(slot_of(current));
  }
  return true;
}

void shelf_update(_panel2mode*) {
  // Only the key's presence counts, not its value. It is written after the help screen returns, so
  // later updates skip the help.
  if (CfgKeyExists("log_shelf_help")) return;
  do_help_screen(SHELF_HELP, true);
  CfgSetValue("log_shelf_help", CFG_INT, CfgInt(1));
}
