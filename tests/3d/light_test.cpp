// Light values from the light state.
#include <cstdlib>

#include "g3fixture.h"
#include "g3light.h"

namespace {

// Checks the fixed-point light values that the g3_light family returns, working through the global
// g3d_light_state. Set-up starts the library, saves that state and then loads plain values: no
// flags, zero ambient, full weights and a table top of 0x17FFF. Some tests drive the whole chain,
// where the source is set first and the per-object evaluation then turns it into the weighted
// light vector. Others write the vectors and their dot product straight into the state, to test
// the sum alone.
class Light : public G3 {
 protected:
  void SetUp() override {
    G3::SetUp();
    start(700, 1, 2, 3);
    identity_view();
    g3s_light_state& s = g3d_light_state;
    saved = s;
    s.light_flags = 0;
    s.ltab_shift = 4;
    s.ltab_max = 0x17FFF;
    s.ambient = 0;
    s.diffuse_weight = F1;
    s.specular_weight = F1;
    s.specular_threshold = 0;
    s.light_source = {0, 0, 0};
  }
  // The light state is put back before the base class shuts down, so a test's flags and vectors
  // don't reach later tests.
  void TearDown() override {
    g3d_light_state = saved;
    G3::TearDown();
  }
  g3s_light_state saved{};
  const g3s_vector origin{0, 0, 0};
};

TEST_F(Light, DiffuseTowardAndAwayFromTheLight) {
  g3s_light_state& s = g3d_light_state;
  s.light_flags = G3_LIGHT_DIFFUSE;
  s.diffuse_weight = fx(0.6);
  s.ambient = fx(0.4);
  g3s_vector src = {fx(1), fx(2), fx(-2)};
  g3_vec_normalize(&src);
  g3_set_light_src(&src);
  // This turns the source into light_vector scaled by the diffuse weight, so it must follow both
  // the weight and g3_set_light_src. With n along the source the sum is 0.6 + 0.4, about F1.
  g3_eval_light_obj_cen(&origin);
  const g3s_vector n = src;
  // Within the roundings of the weighted components and the dot product.
  EXPECT_LE(std::abs(g3_light(&n, &origin) - F1), 4);
  const g3s_vector back = {-n.x, -n.y, -n.z};
  // L.N is -0.6 here, and it is cut to zero before the ambient is added; otherwise the sum would
  // be -0.2 and not 0.4.
  EXPECT_EQ(g3_light(&back, &origin), fx(0.4));
  EXPECT_EQ(g3_light_diff(&back, &origin), fx(0.4));
}

TEST_F(Light, ModelsFromTheFlags) {
  // L.N = 0.5, V.N = 0.25, L.V = 0.125: specular 2(0.25)(0.5) - 0.125.
  g3s_light_state& s = g3d_light_state;
  s.light_vector = {0, 0, fx(0.5)};
  s.view_vector = {0, 0, fx(0.25)};
  s.ldotv = fx(0.125);
  s.ambient = fx(0.1);
  const g3s_vector n = {0, 0, F1};
  struct Case {
    uint8_t flags;
    fix threshold;
    double expect;
  };
  // The specular term is 0.125 and the ambient 0.1. Flags of 0 give the same sum as 6, both terms
  // together. A threshold of 0.2 drops the specular term, while one equal to it, 0.125, keeps it.
  const Case cases[] = {
      {2, 0, 0.6},        {4, 0, 0.225},       {6, 0, 0.725},       {0, 0, 0.725},
      {4, fx(0.2), 0.1},  {6, fx(0.2), 0.6},   {6, fx(0.125), 0.725},
  };
  for (const Case& c : cases) {
    // The cast makes the trace print a number; a uint8_t would be streamed as a character.
    SCOPED_TRACE(int(c.flags));
    s.light_flags = c.flags;
    s.specular_threshold = c.threshold;
    EXPECT_EQ(g3_light(&n, &origin), fx(c.expect));
  }
  s.specular_threshold = 0;
  EXPECT_EQ(g3_light_spec(&n, &origin), fx(0.225));
  EXPECT_EQ(g3_light_dands(&n, &origin), fx(0.725));
  // Facing away from the light: the specular forms give the ambient level.
  const g3s_vector away = {0, 0, -F1};
  // Both dot products change sign, so the formula alone would still give 2(-0.25)(-0.5) - 0.125 =
  // 0.125. Getting 0.1 shows that a negative L.N drops the term by itself.
  EXPECT_EQ(g3_light_spec(&away, &origin), fx(0.1));
  EXPECT_EQ(g3_light_dands(&away, &origin), fx(0.1));
}

TEST_F(Light, ResultsStayBetweenDarkAndTheTableTop) {
  g3s_light_state& s = g3d_light_state;
  const g3s_vector n = {0, 0, F1};
  s.light_vector = {0, 0, fx(3)};
  s.view_vector = {0, 0, fx(1)};
  s.ldotv = 0;
  const uint8_t models[] = {2, 4, 6};
  for (uint8_t m : models) {
    s.light_flags = m;
    s.ambient = fx(0.5);
    EXPECT_EQ(g3_light(&n, &origin), 0x17FFF);
    // A negative sum is dark, not the brightest row.
    s.light_vector = {0, 0, fx(0.2)};
    s.ambient = fx(-2);
    EXPECT_EQ(g3_light(&n, &origin), 0);
    const g3s_vector away = {0, 0, -F1};
    EXPECT_EQ(g3_light(&away, &origin), 0);
    // The bright vector is restored for the next model; the ambient is set again at the top of the
    // loop.
    s.light_vector = {0, 0, fx(3)};
  }
}

TEST_F(Light, ViewVectors) {
  g3s_light_state& s = g3d_light_state;
  s.specular_weight = fx(0.5);
  g3_eval_view(&origin);  // at the eye: the zero direction becomes +x
  EXPECT_EQ(s.view_vector, (g3s_vector{fx(-0.5), 0, 0}));
  const g3s_vector ahead = {0, 0, fx(10)};
  g3_eval_view(&ahead);
  EXPECT_EQ(s.view_vector, (g3s_vector{0, 0, fx(-0.5)}));

  s.light_vector = {fx(0.3), 0, fx(0.7)};
  // ldotv is taken from the current light_vector, so that is set first: z of 0.7 against a view
  // straight back gives -0.7, and x adds nothing.
  g3_eval_view_ahead();
  EXPECT_EQ(s.view_vector, (g3s_vector{0, 0, -4096}));
  EXPECT_EQ(s.ldotv, fx(-0.7));
}

TEST_F(Light, PerObjectSetUp) {
  g3s_light_state& s = g3d_light_state;
  s.diffuse_weight = fx(0.5);
  s.specular_weight = F1;
  const g3s_vector src = {0, F1, 0};
  g3_set_light_src(&src);
  const g3s_vector eye = {0, fx(-4), 0};
  identity_view(F1, eye);

  s.light_flags = G3_LIGHT_DIFFUSE;
  // These marker values show that a diffuse-only set-up leaves the view vector alone.
  s.view_vector = {1, 2, 3};
  g3_eval_light_obj_cen(&origin);
  EXPECT_EQ(s.light_vector, (g3s_vector{0, fx(0.5), 0}));
  EXPECT_EQ(s.view_vector, (g3s_vector{1, 2, 3}));

  s.light_flags = G3_LIGHT_DIFFUSE | G3_LIGHT_SPECULAR;
  g3_eval_light_obj_cen(&origin);
  // From the object's origin toward the eye.
  EXPECT_EQ(s.view_vector, (g3s_vector{0, -F1, 0}));
  EXPECT_EQ(s.ldotv, fx(-0.5));

  const g3s_matrix turn = {0, F1, 0, -F1, 0, 0, 0, 0, F1};
  // The source lies on +y, so its new x comes from m3, which is -F1. The transposed rotation would
  // give +F1.
  g3_eval_vec_light(&turn);
  EXPECT_EQ(s.light_source, (g3s_vector{-F1, 0, 0}));
}

TEST_F(Light, LocalLightOnEitherSideGivesOppositeDirections) {
  g3s_light_state& s = g3d_light_state;
  const g3s_vector pos = {0, 0, fx(10)};
  g3_set_light_src(&pos);
  const int free_before = g3_count_free_points();
  g3_trans_loc_light();
  // The transform may not keep a point from the pool.
  EXPECT_EQ(g3_count_free_points(), free_before);
  EXPECT_EQ(s.local_light_position.z, fx(10));

  s.light_flags = G3_LIGHT_DIFFUSE | G3_LIGHT_LOCAL_POINT;
  const g3s_vector n = {0, 0, F1};
  const g3s_vector near_side = {0, 0, fx(8)};
  const g3s_vector far_side = {0, 0, fx(12)};
  g3_light_diff(&n, &near_side);
  // Copied at once, because with a local light each call writes light_vector anew. The light at z
  // = 10 is 2 in front of the first point and 2 behind the second, and both directions come out at
  // unit length.
  const g3s_vector l1 = s.light_vector;
  g3_light_diff(&n, &far_side);
  const g3s_vector l2 = s.light_vector;
  EXPECT_EQ(l1, (g3s_vector{0, 0, F1}));
  EXPECT_EQ(l2, (g3s_vector{0, 0, -F1}));
}

}  // namespace
