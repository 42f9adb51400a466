// The model interpreter: opcodes, lighting set-up, and models from the
// model builder drawn whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "g3model.h"
#include "g3fill.h"
#include "g3modres.h"
#include "modelbuild.h"
#include "test_png.h"

namespace {

using modelbuild::Paint;

class Interp : public G3Draw {};

// A triangle in the plane y = 0, facing the eye at y = -10 whatever its
// corner order.
Code& triangle_points(Code& c, int first = 0) {
  // Opcode 3 defines a run of points: the count, the type word 3 kept by neither helper, and the
  // first slot.
  c.u16(3).u16(3).u16(first);
  c.vec(-1, 0, 1).vec(1, 0, 1).vec(0, 0, -1);
  return c;
}
// Opcode 4 draws a polygon from a corner count and that many point slots; with three corners it
// takes 10 bytes, a number the skip distances below rely on.
Code& poly3(Code& c, int a = 0, int b = 1, int d = 2) { return c.u16(4).u16(3).u16(a).u16(b).u16(d); }

TEST_F(Interp, TriangleModelDrawsOneTriangleAndReturnsItsPoints) {
  look_from(10);
  Code c;
  triangle_points(c);
  c.u16(5).u16(15);
  poly3(c);
  c.u16(0);
  // 42 bytes of points, 4 for the colour, 10 for the polygon and 2 for the end.
  ASSERT_EQ(c.size(), 58u);
  const auto m = make_model(3, 0, 0, c);
  ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
  // Counted before the run, so that the comparison at the end shows the interpreter gave back the
  // points it took for the model.
  const int free_before = g3_count_free_points();
  g3_interpret_object(checked(m), nullptr);
  ASSERT_EQ(drawn().size(), 1u);
  EXPECT_EQ(drawn()[0].slot, 25);
  EXPECT_EQ(drawn()[0].color, 15);
  EXPECT_EQ(drawn()[0].v.size(), 3u);
  EXPECT_EQ(g3_count_free_points(), free_before);
}

// A model calls back to see the fill state while it runs.
struct Seen {
  // Copied out during the run, because the interpreter puts the opcode table and the fill state
  // back before it returns and nothing would be left to see afterwards.
  int depth;
  g3_op_handler op1, op50;
  int fill_type;
};
Seen seen;
void look(const uint8_t*) {
  seen = {g3d_fill_depth, opcode_table[1], opcode_table[50], grd_canvas->gc.fill_type};
}

// Tries combinations of the light flags with the model's own lighting flag. Each model consists of
// a callback that notes the state in force, and after each run the defaults must be back.
TEST_F(Interp, LightingAndModelFlagChooseTheFillMode) {
  struct Case {
    uint8_t flags;
    int model_flag;
    int depth;
    g3_op_handler op1, op50;
    int fill_type;
  } cases[] = {
      {2, 0, 1, do_ljnorm, do_ljnorm, FILL_CLUT},
      {6, 2, 1, do_ljnorm, do_ljnorm, FILL_CLUT},
      {2, 1, 0, do_jnorm, do_ljnorm, FILL_NORM},
      {0, 1, 1, do_jnorm, do_jnorm, FILL_NORM},
      {0, 0, 0, do_jnorm, do_ljnorm, FILL_NORM},
  };
  look_from(10);
  vcall_tab[3] = look;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int(k.flags) << " model " << k.model_flag);
    g3d_light_state.light_flags = k.flags;
    // A known fill state with a distinctive parameter, so that the checks after the run can tell a
    // restored state from a reset one.
    gr_set_fill_type(FILL_NORM);
    gr_set_fill_parm(intptr_t{1234});
    Code c;
    // Opcode 42 calls the function in vcall_tab entry 3, which was set to look above.
    c.u16(42).u16(3).vec(0, 0, 0).u16(0);
    const auto m = make_model(1, 0, k.model_flag, c);
    ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
    g3_interpret_object(checked(m), nullptr);
    EXPECT_EQ(seen.depth, k.depth);
    EXPECT_EQ(seen.op1, k.op1);
    EXPECT_EQ(seen.op50, k.op50);
    EXPECT_EQ(seen.fill_type, k.fill_type);
    EXPECT_EQ(g3d_fill_depth, 0);
    EXPECT_EQ(opcode_table[1], do_jnorm);
    EXPECT_EQ(opcode_table[50], do_ljnorm);
    EXPECT_EQ(grd_canvas->gc.fill_type, FILL_NORM);
    EXPECT_EQ(grd_canvas->gc.fill_parm, 1234);
  }
}

TEST_F(Interp, NoPointsDrawsNothingAndLeavesTheFillState) {
  look_from(10);
  for (uint8_t flags : {uint8_t{0}, uint8_t{2}})
    for (int model_flag : {0, 1}) {
      g3d_light_state.light_flags = flags;
      // An unusual fill type and parameter, so that an accidental push, pop or reset of the fill
      // state would be visible.
      gr_set_fill_type(FILL_XOR);
      gr_set_fill_parm(intptr_t{77});
      const int32_t color = grd_canvas->gc.fcolor;
      Code c;
      // The colour opcode would change the canvas colour if the sequence ran; with no points
      // declared, it must not.
      c.u16(5).u16(3).u16(0);
      const auto m = make_model(0, 0, model_flag, c);
      g3_interpret_object(checked(m), nullptr);
      EXPECT_EQ(grd_canvas->gc.fill_type, FILL_XOR);
      EXPECT_EQ(grd_canvas->gc.fill_parm, 77);
      EXPECT_EQ(grd_canvas->gc.fcolor, color);
      EXPECT_EQ(g3d_fill_depth, 0);
    }
  EXPECT_TRUE(drawn().empty());
}

