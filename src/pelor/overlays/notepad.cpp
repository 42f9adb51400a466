/*
 * Paints a pad picture and one wrapped text onto a canvas, and counts in redraw the draws still
 * owed. Writing stores the text and sets the count to 2; notepad_frame then cuts the pad's
 * rectangle out of the page being drawn and calls draw_text, which paints the picture through
 * clear and the text over it. Pictures and fonts are locked while in use, and whoever gets one
 * from lock_art or lock_font must unlock it.
 */
#include "notepad.h"

#include <algorithm>
#include <cstring>

#include "2d.h"
#include "cokpit.h"
#include "font.h"
#include "graphics.h"
#include "grio.h"
#include "pelorglob.h"
#include "pelorstr.h"
#include "prefs.h"
#include "qzbytes.h"
#include "window.h"

Notepad* instruct_npad = nullptr;

// The bases lie four apart, leaving one number for each video mode 0 to 3 that art_id adds.
const int notepad_art[5] = {7555, 7551, 7563, 7567, 7559};
const int instruct_fonts[4] = {927, 927, 923, 923};
const int alt_instruct_fonts[4] = {923, 928, 927, 927};
const int np_text_loc_x[4] = {3, 3, 7, 10};
const int np_text_loc_y[4] = {14, 30, 36, 63};

namespace {

constexpr uint8_t kNone = 255;
constexpr uint16_t kNotepadOverViews = 0x2;

// Clamped because the result indexes four-entry tables.
int vid_mode() { return std::clamp(cur_vid_mode, 0, 3); }
int aircraft() { return std::clamp(use_aircraft, 0, 4); }
Id art_id() { return Id(notepad_art[aircraft()] + vid_mode()); }

// The picture of the current aircraft and video mode, its resource locked
// (null, nothing locked, when there is none).
uint8_t* lock_art(GrioFrame& frame) {
  const Id id = art_id();
  if (!ResIsCompound(id) || !ResLockData(id)) return nullptr;
  uint8_t* item = static_cast<uint8_t*>(RefGetItem(MKREF(id, 0)));
  if (!grio_read_frame(item, RefItemSize(MKREF(id, 0)), &frame)) {
    ResUnlockData(id);
    return nullptr;
  }
  return item;
}

// The palette record of the locked picture into a palette that is black
// elsewhere. The record is read only as far as item 0 holds it, and cut at
// entry 255.
void art_palette(const GrioFrame& frame, const uint8_t* item, uint8_t* rgb) {
  memset(rgb, 0, 768);
  if (frame.palette == 0) return;
  const Id id = art_id();
  const uint8_t* body = static_cast<const uint8_t*>(ResPtr(id));
  // The palette offset counts from the start of the resource, so item 0's limits are put on the
  // same scale before comparing.
  const size_t from = size_t(item - body), end = from + RefItemSize(MKREF(id, 0));
  if (frame.palette < from + GRIO_FRAME_HEADER || size_t(frame.palette) + 4 > end) return;
  const uint8_t* rec = body + frame.palette;
  const unsigned first = GetLE16(rec);
  if (first >= 256) return;
  const size_t room = (end - frame.palette - 4) / 3;
  // The smallest of three limits: a record claiming 10 colours from entry 250 gives at most 6.
  const size_t count = std::min({size_t(GetLE16(rec + 2)), size_t(256 - first), room});
  memcpy(rgb + 3 * first, rec + 4, 3 * count);
}

// Two pages take a change twice.
bool two_pages() { return grd_cap && grd_cap->vbase2; }

grs_font* lock_font(int id) {
  void* data = ResLockData(Id(id));
  if (data && gr_font_valid(data, ResSize(Id(id)))) return static_cast<grs_font*>(data);
  if (data) ResUnlockData(Id(id));
  return nullptr;
}

// The view mode of the frame loop's last notepad draw.
int last_frame_mode = kNone;

}  // namespace

// 255 matches no video mode, so the first clear builds the colour table.
Notepad::Notepad() : text{}, clut{}, clut_vid_mode(kNone), last_view_mode(kNone), redraw(2), font_mode(0) {}

void Notepad::new_page() {
  text[0] = 0;
  redraw = 2;
}

void Notepad::write(unsigned long ref) {
  if (ref == 0) return;
  write(get_temp_string(Ref(ref)));
}

void Notepad::write(const char* s) {
  if (!s) return;
  // The page may be handed its own text.
  memmove(text, s, std::min(strlen(s), size_t(NOTEPAD_TEXT - 1)));
  // A 600-character text keeps its first 511 characters.
  text[std::min(strlen(s), size_t(NOTEPAD_TEXT - 1))] = 0;
  redraw = 2;
}

void Notepad::reset_clut() {
  // Noted even if no picture is found, so clear does not rebuild the table at every draw.
  clut_vid_mode = uint8_t(vid_mode());
  uint8_t rgb[768];
  memset(rgb, 0, sizeof rgb);
  GrioFrame frame;
  if (uint8_t* item = lock_art(frame)) {
    art_palette(frame, item, rgb);
    ResUnlockData(art_id());
  }
  for (int i = 0; i < 256; i++) clut[i] = uint8_t(i);
  grio_make_clut(rgb, clut, false);
  redraw = 2;
}

