/*
 * Runs a full-screen page as a loop mode: picture, buttons, pointer and hotkeys are set up on
 * entry, serviced in each pass and taken down on exit. The picture is decoded in place in a shared
 * scratch block, and the drawing context repaints exposed areas from it, so it holds only until
 * the block is filled again. Entry goes from graphics mode to drawing context, background,
 * pointer, slab and buttons, as later steps use what earlier ones made. The background functions
 * also serve the loading screen. Help, button actions, options and keys go through replaceable
 * hooks.
 */
#include "panel.h"

#include <cstring>

#include "2d.h"
#include "audio.h"
#include "blit.h"
#include "dbg.h"
#include "errtype.h"
#include "exitmsg.h"
#include "graphics.h"
#include "grio.h"
#include "kb.h"
#include "loadscr.h"
#include "mouse.h"
#include "panelgfx.h"
#include "pelorglob.h"
#include "pelortext.h"
#include "qzbytes.h"
#include "vessabuf.h"
#include "wsdisp.h"

Ref panel_bg = 0;

namespace {

FrameDesc panel_fd;               // over the pixels in the scratch block
uint32_t panel_bg_size = 0;       // the picture's bytes at the block's start
const uint8_t* panel_rec = nullptr;  // its palette record there, null none
uint8_t panel_palette[768];       // the current palette with the record laid over it
// Worked out at load time and used by panel_draw_background to decide whether the screen's colours
// must change with the picture.
bool panel_pal_differs = false;
const FrameDesc* gui_background = nullptr;  // what the drawing context repaints

const uint8_t* current_palette() {
  static const uint8_t black[768] = {};
  return grd_pal ? grd_pal : black;
}

void lock_display() {
  if (gIComDevice) gIComDevice->Lock();
}
void unlock_display() {
  if (gIComDevice) gIComDevice->Unlock();
}

// The picture of size bytes at body: item `index`'s frame, and its palette
// record when it has one; false when any of it lies outside the bytes.
bool decode_background(const uint8_t* body, uint32_t size, unsigned index) {
  // The offset table is checked before any offset is taken from it.
  if (!RefTableValid(body, size) || index >= GetLE16(body)) return false;
  // An item ends where the next one begins. The offsets start at byte 2 with 4 bytes each, so item
  // 1 is bounded by those at bytes 6 and 10.
  const uint32_t from = GetLE32(body + 2 + 4 * index), to = GetLE32(body + 6 + 4 * index);
  // Decoded into a local first, so panel_fd and its companions change together and only on
  // success. panel_palette is the exception: it may already be rewritten when false is returned.
  FrameDesc fd;
  if (!FrameDescDecode(&fd, body + from, to - from)) return false;
  const uint8_t* rec = nullptr;
  // The offset counts from the start of the resource, and 0 means the picture has no record and is
  // shown in the current colours.
  if (fd.pal_offset) {
    if (fd.pal_offset >= size ||
        !grio_palette_from_record(body + fd.pal_offset, size - fd.pal_offset, panel_palette))
      return false;
    rec = body + fd.pal_offset;
  } else {
    std::memcpy(panel_palette, current_palette(), 768);
  }
  panel_fd = fd;
  panel_rec = rec;
  panel_bg_size = size;
  return true;
}

void destroy_panel_slab() {
  // Makes a second call harmless, so both set-up and clean-up may call this whether or not a slab
  // exists.
  if (!_panel_slab_setup) return;
  RegionDestroy(&panel_root, false);
  uiDestroySlab(&panel_slab);
  _panel_slab_setup = false;
}

void panel_setup_func(const Rect*) { gr_push_canvas(grd_screen_canvas); }
void panel_clear_func(const Rect* r) {
  // Copies r from the same coordinates of the picture, which works because the picture is drawn at
  // the screen's top left. With no background loaded, the area is left as it was.
  if (gui_background) samerect_blit(grd_canvas, &gui_background->bm, r);
}
void panel_done_func(_GUIcontext*) { gr_pop_canvas(); }

// The cursor item's pixels into the panel's buffer, and the colours they
// stand for into panel_cursor_pal; false when it cannot be had.
bool load_panel_cursor(Ref ref, Cursor* c) {
  const Id id = REFID(ref);
  // Only a compound resource is locked; for any other, body stays null and the cursor is reported
  // missing. Whenever body is set, the lock must be given back on the way out.
  const uint8_t* body = static_cast<const uint8_t*>(ResIsCompound(id) ? ResLockData(id) : nullptr);
  const uint8_t* item = body ? static_cast<const uint8_t*>(RefGetItem(ref)) : nullptr;
  const uint32_t item_size = item ? RefItemSize(ref) : 0;
  bool loaded = false;
  if (item_size >= FRAMEDESC_HEADER) {
    const int w = GetLE16s(item + 8), h = GetLE16s(item + 10);
    // The pixels go into a fixed buffer, so the size is tested before loading. This way out passes
    // by the unlock at the end and does its own.
    if (w > 0 && h > 0 && size_t(w) * size_t(h) > PANEL_CURSOR_BYTES) {
      ResUnlockData(id);
      ExitWithMessage(1, PANEL_CURSOR_TOO_BIG);
      return false;
    }
    panel_cursor_bm = grs_bitmap{};
    // The pixels are loaded into the panel's own buffer, because they may be rewritten later to
    // suit another palette.
    panel_cursor_bm.bits = panel_cursor_bits;
    loaded = uiLoadRefBitmapCursor(c, &panel_cursor_bm, ref, false, PANEL_CURSOR_BYTES) == 0;
    // Byte 24 of the item is the same palette offset FrameDescDecode reads, counted from the start
    // of the resource rather than from the item.
    const uint32_t at = GetLE32(item + 24), size = ResSize(id);
    uint8_t rgb[768];
    if (loaded && at && at < size && grio_palette_from_record(body + at, size - at, rgb)) {
      // Only the record's own entries: the rest stay what they were.
      const size_t first = GetLE16(body + at), count = GetLE16(body + at + 2);
      // A record with first 16 and count 32 replaces 96 bytes starting at byte 48.
      std::memcpy(panel_cursor_pal + 3 * first, rgb + 3 * first, 3 * count);
    }
  }
  if (body) ResUnlockData(id);
  if (!loaded) {
    *c = Cursor{nullptr, nullptr, {0, 0}, 0, 0};  // draws nothing
    DbgWarning("Panel cursor %d:%d is missing\n", int(id), int(REFINDEX(ref)));
  }
  return loaded;
}

constexpr uint16_t kWithShift[] = {0, KB_FLAG_SHIFT};
constexpr uint16_t kAllModifiers[] = {0,
                                      KB_FLAG_ALT,
                                      KB_FLAG_SHIFT,
                                      KB_FLAG_CTRL,
                                      KB_FLAG_ALT | KB_FLAG_SHIFT,
                                      KB_FLAG_CTRL | KB_FLAG_SHIFT,
                                      KB_FLAG_CTRL | KB_FLAG_ALT | KB_FLAG_SHIFT};

template <size_t N>
void add_keys(uint16_t key, const uint16_t (&modifiers)[N], hotkey_callback f) {
  // Each combination of modifiers is registered as a key of its own, with the modifier bits merged
  // into the key code.
  for (uint16_t m : modifiers) HotkeyAdd(uint16_t(key | m), PANEL_CONTEXT, f, nullptr);
}

// The cast holds only while the running mode is a panel. The hotkeys that depend on it are
// registered under PANEL_CONTEXT, which Panel2_enter selects and Panel2_exit takes back.
_panel2mode* running_panel() { return static_cast<_panel2mode*>(loopmode_current()); }

bool panel2_help_func(uint16_t, uint32_t, void*) {
  _panel2mode* d = running_panel();
  if (!d) return false;
  if (d->help) do_help_screen_hook(d->help, true);
  return true;
}

bool panel2_options_func(uint16_t key, uint32_t context, void* data) {
  if (!running_panel()) return false;
  fbo_panel_func_hook(key, context, data);
  return true;
}

bool panel_dispatch_click_func(uint16_t, uint32_t, void*) {
  _panel2mode* d = running_panel();
  if (!d) return false;
  static const uint8_t back[4] = {0, 0, 0, 0};  // kind 0: the front end with {0, 0, 0}
  // The default hook accepts this, since 0x02 is within its mask 0x482 and the kind byte is 0. It
  // then unwinds the run with the code {0, 0, 0}.
  parse_panel_data_hook(d, back, 0x02);
  return true;
}

bool panel2_quit_func(uint16_t key, uint32_t context, void* data) {
  if (!running_panel()) return false;
  still_playing_game = 0;
  fbo_quit_func(key, context, data);
  return true;
}

bool panel2_spacebar_func(uint16_t, uint32_t, void*) {
  _panel2mode* d = running_panel();
  if (!d) return false;
  // Without a first button the key is still answered with true; it just presses nothing.
  if (d->first_button < 0 || !d->buttons) return true;
  short x = 0, y = 0;
  ui_mouse_get_xy(&x, &y);
  uiEvent ev{};
  ev.x = x;
  ev.y = y;
  gadg_set(&ev, GADG_LIST, 0x402);  // a left press and click
  // The event carries the button's index along with the pointer's position, and goes straight to
  // the list's region.
  gadg_set_value(&ev, d->first_button);
  uiDispatchToRegion(&ev, d->buttons);
  return true;
}

int16_t no_help_screen(Ref, bool) { return 6; }

bool back_to_front_end(_panel2mode*, const uint8_t* action, uint16_t bits) {
  // action[0] is the kind, and only kind 0 is handled here; the three bytes after it form the code
  // the run ends with.
  if (!(bits & 0x482) || action[0] != 0) return false;
  // No front end to unwind to yet: the whole run ends with the code.
  loopmode_unwind(fbocode_pack(fbocode{action[1], action[2], action[3]}));
  return true;
}

bool no_options_panel(uint16_t, uint32_t, void*) { return false; }

bool cooked_keys_to_hotkeys(uiEvent* ev, Region*, void*) {
  // Other events are refused without a dispatch. A key counts as taken only when HotkeyDispatch
  // answers 0.
  return ev->type == UI_EVENT_KBD_COOKED && HotkeyDispatch(ev->cooked()) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Backgrounds

bool panel_load_background(Ref ref) {
  const Id id = REFID(ref);
  // Leaves before the block is touched, so a background loaded earlier stays in use.
  if (!ResInUse(id)) {
    DbgWarning("Panel background %d:%d is missing\n", int(id), int(REFINDEX(ref)));
    return false;
  }
  uint8_t* block = static_cast<uint8_t*>(vessa_temp_buf());
  const uint32_t size = ResSize(id);
  // Checked before any copy, because the resource is unpacked whole into a block of fixed size.
  bool fits = ResIsCompound(id) && size <= VESSABUF_SIZE;
  // The signature names the ref whose bytes the block holds. If it is the one wanted, the copy is
  // skipped, but the decoding below still runs, as the current palette may have changed since.
  if (fits && vessabuf_signature != int32_t(ref)) {
    if (const void* cached = ResPtr(id))
      std::memcpy(block, cached, size);
    else
      fits = ResExtractData(id, block) != nullptr;
    vessabuf_signature = int32_t(ref);
  }
  if (!fits || !decode_background(block, size, REFINDEX(ref))) {
    // Whatever the block holds now is nobody's picture.
    vessabuf_signature = 0;
    panel_unload_background();
    ExitWithMessage(1, PANEL_BAD_BACKGROUND);
    return false;
  }
  // Only a picture with a palette record can differ here; without one, panel_palette is a plain
  // copy of the current palette.
  panel_pal_differs = palcmp(panel_palette, current_palette()) != 0;
  gui_background = &panel_fd;
  panel_bg = ref;
  return true;
}

void panel_draw_background() {
  const FrameDesc* fd = panel_background();
  if (!fd) return;
  // Lock, hidden cursor and pushed canvas are undone in reverse order at the end.
  lock_display();
  CursorHide(nullptr);
  gr_push_canvas(grd_screen_canvas);
  if (panel_pal_differs) {
    // Black while the picture changes under the old colours.
    static const uint8_t black[768] = {};
    gr_set_pal(0, 256, black);
  }
  // Clipped to the screen itself, whatever clipping was left on it (the
  // loading message leaves its own box).
  const grs_clip clip = grd_canvas->gc.clip;
  grs_stencil* const mask = grd_canvas->gc.clip_mask;
  gr_set_cliprect(0, 0, grd_canvas->bm.w, grd_canvas->bm.h);
  grs_bitmap bm = fd->bm;  // the clipped blit may narrow the header
  gri_bitmap_slot(&bm, 0, 0, true);
  grd_canvas->gc.clip = clip;
  grd_canvas->gc.clip_mask = mask;
  int first, count;
  if (panel_pal_differs)
    if (const uint8_t* rgb = panel_pal(&first, &count)) gr_set_pal(first, count, rgb);
  gr_pop_canvas();
  CursorShow(nullptr);
  unlock_display();
}

const FrameDesc* panel_background() {
  // Asking with no background loaded is treated as an error that ends the program. Code that can
  // do without one tests panel_bg first, as loading_screen_wait does.
  if (!panel_bg) {
    ExitWithMessage(1, PANEL_BAD_BACKGROUND);
    return nullptr;
  }
  return &panel_fd;
}

const uint8_t* panel_pal(int* first, int* count) {
  // On null, first and count are not written. Otherwise the answer points into the scratch block,
  // just past the record's two 16-bit fields, and lasts only as long as the picture there.
  if (!panel_bg || !panel_rec) return nullptr;
  *first = GetLE16(panel_rec);
  *count = GetLE16(panel_rec + 2);
  return panel_rec + 4;
}

uint8_t* panel_temp_buf(size_t* room) {
  // Hands out the space behind the picture, or the whole block when there is none. Nothing records
  // the loan: two calls in a row give the same bytes, so one use must be over before the next
  // begins.
  uint8_t* block = static_cast<uint8_t*>(vessa_temp_buf());
  const size_t used = panel_bg ? panel_bg_size : 0;
  // The whole block given away: a picture left in it is no longer to be
  // trusted by the next load.
  if (!panel_bg) vessabuf_signature = 0;
  if (room) *room = VESSABUF_SIZE - used;
  return block + used;
}

void panel_unload_background() {
  // The bytes and the signature stay, so loading the same ref again needs no copy unless the block
  // was given away in between.
  panel_bg = 0;
  gui_background = nullptr;
}

// Entry 0 is left out: the comparison starts at byte 3 and covers the other 255 colours.
int palcmp(const uint8_t* a, const uint8_t* b) { return std::memcmp(a + 3, b + 3, 255 * 3); }

// ---------------------------------------------------------------------------
// Mode, slab and drawing context

_GUIcontext panel_gui_context = {panel_setup_func, panel_clear_func, panel_done_func};
Region panel_root;
uiSlab panel_slab;
bool _panel_slab_setup = false;

void panel_setup_mode(PanelFrame* f) {
  f->saved_mode = grd_mode;
  // There may be no screen yet, in which case the saved size is 0 by 0.
  f->saved_w = grd_screen ? grd_screen->bm.w : 0;
  f->saved_h = grd_screen ? grd_screen->bm.h : 0;
  set_graphics_mode_wh(f->mode, f->w, f->h);
  CursorSetScreen(Point{-1, -1});
}

// The next screen sets its own mode.
void panel_cleanup_mode(PanelFrame*) {}

void panel_setup_slab(PanelFrame* f, Cursor* cursor) {
  // Taken before the old panel slab is destroyed and the new one becomes current, so that clean-up
  // can go back to it.
  uiGetCurrentSlab(&f->saved_slab);
  // Ends pending deferrals one at a time until the call no longer succeeds, so none is left open
  // when the regions are replaced.
  while (RegionEndDefer(true) == ERR_NONE) {
  }
  // panel_root and panel_slab are single shared objects, so any earlier use must be taken down
  // before they are built again.
  destroy_panel_slab();
  const Rect all{0, 0, grd_screen_canvas->bm.w, grd_screen_canvas->bm.h};
  RegionCreate(nullptr, &panel_root, &all, 0, 0, 0x10F, nullptr, nullptr, nullptr, nullptr);
  uiMakeSlab(&panel_slab, &panel_root, cursor);
  uiSlabFocusAdd(&panel_slab, &panel_root, 0xFFFFFFFFu);
  _panel_slab_setup = true;
  // The cursor is off the screen while the slab, and with it the pointer's shape, changes.
  CursorHide(nullptr);
  uiSetCurrentSlab(&panel_slab);
  CursorUpdate();
  CursorShow(nullptr);
  // The pointer is not confined here.
}

void panel_cleanup_slab(PanelFrame* f) {
  destroy_panel_slab();
  uiSetCurrentSlab(f->saved_slab);
  CursorSetScreen(Point{-1, -1});
  CursorUpdate();
}

void panel_setup_gui(PanelFrame* f) {
  f->saved_gui = TheGUIcontext;
  // Until a picture is loaded the clear hook paints nothing. A background has to be loaded after
  // this call, or exposed areas will not be repainted from it.
  gui_background = nullptr;
  TheGUIcontext = &panel_gui_context;
}

void panel_cleanup_gui(PanelFrame* f) { TheGUIcontext = f->saved_gui; }

// ---------------------------------------------------------------------------
// The panel pointer

Cursor panel_cursor;
uint8_t panel_cursor_bits[PANEL_CURSOR_BYTES];
grs_bitmap panel_cursor_bm;
// The colours the cursor's pixels stand for at present. It must change together with
// panel_cursor_bits, or the next refit starts from the wrong colours.
uint8_t panel_cursor_pal[768];
Ref panel_cursor_ref = 0;

void panel2_setup_cursor(Ref ref, Cursor* c) {
  if (ref != panel_cursor_ref) {
    // Zeroed before the attempt, so that a failed load is tried again at the next call. When ref
    // has not changed, c is not filled in, so it must be the same cursor the earlier call set up.
    panel_cursor_ref = 0;
    if (!load_panel_cursor(ref, c)) return;
    panel_cursor_ref = ref;
  }
  // The colours the panel shows: its picture's record, or the whole palette.
  int first = 0, count = 256;
  const uint8_t* shown = panel_pal(&first, &count);
  if (!shown) {
    first = 0;
    count = 256;
    shown = current_palette();
  }
  // Compares only the entries the panel shows; if they match, the pixels already look right and
  // need no refit.
  if (std::memcmp(panel_cursor_pal + 3 * first, shown, 3 * size_t(count)) == 0) return;
  shoehorn_data_into_palette(panel_cursor_bm.bits, size_t(panel_cursor_bm.w) * size_t(panel_cursor_bm.h),
                             panel_cursor_pal);
  // Must follow the refit, which still reads the old colours; from here on the pixels are indexes
  // into the current palette.
  std::memcpy(panel_cursor_pal, current_palette(), 768);
}

void panel2_cleanup_cursor() {}

void shoehorn_data_into_palette(uint8_t* data, size_t n, const uint8_t* pal) {
  // Index 0 is see-through and stays 0. The other pixels cannot become 0, because
  // find_fitting_color answers 1 to 255. A pixel of 10 is looked up by the three bytes at pal +
  // 30.
  for (size_t i = 0; i < n; i++)
    if (data[i]) data[i] = uint8_t(find_fitting_color(pal + 3 * data[i]));
}

// ---------------------------------------------------------------------------
// The full-screen panel

int16_t Panel2_enter(_loopmode* m) {
  _panel2mode* d = static_cast<_panel2mode*>(m);
  // The display stays locked and the cursor hidden through most of the set-up, so the page is
  // drawn before either is released.
  lock_display();
  d->cur_bg_id = d->bg_id;
  d->resfile_handle = -1;
  if (d->resfile) {
    // Opened before the lookups below, so that the page's resources can come from this file. A
    // failure only warns, and the handle stays negative so that exit does not close it.
    d->resfile_handle = ResOpenResFile(d->resfile, ROM_READ);
    if (d->resfile_handle < 0) DbgWarning("Can't open %s\n", d->resfile);
  }

  // A screen of its own from the page's resources.
  const Id frame = Id(d->cur_bg_id + 4);
  // An optional plain resource four above the background's id holds a 32-bit mode and a 16-bit
  // width and height, 8 bytes in all. If it is absent or shorter, the values already in d->frame
  // are used.
  if (ResInUse(frame) && !ResIsCompound(frame)) {
    const uint8_t* p = static_cast<const uint8_t*>(ResLockData(frame));
    if (p && ResSize(frame) >= 8) {
      d->frame.mode = int32_t(GetLE32(p));
      d->frame.w = GetLE16s(p + 4);
      d->frame.h = GetLE16s(p + 6);
    }
    panel_setup_mode(&d->frame);
    if (p) ResUnlockData(frame);
  } else {
    panel_setup_mode(&d->frame);
  }

  CursorHide(nullptr);
  panel_setup_gui(&d->frame);
  // Locked under the page's font id, or PANEL_FONT when that is 0. Exit works out the same id
  // again, so d->font must not change while the panel runs.
  lesson_gui_style.font = lock_font(d->font ? d->font : PANEL_FONT);
  TheGUIstyle = &lesson_gui_style;
  if (d->setup_bg) d->setup_bg(d);

  // Comes after setup_bg, because the pointer's colours are fitted to the palette of the picture
  // loaded there, and before the slab, which is given this cursor.
  panel2_setup_cursor(d->cursor ? d->cursor : MKREF(PANEL_CURSOR_ID, 0), &panel_cursor);
  panel_setup_slab(&d->frame, &panel_cursor);

  d->buttons = nullptr;
  if (d->setup_buttons) {
    d->buttons = new _ButtonList();
    d->setup_buttons(d);
    const _ButtonList* list = d->buttons;
    // The pointer starts in the middle of the first button: one running from 100 to 140 puts it at
    // 120. An index outside the list leaves the pointer where it is.
    if (d->first_button >= 0 && d->first_button < list->count && list->rects) {
      const Rect& r = list->rects[d->first_button];
      MousePutXY(int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2));
    } else if (d->first_button == PANEL_POINTER_CENTRE) {
      const Rect& r = *panel_root.r;
      MousePutXY(int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2));
    }
  }