// A face behind opcode 1 with light-table rows as fill parameters.
TEST_F(Interp, FlatLightingDrawsAFaceWithItsLightTableRow) {
  // The content does not matter, since the test compares the address of the chosen row and not the
  // painted colour.
  static uint8_t table[G3_MODEL_LTAB_ROWS * 256];
  look_from(10);
  g3d_light_state.light_flags = 2;
  g3d_light_state.light_table = table;
  g3d_light_state.diffuse_weight = F1;
  g3d_light_state.ambient = 0;
  // Half light is 0x8000 in 16.16; shifted right by 4 it is 0x800, an offset of 8 rows of 256
  // bytes.
  g3d_light_state.ltab_shift = 4;
  g3d_light_state.light_source = {0, fx(-0.5), 0};  // half on, from the eye's side
  Code c;
  triangle_points(c);
  // The second word is the distance from this opcode to the code after the face: 28 bytes for the
  // instruction itself, 4 for the colour and 10 for the polygon. It is what gets skipped when the
  // face is turned away.
  c.u16(1).u16(28 + 4 + 10).vec(0, -1, 0).vec(0, 0, 0);
  c.u16(5).u16(9);
  poly3(c);
  c.u16(0);
  const auto m = make_model(3, 0, 0, c);
  ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
  g3_interpret_object(checked(m), nullptr);
  ASSERT_EQ(drawn().size(), 1u);
  EXPECT_EQ(drawn()[0].fill_type, FILL_CLUT);
  EXPECT_EQ(drawn()[0].fill_parm, reinterpret_cast<intptr_t>(table + 8 * 256));  // 0.5 >> 4: row 8
}

// Opcode 51 towards and away from the eye, and its colour word.
TEST_F(Interp, FacingPolygonDrawsOrSkipsByItsLength) {
  look_from(10);
  vcolor_tab[5] = 55;
  struct Case {
    // With the top bit set, the word holds the colour itself: 0x8123 gives 0x123. Without it, the
    // word is an index into vcolor_tab, so 5 gives 55. A colour of -1 marks a face that must not
    // be drawn.
    double ny;
    unsigned word;
    int color;
  } cases[] = {{-1, 0x8123, 0x123}, {-1, 5, 55}, {1, 0x8123, -1}};
  for (const Case& k : cases) {
    drawn().clear();
    Code c;
    triangle_points(c);
    // The length word covers the whole instruction: 32 bytes up to the corner list, 6 for three
    // slots and 2 for the colour word. A skipped face advances by it, so it must be exact.
    c.u16(51).u16(32 + 6 + 2).vec(0, k.ny, 0).vec(0, 0, 0).u16(0).u16(3).u16(0).u16(1).u16(2).u16(k.word);
    // A plain polygon behind the facing one. It must appear in each case, which shows that the
    // interpreter resumes at the right byte both after drawing and after skipping.
    c.u16(5).u16(200);
    poly3(c);
    c.u16(0);
    const auto m = make_model(3, 0, 0, c);
    ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
    g3_interpret_object(checked(m), nullptr);
    std::vector<int> colors;
    for (const Drawn& d : drawn()) colors.push_back(d.color);
    if (k.color < 0)
      EXPECT_EQ(colors, std::vector<int>({200}));
    else
      EXPECT_EQ(colors, std::vector<int>({k.color, 200}));
  }
}

TEST_F(Interp, SortNormalOrdersItsTwoSequences) {
  look_from(10);
  for (double ny : {-1.0, 1.0}) {
    drawn().clear();
    Code c;
    triangle_points(c);
    const size_t at = c.size();
    // The two zero words at the end are the distances to the sequences, which are not known yet;
    // they are filled in once both have been written.
    c.u16(6).vec(0, ny, 0).vec(0, 0, 0).u32(0).u32(0);
    c.u16(0);
    const size_t a = c.size();
    c.u16(5).u16(1);
    poly3(c).u16(0);
    const size_t b = c.size();
    c.u16(5).u16(2);
    poly3(c).u16(0);
    for (int k = 0; k < 4; k++) {
      // The distances count from opcode 6 itself. They lie at bytes 26 and 30, behind the opcode
      // and two vectors. Here they come to 36, past the 34-byte instruction and its end word, and
      // 52, which is 16 bytes further.
      c.b[at + 26 + k] = static_cast<uint8_t>((a - at) >> (8 * k));
      c.b[at + 30 + k] = static_cast<uint8_t>((b - at) >> (8 * k));
    }
    const auto m = make_model(3, 0, 0, c);
    ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
    g3_interpret_object(checked(m), nullptr);
    ASSERT_EQ(drawn().size(), 2u);
    // A normal towards the eye runs the first sequence first, and one away from it runs the second
    // first. Both run in either case; just the order changes.
    EXPECT_EQ(drawn()[0].color, ny < 0 ? 1 : 2);
    EXPECT_EQ(drawn()[1].color, ny < 0 ? 2 : 1);
  }
}

TEST_F(Interp, InlineSubObjectEndsItsSequence) {
  look_from(10);
  const g3s_matrix id = {F1, 0, 0, 0, F1, 0, 0, 0, F1};
  for (int op : {40, 41}) {
    drawn().clear();
    Code c;
    c.u16(op).u16(0).vec(0, 0, 0);
    // The nine words of an identity matrix, so the body is drawn where its points say and the test
    // depends on the flow of control alone.
    for (fix f : {id.m0, id.m1, id.m2, id.m3, id.m4, id.m5, id.m6, id.m7, id.m8}) c.u32(static_cast<uint32_t>(f));
    triangle_points(c);
    c.u16(5).u16(3);
    poly3(c).u16(0);
    // The end word of the inline body also ends the sequence around it, so colour 4 must not
    // appear.
    c.u16(5).u16(4);  // after the body: never run
    poly3(c).u16(0);
    const auto m = make_model(3, 1, 0, c);
    ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
    const uint32_t parm[1] = {0};
    g3_interpret_object(checked(m), parm);
    ASSERT_EQ(drawn().size(), 1u) << op;
    EXPECT_EQ(drawn()[0].color, 3);
    // The frame opened for the sub-object must be closed again even though its sequence ended
    // there.
    EXPECT_EQ(g3d_view_state.inst_depth, 0);
  }
}

