// Scaled mono bitmaps, doubling, palette interpolation and blend doubling.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "2d.h"
#include "drawfix.h"
#include "scale.h"

namespace {

using GrScale = DrawTest;

// A made-up half-blend table: b(a, c) = (a + c) / 2.
struct HalfBlend {
  // The table holds 256 rows of 256 bytes, indexed a * 256 + c.
  std::vector<uint8_t> table = std::vector<uint8_t>(65536);
  // Default member initialisers run before the constructor body, so old keeps the pointer that was
  // installed before this object replaced it.
  uint8_t *old = grd_half_blend;
  HalfBlend() {
    for (int a = 0; a < 256; a++)
      for (int c = 0; c < 256; c++) table[a * 256 + c] = static_cast<uint8_t>((a + c) / 2);
    grd_half_blend = table.data();
  }
  // The global pointer is put back before the table member is destroyed, so it does not dangle
  // after the test.
  ~HalfBlend() { grd_half_blend = old; }
};

// Copies n bytes from the start of row y, where w is the distance between rows. Nothing checks the
// range, so y * w + n must stay within mem.
std::vector<uint8_t> row_at(const std::vector<uint8_t> &mem, int y, int n, int w = 32) {
  return std::vector<uint8_t>(mem.begin() + y * w, mem.begin() + y * w + n);
}

TEST_F(GrScale, MonoToFourWide) {
  // The top bit is the leftmost pixel. At twice the width each source pixel covers two, so set,
  // clear becomes 3, 3, 4, 4: fcolor for the set bit and bcolor for the clear one.
  uint8_t bits = 0b10000000;  // 2 x 1: set, clear
  grs_bitmap bm;
  gr_init_bitmap(&bm, &bits, BMT_MONO, 0, 2, 1);
  canvas.gc.fcolor = 3;
  canvas.gc.bcolor = 4;
  EXPECT_EQ(grd_canvas_table->scale_bitmap[2 * BMT_MONO](&bm, 0, 0, 4, 1), 0);
  EXPECT_EQ(row_at(mem, 0, 5), (std::vector<uint8_t>{3, 3, 4, 4, BG}));
  // With the transparent flag a clear bit writes nothing, so the last two pixels keep BG instead
  // of taking bcolor 4.
  bm.flags = BMF_TRANS;
  mem.assign(W * H, BG);
  flat8_mono_scale_ubitmap(&bm, 0, 0, 4, 1);
  EXPECT_EQ(row_at(mem, 0, 4), (std::vector<uint8_t>{3, 3, BG, BG}));
  mem.assign(W * H, BG);
  // An empty destination returns 16, the same code as a picture wholly outside the clip. The
  // unclipped call with zero width below must also leave the canvas untouched.
  EXPECT_EQ(flat8_mono_scale_bitmap(&bm, 0, 0, 0, 1), 16);
  EXPECT_EQ(flat8_mono_scale_bitmap(&bm, 0, 0, 4, 0), 16);
  flat8_mono_scale_ubitmap(&bm, 0, 0, 0, 3);
  EXPECT_EQ(std::count(mem.begin(), mem.end(), BG), W * H);
}

TEST_F(GrScale, MonoClippedMatchesUnclipped) {
  // 5 x 3 with align 3, a pattern of bits, scaled to 13 x 7.
  const uint8_t bits[6] = {0b10110101, 0b01000000, 0b00011010, 0b11000000, 0b11101001, 0b10000000};
  grs_bitmap bm;
  gr_init_bitmap(&bm, const_cast<uint8_t *>(bits), BMT_MONO, 0, 5, 3);
  bm.align = 3;
  canvas.gc.fcolor = 1;
  canvas.gc.bcolor = 2;
  flat8_mono_scale_ubitmap(&bm, 6, 6, 13, 7);
  // The unclipped picture is the reference for every clipped one, so the test needs no expected
  // pixel list of its own.
  const std::vector<uint8_t> whole = mem;
  // The picture covers x 6 to 18 and y 6 to 12. Clipping adds 1 for left, 2 for top, 4 for right
  // and 8 for bottom, so {8, 7, 17, 11} cuts all four sides and gives 15. A left edge of 19 = 6 +
  // 13 is just past the picture and gives 16.
  struct Case {
    short l, t, r, b;
    int code;
  } cases[] = {{0, 0, W, H, 0}, {9, 0, W, H, 1}, {0, 8, W, H, 2}, {0, 0, 15, H, 4},
               {0, 0, W, 10, 8}, {8, 7, 17, 11, 15}, {19, 0, W, H, 16}};
  for (const Case &c : cases) {
    mem.assign(W * H, BG);
    clip(c.l, c.t, c.r, c.b);
    EXPECT_EQ(flat8_mono_scale_bitmap(&bm, 6, 6, 13, 7), c.code) << c.l << " " << c.t;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        // The clip's right and bottom edges are exclusive. Pixels outside it must still be BG,
        // which also shows that clipping shifts no sample: inside, each pixel equals the unclipped
        // one.
        const bool in = x >= c.l && x < c.r && y >= c.t && y < c.b;
        ASSERT_EQ(px(x, y), in ? whole[y * W + x] : BG) << x << "," << y;
      }
  }
}

