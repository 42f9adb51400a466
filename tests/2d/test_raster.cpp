// Rasteriser, shear and transposition of the pixel coverage.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "2d.h"
#include "fix.h"
#include "raster.h"
#include "tmpalloc.h"

namespace {

constexpr fix F(double v) { return static_cast<fix>(v * 65536.0); }

struct Poly {
  std::vector<grs_poly_vertex> v;
  std::vector<grs_poly_vertex *> p;
  Poly(std::initializer_list<std::pair<double, double>> pts) {
    for (auto [x, y] : pts) v.push_back({F(x), F(y), 0, 0, 0, 0});
    for (auto &q : v) p.push_back(&q);
  }
  grs_poly_vertex **list() { return p.data(); }
  int n() const { return static_cast<int>(v.size()); }
};

std::vector<int32_t> make_raster(int top, std::vector<std::pair<int, int>> spans) {
  std::vector<int32_t> r = {top, top + static_cast<int32_t>(spans.size())};
  for (auto [a, b] : spans) {
    r.push_back(a);
    r.push_back(b);
  }
  return r;
}

// Runs of one chunk line as (start, end) pairs.
std::vector<std::pair<int, int>> runs_of(const int32_t *chunk, int c) {
  std::vector<std::pair<int, int>> out;
  for (int32_t off = gr_chunk_head(chunk, c); off; off = gr_chunk_run(chunk, off)[2])
    out.push_back({gr_chunk_run(chunk, off)[0], gr_chunk_run(chunk, off)[1]});
  return out;
}

TEST(GrRasterize, SquareAndTriangle) {
  Poly square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  int32_t *r = gr_rasterize(square.list(), square.n());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 10);
  EXPECT_EQ(gr_raster_size(r[0], r[1]), 88u);
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(r[2 + 2 * i], 0) << i;
    EXPECT_EQ(r[3 + 2 * i], 10) << i;
  }
  TempFree(r);

  Poly tri{{0, 0}, {8, 0}, {0, 8}};
  r = gr_rasterize(tri.list(), tri.n());
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r[1] - r[0], 8);
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(r[2 + 2 * i], 0) << i;
    EXPECT_EQ(r[3 + 2 * i], 8 - i) << i;
  }
  TempFree(r);
}

TEST(GrRasterize, StartVertexAnywhereAndFractions) {
  // The same quadrilateral from every start vertex gives the same spans;
  // fractional corners round up as the shells do.
  const std::pair<double, double> pts[] = {{2.5, 1.2}, {12.25, 3.9}, {9.0, 14.6}, {0.75, 9.0}};
  std::vector<int32_t> first;
  for (int s = 0; s < 4; s++) {
    Poly q{pts[s], pts[(s + 1) % 4], pts[(s + 2) % 4], pts[(s + 3) % 4]};
    int32_t *r = gr_rasterize(q.list(), q.n());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], 2);
    EXPECT_EQ(r[1], 15);
    std::vector<int32_t> got(r, r + 2 + 2 * (r[1] - r[0]));
    TempFree(r);
    if (s == 0)
      first = got;
    else
      EXPECT_EQ(got, first) << "start " << s;
  }
  // Each row spans from the rounded-up left edge to the rounded-up right
  // edge of the outline (rows where an edge is nearly whole are skipped).
  for (int y = 2; y < 15; y++) {
    double lo = 1e9, hi = -1e9;
    for (int k = 0; k < 4; k++) {
      auto [ax, ay] = pts[k];
      auto [bx, by] = pts[(k + 1) % 4];
      if ((y < ay) == (y < by)) continue;
      const double x = ax + (bx - ax) * (y - ay) / (by - ay);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    auto near_whole = [](double x) { return std::abs(x - std::round(x)) < 0.01; };
    if (near_whole(lo) || near_whole(hi)) continue;
    EXPECT_EQ(first[2 + 2 * (y - 2)], static_cast<int>(std::ceil(lo))) << y;
    EXPECT_EQ(first[3 + 2 * (y - 2)], static_cast<int>(std::ceil(hi))) << y;
  }
}

TEST(GrRasterize, NoHeightAndGivenBlocks) {
  Poly flat{{0, 3.2}, {10, 3.5}, {5, 3.9}};  // every corner rounds up to row 4
  EXPECT_EQ(gr_rasterize(flat.list(), flat.n()), nullptr);

  Poly square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  std::vector<int32_t> block(22, -7);
  EXPECT_EQ(gr_rasterize(square.list(), square.n(), block.data(), 87), nullptr);
  EXPECT_EQ(block[0], -7);  // too small: nothing written
  EXPECT_EQ(gr_rasterize(square.list(), square.n(), block.data(), 88), block.data());
  EXPECT_EQ(block[1], 10);
  EXPECT_EQ(block[21], 10);
}