TEST_F(Interp, OutsidePointsInSlotsGoBackToThePool) {
  look_from(10);
  g3s_point* p = g3_alloc_point();
  g3s_point* q = g3_alloc_point();
  ASSERT_TRUE(p && q);
  // The two points come in by different ways: p through the global point table and q as a
  // parameter of the model.
  vpoint_tab[1] = p;
  const uint32_t parms[1] = {g3_point_parm(q)};
  Code c;
  // The first operand is a byte offset into a table of 4-byte entries, so 4 means entry 1, and the
  // point goes into slot 0. The next line takes parameter offset 0 and puts q into slot 1.
  c.u16(35).u16(4).u16(0);
  c.u16(34).u16(0).u16(1);
  // The two opcodes store texture coordinates in different scales: the first as written, the
  // second shifted down by 8. Thus 0x10000 and 0x8000 become 0x100 and 0x80, and both points must
  // end up equal.
  c.u16(29).u16(1).u16(0).u16(0x0100).u16(0x0080).u32(0);  // 8.8 as it stands
  c.u16(37).u16(1).u16(1).u32(0x10000).u32(0x8000);          // fix, shifted
  c.u16(0);
  const auto m = make_model(2, 1, 0, c);
  ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
  // Counted after p and q were allocated. The run takes them over and frees them with its own
  // slots, so the pool ends with two more points than now and the caller must not free them again.
  const int free_before = g3_count_free_points();
  g3_interpret_object(checked(m), parms);
  EXPECT_EQ(g3_count_free_points(), free_before + 2);
  EXPECT_EQ(p->u, 0x0100);
  EXPECT_EQ(p->v, 0x0080);
  EXPECT_EQ(q->u, 0x0100);
  EXPECT_EQ(q->v, 0x0080);
}

TEST_F(Interp, LightListEndsAfterItsTerminator) {
  look_from(10);
  Code c;
  triangle_points(c);
  c.u16(52);
  for (int k = 0; k < 2; k++) c.u16(k).vec(0, -1, 0).vec(0, 0, 0);
  // The terminator is a full entry with both vectors. If the interpreter stopped right after the
  // 0xFFFF word, it would read the zeros behind it as an end opcode and the triangle would not be
  // drawn.
  c.u16(0xFFFF).vec(0, 0, 0).vec(0, 0, 0);
  c.u16(5).u16(77);
  poly3(c).u16(0);
  const auto m = make_model(3, 0, 1, c);
  ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
  // Lighting is switched on here so that, together with the model's own lighting flag, the light
  // list is run in a lit setting.
  g3d_light_state.light_flags = 2;
  g3_interpret_object(checked(m), nullptr);
  ASSERT_EQ(drawn().size(), 1u);
  EXPECT_EQ(drawn()[0].color, 77);
}

TEST_F(Interp, HotSpotsInWorldCoordinates) {
  modelbuild::Model b;
  b.box({0, 0, 0}, {1, 1, 1}, Paint::color(4));
  b.hot_spot(2, {0, 3, 0});
  const auto m = b.build();
  ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
  look_from(10);
  const g3s_vector pos = {fx(5), 0, 0};
  // A quarter turn about z takes the hot spot (0, 3, 0) to (-3, 0, 0), and the object's position
  // adds 5, so it must be found at x = 2, y = 0. The hot spots have to be read before the frame is
  // closed.
  g3_start_object_z(&pos, 0x4000);
  g3_interpret_vhot(checked(m), nullptr);
  g3_end_object();
  EXPECT_NEAR(vhot_tab[2].x / 65536.0, 5 - 3, 1e-3);
  EXPECT_NEAR(vhot_tab[2].y / 65536.0, 0, 1e-3);
}

// Points a hot-spot run leaves are the next frame's: a later run must not
// give them back.
TEST_F(Interp, HotSpotRunsLeaveLastFramesPointsAlone) {
  Code main, hot;
  main.u16(0);
  // Opcode 21 defines a single point in slot 0. The main sequence is empty, so the point belongs
  // to the hot-spot run alone.
  hot.u16(21).u16(0).vec(0, 1, 0).u16(0);
  const auto m = make_model(1, 0, 0, main, &hot);
  ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
  look_from(10);
  g3_interpret_vhot(checked(m), nullptr);
  // The new frame reclaims the point the first run left, so the allocation below may well hand out
  // that same point.
  g3_start_frame_size(kW, kH, F1);
  g3s_point* mine = g3_alloc_point();
  ASSERT_NE(mine, nullptr);
  const int free_before = g3_count_free_points();
  g3_interpret_vhot(checked(m), nullptr);
  // The second run keeps the one point it made and frees no other. Had it given back the previous
  // run's point, the count would not have dropped by exactly one.
  EXPECT_EQ(g3_count_free_points(), free_before - 1);
  g3_reports().clear();
  // Freeing a point that is already free makes the library report a warning, so an empty list
  // shows that the run left this one alone.
  g3_free_point(mine);
  EXPECT_TRUE(g3_reports().empty());
}

