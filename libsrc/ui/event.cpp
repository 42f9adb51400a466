// UI events: handlers, focus, dispatch, the event ring, the click filter,
// the joystick pointer and the per-frame pump.
#include "event.h"

#include <cstdlib>
#include <cstring>

#include "2d.h"
#include "cursors.h"
#include "errtype.h"
#include "kb.h"
#include "memall.h"
#include "mouse.h"

// Turns keyboard, mouse and joystick input into uiEvent records and offers them to the regions of
// the current slab. uiPumpEvents drives each frame: it empties the event ring, then the key and
// mouse queues, then lets pending clicks expire and moves the cursor. Button events pass through
// uiFilterClicks, which may hold them in clicks until uiClickTimeouts releases them. Dispatch
// walks the slab's focus chain from the newest entry, and from a focused region down to the child
// under the pointer. uiInit sets the slab and starts the devices, so it has to come before the
// pump.
uint32_t uiDispatchMask = 0xFFFFFFFFu;
uint32_t uiClickButtons = 0;
uint32_t uiClickHoldTime = 0;
uint32_t uiDoubleClickTime = 0;
int uiDoubleClickDistance = 5;
int uiAltClickDouble = 0;
int uiJoystickMouseOn = 1;
int uiJoystickGain[2] = {0x80, 0x80};
int uiJoystickDeadZone[2] = {16, 16};
// Copied into a handler set when the set is made, so a later change leaves existing sets as they
// are.
uint32_t uiDefaultBlockMask = 0;

// While this is null, positions pass through unchanged.
uiMouseConvertFunc ui_mouse_convert = nullptr;
// Preferred for the constraint rectangle; without it ui_mouse_convert does that job too.
uiMouseConvertFunc ui_mouse_convert_round = nullptr;

