// The cockpits' screen layouts (resources 10151 + 4 a + r): eleven
// rectangles per aircraft a and resolution index r, for a 2D panel with
// the forward window across the top and below it, from left to right, the
// left side window over the judge window, five dials in two rows, and the
// right side window over the notepad. The glider's dial items 6..8 take
// other roles, so its items are placed so that each dial keeps its place.
#pragma once

#include "pileres.h"
#include "res.h"

constexpr int LAYOUT_FIRST = 10151;
constexpr int LAYOUT_ITEMS = 11;
constexpr int LAYOUT_AIRCRAFT = 5;
constexpr int LAYOUT_RESOLUTIONS = 4;

// Left, top, right and bottom, the last two exclusive.
struct LayoutRect {
  int left, top, right, bottom;
};

// The screen of a resolution index: 320x200, 320x400, 640x480, 1024x768.
void layout_screen_size(int resolution, int& w, int& h);
// Item 0..10 of aircraft 0..4 at resolution 0..3.
LayoutRect layout_rect(int aircraft, int resolution, int item);
// A rectangle drawn for 640 x 480, on the screen of a resolution.
LayoutRect layout_scaled(const LayoutRect& design, int resolution);
// A rectangle as a layout item stores it: four signed 16-bit values.
Bytes layout_rect_item(const LayoutRect& r);

bool write_cockpit_layouts(ResFileNum out);
