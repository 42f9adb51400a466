// Linear maps of tluc8 textures: the translucency rule in every mode, the
// general loop's stepping and addressing.
#include <string>

#include "lin_tluc.h"
#include "uvmapfix.h"

namespace {

class TlucLin : public UvMapTest {
 protected:
  void SetUp() override {
    UvMapTest::SetUp();
    for (int k = 0; k < 256; k++) flip[k] = static_cast<uint8_t>(k ^ 0x0F);
  }
  uint8_t flip[256];
};

// A texel with a table writes table[background], one without writes itself, and a clut is applied
// last: with plus100, texel 1 gives 101 and texel 2 gives f + 100. In a transparent texture texel
// 0 is skipped before its table matters, hence BG even where colour 0 has one.
TEST_F(TlucLin, TranslucencyRuleInEveryMode) {
  // Texels 0, 1 (no table), 2 (table flip) and 0 again over background BG.
  const uint8_t f = static_cast<uint8_t>(BG ^ 0x0F), c = static_cast<uint8_t>(f + 100);
  struct mode_case {
    const char *name;
    // The mode numbers below add 1 for a transparent texture, 2 for a power-of-two size and 4 for
    // a clut: transparent, 12 x 12 and with a clut is mode 5.
    int fill, op, size;
    bool trans, zero_has_table;
    std::vector<uint8_t> want;
  };
  const std::vector<mode_case> cases = {
      {"translucent mapper", FILL_NORM, GRC_LIN, 16, true, false, {BG, 1, f, BG}},
      {"translucent mapper, colour 0 with a table", FILL_NORM, GRC_LIN, 16, true, true,
       {BG, 1, f, BG}},
      {"mode 2", FILL_NORM, GRC_LIN, 16, false, false, {0, 1, f, 0}},
      {"mode 2, colour 0 with a table", FILL_NORM, GRC_LIN, 16, false, true, {f, 1, f, f}},
      {"mode 0", FILL_NORM, GRC_LIN, 12, false, false, {0, 1, f, 0}},
      {"mode 6", FILL_NORM, GRC_CLUT_LIN, 16, false, false, {100, 101, c, 100}},
      {"mode 4", FILL_NORM, GRC_CLUT_LIN, 12, false, false, {100, 101, c, 100}},
      {"mode 7", FILL_NORM, GRC_CLUT_LIN, 16, true, false, {BG, 101, c, BG}},
      {"mode 5", FILL_NORM, GRC_CLUT_LIN, 12, true, false, {BG, 101, c, BG}},
      {"mode 5 under fill type clut", FILL_CLUT, GRC_LIN, 12, true, false, {BG, 101, c, BG}},
      {"blend fill type, mode 2", FILL_BLEND, GRC_LIN, 16, false, false, {0, 1, f, 0}},
      {"blend fill type, mode 6: the request's clut", FILL_BLEND, GRC_CLUT_LIN, 16, false, false,
       {100, 101, c, 100}},
  };
  for (const mode_case &m : cases) {
    clear();
    // Drops the table that an earlier case may have given colour 0.
    tluc_list.assign(256, nullptr);
    tluc(2, flip);
    if (m.zero_has_table) tluc(0, flip);
    texture t(m.size, m.size, [](int u, int) { return u % 3; });
    as(t, BMT_TLUC8, m.trans);
    gr_set_fill_type(m.fill);
    if (m.fill == FILL_CLUT) gr_set_fill_parm(plus100);
    // This is not a pointer, so under this fill type the clut has to come from the request.
    if (m.fill == FILL_BLEND) gr_set_fill_parm(static_cast<intptr_t>(0x8000));  // an opacity
    vlist p = span_quad(0, 4, 0, 1, 0, 4, 0);
    map(&t.bm, m.op, p, m.op == GRC_CLUT_LIN ? plus100 : nullptr);
    EXPECT_EQ(row(0, 0, 5), (std::vector<uint8_t>{m.want[0], m.want[1], m.want[2], m.want[3], BG}))
        << m.name;
    gr_set_fill_type(FILL_NORM);
  }
}

TEST_F(TlucLin, LitOperationsDrawNothingUnderFillNormal) {
  texture t(16, 16, [](int, int) { return 1; });
  for (bool trans : {false, true}) {
    as(t, BMT_TLUC8, trans);
    vlist p = span_quad(0, 8, 0, 4, 0, 8, 0);
    map(&t.bm, GRC_LIT_LIN, p);
  }
  // Nothing clears the canvas between the two passes, so one check covers both.
  EXPECT_EQ(drawn(), std::vector<bool>(W * H, false));
}

TEST_F(TlucLin, GeneralLoopPrestepsToTheFirstColumn) {
  // x 0.5 .. 10.5, u 0 .. 10: columns 1 to 10, texels 0 to 9.
  for (int size : {16, 12}) {
    clear();
    texture t(size, size, [](int u, int) { return 1 + u; });
    as(t, BMT_TLUC8, false);
    // The half-pixel prestep gives u = 0.5 at column 1 and 9.5 at column 10, so reads fall
    // mid-texel, where slight rounding of the step does no harm.
    vlist p = span_quad(0.5, 10.5, 0, 1, 0, 10, 0);
    map(&t.bm, GRC_LIN, p);
    EXPECT_EQ(row(0, 0, 12), (std::vector<uint8_t>{BG, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, BG}))
        << size;
  }
}

TEST_F(TlucLin, GeneralLoopAddressing) {
  // Power of two: u past the row continues in the next one, the whole
  // texture repeats.  Row table: coordinates outside clamp to the edge.
  texture t8(8, 8, [](int u, int v) { return 1 + u + 8 * v; });
  as(t8, BMT_TLUC8, false);
  vlist p = span_quad(0, 16, 0, 1, 0, 16, 8);
  map(&t8.bm, GRC_LIN, p);
  // The index is (u + 8v) mod 64: at x = 8 it is 8 + 64, which wraps to texel 8, the first of row
  // 1.
  for (int x = 0; x < 16; x++) EXPECT_EQ(px(x, 0), 1 + x) << x;
  texture t12(12, 12, [](int u, int v) { return 1 + u + 12 * v; });
  as(t12, BMT_TLUC8, false);
  vlist q = span_quad(0, 20, 2, 1, -5, 15, 30);
  map(&t12.bm, GRC_LIN, q);
  // u runs from -5 to 14 and v is 30, so the two ends clamp to columns 0 and 11 of row 11.
  EXPECT_EQ(px(0, 2), 1 + 12 * 11);
  EXPECT_EQ(px(19, 2), 12 + 12 * 11);
  EXPECT_TRUE(frame_intact());
}

TEST_F(TlucLin, EmptyScanlineStepsTheSides) {
  for (bool trans : {false, true}) {
    clear();
    texture t(16, 16, [](int, int v) { return 1 + v; });
    as(t, BMT_TLUC8, trans);
    // The apex row has no width, yet both sides must still advance over it. Since v equals y, row
    // 1 shows 2; it would show 1 if the empty row were not stepped. The two trans values take the
    // translucent mapper and the general loop in turn.
    vlist p{vtx(5, 0, 0, 0), vtx(10, 4, 0, 4), vtx(0, 4, 0, 4)};
    map(&t.bm, GRC_LIN, p);
    EXPECT_TRUE(row_empty(0));
    for (int y = 1; y < 4; y++) EXPECT_EQ(px(5, y), 1 + y) << trans << " row " << y;
  }
}

}  // namespace
