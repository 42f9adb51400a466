// The old input recorder: the front end reads the pointer and the clock
// through these wrappers so that a session could be logged to a text file
// and replayed. Nothing in the game starts a recording or a playback, so
// the recorder stays off and every wrapper passes straight through.
#pragma once

#include <cstdint>

#include "mouse.h"

// 0 off, 1 recording, 2 playing; always 0 here.
extern int rec_state;

// The clock: Ticks() answers the reading taken by the last rec_set_ticks.
void rec_set_ticks();
uint32_t Ticks();

int rec_mouse_get_xy(int16_t* x, int16_t* y);
int rec_mouse_put_xy(int16_t x, int16_t y);
int rec_mouse_next(_qzMouseEvent* ev);
int rec_mouse_extremes(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom);
