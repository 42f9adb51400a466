// Palettes, the inverse colour map, 16-bit forms and the dither switch.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "2d.h"
#include "testdev.h"

namespace {

using Palette = std::array<uint8_t, 768>;

void set_palette(const Palette &p) { gr_set_pal(0, 256, p.data()); }

// Squared distance of a colour from the centre of an inverse-map cell. The cell number holds red
// in its low five bits, then green, then blue. The centre of step n is 8n + 4, so step 15 stands
// for 124.
int dist2(const uint8_t *c, int cell) {
  const int r = 8 * (cell & 31) + 4, g = 8 * ((cell >> 5) & 31) + 4, b = 8 * (cell >> 10) + 4;
  return (c[0] - r) * (c[0] - r) + (c[1] - g) * (c[1] - g) + (c[2] - b) * (c[2] - b);
}

TEST(GrPal, EmptyAndClampedRanges) {
  Palette zero{};
  set_palette(zero);
  uint8_t rgb[30];
  for (int i = 0; i < 30; i++) rgb[i] = static_cast<uint8_t>(100 + i);

  gr_set_pal(10, 0, rgb);
  gr_set_pal(10, -1, rgb);
  EXPECT_EQ(grd_pal[30], 0);
  uint8_t out[6] = {9, 9, 9, 9, 9, 9};
  gr_get_pal(10, -1, out);
  gr_get_pal(10, 0, out);
  EXPECT_EQ(out[0], 9);

  gr_set_pal(250, 10, rgb);  // only 250..255 exist
  // The sixth source triple, 115, 116, 117, lands on entry 255, and the packed palette has to
  // follow.
  EXPECT_EQ(grd_pal[3 * 255 + 2], 100 + 17);
  EXPECT_EQ(grd_bpal[255], gr_bpal_pack(115, 116, 117));
  gr_set_pal(-2, 4, rgb);  // entries 0 and 1 take the triples after the first two
  // Two triples are skipped, six bytes, so entry 0 starts with 100 + 6. Entry 2 lies past the
  // range and keeps its 0.
  EXPECT_EQ(grd_pal[0], 106);
  EXPECT_EQ(grd_pal[5], 111);
  EXPECT_EQ(grd_pal[6], 0);
  uint8_t back[12] = {};
  gr_get_pal(-2, 4, back);
  EXPECT_EQ(back[0], 0);  // the two entries below 0 are left alone
  EXPECT_EQ(back[6], 106);
}

TEST(GrPal, PackedForm) {
  const uint8_t rgb[3] = {0xFF, 0x81, 0x7E};
  gr_set_pal(3, 1, rgb);
  EXPECT_EQ(grd_bpal[3], (0xFFu << 2) | (0x81u << 13) | (0x7Eu << 24));
  EXPECT_EQ(gr_bpal_red(grd_bpal[3]), 0xFF);
  EXPECT_EQ(gr_bpal_green(grd_bpal[3]), 0x81);
  EXPECT_EQ(gr_bpal_blue(grd_bpal[3]), 0x7E);
}

TEST(GrIpal, BlackAndWhite) {
  Palette p{};
  p[21] = p[22] = p[23] = 255;  // entry 7 white
  set_palette(p);
  ASSERT_EQ(gr_init_ipal(), 0);
  EXPECT_EQ(grd_ipal[0], 0);
  EXPECT_EQ(grd_ipal[0x7FFF], 7);
  EXPECT_EQ(grd_ipal[15 | 15 << 5 | 15 << 10], 0);  // 124 is nearer 0 than 255
  // This centre is 132, which is 123 away from 255 and 132 away from 0.
  EXPECT_EQ(grd_ipal[16 | 16 << 5 | 16 << 10], 7);
  EXPECT_EQ(gr_free_ipal(), 0);
  // With no map left, freeing and recomputing report different error codes.
  EXPECT_EQ(gr_free_ipal(), -2);
  EXPECT_EQ(gr_recompute_ipal(), -3);
}

TEST(GrIpal, NearestWithTiesToTheLowerIndex) {
  std::mt19937 rng(7);
  Palette p;
  for (uint8_t &c : p) c = static_cast<uint8_t>(rng());
  // Exact duplicates force ties, so the higher index of each pair must not appear in the map.
  for (int k = 0; k < 3; k++) p[3 * 200 + k] = p[3 * 3 + k];    // 200 repeats 3
  for (int k = 0; k < 3; k++) p[3 * 255 + k] = p[3 * 254 + k];  // 255 repeats 254
  set_palette(p);
  ASSERT_EQ(gr_init_ipal(), 0);
  for (int cell = 0; cell < 32768; cell++) {
    const int got = grd_ipal[cell];
    ASSERT_NE(got, 200);
    ASSERT_NE(got, 255);
    const int d = dist2(&p[3 * got], cell);
    for (int i = 0; i < 256; i++) {
      const int e = dist2(&p[3 * i], cell);
      ASSERT_TRUE(e > d || (e == d && i >= got)) << "cell " << cell << " index " << i;
    }
  }
  // The map follows palette changes only when recomputed.
  Palette grey{};
  set_palette(grey);
  // The map still holds an index found for the old palette. After recomputing, all entries are
  // equally black and the tie goes to 0.
  EXPECT_EQ(grd_ipal[0x7FFF] == 0, false);
  EXPECT_EQ(gr_recompute_ipal(), 0);
  EXPECT_EQ(grd_ipal[0x7FFF], 0);
  gr_free_ipal();
}

TEST(GrPal, Fades) {
  Palette src;
  for (int i = 0; i < 768; i++) src[i] = static_cast<uint8_t>(i * 7);
  Palette dst;
  // The target colour has red in the low byte, then green, then blue.
  const uint32_t target = 10 | 20 << 8 | 250 << 16;

  dst.fill(1);
  gr_blend_pal(0x10000, target, 4, 3, src.data(), dst.data());
  for (int i = 0; i < 256; i++) {
    const bool in = i >= 4 && i < 7;
    EXPECT_EQ(dst[3 * i], in ? 10 : src[3 * i]) << i;
    EXPECT_EQ(dst[3 * i + 1], in ? 20 : src[3 * i + 1]) << i;
    EXPECT_EQ(dst[3 * i + 2], in ? 250 : src[3 * i + 2]) << i;
  }

  dst.fill(1);
  // A fraction above 1.0 leaves dst untouched, unlike the calls with a valid fraction, which also
  // copy the entries outside the range.
  gr_blend_pal(0x10001, target, 4, 3, src.data(), dst.data());
  for (uint8_t c : dst) EXPECT_EQ(c, 1);

  Palette one{};
  one[0] = 100;
  gr_blend_pal(0x8000, 200, 0, 1, one.data(), dst.data());
  EXPECT_EQ(dst[0], 150);

  Palette grey{};
  grey[3] = 30, grey[4] = 60, grey[5] = 90;
  // The weights are 21845 each, and 180 * 21845 = 3932100 falls just short of 60 * 65536 =
  // 3932160, hence 59 and not 60.
  gr_bw_pal(0x10000, 1, 1, grey.data(), dst.data());
  EXPECT_EQ(dst[3], 59);  // weight 65536 / 3 is truncated first
  EXPECT_EQ(dst[4], 59);
  EXPECT_EQ(dst[5], 59);
  dst.fill(1);
  gr_bw_pal(0x10001, 1, 1, grey.data(), dst.data());
  EXPECT_EQ(dst[3], 1);
  gr_bw_pal(0, 1, 1, grey.data(), dst.data());
  EXPECT_EQ(dst[4], 60);
}

TEST(GrPal, SixteenBitForms) {
  Palette p{};
  // The low bits are cut off, not rounded. For (8, 4, 8) the 565 form keeps 1, 1, 1, which is
  // 0x0821; the 555 form has one green bit fewer, so green drops to 0 and 0x0401 remains.
  const uint8_t cases[][3] = {{255, 255, 255}, {8, 4, 8}, {7, 3, 7}, {0xF8, 0, 0}};
  for (int i = 0; i < 4; i++) memcpy(&p[3 * i], cases[i], 3);
  uint16_t c565[256], c555[256], c1555[256];
  gr_make_pal565_from_pal888(c565, p.data());
  gr_make_pal555_from_pal888(c555, p.data());
  gr_make_pal1555_from_pal888(c1555, p.data());
  const uint16_t want565[] = {0xFFFF, 0x0821, 0x0000, 0xF800};
  const uint16_t want555[] = {0x7FFF, 0x0401, 0x0000, 0x7C00};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(c565[i], want565[i]) << i;
    EXPECT_EQ(c555[i], want555[i]) << i;
    EXPECT_EQ(c1555[i], want555[i] | 0x8000) << i;
  }
  uint16_t *a = gr_alloc_pal565_from_pal888(p.data());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(memcmp(a, c565, sizeof c565), 0);

