// The flight's hotkeys and their callbacks: views and cameras, warps, the
// pause, the gamma, screen dumps, smoke, the recorder, the options panel
// and the end of the flight or the game.
#include "hotkeys.h"

#include <cctype>

#include "audio.h"
#include "chasecam.h"
#include "cursors.h"
#include "dialdrv.h"
#include "event.h"
#include "flighthooks.h"
#include "flightfx.h"
#include "flightkeys.h"
#include "flightloop.h"
#include "flightstep.h"
#include "inp6d.h"
#include "kb.h"
#include "movra.h"
#include "onscreen.h"
#include "palfx.h"
#include "pelor.h"
#include "pelorglob.h"
#include "pelorinput.h"
#include "pelortext.h"
#include "physics.h"
#include "physserv.h"
#include "pilot.h"
#include "prefs.h"
#include "qzsprintf.h"
#include "readout.h"
#include "region.h"
#include "scrdump.h"
#include "tow.h"
#include "worldview.h"

// Registers the flight's keys and carries out what they do. Callbacks receive their argument
// packed into a pointer, either a small number or the address of the mode data, and return false
// to decline a key. They act mainly by changing globals that the frame loop reads later, such as
// hkey_look, smoke_onoff and keep_going, or by writing a new position into the integrator. A pause
// works differently: it puts a handler of its own on the focused region, which swallows the keys
// until one of them resumes the flight.
int hkey_last_look = 0;
// The handler installed for the pause, or -1 when there is none to remove.
int paws_hand_id = -1;

