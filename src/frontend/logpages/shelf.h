// The logbook shelf: the saved logbooks of up to 32 pilots as books on a
// shelf, each with its pilot's name along the spine and an arrow at the
// current pilot's book. Choosing a book makes that pilot current; opening
// it shows the logbook display.
#pragma once

#include <cstdint>

#include "panel.h"
#include "res.h"

constexpr int SHELF_BOOKS = 32;
constexpr int SHELF_NAMES_BUFFER = 1024;
enum : Id {
  SHELF_BASE = 1094,         // the background
  SHELF_CONTROLS_UP = 1095,  // items 0..2: the three control buttons
  SHELF_CONTROLS_DOWN = 1096,
  SHELF_RECTS = 1097,        // the books, then the three control buttons
  SHELF_ARROWS = 1099,       // item n: the arrow of book slot n
  SHELF_ARROW_RECTS = 1100,
};
constexpr Ref SHELF_HELP = Ref(6253) << 16;  // its help page, item 0

struct _shelf_panel : _panel2mode {
  int32_t first;  // the log number of the first book
  char* names[SHELF_BOOKS];  // null: no saved log
  char* buffer;   // SHELF_NAMES_BUFFER bytes behind the names
  Rect* rects;
  ButtonDisplay* displays;
  int32_t count;  // buttons: the books and the three controls
};
extern _shelf_panel shelf_panel;

// Hotkey-shaped: data is the first book's log number (the front end gives
// 0). Answers true.
bool shelf_panel_go(uint16_t key, uint32_t context, void* data);
// count names of log numbers first, first + 1 ... into the buffer, each
// name's pointer (null for a number without a saved log or a name that no
// longer fits). The saved logs are only read.
void read_log_names(int first, char** names, int count, char* buffer, int size);
// Text drawn turned by rotation x 90 degrees clockwise (0..3), its top left
// at (x, y), in the canvas's font and colour, colour 0 of it transparent.
void gr_rstring(int rotation, const char* text, short x, short y);
void shelf_draw_arrow(int slot, bool on);
bool shelf_button_handler(uiEvent* ev, Region* reg, void* data);
void shelf_update(_panel2mode* d);
