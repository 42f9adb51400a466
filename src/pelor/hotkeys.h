// The flight's hotkeys: the table install_hotkeys registers (after the front
// end's keys and the control keys; the registry tries the newest binding of
// a key first) and its callbacks. Every callback has the hotkey shape (key,
// current context mask, data) -> taken, and answers true when it acted, so
// that a key bound twice acts once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hotkey.h"

struct uiEvent;
struct Region;

// Hotkey context bits (the flight runs with 4 | 16).
inline constexpr uint32_t HKEY_PANEL = 1, HKEY_FBO = 2, HKEY_FLIGHT = 4, HKEY_SLEWING = 8, HKEY_NOT_SLEWING = 16;
inline constexpr uint32_t HKEY_EVERYWHERE = 0xFFFFFFFFu;

// Cooked codes of the keys the table binds that are not characters.
inline constexpr uint16_t HKEY_PRINT_SCREEN = 0x2837;  // scan 0x37, extended
inline constexpr uint16_t HKEY_PAUSE = 0x087F;         // scan 0x7F
constexpr uint16_t hkey_scan(uint8_t scan) { return uint16_t(0x0800 | scan); }
// F1..F10 are scan codes 0x3B..0x44, F11 and F12 0x57 and 0x58.
constexpr uint16_t hkey_f(int n) { return hkey_scan(uint8_t(n <= 10 ? 0x3A + n : 0x56 + n - 10)); }

// The character's key-down code plain and with Alt, Shift, Ctrl,
// Alt+Shift, Ctrl+Shift and Ctrl+Alt+Shift (not Ctrl+Alt): the modifier
// sets of the table.
inline constexpr int HOTKEY_MODIFIER_SETS = 7;
extern const uint16_t hotkey_modifier_sets[HOTKEY_MODIFIER_SETS];
void hotkey_all_modifiers(char c, uint32_t mask, hotkey_callback func, void* data);
// The key-down code and its shifted form: a scan-code key with Shift, a
// letter as its capital.
void hotkey_shifted(uint16_t code, uint32_t mask, hotkey_callback func, void* data);

// The snap view chosen at the last head key.
extern int hkey_last_look;
// The pause's key handler on the focus region (-1 none).
extern int paws_hand_id;

// Tab: after a crash the flight recovers first; then 500 ft up, to at most
// 10,000 ft and never down. Shift+Tab: 500 ft down, to 1.0 m over the
// terrain at the least. Neither on a hoop course.
bool warp_up_func(uint16_t key, uint32_t context, void* data);
bool warp_down_func(uint16_t key, uint32_t context, void* data);
// data -1 darker (gamma x 1.25), 1 brighter (gamma / 1.25), 0 normal;
// within 0.0625..4.0.
bool gamma_pal_func(uint16_t key, uint32_t context, void* data);
// Pauses or resumes (not in the front end): while paused the handler
// below takes every key and the first press resumes.
bool pause_func(uint16_t key, uint32_t context, void* data);
bool pause_kbd_handler(uiEvent* ev, Region* reg, void* data);
// data: the ModeData.
bool side_windows_onoff(uint16_t key, uint32_t context, void* data);
// F1: to the outside view, or first the head straightened; from the
// outside view back inside.
bool inside_outside(uint16_t key, uint32_t context, void* data);
// data +1 or -1 through the inside views {2, 1, 0, 3}.
bool cokpit_cycle_func(uint16_t key, uint32_t context, void* data);
// Look codes 3, 13, 6, 9 (snap views 1, 3, 4, 2), anything else straight
// ahead; only in the inside views 0..3.
bool head_turn_func(uint16_t key, uint32_t context, void* data);
// In the outside view: data +1 or -1 through the cameras.
bool chase_plane_cycle_func(uint16_t key, uint32_t context, void* data);
// data: a camera type, in the outside view.
bool chase_plane_switch_func(uint16_t key, uint32_t context, void* data);
bool screen_dump_func(uint16_t key, uint32_t context, void* data);
// The instructor's key in a lesson, the run key on a hoop course, else the
// tow released.
bool spacebar_func(uint16_t key, uint32_t context, void* data);
// Ctrl+Alt+D: the looping demonstration flight on or off.
bool super_recorded_demo_toggle(uint16_t key, uint32_t context, void* data);
// data: the ModeData (null from the front end).
bool panel_func(uint16_t key, uint32_t context, void* data);
// The options panel opened at the joystick calibration.
bool recal_warp_func(uint16_t key, uint32_t context, void* data);
bool smoke_onoff_func(uint16_t key, uint32_t context, void* data);
bool location_spew_func(uint16_t key, uint32_t context, void* data);
bool version_spew_func(uint16_t key, uint32_t context, void* data);
bool reset_input_func(uint16_t key, uint32_t context, void* data);
bool gmeter_reset_func(uint16_t key, uint32_t context, void* data);
// Whether the pilot's head takes the head inputs: only in the 3D cockpit.
bool accept_head_inputs();

// The location text of location_spew_func into out (at most size - 1
// characters): the front end's form with fbo, else the flight's.
void get_loc_data(char* out, size_t size, bool fbo);
