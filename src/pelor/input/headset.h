// The head-set: the six-degree-of-freedom head tracker, started only by the
// headset switch. The device layer here never finds a device, so the
// head-set reads as still.
#pragma once

#include <cstdint>

#include "fix.h"
#include "inp6d.h"

void headset_startup();
void headset_shutdown();
// The device's latest record (the last one it gave stays), or zeros
// without a device.
const _inp6d_event* headset_event();
// Fractions of a turn.
void headset_get_orientation(fixang* yaw, fixang* pitch, fixang* roll);
bool headset_present();

// Preference 29 (head-set 0..2): the value a device kind that is absent
// cannot have is lowered (2 to 1 without the second kind, 1 to 0 without
// the first). Answers the value the preference table stores, without
// applying it, as preference 29.
uint16_t headset_pref(uint16_t v);
