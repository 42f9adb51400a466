// The loading screen: while a flight is set up, a full-screen picture with
// a message in its top-left corner that grows by a dot a step; the colours
// of the message are fitted to what lies under it. Nothing is drawn in
// just_fly_mode.
#pragma once

#include <cstdint>

#include "res.h"

inline constexpr int LOAD_MESSAGE_SIZE = 50;  // at most 49 characters
// The message shown now.
extern char load_message[LOAD_MESSAGE_SIZE];

inline constexpr Id LOADING_WIDE = 1563;  // item 0: 600 pixels wide or wider
inline constexpr Id LOADING_NARROW = 1585;  // 1585..1589, item 0: the narrower modes
inline constexpr int LOADING_NARROW_COUNT = 5;
inline constexpr Ref LOADING_MESSAGE = (Ref(556) << 16) | 21;
inline constexpr Ref LOADING_PROMPT = (Ref(556) << 16) | 22;

// The next loading screen's picture, and whether its clear waits for a key
// or button first; (0, 0) takes a preset back.
void set_loading_screen(Ref picture, uint8_t wait);
void draw_loading_screen();
void update_loading_screen();
void clear_loading_screen();
// The key prompt over the restored message line, then until a key, a mouse
// button or a held joystick button (or a closed window).
void loading_screen_wait();
// The picture chosen or preset, 0 none.
Ref loading_screen_picture();

// The text outlined a pixel wide in the two chosen colours, at x, y of the
// current canvas (whose clipping is left at the text's box).
void draw_loading_string(const char* text, short x, short y);
// Colours that stand out from the w x h pixels at the top left of the
// current canvas; w or h 0 leaves both as they were.
void choose_loading_colors(short w, short h, uint8_t* text_color, uint8_t* outline_color);

// The index 1..255 of palette (256 RGB triples) nearest to rgb by the sum
// of the squared differences, the lowest on a tie; never 0.
int find_fitting_color_pal(const uint8_t* rgb, const uint8_t* palette);
// The same over the current palette.
int find_fitting_color(const uint8_t* rgb);

// By the width of 2D mode `mode`: 600 or more takes the wide picture and
// font 920, anything narrower one of the narrow pictures and font 919.
Ref choose_screen(int mode);
int choose_font(int mode);