// A builder box seen at an angle: three faces, clockwise, inside the box's
// projection, each as bright as its angle to the light.
TEST_F(Interp, BuilderBoxDrawsItsFrontFacesLitTowardsTheLight) {
  // Rows get brighter with their number, starting at 16 and capped at 255. No entry is 0, so a
  // painted pixel can always be told from the background.
  static uint8_t table[G3_MODEL_LTAB_ROWS * 256];
  for (int r = 0; r < G3_MODEL_LTAB_ROWS; r++)
    for (int c = 0; c < 256; c++) table[r * 256 + c] = static_cast<uint8_t>(std::min(255, 16 + 8 * r));
  const modelbuild::Vec half = {1, 1.5, 0.5};
  const modelbuild::Vec normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  modelbuild::Model b;
  const double x = half.x, y = half.y, z = half.z;
  // Each face is painted with its normal's index plus one, so that a recorded colour leads back to
  // the face and its light.
  b.face({{x, -y, -z}, {x, y, -z}, {x, y, z}, {x, -y, z}}, normals[0], Paint::color(1));
  b.face({{-x, -y, -z}, {-x, -y, z}, {-x, y, z}, {-x, y, -z}}, normals[1], Paint::color(2));
  b.face({{-x, y, -z}, {-x, y, z}, {x, y, z}, {x, y, -z}}, normals[2], Paint::color(3));
  b.face({{-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {-x, -y, z}}, normals[3], Paint::color(4));
  b.face({{-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}}, normals[4], Paint::color(5));
  b.face({{-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {x, -y, -z}}, normals[5], Paint::color(6));
  const auto m = b.build();
  ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);

  g3d_light_state.light_flags = 2;
  g3d_light_state.light_table = table;
  g3d_light_state.diffuse_weight = F1;
  g3d_light_state.ambient = fx(0.1);
  g3d_light_state.ltab_shift = 3;
  g3d_light_state.ltab_max = 0x2FFFF;
  // A unit vector: 0.2304 + 0.36 + 0.4096 = 1. The values below can therefore be read as the
  // cosine between face and light.
  const double light[3] = {-0.48, -0.6, 0.64};
  g3d_light_state.light_source = {fx(light[0]), fx(light[1]), fx(light[2])};
  look_from(8);
  const g3s_vector pos = {0, 0, 0};
  const g3s_angles angles = {0x0A00, 0x0000, 0x1400};
  g3_start_object_angles(&pos, &angles, G3_ORDER_XYZ);

  // The projected box and each face's normal in world coordinates.
  double lo_x = 1e9, hi_x = -1e9, lo_y = 1e9, hi_y = -1e9;
  for (int k = 0; k < 8; k++) {
    // The three low bits of k choose the sign on each axis, which visits all eight corners: k = 5
    // gives (x, -y, z).
    const g3s_vector v = {fx(k & 1 ? x : -x), fx(k & 2 ? y : -y), fx(k & 4 ? z : -z)};
    g3s_point* p = g3_transform_point(&v);
    ASSERT_TRUE(p && g3_project_point(p));
    lo_x = std::min(lo_x, p->sx / 65536.0), hi_x = std::max(hi_x, p->sx / 65536.0);
    lo_y = std::min(lo_y, p->sy / 65536.0), hi_y = std::max(hi_y, p->sy / 65536.0);
    g3_free_point(p);
  }
  // Indexed by face colour, which starts at 1, so entry 0 stays unused.
  double lit[7];
  for (int k = 0; k < 6; k++) {
    const g3s_vector n = {fx(normals[k].x), fx(normals[k].y), fx(normals[k].z)};
    g3s_vector w;
    // The object sits at the world origin, so this only turns the normal and no offset gets mixed
    // in. It has to happen before the object's frame is closed.
    g3_rotate_vector(&n, &w);
    lit[k + 1] = (w.x * light[0] + w.y * light[1] + w.z * light[2]) / 65536.0;
  }
  g3_interpret_object(checked(m), nullptr);
  g3_end_object();

  // At most three faces of a box can be seen at once, and this angle shows that many; a face
  // turned away would raise the count.
  ASSERT_EQ(drawn().size(), 3u);
  // Ordered by light, so that walking through it goes from the darkest face to the brightest.
  std::map<double, intptr_t> row_by_light;
  for (const Drawn& d : drawn()) {
    EXPECT_EQ(d.slot, 25);
    EXPECT_EQ(d.fill_type, FILL_CLUT);
    // The sum over the edges is twice the signed area. Screen y grows downwards, so a positive
    // result means clockwise.
    double area = 0;
    for (size_t k = 0; k < d.v.size(); k++) {
      const grs_poly_vertex& a = d.v[k];
      const grs_poly_vertex& c = d.v[(k + 1) % d.v.size()];
      area += (a.x / 65536.0) * (c.y / 65536.0) - (c.x / 65536.0) * (a.y / 65536.0);
      EXPECT_GE(a.x / 65536.0, lo_x - 1e-3);
      EXPECT_LE(a.x / 65536.0, hi_x + 1e-3);
      EXPECT_GE(a.y / 65536.0, lo_y - 1e-3);
      EXPECT_LE(a.y / 65536.0, hi_y + 1e-3);
    }
    EXPECT_GT(area, 0) << "face " << d.color << " not clockwise on the screen";
    // The byte offset of the row in the light table. The table's base is taken off, so larger
    // means a brighter row.
    row_by_light[lit[d.color]] = d.fill_parm - reinterpret_cast<intptr_t>(table);
  }
  intptr_t last = -1;
  for (const auto& [l, row] : row_by_light) {
    // Strictly rising: three faces at different angles to this light must get three different
    // rows, in the same order.
    EXPECT_GT(row, last) << "light " << l;
    last = row;
  }
  int outside = 0, inside = 0;
  for (int py = 0; py < kH; py++)
    for (int px = 0; px < kW; px++) {
      if (!pixels()[py * kW + px]) continue;
      inside++;
      // A pixel covers the square from px to px + 1, so it counts as outside when that whole
      // square lies beyond the projected box.
      outside += px + 1 < lo_x || px > hi_x || py + 1 < lo_y || py > hi_y;
    }
  // Without this, an empty picture would pass the check for stray pixels.
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  std::vector<uint8_t> pal(768);
  for (int k = 0; k < 256; k++) pal[3 * k] = pal[3 * k + 1] = pal[3 * k + 2] = static_cast<uint8_t>(k);
  EXPECT_TRUE(write_canvas_png("interp-lit-box", &canvas, pal.data()));
}

TEST_F(Interp, BuilderPartsAreClosedAndFaceOutwards) {
  // Seen from anywhere, a closed convex part shows at least one face and
  // never a face turned away.
  modelbuild::Model w, f;
  w.wing({0, 0, 0}, 6, 1.5, 0.8, 0.2, Paint::color(9));
  f.fuselage({0, 2, 0}, 5, 0.6, 8, 0.4, Paint::texture(1));
  static uint8_t texel[16 * 16];
  std::memset(texel, 7, sizeof texel);
  grs_bitmap tex;
  gr_init_bitmap(&tex, texel, BMT_FLAT8, 0, 16, 16);
  // The texture mapper works with the base-2 logarithm of the size, 4 for 16 texels.
  tex.wlog = tex.hlog = 4;
  vtext_tab[1] = &tex;
  for (const auto& m : {w.build(), f.build()}) {
    ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
    for (fixang turn : {0x0000, 0x3000, 0x5800, 0x9000, 0xD000}) {
      drawn().clear();
      look_from(12);
      const g3s_vector pos = {0, 0, 0};
      // Two turns at different rates, so that the five steps show the part from different sides
      // and heights.
      const g3s_angles angles = {static_cast<fixang>(turn / 2), 0, turn};
      g3_start_object_angles(&pos, &angles, G3_ORDER_XYZ);
      g3_interpret_object(checked(m), nullptr);
      g3_end_object();
      EXPECT_FALSE(drawn().empty());
      for (const Drawn& d : drawn()) {
        double area = 0;
        for (size_t k = 0; k < d.v.size(); k++) {
          const grs_poly_vertex& a = d.v[k];
          const grs_poly_vertex& c = d.v[(k + 1) % d.v.size()];
          area += (a.x / 65536.0) * (c.y / 65536.0) - (c.x / 65536.0) * (a.y / 65536.0);
        }
        // Zero area is accepted because a face seen edge on can collapse to a line; a clearly
        // negative sum would be a face turned away.
        EXPECT_GE(area, -1e-6) << "turn " << turn;
      }
    }
  }
}

// The sample aircraft: its planes put the wing behind or in front of the
// rest as the eye is below or above it.
TEST_F(Interp, AircraftDrawsItsPartsInPlaneOrder) {
  const auto m = modelbuild::aircraft_model();
  ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
  // The model refers to its colours through this table, which lets the tests recognise the parts:
  // 10 for the fuselage, 20 for the wing and 30 for the tail.
  vcolor_tab[0] = 10;
  vcolor_tab[1] = 20;
  vcolor_tab[2] = 30;
  std::vector<bool> wing_first;
  // 0x1000 and 0xF000 are 22.5 degrees either way, which puts the eye on opposite sides of the
  // wing's plane.
  for (fixang tilt : {fixang(0x1000), fixang(0xF000)}) {
    drawn().clear();
    std::memset(pixels(), 0, kW * kH);
    look_from(9);
    const g3s_vector pos = {0, 0, 0};
    const g3s_angles angles = {tilt, 0, 0x1800};
    g3_start_object_angles(&pos, &angles, G3_ORDER_XYZ);
    g3_interpret_object(checked(m), nullptr);
    g3_end_object();
    // The first positions start at the number of draws, meaning not found; the asserts below
    // reject a part that was not drawn before the order is judged.
    size_t first_wing = drawn().size(), last_wing = 0, first_body = drawn().size(), last_body = 0;
    for (size_t k = 0; k < drawn().size(); k++) {
      const int c = drawn()[k].color;
      if (c == 20) first_wing = std::min(first_wing, k), last_wing = k;
      if (c == 10) first_body = std::min(first_body, k), last_body = k;
    }
    ASSERT_LT(first_wing, drawn().size());
    ASSERT_LT(first_body, drawn().size());
    // The parts are separated by a plane, so one must be finished before the other begins. A mixed
    // order would mean that faces of one were sorted among the other's.
    EXPECT_TRUE(last_wing < first_body || last_body < first_wing) << "parts interleaved";
    wing_first.push_back(last_wing < first_body);
    std::vector<uint8_t> pal(768);
    for (int k = 0; k < 256; k++) pal[3 * k] = pal[3 * k + 1] = pal[3 * k + 2] = static_cast<uint8_t>(7 * k);
    write_canvas_png(tilt == 0x1000 ? "interp-aircraft-a" : "interp-aircraft-b", &canvas, pal.data());
  }
  // Moving the eye across the plane must reverse the order.
  EXPECT_NE(wing_first[0], wing_first[1]);
}

// The sample aircraft is in body axes (nose toward -x, wings along y) and
// its parts meet. Seen level from its left side, from far off through a
// long lens, with the eye at the height of each join, every column of the
// picture crosses the aircraft in one run: no sky shows between the
// fuselage and the wing or the fin and the tailplane.
TEST_F(Interp, AircraftIsInBodyAxesAndItsPartsMeet) {
  const auto m = modelbuild::aircraft_model();
  ASSERT_EQ(g3_check_model(m.data(), m.size()), 0);
  vcolor_tab[0] = 10;
  vcolor_tab[1] = 20;
  vcolor_tab[2] = 30;
  // A hair above the wing's top (the fuselage's belly), in the fin's root.
  for (double eye_z : {0.02, 0.575}) {
    std::memset(pixels(), 0, kW * kH);
    look_from(80, fx(1.0 / 16));
    // The eye stays at height 0 and the aircraft is lowered by eye_z instead, which puts the
    // chosen join exactly level with the eye.
    const g3s_vector pos = {0, 0, fx(-eye_z)};
    const g3s_angles angles = {0, 0, 0};
    g3_start_object_angles(&pos, &angles, G3_ORDER_XYZ);
    g3_interpret_object(checked(m), nullptr);
    g3_end_object();
    int holes = 0, wing_lo = kW, wing_hi = -1, body_lo = kW, body_hi = -1, tail_lo = kW;
    for (int x = 0; x < kW; x++) {
      int top = -1, bottom = -1, filled = 0;
      for (int y = 0; y < kH; y++) {
        const int c = pixels()[y * kW + x];
        if (!c) continue;
        if (top < 0) top = y;
        bottom = y;
        filled++;
        if (c == 10) body_lo = std::min(body_lo, x), body_hi = std::max(body_hi, x);
        if (c == 20) wing_lo = std::min(wing_lo, x), wing_hi = std::max(wing_hi, x);
        if (c == 30) tail_lo = std::min(tail_lo, x);
      }
      // The span from the first to the last painted row, less the painted rows. A column from 90
      // to 99 with eight pixels set has 10 - 8 = 2 holes.
      if (top >= 0) holes += bottom - top + 1 - filled;
    }
    EXPECT_EQ(holes, 0) << "eye at z " << eye_z;
    // Side on, the fuselage is long, the wing only its chord, and the tail
    // on the right: the nose points left, toward -x.
    ASSERT_GE(body_hi, 0);
    ASSERT_GE(wing_hi, 0);
    EXPECT_GT(body_hi - body_lo, 2 * (wing_hi - wing_lo));
    // Right of the middle column, 160. The lowest tail column is compared, so the whole tail must
    // lie in the right half.
    EXPECT_GT(tail_lo, kW / 2);
    std::vector<uint8_t> pal(768);
    for (int k = 0; k < 256; k++) pal[3 * k] = pal[3 * k + 1] = pal[3 * k + 2] = static_cast<uint8_t>(7 * k);
    if (eye_z == 0.02) write_canvas_png("interp-aircraft-side", &canvas, pal.data());
  }
}

// Through the 2D library's own fillers and mappers: a textured box and a
// coloured one beside it stay inside their projections and show only
// their texture's or their colour's pixels.
TEST_F(Interp, BuilderModelsDrawThroughThe2DLibrary) {
  ASSERT_EQ(gri_init(), 0);
  // The function table list is global, so the entry is kept here and put back at the end for the
  // tests that follow.
  grs_function_table* saved = grd_function_table_list[BMT_FLAT8];
  grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  gr_set_canvas(&canvas);  // the real tables, not the recorders
  static uint8_t texels[32 * 32];
  // A checkerboard of 8 x 8 texel squares in 100 and 150: texel 0 is 100 and texel 8 is 150.
  // Neither value is 0 or 30, so pixels of the texture, the background and the plain box stay
  // apart.
  for (int k = 0; k < 32 * 32; k++) texels[k] = static_cast<uint8_t>(100 + ((k / 32 / 8 + k % 32 / 8) & 1) * 50);
  grs_bitmap tex;
  gr_init_bitmap(&tex, texels, BMT_FLAT8, 0, 32, 32);
  tex.wlog = tex.hlog = 5;
  vtext_tab[4] = &tex;
  modelbuild::Model textured, plain;
  textured.box({0, 0, 0}, {1, 1, 1}, Paint::texture(4, 2, 2));
  plain.box({0, 0, 0}, {1, 1, 1}, Paint::color(30));
  const auto mt = textured.build(), mp = plain.build();
  ASSERT_EQ(g3_check_model(mt.data(), mt.size()), 0);
  ASSERT_EQ(g3_check_model(mp.data(), mp.size()), 0);
  look_from(8);
  struct Placed {
    const std::vector<uint8_t>* m;
    double x;
    // The bounds start inverted, so the first projected corner replaces them all.
    double lo_x, hi_x, lo_y, hi_y;
  } placed[2] = {{&mt, -1.6, 1e9, -1e9, 1e9, -1e9}, {&mp, 1.6, 1e9, -1e9, 1e9, -1e9}};
  for (Placed& p : placed) {
    const g3s_vector pos = {fx(p.x), 0, 0};
    const g3s_angles angles = {0x0A00, 0, 0x1400};
    g3_start_object_angles(&pos, &angles, G3_ORDER_XYZ);
    for (int k = 0; k < 8; k++) {
      const g3s_vector v = {k & 1 ? F1 : -F1, k & 2 ? F1 : -F1, k & 4 ? F1 : -F1};
      g3s_point* q = g3_transform_point(&v);
      ASSERT_TRUE(q && g3_project_point(q));
      p.lo_x = std::min(p.lo_x, q->sx / 65536.0), p.hi_x = std::max(p.hi_x, q->sx / 65536.0);
      p.lo_y = std::min(p.lo_y, q->sy / 65536.0), p.hi_y = std::max(p.hi_y, q->sy / 65536.0);
      g3_free_point(q);
    }
    g3_interpret_object(checked(*p.m), nullptr);
    g3_end_object();
  }
  int textured_pixels = 0, plain_pixels = 0, stray = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      const int c = pixels()[y * kW + x];
      if (!c) continue;
      // Pixels touching the projection's edge still count as inside, which leaves room for the
      // fillers' rounding of up to a pixel.
      auto in = [&](const Placed& p) { return x + 1 >= p.lo_x && x <= p.hi_x && y + 1 >= p.lo_y && y <= p.hi_y; };
      if ((c == 100 || c == 150) && in(placed[0]))
        textured_pixels++;
      else if (c == 30 && in(placed[1]))
        plain_pixels++;
      else
        stray++;
    }
  EXPECT_GT(textured_pixels, 200);
  EXPECT_GT(plain_pixels, 200);
  EXPECT_EQ(stray, 0);
  std::vector<uint8_t> pal(768);
  for (int k = 0; k < 256; k++) pal[3 * k] = pal[3 * k + 1] = pal[3 * k + 2] = static_cast<uint8_t>(k);
  EXPECT_TRUE(write_canvas_png("interp-boxes-2d", &canvas, pal.data()));
  grd_function_table_list[BMT_FLAT8] = saved;
}

