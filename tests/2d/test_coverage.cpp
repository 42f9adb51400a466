// Random convex polygons through every fill and opaque mapper: the pixels
// written are exactly those of the coverage rule (top and left inclusive,
// bottom and right exclusive), halves of a split polygon neither overlap
// nor leave a gap, also when each half is drawn another way, and nothing
// lands outside the canvas or the clip.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "mapfix.h"
#include "poly.h"

namespace {

struct pt {
  double x, y;
};

// Ceiling of the polygon's x on scanline y at both ends, or false when the
// scanline misses it.  Exact in doubles for vertices on a 1/16 grid.
bool span_at(const std::vector<pt> &p, int y, double *xl, double *xr) {
  bool hit = false;
  for (size_t k = 0; k < p.size(); k++) {
    const pt a = p[k], b = p[(k + 1) % p.size()];
    if (a.y == b.y) continue;
    const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
    if (y < lo || y > hi) continue;
    const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (!hit) *xl = *xr = x;
    *xl = std::min(*xl, x);
    *xr = std::max(*xr, x);
    hit = true;
  }
  return hit;
}

std::vector<bool> coverage(const std::vector<pt> &p, int w, int h) {
  std::vector<bool> out(static_cast<size_t>(w) * h, false);
  double ymin = p[0].y, ymax = p[0].y;
  for (const pt &q : p) {
    ymin = std::min(ymin, q.y);
    ymax = std::max(ymax, q.y);
  }
  for (int y = static_cast<int>(std::ceil(ymin)); y < std::ceil(ymax); y++) {
    double xl, xr;
    if (!span_at(p, y, &xl, &xr)) continue;
    for (int x = static_cast<int>(std::ceil(xl)); x < std::ceil(xr); x++)
      out[static_cast<size_t>(y) * w + x] = true;
  }
  return out;
}

// An edge whose x on some scanline lies within a few stepping errors of a
// whole number: the fixed-point walk may round it either way.
bool near_miss(pt a, pt b) {
  if (a.y > b.y) std::swap(a, b);
  for (int y = static_cast<int>(std::ceil(a.y)); y <= b.y; y++) {
    const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (std::fabs(x - std::round(x)) < 0.004) return true;
  }
  return false;
}

class Coverage : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    // Nothing drawn may come out as the background colour.
    for (int r = 0; r < GRD_LTAB_ROWS; r++)
      for (int c = 0; c < 256; c++) ltab[r * 256 + c] = static_cast<uint8_t>(1 + (r + c) % 200);
    for (int k = 0; k < 256; k++) {
      clut[k] = static_cast<uint8_t>(1 + k % 200);
      tluc[k] = static_cast<uint8_t>(k ^ 1);
    }
    tlist.assign(256, nullptr);
    tlist[9] = tluc.data();
    grd_tluc8_list = tlist.data();
    gr_set_clut_lit_tol(0);
  }
  void TearDown() override {
    gr_set_clut_lit_tol(2 * 65536);
    MapTest::TearDown();
  }

  // A random convex polygon inside the canvas, clockwise on the screen,
  // whose edges and fan diagonals avoid near misses.
  std::vector<pt> random_polygon(std::mt19937 &rng, double margin) {
    std::uniform_real_distribution<double> ux(-margin, W + margin), uy(-margin, H + margin),
        ur(2, 30), ua(0, 2 * M_PI);
    std::uniform_int_distribution<int> un(3, 8);
    for (;;) {
      const double cx = ux(rng), cy = uy(rng), rx = ur(rng), ry = ur(rng);
      const int n = un(rng);
      std::vector<double> ang(n);
      for (double &a : ang) a = ua(rng);
      std::sort(ang.begin(), ang.end());
      std::vector<pt> p;
      for (double a : ang) {
        pt q{std::round((cx + rx * std::cos(a)) * 16) / 16, std::round((cy + ry * std::sin(a)) * 16) / 16};
        if (margin == 0) {
          q.x = std::clamp(q.x, 0.0, double(W));
          q.y = std::clamp(q.y, 0.0, double(H));
        }
        p.push_back(q);
      }
      if (ok(p)) return p;
    }
  }
  static bool ok(const std::vector<pt> &p) {
    const size_t n = p.size();
    for (size_t k = 0; k < n; k++) {
      const pt a = p[k], b = p[(k + 1) % n], c = p[(k + 2) % n];
      if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) <= 0) return false;
      if (near_miss(a, b)) return false;
    }
    for (size_t k = 2; k + 1 < n; k++)
      if (near_miss(p[0], p[k])) return false;
    return true;
  }

  // A convex polygon p on the 1/16 grid, clockwise, without near misses on
  // its outline, and its two halves a and b either side of a chord through
  // a whole pixel position.
  void split_through_a_sample_point(std::mt19937 &rng, std::vector<pt> &p, std::vector<pt> &a,
                                    std::vector<pt> &b) {
    std::uniform_int_distribution<int> cx(8, W - 8), cy(8, H - 8), step(-24, 24), run(3, 12),
        side(0, 16 * W), down(0, 16 * H), more(1, 2);
    for (;;) {
      const pt c{double(cx(rng)), double(cy(rng))};
      const pt d{step(rng) / 16.0, step(rng) / 16.0};
      if (d.x == 0 || d.y == 0) continue;
      const int s = run(rng), t = run(rng);
      const pt e0{c.x - s * d.x, c.y - s * d.y}, e1{c.x + t * d.x, c.y + t * d.y};
      const auto inside = [](const pt &q) { return q.x >= 0 && q.x <= W && q.y >= 0 && q.y <= H; };
      if (!inside(e0) || !inside(e1)) continue;
      p = {e0, e1};
      const int extra = 2 * more(rng);
      for (int k = 0; k < extra; k++) p.push_back({side(rng) / 16.0, down(rng) / 16.0});
      pt m{0, 0};
      for (const pt &q : p) m = {m.x + q.x / p.size(), m.y + q.y / p.size()};
      std::sort(p.begin(), p.end(), [&](const pt &u, const pt &v) {
        return std::atan2(u.y - m.y, u.x - m.x) < std::atan2(v.y - m.y, v.x - m.x);
      });
      const size_t n = p.size();
      size_t i0 = n, i1 = n;
      bool fine = true;
      for (size_t k = 0; k < n; k++) {
        const pt u = p[k], v = p[(k + 1) % n], w = p[(k + 2) % n];
        if ((v.x - u.x) * (w.y - v.y) - (v.y - u.y) * (w.x - v.x) <= 0 || near_miss(u, v)) fine = false;
        if (u.x == e0.x && u.y == e0.y) i0 = k;
        if (u.x == e1.x && u.y == e1.y) i1 = k;
      }
      if (!fine || i0 == n || i1 == n || (i0 + 1) % n == i1 || (i1 + 1) % n == i0) continue;
      a.clear();
      b.clear();
      for (size_t k = i0;; k = (k + 1) % n) {
        a.push_back(p[k]);
        if (k == i1) break;
      }
      for (size_t k = i1;; k = (k + 1) % n) {
        b.push_back(p[k]);
        if (k == i0) break;
      }
      return;
    }
  }

  void draw(const std::function<void(grs_poly_vertex **, int)> &how, const std::vector<pt> &p) {
    std::vector<grs_poly_vertex> v;
    std::uniform_real_distribution<double> uv(-40, 40), ui(0, 60);
    for (const pt &q : p) v.push_back(vtx(q.x, q.y, uv(tex_rng), uv(tex_rng), ui(tex_rng)));
    vlist l(v);
    how(l.list(), l.n());
  }

  texture tex{32, 32, [](int u, int v) { return 1 + (u * 7 + v * 13) % 100; }};
  std::mt19937 tex_rng{7};
  std::vector<uint8_t> clut = std::vector<uint8_t>(256), tluc = std::vector<uint8_t>(256);
  std::vector<uint8_t *> tlist;
};

