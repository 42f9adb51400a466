// A frame of the world: altitude bands, the sky pass, the window limit, the
// terrain pass's level rules over a small catalogue, and whole frames of a
// sample catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "2d.h"
#include "axiscamera.h"
#include "fastvessa.h"
#include "frames.h"
#include "gamescreen.h"
#include "image.h"
#include "imagecoord.h"
#include "land.h"
#include "landfix.h"
#include "loadedtextures.h"
#include "matrix33.h"
#include "mesh.h"
#include "palette.h"
#include "pelorobjs.h"
#include "renderer.h"
#include "res.h"
#include "screenfix.h"
#include "test_png.h"
#include "tile.h"
#include "transform.h"
#include "window.h"
#include "world.h"
#include "worldview.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint F(double v) { return R(static_cast<fix>(v * 65536.0)); }
QVec3 V(double x, double y, double z) { return QVec3(F(x), F(y), F(z)); }

// A direction at a heading (degrees from +x toward +y) and pitch.
QVec3 looking(double heading, double pitch) {
  const double h = heading * M_PI / 180, p = pitch * M_PI / 180;
  return V(std::cos(p) * std::cos(h), std::cos(p) * std::sin(h), std::sin(p));
}

// The view a world view sets for an eye.
Transform view_of(const QVec3& eye, const Matrix33& orientation) {
  return Transform(orientation.transpose()) * TranslationTransform(-eye);
}

}  // namespace

TEST(WorldBands, AltitudeQualityAndCoarsestLevel) {
  const struct {
    double h;
    int band, coarsest;
  } cases[] = {{-5, 2, 8},   {31.99998, 2, 8}, {32, 3, 9},     {63.99998, 3, 9},   {64, 4, 9},  {255.99998, 5, 9},
               {256, 6, 10}, {511, 6, 10},     {767.9, 7, 10}, {1535.99998, 8, 10}, {1536, 9, 10}, {30000, 9, 10}};
  for (const auto& c : cases) {
    EXPECT_EQ(world_altitude_band(F(c.h)), c.band) << c.h;
    EXPECT_EQ(world_coarsest_level(F(c.h)), c.coarsest) << c.h;
  }
  // Detail setting 4: q = 10, the largest of 10, quality[0] and 2..7.
  int q[11] = {8, 2, 4, 5, 7, 7, 7, 7, 8, 0, 0};
  world_rewrite_quality(q, 5);
  EXPECT_EQ(q[8], 9);   // min(10, 8 + 4 / 3)
  EXPECT_EQ(q[9], 8);   // 2 + (12 >> 1)
  EXPECT_EQ(q[10], 7);  // 2 + (11 >> 1)
  world_rewrite_quality(q, 9);
  EXPECT_EQ(q[8], 10);  // min(10, 8 + 8 / 3)
  int big[11] = {10, 2, 8, 8, 7, 7, 6, 12, 10, 0, 0};
  world_rewrite_quality(big, 2);
  EXPECT_EQ(big[8], 10);  // 10 + 1 / 3
}

// ------------------------------------------------------------ sky pass

class SkyPass : public ScreenTest {
 protected:
  static constexpr unsigned char kUnset = 0xEE, kLow = 10, kMid = 20, kHigh = 30;
  static constexpr int W = 320, H = 240;

  void SetUp() override {
    ScreenTest::SetUp();
    Start(20, true);
    pixels_.assign(W * H, kUnset);
    gr_init_canvas(&canvas_, pixels_.data(), BMT_FLAT8, W, H);
    world_.reset(new World(new Land(ImageCoOrd(1, 1)), nullptr, WorldPlaces(), R3G3B2Palette()));
    World::sky_ramp = static_cast<unsigned char*>(malloc(256));
    for (int i = 0; i < 256; i++) World::sky_ramp[i] = i < 90 ? kLow : i < 200 ? kMid : kHigh;
    World::sky_runs = static_cast<int*>(malloc(4 * sizeof(int)));
    const int runs[4] = {3, 0, 90, 200};
    memcpy(World::sky_runs, runs, sizeof runs);
    for (grs_poly_vertex*& e : world_->edge_points) e = static_cast<grs_poly_vertex*>(calloc(3, sizeof(grs_poly_vertex)));
    world_->land->quality[10] = 7;
  }
  void TearDown() override {
    world_.reset();
    ScreenTest::TearDown();
  }