TEST(GrSkewRaster, SubtractsTheFloorOfSlopeTimesLine) {
  struct Case {
    fix slope;
    int top;
    std::vector<int> shifts;
  } cases[] = {
      {F(0.5), 0, {0, 0, 1, 1}},
      {F(-0.5), 0, {0, -1, -1, -2}},
      {F(1.0), 3, {3, 4, 5}},
      {F(0.25), -2, {-1, -1, 0, 0, 0}},
  };
  for (const Case &k : cases) {
    std::vector<std::pair<int, int>> spans(k.shifts.size(), {10, 20});
    std::vector<int32_t> r = make_raster(k.top, spans);
    gr_skew_raster(r.data(), k.slope);
    for (size_t i = 0; i < k.shifts.size(); i++) {
      EXPECT_EQ(r[2 + 2 * i], 10 - k.shifts[i]) << k.slope << " line " << i;
      EXPECT_EQ(r[3 + 2 * i], 20 - k.shifts[i]) << k.slope << " line " << i;
    }
  }
}

TEST(GrFlipRaster, TransposesIntoRunLists) {
  struct Case {
    const char *name;
    int top;
    std::vector<std::pair<int, int>> spans;
    int c_min, c_end;
    std::vector<std::vector<std::pair<int, int>>> runs;  // per chunk line
  } cases[] = {
      {"overlapping", 0, {{0, 2}, {0, 3}, {1, 3}}, 0, 3, {{{0, 2}}, {{0, 3}}, {{1, 3}}}},
      {"jump apart", 0, {{0, 2}, {5, 7}, {0, 2}}, 0, 7,
       {{{0, 1}, {2, 3}}, {{0, 1}, {2, 3}}, {}, {}, {}, {{1, 2}}, {{1, 2}}}},
      {"empty line between", 4, {{1, 3}, {3, 1}, {2, 3}}, 1, 3, {{{4, 5}}, {{4, 5}, {6, 7}}}},
  };
  for (const Case &k : cases) {
    std::vector<int32_t> r = make_raster(k.top, k.spans);
    int32_t *rp = r.data();
    int32_t *chunk = gr_flip_raster(&rp);
    ASSERT_NE(chunk, nullptr) << k.name;
    EXPECT_EQ(rp, nullptr) << k.name;
    EXPECT_EQ(gr_chunk_min(chunk), k.c_min) << k.name;
    EXPECT_EQ(gr_chunk_end(chunk), k.c_end) << k.name;
    EXPECT_EQ(gr_chunk_header(chunk), chunk + 2 * (k.c_end - k.c_min) + 1) << k.name;
    for (int c = k.c_min; c < k.c_end; c++)
      EXPECT_EQ(runs_of(chunk, c), k.runs[c - k.c_min]) << k.name << " chunk line " << c;
    TempFree(chunk);
  }
}

TEST(GrFlipRaster, HeaderCapacity) {
  // 4094 chunk lines fill the header area exactly, 4095 do not fit.
  std::vector<int32_t> r = make_raster(0, {{0, 4095}});
  int32_t *rp = r.data();
  EXPECT_EQ(gr_flip_raster(&rp), nullptr);
  EXPECT_EQ(rp, r.data());
  // 4094 lines: the header fits, the line's 4094 runs do not, so not even
  // the first line goes in and the raster stays as it was.
  r = make_raster(0, {{0, 4094}});
  rp = r.data();
  EXPECT_EQ(gr_flip_raster(&rp), nullptr);
  EXPECT_EQ(rp, r.data());
  EXPECT_EQ(r, make_raster(0, {{0, 4094}}));
  // One line of C runs needs 5C + 4 words: 1637 fit, 1638 do not.
  r = make_raster(0, {{0, 1637}});
  rp = r.data();
  int32_t *chunk = gr_flip_raster(&rp);
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(rp, nullptr);
  TempFree(chunk);
  r = make_raster(0, {{0, 1638}});
  rp = r.data();
  EXPECT_EQ(gr_flip_raster(&rp), nullptr);
}

