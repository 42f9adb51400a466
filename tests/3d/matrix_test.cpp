// Rotation matrices, the view set-up and vectors.
#include <algorithm>
#include <cmath>

#include "2d.h"
#include "g3arith.h"
#include "g3fixture.h"

namespace {

using Matrix = G3;

// Tests the fixed-point matrix, view and vector routines, mostly against exact raw values. Where
// rounding makes that impossible, M3 and its helpers build the same rotation in doubles and the
// results are compared within a tolerance. The view tests depend on order: the library is started
// with an axis assignment, the frame size is given, and only then is the view set, since the axis
// scales come from both frame and zoom.
struct M3 {
  double a[3][3];  // a[row][col]
};

M3 mul(const M3& p, const M3& q) {
  // The empty braces zero the result, which the loops need because they add into it.
  M3 r{};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      for (int k = 0; k < 3; k++) r.a[i][j] += p.a[i][k] * q.a[k][j];
  return r;
}

M3 rot(char axis, fixang ang) {
  // A full turn is 65536 angle units, so 0x4000 is 90 degrees. An axis letter other than x or y
  // gives the z rotation.
  const double t = ang * 2 * M_PI / 65536.0, c = std::cos(t), s = std::sin(t);
  if (axis == 'x') return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
  if (axis == 'y') return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// M = (P·Q·R) transposed; M's vector k (m[3k..3k+2]) is its column k, which
// is row k of the orientation.
void expect_near_orientation(const g3s_matrix& m, const M3& o, int tol) {
  // The named fields go into an array so that one index reaches them. The tolerance is in raw
  // units of 1/65536, so 40 is about 0.0006.
  const fix got[9] = {m.m0, m.m1, m.m2, m.m3, m.m4, m.m5, m.m6, m.m7, m.m8};
  for (int k = 0; k < 3; k++)
    for (int j = 0; j < 3; j++)
      EXPECT_NEAR(got[3 * k + j], o.a[k][j] * 65536.0, tol) << "vector " << k << " component " << j;
}

TEST_F(Matrix, AnglesToMatrixFollowsEachRotationOrder) {
  // Three different angles, none of them a quarter turn, make a wrong rotation order show up as a
  // clear difference. The last is past half a turn, which also covers negative sines.
  const g3s_angles a = {0x1234, 0x2A00, 0xE321};
  struct Case {
    int code;
    const char* order;
  } const cases[] = {{0, "xyz"}, {1, "yxz"}, {3, "yzx"}, {4, "xzy"}, {6, "zxy"}, {7, "xyz"}};
  auto angle_of = [&](char c) { return c == 'x' ? a.rot_x : c == 'y' ? a.rot_y : a.rot_z; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    g3s_matrix m;
    angles_2_matrix(&a, &m, c.code);
    // The letters are multiplied left to right, so "yxz" is Y·X·Z. Code 7 expects the same order
    // as code 0.
    const M3 o = mul(mul(rot(c.order[0], angle_of(c.order[0])), rot(c.order[1], angle_of(c.order[1]))),
                     rot(c.order[2], angle_of(c.order[2])));
    expect_near_orientation(m, o, 40);
  }
}

TEST_F(Matrix, ZeroAnglesGiveTheIdentityAndOrderlessCodesLeaveTheMatrix) {
  const g3s_angles zero = {0, 0, 0};
  const g3s_matrix id = {F1, 0, 0, 0, F1, 0, 0, 0, F1};
  for (int code : {0, 1, 3, 4, 6, 7}) {
    g3s_matrix m = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    angles_2_matrix(&zero, &m, code);
    EXPECT_EQ(m, id) << code;
  }
  // Codes 2 and 5 name no order, and the marker values must survive. A caller using such a code
  // has to fill the matrix beforehand.
  for (int code : {2, 5}) {
    g3s_matrix m = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const g3s_angles any = {0x1000, 0x2000, 0x3000};
    angles_2_matrix(&any, &m, code);
    EXPECT_EQ(m, (g3s_matrix{1, 2, 3, 4, 5, 6, 7, 8, 9})) << code;
  }
}

TEST_F(Matrix, QuarterTurnAboutX) {
  const g3s_angles a = {0x4000, 0, 0};
  g3s_matrix m;
  angles_2_matrix(&a, &m, 0);
  // With cosine 0 and sine 1 the second row of the x rotation is (0, 0, -1) and the third (0, 1,
  // 0). The match is exact, with no rounding left at a quarter turn.
  EXPECT_EQ(m, (g3s_matrix{F1, 0, 0, 0, 0, -F1, 0, F1, 0}));
}

TEST_F(Matrix, ViewSetUpAssignsAxesAndScales) {
  start(8);
  const g3s_matrix id = {F1, 0, 0, 0, F1, 0, 0, 0, F1};
  const g3s_vector eye = {F1, 2 * F1, 3 * F1};
  // A nonzero depth is planted so that the reset to 0 by g3_set_view_matrix can be seen.
  g3d_view_state.inst_depth = 3;
  g3_set_view_matrix(F1, &eye, &id);
  EXPECT_EQ(g3d_view_state.view_matrix, (g3s_matrix{fx(0.75), 0, 0, 0, 0, F1, 0, F1, 0}));
  EXPECT_EQ(g3d_view_state.unscaled_matrix, (g3s_matrix{F1, 0, 0, 0, 0, F1, 0, F1, 0}));
  EXPECT_EQ(g3d_view_state.axis_scale, (g3s_vector{fx(0.75), F1, F1}));
  EXPECT_EQ(g3d_view_state.view_position, eye);
  EXPECT_EQ(g3d_view_state.inst_depth, 0);

  struct Case {
    fix zoom;
    int w, h;
    g3s_vector scale;
  } const cases[] = {
      {fx(0.5), 640, 480, {fx(0.75), F1, fx(0.5)}},
      {2 * F1, 640, 480, {fix_mul(F1 / 2, fx(0.75)), F1 / 2, F1}},
      {F1, 480, 640, {F1, fix_div(F1, fix_div(640 * F1, 480 * F1)), F1}},
      {F1, 400, 400, {F1, F1, F1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << " " << c.w << "x" << c.h);
    g3_start_frame_size(c.w, c.h, F1);
    g3_set_view_matrix(c.zoom, &eye, &id);
    EXPECT_EQ(g3d_view_state.axis_scale, c.scale);
    EXPECT_EQ(g3d_view_state.zoom, c.zoom);
  }

  // Flips negate the components after the exchanges.
  ASSERT_EQ(g3_init(8, -1, 3, -2), 8);
  g3_start_frame_size(400, 400, F1);
  g3_set_view_matrix(F1, &eye, &id);
  EXPECT_EQ(g3d_view_state.view_matrix, (g3s_matrix{-F1, 0, 0, 0, 0, F1, 0, -F1, 0}));
}

TEST_F(Matrix, ViewFromAnglesMatchesViewFromTheirMatrix) {
  start(8);
  const g3s_angles a = {0x0800, 0x1100, 0xF000};
  const g3s_vector eye = {0, 0, 0};
  g3s_matrix m;
  angles_2_matrix(&a, &m, 3);
  g3_set_view_matrix(fx(0.8), &eye, &m);
  const g3s_matrix from_matrix = g3d_view_state.view_matrix;
  g3_set_view_angles(fx(0.8), &eye, &a, 3);
  // The match is exact, so both routes must go through the same matrix and scaling.
  EXPECT_EQ(g3d_view_state.view_matrix, from_matrix);
}

TEST_F(Matrix, OrderlessViewAnglesAreNoRotationOnEveryCall) {
  start(8);
  identity_view(fx(0.8));
  const g3s_matrix want = g3d_view_state.view_matrix;  // m0 = 0.75 * zoom's share
  const g3s_angles a = {0x0800, 0x1100, 0xF000};
  const g3s_vector eye = {0, 0, 0};
  for (int code : {2, 5}) {
    // angles_2_matrix leaves its output alone for these codes, so the view set-up must supply the
    // identity on each call. Starting from the previous scaled matrix would compound the zoom,
    // with z going from 0.8 to 0.64 on the second call.
    for (int call = 0; call < 3; call++) {
      SCOPED_TRACE(testing::Message() << "code " << code << " call " << call);
      g3_set_view_angles(fx(0.8), &eye, &a, code);
      EXPECT_EQ(g3d_view_state.view_matrix, want);
    }
  }
}

// Before any display mode is set the display's aspect is 0: the frame
// takes square pixels instead of collapsing every x onto the centre.
TEST_F(Matrix, FrameWithoutADisplayAspectTakesSquarePixels) {
  start(8);
  identity_view();
  const g3s_matrix square = g3d_view_state.view_matrix;
  const fix square_zoom = g3_get_zoom('X', 0x4000, 640, 480);

  grs_canvas c{};
  c.bm.w = 640;
  c.bm.h = 480;
  // Zeroed capabilities stand for a display with no mode set, so its aspect is 0.
  grs_drvcap cap{};
  grs_canvas* const old_canvas = grd_canvas;
  grs_drvcap* const old_cap = grd_cap;
  grd_canvas = &c;
  grd_cap = &cap;
  g3_start_frame();
  identity_view();
  EXPECT_EQ(g3d_view_state.view_matrix, square);
  EXPECT_EQ(g3_get_zoom('X', 0x4000, 640, 480), square_zoom);
  // The globals point at locals of this test, so they are restored before the ASSERT_NE below,
  // which returns at once when it fails.
  grd_canvas = old_canvas;
  grd_cap = old_cap;

  const g3s_vector v = {F1, 4 * F1, 0};  // right of the axis, in front
  const g3s_point* p = g3_transform_point(&v);
  ASSERT_NE(p, nullptr);
  EXPECT_GT(p->sx, g3d_view_state.centre_x + 10 * F1);
}

TEST_F(Matrix, ViewPyramidCorners) {
  start(8, 1, 2, 3);
  g3_start_frame_size(400, 400, F1);
  identity_view();
  g3s_vector c[4];
  g3_get_view_pyramid(c);
  // In a square frame at zoom 1 the edges lie at 45 degrees, so each corner is (±1, ±1, 1) divided
  // by the square root of 3. The corners go round the frame in the order of the sign tables.
  const double k = 65536.0 / std::sqrt(3.0);
  const int sx[4] = {1, 1, -1, -1}, sy[4] = {1, -1, -1, 1};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(c[i].x, sx[i] * k, 4);
    EXPECT_NEAR(c[i].y, sy[i] * k, 4);
    EXPECT_NEAR(c[i].z, k, 4);
  }
  // A degenerate view matrix gives some answer without dividing by zero.
  g3d_view_state.view_matrix = {};
  g3_get_view_pyramid(c);
}

TEST_F(Matrix, MatrixProductComposes) {
  g3s_matrix a, b, d;
  const g3s_angles aa = {0x1000, 0x0300, 0x2200}, ba = {0xF100, 0x0900, 0x0040};
  angles_2_matrix(&aa, &a, 0);
  angles_2_matrix(&ba, &b, 6);
  g3_matrix_x_matrix(&a, &b, &d);
  const g3s_vector v = {fx(1.5), fx(-20.25), fx(3.0)};
  g3s_vector once, twice;
  g3_vec_rotate(&v, &d, &once);
  g3_vec_rotate(&v, &a, &twice);
  // Source and destination are the same vector, so the rotation must read all its inputs before it
  // writes. Rotating by a and then b must equal one rotation by d, within the extra rounding of
  // the two steps.
  g3_vec_rotate(&twice, &b, &twice);
  EXPECT_NEAR(once.x, twice.x, 32);
  EXPECT_NEAR(once.y, twice.y, 32);
  EXPECT_NEAR(once.z, twice.z, 32);

  g3s_matrix t;
  g3_copy_transpose(&a, &t);
  g3_transpose(&t);
  EXPECT_EQ(t, a);
  g3_copy_transpose(&a, &t);
  // The round trip above would also pass if neither routine did anything, so the exchanged
  // elements are checked directly.
  EXPECT_EQ((g3s_vector{t.m1, t.m2, t.m5}), (g3s_vector{a.m3, a.m6, a.m7}));
}

TEST_F(Matrix, RotateRoundsOnceTowardMinusInfinity) {
  // Three products of 1/65536 each: summed before the rounding they make
  // 3/65536 * 0.5 = 1.5 raw -> 1; rounded one by one they would make 0.
  const g3s_matrix m = {F1 / 2, 0, 0, F1 / 2, 0, 0, F1 / 2, 0, 0};
  // Only m0, m3 and m6 are set, and these are the elements that feed x, so each input adds half
  // its raw value to out.x alone.
  const g3s_vector v = {1, 1, 1};
  g3s_vector out;
  g3_vec_rotate(&v, &m, &out);
  EXPECT_EQ(out.x, 1);
  const g3s_vector n = {-1, 0, 0};
  g3_vec_rotate(&n, &m, &out);
  EXPECT_EQ(out.x, -1);  // -0.5 raw floors to -1
}

TEST_F(Matrix, VectorOperations) {
  g3s_vector v = {0, 0, 0};
  g3_vec_normalize(&v);
  EXPECT_EQ(v, (g3s_vector{F1, 0, 0}));
  v = {3 * F1, 4 * F1, 0};
  EXPECT_EQ(g3_vec_mag(&v), 5 * F1);
  g3_vec_normalize(&v);
  EXPECT_NEAR(v.x, fx(0.6), 1);
  EXPECT_NEAR(v.y, fx(0.8), 1);
  EXPECT_EQ(v.z, 0);
  // Longer than a fix can measure: the direction still comes out.
  v = {fx(30000), fx(-30000), fx(30000)};
  g3_vec_normalize(&v);
  EXPECT_NEAR(v.x, 65536 / std::sqrt(3.0), 2);
  EXPECT_NEAR(v.y, -65536 / std::sqrt(3.0), 2);

  const g3s_vector a = {F1, 2 * F1, 3 * F1}, b = {-F1, F1 / 2, 4 * F1};
  EXPECT_EQ(g3_vec_dotprod(&a, &b), fx(12.0));
  g3s_vector c = a;
  // The destination is also the first operand, so x may not be stored before y and z have used it.
  // The x result is 2*4 - 3*0.5 = 6.5.
  g3_vec_cross(&c, &c, &b);
  EXPECT_EQ(c, (g3s_vector{fx(6.5), fx(-7.0), fx(2.5)}));
  g3_vec_add(&c, &a, &b);
  EXPECT_EQ(c, (g3s_vector{0, fx(2.5), 7 * F1}));
  g3_vec_sub(&c, &a, &b);
  EXPECT_EQ(c, (g3s_vector{2 * F1, fx(1.5), -F1}));
  g3_vec_scale(&c, &a, F1 / 2);
  EXPECT_EQ(c, (g3s_vector{F1 / 2, F1, fx(1.5)}));
  const g3s_vector big = {FIX_MAX, 0, 0};
  g3_vec_add(&c, &big, &big);
  // Twice 0x7FFFFFFF is 0xFFFFFFFE, which reads as -2 in 32 bits; the addition does not saturate.
  EXPECT_EQ(c.x, -2);  // wraps
}

TEST_F(Matrix, NormalsAreScaledToFit) {
  struct Case {
    // The result is the raw cross product of the edges, not a unit vector: 256 * 256 is 65536 only
    // by the size of the triangle. Taking the points in the other turning direction flips its
    // sign.
    g3s_vector p0, p1, p2, want;
  } const cases[] = {
      // (1,0,0) x (0,1,0) = 2^32 raw: two bits above 31, shifted down by 2.
      {{0, 0, 0}, {F1, 0, 0}, {F1, F1, 0}, {0, 0, 1 << 30}},
      // Small enough to stand as it is.
      {{0, 0, 0}, {256, 0, 0}, {256, 256, 0}, {0, 0, 65536}},
      {{0, 0, 0}, {0, 256, 0}, {256, 256, 0}, {0, 0, -65536}},
  };
  for (const Case& c : cases) {
    g3s_vector n;
    g3_compute_normal(&c.p0, &c.p1, &c.p2, &n);
    EXPECT_EQ(n, c.want);
  }
  // A million raw units apart: every component still fits 31 bits and the
  // largest keeps most of them.
  const g3s_vector p0 = {-1000000, 0, 5}, p1 = {1000000, 3, 0}, p2 = {1000000, 1000000, -999999};
  g3s_vector n;
  g3_compute_normal(&p0, &p1, &p2, &n);
  for (fix c : {n.x, n.y, n.z}) EXPECT_LT(g3_umag(c), 1u << 31);
  const uint32_t largest = std::max({g3_umag(n.x), g3_umag(n.y), g3_umag(n.z)});
  // The lower bound catches a shift that goes too far and throws away precision.
  EXPECT_GE(largest, 1u << 29);
  g3s_vector u;
  g3_compute_unit_normal(&p0, &p1, &p2, &u);
  EXPECT_NEAR(g3_vec_mag(&u), F1, 2);
}

}  // namespace
