// The player aircraft in whole frames of the sample world at location 3,
// rendered by the world engine at 640 x 480 as a flight would: flying
// 150 m over the runway with the eye 20 m behind it, its model is drawn in
// the world with the right wing tip on the right and its propeller disc
// turning from frame to frame. Pictures go to test-images/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "3d.h"
#include "aircraft.h"
#include "aircraftstate.h"
#include "dprop.h"
#include "flightinfo.h"
#include "frames.h"
#include "gametest.h"
#include "land.h"
#include "loadedtextures.h"
#include "ltable.h"
#include "models.h"
#include "palette.h"
#include "pelorobjs.h"
#include "physworld.h"
#include "res.h"
#include "skins.h"
#include "sun.h"
#include "test_png.h"
#include "world.h"
#include "worldview.h"

namespace {

constexpr Fixpoint F(double v) { return Fixpoint::from_raw(fix(v * 65536.0)); }
constexpr Fixpoint kZero = Fixpoint::from_raw(0);

class AircraftWorldTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    screen_.reset(new TestScreen(20));
    ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ), 0);
    ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/modelres.res", ROM_READ), 0);
    const std::string name = std::string(VELIVAR_GENPILE) + "/" + world_catalogue_name(3, 0);
    world_.reset(new World(name.c_str(), nullptr, nullptr));
    world_->land->set_detail(4);
    textures_.reset(new LoadedTextures(world_->land));
    physics_set_land(world_->land);
    ASSERT_EQ(g3_init(700, 1, 3, 2), 700);
    gr_set_pal(0, 256, World::palette->data());
    ASSERT_EQ(gr_init_ipal(), 0);
    make_lighting_table_from_pal(World::palette->data());
    init_sun();
    model_init();
    view_.reset(new CentredWorldView(grd_screen, world_.get(), 0, 640, 480, nullptr, nullptr));
    std::memset(&fbd_info, 0, sizeof fbd_info);
    sim_paused = 0;
  }
  void TearDown() override {
    reload_plane(-1);
    model_term();
    do_model_lighting = 1;
    std::memset(&fbd_info, 0, sizeof fbd_info);
    sim_paused = 0;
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
  // One frame from the eye (physics units) along the direction; answers
  // the window's pixels.
  std::vector<uint8_t> frame(const QVec3& eye, const QVec3& direction) {
    const DirectionMatrix33 orientation(direction);
    render_position = eye;
    render_orientation = orientation;
    UpdateAllObjs(0);
    view_->frame_start();
    view_->render(physics_to_world(eye), orientation);
    grs_canvas* c = canvas();
    std::vector<uint8_t> out;
    for (int y = 0; y < c->bm.h; y++)
      out.insert(out.end(), c->bm.bits + y * c->bm.row, c->bm.bits + y * c->bm.row + c->bm.w);
    view_->frame_end();
    return out;
  }
  grs_canvas* canvas() { return view_->main_window()->canvas(); }

  std::unique_ptr<TestScreen> screen_;
  std::unique_ptr<World> world_;
  std::unique_ptr<LoadedTextures> textures_;
  std::unique_ptr<CentredWorldView> view_;
};

// The box around the pixels two frames differ in; n counts them.
struct Changes {
  int n = 0, x0 = 640, x1 = -1, y0 = 480, y1 = -1;
};
Changes changes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w) {
  Changes c;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i] == b[i]) continue;
    const int x = int(i % size_t(w)), y = int(i / size_t(w));
    c.n++;
    c.x0 = std::min(c.x0, x), c.x1 = std::max(c.x1, x), c.y0 = std::min(c.y0, y), c.y1 = std::max(c.y1, y);
  }
  return c;
}

}  // namespace

TEST_F(AircraftWorldTest, TheFlyingAircraftShowsAheadOfTheEyeWithItsDiscTurning) {
  _PelorObj* obj = SetupAircraftObject(nullptr, nullptr);
  ASSERT_NE(obj, nullptr);
  ASSERT_TRUE(reload_plane(0));
  ASSERT_NE(fld_prop, nullptr);
  // Level over the runway along its heading, 150 m up, at cruise.
  const QVec3 heading = world_->place_direction(1);
  QVec3 at = world_to_physics(world_->place_position(1));
  at.z = terrain_function_for_physics(at.x, at.y) + F(150);
  aircraft_position = at;
  aircraft_orientation = Matrix33(-heading, QVec3(heading.y, -heading.x, kZero), QVec3(kZero, kZero, F(1)));
  fbd_info.prop_speed = F(2400);
  const QVec3 eye = at - heading * F(20) + QVec3(kZero, kZero, F(2));
  const QVec3 look = at - eye;

  HideAircraft(obj);
  const std::vector<uint8_t> empty = frame(eye, look);
  ShowAircraft(obj);
  sim_paused = 1;
  do_model_lighting = 0;  // the tip's model colour as it is
  const std::vector<uint8_t> shown = frame(eye, look);
  EXPECT_EQ(changes(shown, frame(eye, look), 640).n, 0) << "paused, the frames are alike";

  // The aircraft fills the middle of the picture, its right tip on the right.
  const Changes aircraft = changes(empty, shown, 640);
  EXPECT_GT(aircraft.n, 640 * 480 / 300);
  EXPECT_LT(aircraft.x0, 320);
  EXPECT_GT(aircraft.x1, 320);
  EXPECT_LT(aircraft.y0, 240);
  EXPECT_GT(aircraft.y1, 240);
  const uint8_t red = vcolor_tab[pilemodels::VC_RIGHT_TIP];
  double sum = 0;
  int tip = 0;
  for (size_t i = 0; i < shown.size(); i++)
    if (shown[i] != empty[i] && shown[i] == red) sum += double(i % 640), tip++;
  ASSERT_GT(tip, 5);
  EXPECT_GT(sum / tip, 320 + 40);

  // Running, the disc turns between two frames, and nothing else changes.
  do_model_lighting = 1;
  sim_paused = 0;
  const std::vector<uint8_t> first = frame(eye, look);
  const std::vector<uint8_t> second = frame(eye, look);
  const Changes disc = changes(first, second, 640);
  EXPECT_GT(disc.n, 10);
  EXPECT_GE(disc.x0, aircraft.x0);
  EXPECT_LE(disc.x1, aircraft.x1);
  EXPECT_GE(disc.y0, aircraft.y0);
  EXPECT_LE(disc.y1, aircraft.y1);
  EXPECT_LT(disc.x1 - disc.x0, (aircraft.x1 - aircraft.x0) / 2) << "the disc is narrower than the wings";
  EXPECT_TRUE(write_canvas_png("world-aircraft-behind", canvas(), World::palette->data()));
}
