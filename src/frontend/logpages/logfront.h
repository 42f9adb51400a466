// The logbook's front page, reached by paging back from the first page of
// flights: the pilot's name, three lines of personal data and the pilot's
// preferences in readable form. It runs over the logbook display and ends
// with 0 (back to the flights) or LF_LEAVE_LOGBOOK (back to the front end).
#pragma once

#include <cstdint>

#include "gadgets.h"
#include "logrec.h"
#include "loopmode.h"
#include "panel.h"

constexpr int32_t LF_LEAVE_LOGBOOK = int32_t(0xDEADBEEF);
enum : Id {
  LF_BACKGROUND = 6210,
  LF_RECTS = 6211,  // items 1 the name, 2..4 the data lines, 5 the preferences
  LF_BUTTON_PICTURES = 6212,  // item 0 back to the flights, where it stands
  LF_BUTTON_DISABLED = 6213,
  LF_BUTTON_PRESSED = 6214,
};
constexpr int LF_FIELD_SIZE = LOG_NAME_SIZE;

struct _lf_mode : _loopmode {
  PanelFrame frame;
  uint32_t saved_context;
  // Making a new pilot's log (nothing sets it): where it would go.
  bool new_log;
  const char* new_log_path;
  const char* new_log_name;
  PilotData data;
  PilotLogHeader header;
  _TextGadg fields[4];  // the name and the three data lines
  bool field_made[4];
  char texts[4][LF_FIELD_SIZE];
  int edited;
  bool changed, data_changed;
  _ButtonList buttons;
  bool buttons_made;
};
extern _lf_mode lf_mode;

// The preferences the page shows, in order, ended by -1.
extern const int pref_display[];

// The front page in view mode.
_loopmode* setup_front_page_loop();
// The preferences block in its rectangle: the title at the top left, a line
// each below it, a second column from the middle when the first is full.
void draw_prefs();

int16_t lf_enter(_loopmode* m);
int16_t lf_loop(_loopmode* m);
int16_t lf_exit(_loopmode* m);
