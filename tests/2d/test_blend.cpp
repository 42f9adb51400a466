// Blend tables and the translucency list.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "2d.h"

namespace {

using Palette = std::array<uint8_t, 768>;

// Entry 0 black, the rest random (with one more black at 9).
void random_palette() {
  // The fixed seed gives the same palette on every run, so a failure can be repeated.
  std::mt19937 rng(11);
  Palette p;
  for (uint8_t &c : p) c = static_cast<uint8_t>(rng());
  p[0] = p[1] = p[2] = 0;
  // Entry 9 starts at byte 27, three bytes per entry. It shares its colour with entry 0 but not
  // its index, so tests can tell a rule about colour 0 from one about black.
  p[27] = p[28] = p[29] = 0;
  gr_set_pal(0, 256, p.data());
  // The inverse map belongs to the palette loaded just before, so the two calls keep this order. A
  // failed ASSERT leaves only this helper, not the calling test.
  ASSERT_EQ(gr_init_ipal(), 0);
}

// Reduces a packed colour to its index in grd_ipal: five bits per channel with red lowest. Red
// 200, green 16, blue 40 give 25 | 2 << 5 | 5 << 10 = 5209.
int cell_of(uint32_t packed) {
  return (gr_bpal_red(packed) >> 3) | (gr_bpal_green(packed) >> 3) << 5 |
         (gr_bpal_blue(packed) >> 3) << 10;
}

TEST(GrBlend, LevelsAndHalfTable) {
  random_palette();
  ASSERT_EQ(gr_init_blend(1), 0);
  EXPECT_EQ(grd_log_blend_levels, 1);
  // One level means a single table, so the half blend is that table itself and has to equal one
  // built with weight 128 of 256.
  EXPECT_EQ(grd_half_blend, grd_blend);
  std::vector<uint8_t> t(65536);
  gri_build_blend(t.data(), 128);
  EXPECT_EQ(memcmp(t.data(), grd_blend, 65536), 0);

  ASSERT_EQ(gr_init_blend(2), 0);  // answers 0, not the middle table's offset
  // Two levels give three tables of 65536 bytes with weights 64, 128 and 192. The half blend is
  // the second one, hence the offset of one table.
  EXPECT_EQ(grd_half_blend, grd_blend + 65536);
  const int weights[3] = {64, 128, 192};
  for (int k = 0; k < 3; k++) {
    gri_build_blend(t.data(), weights[k]);
    EXPECT_EQ(memcmp(t.data(), grd_blend + 65536 * k, 65536), 0) << weights[k];
  }
  // A mix by the rule: the top five bits of each weighted channel.
  const uint32_t from = grd_bpal[100], to = grd_bpal[200];
  // The weights add up to 256, so 8 bits of the shift undo them and 3 more cut the channel to five
  // bits. With red 200 in to and 40 in from: (12800 + 7680) >> 11 = 10, which is the mean 80 >> 3.
  const int r = (64 * gr_bpal_red(to) + 192 * gr_bpal_red(from)) >> 11;
  const int g = (64 * gr_bpal_green(to) + 192 * gr_bpal_green(from)) >> 11;
  const int b = (64 * gr_bpal_blue(to) + 192 * gr_bpal_blue(from)) >> 11;
  // The first colour picks the row and the second the column. The table's weight, 64 here, belongs
  // to the second colour.
  EXPECT_EQ(grd_blend[100 * 256 + 200], grd_ipal[r | g << 5 | b << 10]);

  EXPECT_EQ(gr_free_blend(), 0);
  EXPECT_EQ(grd_blend, nullptr);
  EXPECT_EQ(grd_log_blend_levels, 0);
  // The first release answers 0 and resets both pointer and level count; a second one finds no
  // tables and answers 1.
  EXPECT_EQ(gr_free_blend(), 1);
  EXPECT_EQ(gr_init_blend(0), 1);  // nothing to release
  // Nine levels are refused with 1, and no table is left behind.
  EXPECT_EQ(gr_init_blend(9), 1);
  EXPECT_EQ(grd_blend, nullptr);
  gr_free_ipal();
}

TEST(GrBlend, EveryTableKeepsZeroAndEqualColours) {
  random_palette();
  ASSERT_EQ(gr_init_blend(3), 0);
  // Three levels make 2^3 - 1 = 7 tables, one for each step between the two colours.
  for (int k = 0; k < 7; k++) {
    const uint8_t *t = grd_blend + 65536 * k;
    for (int x = 0; x < 256; x++) {
      ASSERT_EQ(t[0 * 256 + x], 0) << k << " " << x;
      // A mix of equal colours must answer the very same index. Going through the inverse map
      // alone could give another index whose colour falls in the same cell.
      ASSERT_EQ(t[x * 256 + x], x) << k;
      // A black first colour keeps itself, even against colour 0.
      ASSERT_EQ(t[x * 256 + 0], x == 9 ? 9 : 0) << k << " " << x;
      ASSERT_EQ(t[9 * 256 + x], 9) << k;
      ASSERT_EQ(t[x * 256 + 9], x == 0 ? 0 : 9) << k;
    }
  }
  // A level below 1 releases the tables. It answers 0 here because there were some, where the same
  // kind of request with none held answers 1.
  EXPECT_EQ(gr_init_blend(-1), 0);
  EXPECT_EQ(grd_blend, nullptr);
  gr_free_ipal();
}

TEST(GrBlend, NoInverseMapNoTables) {
  // Released first, so that the result does not depend on which test ran before.
  gr_free_ipal();
  EXPECT_EQ(gr_init_blend(1), 1);
  EXPECT_EQ(grd_blend, nullptr);
}

TEST(GrTluc8, TablesByTheirLimits) {
  random_palette();
  uint8_t t[256];
  // Clear glass lets every colour through to its own cell.
  gr_init_translucency_table(t, 0, 0, grd_bpal[40]);
  // The expected value is the inverse map's answer for the colour's cell, not i itself: colours
  // that agree in the top five bits of each channel share one answer.
  for (int i = 0; i < 256; i++) ASSERT_EQ(t[i], grd_ipal[cell_of(grd_bpal[i])]) << i;
  gr_init_simple_translucency_table(t, 0, grd_bpal[40], grd_pal);
  for (int i = 0; i < 256; i++) ASSERT_EQ(t[i], grd_ipal[cell_of(grd_bpal[i])]) << i;
  // Opaque glass shows only its own colour.
  const int own = grd_ipal[cell_of(grd_bpal[40])];
  // 0x10000 is 1.0 in 16.16 fixed point, the upper limit of this argument. The simple variant
  // takes the palette as an argument and has to agree at both limits.
  gr_init_translucency_table(t, 0x10000, 0, grd_bpal[40]);
  for (int i = 0; i < 256; i++) ASSERT_EQ(t[i], own) << i;
  gr_init_simple_translucency_table(t, 0x10000, grd_bpal[40], grd_pal);
  for (int i = 0; i < 256; i++) ASSERT_EQ(t[i], own) << i;
  // A black filter of no opacity blacks everything out.
  gr_init_translucency_table(t, 0, 0x10000, 0);
  for (int i = 0; i < 256; i++) ASSERT_EQ(t[i], grd_ipal[0]) << i;
  // Unlit glass in full light is the plain table.
  uint8_t lit[256];
  gr_init_translucency_table(t, 0x8000, 0x4000, grd_bpal[40]);
  gr_init_lit_translucency_table(lit, 0x8000, 0x4000, grd_bpal[40], gr_bpal_pack(255, 255, 255));
  // The tables are counted, not compared whole, because a small loss of light can cross a cell
  // border: 128 * 255 / 256 is 127, and 127 >> 3 is 15 where 128 >> 3 is 16.
  int same = 0;
  for (int i = 0; i < 256; i++) same += t[i] == lit[i];
  EXPECT_GT(same, 200);  // 255 / 256 of the light: off by at most one step
  EXPECT_EQ(gr_init_lit_translucency_tables(lit, 0x8000, 0, 0, 0), nullptr);
  gr_free_ipal();
}

TEST(GrTluc8, LitTablesTakeTheirLightFromTheLightTable) {
  random_palette();
  std::vector<uint8_t> ltab(2 * 256);
  // Cell 0x7FFF has all three channels at 31. The light of a level is read from the light table at
  // this index, 256 bytes per level.
  const int white = grd_ipal[0x7FFF];
  for (int i = 0; i < 256; i++) ltab[i] = static_cast<uint8_t>(i);  // level 0: full light
  ltab[256 + white] = 0;                                             // level 1: black
  grs_screen screen{};
  screen.ltab = ltab.data();
  grs_screen *saved = grd_screen;
  grd_screen = &screen;
  std::vector<uint8_t> tables(2 * 256);
  const uint32_t glass = grd_bpal[40];
  ASSERT_EQ(gr_init_lit_translucency_tables(tables.data(), 0x8000, 0, glass, 2), tables.data());
  uint8_t want[256];
  // Level 0 maps each index to itself, so its light is the palette's own colour for white, and the
  // single-table routine given that colour must build the same bytes.
  gr_init_lit_translucency_table(want, 0x8000, 0, glass, grd_bpal[white]);
  EXPECT_EQ(memcmp(tables.data(), want, 256), 0);
  // In the dark only half of what lies underneath shows.
  for (int i = 0; i < 256; i++) {
    const uint32_t p = grd_bpal[i];
    // The glass has opacity one half and adds nothing without light, so each channel is halved
    // before it is cut to five bits: 200 becomes 100, then 12.
    const int cell = (gr_bpal_red(p) / 2 >> 3) | (gr_bpal_green(p) / 2 >> 3) << 5 |
                     (gr_bpal_blue(p) / 2 >> 3) << 10;
    ASSERT_EQ(tables[256 + i], grd_ipal[cell]) << i;
  }
  grd_screen = saved;
  gr_free_ipal();
}

TEST(GrTluc8, DumpAndReadBack) {
  std::array<uint8_t, 256> a, b, la, lb, levels;
  for (int i = 0; i < 256; i++) {
    a[i] = static_cast<uint8_t>(i ^ 0x55);
    b[i] = static_cast<uint8_t>(255 - i);
    la[i] = static_cast<uint8_t>(i / 2);
    lb[i] = static_cast<uint8_t>(i / 3);
    levels[i] = static_cast<uint8_t>(i + 1);
  }
  // The lists are global. Emptied first, they make the dump hold exactly the colours set below.
  for (int c = 0; c < 256; c++) grd_tluc8_list[c] = grd_lit_tluc8_list[c] = nullptr;
  grd_tluc8_list[5] = a.data();
  grd_tluc8_list[64] = b.data();
  grd_tluc8_table_base = nullptr;
  grd_tluc8_table_count = 0;

  std::vector<uint8_t> block(2000, 0xEE);
  // Six header bytes, then for each colour one index byte and its 256-byte table: 6 + 2 * 257 =
  // 520.
  ASSERT_EQ(gr_tluc8_dump_size(0), 6u + 2 * 257);
  EXPECT_EQ(gr_dump_tluc8_table(block.data(), 0, 6 + 2 * 257 - 1), 0);  // too small
  EXPECT_EQ(block[0], 0xEE);
  ASSERT_EQ(gr_dump_tluc8_table(block.data(), 0, block.size()), 6 + 2 * 257);
  // The header starts with the total length, low byte first: 520 is stored as 8, 2, 0, 0. Byte 4
  // counts lit variants per colour and byte 5 the light-level tables.
  EXPECT_EQ(block[0] | block[1] << 8 | block[2] << 16 | block[3] << 24, 6 + 2 * 257);
  EXPECT_EQ(block[4], 0);
  EXPECT_EQ(block[5], 0);
  EXPECT_EQ(block[6], 5);
  EXPECT_EQ(block[6 + 257], 64);

  // Cleared so that the entries found afterwards can only come from the read.
  grd_tluc8_list[5] = grd_tluc8_list[64] = nullptr;
  uint8_t keep[256] = {};
  grd_tluc8_list[7] = keep;
  ASSERT_EQ(gr_read_tluc8_table(block.data(), 6 + 2 * 257), 0);
  ASSERT_NE(grd_tluc8_list[5], nullptr);
  ASSERT_NE(grd_tluc8_list[64], nullptr);
  EXPECT_EQ(memcmp(grd_tluc8_list[5], a.data(), 256), 0);
  EXPECT_EQ(memcmp(grd_tluc8_list[64], b.data(), 256), 0);
  EXPECT_EQ(grd_tluc8_list[7], keep);  // colours not in the block keep theirs
  EXPECT_EQ(grd_lit_tluc8_list[5], nullptr);
  EXPECT_EQ(grd_tluc8_table_count, 0);

  // With light-level tables and one lit variant per colour.
  grd_tluc8_list[7] = nullptr;
  // A read leaves list entries pointing into the block, so the sources are set again before the
  // next dump overwrites that block.
  grd_tluc8_list[5] = a.data();
  grd_tluc8_list[64] = b.data();
  grd_lit_tluc8_list[5] = la.data();
  grd_lit_tluc8_list[64] = lb.data();
  grd_tluc8_table_base = levels.data();
  grd_tluc8_table_count = 1;
  const int len = gr_dump_tluc8_table(block.data(), 1, block.size());
  // The level tables follow the header, and each record grows by its lit variant: 6 + 256 + 2 *
  // 513 = 1288.
  ASSERT_EQ(len, 6 + 256 + 2 * (257 + 256));
  grd_tluc8_list[5] = grd_tluc8_list[64] = nullptr;
  grd_lit_tluc8_list[5] = grd_lit_tluc8_list[64] = nullptr;
  ASSERT_EQ(gr_read_tluc8_table(block.data(), len), 0);
  EXPECT_EQ(grd_tluc8_table_count, 1);
  EXPECT_EQ(memcmp(grd_tluc8_table_base, levels.data(), 256), 0);
  EXPECT_EQ(memcmp(grd_tluc8_list[64], b.data(), 256), 0);
  EXPECT_EQ(memcmp(grd_lit_tluc8_list[5], la.data(), 256), 0);
  EXPECT_EQ(memcmp(grd_lit_tluc8_list[64], lb.data(), 256), 0);

  // The entries point into the block and into local arrays, which end with this test.
  for (int c = 0; c < 256; c++) grd_tluc8_list[c] = grd_lit_tluc8_list[c] = nullptr;
  grd_tluc8_table_base = nullptr;
  grd_tluc8_table_count = 0;
}

TEST(GrTluc8, DamagedDumpsAreRefused) {
  // A valid dump of one record, 263 bytes long. The length is stored as 7 and 1, since 263 = 256 +
  // 7, and the record is for colour 3.
  std::vector<uint8_t> good(6 + 257);
  good[0] = static_cast<uint8_t>(good.size());
  good[1] = static_cast<uint8_t>(good.size() >> 8);
  good[6] = 3;
  // Here size is what the reader is told about the buffer and length is what the header claims. A
  // length of 262 leaves 256 bytes for a 257-byte record; two level tables would need 512 bytes
  // more.
  struct Case {
    const char *what;
    size_t size;
    int length, lit, levels;
  } cases[] = {
      {"shorter than its header", 5, 6 + 257, 0, 0},
      {"longer than the buffer", 6 + 256, 6 + 257, 0, 0},
      {"record cut short", 6 + 257, 6 + 256, 0, 0},
      {"lit variants missing", 6 + 257, 6 + 257, 1, 0},
      {"levels past the end", 6 + 257, 6 + 257, 0, 2},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> block = good;
    block[0] = static_cast<uint8_t>(c.length);
    block[1] = static_cast<uint8_t>(c.length >> 8);
    block[4] = static_cast<uint8_t>(c.lit);
    block[5] = static_cast<uint8_t>(c.levels);
    grd_tluc8_list[3] = nullptr;
    EXPECT_EQ(gr_read_tluc8_table(block.data(), c.size), -1) << c.what;
    // A refusal must come before anything is stored, so the list entry stays empty.
    EXPECT_EQ(grd_tluc8_list[3], nullptr) << c.what;
  }
  EXPECT_EQ(gr_read_tluc8_table(good.data(), good.size()), 0);
  // The table is used in place, after six header bytes and the colour index. The buffer must
  // therefore outlive the list entry, which is cleared below.
  EXPECT_EQ(grd_tluc8_list[3], good.data() + 7);
  grd_tluc8_list[3] = nullptr;
}

}  // namespace
