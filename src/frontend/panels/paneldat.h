// Panels built from data: a page of base id B has its background (B), its
// button pictures (B + 1), their highlighted pictures (B + 2), the
// buttons' rectangles (B + 3), a screen of its own (B + 4, optional) and a
// table of one 4-byte action per button (B + 5). An action goes back to
// the front end with a code, turns to another page, selects something,
// redraws the buttons or calls a special routine; the screens that need a
// routine or a selection of their own fill the tables below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fbocode.h"
#include "gadgets.h"
#include "panel.h"
#include "res.h"

// Resources of a page, from its base id.
enum : Id {
  PANEL_PICTURES = 1,
  PANEL_HILITES = 2,
  PANEL_RECTS = 3,
  PANEL_SCREEN = 4,
  PANEL_ACTIONS = 5,
};
inline constexpr size_t PANEL_ACTION_SIZE = 4;

// Action kinds (byte 0); bytes 1..3 as each says.
enum : uint8_t {
  PANEL_ACT_BACK = 0,      // an fbocode: back to the front end with it
  PANEL_ACT_PAGE = 1,      // bytes 1-2: the page's base id, little-endian
  PANEL_ACT_SELECT = 2,    // an fbocode: chosen (flags get bit 1)
  PANEL_ACT_REDRAW = 3,    // the button list is drawn again
  PANEL_ACT_HACK = 0xFF,   // byte 1: the special routine's index
};

// Mouse action bits that act: a left press, a double press or a click;
// a selection wants the double press or the click, and the double press
// confirms it.
inline constexpr uint16_t PANEL_ACTING_BITS = 0x482;
inline constexpr uint16_t PANEL_SELECTING_BITS = 0x480;
inline constexpr uint16_t PANEL_CONFIRMING_BIT = 0x80;
// An fbocode's flag: chosen at a station or by a panel.
inline constexpr uint8_t PANEL_CHOSEN = 0x02;

// What a selection does before the panel is left with its code, by the
// code's kind; an empty entry leaves at once. Not confirmed, the panel
// stays (the function has opened something).
typedef void (*select_func_t)(_panel2mode* d, fbocode code, bool confirmed);
inline constexpr int PANEL_SELECT_FUNCS = 4;
extern select_func_t select_funcs[PANEL_SELECT_FUNCS];
// The special routines (action kind 0xFF), called only when present.
typedef void (*hack_func_t)(_panel2mode* d, const uint8_t* action, uint16_t bits);
inline constexpr int PANEL_HACK_FUNCS = 4;
extern hack_func_t hack_funcs[PANEL_HACK_FUNCS];

// The front end's loop mode, set by the front end; the back action unwinds
// to it, and while it is null (or not running) the run ends with the code.
// Where a panel has taken the front end's place on the stack (a thumbnail
// of the aircraft panel), the back action's code names the location of the
// visit (location, when set) in place of its own, so the game visits the
// same clubhouse again and the player is not walked to another field.
struct PanelFrontEnd {
  _loopmode* fbo_loopmode;
  const int* location;
};
extern PanelFrontEnd panel_front_end;

// Runs a 4-byte action with the event's mouse action bits; answers whether
// it acted.
bool parse_panel_data(_panel2mode* d, const uint8_t* action, uint16_t bits);

// A panel's loop mode (UI events, the panel system's three handlers) on the
// 320 x 400 screen, mode 2.
void panel_mode_320x400(_panel2mode* m);
// Button `button`'s action of the page's table (panel_data); null past the
// table's end, whose length comes from the page's resource B + 5.
const uint8_t* panel_action(const _panel2mode* d, int button);
int panel_action_count(const _panel2mode* d);
bool dispatch_panel_data(_panel2mode* d, uint16_t bits, int button);
// The list's button events (kind 2) run their button's action; the event
// is never consumed. data: the descriptor.
bool lessons_button_handler(uiEvent* ev, Region* reg, void* data);

// The standard buttons of a page: the list over pictures B + 1 in the
// rectangles of B + 3, highlighted by B + 2, with lessons_button_handler;
// the action table B + 5 locked into panel_data.
void lesson_setup_buttons(_panel2mode* d);
void lesson_cleanup_buttons(_panel2mode* d);
// The page's background B, item 0, loaded and drawn / let go.
void lesson_setup_background(_panel2mode* d);
void lesson_cleanup_background(_panel2mode* d);

// A button list of as many buttons as the pictures have items: displays
// and rectangles made for it (freed by the unlock), pictures and
// highlights locked. The toolkit's status.
int16_t lock_res_bm_button_list(Region* parent, _ButtonList* list, int z, Id pictures, Id rects, Id hilites);
void unlock_res_bm_button_list(_ButtonList* list, Id pictures, Id rects, Id hilites);
// Item i's 8 bytes of the rectangles into out[i]; missing items are empty.
void load_res_rects(Id rects, Rect* out, int count);
// Both resources locked (hilites 0: none); display i a frame look of item
// i, highlighted by item i of hilites (or itself), with flags. frames
// receives the decoded headers, two a button (normal, highlighted), and
// must live as long as the displays. An item that cannot be read shows
// nothing. Answers which of the two it locked.
enum : int { PANEL_LOCKED_PICTURES = 1, PANEL_LOCKED_HILITES = 2 };
int lock_res_bm_displays(Id pictures, Id hilites, ButtonDisplay* out, FrameDesc* frames, int count,
                         uint16_t flags);
// Left- and top-aligned, drawn over what is there.
inline constexpr uint16_t PANEL_BUTTON_FLAGS = 0x5004;
