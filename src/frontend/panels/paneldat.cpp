/*
 * Runs panels whose buttons and actions come from resources. Set-up turns a page's pictures and
 * rectangles into a button list and locks its action table; a button event then goes through the
 * handler to the action with the same index. Button, picture, rectangle and action belong together
 * by index alone. Locks and decoded frames are kept aside under the address of the list's
 * displays, so a clean-up must find that pointer unchanged and cur_bg_id still naming the page
 * that was set up.
 */
#include "paneldat.h"

#include <map>
#include <memory>

#include "dbg.h"
#include "loopmode.h"
#include "qzbytes.h"

select_func_t select_funcs[PANEL_SELECT_FUNCS] = {};
hack_func_t hack_funcs[PANEL_HACK_FUNCS] = {};
PanelFrontEnd panel_front_end = {nullptr, nullptr};

namespace {

// The decoded frames behind each list's displays, and which of its
// resources the list holds locked, by the displays' array.
struct Held {
  std::unique_ptr<FrameDesc[]> frames;
  int locked;  // PANEL_LOCKED_*
};
std::map<const ButtonDisplay*, Held>& frame_store() {
  static std::map<const ButtonDisplay*, Held> store;
  return store;
}

// Not bg_id: a page action overwrites that with the next page before the switch, and the locks
// must be released under the id they were taken with.
Id base_of(const _panel2mode* d) { return Id(d->cur_bg_id); }

// The action table is a page's last resource, and its id must fit in 16 bits: 65530 is the highest
// base, with its table at 65535.
bool page_valid(unsigned page) { return page >= ID_MIN && page + PANEL_ACTIONS <= 0xFFFF; }

bool back_to_front_end(fbocode code) {
  _loopmode* fe = panel_front_end.fbo_loopmode;
  if (fe) {
    // Found, the front end is only entered again and the code is dropped.
    const int* where = panel_front_end.location;
    // With the visit's location at 3, an action that names 7 goes back with 3; a quitting code
    // keeps its own argument.
    if (where && *where >= 0 && !(code.flags & FBO_QUIT)) code.arg = uint8_t(*where);
    return loopmode_unwind_to(fe, fbocode_pack(code)) == 0;
  }
  loopmode_unwind(fbocode_pack(code));
  return false;
}

// The action 2, 1, 7, 0 on a click gives lesson_select lesson 7 unconfirmed, and the panel stays;
// on a double press it is confirmed and the panel is left. A plain press does nothing. An action
// stored with PANEL_CHOSEN is confirmed by a click as well.
bool select(_panel2mode* d, const uint8_t* action, uint16_t bits) {
  if (!(bits & PANEL_SELECTING_BITS)) return false;
  // The code carries PANEL_CHOSEN either way, so a select function learns only from its last
  // argument whether the choice is confirmed.
  const fbocode code{action[1], action[2], uint8_t(action[3] | PANEL_CHOSEN)};
  const bool confirmed = (action[3] & PANEL_CHOSEN) || (bits & PANEL_CONFIRMING_BIT);
  // A kind beyond the table has no select function.
  const select_func_t f = code.kind < PANEL_SELECT_FUNCS ? select_funcs[code.kind] : nullptr;
  if (f) f(d, code, confirmed);
  // Unwinding comes after the function, which thus still runs with the panel in place; without a
  // function even an unconfirmed choice leaves.
  if (confirmed || !f) loopmode_unwind(fbocode_pack(code));
  return true;
}

}  // namespace

bool parse_panel_data(_panel2mode* d, const uint8_t* action, uint16_t bits) {
  if (!d || !action || !(bits & PANEL_ACTING_BITS)) return false;
  switch (action[0]) {
    case PANEL_ACT_BACK:
      back_to_front_end(fbocode{action[1], action[2], action[3]});
      return true;
    case PANEL_ACT_PAGE: {
      // Bytes 0x52, 0x04 name page 0x0452, 1106. The check comes before the descriptor is touched,
      // so a bad page leaves the panel as it was.
      const unsigned page = GetLE16(action + 1);
      if (!page_valid(page)) {
        DbgWarning("Panel page %u is no page\n", page);
        return false;
      }
      d->bg_id = uint16_t(page);
      // The pointer is left where the player clicked to turn the page.
      d->first_button = PANEL_POINTER_STAYS;
      loopmode_switch(d);
      return true;
    }
    case PANEL_ACT_SELECT:
      return select(d, action, bits);
    case PANEL_ACT_REDRAW:
      if (d->buttons) RegionExpose(d->buttons, d->buttons->r);
      return true;
    case PANEL_ACT_HACK:
      // The answer is false whether or not a routine ran.
      if (action[1] < PANEL_HACK_FUNCS && hack_funcs[action[1]]) hack_funcs[action[1]](d, action, bits);
      return false;
    default:
      return false;
  }
}

