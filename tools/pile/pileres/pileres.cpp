/*
 * Makes each resource in memory, writes it to the file, then deletes the in-memory entry whether
 * or not the write worked. Plain blocks are copied into library memory first, and compounds gain
 * their items one by one. The frame and palette builders touch no file: they return bytes for the
 * writers to store.
 */
#include "pileres.h"

#include <cstring>

#include "2d.h"
#include "qzbytes.h"

bool pile_write_plain(ResFileNum file, Id id, const void* data, size_t size, uint8_t type, uint8_t flags) {
  if (size > RES_MAX_SIZE) return false;
  // The library owns what it makes and frees it with the entry.
  void* block = ResMalloc(size ? size : 1);
  if (!block) return false;
  if (size) std::memcpy(block, data, size);
  if (!ResMake(id, block, static_cast<uint32_t>(size), type, file, flags)) {
    // Without an entry the library has not taken the block, so it is freed here.
    ResFree(block);
    return false;
  }
  const bool ok = ResWrite(id) > 0;
  ResDeleteEntry(id);
  return ok;
}

bool pile_write_plain(ResFileNum file, Id id, const Bytes& data, uint8_t type, uint8_t flags) {
  return pile_write_plain(file, id, data.data(), data.size(), type, flags);
}

bool pile_write_compound(ResFileNum file, Id id, const std::vector<Bytes>& items, uint8_t type, uint8_t flags) {
  if (!ResMakeCompound(id, type, file, flags)) return false;
  bool ok = true;
  // Stops at the first item refused; the entry is still deleted below.
  for (size_t i = 0; i < items.size() && ok; i++)
    ok = ResAddRef(MKREF(id, static_cast<unsigned>(i)), items[i].data(), static_cast<uint32_t>(items[i].size()));
  ok = ok && ResWrite(id) > 0;
  ResDeleteEntry(id);
  return ok;
}

Bytes pile_frame_item(int w, int h, const std::vector<uint8_t>& pixels, uint32_t palette_offset, const Bytes& after,
                      int x, int y) {
  grs_bitmap bm;
  // The bitmap serves only to produce the header, so it needs no pixel pointer.
  gr_init_bitmap(&bm, nullptr, BMT_FLAT8, 0, static_cast<short>(w), static_cast<short>(h));
  Bytes b(PILE_FRAME_HEADER, 0);
  gr_write_bitmap_header(&bm, b.data());
  PutLE16(&b[16], static_cast<uint16_t>(x));
  PutLE16(&b[18], static_cast<uint16_t>(y));
  PutLE32(&b[24], palette_offset);
  b.insert(b.end(), pixels.begin(), pixels.end());
  b.insert(b.end(), after.begin(), after.end());
  return b;
}

Bytes pile_palette_record(int first, const Bytes& rgb) {
  Bytes r(4, 0);
  PutLE16(&r[0], static_cast<uint16_t>(first));
  // Three bytes an entry: 768 bytes record a count of 256.
  PutLE16(&r[2], static_cast<uint16_t>(rgb.size() / 3));
  r.insert(r.end(), rgb.begin(), rgb.end());
  return r;
}
