/*
 * Writes an 8-bit indexed picture as a PNG without a compression library: the rows go into stored
 * deflate blocks and the checksums are worked out here. The whole image is built in memory first,
 * and the file takes its final name only once it is completely written.
 */
#include "png.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The complements on entry and exit cancel, so a result can be passed back in as crc to continue
// with more data; start with 0.
uint32_t plat_crc32(uint32_t crc, const uint8_t* data, size_t n) {
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    made = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < n; i++) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Start with 1. Reducing at each byte keeps both sums below 65521: the single byte 97 gives a = b
// = 98, so 0x00620062.
uint32_t plat_adler32(uint32_t adler, const uint8_t* data, size_t n) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  for (size_t i = 0; i < n; i++) {
    a = (a + data[i]) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

namespace {

void put32(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back((uint8_t)(x >> 24));
  v.push_back((uint8_t)(x >> 16));
  v.push_back((uint8_t)(x >> 8));
  v.push_back((uint8_t)x);
}

// The length counts the body alone, while the CRC covers type and body, hence start is taken after
// the length.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  put32(out, (uint32_t)body.size());
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put32(out, plat_crc32(0, out.data() + start, out.size() - start));
}

}  // namespace

bool plat_write_png8(const char* path, int w, int h, const uint8_t* pixels, int pitch,
                     const uint8_t* palette) {
  if (!path || !pixels || !palette || w <= 0 || h <= 0) return false;
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

  std::vector<uint8_t> ihdr;
  put32(ihdr, (uint32_t)w);
  put32(ihdr, (uint32_t)h);
  ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});  // 8 bits, indexed, no interlace
  chunk(out, "IHDR", ihdr);
  chunk(out, "PLTE", std::vector<uint8_t>(palette, palette + 768));

  // Filter byte 0 per row, then the raw rows in stored deflate blocks.
  std::vector<uint8_t> raw;
  raw.reserve((size_t)(w + 1) * (size_t)h);
  for (int y = 0; y < h; y++) {
    raw.push_back(0);
    // pitch may be wider than w, or negative for rows stored bottom up, since the offset is
    // signed.
    const uint8_t* row = pixels + (ptrdiff_t)y * pitch;
    raw.insert(raw.end(), row, row + w);
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t pos = 0;
  // A stored block's length has 16 bits: 640 by 480 pixels make 307680 raw bytes, so four blocks
  // of 65535 and a last one of 45540.
  do {
    size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
    bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back((uint8_t)n);
    z.push_back((uint8_t)(n >> 8));
    z.push_back((uint8_t)~n);
    z.push_back((uint8_t)(~n >> 8));
    z.insert(z.end(), raw.begin() + (long)pos, raw.begin() + (long)(pos + n));
    pos += n;
  } while (pos < raw.size());
  put32(z, plat_adler32(1, raw.data(), raw.size()));
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});

  std::string tmp = std::string(path) + ".tmp";
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
  if (fclose(f) != 0) ok = false;
  if (!ok || rename(tmp.c_str(), path) != 0) {
    remove(tmp.c_str());
    return false;
  }
  return true;
}