TEST(GrFlipRaster, ManyChunksCoverTheRasterOnce) {
  // Spans that jump about open many runs per line, so the raster takes
  // several chunks; each line lands in one chunk, the chunks' runs give
  // back the raster, and a chunk ends exactly when the next line's runs
  // would not fit in its 8192 words.
  const int top = -5, lines = 300;
  std::vector<std::pair<int, int>> spans;
  uint32_t seed = 12345;
  for (int i = 0; i < lines; i++) {
    seed = seed * 1103515245u + 12345u;
    int a = static_cast<int>((seed >> 8) % 900);
    int len = static_cast<int>((seed >> 20) % 200);
    // Every third line drifts a little from the one before, as a skewed
    // polygon's lines do: a few columns enter and leave at each side.
    if (i % 3 == 2 && spans.back().first <= spans.back().second) {
      a = spans.back().first + static_cast<int>((seed >> 4) % 7) - 3;
      len = spans.back().second - spans.back().first + static_cast<int>((seed >> 12) % 7) - 3;
    }
    spans.push_back(i % 7 == 3 ? std::pair{a + len, a} : std::pair{a, a + len});
  }
  std::vector<int32_t> r = make_raster(top, spans);
  std::vector<int32_t> original = r;
  int32_t *rp = r.data();
  std::set<std::pair<int, int>> covered;  // (raster line, x)
  int next_line = top, chunks = 0;
  while (rp) {
    const int first = rp[0];
    ASSERT_EQ(first, next_line);
    // Expected last line of this chunk from the layout's sizes.
    int c_min = INT32_MAX, c_end = INT32_MIN;
    for (int i = first; i < top + lines; i++) {
      auto [a, b] = spans[i - top];
      if (b < a) b = a;
      c_min = std::min(c_min, a);
      c_end = std::max(c_end, b);
    }
    int words = 2 * (c_end - c_min) + 4, q0 = 0, q1 = 0, stop = first;
    for (; stop < top + lines; stop++) {
      auto [a, b] = spans[stop - top];
      if (b < a) b = a;
      int opens = 0;
      for (int c = a; c < b; c++) opens += !(c >= q0 && c < q1);
      if (words + 3 * opens > GRD_CHUNK_WORDS) break;
      words += 3 * opens;
      q0 = a;
      q1 = b;
    }
    int32_t *chunk = gr_flip_raster(&rp);
    ASSERT_NE(chunk, nullptr);
    chunks++;
    EXPECT_EQ(gr_chunk_min(chunk), c_min);
    EXPECT_EQ(gr_chunk_end(chunk), c_end);
    for (int c = c_min; c < c_end; c++) {
      int prev_end = INT32_MIN;
      for (auto [s, e] : runs_of(chunk, c)) {
        // Runs are whole: two runs of a column never touch.
        EXPECT_LT(prev_end, s) << "chunk line " << c;
        prev_end = e;
        EXPECT_LT(s, e);
        EXPECT_GE(s, first);
        EXPECT_LE(e, stop);
        for (int i = s; i < e; i++) EXPECT_TRUE(covered.insert({i, c}).second);
      }
    }
    next_line = stop;
    TempFree(chunk);
    if (stop == top + lines) {
      EXPECT_EQ(rp, nullptr);
    }
  }
  EXPECT_EQ(next_line, top + lines);
  EXPECT_GT(chunks, 2);
  std::set<std::pair<int, int>> want;
  for (int i = 0; i < lines; i++)
    for (int c = spans[i].first; c < spans[i].second; c++) want.insert({top + i, c});
  EXPECT_EQ(covered, want);
}

TEST(GrRasterPoly, FillsCoverageInsideTheCanvasOnly) {
  // The canvas sits in a larger block whose border must stay untouched.
  constexpr int W = 20, H = 12, PAD = 64;
  std::vector<uint8_t> mem(W * H + 2 * PAD, 0xEE);
  grs_canvas c;
  gr_init_canvas(&c, mem.data() + PAD, BMT_FLAT8, W, H);
  gr_set_canvas(&c);
  std::fill(mem.begin() + PAD, mem.end() - PAD, 0);
  Poly tri{{2, 1}, {9, 1}, {2, 8}};
  raster_poly(5, tri.n(), tri.list());
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const bool in = y >= 1 && y < 8 && x >= 2 && x < 9 - (y - 1);
      EXPECT_EQ(mem[PAD + y * W + x], in ? 5 : 0) << x << "," << y;
    }
  Poly big{{-30, -30}, {50, -30}, {50, 40}, {-30, 40}};
  raster_poly(9, big.n(), big.list());
  for (int i = 0; i < PAD; i++) {
    EXPECT_EQ(mem[i], 0xEE);
    EXPECT_EQ(mem[PAD + W * H + i], 0xEE);
  }
  EXPECT_EQ(std::count(mem.begin() + PAD, mem.end() - PAD, 9), W * H);
  grd_canvas = nullptr;
}

