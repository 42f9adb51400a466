/*
 * Turns raw readings of four axes into signed bytes and passes on the buttons. JoyInit picks the
 * reader routines, takes a first reading as the centre and sets default ranges; JoyRead then
 * scales fresh readings against centre and range. Calibration replaces the ranges:
 * JoyCalibrateBegin collapses them to a point, JoyCalibrateAxis widens one, and JoyCalibrateEnd
 * gives axes not visited their default again. Readings, centres and ranges are shared globals, so
 * JoyInit must come first.
 */
#include "joystick.h"

#include <cstring>

int32_t joy_kind = 3;
JoyReadPotsRtn joy_read_pots = nullptr;
JoyReadButtonsRtn joy_read_buttons = nullptr;
JoyHatRtn joy_hat_hook = nullptr;
int16_t joy_raw[4], joy_raw_prev[4];
int16_t joy_centre[4];
JoyRange joy_range[4];
uint8_t joy_axis_enabled[4] = {1, 1, 1, 1};
const uint8_t joy_axis_centred[4] = {1, 1, 1, 0};
uint8_t joy_axis_missing[4];
uint8_t joy_axis_calibrated[4];
int32_t joy_dead_zone = 7;

namespace {

constexpr int16_t kGlitch = 7000, kCentreLimit = 2500, kRespond = 10;

int8_t gHistory[2][4];
int gSelect = 0;

void none_pots(int16_t* raw) { memset(raw, 0, 4 * sizeof(int16_t)); }
uint8_t none_buttons() { return 0; }

int32_t span_or_one(int32_t s) { return s == 0 ? 1 : s; }

// Maps a reading to its place between the dead zone and the end of the range; JoyRead clamps what
// falls outside. With centre 500, minimum 100 and a dead zone of 7, lo is 472: 480 gives 0, 286
// gives -64 and 100 gives -128.
int32_t scale(int i) {
  int32_t v = joy_raw[i];
  if (v == 0 || joy_axis_missing[i]) return 0;
  int32_t mn = joy_range[i].min, mx = joy_range[i].max;
  if (!joy_axis_centred[i]) return (v - mn) * 255 / span_or_one(mx - mn) - 128;
  int32_t c = joy_centre[i], d = joy_dead_zone;
  if (v < c) {
    int32_t lo = c + d * (mn - c) / 100;
    // A reading inside the dead zone is also written back to joy_raw as the edge value.
    if (v > lo) joy_raw[i] = (int16_t)(v = lo);
    return -((v - lo) * 128) / span_or_one(mn - lo);
  }
  int32_t hi = c + d * (mx - c) / 100;
  if (v < hi) joy_raw[i] = (int16_t)(v = hi);
  return (v - hi) * 127 / span_or_one(mx - hi);
}

}  // namespace

void JoyDefaultRange(int a) {
  if (a < 0 || a > 3) return;
  if (!joy_axis_centred[a]) {
    joy_range[a] = JoyRange{500, 900};
    return;
  }
  int32_t c = joy_centre[a];
  // The half-range reaches to 0 or kCentreLimit, whichever is nearer, less a fifth: centre 600
  // gives 120 to 1080, centre 2000 gives 1600 to 2400.
  int32_t half = 2 * c > kCentreLimit ? kCentreLimit - c : c;
  half = half * 8 / 10;
  int32_t mn = c - half;
  if (mn < 30) mn = 30;
  joy_range[a] = JoyRange{(int16_t)mn, (int16_t)(c + half)};
}

int16_t JoyInit(int32_t kind) {
  joy_kind = kind;
  joy_read_pots = nullptr;
  joy_read_buttons = nullptr;
  joy_hat_hook = nullptr;
  int k = kind & 15;
  if (k == 3) return 0;
  int16_t type = win32joy_init();
  joy_read_pots = win32joy_read_pots_raw;
  joy_read_buttons = win32joy_read_buttons;
  if ((type & 0xFFFF) == 0) {
    joy_read_pots = none_pots;
    joy_read_buttons = none_buttons;
  }
  if (type != 0 && (k == 1 || k == 2)) joy_hat_hook = fancy_win32;
  JoyReadRaw(joy_centre);
  for (int a = 0; a < 4; a++) JoyDefaultRange(a);
  // Zeroed first because the reader leaves it untouched when its query fails; the axes then count
  // as missing.
  int16_t now[4] = {0, 0, 0, 0};
  joy_read_pots(now);
  if (joy_hat_hook) joy_hat_hook(now);
  for (int a = 0; a < 4; a++) joy_axis_missing[a] = (now[a] < kRespond || !joy_axis_enabled[a]) ? 1 : 0;
  return type;
}

