// Fill modes: what a push replaces and a pop puts back, and the two
// shadow passes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "g3fill.h"
#include "g3model.h"
#include "g3tmap.h"

namespace {

// A snapshot of what a fill push may change: the model opcode handlers, the three polygon
// handlers, the canvas's fill type and parameter, and the shadow clip flag. The defaulted
// comparison covers every field, so one handler left behind by a pop makes two snapshots differ.
// The stack tests compare snapshots from before a push and after its pop; the later tests
// interpret small hand-built models under a mode and check the recorded draws.
struct Tables {
  std::array<g3_op_handler, G3_MODEL_OPCODES> ops;
  std::array<g3_pgon_handler, 3> pgons;
  int32_t fill_type;
  intptr_t fill_parm;
  int32_t clip;
  bool operator==(const Tables&) const = default;
};

// Reads the live globals, so a canvas must be current.
Tables tables() {
  Tables t;
  for (int k = 0; k < G3_MODEL_OPCODES; k++) t.ops[k] = opcode_table[k];
  for (int k = 0; k < 3; k++) t.pgons[k] = pgon_table[k];
  t.fill_type = grd_canvas->gc.fill_type;
  t.fill_parm = grd_canvas->gc.fill_parm;
  t.clip = shad_clip;
  return t;
}

class Fill : public G3Draw {
 protected:
  // The shadow pointers aim at arrays owned by the tests, one of them a local vector, so they are
  // cleared before the next test can read through them.
  void TearDown() override {
    shad_mode = 0;
    shad_data_ptr = nullptr;
    shad_bits = nullptr;
    shad_size = 0;
    G3Draw::TearDown();
  }
};

TEST_F(Fill, PopsRestoreWhatPushesReplaced) {
  // Distinctive values, so that a pop which reset the fill rather than restoring it would show.
  gr_set_fill_type(FILL_XOR);
  gr_set_fill_parm(intptr_t{99});
  const Tables before = tables();
  for (int mode = 0; mode < G3_FILL_MODES; mode++) {
    g3_push_fill(mode);
    EXPECT_EQ(g3d_fill_depth, 1);
    // Each mode has to change at least one field, or the comparison after the pop would prove
    // nothing.
    EXPECT_FALSE(tables() == before) << mode;
    g3_pop_fill();
    EXPECT_TRUE(tables() == before) << mode;
  }
  // Pushed left to right and popped in reverse, so modes that replace the same handlers must
  // unwind in order.
  const std::vector<std::vector<int>> nests = {{0, 2}, {2, 0}, {3, 1, 4}, {4, 0, 3, 2, 1}, {5, 0}, {6, 4}};
  for (const auto& nest : nests) {
    for (int mode : nest) g3_push_fill(mode);
    EXPECT_EQ(g3d_fill_depth, static_cast<int>(nest.size()));
    for (size_t k = 0; k < nest.size(); k++) g3_pop_fill();
    EXPECT_TRUE(tables() == before);
    EXPECT_EQ(g3d_fill_depth, 0);
  }
}

TEST_F(Fill, ModesReplaceTheirHandlers) {
  g3_push_fill(G3_FILL_FLAT_LIGHT);
  EXPECT_EQ(opcode_table[1], do_ljnorm);
  EXPECT_EQ(grd_canvas->gc.fill_type, FILL_CLUT);
  g3_pop_fill();
  g3_push_fill(G3_FILL_LIGHT_OFF);
  EXPECT_EQ(opcode_table[50], do_jnorm);
  g3_pop_fill();
  g3_push_fill(G3_FILL_SHADOW_CAST);
  EXPECT_EQ(shad_clip, 1);
  g3_pop_fill();
  EXPECT_EQ(shad_clip, 0);
  g3_push_fill(G3_FILL_WIRE);
  EXPECT_EQ(opcode_table[4], do_wire_poly);
  for (auto h : pgon_table) EXPECT_EQ(h, wire_pgon_no_col);
  g3_pop_fill();
  g3_push_fill(G3_FILL_SILHOUETTE);
  for (auto h : pgon_table) EXPECT_EQ(h, solid_pgon_no_col);
  g3_pop_fill();
  EXPECT_EQ(pgon_table[0], solid_pgon);
  EXPECT_EQ(pgon_table[2], tmap_pgon);
}

// Pushes the stack cannot take, or of unknown modes, pair with their pops.
TEST_F(Fill, RefusedPushesStillPairWithTheirPops) {
  const Tables before = tables();
  const int n = G3_FILL_STACK_RECORDS + 4;
  // Pushes 0, 3, 6 and so on ask for the unknown mode 9, the rest for mode 2. The depth counts
  // refused pushes too, which is why n pops bring it back to 0.
  for (int k = 0; k < n; k++) g3_push_fill(k % 3 == 0 ? 9 : 2);
  EXPECT_EQ(g3d_fill_depth, n);
  for (int k = 0; k < n; k++) g3_pop_fill();
  EXPECT_TRUE(tables() == before);
  EXPECT_EQ(g3d_fill_depth, 0);
  g3_pop_fill();  // nothing to pop: reported, ignored
  EXPECT_EQ(g3d_fill_depth, 0);
  EXPECT_FALSE(g3_reports().empty());
}

TEST_F(Fill, ShadowLitAgainstTheDepthMap) {
  // On the heap, so that a read past its end is caught.
  std::vector<uint8_t> map = {13, 14, 0, 0};
  shad_bits = map.data();
  shad_size = static_cast<uint32_t>(map.size());
  // A record is a 16-bit map offset, low byte first, then a depth. Against depth 10, a map value
  // of 13 still counts as lit and 14 does not, so a difference of 3 is tolerated.
  const uint8_t at13[3] = {0, 0, 10}, at14[3] = {1, 0, 10};
  EXPECT_TRUE(g3_shadow_lit(at13));
  EXPECT_FALSE(g3_shadow_lit(at14));
  // Offsets past the map's end find no depth there: lit, nothing read.
  const uint8_t past[][3] = {{4, 0, 0}, {0, 1, 0}, {0xFF, 0xFF, 0}};
  // The offsets are 4, the first one past the end, then 256 and 65535.
  for (const auto& r : past) EXPECT_TRUE(g3_shadow_lit(r)) << int(r[0]) << " " << int(r[1]);
}

// Three points; a face behind opcode 1 whose normal is (0, ny, 0).
std::vector<uint8_t> guarded_face(double ny, int points = 3) {
  Code c;
  c.u16(3).u16(3).u16(0).vec(-1, 0, 1).vec(1, 0.5, 1).vec(0, 0, -1);
  // The second word is the distance to the code after the guarded part: 28 bytes for this
  // instruction, 4 for the colour and 10 for the polygon. A face turned away thus lands on the
  // closing 0.
  c.u16(1).u16(28 + 4 + 10).vec(0, ny, 0).vec(0, 0, 0);
  c.u16(5).u16(9);
  c.u16(4).u16(3).u16(0).u16(1).u16(2);
  c.u16(0);
  return make_model(points, 0, 0, c);
}

TEST_F(Fill, ShadowCastingDrawsDepthsOfFacesTowardsTheLight) {
  look_from(10);
  // Three bytes a point, for four points, of which the model defines only three.
  static uint8_t records[3 * 4];
  shad_mode = 1;
  shad_wlog = 8;
  shad_data_ptr = records;
  g3d_light_state.light_vector = {0, F1, 0};
  for (double ny : {1.0, -1.0}) {
    drawn().clear();
    // Refilled on each pass, so the records checked below were written by that pass, even when the
    // face is not drawn.
    std::memset(records, 0xEE, sizeof records);
    const auto m = guarded_face(ny, 4);
    ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
    g3_push_fill(G3_FILL_SHADOW_CAST);
    g3_interpret_object(checked(m), nullptr);
    g3_pop_fill();
    if (ny > 0) {
      ASSERT_EQ(drawn().size(), 1u);
      EXPECT_EQ(drawn()[0].slot, 28);  // the shaded filler's clipping twin
      // Exchanged coordinates: screen x is the view's y.
      // (1, 0.5, 1) is (0.625, 1, 10.5) in the view of a 320 x 200 frame.
      EXPECT_EQ(drawn()[0].v[1].x, fx(1));
      EXPECT_EQ(drawn()[0].v[1].y, fx(0.625));
      EXPECT_EQ(drawn()[0].v[1].i, (fx(10.5) >> 8) << 8);
    } else {
      EXPECT_TRUE(drawn().empty());
    }
    // Row 1, column 1, depth 10.
    EXPECT_EQ(records[3], 1);
    EXPECT_EQ(records[4], 1);
    // The whole part of the view depth 10.5.
    EXPECT_EQ(records[5], 10);
    EXPECT_EQ(records[9], 0xEE);  // slot 3 holds no point
  }
}

TEST_F(Fill, ShadowReceivingLightsCornersByTheirRecords) {
  look_from(10);
  static uint8_t records[9] = {0, 0, 10, 1, 0, 10, 2, 0, 10};
  // All three records have depth 10: map depths 5 at offsets 0 and 2 leave those corners lit,
  // while 20 at offset 1 puts the middle corner in shadow.
  static uint8_t map[3] = {5, 20, 5};
  shad_data_ptr = records;
  shad_bits = map;
  shad_size = sizeof map;
  g3d_light_state.light_flags = 2;
  g3d_light_state.diffuse_weight = F1;
  g3d_light_state.ambient = fx(0.25);
  g3d_light_state.ltab_shift = 4;
  // Parallel to the face's normal, so the diffuse term is the full 1.0.
  g3d_light_state.light_source = {0, -F1, 0};
  Code c;
  c.u16(3).u16(3).u16(0).vec(-1, 0, 1).vec(1, 0, 1).vec(0, 0, -1);
  c.u16(49).u8(1);
  c.u16(50).u16(28 + 10).vec(0, -1, 0).vec(0, 0, 0);
  c.u16(4).u16(3).u16(0).u16(1).u16(2);
  c.u16(0);
  const auto m = make_model(3, 0, 1, c);
  ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
  g3_push_fill(G3_FILL_SHADOW_TAKE);
  g3_interpret_object(checked(m), nullptr);
  g3_pop_fill();
  ASSERT_EQ(drawn().size(), 1u);
  EXPECT_EQ(drawn()[0].slot, 27);
  const fix lit = 0x1400 << 8, dark = 0x400 << 8;  // (1.0 + 0.25) >> 4 and 0.25 >> 4
  EXPECT_EQ(drawn()[0].v[0].i, lit);
  EXPECT_EQ(drawn()[0].v[1].i, dark);
  EXPECT_EQ(drawn()[0].v[2].i, lit);
}

TEST_F(Fill, WireframeOutlinesTexturedPolygonsUntilPopped) {
  look_from(10);
  uint8_t texels[16] = {3};
  grs_bitmap tex;
  gr_init_bitmap(&tex, texels, BMT_FLAT8, 0, 4, 4);
  tex.wlog = tex.hlog = 2;
  vtext_tab[0] = &tex;
  Code c;
  c.u16(3).u16(3).u16(0).vec(-1, 0, 1).vec(1, 0, 1).vec(0, 0, -1);
  c.u16(38).u16(0).u16(3).u16(0).u16(1).u16(2);
  // The length is 32 bytes up to the corner indices, 6 of indices, 2 of padding and 24 for three
  // u, v pairs.
  c.u16(51).u16(32 + 6 + 2 + 24).vec(0, -1, 0).vec(0, 0, 0).u16(2).u16(3).u16(0).u16(1).u16(2).u16(0);
  for (int k = 0; k < 3; k++) c.f(0.5 * k).f(0.25 * k);
  c.u16(0);
  const auto m = make_model(3, 0, 0, c);
  ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
  g3_push_fill(G3_FILL_WIRE);
  g3_interpret_object(checked(m), nullptr);
  g3_pop_fill();
  // Two triangles, three edges each.
  EXPECT_EQ(drawn().size(), 6u);
  for (const Drawn& d : drawn()) EXPECT_EQ(d.slot, -6);
  drawn().clear();
  g3_interpret_object(checked(m), nullptr);
  // After the pop the same model draws one textured polygon per face again, not outlines.
  ASSERT_EQ(drawn().size(), 2u);
  for (const Drawn& d : drawn()) EXPECT_TRUE(d.slot == 58 || d.slot == 96) << d.slot;
  drawn().clear();
  g3_push_fill(G3_FILL_SILHOUETTE);
  g3_interpret_object(checked(m), nullptr);
  g3_pop_fill();
  ASSERT_EQ(drawn().size(), 2u);
  for (const Drawn& d : drawn()) EXPECT_EQ(d.slot, 25);
}

}  // namespace
