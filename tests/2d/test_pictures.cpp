// The tests' picture writer over canvases and bitmaps.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <vector>

#include "2d.h"
#include "test_png.h"

namespace {

// Writes small pictures through the test image helper, reads the files back and checks their
// bytes. One test draws from a canvas and a sub-canvas over the same memory and compares the PNG's
// size, pixel format and palette with what went in; pixel data is not compared. The other covers
// file names and which bitmap types are accepted.
std::vector<uint8_t> read_file(const std::string &path) {
  std::vector<uint8_t> data;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return data;
  int c;
  while ((c = fgetc(f)) != EOF) data.push_back(static_cast<uint8_t>(c));
  fclose(f);
  return data;
}

uint32_t be32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

TEST(GrPictures, CanvasThroughItsPalette) {
  std::array<uint8_t, 768> pal;
  for (int i = 0; i < 768; i++) pal[i] = static_cast<uint8_t>(i / 3);
  std::vector<uint8_t> mem(24 * 10);
  for (size_t i = 0; i < mem.size(); i++) mem[i] = static_cast<uint8_t>(i);
  grs_canvas whole, part;
  gr_init_canvas(&whole, mem.data(), BMT_FLAT8, 24, 10);
  gr_init_sub_canvas(&whole, &part, 2, 3, 7, 5);  // rows 24 bytes apart

  struct Case {
    const char *name;
    grs_canvas *c;
    uint32_t w, h;
  } cases[] = {{"2d_pictures_whole", &whole, 24, 10}, {"2d_pictures_part", &part, 7, 5}};
  for (const Case &k : cases) {
    ASSERT_TRUE(write_canvas_png(k.name, k.c, pal.data())) << k.name;
    const std::vector<uint8_t> png = read_file(test_image_path(k.name));
    // PNG puts 8 signature bytes and a 25-byte IHDR chunk first, so the palette chunk has its
    // length at 33, type at 37 and data at 41. Stopping on a short file keeps the indexing below
    // inside the vector.
    ASSERT_GT(png.size(), 33u + 12 + 768);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(be32(&png[16]), k.w);
    EXPECT_EQ(be32(&png[20]), k.h);
    EXPECT_EQ(png[24], 8);  // 8 bits per index
    EXPECT_EQ(png[25], 3);  // indexed colour
    ASSERT_EQ(be32(&png[33]), 768u);
    EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "PLTE");
    EXPECT_TRUE(std::equal(pal.begin(), pal.end(), png.begin() + 41)) << k.name;
  }
}

TEST(GrPictures, NamesAndTypes) {
  const std::string path = test_image_path("a/../b c");
  // Both slashes, both dots and the space become one underscore apiece.
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "a____b_c.png");
  uint8_t px[6] = {};
  grs_bitmap bm;
  gr_init_bitmap(&bm, px, BMT_FLAT16, 0, 3, 1);
  EXPECT_FALSE(write_bitmap_png("2d_pictures_flat16", &bm));
  gr_init_bitmap(&bm, px, BMT_TLUC8, 0, 3, 2);
  EXPECT_TRUE(write_bitmap_png("2d_pictures_tluc8", &bm));  // grd_pal by default
}

}  // namespace