TEST_F(GrScale, Doubling) {
  // Has to be alive before the smooth and blend doublers run, as their expected values are
  // averages from this table.
  HalfBlend hb;
  uint8_t src[3] = {10, 20, 40};
  grs_bitmap bm;
  gr_init_bitmap(&bm, src, BMT_FLAT8, 0, 3, 1);
  EXPECT_EQ(grd_canvas_table->h_double_bitmap[2 * BMT_FLAT8](&bm, 0, 0), 0);
  EXPECT_EQ(row_at(mem, 0, 7), (std::vector<uint8_t>{10, 10, 20, 20, 40, 40, BG}));

  std::vector<uint8_t> out(6 * 2, 0);
  grs_bitmap dst;
  gr_init_bitmap(&dst, out.data(), BMT_FLAT8, 0, 6, 2);
  // Even pixels are copies and odd ones blend with the right neighbour: (10 + 20) / 2 = 15 and (20
  // + 40) / 2 = 30. The last pixel has no neighbour and repeats as 40, 40.
  flat8_flat8_smooth_h_double_ubitmap(&bm, &dst);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6),
            (std::vector<uint8_t>{10, 15, 20, 30, 40, 40}));

  // One row: the vertical doubler draws that row only.
  mem.assign(W * H, BG);
  flat8_flat8_v_blend_double_ubitmap(&bm, 0, 0);
  EXPECT_EQ(row_at(mem, 0, 4), (std::vector<uint8_t>{10, 20, 40, BG}));
  EXPECT_EQ(row_at(mem, 1, 1), (std::vector<uint8_t>{BG}));

  // Two rows both ways: 6 x 4, the odd rows blended, the last a copy.
  uint8_t two[6] = {10, 20, 40, 30, 60, 80};
  gr_init_bitmap(&bm, two, BMT_FLAT8, 0, 3, 2);
  std::vector<uint8_t> big(6 * 4, 0);
  gr_init_bitmap(&dst, big.data(), BMT_FLAT8, 0, 6, 4);
  // Rows 0 and 2 are the source rows smoothed across, and row 1 blends those two: its second pixel
  // is (15 + 45) / 2 = 30. Row 3 has no row below to blend with and repeats row 2.
  flat8_flat8_smooth_hv_double_ubitmap(&bm, &dst);
  EXPECT_EQ(dst.row, 6);
  EXPECT_EQ(big, (std::vector<uint8_t>{10, 15, 20, 30, 40, 40,  //
                                       20, 30, 40, 50, 60, 60,  //
                                       30, 45, 60, 70, 80, 80,  //
                                       30, 45, 60, 70, 80, 80}));
  mem.assign(W * H, BG);
  // Doubles only the height, so a row stays three pixels wide: row 1 starts with (10 + 30) / 2 =
  // 20 and row 2 is the second source row.
  flat8_flat8_v_blend_double_ubitmap(&bm, 0, 0);
  EXPECT_EQ(row_at(mem, 1, 3), (std::vector<uint8_t>{20, 40, 60}));
  EXPECT_EQ(row_at(mem, 2, 3), (std::vector<uint8_t>{30, 60, 80}));
  // A destination too small for the result is left alone.
  std::vector<uint8_t> small(5 * 4, 1);
  // The result needs 6 x 4 and this bitmap is 5 wide, so all 20 bytes must keep their value of 1.
  gr_init_bitmap(&dst, small.data(), BMT_FLAT8, 0, 5, 4);
  flat8_flat8_smooth_hv_double_ubitmap(&bm, &dst);
  EXPECT_EQ(std::count(small.begin(), small.end(), 1), 20);
}

