// UI events: the records the toolkit makes of keyboard, mouse and joystick
// input, the per-region handlers and per-slab focus chains that take them,
// and the per-frame pump.
#pragma once

#include <cstdint>

#include "array.h"
#include "qzbytes.h"
#include "rect.h"
#include "region.h"

inline constexpr uint32_t UI_EVENT_KBD_RAW = 0x01;
inline constexpr uint32_t UI_EVENT_KBD_COOKED = 0x02;
inline constexpr uint32_t UI_EVENT_MOUSE = 0x04;
inline constexpr uint32_t UI_EVENT_MOUSE_MOVE = 0x08;
inline constexpr uint32_t UI_EVENT_KBD_POLL = 0x20;  // key held

// Mouse action bits beyond those of the mouse layer.
inline constexpr uint16_t UI_MOUSE_DOUBLE = 0x80;   // << button
inline constexpr uint16_t UI_MOUSE_SINGLE = 0x400;  // << button

// The payload is 8 bytes laid out by type (little-endian):
//   raw key:  u16 scan code, u8 down
//   cooked:   u16 cooked code
//   mouse:    u16 action, u32 time stamp, u8 buttons
//   held key: u16 scan code
struct uiEvent {
  short x, y;
  uint32_t type;
  uint8_t payload[8];

  uint16_t get16(int at) const { return GetLE16(payload + at); }
  uint32_t get32(int at) const { return GetLE32(payload + at); }
  void set16(int at, uint16_t v) { PutLE16(payload + at, v); }
  void set32(int at, uint32_t v) { PutLE32(payload + at, v); }

  uint16_t scan() const { return get16(0); }
  bool down() const { return payload[2] != 0; }
  uint16_t cooked() const { return get16(0); }
  uint16_t action() const { return get16(0); }
  uint32_t time() const { return get32(2); }
  uint8_t buttons() const { return payload[6]; }
};
static_assert(sizeof(uiEvent) == 16, "uiEvent is 16 bytes");
// The game's name for the record.
typedef uiEvent _ui_event;

uiEvent uiMakeRawKeyEvent(Point pos, uint16_t scan, bool down);
uiEvent uiMakeCookedEvent(Point pos, uint16_t code);
uiEvent uiMakeMouseEvent(Point pos, uint32_t type, uint16_t action, uint32_t time,
                         uint8_t buttons);

// True when the handler took the event.
typedef bool (*uiHandlerFunc)(uiEvent* ev, Region* reg, void* data);

struct uiHandler {
  uint32_t type_mask;
  uiHandlerFunc func;
  void* data;
  int next;  // older handler, -1 ends
};
struct uiHandlerSet {
  Array handlers;
  int newest;
  uint32_t block_mask;
};

// Settings the program writes directly.
extern uint32_t uiDispatchMask;
extern uint32_t uiClickButtons;  // bit i: button i has double clicks
extern uint32_t uiClickHoldTime;
extern uint32_t uiDoubleClickTime;
extern int uiDoubleClickDistance;
extern int uiAltClickDouble;
extern int uiJoystickMouseOn;
extern int uiJoystickGain[2];
extern int uiJoystickDeadZone[2];
extern uint32_t uiDefaultBlockMask;

// The joystick as the pointer sees it: calibrated axes as signed bytes and
// the button byte. Whoever starts the joystick installs them; without them
// the joystick is at rest with no button held.
typedef void (*uiJoyReadFunc)(int8_t axes[4]);
typedef uint8_t (*uiJoyButtonsFunc)();
void uiSetJoystickReader(uiJoyReadFunc axes, uiJoyButtonsFunc buttons);

// Position conversions between the mouse layer and the UI; none is set in
// this program. Direction 1 device to UI, 0 UI to device.
typedef void (*uiMouseConvertFunc)(short* x, short* y, bool to_ui);
extern uiMouseConvertFunc ui_mouse_convert;
extern uiMouseConvertFunc ui_mouse_convert_round;
void ui_mouse_do_conversion(short* x, short* y, bool to_ui);
int ui_mouse_get_xy(short* x, short* y);
int ui_mouse_put_xy(short x, short y);
int ui_mouse_constrain_xy(short l, short t, short r, short b);

int uiInit(uiSlab* slab);
void uiShutdown();
int uiPumpEvents();

int uiInstallHandler(Region* reg, uint32_t mask, uiHandlerFunc func, void* data, int* id);
int uiRemoveHandler(Region* reg, int id);
int uiSetHandlerMask(Region* reg, int id, uint32_t mask);
uint32_t uiGetBlockMask(Region* reg);
int uiSetBlockMask(Region* reg, uint32_t mask);
bool uiRegionBlocks(Region* reg, uint32_t type);
// Frees a region's handler set (RegionDestroy calls it).
void uiFreeHandlers(Region* reg);

int uiSlabFocusAdd(uiSlab* slab, Region* reg, uint32_t mask);
int uiFocusAdd(Region* reg, uint32_t mask);
int uiSlabFocusRemove(uiSlab* slab, Region* reg, uint32_t mask);
int uiFocusRemove(Region* reg, uint32_t mask);
// Drops every focus entry of a region from the current slab (a destroyed
// region must not be dispatched to).
void uiFocusForgetRegion(Region* reg);

bool uiDispatchEvent(uiEvent* ev);
bool uiDispatchToRegion(uiEvent* ev, Region* reg);
// 0 taken, 1 not taken, 2 absorbed by a block mask, 3 hidden.
int uiDeliverToSubtree(Region* reg, Point pos, uiEvent* ev);

int uiQueueEvent(const uiEvent* ev);
bool uiPopEvent(uiEvent** ev);
int uiQueueEventInOrder(const uiEvent* ev);
int uiQueuedEvents();
int uiEventRingSize();
void uiFlushEvents();

bool uiCheckInput();
bool uiCheckInputWith(void (*routine)(uint16_t cooked));

void uiMakeMotionEvent(uiEvent* ev);
void uiSendMotionEvent();
void uiSetMotionPolling(bool on);

// Scan codes ended by 0xFF; the list must stay alive.
void uiSetHeldKeys(const uint8_t* list);
void uiArmHeldKeys();

// The click filter on its own (the pump feeds it).
void uiFilterClicks(uiEvent* ev);
void uiClickTimeouts(uint32_t time, Point pos);
void uiJoystickMouse();