namespace {

const Fixpoint kOne = Fixpoint::from_int(1);
// Feet per metre, as the altimeter reads them.
const Fixpoint kFeetPerMetre = Fixpoint::from_raw(214958);
const Fixpoint kWarpFeet = Fixpoint::from_int(500);
const Fixpoint kWarpCeiling = Fixpoint::from_int(10000);
const Fixpoint kGammaStep = Fixpoint::from_raw(0x14000);  // 1.25
// The range is 1/16 to 4, so repeated presses can neither reach zero nor run away.
const Fixpoint kGammaLeast = Fixpoint::from_raw(0x1000), kGammaMost = Fixpoint::from_int(4);
// The UI's held-key events, off while paused.
constexpr uint32_t kHeldKeys = UI_EVENT_KBD_POLL;
constexpr int kCalibrationGroup = 8, kCalibrationButton = 27;
constexpr int kHoopRunKey = 2;

// The inside views F5 and F6 step through.
constexpr int kInsideCycle[4] = {2, 1, 0, 3};
const ModelType kCrashCams[2] = {MODEL_CRASH_FLY_BY, MODEL_CRASH_ORBITAL};

// Small signed numbers travel inside the callback's data pointer; this and int_data undo each
// other, and a null pointer reads as 0.
int data_int(void* data) { return int(reinterpret_cast<intptr_t>(data)); }
void* int_data(intptr_t v) { return reinterpret_cast<void*>(v); }

// Marks a code as a press. A code registered without the flag stands for the key's release, as
// with the look keys at the end of install_hotkeys.
uint16_t down(uint16_t code) { return uint16_t(code | KB_FLAG_DOWN); }

void add(uint16_t code, uint32_t mask, hotkey_callback func, void* data = nullptr) {
  HotkeyAdd(code, mask, func, data);
}

// The region the pause's key handler sits on: the current slab's newest
// focus for keys, else its root.
Region* key_focus_region() {
  uiSlab* slab = uiCurrentSlab;
  if (!slab) return nullptr;
  // Walks from the newest focus to older ones until a negative index and takes the first that
  // wants raw or cooked keys.
  for (int i = slab->focus.newest; i >= 0;) {
    const uiFocusEntry* e = static_cast<const uiFocusEntry*>(array_elem(&slab->focus.entries, i));
    if (e->reg && (e->type_mask & (UI_EVENT_KBD_RAW | UI_EVENT_KBD_COOKED))) return e->reg;
    i = e->next;
  }
  return slab->root;
}
Region* paws_region = nullptr;

void pause_toggle() {
  game_paused = game_paused ? 0 : 1;
  draw_pause = 2;  // paused frames that draw the text; the picture stands meanwhile
  if (game_paused) {
    // The region is remembered because the focus may have changed by the time the handler is
    // removed. A failed installation leaves the id at -1, and resuming then removes nothing.
    paws_region = key_focus_region();
    if (!paws_region || uiInstallHandler(paws_region, UI_EVENT_KBD_RAW | UI_EVENT_KBD_COOKED, pause_kbd_handler,
                                         nullptr, &paws_hand_id) != 0)
      paws_hand_id = -1;
    uiDispatchMask &= ~kHeldKeys;
    audio_suspend();
    // A larger gamma darkens the picture during the pause. Doubling and halving the raw value are
    // exact, so resuming restores the old gamma.
    palfx_gamma = Fixpoint::from_raw(palfx_gamma.raw() * 2);
  } else {
    if (paws_hand_id >= 0) uiRemoveHandler(paws_region, paws_hand_id);
    paws_hand_id = -1;
    paws_region = nullptr;
    uiDispatchMask |= kHeldKeys;
    palfx_gamma = Fixpoint::from_raw(palfx_gamma.raw() / 2);
    audio_resume();
    // Keys let go during the pause were swallowed by its handler, so movement keys that still
    // count as held are cleared.
    clear_movekeys();
  }
  // Applied at once, because a paused frame does not reach the palette step of run_frame.
  do_palfx();
}

// The mode data holds a pointer to the view pointer, and either may be null.
WorldView* view_of(const ModeData* md) { return md && md->view ? *md->view : nullptr; }
bool has_cokpit(const ModeData* md) { return md && md->cokpit && *md->cokpit; }

void tell_camera() {
  if (gModeData.chase) gModeData.chase->tabbed();
}

// A crash ends at Tab: the aircraft is rebuilt and flies on.
void recover_from_crash() {
  physics_services().finish_crash(true);
  // The preferred cockpit and camera are put back after the crash has had its own views.
  check_pref(Pref::cockpit);
  check_pref(Pref::camera);
  // With the recorder in mode 1 the tape starts over from its beginning; otherwise the warp sound
  // marks the recovery.
  if (flight_hooks.vcr_mode() == 1) {
    flight_key_hooks.tape_rewind();
    flight_key_hooks.tape_play();
  } else {
    audio_play_sfx(SFX_WARP);
  }
  onscreen_clear();
  slam_throttle(-127);
}

// Keeps x and y and changes the height alone.
void move_body_to_height(Fixpoint z) { MOVRA_reset_state(S[0][0][0], S[0][1][0], z); }

// Recorder keys call through to the recorder display.
bool vcr_record(uint16_t k, uint32_t c, void* d) { return flight_key_hooks.record_onoff(k, c, d); }
// These wrappers look the hook up when the key is pressed, so hooks filled in after the keys were
// registered still take effect.
bool vcr_play(uint16_t k, uint32_t c, void* d) { return flight_key_hooks.play_startstop(k, c, d); }
bool vcr_speed(uint16_t k, uint32_t c, void* d) { return flight_key_hooks.record_speed(k, c, d); }
bool vcr_rewind(uint16_t k, uint32_t c, void* d) { return flight_key_hooks.recording_rewind(k, c, d); }
bool vcr_eject_key(uint16_t k, uint32_t c, void* d) { return flight_key_hooks.vcr_eject(k, c, d); }

}  // namespace

// The modifier combinations that hotkey_all_modifiers registers. Ctrl with Alt but without Shift
// is not among them, so that combination needs an entry of its own.
const uint16_t hotkey_modifier_sets[HOTKEY_MODIFIER_SETS] = {0,
                                                            KB_FLAG_ALT,
                                                            KB_FLAG_SHIFT,
                                                            KB_FLAG_CTRL,
                                                            KB_FLAG_ALT | KB_FLAG_SHIFT,
                                                            KB_FLAG_CTRL | KB_FLAG_SHIFT,
                                                            KB_FLAG_CTRL | KB_FLAG_ALT | KB_FLAG_SHIFT};

