// The sample pile's flight lighting tables: each location's two catalogues
// share one palette, and the stored table is the game's own build of it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ltable.h"
#include "palette.h"
#include "res.h"
#include "world.h"

namespace {

// Loads the palette from a location's small and large catalogue and compares them, then builds a
// lighting table from the large one. Builder and loader both write the global
// dither_lighting_table, so the built table is copied aside before the stored one, resource 6701 +
// 2 * l, is loaded over it.
const std::string kGenpile = VELIVAR_GENPILE;

std::unique_ptr<Palette> palette_of(int location, int smallp) {
  const std::string name = kGenpile + "/" + world_catalogue_name(location, smallp);
  const ResFileNum f = ResOpenResFile(name.c_str(), ROM_READ);
  EXPECT_GE(f, 0) << name;
  if (f < 0) return nullptr;
  std::unique_ptr<Palette> p(Palette::read_res());
  ResCloseResFile(f);
  return p;
}

TEST(PileLighting, EachLocationsCataloguesShareOnePaletteAndItsTable) {
  ResStartup();
  for (int l = 0; l < 11; l++) {
    const auto small = palette_of(l, 1), large = palette_of(l, 0);
    ASSERT_TRUE(small && large) << "location " << l;
    EXPECT_EQ(0, std::memcmp(small->data(), large->data(), Palette::bytes)) << "location " << l;

    make_lighting_table_from_pal(large->data());
    std::vector<unsigned char> built(dither_lighting_table, dither_lighting_table + LIGHTING_TABLE_BYTES);
    const ResFileNum f = ResOpenResFile((kGenpile + "/scrnres.res").c_str(), ROM_READ);
    ASSERT_GE(f, 0);
    // Without this clearing, a load that wrote nothing would leave the built table in place and
    // the comparison would pass.
    std::memset(dither_lighting_table, 0, LIGHTING_TABLE_BYTES);
    load_lighting_table(6701 + 2 * l);
    EXPECT_EQ(0, std::memcmp(built.data(), dither_lighting_table, LIGHTING_TABLE_BYTES)) << "location " << l;
    ResCloseResFile(f);
  }
  ResShutdown();
}

}  // namespace
