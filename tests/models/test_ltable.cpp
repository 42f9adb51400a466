// The lighting table: built from palettes made here, installed in the
// libraries, loaded from a resource and read from a dump file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "dbg.h"
#include "ltable.h"
#include "palette.h"
#include "res.h"
#include "tmap.h"
#include "vessafix.h"
#include "world.h"

namespace {

// A palette is 768 bytes, red, green and blue for each of 256 colours, so colour c starts at byte
// 3 * c.
typedef std::vector<unsigned char> Pal;

// Colour 0 black, 255 white and a spread of colours between, some of them
// far from grey.
Pal spread_palette() {
  // The zero fill leaves colour 0 black, and 255 is set white by hand. The odd multipliers give
  // each index from 1 to 254 its own red value, so no two colours are equal and an exact colour
  // has one nearest index. Colour 1, for example, is 37, 108, 154.
  Pal p(768);
  for (int i = 1; i < 255; i++) {
    p[3 * i] = static_cast<unsigned char>((i * 37) % 256);
    p[3 * i + 1] = static_cast<unsigned char>((i * 91 + 17) % 256);
    p[3 * i + 2] = static_cast<unsigned char>((i * 53 + 101) % 256);
  }
  p[765] = p[766] = p[767] = 255;
  return p;
}

// Each row is 256 bytes, one per colour index. Rows 0 to 63 are light levels, 64 to 111 the
// dithering partners of rows 0 to 47, and 112 to 127 the shift toward red.
unsigned char row(int r, int c) { return dither_lighting_table[r * 256 + c]; }

// The distance is 16 dr² + 9 dg² + 25 db². A blue step of 2 gives 25 * 4 = 100; the last case
// gives 16 * 9 + 9 * 16 = 288.
TEST(LightingTable, DistanceWeighsBlueMostAndGreenLeast) {
  EXPECT_EQ(dist_rgb(1, 0, 0, 0, 0, 0), 16u);
  EXPECT_EQ(dist_rgb(0, 0, 0, 0, 1, 0), 9u);
  EXPECT_EQ(dist_rgb(0, 0, 0, 0, 0, 2), 100u);
  EXPECT_EQ(dist_rgb(255, 255, 255, 0, 0, 0), 50u * 255 * 255);
  EXPECT_EQ(dist_rgb(10, 20, 30, 13, 16, 30), 16u * 9 + 9u * 16);
}

TEST(LightingTable, ClosestFitTakesTheLowestOfEqualColours) {
  Pal p(768, 200);
  // Colours 5 and 9 are exact duplicates, far from the filler of 200s, so only the tie rule can
  // separate them.
  p[3 * 5] = 10, p[3 * 5 + 1] = 20, p[3 * 5 + 2] = 30;
  p[3 * 9] = 10, p[3 * 9 + 1] = 20, p[3 * 9 + 2] = 30;
  EXPECT_EQ(closest_fit(10, 20, 30, p.data()), 5);
  EXPECT_EQ(closest_fit(12, 20, 30, p.data()), 5);
  // Equal distances on either side: the lower index.
  p[3 * 7] = 10, p[3 * 7 + 1] = 20, p[3 * 7 + 2] = 32;
  EXPECT_EQ(closest_fit(10, 20, 31, p.data()), 5);
  // The blue weight decides between a red and a blue step of one.
  Pal q(768, 0);
  q[3 * 1] = 101;      // red 1 above: 16
  q[3 * 2 + 2] = 1;    // blue 1 above: 25
  q[3 * 2] = 100;
  EXPECT_EQ(closest_fit(100, 0, 0, q.data()), 1);

  make_lighting_table_from_pal(p.data());
  // Colour 9 duplicates colour 5, so no light level may yield it, not even rows 31 and 32, where
  // the colour is unchanged and 9 would fit exactly.
  for (int r = 0; r < 64; r++) EXPECT_NE(row(r, 9), 9) << "row " << r;
  EXPECT_EQ(row(31, 9), 5);
  EXPECT_EQ(row(32, 5), 5);
}

// A partner is judged by the mean of itself and the nearest colour, not by its own distance. For
// grey 100 with nearest 90, 110 gives a mean of 100 and 130 gives 110, so colour 2 wins.
TEST(LightingTable, PartnerIsTheBrighterColourWhoseMeanComesNearest) {
  Pal p(768, 0);
  const unsigned char c[4][3] = {{0, 0, 0}, {90, 90, 90}, {110, 110, 110}, {130, 130, 130}};
  for (int i = 0; i < 4; i++) std::memcpy(&p[3 * i], c[i], 3);
  // The remaining entries repeat colour 3, so they add no new candidate and lose every tie to the
  // lower index.
  for (int i = 4; i < 256; i++) std::memcpy(&p[3 * i], c[3], 3);
  const int nearest = closest_fit(100, 100, 100, p.data());
  EXPECT_EQ(nearest, 1) << "90 and 110 are equally near: the lower index";
  EXPECT_EQ(closest_hacked_fit(nearest, 100, 100, 100, p.data()), 2);
  // Only colours at least as bright take part: 90 is not, though with 90
  // as nearest its mean with itself would be 90.
  EXPECT_EQ(closest_hacked_fit(1, 95, 95, 95, p.data()), 2);
  // Black takes its own nearest fit.
  EXPECT_EQ(closest_hacked_fit(3, 0, 0, 0, p.data()), 0);
}

TEST(LightingTable, NoBrighterCandidateGivesTheNearestItself) {
  Pal p(768, 0);
  // The greys stop at 100, and integer division reaches 100 at index 255 alone (254 gives 99), so
  // the nearest colour to 200 is unique.
  for (int i = 0; i < 256; i++) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<unsigned char>(i * 100 / 255);
  const int nearest = closest_fit(200, 200, 200, p.data());
  EXPECT_EQ(nearest, 255);
  EXPECT_EQ(closest_hacked_fit(nearest, 200, 200, 200, p.data()), nearest);
  // The index passed in comes back even when it is not the true nearest, so the fallback is the
  // argument and not a new search.
  EXPECT_EQ(closest_hacked_fit(17, 200, 200, 200, p.data()), 17);
  // In a table: level 47 of the brightest colour lies above every colour.
  make_lighting_table_from_pal(p.data());
  // Level 47 lifts grey 100 to 100 + 155 * 15 / 31 = 175, which no palette colour reaches, so the
  // partner row repeats the nearest row.
  EXPECT_EQ(row(64 + 47, 255), row(47, 255));
}

TEST(LightingTable, BuiltTableRows) {
  const Pal p = spread_palette();
  make_lighting_table_from_pal(p.data());
  const int white = closest_fit(255, 255, 255, p.data());
  EXPECT_EQ(white, 255);
  for (int c = 0; c < 256; c++) {
    EXPECT_EQ(row(0, c), 0) << c;
    EXPECT_EQ(row(64, c), 0) << c;
    // Row 31 ends the darkening half at 31/31 and row 32 starts the whitening half at 0/31, so
    // both show the colour unchanged.
    EXPECT_EQ(row(31, c), row(32, c)) << c;
    EXPECT_EQ(row(63, c), white) << c;
    EXPECT_EQ(row(127, c), closest_fit(255, 0, 0, p.data())) << c;
    EXPECT_EQ(row(112, c), closest_fit(p[3 * c], p[3 * c + 1], p[3 * c + 2], p.data())) << c;
  }
  // A middle level and a middle shift, worked out by hand from the rules.
  const int c = 77, r = p[3 * c], g = p[3 * c + 1], b = p[3 * c + 2];
  // Colour 77 is 33, 112, 86. Row 20 scales it by 20/31, with each division truncating, to 21, 72,
  // 55.
  EXPECT_EQ(row(20, c), closest_fit(r * 20 / 31, g * 20 / 31, b * 20 / 31, p.data()));
  const int n40 = closest_fit(r + (255 - r) * 8 / 31, g + (255 - g) * 8 / 31, b + (255 - b) * 8 / 31, p.data());
  EXPECT_EQ(row(40, c), n40);
  // The partner must be sought for the same target as row 40, here 90, 148, 129, and with that
  // row's result as the nearest colour.
  EXPECT_EQ(row(64 + 40, c), closest_hacked_fit(n40, unsigned(r + (255 - r) * 8 / 31),
                                                unsigned(g + (255 - g) * 8 / 31),
                                                unsigned(b + (255 - b) * 8 / 31), p.data()));
  // Red rises toward 255 while green and blue fall toward 0, in fifteenths: step 7 turns 33, 112,
  // 86 into 136, 60, 46.
  EXPECT_EQ(row(112 + 7, c), closest_fit(r + (255 - r) * 7 / 15, g - g * 7 / 15, b - b * 7 / 15, p.data()));
}

class LightingInstall : public ::testing::Test {
 protected:
  // Installing a table writes to the current screen and the 3D light state, so both are saved and
  // a zeroed screen stands in. Dithering starts off, so finding it on later shows that the build
  // did it.
  void SetUp() override {
    saved_screen_ = grd_screen;
    std::memset(static_cast<void*>(&screen_), 0, sizeof screen_);
    grd_screen = &screen_;
    saved_light_ = g3d_light_state;
    gr_disable_dither();
  }
  void TearDown() override {
    gr_disable_dither();
    grd_screen = saved_screen_;
    g3d_light_state = saved_light_;
    // Installing sets this tolerance to -1; it is put back as a fixed 2.0, not from a saved copy.
    gr_clut_lit_tol = 2 * FIX_UNIT;
  }
  grs_screen screen_{};

