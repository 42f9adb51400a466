/*
 * Fills a caller's buffer of at least 28 bytes, taking type, row and log sizes from gr_init_bitmap
 * and clearing first so that unwritten fields stay zero.
 */
#include "frames.h"

#include <cstring>

#include "2d.h"
#include "qzbytes.h"

void put_frame_header(uint8_t* p, int w, int h, int x, int y, uint32_t palette_offset) {
  grs_bitmap bm;
  gr_init_bitmap(&bm, nullptr, BMT_FLAT8, 0, short(w), short(h));
  std::memset(p, 0, FRAME_HEADER);
  p[4] = bm.type;
  PutLE16(p + 8, uint16_t(bm.w));
  PutLE16(p + 10, uint16_t(bm.h));
  PutLE16(p + 12, bm.row);
  p[14] = bm.wlog;
  p[15] = bm.hlog;
  PutLE16(p + 16, uint16_t(int16_t(x)));
  PutLE16(p + 18, uint16_t(int16_t(y)));
  PutLE32(p + 24, palette_offset);
}