  // The eye at height z looking along d, rolled; zoom 1.5, aspect 1.
  void draw(const QVec3& d, double roll, double z, const World::TerrainReach* reach = nullptr) {
    eye_ = DirectionMatrix33(d, F(roll * M_PI / 180));
    camera_.reset(new MinusXAxisCamera(ImageCoOrd(W, H), F(1.5), F(1), view_of(V(0, 0, z), eye_)));
    world_->sky_pass(&canvas_, V(0, 0, z), eye_, *camera_, reach);
    EXPECT_EQ(camera_->shift, -1);
  }
  // Signed distance of a pixel's centre above the horizon line, in pixels,
  // from the camera's own projection of two points on it.
  double above_horizon(int x, int y) const {
    const QVec3 D = eye_ * camera_->clip_planes[Camera::PLANE_HITHER];
    const double dx = D.x.raw() / 65536.0, dy = D.y.raw() / 65536.0;
    int in, on;
    SubPixelImageCoOrd a, b, up;
    camera_->project_if_in_front(camera_->top->transform_vector(V(8 * dx - dy, 8 * dy + dx, 0)), in, on, a);
    camera_->project_if_in_front(camera_->top->transform_vector(V(8 * dx + dy, 8 * dy - dx, 0)), in, on, b);
    camera_->project_if_in_front(camera_->top->transform_vector(V(8 * dx, 8 * dy, 0.25)), in, on, up);
    const double ax = a.x.raw() / 65536.0, ay = a.y.raw() / 65536.0, bx = b.x.raw() / 65536.0, by = b.y.raw() / 65536.0;
    // Normal of the line a-b toward the sky.
    double nx = ay - by, ny = bx - ax;
    const double l = std::hypot(nx, ny);
    nx /= l;
    ny /= l;
    if ((up.x.raw() / 65536.0 - ax) * nx + (up.y.raw() / 65536.0 - ay) * ny < 0) nx = -nx, ny = -ny;
    return (x + 0.5 - ax) * nx + (y + 0.5 - ay) * ny;
  }
  // Every pixel at least a pixel away from a band edge has the band's
  // colour (start of the lowest run in pixels above the horizon).
  void expect_bands(double lowest) {
    int checked = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        const double t = above_horizon(x, y);
        unsigned char want;
        if (t < lowest - 1.5) want = kUnset;
        else if (t > lowest + 1.5 && t < 90 / 8.0 - 1.5) want = kLow;
        else if (t > 90 / 8.0 + 1.5 && t < 25 - 1.5) want = kMid;
        else if (t > 25 + 1.5) want = kHigh;
        else continue;
        ASSERT_EQ(int(pixels_[y * W + x]), int(want)) << x << "," << y << " t " << t;
        checked++;
      }
    EXPECT_GT(checked, W * H * 9 / 10);
  }

  std::vector<unsigned char> pixels_;
  grs_canvas canvas_{};
  std::unique_ptr<World> world_;
  Matrix33 eye_;
  std::unique_ptr<MinusXAxisCamera> camera_;
};

TEST_F(SkyPass, LevelHorizonBands) {
  draw(looking(30, 0), 0, 0);
  // 11.25 and 25 pixels above the horizon, nothing below it.
  EXPECT_EQ(pixels_[(H / 2 - 5) * W + 10], kLow);
  EXPECT_EQ(pixels_[(H / 2 - 18) * W + 10], kMid);
  EXPECT_EQ(pixels_[(H / 2 - 30) * W + 10], kHigh);
  EXPECT_EQ(pixels_[(H / 2 + 2) * W + 10], kUnset);
  expect_bands(0);
}

TEST_F(SkyPass, RolledAndPitchedHorizons) {
  for (double roll : {20.0, -35.0, 80.0, 90.0, 135.0, 180.0})
    for (double pitch : {0.0, 5.0, -8.0}) {
      SCOPED_TRACE(std::to_string(roll) + " " + std::to_string(pitch));
      pixels_.assign(W * H, kUnset);
      draw(looking(-60, pitch), roll, 0);
      expect_bands(0);
    }
}

