/*
 * Turns joystick readings and held flight keys into one set of control values per frame, and owns
 * the UI root through which key and mouse events arrive. Key events reach main_kb_callback;
 * keymove_func records held keys as bits in key_directions and key_look and steps the key ramps.
 * input_all later reads those bits, polls the stick, fills one bank per source and sums the banks
 * into motion. The shared throt_focus decides whether notch keys, lever or a slammed value
 * supplies the throttle. input_startup installs the handlers, and input_init opens the configured
 * joystick and loads its calibration.
 */
#include "pelorinput.h"

#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "audio.h"
#include "config.h"
#include "dbg.h"
#include "flightstep.h"
#include "joystick.h"
#include "kb.h"
#include "mouse.h"
#include "pelorglob.h"
#include "pelortimer.h"
#include "pilot.h"
#include "slew.h"
#include "wsshell.h"

Region root_region;
uiSlab main_slab;
InputMausCallback mauscallbacks[INPUT_MAUS_CALLBACKS];
int num_maus_callbacks;
const uint8_t input_throttle_notches[10] = {0, 10, 25, 50, 60, 75, 90, 100, 115, 127};

namespace {

// Stays true after input_shutdown, which clears active alone, so a later input_startup answers 0
// and sets nothing up.
bool started = false;
bool active = false;

// Contexts of the hotkey mask.
constexpr uint32_t CONTEXT_FBO = 2, CONTEXT_FLIGHT = 4, CONTEXT_MOVING = 0xE, CONTEXT_NOT_SLEWING = 16;

// The root region wants its expose and notify calls; it is a static
// record, so it carries no auto-free bit.
constexpr uint32_t ROOT_FLAGS = 0x000F;
constexpr uint32_t ALL_EVENTS = 0xFFFFFFFFu;

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint ONE = Fixpoint::from_int(1), TWO = Fixpoint::from_int(2);
constexpr Fixpoint REVERSED = R(655);    // 0.01: the first step after the other way
constexpr Fixpoint HELD_RATE = R(-58254);  // -0.888

// 16.16 seconds in 64 bits held to what a Fixpoint can carry.
Fixpoint seconds(int64_t raw) {
  if (raw > INT32_MAX) return R(INT32_MAX);
  // The lower bound is -INT32_MAX rather than INT32_MIN so that the result can be negated without
  // overflow, as compute_next_input does on release.
  if (raw < -INT32_MAX) return R(-INT32_MAX);
  return R(static_cast<fix>(raw));
}

Fixpoint expo(Fixpoint x) { return R(fix_exp(x.val)); }

signed char clamp_byte(int v) { return static_cast<signed char>(v < -128 ? -128 : v > 127 ? 127 : v); }

// The lever as a throttle: -128 (full) .. 0.
signed char lever(int axis) { return clamp_byte((axis - 128) / 2); }

// Cooked forms: the cursor keys and their number-pad twins with Num Lock
// off come as scan codes (extended keys also carry 0x2000); the number pad
// with Num Lock on as its characters with 0x2000.
constexpr uint16_t scan_key(uint8_t s) { return KB_FLAG_SPECIAL | s; }
constexpr uint16_t ext_key(uint8_t s) { return KB_FLAG_2ND | KB_FLAG_SPECIAL | s; }
constexpr uint16_t pad_key(char c) { return KB_FLAG_2ND | static_cast<uint8_t>(c); }
constexpr uint8_t SC_HOME = 0x47, SC_UP = 0x48, SC_PGUP = 0x49, SC_LEFT = 0x4B, SC_RIGHT = 0x4D, SC_END = 0x4F,
                  SC_DOWN = 0x50, SC_PGDN = 0x51, SC_INS = 0x52, SC_DEL = 0x53;
constexpr uint16_t PAD_ENTER = pad_key('\r');

// Both scan-code forms count, so a cursor key and its number-pad twin with Num Lock off play the
// same part.
bool is_nav(uint16_t code, uint8_t s) { return code == scan_key(s) || code == ext_key(s); }

// What a flight key does: a key direction, a look or brake bit, or the
// number pad's Enter; full: this press goes to full deflection.
struct KeyRole {
  uint16_t direction = 0;
  uint8_t look = 0;
  bool enter = false;
  bool full = false;
};

// Matches a code already stripped of its down and Alt bits, and answers false for a key with no
// flight role. In the CONTEXT_FBO context A and D are left free, while End, Page Down and the
// pad's 1 and 3 still work the rudder. Main-row digits do not match, because pad_key carries
// KB_FLAG_2ND.
bool role_of(uint16_t code, bool fbo, KeyRole& r) {
  const auto nav_or_pad = [code](uint8_t s, char c) { return is_nav(code, s) || code == pad_key(c); };
  if (nav_or_pad(SC_UP, '8'))
    r.direction = KEY_NOSE_DOWN;
  else if (nav_or_pad(SC_DOWN, '2'))
    r.direction = KEY_NOSE_UP;
  else if (nav_or_pad(SC_RIGHT, '6'))
    r.direction = KEY_AIL_RIGHT;
  else if (nav_or_pad(SC_LEFT, '4'))
    r.direction = KEY_AIL_LEFT;
  else if (((code == 'A' || code == 'a') && !fbo) || nav_or_pad(SC_END, '1'))
    r.direction = KEY_RUD_LEFT;
  else if (((code == 'D' || code == 'd') && !fbo) || nav_or_pad(SC_PGDN, '3'))
    r.direction = KEY_RUD_RIGHT;
  else if (nav_or_pad(SC_HOME, '7'))
    r.direction = KEY_RUD_LEFT, r.full = true;
  else if (nav_or_pad(SC_PGUP, '9'))
    r.direction = KEY_RUD_RIGHT, r.full = true;
  else if (code == pad_key('/'))
    r.direction = KEY_BUTTON_1;
  else if (code == pad_key('*'))
    r.direction = KEY_BUTTON_2;
  else if (code == 'I' || code == 'i')
    r.look = LOOK_UP;
  else if (code == 'K' || code == 'k')
    r.look = LOOK_DOWN;
  else if (code == 'J' || code == 'j')
    r.look = LOOK_LEFT;
  else if (code == 'L' || code == 'l')
    r.look = LOOK_RIGHT;
  else if (code == 'Z' || code == 'z')
    r.look = LOOK_HOME_PITCH | LOOK_HOME_YAW;
  else if (nav_or_pad(SC_INS, '0'))
    r.look = BRAKE_LEFT;
  else if (nav_or_pad(SC_DEL, '.'))
    r.look = BRAKE_RIGHT;
  else if (code == PAD_ENTER)
    r.enter = true;
  else
    return false;
  return true;
}

// A press steps its axis at once; both ways held is the centre, which has
// no ramp step.
void step_axis(uint16_t mask, InputRamp* ramp, bool full) {
  // Reads key_directions, so the caller must have put the new key's bit in first. fresh is set
  // even when both ways are held: once one of them is let go, the next key_axis call takes a new
  // step for the other instead of returning the old deflection.
  const uint16_t d = key_directions & mask;
  ramp->fresh = 1;
  if (d == 0 || d == mask) return;
  // Full deflection from Alt, Home or Page Up holds for this one press. The old flag is put back
  // because the number pad's Enter may be holding it.
  const unsigned char was = key_full_deflection;
  if (full) key_full_deflection = 1;
  compute_next_input(d, ramp);
  key_full_deflection = was;
}

// One key axis into the key bank: centred, the one way (sign -1 with the
// bank at -128) or the other, or released.
void key_axis(uint16_t bits, uint16_t mask, uint16_t low, int low_sign, InputRamp* ramp, Fixpoint& key,
              signed char& bank, void (*centre)()) {
  // The bank gets the full -128 or 127 whatever the ramp says; the graded deflection goes to key
  // alone. With low_sign -1, as for the elevator, the low direction gives -v and the other v; with
  // 1, as for aileron and rudder, the signs are swapped. On release the bank keeps the zero
  // input_all cleared it to.
  const uint16_t d = bits & mask;
  if (d == mask) {
    centre();
  } else if (d == low) {
    const Fixpoint v = compute_next_input(d, ramp);
    key = low_sign < 0 ? -v : v;
    bank = -128;
  } else if (d != 0) {
    const Fixpoint v = compute_next_input(d, ramp);
    key = low_sign < 0 ? v : -v;
    bank = 127;
  } else {
    compute_next_input(0, ramp);
  }
}

// The zero timeout makes this a poll that never waits, as input_kbhit needs.
bool stdin_ready() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// End of input or a failed read gives 0, the same answer as a zero byte.
int stdin_getch() {
  unsigned char c;
  return read(STDIN_FILENO, &c, 1) == 1 ? c : 0;
}

// Answers how many values were stored, 0 when the lookup fails, leaving out untouched in that
// case. most must not exceed 8, the size of v.
int config_ints(const char* key, int32_t* out, int most) {
  CfgValue v[8];
  int n = most;
  if (!CfgGetValues(key, CFG_INT, v, &n)) return 0;
  for (int i = 0; i < n; i++) out[i] = v[i].num;
  return n;
}

void ui_setup() {
  const Rect all{0, 0, 320, 400};
  RegionCreate(nullptr, &root_region, &all, 0, 0, ROOT_FLAGS, nullptr, nullptr, nullptr, nullptr);
  uiMakeSlab(&main_slab, &root_region, nullptr);
  uiInit(&main_slab);
  HotkeyInit(50);
  // No pointer confinement: the pointer has the whole screen.
  uiSlabFocusAdd(&main_slab, &root_region, ALL_EVENTS);
  MouseSetTimeSource(sys_timer);
  // Double clicks of the left button: a press waits 5 ticks for a second
  // one, which must come within 175 ticks of the release.
  uiClickButtons = 1;
  uiClickHoldTime = 5;
  uiDoubleClickTime = 175;
  uiAltClickDouble = 1;
  int32_t dclick[2];
  // Both times are needed before either default is replaced; the gains below are taken singly, so
  // one configured value sets the first and leaves the second.
  if (config_ints("dclick_time", dclick, 2) == 2) {
    uiClickHoldTime = static_cast<uint32_t>(dclick[0]);
    uiDoubleClickTime = static_cast<uint32_t>(dclick[1]);
  }
  int32_t gain[2];
  const int gains = config_ints("joy_gain", gain, 2);
  for (int i = 0; i < gains; i++) uiJoystickGain[i] = gain[i];
}

// The joystick's bits above the basic type, as input_get_joy_type found them.
int joy_type_high = 0;

}  // namespace

