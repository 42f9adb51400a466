// Start-up, the point pool, frames and the frame-level queries.
#include <cmath>

#include "2d.h"
#include "g3fixture.h"
#include "memall.h"

namespace {

using Pool = G3;

// g3_init returns the number of points it made room for, but the free list is only built when a
// frame starts. Until then, both single and list requests come back empty.
TEST_F(Pool, NoPointBeforeTheFirstFrame) {
  ASSERT_EQ(g3_init(4, 1, 3, 2), 4);
  EXPECT_EQ(g3_alloc_point(), nullptr);
  EXPECT_EQ(g3_count_free_points(), 0);
  g3s_point* list[1];
  EXPECT_EQ(g3_alloc_list(1, list), 0);
}

TEST_F(Pool, FrameHandsOutEveryPointInPoolOrderThenNull) {
  for (uint16_t n : {uint16_t{1}, uint16_t{3}, uint16_t{700}}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(g3_init(n, 1, 3, 2), n);
    g3_start_frame_size(640, 480, F1);
    EXPECT_EQ(g3_count_free_points(), n);
    for (int k = 0; k < n; k++) ASSERT_EQ(g3_alloc_point(), &g3d_view_state.pool[k]);
    // Reports are cleared here so that the count below covers only the two failed requests.
    g3_reports().clear();
    EXPECT_EQ(g3_alloc_point(), nullptr);
    EXPECT_EQ(g3_alloc_point(), nullptr);
    EXPECT_EQ(g3_reports().size(), 1u) << "exhaustion is reported once a frame";
    // The next frame frees everything again, whatever was held.
    g3_start_frame_size(640, 480, F1);
    EXPECT_EQ(g3_count_free_points(), n);
    EXPECT_EQ(g3_alloc_point(), &g3d_view_state.pool[0]);
    g3_shutdown();
  }
  EXPECT_EQ(g3d_view_state.pool_size, 0);
  EXPECT_EQ(g3d_view_state.free_list, nullptr);
}

TEST_F(Pool, FreeListGivesTheFirstElementBackFirst) {
  start(8);
  g3s_point* l[3];
  ASSERT_EQ(g3_alloc_list(3, l), 3);
  EXPECT_EQ(l[0], &g3d_view_state.pool[0]);
  EXPECT_EQ(l[2], &g3d_view_state.pool[2]);
  // The points are freed in a scrambled order to show that reuse follows the order of the freed
  // list, not the order of addresses. Freeing from front to back onto a last-in, first-out list
  // would hand back l[1] first.
  g3s_point* rev[3] = {l[2], l[0], l[1]};
  g3_free_list(3, rev);
  EXPECT_EQ(g3_alloc_point(), l[2]);
  EXPECT_EQ(g3_alloc_point(), l[0]);
  EXPECT_EQ(g3_alloc_point(), l[1]);
  // Counts of zero and below free nothing, so five of the eight points remain free after three are
  // taken again.
  g3_free_list(0, rev);
  g3_free_list(-1, rev);
  EXPECT_EQ(g3_count_free_points(), 5);
}

TEST_F(Pool, BadFreesAreReportedAndLeaveTheListWhole) {
  start(4);
  g3s_point* a = g3_alloc_point();
  g3s_point* b = g3_alloc_point();
  g3_free_point(a);
  g3s_point outside{};
  // The last entry lies within the pool's memory but not at the start of a point, so a range check
  // alone would let it through.
  g3s_point* const bad[] = {
      a,                                                              // twice
      &outside,                                                       // not in the pool
      nullptr,
      &g3d_view_state.pool[4],                                        // one past the end
      reinterpret_cast<g3s_point*>(reinterpret_cast<char*>(b) + 4),   // inside a point
  };
  for (g3s_point* p : bad) {
    g3_reports().clear();
    g3_free_point(p);
    EXPECT_EQ(g3_reports().size(), 1u);
    // The count stays at three after each bad free. Had the double free been accepted, the same
    // point would be on the list twice and could be handed to two holders.
    EXPECT_EQ(g3_count_free_points(), 3);
  }
  // Three distinct points come out, then nothing.
  g3s_point* got[3];
  ASSERT_EQ(g3_alloc_list(3, got), 3);
  EXPECT_NE(got[0], got[1]);
  EXPECT_NE(got[1], got[2]);
  EXPECT_NE(got[0], got[2]);
  // The point b was never properly freed, so it must not be among those handed out.
  for (g3s_point* p : got) EXPECT_NE(p, b);
  EXPECT_EQ(g3_alloc_point(), nullptr);
}

TEST_F(Pool, ListsAndDuplicatesTakeAllOrNothing) {
  start(3);
  g3s_point* p = g3_alloc_point();
  p->x = 1;
  p->y = -2;
  p->z = 3;
  p->sx = 4;
  p->sy = 5;
  p->codes = 0x81;
  p->flags = 0x28;
  p->u = -7;
  p->v = 9;
  p->i = 0x1234;
  g3s_point* l[3] = {nullptr, nullptr, nullptr};
  // Two points are free and three are wanted, so the request takes none and leaves the caller's
  // array as it was.
  EXPECT_EQ(g3_alloc_list(3, l), 0);
  EXPECT_EQ(l[0], nullptr);
  EXPECT_EQ(g3_count_free_points(), 2);

  g3s_point* d = g3_dup_point(p);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d, p);
  EXPECT_EQ((std::vector<int>{d->x, d->y, d->z, d->sx, d->sy, d->codes, d->flags, d->u, d->v, d->i}),
            (std::vector<int>{1, -2, 3, 4, 5, 0x81, 0x28, -7, 9, 0x1234}));
  // This takes the last of the three points, so the next duplicate has nothing to copy into and
  // returns null.
  g3_alloc_point();
  EXPECT_EQ(g3_dup_point(p), nullptr);
}