TEST_F(SkyPass, HighEyeTakesTheLowestColourFarBelowTheHorizon) {
  // From 1,200 the first run starts at -4000: 500 pixels below the horizon.
  // Looking down, the horizon lies above the window: everything down to
  // the line 500 pixels under it takes the lowest colour.
  const double t = (120.0 + 300) / 180;  // the horizon 300 pixels above the top (vertical scale 180)
  draw(looking(0, -std::atan(t) * 180 / M_PI), 0, 1200);
  expect_bands(-500);
  EXPECT_EQ(pixels_[100 * W + 5], kLow);
  EXPECT_EQ(pixels_[(H - 1) * W + 5], kUnset);
  // Below 1,000 the start follows the height: -(z * 15) / (2 q + 1).
  pixels_.assign(W * H, kUnset);
  draw(looking(0, 0), 0, 600);
  expect_bands(-(600 * 15 / 15) / 8.0);
}

TEST_F(SkyPass, TheLowestColourReachesDownToWhereTheTerrainEnds) {
  // From 50 over the ground looking level along +x, over a square whose far
  // edge is 1,000 ahead: that edge lies 9 rows (180 x 50 / 1000) under the
  // horizon, deeper than the height's own reach (6.25 rows); the band goes
  // down to it and two rows more, and no further.
  const World::TerrainReach reach{-1000, -1000, 2000, F(0)};
  draw(looking(0, 0), 0, 50, &reach);
  for (int x = 0; x < W; x += 7) {
    for (int y = H / 2; y < H / 2 + 9; y++) ASSERT_EQ(pixels_[y * W + x], kLow) << x << "," << y;
    for (int y = H / 2 + 13; y < H; y++) ASSERT_EQ(pixels_[y * W + x], kUnset) << x << "," << y;
  }
  // Turned so that the square's side edge crosses the window too: every
  // point of the window beyond the square is sky.
  pixels_.assign(W * H, kUnset);
  draw(looking(30, -5), 0, 50, &reach);
  int below_edges = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      // Where the pixel's ray meets the ground, if it does.
      QVec3 ray;
      camera_->view_direction(SubPixelImageCoOrd(F(x + 0.5), F(y + 0.5)), ray);
      const QVec3 world = eye_ * ray;
      const double dz = world.z.raw() / 65536.0;
      if (dz >= 0) continue;
      const double gx = 50 * world.x.raw() / 65536.0 / -dz, gy = 50 * world.y.raw() / 65536.0 / -dz;
      // Land y is world -y; the square spans -1000..1000 both ways.
      if (std::fabs(gx) < 1000 && std::fabs(gy) < 1000) continue;
      below_edges++;
      ASSERT_EQ(pixels_[y * W + x], kLow) << x << "," << y;
    }
  EXPECT_GT(below_edges, 200);
}

TEST_F(SkyPass, LookingDownPastWhereTheTerrainEndsClearsToTheLowestColour) {
  // Straight down from 5,000 over a square 2,000 across: it covers the
  // middle of the window only, and the rest would be left unwritten.
  const World::TerrainReach small{-1000, -1000, 2000, F(0)};
  draw(V(0, 0, -1), 0, 5000, &small);
  for (unsigned char p : pixels_) ASSERT_EQ(p, kLow);
  // A square that covers the whole window leaves it to the terrain.
  pixels_.assign(W * H, kUnset);
  const World::TerrainReach big{-16000, -16000, 32000, F(0)};
  draw(V(0, 0, -1), 0, 5000, &big);
  for (unsigned char p : pixels_) ASSERT_EQ(p, kUnset);
}

TEST_F(SkyPass, StraightDownDrawsNothingStraightUpClears) {
  draw(V(0, 0, -1), 0, 0);
  for (unsigned char p : pixels_) ASSERT_EQ(p, kUnset);
  draw(V(0, 0, 1), 0, 0);
  for (unsigned char p : pixels_) ASSERT_EQ(p, kHigh);
}

TEST_F(SkyPass, NoLineInTheWindowClearsToTheColourAtTheCorner) {
  // Looking up 40 degrees: the horizon and all three lines lie below the
  // window, which shows the top of the ramp.
  draw(looking(0, 40), 0, 0);
  for (unsigned char p : pixels_) ASSERT_EQ(p, kHigh);
}

// ------------------------------------------------- a small catalogue

