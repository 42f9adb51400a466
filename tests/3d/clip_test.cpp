// Clipping lines and polygons against the view pyramid.
#include <cstring>

#include "g3draw_fixture.h"

namespace {

struct Corner {
  int input;  // index of the input point kept, or -1 for a made point
  double x, y, z;
  uint8_t codes;
  double sx, sy;
};

Corner kept(int input) { return {input, 0, 0, 0, 0, 0, 0}; }

struct PlaneCase {
  const char* plane;
  double p[3][3];
  std::vector<Corner> expect;
};

using Clip = Draw3D;

TEST_F(Clip, PolygonCrossingEachSideGetsCornersOnThatSide) {
  // One corner outside one side; the made corners lie exactly on the side
  // and on the matching canvas edge.
  constexpr double r = 1 / 65536.0;  // one raw unit
  const PlaneCase cases[] = {
      // Behind the eye: the near cut on the right-hand edge is cut again by
      // the right side.
      {"near", {{0, 0, -1}, {0, 0, 3}, {1, 0, 3}},
       {{-1, 0, 0, r, 0, 320, 240}, kept(1), kept(2), {-1, 21847 * r, 0, 21847 * r, 0x10, 640, 240},
        {-1, r, 0, r, 0x10, 640, 240}}},
      {"left", {{-3, 0, 2}, {1, 0, 2}, {0, 1.5, 2}},
       {{-1, -2, 0, 2, 0x10, 0, 240}, kept(1), kept(2), {-1, -2, 0.5, 2, 0x10, 0, 180}}},
      {"right", {{3, 0, 2}, {-1, 0, 2}, {0, 1.5, 2}},
       {{-1, 2, 0, 2, 0x10, 640, 240}, kept(1), kept(2), {-1, 2, 0.5, 2, 0x10, 640, 180}}},
      {"top", {{0, 6, 4}, {-3, 3, 4}, {3, 3, 4}},
       {{-1, -2, 4, 4, 0x20, 160, 0}, kept(1), kept(2), {-1, 2, 4, 4, 0x20, 480, 0}}},
      {"bottom", {{0, -6, 4}, {-3, -3, 4}, {3, -3, 4}},
       {{-1, -2, -4, 4, 0x20, 160, 480}, kept(1), kept(2), {-1, 2, -4, 4, 0x20, 480, 480}}},
  };
  for (const PlaneCase& c : cases) {
    SCOPED_TRACE(c.plane);
    g3s_point* in[3];
    for (int k = 0; k < 3; k++) in[k] = pt(c.p[k][0], c.p[k][1], c.p[k][2]);
    g3s_point* out[G3_CLIP_MAX_CORNERS];
    ASSERT_EQ(g3_clip_polygon(in, out, 3), int(c.expect.size()));
    for (size_t k = 0; k < c.expect.size(); k++) {
      SCOPED_TRACE(k);
      const Corner& e = c.expect[k];
      if (e.input >= 0) {
        EXPECT_EQ(out[k], in[e.input]);
        continue;
      }
      EXPECT_EQ(out[k]->x, fx(e.x));
      EXPECT_EQ(out[k]->y, fx(e.y));
      EXPECT_EQ(out[k]->z, fx(e.z));
      EXPECT_EQ(out[k]->codes, e.codes);
      EXPECT_EQ(out[k]->flags, G3_PF_PROJECTED | G3_PF_CLIPPER);
      EXPECT_EQ(out[k]->sx, fx(e.sx));
      EXPECT_EQ(out[k]->sy, fx(e.sy));
    }
  }
}

TEST_F(Clip, NearPlaneCutsAtTheSmallestDepthAndProjectsByFormula) {
  g3s_point* in[2] = {pt(0, 0, -2), pt(0, 0, 2)};
  g3s_point* out[2];
  ASSERT_EQ(g3_clip_line(in, out), 0);
  EXPECT_EQ(out[1], in[1]);
  EXPECT_EQ(out[0]->z, 1);
  EXPECT_EQ(out[0]->x, 0);
  EXPECT_EQ(out[0]->codes, 0);
  EXPECT_EQ(out[0]->flags, G3_PF_PROJECTED | G3_PF_CLIPPER);
  EXPECT_EQ(out[0]->sx, fx(320));
  EXPECT_EQ(out[0]->sy, fx(240));

  // A triangle reaching behind the eye: every corner left is in the
  // pyramid, and nothing made on the near plane was given an edge value.
  g3s_point* tri[3] = {pt(0, 0, -1), pt(1, 0.5, 3), pt(-1, 0.5, 3)};
  g3s_point* res[G3_CLIP_MAX_CORNERS];
  const int n = g3_clip_polygon(tri, res, 3);
  ASSERT_GE(n, 3);
  for (int k = 0; k < n; k++) {
    const g3s_point* p = res[k];
    // Cut points may stray from a side by the rounding of one step.
    EXPECT_GE(p->z, 1);
    EXPECT_LE(p->x, p->z + 2);
    EXPECT_GE(p->x, -p->z - 2);
    EXPECT_LE(p->y, p->z + 2);
    EXPECT_GE(p->y, -p->z - 2);
    EXPECT_TRUE(p->flags & G3_PF_PROJECTED);
  }
}

TEST_F(Clip, HorizontalLineAcrossTheViewEndsOnBothEdges) {
  g3s_point* in[2] = {pt(-10, 0, 5), pt(10, 0, 5)};
  g3s_point* out[2];
  ASSERT_EQ(g3_clip_line(in, out), 0);
  EXPECT_EQ(out[0]->sx, 0);
  EXPECT_EQ(out[1]->sx, fx(640));
  EXPECT_EQ(out[0]->sy, fx(240));
  EXPECT_EQ(out[1]->sy, fx(240));
}

TEST_F(Clip, LinesWhollyOutsideOrInside) {
  g3s_point* out[2];
  g3s_point* inside[2] = {pt(0, 0, 2), pt(1, 1, 3)};
  EXPECT_EQ(g3_clip_line(inside, out), 0);
  EXPECT_EQ(out[0], inside[0]);
  EXPECT_EQ(out[1], inside[1]);
  g3s_point* left[2] = {pt(-5, 0, 2), pt(-9, 1, 3)};
  EXPECT_EQ(g3_clip_line(left, out), 0x10);
  // Outside no single side at first, but outside once cut (passes the
  // left and above the top).
  g3s_point* corner[2] = {pt(-5, 1, 2), pt(-1, 5, 2)};
  EXPECT_EQ(g3_clip_line(corner, out), 0x10);
}

TEST_F(Clip, AnEndWhoseProjectionOverflowedStillGetsClipped) {
  // The far end is right of the view with its projection overflowed; the
  // line still crosses the whole view.
  g3s_point* far = pt(30000, 0, 1);
  ASSERT_EQ(far->codes, G3_CC_RIGHT | G3_CC_OVERFLOW);
  g3s_point* in[2] = {pt(-10, 0, 5), far};
  g3s_point* out[2];
  ASSERT_EQ(g3_clip_line(in, out), 0);
  EXPECT_EQ(out[0]->sx, 0);
  EXPECT_EQ(out[1]->sx, fx(640));
}

TEST_F(Clip, CornersNearTheEndsOfTheRangeAreCutWhereTheirEdgesCross) {
  // The differences between these corners need 33 bits.
  const fix c[3][3] = {{153626958, 2135278674, 30144721},
                       {-168266362, -2134378945, 31488209},
                       {-166543347, -2134378945, 27457745}};
  g3s_point* in[3];
  for (int k = 0; k < 3; k++) {
    in[k] = g3_alloc_point();
    *in[k] = {};
    in[k]->x = c[k][0], in[k]->y = c[k][1], in[k]->z = c[k][2];
    code_point(in[k]);
  }
  g3s_point* out[G3_CLIP_MAX_CORNERS];
  const int m = g3_clip_polygon(in, out, 3);
  ASSERT_GE(m, 3);
  for (int k = 0; k < m; k++) {
    SCOPED_TRACE(k);
    const g3s_point* p = out[k];
    // Within the corners' depths, inside the pyramid and on the canvas.
    EXPECT_GE(p->z, c[2][2]);
    EXPECT_LE(p->z, c[1][2]);
    EXPECT_LE(std::abs(int64_t{p->x}), int64_t{p->z} + 1);
    EXPECT_LE(std::abs(int64_t{p->y}), int64_t{p->z} + 1);
    if (!(p->flags & G3_PF_PROJECTED)) g3_project_point(out[k]);
    EXPECT_GE(p->sx, 0);
    EXPECT_LE(p->sx, fx(W));
    EXPECT_GE(p->sy, 0);
    EXPECT_LE(p->sy, fx(H));
  }
}

TEST_F(Clip, PolygonOutsideOneSideWithMixedCodesLeavesNothing) {
  g3s_point* in[3] = {pt(5, 0, 2), pt(6, 5, 2), pt(7, 1, 3)};
  g3s_point* out[G3_CLIP_MAX_CORNERS];
  EXPECT_EQ(g3_clip_polygon(in, out, 3), 0);
}

TEST_F(Clip, EdgeWalkedEitherWayGivesTheSamePoint) {
  // Equal and unequal depths, fractions that do not come out even.
  const double ends[][6] = {
      {-7.3, 0.77, 3.1, 1.9, -0.4, 3.1},  // equal z, left
      {-7.3, 0.77, 3.1, 1.9, -0.4, 5.6},  // left
      {0.3, 9.1, 2.2, -0.6, 0.1, 2.2},    // equal z, top
      {0.3, -0.1, -3.3, 0.7, 0.2, 4.4},   // near
      {2.0, 0.3, 1.3, -0.9, -3.0, 1.3},   // equal z, right then bottom
  };
  for (const auto& e : ends) {
    g3s_point* a = pt(e[0], e[1], e[2]);
    g3s_point* b = pt(e[3], e[4], e[5]);
    g3s_point* fwd[2] = {a, b};
    g3s_point* back[2] = {b, a};
    g3s_point* out[2];
    ASSERT_EQ(g3_clip_line(fwd, out), 0);
    g3s_point f[2] = {*out[0], *out[1]};
    ASSERT_EQ(g3_clip_line(back, out), 0);
    g3s_point r[2] = {*out[1], *out[0]};
    for (int k = 0; k < 2; k++) {
      EXPECT_EQ(f[k].x, r[k].x);
      EXPECT_EQ(f[k].y, r[k].y);
      EXPECT_EQ(f[k].z, r[k].z);
      EXPECT_EQ(f[k].sx, r[k].sx);
      EXPECT_EQ(f[k].sy, r[k].sy);
      EXPECT_EQ(f[k].codes, r[k].codes);
    }
  }
}

// An edge cut at exactly half way across the left side: (0, 0, 2) to
// (-4, 0, 2).
struct HalfCut : Clip {
  g3s_point* a = nullptr;
  g3s_point* b = nullptr;
  g3s_point* cut(uint8_t extras) {
    g3_clip_extras = extras;
    g3s_point* in[2] = {a, b};
    g3s_point* out[2];
    EXPECT_EQ(g3_clip_line(in, out), 0);
    EXPECT_EQ(out[0], a);
    return out[1];
  }
  void SetUp() override {
    Clip::SetUp();
    a = pt(0, 0, 2);
    b = pt(-4, 0, 2);
  }
};

TEST_F(HalfCut, PackedColourChannelsKeepTenBitsAndDropTheHalf) {
  a->rgb = 0;
  b->rgb = 1023u | (2047u << 10) | (2047u << 21);
  const uint32_t c = cut(G3_EXTRA_RGB)->rgb;
  EXPECT_EQ(c & 0x3FF, 511u);
  EXPECT_EQ((c >> 11) & 0x3FF, 511u);
  EXPECT_EQ((c >> 22) & 0x3FF, 511u);
  EXPECT_EQ(c & ((1u << 10) | (1u << 21)), 0u);
}

TEST_F(HalfCut, IntensityAndTextureCoordinates) {
  a->i = 100;
  b->i = 1100;
  a->u = -256;
  b->u = 256;
  a->v = 10;
  b->v = 30;
  const g3s_point* m = cut(G3_EXTRA_UV | G3_EXTRA_I);
  EXPECT_EQ(m->i, 600);
  EXPECT_EQ(m->u, 0);
  EXPECT_EQ(m->v, 20);
  // Only the intensity asked for: u and v are not interpolated.
  EXPECT_EQ(cut(G3_EXTRA_I)->u, -256);
}

TEST_F(HalfCut, CoordinatesHeldByReferenceAreInterpolatedAsFix) {
  a->u = 2;
  a->v = 4;
  b->u = 6;
  b->v = -4;
  g3s_point* list[2] = {a, b};
  fix pairs[2][2];
  g3_sfix_uv_to_fix_uv(2, list, pairs);
  ASSERT_EQ(a->uv_ref, pairs[0]);
  EXPECT_EQ(pairs[1][0], fx(6));
  pairs[1][1] = fx(-4) + 0x8000;  // a fraction the 16-bit form cannot hold
  const g3s_point* m = cut(G3_EXTRA_UV);
  ASSERT_TRUE(m->flags & G3_PF_UV_REF);
  EXPECT_NE(m->uv_ref, pairs[0]);
  EXPECT_NE(m->uv_ref, pairs[1]);
  EXPECT_EQ(m->uv_ref[0], fx(4));
  EXPECT_EQ(m->uv_ref[1], 0x4000);
  g3_fix_uv_to_sfix_uv(2, list);
  EXPECT_FALSE(a->flags & G3_PF_UV_REF);
  EXPECT_EQ(a->u, 2);
  EXPECT_EQ(b->v, -4);
}

TEST_F(Clip, ConversionSkipsConvertedPointsButKeepsPairNumbering) {
  g3s_point* p[3] = {pt(0, 0, 1), pt(0, 0, 1), pt(0, 0, 1)};
  fix first[3][2] = {};
  fix second[3][2] = {};
  p[1]->u = 7;
  g3_sfix_uv_to_fix_uv(1, p + 1, first);
  p[2]->u = 9;
  g3_sfix_uv_to_fix_uv(3, p, second);
  EXPECT_EQ(p[0]->uv_ref, second[0]);
  EXPECT_EQ(p[1]->uv_ref, first[0]);
  EXPECT_EQ(p[2]->uv_ref, second[2]);
  EXPECT_EQ(second[2][0], fx(9));
}

// A regular polygon of n corners about the view axis, radius r at depth z.
std::vector<g3s_point*> ring(int n, double r, double z) {
  std::vector<g3s_point*> v;
  for (int k = 0; k < n; k++) {
    const double a = 2 * M_PI * k / n;
    v.push_back(Draw3D::pt(r * std::cos(a), r * std::sin(a), z));
  }
  return v;
}

TEST_F(Clip, HundredCornersCrossingEverySideFit) {
  std::vector<g3s_point*> in = ring(100, 1.3, 1.0);
  g3s_point* out[G3_CLIP_MAX_CORNERS];
  const int n = g3_clip_polygon(in.data(), out, 100);
  ASSERT_GT(n, 0);
  ASSERT_LE(n, G3_CLIP_MAX_CORNERS);
  for (int k = 0; k < n; k++) {
    EXPECT_LE(out[k]->sx, fx(640));
    EXPECT_GE(out[k]->sx, 0);
    EXPECT_LE(out[k]->sy, fx(480));
    EXPECT_GE(out[k]->sy, 0);
  }
}

TEST_F(Clip, PolygonsThatWouldOutgrowTheStoresAreRefused) {
  // A comb whose every edge crosses the right side: more corners than any
  // list holds.
  std::vector<g3s_point*> in;
  for (int k = 0; k < 100; k++) in.push_back(pt(k % 2 ? 3.0 : 0.5, -0.9 + 1.8 * k / 99, 1.0));
  g3s_point* out[G3_CLIP_MAX_CORNERS];
  EXPECT_EQ(g3_clip_polygon(in.data(), out, 100), 0);
  std::vector<g3s_point*> many = ring(101, 0.5, 1.0);
  EXPECT_EQ(g3_clip_polygon(many.data(), out, 101), 0);
}

void put_fix(uint8_t* b, fix f) {
  const uint32_t u = static_cast<uint32_t>(f);
  for (int k = 0; k < 4; k++) b[k] = static_cast<uint8_t>(u >> (8 * k));
}

void put_vector(uint8_t* model, int offset, double x, double y, double z) {
  put_fix(model + offset, fx(x));
  put_fix(model + offset + 4, fx(y));
  put_fix(model + offset + 8, fx(z));
}

TEST_F(Clip, ModelBoxes) {
  uint8_t model[96] = {};
  put_vector(model, G3_MODEL_BOX_MAX_OFFSET, 1, 2, 13);
  put_vector(model, G3_MODEL_BOX_MIN_OFFSET, -1, -2, 9);
  put_vector(model, G3_MODEL_CENTRE_OFFSET, 0, 0.5, 11);

  g3s_vector out[4];
  g3_compute_bbox(model, out);
  EXPECT_EQ(out[0], (g3s_vector{0, fx(0.5), fx(11)}));
  EXPECT_EQ(out[1], (g3s_vector{fx(1), 0, 0}));
  EXPECT_EQ(out[2], (g3s_vector{0, fx(1.5), 0}));
  EXPECT_EQ(out[3], (g3s_vector{0, 0, fx(2)}));

  identity_view();
  const int free_before = g3_count_free_points();
  g3_object_bbox(model);
  EXPECT_EQ(g3_count_free_points(), free_before);
  ASSERT_EQ(draw_calls().size(), 12u);
  for (const DrawCall& c : draw_calls()) {
    EXPECT_EQ(c.slot, 1000 + GRL_WIRE_POLY_LINE);
    EXPECT_EQ(c.color, 7);
  }
}

}  // namespace
