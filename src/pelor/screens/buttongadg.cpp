// Push buttons, toggles and button lists: the press logic that turns mouse
// events into gadget events, and the looks they draw.
#include <cstring>

#include "errtype.h"
#include "guidraw.h"

namespace {

constexpr uint32_t STATUS = 0x10F;  // as the panel root
constexpr uint32_t MOUSE_EVENTS = UI_EVENT_MOUSE | UI_EVENT_MOUSE_MOVE;
constexpr uint16_t CLICK_BITS = 0x1C00;  // pending clicks of the three buttons
constexpr uint16_t HELD_BITS = 0xE3FF;   // everything else: held presses

// Press and release bits alternate: button 0 has 0x2 and 0x4, button 1 has 0x8 and 0x10, button 2
// has 0x20 and 0x40.
uint16_t down_bit(int i) { return uint16_t(1u << (2 * i + 1)); }
uint16_t up_bit(int i) { return uint16_t(1u << (2 * i + 2)); }
uint16_t double_bit(int i) { return uint16_t(UI_MOUSE_DOUBLE << i); }
uint16_t click_bit(int i) { return uint16_t(UI_MOUSE_SINGLE << i); }

// Fields a failed Init leaves in a state Destroy can take.
void clear_button(_ButtonGadg* g) {
  // A null r is the mark destroy_button tests, so it must be set before anything in an Init can
  // fail.
  g->r = nullptr;  // no region yet
  std::memset(&g->display, 0, sizeof g->display);
  g->highlighted = 0;
  g->state = 0;
  g->focused = 0;
}

int16_t make_region(Region* parent, Region* g, const Rect* r, int z, RegionExposeFunc expose) {
  int err = RegionCreate(parent, g, r, z, 0, STATUS, expose, nullptr, nullptr, nullptr);
  if (err) g->r = nullptr;
  return int16_t(err);
}

void destroy_button(_ButtonGadg* g) {
  if (!g || !g->r) return;
  // The focus has to go while the region still exists. Clearing r afterwards makes a second
  // destroy do nothing.
  if (g->focused) {
    uiFocusRemove(g, UI_EVENT_MOUSE_MOVE);
    g->focused = 0;
  }
  RegionDestroy(g, true);
  g->r = nullptr;
}

}  // namespace

int16_t ButtonGadgInit(Region* parent, _ButtonGadg* g, const Rect* r, int z, const ButtonDisplay* d) {
  if (!g) return int16_t(ERR_NOTSTARTED);
  clear_button(g);
  if (d) g->display = *d;
  if (int16_t err = make_region(parent, g, r, z, buttongadg_expose_func)) return err;
  // If this fails the region already exists, so the gadget still needs its Destroy.
  return int16_t(uiInstallHandler(g, MOUSE_EVENTS, buttongadg_mouse_handler, nullptr, nullptr));
}

void ButtonGadgDestroy(_ButtonGadg* g) { destroy_button(g); }

bool buttongadg_expose_func(Region* reg, Rect* r) {
  _ButtonGadg* g = static_cast<_ButtonGadg*>(reg);
  if (g->display.kind == BD_NONE) return false;
  Rect part;
  // Nothing of the gadget lies in the exposed part, so it counts as handled without drawing.
  if (!RectSect(r, g->r, &part)) return true;
  const Rect place = gadget_abs_rect(g, g->r), area = gadget_abs_rect(g, &part);
  gadget_draw_look(g, &g->display, &place, &area);
  return true;
}

bool buttongadg_mouse_handler(uiEvent* ev, Region* reg, void*) {
  _ButtonGadg* g = static_cast<_ButtonGadg*>(reg);
  return buttongadg_process_mouse(g, g->r, ev);
}

