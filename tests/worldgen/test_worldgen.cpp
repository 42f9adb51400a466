// The sample worlds the build put in the game folder's genpile/, loaded
// through the engine, and the generator behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "image.h"
#include "land.h"
#include "palette.h"
#include "pl_png.h"
#include "res.h"
#include "resimage.h"
#include "test_png.h"
#include "tile.h"
#include "world.h"
#include "worldgen.h"

namespace {

std::string catalogue(int location, int smallp) {
  return std::string(VELIVAR_GENPILE) + "/" + world_catalogue_name(location, smallp);
}

class GenpileTest : public ::testing::Test {
 protected:
  void SetUp() override { ResStartup(); }
  void TearDown() override { ResShutdown(); }
};

Fixpoint height(World& w, int x, int y) {
  Fixpoint z;
  w.land->height_at(z, QVec3(Fixpoint::from_int(x), Fixpoint::from_int(y), Fixpoint::from_raw(0)));
  return z;
}

// A picture in the build's test-images/; its path, "" when it was not written.
std::string write_png(const std::string& name, int w, int h, const unsigned char* pixels, const unsigned char* palette) {
  const std::string path = test_image_path(name.c_str());
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  return plat_write_png8(path.c_str(), w, h, pixels, w, palette) ? path : "";
}

// The fixed overlay entries of every palette (hoops, arrows, texts, needles,
// the neutral ramp, fast window, sun).
bool fixed_index(int i) { return i < 64 || (i >= 152 && i <= 155) || i >= 247; }

TEST_F(GenpileTest, EveryCatalogueLoadsWithItsStartsOnFlatGroundAlongTheRunway) {
  std::vector<unsigned char> first_palette;
  for (int location = 0; location < worldgen::location_count; location++) {
    std::vector<unsigned char> palettes[2];
    for (int smallp = 0; smallp < 2; smallp++) {
      const std::string name = catalogue(location, smallp);
      SCOPED_TRACE(name);
      ASSERT_TRUE(std::filesystem::exists(name));
      World w(name.c_str(), nullptr, nullptr);
      ASSERT_TRUE(w.land);
      const int across = smallp ? worldgen::small_across : worldgen::large_across;
      EXPECT_EQ(w.land->across, across);
      EXPECT_EQ(w.land->down, across);
      palettes[smallp].assign(World::palette->data(), World::palette->data() + 768);
      // The sky ramp meets its ends exactly and has several bands.
      EXPECT_GE(World::sky_runs[0], 6);
      const unsigned char* top = World::palette->data() + 3 * World::sky_ramp[255];
      EXPECT_EQ(top[0], 167);
      EXPECT_EQ(top[1], 197);
      EXPECT_EQ(top[2], 255);

      for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const WorldPlace::PlaceData& d = w.places[i].data;
        ASSERT_TRUE(d.column >= 0 && d.column < across && d.row >= 0 && d.row < across);
        ASSERT_TRUE(d.x >= 0 && d.x < 256 && d.y >= 0 && d.y < 256);
        const QVec3 dir = w.place_direction(static_cast<signed char>(i));
        EXPECT_NEAR(dir.length().to_double(), 1.0, 1e-4);
        // Level for 240 units ahead along the heading and 8 to either side.
        const QVec3 p = w.place_position(static_cast<signed char>(i));
        const int x = p.x.raw() >> 16, y = -(p.y.raw() >> 16);
        const int hx = dir.x.raw() >> 16, hy = -(dir.y.raw() >> 16);
        for (int s = -8; s <= 240; s += 4)
          for (int side = -8; side <= 8; side += 8) {
            const int px = x + hx * s - hy * side, py = y + hy * s + hx * side;
            ASSERT_EQ(height(w, px, py), p.z) << s << " " << side;
          }
        QVec3 n;
        w.land->normal_at(QVec3(Fixpoint::from_int(x), Fixpoint::from_int(y), Fixpoint::from_raw(0)), n);
        EXPECT_EQ(n.x.raw(), 0);
        EXPECT_EQ(n.y.raw(), 0);
      }
      // Thermals inside the data tiles with a size and a strength; place 12
      // the field's height in whole metres.
      for (int i = 2; i < 12; i++) {
        const WorldPlace::PlaceData& d = w.places[i].data;
        EXPECT_TRUE(d.column >= 0 && d.column < across && d.row >= 0 && d.row < across) << i;
        EXPECT_GT(d.heading_x.raw(), 0) << i;
        EXPECT_GT(d.heading_y.raw(), 0) << i;
      }
      const int field_metres = (w.place_position(1).z * Fixpoint::from_int(3)).raw() >> 16;
      EXPECT_EQ(w.places[12].data.row, field_metres);
      EXPECT_EQ(w.places[12].data.y, field_metres);
    }
    // One palette per location, keeping the overlays' fixed entries.
    EXPECT_EQ(palettes[0], palettes[1]) << location;
    if (location == 0) first_palette = palettes[0];
    for (int i = 0; i < 256; i++)
      if (fixed_index(i)) {
        ASSERT_EQ(memcmp(&palettes[0][3 * i], &first_palette[3 * i], 3), 0) << location << " " << i;
      }
    EXPECT_EQ(palettes[0][0] | palettes[0][1] | palettes[0][2], 0);
  }
}

