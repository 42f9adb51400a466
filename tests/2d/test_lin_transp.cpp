// Transparent flat8 linear mappers and the translucent tluc8 mapper: the
// texel walk, the span rules, transparency and the member values.
#include <cstring>
#include <functional>
#include <string>

#include "fix.h"
#include "lin_tluc.h"
#include "lin_transp.h"
#include "rsd8.h"
#include "scale.h"
#include "tmpalloc.h"
#include "uvmapfix.h"

namespace {

// One way of drawing a transparent texture: fill type, op, source type and
// the value a texel t is expected to write over background BG.
struct member_case {
  const char *name;
  int fill, op, type;
  bool clut;  // the request carries the plus100 clut
  std::function<int(int t)> want;  // -1: the pixel stays
};

class TransLin : public UvMapTest {
 protected:
  std::vector<member_case> members() {
    const auto keep0 = [](int t, int v) { return t == 0 ? -1 : v; };
    return {
        {"plain", FILL_NORM, GRC_LIN, BMT_FLAT8, false, [=](int t) { return keep0(t, t); }},
        {"lit level 0", FILL_NORM, GRC_LIT_LIN, BMT_FLAT8, false,
         [=](int t) { return keep0(t, t); }},
        {"clut", FILL_NORM, GRC_CLUT_LIN, BMT_FLAT8, true,
         [=](int t) { return keep0(t, (t + 100) & 0xFF); }},
        {"fill clut", FILL_CLUT, GRC_LIN, BMT_FLAT8, false,
         [=](int t) { return keep0(t, (t + 100) & 0xFF); }},
        {"solid", FILL_SOLID, GRC_LIN, BMT_FLAT8, false, [=](int t) { return keep0(t, 7); }},
        {"tluc8 no tables", FILL_NORM, GRC_LIN, BMT_TLUC8, false,
         [=](int t) { return keep0(t, t); }},
    };
  }
  void use(const member_case &m) {
    gr_set_fill_type(m.fill);
    if (m.fill == FILL_CLUT) gr_set_fill_parm(plus100);
    if (m.fill == FILL_SOLID) gr_set_fill_parm(static_cast<intptr_t>(7));
  }
  void draw(const member_case &m, texture &t, vlist &p) {
    use(m);
    as(t, m.type, true);
    map(&t.bm, m.op, p, m.clut ? plus100 : nullptr);
  }
};

TEST_F(TransLin, TruncatedReciprocalReadsTexelsZeroZeroOne) {
  // U = 3.0 x 21845 / 65536, a little under one texel per pixel.
  for (const member_case &m : members()) {
    clear();
    texture t(16, 16, [](int u, int) { return 10 + u; });
    vlist p = span_quad(0, 3, 0, 1, 0, 3, 0);
    draw(m, t, p);
    EXPECT_EQ(row(0, 0, 4), (std::vector<uint8_t>{static_cast<uint8_t>(m.want(10)),
                                                   static_cast<uint8_t>(m.want(10)),
                                                   static_cast<uint8_t>(m.want(11)), BG}))
        << m.name;
  }
}

TEST_F(TransLin, TexelZeroLeavesTheBackground) {
  for (const member_case &m : members()) {
    clear();
    texture t(8, 8, [](int u, int v) { return (u + v) % 3 == 0 ? 0 : 1 + u + 8 * v; });
    vlist p = span_quad(2, 10, 3, 8, 0, 8, 0);  // row 3 + k shows texture row k
    p.v[2].v = p.v[3].v = fx(8);
    draw(m, t, p);
    for (int y = 3; y < 11; y++)
      for (int x = 2; x < 10; x++) {
        const int want = m.want(t.bits[(y - 3) * 8 + (x - 2)]);
        EXPECT_EQ(px(x, y), want < 0 ? BG : want) << m.name << " at " << x << "," << y;
      }
    EXPECT_TRUE(row_empty(2) && row_empty(11)) << m.name;
    EXPECT_TRUE(frame_intact()) << m.name;
  }
}

TEST_F(TransLin, OpaqueClutMemberWritesClutZero) {
  texture t(8, 8, [](int u, int) { return u % 2; });
  as(t, BMT_FLAT8, false);
  vlist p = span_quad(0, 8, 0, 1, 0, 8, 0);
  grs_map_request req{GRC_CLUT_LIN, GRM_CLUT, plus100};
  // The member has no slot of its own: put it where the shell looks.
  grs_function_column &c = pelor_aligned_flat8_function_table.fill[FILL_NORM].col[BMT_FLAT8];
  const grt_map_init saved = c.lin_init[GRC_CLUT_LIN - GRC_LIN];
  c.lin_init[GRC_CLUT_LIN - GRC_LIN] = gri_opaque_np2_clut_lin_umap_init;
  h_umap(&t.bm, p.n(), p.list(), &req);
  c.lin_init[GRC_CLUT_LIN - GRC_LIN] = saved;
  EXPECT_EQ(row(0, 0, 4), (std::vector<uint8_t>{100, 101, 100, 101}));
}

TEST_F(TransLin, EmptyScanlineStepsTheSides) {
  // Apex row 0 has no width; row y must show texture row y.
  for (const member_case &m : members()) {
    clear();
    texture t(16, 16, [](int, int v) { return 1 + v; });
    vlist p{vtx(5, 0, 0, 0), vtx(10, 4, 0, 4), vtx(0, 4, 0, 4)};
    draw(m, t, p);
    EXPECT_TRUE(row_empty(0)) << m.name;
    for (int y = 1; y < 4; y++) {
      const int want = m.want(1 + y);
      for (int x = 0; x < W; x++)
        if (px(x, y) != BG) {
          EXPECT_EQ(px(x, y), want) << m.name << " row " << y;
        }
      EXPECT_NE(px(5, y), BG) << m.name;
    }
  }
}

TEST_F(TransLin, PowerOfTwoIndexWrapsAsAWhole) {
  // u 0..16 over 16 pixels of an 8 x 8 texture: the second half shows the
  // next row; v = 8 is row 0 again.
  texture t(8, 8, [](int u, int v) { return 1 + u + 8 * v; });
  std::vector<uint8_t> first, wrapped;
  for (int k = 0; k < 16; k++) first.push_back(static_cast<uint8_t>(1 + k));
  const member_case plain = members()[0], lit = members()[1];
  const member_case tl = members()[5];
  for (const member_case &m : {plain, lit, tl}) {
    clear();
    vlist a = span_quad(0, 16, 0, 1, 0, 16, 0);
    vlist b = span_quad(0, 16, 2, 1, 0, 16, 8);
    draw(m, t, a);
    draw(m, t, b);
    EXPECT_EQ(row(0, 0, 16), first) << m.name;
    EXPECT_EQ(row(2, 0, 16), first) << m.name;
  }
}

TEST_F(TransLin, RowTableLoopKeepsReadsInsideTheTexture) {
  // u and v far outside a 12 x 12 texture (clamped) and an 8 x 8 one
  // (wrapped); the sanitizer build checks the reads.
  texture t12(12, 12, [](int u, int v) { return 1 + u + 12 * v; });
  as(t12, BMT_FLAT8, true);
  vlist p = span_quad(0, 20, 0, 4, -4, 16, -3);
  p.v[2].v = p.v[3].v = fx(40);
  map(&t12.bm, GRC_CLUT_LIN, p, identity);
  EXPECT_EQ(px(0, 0), 1);            // (-4, -3) clamps to texel (0, 0)
  EXPECT_EQ(px(19, 0), 12);          // u 15 clamps to column 11
  EXPECT_EQ(px(19, 3), 12 * 12);     // v 31 clamps to row 11
  texture t8(8, 8, [](int u, int v) { return 1 + u + 8 * v; });
  as(t8, BMT_FLAT8, true);
  clear();
  vlist q = span_quad(0, 16, 0, 1, 8, 24, 9);
  map(&t8.bm, GRC_CLUT_LIN, q, identity);
  for (int x = 0; x < 16; x++) EXPECT_EQ(px(x, 0), 1 + (x % 8) + 8) << x;
  EXPECT_TRUE(frame_intact());
}

TEST_F(TransLin, KeptFractionBits) {
  // Over 40 pixels from u = 590 / 65536 to 40.0 + 625 / 65536 the last
  // pixel reaches texel 39 with the full 32-bit fraction, but stays on 38
  // when the step's fraction keeps 24 bits: the plain, solid and row-table
  // loops drop them from u, the lit loop from v, the tluc8 mapper nowhere.
  const double lo = 590.0 / 65536, hi = (590.0 + 0x280023) / 65536;
  struct axis_case {
    const char *name;
    int type, op;
    bool along_v;
    int want;
  };
  const axis_case cases[] = {
      {"plain, u", BMT_FLAT8, GRC_LIN, false, 38},      {"plain, v", BMT_FLAT8, GRC_LIN, true, 39},
      {"clut, u", BMT_FLAT8, GRC_CLUT_LIN, false, 38},  {"clut, v", BMT_FLAT8, GRC_CLUT_LIN, true, 39},
      {"lit, u", BMT_FLAT8, GRC_LIT_LIN, false, 39},    {"lit, v", BMT_FLAT8, GRC_LIT_LIN, true, 38},
      {"tluc8, u", BMT_TLUC8, GRC_LIN, false, 39},      {"tluc8, v", BMT_TLUC8, GRC_LIN, true, 39},
  };
  for (const axis_case &c : cases) {
    clear();
    const bool v = c.along_v;
    texture t(64, 64, [v](int u, int w) { return 1 + (v ? w : u); });
    as(t, c.type, true);
    vlist p{vtx(0, 0, v ? 0 : lo, v ? lo : 0), vtx(40, 0, v ? 0 : hi, v ? hi : 0),
            vtx(40, 1, v ? 0 : hi, v ? hi : 0), vtx(0, 1, v ? 0 : lo, v ? lo : 0)};
    map(&t.bm, c.op, p, identity);
    EXPECT_EQ(px(38, 0), 1 + 38) << c.name;
    EXPECT_EQ(px(39, 0), 1 + c.want) << c.name;
  }
}

TEST_F(TransLin, LitLevels) {
  // ltab row r, colour c holds r * 3 + c.
  struct row_case {
    double i0, i1;
    std::vector<uint8_t> want;  // texel 1 at every pixel
  };
  const std::vector<row_case> cases = {
      {5.0, 5.0, {16, 16, 16, 16}},
      {256.0, 256.0, {1, 1, 1, 1}},            // level 256 is level 0
      {0.0, 4.0, {1, 4, 7, 10}},               // the leftmost pixel takes the left level
      {300.0, 300.0, {133, 133, 133, 133}},    // 44 * 3 + 1
  };
  texture t(8, 8, [](int, int) { return 1; });
  as(t, BMT_FLAT8, true);
  for (const row_case &c : cases) {
    clear();
    vlist p = span_quad(0, 4, 0, 1, 0, 4, 0, c.i0, c.i1);
    map(&t.bm, GRC_LIT_LIN, p);
    EXPECT_EQ(row(0, 0, 4), c.want) << c.i0 << ".." << c.i1;
  }
}

TEST_F(TransLin, SolidPaintsThePlainMembersPixelsOnEveryTextureShape) {
  struct shape {
    int w, h, row;
  };
  for (const shape s : {shape{64, 64, 64}, shape{48, 48, 48}, shape{64, 64, 72}}) {
    std::vector<uint8_t> bits(static_cast<size_t>(s.row) * s.h);
    for (int v = 0; v < s.h; v++)
      for (int u = 0; u < s.row; u++) bits[v * s.row + u] = (u * 7 + v * 3) % 5 == 0 ? 0 : 9;
    grs_bitmap bm;
    gr_init_bitmap(&bm, bits.data(), BMT_FLAT8, BMF_TRANS, static_cast<short>(s.w),
                   static_cast<short>(s.h));
    bm.row = static_cast<uint16_t>(s.row);
    vlist p{vtx(1.5, 0.5, 0, 0), vtx(40.2, 3.7, 40, 0), vtx(30.1, 40.9, 40, 40),
            vtx(2.3, 30.2, 0, 40)};
    clear();
    gr_set_fill_type(FILL_CLUT);
    gr_set_fill_parm(identity);
    map(&bm, GRC_LIN, p);
    const std::vector<bool> plain = drawn();
    clear();
    gr_set_fill_type(FILL_SOLID);
    gr_set_fill_parm(static_cast<intptr_t>(0x33));
    map(&bm, GRC_LIN, p);
    EXPECT_EQ(drawn(), plain) << s.w << "x" << s.h << " row " << s.row;
    for (uint8_t c : pixels()) EXPECT_TRUE(c == BG || c == 0x33);
  }
}

// A canvas wide enough for spans of 1024 pixels.
class WideSpan : public UvMapTest {
 protected:
  static constexpr int WW = 1100, WH = 4;
  void SetUp() override {
    UvMapTest::SetUp();
    wide.assign(WW * WH, BG);
    gr_init_canvas(&wc, wide.data(), BMT_FLAT8, WW, WH);
    gr_set_canvas(&wc);
  }
  int row_count(int y) {
    int n = 0;
    for (int x = 0; x < WW; x++) n += wide[y * WW + x] != BG;
    return n;
  }
  std::vector<uint8_t> wide;
  grs_canvas wc;
};

TEST_F(WideSpan, TransparentFamilyStopsTranslucentMapperSkips) {
  // Rows 1023, 1024 and 1022 pixels wide.
  texture t(8, 8, [](int, int) { return 1; });
  struct family {
    const char *name;
    int type, op;
    std::vector<int> want;
  };
  for (const family &f : {family{"plain", BMT_FLAT8, GRC_LIN, {1023, 0, 0}},
                          family{"lit", BMT_FLAT8, GRC_LIT_LIN, {1023, 0, 0}},
                          family{"clut", BMT_FLAT8, GRC_CLUT_LIN, {1023, 0, 0}},
                          family{"tluc8", BMT_TLUC8, GRC_LIN, {1023, 0, 1022}}}) {
    std::fill(wide.begin(), wide.end(), BG);
    as(t, f.type, true);
    vlist p{vtx(0, 0), vtx(1023, 0), vtx(1024, 1), vtx(1020, 3), vtx(0, 3)};
    map(&t.bm, f.op, p, identity);
    EXPECT_EQ((std::vector<int>{row_count(0), row_count(1), row_count(2)}), f.want) << f.name;
  }
}

// The loops driven by hand: a crossing on the scanline just below a band
// ends the polygon.
TEST_F(TransLin, CrossingBelowTheBandAnswersOne) {
  texture t(8, 8, [](int, int) { return 1; });
  struct loop_case {
    const char *name;
    grt_map_init init;
  };
  for (const loop_case &l : {loop_case{"plain", gri_trans_lin_umap_init},
                             loop_case{"lit", gri_trans_lit_lin_umap_init},
                             loop_case{"clut", gri_trans_clut_lin_umap_init},
                             loop_case{"tluc8", gri_tluc8_trans_lin_umap_init}}) {
    clear();
    grs_map_state ms;
    memset(static_cast<void *>(&ms), 0, sizeof ms);
    ms.bm = t.bm;
    ms.clut = reinterpret_cast<intptr_t>(identity);
    grs_poly_vertex a = vtx(0, 0), b = vtx(10, 2), c = vtx(4, 0), d = vtx(4, 4);
    grs_poly_vertex *pa = &a, *pb = &b, *pc = &c, *pd = &d;
    l.init(&ms, nullptr);
    ms.left_edge(&ms, &pb, &pa, 1);
    ms.right_edge(&ms, &pd, &pc, 0);
    ms.count = 1;
    EXPECT_EQ(ms.loop(&ms), 1) << l.name;
    EXPECT_TRUE(row_is(0, 0, 4)) << l.name;
    if (ms.vtab) TempFree(ms.vtab);
  }
}

TEST_F(TransLin, BlendClutWithoutUnpackBufferDrawsNothing) {
  texture t(8, 8, [](int, int) { return 1; });
  as(t, BMT_FLAT8, false);
  vlist p = span_quad(0, 8, 0, 4, 0, 8, 0);
  map(&t.bm, GRC_BLEND_CLUT_LIN, p, identity);
  EXPECT_EQ(drawn(), std::vector<bool>(W * H, false));
}

TEST_F(TransLin, BlendClutDrawsTheDoubledCopy) {
  // u 0..4 and v 0..4 over an 8 x 8 square address the upper-left quarter
  // of the 8 x 8 copy of a 4 x 4 texture, whether the texture lies in the
  // unpack buffer (the copy goes behind it) or elsewhere.
  std::vector<uint8_t> half(65536, 7), unpack(4 * 4 + 4 * 64, 0);
  uint8_t *const old_half = grd_half_blend, *const old_unpack = grd_unpack_buf;
  grd_half_blend = half.data();
  grd_unpack_buf = unpack.data();
  for (bool in_buffer : {false, true}) {
    clear();
    texture t(4, 4, [](int u, int v) { return 1 + u + 4 * v; });
    if (in_buffer) {
      std::copy(t.bits.begin(), t.bits.end(), unpack.begin());
      t.bm.bits = unpack.data();
    }
    std::vector<uint8_t> copy(64);
    grs_bitmap want;
    gr_init_bitmap(&want, copy.data(), BMT_FLAT8, 0, 8, 8);
    flat8_flat8_smooth_hv_double_ubitmap(&t.bm, &want);
    vlist p{vtx(0, 0, 0, 0), vtx(8, 0, 4, 0), vtx(8, 8, 4, 4), vtx(0, 8, 0, 4)};
    map(&t.bm, GRC_BLEND_CLUT_LIN, p, plus100);
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++)
        ASSERT_EQ(px(x, y), plus100[copy[(y / 2) * 8 + x / 2]]) << in_buffer << " " << x << "," << y;
    EXPECT_EQ(t.bm.bits[0], 1);  // the texture itself is untouched
  }
  grd_half_blend = old_half;
  grd_unpack_buf = old_unpack;
}

}  // namespace
