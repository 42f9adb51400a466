// The translucency list saved as one block and installed from one.
#include <cstring>

#include "2d.h"
#include "qzbytes.h"

namespace {

// Packs the translucency tables into one block and points the global lists back into such a block.
// The 6 header bytes are a little-endian total length, the lit count and the count of shared
// tables; those tables follow, then one record per colour. Reading copies nothing, so the block
// must outlive its use.
constexpr size_t kHeader = 6;

}  // namespace

size_t gr_tluc8_dump_size(int lit_count) {
  size_t n = kHeader + 256 * static_cast<size_t>(grd_tluc8_table_count > 0 ? grd_tluc8_table_count : 0);
  for (int c = 0; c < 256; c++)
    if (grd_tluc8_list[c]) n += 257 + 256 * static_cast<size_t>(lit_count > 0 ? lit_count : 0);
  return n;
}

int gr_dump_tluc8_table(uint8_t *block, int lit_count, size_t capacity) {
  const int s = grd_tluc8_table_count;
  // Both counts are stored in a single byte each.
  if (lit_count < 0 || lit_count > 255 || s < 0 || s > 255) return 0;
  if (s > 0 && !grd_tluc8_table_base) return 0;
  const size_t length = gr_tluc8_dump_size(lit_count);
  // The length must also fit the int that is returned; 0 means nothing was written.
  if (length > capacity || length > INT32_MAX) return 0;
  PutLE32(block, static_cast<uint32_t>(length));
  block[4] = static_cast<uint8_t>(lit_count);
  block[5] = static_cast<uint8_t>(s);
  uint8_t *p = block + kHeader;
  if (s > 0) memcpy(p, grd_tluc8_table_base, 256 * static_cast<size_t>(s));
  p += 256 * static_cast<size_t>(s);
  const size_t lit_bytes = 256 * static_cast<size_t>(lit_count);
  for (int c = 0; c < 256; c++) {
    if (!grd_tluc8_list[c]) continue;
    *p++ = static_cast<uint8_t>(c);
    memcpy(p, grd_tluc8_list[c], 256);
    p += 256;
    // A colour without lit variants stores zeros in their place.
    if (grd_lit_tluc8_list[c])
      memcpy(p, grd_lit_tluc8_list[c], lit_bytes);
    else
      memset(p, 0, lit_bytes);
    p += lit_bytes;
  }
  return static_cast<int>(length);
}

int gr_read_tluc8_table(uint8_t *block, size_t size) {
  if (!block || size < kHeader) return -1;
  const size_t length = GetLE32(block);
  const size_t lit = block[4], s = block[5];
  // Colour byte, 256-byte table and lit tables: with lit = 2 that is 257 + 512 = 769 bytes.
  const size_t record = 257 + 256 * lit;
  const size_t tables_end = kHeader + 256 * s;
  // Checked before any global changes, so a refused block leaves the lists intact.
  if (length > size || length < tables_end || (length - tables_end) % record != 0) return -1;
  grd_tluc8_table_count = static_cast<int>(s);
  grd_tluc8_table_base = block + kHeader;
  for (uint8_t *p = block + tables_end; p < block + length; p += record) {
    // Colours without a record keep their earlier pointers.
    grd_tluc8_list[*p] = p + 1;
    if (lit > 0) grd_lit_tluc8_list[*p] = p + 257;
  }
  return 0;
}
