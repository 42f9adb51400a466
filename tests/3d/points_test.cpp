// Point transform, clip codes, projection and the offset families.
#include <functional>

#include "g3fixture.h"

namespace {

using Points = G3;

// This pattern is put in sx and sy before a call, so a test can tell a coordinate that was never
// stored from one that was computed.
constexpr fix kUntouched = 0x5A5A5A5A;

// The point lives on the caller's stack, not in the pool. Its codes and flags start at zero, so
// each test presets the ones it wants to watch.
g3s_point view_point(fix x, fix y, fix z) {
  g3s_point p{};
  p.x = x;
  p.y = y;
  p.z = z;
  p.sx = p.sy = kUntouched;
  return p;
}

// The sides are tested by comparing x and y with z and -z, so a point exactly on a side is inside
// and one raw unit further is out. A depth of zero already counts as behind. With z = -F1 the
// origin fails every comparison at once, because 0 > -F1 and 0 < F1 on both axes, which sets all
// four side bits as well as the behind bit.
TEST_F(Points, ClipCodes) {
  struct Case {
    fix x, y, z;
    uint8_t codes;
  } const cases[] = {
      {F1, 0, F1, 0},  // on a side is inside
      {F1 + 1, 0, F1, G3_CC_RIGHT},
      {-F1, 0, F1, 0},
      {-F1 - 1, 0, F1, G3_CC_LEFT},
      {0, F1 + 1, F1, G3_CC_ABOVE},
      {0, -F1 - 1, F1, G3_CC_BELOW},
      {5 * F1, -7 * F1, F1, G3_CC_RIGHT | G3_CC_BELOW},
      {0, 0, 1, 0},
      {0, 0, 0, G3_CC_BEHIND},
      {0, 0, -F1, 0x8F},
      {0, 0, INT32_MIN, G3_CC_RIGHT | G3_CC_ABOVE | G3_CC_BEHIND},  // -z wraps to itself
  };
  for (const Case& c : cases) {
    g3s_point p = view_point(c.x, c.y, c.z);
    // A stale code is planted first to show that code_point replaces the old byte instead of
    // adding bits to it.
    p.codes = 0x40;
    EXPECT_EQ(code_point(&p), c.codes) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(p.codes, c.codes);
  }
}

TEST_F(Points, ProjectionOnA640By480Canvas) {
  start(8);
  constexpr fix MIN = INT32_MIN;
  // Expected values follow sx = 320 + x * 320 / z and sy = 240 - y * 240 / z. For (-1, -1, 2) that
  // is 320 - 160 = 160 and 240 + 120 = 360. In the raw-unit rows 3 * 240 / 7 is 102.86, which
  // gives 102 for either sign. In the last row the vertical difference wraps and the point still
  // counts as projected; the failing rows fail on the horizontal sum.
  struct Case {
    fix x, y, z;
    bool projected;
    fix sx, sy;
  } const cases[] = {
      {F1, 0, F1, true, 640 * F1, 240 * F1},
      {0, F1, F1, true, 320 * F1, 0},
      {-F1, -F1, 2 * F1, true, 160 * F1, 360 * F1},
      // Quotients truncate toward zero: 3 * 320.0 / 7.0 is 137.14 raw.
      {3, -3, 7 * F1, true, 320 * F1 + 137, 240 * F1 + 102},
      {-3, 3, 7 * F1, true, 320 * F1 - 137, 240 * F1 - 102},
      // The horizontal sum overflows after sy is stored.
      {32767 * F1, 0, F1, false, kUntouched, 240 * F1},
      // At the smallest depth every quotient saturates: 0x7FFFFFFF for a
      // non-negative product, 0x80000000 for a negative one.
      {0, 0, 1, false, kUntouched, fix_sub_wrap(240 * F1, FIX_MAX)},
      {-5 * F1, -F1, 1, true, fix_add_wrap(MIN, 320 * F1), fix_add_wrap(MIN, 240 * F1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    g3s_point p = view_point(c.x, c.y, c.z);
    p.codes = 0;
    // An unrelated flag is set beforehand. Success must add only the projected bit, giving 0x28,
    // while failure must leave 0x20 alone and report through the codes.
    p.flags = 0x20;
    EXPECT_EQ(g3_project_point(&p), c.projected);
    EXPECT_EQ(p.sx, c.sx);
    EXPECT_EQ(p.sy, c.sy);
    EXPECT_EQ(p.flags, c.projected ? 0x28 : 0x20);
    EXPECT_EQ(p.codes, c.projected ? 0 : G3_CC_OVERFLOW);
  }
  // A depth of zero or less is refused before anything is written, so even the overflow code is
  // not set and the old codes stay at 3.
  for (fix z : {0, -F1}) {
    g3s_point p = view_point(F1, F1, z);
    p.flags = 0x20;
    p.codes = 3;
    EXPECT_FALSE(g3_project_point(&p));
    EXPECT_EQ(p.sx, kUntouched);
    EXPECT_EQ(p.sy, kUntouched);
    EXPECT_EQ(p.flags, 0x20);
    EXPECT_EQ(p.codes, 3);
  }
}

// With the axes in plain order, (3, 1, 2) less the eye is (2, 1, 2), and the 0.75 scale makes x
// 1.5. The screen position is then 320 + 320 * 1.5 / 2 = 560 and 240 - 240 / 2 = 120.
TEST_F(Points, TransformSubtractsTheEyeAndRotates) {
  start(8, 1, 2, 3);
  identity_view(F1, {F1, 0, 0});  // view matrix diag(0.75, 1, 1)
  const g3s_vector pos = {3 * F1, F1, 2 * F1};
  g3s_point* p = g3_transform_point(&pos);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ((g3s_vector{p->x, p->y, p->z}), (g3s_vector{fx(1.5), F1, 2 * F1}));
  EXPECT_EQ(p->codes, 0);
  EXPECT_EQ(p->flags, G3_PF_PROJECTED);
  EXPECT_EQ(p->sx, 560 * F1);
  EXPECT_EQ(p->sy, 120 * F1);

  // The pool gives back the most recently freed point first, so the dirtied point is the one
  // reused below. That lets the test see that flags are cleared and that sx is never written.
  g3s_point* q = g3_alloc_point();
  q->flags = 0xFF;
  q->sx = kUntouched;
  g3_free_point(q);
  q = g3_transform_point_unprojected(&pos);
  EXPECT_EQ(q->flags, 0);
  EXPECT_EQ(q->sx, kUntouched);
  EXPECT_EQ(q->z, 2 * F1);

  // Behind the eye: coded, not projected.
  const g3s_vector behind = {F1, 0, -F1};
  g3s_point* b = g3_transform_point(&behind);
  EXPECT_EQ(b->codes & G3_CC_BEHIND, G3_CC_BEHIND);
  EXPECT_EQ(b->flags, 0);

  // The game's axes: its y is the depth, its z is up.
  start(8);
  identity_view();
  // The exchange of y and z turns (0, 5, 1) into (0, 1, 5), and 240 * 1 / 5 puts the point 48
  // pixels above the centre.
  const g3s_vector ahead = {0, 5 * F1, F1};
  g3s_point* g = g3_transform_point(&ahead);
  EXPECT_EQ((g3s_vector{g->x, g->y, g->z}), (g3s_vector{0, F1, 5 * F1}));
  EXPECT_EQ(g->sy, 240 * F1 - 48 * F1);
}

// The low byte of a list result is the OR of the points' codes and the next byte is their AND. A
// zero low byte means no point needs clipping; a nonzero second byte means all of them lie beyond
// one common side.
TEST_F(Points, ListsCombineTheCodes) {
  start(16, 1, 2, 3);
  identity_view();
  struct Case {
    g3s_vector pos[3];
    uint32_t result;
  } const cases[] = {
      {{{0, 0, F1}, {-5 * F1, 0, F1}, {0, 0, 2 * F1}}, 0x0001},  // one left: OR 1, AND 0
      {{{0, 5 * F1, F1}, {F1, 3 * F1, 2 * F1}, {0, 9 * F1, F1}}, 0x0808},  // all above
      {{{0, 5 * F1, -F1}, {0, 0, F1}, {0, 0, F1}}, 0x008B},
  };
  for (const Case& c : cases) {
    g3s_point* out[3];
    EXPECT_EQ(g3_transform_list(c.pos, out, 3), c.result);
    EXPECT_EQ(g3_codes_list(out, 3), c.result);
    // Clearing the flags makes g3_project_list do the projection again, so the check below does
    // not pass on what g3_transform_list left behind.
    for (g3s_point* p : out) p->flags = 0;
    EXPECT_EQ(g3_project_list(out, 3), c.result);
    // The middle point has a positive depth in each case, so it is projected even where it lies
    // off to the left or above. The first point of the last case is behind the eye and could not
    // serve here.
    EXPECT_EQ(out[1]->flags & G3_PF_PROJECTED, G3_PF_PROJECTED);
    g3s_point* un[3];
    EXPECT_EQ(g3_transform_list_unprojected(c.pos, un, 3), c.result);
    EXPECT_EQ(un[1]->flags, 0);
    // Each round takes six points, 18 over the three cases, so the pool of 16 would run out if
    // they were not returned.
    g3_free_list(3, out);
    g3_free_list(3, un);
  }
}

TEST_F(Points, ListTakesNothingWhenThePoolIsShort) {
  start(2, 1, 2, 3);
  identity_view();
  const g3s_vector pos[3] = {{0, 0, F1}, {0, 0, F1}, {0, 0, F1}};
  g3s_point* out[3];
  // A short pool fails the whole list: the result has every bit of both code bytes set, the output
  // pointers are null, and the two free points stay free.
  EXPECT_EQ(g3_transform_list(pos, out, 3), 0xFFFFu);
  for (g3s_point* p : out) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(g3_count_free_points(), 2);
  EXPECT_EQ(g3_reports().size(), 1u);
  // Single point makers answer null once the pool is empty.
  ASSERT_NE(g3_transform_point(pos), nullptr);
  ASSERT_NE(g3_transform_point(pos), nullptr);
  EXPECT_EQ(g3_transform_point(pos), nullptr);
  EXPECT_EQ(g3_transform_point_unprojected(pos), nullptr);
  EXPECT_EQ(g3_rotate_point(pos), nullptr);
  EXPECT_EQ(g3_rotate_descale_point(pos), nullptr);
  EXPECT_EQ(g3_new_offset_point_x(g3d_view_state.pool, F1), nullptr);
}

TEST_F(Points, OffsetFamiliesStepAlongTheFrameAxes) {
  start(64);
  // Turning about all three axes and using different values for d, e and f makes a swapped
  // argument or a wrong matrix entry change the result.
  const g3s_angles a = {0x1100, 0x0C40, 0x2345};
  const g3s_vector eye = {F1, -F1, 0};
  g3_set_view_angles(fx(0.9), &eye, &a, 3);
  const fix d = fx(2.5), e = fx(-1.25), f = fx(0.75);

  struct Form {
    const char* name;
    g3s_vector step;  // the same offset through the three-axis form
    std::function<void(g3s_point*)> in_place;
    std::function<g3s_point*(const g3s_point*)> made;
  };
  // This reads the current view, so the view angles must be set before the table of forms is
  // built.
  auto step = [](fix x, fix y, fix z) {
    g3s_vector o;
    g3_rotate_offset(x, y, z, &o);
    return o;
  };
  // The vec form adds this vector as it stands, in view space, which is why its step is v itself
  // and not a rotated one. g3_rotate_offset_vec, checked at the end, does rotate it.
  const g3s_vector v = {F1, 2 * F1, -3 * F1};
  const Form forms[] = {
      {"x", step(d, 0, 0), [&](g3s_point* p) { g3_offset_point_x(p, d); },
       [&](const g3s_point* s) { return g3_new_offset_point_x(s, d); }},
      {"y", step(0, d, 0), [&](g3s_point* p) { g3_offset_point_y(p, d); },
       [&](const g3s_point* s) { return g3_new_offset_point_y(s, d); }},
      {"z", step(0, 0, d), [&](g3s_point* p) { g3_offset_point_z(p, d); },
       [&](const g3s_point* s) { return g3_new_offset_point_z(s, d); }},
      {"xy", step(d, e, 0), [&](g3s_point* p) { g3_offset_point_xy(p, d, e); },
       [&](const g3s_point* s) { return g3_new_offset_point_xy(s, d, e); }},
      {"xz", step(d, 0, e), [&](g3s_point* p) { g3_offset_point_xz(p, d, e); },
       [&](const g3s_point* s) { return g3_new_offset_point_xz(s, d, e); }},
      {"yz", step(0, d, e), [&](g3s_point* p) { g3_offset_point_yz(p, d, e); },
       [&](const g3s_point* s) { return g3_new_offset_point_yz(s, d, e); }},
      {"xyz", step(d, e, f), [&](g3s_point* p) { g3_offset_point_xyz(p, d, e, f); },
       [&](const g3s_point* s) { return g3_new_offset_point_xyz(s, d, e, f); }},
      {"vec", v, [&](g3s_point* p) { g3_offset_point_vec(p, &v); },
       [&](const g3s_point* s) { return g3_new_offset_point_vec(s, &v); }},
  };
  const g3s_vector origin = {2 * F1, 10 * F1, F1};
  // Each form takes two points and frees neither, 16 in all, which the pool of 64 allows for.
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    g3s_point* src = g3_transform_point(&origin);
    ASSERT_EQ(src->flags & G3_PF_PROJECTED, G3_PF_PROJECTED);
    src->flags |= G3_PF_CLIPPER;
    const g3s_point before = *src;
    const g3s_vector want = {fix_add_wrap(before.x, form.step.x), fix_add_wrap(before.y, form.step.y),
                             fix_add_wrap(before.z, form.step.z)};

    g3s_point* made = form.made(src);
    EXPECT_EQ((g3s_vector{made->x, made->y, made->z}), want);
    EXPECT_EQ(made->flags, 0);
    // code_point writes into its argument, so it runs on a copy. Run on the point itself, it would
    // overwrite the very codes being checked.
    g3s_point check = *made;
    EXPECT_EQ(made->codes, code_point(&check));
    EXPECT_EQ((g3s_vector{src->x, src->y, src->z}), (g3s_vector{before.x, before.y, before.z}));
    EXPECT_EQ(src->flags, before.flags);

    // Moving a point must work out its codes afresh, so a wrong value is planted here.
    src->codes = 0x40;
    form.in_place(src);
    EXPECT_EQ((g3s_vector{src->x, src->y, src->z}), want);
    EXPECT_EQ(src->flags, G3_PF_CLIPPER);  // only the projected bit goes
    check = *src;
    EXPECT_EQ(src->codes, code_point(&check));
  }

  g3s_point* src = g3_transform_point(&origin);
  // The set forms write into a point the caller supplies, which need not come from the pool, and
  // they clear its old flags.
  g3s_point dst{};
  dst.flags = 0xFF;
  const g3s_vector sy = step(0, d, 0);
  g3_set_offset_point_y(src, d, &dst);
  EXPECT_EQ((g3s_vector{dst.x, dst.y, dst.z}),
            (g3s_vector{src->x + sy.x, src->y + sy.y, src->z + sy.z}));
  EXPECT_EQ(dst.flags, 0);
  g3_set_offset_point_x(src, 0, &dst);
  EXPECT_EQ(dst.x, src->x);
  g3_set_offset_point_z(src, 0, &dst);
  EXPECT_EQ(dst.z, src->z);

  // Single-axis steps are one product per component.
  g3s_vector o;
  g3_axis_offset_z(d, &o);
  const g3s_matrix& m = g3d_view_state.view_matrix;
  EXPECT_EQ(o, (g3s_vector{fix_mul(d, m.m6), fix_mul(d, m.m7), fix_mul(d, m.m8)}));
  g3_rotate_offset_vec(&v, &o);
  EXPECT_EQ(o, step(v.x, v.y, v.z));
}

TEST_F(Points, RotationsWithoutTheEye) {
  start(8);
  // The eye is far off to one side, so a rotation that wrongly subtracted it would give a very
  // different x.
  identity_view(F1, {100 * F1, 0, 0});
  // Dirty codes and flags go back to the pool and come out again with the next point.
  // g3_rotate_point leaves both as they were, so its callers cannot rely on either;
  // g3_rotate_descale_point clears the flags.
  g3s_point* held = g3_alloc_point();
  held->codes = 0x33;
  held->flags = 0x44;
  g3_free_point(held);
  const g3s_vector dir = {F1, 2 * F1, 3 * F1};
  g3s_point* p = g3_rotate_point(&dir);
  EXPECT_EQ(p, held);
  EXPECT_EQ((g3s_vector{p->x, p->y, p->z}), (g3s_vector{fx(0.75), 3 * F1, 2 * F1}));
  EXPECT_EQ(p->codes, 0x33);
  EXPECT_EQ(p->flags, 0x44);

  // Undo the scaling and the screen's shape: a direction comes back at
  // unit depth per unit forward.
  struct Case {
    g3s_vector v, want;
  } const cases[] = {
      {{0, F1, 0}, {0, 0, F1}},
      {{F1, 0, 0}, {fix_div(F1, fx(0.75)), 0, 0}},
      {{0, 0, F1}, {0, -fix(int64_t(F1) * (320 * F1) / (240 * F1)), 0}},
  };
  for (const Case& c : cases) {
    g3s_point* d = g3_rotate_descale_point(&c.v);
    EXPECT_EQ((g3s_vector{d->x, d->y, d->z}), c.want);
    EXPECT_EQ(d->flags, 0);
  }

  // The vector multiplies the matrix from the left and the translation is added last. For (1, 2,
  // 3), x is 10 - 2 = 8, y is 1 and z is 3 - 1 = 2; the transposed product would give 12 for x.
  g3d_view_state.object_matrix = {0, F1, 0, -F1, 0, 0, 0, 0, F1};
  g3d_view_state.object_translation = {10 * F1, 0, -F1};
  g3s_vector w;
  g3_rotate_vector(&dir, &w);
  EXPECT_EQ(w, (g3s_vector{8 * F1, F1, 2 * F1}));
}

}  // namespace
