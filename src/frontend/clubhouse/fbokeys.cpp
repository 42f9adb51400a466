// The front end's keys: leaving, the options panel, the tour, the jumps
// between stations, the view mode, the logbook and aircraft shortcuts, the
// fighting game's moves, the select keys and the sidestep key. Every key
// is registered exactly as the table gives it: some without the key-down
// bit, so they act when the key is let go.
#include <cctype>

#include "fbohooks.h"
#include "fbomain.h"
#include "fbomove.h"
#include "fbopipe.h"
#include "hotkey.h"
#include "hotkeys.h"
#include "kb.h"
#include "panel.h"
#include "prefs.h"

namespace {

void* int_data(intptr_t v) { return reinterpret_cast<void*>(v); }
int data_int(void* data) { return int(reinterpret_cast<intptr_t>(data)); }

void add(uint16_t code, hotkey_callback func, void* data = nullptr) { HotkeyAdd(code, HKEY_FBO, func, data); }

// The code and its shifted form: a scan-code key with Shift, a letter as
// its capital (other characters stay as they are).
void add_shifted(uint16_t code, hotkey_callback func, void* data = nullptr) {
  add(code, func, data);
  if (code & KB_FLAG_SPECIAL)
    add(uint16_t(code | KB_FLAG_SHIFT), func, data);
  else
    add(uint16_t((code & ~0xFF) | std::toupper(code & 0xFF)), func, data);
}

// The code plain and with each modifier set of the flight's table.
void add_all(uint16_t code, hotkey_callback func, void* data = nullptr) {
  for (uint16_t m : hotkey_modifier_sets) add(uint16_t(code | m), func, data);
}

bool tour_func(uint16_t key, uint32_t context, void* data) {
  fbo_hooks.flugenkampf_hkey(key, context, data);
  return true;
}

bool warp_func(uint16_t, uint32_t, void* data) {
  fbo_warp(data_int(data) != 0);
  return true;
}

bool warp_to_object_func(uint16_t, uint32_t, void* data) {
  fbo_warp_to_object(data_int(data));
  return true;
}

bool object_func(uint16_t, uint32_t, void* data) {
  fbo_button_handler_meat_aux(data_int(data), 0);
  return true;
}

bool phite_func(uint16_t key, uint32_t context, void* data) {
  fbo_hooks.phite_hotkey(key, context, data);
  return true;
}

bool select_func(uint16_t, uint32_t, void* data) {
  fbo_button_handler_meat(data_int(data));
  return true;
}

bool sidestep_func(uint16_t, uint32_t, void* data) {
  fbo_sidestep_onoff = uint8_t(data_int(data));
  return true;
}

constexpr uint16_t DN = KB_FLAG_DOWN, ALT = KB_FLAG_ALT, SHIFT = KB_FLAG_SHIFT;
constexpr uint16_t kPadIns = 0x852, kPadDel = 0x853;
constexpr int kLogbook = 3, kExitDoor = 9;

}  // namespace

bool fbo_panel_func(uint16_t key, uint32_t context, void*) {
  panel_func(key, context, nullptr);
  return true;
}

bool center_border_func(uint16_t, uint32_t, void*) {
  const uint8_t mode = fbo_viewmode ? 0 : 1;
  set_pref_func(Pref::fbo_border, mode, false);
  fbo_setup_canvases(mode);
  loopmode_switch(fbo_loopmode);
  return true;
}

void install_fbo_hotkeys() {
  add_shifted(uint16_t('x' | ALT | DN), fbo_quit_func);
  add_shifted(uint16_t(0x1B | DN), fbo_panel_func);
  add_all('o', fbo_panel_func);
  add_all('O', fbo_panel_func);
  add_shifted(uint16_t('q' | DN), fbo_quit_func);
  add_all('h', tour_func, int_data(1));
  add_all('H', tour_func, int_data(1));
  add_shifted(uint16_t('?' | DN), tour_func, int_data(1));
  add(uint16_t('\t' | DN), warp_func, int_data(0));
  add(uint16_t('\t' | DN | SHIFT), warp_func, int_data(1));
  add_shifted(uint16_t(hkey_f(1) | DN), center_border_func);
  add_shifted(uint16_t('b' | DN), object_func, int_data(kLogbook));
  add_shifted(uint16_t('p' | DN), object_func, int_data(FBO_MIDDLE_STATION));
  // Before the fighting game's x: its binding, newer, answers first.
  add_shifted(uint16_t('x' | DN), warp_to_object_func, int_data(kExitDoor));
  static const struct {
    char key;
    int move;
  } kMoves[] = {{'i', 1}, {'j', 2}, {'k', 3}, {'m', 4}, {'a', 8}, {'x', 9}};
  for (const auto& m : kMoves) add_shifted(uint16_t(m.key | DN), phite_func, int_data(m.move));
  add_shifted(uint16_t(kPadIns | DN), select_func, int_data(0));
  add_shifted(uint16_t('\r' | DN), select_func, int_data(0));
  add_shifted(uint16_t('\r' | DN | ALT), select_func, int_data(1));
  add_shifted(uint16_t(kPadDel | DN), sidestep_func, int_data(1));
  add_shifted(kPadDel, sidestep_func, int_data(0));
}
