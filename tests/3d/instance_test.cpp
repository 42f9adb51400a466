// Object frames: the instance stack and every start form.
#include <functional>
#include <vector>

#include "g3fixture.h"

namespace {

// Starts from a turned, zoomed view away from the origin, so that a frame computed with a missing
// rotation or offset does not pass by luck. The light is a unit vector: 0.6 and -0.8 squared add
// up to 1.
class Instance : public G3 {
 protected:
  void SetUp() override {
    G3::SetUp();
    start(64);
    const g3s_angles a = {0x0300, 0xF800, 0x2100};
    const g3s_vector eye = {-F1, -5 * F1, F1 / 2};
    g3_set_view_angles(fx(0.8), &eye, &a, 3);
    g3d_light_state.light_source = {fx(0.6), 0, fx(-0.8)};
  }
};

// The frame state that a start may change and an end must bring back. It is compared bit for bit,
// with no tolerance. The stack depth is not part of it, so the tests check that separately.
struct Snapshot {
  g3s_matrix view, object;
  g3s_vector eye, translation, light, light_vector;
  fix ldotv;
  bool operator==(const Snapshot& o) const {
    return view == o.view && object == o.object && eye == o.eye && translation == o.translation &&
           light == o.light && light_vector == o.light_vector && ldotv == o.ldotv;
  }
};

Snapshot snap() {
  const g3s_view_state& vs = g3d_view_state;
  const g3s_light_state& ls = g3d_light_state;
  return {vs.view_matrix, vs.object_matrix, vs.view_position, vs.object_translation,
          ls.light_source, ls.light_vector, ls.ldotv};
}

// A vector given by its components, dotted with v.
fix g3_dot3_test(fix a, fix b, fix c, const g3s_vector& v) {
  // Each product is rounded to 16.16 on its own, so the result can differ by a few units from one
  // the library computes another way; callers compare with a tolerance.
  return fix_mul(a, v.x) + fix_mul(b, v.y) + fix_mul(c, v.z);
}

// A start returns -1 when it opened a frame and 0 when the stack was full.
typedef std::function<int(const g3s_vector*)> StartForm;

struct NamedForm {
  const char* name;
  StartForm start;
};

std::vector<NamedForm> start_forms() {
  const g3s_angles ang = {0x1200, 0x0A40, 0xE010};
  // Static because the "matrix" lambda captures nothing and uses this after the function has
  // returned. The angles, in contrast, are captured by value, so that closure carries its own
  // copy.
  static g3s_matrix m;
  angles_2_matrix(&ang, &m, 0);
  return {
      {"plain", [](const g3s_vector* p) { return g3_start_object(p); }},
      {"angles 6", [=](const g3s_vector* p) { return g3_start_object_angles(p, &ang, 6); }},
      {"hpb 3", [](const g3s_vector* p) { return g3_start_object_hpb(p, 0x0900, 0x4000, 0x1234, 3); }},
      {"matrix", [](const g3s_vector* p) { return g3_start_object_matrix(p, &m); }},
      {"x", [](const g3s_vector* p) { return g3_start_object_x(p, 0x2800); }},
      {"y", [](const g3s_vector* p) { return g3_start_object_y(p, 0x1C00); }},
      {"z", [](const g3s_vector* p) { return g3_start_object_z(p, 0xD000); }},
      {"xy", [](const g3s_vector* p) { return g3_start_object_xy(p, 0x1000, 0x0800, 0); }},
      {"xy, y first", [](const g3s_vector* p) { return g3_start_object_xy(p, 0x1000, 0x0800, 1); }},
      {"xz", [](const g3s_vector* p) { return g3_start_object_xz(p, 0x1000, 0x0800, 0); }},
      {"xz, z first", [](const g3s_vector* p) { return g3_start_object_xz(p, 0x1000, 0x0800, 2); }},
      {"yz", [](const g3s_vector* p) { return g3_start_object_yz(p, 0x1000, 0x0800, 0); }},
      {"yz, z first", [](const g3s_vector* p) { return g3_start_object_yz(p, 0x1000, 0x0800, 4); }},
      {"zy", [](const g3s_vector* p) { return g3_start_object_zy(p, 0x3000, 0x0700); }},
  };
}

// Fills the stack, shows that further starts of every form are refused without side effects, then
// unwinds it and checks each level against the snapshot taken before it was opened.
TEST_F(Instance, NineNestedStartsEightEnds) {
  const std::vector<NamedForm> forms = start_forms();
  // Recognisable values, so that the last end can be seen to bring back the stored ones and not
  // merely some recomputed light.
  g3d_light_state.light_vector = {1, 2, 3};
  g3d_light_state.ldotv = 77;
  std::vector<Snapshot> saved;
  for (int k = 0; k < G3_INSTANCE_DEPTH; k++) {
    saved.push_back(snap());
    const g3s_vector p = {k * F1, -k * F1 / 2, 3 * F1};
    EXPECT_EQ(forms[k % forms.size()].start(&p), -1) << k;
    // Overwrites the light fields inside each frame with values of its own, so that every end has
    // something to undo.
    g3d_light_state.light_vector = {k, k, k};
    g3d_light_state.ldotv = k;
  }
  EXPECT_EQ(g3d_view_state.inst_depth, 8);
  const Snapshot full = snap();
  const g3s_vector p = {F1, F1, F1};
  // The stack is full now, so each form must return 0 and leave the frame exactly as it was; a
  // partly applied start would show in the snapshot.
  for (const NamedForm& f : forms) {
    EXPECT_EQ(f.start(&p), 0) << f.name;
    EXPECT_EQ(snap(), full) << f.name;
  }
  EXPECT_EQ(g3_push_instance(), 0);
  g3_scale_object(F1);  // a scale by 1.0 changes nothing
  EXPECT_EQ(snap(), full);
  // Frames come off in reverse order: the first end, at k = 7, must restore what was saved just
  // before the eighth start.
  for (int k = G3_INSTANCE_DEPTH - 1; k >= 0; k--) {
    g3_end_object();
    EXPECT_EQ(snap(), saved[k]) << k;
  }
  EXPECT_EQ(g3d_view_state.inst_depth, 0);
  // An end with no open frame must change nothing and must not take the depth below 0.
  g3_end_object();
  EXPECT_EQ(snap(), saved[0]);
  EXPECT_EQ(g3d_view_state.inst_depth, 0);
}

TEST_F(Instance, StartedObjectsOriginIsItsPosition) {
  const g3s_vector p = {5 * F1, 7 * F1, -F1};
  // Transformed before the start, while p still means a position in the world; inside the object
  // the same coordinates would name another place.
  g3s_point* before = g3_transform_point(&p);
  ASSERT_EQ(g3_start_object(&p), -1);
  const g3s_vector zero = {0, 0, 0};
  g3s_point* inside = g3_transform_point(&zero);
  EXPECT_EQ((g3s_vector{inside->x, inside->y, inside->z}),
            (g3s_vector{before->x, before->y, before->z}));
  EXPECT_EQ(inside->sx, before->sx);
  EXPECT_EQ(g3d_view_state.object_translation, p);
  g3_end_object();
}

TEST_F(Instance, QuarterTurnAboutX) {
  const g3s_vector p = {F1, 2 * F1, 3 * F1};
  // Angles are 16-bit fractions of a turn, so 0x4000 is 90 degrees. The three rows checked below
  // are the object's x, y and z axes in world coordinates: y turns into world z, and z into world
  // -y.
  ASSERT_EQ(g3_start_object_x(&p, 0x4000), -1);
  const g3s_matrix& o = g3d_view_state.object_matrix;
  EXPECT_EQ((g3s_vector{o.m0, o.m1, o.m2}), (g3s_vector{F1, 0, 0}));
  EXPECT_EQ((g3s_vector{o.m3, o.m4, o.m5}), (g3s_vector{0, 0, F1}));
  EXPECT_EQ((g3s_vector{o.m6, o.m7, o.m8}), (g3s_vector{0, -F1, 0}));
  EXPECT_EQ(g3d_view_state.object_translation, p);
  // The light, a world direction, in the object's coordinates.
  EXPECT_EQ(g3d_light_state.light_source, (g3s_vector{fx(0.6), fx(-0.8), 0}));
}

// Inside any frame, the view position of an object-space point and its
// world position (g3_rotate_vector) must agree, and the light source must be
// the world light seen in the object's axes. Nested under a turned outer
// object, so that the object matrix is no identity.
TEST_F(Instance, EveryStartFormCarriesTheObjectFrameAndTheLight) {
  // Taken before a start, because each start rewrites light_source in the object's axes.
  const g3s_vector world_light = g3d_light_state.light_source;
  const g3s_vector outer_pos = {F1, 3 * F1, -F1 / 2};
  const g3s_vector pos = {fx(1.5), fx(-2.25), fx(0.5)};
  // The origin tests the translation alone, the two points on axes test a direction each, and the
  // last one mixes all three components.
  const g3s_vector samples[] = {{0, 0, 0}, {F1, 0, 0}, {0, 2 * F1, 0}, {fx(0.5), fx(-1.5), 3 * F1}};
  for (const NamedForm& f : start_forms()) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ(g3_start_object_hpb(&outer_pos, 0x0400, 0x2000, 0x0C00, 3), -1);
    ASSERT_EQ(f.start(&pos), -1);
    g3s_vector world[4];
    g3s_point* inside[4];
    for (int k = 0; k < 4; k++) {
      // Both calls must run while the two frames are open: one gives the view position through the
      // object frame, the other the world position that is checked after the frames are closed.
      inside[k] = g3_transform_point_unprojected(&samples[k]);
      g3_rotate_vector(&samples[k], &world[k]);
    }
    // Copied out before the ends below, which restore the outer state.
    const g3s_matrix o = g3d_view_state.object_matrix;
    const g3s_vector light = g3d_light_state.light_source;
    g3_end_object();
    g3_end_object();
    for (int k = 0; k < 4; k++) {
      // Back in the world frame, the world position goes through the plain view. It has been
      // rounded once more than the direct path, hence the tolerance of 64 units, about 0.001.
      g3s_point* outside = g3_transform_point_unprojected(&world[k]);
      EXPECT_NEAR(inside[k]->x, outside->x, 64) << k;
      EXPECT_NEAR(inside[k]->y, outside->y, 64) << k;
      EXPECT_NEAR(inside[k]->z, outside->z, 64) << k;
    }
    // Object axes in world coordinates, dotted with the world light.
    EXPECT_NEAR(light.x, g3_dot3_test(o.m0, o.m1, o.m2, world_light), 16);
    EXPECT_NEAR(light.y, g3_dot3_test(o.m3, o.m4, o.m5, world_light), 16);
    EXPECT_NEAR(light.z, g3_dot3_test(o.m6, o.m7, o.m8, world_light), 16);
    // A new frame returns the points to the pool. Each pass takes eight, and 14 forms would need
    // 112 of the 64 available.
    g3_start_frame_size(640, 480, F1);
  }
}

