// The view modes' cockpits over the sample pile and world: the panel in
// modes 0 and 4 with its side windows by preference 31 in mode 0 and flat
// in mode 4, the 3D cockpit in mode 2; and a frame of the flight loop in
// the 3D cockpit draws the interior, but not during a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "3d.h"
#include "cokpit2d.h"
#include "cokpit3d.h"
#include "flightloop.h"
#include "flugbau.h"
#include "ltable.h"
#include "models.h"
#include "pelorgame_fixture.h"
#include "pelorglob.h"
#include "palette.h"
#include "physics.h"
#include "physserv.h"
#include "prefs.h"
#include "res.h"
#include "window.h"
#include "world.h"

namespace {

// Sets up what SetPelorMode needs to build a cockpit. The md.view and md.cokpit members point at
// this fixture's own pointers, so a test can compare what the mode switch stores there with
// current_view() and current_cokpit().
struct CockpitModes : PelorGameTest {
  HeadlessPhysics physics;
  ModeData md;
  WorldView* view = nullptr;
  Cokpit* cokpit = nullptr;
  std::unique_ptr<TestScreen> display;
  std::unique_ptr<World> w;

  void SetUp() override {
    PelorGameTest::SetUp();
    load_prefs();
    set_physics_services(&physics);
    display = std::make_unique<TestScreen>(20);
    // A failed ASSERT leaves SetUp at once. The test body is then skipped but TearDown still runs,
    // so it has to work with w still empty.
    for (const char* f : {"cokres.res", "modelres.res", "panel4.res"})
      ASSERT_GE(ResOpenResFile((std::string(VELIVAR_GENPILE) + "/" + f).c_str(), ROM_READ), 0) << f;
    w = std::make_unique<World>((std::string(VELIVAR_GENPILE) + "/" + world_catalogue_name(3, 0)).c_str(), nullptr,
                                nullptr);
    md.world = w.get();
    md.graphics_mode = 20;
    md.view = &view;
    md.cokpit = &cokpit;
    gModeData = md;
    curPelorMode = PELOR_MODE_NONE;
    crd_incrash = 0;
  }
  void TearDown() override {
    // The view goes first, while the world, the display and the physics services it was built over
    // still exist.
    DestroyWorldView(current_view());
    gModeData = ModeData{};
    curPelorMode = PELOR_MODE_NONE;
    crd_incrash = 0;
    model_term();
    w.reset();
    display.reset();
    set_physics_services(nullptr);
    PelorGameTest::TearDown();
  }
};

TEST_F(CockpitModes, EachInsideViewHasItsCockpit) {
  set_pref_func(Pref::side_windows, 1, false);
  SetPelorMode(&md, 0);
  auto* panel = dynamic_cast<Cokpit2D*>(current_cokpit());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(cokpit, current_cokpit());
  EXPECT_EQ(view, current_view());
  EXPECT_EQ(view->side_windows_full(), 1);
  set_pref_func(Pref::side_windows, 0, false);
  // The mode is set again after the preference changes, and the view is fetched anew, since the
  // earlier pointer need not be the current view any more.
  SetPelorMode(&md, 0);
  EXPECT_EQ(current_view()->side_windows_full(), 0);
  // With the outside view the side windows are flat whatever the
  // preference.
  set_pref_func(Pref::side_windows, 1, false);
  SetPelorMode(&md, 4);
  ASSERT_NE(dynamic_cast<Cokpit2D*>(current_cokpit()), nullptr);
  EXPECT_EQ(current_view()->side_windows_full(), 0);
  SetPelorMode(&md, 2);
  auto* virt = dynamic_cast<Cokpit3D*>(current_cokpit());
  ASSERT_NE(virt, nullptr);
  EXPECT_EQ(virt->do_head_motion(), 1);
  EXPECT_EQ(virt->aircraft, use_aircraft);
}

TEST_F(CockpitModes, TheInteriorIsNotDrawnDuringACrash) {
  make_lighting_table_from_pal(reinterpret_cast<const unsigned char*>(World::palette->data()));
  ASSERT_EQ(g3_init(700, 1, 3, 2), 700);
  model_init();
  ASSERT_EQ(model_load(6805), 0);
  ASSERT_EQ(model_load(6825), 0);
  FlugZeugBau(0);
  SetPelorMode(&gModeData, 2);
  auto* virt = dynamic_cast<Cokpit3D*>(current_cokpit());
  ASSERT_NE(virt, nullptr);
  grs_canvas* c = virt->window->canvas();
  // Fills the window with colour 1, runs one pass of the flight loop and counts the bytes that are
  // no longer 1. Pixels drawn in colour 1 are missed, so the count is a lower bound. Rows are
  // filled one at a time because bm.row, the step between rows, may be larger than bm.w.
  auto frame = [&] {
    for (int y = 0; y < c->bm.h; y++) memset(c->bm.bits + size_t(y) * c->bm.row, 1, size_t(c->bm.w));
    keep_going = 1;
    run_frame();
    int drawn = 0;
    for (int y = 0; y < c->bm.h; y++)
      for (int x = 0; x < c->bm.w; x++) drawn += c->bm.bits[size_t(y) * c->bm.row + x] != 1;
    return drawn;
  };
  EXPECT_GT(frame(), c->bm.w * c->bm.h / 10);
  crd_incrash = 1;
  EXPECT_EQ(frame(), 0);
  crd_incrash = 0;
  // The third frame shows that the flag alone held the drawing back: once it is cleared, more than
  // a tenth of the window changes again.
  EXPECT_GT(frame(), c->bm.w * c->bm.h / 10);
  // The view is destroyed before the models and the 3D library it draws with. TearDown calls
  // DestroyWorldView and model_term once more, so both must bear being called again.
  DestroyWorldView(current_view());
  model_term();
  g3_shutdown();
}

}  // namespace