void hotkey_all_modifiers(char c, uint32_t mask, hotkey_callback func, void* data) {
  // The cast through uint8_t keeps a character above 127 from spreading its sign into the modifier
  // bits.
  for (uint16_t m : hotkey_modifier_sets) add(down(uint16_t(uint8_t(c) | m)), mask, func, data);
}

// Registers a key with and without Shift. Special keys carry Shift as a flag, while letters change
// their code: 'p' with Alt is also registered as 'P' with Alt.
void hotkey_shifted(uint16_t code, uint32_t mask, hotkey_callback func, void* data) {
  add(down(code), mask, func, data);
  if (code & KB_FLAG_SPECIAL)
    add(down(uint16_t(code | KB_FLAG_SHIFT)), mask, func, data);
  else
    add(down(uint16_t((code & ~0xFF) | std::toupper(code & 0xFF))), mask, func, data);
}

bool warp_up_func(uint16_t, uint32_t, void*) {
  if (hoops_running) return false;
  // A crash has to be ended first, since the move below acts on the rebuilt aircraft.
  if (crd_incrash) recover_from_crash();
  const Fixpoint now = altitude_feet();
  Fixpoint to = now + kWarpFeet;
  // From 9800 feet the target 10300 is cut to 10000, a climb of 200 feet or about 61 metres. From
  // 12000 feet the ceiling would pull the aircraft down, so the next test restores 12000 and
  // nothing moves.
  if (to > kWarpCeiling) to = kWarpCeiling;
  if (to < now) to = now;
  move_body_to_height(S[0][2][0] + (to - now) / kFeetPerMetre);
  tell_camera();
  return true;
}

bool warp_down_func(uint16_t, uint32_t, void*) {
  if (hoops_running) return false;
  // In a crash the aircraft stays where it is, but the camera is still told and the key counts as
  // used.
  if (!crd_incrash) {
    const Fixpoint least = physics_services().terrain_height(S[0][0][0], S[0][1][0]) + kOne;
    // A step down is 500 feet, about 152 metres, and ends no lower than one metre above the
    // terrain: from 100 metres over ground at height 0 the result is 1.
    Fixpoint z = S[0][2][0] - kWarpFeet / kFeetPerMetre;
    if (z < least) z = least;
    move_body_to_height(z);
  }
  tell_camera();
  return true;
}

bool gamma_pal_func(uint16_t, uint32_t, void* data) {
  // The gamma table maps a channel c to c^gamma: a larger gamma darkens.
  const int d = data_int(data);
  // Negative data multiplies by 1.25 and darkens, positive data divides and brightens, and zero
  // returns to 1. The new value shows when the frame next runs the palette effects.
  Fixpoint g = d < 0 ? palfx_gamma * kGammaStep : d > 0 ? palfx_gamma / kGammaStep : kOne;
  if (g < kGammaLeast) g = kGammaLeast;
  if (g > kGammaMost) g = kGammaMost;
  palfx_gamma = g;
  return true;
}

bool pause_func(uint16_t, uint32_t context, void*) {
  // The key is registered for both contexts but declined here outside a flight.
  if (context & HKEY_FBO) return false;
  pause_toggle();
  return true;
}

// Ends the pause at a key press. It returns true for releases and other keys too, so nothing
// behind it acts on a key while the flight is paused.
bool pause_kbd_handler(uiEvent* ev, Region*, void*) {
  bool press = false;
  if (ev->type == UI_EVENT_KBD_RAW) {
    // Cooked here, since the pump cooks only what nobody took: the
    // modifiers pressed or let go meanwhile stay in step.
    uint16_t cooked = 0;
    uint8_t is_char = 0;
    kb_cook_real(kbs_event{uint8_t(ev->scan()), uint8_t(ev->down() ? 1 : 0)}, &cooked, &is_char, 0);
    press = is_char && (cooked & KB_FLAG_DOWN);
  } else {
    press = ev->cooked() & KB_FLAG_DOWN;
  }
  // pause_toggle removes this very handler, so nothing after the call may depend on its being
  // installed.
  if (press && game_paused) pause_toggle();
  return true;
}

