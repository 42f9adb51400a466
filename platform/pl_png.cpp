/*
 * Turns an indexed picture into a PNG in two layers. The outer function checks its arguments,
 * builds the row pointers and owns the temporary file; write_stream does the libpng work on the
 * open stream. The target path is touched only by the final rename, so a failed write leaves an
 * earlier picture there as it was.
 */
#include "pl_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Only plain data lives here: a libpng error returns through longjmp.
bool write_stream(FILE* f, int w, int h, png_bytep* rows, const uint8_t* palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp answers 0 at first; a later libpng error jumps back here with a non-zero value, and
  // both structures are freed.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color pal[256];
  for (int i = 0; i < 256; i++) pal[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  png_set_PLTE(png, info, pal, 256);
  // Indexed pictures compress best unfiltered.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 6);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool plat_write_png8(const char* path, int w, int h, const uint8_t* pixels, int pitch,
                     const uint8_t* palette, std::string* why) {
  auto fail = [why](const std::string& what, int error) {
    if (why) *why = error ? what + ": " + strerror(error) : what;
    return false;
  };
  if (!path || !pixels || !palette || w <= 0 || h <= 0 || pitch < w) return fail("no picture to write", 0);
  std::vector<png_bytep> rows((size_t)h);
  // Stepping by pitch skips row padding: with w 10 and pitch 12, row 2 starts at byte 24.
  for (int y = 0; y < h; y++) rows[(size_t)y] = const_cast<png_bytep>(pixels + (ptrdiff_t)y * pitch);

  std::string tmp = std::string(path) + ".tmp";
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f) return fail("cannot create " + tmp, errno);
  // Cleared so that a failure with errno still 0 is put down to libpng, not the disk.
  errno = 0;
  bool ok = write_stream(f, w, h, rows.data(), palette);
  int error = errno;
  std::string what = ok ? "" : error ? "cannot write " + tmp : "the PNG library refused the picture";
  // Closing flushes buffered bytes, so a full disk may show up only here.
  if (fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
    what = "cannot write " + tmp;
  }
  if (ok && rename(tmp.c_str(), path) != 0) {
    ok = false;
    error = errno;
    what = "cannot rename " + tmp + " to " + path;
  }
  if (!ok) {
    remove(tmp.c_str());
    return fail(what, error);
  }
  return true;
}