// Turns mouse events into at most one gadget event each. A press is only remembered in g->state;
// its down bit is reported when the button is released inside. For the left button, down puts 0x2
// in state, and up moves 0x2 into action and leaves a click bit pending. A later click event is
// reported only if that bit is there, so a press begun elsewhere yields nothing.
bool buttongadg_process_mouse(_ButtonGadg* g, const Rect* r, uiEvent* ev) {
  uiEvent out = *ev;
  gadg_set(&out, GADG_BUTTON, 0);
  uint16_t action = 0;
  bool h = g->highlighted != 0;
  uint16_t a = ev->action();

  const Rect abs = gadget_abs_rect(g, r);
  const bool inside = ev->x >= abs.left && ev->x < abs.right && ev->y >= abs.top && ev->y < abs.bottom;
  if (!inside) {
    h = false;
    // Presses and releases outside are ignored, but a click still pending from a finished press
    // may arrive after the pointer has left.
    a &= CLICK_BITS;
  } else if (!h) {
    a |= g->state & HELD_BITS;  // a press held while the pointer was away counts again
  }

  // The press is handled before the release and the release before the click, so one event
  // carrying several of them still counts in full.
  for (int i = 0; i < 3; i++) {
    const uint16_t d = down_bit(i) | double_bit(i);
    if (a & d) {
      h = true;
      if (!g->focused) {
        uiFocusAdd(g, UI_EVENT_MOUSE_MOVE);
        g->focused = 1;
      }
      g->state |= a & d;
    }
    if (a & up_bit(i)) {
      if (h) {
        action |= g->state & d;
        if (g->state & down_bit(i)) g->state |= click_bit(i);
      }
      g->state &= uint16_t(~d);
      // The highlight stays while another button is still held.
      if (!(g->state & HELD_BITS)) h = false;
    }
    if (g->state & a & click_bit(i)) {
      action |= click_bit(i);
      g->state &= uint16_t(~click_bit(i));
    }
  }
  // The release happened outside, so the held press is dropped without being reported; pending
  // clicks survive.
  if (ev->buttons() == 0 && !inside) {
    g->state &= CLICK_BITS;
    h = false;
  }
  if (!(g->state & HELD_BITS) && g->focused) {
    uiFocusRemove(g, UI_EVENT_MOUSE_MOVE);
    g->focused = 0;
  }

  RegionBeginDefer();
  // A release inside clears the highlight without drawing: the screen acts
  // on it first.
  if ((h && !g->highlighted) || (!inside && h != (g->highlighted != 0))) RegionExpose(g, r);
  // Updated before the dispatch, so handlers of the gadget event see the new highlight.
  g->highlighted = h ? 1 : 0;
  if (action) {
    out.set16(2, action);
    uiDispatchToRegion(&out, g);
  }
  RegionEndDefer(true);
  // Tells where the pointer was, not whether anything was pressed; list_mouse uses it to decide if
  // the event goes further down.
  return inside;
}

// ---------------------------------------------------------------------------
// Toggles

int16_t ButtonToggleInit(_ButtonToggle* g, int count, int32_t* value, ButtonDisplay* displays) {
  // ButtonGadgInit must have run on g first, since it creates the region checked here.
  if (!g || !g->r || !value) return int16_t(ERR_NOTSTARTED);
  g->value = value;
  g->displays = displays;
  g->count = count;
  // An out-of-range start value is corrected in the caller's variable too, as it indexes displays.
  if (*value < 0 || *value >= count) *value = 0;
  if (count > 0) g->display = displays[*value];
  return int16_t(uiInstallHandler(g, UI_EVENT_GADGET, toggle_event_handler, nullptr, nullptr));
}

void ButtonToggleDestroy(_ButtonToggle* g) { destroy_button(g); }

// Left steps forward and right steps back, both wrapping: with count 3, 2 goes to 0 and 0 goes to
// 2. Both in one event cancel out, and an unchanged value sends no toggle event. The event sent
// comes back to this handler, which refuses it because its kind is not GADG_BUTTON.
bool toggle_event_handler(uiEvent* ev, Region* reg, void*) {
  _ButtonToggle* g = static_cast<_ButtonToggle*>(reg);
  if (gadg_kind(ev) != GADG_BUTTON || g->count < 1) return false;
  const uint16_t action = gadg_action(ev);
  int32_t v = *g->value;
  if (action & (down_bit(0) | double_bit(0))) {
    if (++v >= g->count) v = 0;
  }
  if (action & (down_bit(1) | double_bit(1))) {
    if (--v < 0) v = g->count - 1;
  }
  if (v != *g->value) {
    *g->value = v;
    RegionBeginDefer();
    uiEvent e = *ev;
    gadg_set(&e, GADG_TOGGLE, action);
    gadg_set_value(&e, v);
    uiDispatchToRegion(&e, g);
    // Read again after the dispatch because a handler may have changed the value; it must leave it
    // within 0..count - 1.
    g->display = g->displays[*g->value];
    RegionExpose(g, g->r);
    RegionEndDefer(true);
  }
  return false;
}

// ---------------------------------------------------------------------------
// Button lists