void Notepad::clear(grs_canvas* canvas) {
  if (!canvas) return;
  if (clut_vid_mode != vid_mode()) {
    reset_clut();
    // reset_clut left 2 owed and draw_text takes one off after this draw; the extra one keeps two
    // still to come.
    redraw++;
  }
  GrioFrame frame;
  uint8_t* item = lock_art(frame);
  if (!item) return;
  gr_push_canvas(canvas);
  // The fill is put back afterwards, or whatever is drawn next on this canvas would still have the
  // colour table as its fill.
  const int fill = canvas->gc.fill_type;
  const intptr_t parm = canvas->gc.fill_parm;
  gr_set_fill_type(FILL_CLUT);
  gr_set_fill_parm(clut);
  grd_canvas_table->bitmap[2 * frame.bm.type + 1](&frame.bm, 0, 0);
  gr_set_fill_type(fill);
  gr_set_fill_parm(parm);
  gr_pop_canvas();
  ResUnlockData(art_id());
}

void Notepad::draw_text(grs_canvas* canvas, bool only_if_needed) {
  if (!canvas) return;
  if (only_if_needed) {
    if (redraw == 0) return;
    // With one page the first of two owed draws is just counted off and the second paints; with
    // two pages both paint.
    if (redraw > 1 && !two_pages()) {
      redraw--;
      return;
    }
  }
  if (text[0] == 0) return;
  // Setting 2 here leaves 1 after this draw, so the other page gets the new view too.
  if (last_view_mode != curPelorMode) {
    redraw = 2;
    last_view_mode = uint8_t(curPelorMode);
  }
  const int v = vid_mode();
  int font_id = font_mode == 0 ? alt_instruct_fonts[v] : instruct_fonts[v];
  gr_push_canvas(canvas);
  clear(canvas);
  grs_font* font = lock_font(font_id);
  char wrapped[NOTEPAD_TEXT];
  const short width = short(canvas->bm.w - np_text_loc_x[v]);
  if (font) {
    // Wrapping changes the buffer, so it works on a copy; text stays unwrapped for a second try
    // with another font.
    memcpy(wrapped, text, sizeof wrapped);
    gr_font_string_wrap(font, wrapped, width);
    // Mode 2 measures the wrapped text and turns to the alternative font when its bottom passes
    // the rectangle: text starting at y 30 and 100 high does not fit a height of 120.
    if (font_mode == 2) {
      const Layout layout = Cokpit::which_layout(graph_modes[v], aircraft());
      if (np_text_loc_y[v] + gr_font_string_height(font, wrapped) > layout.e9.height) {
        ResUnlockData(Id(font_id));
        // font_id changes along with the lock, so the unlock after drawing names the font actually
        // held.
        font_id = alt_instruct_fonts[v];
        font = lock_font(font_id);
        memcpy(wrapped, text, sizeof wrapped);
        if (font) gr_font_string_wrap(font, wrapped, width);
      }
    }
  }
  if (font) {
    canvas->gc.font = font;
    canvas->gc.fcolor = NOTEPAD_TEXT_COLOUR;
    grd_canvas_table->string(font, wrapped, short(np_text_loc_x[v]), short(np_text_loc_y[v]));
    ResUnlockData(Id(font_id));
  }
  gr_pop_canvas();
  // A full draw with none owed does not start owing.
  if (redraw > 0) redraw--;
}

Notepad* notepad_make() {
  if (!instruct_npad) instruct_npad = new Notepad;
  return instruct_npad;
}

void notepad_clear() {
  if (instruct_npad) instruct_npad->new_page();
}

void notepad_write_text(const char* s) {
  if (instruct_npad) instruct_npad->write(s);
}

bool fs_notepad_up() {
  return instruct_npad && instruct_npad->text[0] != 0 && (get_pref(Pref::fullscreen) & kNotepadOverViews);
}

int notepad_width() {
  GrioFrame frame;
  if (!lock_art(frame)) return 0;
  ResUnlockData(art_id());
  return frame.bm.w;
}

bool notepad_visible() { return curPelorMode == 0 || curPelorMode == 4 || fs_notepad_up(); }

void notepad_set_font_mode(int mode) {
  if (instruct_npad) instruct_npad->font_mode = uint8_t(mode);
}

void notepad_frame(Cokpit* cokpit) {
  if (!instruct_npad || !cokpit) return;
  const int mode = curPelorMode;
  if (mode != 0 && mode != 4 && !(get_pref(Pref::fullscreen) & kNotepadOverViews)) return;
  grs_canvas* page = cokpit->page_canvas[cokpit->drawing_page];
  if (!page) return;
  // The rectangle as far as it lies on the page.
  const ImageExtent& e = cokpit->layout.e9;
  // With x -10 and width 200 the canvas runs from 0 to 190.
  const int x0 = std::max(e.x, 0), y0 = std::max(e.y, 0);
  const int x1 = std::min(e.x + e.width, int(page->bm.w)), y1 = std::min(e.y + e.height, int(page->bm.h));
  if (x1 <= x0 || y1 <= y0) return;
  grs_canvas sub;
  gr_init_sub_canvas(page, &sub, short(x0), short(y0), short(x1 - x0), short(y1 - y0));
  // A changed view has the pad painted even if no draw is owed.
  const bool changed = last_frame_mode != mode;
  last_frame_mode = mode;
  instruct_npad->draw_text(&sub, !changed);
  // Over page memory the canvas is watched by the display, which moves
  // its pointer when the pages move: it goes before the frame does.
  vessa_forget_canvas(&sub);
  gr_close_canvas(&sub);
}