int input_startup() {
  if (started) return 0;
  started = true;
  if (MouseInit(320, 200) != MOUSE_OK) DbgError(1, "You must have a mouse to play Velivar.\n");
  ui_setup();
  active = true;
  // The handler ids are not kept, so these handlers cannot be removed one by one later.
  int id;
  uiInstallHandler(&root_region, UI_EVENT_KBD_RAW | UI_EVENT_KBD_COOKED, main_kb_callback, nullptr, &id);
  uiInstallHandler(&root_region, UI_EVENT_MOUSE, main_maus_callback, nullptr, &id);
  uiSetMotionPolling(true);
  uiSetCurrentSlab(&main_slab);
  return 1;
}

void input_init() {
  autohatcal = CfgKeyExists("noautohatcal") ? 0 : 1;
  input_pots_reset(input_get_joy_type());
  input_read_calibration_values();
  pelor_keys_init();
}

void input_shutdown() {
  if (!active) return;
  uiShutdown();
  active = false;
}

bool input_active() { return active; }

// Two callers share a ramp: step_axis, which sets fresh for a key press, and key_axis, which calls
// each frame. A held key therefore returns its deflection unchanged from frame to frame, and only
// a fresh press or a change of direction moves it on.
Fixpoint compute_next_input(uint16_t direction, InputRamp* r) {
  const int64_t now = sim_C_time;
  const int64_t dt = now - r->time;
  if (direction == 0) {
    if (dt > 0) {
      r->time = 0;
      // Exponential decay with a time constant of 4 s: a release seen 1 s after the last step
      // leaves exp(-0.25), about 0.78, of the deflection.
      r->deflection = r->deflection * expo(-seconds(dt) / Fixpoint::from_int(4));
    } else {
      r->time -= dt;
    }
    return r->deflection;
  }
  if (direction == r->direction && !r->fresh) return r->deflection;
  Fixpoint d;
  if (key_full_deflection) {
    d = TWO;
  } else if (direction == r->direction) {
    // The sooner the next press follows, the more it adds, up to 0.25. One second after a step to
    // 1.0 it adds exp(-0.888) / 4, about 0.10, giving 1.10. The floor of 1.0 lifts a deflection
    // that has decayed since, and 2.0 is the ceiling.
    d = r->deflection + R(expo(HELD_RATE * seconds(dt)).val / 4);
    if (d < ONE) d = ONE;
    if (d > TWO) d = TWO;
  } else {
    // A release does not clear the ramp's direction, so a press the other way starts at 0.01 even
    // after a pause. A ramp with no earlier direction starts at 1.0.
    d = r->direction ? REVERSED : ONE;
  }
  r->deflection = d;
  r->fresh = 0;
  r->direction = direction;
  r->time = now;
  return d;
}