struct way {
  const char *name;
  bool dither;
  std::function<void(grs_bitmap *, uint8_t *, grs_poly_vertex **, int)> fn;
};

// The perspective mapper with a depth that grows down the screen (its
// constant-depth lines rows, tilted a quarter) or across it (columns).
// Small polygons go to its linear fan.
void perspective(grs_bitmap *b, grs_poly_vertex **v, int n, bool rows) {
  for (int k = 0; k < n; k++) {
    const double x = v[k]->x / 65536.0, y = v[k]->y / 65536.0;
    v[k]->w = fx(1 + (rows ? y + x / 4 : x + y / 4) / 48);
  }
  temp_per_umap(b, n, v);
}

std::vector<way> ways() {
  return {
      {"flat", false, [](grs_bitmap *, uint8_t *, grs_poly_vertex **v, int n) { temp_upoly(3, n, v); }},
      {"shaded", false, [](grs_bitmap *, uint8_t *, grs_poly_vertex **v, int n) { temp_uspoly(3, n, v); }},
      {"dithered shaded", true,
       [](grs_bitmap *, uint8_t *, grs_poly_vertex **v, int n) { temp_uspoly(3, n, v); }},
      {"translucent", false, [](grs_bitmap *, uint8_t *, grs_poly_vertex **v, int n) { temp_utpoly(9, n, v); }},
      {"linear", false, [](grs_bitmap *b, uint8_t *, grs_poly_vertex **v, int n) { temp_lin_umap(b, n, v); }},
      {"clut linear", false,
       [](grs_bitmap *b, uint8_t *c, grs_poly_vertex **v, int n) { temp_clut_lin_umap(b, n, v, c); }},
      {"lit linear", false, [](grs_bitmap *b, uint8_t *, grs_poly_vertex **v, int n) { temp_lit_lin_umap(b, n, v); }},
      {"dithered lit linear", true,
       [](grs_bitmap *b, uint8_t *, grs_poly_vertex **v, int n) { temp_lit_lin_umap(b, n, v); }},
      {"perspective rows", false, [](grs_bitmap *b, uint8_t *, grs_poly_vertex **v, int n) { perspective(b, v, n, true); }},
      {"perspective columns", false,
       [](grs_bitmap *b, uint8_t *, grs_poly_vertex **v, int n) { perspective(b, v, n, false); }},
  };
}

