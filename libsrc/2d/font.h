// Bitmap fonts: measuring, drawing (clipped, unclipped, scaled) and the
// in-place wrapping of strings.
//
// A font is read where it lies, little-endian: 0 id (0xCCCC: 8-bit
// glyphs, else 1-bit), 36 first and 38 last character, 76 offset of the
// glyph strip, 80 strip row bytes, 82 glyph height, 84 one starting column
// per character from first to last plus a closing one.
#pragma once

#include <cstddef>

#include "2d.h"

inline constexpr uint16_t GRD_COLOR_FONT_ID = 0xCCCC;
inline constexpr size_t GRD_FONT_HEADER = 84;

// True when the size bytes at data hold a font whose column table and strip
// lie inside them with non-decreasing columns; fonts from resources are
// checked with it before they are drawn.
bool gr_font_valid(const void *data, size_t size);

short gr_font_char_width(const grs_font *f, int c);
void gr_font_char_size(const grs_font *f, int c, short *w, short *h);
short gr_font_string_width(const grs_font *f, const char *s);
short gr_font_string_nwidth(const grs_font *f, const char *s, int n);
short gr_font_string_height(const grs_font *f, const char *s);
void gr_font_string_size(const grs_font *f, const char *s, short *w, short *h);

int gen_font_ustring(grs_font *f, const char *s, short x, short y);
int gen_font_string(grs_font *f, const char *s, short x, short y);
int gen_font_scale_ustring(grs_font *f, const char *s, short x, short y, short w, short h);
int gen_font_scale_string(grs_font *f, const char *s, short x, short y, short w, short h);
int gen_font_uchar(grs_font *f, uint8_t c, short x, short y);
int gen_font_char(grs_font *f, uint8_t c, short x, short y);

// Rewrites s in place: a breaking space becomes 1, a space right after it
// or a trailing one 2.  Answers the number of lines.
int gr_font_string_wrap(grs_font *f, char *s, short width);
void gr_font_string_unwrap(char *s);

constexpr void gri_put_font_slots(grs_canvas_table &t) {
  t.ustring = gen_font_ustring;  // 314
  t.string = gen_font_string;
  t.scale_ustring = gen_font_scale_ustring;
  t.scale_string = gen_font_scale_string;
  t.font_uchar = gen_font_uchar;
  t.font_char = gen_font_char;  // 319
}
