// The game's input: the joystick (stick, pedals, throttle lever, hat and
// buttons), the flight keys and the mouse turned into each frame's control
// values; the game's one UI root with its key and mouse handlers and the
// hotkey table; the joystick type and calibration kept in the
// configuration; a blocking key read.
#pragma once

#include <cstdint>

#include "fixpp.h"
#include "inputvars.h"
#include "ui.h"

// The game's single UI root (320 x 400) and its slab.
extern Region root_region;
extern uiSlab main_slab;

// The flight's mouse callbacks: routines called with the UI's mouse events
// while their context mask shares a bit with the hotkey context.
struct InputMausCallback {
  uiHandlerFunc routine;
  uint32_t context;
};
inline constexpr int INPUT_MAUS_CALLBACKS = 3;
extern InputMausCallback mauscallbacks[INPUT_MAUS_CALLBACKS];
extern int num_maus_callbacks;

// Key throttle notches 0..9 as throttle values (the key bank carries them
// negated: full throttle is -127).
extern const uint8_t input_throttle_notches[10];

// Once at start-up: the mouse, the UI root, the key and mouse handlers.
// Answers 1; a second call answers 0.
int input_startup();
// After the text start-up: the joystick as configured and its calibration.
void input_init();
void input_shutdown();
bool input_active();
// The per-frame read of joystick and keys into the control values.
void input_all();

// One step of an axis's key deflection for the direction bits asked now
// (0: released), at sim_C_time; answers the deflection.
Fixpoint compute_next_input(uint16_t direction, InputRamp* ramp);

// Hotkey-shaped (cooked key, context mask, data) -> taken.
bool keymove_func(uint16_t key, uint32_t context, void* data);
// data 0..9: that notch; -1: one up; any other negative value: one down.
bool throttle_key_set_func(uint16_t key, uint32_t context, void* data);
bool reset_elev_func(uint16_t key, uint32_t context, void* data);

// The root region's handlers.
bool main_kb_callback(uiEvent* ev, Region* reg, void* data);
bool main_maus_callback(uiEvent* ev, Region* reg, void* data);
// Appends a flight mouse callback; false when all three are taken.
bool install_maus_callback(uiHandlerFunc routine, uint32_t context);

void install_input_hotkeys();
void clear_movekeys();
// The throttle at v until a throttle key or the lever takes it; v = 0 also
// turns throttle input off and sets both brakes.
void slam_throttle(signed char v);

// Whether a key press waits (events before it are dropped), and a wait for
// one: its cooked code without the down bit, or 0 when the window has been
// closed.
bool input_kbhit();
uint16_t input_getch();

// The configured joystick type (key joystick); the basic type is its low
// four bits (3: no joystick).
int input_get_joy_type();
int input_get_basic_joy_type();
void input_set_basic_joy_type(int type);
// Opens the joystick again as that type and reads its calibration.
void input_pots_reset(int type);
// The devices a joystick with that many axes brings.
unsigned char input_devices_for(int pots);
void input_read_calibration_values();
void input_save_calibration_values();
void input_toggle_keyboard_chaining();
// Sets every key's mode; the keyboard layer here has none to set.
void pelor_keys_init();

// Preference 36 (joystick dead zone 0..2, others as 0).
void deadzone_pref(uint16_t v);