// Damaged models are refused at load time with a reason.
TEST_F(Interp, DamagedModelsAreRefused) {
  modelbuild::Model b;
  b.box({0, 0, 0}, {1, 1, 1}, Paint::vcolor(3));
  const auto good = b.build();
  ASSERT_EQ(g3_check_model(good.data(), good.size()), 0);
  // Any shorter block loses part of its last sequence.
  for (size_t n = 0; n < good.size(); n++) EXPECT_NE(g3_check_model(good.data(), n), 0) << n;

  // The code is taken by value, so appending the end word does not change the shared triangle that
  // several cases start from.
  auto with = [](Code c, int points = 3, int parms = 0) { return make_model(points, parms, 0, c.u16(0)); };
  Code tri;
  triangle_points(tri);
  struct Case {
    const char* what;
    std::vector<uint8_t> m;
  };
  // The distances are chosen to miss by a little. A skip of 30 lands on the operand of the opcode
  // at 28, and 40 passes the end of a 34-byte sequence. The short polygon claims 38 bytes where
  // its three corners need 40.
  std::vector<Case> cases = {
      {"opcode 19", with(Code().u16(19))},
      {"opcode 53", with(Code().u16(53))},
      {"absolute sub-object", with(Code().u16(16).u32(0x1000).vec(0, 0, 0).u16(0))},
      {"point beyond count", with(Code(tri).u16(4).u16(3).u16(0).u16(1).u16(3))},
      {"points defined beyond count", with(Code().u16(3).u16(3).u16(1).vec(0, 0, 0).vec(0, 0, 0).vec(0, 0, 0))},
      {"polygon of no corners", with(Code(tri).u16(4).u16(0))},
      {"polygon of 101 corners", with(Code(tri).u16(43).u16(101))},
      {"vcolor 32", with(Code().u16(27).u16(32))},
      {"light level 128", with(Code().u16(28).u16(0).u16(128))},
      {"parameter beyond count", with(Code().u16(31).u16(0), 3, 0)},
      {"texture 64", with(Code(tri).u16(38).u16(64).u16(3).u16(0).u16(1).u16(2))},
      {"vpoint offset 128", with(Code().u16(35).u16(128).u16(0))},
      {"vcall 16", with(Code().u16(42).u16(16).vec(0, 0, 0))},
      {"vhot 16", with(Code().u16(44).u16(16).vec(0, 0, 0))},
      {"backward skip", with(Code().u16(1).u16(0xFFFC).vec(0, 0, 1).vec(0, 0, 0))},
      {"skip into an instruction", with(Code().u16(1).u16(30).vec(0, 0, 1).vec(0, 0, 0).u16(5).u16(1))},
      {"skip past the end", with(Code().u16(1).u16(40).vec(0, 0, 1).vec(0, 0, 0).u16(5).u16(1))},
      {"call of itself", with(Code().u16(20).u16(0))},
      {"call outside", with(Code().u16(20).u16(0x7000))},
      {"pgon shorter than its corners", with(Code(tri).u16(51).u16(38).vec(0, 0, 1).vec(0, 0, 0).u16(0).u16(3).u16(0).u16(1).u16(2).u16(0x8001))},
      {"pgon type 3", with(Code(tri).u16(51).u16(40).vec(0, 0, 1).vec(0, 0, 0).u16(3).u16(3).u16(0).u16(1).u16(2).u16(0x8001))},
      {"light list without its end", make_model(1, 0, 1, Code().u16(52).u16(0).vec(0, 0, 1).vec(0, 0, 0))},
      {"1001 points", make_model(1001, 0, 0, Code().u16(0))},
      {"102 parameters", make_model(1, 102, 0, Code().u16(0))},
  };
  // Sixty calls deep.
  Code deep;
  // Each call is 4 bytes long and targets the instruction right behind it, so every one is entered
  // from inside the one before.
  for (int k = 0; k < 60; k++) deep.u16(20).u16(4);
  cases.push_back({"calls nested too deep", with(deep)});
  // Each call runs the rest of the chain, then the rest again: 2^24 runs.
  Code busy;
  for (int k = 0; k < 24; k++) busy.u16(20).u16(4);
  cases.push_back({"calls doubling the work", with(busy)});
  auto bad_main = good;
  // Sets the low two bytes of the main sequence's offset to 0xFFF0, far beyond this small block.
  bad_main[78] = 0xF0, bad_main[79] = 0xFF;
  cases.push_back({"main sequence outside", bad_main});
  auto cut = make_model(3, 0, 0, Code().u16(3).u16(0));
  cut.resize(cut.size() - 2);  // the block ends inside the point list's header
  cases.push_back({"point list cut short", cut});
  auto bad_records = good;
  bad_records[71] = 0xFF;
  cases.push_back({"records past the end", bad_records});
  for (const Case& k : cases) {
    const char* why = nullptr;
    // A refusal must come with a non-empty reason, which a loader can report.
    EXPECT_NE(g3_check_model(k.m.data(), k.m.size(), nullptr, &why), 0) << k.what;
    EXPECT_TRUE(why && *why) << k.what;
  }
  // Two sequences sharing a callee are fine, however often.
  Code shared;
  // Call k lies at byte 4k and its distance is 4 x (20 - k) + 2, so each one arrives at byte 82:
  // the first by 82, the last from byte 76 by 6. That is the second of the end words below.
  for (int k = 0; k < 20; k++) shared.u16(20).u16(static_cast<unsigned>(4 * (20 - k) + 2));
  shared.u16(0).u16(0);
  EXPECT_EQ(g3_check_model(with(shared).data(), with(shared).size()), 0);
}

