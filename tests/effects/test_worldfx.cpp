// The effects in whole frames of the sample world at location 3, rendered
// by the world engine at 640 x 480 as a flight would: the sun in the sky
// through the sky hook, the white-out washing the palette as the view turns
// toward it, and an aircraft's shadow on the runway under it. Pictures go
// to test-images/.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "3d.h"
#include "frames.h"
#include "g3interp.h"
#include "gametest.h"
#include "land.h"
#include "loadedtextures.h"
#include "ltable.h"
#include "modelbuild.h"
#include "palette.h"
#include "palfx.h"
#include "pelorobjs.h"
#include "physworld.h"
#include "res.h"
#include "shadow.h"
#include "sun.h"
#include "test_png.h"
#include "world.h"
#include "worldview.h"

namespace {

constexpr Fixpoint F(double v) { return Fixpoint::from_raw(fix(v * 65536.0)); }
double dbl_of(Fixpoint v) { return v.raw() / 65536.0; }

class WorldFxTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    screen_.reset(new TestScreen(20));
    ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ), 0);
    const std::string name = std::string(VELIVAR_GENPILE) + "/" + world_catalogue_name(3, 0);
    world_.reset(new World(name.c_str(), nullptr, nullptr));
    world_->land->set_detail(4);
    textures_.reset(new LoadedTextures(world_->land));
    physics_set_land(world_->land);
    ASSERT_EQ(g3_init(700, 1, 3, 2), 700);
    gr_set_pal(0, 256, World::palette->data());
    ASSERT_EQ(gr_init_ipal(), 0);
    make_lighting_table_from_pal(World::palette->data());
    palfx_reset();
    init_flare(World::palette->data());
    init_sun();
    view_.reset(new CentredWorldView(grd_screen, world_.get(), 0, 640, 480, nullptr, nullptr));
  }
  void TearDown() override {
    view_.reset();
    shutdown_sun();
    World::window_hook = nullptr;
    g3_shutdown();
    physics_set_land(nullptr);
    textures_.reset();
    world_.reset();
    FreeObjSystem();
    gr_free_ipal();
    screen_.reset();
    GameTest::TearDown();
  }
  // One frame from the eye (physics units) along the direction: the world,
  // then the flare and white-out through a camera matching the window, as
  // the frame loop has it; answers the window's pixels.
  std::vector<uint8_t> frame(const QVec3& eye, const QVec3& direction, double dt) {
    const DirectionMatrix33 orientation(direction);
    view_->frame_start();
    view_->render(physics_to_world(eye), orientation);
    grs_canvas* c = view_->main_window()->canvas();
    MinusXAxisCamera camera(ImageCoOrd(c->bm.w, c->bm.h), view_->zoom(), Fixpoint::from_int(1),
                            Transform(orientation, eye).inverse());
    setup_sun_fx(camera, c, F(dt));
    gr_set_canvas(c);
    render_sun_fx();
    do_palfx();
    std::vector<uint8_t> out;
    for (int y = 0; y < c->bm.h; y++) out.insert(out.end(), c->bm.bits + y * c->bm.row, c->bm.bits + y * c->bm.row + c->bm.w);
    view_->frame_end();
    return out;
  }
  static double brightness(const uint8_t* rgb) {
    double s = 0;
    for (int i = 0; i < 768; i++) s += rgb[i];
    return s / 768;
  }
  grs_canvas* canvas() { return view_->main_window()->canvas(); }

  std::unique_ptr<TestScreen> screen_;
  std::unique_ptr<World> world_;
  std::unique_ptr<LoadedTextures> textures_;
  std::unique_ptr<CentredWorldView> view_;
};