 private:
  grs_screen* saved_screen_ = nullptr;
  g3s_light_state saved_light_{};
};

TEST_F(LightingInstall, BuildingInstallsTheTableWithDitheringOn) {
  const Pal p = spread_palette();
  make_lighting_table_from_pal(p.data());
  EXPECT_EQ(current_dither_table, dither_lighting_table);
  EXPECT_EQ(g3d_light_state.light_table, dither_lighting_table);
  // 1.0 is 65536 in 16.16, and 65536 >> 3 = 8192 = 32 * 256, the byte offset of row 32.
  EXPECT_EQ(g3d_light_state.ltab_shift, 3) << "32 rows per 1.0 of light";
  EXPECT_EQ(screen_.ltab, dither_lighting_table);
  EXPECT_EQ(gr_clut_lit_tol, -1);
  EXPECT_EQ(gr_dither_enabled, 1);
  // Building again resets the flag first: still on.
  make_lighting_table_from_pal(p.data());
  EXPECT_EQ(gr_dither_enabled, 1);
  // This call toggles dithering and leaves the installed table alone, which is why a build has to
  // clear the flag before using it.
  select_dither_mode();
  EXPECT_EQ(gr_dither_enabled, 0);
  EXPECT_EQ(g3d_light_state.light_table, dither_lighting_table);
  select_dither_mode();
  EXPECT_EQ(gr_dither_enabled, 1);
}

TEST_F(LightingInstall, FromTheCurrentPalette) {
  const Pal p = spread_palette();
  gr_set_pal(0, 256, p.data());
  std::vector<unsigned char> from_current(LIGHTING_TABLE_BYTES);
  make_lighting_table();
  // Both builders write to the same global table, so the first result must be copied out before
  // the second build.
  std::memcpy(from_current.data(), dither_lighting_table, LIGHTING_TABLE_BYTES);
  make_lighting_table_from_pal(p.data());
  EXPECT_EQ(0, std::memcmp(from_current.data(), dither_lighting_table, LIGHTING_TABLE_BYTES));
}

// The message hook is a plain function with no object to write to, so the list is static. It
// outlives each test and has to be cleared in SetUp.
std::vector<std::string>& warnings() {
  static std::vector<std::string> w;
  return w;
}
int keep_warning(int severity, const char* text) {
  if (severity == 1) warnings().push_back(text);
  return 0;
}

class LightingLoad : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    saved_screen_ = grd_screen;
    std::memset(static_cast<void*>(&screen_), 0, sizeof screen_);
    grd_screen = &screen_;
    gr_disable_dither();
    warnings().clear();
    DbgSetMessageHook(keep_warning);
  }
  void TearDown() override {
    // The hook goes first, so messages from the rest of the teardown and from later tests do not
    // reach the list.
    DbgSetMessageHook(nullptr);
    gr_disable_dither();
    grd_screen = saved_screen_;
    ScratchTest::TearDown();
  }
  // Resources in a file of their own, opened for reading.
  void write_file(const std::vector<std::pair<int, std::vector<unsigned char>>>& res, uint8_t flags) {
    const ResFileNum f = ResOpenResFile("light.res", ROM_CREATE);
    ASSERT_GE(f, 0);
    // Each entry is written and then deleted, and the file is reopened for reading, so a load has
    // to fetch the bytes from disk. An ASSERT failing here leaves only this helper, not the
    // calling test.
    for (auto& [id, bytes] : res) {
      void* block = ResMalloc(bytes.size());
      std::memcpy(block, bytes.data(), bytes.size());
      ASSERT_TRUE(ResMake(Id(id), block, uint32_t(bytes.size()), 0, f, flags));
      ASSERT_GT(ResWrite(Id(id)), 0);
      ResDeleteEntry(Id(id));
    }
    ASSERT_EQ(ResCloseResFile(f), 0);
    ASSERT_GE(ResOpenResFile("light.res", ROM_READ), 0);
  }
  grs_screen screen_{};

 private:
  grs_screen* saved_screen_ = nullptr;
};