// Rebuilds the control values from scratch: joystick bank first, then key bank, then their sum.
// Both banks are cleared each frame, so an axis nobody holds reads zero.
void input_all() {
  int8_t raw[4] = {0, 0, 0, 0};
  uint8_t buttons = 0;
  if (inp_pots) {
    JoyRead(raw);
    buttons = JoyReadButtons();
    // The third button is the first two at once.
    if (buttons & 4) buttons = static_cast<uint8_t>((buttons & ~7) | 3);
  }
  // slam_throttle later takes the lever's resting place from this copy.
  std::memcpy(motion_raw, raw, sizeof motion_raw);
  joy_buttons = buttons;
  std::memset(motion_bank, 0, sizeof motion_bank);
  std::memset(button_bank, 0, sizeof button_bank);

  signed char* joy = motion_bank[BANK_JOYSTICK];
  joy[AXIS_AILERON] = raw[0];
  joy[AXIS_ELEVATOR] = raw[1];
  joy_aileron = raw[0];
  joy_elevator = raw[1];
  const unsigned char pedals = INPDEV_STICK | INPDEV_PEDALS, lever_too = INPDEV_STICK | INPDEV_THROTTLE,
                      all = INPDEV_STICK | INPDEV_PEDALS | INPDEV_THROTTLE;
  if (inpdev == pedals || inpdev == all) {
    joy[AXIS_RUDDER] = raw[2];
    joy_rudder = raw[2];
  }
  if (inpdev == lever_too || inpdev == all) {
    const signed char t = lever(raw[3]);
    // Jitter of up to 3 is ignored. With last_pot_throt at -40, a lever at -43 changes nothing and
    // one at -44 claims the throttle. Leaving a slammed throttle also needs audio_throttle_okay to
    // agree.
    const int moved = t - last_pot_throt;
    if (moved > 3 || moved < -3) {
      if (throt_focus != THROT_SLAM) {
        throt_focus = THROT_LEVER;
      } else if (audio_throttle_okay()) {
        throt_focus = THROT_LEVER;
        enable_throttle = 1;
      }
      // Recorded even when a slammed throttle refused the lever, so the next attempt takes another
      // move of more than 3.
      last_pot_throt = t;
    }
    // The lever counts only while it has the focus, and the key bank below gives 0 in exactly that
    // case. The two banks are summed, so without this the throttle would be counted twice.
    joy[AXIS_THROTTLE] = enable_throttle && throt_focus == THROT_LEVER ? t : 0;
  }
  switch (buttons & 0x70) {
    case JOY_HAT_FORWARD: joy[AXIS_LOOK_PITCH] = -128; break;
    case JOY_HAT_RIGHT: joy[AXIS_LOOK_YAW] = 127; break;
    case JOY_HAT_BACK: joy[AXIS_LOOK_PITCH] = 127; break;
    case JOY_HAT_LEFT: joy[AXIS_LOOK_YAW] = -128; break;
    default: break;
  }
  button_bank[BANK_JOYSTICK] = buttons & 0x0F;

  signed char* keys = motion_bank[BANK_KEYS];
  // Notch 5 gives -75 and notch 9 gives -127; a larger notch is held to 9 to stay inside the
  // table. A slammed value replaces this even while enable_throttle is 0.
  int throttle = -input_throttle_notches[PELOR_current_throttle > 9 ? 9 : PELOR_current_throttle];
  if (!enable_throttle) throttle = 0;
  if (throt_focus == THROT_SLAM)
    throttle = slam_throt;
  else if (throt_focus == THROT_LEVER)
    throttle = 0;
  keys[AXIS_THROTTLE] = static_cast<signed char>(throttle);

  const uint16_t dirs = key_directions;
  key_axis(dirs, KEY_ELEVATOR, KEY_NOSE_DOWN, -1, &last_elev, key_elevator, keys[AXIS_ELEVATOR], reset_key_elevator);
  key_axis(dirs, KEY_AILERON, KEY_AIL_LEFT, 1, &last_ail, key_aileron, keys[AXIS_AILERON], reset_key_aileron);
  key_axis(dirs, KEY_RUDDER, KEY_RUD_LEFT, 1, &last_rud, key_rudder, keys[AXIS_RUDDER], reset_key_rudder);

  // With throttle input off both brakes are on, whatever the brake keys say.
  key_lbrake = key_rbrake = enable_throttle ? 0 : 1;
  if (key_look & BRAKE_LEFT) key_lbrake = 1;
  if (key_look & BRAKE_RIGHT) key_rbrake = 1;
  if ((dirs & KEY_RUDDER) == KEY_RUDDER) set_autocoord = 1;

  // Up wins over down and right over left when both are held. Homing an axis is asked for only
  // when neither of its look keys is down, and again each frame while the home key stays held.
  if (key_look & LOOK_UP)
    keys[AXIS_LOOK_PITCH] = -128;
  else if (key_look & LOOK_DOWN)
    keys[AXIS_LOOK_PITCH] = 127;
  else if (key_look & LOOK_HOME_PITCH)
    head_slam_home(0, -1);
  if (key_look & LOOK_RIGHT)
    keys[AXIS_LOOK_YAW] = 127;
  else if (key_look & LOOK_LEFT)
    keys[AXIS_LOOK_YAW] = -128;
  else if (key_look & LOOK_HOME_YAW)
    head_slam_home(-1, 0);
  // Bits 6 and 7 of the directions land in bits 0 and 1, where they can be merged with the
  // joystick's buttons.
  button_bank[BANK_KEYS] = static_cast<unsigned char>((dirs >> 6) & 3);

  all_buttons = button_bank[BANK_JOYSTICK] | button_bank[BANK_KEYS];
  // The sum is formed as an int and then clamped: a stick at 100 with a key at 127 makes 227 and
  // ends as 127 instead of wrapping to a negative value.
  for (int i = 0; i < AXIS_COUNT; i++) motion[i] = clamp_byte(motion_bank[0][i] + motion_bank[1][i]);
  if (all_buttons & BUTTON_2) {
    // The stick looks around.
    motion[AXIS_LOOK_PITCH] = motion[AXIS_ELEVATOR];
    // This comes after the sum, so cursor keys look around too while the button is held, and their
    // values replace those of the hat and look keys. The flight axes are zeroed last because the
    // look axes are copied from them.
    motion[AXIS_LOOK_YAW] = motion[AXIS_AILERON];
    motion[AXIS_AILERON] = motion[AXIS_ELEVATOR] = 0;
  }
}