TEST_F(WorldFxTest, TurningTowardTheSunPutsItInTheSkyAndWhitensThePalette) {
  QVec3 eye = world_to_physics(world_->place_position(1));
  eye.z = eye.z + Fixpoint::from_int(300);
  const double world_light = brightness(World::palette->data());
  // Away from the sun for a second: the palette is the world's.
  const QVec3 away(-sun_vec.x, -sun_vec.y, Fixpoint::from_raw(0));
  for (int i = 0; i < 30; i++) frame(eye, away, 1.0 / 30);
  EXPECT_EQ(white_out_degree.raw(), 0);
  EXPECT_NEAR(brightness(grd_pal), world_light, 0.01);
  // Turning toward it over a second, then looking at it for another.
  double last = world_light;
  std::vector<uint8_t> pixels;
  for (int i = 1; i <= 60; i++) {
    const double t = std::min(1.0, i / 30.0);
    const QVec3 d = away * F(1 - t) + sun_vec * F(t);
    pixels = frame(eye, d, 1.0 / 30);
    if (i >= 30) {
      EXPECT_GE(brightness(grd_pal) + 0.01, last) << i;
      last = brightness(grd_pal);
    }
  }
  EXPECT_NEAR(dbl_of(white_out_degree), 0.8, 0.02);
  EXPECT_GT(dbl_of(sun_fx_visible), 0.9) << "the sun stands clear in the sky";
  EXPECT_GT(last, world_light + 0.6 * (255 - world_light));
  // The sun's white in the middle of the picture, where it was looked at.
  int white = 0;
  for (int y = 220; y < 260; y++)
    for (int x = 300; x < 340; x++) {
      const uint8_t* rgb = World::palette->data() + 3 * pixels[size_t(y) * 640 + x];
      white += rgb[0] > 245 && rgb[1] > 235;
    }
  EXPECT_GT(white, 40 * 40 / 2);
  EXPECT_TRUE(write_canvas_png("world-sun-flare", canvas(), World::palette->data()));
}

TEST_F(WorldFxTest, AnAircraftOnTheRunwayHasItsShadowUnderIt) {
  const auto bytes = modelbuild::aircraft_model();
  g3s_model model;
  ASSERT_EQ(g3_check_model(bytes.data(), bytes.size(), &model), 0);
  const QVec3 ground = world_to_physics(world_->place_position(0));
  const QVec3 heading = world_->place_direction(0);
  // The nose (-x) along the place's heading, standing 1.5 m up.
  const Matrix33 orientation(-heading, QVec3(heading.y, -heading.x, Fixpoint::from_raw(0)), QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_int(1)));
  QVec3 at = ground;
  at.z = terrain_function_for_physics(at.x, at.y) + F(1.5);
  _PelorObj* owner = CreateObj(&at, &orientation, Fixpoint::from_int(2), nullptr, 0, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  _PelorObj* shadow = SetupShadowObject(owner, &model);
  ASSERT_NE(shadow, nullptr);
  UpdateAllObjs(0);
  // From behind and above, looking down at it.
  const QVec3 eye = at + heading * F(-14) + QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0), F(9));
  const QVec3 look = at - eye;
  const std::vector<uint8_t> with = frame(eye, look, 1.0 / 30);
  EXPECT_TRUE(write_canvas_png("world-shadow", canvas(), World::palette->data()));
  shadow->flags &= uint16_t(~OBJ_DRAWABLE);
  const std::vector<uint8_t> without = frame(eye, look, 1.0 / 30);
  int darker = 0, changed = 0;
  int x0 = 640, x1 = 0, y0 = 480, y1 = 0;
  for (size_t i = 0; i < with.size(); i++) {
    if (with[i] == without[i]) continue;
    changed++;
    const uint8_t* a = World::palette->data() + 3 * with[i];
    const uint8_t* b = World::palette->data() + 3 * without[i];
    darker += a[0] + a[1] + a[2] < b[0] + b[1] + b[2];
    const int x = int(i % 640), y = int(i / 640);
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  EXPECT_GT(changed, 300) << "a shadow the size of an aircraft";
  EXPECT_GT(darker, changed * 9 / 10) << "darker ground";
  // Straight ahead, under the aircraft.
  EXPECT_LT(x0, 320);
  EXPECT_GT(x1, 320);
  EXPECT_GT(y1, 240);
}

}  // namespace