std::vector<unsigned char> pattern(size_t n, int seed) {
  std::vector<unsigned char> v(n);
  // Seeds 1 and 2 differ by 13 modulo 251 at every byte, so a second load that missed even one
  // byte would show.
  for (size_t i = 0; i < n; i++) v[i] = static_cast<unsigned char>((i * 7 + seed * 13 + i / 256) % 251);
  return v;
}

TEST_F(LightingLoad, ATableResourceIsCopiedWholeAndTwoLoadsLeaveDitheringOn) {
  const auto a = pattern(LIGHTING_TABLE_BYTES, 1), b = pattern(LIGHTING_TABLE_BYTES, 2);
  // Stored compressed: the reader expands it.
  write_file({{6707, a}, {6709, b}}, RDF_LZW);
  load_lighting_table(6707);
  EXPECT_EQ(0, std::memcmp(dither_lighting_table, a.data(), a.size()));
  EXPECT_EQ(gr_dither_enabled, 1);
  EXPECT_EQ(screen_.ltab, dither_lighting_table);
  // A load that merely toggled dithering would switch it off here.
  load_lighting_table(6709);
  EXPECT_EQ(0, std::memcmp(dither_lighting_table, b.data(), b.size()));
  EXPECT_EQ(gr_dither_enabled, 1);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(LightingLoad, AResourceOfAnotherSizeIsRefusedAndTheTableBuiltFromTheWorldPalette) {
  const Pal p = spread_palette();
  make_lighting_table_from_pal(p.data());
  std::vector<unsigned char> expected(dither_lighting_table, dither_lighting_table + LIGHTING_TABLE_BYTES);
  // The table is spoiled and dithering cleared so that the refused load must visibly rebuild the
  // one and restore the other.
  std::memset(dither_lighting_table, 0xAB, LIGHTING_TABLE_BYTES);
  gr_disable_dither();

  // One byte short and one byte long: the size must match exactly.
  for (size_t size : {size_t(LIGHTING_TABLE_BYTES - 1), size_t(LIGHTING_TABLE_BYTES + 1)}) {
    write_file({{6701, pattern(size, 3)}}, 0);
    Palette world(p.data());
    Palette* saved = World::palette;
    // The world palette is a local of this pass, so the global may point to it only around the
    // load.
    World::palette = &world;
    warnings().clear();
    load_lighting_table(6701);
    World::palette = saved;
    EXPECT_EQ(0, std::memcmp(dither_lighting_table, expected.data(), expected.size())) << size;
    EXPECT_EQ(gr_dither_enabled, 1);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("6701"), std::string::npos) << warnings()[0];
    // The file must be closed before the next pass creates it again under the same name.
    ResCloseResFile(ResFileHandle(6701));
  }
  // A missing table too, from the current palette while no world is loaded.
  ASSERT_EQ(World::palette, nullptr);
  Pal grey(768);
  // i / 3 makes colour c the grey c, so full level row 31 maps 200 to itself.
  for (int i = 0; i < 768; i++) grey[i] = static_cast<unsigned char>(i / 3);
  gr_set_pal(0, 256, grey.data());
  warnings().clear();
  load_lighting_table(6711);
  EXPECT_EQ(warnings().size(), 1u);
  EXPECT_EQ(row(31, 200), 200);
  EXPECT_EQ(row(0, 200), 0);
}