namespace {

// 2 x 2 data tiles, heights rising east, every texture level a pattern of
// its own so the level drawn can be read back from the bitmap's size.
constexpr int kAcross = 2, kDown = 2;

void write_fixture(const char* name, double height_base = 0) {
  Land* land = new Land(ImageCoOrd(kAcross, kDown));
  land->height_base = F(height_base);
  for (int t = 0; t < kAcross * kDown; t++) {
    ByteImage* heights = image_of(64, 64, [t](unsigned i, unsigned) { return (i + 64 * (t % kAcross)) / 4; });
    ByteImage* tex = image_of(256, 256, [](unsigned x, unsigned y) { return ((x / 8 + y / 8) & 1) ? 0x1C : 0xE0; });
    tex->palette = &cube();
    land->tiles[land->num_tiles++] = new DataTile(*land, heights, tex, nullptr, 0, 0);
  }
  ByteImage* sky = new ByteImage(256, 256);
  for (unsigned i = 0; i < sky->size; i++) sky->data[i] = static_cast<unsigned char>(i % 7 ? 0 : 0xFF);
  WorldPlaces places;
  places[1].data = {0, 0, 128, 128, F(1), F(0)};
  World w(land, sky, places, cube());
  ASSERT_EQ(w.write_res(name), 0);
}

// Counts the levels the pass visits.
class CountingScreen : public GameScreen {
 public:
  using GameScreen::GameScreen;
  void ticktock_fast() override { ticks++; }
  int ticks = 0;
};

int drawn_objects = 0;
int count_object(_PelorObj*, _PelorObj*) { return ++drawn_objects, 0; }

}  // namespace

class SmallWorld : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Start(20, true);
    write_fixture("small.res");
    world_.reset(new World("small.res", nullptr, nullptr));
    world_->land->set_detail(4);
    textures_.reset(new LoadedTextures(world_->land));
    pixels_.assign(320 * 240, 0);
    gr_init_canvas(&canvas_, pixels_.data(), BMT_FLAT8, 320, 240);
  }
  void TearDown() override {
    textures_.reset();
    world_.reset();
    ScreenTest::TearDown();
  }

  // One frame into one bitmap window over the canvas, the pass's levels
  // chosen by the world.
  void frame(const QVec3& eye, const Matrix33& o, GameScreen* screen = nullptr) {
    camera_.reset(new MinusXAxisCamera(ImageCoOrd(320, 240), F(1.5), F(1), view_of(eye, o)));
    renderer_.reset(new Renderer(*camera_));
    window_.visible = 1;
    window_.fast = 0;
    Window* windows[1] = {&window_};
    Renderer* renderers[1] = {renderer_.get()};
    world_->render(screen, eye, o, view_of(eye, o), 1, windows, renderers);
  }

  // A window over the test canvas.
  struct CanvasWindow : Window {
    grs_canvas* c = nullptr;
    grs_canvas* canvas() override { return c; }
  } window_;
  std::unique_ptr<World> world_;
  std::unique_ptr<LoadedTextures> textures_;
  std::unique_ptr<Camera> camera_;
  std::unique_ptr<Renderer> renderer_;
  std::vector<unsigned char> pixels_;
  grs_canvas canvas_{};
};

TEST_F(SmallWorld, FiveWindowsAreFatal) {
  Window* windows[5] = {};
  Renderer* renderers[5] = {};
  const QVec3 eye = V(100, -100, 50);
  const std::string m = fatal_message(
      [&] { world_->render(nullptr, eye, IdentityMatrix33(), view_of(eye, IdentityMatrix33()), 5, windows, renderers); });
  EXPECT_NE(m.find("World::render called with nwindow>4"), std::string::npos) << m;
}

