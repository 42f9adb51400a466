// The hoop course panels: the selection of a course (four groups of
// sixteen, each row its best run), the preview of one course with the
// ghost and aircraft options, and the summary after a run with its five
// best runs. Their buttons are data-driven sets; the table rows, the
// scrolling and the summary's answers are this panel's own actions.
#pragma once

#include <cstdint>

#include "fbocode.h"
#include "gadgets.h"
#include "paneldat.h"

// Resources: the button sets (selection and summary, preview), the field
// rectangles and backgrounds, the texts.
inline constexpr Id HOOP_SELECT_BASE = 6256, HOOP_PREVIEW_BASE = 6262;
inline constexpr Id HOOP_FIELDS = 6268;
inline constexpr Ref HOOP_SELECT_BG = Ref(6250) << 16, HOOP_PREVIEW_BG = Ref(6251) << 16;
inline constexpr Ref HOOP_SELECT_TITLE = 0x022C0019, HOOP_SUMMARY_TITLE = 0x022C001D;
inline constexpr Id HOOP_DESCRIPTIONS = 558;  // + group, item: the index
inline constexpr uint16_t HOOP_PREVIEW_FONT = 921;
inline constexpr int HOOP_TABLE_ROWS = 12, HOOP_FIELDS_A_ROW = 4;
inline constexpr int HOOP_LAST_FIRST_LINE = 11;
// Field items after the rows' (row r's field f at 4r + f).
enum : int { HOOP_FIELD_DESCRIPTION = 48, HOOP_FIELD_TITLE = 49, HOOP_FIELD_NAME = 50 };
// The panels' ink in the backgrounds' palette.
inline constexpr uint8_t HOOP_INK = 3;
inline constexpr uint8_t HOOP_PAPER_INK = 4;  // on the preview's description
// The option buttons' labels: ghost off and on (564:47, 48); the aircraft
// are 564:31..35.
inline constexpr int HOOP_TEXT_GHOST = 47, HOOP_TEXT_AIRCRAFT = 31;
inline constexpr char HOOP_NO_GHOST_BUTTON[] = "Out of memory setting up hoop ghost button\n";

// The hoop panels' own action kinds (byte 0); group tabs are hack 0
// {0xFF, 0, group}, the preview's back button hack 2.
enum : uint8_t {
  HOOP_ACT_SCROLL = 0x10,  // byte 1: 0 up, 1 down
  HOOP_ACT_ROW = 0x11,     // byte 1: the table row 0..11
  HOOP_ACT_ANSWER = 0x12,  // byte 1: the summary's answer 0 again, 1 another course, 2 leave
  HOOP_ACT_OPTION = 0x13,  // byte 1: 0 the ghost, 1 the aircraft; a toggle lies over it
};

// The ghost toggle and the aircraft selector over their buttons'
// rectangles.
struct HoopOptions {
  _ButtonToggle* ghost;
  _ButtonToggle* plane;
  int32_t ghost_value, plane_value;
  ButtonDisplay ghost_looks[2], plane_looks[5];
  char labels[7][32];
};

struct HoopLoopMode : _panel2mode {
  int32_t group, index;
  Ref title;
  int32_t answer;
  uint8_t summary;  // 0 selection, 1 summary
  uint8_t redraw;
  int32_t first_line;  // 0..11
  HoopOptions options;
  uint8_t answered;  // an answer button was pressed
};
extern HoopLoopMode _hoop_loopmode;

struct PrehoopLoopMode : _panel2mode {
  int32_t group, index;
  Ref background;
  HoopOptions options;
};
extern PrehoopLoopMode _prehoop_loopmode;

int16_t hoopy_p2_enter(_loopmode* m);
int16_t hoopy_p2_exit(_loopmode* m);
// Pushes the selection (runs the machine when none runs); the packed
// fbocode the run ends with.
int32_t hoop_panel_start(int group, int index);
int32_t hoop_panel_go();
int32_t prehoop_panel_start(int group, int index);
void hoop_preview_hack(_panel2mode* d, const uint8_t* action, uint16_t bits);
void hoopotron_change_group(_panel2mode* d, const uint8_t* action, uint16_t bits);

void hoop_setup_bg(_panel2mode* d);
void hoop_select_setup_buttons(_panel2mode* d);
void hoopotron_setup_buttons(_panel2mode* d);
void hoopotron_cleanup_buttons(_panel2mode* d);
void hoopotron_update(_panel2mode* d);
// The title and the table into the loaded background (and the screen).
void hoopotron_draw_callback(_panel2mode* d);
// One table row into the row's four fields on the current canvas.
void hoopotron_draw_line(int row, const char* course, const char* pilot, const char* aircraft, const char* time,
                         const char* missed);
// s in field item `field` of HOOP_FIELDS, left- or right-aligned, clipped.
void draw_hoop_field_string(const char* s, int field, bool right);
// "%s (%s)" of the pilot and the aircraft, the name cut at a blank or dash
// until it fits width (pixels) in the font; the pilot alone without an
// aircraft; nothing without a pilot (a record holding no run) or when not
// a letter of it fits.
void hoop_pilot_field(char* out, int size, const char* pilot, const char* aircraft, const grs_font* font, int width);
bool hoopotron_button_handler(uiEvent* ev, Region* reg, void* data);
bool hoopotron_key_handler(uiEvent* ev, Region* reg, void* data);
// The table's first line moved by step, kept within 0..11; whether it
// moved.
bool hoop_scroll(HoopLoopMode* m, int step);
void setup_ghost_n_plane_hoop_btn(_panel2mode* d, HoopOptions* o);
void clear_ghost_n_plane_hoop_btn(HoopOptions* o);
void prehoop_setup_bg(_panel2mode* d);
void prehoop_setup_buttons(_panel2mode* d);
void prehoop_cleanup_buttons(_panel2mode* d);

// The summary after a run: 0 fly again, 1 another course, 2 leave.
int hoop_summary_panel(int group, int index);
fbocode hoop_selection_panel(int group, int index);
void hoop_restore_screen(const uint8_t* palette);

// Fills the hoop panels, the hacks and the summary's panels.
void install_hoop_panels();