namespace {

constexpr int CLICK_BUTTONS = 3;
constexpr int FIRST_RING = 32;
// The keyboard ring holds 63 events and the mouse queue 31: a pump takes
// no more than that, so handlers that queue input cannot hold it forever.
constexpr int PUMP_KEYS = 64;
constexpr int PUMP_MICE = 32;

// A held-back event stays valid after delivery, because the press is still needed to recognise a
// second press as a double click. The delivered flag keeps it from being sent twice.
struct PendingClick {
  bool valid;
  bool delivered;
  uiEvent ev;
};
struct ClickState {
  PendingClick press, release;
};
ClickState clicks[CLICK_BUTTONS];

// Circular buffer, empty when head equals tail. One slot stays free so that a full ring can be
// told from an empty one: 32 slots hold 31 events.
uiEvent* ring = nullptr;
int ring_size = 0;
int ring_head = 0;  // oldest
int ring_tail = 0;  // next free

bool motion_polling = false;
const uint8_t* held_keys = nullptr;
uiJoyReadFunc joy_read = nullptr;
uiJoyButtonsFunc joy_buttons = nullptr;
// The reading at the last button change; uiJoystickMouse compares against it to find presses and
// releases.
uint8_t joy_last_buttons = 0;
// Merged into the button byte of mouse events, so handlers see joystick buttons as held mouse
// buttons.
uint8_t joy_now_buttons = 0;
Point cur_pos{0, 0};
// A far-off start value, so the first pump sees a changed position and places the cursor.
Point last_pump_pos{-32768, -32768};
bool exit_registered = false;

// Press and release bits alternate from bit 1: button 0 has 0x02 and 0x04, button 1 has 0x08 and
// 0x10, button 2 has 0x20 and 0x40. The double bits start just above, at 0x80.
uint16_t press_bit(int i) { return uint16_t(1u << (2 * i + 1)); }
uint16_t release_bit(int i) { return uint16_t(1u << (2 * i + 2)); }

Point ev_pos(const uiEvent* ev) { return Point{ev->x, ev->y}; }

void clear_clicks() {
  for (ClickState& c : clicks) c = ClickState{};
}

// A button whose state cannot be read counts as up.
uint8_t mouse_buttons_held() {
  uint8_t b = 0;
  for (int i = 0; i < CLICK_BUTTONS; i++) {
    uint8_t f = 0;
    if (MouseCheckButton(i, &f) == MOUSE_OK && f) b |= uint8_t(1u << i);
  }
  return b;
}

// Returns the region's set, making it on first use. The set is attached to the region after its
// array is ready, so a failure leaves the region without one.
uiHandlerSet* make_handler_set(Region* reg) {
  if (reg->handlers) return reg->handlers;
  uiHandlerSet* s = static_cast<uiHandlerSet*>(MemAlloc(sizeof(uiHandlerSet)));
  if (!s) return nullptr;
  if (array_init(&s->handlers, sizeof(uiHandler), 4) != ERR_NONE) {
    MemFree(s);
    return nullptr;
  }
  s->newest = -1;
  s->block_mask = uiDefaultBlockMask;
  reg->handlers = s;
  return s;
}

// 0 taken, 1 not taken.
int call_handlers(Region* reg, uiEvent* ev) {
  uiHandlerSet* s = reg->handlers;
  if (!s) return 1;
  // By index: a handler may install others, which can move the records.
  for (int i = s->newest; i >= 0;) {
    // The record is copied, so h.next stays usable after the call even if the handler removes
    // itself or the array moves.
    uiHandler h = *static_cast<uiHandler*>(array_elem(&s->handlers, i));
    if ((h.type_mask & ev->type) && h.func && h.func(ev, reg, h.data)) return 0;
    // Read again because the handler may have freed the region's set; the walk then ends as not
    // taken.
    s = reg->handlers;
    if (!s) return 1;
    i = h.next;
  }
  return 1;
}

int deliver_to_region(Region* reg, uiEvent* ev) {
  // The block mask is tested before the handlers, so a blocked type is absorbed without the
  // region's own handlers seeing it.
  if (reg->handlers && (reg->handlers->block_mask & ev->type)) return 2;
  return call_handlers(reg, ev);
}

// Doubles the ring and packs the waiting events at the front in their old order. On the first call
// the size is 0 and head equals tail, so the copy loop, with its modulo by the size, does not run.
int ring_grow() {
  int size = ring_size ? ring_size * 2 : FIRST_RING;
  uiEvent* n = static_cast<uiEvent*>(MemAlloc(sizeof(uiEvent) * size_t(size)));
  if (!n) return ERR_NOMEM;
  int count = 0;
  for (int i = ring_head; i != ring_tail; i = (i + 1) % ring_size) n[count++] = ring[i];
  MemFree(ring);
  ring = n;
  ring_size = size;
  ring_head = 0;
  ring_tail = count;
  return ERR_NONE;
}

// A raw key nobody took comes again cooked, when it cooks to anything.
int cook_and_dispatch(const uiEvent* raw) {
  kbs_event ke{uint8_t(raw->scan()), uint8_t(raw->down() ? 1 : 0)};
  uint16_t cooked = 0;
  uint8_t is_char = 0;
  int err = kb_cook_real(ke, &cooked, &is_char, 0);
  if (err) return err;
  if (is_char) {
    uiEvent c = uiMakeCookedEvent(ev_pos(raw), cooked);
    uiDispatchEvent(&c);
  }
  return ERR_NONE;
}

int dispatch_key(kbs_event ke, Point pos) {
  uiEvent ev = uiMakeRawKeyEvent(pos, ke.code, ke.down != 0);
  // A taken raw key ends here; its cooked form is not sent.
  if (uiDispatchEvent(&ev)) return ERR_NONE;
  return cook_and_dispatch(&ev);
}

uiEvent mouse_to_ui(const _qzMouseEvent& me) {
  // Only a pure motion becomes a move event; an action with other bits goes out as a button event.
  uint32_t type = me.type == MOUSE_MOTION ? UI_EVENT_MOUSE_MOVE : UI_EVENT_MOUSE;
  return uiMakeMouseEvent(Point{me.x, me.y}, type, me.type, me.timestamp,
                          uint8_t(me.buttons | joy_now_buttons));
}

bool uses_alt_double() {
  return uiAltClickDouble && (KbKeyHeld(0x38) || KbKeyHeld(0xB8));
}

void shutdown_at_exit() { uiShutdown(); }

}  // namespace

uiEvent uiMakeRawKeyEvent(Point pos, uint16_t scan, bool down) {
  uiEvent ev{};
  ev.x = pos.x;
  ev.y = pos.y;
  ev.type = UI_EVENT_KBD_RAW;
  ev.set16(0, scan);
  ev.payload[2] = down ? 1 : 0;
  return ev;
}

