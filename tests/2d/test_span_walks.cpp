// The span loops against straightforward loops written from their rules,
// over random runs: every member, both scans, every kind of slope, short
// and long runs, and steps big enough to leave the loops' fast form.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "2d.h"
#include "lin_opaque.h"
#include "persp.h"
#include "tmap.h"

namespace {

// The seeds below are fixed, so a failing trial number stands for the same run each time. next()
// hands out the high half of the 64-bit state because the low bits of such a generator repeat with
// short periods. in() includes both ends, so hi - lo + 1 has to fit an int.
struct rng {
  uint64_t s;
  uint32_t next() {
    s = s * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(s >> 32);
  }
  int32_t in(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(next() % (hi - lo + 1)); }
  // A step: mostly under a few texels a pixel, now and then huge.
  fix step() {
    // One draw in eight is an arbitrary 32-bit value and one in eight is forced to zero; the other
    // six stay within 4.0 either way in 16.16.
    switch (next() % 8) {
      case 0: return static_cast<fix>(next());
      case 1: return 0;
      default: return in(-4 << 16, 4 << 16);
    }
  }
};

// Rounds toward minus infinity, where a division would round toward zero: -1 gives -1, not 0.
inline int64_t floor16(int64_t x) { return x >> 16; }

class SpanWalks : public ::testing::Test {
 protected:
  static constexpr int W = 200, H = 150, PAD = 4096;
  void SetUp() override {
    saved_screen_ = grd_screen;
    // The PAD bytes on both sides belong to no canvas row. The tests compare the whole buffer, so
    // a pixel written just outside the canvas fails them too.
    mem.assign(W * H + 2 * PAD, 0);
    gr_init_canvas(&canvas, mem.data() + PAD, BMT_FLAT8, W, H);
    gr_set_canvas(&canvas);
    ltab.resize(GRD_LTAB_ROWS * 256);
    // The k / 256 term keeps the light rows apart: 256 * 7 is 0 modulo 256, so without it the rows
    // would all be equal and a wrong row would go unnoticed.
    for (size_t k = 0; k < ltab.size(); k++) ltab[k] = static_cast<uint8_t>(k * 7 + k / 256);
    for (int k = 0; k < 256; k++) clut[k] = static_cast<uint8_t>(k * 13 + 1);
    std::memset(static_cast<void *>(&screen), 0, sizeof screen);
    screen.ltab = ltab.data();
    grd_screen = &screen;
    inverse_table[0] = 0x7FFFFFFF;
    // Truncated 16.16 reciprocals, so 1/3 is 21845. The true-linear rule takes its level step from
    // this table, rounding included.
    for (int k = 1; k < 1024; k++) inverse_table[k] = 65536 / k;
  }
  void TearDown() override {
    gr_set_fill_type(FILL_NORM);
    // The screen installed by SetUp is a member of this fixture and goes away with it, so the
    // global must not keep pointing there.
    grd_screen = saved_screen_;
    grd_canvas = nullptr;
  }
  // A texture of 2^wlog x 2^hlog texels with some zeros.
  void make_texture(rng &r, int wlog, int hlog) {
    tex.resize(size_t{1} << (wlog + hlog));
    for (auto &t : tex) t = static_cast<uint8_t>(r.next() % 5 == 0 ? 0 : r.next());
    gr_init_bitmap(&bm, tex.data(), BMT_FLAT8, 0, static_cast<short>(1 << wlog),
                   static_cast<short>(1 << hlog));
  }
  uint8_t texel(int64_t u, int64_t v) const {
    // The mask covers the whole texture, not one row, so u running off a row carries into the
    // next: with 8 texels a row, u = 9 and v = 0 read texel 1 of row 1. Negative indices wrap
    // round from the end.
    const int64_t mask = static_cast<int64_t>(tex.size()) - 1;
    return tex[static_cast<size_t>((floor16(u) + (floor16(v) << bm.wlog)) & mask)];
  }