bool side_windows_onoff(uint16_t, uint32_t, void* data) {
  ModeData* md = static_cast<ModeData*>(data);
  WorldView* view = view_of(md);
  if (!has_cokpit(md) || !view) return false;
  const int on = view->side_windows_full() ? 0 : 1;
  // Preference and view are changed together; the cockpit rebuilds here set the view from the
  // preference again, so the choice outlasts a reload.
  set_pref_func(Pref::side_windows, uint16_t(on), false);
  view->set_side_windows_full(on);
  return true;
}

bool inside_outside(uint16_t key, uint32_t context, void*) {
  // From outside it goes back in. From inside with the head turned it first centres the head, so
  // reaching the outside view then takes a second press.
  if (curPelorMode == PELOR_MODE_FULL_OUTSIDE) {
    check_pref(Pref::inside_cockpit);
  } else if (pilot_pitch_control.raw() != 0 || pilot_yaw_control.raw() != 0) {
    head_turn_func(key, context, nullptr);
  } else {
    SetPelorMode(&gModeData, PELOR_MODE_FULL_OUTSIDE);
    check_pref(Pref::camera);
  }
  return true;
}

bool cokpit_cycle_func(uint16_t, uint32_t, void* data) {
  const int step = data_int(data);
  int at = -1;
  for (int i = 0; i < 4; i++)
    if (kInsideCycle[i] == curPelorMode) at = i;
  int mode;
  if (at >= 0) {
    // The remainder of a negative number is negative in C++, hence the test after it: stepping
    // back from entry 0 gives -1 and wraps to entry 3. Stepping forward from entry 3 gives 4 % 4,
    // entry 0, which is mode 2.
    int next = (at + step) % 4;
    if (next < 0) next = 3;
    mode = kInsideCycle[next];
  } else {
    // The view mode of preference 4 picks the entry; the outside view
    // takes the inside cockpit kept in preference 35.
    int m = pref_cockpits[get_pref(Pref::cockpit) % 5];
    if (m == PELOR_MODE_FULL_OUTSIDE) m = get_pref(Pref::inside_cockpit);
    // A stored value outside 0 to 3 would index past the table, so the preference's default
    // replaces it.
    if (m < 0 || m > 3) m = pref_funcs[Pref::inside_cockpit].def;
    mode = kInsideCycle[m];
  }
  SetPelorMode(&gModeData, mode);
  return true;
}

bool head_turn_func(uint16_t, uint32_t, void* data) {
  // The snap looks exist in view modes 0 to 3; elsewhere the key is declined.
  if (curPelorMode < 0 || curPelorMode > 3) return false;
  // The key's number becomes the code that snap_rotation reads. Zero, sent when a look key is
  // released, falls to the default case and centres the head.
  switch (data_int(data)) {
    case 3:
      hkey_look = 1;
      break;
    case 6:
      hkey_look = 4;
      break;
    case 9:
      hkey_look = 2;
      break;
    case 13:
      hkey_look = 3;
      break;
    default:
      hkey_look = 0;
      head_slam_p_y(Fixpoint::from_raw(0), Fixpoint::from_raw(0));
      break;
  }
  // A new look starts from a centred head, because the snap rotation is applied on top of the
  // head's own turn. A repeated press of the same key leaves the head alone.
  if (hkey_look != hkey_last_look) head_slam_p_y(Fixpoint::from_raw(0), Fixpoint::from_raw(0));
  hkey_last_look = hkey_look;
  return true;
}

bool chase_plane_cycle_func(uint16_t, uint32_t, void* data) {
  if (curPelorMode != PELOR_MODE_FULL_OUTSIDE) return false;
  // In a crash with its preference set, the keys step through the two crash cameras instead of the
  // usual ones.
  const bool crash = crd_incrash && get_pref(Pref::crash_camera);
  const ModelType* cycle = crash ? kCrashCams : cam_modes;
  const int n = crash ? 2 : CAM_MODES_COUNT;
  const int type = gModeData.chase ? gModeData.chase->model_type() : -1;
  int at = -1;
  for (int i = 0; i < n && at < 0; i++)
    if (cycle[i] == type) at = i;
  // A camera that is not in the list, or none at all, leads to the first entry whichever way the
  // key steps.
  int next = 0;
  if (at >= 0) {
    next = (at + data_int(data)) % n;
    if (next < 0) next = n - 1;
  }
  ChasePlaneModel::switch_to_model(gModeData.chase, cycle[next]);
  return true;
}