uiEvent uiMakeCookedEvent(Point pos, uint16_t code) {
  uiEvent ev{};
  ev.x = pos.x;
  ev.y = pos.y;
  ev.type = UI_EVENT_KBD_COOKED;
  ev.set16(0, code);
  return ev;
}

uiEvent uiMakeMouseEvent(Point pos, uint32_t type, uint16_t action, uint32_t time,
                         uint8_t buttons) {
  uiEvent ev{};
  ev.x = pos.x;
  ev.y = pos.y;
  ev.type = type;
  ev.set16(0, action);
  ev.set32(2, time);
  ev.payload[6] = buttons;
  return ev;
}

void uiSetJoystickReader(uiJoyReadFunc axes, uiJoyButtonsFunc buttons) {
  joy_read = axes;
  joy_buttons = buttons;
}

void ui_mouse_do_conversion(short* x, short* y, bool to_ui) {
  if (ui_mouse_convert) ui_mouse_convert(x, y, to_ui);
}

// The outputs are written even when the read fails, so check the answer before relying on them.
int ui_mouse_get_xy(short* x, short* y) {
  int16_t mx = 0, my = 0;
  int err = MouseGetXY(&mx, &my);
  *x = mx;
  *y = my;
  ui_mouse_do_conversion(x, y, true);
  return err;
}

int ui_mouse_put_xy(short x, short y) {
  ui_mouse_do_conversion(&x, &y, false);
  return MousePutXY(x, y);
}

// Takes UI coordinates and converts each corner to device coordinates by itself.
int ui_mouse_constrain_xy(short l, short t, short r, short b) {
  uiMouseConvertFunc f = ui_mouse_convert_round ? ui_mouse_convert_round : ui_mouse_convert;
  if (f) {
    f(&l, &t, false);
    f(&r, &b, false);
  }
  return MouseConstrainXY(l, t, r, b);
}

int uiInit(uiSlab* slab) {
  uiSetCurrentSlab(slab);
  // The mouse range comes from the current mode when it has a width, else from the screen canvas,
  // else it stays 0 by 0.
  int16_t w = 0, h = 0;
  if (grd_cap && grd_cap->w > 0) {
    w = grd_cap->w;
    h = grd_cap->h;
  } else if (grd_screen_canvas) {
    w = grd_screen_canvas->bm.w;
    h = grd_screen_canvas->bm.h;
  }
  if (MouseInit(w, h) != MOUSE_OK || kb_startup() != 0) return ERR_NOTFOUND;
  // A repeated call keeps the ring it has, but the events and half-finished clicks in it are
  // dropped below.
  if (!ring) {
    int err = ring_grow();
    if (err) return err;
  }
  ring_head = ring_tail = 0;
  clear_clicks();
  last_pump_pos = Point{-32768, -32768};
  int err = CursorInit();
  if (err) return err;
  // The exit hook is registered once, however often the toolkit is started.
  if (!exit_registered) {
    exit_registered = true;
    std::atexit(shutdown_at_exit);
  }
  return ERR_NONE;
}

void uiShutdown() {
  CursorShutdown();
  MouseShutdown();
  kb_shutdown();
  MemFree(ring);
  ring = nullptr;
  // With the sizes at zero and no ring, the queue reads as empty, and a later uiQueueEvent
  // allocates a new one.
  ring_size = ring_head = ring_tail = 0;
}

// The new handler becomes the head of a list linked by array index, so the latest one installed is
// asked first. The id handed back is its array slot, which uiRemoveHandler and uiSetHandlerMask
// expect.
int uiInstallHandler(Region* reg, uint32_t mask, uiHandlerFunc func, void* data, int* id) {
  if (!reg || !func || !mask) return ERR_NOTSTARTED;
  uiHandlerSet* s = make_handler_set(reg);
  if (!s) return ERR_NOMEM;
  int i;
  int err = array_newelem(&s->handlers, &i);
  if (err) return err;
  *static_cast<uiHandler*>(array_elem(&s->handlers, i)) = uiHandler{mask, func, data, s->newest};
  s->newest = i;
  // Types the handler wants are unblocked, since deliver_to_region would otherwise absorb them
  // before the handler is asked.
  s->block_mask &= ~mask;
  if (id) *id = i;
  return ERR_NONE;
}

