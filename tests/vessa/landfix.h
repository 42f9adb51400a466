// Fixture lands made in code through the building forms (Land, DataTile and
// ByteImage), and the catalogue files they write.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "image.h"
#include "land.h"
#include "palette.h"
#include "res.h"
#include "resimage.h"

using Bytes = std::vector<unsigned char>;

inline Bytes read_file(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const char* name, const Bytes& b) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The 3-3-2 palette of the fixture textures.
inline R3G3B2Palette& cube() {
  static R3G3B2Palette p;
  return p;
}

// A w x h byte image whose pixel (x, y) is pixel(x, y).
template <class Pixel>
ByteImage* image_of(unsigned w, unsigned h, Pixel pixel) {
  ByteImage* img = new ByteImage(w, h);
  for (unsigned y = 0; y < h; y++)
    for (unsigned x = 0; x < w; x++) img->at(x, y) = static_cast<unsigned char>(pixel(x, y));
  return img;
}

// The catalogue file a land in its building form writes, as bytes; written
// through "build.res" in the working folder.
inline Bytes catalogue_of(Land& b) {
  const int f = ResOpenResFile("build.res", ROM_CREATE, true);
  EXPECT_GE(f, 0);
  ResImage::set_catresfileid(f);
  EXPECT_EQ(b.write_res(f), 0);
  ResCloseResFile(f);
  ResImage::set_catresfileid(-1);
  return read_file("build.res");
}