// slew_func sees each key first, with its flags intact, and its answer is ignored. The result is
// true only if key_directions changed, so a look key, a brake key or a repeated press is still
// offered to the hotkeys by main_kb_callback. Keys with the same role share one bit, and the
// release of one clears it.
bool keymove_func(uint16_t key, uint32_t context, void* data) {
  slew_func(key, context, data);
  bool alt = false;
  if (key & KB_FLAG_ALT) {
    alt = true;
    key = static_cast<uint16_t>(key & ~KB_FLAG_ALT);
  }
  const bool down = key & KB_FLAG_DOWN;
  const bool fbo = context & CONTEXT_FBO;
  KeyRole role;
  if (!role_of(static_cast<uint16_t>(key & ~KB_FLAG_DOWN), fbo, role)) return false;

  const uint16_t before = key_directions;
  if (role.direction) {
    if (down)
      key_directions |= role.direction;
    else
      key_directions &= static_cast<uint16_t>(~role.direction);
  } else if (role.look) {
    if (down)
      key_look |= role.look;
    else
      key_look &= static_cast<uint8_t>(~role.look);
  } else if (down) {
    key_full_deflection = 1;
  } else {
    key_full_deflection = 0;
    key_directions &= static_cast<uint16_t>(~KEY_NOSE_DOWN);
  }
  // The ramps step only after the bit has been set above, since step_axis looks at key_directions
  // to see whether the opposite key is held as well.
  if (down) {
    const bool full = alt || role.full;
    if (role.direction & KEY_ELEVATOR) step_axis(KEY_ELEVATOR, &last_elev, full);
    if (role.direction & KEY_AILERON) step_axis(KEY_AILERON, &last_ail, full);
    if (role.direction & KEY_RUDDER) step_axis(KEY_RUDDER, &last_rud, full);
  }
  // With Alt down or in the CONTEXT_FBO context the look bits are withdrawn again, so input_all
  // does not see them as held.
  if (alt || fbo) key_look &= static_cast<uint8_t>(~LOOK_AXES);
  return key_directions != before;
}

