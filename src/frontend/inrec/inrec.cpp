/*
 * Passes pointer calls straight to the mouse library and keeps one clock reading, so that Ticks
 * gives the same answer until rec_set_ticks samples the timer again.
 */
#include "inrec.h"

#include "pelortimer.h"

int rec_state = 0;

namespace {
uint32_t _ticks = 0;
}  // namespace

void rec_set_ticks() { _ticks = sys_timer(); }
uint32_t Ticks() { return _ticks; }

int rec_mouse_get_xy(int16_t* x, int16_t* y) { return MouseGetXY(x, y); }
int rec_mouse_put_xy(int16_t x, int16_t y) { return MousePutXY(x, y); }
int rec_mouse_next(_qzMouseEvent* ev) { return MouseNextEvent(ev); }
int rec_mouse_extremes(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
  return MouseGetBounds(left, top, right, bottom);
}