TEST_F(SmallWorld, TextureLevelAndHazeOfEveryFacetFromTheFormulas) {
  window_.c = &canvas_;
  const DirectionMatrix33 o(looking(20, -20));
  Land* land = world_->land;
  land->set_texture_bias(320, 0);  // 0 + 1 - 8 = -7
  ASSERT_EQ(land->texture_bias, -7);
  for (double z : {20.0, 300.0}) {
    const QVec3 eye = V(300, -200, z);
    frame(eye, o);
    // The pass ends on the finest level: check its facets.
    const int L = Mesh::level;
    int textured = 0, hazed = 0;
    for (int k = 0; k < Mesh::totalNumFacet; k++) {
      const MeshFacet& f = Mesh::facet[k];
      if (!f.visible) continue;
      const QVec3& p = f.top_left->point;
      const int64_t x = p.x.raw() >> 16, y = p.y.raw() >> 16, zz = p.z.raw() >> 16;
      const int64_t r2 = x * x + y * y + zz * zz;
      int e = 0;
      while ((int64_t(1) << (2 * e + 2)) <= r2) e++;  // floor(log2 r2) / 2
      ASSERT_EQ(e, land_distance_exponent(r2));
      if (L <= 7 && !f.border) {
        const int level = std::clamp(e + land->texture_bias, 0, 8);
        EXPECT_EQ(f.texture.texture->bitmap.w, 256 >> level) << k;
        textured++;
      }
      // Haze: t = r2 * 256 >> 16; row sqrt(t) * 256 from the table, none at 0.
      const int64_t t = (r2 * 256) >> 16;
      const uint8_t* want = nullptr;
      if (t >= 65536)
        want = World::haze_table->rows[256];
      else if ((sqrt_table[int(t >> 4)].raw() >> 8) != 0)
        want = World::haze_table->rows[sqrt_table[int(t >> 4)].raw() >> 8];
      EXPECT_EQ(f.haze, want) << k;
      if (want) hazed++;
      if (r2 < 4096) {
        EXPECT_EQ(f.haze, nullptr);
      }
    }
    EXPECT_GT(textured, 10);
    // Within 64 units nothing is hazed: so the whole finest level close to
    // the ground, most of it from 300 up.
    if (z > 100) EXPECT_GT(hazed, Mesh::totalNumFacet / 2);
    else EXPECT_EQ(hazed, 0);
  }
}

TEST_F(SmallWorld, PerspectiveOffFromAnAltitudeOf500) {
  window_.c = &canvas_;
  const DirectionMatrix33 o(looking(0, -30));
  Fixpoint ground;
  world_->land->height_at(ground, V(300, 200, 0));
  frame(QVec3(F(300), F(-200), ground + F(499.99)), o);
  EXPECT_EQ(Mesh::doPerMap, 1);
  frame(QVec3(F(300), F(-200), ground + F(500)), o);
  EXPECT_EQ(Mesh::doPerMap, 0);
}

TEST_F(SmallWorld, UnseenLevelSkippedLookingDownEndsThePassLookingUp) {
  window_.c = &canvas_;
  CountingScreen screen(scr, World::palette, nullptr, nullptr, 1, F(0));
  Land* land = world_->land;
  // From 300 over the ground (above every height the land's box allows)
  // looking straight up: no level's box is in front. The coarsest level's
  // objects are drawn, an object overhead among them, and the pass ends.
  Fixpoint ground;
  land->height_at(ground, V(200, 200, 0));
  const QVec3 eye = QVec3(F(200), F(-200), ground + F(300));
  QVec3 obj_pos = land_to_physics(QVec3(F(200), F(200), eye.z + F(40)));
  _PelorObj* obj = CreateObj(&obj_pos, nullptr, F(2), nullptr, OBJ_DRAWABLE, nullptr, count_object);
  ASSERT_NE(obj, nullptr);
  drawn_objects = 0;
  frame(eye, DirectionMatrix33(V(0, 0, 1)), &screen);
  EXPECT_EQ(screen.ticks, 1);
  EXPECT_EQ(Mesh::level, world_coarsest_level(F(300)));
  EXPECT_GE(drawn_objects, 1);

  // Looking down from high up with a narrow view far ahead: the small fine
  // levels are not seen and are passed over down to the finest.
  screen.ticks = 0;
  const QVec3 high = QVec3(F(200), F(-200), ground + F(600));
  const DirectionMatrix33 down(looking(0, -30));
  camera_.reset(new MinusXAxisCamera(ImageCoOrd(320, 240), F(12), F(1), view_of(high, down)));
  renderer_.reset(new Renderer(*camera_));
  Window* windows[1] = {&window_};
  Renderer* renderers[1] = {renderer_.get()};
  land->render(&screen, high, down, view_of(high, down), 1, windows, renderers, F(600), 2, 10);
  EXPECT_EQ(screen.ticks, 9);
  EXPECT_EQ(Mesh::level, 2);
  DeleteObj(obj);
}

