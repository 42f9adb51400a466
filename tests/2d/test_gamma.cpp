// Palettes sent through the gamma table.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "2d.h"
#include "testdev.h"

namespace {

using Palette = std::array<uint8_t, 768>;

TEST(GrPal, GammaIsBuiltOnlyWhenItChanges) {
  TestDisplayDevice dev;
  ASSERT_EQ(gr_com_device_init(&dev, 16), 0);
  Palette p;
  for (int i = 0; i < 256; i++) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<uint8_t>(i);
  gr_set_pal(0, 256, p.data());
  uint8_t sent[768];

  gr_set_gamma_pal(0, 256, 0);  // gamma 0 is the initial identity
  dev.GetPalette(0, 256, sent);
  EXPECT_EQ(memcmp(sent, p.data(), 768), 0);

  gr_set_gamma_pal(0, 256, 0x20000);
  dev.GetPalette(0, 256, sent);
  EXPECT_EQ(sent[3 * 255], 255);
  EXPECT_EQ(sent[3 * 128], 64);  // 255 x (128 / 255)^2 = 64.25
  EXPECT_EQ(sent[3 * 1], 0);
  EXPECT_EQ(memcmp(grd_pal, p.data(), 768), 0);  // the palette itself stays plain

  gr_gamma_table[128] = 99;  // a second call with the same gamma keeps the table
  gr_set_gamma_pal(128, 1, 0x20000);
  dev.GetPalette(128, 1, sent);
  EXPECT_EQ(sent[0], 99);
  gr_set_gamma_pal(0, 1, 0x10000);
  EXPECT_EQ(gr_gamma_table[128], 128);

  gr_close();
  gIComDevice = nullptr;
  grd_device_table = nullptr;
}

}  // namespace