TEST_F(Instance, TwoAxisFormsTurnTheAlreadyTurnedFrame) {
  const g3s_vector p = {F1, -2 * F1, fx(0.25)};
  const g3s_vector zero = {0, 0, 0};
  // Pairs a two-axis start with the two single starts it must equal. The second single start sits
  // at zero, so it turns the frame without moving it. Flags 5 for xz and 3 for yz are values that
  // must not select the swapped order.
  struct Case {
    const char* name;
    std::function<int()> two_axis;
    std::function<void()> nested;
  } const cases[] = {
      {"xy", [&] { return g3_start_object_xy(&p, 0x1000, 0x2200, 0); },
       [&] { g3_start_object_x(&p, 0x1000); g3_start_object_y(&zero, 0x2200); }},
      {"xy flag 1", [&] { return g3_start_object_xy(&p, 0x1000, 0x2200, 1); },
       [&] { g3_start_object_y(&p, 0x2200); g3_start_object_x(&zero, 0x1000); }},
      {"xz", [&] { return g3_start_object_xz(&p, 0x1000, 0x2200, 5); },
       [&] { g3_start_object_x(&p, 0x1000); g3_start_object_z(&zero, 0x2200); }},
      {"xz flag 2", [&] { return g3_start_object_xz(&p, 0x1000, 0x2200, 2); },
       [&] { g3_start_object_z(&p, 0x2200); g3_start_object_x(&zero, 0x1000); }},
      {"yz", [&] { return g3_start_object_yz(&p, 0x1000, 0x2200, 3); },
       [&] { g3_start_object_y(&p, 0x1000); g3_start_object_z(&zero, 0x2200); }},
      {"yz flag 4", [&] { return g3_start_object_yz(&p, 0x1000, 0x2200, 4); },
       [&] { g3_start_object_z(&p, 0x2200); g3_start_object_y(&zero, 0x1000); }},
      {"zy", [&] { return g3_start_object_zy(&p, 0x2200, 0x1000); },
       [&] { g3_start_object_z(&p, 0x2200); g3_start_object_y(&zero, 0x1000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.two_axis(), -1);
    const Snapshot one = snap();
    // The two-axis form opened one frame and needs one end; the nested version below opened two
    // and needs two.
    g3_end_object();
    c.nested();
    EXPECT_EQ(snap(), one);
    g3_end_object();
    g3_end_object();
  }
  // The order matters for non-zero angles only.
  ASSERT_EQ(g3_start_object_xy(&p, 0x1000, 0x2200, 0), -1);
  const Snapshot x_first = snap();
  g3_end_object();
  ASSERT_EQ(g3_start_object_xy(&p, 0x1000, 0x2200, 1), -1);
  EXPECT_FALSE(snap() == x_first);
  g3_end_object();
  // With one angle zero there is a single real turn, so both orders must give identical bits.
  for (auto [ax, ay] : {std::pair<fixang, fixang>{0, 0x2200}, {0x1000, 0}}) {
    g3_start_object_xy(&p, ax, ay, 0);
    const Snapshot a = snap();
    g3_end_object();
    g3_start_object_xy(&p, ax, ay, 1);
    EXPECT_EQ(snap(), a);
    g3_end_object();
  }
}

TEST_F(Instance, AnglesValuesAndMatrixFormsAgree) {
  const g3s_vector p = {F1, 2 * F1, 3 * F1};
  const g3s_angles a = {0x0900, 0x4000, 0x1234};
  g3_start_object_angles(&p, &a, 3);
  const Snapshot by_angles = snap();
  g3_end_object();
  // The same three angles passed separately, and below as a ready matrix, must give exactly the
  // same frame, not merely a close one.
  g3_start_object_hpb(&p, a.rot_x, a.rot_y, a.rot_z, 3);
  EXPECT_EQ(snap(), by_angles);
  g3_end_object();
  g3s_matrix m;
  angles_2_matrix(&a, &m, 3);
  g3_start_object_matrix(&p, &m);
  EXPECT_EQ(snap(), by_angles);
  g3_end_object();
  // A code without a rotation order moves the frame but does not turn it.
  g3_start_object_angles(&p, &a, 2);
  const Snapshot unturned = snap();
  g3_end_object();
  g3_start_object(&p);
  EXPECT_EQ(snap(), unturned);
  g3_end_object();
}

TEST_F(Instance, ScaleObject) {
  const g3s_vector eye = {F1, -2 * F1, 4 * F1};
  const g3s_angles a = {0x0300, 0xF800, 0x2100};
  g3_set_view_angles(F1, &eye, &a, 0);
  // Under a scale of 2, the object point (1, 0, 0) must land where (2, 0, 0) does without it.
  const g3s_vector two = {2 * F1, 0, 0}, one = {F1, 0, 0};
  g3s_point* unscaled = g3_transform_point_unprojected(&two);
  // The scale changes the current frame in place, so a frame is pushed first and the end below can
  // undo it.
  ASSERT_EQ(g3_push_instance(), -1);
  g3_scale_object(2 * F1);
  g3s_point* scaled = g3_transform_point_unprojected(&one);
  EXPECT_EQ((g3s_vector{scaled->x, scaled->y, scaled->z}),
            (g3s_vector{unscaled->x, unscaled->y, unscaled->z}));
  g3_scale_object(0);
  EXPECT_EQ(g3d_view_state.view_matrix, g3s_matrix{});
  EXPECT_EQ(g3d_view_state.object_matrix, g3s_matrix{});
  // Scaling divides the eye position by the factor. With a factor of 0 each component saturates by
  // its sign: the eye (1, -2, 4) becomes largest, most negative, largest.
  EXPECT_EQ(g3d_view_state.view_position, (g3s_vector{FIX_MAX, FIX_SAT_NEG, FIX_MAX}));
  g3_end_object();
  EXPECT_NE(g3d_view_state.view_matrix, g3s_matrix{});
}

TEST_F(Instance, ViewSetUpEmptiesTheStack) {
  const g3s_vector p = {F1, 0, 0};
  g3_start_object(&p);
  g3_start_object_x(&p, 0x100);
  const g3s_matrix id = {F1, 0, 0, 0, F1, 0, 0, 0, F1};
  g3_set_view_matrix(F1, &p, &id);
  EXPECT_EQ(g3d_view_state.inst_depth, 0);
  const Snapshot s = snap();
  // The two frames opened above were discarded by the new view, so this end has nothing to pop and
  // must not bring back an old frame.
  g3_end_object();
  EXPECT_EQ(snap(), s);
}

}  // namespace