bool chase_plane_switch_func(uint16_t, uint32_t, void* data) {
  if (curPelorMode != PELOR_MODE_FULL_OUTSIDE) SetPelorMode(&gModeData, PELOR_MODE_FULL_OUTSIDE);
  ChasePlaneModel::switch_to_model(gModeData.chase, ModelType(data_int(data)));
  return true;
}

bool screen_dump_func(uint16_t, uint32_t, void*) {
  // The cursor is hidden so that it does not appear in the picture.
  CursorHide(nullptr);
  scrdump();
  CursorShow(nullptr);
  return true;
}

bool spacebar_func(uint16_t key, uint32_t context, void* data) {
  // The space bar has one meaning at a time: the instructor comes first unless there has been a
  // crash, then a hoop run, then the tow rope. With none of these it is declined.
  if (instructing && !crd_incrash) return flight_key_hooks.instructor_func(key, context, data);
  if (hoops_running) {
    // The same key function both stops and starts a run, so calling it twice restarts the run; the
    // old trail is then cleared.
    flight_key_hooks.hoop_keyfunc(key, context, int_data(kHoopRunKey));
    flight_key_hooks.hoop_keyfunc(key, context, int_data(kHoopRunKey));
    const ModeData* md = static_cast<const ModeData*>(data);
    flight_key_hooks.wireframe_reset_trail(md ? md->wireframe : nullptr);
    return true;
  }
  if (!rope_there) return false;
  DeleteRope();
  return true;
}

bool super_recorded_demo_toggle(uint16_t, uint32_t, void*) {
  FlightKeyHooks& tape = flight_key_hooks;
  if (tape.tape_demo()) {
    tape.set_tape_demo(false);
    tape.tape_stop();
    return true;
  }
  tape.set_tape_demo(true);
  tape.tape_rewind();
  // The flight deck plays at the sortie's location.
  const char name[] = {'s', 'u', 'p', 'e', 'r', '.', char('0' + location), 0};
  // The tape's name ends in the location's digit: location 3 plays "super.3". It is inserted
  // before play starts, and the demo flag is set before either.
  tape.tape_insert_playback(name);
  tape.tape_play();
  return true;
}

bool panel_func(uint16_t, uint32_t, void* data) {
  ModeData* md = static_cast<ModeData*>(data);
  const int mode = curPelorMode;
  if (!flight_key_hooks.do_panel(md ? md->world : nullptr, mode)) return false;
  // The panel has drawn over the cockpit, so it is rebuilt, but not when the flight has ended or
  // the panel has changed the view mode.
  if (md && keep_going && curPelorMode == mode) {
    LoadCokpit(md, -1);
    WorldView* view = view_of(md);
    if (curPelorMode == PELOR_MODE_PANEL && view) view->set_side_windows_full(get_pref(Pref::side_windows));
  }
  return true;
}

bool recal_warp_func(uint16_t key, uint32_t context, void* data) {
  // The panel's target must be set before the panel opens on the next line. Outside a flight no
  // mode data is passed, which also skips the cockpit's rebuild.
  flight_key_hooks.panel_warp(kCalibrationGroup, kCalibrationButton);
  return panel_func(key, context, (context & HKEY_FBO) ? nullptr : data);
}

bool smoke_onoff_func(uint16_t, uint32_t, void*) {
  smoke_onoff = smoke_onoff ? 0 : 1;
  return true;
}