// Eyes below height 0 over a land whose heights start below it: the sky
// pass keeps the lowest colour's start at or below the horizon, so the runs
// stay in order, every ramp index stays inside the ramp, and the light band
// just above the horizon is there.
TEST_F(SmallWorld, AnEyeBelowHeightZeroKeepsTheSkyInOrder) {
  for (double base : {-100.0, -300.0, -600.0}) {
    SCOPED_TRACE(base);
    textures_.reset();
    world_.reset();
    write_fixture("below.res", base);
    world_.reset(new World("below.res", nullptr, nullptr));
    world_->land->set_detail(4);
    textures_.reset(new LoadedTextures(world_->land));
    window_.c = &canvas_;
    // Above every hill (heights 0..31 over the base).
    const QVec3 eye(F(300), F(-200), F(base + 40));
    std::fill(pixels_.begin(), pixels_.end(), 0);
    frame(eye, DirectionMatrix33(looking(200, 0)));
    EXPECT_LE(World::sky_runs[1], 0);
    for (int r = 1; r < World::sky_runs[0]; r++) EXPECT_LT(World::sky_runs[r], World::sky_runs[r + 1]) << r;
    ASSERT_GT(World::sky_runs[2], 3 * 8);
    // Level: the horizon is the middle row; two rows above it, the band.
    for (int x = 0; x < 320; x += 16) EXPECT_EQ(pixels_[117 * 320 + x], World::sky_ramp[0]) << x;
    // Looking up until the horizon lies 30 rows under the window: every
    // run starts below it, and the window shows the top of the ramp.
    std::fill(pixels_.begin(), pixels_.end(), 0);
    frame(eye, DirectionMatrix33(looking(200, std::atan(150.0 / 180) * 180 / M_PI)));
    EXPECT_EQ(std::count(pixels_.begin(), pixels_.end(), World::sky_ramp[255]), long(pixels_.size()));
  }
}

namespace {
int hook_calls = 0;
const Camera* hook_camera = nullptr;
void count_hook(Camera& c) {
  hook_calls++;
  hook_camera = &c;
}
}  // namespace

TEST_F(SmallWorld, CloudsHookAndFastWindow) {
  window_.c = &canvas_;
  // Under the first cloud square (the map is 4 tiles across), looking up.
  const QVec3 eye = V(300, -200, 60);
  const DirectionMatrix33 up(looking(10, 50));
  auto count = [&](unsigned char c) { return std::count(pixels_.begin(), pixels_.end(), c); };
  frame(eye, up);
  EXPECT_EQ(count(0xFF), 0) << "no clouds while they are off";
  world_->clouds = 1;
  World::window_hook = count_hook;
  frame(eye, up);
  World::window_hook = nullptr;
  // The picture's white texels show through its see-through rest.
  EXPECT_GT(count(0xFF), 100);
  EXPECT_LT(count(0xFF), long(pixels_.size()) / 3);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(hook_camera, &renderer_->camera);

  // A fast window gets the flat two-colour view and no terrain.
  fastvessa_set_colors(0x11, 0x22);
  window_.fast = 1;
  std::fill(pixels_.begin(), pixels_.end(), 0x77);
  camera_.reset(new MinusXAxisCamera(ImageCoOrd(320, 240), F(1.5), F(1), view_of(eye, DirectionMatrix33(looking(10, 0)))));
  renderer_.reset(new Renderer(*camera_));
  Window* windows[1] = {&window_};
  Renderer* renderers[1] = {renderer_.get()};
  const DirectionMatrix33 level(looking(10, 0));
  world_->render(nullptr, eye, level, view_of(eye, level), 1, windows, renderers);
  EXPECT_EQ(count(0x11) + count(0x22), long(pixels_.size()));
  EXPECT_GT(count(0x11), 0);
  EXPECT_GT(count(0x22), 0);
}

// ------------------------------------------------- the sample catalogue

namespace {

uint64_t hash_of(const unsigned char* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace

class SampleWorld : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Start(20, true);
    const std::string name = std::string(VELIVAR_GENPILE) + "/" + world_catalogue_name(0, 0);
    world_.reset(new World(name.c_str(), nullptr, nullptr));
    world_->land->set_detail(4);
    textures_.reset(new LoadedTextures(world_->land));
  }
  void TearDown() override {
    textures_.reset();
    world_.reset();
    ScreenTest::TearDown();
  }

  // The frame the view draws from eye along d, its window first filled
  // with fill.
  std::vector<unsigned char> frame(CentredWorldView& view, const QVec3& eye, const QVec3& d, unsigned char fill) {
    view.frame_start();
    grs_canvas* c = view.window->canvas();
    for (int y = 0; y < c->bm.h; y++) memset(c->bm.bits + size_t(y) * c->bm.row, fill, c->bm.w);
    view.render(eye, DirectionMatrix33(d));
    std::vector<unsigned char> out;
    for (int y = 0; y < c->bm.h; y++) out.insert(out.end(), c->bm.bits + size_t(y) * c->bm.row, c->bm.bits + size_t(y) * c->bm.row + c->bm.w);
    view.frame_end();
    return out;
  }