int uiRemoveHandler(Region* reg, int id) {
  if (!reg) return ERR_NOTSTARTED;
  uiHandlerSet* s = reg->handlers;
  if (!s || id < 0) return ERR_BADARG;
  // at points to the link that leads to the current record, so the newest handler and one further
  // down are unlinked the same way.
  for (int* at = &s->newest; *at >= 0;) {
    uiHandler* h = static_cast<uiHandler*>(array_elem(&s->handlers, *at));
    if (*at == id) {
      *at = h->next;
      h->func = nullptr;
      h->type_mask = 0;
      array_dropelem(&s->handlers, id);
      return ERR_NONE;
    }
    at = &h->next;
  }
  return ERR_NOTFOUND;
}

// Changes what the handler accepts but not the region's block mask; a type blocked there stays
// blocked.
int uiSetHandlerMask(Region* reg, int id, uint32_t mask) {
  if (!reg) return ERR_NOTSTARTED;
  uiHandlerSet* s = reg->handlers;
  if (!s || !array_in_use(&s->handlers, id)) return ERR_BADARG;
  static_cast<uiHandler*>(array_elem(&s->handlers, id))->type_mask = mask;
  return ERR_NONE;
}

uint32_t uiGetBlockMask(Region* reg) {
  if (!reg) return 0;
  return reg->handlers ? reg->handlers->block_mask : uiDefaultBlockMask;
}

// Replaces the whole mask, making a handler set if the region has none. Installing a handler
// afterwards clears that handler's types again.
int uiSetBlockMask(Region* reg, uint32_t mask) {
  if (!reg) return ERR_NOTSTARTED;
  uiHandlerSet* s = make_handler_set(reg);
  if (!s) return ERR_NOMEM;
  s->block_mask = mask;
  return ERR_NONE;
}

bool uiRegionBlocks(Region* reg, uint32_t type) { return (uiGetBlockMask(reg) & type) != 0; }

void uiFreeHandlers(Region* reg) {
  if (!reg || !reg->handlers) return;
  // The array goes first, since it lives inside the set freed next.
  array_destroy(&reg->handlers->handlers);
  MemFree(reg->handlers);
  reg->handlers = nullptr;
}

// Each call adds an entry of its own, even for a region already in the chain, and the newest entry
// is offered events first.
int uiSlabFocusAdd(uiSlab* slab, Region* reg, uint32_t mask) {
  if (!slab || !reg) return ERR_NOTSTARTED;
  if (!mask) return ERR_NOTFOUND;
  int i;
  int err = array_newelem(&slab->focus.entries, &i);
  if (err) return err;
  *static_cast<uiFocusEntry*>(array_elem(&slab->focus.entries, i)) =
      uiFocusEntry{reg, mask, slab->focus.newest};
  slab->focus.newest = i;
  return ERR_NONE;
}

int uiFocusAdd(Region* reg, uint32_t mask) { return uiSlabFocusAdd(uiCurrentSlab, reg, mask); }

// Takes the mask bits from the region's entries, newest first, and drops an entry left with none.
// It stops once each wanted bit has been found, so older entries keep theirs. With a newest entry
// of 0x0C and an older one of 0x04, removing 0x04 leaves 0x08 and 0x04.
int uiSlabFocusRemove(uiSlab* slab, Region* reg, uint32_t mask) {
  if (!slab || !reg) return ERR_NOTSTARTED;
  bool any = false;
  uint32_t found = 0;
  for (int* at = &slab->focus.newest; *at >= 0;) {
    int i = *at;
    uiFocusEntry* e = static_cast<uiFocusEntry*>(array_elem(&slab->focus.entries, i));
    if (e->reg != reg) {
      at = &e->next;
      continue;
    }
    any = true;
    found |= e->type_mask & mask;
    e->type_mask &= ~mask;
    if (e->type_mask == 0) {
      *at = e->next;
      array_dropelem(&slab->focus.entries, i);
    } else {
      at = &e->next;
    }
    if ((found & mask) == mask) break;
  }
  // Success means the region had an entry, even if that entry held none of the wanted bits.
  return any ? ERR_NONE : ERR_NOTFOUND;
}

int uiFocusRemove(Region* reg, uint32_t mask) {
  return uiSlabFocusRemove(uiCurrentSlab, reg, mask);
}

