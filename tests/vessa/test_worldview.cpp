// World views and their layouts, with a recording stand-in for the world.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "palette.h"
#include "screenfix.h"
#include "worldview.h"

namespace {

// Records what the view asks of the world.
class RecordingScene : public WorldScene {
 public:
  // Stays null unless a test sets it; the sized view test checks that the view takes it over.
  Palette* palette = nullptr;
  struct Frame {
    GameScreen* screen;
    int nwindow;
    Window** windows;
    Renderer** renderers;
    Transform view;
  };
  // The screen, window and renderer pointers belong to the view under test, so a frame may be read
  // only while that view is alive.
  std::vector<Frame> frames;
  // Pairs of a width and the flag given as the view constructor's third argument, one per call;
  // tests read the last entry.
  std::vector<std::pair<int, int>> scales;

  Palette* screen_palette() const override { return palette; }
  void set_view_scale(int a, int b) override { scales.push_back({a, b}); }
  void render(GameScreen* screen, const QVec3&, const Matrix33&, const Transform& view, int nwindow, Window** windows,
              Renderer** renderers) override {
    // The eye and orientation are dropped here: the render test judges them by the cameras'
    // transforms instead.
    frames.push_back({screen, nwindow, windows, renderers, view});
  }
};

Fixpoint fx(double d) { return Fixpoint::from_raw(fix(d * 65536)); }

using WorldViews = ScreenTest;

// Width is held to 60..640 and height to 50..480, then half the leftover screen goes on the left
// and top. The halves round down: 321 x 201 leaves 319 and 279, giving the origin 159, 139. A
// negative width is clamped like a small one, so -5 becomes 60 at x = 290.
TEST_F(WorldViews, CentredViewClampsAndCentres) {
  Start(20, true);  // 640 x 480
  struct Case {
    int w, h;
    ImageExtent want;
  } cases[] = {
      {10, 10, ImageExtent(290, 215, 60, 50)},  {1000, 100, ImageExtent(0, 190, 640, 100)},
      {60, 50, ImageExtent(290, 215, 60, 50)},  {59, 49, ImageExtent(290, 215, 60, 50)},
      {640, 480, ImageExtent(0, 0, 640, 480)},  {641, 481, ImageExtent(0, 0, 640, 480)},
      {-5, 300, ImageExtent(290, 90, 60, 300)}, {321, 201, ImageExtent(159, 139, 321, 201)},
  };
  RecordingScene scene;
  for (const Case& c : cases) {
    CentredWorldView v(scr, &scene, 1, c.w, c.h, nullptr, nullptr);
    EXPECT_EQ(v.width, c.want.width) << c.w;
    EXPECT_EQ(v.height, c.want.height) << c.h;
    EXPECT_EQ(v.window->origin, ImageCoOrd(c.want.x, c.want.y)) << c.w << "x" << c.h;
    ImageCoOrd size;
    EXPECT_EQ(v.window->size(size), ImageCoOrd(c.want.width, c.want.height));
    EXPECT_EQ(v.main_window(), v.window);
    EXPECT_EQ(v.cameras[v.camera_index]->size, ImageCoOrd(c.want.width, c.want.height));
    EXPECT_EQ(v.window->visible, 1);
    ASSERT_FALSE(scene.scales.empty());
    // The scene is shared by all cases, so the newest entry belongs to the view just built.
    EXPECT_EQ(scene.scales.back(), std::make_pair(c.want.width, 1));
  }
}

TEST_F(WorldViews, CentredViewResizeClearsBothPagesAndRebuilds) {
  Start(20, true);
  RecordingScene scene;
  CentredWorldView v(scr, &scene, 0, 200, 100, nullptr, nullptr);
  // Both pages start at 9, so a 0 read at a corner outside the new window can come only from the
  // resize clearing that page.
  fill_page(0, 9);
  fill_page(1, 9);
  // The change is relative: 200 - 1000 is far below the minimum and becomes 60, while the height
  // keeps its 100.
  v.resize_by(-1000, 0);
  EXPECT_EQ(v.width, 60);
  EXPECT_EQ(v.height, 100);
  EXPECT_EQ(pixel(0, 0, 0), 0);
  EXPECT_EQ(pixel(1, 639, 479), 0);
  EXPECT_EQ(v.windows[v.first_window], v.window);
  EXPECT_EQ(v.window->origin, ImageCoOrd(290, 190));
  EXPECT_EQ(v.window->visible, 1);
  // The rebuilt window replaces the old one rather than adding a second.
  EXPECT_EQ(v.window_count, 1);
  EXPECT_NE(v.cameras[v.camera_index], nullptr);
  EXPECT_EQ(v.cameras[v.camera_index]->size, ImageCoOrd(60, 100));
  // The renderer must follow the rebuilt camera; one still tied to the former camera would draw
  // with the old size.
  EXPECT_EQ(&v.renderers[v.camera_index]->camera, v.cameras[v.camera_index]);
  // Absolute this time: 2000 is cut to 640 and 10 raised to 50, so the top edge is (480 - 50) / 2
  // = 215.
  v.set_size(2000, 10);
  EXPECT_EQ(v.window->origin, ImageCoOrd(0, 215));
  EXPECT_EQ(scene.scales.back(), std::make_pair(640, 0));
  // Fast mode reaches the window, from the next frame on.
  v.set_main_fast(1);
  EXPECT_EQ(v.main_fast(), 1);
  EXPECT_EQ(v.window->fast(), 1);
}

// The callbacks receive just the model number, so they record into these shared lists, which each
// case clears first.
std::vector<long> loaded, unloaded;
void load(long m) { loaded.push_back(m); }
void unload(long m) { unloaded.push_back(m); }

TEST_F(WorldViews, TripleViewCamerasSideWindowsAndModels) {
  Start(20, true);
  RecordingScene scene;
  struct Case {
    long a, b;
    // Expected calls for both loading and unloading: 0 means no model, and the same number on both
    // sides is loaded once.
    std::vector<long> want;
  } cases[] = {{7, 7, {7}}, {0, 0, {}}, {3, 4, {3, 4}}, {0, 5, {5}}};
  for (const Case& c : cases) {
    loaded.clear();
    unloaded.clear();
    {
      // The inner scope destroys the view before the unloaded list is compared.
      TripleWorldView v(scr, &scene, 0, ImageExtent(200, 0, 240, 200), ImageExtent(0, 0, 200, 200),
                        ImageExtent(440, 0, 200, 200), c.a, c.b, load, unload, nullptr, nullptr, nullptr);
      EXPECT_EQ(loaded, c.want);
      EXPECT_EQ(v.camera_count, 3);
      EXPECT_EQ(v.window_count, 3);
      EXPECT_EQ(v.main_window(), v.main);
      EXPECT_EQ(v.windows[v.first_window + 1], v.left);
      EXPECT_EQ(v.cameras[0]->size, ImageCoOrd(240, 200));
      // Forward along -x, then -y, then +y: a point one unit along each
      // camera's axis is in front of it.
      const QVec3 ahead[3] = {QVec3(fx(-10), fx(0), fx(0)), QVec3(fx(0), fx(-10), fx(0)),
                              QVec3(fx(0), fx(10), fx(0))};
      for (int i = 0; i < 3; i++) EXPECT_TRUE(v.cameras[i]->test_in_front(ahead[i])) << i;
      // The two side cameras look in opposite directions, so swapping them would fail here.
      EXPECT_FALSE(v.cameras[1]->test_in_front(ahead[2]));
      EXPECT_EQ(scene.scales.back(), std::make_pair(240, 0));

      struct Full {
        int set, fast, full;
      } fulls[] = {{0, 1, 0}, {5, 0, 1}, {0, 1, 0}, {1, 0, 1}};
      // Any nonzero setting counts as full and reads back as 1, as 5 does; full clears the side
      // windows' fast flag, and 0 sets it again. The main window's flag must not move.
      for (const Full& f : fulls) {
        v.set_side_windows_full(f.set);
        EXPECT_EQ(v.left->Window::fast, f.fast);
        EXPECT_EQ(v.right->Window::fast, f.fast);
        EXPECT_EQ(v.main->Window::fast, 0);
        EXPECT_EQ(v.side_windows_full(), f.full);
      }
      v.toggle_side_models();
      EXPECT_EQ(v.show_models, 1);
    }
    EXPECT_EQ(unloaded, c.want);
  }
}

TEST_F(WorldViews, RenderResetsVisibleCamerasAndLeavesHiddenOnesAlone) {
  Start(20, true);
  RecordingScene scene;
  TripleWorldView v(scr, &scene, 0, ImageExtent(200, 0, 240, 200), ImageExtent(0, 0, 200, 200),
                    ImageExtent(440, 0, 200, 200), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The left window goes with camera 1, so hiding it must keep render from touching that camera.
  v.left->visible = 0;
  // Changes a hidden camera would lose if it were re-set.
  v.cameras[1]->set_shift(3);
  // Copied by value, because the transform behind the pointer could change during render.
  const Transform before = *v.cameras[1]->top;
  // Gives a visible camera the same kind of change, which render is expected to wipe.
  v.cameras[0]->set_shift(3);

  const QVec3 eye(fx(100), fx(-50), fx(20));
  const ZRotationMatrix33 turn(fx(1.5707963));  // a quarter turn about z
  v.frame_start();
  v.render(eye, turn);
  v.frame_end();

  ASSERT_EQ(scene.frames.size(), 1u);
  const RecordingScene::Frame& f = scene.frames[0];
  EXPECT_EQ(f.screen, static_cast<GameScreen*>(&v));
  // The hidden window is still counted and passed on; just its camera is left alone.
  EXPECT_EQ(f.nwindow, 3);
  EXPECT_EQ(f.windows, v.windows + v.first_window);
  EXPECT_EQ(f.renderers, v.renderers);

  // The eye goes to the origin, and a step along the orientation's first
  // column to the camera's x axis.
  for (int i : {0, 2}) {
    EXPECT_EQ(v.cameras[i]->shift, 0) << i;
    const Transform& t = *v.cameras[i]->top;
    const QVec3 at_eye = t.transform_point(eye);
    // Adding the turned unit step to the eye must give x = 1.0, raw 0x10000, in camera space.
    const QVec3 step = t.transform_point(eye + turn * QVec3(fx(1), fx(0), fx(0)));
    EXPECT_NEAR(at_eye.x.raw(), 0, 4);
    EXPECT_NEAR(at_eye.y.raw(), 0, 4);
    EXPECT_NEAR(step.x.raw(), 0x10000, 8);
    EXPECT_NEAR(step.y.raw(), 0, 8);
    EXPECT_NEAR(step.z.raw(), 0, 8);
  }
  EXPECT_EQ(v.cameras[1]->shift, 3);
  EXPECT_EQ(v.cameras[1]->top->t, before.t);
}

TEST_F(WorldViews, SizedViewSitsAtTheTopLeft) {
  Start(20, true);
  RecordingScene scene;
  unsigned char rgb[768] = {};
  Palette pal(rgb);
  scene.palette = &pal;
  SizedWorldView v(scr, &scene, 1, ImageCoOrd(320, 240), nullptr, nullptr);
  EXPECT_EQ(v.window->origin, ImageCoOrd(0, 0));
  EXPECT_EQ(v.cameras[0]->size, ImageCoOrd(320, 240));
  EXPECT_EQ(v.palette, &pal);  // the world's, for dumps
  EXPECT_EQ(v.double_buffered, 1);
  EXPECT_EQ(scene.scales.back(), std::make_pair(320, 1));
  // Nothing overridden: the base answers.
  v.set_main_fast(1);
  EXPECT_EQ(v.main_fast(), 0);
}

TEST_F(WorldViews, CamerasAndLayoutsThatCannotBeBuilt) {
  Start(20, true);
  RecordingScene scene;
  {
    WorldView v(scr, &scene, 0, nullptr, nullptr);
    EXPECT_EQ(v.main_window(), nullptr);
    // Raw 0x18000 is 1.5 in 16.16 fixed point.
    EXPECT_EQ(v.zoom().raw(), 0x18000);
    // The result is the slot taken, 0 to 7.
    for (int i = 0; i < 8; i++) EXPECT_EQ(v.add_camera(new MinusXAxisCamera(ImageCoOrd(10, 10), v.zoom(), v.aspect, IdentityTransform())), i);
    Camera* ninth = new MinusXAxisCamera(ImageCoOrd(10, 10), v.zoom(), v.aspect, IdentityTransform());
    EXPECT_EQ(fatal_message([&] { v.add_camera(ninth); }), "ERROR: Can't add any more cameras to WorldView");
    // The refused camera was not taken over, so the test frees it.
    delete ninth;
  }
  EXPECT_EQ(fatal_message([&] { PanoramaWorldView v(scr, &scene, 0, nullptr, nullptr); }),
            "ERROR: [PanoramaWorldView needs 32 windows and 32 cameras; a screen holds 8 of each]");
}

TEST_F(WorldViews, PageFlippingNeedsTwoPages) {
  Start(20, false);
  RecordingScene scene;
  // Here Start gets false, unlike the other tests, and the constructor must refuse.
  EXPECT_EQ(fatal_message([&] { PageFlipWorldView v(scr, &scene, 0, nullptr, nullptr); }),
            "ERROR: Page flipping is not possible in this video mode!\n");
}

TEST_F(WorldViews, TheOtherLayoutsWindows) {
  Start(20, true);
  RecordingScene scene;
  ImageCoOrd size;
  {
    PageFlipWorldView v(scr, &scene, 0, nullptr, nullptr);
    EXPECT_EQ(v.main_window()->size(size), ImageCoOrd(640, 480));
  }
  {
    HalfWidthWorldView v(scr, &scene, 0, nullptr, nullptr);
    EXPECT_EQ(v.cameras[0]->size, ImageCoOrd(320, 480));
    // The scale reports 640 although the camera is just 320 wide.
    EXPECT_EQ(scene.scales.back(), std::make_pair(640, 0));
  }
  {
    HalfSizeWorldView v(scr, &scene, 0, nullptr, nullptr);
    EXPECT_EQ(v.cameras[0]->size, ImageCoOrd(320, 240));
    EXPECT_EQ(scene.scales.back(), std::make_pair(320, 0));
  }
  {
    InsetWorldView v(scr, &scene, 0, nullptr, nullptr);
    EXPECT_EQ(v.double_buffered, 0);
    EXPECT_EQ(v.main_window()->origin, ImageCoOrd(160, 0));
    EXPECT_EQ(v.cameras[0]->size, ImageCoOrd(320, 240));
  }
  {
    FrontPageWorldView v(scr, &scene, 0, nullptr, nullptr);
    EXPECT_EQ(v.double_buffered, 0);
  }
  {
    DeviceWorldView v(scr, &scene, 0, nullptr, nullptr);
    v.frame_start();
    // The clear acts on the current canvas, so the window's canvas must be selected first; the
    // colour must be on the drawing page after frame_end.
    gr_set_canvas(v.main_window()->canvas());
    grd_canvas_table->clear(5);
    v.frame_end();
    EXPECT_EQ(pixel(v.drawing_page, 320, 240), 5);
  }
}

}  // namespace