// Palette interpolation and the 2 x 2 filter over a palette whose packed
// channels are known.
struct Palette {
  std::vector<uint32_t> bpal = std::vector<uint32_t>(256);
  std::vector<uint8_t> ipal = std::vector<uint8_t>(32768);
  uint32_t *old_b = grd_bpal;
  uint8_t *old_i = grd_ipal;
  Palette() {
    for (int i = 0; i < 256; i++) bpal[i] = gr_bpal_pack(i, 255 - i, i / 2);
    // The value is cut to a byte, but it changes from each cell to the next, so a lookup that
    // lands one cell off is noticed.
    for (int i = 0; i < 32768; i++) ipal[i] = static_cast<uint8_t>(i * 31 + 7);
    grd_bpal = bpal.data();
    grd_ipal = ipal.data();
  }
  ~Palette() {
    grd_bpal = old_b;
    grd_ipal = old_i;
  }
  // Five bits per channel, red lowest, then green, then blue. For (200, 55, 100) that is 25 + 6 *
  // 32 + 12 * 1024 = 12505.
  static int cell(int r, int g, int b) { return (r >> 3) | (g >> 3) << 5 | (b >> 3) << 10; }
};

TEST_F(GrScale, FilterOfOneColourIsItsCell) {
  Palette p;
  std::vector<uint8_t> src(4 * 2, 200);
  grs_bitmap bm;
  gr_init_bitmap(&bm, src.data(), BMT_FLAT8, 0, 4, 2);
  EXPECT_EQ(grd_canvas_table->filter2_ubitmap(&bm), 0);
  // Colour 200 was packed as red 200, green 255 - 200 = 55 and blue 200 / 2 = 100. Averaging four
  // equal pixels gives the same channels back, so the 4 x 2 source becomes two pixels of this one
  // value.
  const uint8_t want = p.ipal[Palette::cell(200, 55, 100)];
  EXPECT_EQ(row_at(mem, 0, 3), (std::vector<uint8_t>{want, want, BG}));
  EXPECT_EQ(px(0, 1), BG);
}

TEST_F(GrScale, InterpolationStaysInsideItsSource) {
  Palette p;
  // Exactly sized: the last pixel of the last row has no byte after it.
  std::vector<uint8_t> src = {0, 100, 200, 50};
  grs_bitmap bm;
  gr_init_bitmap(&bm, src.data(), BMT_FLAT8, 0, 2, 2);
  EXPECT_EQ(grd_canvas_table->interp2_ubitmap(&bm), 0);
  // Averages the channels of palette entries a and b as packed above: green is (255 - a + 255 - b)
  // / 2, and blue halves each index before averaging because the palette stores i / 2. For 0 and
  // 100 the channels are 50, 205 and 25.
  auto avg = [&](int a, int b) {
    return p.ipal[Palette::cell((a + b) / 2, (510 - a - b) / 2, (a / 2 + b / 2) / 2)];
  };
  EXPECT_EQ(px(0, 0), 0);
  EXPECT_EQ(px(1, 0), avg(0, 100));
  EXPECT_EQ(px(2, 0), 100);
  EXPECT_EQ(px(3, 0), avg(100, 200));  // the byte after the row
  EXPECT_EQ(px(2, 2), 50);
  // The bitmap's very last pixel has nothing after it, so it is averaged with itself instead of
  // reading past the vector.
  EXPECT_EQ(px(3, 2), avg(50, 50));
  // Odd rows average the finished pixels above and below. The last row has none below it and is
  // written as 0.
  EXPECT_EQ(px(0, 1), avg(px(0, 0), px(0, 2)));
  EXPECT_EQ(row_at(mem, 3, 5), (std::vector<uint8_t>{0, 0, 0, 0, BG}));
}

