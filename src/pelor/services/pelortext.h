// Text in the game's font and drawing at coordinates of the base mode,
// 320x200: a point there is scaled to the flight's video mode by
// width / 320 and height / 200; in the front end only y is doubled.
#pragma once

#include "2d.h"
#include "res.h"

// The text font per video-mode index; the front end uses entry 1.
extern const int font_ids[4];
// The locked font in use and its id (-1 none).
extern grs_font* textfont;
extern int textfont_id;

struct ModeSize {
  short w, h;
};
extern const ModeSize mode_sizes[4];
// width / 320 and height / 200 per video-mode index, 16.16.
extern fix convert_x[4], convert_y[4];

// Font resource id locked, or null (nothing left locked) with a warning
// naming it when it is missing or no font; unlock_font gives a lock back.
grs_font* lock_font(int id);
void unlock_font(int id);

// Locks the font of the current video-mode index (entry 1 in the front
// end), unlocking the one before when it differs.
void text_init();
// Unlocks the font and drops its data.
void text_term();
// In the text font on the current canvas; a negative x counts from the
// right edge (x + canvas width - text width), a negative y from the bottom.
void text_string(const char* s, int x, int y);
// Width of the first n characters in the text font (the widest line).
int text_nwidth(const char* s, int n);

void init_message();
// A base-mode coordinate in the current mode, rounded to the nearest pixel.
int base_to_mode_x(int x);
int base_to_mode_y(int y);

// The on-screen line for 8 s; null ends the line now.
void show_message_line(const char* s);
// text_string at base-mode coordinates.
void show_font_message(const char* s, int x, int y);
// Wrapped to the scaled width in the text font (on a copy of at most 511
// characters), then as show_font_message.
void show_font_message_wrap(const char* s, int x, int y, int width);
// A bitmap at base-mode coordinates through the screen's colour table,
// and a compound item (a 28-byte frame header, then its pixels) likewise.
void show_bitmap_clut(grs_bitmap* bm, int x, int y);
void show_bitmap_ref_clut(Ref ref, int x, int y);
// The same through a table of the caller's (null: the colours as they are).
void show_bitmap_through(grs_bitmap* bm, int x, int y, uint8_t* table);
// The same without the table.
void show_bitmap(grs_bitmap* bm, int x, int y);
void show_bitmap_ref(Ref ref, int x, int y);
// The text font at screen coordinates, and with y doubled.
void show_message(const char* s, int x, int y);
void show_message_string(const char* s, int x, int y);
// The message width, 150 base-mode pixels, in the current mode.
int message_w();
// The base-mode rectangle (x1, y1)-(x2, y2), right and bottom exclusive,
// filled in the current colour.
void pelor_rect(int x1, int y1, int x2, int y2);
