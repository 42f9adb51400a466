// The controls of the 2D screens: push buttons, toggles, button lists and
// text fields, each on a region of the UI toolkit.  They draw through the
// installed style and drawing context and turn mouse and key events into
// gadget events (type UI_EVENT_GADGET) dispatched to their own region,
// where the screen's handler takes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grs.h"
#include "rect.h"
#include "ui.h"

// ---------------------------------------------------------------------------
// Drawing context and style

// The screen's drawing hooks (the panel system's repaints its background).
struct _GUIcontext {
  void (*setup)(const Rect* r);  // before a gadget draws; r absolute
  void (*clear)(const Rect* r);  // repaint what lies under the gadget
  void (*done)(_GUIcontext* ctx);
};
extern _GUIcontext* TheGUIcontext;  // null: no hooks

struct GUIstyle {
  int32_t text_color;        // text displays, solid displays without a colour, field text
  int32_t bg_color;          // behind a text display
  int32_t hilite_text_color; // highlighted text and solid displays; the field's cursor
  int32_t color4, color5;    // not read by the gadgets
  int32_t frame_color;       // outline around a button
  int32_t hilite_color;      // the exclusive-or highlight
  grs_font* font;            // text displays and fields; the screen sets it
  int32_t last;
};
extern GUIstyle lesson_gui_style;
extern GUIstyle log_gui_style;
extern GUIstyle* TheGUIstyle;

// ---------------------------------------------------------------------------
// Frames: the 28-byte header of a compound bitmap item, decoded

inline constexpr size_t FRAMEDESC_HEADER = 28;

struct FrameDesc {
  grs_bitmap bm;        // bits point at the pixels behind the header
  Point anchor;
  uint32_t pal_offset;  // the item's palette record, from its start (0 none)
};

// Reads the header of the item of size bytes at item; the pixels stay where
// they are and nothing is written into the item.  False when the header or
// the pixels it describes do not fit, or the bitmap type is not one a frame
// can have.
bool FrameDescDecode(FrameDesc* fd, const uint8_t* item, size_t size);

// ---------------------------------------------------------------------------
// Button looks

struct _ButtonGadg;
struct ButtonDisplay;
typedef void (*ButtonCustomDraw)(_ButtonGadg* g, const Rect* r, const ButtonDisplay* d);

enum : uint8_t {
  BD_BITMAP = 0,
  BD_TEXT = 1,
  BD_SOLID = 2,
  BD_CUSTOM = 3,
  BD_FRAME = 4,
  BD_NOTHING = 5,  // only the context's clear
  BD_NONE = 255,   // the gadget paints nothing; the region underneath shows
};

// Kind flags.
inline constexpr uint8_t BD_BITMAP_PAIR = 0x01;  // first value: {normal, highlighted}
inline constexpr uint8_t BD_FRAME_ORIGIN = 0x01;  // normal frame at the canvas origin
inline constexpr uint8_t BD_FRAME_ORIGIN_HI = 0x02;

// Flags.
inline constexpr uint16_t BD_XOR_HILITE = 0x0001;
inline constexpr uint16_t BD_OUTLINE = 0x0002;
inline constexpr uint16_t BD_KEEP_BG = 0x0004;
inline constexpr uint16_t BD_HPLACE = 0x3000;
inline constexpr uint16_t BD_LEFT = 0x1000;
inline constexpr uint16_t BD_RIGHT = 0x2000;
inline constexpr uint16_t BD_VPLACE = 0xC000;
inline constexpr uint16_t BD_TOP = 0x4000;
inline constexpr uint16_t BD_BOTTOM = 0x8000;

struct ButtonDisplay {
  uint8_t kind;  // BD_*
  uint8_t kind_flags;
  union {
    grs_bitmap* bitmap;  // bitmap (or the first of the pair)
    const char* text;
    int32_t color;       // solid: normal colour, 0 the style's
    ButtonCustomDraw custom;
    const FrameDesc* frame;
  } first;
  union {
    const FrameDesc* frame;  // frame: highlighted, null the normal one
    grs_font* font;          // text: null the style's
    Point anchor;            // bitmap
    int32_t color;           // solid: highlighted colour, 0 the style's
  } second;
  uint16_t flags;
};

// Draws a look in the rectangle (absolute) of the current canvas, placed by
// its flags, highlighted as the gadget is.
void buttondisplay_draw(_ButtonGadg* g, const ButtonDisplay* d, const Rect* r);

