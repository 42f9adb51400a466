/*
 * Keeps the tracker's latest record in one static copy and answers the head's orientation from it.
 * Only a startup in which both layers answer 0 lets headset_event poll; without that, and after a
 * shutdown, readers get zeros.
 */
#include "headset.h"

namespace {

bool there = false;
_inp6d_event last{};

}  // namespace

void headset_startup() {
  const int layer = I6dStartup();
  const int device = i6_startup();
  if (layer != 0 || device != 0) return;
  there = true;
  i6_video(1, 0);
  headset_event();
  i6_recenter();
}

void headset_shutdown() {
  if (!there) return;
  i6_shutdown();
  there = false;
  last = _inp6d_event{};
}

const _inp6d_event* headset_event() {
  if (there)
    if (const _inp6d_event* e = i6_poll()) last = *e;
  return &last;
}

void headset_get_orientation(fixang* yaw, fixang* pitch, fixang* roll) {
  const _inp6d_event* e = headset_event();
  *yaw = static_cast<fixang>(e->v[I6D_RY]);
  *pitch = static_cast<fixang>(e->v[I6D_RX]);
  *roll = static_cast<fixang>(e->v[I6D_RZ]);
}

bool headset_present() { return there; }

uint16_t headset_pref(uint16_t v) {
  // The device record's two flag bytes tell the first and the second
  // device kind.
  if (v == 2 && !i6d_info->flags) v = 1;
  // Must follow the test for 2, so that 2 drops to 0 when both flag bytes are zero.
  if (v == 1 && !i6d_info->gain_ok) v = 0;
  return v;
}