// The sun: a 4 x 4 bitmap with a zero corner, scaled to 8 x 8 at (6, 3).
class GrSunScale : public ::testing::Test {
 protected:
  static constexpr int W = 24, H = 16;
  void SetUp() override {
    mem.assign(W * H, 50);
    gr_init_canvas(&c, mem.data(), BMT_FLAT8, W, H);
    gr_set_canvas(&c);
    for (int k = 0; k < 16; k++) sun[k] = static_cast<uint8_t>(k == 0 ? 0 : 100 + k);
    gr_init_bitmap(&bm, sun, BMT_FLAT8, BMF_TRANS, 4, 4);
    old_list_ = grd_tluc8_list;
    grd_tluc8_list = list.data();
  }
  void TearDown() override {
    grd_tluc8_list = old_list_;
    grd_canvas = nullptr;
  }
  uint8_t px(int x, int y) const { return mem[y * W + x]; }
  // Texel under canvas pixel (x, y) of the 8 x 8 rectangle at (6, 3).
  uint8_t texel(int x, int y) const { return sun[((y - 3) / 2) * 4 + (x - 6) / 2]; }

  std::vector<uint8_t> mem;
  grs_canvas c;
  uint8_t sun[16];
  grs_bitmap bm;
  std::vector<uint8_t *> list = std::vector<uint8_t *>(256, nullptr);

 private:
  uint8_t **old_list_ = nullptr;
};

TEST_F(GrSunScale, DrawnBehindTranslucentColoursThenMeasured) {
  // Canvas colour 60 is translucent: a texel over it becomes table[texel].
  std::array<uint8_t, 256> table;
  for (int k = 0; k < 256; k++) table[k] = static_cast<uint8_t>(k / 2);
  list[60] = table.data();
  mem[5 * W + 9] = 60;
  EXPECT_EQ(gr_inv_tluc8_scale_bitmap(&bm, 6, 3, 8, 8), 0);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const bool in = x >= 6 && x < 14 && y >= 3 && y < 11;
      int want = 50;
      if (in && texel(x, y)) want = (x == 9 && y == 5) ? texel(x, y) / 2 : texel(x, y);
      EXPECT_EQ(px(x, y), want) << x << "," << y;
    }
  // All but the one translucent pixel still shows the sun: 59 of 60.
  EXPECT_EQ(gr_scale_check_occlusion(&bm, 6, 3, 8, 8), fix_div(59, 60));
  mem[5 * W + 9] = texel(9, 5);
  EXPECT_EQ(gr_scale_check_occlusion(&bm, 6, 3, 8, 8), 0x10000);
  // Half of the non-zero texels overdrawn in another colour.
  int covered = 0;
  for (int y = 3; y < 11; y++)
    for (int x = 6; x < 14; x++)
      if (texel(x, y) && covered < 30) {
        mem[y * W + x] = 1;
        covered++;
      }
  EXPECT_EQ(gr_scale_check_occlusion(&bm, 6, 3, 8, 8), 0x8000);
}

TEST_F(GrSunScale, ClippedAndEmpty) {
  struct Case {
    short x, y;
    int code;
  } cases[] = {{-4, 3, 1}, {6, -4, 2}, {20, 3, 4}, {6, 12, 8}, {30, 3, 0x10}, {6, -9, 0x10}};
  for (const Case &k : cases) {
    std::fill(mem.begin(), mem.end(), 50);
    EXPECT_EQ(gr_inv_tluc8_scale_bitmap(&bm, k.x, k.y, 8, 8), k.code) << k.x << "," << k.y;
    int drawn = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        const bool in = x >= k.x && x < k.x + 8 && y >= k.y && y < k.y + 8;
        const int tx = (x - k.x) / 2, ty = (y - k.y) / 2;
        const int want = in && sun[ty * 4 + tx] ? sun[ty * 4 + tx] : 50;
        EXPECT_EQ(px(x, y), want) << k.x << "," << k.y << " at " << x << "," << y;
        drawn += px(x, y) != 50;
      }
    if (k.code == 0x10) {
      EXPECT_EQ(drawn, 0);
      EXPECT_EQ(gr_scale_check_occlusion(&bm, k.x, k.y, 8, 8), 0);
    } else {
      EXPECT_EQ(gr_scale_check_occlusion(&bm, k.x, k.y, 8, 8), 0x10000);
    }
  }
  // A bitmap of zero texels only has nothing to measure.
  uint8_t none[16] = {};
  grs_bitmap empty;
  gr_init_bitmap(&empty, none, BMT_FLAT8, BMF_TRANS, 4, 4);
  EXPECT_EQ(gr_scale_check_occlusion(&empty, 6, 3, 8, 8), 0x7FFFFFFF);
}

}  // namespace