  gr_set_pal16(a, 256);  // no such slot
  gr_set_pal16(a, 255);
  EXPECT_EQ(grd_pal16_list[255], a);
  ASSERT_NE(grd_bot_pal16, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(grd_bot_pal16) % 256, 0u);
  EXPECT_EQ(grd_top_pal16, grd_bot_pal16 + 256);
  // The 16-bit value 0x0821 is split into two tables, the low byte in the bottom one and the high
  // byte in the top one.
  EXPECT_EQ(grd_bot_pal16[1], 0x21);
  EXPECT_EQ(grd_top_pal16[1], 0x08);
  // The slot is cleared before the palette is freed, or the list would keep a dangling pointer.
  gr_set_pal16(nullptr, 255);
  gr_free(a);
}

TEST(GrPal, Ipal1555FollowsTheInverseMap) {
  Palette p;
  for (int i = 0; i < 768; i++) p[i] = static_cast<uint8_t>(i * 31);
  set_palette(p);
  ASSERT_EQ(gr_init_ipal(), 0);
  uint8_t *t = gr_alloc_ipal1555();
  ASSERT_NE(t, nullptr);
  // The 1555 form has blue in the low bits, while the inverse map has red there, so pure blue 0x1F
  // reads cell 0x7C00. The top bit plays no part in the lookup.
  for (int i : {0, 1, 0x1F, 0x3E0, 0x7C00, 0x8000 | 0x1234, 0xFFFF}) {
    const int b = i & 31, g = (i >> 5) & 31, r = (i >> 10) & 31;
    EXPECT_EQ(t[i], grd_ipal[r | g << 5 | b << 10]) << i;
  }
  gr_free(t);
  gr_free_ipal();
}

