/*
 * Holds a resource file in memory and finds directory entries, bodies and items by walking the
 * stored bytes afresh on each call, so a lookup sees whatever a test has just overwritten. The
 * walk starts at the directory offset in the header, and item() builds on body(). get32 gives 0
 * beyond the end, while put16 and put32 throw std::out_of_range.
 */
#include "resbytes.h"

#include <fstream>
#include <iterator>

namespace {

// The stored layout: a 128-byte header whose last word is the directory's
// offset; the directory: u16 count, u32 first body, then 10-byte entries
// whose bodies follow each other from the first, each rounded up to 4.
constexpr size_t kDirOffsetAt = 124, kDirHeader = 6, kEntry = 10;
// The top byte of the stored size word is the type.
constexpr uint32_t kSizeMask = 0xFFFFFF;

}  // namespace

ResBytes ResBytes::read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return ResBytes(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

void ResBytes::write(const std::string& name) const {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

uint32_t ResBytes::get32(size_t at) const {
  if (at + 4 > b.size()) return 0;
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void ResBytes::put16(size_t at, uint32_t v) {
  b.at(at) = uint8_t(v);
  b.at(at + 1) = uint8_t(v >> 8);
}

void ResBytes::put32(size_t at, uint32_t v) {
  put16(at, v);
  put16(at + 2, v >> 16);
}

size_t ResBytes::directory() const { return get32(kDirOffsetAt); }

int ResBytes::count() const {
  const size_t d = directory();
  return d + 2 <= b.size() ? int(b[d] | b[d + 1] << 8) : 0;
}

size_t ResBytes::entry(int id) const {
  const size_t d = directory();
  for (int k = 0; k < count(); k++) {
    const size_t e = d + kDirHeader + kEntry * size_t(k);
    if (e + kEntry <= b.size() && int(b[e] | b[e + 1] << 8) == id) return e;
  }
  return npos;
}

size_t ResBytes::body(int id) const {
  const size_t d = directory();
  // Entries hold no body offset, so it is summed from the sizes of the entries before it. A 5-byte
  // body at 128 ends at 133 and the next starts at 136.
  size_t at = get32(d + 2);
  for (int k = 0; k < count(); k++) {
    const size_t e = d + kDirHeader + kEntry * size_t(k);
    if (e + kEntry > b.size()) break;
    if (int(b[e] | b[e + 1] << 8) == id) return at;
    at = (at + (get32(e + 6) & kSizeMask) + 3) & ~size_t(3);
  }
  return npos;
}

size_t ResBytes::item_offset(int id, int k) const {
  const size_t t = body(id);
  // k may equal the count, because the table has one more offset than items.
  if (t == npos || t + 2 > b.size() || k < 0 || k > int(b[t] | b[t + 1] << 8)) return npos;
  return t + 2 + 4 * size_t(k);
}

size_t ResBytes::item(int id, int k) const {
  const size_t o = item_offset(id, k);
  return o == npos ? npos : body(id) + get32(o);
}