int panel_action_count(const _panel2mode* d) {
  if (!d || !d->panel_data) return 0;
  // A remainder under four bytes is no action: 22 bytes hold five. The size is the resource's own,
  // so it also holds when panel_data points to a copy of the table, as on the map.
  return int(ResSize(Id(base_of(d) + PANEL_ACTIONS)) / PANEL_ACTION_SIZE);
}

const uint8_t* panel_action(const _panel2mode* d, int button) {
  if (button < 0 || button >= panel_action_count(d)) return nullptr;
  return static_cast<const uint8_t*>(d->panel_data) + PANEL_ACTION_SIZE * size_t(button);
}

bool dispatch_panel_data(_panel2mode* d, uint16_t bits, int button) {
  const uint8_t* action = panel_action(d, button);
  return action && parse_panel_data(d, action, bits);
}

bool lessons_button_handler(uiEvent* ev, Region*, void* data) {
  // The gadget's value is the button's index in the list, and so the index of its action.
  if (ev->type == UI_EVENT_GADGET && gadg_kind(ev) == GADG_LIST)
    dispatch_panel_data(static_cast<_panel2mode*>(data), gadg_action(ev), gadg_value(ev));
  return false;
}

void lesson_setup_buttons(_panel2mode* d) {
  const Id b = base_of(d);
  lock_res_bm_button_list(&panel_root, d->buttons, 0, Id(b + PANEL_PICTURES), Id(b + PANEL_RECTS),
                          Id(b + PANEL_HILITES));
  uiInstallHandler(d->buttons, UI_EVENT_GADGET, lessons_button_handler, d, nullptr);
  // Stays locked while the buttons exist; null stands for no table, and then every button is
  // without an action.
  d->panel_data = ResInUse(Id(b + PANEL_ACTIONS)) ? ResLockData(Id(b + PANEL_ACTIONS)) : nullptr;
}

void lesson_cleanup_buttons(_panel2mode* d) {
  const Id b = base_of(d);
  // A non-null panel_data is taken as the sign of a held lock, so a set-up that puts its own copy
  // there needs a clean-up of its own.
  if (d->panel_data) ResUnlockData(Id(b + PANEL_ACTIONS));
  d->panel_data = nullptr;
  unlock_res_bm_button_list(d->buttons, Id(b + PANEL_PICTURES), Id(b + PANEL_RECTS), Id(b + PANEL_HILITES));
}

void lesson_setup_background(_panel2mode* d) {
  if (panel_load_background(MKREF(base_of(d), 0))) panel_draw_background();
}

void lesson_cleanup_background(_panel2mode*) { panel_unload_background(); }

int16_t lock_res_bm_button_list(Region* parent, _ButtonList* list, int z, Id pictures, Id rects, Id hilites) {
  // As many buttons as the pictures have items once read: a table that
  // cannot be read (a count past its end) makes none.
  const bool readable = ResInUse(pictures) && ResIsCompound(pictures) && ResLockData(pictures);
  const int n = readable ? RefItemCount(pictures) : 0;
  // Needed only for the count; lock_res_bm_displays takes the lock that lasts.
  if (readable) ResUnlockData(pictures);
  const int count = n > 0 ? n : 0;
  ButtonDisplay* displays = new ButtonDisplay[size_t(count) + 1]();
  Rect* boxes = new Rect[size_t(count) + 1]();
  std::unique_ptr<FrameDesc[]> frames(new FrameDesc[2 * size_t(count) + 1]());
  load_res_rects(rects, boxes, count);
  const int locked = lock_res_bm_displays(pictures, hilites, displays, frames.get(), count, PANEL_BUTTON_FLAGS);
  // The displays point into frames, so the frames are kept here until unlock_res_bm_button_list
  // finds them by the same address.
  frame_store()[displays] = Held{std::move(frames), locked};
  return ButtonListInit(parent, list, z, count, boxes, displays);
}

