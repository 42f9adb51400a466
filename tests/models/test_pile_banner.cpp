// The sample pile's title banner: a palette, and a picture whose header
// points at its own palette record; its picture goes to
// test-images/banner.png.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "2d.h"
#include "qzbytes.h"
#include "res.h"
#include "test_png.h"

namespace {

TEST(PileBanner, APaletteAndAPictureCarryingIt) {
  ResStartup();
  ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/scrnres.res", ROM_READ), 0);
  ASSERT_EQ(ResSize(7400), 768u);
  std::vector<uint8_t> pal(768);
  ASSERT_TRUE(ResExtractData(7400, pal.data()));
  ASSERT_TRUE(ResIsCompound(7401));
  ASSERT_EQ(RefItemCount(7401), 1);
  const uint8_t* body = static_cast<const uint8_t*>(ResLockData(7401));
  ASSERT_NE(body, nullptr);
  const size_t size = ResSize(7401);
  const uint8_t* item = static_cast<const uint8_t*>(RefGetItem(MKREF(7401, 0)));
  ASSERT_NE(item, nullptr);
  const int w = GetLE16(item + 8), h = GetLE16(item + 10), row = GetLE16(item + 12);
  EXPECT_EQ(item[4], 2) << "8-bit";
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(row, 640);
  EXPECT_EQ(GetLE32(item + 16), 0u) << "drawn at the top left";
  EXPECT_EQ(GetLE32(item + 20), 0u);
  // The palette record, counted from the resource's first byte, right
  // after the pixels: first 0, count 256, the banner's palette.
  const uint32_t at = GetLE32(item + 24);
  ASSERT_EQ(body + at, item + 28 + size_t(w) * h);
  ASSERT_LE(at + 4 + 768, size);
  EXPECT_EQ(GetLE16(body + at), 0);
  EXPECT_EQ(GetLE16(body + at + 2), 256);
  EXPECT_EQ(0, std::memcmp(body + at + 4, pal.data(), 768));

  // Sky above, ground below, the name in white across the middle.
  const uint8_t* px = item + 28;
  auto rgb = [&](int x, int y) { return &pal[3 * px[y * w + x]]; };
  EXPECT_GT(rgb(10, 10)[2], rgb(10, 10)[0]) << "blue sky";
  EXPECT_GT(rgb(10, 470)[1], rgb(10, 470)[2]) << "green ground";
  int white = 0;
  for (int y = 220; y < 320; y++)
    for (int x = 0; x < w; x++) white += rgb(x, y)[0] > 240 && rgb(x, y)[1] > 240;
  EXPECT_GT(white, 5000);
  grs_bitmap bm{};
  gr_init_bitmap(&bm, const_cast<uint8_t*>(px), BMT_FLAT8, 0, static_cast<short>(w), static_cast<short>(h));
  EXPECT_TRUE(write_bitmap_png("banner", &bm, pal.data()));
  ResUnlockData(7401);
  ResShutdown();
}

}  // namespace
