// The objects as the renderer draws them: their order in a cell, the near
// and far forms, highlighting, spinning, the extra matrix and the palette.
#include <gtest/gtest.h>

#include <cstring>

#include "2d.h"
#include "clubfix.h"
#include "fbobuild.h"
#include "fboobj.h"
#include "fbopipe.h"
#include "ltable.h"
#include "modelbuild.h"
#include "nutxt.h"

namespace {

using Objects = ClubTest;

ResPile box_models() {
  ResPile m;
  m.compound(6830, {modelbuild::box_model({0.15, 0.15, 0.3}, 40)});
  m.compound(6831, {modelbuild::box_model({0.15, 0.15, 0.3}, 60)});
  m.compound(6832, {modelbuild::box_model({0.05, 0.3, 0.05}, 80)});
  return m;
}

std::vector<uint8_t> render(uint8_t fill) {
  grs_bitmap& bm = off_screen_view_canvas->bm;
  for (int r = 0; r < bm.h; r++) std::memset(bm.bits + r * bm.row, fill, size_t(bm.w));
  pipe_render();
  std::vector<uint8_t> v;
  for (int r = 0; r < bm.h; r++) v.insert(v.end(), bm.bits + r * bm.row, bm.bits + r * bm.row + bm.w);
  return v;
}

uint8_t middle(const std::vector<uint8_t>& v) { return v[size_t(viewy / 2) * size_t(viewx) + size_t(viewx / 2)]; }

// Unlit models take a fixed row of the lighting table.
uint8_t shade(uint8_t colour, bool hilite = false) {
  return current_dither_table[256 * (hilite ? FBO_SHADE_ROW_HILITE : FBO_SHADE_ROW) + colour];
}

// In one cell the farther object is drawn first, and one placed behind
// (code 40) before every other whatever its distance.
TEST_F(Objects, ACellDrawsFarthestFirstAndThoseBehindBeforeAll) {
  ASSERT_GE(box_models().open("modelres.res"), 0);
  BuildingSpec b;
  b.x = 1.5;
  b.y = 1.05;
  b.z = 0;
  ObjectSpec near{FBO_MODEL, 6830, 1.5, 1.4, 0}, far{FBO_MODEL, 6831, 1.5, 1.8, 0};
  near.lit = far.lit = 0;
  const struct {
    uint8_t near_placement;
    int seen;  // the model in front: 6830 the near one, 6831 the far one
  } cases[] = {{0, 6830}, {FBO_BEHIND, 6831}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.near_placement));
    near.placement = c.near_placement;
    b.objects = {far, near};
    open_location(b);
    start_drawing(1);
    ASSERT_EQ(read_fatal(), "");
    terrain_bitmap = grs_bitmap{};
    EXPECT_EQ(middle(render(9)), shade(c.seen == 6830 ? 40 : 60));
    close_location();
    fbo_shutdown_canvases();
    screen.reset();
  }
}

TEST_F(Objects, TheNearFormIsWithinHalfACube) {
  FboObject o{};
  o.position = {fx(2), fx(2), 0};
  const struct {
    double x, y;
    int method;
  } cases[] = {{2.0, 2.0, -1}, {2.5, 2.0, -1}, {2.0, 1.5, -1}, {2.51, 2.0, 0}, {2.4, 2.4, 0}, {0.0, 0.0, 0}};
  for (const auto& c : cases) {
    viewer_position = {fx(c.x), fx(c.y), fx(5)};  // height plays no part
    EXPECT_EQ(render_method(&o), c.method) << c.x << "," << c.y;
  }
  EXPECT_EQ(render_method(nullptr), -1);
}