  // Nothing of the gadgets is drawn until the slab, the background and the buttons all exist; this
  // one expose then covers the whole screen.
  RegionExpose(&panel_root, panel_root.r);
  if (d->help) do_help_screen_hook(d->help, false);

  panel_install_hotkeys();
  // Saved before it is replaced, so that exit can give the keys back to whatever context was
  // active.
  d->saved_context = HotkeyContext;
  HotkeyContext = PANEL_CONTEXT;
  uiInstallHandler(&panel_root, UI_EVENT_KBD_COOKED, main_kb_callback_hook, nullptr, nullptr);

  CursorShow(nullptr);
  unlock_display();
  return 0;
}

// Answers 0, which keeps the machine running; leaving the panel is done by a callback that unwinds
// or exits the mode.
int16_t Panel2_loop(_loopmode* m) {
  _panel2mode* d = static_cast<_panel2mode*>(m);
  if (d->update) d->update(d);
  if (in_fbo) audio_fbo_call_me_often();
  audio_call_me_often();
  return 0;
}

int16_t Panel2_exit(_loopmode* m) {
  _panel2mode* d = static_cast<_panel2mode*>(m);
  CursorHide(nullptr);
  if (d->cleanup_buttons && d->buttons) {
    // The page's hook runs while the list still exists, and only then is it freed and the pointer
    // cleared.
    d->cleanup_buttons(d);
    delete d->buttons;
    d->buttons = nullptr;
  }
  // A null font means the lock failed on entry, so there is nothing to unlock.
  if (lesson_gui_style.font) {
    unlock_font(d->font ? d->font : PANEL_FONT);
    lesson_gui_style.font = nullptr;
  }
  if (d->cleanup_bg) d->cleanup_bg(d);
  panel_cleanup_gui(&d->frame);
  panel_cleanup_mode(&d->frame);
  panel_cleanup_slab(&d->frame);
  // Closed only after the page's clean-up hooks have run, as they may still use resources from it.
  if (d->resfile_handle >= 0) ResCloseResFile(d->resfile_handle);
  d->resfile_handle = -1;
  CursorShow(nullptr);
  HotkeyContext = d->saved_context;
  return 0;
}