int16_t ButtonListInit(Region* parent, _ButtonList* g, int z, int count, Rect* rects,
                       ButtonDisplay* displays) {
  if (!g) return int16_t(ERR_NOTSTARTED);
  clear_button(g);
  g->displays = displays;
  g->rects = rects;
  g->count = count;
  g->current = -1;
  Rect all{0, 0, 0, 0};
  // The region is the smallest rectangle found by joining all the buttons, so it can also cover
  // gaps between them.
  for (int i = 0; i < count; i++) {
    if (i == 0)
      all = rects[0];
    else
      RectUnion(&all, &rects[i], &all);
  }
  if (int16_t err = make_region(parent, g, &all, z, buttonlist_expose_func)) return err;
  return int16_t(uiInstallHandler(g, UI_EVENT_GADGET | MOUSE_EVENTS, buttonlist_mouse_handler, nullptr, nullptr));
}

void ButtonListDestroy(_ButtonList* g) { destroy_button(g); }

namespace {

bool list_mouse(_ButtonList* g, uiEvent* ev) {
  Point p{ev->x, ev->y};
  // The button rectangles are in the parent's space, the event in absolute coordinates.
  if (g->parent) p = Point{short(p.x - g->parent->abs_x), short(p.y - g->parent->abs_y)};
  int previous = -1;
  int found = -1;
  // Where buttons overlap, the first in the array wins.
  for (int i = 0; i < g->count && found < 0; i++)
    if (RectTestPt(&g->rects[i], p)) found = i;
  if (found >= 0) {
    if (found != g->current) {
      g->state &= CLICK_BITS;  // moving onto another button ends the press
      previous = g->current;
    }
    g->current = found;
  } else {
    // current stays on the old button, so the call below can still follow a press whose pointer
    // has left it.
    previous = g->current;
  }
  const bool was_highlighted = g->highlighted != 0;
  bool taken = false;
  if (g->current >= 0) taken = buttongadg_process_mouse(g, &g->rects[g->current], ev);
  if (previous >= 0 && was_highlighted) {
    g->highlighted = 0;
    buttonlist_expose_func(g, &g->rects[previous]);
  }
  if (taken) return true;
  // What lies under the list gets the event.
  if (!g->parent) return false;
  // Hidden during the dispatch so that the parent does not hand the same event back to this list.
  RegionSetHidden(g, true);
  const bool under = uiDispatchToRegion(ev, g->parent);
  RegionSetHidden(g, false);
  return under;
}

}  // namespace

// Mouse events go to the press logic, whose button event returns here and is sent out again as a
// list event carrying the current button. That second event has kind GADG_LIST and is refused
// above the translation, which ends the round.
bool buttonlist_mouse_handler(uiEvent* ev, Region* reg, void*) {
  _ButtonList* g = static_cast<_ButtonList*>(reg);
  if (ev->type & MOUSE_EVENTS) return list_mouse(g, ev);
  if (ev->type != UI_EVENT_GADGET || gadg_kind(ev) != GADG_BUTTON) return false;
  uiEvent e = *ev;
  uint16_t action = gadg_action(ev);
  if (action & down_bit(1)) action |= down_bit(0) | double_bit(0);  // a right press is a left double press
  if ((action & (double_bit(1) | click_bit(1))) && g->current >= 0) RegionExpose(g, &g->rects[g->current]);
  gadg_set(&e, GADG_LIST, action);
  gadg_set_value(&e, g->current);
  uiDispatchToRegion(&e, g);
  return true;
}

bool buttonlist_expose_func(Region* reg, Rect* r) {
  _ButtonList* g = static_cast<_ButtonList*>(reg);
  // Drawing borrows display, highlighted and current to present each button in turn as the
  // gadget's own, so the last two are saved here and put back after the loop.
  const uint8_t highlighted = g->highlighted;
  const int32_t current = g->current;
  const Rect exposed = gadget_abs_rect(g, r);
  for (int i = 0; i < g->count; i++) {
    const Rect place = gadget_abs_rect(g, &g->rects[i]);
    Rect area;
    if (!RectSect(&place, &exposed, &area)) continue;
    g->display = g->displays[i];
    if (g->display.kind == BD_NONE) continue;
    g->highlighted = i == current ? highlighted : 0;
    g->current = i;
    gadget_draw_look(g, &g->display, &place, &area);
  }
  g->highlighted = highlighted;
  g->current = current;
  return true;
}
