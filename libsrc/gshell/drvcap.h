// Records the display device fills for the 2D library. They live here, next
// to the device, because the device writes them; the 2D library includes
// this header and owns their meaning.
#pragma once
#include <cstdint>

// Capability record of the current mode.
struct grs_drvcap {
  int32_t aspect;     // fix: pixel aspect, set by the 2D library
  int16_t w, h;       // display size, written by the device at mode start
  uint8_t* vbase;     // page 0 memory while locked, a sentinel while not
  uint8_t* vbase2;    // page 1 memory; null when the mode has one page
  int32_t pitch;      // bytes per row as the device reports it
  uint16_t row;       // bytes per display row, set by the 2D library
};

// What the device reports about the display system (132 bytes).
enum { GRS_SYS_INFO_MODES = 64 };
struct _grs_sys_info {
  uint8_t id_maj, id_min;
  uint16_t memory;
  int16_t modes[GRS_SYS_INFO_MODES];  // mode numbers, ended by -1
};
static_assert(sizeof(_grs_sys_info) == 132, "_grs_sys_info is 132 bytes");
