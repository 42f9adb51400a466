// The cockpit of each view mode over the sample pile and world: the panel
// in modes 0 and 4, the full-screen cockpit in modes 1 and 5, the 3D
// cockpit in mode 2, the half-screen one in mode 3; preference 10's bit 0
// turns the full-screen dials on and off in the cockpit that is up; the
// panel's side windows by preference 31 in mode 0 and flat in mode 4; and
// a frame of the flight loop in the 3D cockpit draws the interior, but not
// during a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "2d.h"
#include "3d.h"
#include "cokfull.h"
#include "cokhalf.h"
#include "cokpit.h"
#include "cokpit2d.h"
#include "cokpit3d.h"
#include "flightloop.h"
#include "flugbau.h"
#include "ltable.h"
#include "models.h"
#include "palette.h"
#include "pelorgame_fixture.h"
#include "pelorglob.h"
#include "physics.h"
#include "physserv.h"
#include "prefs.h"
#include "res.h"
#include "window.h"
#include "world.h"

namespace {

// Calls build_cokpit directly, without SetPelorMode or gModeData, so each test owns the view it
// builds. Those views are locals of the test and are gone before TearDown releases the world and
// the display.
struct CokpitModes : PelorGameTest {
  std::unique_ptr<TestScreen> display;
  std::unique_ptr<World> sample;

  void SetUp() override {
    PelorGameTest::SetUp();
    ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ), 0);
    display = std::make_unique<TestScreen>(20);
    const std::string name = std::string(VELIVAR_GENPILE) + "/" + world_catalogue_name(3, 0);
    sample = std::make_unique<World>(name.c_str(), nullptr, nullptr);
    // World::palette is read only once a World has been made, and it is set before gr_init_ipal,
    // which works from the palette in force.
    gr_set_pal(0, 256, World::palette->data());
    ASSERT_EQ(gr_init_ipal(), 0);
  }
  void TearDown() override {
    sample.reset();
    gr_free_ipal();
    display.reset();
    // The preference test changes this global, so it is put back for the tests that follow.
    cokpit_fullscreen_dials = 0;
    PelorGameTest::TearDown();
  }
  // Returns the built object as an owning WorldView; *cokpit is a second, non-owning pointer to
  // the same object and dangles once the view is deleted. For a mode that builds nothing, both are
  // null.
  std::unique_ptr<WorldView> build(int mode, Cokpit** cokpit = nullptr) {
    const CokpitBuilt b = build_cokpit(mode, 20, display->screen, sample.get(), 0, 0, nullptr, nullptr);
    EXPECT_EQ(b.view == nullptr, b.cokpit == nullptr);
    if (b.view) {
      // The WorldView and Cokpit parts may lie at different addresses within one object, so both
      // pointers are converted to GameScreen before they are compared.
      EXPECT_EQ(static_cast<GameScreen*>(b.view), static_cast<GameScreen*>(b.cokpit)) << "one object";
    }
    if (cokpit) *cokpit = b.cokpit;
    return std::unique_ptr<WorldView>(b.view);
  }
};

TEST_F(CokpitModes, EachModeBuildsItsKind) {
  // The range takes in one mode below and one above the valid 0 to 5. For -1 and 6 c is null, so
  // each cast gives null and all four kinds are expected to be false. For mode 2 full is false and
  // virt is true, so the casts to CokpitFullScreen and Cokpit3D must both succeed.
  for (int mode = -1; mode <= 6; mode++) {
    Cokpit* c = nullptr;
    const std::unique_ptr<WorldView> v = build(mode, &c);
    const bool panel = mode == 0 || mode == 4, full = mode == 1 || mode == 5, virt = mode == 2, half = mode == 3;
    EXPECT_EQ(dynamic_cast<Cokpit2D*>(c) != nullptr, panel) << mode;
    // The 3D cockpit is a full-screen cockpit too.
    EXPECT_EQ(dynamic_cast<CokpitFullScreen*>(c) != nullptr, full || virt) << mode;
    EXPECT_EQ(dynamic_cast<Cokpit3D*>(c) != nullptr, virt) << mode;
    EXPECT_EQ(dynamic_cast<CokpitHalfScreen*>(c) != nullptr, half) << mode;
    EXPECT_EQ(v != nullptr, mode >= 0 && mode <= 5) << mode;
  }
}

