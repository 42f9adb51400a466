// Pictures of what a test drew, for a person to look at.
#pragma once

#include <cstdint>
#include <string>

#include "2d.h"

// Where a picture called name goes: <build>/test-images/<name>.png.  Any
// character other than letters, digits, '-' and '_' becomes '_'.
std::string test_image_path(const char *name);

// Writes an 8-bit bitmap (device, flat8 or tluc8) or the canvas's bitmap
// as an indexed PNG with the given 256-colour palette (grd_pal by
// default).  False for other bitmap types and when the file cannot be made.
bool write_bitmap_png(const char *name, const grs_bitmap *bm, const uint8_t *palette = nullptr);
bool write_canvas_png(const char *name, const grs_canvas *canvas,
                      const uint8_t *palette = nullptr);