// ---------------------------------------------------------------------------
// Gadget events: the cause's position, type UI_EVENT_GADGET, then kind
// (16-bit), action (16-bit: the mouse action bits, 0 for a field) and value
// (32-bit: the toggle's value, the list's button, the field's key code).

inline constexpr uint32_t UI_EVENT_GADGET = 0x80000000u;
enum : uint16_t { GADG_BUTTON = 0, GADG_TOGGLE = 1, GADG_LIST = 2, GADG_TEXT = 3 };

inline uint16_t gadg_kind(const uiEvent* ev) { return ev->get16(0); }
inline uint16_t gadg_action(const uiEvent* ev) { return ev->get16(2); }
inline int32_t gadg_value(const uiEvent* ev) { return int32_t(ev->get32(4)); }
// Makes ev a gadget event; its value word is left as it was.
inline void gadg_set(uiEvent* ev, uint16_t kind, uint16_t action) {
  ev->type = UI_EVENT_GADGET;
  ev->set16(0, kind);
  ev->set16(2, action);
}
inline void gadg_set_value(uiEvent* ev, int32_t value) { ev->set32(4, uint32_t(value)); }

// ---------------------------------------------------------------------------
// Buttons, toggles and lists

struct _ButtonGadg : Region {
  ButtonDisplay display;
  uint8_t highlighted;
  uint16_t state;   // held press bits and pending click bits (0x400 << button)
  uint8_t focused;  // holds the mouse-motion focus while a press is held
};

// A button stepping through a value and one look per value.
struct _ButtonToggle : _ButtonGadg {
  int32_t* value;
  ButtonDisplay* displays;
  int32_t count;
};

// Many buttons sharing one region; display is the look being drawn.
struct _ButtonList : _ButtonGadg {
  ButtonDisplay* displays;
  Rect* rects;  // in the parent's space
  int32_t count;
  int32_t current;  // -1 none yet
};

// The caller's arrays stay the caller's and live as long as the gadget.
// The Inits answer the toolkit's status (0 ok); a gadget whose Init failed
// may still be destroyed.
int16_t ButtonGadgInit(Region* parent, _ButtonGadg* g, const Rect* r, int z, const ButtonDisplay* d);
void ButtonGadgDestroy(_ButtonGadg* g);
int16_t ButtonToggleInit(_ButtonToggle* g, int count, int32_t* value, ButtonDisplay* displays);
void ButtonToggleDestroy(_ButtonToggle* g);
int16_t ButtonListInit(Region* parent, _ButtonList* g, int z, int count, Rect* rects,
                       ButtonDisplay* displays);
void ButtonListDestroy(_ButtonList* g);

bool buttongadg_expose_func(Region* reg, Rect* r);
bool buttongadg_mouse_handler(uiEvent* ev, Region* reg, void* data);
// The press logic of buttons and lists against a rectangle of the parent's
// space; answers whether the pointer was inside.
bool buttongadg_process_mouse(_ButtonGadg* g, const Rect* r, uiEvent* ev);
bool toggle_event_handler(uiEvent* ev, Region* reg, void* data);
bool buttonlist_mouse_handler(uiEvent* ev, Region* reg, void* data);
bool buttonlist_expose_func(Region* reg, Rect* r);

// ---------------------------------------------------------------------------
// Text fields

inline constexpr uint8_t TG_ACTIVE = 0x01;     // keys taken, cursor drawn; the owner sets it
inline constexpr uint8_t TG_OVERWRITE = 0x02;

struct _TextGadg : Region {
  uint8_t flags;  // TG_*
  uint8_t spare;
  int32_t option;    // kept for the owner
  char* text;        // the caller's buffer, NUL-terminated
  int32_t capacity;  // its size
  int32_t cursor;
  int32_t length;
  int32_t repeat;    // times the next key is applied
  uint8_t full;      // no room for another character (found when drawn)
};

int16_t TextGadgInit(Region* parent, _TextGadg* g, const Rect* r, int z, char* text, int capacity,
                     int32_t option);
void TextGadgDestroy(_TextGadg* g);
bool textgadg_expose_func(Region* reg, Rect* r);
bool textgadg_process_keybd(uiEvent* ev, Region* reg, void* data);
// Applies an editing key (cooked code without the down bit) repeat times;
// answers whether the first application did something.
bool _texttool_take_inp(_TextGadg* g, uint16_t key);