// Reads data as a number: 12 becomes notch 9, -1 at notch 9 stays at 9, and -2 at notch 0 stays at
// 0. While the throttle is slammed, the keys take over only if audio_throttle_okay agrees, but the
// chosen notch is stored either way and applies once they do.
bool throttle_key_set_func(uint16_t, uint32_t, void* data) {
  const intptr_t d = reinterpret_cast<intptr_t>(data);
  int notch = PELOR_current_throttle;
  if (d >= 0)
    notch = static_cast<int>(d > 9 ? 9 : d);
  else if (d == -1)
    notch++;
  else
    notch--;
  if (notch < 0) notch = 0;
  if (notch > 9) notch = 9;
  if (throt_focus == THROT_SLAM) {
    if (audio_throttle_okay()) {
      enable_throttle = 1;
      throt_focus = THROT_KEYS;
    }
  } else {
    throt_focus = THROT_KEYS;
  }
  PELOR_current_throttle = static_cast<unsigned char>(notch);
  return true;
}

bool reset_elev_func(uint16_t, uint32_t, void*) {
  reset_key_elevator();
  return true;
}

bool main_kb_callback(uiEvent* ev, Region*, void*) {
  if (ev->type == UI_EVENT_KBD_RAW) {
    // The main row's digits 1..9, 0 are the throttle notches 0..9.
    const uint16_t scan = ev->scan();
    // Raw scan codes are used for the digits: code 2, the 1 key, gives notch 0 and code 11, the 0
    // key, gives notch 9. Releases fall through unhandled.
    if (ev->down() && scan >= 2 && scan <= 11 && (HotkeyContext & CONTEXT_FLIGHT))
      return throttle_key_set_func(0, HotkeyContext, reinterpret_cast<void*>(intptr_t(scan - 2)));
    return false;
  }
  if (ev->type == UI_EVENT_KBD_COOKED) {
    const uint16_t key = ev->cooked();
    // Flight keys go before the hotkey table; a key that changes a held direction never reaches
    // it.
    if ((HotkeyContext & CONTEXT_MOVING) && keymove_func(key, HotkeyContext, nullptr)) return true;
    return HotkeyDispatch(key) == 0;
  }
  return false;
}