// Writes a one-line summary of place and settings. The text is formatted with five dots in front,
// and single characters then replace them, so the format strings must keep those five places.
// Outside a flight, wind 1, thermals on, strength 2, video mode 0 and location 5 give "3T2.0 FBO
// 5".
void get_loc_data(char* out, size_t size, bool fbo) {
  if (!out || size == 0) return;
  const int where = get_pref(Pref::location);
  int n;
  if (fbo)
    n = qz_snprintf(out, size, "..... FBO %d", where);
  else
    n = qz_snprintf(out, size, "..... %d.%d.%d:%x:%x:%x", where, int(get_pref(Pref::aircraft)), 9,
                    fix_int(aircraft_position.x.raw()), fix_int(aircraft_position.y.raw()),
                    fix_int(aircraft_position.z.raw()));
  // A failed format leaves an empty string, not a half-written one.
  if (n < 0) {
    out[0] = 0;
    return;
  }
  // The first five places carry the wind, thermals, strength and video mode.
  if (size < 6) return;
  if (!fbo) out[3] = '?';
  const int wind = get_pref(Pref::wind_strength);
  // Wind strength 4 keeps its dot; other settings show their distance below 4, so 1 shows as 3.
  if (wind != 4) out[0] = char('0' + 4 - wind);
  if (get_pref(Pref::thermals)) out[1] = 'T';
  out[2] = char('0' + get_pref(Pref::plane_strength));
  out[4] = char('0' + cur_vid_mode);
}

bool location_spew_func(uint16_t, uint32_t context, void*) {
  char text[64];
  get_loc_data(text, sizeof text, (context & HKEY_FBO) != 0);
  show_message_line(text);
  return true;
}

bool version_spew_func(uint16_t, uint32_t, void*) {
  char text[64];
  // If formatting fails, an empty line is shown.
  if (qz_snprintf(text, sizeof text, "version = %s\n", pelor_version) < 0) text[0] = 0;
  show_message_line(text);
  return true;
}

bool reset_input_func(uint16_t, uint32_t, void*) {
  i6_recenter();
  return true;
}

bool gmeter_reset_func(uint16_t, uint32_t, void*) {
  phd_reset_gmeter();
  return true;
}

bool accept_head_inputs() { return curPelorMode == PELOR_MODE_3D; }

