// The cockpit base: the resolution index, the layout read from its
// resource (powered aircraft and glider), a missing layout being fatal,
// the canvas queries, and the shared screen, world window and comments of
// a cockpit kind (the full-screen one) over a test display and the sample
// world.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "cokfix.h"
#include "cokfull.h"
#include "cokpit.h"
#include "loadedtextures.h"
#include "palette.h"
#include "res.h"
#include "window.h"
#include "world.h"

namespace {

// The base alone over the screen it builds, as a kind without a world view.
class BareCokpit : public Cokpit {
 public:
  BareCokpit(grs_screen* s, const Layout& l, int a, Overlay* o, void (*cb)())
      : GameScreenWithWindows(s, nullptr, o, cb, 1, Fixpoint::from_raw(0)), Cokpit(s, l, a, o, cb) {}
};

void idle() {}

const ImageExtent Layout::*const kExtents[10] = {&Layout::e0, &Layout::e1, &Layout::e2, &Layout::e3, &Layout::e4,
                                                 &Layout::e5, &Layout::e6, &Layout::e7, &Layout::e8, &Layout::e9};

// Item i of tagged_layout(tag) as an extent.
ImageExtent tagged(int tag, int i) { return ImageExtent(10 * i + tag, i, 5 + i, i + 3); }

}  // namespace

TEST(CokpitResolution, IndexOfEachGraphicsMode) {
  const struct {
    int mode, index;
  } cases[] = {{0, 0}, {1, 0}, {12, 0}, {20, 2}, {22, 3}, {2, 1}, {14, 1}, {3, 1}, {13, 1}, {21, 1}, {23, 1}, {-1, 1}};
  for (const auto& c : cases) EXPECT_EQ(cokpit_resolution_index(c.mode), c.index) << "mode " << c.mode;
}

using CokpitLayouts = CokpitTest;

TEST_F(CokpitLayouts, ItemsTakeTheirRolesPoweredAndGlider) {
  // Aircraft 0 and the glider at 640 x 480 (index 2), each with its own tag.
  ASSERT_GE(ResPile().compound(10153, tagged_layout(1)).compound(10169, tagged_layout(3)).open("cokres.res"), 0);
  // Extent e0..e9 from items, powered then glider: the glider swaps the
  // roles of 6, 7 and 8.
  const int powered[10] = {0, 1, 2, 7, 9, 6, 8, 10, 3, 4};
  const int glider[10] = {0, 1, 2, 8, 9, 7, 6, 10, 3, 4};
  const Layout a = Cokpit::which_layout(20, 0), g = Cokpit::which_layout(20, 4);
  for (int k = 0; k < 10; k++) {
    EXPECT_EQ(a.*kExtents[k], tagged(1, powered[k])) << "powered e" << k;
    EXPECT_EQ(g.*kExtents[k], tagged(3, glider[k])) << "glider e" << k;
  }
  // The same item, other dials: item 8 is the vertical speed of the one
  // and the airspeed of the other.
  EXPECT_EQ(a.e6, tagged(1, 8));
  EXPECT_EQ(g.e3, tagged(3, 8));
}

TEST_F(CokpitLayouts, ResourceByAircraftAndResolution) {
  ResPile pile;
  for (int a = 0; a < 5; a++)
    for (int r = 0; r < 4; r++) pile.compound(Id(10151 + 4 * a + r), tagged_layout(100 + 4 * a + r));
  ASSERT_GE(pile.open("cokres.res"), 0);
  const struct {
    int mode, index;
  } modes[] = {{0, 0}, {1, 0}, {12, 0}, {2, 1}, {14, 1}, {7, 1}, {20, 2}, {22, 3}};
  for (int a = 0; a < 5; a++)
    for (const auto& m : modes)
      EXPECT_EQ(Cokpit::which_layout(m.mode, a).e0, tagged(100 + 4 * a + m.index, 0))
          << "aircraft " << a << " mode " << m.mode;
}

TEST_F(CokpitLayouts, RightAndBottomAreExclusiveAndSigned) {
  std::vector<Bytes> items = tagged_layout(0);
  items[0] = rect_item(-8, -4, 632, 300);
  items[4] = rect_item(10, 20, 11, 21);
  ASSERT_GE(ResPile().compound(10151, items).open("cokres.res"), 0);
  const Layout l = Cokpit::which_layout(1, 0);
  EXPECT_EQ(l.e0, ImageExtent(-8, -4, 640, 304));
  EXPECT_EQ(l.e0.right, 631);
  EXPECT_EQ(l.e9, ImageExtent(10, 20, 1, 1));
  EXPECT_EQ(l.e9.bottom, 20);
}

