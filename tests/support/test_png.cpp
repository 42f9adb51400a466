/*
 * Saves 8-bit bitmaps as PNG files under a fixed image directory, with names reduced to plain
 * characters so that a slash in a test's name cannot lead into another directory. The canvas
 * version passes its own bitmap on.
 */
#include "test_png.h"

#include <sys/stat.h>

#include "pl_png.h"

std::string test_image_path(const char *name) {
  std::string file;
  for (const char *p = name; *p; ++p) {
    const char c = *p;
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '-' || c == '_';
    file += plain ? c : '_';
  }
  return std::string(VELIVAR_TEST_IMAGE_DIR) + "/" + file + ".png";
}

bool write_bitmap_png(const char *name, const grs_bitmap *bm, const uint8_t *palette) {
  if (bm->type != BMT_DEVICE && bm->type != BMT_FLAT8 && bm->type != BMT_TLUC8) return false;
  if (bm->w <= 0 || bm->h <= 0 || !bm->bits) return false;
  // The result is ignored; if the directory is not there, the PNG write returns false.
  mkdir(VELIVAR_TEST_IMAGE_DIR, 0777);  // may exist already
  return plat_write_png8(test_image_path(name).c_str(), bm->w, bm->h, bm->bits, bm->row,
                         palette ? palette : grd_pal);
}

bool write_canvas_png(const char *name, const grs_canvas *canvas, const uint8_t *palette) {
  return write_bitmap_png(name, &canvas->bm, palette);
}