// Routines are asked in the order they were installed, and one that answers true keeps the event
// from the later ones. The handler itself answers false even then, so it never claims the event
// from the UI.
bool main_maus_callback(uiEvent* ev, Region* reg, void* data) {
  if (ev->type != UI_EVENT_MOUSE) return false;
  for (int i = 0; i < num_maus_callbacks; i++)
    if ((mauscallbacks[i].context & HotkeyContext) && mauscallbacks[i].routine(ev, reg, data)) break;
  return false;
}

bool install_maus_callback(uiHandlerFunc routine, uint32_t context) {
  if (num_maus_callbacks >= INPUT_MAUS_CALLBACKS) return false;
  mauscallbacks[num_maus_callbacks++] = InputMausCallback{routine, context};
  return true;
}

void install_input_hotkeys() {
  // These travel as the data pointer and are numbers, not addresses: throttle_key_set_func takes
  // -1 as one notch up and any other negative value as one down.
  void* const up = reinterpret_cast<void*>(intptr_t(-1));
  void* const down = reinterpret_cast<void*>(intptr_t(-2));
  for (uint16_t k : {uint16_t('+'), uint16_t('='), pad_key('+')})
    HotkeyAdd(static_cast<uint16_t>(k | KB_FLAG_DOWN), CONTEXT_FLIGHT, throttle_key_set_func, up);
  for (uint16_t k : {uint16_t('-'), uint16_t('_'), pad_key('-')})
    HotkeyAdd(static_cast<uint16_t>(k | KB_FLAG_DOWN), CONTEXT_FLIGHT, throttle_key_set_func, down);
  HotkeyAdd(static_cast<uint16_t>(pad_key('5') | KB_FLAG_DOWN), CONTEXT_FLIGHT, reset_elev_func, nullptr);
  // Newer, so tried first: slew mode sees its keys before the throttle.
  for (uint16_t k : {pad_key('-'), pad_key('+')})
    HotkeyAdd(static_cast<uint16_t>(k | KB_FLAG_DOWN), CONTEXT_FLIGHT | CONTEXT_NOT_SLEWING, slew_func, nullptr);
}