// Each stub instance stores its own number here, so calling a table entry reveals which function
// it holds.
int last_marker = 0;
template <int N>
void map_init(grs_map_state *, grs_poly_vertex **) { last_marker = N; }
template <int N>
void lin_init(grs_bitmap *, int, grs_poly_vertex **, uint8_t *) { last_marker = N; }
template <int N>
void per_init(grs_bitmap *, grs_per_setup *) { last_marker = N; }

TEST(GrPal, DitherSwitchSwapsFourEntries) {
  // Both tables are globals that the test overwrites, so copies are kept and put back at the end.
  grs_function_table saved_table = pelor_aligned_flat8_function_table;
  grs_dither_table saved_dtab = dtab;
  grs_function_row &row = pelor_aligned_flat8_function_table.fill[FILL_NORM];
  row.col[1].poly_init = map_init<1>;
  row.col[BMT_FLAT8].true_lin_init[2] = lin_init<2>;
  row.col[BMT_FLAT8].per_hscan_init[2] = per_init<3>;
  row.col[BMT_FLAT8].per_vscan_init[2] = per_init<4>;
  dtab = {map_init<11>, lin_init<12>, per_init<13>, per_init<14>};
  // Calls the four entries through their offsets. Base 0 expects the ordinary stubs 1 to 4, base
  // 10 the dither stubs 11 to 14. The stubs ignore their arguments, so null pointers will do.
  auto check = [&](int base) {
    gr_function_map_init(&row, dtab_offset[0])(nullptr, nullptr);
    EXPECT_EQ(last_marker, base + 1);
    gr_function_lin_init(&row, dtab_offset[1])(nullptr, 3, nullptr, nullptr);
    EXPECT_EQ(last_marker, base + 2);
    gr_function_per_init(&row, dtab_offset[2])(nullptr, nullptr);
    EXPECT_EQ(last_marker, base + 3);
    gr_function_per_init(&row, dtab_offset[3])(nullptr, nullptr);
    EXPECT_EQ(last_marker, base + 4);
  };
  check(0);
  gr_enable_dither();
  check(10);
  // A second enable must not swap the entries back, and the second disable below must not swap
  // them in again.
  gr_enable_dither();
  check(10);
  gr_disable_dither();
  check(0);
  gr_disable_dither();
  check(0);
  pelor_aligned_flat8_function_table = saved_table;
  dtab = saved_dtab;
}

}  // namespace
