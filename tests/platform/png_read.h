// Reads back the PNG files our writer makes (stored deflate blocks only),
// checking every checksum on the way.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "png.h"

struct PngImage {
  int w = 0, h = 0;
  std::vector<uint8_t> palette;  // 768 bytes
  std::vector<uint8_t> pixels;   // w * h
  std::string error;
  uint8_t at(int x, int y) const { return pixels[(size_t)y * (size_t)w + (size_t)x]; }
};

inline PngImage png_read_stored(const std::string& path) {
  PngImage img;
  std::vector<uint8_t> f;
  if (FILE* fp = fopen(path.c_str(), "rb")) {
    int c;
    while ((c = fgetc(fp)) != EOF) f.push_back((uint8_t)c);
    fclose(fp);
  }
  auto be32 = [&](size_t at) {
    return (uint32_t)f[at] << 24 | (uint32_t)f[at + 1] << 16 | (uint32_t)f[at + 2] << 8 | f[at + 3];
  };
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (f.size() < 8 || !std::equal(sig, sig + 8, f.begin())) {
    img.error = "signature";
    return img;
  }
  std::vector<uint8_t> z;
  size_t at = 8;
  bool ended = false;
  while (at + 12 <= f.size() && !ended) {
    uint32_t len = be32(at);
    if (at + 12 + len > f.size()) break;
    std::string type(f.begin() + (long)at + 4, f.begin() + (long)at + 8);
    if (plat_crc32(0, &f[at + 4], len + 4) != be32(at + 8 + len)) {
      img.error = "crc of " + type;
      return img;
    }
    const uint8_t* body = &f[at + 8];
    if (type == "IHDR") {
      img.w = (int)be32(at + 8);
      img.h = (int)be32(at + 12);
      if (body[8] != 8 || body[9] != 3) img.error = "not 8-bit indexed";
    } else if (type == "PLTE") {
      img.palette.assign(body, body + len);
    } else if (type == "IDAT") {
      z.insert(z.end(), body, body + len);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + len;
  }
  if (!ended) img.error = "no IEND";
  if (!img.error.empty()) return img;
  std::vector<uint8_t> raw;
  size_t p = 2;
  for (bool last = false; !last;) {
    if (p + 5 > z.size()) {
      img.error = "short deflate";
      return img;
    }
    last = z[p] & 1;
    uint16_t n = (uint16_t)(z[p + 1] | z[p + 2] << 8), nn = (uint16_t)(z[p + 3] | z[p + 4] << 8);
    if ((uint16_t)~n != nn || p + 5 + n > z.size()) {
      img.error = "block length";
      return img;
    }
    raw.insert(raw.end(), z.begin() + (long)p + 5, z.begin() + (long)(p + 5 + n));
    p += 5 + n;
  }
  uint32_t adler = (uint32_t)z[p] << 24 | (uint32_t)z[p + 1] << 16 | (uint32_t)z[p + 2] << 8 | z[p + 3];
  if (adler != plat_adler32(1, raw.data(), raw.size())) {
    img.error = "adler";
    return img;
  }
  if (raw.size() != (size_t)(img.w + 1) * (size_t)img.h) {
    img.error = "size";
    return img;
  }
  for (int y = 0; y < img.h; y++) {
    const uint8_t* row = &raw[(size_t)y * (size_t)(img.w + 1)];
    if (row[0] != 0) img.error = "filter";
    img.pixels.insert(img.pixels.end(), row + 1, row + 1 + img.w);
  }
  return img;
}