// The ramps and key values are reset along with the bits. key_look is not touched, so held look
// and brake keys stay in force.
void clear_movekeys() {
  key_directions = 0;
  key_full_deflection = 0;
  reset_key_elevator();
  reset_key_aileron();
  reset_key_rudder();
}

void slam_throttle(signed char v) {
  throt_focus = THROT_SLAM;
  slam_throt = v;
  // Without a lever motion_raw[3] is no throttle reading, so the baseline is then plain 0.
  const bool has_lever = inpdev == (INPDEV_STICK | INPDEV_THROTTLE) ||
                         inpdev == (INPDEV_STICK | INPDEV_PEDALS | INPDEV_THROTTLE);
  // The lever must move more than its hysteresis from where it stands now.
  last_pot_throt = has_lever ? lever(motion_raw[3]) : 0;
  if (v == 0) {
    enable_throttle = 0;
    key_lbrake = key_rbrake = 1;
  }
}

// Drops key releases and keys that yield no character until a usable press heads the queue. That
// press is only peeked at and stays there for input_getch. Before start-up and after shutdown
// standard input is asked instead.
bool input_kbhit() {
  if (!active) return stdin_ready();
  for (;;) {
    const kbs_event ev = KbQueuePeek();
    if (ev.code == KBC_NONE && ev.down == 0) return false;
    uint16_t cooked = 0;
    uint8_t is_char = 0;
    kb_cook_real(ev, &cooked, &is_char, 0);
    if (is_char && (cooked & KB_FLAG_DOWN)) return true;
    KbQueuePop();
  }
}

uint16_t input_getch() {
  if (!active) return static_cast<uint16_t>(stdin_getch());
  while (!input_kbhit()) {
    // Closing the window ends the wait, so the game can leave its own way.
    if (gShellQuitSeen || !gpGameShell) return 0;
    plat_wait_message();
    if (!gpGameShell->PumpMessages() || gShellQuitSeen) return 0;
  }
  // input_kbhit has just left a character press at the head of the queue, so both errors below
  // mean that this promise was broken.
  const kbs_event ev = KbQueuePop();
  if (ev.code == KBC_NONE && ev.down == 0) DbgError(1, "input_getch() 1\n");
  uint16_t cooked = 0;
  uint8_t is_char = 0;
  kb_cook_real(ev, &cooked, &is_char, 0);
  if (!is_char || !(cooked & KB_FLAG_DOWN)) DbgError(1, "input_getch() 2\n");
  return static_cast<uint16_t>(cooked & ~KB_FLAG_DOWN);
}