// Blend doubling with made-up blend tables (weights 1/4, 1/2, 3/4 of the
// way from a to c, truncated).
class GrBlendDouble : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    // The three globals are saved before they are overwritten, since TearDown has to hand them
    // back for later tests.
    old_blend_ = grd_blend;
    old_half_ = grd_half_blend;
    old_levels_ = grd_log_blend_levels;
    grd_blend = static_cast<uint8_t *>(malloc(3 * 65536));
    for (int k = 0; k < 3; k++)
      for (int a = 0; a < 256; a++)
        for (int c = 0; c < 256; c++)
          grd_blend[k * 65536 + a * 256 + c] = static_cast<uint8_t>(a + (c - a) * (k + 1) / 4);
    // Points into the same allocation, at the table for k = 1, whose weight is 1/2. It must not be
    // freed separately.
    grd_half_blend = grd_blend + 65536;
    grd_log_blend_levels = 2;
    ASSERT_EQ(gr_init_blend_double(), 0);
    // A step right adds 4 and a step down adds 8, so blends across and down differ. The largest
    // value is 15 * 4 + 11 * 8 = 148, which fits a byte.
    for (int i = 0; i < 16 * 12; i++) tex[i] = static_cast<uint8_t>(i % 16 * 4 + i / 16 * 8);
    gr_init_bitmap(&texture, tex.data(), BMT_FLAT8, 0, 16, 12);
  }
  void TearDown() override {
    gr_close_blend_double();  // frees the tables through gr_free
    grd_blend = old_blend_;
    grd_half_blend = old_half_;
    grd_log_blend_levels = old_levels_;
    DrawTest::TearDown();
  }
  uint8_t t(int x, int y) const { return tex[y * 16 + x]; }

  std::array<uint8_t, 16 * 12> tex;
  grs_bitmap texture;

 private:
  uint8_t *old_blend_, *old_half_;
  int old_levels_;
};

// Stands in for the real mapper. The callback is a plain function pointer without a context
// argument, so what it receives is recorded in static members. The vertices are copied by value
// because the caller's own are restored after the call.
struct MapperCall {
  static inline grs_bitmap *bm;
  static inline int calls;
  static inline std::vector<grs_poly_vertex> seen;
  static int mapper(grs_bitmap *b, int n, grs_poly_vertex **v) {
    bm = b;
    calls++;
    seen.clear();
    for (int i = 0; i < n; i++) seen.push_back(*v[i]);
    return 0;
  }
};