void install_hotkeys() {
  flight_key_hooks.install_fbo_hotkeys();
  install_input_hotkeys();

  ModeData* const md = &gModeData;
  void* const quit = int_data(1);
  add(down(uint16_t('d' | KB_FLAG_CTRL | KB_FLAG_ALT)), HKEY_FLIGHT, super_recorded_demo_toggle);
  // These pass non-null data and so end the game, whereas the q keys below pass null and end just
  // the flight or the hoop run.
  for (uint16_t k : {uint16_t('x' | KB_FLAG_ALT), uint16_t('X' | KB_FLAG_ALT),
                     uint16_t('x' | KB_FLAG_CTRL | KB_FLAG_ALT),
                     uint16_t('x' | KB_FLAG_CTRL | KB_FLAG_ALT | KB_FLAG_SHIFT)})
    add(down(k), HKEY_FLIGHT, mainloop_dun_func, quit);
  hotkey_all_modifiers(0x1B, HKEY_FLIGHT, panel_func, md);
  hotkey_all_modifiers('o', HKEY_FLIGHT, panel_func, md);
  hotkey_shifted('g' | KB_FLAG_ALT, HKEY_FLIGHT, gmeter_reset_func, nullptr);
  hotkey_shifted(HKEY_PRINT_SCREEN, HKEY_EVERYWHERE, screen_dump_func, nullptr);
  hotkey_all_modifiers('Q', HKEY_FLIGHT, mainloop_dun_func, nullptr);
  hotkey_all_modifiers('q', HKEY_FLIGHT, mainloop_dun_func, nullptr);
  add(down('\t'), HKEY_FLIGHT, warp_up_func);
  add(down('\t' | KB_FLAG_SHIFT), HKEY_FLIGHT, warp_down_func);
  for (int twice = 0; twice < 2; twice++) add(down('['), HKEY_FLIGHT, gamma_pal_func, int_data(-1));
  for (int twice = 0; twice < 2; twice++) add(down(']'), HKEY_FLIGHT, gamma_pal_func, int_data(1));
  hotkey_shifted('n', HKEY_FLIGHT, gamma_pal_func, int_data(0));
  hotkey_shifted('p' | KB_FLAG_ALT, HKEY_FBO | HKEY_FLIGHT, pause_func, int_data(1));
  hotkey_shifted(HKEY_PAUSE, HKEY_FBO | HKEY_FLIGHT, pause_func, int_data(1));
  hotkey_shifted('s', HKEY_FLIGHT, side_windows_onoff, md);
  hotkey_shifted(hkey_f(1), HKEY_FLIGHT, inside_outside, nullptr);
  hotkey_shifted(hkey_f(5), HKEY_FLIGHT, cokpit_cycle_func, int_data(1));
  hotkey_shifted(hkey_f(6), HKEY_FLIGHT, cokpit_cycle_func, int_data(-1));
  hotkey_shifted(hkey_f(2), HKEY_FLIGHT, head_turn_func, int_data(3));
  // F3 means different things with and without Shift, so the two are registered singly;
  // hotkey_shifted would give both the same look.
  add(down(hkey_f(3)), HKEY_FLIGHT, head_turn_func, int_data(13));
  add(down(uint16_t(hkey_f(3) | KB_FLAG_SHIFT)), HKEY_FLIGHT, head_turn_func, int_data(6));
  hotkey_shifted(hkey_f(4), HKEY_FLIGHT, head_turn_func, int_data(9));
  // These codes lack the press flag, so they fire on release and turn the look ahead again. Shift
  // with F3 has its own entry because its code differs.
  for (uint16_t k : {hkey_f(2), hkey_f(3), uint16_t(hkey_f(3) | KB_FLAG_SHIFT), hkey_f(4)})
    add(k, HKEY_FLIGHT, head_turn_func, int_data(0));
  // Upper and lower case step in opposite directions, which is why this pair does not use
  // hotkey_shifted.
  add(down('c'), HKEY_FLIGHT, chase_plane_cycle_func, int_data(1));
  add(down('C'), HKEY_FLIGHT, chase_plane_cycle_func, int_data(-1));
  const ModelType cameras[6] = {MODEL_REL_WINGMAN, MODEL_ORBITAL, MODEL_FLY_BY,
                                MODEL_FIXED,       MODEL_RANDOM_CUT, MODEL_FOLLOW};
  // F7 to F12 take the six cameras in the order listed.
  for (int i = 0; i < 6; i++) hotkey_shifted(hkey_f(7 + i), HKEY_FLIGHT, chase_plane_switch_func, int_data(cameras[i]));
  hotkey_shifted('r' | KB_FLAG_ALT, HKEY_FLIGHT, vcr_record, int_data(1));
  hotkey_shifted('r', HKEY_FLIGHT, vcr_record, int_data(0));
  hotkey_shifted('p', HKEY_FLIGHT, vcr_play, nullptr);
  hotkey_shifted('b', HKEY_FLIGHT, vcr_speed, int_data(-1));
  hotkey_shifted('f', HKEY_FLIGHT, vcr_speed, int_data(1));
  hotkey_shifted('w', HKEY_FLIGHT, vcr_rewind, nullptr);
  hotkey_shifted('e', HKEY_FLIGHT, vcr_eject_key, nullptr);
  for (int twice = 0; twice < 2; twice++) add(down(' '), HKEY_FLIGHT, spacebar_func, md);
  hotkey_shifted('m' | KB_FLAG_ALT, HKEY_FLIGHT, change_screenmode_func, nullptr);
  hotkey_shifted('j' | KB_FLAG_ALT, HKEY_FBO | HKEY_FLIGHT, recal_warp_func, md);
  hotkey_shifted('f' | KB_FLAG_ALT, HKEY_FLIGHT, pref_cycle_func, pref_cycle_data(Pref::fullscreen, 4));
  for (int twice = 0; twice < 2; twice++) {
    add(down('~'), HKEY_FLIGHT, smoke_onoff_func);
    add(down('`'), HKEY_FLIGHT, smoke_onoff_func);
  }
  hotkey_shifted(uint16_t(hkey_f(7) | KB_FLAG_ALT), HKEY_FBO | HKEY_FLIGHT, location_spew_func, nullptr);
  hotkey_shifted(uint16_t(hkey_f(8) | KB_FLAG_ALT), HKEY_FBO | HKEY_FLIGHT, version_spew_func, nullptr);
  add(down('v' | KB_FLAG_ALT), HKEY_FBO | HKEY_FLIGHT, audio_toggle_func);
  add(down('c' | KB_FLAG_ALT), HKEY_FLIGHT, reset_input_func);
}