// Unlike uiSlabFocusRemove this ignores masks and walks the whole chain, so no entry of the region
// is left.
void uiFocusForgetRegion(Region* reg) {
  uiSlab* slab = uiCurrentSlab;
  if (!slab || !slab->focus.entries.elems) return;
  for (int* at = &slab->focus.newest; *at >= 0;) {
    int i = *at;
    uiFocusEntry* e = static_cast<uiFocusEntry*>(array_elem(&slab->focus.entries, i));
    if (e->reg == reg) {
      *at = e->next;
      array_dropelem(&slab->focus.entries, i);
    } else {
      at = &e->next;
    }
  }
}

// Offers the event to the focus entries, newest first, until a region takes it. False means nobody
// did, which tells the callers to cook a raw key.
bool uiDispatchEvent(uiEvent* ev) {
  if (!(ev->type & uiDispatchMask)) return false;
  uiSlab* slab = uiCurrentSlab;
  if (!slab) return false;
  // By index, and the slab read again: a handler may add focus entries
  // (moving them) or switch slabs.
  for (int i = slab->focus.newest; i >= 0;) {
    uiFocusEntry e = *static_cast<uiFocusEntry*>(array_elem(&slab->focus.entries, i));
    if ((e.type_mask & ev->type) && e.reg && uiDispatchToRegion(ev, e.reg)) return true;
    // The remaining indices belong to the old slab's chain. The event counts as not taken, so a
    // raw key can still reach the new slab in cooked form.
    if (uiCurrentSlab != slab) return false;
    i = e.next;
  }
  return false;
}

bool uiDispatchToRegion(uiEvent* ev, Region* reg) {
  if (!reg) return false;
  short x = ev->x, y = ev->y;
  ui_mouse_do_conversion(&x, &y, true);
  Point ul = reg->r->ul();
  // Moves the point into the parent's coordinates, in which reg->r is given. With abs_x 100 and a
  // left edge of 20, an event at 110 becomes 30, which is 10 inside the region.
  Point in_parent{short(x - reg->abs_x + ul.x), short(y - reg->abs_y + ul.y)};
  if (RectTestPt(reg->r, in_parent)) return uiDeliverToSubtree(reg, in_parent, ev) == 0;
  // With the pointer outside, the region's handlers are still asked, which lets a focused region
  // get keys wherever the pointer is. Children, block mask and hidden state play no part on this
  // path.
  return call_handlers(reg, ev) == 0;
}

// pos is in the coordinates of reg's parent. handlers_first decides whether the region's own
// handlers run before or after its children; an event that is taken or absorbed on the way stops
// there.
int uiDeliverToSubtree(Region* reg, Point pos, uiEvent* ev) {
  // Hidden is answered apart from not taken, so the caller goes on to a sibling at the same point.
  if (reg->status & REG_HIDDEN) return 3;
  int a;
  if (reg->handlers_first) {
    a = deliver_to_region(reg, ev);
    if (a != 1 && a != 3) return a;
  }
  Point ul = reg->r->ul();
  Point local{short(pos.x - ul.x), short(pos.y - ul.y)};
  for (Region* c = reg->sub_region; c; c = c->next_region) {
    if (!RectTestPt(c->r, local)) continue;
    a = uiDeliverToSubtree(c, local, ev);
    if (a == 3) continue;
    if (a != 1) return a;
    // The first visible child under the point is the only one asked. When it declines, the event
    // falls back to this region, not to the siblings behind.
    break;
  }
  if (!reg->handlers_first) {
    a = deliver_to_region(reg, ev);
    if (a != 1 && a != 3) return a;
  }
  return 1;
}

int uiQueueEvent(const uiEvent* ev) {
  if (!ev) return ERR_NOTSTARTED;
  const uiEvent copy = *ev;  // it may lie in the ring that grows now
  // A full ring grows instead of dropping events; the slot is computed afterwards with the new
  // size and tail.
  if (!ring || (ring_tail + 1) % ring_size == ring_head) {
    int err = ring_grow();
    if (err) return err;
  }
  ring[ring_tail] = copy;
  ring_tail = (ring_tail + 1) % ring_size;
  return ERR_NONE;
}

// The pointer leads into the ring and holds until something is queued, so copy the event before
// running code that may queue.
bool uiPopEvent(uiEvent** ev) {
  if (!ring || ring_head == ring_tail) return false;
  *ev = &ring[ring_head];
  ring_head = (ring_head + 1) % ring_size;
  return true;
}

