// The options panel: the full-screen settings page opened in a flight or
// from the clubhouse. Eight tabs down its right side (back, the logbook or
// the end of the flight, quit, and five pages of picture buttons); each
// button stands for one setting, its picture shows the value and a click
// steps it. Values are read from the preferences when the panel opens and
// written back, applied, for the buttons that changed when it closes. The
// joystick calibration runs inside it, a frame of it each panel frame.
#pragma once

#include <cstdint>

#include "2d.h"
#include "cursors.h"
#include "event.h"
#include "loopmode.h"
#include "panel.h"
#include "res.h"

class World;

inline constexpr int OPANEL_BUTTONS = 30;
inline constexpr int OPANEL_GROUPS = 9;  // entry 0: no tab
inline constexpr int OPANEL_TABS = 8;

// Resources: texts, the palette, the background, the pointer (item 0) and
// tab marker (item 1), the tab titles (item tab - 1).
inline constexpr Id OPANEL_STRINGS = 7450;
inline constexpr Id OPANEL_PALETTE = 480;
inline constexpr Id OPANEL_BACKGROUND = 482;
inline constexpr Id OPANEL_MARKS = 484;
inline constexpr Id OPANEL_TITLES = 491;
// Items of OPANEL_STRINGS: the tab labels from the clubhouse and in
// flight, and the text of a tab without buttons.
inline constexpr unsigned OPANEL_FBO_TAB_LABELS = 13, OPANEL_FLIGHT_TAB_LABELS = 21, OPANEL_NO_BUTTONS_TEXT = 64;
// The hotkey context while the panel runs.
inline constexpr uint32_t OPANEL_CONTEXT = 1;
// The panel's texts are drawn in this entry of its palette.
inline constexpr uint8_t OPANEL_TEXT_COLOUR = 255;

enum : uint8_t { BUTTON_VALUE = 0, BUTTON_TWO_PART = 1, BUTTON_CALLBACK = 2 };
inline constexpr uint8_t BUTTON_LABEL_VALUE = 0x01;  // the label item moves with the value

// Argument 0 asks whether the button is shown, 1 says it was pressed.
typedef bool (*button_callback)(int pressed);

struct OptionButton {
  uint8_t kind;
  uint8_t flags;
  uint16_t position;  // 0..8 on a 3 x 3 grid
  int32_t group;      // the tab, 0 none
  Ref label;          // of OPANEL_STRINGS; 0: skipped everywhere
  Ref picture;        // + value (a two-part button's fixed picture: + 0)
  uint16_t values;
  button_callback callback;  // kind 2
  Ref second;                // kind 1: the value pictures, + value
};
extern const OptionButton buttons[OPANEL_BUTTONS];
// The preference of each button, -1 none.
extern const int16_t option_prefs[OPANEL_BUTTONS];
extern const short panel_grid_x[3], panel_grid_y[3];

// The values shown, and their copy taken when the panel opened.
extern int32_t buttonvals[OPANEL_BUTTONS];
extern int32_t last_buttonvals[OPANEL_BUTTONS];

inline constexpr uint32_t BUTTONGROUP_ACTION = 0x01;
struct ButtonGroup {
  uint32_t flags;
  int (*action)();
};
extern const ButtonGroup buttongroups[OPANEL_GROUPS];

bool highres_fbo_callback_func(int pressed);
bool joysel_callback_func(int pressed);
bool deadzone_callback_func(int pressed);
bool joycal_callback_func(int pressed);

// Panel state.
extern int buttongroup;                // the tab shown, 0 none
extern int last_selected_buttongroup;  // the tab to open on; the last shown
extern signed char hack_warp_group, hack_warp_button;  // -1 not set
extern int32_t custom_detail, custom_clouds;           // the custom preset's values
// The sub-activity run each frame (true: finished) and what ends it.
extern bool (*opanel_cb)();
extern void (*opanel_cb_done)();
// Asked first about every click.
extern bool (*event_handler)(uiEvent* ev);
extern bool do_cursor;
extern Cursor global_cursor;
extern grs_bitmap cursor_bitmap;
extern uint8_t cursor_bitmap_bits[2048];
extern grs_bitmap dart_bitmap;

struct PanelLoopmode : _loopmode {
  uint32_t saved_context;
  PanelFrame frame;
  World* world;  // kept, never read
  grs_canvas* panel_canvas;
  grs_canvas* clean_canvas;
  bool clean_is_memory;  // a canvas of its own, not the second page
  uint8_t* saved_palette;  // 768 bytes, null none
};
extern PanelLoopmode panel_loopmode;

int16_t panel_lm_enter(_loopmode* m);
int16_t panel_lm_loop(_loopmode* m);
int16_t panel_lm_exit(_loopmode* m);

// Once at start-up: 1 (and nothing registered) without active input or
// without the marks resource, else 0.
int panel_startup();
// Opens the panel; in flight it runs until the panel leaves, in the
// clubhouse the running loop takes it over.
void do_panel(World* world);

// The hotkeys (context OPANEL_CONTEXT).
bool panel_dun_func(uint16_t key, uint32_t context, void* data);
bool panel_select_func(uint16_t key, uint32_t context, void* data);
bool nextprev_buttongroup_fun(uint16_t key, uint32_t context, void* data);
bool panel_hkey_quit_func(uint16_t key, uint32_t context, void* data);
bool panel_joycal_func(uint16_t key, uint32_t context, void* data);

bool panel_maus_callback(uiEvent* ev, Region* reg, void* data);
bool group_selection_handle(uiEvent* ev);
void main_selection_handle(uiEvent* ev);
void opanel_button_click(int i, bool forward);

// One button: drawn, erased, set, stepped.
bool button_shown(int i);
void draw_button(int i);
void erase_button(int i);
void draw_button_label(int i);
void erase_button_label(int i);
void set_button(int i, int32_t v);
void advance_button(int i);
void retreat_button(int i);
// A button's click area, right and bottom exclusive.
Rect button_area(int i);

// Shows tab t (0: none).
void show_buttongroup(int t);
// Ends a running sub-activity.
void break_off_sub_activity();

// Settings transfer.
void get_button_settings();
void save_button_settings();
void act_on_button_setting_changes();

// The exit actions.
int panel_return_func();
int panel_log_func();
int panel_quit_func();

// The panel's places in the game's hooks: start-up, opening from the
// flight's and clubhouse's keys and from the panels, and the warp of the
// recalibration key.
void opanel_install_hooks();