TEST_F(CokpitLayouts, AMissingLayoutOrItemIsFatalNamingBoth) {
  const std::vector<Bytes> all = tagged_layout(0);
  std::vector<Bytes> short_item = all;
  short_item[9] = Bytes(6, 0);
  ASSERT_GE(ResPile()
                .compound(10153, std::vector<Bytes>(all.begin(), all.begin() + 4))
                .compound(10157, std::vector<Bytes>(all.begin(), all.begin() + 10))
                .compound(10161, short_item)
                .open("cokres.res"),
            0);
  const struct {
    int mode, aircraft;
    const char* message;
  } cases[] = {
      // No such resource: the first item read (4) is named.
      {0, 0, "Cockpit layout 10151 has no item 4!"},
      // Items 0..3 only.
      {20, 0, "Cockpit layout 10153 has no item 4!"},
      // Items 0..9: item 10 is read third.
      {20, 1, "Cockpit layout 10157 has no item 10!"},
      // Item 9 too short for a rectangle.
      {20, 2, "Cockpit layout 10161 has no item 9!"},
  };
  for (const auto& c : cases) {
    const std::string m = fatal_message([&] { Cokpit::which_layout(c.mode, c.aircraft); });
    EXPECT_NE(m.find(c.message), std::string::npos) << m;
  }
}

using CokpitScreens = CokpitTest;

TEST_F(CokpitScreens, TheBaseAddsAWholeScreenWindowAndKeepsLayoutAndAircraft) {
  StartScreen(20);
  const Layout l(tagged(0, 0), tagged(0, 1), tagged(0, 2), tagged(0, 3), tagged(0, 4), tagged(0, 5), tagged(0, 6),
                 tagged(0, 7), tagged(0, 8), tagged(0, 9));
  BareCokpit c(scr, l, 3, nullptr, idle);
  ASSERT_EQ(c.window_count, 1);
  EXPECT_EQ(c.windows[0], c.cokpit_window);
  EXPECT_EQ(c.cokpit_window->origin, ImageCoOrd(0, 0));
  ImageCoOrd size;
  EXPECT_EQ(c.cokpit_window->size(size), ImageCoOrd(640, 480));
  EXPECT_EQ(c.aircraft, 3);
  for (int k = 0; k < 10; k++) EXPECT_EQ(c.layout.*kExtents[k], tagged(0, k)) << k;
  // The base's answers: no head, no windows, nothing drawn.
  EXPECT_EQ(c.do_head_motion(), 0);
  EXPECT_EQ(c.get_judge_window(), nullptr);
  EXPECT_EQ(c.get_sequence_window(), nullptr);
  EXPECT_EQ(c.get_judge_comment_window(), nullptr);
  EXPECT_EQ(c.get_judge_draw_canvas(), nullptr);
  EXPECT_EQ(c.get_judge_show_canvas(), nullptr);
  EXPECT_EQ(c.get_sequence_draw_canvas(), nullptr);
  EXPECT_EQ(c.get_sequence_show_canvas(), nullptr);
  EXPECT_EQ(c.get_judge_comment_draw_canvas(), nullptr);
  EXPECT_EQ(c.get_judge_comment_show_canvas(), nullptr);
}