void write_dump(const char* name, unsigned char fill) {
  std::vector<unsigned char> v(LIGHTING_TABLE_BYTES, fill);
  FILE* f = std::fopen(name, "wb");
  ASSERT_TRUE(f);
  ASSERT_EQ(std::fwrite(v.data(), 1, v.size(), f), v.size());
  std::fclose(f);
}

bool table_is(unsigned char v) {
  for (int i = 0; i < LIGHTING_TABLE_BYTES; i++)
    if (dither_lighting_table[i] != v) return false;
  return true;
}

// The number of the next dump lives inside draw_table and moves on only after a successful read.
// The test therefore relies on no earlier call in the process having read one.
TEST_F(LightingLoad, DumpFilesAreReadInTurnAndAMissingOneChangesNothing) {
  std::memset(dither_lighting_table, 0x11, LIGHTING_TABLE_BYTES);
  draw_table(nullptr);
  EXPECT_TRUE(table_is(0x11)) << "no dither00.bin";
  write_dump("dither01.bin", 0x33);
  draw_table(nullptr);
  EXPECT_TRUE(table_is(0x11)) << "00 is still the one asked for";
  write_dump("dither00.bin", 0x22);
  draw_table(nullptr);
  EXPECT_TRUE(table_is(0x22));
  draw_table(nullptr);
  EXPECT_TRUE(table_is(0x33)) << "then 01";
  draw_table(nullptr);
  EXPECT_TRUE(table_is(0x33)) << "no 02";
  EXPECT_EQ(gr_dither_enabled, 0) << "reading a dump installs nothing";
}

}  // namespace
