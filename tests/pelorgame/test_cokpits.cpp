// The cockpit of each view mode over the sample pile and world: the
// full-screen cockpit in modes 1 and 5, the half-screen one in mode 3, the
// whole-screen view in the others; preference 10's bit 0 turns the
// full-screen dials on and off in the cockpit that is up.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "2d.h"
#include "cokfull.h"
#include "cokhalf.h"
#include "cokpit.h"
#include "flightloop.h"
#include "palette.h"
#include "pelorgame_fixture.h"
#include "prefs.h"
#include "res.h"
#include "window.h"
#include "world.h"

namespace {

struct CokpitModes : PelorGameTest {
  std::unique_ptr<TestScreen> display;
  std::unique_ptr<World> sample;

  void SetUp() override {
    PelorGameTest::SetUp();
    ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ), 0);
    display = std::make_unique<TestScreen>(20);
    const std::string name = std::string(VELIVAR_GENPILE) + "/" + world_catalogue_name(3, 0);
    sample = std::make_unique<World>(name.c_str(), nullptr, nullptr);
    gr_set_pal(0, 256, World::palette->data());
    ASSERT_EQ(gr_init_ipal(), 0);
  }
  void TearDown() override {
    sample.reset();
    gr_free_ipal();
    display.reset();
    cokpit_fullscreen_dials = 0;
    PelorGameTest::TearDown();
  }
  std::unique_ptr<WorldView> build(int mode, Cokpit** cokpit = nullptr) {
    const CokpitBuilt b = build_cokpit(mode, 20, display->screen, sample.get(), 0, 0, nullptr, nullptr);
    EXPECT_EQ(b.view == nullptr, b.cokpit == nullptr);
    if (b.view) {
      EXPECT_EQ(static_cast<GameScreen*>(b.view), static_cast<GameScreen*>(b.cokpit)) << "one object";
    }
    if (cokpit) *cokpit = b.cokpit;
    return std::unique_ptr<WorldView>(b.view);
  }
};

TEST_F(CokpitModes, EachModeBuildsItsKind) {
  for (int mode = -1; mode <= 6; mode++) {
    Cokpit* c = nullptr;
    const std::unique_ptr<WorldView> v = build(mode, &c);
    const bool full = mode == 1 || mode == 5, half = mode == 3, other = mode == 0 || mode == 2 || mode == 4;
    EXPECT_EQ(dynamic_cast<CokpitFullScreen*>(c) != nullptr, full) << mode;
    EXPECT_EQ(dynamic_cast<CokpitHalfScreen*>(c) != nullptr, half) << mode;
    EXPECT_EQ(dynamic_cast<CokpitStandIn*>(c) != nullptr, other) << mode;
    EXPECT_EQ(v != nullptr, full || half || other) << mode;
  }
}

TEST_F(CokpitModes, PreferenceTenTurnsTheFullScreenDialsOnAndOffWithoutARebuild) {
  load_prefs();
  install_flight_pref_setters();
  Cokpit* c = nullptr;
  const std::unique_ptr<WorldView> v = build(1, &c);
  grs_canvas* world = v->main_window()->canvas();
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
  for (const auto& s : steps) {
    set_pref_func(Pref::fullscreen, s.value, true);
    EXPECT_EQ(cokpit_fullscreen_dials, s.dials ? 1 : 0) << s.value;
    const int drawn = frame();
    if (s.dials) {
      EXPECT_GT(drawn, 2000) << s.value;
    } else {
      EXPECT_EQ(drawn, 0) << s.value;
    }
  }
}

}  // namespace