void JoyReadRaw(int16_t* out) {
  memcpy(joy_raw_prev, joy_raw, sizeof joy_raw);
  if (joy_kind == 3) {
    if (out) memset(out, 0, sizeof joy_raw);
    return;
  }
  if (joy_read_pots) {
    joy_read_pots(joy_raw);
    // One wild value on x or y discards the whole reading, all four axes.
    if (joy_raw[0] >= kGlitch || joy_raw[1] >= kGlitch) memcpy(joy_raw, joy_raw_prev, sizeof joy_raw);
  }
  if (out) memcpy(out, joy_raw, sizeof joy_raw);
}

void JoyRead(int8_t* out) {
  memset(out, 0, 4);
  JoyReadRaw(nullptr);
  if (joy_hat_hook) joy_hat_hook(joy_raw);
  gSelect ^= 1;
  for (int i = 0; i < 4; i++) {
    int32_t a = scale(i);
    if (a < -128) a = -128;
    if (a > 127) a = 127;
    // A change shows only once two readings agree on it.
    out[i] = gHistory[0][i] == gHistory[1][i] ? gHistory[0][i] : (int8_t)a;
    // History is updated after the output is chosen: from a steady 5, reading 9 twice gives 5,
    // then 9.
    gHistory[gSelect][i] = (int8_t)a;
  }
}

uint8_t JoyReadButtons() {
  if (joy_kind == 3 || !joy_read_buttons) return 0;
  // The hat hook answers buttons and hat in one byte, so it replaces the plain reader.
  return joy_hat_hook ? joy_hat_hook(nullptr) : joy_read_buttons();
}

void JoySetCentre() { JoyReadRaw(joy_centre); }

void JoyCalibrateBegin() {
  memset(joy_axis_calibrated, 0, sizeof joy_axis_calibrated);
  JoyReadRaw(joy_centre);
  for (int a = 0; a < 4; a++) joy_range[a] = JoyRange{joy_centre[a], joy_centre[a]};
}

void JoyCalibrateAxis(int a) {
  if (a < 0 || a > 3) return;
  int32_t sum = 0;
  for (int k = 0; k < 3; k++) {
    JoyReadRaw(nullptr);
    sum += joy_raw[a];
  }
  int32_t m = sum / 3;
  if (m < joy_range[a].min) joy_range[a].min = (int16_t)m;
  if (m > joy_range[a].max) joy_range[a].max = (int16_t)m;
  joy_axis_calibrated[a] = 1;
}

void JoyCalibrateEnd() {
  for (int a = 0; a < 4; a++)
    if (!joy_axis_calibrated[a]) JoyDefaultRange(a);
}

void joy_reset() {
  joy_kind = 3;
  joy_read_pots = nullptr;
  joy_read_buttons = nullptr;
  joy_hat_hook = nullptr;
  memset(joy_raw, 0, sizeof joy_raw);
  memset(joy_raw_prev, 0, sizeof joy_raw_prev);
  memset(joy_centre, 0, sizeof joy_centre);
  memset(joy_range, 0, sizeof joy_range);
  memset(joy_axis_enabled, 1, sizeof joy_axis_enabled);
  memset(joy_axis_missing, 0, sizeof joy_axis_missing);
  memset(joy_axis_calibrated, 0, sizeof joy_axis_calibrated);
  joy_dead_zone = 7;
  memset(gHistory, 0, sizeof gHistory);
  gSelect = 0;
  const int16_t middles[4] = {165, 435, 705, 975};
  memcpy(thrustmaster_middles, middles, sizeof middles);
  memset(vals, 0, sizeof vals);
}