int uiQueuedEvents() {
  if (!ring) return 0;
  // Adding the size keeps the difference from going negative after a wrap: with size 32, head 30
  // and tail 2 it gives 4.
  return (ring_tail - ring_head + ring_size) % ring_size;
}

int uiEventRingSize() { return ring_size; }

// First moves waiting input of the same device into the ring, so that older keys or mouse events
// come out before this one. Other types are queued directly.
int uiQueueEventInOrder(const uiEvent* ev) {
  if (!ev) return ERR_NOTSTARTED;
  if (ev->type & (UI_EVENT_KBD_RAW | UI_EVENT_KBD_COOKED | UI_EVENT_KBD_POLL)) {
    // Keys carry no position of their own, so they all get the pointer's present one.
    short x, y;
    ui_mouse_get_xy(&x, &y);
    for (int n = 0; n < PUMP_KEYS; n++) {
      kbs_event ke = KbQueuePop();
      if (ke.code == KBC_NONE) break;
      uiEvent k = uiMakeRawKeyEvent(Point{x, y}, ke.code, ke.down != 0);
      uiQueueEvent(&k);
    }
  } else if (ev->type & (UI_EVENT_MOUSE | UI_EVENT_MOUSE_MOVE)) {
    _qzMouseEvent me;
    for (int n = 0; n < PUMP_MICE && MouseNextEvent(&me) == MOUSE_OK; n++) {
      uiEvent m = mouse_to_ui(me);
      uiQueueEvent(&m);
    }
  }
  return uiQueueEvent(ev);
}

void uiFlushEvents() {
  // Through the cooker, so that modifiers released meanwhile are seen.
  for (int n = 0; n < PUMP_KEYS; n++) {
    kbs_event ke = KbQueuePop();
    if (ke.code == KBC_NONE) break;
    uint16_t cooked;
    uint8_t is_char;
    kb_cook_real(ke, &cooked, &is_char, 0);
  }
  MouseFlushEvents();
  ring_head = ring_tail = 0;
  clear_clicks();
}

bool uiCheckInput() { return uiCheckInputWith(nullptr); }

// Empties the key queue without dispatching, hands each cooked character to the routine, and
// answers true if one came from a key going down. Input read here does not reach the handlers.
bool uiCheckInputWith(void (*routine)(uint16_t cooked)) {
  bool pressed = false;
  for (int n = 0; n < PUMP_KEYS; n++) {
    kbs_event ke = KbQueuePop();
    if (ke.code == KBC_NONE) break;
    uint16_t cooked = 0;
    uint8_t is_char = 0;
    kb_cook_real(ke, &cooked, &is_char, 0);
    if (!is_char) continue;
    if (routine) routine(cooked);
    if (ke.down) pressed = true;
  }
  if (pressed) return true;
  _qzMouseEvent me;
  // At most one mouse event is consumed, and it settles the answer; the joystick is asked only
  // when the mouse gives none.
  if (MouseNextEvent(&me) == MOUSE_OK)
    return (me.type & (MOUSE_LDOWN | MOUSE_RDOWN | MOUSE_CDOWN)) != 0;
  return joy_buttons && joy_buttons() != 0;
}

void uiMakeMotionEvent(uiEvent* ev) {
  short x, y;
  ui_mouse_get_xy(&x, &y);
  *ev = uiMakeMouseEvent(Point{x, y}, UI_EVENT_MOUSE_MOVE, MOUSE_MOTION, MouseGetTime(),
                         uint8_t(mouse_buttons_held() | joy_now_buttons));
  cur_pos = Point{x, y};
}

void uiSendMotionEvent() {
  uiEvent ev;
  uiMakeMotionEvent(&ev);
  uiDispatchEvent(&ev);
}

// With polling on, the mouse layer stops queueing motion and the pump sends one move event per
// frame instead.
void uiSetMotionPolling(bool on) {
  motion_polling = on;
  uint8_t f = MouseGetFlags();
  MouseSetFlags(on ? uint8_t(f & ~MOUSE_FLAG_QUEUE_MOTION) : uint8_t(f | MOUSE_FLAG_QUEUE_MOTION));
}

void uiSetHeldKeys(const uint8_t* list) { held_keys = list; }

void uiArmHeldKeys() {
  if (!held_keys) return;
  for (const uint8_t* k = held_keys; *k != 0xFF; k++) KbSetKeyMode(*k, 1, nullptr);
}