  // The pixels where frames drawn over two fills differ, the first few
  // reported.
  static size_t unwritten(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i++)
      if (a[i] != b[i] && n++ < 8) ADD_FAILURE() << i % 640 << "," << i / 640 << " unwritten";
    return n;
  }

  std::unique_ptr<World> world_;
  std::unique_ptr<LoadedTextures> textures_;
};

TEST_F(SampleWorld, FrameFromPlaceOneSkyAboveTexturedTerrainBelow) {
  CentredWorldView view(scr, world_.get(), 0, 640, 480, nullptr, nullptr);
  QVec3 eye = world_->place_position(1);
  eye.z = eye.z + F(2);
  const QVec3 d = world_->place_direction(1);
  const std::vector<unsigned char> a = frame(view, eye, d, 0x00);
  const std::vector<unsigned char> b = frame(view, eye, d, 0xFF);
  ASSERT_EQ(a.size(), 640u * 480u);
  // Every pixel written: two fills give the same frame. Sky and terrain
  // meet without a gap, and so do neighbouring facets, however each was
  // clipped and mapped.
  EXPECT_EQ(unwritten(a, b), 0u);

  const std::set<unsigned char> sky(World::sky_ramp, World::sky_ramp + 256);
  // The top 60 rows are sky colours, high above any hill.
  for (int y = 0; y < 60; y++)
    for (int x = 0; x < 640; x++) ASSERT_TRUE(sky.count(a[size_t(y) * 640 + x])) << x << "," << y;
  // The bottom rows are near terrain, textured: many colours and no sky.
  std::set<unsigned char> ground;
  size_t sky_below = 0;
  for (int y = 300; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      const unsigned char p = a[size_t(y) * 640 + x];
      ground.insert(p);
      sky_below += sky.count(p);
    }
  EXPECT_GE(ground.size(), 6u);
  EXPECT_LT(sky_below, 640u * 180u / 100u);

  grs_canvas* c = view.window->canvas();
  EXPECT_TRUE(write_canvas_png("world-place1", c, World::palette->data()));
  int counter = 0;
  const std::string dump = vessa_dump_canvas(c, World::palette, &counter);
  ASSERT_FALSE(dump.empty());
  std::unique_ptr<ByteImage> back(ByteImage::read_pcx(dump.c_str(), 1));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->width, 640u);
  ASSERT_EQ(back->height, 480u);
  EXPECT_EQ(std::vector<unsigned char>(back->data, back->data + back->size), b);
}

TEST_F(SampleWorld, EveryPixelWrittenFromHighAndLow) {
  // Views where facets clipped by the renderer met facets the 2D library
  // clipped, linear facets met perspective ones, and facets ended in the
  // screen's last row or column.
  struct View {
    int place, heading;  // heading in sixteenths of a turn, a little past
    double height, slope;
  } views[] = {{2, 13, 120, -0.02}, {0, 5, 450, -0.1}, {1, 2, 450, -0.02},
               {3, 3, 30, -0.02},   {1, 7, 30, -0.4},  {1, 12, 7, -0.4}};
  CentredWorldView view(scr, world_.get(), 0, 640, 480, nullptr, nullptr);
  for (const View& v : views) {
    SCOPED_TRACE(testing::Message() << "place " << v.place << " heading " << v.heading << " height " << v.height);
    QVec3 eye = world_->place_position(v.place);
    eye.z = eye.z + F(v.height);
    const double a = v.heading * M_PI / 8 + 0.03;
    const QVec3 d = V(std::cos(a), std::sin(a), v.slope);
    EXPECT_EQ(unwritten(frame(view, eye, d, 0x00), frame(view, eye, d, 0xFF)), 0u);
  }
}

