// Expands the input as an LZW stream, whole and in part, and compresses it
// and expands it back.
// links: res qz
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lzw.h"

namespace {

// Passes over the first skip bytes of the expanded output and stores at most length of those that
// follow, so out needs room for length bytes only.
long Expand(const uint8_t* data, size_t size, uint8_t* out, long skip, long length) {
  LzwMemBounded src{data, size};
  return LzwExpand(LzwMemBoundedSrcInit, LzwMemBoundedSrcGet, &src, LzwMemSinkInit, LzwMemSinkPut, out, skip,
                   length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr long kRoom = 1 << 16;
  static std::vector<uint8_t> whole(kRoom), part(kRoom), packed;

  long n = Expand(data, size, whole.data(), 0, kRoom);
  if (n < 0 || n > kRoom) abort();
  if (size >= 2) {
    long skip = data[0], length = long(data[1]) + 1;
    long m = Expand(data, size, part.data(), skip, length);
    // What is left after the skip, held between 0 and length: of 10 bytes, skip 4 and length 8
    // give 6, skip 12 gives 0.
    long expect = n - skip < 0 ? 0 : (n - skip < length ? n - skip : length);
    // A full buffer may mean the output was cut at kRoom, so n is a true total only below it.
    if (n < kRoom && m != expect) abort();
    if (m > 0 && memcmp(part.data(), whole.data() + skip, size_t(m)) != 0) abort();
  }

  packed.assign(size * 2 + 16, 0);
  long z = LzwCompress(LzwMemSrcInit, LzwMemSrcGet, const_cast<uint8_t*>(data), long(size), LzwMemSinkInit,
                       LzwMemSinkPut, packed.data(), long(packed.size()));
  if (z < 0) abort();
  // The spare byte lets an expansion that runs too long return size + 1 and fail the check,
  // instead of being cut to the right length.
  std::vector<uint8_t> back(size + 1);
  long b = Expand(packed.data(), size_t(z), back.data(), 0, long(size) + 1);
  if (b != long(size) || memcmp(back.data(), data, size) != 0) abort();
  return 0;
}
