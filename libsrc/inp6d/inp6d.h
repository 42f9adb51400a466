// Six-degree-of-freedom input: replaceable device operations, the current
// device's description and the event filter a driver feeds.
#pragma once
#include <cstdint>

// Three translations, then the rotations rx, ry, rz.
enum { I6D_TX = 0, I6D_TY, I6D_TZ, I6D_RX, I6D_RY, I6D_RZ, I6D_VALS };

struct _inp6d_event {
  uint16_t buttons;
  int16_t v[I6D_VALS];
};

struct I6dInfo {
  char name[32];
  int16_t rot_range;  // above 8192 the gain is x1.5, else x2
  uint8_t gain_ok;    // non-zero permits the gain on rx and ry
  uint8_t flags;      // read by the game only
};

typedef int (*I6dStartRtn)();
typedef int (*I6dShutRtn)();
typedef _inp6d_event* (*I6dPollRtn)();
typedef int (*I6dVideoRtn)(int mode, int arg);

extern int32_t i6d_device;  // 0: no device
extern I6dStartRtn i6_startup;
extern I6dShutRtn i6_shutdown;
extern I6dPollRtn i6_poll;
extern I6dVideoRtn i6_video;
extern const I6dInfo* i6d_info;
extern const I6dInfo no_device;
extern uint8_t i6d_probe_flag;
extern uint32_t i6d_device_kinds;

int no_startup();
int no_shutdown();
_inp6d_event* no_poll();
int no_video(int mode, int arg);
int i6_no_video(int mode, int arg);

void I6dSetDeviceKinds(uint32_t kinds);
// Non-zero when no device was found.
int I6dStartup();

// The filter.
extern int16_t i6d_vals[8][I6D_VALS];
extern int32_t i6d_cur_ptr;
extern uint32_t i6d_t_ev;
extern int8_t i6d_flen[I6D_VALS];
extern int16_t i6d_hys[I6D_VALS];
extern int16_t i6d_oval[I6D_VALS];
extern int16_t cen_rx, cen_ry, cen_rz;
extern uint8_t do_filter, do_hysteresis, do_autoscale;

void i6_recenter();
void i6_filter(uint8_t on);
void i6_hysteresis(uint8_t on);
void i6_autoscale(uint8_t on);
void put_ev(const int16_t* reading);
// The filtered event (one static record), or null while the filter still
// waits for readings.
_inp6d_event* send_ev();
void reg_old();

// Back to the state at load (tests).
void i6d_reset();
