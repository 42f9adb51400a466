// Reads back 8-bit indexed PNG files through libpng, which checks every
// checksum on the way.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// An empty error means the picture was read. After a failure error holds a short reason and both
// vectors are empty, though w and h may already be set if the damage came after the header.
struct PngImage {
  int w = 0, h = 0;
  std::vector<uint8_t> palette;  // 768 bytes
  std::vector<uint8_t> pixels;   // w * h
  std::string error;
  // No range check: x must be below w and y below h. With w = 300, at(17, 3) reads index 917.
  uint8_t at(int x, int y) const { return pixels[(size_t)y * (size_t)w + (size_t)x]; }
};

namespace png_read_detail {
// Plain data only between setjmp and the end: errors come back by longjmp.
inline const char* read(FILE* f, int* w, int* h, uint8_t* pal, std::vector<uint8_t>* px) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return "libpng";
  png_infop info = png_create_info_struct(png);
  // No error callbacks are given above, so libpng's own handler jumps back here on damage found by
  // the calls below.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return "damaged";
  }
  png_init_io(png, f);
  png_read_info(png, info);
  const char* err = nullptr;
  if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    err = "not 8-bit indexed";
  } else {
    *w = (int)png_get_image_width(png, info);
    *h = (int)png_get_image_height(png, info);
    png_colorp colours = nullptr;
    int n = 0;
    png_get_PLTE(png, info, &colours, &n);
    for (int i = 0; i < n && i < 256; i++) {
      pal[3 * i] = colours[i].red;
      pal[3 * i + 1] = colours[i].green;
      pal[3 * i + 2] = colours[i].blue;
    }
    // The vector belongs to the caller, so a longjmp out of the row loop skips no destructor here.
    px->resize((size_t)*w * (size_t)*h);
    for (int y = 0; y < *h; y++) png_read_row(png, px->data() + (size_t)y * (size_t)*w, nullptr);
    // Reads on to the end chunk, so damage after the last row is found too.
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return err;
}
}  // namespace png_read_detail

inline PngImage png_read8(const std::string& path) {
  PngImage img;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) {
    img.error = "cannot open";
    return img;
  }
  // Zeroed, so entries beyond a short file palette read as black.
  uint8_t pal[768] = {};
  const char* err = png_read_detail::read(f, &img.w, &img.h, pal, &img.pixels);
  fclose(f);
  if (err) {
    img.error = err;
    img.pixels.clear();
  } else {
    img.palette.assign(pal, pal + 768);
  }
  return img;
}