// Highlighting a page switches its bitmap's colours, unless its sub-item
// is -1; other objects only take the flag.
TEST_F(Objects, HighlightingAPageSwitchesItsColours) {
  open_font({{{{0, 0}, {0.5f, 1}}, {{0, 1}}}});
  init_nutxt();
  ResPile p;
  p.plain(10400, text_bytes({{1.0, 0.6, "AAA"}}));
  BuildingSpec b;
  b.objects = {ObjectSpec{FBO_TEXT, 10400, 1.5, 1.5, 0.5}, ObjectSpec{FBO_MODEL, 6830, 1.5, 1.5, 0}};
  open_location(b, p);
  ASSERT_EQ(read_fatal(), "");
  const grs_bitmap& bm = objects[0].page->bm;
  auto all_in = [&](int lo, int hi) {
    for (int i = 0; i < 64 * 64; i++)
      if (bm.bits[i] < lo || bm.bits[i] > hi) return false;
    return true;
  };
  ASSERT_TRUE(all_in(11, 20));
  yo_hilite(0, -1);
  EXPECT_EQ(objects[0].highlighted, 1);
  EXPECT_TRUE(all_in(11, 20));
  yo_unhilite(0, -1);
  yo_hilite(0, 0);
  EXPECT_TRUE(all_in(1, 10));
  yo_hilite_unhilite(0, 0, 0);
  EXPECT_EQ(objects[0].highlighted, 0);
  EXPECT_TRUE(all_in(11, 20));
  yo_hilite(1, 0);
  EXPECT_EQ(objects[1].highlighted, 1);
  yo_hilite(7, 0);  // no such object: nothing
}

// A highlighted object that spins turns 0x400 a frame; the light level and
// the fill type (with its drawing routines) are as they were after each
// draw.
TEST_F(Objects, DrawingLeavesTheStateAsItWas) {
  ASSERT_GE(box_models().open("modelres.res"), 0);
  BuildingSpec b;
  b.x = 1.5;
  b.y = 1.05;
  ObjectSpec lit{FBO_MODEL, 6830, 1.5, 1.5, 0}, unlit{FBO_MODEL, 6831, 1.3, 1.5, 0};
  lit.spin = unlit.spin = 1;
  unlit.lit = 0;
  b.objects = {lit, unlit};
  open_location(b);
  start_drawing(1);
  ASSERT_EQ(read_fatal(), "");
  focus_view();
  g3_start_frame();
  g3_set_view_angles(FIX_UNIT, &viewer_position, &viewer_orientation, G3_ORDER_ZXY);
  const fix ambient = g3d_light_state.ambient;
  for (int k = 0; k < 2; k++) {
    objects[k].highlighted = 1;
    draw_the_object(&objects[k]);
    draw_the_object(&objects[k]);
    EXPECT_EQ(objects[k].heading, 0x800) << k;
    objects[k].highlighted = 0;
    draw_the_object(&objects[k]);
    EXPECT_EQ(objects[k].heading, 0x800) << k;
    EXPECT_EQ(g3d_light_state.ambient, ambient);
    EXPECT_EQ(grd_canvas->gc.fill_type, FILL_NORM);
    // The routines too: walls drawn next are drawn in the normal fill.
    EXPECT_EQ(grd_function_table, &grd_function_fill_table->fill[FILL_NORM]) << k;
    EXPECT_EQ(g3d_view_state.inst_depth, 0);
  }
  g3_end_frame();
}

// The extra matrix turns a model a quarter turn about x: its length along
// y stands up along z.
TEST_F(Objects, TheExtraMatrixStandsAModelUp) {
  ASSERT_GE(box_models().open("modelres.res"), 0);
  BuildingSpec b;
  ObjectSpec plain{FBO_MODEL, 6832, 1.5, 1.5, 0.5}, turned = plain;
  turned.extra = 1;
  b.objects = {plain, turned};
  open_location(b);
  ASSERT_EQ(read_fatal(), "");
  EXPECT_NEAR(dbl(objects[0].box.axes[1].y), 0.3, 1e-3);
  // Its rows as given, taken as the object frames take a matrix: x stays,
  // y turns to -z and z to y.
  EXPECT_NEAR(dbl(objects[1].box.axes[0].x), 0.05, 1e-3);
  EXPECT_NEAR(dbl(objects[1].box.axes[1].z), -0.3, 1e-3);
  EXPECT_NEAR(dbl(objects[1].box.axes[2].y), 0.05, 1e-3);
}

TEST_F(Objects, ThePaletteIsSetOnceAndIsNeeded) {
  screen = std::make_unique<TestScreen>(2);
  Bytes pal(768, 7);
  pal_data = pal.data();
  pal_once = 0;
  const int before = screen->device->palette_sets;
  set_pal_once();
  set_pal_once();
  EXPECT_EQ(screen->device->palette_sets, before + 1);
  EXPECT_EQ(grd_pal[100], 7);
  pal_data = nullptr;
  pal_once = 0;
  EXPECT_NE(fatal_message(set_pal_once).find("No fbo pal.\n"), std::string::npos);
}

}  // namespace