  std::vector<uint8_t> mem, ltab, tex;
  uint8_t clut[256];
  grs_canvas canvas;
  grs_screen screen;
  grs_bitmap bm;

 private:
  grs_screen *saved_screen_ = nullptr;
};

// The order is that of the inits table below, which is indexed by these values.
enum member { OPAQUE, TRANS, CLUT, TRANS_CLUT, LIT, DITHER };

TEST_F(SpanWalks, PerspectiveMembersAgainstTheRule) {
  struct init_pair {
    grt_per_init rows, columns;
  };
  const init_pair inits[] = {
      {gri_opaque_per_umap_hscan_init, gri_opaque_per_umap_vscan_init},
      {gri_trans_per_umap_hscan_init, gri_trans_per_umap_vscan_init},
      {gri_opaque_clut_per_umap_hscan_init, gri_opaque_clut_per_umap_vscan_init},
      {gri_trans_clut_per_umap_hscan_init, gri_trans_clut_per_umap_vscan_init},
      {gri_opaque_lit_per_umap_hscan_init, gri_opaque_lit_per_umap_vscan_init},
      {gri_opaque_dither_per_umap_hscan_init, gri_opaque_dither_per_umap_vscan_init},
  };
  rng r{7};
  for (int trial = 0; trial < 3000; trial++) {
    const member m = static_cast<member>(trial % 6);
    const bool columns = (trial / 6) % 2;
    make_texture(r, r.in(0, 8), r.in(0, 8));
    // Slopes of every kind: 0, fractions, exactly 1.0, and negative.
    fix slope;
    switch (r.next() % 5) {
      case 0: slope = 0; break;
      // A slope of exactly 1.0 is tried on rows; the column scans get another negative slope in
      // its place.
      case 1: slope = columns ? r.in(-65536, -1) : 0x10000; break;
      case 2: slope = r.in(-65536, -1); break;
      default: slope = r.in(1, 65535); break;
    }
    grs_per_setup ps{};
    // Slope and clut are in place before the init runs. The init in turn has to come before calc_p
    // and span are used, since ps starts zeroed and the init fills both in.
    ps.slope = slope;
    ps.clut = reinterpret_cast<intptr_t>(clut);
    (columns ? inits[m].columns : inits[m].rows)(&bm, &ps);
    ASSERT_NE(ps.span, nullptr);
    const bool lit = m == LIT || m == DITHER;
    ps.u = static_cast<fix>(r.next());
    ps.v = static_cast<fix>(r.next());
    ps.du_a = r.step();
    ps.dv_a = r.step();
    ps.du_b = r.step();
    ps.dv_b = r.step();
    ps.level = static_cast<fix>(r.next());
    ps.dlevel = r.next() % 2 ? r.in(-2 << 16, 2 << 16) : static_cast<fix>(r.next());
    // A run along the scan, kept inside the canvas whatever the slope.
    const int along_size = columns ? H : W, across_size = columns ? W : H;
    const int len = r.next() % 4 ? r.in(1, 20) : r.in(1, 60);
    const int a0 = r.in(0, along_size - len);
    // The slope is at most 1.0 either way, so a run drifts at most len pixels across. Starting
    // more than len from both sides keeps it on the canvas.
    const int c0 = r.in(len + 1, across_size - len - 2);
    ps.ypos = static_cast<fix>((static_cast<uint32_t>(c0) << 16) | (r.next() & 0xFFFF));
    ps.p = ps.calc_p(a0, c0);
    // mem is not cleared between trials, so a transparent texel must leave an earlier trial's
    // pixel standing rather than write a zero.
    std::vector<uint8_t> before(mem);
    // The span writes its end position back into ps, so the rule needs the starting values saved
    // first.
    const fix u0 = ps.u, v0 = ps.v, ypos0 = ps.ypos;
    uint32_t level0 = static_cast<uint32_t>(ps.level);
    if (m == DITHER) level0 &= 0x3FFFFF;  // the wrapper keeps 64 levels
    const int32_t run[3] = {a0, a0 + len, 0};
    ps.span(run, &ps, &bm);

    // The rule: pixel k is at along a0 + k, across floor(ypos + k slope);
    // B_k of its k steps were of kind b, each one further across.
    std::vector<uint8_t> want(before);
    const fix du_b = lit ? ps.du_a : ps.du_b, dv_b = lit ? ps.dv_a : ps.dv_b;
    // The floor of the slope: -1 for the negative ones, 0 for fractions, 1 for 1.0. A step of kind
    // a moves this far across and one of kind b moves one more.
    const int64_t whole = slope >> 16;
    int64_t u = 0, v = 0;
    // Goes one past the last pixel, without drawing there, to get the u and v the span should
    // leave behind.
    for (int k = 0; k <= len; k++) {
      const int64_t across = floor16(int64_t{ypos0} + int64_t{k} * slope);
      // With slope -0.25 and a start at c0 + 0.5, three steps reach c0 - 0.25, so across is c0 - 1
      // and b is -1 + 3 = 2: two steps stayed level and one went back.
      const int64_t b = across - c0 - int64_t{k} * whole;
      u = int64_t{u0} + (k - b) * int64_t{ps.du_a} + b * int64_t{du_b};
      v = int64_t{v0} + (k - b) * int64_t{ps.dv_a} + b * int64_t{dv_b};
      if (k == len) break;
      const int64_t x = columns ? across : a0 + k, y = columns ? a0 + k : across;
      uint8_t &d = want[PAD + static_cast<size_t>(y * W + x)];
      const uint8_t t = texel(u, v);
      const uint32_t lv = level0 + static_cast<uint32_t>(k) * static_cast<uint32_t>(ps.dlevel);
      int32_t row = static_cast<int32_t>(lv >> 16);
      // Odd pixels of the checkerboard read their level 64 rows further on.
      if (m == DITHER) row += 64 * static_cast<int32_t>((x + y) & 1);
      switch (m) {
        case OPAQUE: d = t; break;
        case TRANS: if (t) d = t; break;
        case CLUT: d = clut[t]; break;
        case TRANS_CLUT: if (t) d = clut[t]; break;
        default: d = ltab[(row & (GRD_LTAB_ROWS - 1)) * 256 + t]; break;
      }
    }
    const std::string what = "trial " + std::to_string(trial) + " member " + std::to_string(m) +
                             (columns ? " columns" : " rows") + " len " + std::to_string(len);
    ASSERT_EQ(mem, want) << what;
    const int64_t w = bm.w, h = bm.h;
    // The end position comes back wrapped through the linear texel index. In an 8 by 4 texture u =
    // 9.5 and v = 3.0 give I = 33, so u returns as 1.5 and v as 33 >> 3 = 4, which wraps to 0.0.
    // The second modulo keeps negative indices in range.
    const int64_t I = floor16(v) * w + floor16(u);
    EXPECT_EQ(ps.u, static_cast<fix>((((I % w + w) % w) << 16) | (u & 0xFFFF))) << what;
    EXPECT_EQ(ps.v, static_cast<fix>((((((I >> bm.wlog) % h) + h) % h) << 16) | (v & 0xFFFF)))
        << what;
    if (lit) {
      const uint32_t lv = level0 + static_cast<uint32_t>(len) * static_cast<uint32_t>(ps.dlevel);
      EXPECT_EQ(static_cast<uint32_t>(ps.level), lv & (m == DITHER ? 0x3FFFFFu : 0xFFFFFFu))
          << what;
    }
  }
}

// The opaque true-linear loops on one span each: u and v at the span's
// first pixel step by exact 16.16 sums; the level by a 32.32 sum from
// one step in; the dithered phase from the address and the row phase.
TEST_F(SpanWalks, TrueLinearMembersAgainstTheRule) {
  const grt_map_loop loops[] = {gri_opaque_true_lin_umap_loop, gri_opaque_clut_true_lin_umap_loop,
                                gri_opaque_lit_true_lin_umap_loop,
                                gri_opaque_dither_true_lin_umap_loop};
  rng r{11};
  for (int trial = 0; trial < 3000; trial++) {
    const int m = trial % 4;
    make_texture(r, r.in(0, 9), r.in(0, 9));
    grs_map_state ms;
    std::memset(static_cast<void *>(&ms), 0, sizeof ms);
    grs_true_lin_ctx *c = gri_map_context_init<grs_true_lin_ctx>(&ms);
    c->tex = tex.data();
    c->wlog = bm.wlog;
    c->mask = static_cast<uint32_t>(tex.size()) - 1;
    c->dst = canvas.bm.bits;
    c->row = canvas.bm.row;
    c->clut = clut;
    c->ltab = ltab.data();
    c->dudx = r.step();
    c->dvdx = r.step();
    c->du_frac = static_cast<uint16_t>(c->dudx);
    c->dv_frac = static_cast<uint16_t>(c->dvdx);
    // The floors of both steps folded into one index step, with the fractions kept apart above; s1
    // is one texture row further. Steps of 1.5 and 0.25 with 8 texels a row give s0 = 1 and s1 =
    // 9.
    c->s0 = static_cast<uint32_t>(c->dudx >> 16) + (static_cast<uint32_t>(c->dvdx >> 16) << c->wlog);
    c->s1 = c->s0 + (1u << c->wlog);
    c->u = static_cast<fix>(r.next());
    c->v = static_cast<fix>(r.next());
    c->phase = r.next() & 1;
    const int width = r.next() % 4 ? r.in(1, 24) : r.in(1, W - 1);
    const int x0 = r.in(0, W - width), y = r.in(0, H - 2);
    c->l.off = static_cast<ptrdiff_t>(y) * W + x0;
    // The right offset is one past the last pixel.
    c->r.off = c->l.off + width;
    c->l.i = static_cast<fix>(r.next() % 2 ? r.in(0, 64 << 16) : static_cast<int32_t>(r.next()));
    c->r.i = static_cast<fix>(r.next() % 2 ? r.in(0, 64 << 16) : static_cast<int32_t>(r.next()));
    ms.count = 1;
    // The expected pixels are worked out before the loop runs, because they are read from the same
    // context that the loop is handed.
    std::vector<uint8_t> want(mem);
    // A 16.16 difference times a 16.16 reciprocal has 32 fraction bits. Levels 0 to 8.0 over 4
    // pixels step by 2.0, and since the sum starts one step in, the pixels use rows 2, 4, 6 and 8.
    const int64_t di = int64_t{static_cast<fix>(static_cast<uint32_t>(c->r.i) - static_cast<uint32_t>(c->l.i))} *
                       inverse_table[width];
    for (int k = 0; k < width; k++) {
      const int64_t u = int64_t{c->u} + int64_t{k} * c->dudx, v = int64_t{c->v} + int64_t{k} * c->dvdx;
      const uint8_t t = texel(u, v);
      const int64_t at = PAD + static_cast<int64_t>(c->l.off) + k;
      int32_t row = static_cast<int32_t>((int64_t{c->l.i} * 65536 + (k + 1) * di) >> 32);
      if (m == 3) {
        // The parity comes from the real byte address, so it depends on where mem was allocated as
        // well as on x.
        const uintptr_t addr = reinterpret_cast<uintptr_t>(c->dst + c->l.off + k);
        row = (row & 63) + 64 * static_cast<int32_t>((addr + c->phase) & 1);
      }
      want[static_cast<size_t>(at)] =
          m == 0 ? t : m == 1 ? clut[t] : ltab[(row & (GRD_LTAB_ROWS - 1)) * 256 + t];
    }
    loops[m](&ms);
    ASSERT_EQ(mem, want) << "trial " << trial << " member " << m << " width " << width;
  }
}

}  // namespace