TEST_F(Coverage, ExactlyTheRuleAndSharedEdgesMeet) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 150; trial++) {
    const std::vector<pt> p = random_polygon(rng, 0);
    const std::vector<bool> want = coverage(p, W, H);
    // Split along a chord into two convex halves, when it has a chord.
    const size_t n = p.size();
    std::vector<pt> a, b;
    size_t j = n / 2 + 1;
    if (n >= 4) {
      for (size_t k = 0; k <= j; k++) a.push_back(p[k]);
      for (size_t k = j; k <= n; k++) b.push_back(p[k % n]);
      if (near_miss(p[0], p[j])) a.clear();
    }
    for (const way &w : ways()) {
      if (w.dither) gr_enable_dither();
      const auto run = [&](const std::vector<pt> &q) {
        draw([&](grs_poly_vertex **v, int m) { w.fn(&tex.bm, clut.data(), v, m); }, q);
      };
      clear();
      run(p);
      ASSERT_EQ(drawn(), want) << w.name << " trial " << trial;
      if (!a.empty()) {
        clear();
        run(a);
        const std::vector<bool> da = drawn();
        clear();
        run(b);
        const std::vector<bool> db = drawn();
        for (size_t k = 0; k < want.size(); k++) {
          ASSERT_FALSE(da[k] && db[k]) << w.name << " overlap, trial " << trial;
          ASSERT_EQ(da[k] || db[k], want[k]) << w.name << " gap, trial " << trial;
        }
      }
      gr_disable_dither();
    }
    ASSERT_TRUE(frame_intact());
  }
}

TEST_F(Coverage, HalvesDrawnDifferentWaysMeet) {
  // Neighbours drawn by different routines (a linear facet beside a
  // perspective one, a flat one beside a mapped one) round their shared
  // edge alike: no pixel of it is left to neither or drawn by both. The
  // shared edge runs through a pixel's sample point, where any difference
  // in rounding shows.
  std::mt19937 rng(4242);
  const std::vector<way> all = ways();
  for (int trial = 0; trial < 60; trial++) {
    std::vector<pt> p, a, b;
    split_through_a_sample_point(rng, p, a, b);
    const std::vector<bool> want = coverage(p, W, H);
    const auto run = [&](const way &w, const std::vector<pt> &q) {
      clear();
      if (w.dither) gr_enable_dither();
      draw([&](grs_poly_vertex **v, int m) { w.fn(&tex.bm, clut.data(), v, m); }, q);
      gr_disable_dither();
      return drawn();
    };
    for (const way &wa : all)
      for (const way &wb : all) {
        if (&wa == &wb) continue;
        const std::vector<bool> da = run(wa, a), db = run(wb, b);
        for (size_t k = 0; k < want.size(); k++) {
          ASSERT_FALSE(da[k] && db[k]) << wa.name << " / " << wb.name << " overlap at " << k % W << ","
                                       << k / W << ", trial " << trial;
          ASSERT_EQ(da[k] || db[k], want[k]) << wa.name << " / " << wb.name << " gap at " << k % W << ","
                                             << k / W << ", trial " << trial;
        }
      }
  }
}

TEST_F(Coverage, ClippedEntriesStayInsideTheClip) {
  std::mt19937 rng(999);
  gr_set_cliprect(5, 4, 50, 40);
  const std::vector<std::function<void(grs_poly_vertex **, int)>> entries = {
      [](grs_poly_vertex **v, int n) { temp_poly(3, n, v); },
      [](grs_poly_vertex **v, int n) { temp_spoly(3, n, v); },
      [](grs_poly_vertex **v, int n) { temp_tpoly(9, n, v); },
      [this](grs_poly_vertex **v, int n) { temp_lin_map(&tex.bm, n, v); },
      [this](grs_poly_vertex **v, int n) { temp_clut_lin_map(&tex.bm, n, v, clut.data()); },
      [this](grs_poly_vertex **v, int n) { temp_lit_lin_map(&tex.bm, n, v); },
  };
  for (int trial = 0; trial < 100; trial++) {
    const std::vector<pt> p = random_polygon(rng, 30);
    for (const auto &e : entries) {
      clear();
      draw(e, p);
      for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
          if (x < 5 || x >= 50 || y < 4 || y >= 40) {
            ASSERT_EQ(px(x, y), BG) << trial;
          }
    }
  }
  EXPECT_TRUE(frame_intact());
}

}  // namespace
