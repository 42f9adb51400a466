// The lettering of the clubhouse's text pages with a vector font: each page
// laid out once in two forms, a 64 x 64 anti-aliased bitmap drawn as a
// texture from afar, and 3D points and lines drawn over a flat page up
// close. Page colours: 1..10 a ramp from ink to page for a highlighted
// page, 11..20 the same for a normal one.
//
// The font, resource 150 of "fontres.res", holds one glyph after another
// in the order of font_characters: point count P (u8), line count L (u8),
// the character and two 4-byte references (filled when loading, here in a
// table of our own, never in the bytes), P points as two 32-bit floats
// (x, y; 1.0 is the letter box, y down), L lines of two point numbers (u8).
//
// A text resource: 2 bytes skipped, then lines of {width scale 16.16,
// height 16.16, text NUL-terminated}, ended by a width of -1.
#pragma once

#include <cstdint>

#include "3d.h"
#include "grs.h"

constexpr int NUTXT_FONT_RES = 150;
constexpr int NUTXT_FONT_BYTES = 16384;
constexpr int NUTXT_GLYPH_HEADER = 11;
extern const char font_characters[];  // "ABC...XYZabc...xyz0123456789!?/\\-)(.,;:'\""

constexpr int TM_MAX_PAGES = 4;
constexpr int TM_MAX_POINTS = 900, TM_MAX_LINES = 900;
// Pages with more points than the 3D library's pool are not drawn near.
constexpr int TM_NEAR_POINTS = 700;
constexpr int TM_BITMAP_SIZE = 64;
// The gap after each letter, in letter widths.
constexpr fix xgap = 0x3000;

// Page colours.
constexpr uint8_t TM_INK_HILITE = 1, TM_PAGE_HILITE = 10, TM_INK = 11, TM_PAGE = 20;

// A glyph as the side table holds it: its counts and character, and where
// its points and lines lie in the font's bytes (or the program's).
struct Letter {
  uint8_t points, lines;
  uint8_t character;
  const uint8_t* point_data;  // 8 bytes a point
  const uint8_t* line_data;   // 2 bytes a line
};

// One page: its share of the point and line lists ([first, last)), and its
// bitmap.
struct TextStuff {
  int first_point, last_point;
  int first_line, last_line;
  grs_bitmap bm;
  uint8_t bits[TM_BITMAP_SIZE * TM_BITMAP_SIZE];
};

extern uint8_t fontdata[NUTXT_FONT_BYTES];
// The glyph of each character code; the space and the fallback are built in.
extern const Letter* alpha[256];
extern const Letter space, mm;

extern TextStuff textstuffs[TM_MAX_PAGES];
extern int n_textstuffs;
extern g3s_vector g_points[TM_MAX_POINTS];
extern uint16_t g_lines[TM_MAX_LINES][2];  // point numbers from the page's first
extern int g_point_inx, g_line_inx;

// Reads the font from "fontres.res" and builds alpha; a missing or damaged
// font is fatal.
void init_nutxt();
void reset_text();
void tm_initialize();
// Prepares a page of text resource id over the page's four corners (top
// left, top right, bottom right, bottom left).
void tm_get_bitmaps(int id, TextStuff** page, const g3s_vector* corners);
TextStuff* alloc_textstuff();
// Flag 1: pixels 11..20 become 1..10; flag 0: 1..10 become 11..20.
void tm_hilite_or_unhilite_text_bitmap(grs_bitmap* bm, int flag);
void tm_hilite_text_bitmap(grs_bitmap* bm);
void tm_unhilite_text_bitmap(grs_bitmap* bm);
// A box filter of radius r by the colours' weights; the bitmaps must be of
// one size.
void tm_filter(grs_bitmap* dst, grs_bitmap* src, int r);
// Lays out text id over the corners into the page's 3D lists (page given)
// or into a bitmap (bm given).
void draw_page(const g3s_vector* corners, int id, TextStuff* page, grs_bitmap* bm);
// The near form: the page in colour 10 (highlighted) or 20, then its lines.
void draw_textpage(TextStuff* page, const g3s_vector* corners, int highlighted);
// The page's lines in colour 1 (highlighted) or 11.
void draw_lines(TextStuff* page, int highlighted);
void tm_shutdown();

// A glyph's width and height: its largest x and y (16.16).
fix letter_max_x(const Letter* l);
fix letter_max_y(const Letter* l);