TEST(Worldgen, APlanFollowsFromItsLocationAlone) {
  const worldgen::Plan a = worldgen::make_plan(4, 1);
  worldgen::make_plan(7, 1);
  const worldgen::Plan b = worldgen::make_plan(4, 1);
  EXPECT_EQ(a.heights, b.heights);
  EXPECT_EQ(a.texture, b.texture);
  EXPECT_EQ(a.sky, b.sky);
  EXPECT_EQ(memcmp(a.places.places, b.places.places, sizeof a.places.places), 0);
  const worldgen::Plan c = worldgen::make_plan(5, 1);
  EXPECT_NE(a.texture, c.texture);
}

// The overlays' colours: black, white text, a neutral ramp for the cockpit
// art, shade ramps under the hoop colours, white and yellow sun.
TEST(Worldgen, PalettesKeepTheOverlayColours) {
  for (int location = 0; location < worldgen::location_count; location++) {
    SCOPED_TRACE(location);
    unsigned char rgb[768];
    worldgen::make_palette(location, rgb);
    const auto c = [&](int i, int k) { return int(rgb[3 * i + k]); };
    const auto brightness = [&](int i) { return c(i, 0) + c(i, 1) + c(i, 2); };
    EXPECT_EQ(brightness(0), 0);
    EXPECT_EQ(brightness(worldgen::colour_white_text), 3 * 255);
    EXPECT_GT(brightness(worldgen::colour_screen_text), 3 * 200);
    for (int i = 32; i < 64; i++)
      EXPECT_LE(std::max({c(i, 0), c(i, 1), c(i, 2)}) - std::min({c(i, 0), c(i, 1), c(i, 2)}), 40) << i;
    for (int ramp : {14, 21, 51, 55, worldgen::colour_hoops_to_fly})
      for (int i = ramp; i < ramp + 3; i++) EXPECT_GT(brightness(i), brightness(i + 1)) << i;
    for (int i = worldgen::colour_sun_first; i < 256; i++) {
      EXPECT_GE(c(i, 0), 250) << i;
      EXPECT_GE(c(i, 1), 180) << i;
    }
  }
}