// The arguments name an axis by number, negative when it is reversed. Swap bit 4 exchanges y and
// z, while reversing the whole order needs all three exchanges. A flip bit stands for a place
// after sorting: 1 for the first and 4 for the third.
TEST_F(Pool, AxisAssignment) {
  struct Case {
    int ax, ay, az;
    uint8_t swaps, flips;
  } const cases[] = {
      {1, 3, 2, 4, 0},  // the game's: only y and z exchange
      {-1, 2, 3, 0, 1},
      {1, 2, 3, 0, 0},
      {1, -3, 2, 4, 4},  // the flip follows y into its sorted (third) place
      {3, 2, 1, 1 | 2 | 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << "," << c.az);
    ASSERT_EQ(g3_init(2, c.ax, c.ay, c.az), 2);
    EXPECT_EQ(g3d_view_state.axis_swaps, c.swaps);
    EXPECT_EQ(g3d_view_state.axis_flips, c.flips);
  }
}

TEST_F(Pool, FailedAllocationKeepsThePool) {
  start(5);
  g3s_point* const before = g3d_view_state.pool;
  ASSERT_EQ(MemPushAllocator([](size_t) -> void* { return nullptr; }, nullptr, nullptr), 0);
  // This is an EXPECT so that a failure still reaches the pop below and later allocations work
  // again. The old pool must survive, so a new one has to be obtained before the old is given up.
  EXPECT_EQ(g3_init(9, 1, 3, 2), 0);
  MemPopAllocator();
  EXPECT_EQ(g3d_view_state.pool, before);
  EXPECT_EQ(g3d_view_state.pool_size, 5);
  EXPECT_EQ(g3_init(0, 1, 3, 2), 0);
}

TEST_F(Pool, FrameGeometryAndObjectFrame) {
  start(2);
  // A leftover object frame is planted to show that both starting and ending a frame reset it to
  // identity with no translation.
  g3d_view_state.object_translation = {1, 2, 3};
  g3d_view_state.object_matrix.m1 = 5;
  g3_start_frame_size(640, 480, fx(1.2));
  EXPECT_EQ(g3d_view_state.x_scale, 320 * F1);
  EXPECT_EQ(g3d_view_state.centre_x, 320 * F1);
  EXPECT_EQ(g3d_view_state.y_scale, 240 * F1);
  EXPECT_EQ(g3d_view_state.centre_y, 240 * F1);
  EXPECT_EQ(g3d_view_state.aspect, fx(1.2));
  EXPECT_EQ(g3d_view_state.object_matrix, (g3s_matrix{F1, 0, 0, 0, F1, 0, 0, 0, F1}));
  EXPECT_EQ(g3d_view_state.object_translation, (g3s_vector{0, 0, 0}));
  g3d_view_state.object_translation = {1, 2, 3};
  EXPECT_EQ(g3_end_frame(), 0);
  EXPECT_EQ(g3d_view_state.object_translation, (g3s_vector{0, 0, 0}));
}

TEST_F(Pool, FrameFromTheCurrentCanvas) {
  start(2);
  grs_canvas c{};
  c.bm.w = 320;
  c.bm.h = 200;
  grs_drvcap cap{};
  cap.aspect = fx(0.8);
  // The canvas and the display record here are locals, so the old globals must be put back before
  // they go out of scope.
  grs_canvas* const old_canvas = grd_canvas;
  grs_drvcap* const old_cap = grd_cap;
  grd_canvas = &c;
  grd_cap = &cap;
  g3_start_frame();
  EXPECT_EQ(g3d_view_state.canvas_w, 320);
  EXPECT_EQ(g3d_view_state.canvas_h, 200);
  EXPECT_EQ(g3d_view_state.aspect, fx(0.8));
  EXPECT_EQ(g3d_view_state.centre_y, 100 * F1);
  cap.aspect = F1;
  // The zoom query reads the display's aspect as a side effect.
  g3_get_zoom('X', 0x4000, 640, 480);
  EXPECT_EQ(g3d_view_state.aspect, F1);
  grd_canvas = old_canvas;
  grd_cap = old_cap;
}

