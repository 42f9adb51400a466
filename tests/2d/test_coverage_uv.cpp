// Random convex polygons through the transparent, translucent and tluc8
// linear mappers: with no texel 0 in reach they write exactly the pixels of
// the coverage rule (top and left inclusive, bottom and right exclusive),
// whatever u and v do, and nothing outside the canvas.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "uvmapfix.h"

namespace {

struct pt {
  double x, y;
};

// The rule in doubles, exact for vertices on a 1/16 grid.
std::vector<bool> rule(const std::vector<pt> &p, int w, int h) {
  std::vector<bool> out(static_cast<size_t>(w) * h, false);
  double top = p[0].y, bot = p[0].y;
  for (const pt &q : p) top = std::min(top, q.y), bot = std::max(bot, q.y);
  for (int y = static_cast<int>(std::ceil(top)); y < std::ceil(bot); y++) {
    double lo = 1e9, hi = -1e9;
    for (size_t k = 0; k < p.size(); k++) {
      const pt a = p[k], b = p[(k + 1) % p.size()];
      if (a.y == b.y || y < std::min(a.y, b.y) || y > std::max(a.y, b.y)) continue;
      const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    for (int x = static_cast<int>(std::ceil(lo)); x < std::ceil(hi); x++)
      out[static_cast<size_t>(y) * w + x] = true;
  }
  return out;
}

// An edge passing within the fixed-point steps' error of a pixel corner
// may round either way; such polygons are not drawn.
bool close_call(pt a, pt b) {
  if (a.y > b.y) std::swap(a, b);
  for (int y = static_cast<int>(std::ceil(a.y)); y <= b.y; y++) {
    const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (std::fabs(x - std::round(x)) < 0.004) return true;
  }
  return false;
}

class UvCoverage : public UvMapTest {
 protected:
  void SetUp() override {
    UvMapTest::SetUp();
    for (int r = 0; r < GRD_LTAB_ROWS; r++)
      for (int c = 0; c < 256; c++) ltab[r * 256 + c] = static_cast<uint8_t>(1 + (r + c) % 200);
    for (int k = 0; k < 256; k++) {
      clut[k] = static_cast<uint8_t>(1 + k % 200);
      table[k] = static_cast<uint8_t>(k ^ 1);
    }
    tluc(9, table);
    gr_set_clut_lit_tol(0);  // no shortcut through one light row
  }
  void TearDown() override {
    gr_set_clut_lit_tol(2 * 65536);
    UvMapTest::TearDown();
  }

  std::vector<pt> polygon(std::mt19937 &rng) {
    std::uniform_real_distribution<double> cx(0, W), cy(0, H), r(2, 30), ang(0, 2 * M_PI);
    std::uniform_int_distribution<int> count(3, 7);
    for (;;) {
      const double x0 = cx(rng), y0 = cy(rng), rx = r(rng), ry = r(rng);
      std::vector<double> a(static_cast<size_t>(count(rng)));
      for (double &t : a) t = ang(rng);
      std::sort(a.begin(), a.end());
      std::vector<pt> p;
      for (double t : a)
        p.push_back({std::clamp(std::round((x0 + rx * std::cos(t)) * 16) / 16, 0.0, double(W)),
                     std::clamp(std::round((y0 + ry * std::sin(t)) * 16) / 16, 0.0, double(H))});
      bool good = true;
      for (size_t k = 0; k < p.size() && good; k++) {
        const pt a0 = p[k], b = p[(k + 1) % p.size()], c = p[(k + 2) % p.size()];
        good = (b.x - a0.x) * (c.y - b.y) - (b.y - a0.y) * (c.x - b.x) > 0 && !close_call(a0, b);
      }
      if (good) return p;
    }
  }

  // u and v run well past the texture, so the walks wrap and clamp.
  vlist vertices(const std::vector<pt> &p) {
    std::uniform_real_distribution<double> uv(-40, 40), li(0, 60);
    std::vector<grs_poly_vertex> v;
    for (const pt &q : p) v.push_back(vtx(q.x, q.y, uv(rng_uv), uv(rng_uv), li(rng_uv)));
    return vlist(v);
  }

  // No texel 0: every covered pixel is written.
  texture p2{32, 32, [](int u, int v) { return 1 + (u * 7 + v * 13) % 100; }};
  texture np2{24, 20, [](int u, int v) { return 1 + (u * 5 + v * 11) % 100; }};
  std::mt19937 rng_uv{3};
  uint8_t clut[256], table[256];
};

struct way {
  const char *name;
  std::function<void(vlist &)> draw;
};

TEST_F(UvCoverage, ExactlyTheRule) {
  const auto with = [](texture &t, int type, bool trans) -> grs_bitmap * {
    return &as(t, type, trans).bm;
  };
  const std::vector<way> ways = {
      {"transparent linear",
       [&](vlist &l) { temp_lin_umap(with(p2, BMT_FLAT8, true), l.n(), l.list()); }},
      {"transparent lit linear",
       [&](vlist &l) {
         temp_lit_lin_umap(with(p2, BMT_FLAT8, true), l.n(), l.list());
       }},
      {"transparent clut linear, any size",
       [&](vlist &l) {
         temp_clut_lin_umap(with(np2, BMT_FLAT8, true), l.n(), l.list(), clut);
       }},
      {"solid",
       [&](vlist &l) {
         gr_set_fill_type(FILL_SOLID);
         gr_set_fill_parm(static_cast<intptr_t>(3));
         temp_lin_umap(with(p2, BMT_FLAT8, true), l.n(), l.list());
         gr_set_fill_type(FILL_NORM);
       }},
      {"solid, any size",
       [&](vlist &l) {
         gr_set_fill_type(FILL_SOLID);
         gr_set_fill_parm(static_cast<intptr_t>(3));
         map(with(np2, BMT_FLAT8, true), GRC_LIN, l);
         gr_set_fill_type(FILL_NORM);
       }},
      {"translucent tluc8",
       [&](vlist &l) { temp_lin_umap(with(p2, BMT_TLUC8, true), l.n(), l.list()); }},
      {"tluc8 general loop",
       [&](vlist &l) { temp_lin_umap(with(p2, BMT_TLUC8, false), l.n(), l.list()); }},
      {"tluc8 general loop, row table and clut",
       [&](vlist &l) {
         temp_clut_lin_umap(with(np2, BMT_TLUC8, true), l.n(), l.list(), clut);
       }},
  };
  std::mt19937 rng(2024);
  for (int trial = 0; trial < 150; trial++) {
    const std::vector<pt> p = polygon(rng);
    const std::vector<bool> want = rule(p, W, H);
    for (const way &w : ways) {
      clear();
      vlist l = vertices(p);
      w.draw(l);
      ASSERT_EQ(drawn(), want) << w.name << ", trial " << trial;
    }
    ASSERT_TRUE(frame_intact()) << trial;
  }
}

}  // namespace
