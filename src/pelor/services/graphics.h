// The flight's 2D modes: the mode the flight draws in, the switch to a mode
// at a screen size, and the substitutions of modes the display may show
// better (never made: their flags are cleared at start and never set).
#pragma once

#include <cstdint>

// The flight's 2D mode (20: 640x480).
extern int terrain_graphics_mode;
// The 2D mode of each video-mode index 0..3.
extern const int graph_modes[4];
extern uint8_t lowResModeOK, medResModeOK, linearModeOK;

// False when mode is the 2D library's mode, or a substitute of it that the
// flags allow.
bool GraphicsModeDifferent(int mode);
// Switches to mode with a w x h screen (-1: the mode's own width, and its
// height, doubled for the two-page modes 1 and 2), keeping the palette and
// the screen's light table; nothing when that mode and size are in force
// already. A mode or screen that cannot be had is fatal.
void set_graphics_mode_wh(int mode, int w, int h);
