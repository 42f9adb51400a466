// A generated catalogue of genpile/ through world loading and the texture
// cache, under the counting operator new: every wanted level arrives under a
// small texel cap, and unloading gives every byte back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "2d.h"
#include "config.h"
#include "image.h"
#include "land.h"
#include "pelorcash.h"
#include "physworld.h"
#include "res.h"
#include "resimage.h"
#include "tile.h"
#include "useful.h"
#include "world.h"
#include "wrldload.h"

namespace {

TEST(WorldLoadMemory, AGeneratedCatalogueFillsUnderASmallCapAndUnloadsToTheByte) {
  ASSERT_EQ(gri_init(), 0);  // the coarse levels are drawn
  ResStartup();
  ResAddSearchPath(VELIVAR_GENPILE "/");
  CfgStartup();
  ASSERT_EQ(CfgSetValue("cashcap", CFG_INT, CfgInt(16384)), 0);
  default_texture();  // built once and kept for the program's life
  const int32_t before = useful_live_bytes();

  World* w = wrldload_load(3, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(wrldload_load(3, 0), w);
  Land& land = *w->land;
  ASSERT_EQ(land.num_tiles, 25);
  EXPECT_EQ(PelorCasher::land, &land);
  EXPECT_EQ(PelorCasher::cash_cap, 16384);
  ASSERT_NE(land.coarse_texture(3, 0, 0), nullptr);
  ASSERT_NE(world_land_height, nullptr);
  Fixpoint z;
  const QVec3 p(Fixpoint::from_int(300), Fixpoint::from_int(40), Fixpoint::from_raw(0));
  EXPECT_EQ(world_land_height(p), land.height_at(z, p));
  wrldload_in_use = 1;

  // The frames of a flight whose renderer uses every level of every tile:
  // full refreshes in the first two, incremental after.
  auto all_in = [&] {
    for (int t = 0; t < land.num_tiles; t++)
      for (int level = 0; level < 9; level++)
        if (!PelorCasher::loaded(t, level)) return false;
    return true;
  };
  int frames = 0;
  for (; frames < 400 && !all_in(); frames++) {
    for (int t = 0; t < land.num_tiles; t++)
      for (int level = 0; level < 4; level++) land.tiles[t]->touch(level);
    PelorCasher::refresh(frames < 2 ? 0 : 1);
    PelorCasher::clear_stats();
  }
  ASSERT_TRUE(all_in()) << frames << " frames";
  // 19 level-0 textures outside the keep-loaded set, a quarter a frame.
  EXPECT_GE(frames, 19 * 4);
  for (int t : {0, 6, 24}) {
    Texture fresh(new ByteImage(256, 256), 0);
    fresh.image->owns_data = 1;
    ResImage::read(fresh, DataTile::texture_id(t, 0));
    EXPECT_EQ(memcmp(land.tiles[t]->texture_levels[0]->image->data, fresh.image->data, 65536), 0) << t;
  }
  EXPECT_GE(PelorCasher::cash_malloc_amount, 25 * 87381);

  wrldload_in_use = 0;
  wrldload_unload();
  EXPECT_EQ(wrldload_world, nullptr);
  EXPECT_EQ(world_land_height, nullptr);
  EXPECT_EQ(PelorCasher::land, nullptr);
  EXPECT_EQ(PelorCasher::cash_malloc_amount, 0);
  EXPECT_EQ(useful_live_bytes(), before);
  EXPECT_EQ(catresfileid, -1);

  CfgShutdown();
  ResShutdown();
}

}  // namespace