// Settles clicks that can no longer become doubles. Too long a hold or too far a move delivers the
// held-back press and then its release; once the release has aged past uiDoubleClickTime, a single
// click follows and the button is idle again.
void uiClickTimeouts(uint32_t time, Point pos) {
  for (int i = 0; i < CLICK_BUTTONS; i++) {
    if (!(uiClickButtons & (1u << i))) continue;
    ClickState& c = clicks[i];
    if (!c.press.valid) continue;
    int dx = std::abs(pos.x - c.press.ev.x);
    int dy = std::abs(pos.y - c.press.ev.y);
    // Each axis is tested by itself: at the default of 5, a shift of 5 pixels still counts as in
    // place and 6 does not.
    bool moved = dx > uiDoubleClickDistance || dy > uiDoubleClickDistance;
    // Unsigned subtraction, so the age comes out right even when the clock has wrapped between the
    // two times.
    if (moved || time - c.press.ev.time() >= uiClickHoldTime) {
      if (!c.press.delivered) {
        // Marked before the dispatch, so a handler that leads back here does not send the press
        // again.
        c.press.delivered = true;
        uiEvent e = c.press.ev;
        uiDispatchEvent(&e);
      }
      if (c.release.valid && !c.release.delivered) {
        c.release.delivered = true;
        uiEvent e = c.release.ev;
        uiDispatchEvent(&e);
      }
    }
    if (c.release.valid && (moved || time - c.release.ev.time() >= uiDoubleClickTime)) {
      uiEvent single = c.release.ev;
      // Cleared after the release is copied and before the single click goes out, so handlers find
      // the button idle. The copy keeps the release's place, time and buttons.
      c = ClickState{};
      single.type = UI_EVENT_MOUSE;
      single.set16(0, uint16_t(UI_MOUSE_SINGLE << i));
      uiDispatchEvent(&single);
    }
  }
}

// Decides for each button whether the event goes out now or waits. With double clicks on, a first
// press and its release are stored; a second press that comes in time goes out as a double click.
void uiFilterClicks(uiEvent* ev) {
  // Runs first, with the event's own time and place, so a click that has expired is settled before
  // this event could be paired with it.
  uiClickTimeouts(ev->time(), ev_pos(ev));
  uint16_t action = ev->action();
  bool held_back = false;
  for (int i = 0; i < CLICK_BUTTONS; i++) {
    ClickState& c = clicks[i];
    if (!(uiClickButtons & (1u << i))) {
      // Without double clicks there is nothing to wait for, so the release itself carries the
      // single click: 0x04 becomes 0x404 for button 0.
      if (action & release_bit(i)) action |= uint16_t(UI_MOUSE_SINGLE << i);
      continue;
    }
    if (uses_alt_double() && (action & press_bit(i))) {
      // Makes a double click of one press while a key tested by uses_alt_double is held. The press
      // bit stays, so button 0 gives 0x82.
      action |= uint16_t(UI_MOUSE_DOUBLE << i);
    } else if (c.press.valid) {
      if (action & press_bit(i)) {
        // The double bit replaces the press bit, 0x02 becoming 0x80 for button 0. Clearing the
        // state discards the stored first click, and the release that follows passes through plain
        // because no press is pending.
        action = uint16_t((action & ~press_bit(i)) | (UI_MOUSE_DOUBLE << i));
        c = ClickState{};
      } else if (action & release_bit(i)) {
        // The action is written back first, so the stored copy includes changes made for lower
        // buttons.
        ev->set16(0, action);
        c.release = PendingClick{true, false, *ev};
        held_back = true;
      }
    } else if (action & press_bit(i)) {
      ev->set16(0, action);
      c.press = PendingClick{true, false, *ev};
      held_back = true;
    }
  }
  ev->set16(0, action);
  if (!held_back) uiDispatchEvent(ev);
}