TEST_F(GrBlendDouble, TwofoldWorkBitmap) {
  grs_bitmap hdr{};
  gri_blend_double_magnify(&texture, &hdr, 2, 1);
  ASSERT_NE(hdr.bits, nullptr);
  EXPECT_EQ(hdr.w, 32);
  EXPECT_EQ(hdr.row, 32);
  EXPECT_EQ(hdr.wlog, 5);
  auto at = [&](int x, int y) { return hdr.bits[y * 32 + x]; };
  const uint8_t *half = grd_half_blend;
  // The 8 x 8 area from (2, 1) is doubled into columns and rows 8 to 23, so at(8 + 2i, 8 + 2j) is
  // t(2 + i, 1 + j). Here t(2, 1) is 16 and t(3, 1) is 20, which puts 18 between them.
  EXPECT_EQ(at(8, 8), t(2, 1));
  EXPECT_EQ(at(9, 8), half[t(2, 1) * 256 + t(3, 1)]);
  EXPECT_EQ(at(8, 9), half[t(2, 1) * 256 + t(2, 2)]);
  EXPECT_EQ(at(22, 22), t(9, 8));
  EXPECT_EQ(at(8, 23), half[t(2, 8) * 256 + t(2, 9)]);  // the extra source row
  EXPECT_EQ(at(3, 2), at(8, 8));                          // borders
  EXPECT_EQ(at(30, 12), at(23, 12));
  EXPECT_EQ(at(12, 27), 0);
  // Building the same area again is skipped; the fourfold build in between
  // makes the next twofold call build again.
  hdr.bits[8 * 32 + 8] = 0xFF;
  gri_blend_double_magnify(&texture, &hdr, 2, 1);
  EXPECT_EQ(at(8, 8), 0xFF);
  gri_blend_quad_magnify(&texture, &hdr, 2, 1);
  EXPECT_EQ(at(8, 8), t(2, 1));
  // Fourfold spacing leaves three pixels between two texels, using the 1/4, 1/2 and 3/4 tables in
  // turn: 16, 17, 18, 19 on the way to 20.
  EXPECT_EQ(at(9, 8), grd_blend[t(2, 1) * 256 + t(3, 1)]);
  EXPECT_EQ(at(11, 8), grd_blend[2 * 65536 + t(2, 1) * 256 + t(3, 1)]);
  hdr.bits[8 * 32 + 8] = 0xFF;
  gri_blend_double_magnify(&texture, &hdr, 2, 1);
  EXPECT_EQ(at(8, 8), t(2, 1));
}

TEST_F(GrBlendDouble, LastRowsAndRightEdge) {
  grs_bitmap hdr{};
  gri_blend_double_magnify(&texture, &hdr, 8, 4);  // v + 8 = h: no extra row
  auto at = [&](int x, int y) { return hdr.bits[y * 32 + x]; };
  for (int x = 8; x < 24; x++) EXPECT_EQ(at(x, 23), at(x, 22)) << x;
  EXPECT_EQ(at(23, 8), t(15, 4));  // the texture's last column repeats itself
  EXPECT_EQ(at(22, 8), t(15, 4));
}

TEST_F(GrBlendDouble, MapMagnifiesOnlyStretchedSmallAreas) {
  auto vert = [](double x, double y, double u, double v) {
    return grs_poly_vertex{fix(x * 65536), fix(y * 65536), fix(u * 65536), fix(v * 65536), 0, 0};
  };
  // The screen extent must reach 16, and the texels used must fit an area eight wide: from 3.5 the
  // area is 3 to 11, so 7.25 fits and 11.5 does not. From 13.25 the area moves back to start at 8,
  // so that it ends at the texture's edge.
  struct Case {
    double extent, u0, u1;
    bool magnified;
  } cases[] = {{15.0, 3.5, 7.25, false}, {16.0, 3.5, 7.25, true}, {16.0, 3.5, 11.5, false},
               {16.0, 13.25, 15.5, true}};
  for (const Case &c : cases) {
    std::array<grs_poly_vertex, 3> v = {vert(0, 0, c.u0, 2.5), vert(c.extent, 0, c.u1, 2.5),
                                        vert(0, 3, c.u0, 6.75)};
    const auto before = v;
    grs_poly_vertex *vp[3] = {&v[0], &v[1], &v[2]};
    MapperCall::calls = 0;
    gri_blend_map(&texture, 3, vp, MapperCall::mapper);
    ASSERT_EQ(MapperCall::calls, 1);
    EXPECT_EQ(MapperCall::bm != &texture, c.magnified) << c.extent << " " << c.u0;
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(v[i].u, before[i].u);
      EXPECT_EQ(v[i].v, before[i].v);
    }
    if (!c.magnified) continue;
    EXPECT_EQ(MapperCall::bm->w, 32);
    const int us = c.u0 + 8 >= 16 ? 8 : int(c.u0);  // moved left near the edge
    // The vertex is made relative to the area, doubled, and moved past the border of 8: u 3.5
    // becomes (3.5 - 3) * 2 + 8 = 9, and u 13.25 becomes (13.25 - 8) * 2 + 8 = 18.5.
    EXPECT_EQ(MapperCall::seen[0].u, (before[0].u - us * 65536) * 2 + 8 * 65536);
    EXPECT_EQ(MapperCall::seen[0].v, (before[0].v - 2 * 65536) * 2 + 8 * 65536);
  }
  // A texture narrower than the area is mapped as it is.
  grs_bitmap narrow = texture;
  narrow.w = 6;
  std::array<grs_poly_vertex, 3> v = {vert(0, 0, 1, 1), vert(20, 0, 2, 1), vert(0, 20, 1, 2)};
  grs_poly_vertex *vp[3] = {&v[0], &v[1], &v[2]};
  gri_blend_map(&narrow, 3, vp, MapperCall::mapper);
  EXPECT_EQ(MapperCall::bm, &narrow);
}