// Seen through the haze rows, each terrain colour lands on a palette entry
// near the colour it fades to. Over the nearer terrain (rows up to 64, about
// 1,000 world units, where the ground is seen large) it also keeps its hue and
// most of its colourfulness: forests and fields fade toward the sky instead of
// turning grey.
TEST(Worldgen, HazeRowsKeepTerrainColoursNearTheirFadedSelves) {
  struct Colour {
    double c[3];
    double dot(const Colour& o) const { return c[0] * o.c[0] + c[1] * o.c[1] + c[2] * o.c[2]; }
    double length() const { return std::sqrt(dot(*this)); }
    // The part off the grey axis: hue and colourfulness.
    Colour chroma() const {
      const double m = (c[0] + c[1] + c[2]) / 3;
      return {{c[0] - m, c[1] - m, c[2] - m}};
    }
  };
  constexpr int near_rows = 64;
  const double haze[3] = {197, 227, 255};
  for (int location = 0; location < worldgen::location_count; location++) {
    SCOPED_TRACE(location);
    unsigned char rgb[768];
    worldgen::make_palette(location, rgb);
    const HazeTable table{Palette(rgb)};
    double worst = 0, near_sum = 0, least_kept = 1;
    int near_count = 0;
    std::vector<double> turns;
    for (int c = worldgen::terrain_first; c < worldgen::terrain_end; c++)
      for (int r = 0; r < HazeTable::row_count; r++) {
        const double e = std::exp(-3.0 * r / 256);
        const int k = table.rows[r][c];
        Colour want, got, diff;
        for (int i = 0; i < 3; i++) {
          want.c[i] = haze[i] * (1 - e) + rgb[3 * c + i] * e;
          got.c[i] = rgb[3 * k + i];
          diff.c[i] = got.c[i] - want.c[i];
        }
        worst = std::max(worst, diff.length());
        if (r > near_rows) continue;
        near_sum += diff.length();
        near_count++;
        const Colour wc = want.chroma(), gc = got.chroma();
        if (wc.length() < 20) continue;  // too grey to have a hue worth keeping
        turns.push_back(std::acos(std::clamp(wc.dot(gc) / (wc.length() * gc.length() + 1e-9), -1.0, 1.0)) * 180 /
                        M_PI);
        least_kept = std::min(least_kept, gc.length() / wc.length());
      }
    std::sort(turns.begin(), turns.end());
    EXPECT_LE(worst, 24);
    EXPECT_LE(near_sum / near_count, 9);
    EXPECT_LE(turns[turns.size() * 95 / 100], 24);  // degrees of hue
    EXPECT_GE(least_kept, 0.4);
  }
}

// Pictures for a person to look at: level 0 of a few tiles of location 3's
// large catalogue, and the heights of its whole land.
TEST_F(GenpileTest, WritesTilesAndHeightMapAsPictures) {
  const std::string name = catalogue(3, 0);
  World w(name.c_str(), nullptr, nullptr);
  ASSERT_TRUE(w.land);
  const int across = w.land->across, down = w.land->down;
  const WorldPlace::PlaceData& start = w.places[0].data;
  const int start_tile = start.row * across + start.column;
  for (int t : {0, across * down - 1, start_tile}) {
    Texture level0(new ByteImage(256, 256), 0);
    ResImage::read(level0, DataTile::texture_id(t, 0));
    std::set<int> colours(level0.image->data, level0.image->data + level0.image->size);
    EXPECT_GE(colours.size(), 8u) << t;
    const std::string path =
        write_png("genpile-cat03bg-tile" + std::to_string(t), 256, 256, level0.image->data, World::palette->data());
    ASSERT_NE(path, "");
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
  }
  const int side = 64;
  std::vector<unsigned char> map(size_t(across * side) * down * side);
  for (int t = 0; t < across * down; t++) {
    const ByteImage* img = w.land->tiles[t]->height_images[0];
    for (int j = 0; j < side; j++)
      memcpy(&map[size_t((t / across) * side + j) * across * side + size_t(t % across) * side], &img->at(0, unsigned(j)),
             side);
  }
  const auto [low, high] = std::minmax_element(map.begin(), map.end());
  EXPECT_GE(*high - *low, 30);  // hills above the plain and the water
  // Lowest black, highest white.
  unsigned char grey[768];
  for (int i = 0; i < 256; i++)
    grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] =
        static_cast<unsigned char>(std::clamp((i - *low) * 255 / (*high - *low), 0, 255));
  const std::string path = write_png("genpile-cat03bg-heights", across * side, down * side, map.data(), grey);
  ASSERT_NE(path, "");
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

}  // namespace
