// The sample pile's sun: resource 10050 of genpile/cokres.res, read as the
// game reads it over a location's palette; its picture goes to
// test-images/pile_sun.png.
#include <gtest/gtest.h>

#include <memory>

#include "fxfix.h"
#include "palette.h"
#include "qzbytes.h"
#include "res.h"
#include "sun.h"
#include "test_png.h"
#include "world.h"

namespace {

class PileSunTest : public FxTest {
 protected:
  void TearDown() override {
    shutdown_sun();
    World::window_hook = nullptr;
    FxTest::TearDown();
  }
};

TEST_F(PileSunTest, ASoftDiscInTheSunColoursOnABackgroundOfColourZero) {
  const ResFileNum f = ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ);
  ASSERT_GE(f, 0);
  ASSERT_TRUE(ResIsCompound(SUN_RES));
  ASSERT_GE(RefItemCount(SUN_RES), 1);
  const uint8_t* body = static_cast<const uint8_t*>(ResLockData(SUN_RES));
  const uint8_t* item = static_cast<const uint8_t*>(RefGetItem(MKREF(SUN_RES, 0)));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item[4], BMT_FLAT8);
  ASSERT_EQ(GetLE16(item + 8), 64);
  ASSERT_EQ(GetLE16(item + 10), 64);
  const uint8_t* px = item + 28;
  EXPECT_EQ(px[0], 0) << "the first pixel is the background";
  // Every pixel is the background or a sun colour; white in the middle,
  // the yellows toward the edge.
  int colours[256] = {};
  for (int i = 0; i < 64 * 64; i++) {
    colours[px[i]]++;
    EXPECT_TRUE(px[i] == 0 || (px[i] >= 248 && px[i] <= 255)) << i;
  }
  EXPECT_EQ(px[32 * 64 + 32], 248);
  int used = 0;
  for (int c = 248; c < 256; c++) used += colours[c] > 0;
  EXPECT_EQ(used, 8) << "a soft edge through all eight";
  EXPECT_GT(colours[248], 1000);
  // The palette record on item 0: the flight palette's eight sun colours.
  const uint32_t at = GetLE32(item + 24);
  ASSERT_EQ(body + at, px + 64 * 64);
  EXPECT_EQ(GetLE16(body + at), 248);
  EXPECT_EQ(GetLE16(body + at + 2), 8);
  ResUnlockData(SUN_RES);

  // Over location 3's palette, as a flight prepares it.
  const ResFileNum cat = ResOpenResFile(VELIVAR_GENPILE "/cat03bg.res", ROM_READ);
  ASSERT_GE(cat, 0);
  std::unique_ptr<Palette> world(Palette::read_res());
  ResCloseResFile(cat);
  ASSERT_TRUE(world);
  EXPECT_EQ(0, std::memcmp(body + at + 4, world->data() + 3 * 248, 24));
  gr_set_pal(0, 256, world->data());
  ASSERT_EQ(gr_init_ipal(), 0);
  init_flare(world->data());
  init_sun();
  ASSERT_NE(sun_bm.bits, nullptr);
  EXPECT_EQ(sun_bm.bits[0], 0);
  EXPECT_TRUE(sun_bm.flags & BMF_TRANS);
  const uint8_t* centre = world->data() + 3 * sun_bm.bits[32 * 64 + 32];
  EXPECT_GE(centre[0], 250);
  EXPECT_GE(centre[2], 230) << "white";
  const uint8_t* rim = world->data() + 3 * sun_bm.bits[32 * 64 + 61];
  EXPECT_GE(rim[0], 240);
  EXPECT_LT(rim[2], 120) << "yellow";
  EXPECT_TRUE(write_bitmap_png("pile_sun", &sun_bm, world->data()));
}

}  // namespace
