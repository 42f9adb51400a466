// Polygons, points and lines handed to the 2D library.
#include "g3draw_fixture.h"

namespace {

using Poly = Draw3D;

// A triangle in view, wound clockwise on the screen (facing the eye).
std::array<g3s_point*, 3> facing_triangle() {
  // The corners run lower left, top, lower right, all well inside the view, so nothing is clipped.
  // Passing them in reverse order gives a triangle that faces away.
  return {Poly::pt(-1, -1, 4), Poly::pt(0, 1, 4), Poly::pt(1, -1, 4)};
}

// A return of 0x10 means that nothing was drawn. All corners of each triangle share one clip code,
// for example x = -5 against a depth of 2 on the left, so no part can be visible. Depth zero
// counts as behind.
TEST_F(Poly, WhollyOutsideOneSideOrBehindDrawsNothing) {
  const double tris[][3][3] = {
      {{-5, 0, 2}, {-6, 1, 2}, {-9, -1, 3}},  // left
      {{0, 0, -1}, {1, 1, -2}, {-1, 0, -3}},  // behind the eye
      {{0, 0, 0}, {1, 1, -2}, {-1, 0, 0}},    // at and behind the eye
  };
  for (const auto& t : tris) {
    g3s_point* p[3] = {pt(t[0][0], t[0][1], t[0][2]), pt(t[1][0], t[1][1], t[1][2]),
                       pt(t[2][0], t[2][1], t[2][2])};
    EXPECT_EQ(g3_draw_poly(3, 3, p), 0x10);
  }
  EXPECT_TRUE(draw_calls().empty());
}

TEST_F(Poly, CrossingPolygonIsClippedToTheCanvas) {
  // Each corner is beyond a different side: left, above and right. They share no code, so the
  // polygon cannot be rejected outright and has to be cut.
  g3s_point* p[3] = {pt(-5, -0.5, 2), pt(0, 9, 3), pt(6, -0.5, 2)};
  ASSERT_EQ(g3_draw_poly(12, 3, p), 0);
  ASSERT_EQ(draw_calls().size(), 1u);
  const DrawCall& c = draw_calls()[0];
  EXPECT_EQ(c.slot, 25);
  EXPECT_EQ(c.color, 12);
  EXPECT_GT(c.v.size(), 3u);
  for (const grs_poly_vertex& v : c.v) {
    // The limits are inclusive, because a corner cut on the right or bottom side lands exactly on
    // the canvas width or height.
    EXPECT_GE(v.x, 0);
    EXPECT_LE(v.x, fx(W));
    EXPECT_GE(v.y, 0);
    EXPECT_LE(v.y, fx(H));
  }
}

TEST_F(Poly, FacingTestsBothWays) {
  auto t = facing_triangle();
  EXPECT_TRUE(g3_check_poly_facing(t[0], t[1], t[2]));
  EXPECT_FALSE(g3_check_poly_facing(t[2], t[1], t[0]));

  g3s_point* fwd[3] = {t[0], t[1], t[2]};
  g3s_point* rev[3] = {t[2], t[1], t[0]};
  // A polygon facing away returns 0x10, the same answer as one wholly out of view, and nothing
  // reaches the 2D library.
  EXPECT_EQ(g3_check_draw_poly(1, 3, rev), 0x10);
  EXPECT_TRUE(draw_calls().empty());
  EXPECT_EQ(g3_check_draw_poly(1, 3, fwd), 0);
  EXPECT_EQ(draw_calls().size(), 1u);

  // With the eye at the origin, the line to the point runs along +z. A normal along -z opposes it
  // and faces the eye; one along +z does not.
  identity_view(F1, {0, 0, 0});
  const g3s_vector at = {0, 0, fx(5)};
  const g3s_vector toward = {0, 0, -F1};
  const g3s_vector away = {0, 0, F1};
  EXPECT_TRUE(g3_check_normal_facing(&at, &toward));
  EXPECT_FALSE(g3_check_normal_facing(&at, &away));
}

TEST_F(Poly, EachKindDrawsThroughItsSlotAndItsClippingTwin) {
  struct Entry {
    int (*draw)(int, int, g3s_point**);
    int (*check)(int, int, g3s_point**);
    int slot;
  };
  // Each slot is the one used while shad_clip is 0. The twin used when it is set is always the
  // next number, so g3_draw_poly goes to 25 or 26.
  const Entry entries[] = {
      {g3_draw_poly, g3_check_draw_poly, 25},   {g3_draw_tpoly, g3_check_draw_tpoly, 31},
      {g3_draw_spoly, g3_check_draw_spoly, 27}, {g3_draw_stpoly, g3_check_draw_stpoly, 33},
      {g3_draw_cpoly, g3_check_draw_cpoly, 29},
  };
  auto t = facing_triangle();
  g3s_point* p[3] = {t[0], t[1], t[2]};
  for (const Entry& e : entries) {
    for (int shadow = 0; shadow < 2; shadow++) {
      SCOPED_TRACE(e.slot + shadow);
      shad_clip = shadow;
      // The record is emptied each round so that exactly two calls are expected, one from the
      // plain form and one from the form that tests facing first.
      draw_calls().clear();
      EXPECT_EQ(e.draw(5, 3, p), 0);
      EXPECT_EQ(e.check(5, 3, p), 0);
      ASSERT_EQ(draw_calls().size(), 2u);
      EXPECT_EQ(draw_calls()[0].slot, e.slot + shadow);
      EXPECT_EQ(draw_calls()[1].slot, e.slot + shadow);
    }
  }
}

TEST_F(Poly, CornerRecordsCarryIntensityOrColourLevels) {
  auto t = facing_triangle();
  g3s_point* p[3] = {t[0], t[1], t[2]};
  // Intensity is a 16-bit value with eight fraction bits, and the corner record holds it shifted
  // up by eight, so 0x1234 becomes 0x123400.
  t[0]->i = 0x1234;
  t[1]->i = 0xFFFF;
  t[2]->i = 0;
  ASSERT_EQ(g3_draw_spoly(0, 3, p), 0);
  const DrawCall& s = draw_calls().back();
  EXPECT_EQ(s.v[0].i, 0x123400);
  EXPECT_EQ(s.v[1].i, 0xFFFF00);
  EXPECT_EQ(s.v[0].x, t[0]->sx);
  EXPECT_EQ(s.v[0].y, t[0]->sy);

  // Red takes the low 10 bits, green the next 11 and blue the top 11. Each becomes a fixed-point
  // level below 256: red is divided by 4, so 1023 gives 255.75, and the others by 8, so 2047 gives
  // 255.875.
  t[0]->rgb = 1023u | (2047u << 10) | (2047u << 21);
  t[1]->rgb = 0;
  t[2]->rgb = 512u;
  ASSERT_EQ(g3_draw_cpoly(0, 3, p), 0);
  const DrawCall& c = draw_calls().back();
  EXPECT_EQ(c.v[0].u, fx(255.75));
  EXPECT_EQ(c.v[0].v, fx(255.875));
  EXPECT_EQ(c.v[0].w, fx(255.875));
  EXPECT_EQ(c.v[1].u, 0);
  EXPECT_EQ(c.v[2].u, fx(128));
}

TEST_F(Poly, CornersMadeByClippingCarryTheKindsValues) {
  // Only the first corner is outside, at x = -6 with depth 3. The first edge runs to x = 0 and
  // meets the left side at x = -3, exactly half way, so intensity 0x100 to 0x200 gives 0x180 and
  // red 100 to 200 gives 150. Cutting off one corner leaves four.
  g3s_point* p[3] = {pt(-6, -1, 3), pt(0, 1, 3), pt(1, -1, 3)};
  for (int k = 0; k < 3; k++) {
    p[k]->i = static_cast<uint16_t>(0x100 + 0x100 * k);
    p[k]->rgb = 100u * (k + 1);  // red only
  }
  ASSERT_EQ(g3_draw_spoly(0, 3, p), 0);
  ASSERT_EQ(g3_draw_cpoly(0, 3, p), 0);
  ASSERT_EQ(draw_calls().size(), 2u);
  const DrawCall& s = draw_calls()[0];
  const DrawCall& c = draw_calls()[1];
  ASSERT_EQ(s.v.size(), 4u);
  for (size_t k = 0; k < s.v.size(); k++) {
    // Values at a cut are interpolated, so they must stay between the smallest and largest corner
    // values.
    EXPECT_GE(s.v[k].i, 0x10000);
    EXPECT_LE(s.v[k].i, 0x30000);
    EXPECT_GE(c.v[k].u, fx(100 / 4.0));
    EXPECT_LE(c.v[k].u, fx(300 / 4.0));
  }
  // The corner cut half way along the first edge.
  EXPECT_EQ(s.v[0].i, 0x18000);
  EXPECT_EQ(c.v[0].u, fx(150 / 4.0));
}

TEST_F(Poly, CountsOutsideOneToHundredAndUnknownKindsDrawNothing) {
  std::vector<g3s_point*> p;
  // All 101 pointers are real, so the refusal comes from the count alone and not from a bad entry.
  for (int k = 0; k < 101; k++) p.push_back(pt(0, 0, 2));
  EXPECT_EQ(g3_draw_poly(1, 101, p.data()), 0x10);
  EXPECT_EQ(g3_draw_poly(1, 0, p.data()), 0x10);
  // g3_draw_poly_common takes its kind from this global, not from an argument. The value is one
  // past the last kind.
  g3_poly_kind = G3_POLY_KINDS;
  EXPECT_EQ(g3_draw_poly_common(1, 3, p.data()), 0x10);
  EXPECT_TRUE(draw_calls().empty());
}

TEST_F(Poly, PointsRoundToTheNearestPixelAndAnyCodeHidesThem) {
  // The offsets are 0.25 * 320 and 0.5 * 240 at depth 1. The recorded position is in whole pixels,
  // not fixed point.
  g3s_point* p = pt(0.25, -0.5, 1, false);
  ASSERT_EQ(g3_draw_point(p), 0);
  ASSERT_EQ(draw_calls().size(), 1u);
  EXPECT_EQ(draw_calls()[0].v[0].x, 400);  // 320 + 80
  EXPECT_EQ(draw_calls()[0].v[0].y, 360);  // 240 + 120
  const uint8_t codes[] = {G3_CC_OVERFLOW, G3_CC_LEFT, G3_CC_BEHIND};
  for (uint8_t c : codes) {
    p->codes = c;
    EXPECT_EQ(g3_draw_point(p), 0x10);
  }
  EXPECT_EQ(draw_calls().size(), 1u);
}

TEST_F(Poly, LinesGoToTheirLineKinds) {
  g3s_point* a = pt(-1, 0, 2);
  g3s_point* b = pt(1, 0.5, 2);
  ASSERT_EQ(g3_draw_line(a, b), 0);
  // This is a copy because c is assigned again below; through a reference, those assignments would
  // overwrite the recorded call.
  DrawCall c = draw_calls().back();
  EXPECT_EQ(c.slot, 1000 + GRL_WIRE_POLY_LINE);
  EXPECT_EQ(c.color, 7);
  EXPECT_EQ(c.parm, 0x55);
  EXPECT_EQ(c.v[0].x, a->sx);
  EXPECT_EQ(c.v[1].y, b->sy);

  a->i = 0x100;
  b->i = 0x300;
  ASSERT_EQ(g3_draw_sline(a, b), 0);
  c = draw_calls().back();
  EXPECT_EQ(c.slot, 2000 + GRL_SLINE);  // nothing cut: unclipped
  EXPECT_EQ(c.v[0].i, 0x10000);
  EXPECT_EQ(c.v[1].i, 0x30000);
  // At depth 2 the left side is x = -2, so the line from -9 to 1 is cut seven tenths of the way
  // along. Its new end starts at pixel 0 with an intensity strictly between those of the two ends.
  g3s_point* far = pt(-9, 0, 2);
  far->i = 0x100;
  ASSERT_EQ(g3_draw_sline(far, b), 0);
  c = draw_calls().back();
  EXPECT_EQ(c.slot, 1000 + GRL_SLINE);  // cut: through the clipping front end
  EXPECT_EQ(c.v[0].x, 0);
  EXPECT_GT(c.v[0].i, 0x10000);
  EXPECT_LT(c.v[0].i, 0x30000);

  // Line ends carry colour levels as whole numbers, so full red is 255 here and not the 255.75 a
  // polygon corner gets. The two colours must differ, or the line would be drawn flat.
  a->rgb = 1023u;
  b->rgb = 2047u << 21;
  ASSERT_EQ(g3_draw_cline(a, b), 0);
  c = draw_calls().back();
  EXPECT_EQ(c.slot, 1000 + GRL_WIRE_POLY_CLINE);
  EXPECT_EQ(c.color, 7);
  EXPECT_EQ(c.v[0].u, 255);
  EXPECT_EQ(c.v[0].w, 0);
  EXPECT_EQ(c.v[1].u, 0);
  EXPECT_EQ(c.v[1].w, 255);

  g3s_point* gone[2] = {pt(-5, 0, 2), pt(-9, 0, 2)};
  const size_t before = draw_calls().size();
  EXPECT_EQ(g3_draw_line(gone[0], gone[1]), 0x10);
  EXPECT_EQ(draw_calls().size(), before);
}

TEST_F(Poly, OneColourRgbLineIsAFlatLineInTheNearestEntry) {
  // The table has one entry for each combination of three five-bit levels, 32 * 32 * 32 = 32768,
  // with red in the low bits, then green, then blue.
  std::vector<uint8_t> ipal(32768, 0);
  uint8_t* saved = grd_ipal;
  grd_ipal = ipal.data();
  // Red 800, green 1500, blue 300: top five bits 25, 23, 4.
  const uint32_t c = 800u | (1500u << 10) | (300u << 21);
  ipal[25 | 23 << 5 | 4 << 10] = 99;
  g3s_point* a = pt(-1, 0, 2);
  g3s_point* b = pt(1, 0.5, 2);
  a->rgb = b->rgb = c;
  EXPECT_EQ(g3_draw_cline(a, b), 0);
  // The global is restored before the first ASSERT, which can leave the test early and would
  // otherwise leave it pointing at a freed table.
  grd_ipal = saved;
  ASSERT_EQ(draw_calls().size(), 1u);
  EXPECT_EQ(draw_calls()[0].slot, 1000 + GRL_WIRE_POLY_LINE);
  EXPECT_EQ(draw_calls()[0].color, 99);
}

}  // namespace
