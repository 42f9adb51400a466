// Text fields: a caller's buffer drawn word-wrapped with a cursor, edited
// by a small set of keys.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "2d.h"
#include "cursors.h"
#include "errtype.h"
#include "font.h"
#include "guidraw.h"
#include "kb.h"
#include "line.h"

namespace {

constexpr uint32_t STATUS = 0x10F;
constexpr uint16_t KEY_ESC = 0x11B;
constexpr uint16_t KEY_ENTER = 0x10D;
// A key with one of these flags that is not among apply_key's editing keys is refused, never
// inserted.
constexpr uint16_t NOT_A_CHARACTER = KB_FLAG_CTRL | KB_FLAG_ALT | KB_FLAG_SPECIAL;

bool white(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
// Character 1 counts beside the newline because the expose function looks for line starts while
// gr_font_string_wrap's marks are in the text.
bool line_break(char c) { return c == 10 || c == 1; }

// From pos in dir to the first character that is (or is not) white space;
// -1 when the walk leaves the text.
int _texttool_scan_space(const _TextGadg* g, int pos, int dir, bool want_white) {
  for (int i = pos; i >= 0 && i < g->length; i += dir)
    if (white(g->text[i]) == want_white) return i;
  return -1;
}

// Start of the previous word (dir -1) or of the next one (+1); -1 when the
// cursor is already at that end.
int _texttool_meta_space(const _TextGadg* g, int dir) {
  // With "one two" and the cursor at 7, the first scan stops at 6, the second finds the space at
  // 3, and the answer is 4. In the first word the second scan gives -1, which the + 1 turns into
  // 0.
  if (dir < 0) {
    if (g->cursor == 0) return -1;
    int p = _texttool_scan_space(g, g->cursor - 1, -1, false);
    if (p < 0) return 0;
    return _texttool_scan_space(g, p, -1, true) + 1;
  }
  if (g->cursor >= g->length) return -1;
  int p = _texttool_scan_space(g, g->cursor, 1, false);
  if (p < 0) return g->length;
  p = _texttool_scan_space(g, p, 1, true);
  if (p < 0) return g->length;
  p = _texttool_scan_space(g, p, 1, false);
  return p < 0 ? g->length : p;
}

int _texttool_goto_end(const _TextGadg* g, int dir) { return dir > 0 ? g->length : 0; }

// The rest of the text moves down with its terminating NUL.
void delete_chars(_TextGadg* g, int from, int to) {
  // The + 1 carries the NUL along: taking character 2 out of five moves three bytes, and the
  // length becomes 4. The cursor is left alone, so callers set it themselves.
  std::memmove(g->text + from, g->text + to, size_t(g->length - to + 1));
  g->length -= to - from;
}

void insert_char(_TextGadg* g, char c) {
  // full comes from the last drawing. The length test keeps a byte spare beyond the NUL: with a
  // capacity of 10, insertion stops at 8 characters.
  if (g->full || g->length + 2 >= g->capacity) return;
  // At the end of the text there is nothing to overwrite, so the character is inserted even in
  // this mode.
  if ((g->flags & TG_OVERWRITE) && g->cursor < g->length) {
    g->text[g->cursor++] = c;
    return;
  }
  std::memmove(g->text + g->cursor + 1, g->text + g->cursor, size_t(g->length - g->cursor + 1));
  g->text[g->cursor++] = c;
  g->length++;
}

// One application of a key; false when it could not apply.
bool apply_key(_TextGadg* g, uint16_t key) {
  // The key comes with KB_FLAG_DOWN already removed. The editing keys are matched first because
  // the flag test after the switch would refuse those with modifiers. Each case must leave the
  // cursor between 0 and the length, and the answer tells the caller whether to repaint.
  switch (key) {
    case 0x08:  // Backspace
      if (g->cursor == 0) return false;
      delete_chars(g, g->cursor - 1, g->cursor);
      g->cursor--;
      return true;
    case 0x208: {  // Ctrl+Backspace: back to the start of the previous word
      // This test also keeps _texttool_meta_space from answering -1, which delete_chars could not
      // take.
      if (g->cursor == 0) return false;
      const int start = _texttool_meta_space(g, -1);
      delete_chars(g, start, g->cursor);
      g->cursor = start;
      return true;
    }
    case 0x241: case 0x261: case 0x847: case 0x2847:  // Ctrl+A, Home
      g->cursor = _texttool_goto_end(g, -1);
      return true;
    case 0x242: case 0x262: case 0x84B: case 0x284B:  // Ctrl+B, Left
      if (g->cursor == 0) return false;
      g->cursor--;
      return true;
    case 0x244: case 0x264: case 0x853: case 0x2853:  // Ctrl+D, Del
      if (g->cursor >= g->length) return false;
      delete_chars(g, g->cursor, g->cursor + 1);
      return true;
    case 0x245: case 0x265: case 0x84F: case 0x284F:  // Ctrl+E, End
      g->cursor = _texttool_goto_end(g, 1);
      return true;
    case 0x246: case 0x266: case 0x84D: case 0x284D:  // Ctrl+F, Right
      if (g->cursor >= g->length) return false;
      g->cursor++;
      return true;
    case 0x247: case 0x267:  // Ctrl+G
      // Drops a count built up with Ctrl+U without touching the text.
      g->repeat = 1;
      return true;
    case 0x24B: case 0x26B:  // Ctrl+K: cut at the cursor
      g->length = g->cursor;
      g->text[g->length] = 0;
      return true;
    case 0x254: case 0x274:  // Ctrl+T
      // Inside the text the characters on both sides of the cursor change places and the cursor
      // moves on: "abcd" at 2 becomes "acbd" at 3. At the end the last two are swapped and the
      // cursor stays.
      if (g->cursor < g->length) {
        if (g->cursor < 1) return false;
        std::swap(g->text[g->cursor - 1], g->text[g->cursor]);
        g->cursor++;
      } else {
        if (g->cursor < 2) return false;
        std::swap(g->text[g->cursor - 2], g->text[g->cursor - 1]);
      }
      return true;
    case 0x442: case 0x462: case 0xA4B: case 0x2A4B: case 0xC4B: case 0x2C4B:  // word back
      if (g->cursor == 0) return false;
      g->cursor = _texttool_meta_space(g, -1);
      return true;
    case 0x446: case 0x466: case 0xA4D: case 0x2A4D: case 0xC4D: case 0x2C4D:  // word on
      if (g->cursor >= g->length) return false;
      g->cursor = _texttool_meta_space(g, 1);
      return true;
    case 0x449: case 0x469: case 0x852: case 0x2852:  // Alt+I, Insert
      g->flags ^= TG_OVERWRITE;
      return true;
    case 0x09: case 0x0D: case 0x1B: case 0x249: case 0x269: case 0x24E: case 0x26E:
    case 0x250: case 0x270: case 0x848: case 0x2848: case 0x850: case 0x2850:
      return true;  // passed on untouched
    default:
      break;
  }
  if (key & NOT_A_CHARACTER) return false;
  // A NUL would end the text short of its length.
  if ((key & 0xFF) != 0) insert_char(g, char(key & 0xFF));
  return true;
}

}  // namespace

int16_t TextGadgInit(Region* parent, _TextGadg* g, const Rect* r, int z, char* text, int capacity,
                     int32_t option) {
  if (!g || !text) return int16_t(ERR_NOTSTARTED);
  g->r = nullptr;
  g->flags = 0;
  g->spare = 0;
  g->option = option;
  // The buffer is used in place, not copied: it must hold a NUL-terminated string within capacity
  // and outlive the field.
  g->text = text;
  g->capacity = capacity;
  // Editing starts at the end of the given text, but flags is 0, so keys are ignored until
  // TG_ACTIVE is set.
  g->cursor = g->length = int32_t(std::strlen(text));
  g->repeat = 1;
  g->full = 0;
  int err = RegionCreate(parent, g, r, z, 0, STATUS, textgadg_expose_func, nullptr, nullptr, nullptr);
  if (err) {
    // A null r marks a field without a region, which TextGadgDestroy then leaves alone; it also
    // makes a second destroy harmless.
    g->r = nullptr;
    return int16_t(err);
  }
  return int16_t(uiInstallHandler(g, UI_EVENT_KBD_COOKED, textgadg_process_keybd, g, nullptr));
}

void TextGadgDestroy(_TextGadg* g) {
  if (!g || !g->r) return;
  RegionDestroy(g, true);
  g->r = nullptr;
}

bool _texttool_take_inp(_TextGadg* g, uint16_t key) {
  if (key == 0x255 || key == 0x275) {  // Ctrl+U
    // Never more applications than the field has room for.
    g->repeat = int32_t(std::min<int64_t>(int64_t(g->repeat) * 4, std::max(g->capacity, 1)));
    return false;
  }
  // The count is copied because apply_key may change g->repeat while the loop runs.
  const int n = g->repeat;
  bool first = false;
  for (int i = 0; i < n; i++) {
    const bool ok = apply_key(g, key);
    // The first application decides the answer: four Backspaces on two characters fail at the
    // third, yet the text has changed and needs a repaint.
    if (i == 0) first = ok;
  }
  g->repeat = 1;
  return first;
}

bool textgadg_process_keybd(uiEvent* ev, Region*, void* data) {
  _TextGadg* g = static_cast<_TextGadg*>(data);
  if (!(g->flags & TG_ACTIVE)) return false;
  const uint16_t code = ev->cooked();
  const bool leave_key = code == KEY_ESC || code == KEY_ENTER;
  // Esc and Enter are announced to the field's region as a GADG_TEXT event on a copy of ev, with
  // the key code as its value. The key then goes on to apply_key, which accepts it without
  // changing the text.
  if (leave_key) {
    RegionBeginDefer();
    uiEvent e = *ev;
    gadg_set(&e, GADG_TEXT, 0);
    gadg_set_value(&e, code);
    uiDispatchToRegion(&e, g);
    RegionEndDefer(true);
  }
  if (!(code & KB_FLAG_DOWN)) return leave_key;
  // The whole field is repainted, since one edit can move every line break after it.
  if (_texttool_take_inp(g, uint16_t(code & ~KB_FLAG_DOWN))) RegionExpose(g, g->r);
  return true;
}

bool textgadg_expose_func(Region* reg, Rect* r) {
  _TextGadg* g = static_cast<_TextGadg*>(reg);
  Rect part;
  if (!RectSect(r, g->r, &part)) return true;
  // box is the whole field and places the text; area is only the part being redrawn and limits the
  // clearing and the hidden cursor.
  const Rect box = gadget_abs_rect(g, g->r), area = gadget_abs_rect(g, &part);
  CursorHide(&area);
  gui_context_setup(&area);
  gui_context_clear(&area);
  grs_font* f = TheGUIstyle->font;
  GuiClip saved;
  Rect clip;
  if (f && gui_clip_to(&area, &saved, &clip)) {
    grd_canvas->gc.font = f;
    const int width = box.right - box.left, height = box.bottom - box.top;
    // Wrapped to the whole field, so that a part drawn again matches.
    gr_font_string_wrap(f, g->text, short(width));
    grd_canvas->gc.fcolor = TheGUIstyle->text_color;
    grd_canvas_table->string(f, g->text, box.left, box.top);

    const int line_h = gr_font_string_height(f, "X");
    const char* t = g->text;
    if (g->flags & TG_ACTIVE) {
      const int c = std::clamp(g->cursor, 0, g->length);
      int start = 0, lines = 1;
      for (int i = 0; i < c; i++)
        if (line_break(t[i])) {
          start = i + 1;
          lines++;
        }
      const int y = box.top + lines * line_h;
      int x = box.left + gr_font_string_nwidth(f, t + start, c - start);
      // A 2 just before the cursor is given the width of a space, so the bar stands after it.
      if (c > start && t[c - 1] == 2) x += gr_font_char_width(f, ' ');
      grd_canvas->gc.fcolor = TheGUIstyle->hilite_text_color;
      gen_vline(short(x), short(y - line_h), short(y));
    }

    const char* last = t;
    for (const char* p = t; *p; p++)
      if (line_break(*p)) last = p + 1;
    g->full = gr_font_string_height(f, t) + line_h > height &&
              gr_font_string_width(f, last) + gr_font_char_width(f, 'X') > width;
    // The wrap marks went into the caller's own buffer and must come out before a key edits it or
    // the caller reads it. A return added between the wrap and here would leave them in the text.
    gr_font_string_unwrap(g->text);
    gui_clip_restore(&saved);
  }
  gui_context_done();
  CursorShow(&area);
  return true;
}