// Only a model the check passed reaches the interpreter: a refused check
// leaves an empty handle (emptying one that was good), and an empty handle
// draws nothing and leaves the fill state as it was.
TEST_F(Interp, OnlyCheckedModelsAreDrawn) {
  look_from(10);
  Code c;
  triangle_points(c);
  poly3(c);
  const auto good = make_model(3, 0, 0, c.u16(0));
  g3s_model h;
  EXPECT_FALSE(h);
  ASSERT_EQ(g3_check_model(good.data(), good.size(), &h), 0);
  ASSERT_TRUE(h);
  // The handle refers to the caller's bytes and holds no copy, so the model must stay in place as
  // long as the handle is used.
  EXPECT_EQ(h.bits(), good.data());
  EXPECT_EQ(h.size(), good.size());
  g3_interpret_object(h, nullptr);
  EXPECT_EQ(drawn().size(), 1u);

  Code far;
  triangle_points(far);
  // Slot 900 is far beyond the three points the model declares.
  poly3(far, 0, 1, 900);
  // Blocks of exactly their size, so that a read past one is caught.
  std::vector<std::vector<uint8_t>> damaged = {
      make_model(3, 0, 0, far.u16(0)),
      std::vector<uint8_t>(good.begin(), good.end() - 2),
      std::vector<uint8_t>(good.begin(), good.begin() + 80),
  };
  damaged[0].shrink_to_fit();
  // Set once for all three blocks: as no run below may touch the fill state, it must still hold
  // after the last.
  gr_set_fill_type(FILL_XOR);
  gr_set_fill_parm(intptr_t{55});
  for (const auto& m : damaged) {
    SCOPED_TRACE(m.size());
    // The handle is made good again for each block, so that the next check can be seen to empty
    // it.
    ASSERT_EQ(g3_check_model(good.data(), good.size(), &h), 0);
    EXPECT_NE(g3_check_model(m.data(), m.size(), &h), 0);
    EXPECT_FALSE(h);
    EXPECT_EQ(h.size(), 0u);
    drawn().clear();
    g3_interpret_object(h, nullptr);
    // The hot-spot entry point must accept an empty handle just as the drawing one does.
    g3_interpret_vhot(h, nullptr);
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(grd_canvas->gc.fill_type, FILL_XOR);
    EXPECT_EQ(grd_canvas->gc.fill_parm, 55);
  }
}