TEST_F(CokpitScreens, AKindIsAWholeScreenWorldViewTakingTheComments) {
  // The glider's full-screen dials at 640 x 480: four small pictures, the
  // palette record on item 0, in the screen's corners.
  const Bytes face(64, 9), record = palette_record(0, Bytes(3 * 16, 40));
  const uint32_t record_at = first_item_offset(4) + 28 + 64;
  ASSERT_GE(ResPile()
                .compound(10153, tagged_layout(7))
                .compound(10169, tagged_layout(9))
                .compound(10131 + 18, {frame_item(8, 8, face, 0, 0, record_at, record), frame_item(8, 8, face),
                                       frame_item(8, 8, face), frame_item(8, 8, face)})
                .compound(10191 + 18, {rect_item(0, 0, 8, 8), rect_item(632, 0, 640, 8), rect_item(0, 472, 8, 480),
                                       rect_item(632, 472, 640, 480)})
                .open("cokres.res"),
            0);
  StartScreen(20);
  SceneSpy scene;
  uint8_t mark[4] = {5, 5, 5, 5};
  grs_bitmap mark_bm;
  gr_init_bitmap(&mark_bm, mark, BMT_FLAT8, 0, 2, 2);
  Overlay overlay(&mark_bm, 0, 0);
  CokpitFullScreen v(20, scr, &scene, 1, 4, &overlay, idle);
  // The shared screen as the kinds build it.
  EXPECT_EQ(v.palette, &scene.palette);
  EXPECT_EQ(v.overlay, &overlay);
  EXPECT_EQ(v.callback, idle);
  EXPECT_EQ(v.double_buffered, 1);
  EXPECT_EQ(v.aspect.raw(), grd_cap->aspect);
  EXPECT_EQ(v.fuzz, 1);
  // The world's window over the whole screen, then the cockpit's.
  ASSERT_EQ(v.window_count, 2);
  EXPECT_EQ(v.windows[0], v.window);
  EXPECT_EQ(v.windows[1], v.cokpit_window);
  EXPECT_EQ(v.window->origin, ImageCoOrd(0, 0));
  ImageCoOrd size;
  EXPECT_EQ(v.window->size(size), ImageCoOrd(640, 480));
  EXPECT_EQ(v.main_window(), v.window);
  // The glider's layout at 640 x 480.
  EXPECT_EQ(v.aircraft, 4);
  EXPECT_EQ(v.layout.e3, tagged(9, 8));
  EXPECT_EQ(v.layout.e9, tagged(9, 4));

  Cokpit* c = &v;
  EXPECT_EQ(c->get_judge_comment_window(), v.window);
  EXPECT_EQ(c->get_judge_window(), nullptr);
  EXPECT_EQ(c->get_sequence_window(), nullptr);
  EXPECT_EQ(c->get_judge_draw_canvas(), nullptr);
  EXPECT_EQ(c->get_judge_show_canvas(), nullptr);
  EXPECT_EQ(c->get_sequence_draw_canvas(), nullptr);
  EXPECT_EQ(c->get_sequence_show_canvas(), nullptr);
  // Comments go onto the page being drawn; the page on display is the other.
  for (int f = 0; f < 2; f++) {
    v.frame_start();
    EXPECT_EQ(c->get_judge_comment_draw_canvas(), v.window->canvas());
    EXPECT_EQ(c->get_judge_comment_show_canvas(), v.window->visible_canvas());
    EXPECT_NE(c->get_judge_comment_draw_canvas(), c->get_judge_comment_show_canvas());
    v.frame_end();
  }
  // One frame through the world view, by the view's pointer and the
  // kind's own name alike.
  WorldView* view = &v;
  const QVec3 eye(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_int(10));
  v.frame_start();
  view->render(eye, IdentityMatrix33());
  v.render(eye, IdentityMatrix33());
  v.render();
  v.frame_end();
  EXPECT_EQ(scene.frames, 2);
}

TEST_F(CokpitScreens, AKindFliesAFrameOfTheSampleWorld) {
  ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ), 0);
  StartScreen(1);  // 320 x 200
  const std::string name = std::string(VELIVAR_GENPILE) + "/" + world_catalogue_name(3, 0);
  World world(name.c_str(), nullptr, nullptr);
  world.land->set_detail(4);
  LoadedTextures textures(world.land);
  CokpitFullScreen v(1, scr, &world, 0, 0, nullptr, nullptr);
  EXPECT_EQ(v.palette, World::palette);
  EXPECT_EQ(v.window->origin, ImageCoOrd(0, 0));
  ImageCoOrd size;
  EXPECT_EQ(v.window->size(size), ImageCoOrd(320, 200));

  QVec3 eye = world.place_position(1);
  eye.z = eye.z + Fixpoint::from_int(2);
  v.frame_start();
  grs_canvas* c = v.get_judge_comment_draw_canvas();
  ASSERT_NE(c, nullptr);
  for (int y = 0; y < c->bm.h; y++) memset(c->bm.bits + size_t(y) * c->bm.row, 0, c->bm.w);
  v.render(eye, DirectionMatrix33(world.place_direction(1)));
  // Sky over terrain: the top rows the sky's colours, the bottom ones many
  // of the ground's.
  const std::set<unsigned char> sky(World::sky_ramp, World::sky_ramp + 256);
  std::set<unsigned char> top, bottom;
  size_t sky_below = 0;
  for (int x = 0; x < 320; x++) {
    for (int y = 0; y < 20; y++) top.insert(c->bm.bits[size_t(y) * c->bm.row + x]);
    for (int y = 130; y < 200; y++) {
      const unsigned char p = c->bm.bits[size_t(y) * c->bm.row + x];
      bottom.insert(p);
      sky_below += sky.count(p);
    }
  }
  v.frame_end();
  for (unsigned char p : top) EXPECT_TRUE(sky.count(p)) << int(p);
  EXPECT_GE(bottom.size(), 4u);
  EXPECT_LT(sky_below, 320u * 70u / 100u);
}