int input_get_joy_type() {
  CfgValue v;
  int type = CfgGetValue("joystick", CFG_INT, &v) ? v.num : 0;
  // A side effect input_set_basic_joy_type relies on: the bits above the low four are kept for it.
  // A configured 0x21 leaves 0x20 here, and setting basic type 3 then stores 0x23. Without an
  // earlier call those upper bits would be written as 0.
  joy_type_high = type & ~15;
  return type;
}

int input_get_basic_joy_type() { return input_get_joy_type() & 15; }

void input_set_basic_joy_type(int type) {
  const int t = (type & 15) | joy_type_high;
  CfgSetValue("joystick", CFG_INT, CfgInt(t));
  input_pots_reset(t);
}

// Three axes are ambiguous: if axis 3 is missing the third one is the pedals, otherwise the
// throttle. A count outside 2 to 4 leaves the current set as it is.
unsigned char input_devices_for(int pots) {
  switch (pots) {
    case 2: return INPDEV_STICK;
    case 3: return joy_axis_missing[3] ? INPDEV_STICK | INPDEV_PEDALS : INPDEV_STICK | INPDEV_THROTTLE;
    case 4: return INPDEV_STICK | INPDEV_PEDALS | INPDEV_THROTTLE;
    default: return inpdev;
  }
}

void input_pots_reset(int type) {
  inp_pots = JoyInit(type);
  // The pointer follows the stick through the same readings.
  uiSetJoystickReader(inp_pots ? JoyRead : nullptr, inp_pots ? JoyReadButtons : nullptr);
  // Read after JoyInit, so configured calibration has the last word over anything set while
  // opening the joystick.
  input_read_calibration_values();
  inpdev = input_devices_for(inp_pots);
}

// Absent keys leave the present calibration alone. Ranges are taken as whole min and max pairs, so
// five values fill two axes and the fifth is ignored; centres are taken singly, and the hat's
// middles only as a full set of four.
void input_read_calibration_values() {
  int32_t v[8];
  const int ranges = config_ints("joyrange", v, 8);
  for (int a = 0; 2 * a + 1 < ranges; a++)
    joy_range[a] = JoyRange{static_cast<int16_t>(v[2 * a]), static_cast<int16_t>(v[2 * a + 1])};
  const int centres = config_ints("joycenter", v, 4);
  for (int a = 0; a < centres; a++) joy_centre[a] = static_cast<int16_t>(v[a]);
  if (config_ints("joythrusthat", v, 4) == 4)
    for (int i = 0; i < 4; i++) thrustmaster_middles[i] = static_cast<int16_t>(v[i]);
}

// Must keep the layout the reader expects: an axis's minimum at 2a and its maximum at 2a + 1, so
// axis 1 occupies places 2 and 3.
void input_save_calibration_values() {
  CfgValue v[8];
  for (int a = 0; a < 4; a++) {
    v[2 * a] = CfgInt(joy_range[a].min);
    v[2 * a + 1] = CfgInt(joy_range[a].max);
  }
  CfgSetValues("joyrange", CFG_INT, v, 8);
  for (int a = 0; a < 4; a++) v[a] = CfgInt(joy_centre[a]);
  CfgSetValues("joycenter", CFG_INT, v, 4);
  for (int i = 0; i < 4; i++) v[i] = CfgInt(thrustmaster_middles[i]);
  CfgSetValues("joythrusthat", CFG_INT, v, 4);
}

void input_toggle_keyboard_chaining() {}

void pelor_keys_init() {
  for (int code = 0; code < 0x80; code++) KbSetKeyMode(static_cast<uint8_t>(code), 0, nullptr);
}

void deadzone_pref(uint16_t v) {
  static const int32_t percent[3] = {15, 25, 40};
  // Settings 0, 1 and 2 give 15, 25 and 40; a larger one such as 7 falls back to 15 instead of
  // reading past the table.
  joy_dead_zone = percent[v <= 2 ? v : 0];
}