TEST_F(GrBlendDouble, TiledCoordinatesMagnifyTheSameArea) {
  // Tiled terrain gives u and v whole textures away from 0..w: the mapper
  // must see the work bitmap and vertices of the same polygon in 0..w.
  auto vert = [](double x, double y, double u, double v) {
    return grs_poly_vertex{fix(x * 65536), fix(y * 65536), fix(u * 65536), fix(v * 65536), 0, 0};
  };
  struct Seen {
    bool magnified;
    std::vector<uint8_t> work;
    std::vector<grs_poly_vertex> v;
  };
  auto draw = [&](double u0, double u1, double v0, double v1) {
    std::array<grs_poly_vertex, 3> v = {vert(0, 0, u0, v0), vert(20, 0, u1, v0),
                                        vert(0, 4, u0, v1)};
    grs_poly_vertex *vp[3] = {&v[0], &v[1], &v[2]};
    gri_blend_map(&texture, 3, vp, MapperCall::mapper);
    EXPECT_EQ(v[1].u, fix(u1 * 65536));  // given back
    Seen s{MapperCall::bm != &texture, {}, MapperCall::seen};
    // The pixels are copied out at once, because a later draw may build another area into the same
    // work bitmap.
    if (s.magnified) s.work.assign(MapperCall::bm->bits, MapperCall::bm->bits + 32 * 32);
    return s;
  };
  struct Case {
    double u0, u1, v0, v1;
  } bases[] = {{3.5, 7.25, 2.5, 6.75}, {13.25, 15.5, 1.0, 4.0}, {0.0, 5.0, 5.0, 12.0}};
  const int tiles[][2] = {{2, 0}, {-1, 0}, {0, 3}, {-2, -1}, {40, -7}};
  for (const Case &c : bases) {
    const Seen want = draw(c.u0, c.u1, c.v0, c.v1);
    ASSERT_TRUE(want.magnified);
    for (const auto &t : tiles) {
      // Offsets are whole textures, 16 across and 12 down, so tile {40, -7} moves u by 640 and v
      // by -84 without changing which texels are meant.
      const double du = 16.0 * t[0], dv = 12.0 * t[1];
      const Seen got = draw(c.u0 + du, c.u1 + du, c.v0 + dv, c.v1 + dv);
      ASSERT_TRUE(got.magnified) << c.u0 << " tile " << t[0] << "," << t[1];
      EXPECT_EQ(got.work, want.work) << c.u0 << " tile " << t[0] << "," << t[1];
      for (int i = 0; i < 3; i++) {
        EXPECT_EQ(got.v[i].u, want.v[i].u) << c.u0 << " tile " << t[0] << "," << t[1];
        EXPECT_EQ(got.v[i].v, want.v[i].v) << c.u0 << " tile " << t[0] << "," << t[1];
      }
    }
  }
  // Across the texture's seam no area holds the polygon: drawn as it is.
  for (double shift : {0.0, 32.0, -48.0}) {
    // Columns 14.5 to 17.5 cross the edge at 16. The other call crosses row 12, and there the
    // shift is scaled by 0.75 so that 32 and -48 become 24 and -36, whole multiples of the height.
    EXPECT_FALSE(draw(14.5 + shift, 17.5 + shift, 2.0, 4.0).magnified) << shift;
    EXPECT_FALSE(draw(1.0, 3.0, 10.5 + shift * 0.75, 13.0 + shift * 0.75).magnified) << shift;
  }
}

}  // namespace