TEST_F(CokpitModes, PreferenceTenTurnsTheFullScreenDialsOnAndOffWithoutARebuild) {
  load_prefs();
  // The setters have to be in place before the loop, which relies on set_pref_func to carry bit 0
  // into cokpit_fullscreen_dials.
  install_flight_pref_setters();
  Cokpit* c = nullptr;
  const std::unique_ptr<WorldView> v = build(1, &c);
  grs_canvas* world = v->main_window()->canvas();
  // The fill with colour 200 comes after frame_start and the count before frame_end, so only what
  // render_cokpit_stuff changes is counted, not what the other two may do to the canvas.
  auto frame = [&] {
    v->frame_start();
    for (int y = 0; y < world->bm.h; y++) std::memset(world->bm.bits + size_t(y) * world->bm.row, 200, size_t(world->bm.w));
    c->render_cokpit_stuff();
    int drawn = 0;
    for (int y = 0; y < world->bm.h; y++)
      for (int x = 0; x < world->bm.w; x++) drawn += world->bm.bits[size_t(y) * world->bm.row + x] != 200;
    v->frame_end();
    return drawn;
  };
  // Bit 0 the dials, bit 1 the notepad.
  const struct {
    uint16_t value;
    bool dials;
  } steps[] = {{0, false}, {1, true}, {2, false}, {3, true}, {0, false}};
  // The same cockpit object serves all five steps, so a change in the count comes from the
  // preference and not from a new build. Value 2 has bit 0 clear, so it must leave the canvas as
  // filled, just as 0 does; value 3 has both bits set and must draw.
  for (const auto& s : steps) {
    set_pref_func(Pref::fullscreen, s.value, true);
    EXPECT_EQ(cokpit_fullscreen_dials, s.dials ? 1 : 0) << s.value;
    const int drawn = frame();
    if (s.dials) {
      // A floor, not an exact count: it tells a set of dials from a few stray pixels without tying
      // the test to the artwork.
      EXPECT_GT(drawn, 2000) << s.value;
    } else {
      EXPECT_EQ(drawn, 0) << s.value;
    }
  }
}

// Unlike the fixture above, this one goes through SetPelorMode, so the game holds the view. The
// view and cokpit members only receive pointers, and the object is released through
// DestroyWorldView, never by the fixture deleting them.
struct InsideViews : PelorGameTest {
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
    for (const char* f : {"cokres.res", "modelres.res", "panel4.res"})
      ASSERT_GE(ResOpenResFile((std::string(VELIVAR_GENPILE) + "/" + f).c_str(), ROM_READ), 0) << f;
    w = std::make_unique<World>((std::string(VELIVAR_GENPILE) + "/" + world_catalogue_name(3, 0)).c_str(), nullptr,
                                nullptr);
    md.world = w.get();
    md.graphics_mode = 20;
    md.view = &view;
    md.cokpit = &cokpit;
    // The copy carries the same two pointers as md, so a mode set through gModeData also fills
    // this fixture's view and cokpit.
    gModeData = md;
    curPelorMode = PELOR_MODE_NONE;
    crd_incrash = 0;
  }
  void TearDown() override {
    DestroyWorldView(current_view());
    gModeData = ModeData{};
    curPelorMode = PELOR_MODE_NONE;
    crd_incrash = 0;
    model_term();
    // The world is released only after the view that shows it, and before the display.
    w.reset();
    display.reset();
    set_physics_services(nullptr);
    PelorGameTest::TearDown();
  }
};

TEST_F(InsideViews, EachInsideViewHasItsCockpit) {
  set_pref_func(Pref::side_windows, 1, false);
  SetPelorMode(&md, 0);
  auto* panel = dynamic_cast<Cokpit2D*>(current_cokpit());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(cokpit, current_cokpit());
  EXPECT_EQ(view, current_view());
  EXPECT_EQ(view->side_windows_full(), 1);
  set_pref_func(Pref::side_windows, 0, false);
  SetPelorMode(&md, 0);
  EXPECT_EQ(current_view()->side_windows_full(), 0);
  // With the outside view the side windows are flat whatever the
  // preference.
  set_pref_func(Pref::side_windows, 1, false);
  // The preference is back at 1 here, the value that gave full side windows in mode 0, so the 0
  // expected below can come only from the mode.
  SetPelorMode(&md, 4);
  ASSERT_NE(dynamic_cast<Cokpit2D*>(current_cokpit()), nullptr);
  EXPECT_EQ(current_view()->side_windows_full(), 0);
  SetPelorMode(&md, 2);
  auto* virt = dynamic_cast<Cokpit3D*>(current_cokpit());
  ASSERT_NE(virt, nullptr);
  EXPECT_EQ(virt->do_head_motion(), 1);
  // PelorGameTest::SetUp sets use_aircraft to 0, so this expects the cockpit of aircraft 0.
  EXPECT_EQ(virt->aircraft, use_aircraft);
}

TEST_F(InsideViews, TheInteriorIsNotDrawnDuringACrash) {
  // The lighting table is made from the world's palette, so this needs the World that SetUp has
  // built.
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
  auto frame = [&] {
    for (int y = 0; y < c->bm.h; y++) memset(c->bm.bits + size_t(y) * c->bm.row, 1, size_t(c->bm.w));
    // Set before each pass, so that an earlier pass that cleared it cannot affect this one.
    keep_going = 1;
    run_frame();
    int drawn = 0;
    for (int y = 0; y < c->bm.h; y++)
      for (int x = 0; x < c->bm.w; x++) drawn += c->bm.bits[size_t(y) * c->bm.row + x] != 1;
    return drawn;
  };
  EXPECT_GT(frame(), c->bm.w * c->bm.h / 10);
  crd_incrash = 1;
  // Exactly 0 is expected: during a crash the pass must leave each pixel of the cockpit's window
  // at the fill colour.
  EXPECT_EQ(frame(), 0);
  crd_incrash = 0;
  EXPECT_GT(frame(), c->bm.w * c->bm.h / 10);
  DestroyWorldView(current_view());
  model_term();
  g3_shutdown();
}

}  // namespace