void panel_install_hotkeys() {
  static bool installed = false;
  // The keys are registered once and never removed; it is HotkeyContext that turns them on and off
  // as panels come and go.
  if (installed) return;
  installed = true;
  // Esc, Space and o carry no key-down bit: they act when the key comes up.
  add_keys(0x568, kWithShift, panel2_help_func);  // Alt+h
  add_keys(0x13F, kWithShift, panel2_help_func);  // ?
  add_keys(0x6F, kAllModifiers, panel2_options_func);  // o
  add_keys(0x1B, kAllModifiers, panel_dispatch_click_func);  // Esc
  add_keys(0x578, kWithShift, panel2_quit_func);  // Alt+x
  add_keys(0x20, kAllModifiers, panel2_spacebar_func);  // Space
}

bool fbo_quit_func(uint16_t, uint32_t, void*) {
  if (!loopmode_current()) return false;
  // Unwinding drops the modes stacked in this run, so loopmode_go hands the leave code to its
  // caller instead of returning to a mode below.
  loopmode_unwind(fbocode_pack(FBO_LEAVE_GAME));
  return true;
}

// This hook and the next two are called with no null test, so a replacement must be a real
// function.
int16_t (*do_help_screen_hook)(Ref page, bool force) = no_help_screen;
bool (*parse_panel_data_hook)(_panel2mode* d, const uint8_t* action, uint16_t bits) = back_to_front_end;
hotkey_callback fbo_panel_func_hook = no_options_panel;
// Read when a panel is entered; a new value takes effect from the next entry, not for a panel
// already running.
uiHandlerFunc main_kb_callback_hook = cooked_keys_to_hotkeys;
