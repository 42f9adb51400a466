/*
 * Smooths the readings of a six-axis input device. put_ev stores each reading in a ring of eight;
 * send_ev averages the newest, suppresses small changes, then subtracts the centre and may apply a
 * gain. The event is one shared record, so the next send_ev overwrites what the last one returned.
 */
#include <cstring>

#include "inp6d.h"

int16_t i6d_vals[8][I6D_VALS];
int32_t i6d_cur_ptr = 0;
uint32_t i6d_t_ev = 0;
int8_t i6d_flen[I6D_VALS];
int16_t i6d_hys[I6D_VALS];
int16_t i6d_oval[I6D_VALS];
int16_t cen_rx = 0, cen_ry = 0, cen_rz = 0;
uint8_t do_filter = 1, do_hysteresis = 1, do_autoscale = 0;

namespace {

_inp6d_event gEvent;

// Mean of the last n readings of value i, summed as 16-bit differences from
// the newest so that a run of readings near the wrap point averages sanely.
int16_t fil_av(int i, int n) {
  // i6d_cur_ptr is the slot to be written next, so the newest reading is one behind it: 0 gives
  // slot 7.
  int newest = (i6d_cur_ptr + 7) & 7;
  int16_t v = i6d_vals[newest][i];
  int32_t sum = 0;
  for (int k = 1; k < n; k++) {
    int slot = (newest - k + 8) & 7;
    // With 32767 newest and -32768 before it, the difference wraps to 1 and the mean stays 32767,
    // not near 0.
    sum += (int16_t)(uint16_t)((uint16_t)i6d_vals[slot][i] - (uint16_t)v);
  }
  return (int16_t)(uint16_t)((uint16_t)v + (uint16_t)(int16_t)(sum / n));
}

int16_t sub16(int16_t a, int16_t b) { return (int16_t)(uint16_t)((uint16_t)a - (uint16_t)b); }

int16_t gain(int16_t v) {
  if (i6d_info->rot_range <= 8192) return (int16_t)(uint16_t)((uint16_t)v << 1);
  return (int16_t)(uint16_t)((uint16_t)v + (uint16_t)(int16_t)(v / 2));
}

void cen_and_scale() {
  // Saved before centring, because both the hysteresis and i6_recenter work with uncentred values.
  reg_old();
  gEvent.v[I6D_RX] = sub16(gEvent.v[I6D_RX], cen_rx);
  gEvent.v[I6D_RY] = sub16(gEvent.v[I6D_RY], cen_ry);
  gEvent.v[I6D_RZ] = sub16(gEvent.v[I6D_RZ], cen_rz);
  if (do_autoscale) {
    gEvent.v[I6D_RX] = gain(gEvent.v[I6D_RX]);
    gEvent.v[I6D_RY] = gain(gEvent.v[I6D_RY]);
  }
}

}  // namespace

void i6_recenter() {
  cen_rx = i6d_oval[I6D_RX];
  cen_ry = i6d_oval[I6D_RY];
  cen_rz = i6d_oval[I6D_RZ];
}

void i6_filter(uint8_t on) { do_filter = on; }
void i6_hysteresis(uint8_t on) { do_hysteresis = on; }
void i6_autoscale(uint8_t on) { do_autoscale = i6d_info->gain_ok ? on : 0; }

void put_ev(const int16_t* reading) {
  memcpy(i6d_vals[i6d_cur_ptr], reading, sizeof i6d_vals[0]);
  i6d_cur_ptr = (i6d_cur_ptr + 1) & 7;
  i6d_t_ev++;
}

_inp6d_event* send_ev() {
  int newest = (i6d_cur_ptr + 7) & 7;
  // With the filter on, nothing is sent before the fourth reading.
  if (do_filter && i6d_t_ev < 4) return nullptr;
  for (int i = 0; i < I6D_VALS; i++) {
    int n = i6d_flen[i];
    if (n > 8) n = 8;  // the ring holds no more
    gEvent.v[i] = (n > 0 && do_filter) ? fil_av(i, n) : i6d_vals[newest][i];
  }
  if (do_hysteresis) {
    for (int i = 0; i < I6D_VALS; i++) {
      if (i6d_hys[i] <= 0) continue;
      int32_t d = (int32_t)i6d_oval[i] - gEvent.v[i];
      // With a threshold of 4 and a last value of 100, a reading of 103 stays 100 while 104
      // passes.
      if ((d < 0 ? -d : d) < i6d_hys[i]) gEvent.v[i] = i6d_oval[i];
    }
  }
  cen_and_scale();
  return &gEvent;
}

void reg_old() { memcpy(i6d_oval, gEvent.v, sizeof i6d_oval); }

void i6d_reset() {
  memset(i6d_vals, 0, sizeof i6d_vals);
  i6d_cur_ptr = 0;
  i6d_t_ev = 0;
  memset(i6d_flen, 0, sizeof i6d_flen);
  memset(i6d_hys, 0, sizeof i6d_hys);
  memset(i6d_oval, 0, sizeof i6d_oval);
  cen_rx = cen_ry = cen_rz = 0;
  do_filter = do_hysteresis = 1;
  do_autoscale = 0;
  gEvent = {};
  i6d_device = 0;
  i6_startup = no_startup;
  i6_shutdown = no_shutdown;
  i6_poll = no_poll;
  i6_video = no_video;
  i6d_info = &no_device;
  i6d_probe_flag = 0;
  i6d_device_kinds = 0;
}
