// The logbook screens' layout: rectangles stored as items of a compound
// resource, four 16-bit values each (left, top, right, bottom; right and
// bottom exclusive).
#pragma once

#include "rect.h"
#include "res.h"

// The logbook page's rectangles: the six columns, the year field, the
// thirteen lines (rows 0..9, the page total, brought forward, to date),
// the next-page arrow and the page number.
constexpr Id LOG_RECTS = 6201;
constexpr int LOG_COMMENT_COLUMN = 4, LOG_FIRST_LINE = 7;
// The logbook's text font.
constexpr int LOG_FONT = 922;

// False (r zeroed) when the resource or the item is missing or short.
bool read_rect_item(Ref ref, Rect* r);
