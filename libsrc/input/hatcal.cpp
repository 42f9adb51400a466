/*
 * Tracks the lowest and highest raw readings of axis 3 and spaces five levels evenly between them,
 * then takes the midpoint of each neighbouring pair.
 */
#include "joystick.h"

const int32_t standard[5] = {0, 250, 500, 750, 1000};
int32_t vals[5];
int16_t thrustmaster_middles[4] = {165, 435, 705, 975};

namespace {

void recompute() {
  for (int k = 1; k <= 3; k++)
    vals[k] = (standard[k] - standard[0]) * (vals[4] - vals[0]) / (standard[4] - standard[0]) + vals[0];
  // With ends 0 and 1000 the midpoints are 125, 375, 625 and 875.
  for (int i = 0; i < 4; i++) thrustmaster_middles[i] = (int16_t)((vals[i] + vals[i + 1]) / 2);
}

}  // namespace

void hatcal_init() {
  JoyReadRaw(nullptr);
  vals[0] = vals[4] = joy_raw[3];
  recompute();
}

void hatcal_calib() {
  JoyReadRaw(nullptr);
  int32_t v = joy_raw[3];
  if (v < vals[0]) {
    vals[0] = v;
    recompute();
  }
  if (v > vals[4]) {
    vals[4] = v;
    recompute();
  }
}