// The angle 0x4000 is a right angle, so the tangent of half of it is 1. With r as height over
// width, X is multiplied by r when r is below 1 and Y is divided by r when r is above 1; the other
// cases keep the tangent. The letter is case-sensitive.
TEST_F(Pool, ZoomForAViewingAngle) {
  start(1);
  grs_drvcap cap{};
  cap.aspect = F1;
  grs_drvcap* const old_cap = grd_cap;
  grd_cap = &cap;
  struct Case {
    char axis;
    int w, h;
    fix want;
  } const cases[] = {
      {'X', 640, 480, fx(0.75)},  // r = 0.75: the width needs the narrower zoom
      {'x', 640, 480, F1},        // any other letter gives the tangent itself
      {'Y', 640, 480, F1},
      {'Y', 480, 640, fix_div(F1, fix_div(640 * F1, 480 * F1))},  // r = 4/3
      {'X', 480, 640, F1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.axis << " " << c.w << "x" << c.h);
    EXPECT_EQ(g3_get_zoom(c.axis, 0x4000, c.w, c.h), c.want);
  }
  grd_cap = old_cap;
}

TEST_F(Pool, FieldOfViewOfTheSetView) {
  start(1);
  identity_view();
  fixang h, v;
  g3_get_FOV(&h, &v);
  // xs = 0.75, ys = zs = 1: tan(h/2) = 4/3, v a right angle.
  const double want_h = 2 * std::atan(4.0 / 3.0) / (2 * M_PI) * 65536;
  // Half the angle is about 53.13 degrees, so h should be near 19344. The tolerance of 24 units is
  // about 0.13 of a degree.
  EXPECT_NEAR(h, want_h, 24);
  EXPECT_EQ(v, 0x4000);
}

TEST_F(Pool, ProjectedSizes) {
  start(1);
  identity_view(F1);
  // x_scale 320, xs 0.75: 240 pixels per unit at depth 1; y 240 per unit.
  EXPECT_EQ(g3_max_pixsize(F1, -2 * F1), -1);
  // Half a unit behind the eye is less than the size of one unit, and the answers are 640 by 480,
  // the same as the whole canvas. Two units behind, the object is out of reach and the answer is
  // -1.
  EXPECT_EQ(g3_max_pixsize(F1, -F1 / 2), 640 * F1);
  EXPECT_EQ(g3_w_pixsize(F1, -F1 / 2), 640 * F1);
  EXPECT_EQ(g3_h_pixsize(F1, -F1 / 2), 480 * F1);
  EXPECT_EQ(g3_max_pixsize(F1, 0), FIX_MAX);
  // Width and height agree here because the 0.75 scale brings the 320 pixels per unit across down
  // to the 240 used vertically.
  EXPECT_EQ(g3_w_pixsize(F1, 2 * F1), 120 * F1);
  EXPECT_EQ(g3_h_pixsize(F1, 2 * F1), 120 * F1);
  EXPECT_EQ(g3_max_pixsize(F1, 2 * F1), 120 * F1);
  EXPECT_EQ(g3_h_pixsize(F1, 4 * F1), 60 * F1);
  // Tiny depth: the quotient no longer fits and saturates.
  EXPECT_EQ(g3_max_pixsize(100 * F1, 1), FIX_MAX);
}

// The shift is the number of halvings from 256 down to the row count, so 16 rows give 4 and 32
// give 3. A count between powers of two rounds down, as 17 does to 16. One row or fewer gives 8,
// and 256 or more gives 0.
TEST_F(Pool, LightTableSettings) {
  struct Case {
    int rows_per_unit;
    uint8_t shift;
  } const sizes[] = {{16, 4}, {256, 0}, {1, 8}, {0, 8}, {-5, 8}, {32, 3}, {17, 4}, {4096, 0}};
  for (const Case& c : sizes) {
    g3_set_ltab_size(c.rows_per_unit);
    EXPECT_EQ(g3d_light_state.ltab_shift, c.shift) << c.rows_per_unit;
  }
  g3_set_ltab_size(16);
  // The limit is the row count shifted up by 8 plus the current shift, less one, so the size must
  // be set first. With 24 rows and shift 4 that is 24 * 4096 - 1 = 0x17FFF, and 48 rows at shift 3
  // come to the same.
  g3_set_ltab_max(24);
  EXPECT_EQ(g3d_light_state.ltab_shift, 4);
  EXPECT_EQ(g3d_light_state.ltab_max, 0x17FFFu);
  g3_set_ltab_size(32);
  g3_set_ltab_max(48);
  EXPECT_EQ(g3d_light_state.ltab_max, 0x17FFFu);
  g3_set_ltab_size(256);
  g3_set_ltab_max(1);
  EXPECT_EQ(g3d_light_state.ltab_max, 0xFFu);
  // The light settings are global, so the test ends by putting back 16 rows per unit and a limit
  // of 24 rows.
  g3_set_ltab_size(16);
  g3_set_ltab_max(24);
}

}  // namespace
