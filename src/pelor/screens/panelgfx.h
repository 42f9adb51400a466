// Drawing on the panels: bitmap items of picture resources, button
// pictures and texts, and erasing them again from a clean copy of the
// panel. Each draws on the current canvas with the cursor hidden and
// answers the rectangle drawn, {x, y, x + width, y + height}.
#pragma once

#include "2d.h"
#include "rect.h"
#include "res.h"

// The panels' own text font.
inline constexpr int PANEL_TEXT_FONT = 493;

// An item of a compound picture (a 28-byte frame header, then its pixels)
// as a bitmap over those pixels; nothing is written into the item. The
// lock stays until unlock_bitmap. False, with a warning naming it and
// nothing locked, when the item is missing or cut short.
bool lock_bitmap(Ref ref, grs_bitmap* bm);
bool get_bitmap(Ref ref, grs_bitmap* bm);
// The same for a plain bitmap resource (a 16-byte header, then its pixels).
bool lock_bitmap_res(Id id, grs_bitmap* bm);
bool get_bitmap_res(Id id, grs_bitmap* bm);
void unlock_bitmap(Ref ref);

// The item at p, or nothing (an empty rectangle at p) without one.
Rect blit_button(Ref ref, Point p);
Rect erase_blit_button(Ref ref, Point p);

// Text in the panel font at p (its top left) in the canvas's colour;
// wrapped, it is broken into lines no wider than width.
Rect blit_text_string_wrap_maybe(const char* text, int width, bool wrap, Point p);
// A string resource's text (at most 511 characters).
Rect blit_text_wrap_maybe(Ref text, int width, bool wrap, Point p);
Rect blit_text(Ref text, Point p);
Rect blit_text_wrap(Ref text, int width, Point p);
Rect blit_text_string_wrap(const char* text, int width, Point p);
// The clean copy over what the same text would cover.
Rect erase_blit_text(Ref text, Point p);
Rect erase_blit_text_wrap(Ref text, int width, Point p);
Rect erase_blit_text_string_wrap(const char* text, int width, Point p);
Rect erase_blit_text_wrap_maybe(Ref text, int width, bool wrap, Point p);
Rect erase_blit_text_string_wrap_maybe(const char* text, int width, bool wrap, Point p);

// Rectangle r of src copied to the same place on dest; what lies outside
// either is left out.
void samerect_blit(grs_canvas* dest, const grs_bitmap* src, const Rect* r);

// The panel being drawn and a clean copy of its background; the options
// panel owns them (null while it has none, and the erasing does nothing).
extern grs_canvas* this_canvas;
extern grs_canvas* other_canvas;
// The whole 320 x 400 of this_canvas into other_canvas.
void copy_background();
