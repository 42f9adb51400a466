/*
 * Holds the current device's operations and description. They start as do-nothing routines, so
 * they can be called with no device present.
 */
#include "inp6d.h"

const I6dInfo no_device = {"No Device", 0, 0, 0};

int32_t i6d_device = 0;
I6dStartRtn i6_startup = no_startup;
I6dShutRtn i6_shutdown = no_shutdown;
I6dPollRtn i6_poll = no_poll;
I6dVideoRtn i6_video = no_video;
const I6dInfo* i6d_info = &no_device;
uint8_t i6d_probe_flag = 0;
uint32_t i6d_device_kinds = 0;

int no_startup() { return -1; }
int no_shutdown() { return 0; }
_inp6d_event* no_poll() { return nullptr; }
int no_video(int, int) { return 0; }
int i6_no_video(int, int) { return 1; }

void I6dSetDeviceKinds(uint32_t kinds) { i6d_device_kinds = kinds; }

int I6dStartup() {
  i6d_device = 0;
  i6_startup = no_startup;
  i6_shutdown = no_shutdown;
  i6_poll = no_poll;
  i6_video = no_video;
  i6d_probe_flag = 0;
  i6d_info = &no_device;
  // Must follow the i6d_info assignment, since the permission is read from there; no_device
  // refuses it, so the gain ends up off.
  i6_autoscale(1);
  return i6d_device == 0 ? 1 : 0;
}