// Random views at every detail setting, in the single-window and the
// three-window layouts: a pose drawn twice after a jump from another gives
// the same bytes both times (nothing of an earlier frame is read), and a
// third time over another fill still the same (every pixel written, also
// between the lowest sky band and where the terrain ends).
TEST_F(SampleWorld, AnyViewAfterAJumpIsWholeAndTheSameEachTime) {
  std::mt19937 rng(40);
  std::uniform_real_distribution<double> ur(0, 1);
  Land* land = world_->land;
  const double across = land->map_across * 256.0, down = land->map_down * 256.0;
  auto pose = [&](QVec3& eye, Matrix33& o) {
    const double x = across * ur(rng), y = down * ur(rng);
    Fixpoint ground;
    land->height_at(ground, V(x, y, 0));
    const double h = 2 * std::pow(1500.0, ur(rng));  // 2 to 3,000 over the ground
    eye = QVec3(F(x), F(-y), ground + F(h));
    const double heading = 360 * ur(rng), pitch = -89 + 140 * ur(rng);
    const double roll = ur(rng) < 0.5 ? 0 : -180 + 360 * ur(rng);
    o = DirectionMatrix33(looking(heading, pitch), F(roll * M_PI / 180));
  };
  for (int layout = 0; layout < 2; layout++)
    for (int setting = 1; setting <= 6; setting++) {
      land->set_detail(static_cast<Land::DetailSetting>(setting));
      std::unique_ptr<WorldView> view;
      if (layout == 0)
        view.reset(new CentredWorldView(scr, world_.get(), 0, 640, 480, nullptr, nullptr));
      else
        view.reset(new TripleWorldView(scr, world_.get(), 0, ImageExtent(160, 0, 320, 240),
                                       ImageExtent(0, 0, 160, 240), ImageExtent(480, 0, 160, 240), 0, 0, nullptr,
                                       nullptr, nullptr, nullptr, nullptr));
      // Every window of the view, row by row.
      auto draw = [&](const QVec3& eye, const Matrix33& o, unsigned char fill) {
        view->frame_start();
        for (int i = 0; i < view->camera_count; i++) {
          grs_canvas* c = view->windows[view->first_window + i]->canvas();
          for (int y = 0; y < c->bm.h; y++) memset(c->bm.bits + size_t(y) * c->bm.row, fill, c->bm.w);
        }
        view->render(eye, o);
        std::vector<unsigned char> out;
        for (int i = 0; i < view->camera_count; i++) {
          grs_canvas* c = view->windows[view->first_window + i]->canvas();
          for (int y = 0; y < c->bm.h; y++)
            out.insert(out.end(), c->bm.bits + size_t(y) * c->bm.row, c->bm.bits + size_t(y) * c->bm.row + c->bm.w);
        }
        view->frame_end();
        return out;
      };
      for (int k = 0; k < 60; k++) {
        QVec3 jump, eye;
        Matrix33 from, o;
        pose(jump, from);
        pose(eye, o);
        SCOPED_TRACE(testing::Message() << "layout " << layout << " detail " << setting << " view " << k << " eye "
                                        << eye.x.raw() / 65536.0 << " " << eye.y.raw() / 65536.0 << " "
                                        << eye.z.raw() / 65536.0);
        draw(jump, from, 0);
        const std::vector<unsigned char> a = draw(eye, o, 0), b = draw(eye, o, 0), c = draw(eye, o, 0xFF);
        size_t differ = 0, unwritten = 0;
        for (size_t i = 0; i < a.size(); i++) differ += a[i] != b[i], unwritten += b[i] != c[i];
        EXPECT_EQ(differ, 0u);
        EXPECT_EQ(unwritten, 0u);
      }
    }
}

TEST_F(SampleWorld, FramesAlongAPathAreTheSameOnASecondRun) {
  auto run = [&] {
    CentredWorldView view(scr, world_.get(), 0, 640, 480, nullptr, nullptr);
    std::vector<uint64_t> hashes;
    const QVec3 start = world_->place_position(0), d0 = world_->place_direction(0);
    for (int i = 0; i < 6; i++) {
      // Along the runway, climbing and turning.
      const double a = i * 0.15, s = i * 40.0;
      const QVec3 eye = start + QVec3(d0.x * F(s), d0.y * F(s), F(2 + 15.0 * i));
      const QVec3 d = V(std::cos(a) * d0.x.raw() / 65536.0 - std::sin(a) * d0.y.raw() / 65536.0,
                        std::sin(a) * d0.x.raw() / 65536.0 + std::cos(a) * d0.y.raw() / 65536.0, -0.05 * i);
      const std::vector<unsigned char> f = frame(view, eye, d, 0);
      hashes.push_back(hash_of(f.data(), f.size()));
    }
    return hashes;
  };
  const std::vector<uint64_t> first = run();
  EXPECT_EQ(run(), first);
  // The frames differ from each other: the path moves.
  EXPECT_EQ(std::set<uint64_t>(first.begin(), first.end()).size(), first.size());
}
