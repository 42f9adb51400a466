// The panel system under the game's full-screen 2D screens: a background
// picture with its palette in the engine's scratch block, a slab whose
// root region takes all input, the drawing context that repaints the
// background under gadgets, a pointer fitted to the panel's colours, and
// the _panel2mode loop mode that makes a screen of a descriptor with five
// callbacks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gadgets.h"
#include "loopmode.h"
#include "res.h"
#include "ui.h"

// ---------------------------------------------------------------------------
// Backgrounds
//
// A background is an item of a compound picture: the item is a 28-byte
// frame header and its pixels, and the header's palette offset (0 none)
// counts from the resource's first byte to a palette record {u16 first,
// u16 count, count RGB triples}. The whole resource is read into the
// scratch block.

inline constexpr char PANEL_BAD_BACKGROUND[] = "Invalid panel background\n";

// The loaded background's reference (id << 16 | item), 0 none.
extern Ref panel_bg;

// Reads the picture into the scratch block unless the block is marked as
// holding exactly this one, decodes its frame, and lays its palette record
// over a copy of the current palette. False, with a warning naming it and
// nothing loaded, when there is no such resource; the program ends with
// PANEL_BAD_BACKGROUND when it is damaged or larger than the block.
bool panel_load_background(Ref ref);
// On the screen canvas, the display locked and the cursor hidden: the
// palette to black first when the picture's differs, the picture at the
// top left, then the picture's palette entries.
void panel_draw_background();
// The loaded frame; the program ends with PANEL_BAD_BACKGROUND without one.
const FrameDesc* panel_background();
// The loaded frame's palette record: its RGB triples, null when it has none.
const uint8_t* panel_pal(int* first, int* count);
// Scratch room after the loaded picture's bytes (the whole block without
// one); room, when given, receives its size.
uint8_t* panel_temp_buf(size_t* room = nullptr);
void panel_unload_background();
// 0 when the two palettes agree in entries 1..255 (entry 0 is not looked
// at), else non-zero.
int palcmp(const uint8_t* a, const uint8_t* b);

// ---------------------------------------------------------------------------
// Mode, slab and drawing context

// The part of a descriptor that these take: the screen the panel wants,
// and what they save to put back.
struct PanelFrame {
  int32_t mode;  // 2D mode
  int16_t w, h;
  uiSlab* saved_slab;
  int32_t saved_mode;
  int16_t saved_w, saved_h;
  _GUIcontext* saved_gui;
};

// Makes the screen canvas current, repaints the loaded background under a
// gadget, goes back to the canvas before.
extern _GUIcontext panel_gui_context;

extern Region panel_root;  // over the screen canvas, status 0x10F
extern uiSlab panel_slab;  // on it, the root holding every event's focus
extern bool _panel_slab_setup;

void panel_setup_mode(PanelFrame* f);
void panel_cleanup_mode(PanelFrame* f);
void panel_setup_slab(PanelFrame* f, Cursor* cursor);
void panel_cleanup_slab(PanelFrame* f);
void panel_setup_gui(PanelFrame* f);
void panel_cleanup_gui(PanelFrame* f);

// ---------------------------------------------------------------------------
// The panel pointer: a bitmap cursor of at most 2,048 pixels whose colours
// are fitted to the panel's palette.

inline constexpr size_t PANEL_CURSOR_BYTES = 2048;
inline constexpr char PANEL_CURSOR_TOO_BIG[] = "panel cursor is too big for buffer\n";

extern Cursor panel_cursor;
extern uint8_t panel_cursor_bits[PANEL_CURSOR_BYTES];
extern grs_bitmap panel_cursor_bm;
extern uint8_t panel_cursor_pal[768];  // the colours its pixels stand for now
extern Ref panel_cursor_ref;           // loaded, 0 none

// Loads the cursor item when it is not the one loaded (the program ends
// with PANEL_CURSOR_TOO_BIG when it has more pixels than the buffer), then
// refits its pixels to the current palette when the colours they stand
// for differ from the panel's.
void panel2_setup_cursor(Ref ref, Cursor* c);
void panel2_cleanup_cursor();
// Every byte but 0 becomes the current palette's nearest index to the
// colour it has in pal.
void shoehorn_data_into_palette(uint8_t* data, size_t n, const uint8_t* pal);

// ---------------------------------------------------------------------------
// The full-screen panel as a loop mode

struct _panel2mode;
typedef void (*panel2_callback)(_panel2mode* d);

inline constexpr uint16_t PANEL_FONT = 919;   // the gadgets' font when the descriptor has none
inline constexpr uint16_t PANEL_CURSOR_ID = 483;  // item 0: the pointer when the descriptor has none
inline constexpr uint32_t PANEL_CONTEXT = 0x20;   // hotkey context of the panels
inline constexpr int32_t PANEL_POINTER_CENTRE = -1;  // first button: the pointer at the screen's centre
inline constexpr int32_t PANEL_POINTER_STAYS = -2;   // first button: the pointer left where it is

struct _panel2mode : _loopmode {
  PanelFrame frame;  // 320 x 400 in mode 2 as a rule; resource B+4 replaces it
  panel2_callback setup_bg, setup_buttons, update, cleanup_bg, cleanup_buttons;  // each may be null
  const char* resfile;  // opened on enter, closed on exit; null none
  uint16_t font;        // 0: PANEL_FONT
  Ref cursor;           // 0: 483:0
  Ref help;             // help page, 0 none
  _ButtonList* buttons; // made when there is a setup-buttons callback
  uint16_t bg_id;       // chosen by the opener
  uint16_t cur_bg_id;   // taken from bg_id on enter
  void* panel_data;     // a data-driven panel's action table; not touched here
  int32_t resfile_handle;
  uint32_t saved_context;
  int32_t first_button;  // >= 0 a button, or PANEL_POINTER_*; Space presses it
};

int16_t Panel2_enter(_loopmode* m);
int16_t Panel2_loop(_loopmode* m);
int16_t Panel2_exit(_loopmode* m);
// The panel keys in PANEL_CONTEXT, registered once.
void panel_install_hotkeys();

// Leaving the game: unwinds the loop modes with {0xFF, 0xFF, 1}.
bool fbo_quit_func(uint16_t key, uint32_t context, void* data);

// What the screens above fill in; until then each does what stands here.
// The help page (force: even when seen), answering 6 when not shown: shows
// nothing.
extern int16_t (*do_help_screen_hook)(Ref page, bool force);
// A button action of a data-driven panel (4 bytes) with the event's action
// bits: the kind-0 action (back to the front end with its code) only.
extern bool (*parse_panel_data_hook)(_panel2mode* d, const uint8_t* action, uint16_t bits);
// The options panel key: opens nothing.
extern hotkey_callback fbo_panel_func_hook;
// The game's keyboard handler on the panel root: cooked keys go to the
// hotkeys.
extern uiHandlerFunc main_kb_callback_hook;