// The loader of models kept as resource items checks each item against its
// own size, keeps a good one locked until it is unlocked, and unlocks a
// refused one at once.
TEST_F(Interp, ResourceModelsAreCheckedWhenLocked) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/g3modelsXXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const std::filesystem::path dir = tmpl;
  const std::filesystem::path old_cwd = std::filesystem::current_path();
  // The resource file is opened by its bare name, so the working directory must be the temporary
  // one until the library is shut down.
  std::filesystem::current_path(dir);
  unsetenv("RES");
  ResStartup();

  Code c;
  triangle_points(c);
  poly3(c);
  const auto good = make_model(3, 0, 0, c.u16(0));
  Code far;
  triangle_points(far);
  // Slot 3 is just one past the valid slots 0 to 2.
  poly3(far, 0, 1, 3);
  const auto bad = make_model(3, 0, 0, far.u16(0));
  // Cut where its hot-spot sequence begins: only the next item's bytes
  // would end it.
  const std::vector<uint8_t> cut(good.begin(), good.end() - 2);
  const Id id = 6800;
  ResFileNum f = ResOpenResFile("models.res", ROM_CREATE);
  ASSERT_GE(f, 0);
  // All items live in one compound resource, so they share a single lock count; a lock left behind
  // by one item would show when the next is tried.
  ASSERT_TRUE(ResMakeCompound(id, 0, f, 0));
  const std::vector<uint8_t>* items[] = {&good, &bad, &cut, &good};
  for (unsigned k = 0; k < 4; k++)
    ASSERT_TRUE(ResAddRef(MKREF(id, k), items[k]->data(), static_cast<uint32_t>(items[k]->size())));
  ASSERT_GE(ResWrite(id), 0);
  ASSERT_EQ(ResCloseResFile(f), 0);
  // Reopened for reading, so that the items are loaded from the file and not taken from the
  // vectors above.
  ASSERT_GE(ResOpenResFile("models.res", ROM_READ), 0);

  look_from(10);
  g3s_model h;
  ASSERT_EQ(g3_lock_model(MKREF(id, 0), &h), 0);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.size(), good.size());
  // A model that passed stays locked, because the handle points into the resource's memory, which
  // could otherwise be moved or dropped while it is in use.
  EXPECT_EQ(RESDESC(id)->lock, 1u);
  g3_interpret_object(h, nullptr);
  EXPECT_EQ(drawn().size(), 1u);
  g3_unlock_model(MKREF(id, 0));
  EXPECT_EQ(RESDESC(id)->lock, 0u);

  // Items 1 and 2 exist but fail the check. Item 4 is past the last one and id + 1 was not
  // created, so these two count as missing.
  struct Case {
    Ref ref;
    bool missing;
  } const refused[] = {{MKREF(id, 1), false}, {MKREF(id, 2), false}, {MKREF(id, 4), true},
                       {MKREF(id + 1, 0), true}};
  for (const Case& k : refused) {
    SCOPED_TRACE(k.ref);
    ASSERT_EQ(g3_check_model(good.data(), good.size(), &h), 0);
    const char* why = nullptr;
    const int r = g3_lock_model(k.ref, &h, &why);
    // A missing item has a result code of its own, while a damaged one gives a positive number, so
    // a caller can tell the two apart.
    if (k.missing)
      EXPECT_EQ(r, G3_MODEL_MISSING);
    else
      EXPECT_GT(r, 0);
    EXPECT_TRUE(why && *why);
    EXPECT_FALSE(h);
    // The caller gets no model to unlock after a refusal, so the loader itself must have released
    // any lock it took.
    EXPECT_EQ(RESDESC(id)->lock, 0u);
  }

  ResShutdown();
  // Leave the temporary directory before it is deleted, so that later tests do not run in a
  // directory that no longer exists.
  std::filesystem::current_path(old_cwd);
  std::filesystem::remove_all(dir);
}

}  // namespace