// Turns the axes into pointer velocity and changes of the first two buttons into mouse button
// events, which pass the click filter like real ones.
void uiJoystickMouse() {
  int8_t axes[4] = {0, 0, 0, 0};
  uint8_t buttons = joy_buttons ? joy_buttons() : 0;
  if (joy_read) joy_read(axes);
  joy_now_buttons = buttons;
  int32_t d[2];
  for (int a = 0; a < 2; a++) {
    int v = axes[a];
    int mag = v < 0 ? -v : v;
    // Squares the deflection but keeps its sign, so small tilts move finely and large ones fast.
    // At gain 128, -20 gives -20 * 20 * 128 / 16 = -3200, while 10 lies inside the default dead
    // zone of 16 and gives 0.
    d[a] = mag < uiJoystickDeadZone[a] ? 0 : v * mag * uiJoystickGain[a] / 16;
  }
  MouseAddVelocity(d[0], d[1]);
  if (buttons == joy_last_buttons) return;
  uint16_t action = 0;
  for (int i = 0; i < 2; i++) {
    uint8_t bit = uint8_t(1u << i);
    // The exclusive or picks the buttons that changed; the new state tells a press from a release.
    // Both can share one event.
    if ((buttons ^ joy_last_buttons) & bit) action |= (buttons & bit) ? press_bit(i) : release_bit(i);
  }
  joy_last_buttons = buttons;
  short x, y;
  ui_mouse_get_xy(&x, &y);
  uiEvent ev = uiMakeMouseEvent(Point{x, y}, UI_EVENT_MOUSE, action, MouseGetTime(),
                                uint8_t(mouse_buttons_held() | buttons));
  uiFilterClicks(&ev);
}

int uiPumpEvents() {
  // uiJoystickMouse adds to the velocity, so it has to start from zero each frame or the speed
  // would build up.
  MouseSetVelocity(0, 0);
  if (uiJoystickMouseOn) uiJoystickMouse();

  // Only what was queued before the pump began: handlers that queue again
  // are seen next frame. Each event is copied out before it is dispatched,
  // since queueing may move the ring.
  for (int n = uiQueuedEvents(); n > 0; n--) {
    uiEvent* at;
    if (!uiPopEvent(&at)) break;
    uiEvent ev = *at;
    if (ev.type == UI_EVENT_MOUSE) {
      uiFilterClicks(&ev);
    } else if (!uiDispatchEvent(&ev) && ev.type == UI_EVENT_KBD_RAW) {
      int err = cook_and_dispatch(&ev);
      // A cooking error ends the pump at once and leaves the rest of the frame's work undone.
      if (err) return err;
    }
  }

  short x, y;
  ui_mouse_get_xy(&x, &y);
  cur_pos = Point{x, y};

  int keys = 0, mice = 0;
  // Takes one key and one mouse event per round, so neither device has to wait for the other to
  // run dry. It ends when a round yields nothing or both limits are reached.
  for (bool more = true; more;) {
    more = false;
    if (keys < PUMP_KEYS) {
      kbs_event ke = KbQueuePop();
      if (ke.code != KBC_NONE) {
        keys++;
        more = true;
        int err = dispatch_key(ke, cur_pos);
        if (err) return err;
      }
    }
    _qzMouseEvent me;
    if (mice < PUMP_MICE && MouseNextEvent(&me) == MOUSE_OK) {
      mice++;
      more = true;
      // Motion still in the queue is dropped, as a single move event with the current position
      // follows the loop.
      if (motion_polling && me.type == MOUSE_MOTION) continue;
      uiEvent ev = mouse_to_ui(me);
      // Updated before the dispatch, so keys taken in later rounds carry the place the mouse had
      // reached.
      cur_pos = Point{me.x, me.y};
      uiFilterClicks(&ev);
    }
  }

  if (motion_polling) uiSendMotionEvent();

  if (held_keys && (uiDispatchMask & UI_EVENT_KBD_POLL)) {
    for (const uint8_t* k = held_keys; *k != 0xFF; k++)
      if (KbKeyHeld(*k)) {
        uiEvent ev{};
        ev.x = cur_pos.x;
        ev.y = cur_pos.y;
        ev.type = UI_EVENT_KBD_POLL;
        ev.set16(0, *k);
        uiDispatchEvent(&ev);
      }
  }

  // Runs each frame even without input; otherwise a held-back press or release would wait for the
  // next mouse event.
  uiClickTimeouts(MouseGetTime(), cur_pos);

  // The cursor is moved once per pump, after all events, and only if the position differs from
  // that of the last pump.
  if (cur_pos.x != last_pump_pos.x || cur_pos.y != last_pump_pos.y) {
    CursorMoveTo(cur_pos);
    last_pump_pos = cur_pos;
  }
  return ERR_NONE;
}
