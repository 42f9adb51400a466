// The device function table: every entry forwards to the display device.
#include <cstring>

#include "2d.h"
#include "wsdisp.h"

// Passes the library's device calls on to the display device in gIComDevice; without one, a mode
// switch fails and the other forwarding calls do nothing. Start-up reaches com_detect through
// grd_detect, and that installs the table through which gr_set_mode and gr_close work. A mode
// switch also chooses the tables for device bitmaps, which gr_set_mode then makes current.
int com_detect(_grs_sys_info *info) {
  info->id_maj = 0;
  info->id_min = 0;
  info->memory = 0;
  // -1 ends the list, so mode_listed refuses every mode until the list is filled.
  info->modes[0] = -1;
  grd_device_table = &com_device_table;
  return 0;
}

int com_init(void) { return 0; }

int com_close(void) { return gIComDevice ? gIComDevice->Close() : 0; }

// Picks the canvas, function and line tables of device bitmaps for a mode.
static void select_device_tables(int mode) {
  // Mode 24 is the last 8-bit row of grd_mode_info (12 + 12); 25 to 50 hold the 15- and 16-bit
  // rows.
  if (mode <= 24) {
    grd_canvas_table_list[BMT_DEVICE] = &flat8_canvas_table_aligned;
    grd_function_table_list[BMT_DEVICE] = flat8_function_table;
    grd_uline_fill_table_list[BMT_DEVICE] = flat8_uline_fill_table;
  } else {
    grd_canvas_table_list[BMT_DEVICE] = &flat16_canvas_table;
    grd_function_table_list[BMT_DEVICE] = flat16_function_table;
    grd_uline_fill_table_list[BMT_DEVICE] = flat16_uline_fill_table;
  }
}

int com_set_mode(int mode, int flags) {
  // No driver draws above 16 bits: refuse before the device switches.
  if (mode > 50 || !gIComDevice) return -1;
  if (gIComDevice->SetMode(mode, flags) != 0) return -1;
  select_device_tables(mode);
  grd_mode = mode;
  // gr_set_mode cleared row beforehand and works out its own only if this leaves 0.
  grd_cap->row = static_cast<uint16_t>(grd_cap->pitch);
  grd_pages = grd_cap->vbase2 ? 2 : 1;
  return 0;
}

// Without a device (before start-up or after its release) the entries do
// nothing and answer 0.
int com_get_mode(void) { return gIComDevice ? gIComDevice->GetMode() : 0; }
int com_save_state(void) { return 0; }
int com_restore_state(void) { return 0; }
int com_stat_htrace(void) { return gIComDevice ? gIComDevice->StatHTrace() : 0; }
int com_stat_vtrace(void) { return gIComDevice ? gIComDevice->StatVTrace() : 0; }

int com_set_pal(int start, int count, const uint8_t *rgb) {
  return gIComDevice ? gIComDevice->SetPalette(start, count, rgb) : 0;
}

int com_get_pal(int start, int count, uint8_t *rgb) {
  return gIComDevice ? gIComDevice->GetPalette(start, count, rgb) : 0;
}

void com_set_focus(short, short y) {
  // Flipping is relative, so a repeated y must not reach PageFlip; x is ignored.
  if (!gIComDevice || !grd_screen || y == grd_screen->focus_y) return;
  gIComDevice->PageFlip();
  grd_screen->focus_y = y;
}

void com_get_focus(short *x, short *y) {
  *x = grd_screen ? grd_screen->focus_x : 0;
  *y = grd_screen ? grd_screen->focus_y : 0;
}

// Filled by position: the order must follow the members of grs_device_table.
grs_device_table com_device_table = {
    com_init,        com_close,         com_set_mode,     com_get_mode,
    com_save_state,  com_restore_state, com_stat_htrace,  com_stat_vtrace,
    com_set_pal,     com_get_pal,       gr_null,          gr_null,
    com_set_focus,   com_get_focus,     nullptr,          nullptr};

int gri_device_watch(uint8_t **p, int flag) {
  if (!gIComDevice) return 0;
  return gIComDevice->SetMonitor(
      p, flag ? kGrDispPtrMonitorUnregister : kGrDispPtrMonitorRegister);
}