void unlock_res_bm_button_list(_ButtonList* list, Id pictures, Id, Id hilites) {
  if (!list) return;
  // The list is destroyed while its frames and pictures still exist. The store is searched before
  // the displays are deleted, as their address is the key.
  ButtonListDestroy(list);
  const auto held = frame_store().find(list->displays);
  if (held != frame_store().end()) {
    if (held->second.locked & PANEL_LOCKED_PICTURES) ResUnlockData(pictures);
    if (held->second.locked & PANEL_LOCKED_HILITES) ResUnlockData(hilites);
    frame_store().erase(held);
  }
  delete[] list->displays;
  delete[] list->rects;
  list->displays = nullptr;
  list->rects = nullptr;
  list->count = 0;
}

void load_res_rects(Id rects, Rect* out, int count) {
  const bool have = ResInUse(rects) && ResIsCompound(rects) && ResLockData(rects);
  for (int i = 0; i < count; i++) {
    out[i] = Rect{0, 0, 0, 0};
    const uint8_t* item = have ? static_cast<const uint8_t*>(RefGetItem(MKREF(rects, unsigned(i)))) : nullptr;
    // Four signed 16-bit values are copied out, so the lock lasts only for the loop; bytes 0xF0,
    // 0xFF read as -16.
    if (item && RefItemSize(MKREF(rects, unsigned(i))) >= 8)
      out[i] = Rect{GetLE16s(item), GetLE16s(item + 2), GetLE16s(item + 4), GetLE16s(item + 6)};
  }
  if (have) ResUnlockData(rects);
}

int lock_res_bm_displays(Id pictures, Id hilites, ButtonDisplay* out, FrameDesc* frames, int count,
                         uint16_t flags) {
  // A resource that is absent or not compound is simply not locked, and the result leaves out its
  // bit so that nobody unlocks it.
  auto lock = [](Id id) { return id && ResInUse(id) && ResIsCompound(id) && ResLockData(id); };
  const bool have = lock(pictures), have_hi = lock(hilites);
  const int hi_count = have_hi ? RefItemCount(hilites) : 0;
  auto frame_of = [](Id id, int i, FrameDesc* fd) {
    const Ref ref = MKREF(id, unsigned(i));
    const uint8_t* item = static_cast<const uint8_t*>(RefGetItem(ref));
    return item && FrameDescDecode(fd, item, RefItemSize(ref));
  };
  for (int i = 0; i < count; i++) {
    ButtonDisplay& d = out[i];
    d = ButtonDisplay{};
    d.flags = flags;
    // Button 3 has frames 6 and 7, which is why the caller allots two a button.
    FrameDesc* normal = &frames[2 * i];
    FrameDesc* hi = &frames[2 * i + 1];
    if (!have || !frame_of(pictures, i, normal)) {
      // The button keeps its place in the list, or the later ones would no longer match their
      // actions.
      d.kind = BD_NOTHING;
      continue;
    }
    d.kind = BD_FRAME;
    d.first.frame = normal;
    // With five pictures and three highlights, buttons 3 and 4 show their normal look when
    // highlighted.
    d.second.frame = i < hi_count && frame_of(hilites, i, hi) ? hi : normal;
  }
  return (have ? PANEL_LOCKED_PICTURES : 0) | (have_hi ? PANEL_LOCKED_HILITES : 0);
}

// Sets only the loop mode and the screen; the page's own set-up, update and clean-up functions are
// left to the caller.
void panel_mode_320x400(_panel2mode* m) {
  m->flags = LOOPMODE_UI;
  m->enter = Panel2_enter;
  m->loop = Panel2_loop;
  m->exit = Panel2_exit;
  m->frame.mode = 2;
  m->frame.w = 320;
  m->frame.h = 400;
}
