#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "2d.h"
#include "palette.h"
#include "res.h"
#include "vessafix.h"

namespace {

Fixpoint raw(int32_t v) { return Fixpoint::from_raw(v); }
Fixpoint whole(int v) { return Fixpoint::from_int(v); }

// Distinct colours spread over the cube, no two alike.
Palette spread_palette() {
  Palette p;
  for (int i = 0; i < 256; i++) {
    p.data()[3 * i] = static_cast<unsigned char>(i);
    p.data()[3 * i + 1] = static_cast<unsigned char>((i * 37) & 255);
    p.data()[3 * i + 2] = static_cast<unsigned char>((i * 101 + 7) & 255);
  }
  return p;
}

TEST(Palette, NearestIndexRoundsAsTheSixteenthStepsSay) {
  GreyPalette grey;
  const int32_t half = 10 * 65536 + 0x8000;  // 10.5: as far from 10 as from 11
  struct Case {
    int32_t r, g, b;
    int want;
  } cases[] = {
      {10 << 16, 10 << 16, 10 << 16, 10},
      {half, half, half, 10},  // a tie goes to the first entry
      {half + 1, half + 1, half + 1, 11},
      // The differences are shifted right (toward minus infinity): one raw unit
      // below the middle still ties, sixteen decide.
      {half - 1, half - 1, half - 1, 10},
      {half - 16, half - 16, half - 16, 10},
      {0, 0, 0, 0},
      {255 << 16, 255 << 16, 255 << 16, 255},
      {-(40 << 16), 0, 0, 0},
      {300 << 16, 300 << 16, 300 << 16, 255},
      {200 << 16, 0, 0, 67},  // nearest grey to (200, 0, 0) is 200 / 3
  };
  for (const Case& c : cases) EXPECT_EQ(grey.nearest_index(raw(c.r), raw(c.g), raw(c.b)), c.want) << c.r;
}

TEST(Palette, DuplicateEntryIsNeverChosen) {
  Palette p = spread_palette();
  memcpy(p.data() + 3 * 20, p.data() + 3 * 10, 3);
  const unsigned char* c = p.data() + 30;
  EXPECT_EQ(p.nearest_index(whole(c[0]), whole(c[1]), whole(c[2])), 10);

  HazeTable haze(p);
  for (int r = 0; r < HazeTable::row_count; r++)
    for (int k = 0; k < 256; k++) ASSERT_NE(haze.rows[r][k], 20) << "row " << r << " entry " << k;
  for (Fixpoint f : {raw(0xF000), raw(0xE000), raw(0xC000), raw(0x8000), raw(0x10000)}) {
    ShadeTable s(p, f);
    for (int k = 0; k < 256; k++) ASSERT_NE(s.table[k], 20) << f.raw();
  }
}

TEST(Palette, FixedPalettes) {
  GreyPalette grey;
  R3G3B2Palette cube;
  struct Case {
    int i, r, g, b;
  } cube_cases[] = {{0, 15, 15, 31}, {255, 239, 239, 223}, {0xE0, 239, 15, 31}, {0x1C, 15, 239, 31}, {0x03, 15, 15, 223},
                    {0x45, 79, 47, 95}};
  for (const Case& c : cube_cases) {
    EXPECT_EQ(cube.data()[3 * c.i], c.r) << c.i;
    EXPECT_EQ(cube.data()[3 * c.i + 1], c.g) << c.i;
    EXPECT_EQ(cube.data()[3 * c.i + 2], c.b) << c.i;
  }
  for (int i = 0; i < 256; i++) {
    ASSERT_EQ(grey.data()[3 * i], i);
    ASSERT_EQ(grey.data()[3 * i + 2], i);
    // Every cube entry is its own nearest colour.
    const unsigned char* c = cube.data() + 3 * i;
    ASSERT_EQ(cube.nearest_index(whole(c[0]), whole(c[1]), whole(c[2])), i);
  }
  Palette copy(cube);
  EXPECT_NE(copy.data(), cube.data());
  EXPECT_EQ(memcmp(copy.data(), cube.data(), Palette::bytes), 0);
}

TEST(SqrtTable, RootsOfQuarters) {
  EXPECT_EQ(sqrt_table[0].raw(), 0);
  EXPECT_EQ(sqrt_table[1024].raw(), 0x8000);
  EXPECT_EQ(sqrt_table[4096].raw(), 0x10000);
  EXPECT_EQ(sqrt_table[16].raw(), 0x1000);  // the root of 1/256
  for (int i = 1; i < SqrtTable::entries; i++) ASSERT_GE(sqrt_table[i], sqrt_table[i - 1]) << i;
}

TEST(HazeTable, RowsFadeFromIdentityTowardTheHazeColour) {
  const Palette p = spread_palette();
  HazeTable haze(p);
  EXPECT_EQ(haze.density.raw(), 16);
  EXPECT_EQ(haze.density_squared, 256);
  for (int c = 0; c < 256; c++) ASSERT_EQ(haze.rows[0][c], c);
  auto dist2 = [&](int index) {
    const unsigned char* e = p.data() + 3 * index;
    return (e[0] - 197) * (e[0] - 197) + (e[1] - 227) * (e[1] - 227) + (e[2] - 255) * (e[2] - 255);
  };
  // Densest row: 95% haze colour. The chosen entry is no further from the
  // target than the entry nearest the haze colour is, so (triangle
  // inequality) no further from the haze colour than that entry plus twice
  // the target's 5% remainder.
  const int nearest_to_haze = p.nearest_index(whole(197), whole(227), whole(255));
  for (int c = 0; c < 256; c++) {
    const double remainder = 0.0498 * std::sqrt(double(dist2(c)));
    ASSERT_LE(std::sqrt(double(dist2(haze.rows[256][c]))), std::sqrt(double(dist2(nearest_to_haze))) + 2 * remainder + 0.5)
        << c;
  }
  // A colour already at the haze colour stays put on every row.
  Palette q = p;
  q.data()[3 * 77] = 197, q.data()[3 * 77 + 1] = 227, q.data()[3 * 77 + 2] = 255;
  HazeTable hq(q);
  for (int r = 0; r < HazeTable::row_count; r++) ASSERT_EQ(hq.rows[r][77], 77) << r;
}

TEST(ShadeTable, HalfOfAGreyRampIsTheLowerHalf) {
  GreyPalette grey;
  ShadeTable half(grey, raw(0x8000));
  ShadeTable three_quarters(grey, raw(0xC000));
  for (int c = 0; c < 256; c++) {
    // c / 2 ends in .5 for odd c: the tie goes to the lower entry.
    ASSERT_EQ(half.table[c], c >> 1) << c;
    ASSERT_EQ(three_quarters.table[c], (3 * c) / 4 + ((3 * c) % 4 == 3)) << c;
  }
}

using ColourRes = ScratchTest;

TEST_F(ColourRes, TablesRoundTripThroughAResourceFile) {
  const Palette p = spread_palette();
  HazeTable haze;
  for (int r = 0; r < HazeTable::row_count; r++)
    for (int c = 0; c < 256; c++) haze.rows[r][c] = static_cast<unsigned char>(r * 7 + c);
  GreyPalette grey;
  ShadeTable shade(grey, raw(0xE000));

  ResFileNum f = ResOpenResFile("cat.res", ROM_CREATE, true);
  ASSERT_GE(f, 0);
  EXPECT_EQ(p.write_res(f), 0);
  EXPECT_EQ(haze.write_res(f), 0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(shade.write_res(f, i), 0);
  EXPECT_EQ(shade.write_res(f, -1), -3);
  EXPECT_EQ(shade.write_res(f, 4), -3);
  ASSERT_EQ(ResCloseResFile(f), 0);

  ASSERT_GE(ResOpenResFile("cat.res", ROM_READ), 0);
  EXPECT_EQ(ResType(2048), 48);
  EXPECT_EQ(ResType(2049), 49);
  EXPECT_EQ(ResType(2053), 50);
  std::unique_ptr<Palette> p2(Palette::read_res());
  ASSERT_TRUE(p2);
  EXPECT_EQ(memcmp(p2->data(), p.data(), Palette::bytes), 0);
  std::unique_ptr<HazeTable> h2(HazeTable::read_res());
  ASSERT_TRUE(h2);
  EXPECT_EQ(memcmp(h2->rows, haze.rows, HazeTable::bytes), 0);
  EXPECT_EQ(h2->density.raw(), 16);
  EXPECT_EQ(h2->density_squared, 256);
  for (int i = 0; i < 4; i++) {
    std::unique_ptr<ShadeTable> s2(ShadeTable::read_res(i));
    ASSERT_TRUE(s2) << i;
    EXPECT_EQ(memcmp(s2->table, shade.table, 256), 0);
  }
  EXPECT_EQ(ShadeTable::read_res(-1), nullptr);
}

TEST_F(ColourRes, ReadersRefuseWrongSizesAndTypes) {
  // Each id holds something a reader must refuse; 2054 looks like a fifth
  // shade table, which no index reaches.
  struct Item {
    Id id;
    uint32_t size;
    uint8_t type;
  } items[] = {{2048, 767, 48}, {2049, 65791, 49}, {2050, 256, 49}, {2051, 257, 50}, {2054, 256, 50}};
  ResFileNum f = ResOpenResFile("bad.res", ROM_CREATE);
  ASSERT_GE(f, 0);
  for (const Item& it : items) {
    void* block = ResMalloc(it.size);
    memset(block, 1, it.size);
    ASSERT_TRUE(ResMake(it.id, block, it.size, it.type, f, 0));
    ASSERT_GT(ResWrite(it.id), 0);
  }
  ASSERT_EQ(ResCloseResFile(f), 0);
  ASSERT_GE(ResOpenResFile("bad.res", ROM_READ), 0);
  EXPECT_EQ(Palette::read_res(), nullptr);
  EXPECT_EQ(HazeTable::read_res(), nullptr);
  EXPECT_EQ(ShadeTable::read_res(0), nullptr);
  EXPECT_EQ(ShadeTable::read_res(1), nullptr);
  EXPECT_EQ(ShadeTable::read_res(2), nullptr);  // missing
  EXPECT_EQ(ShadeTable::read_res(4), nullptr);
}

TEST_F(ColourRes, WriteToAFileNotOpenForWritingAnswersMinusTwo) {
  GreyPalette grey;
  EXPECT_EQ(grey.write_res(5), -2);
  EXPECT_EQ(ResType(2048), 0);  // nothing left behind
}

TEST(PaletteHandOver, PackedInverseAndBlendTables) {
  R3G3B2Palette cube;
  GreyPalette grey;
  make_bpal(grey.data());
  EXPECT_EQ(grd_bpal[1], gr_bpal_pack(1, 1, 1));
  make_bpal(cube.data());
  EXPECT_EQ(grd_bpal[0x45], (79u << 2) | (47u << 13) | (95u << 24));

  // The inverse palette and blend tables follow the grey ramp while the packed
  // palette stays the cube's, word for word.
  std::vector<uint32_t> before(grd_bpal, grd_bpal + 256);
  ASSERT_EQ(gr_init_ipal(), 0);
  make_ipal(grey.data());
  EXPECT_EQ(std::vector<uint32_t>(grd_bpal, grd_bpal + 256), before);
  std::vector<uint8_t> got(grd_ipal, grd_ipal + 32768);
  EXPECT_EQ(make_blending_table(2, grey.data()), 0);
  EXPECT_EQ(std::vector<uint32_t>(grd_bpal, grd_bpal + 256), before);
  std::vector<uint8_t> blend_got(grd_blend, grd_blend + 3 * 65536);

  make_bpal(grey.data());
  std::vector<uint8_t> want(32768);
  gri_build_ipal(grd_bpal, want.data());
  EXPECT_EQ(got, want);
  ASSERT_EQ(gr_init_blend(2), 0);
  EXPECT_EQ(blend_got, std::vector<uint8_t>(grd_blend, grd_blend + 3 * 65536));
  make_bpal(cube.data());
  std::vector<uint8_t> cube_ipal(32768);
  gri_build_ipal(grd_bpal, cube_ipal.data());
  EXPECT_NE(got, cube_ipal);
  gr_init_blend(0);
  gr_free_ipal();
}

}  // namespace
