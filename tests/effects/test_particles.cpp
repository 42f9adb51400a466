// Particle systems: emission counts and lifetimes, the moving source, the
// full pool, drift toward the air, the map's wrap, and drawing (age tables,
// radii, the split around the reference point).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "air.h"
#include "dprop.h"
#include "fxfix.h"
#include "ltable.h"
#include "particles.h"
#include "pelorobjs.h"

namespace {

const Fixpoint kDt = Fixpoint::from_raw(fx(1.0 / 30));
const QVec3 kStill = vec(0, 0, 0);

// Holds one system at a time in sys, which TearDown frees; a null sys is fine there, as
// particlesys_free accepts it. The disable switch and the wind are globals that some tests change,
// so they are put back for the next test.
class ParticlesTest : public FxTest {
 protected:
  void TearDown() override {
    particlesys_free(sys);
    particlesys_tluc_parm_list_free();
    global_particlesys_disable = 0;
    global_wind[0] = global_wind[1] = Fixpoint::from_raw(0);
    FxTest::TearDown();
  }
  // A still source high above the ground, so the air there is the free
  // wind.
  pSystemCfg* make(int n, double scale = 1.0, bool moving = false, int tluc = -1) {
    // The null position leaves the system without a previous source, which matters to a moving
    // one. The old sys is overwritten, not freed, so a test that makes a second system has to free
    // the first itself.
    sys = particlesys_init(nullptr, n, Fixpoint::from_raw(fx(scale)), Fixpoint::from_raw(fx(0.9)), nullptr, tluc,
                           moving);
    return sys;
  }
  // Emits dt x rate particles from a source at rest and answers the count the system reports. The
  // closing -1 picks the system's default translucency; large is the share, 0 to 1, that comes out
  // bigger.
  int emit(const QVec3& at, double dt, double rate, double life = 1.0, double large = 0.0, double size = 1.0,
           int repeat_x = 0, int repeat_y = 0) {
    return particlesys_source(sys, Fixpoint::from_raw(fx(dt)), &at, &kStill, &kStill, short(repeat_x),
                              short(repeat_y), Fixpoint::from_raw(fx(size)), Fixpoint::from_raw(fx(rate)),
                              Fixpoint::from_raw(fx(large)), Fixpoint::from_raw(fx(life)), -1);
  }
  std::vector<const pSystemElem*> alive() const {
    std::vector<const pSystemElem*> v;
    for (int i = 0; i < sys->capacity; i++)
      if (sys->pool[i].flags & PSYS_ALIVE) v.push_back(&sys->pool[i]);
    return v;
  }
  pSystemCfg* sys = nullptr;
};

// With half a particle due, the whole part is 0 and a random draw decides each frame, so 1000
// frames give about 500. The spread of such a count is about 16, which puts 440 and 560 almost
// four spreads away. The pool of 2000 cannot fill, and no update runs that could age a particle,
// so live equals the total.
TEST_F(ParticlesTest, HalfAParticleAFrameEmitsOneEveryOtherFrameOrSo) {
  make(2000);
  const QVec3 at = vec(100, -100, 1000);
  int total = 0, most = 0;
  for (int frame = 0; frame < 1000; frame++) {
    const int n = emit(at, 1.0 / 30, 15.0, 100.0);  // dt x rate = 0.5
    most = std::max(most, n);
    total += n;
  }
  EXPECT_EQ(most, 1) << "never two in a frame";
  EXPECT_GT(total, 440);
  EXPECT_LT(total, 560);
  EXPECT_EQ(sys->live, total);
  // Whole parts are emitted every time.
  EXPECT_EQ(emit(at, 1.0, 3.0, 100.0), 3);
}

// A life of 1.0 still gains at most half a second, while 1.2 gains up to two, so the change lies
// between them.
TEST_F(ParticlesTest, LifetimesGainUpToHalfASecondOrUpToTwoSeconds) {
  struct Case {
    double life, lo, hi;
  } cases[] = {{0.8, 0.8, 1.3}, {1.2, 1.2, 3.2}, {1.0, 1.0, 1.5}};
  for (const Case& c : cases) {
    make(400);
    emit(vec(10, -10, 1000), 1.0, 400.0, c.life);
    double lo = 99, hi = 0;
    for (const pSystemElem* p : alive()) {
      lo = std::min(lo, dbl(p->lifetime));
      hi = std::max(hi, dbl(p->lifetime));
    }
    EXPECT_GE(lo, c.lo) << c.life;
    // 400 draws over two seconds lie about 0.005 apart, so the lowest and highest should come
    // close to both ends of the range. These checks catch a gain that is too narrow as well as one
    // that is too wide.
    EXPECT_LT(lo, c.lo + 0.02) << c.life;
    EXPECT_LT(hi, c.hi) << c.life;
    EXPECT_GT(hi, c.hi - 0.03) << c.life;
    particlesys_free(sys);
    // Cleared so that TearDown does not free the same system again.
    sys = nullptr;
  }
}

TEST_F(ParticlesTest, AParticleDiesOnceItsAgePassesItsLifetime) {
  make(1);
  ASSERT_EQ(emit(vec(10, -10, 1000), 1.0, 1.0, 0.8), 1);
  const double life = dbl(sys->pool[0].lifetime);
  double t = 0;
  // The step of 1/64 is exact in 16.16, so t follows the particle's age without drift. The limit
  // of 5 ends the loop should the particle not die.
  while (sys->live == 1 && t < 5) {
    particlesys_update_all(sys, Fixpoint::from_raw(fx(1.0 / 64)));
    t += 1.0 / 64;
  }
  EXPECT_EQ(sys->live, 0);
  EXPECT_GE(t, life);
  // Death comes on the first step that takes the age past the lifetime, so at most one step late.
  // The 1e-9 admits an age that lands exactly on the lifetime and needs one step more.
  EXPECT_LT(t, life + 1.0 / 64 + 1e-9);
  EXPECT_GE(t, 0.8);
  EXPECT_LE(t, 1.3 + 1.0 / 64);
}

TEST_F(ParticlesTest, AMovingSourceSpreadsItsParticlesAlongThePath) {
  make(100, 1.0, true);
  const QVec3 from = vec(100, -200, 500), to = vec(130, -200, 500);
  // A moving source needs two places to spread between, so without a previous one it emits
  // nothing.
  EXPECT_EQ(emit(to, 1.0 / 30, 300), 0) << "no previous source yet";
  EXPECT_EQ(sys->live, 0);
  particlesys_pos_up(sys, &from, &kStill, &kStill);
  // The frame is 2185 / 65536 after rounding, and 2185 x 300 / 65536 = 10.002, so the whole part
  // is ten. Rounded down to 2184 it would be 9.998: nine and a chance of the tenth.
  const int n = emit(to, 1.0 / 30, 300);  // ten this frame
  EXPECT_EQ(n, 10);
  double lo = 1e9, hi = -1e9;
  for (const pSystemElem* p : alive()) {
    lo = std::min(lo, dbl(p->position.x));
    hi = std::max(hi, dbl(p->position.x));
    EXPECT_GE(dbl(p->position.x), 100 - 0.2);
    EXPECT_LE(dbl(p->position.x), 130 + 0.2);
    // Particles from earlier on the path have already lived part of the frame, so their ages
    // differ but stay below one frame. The 0.2 m allowed on the positions is for the motion in
    // that time.
    EXPECT_GE(dbl(p->age), 0.0);
    EXPECT_LT(dbl(p->age), 1.0 / 30) << "advanced by part of the frame";
  }
  EXPECT_GT(hi - lo, 10.0) << "spread, not heaped at one end";
  // A null position: no source again.
  particlesys_pos_up(sys, nullptr, nullptr, nullptr);
  EXPECT_EQ(emit(to, 1.0 / 30, 300), 0);
}

TEST_F(ParticlesTest, AFullPoolEmitsNothingAndRunningOutStopsTheFrame) {
  // The second request fills the last two slots yet answers 1, so the answers cannot be summed to
  // get the live count; sys->live is the count to trust.
  make(5);
  const QVec3 at = vec(10, -10, 1000);
  EXPECT_EQ(emit(at, 1.0, 3.0, 100), 3);
  // Two were free: the third finds none, and the answer is one less.
  EXPECT_EQ(emit(at, 1.0, 3.0, 100), 1);
  EXPECT_EQ(sys->live, 5);
  // A pool that is full from the start answers 0. The one less applies only when the slots run out
  // partway.
  EXPECT_EQ(emit(at, 1.0, 3.0, 100), 0);
  particlesys_clear(sys);
  EXPECT_EQ(sys->live, 0);
  EXPECT_EQ(emit(at, 1.0, 3.0, 100), 3);
}

TEST_F(ParticlesTest, SizesScaleAndTheLargeOnesAreFourThirds) {
  make(50, 8.0);
  const QVec3 at = vec(10, -10, 1000);
  // With the large share at 0 every size is 0.5 x 8 = 4. With it at 1 every particle is large: 4 x
  // 4/3 = 5.33.
  emit(at, 1.0, 20, 1.0, 0.0, 0.5);
  for (const pSystemElem* p : alive()) EXPECT_NEAR(dbl(p->final_size), 4.0, 1e-3);
  particlesys_clear(sys);
  emit(at, 1.0, 20, 1.0, 1.0, 0.5);
  for (const pSystemElem* p : alive()) {
    EXPECT_NEAR(dbl(p->final_size), 16.0 / 3, 1e-3);
    // Growth is size per second of life, so a particle reaches its final size just as its lifetime
    // ends.
    EXPECT_NEAR(dbl(p->growth), dbl(p->final_size) / dbl(p->lifetime), 1e-3);
  }
}

TEST_F(ParticlesTest, ParticlesDriftTowardTheWind) {
  // Set before the emission, because the particle's air is checked right after it, ahead of any
  // update.
  global_wind[0] = Fixpoint::from_int(6);
  make(1);
  const QVec3 base = vec(0, 20, 0);
  const QVec3 at = vec(100, -100, 1000);  // far above the ground: the free wind
  ASSERT_EQ(particlesys_source(sys, Fixpoint::from_int(1), &at, &kStill, &base, 0, 0, Fixpoint::from_int(1),
                               Fixpoint::from_int(1), Fixpoint::from_raw(0), Fixpoint::from_int(100), -1),
            1);
  const pSystemElem& p = sys->pool[0];
  EXPECT_NEAR(dbl(p.air.x), 6.0, 0.01);
  EXPECT_NEAR(dbl(p.air.y), 0.0, 1e-3);
  EXPECT_NEAR(dbl(p.velocity.y), 20.0, 1e-3);
  // Ten seconds of steps. The 20 m/s the particle was given in y has to fall below 0.05, a 400th
  // of it, while x rises from rest to the wind's 6.
  for (int i = 0; i < 300; i++) particlesys_update_all(sys, kDt);
  EXPECT_NEAR(dbl(p.velocity.x), 6.0, 0.05);
  EXPECT_NEAR(dbl(p.velocity.y), 0.0, 0.05);
}

TEST_F(ParticlesTest, ParticlesJitterAsMuchInASecondAtAnyFrameRate) {
  // Still air, no drag: only the jitter moves them. Their spread after ten
  // simulated seconds, at 30 and at 300 frames a second.
  double spread[2];
  const int rates[2] = {30, 300};
  for (int k = 0; k < 2; k++) {
    // Made directly, since make would give a drag of 0.9, and drag would damp the jitter being
    // measured.
    sys = particlesys_init(nullptr, 1500, Fixpoint::from_int(1), Fixpoint::from_raw(0), nullptr, -1, 0);
    const QVec3 at = vec(500, -500, 1000);
    // One second at 1500 a second fills the pool exactly, and the life of 100 outlasts the ten
    // seconds, so the same 1500 particles are measured at the end.
    emit(at, 1.0, 1500, 100);
    ASSERT_EQ(sys->live, 1500);
    const Fixpoint step = Fixpoint::from_raw(fx(1.0 / rates[k]));
    // The fast run takes 3000 steps against 300. If the chance of a jitter were per frame and not
    // per second, its spread would come out some ten times larger.
    for (int f = 0; f < 10 * rates[k]; f++) particlesys_update_all(sys, step);
    double sum = 0;
    for (const pSystemElem* p : alive()) {
      const double dx = dbl(p->position.x) - 500, dy = dbl(p->position.y) + 500, dz = dbl(p->position.z) - 1000;
      sum += dx * dx + dy * dy + dz * dz;
    }
    // The mean squared distance from the start. For independent random steps it grows with their
    // number, so it can be compared with the expected 300 x 26/256 x 0.01 = 0.30.
    spread[k] = sum / 1500;
    particlesys_free(sys);
    sys = nullptr;
  }
  // 300 chances of 26/256, each 0.01 x the square of three r's.
  EXPECT_NEAR(spread[0], 300 * 26 / 256.0 * 0.01, 0.05);
  EXPECT_NEAR(spread[1] / spread[0], 1.0, 0.15);
}

TEST_F(ParticlesTest, LeavingTheRepeatKeepsTheTruePlaceFromTheNeighbouringRepeat) {
  spy_discs(false);
  MemCanvas canvas(320, 200);
  make(1);
  ASSERT_EQ(sys->repeat_x.raw(), fx(FX_REPEAT));
  const QVec3 at = vec(FX_REPEAT - 0.5, -300, 1000), ahead = vec(30, 0, 0);
  ASSERT_EQ(particlesys_source(sys, Fixpoint::from_int(1), &at, &kStill, &ahead, 0, 0, Fixpoint::from_int(1),
                               Fixpoint::from_int(1), Fixpoint::from_raw(0), Fixpoint::from_int(100), -1),
            1);
  const pSystemElem& p = sys->pool[0];
  // The camera lives in the next repeat in +x, 40 m on and looking back.
  ShiftObjOrigin(1, 0);
  MinusXAxisCamera camera = camera_at(vec(40, -300, 1000), IdentityMatrix33());
  const QVec3 reference = vec(0, -300, 1000);
  // The true x is counted from the camera's repeat. The particle starts at 1535.5 in repeat 0,
  // which is 1535.5 - 1536 = -0.5; once over the edge it might be at 0.5 in repeat 1, which is
  // 0.5. The stored x drops by 1536, while the true one goes on rising.
  double last_x = -1e9;
  bool wrapped = false;
  for (int frame = 0; frame < 20; frame++) {
    // Emptied each frame, so that entry 0 is this frame's disc.
    fx_discs.clear();
    ASSERT_EQ(particlesys_render(sys, camera, reference, 0), 1);
    ASSERT_EQ(fx_discs.size(), 1u);
    // Where the particle truly is, seen from the camera.
    const double true_x = dbl(p.position.x) + FX_REPEAT * (p.repeat_x - 1);
    const QVec3 c = camera.top->transform_point(vec(true_x, dbl(p.position.y), dbl(p.position.z)));
    const SubPixelImageCoOrd s = camera.project(c);
    EXPECT_NEAR(fx_discs[0].x / 65536.0, dbl(s.x), 0.02);
    EXPECT_NEAR(fx_discs[0].y / 65536.0, dbl(s.y), 0.02);
    EXPECT_GT(true_x, last_x) << "moves on without a jump";
    last_x = true_x;
    particlesys_update_all(sys, kDt);
    // The first update moves the particle by about a metre from half a metre before the edge, so
    // the repeat changes early and most of the 20 frames check the far side.
    if (p.repeat_x == 1) {
      wrapped = true;
      EXPECT_GE(dbl(p.position.x), 0.0);
      EXPECT_LT(dbl(p.position.x), 30.0);
    }
  }
  EXPECT_TRUE(wrapped);
}

TEST_F(ParticlesTest, LeavingTheRepeatInYKeepsTheTruePlaceToo) {
  spy_discs(false);
  MemCanvas canvas(320, 200);
  make(1);
  // Leaving the map's north edge (y = 0) for the repeat before it in y,
  // seen from a camera standing in that repeat, looking south at it.
  const QVec3 at = vec(700, -0.5, 1000), north = vec(0, 30, 0);
  ASSERT_EQ(particlesys_source(sys, Fixpoint::from_int(1), &at, &kStill, &north, 0, 0, Fixpoint::from_int(1),
                               Fixpoint::from_int(1), Fixpoint::from_raw(0), Fixpoint::from_int(100), -1),
            1);
  const pSystemElem& p = sys->pool[0];
  ShiftObjOrigin(0, -1);
  // The third axis points down to keep the determinant at +1; pointing up, the matrix would be a
  // mirror image and not a rotation. The picture is upside down, but disc and expected point go
  // through the same camera.
  const Matrix33 south(vec(0, 1, 0), vec(1, 0, 0), vec(0, 0, -1));  // looking along -y
  ASSERT_NEAR(dbl(south.determinant()), 1.0, 1e-3);
  MinusXAxisCamera camera = camera_at(vec(700, 40 - FX_REPEAT, 1000), south);
  bool wrapped = false;
  for (int frame = 0; frame < 20; frame++) {
    fx_discs.clear();
    ASSERT_EQ(particlesys_render(sys, camera, vec(700, -FX_REPEAT, 1000), 0), 1) << frame;
    // In y the repeats count downward, so the sign is the reverse of x. With the camera in repeat
    // -1, the start is -0.5 - 1536 x (0 + 1) = -1536.5; just across, -1535.5 in repeat -1 gives
    // -1535.5 - 0. The camera at -1496 sees the particle come a metre closer, with no jump.
    const double true_y = dbl(p.position.y) - FX_REPEAT * (p.repeat_y + 1);
    const SubPixelImageCoOrd s = camera.project(camera.top->transform_point(vec(dbl(p.position.x), true_y, dbl(p.position.z))));
    ASSERT_EQ(fx_discs.size(), 1u);
    EXPECT_NEAR(fx_discs[0].x / 65536.0, dbl(s.x), 0.02);
    EXPECT_NEAR(fx_discs[0].y / 65536.0, dbl(s.y), 0.02);
    particlesys_update_all(sys, kDt);
    wrapped = wrapped || p.repeat_y == -1;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(p.repeat_y, -1);
}

TEST_F(ParticlesTest, TheRepeatWrapsInBothAxesAndBothWays) {
  make(1);
  // Start, velocity and the expected change of repeat. A tenth of a second at 30 m/s is about 3 m,
  // enough to cross an edge 0.1 m away.
  struct Case {
    double x, y, vx, vy;
    int dx, dy;
  } cases[] = {
      {FX_REPEAT - 0.1, -500, 30, 0, 1, 0},
      {0.1, -500, -30, 0, -1, 0},
      // y is the land's negated: the map lies below 0, and the repeat
      // after it further below.
      {500, -0.1, 0, 30, 0, -1},
      {500, -FX_REPEAT + 0.1, 0, -30, 0, 1},
  };
  for (const Case& c : cases) {
    particlesys_clear(sys);
    const QVec3 at = vec(c.x, c.y, 1000), v = vec(c.vx, c.vy, 0);
    // Starting from repeats 3 and 5 shows that a wrap adds to the particle's repeat and does not
    // set it.
    ASSERT_EQ(particlesys_source(sys, Fixpoint::from_int(1), &at, &kStill, &v, 3, 5, Fixpoint::from_int(1),
                                 Fixpoint::from_int(1), Fixpoint::from_raw(0), Fixpoint::from_int(100), -1),
              1);
    particlesys_update_all(sys, Fixpoint::from_raw(fx(0.1)));
    const pSystemElem& p = sys->pool[0];
    EXPECT_EQ(p.repeat_x, 3 + c.dx) << c.x << " " << c.y;
    EXPECT_EQ(p.repeat_y, 5 + c.dy) << c.x << " " << c.y;
    // The ranges are half open, and opposite for the axes: x from 0 up to but not including 1536,
    // y from -1536 up to but not including 0. So -1538.9 in the last case would come back as -2.9
    // with y repeat 6.
    EXPECT_GE(dbl(p.position.x), 0.0);
    EXPECT_LT(dbl(p.position.x), FX_REPEAT);
    EXPECT_LT(dbl(p.position.y), 0.0);
    EXPECT_GE(dbl(p.position.y), -FX_REPEAT);
  }
}

TEST_F(ParticlesTest, WithoutAWorldNothingWraps) {
  // Cleared before make, because the repeat length is already in the system when it returns; 0
  // stands for no wrapping.
  physics.has_world = false;
  make(1);
  EXPECT_EQ(sys->repeat_x.raw(), 0);
  // Outside the map's range on both axes, so a wrap would show after a single update.
  const QVec3 at = vec(-5, 3, 100);
  ASSERT_EQ(emit(at, 1.0, 1.0, 100), 1);
  particlesys_update_all(sys, kDt);
  EXPECT_EQ(sys->pool[0].repeat_x, 0);
  EXPECT_EQ(sys->pool[0].repeat_y, 0);
}

// The rows fit 16 x (1 - age / life), cut to a whole number and held to at least 3: a tenth of the
// life gives 14.4, so 14, and nine tenths give 1.6, so 3. A life of 0 has to answer 3 without a
// division by it.
TEST(ParticleTables, AgeTablesRunFromSixteenFreshToThreeAtTheEnd) {
  struct Case {
    double age, life;
    int table;
  } cases[] = {
      {0.0, 1.0, 16}, {0.25, 1.0, 12}, {0.5, 1.0, 8},  {0.75, 1.0, 4}, {0.9, 1.0, 3},
      {1.0, 1.0, 3},  {1.1, 1.0, 3},   {0.1, 1.0, 14}, {0.0, 0.0, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(particlesys_age_table(Fixpoint::from_raw(fx(c.age)), Fixpoint::from_raw(fx(c.life))), c.table)
        << c.age << " of " << c.life;
}

// The rows fit (age x growth + 0.8) x 40 / depth. At depth 0.01 that would be 7200 before the
// limit. The limits keep a far particle visible and a close one from covering the screen.
TEST(ParticleTables, RadiiShrinkWithDepthBetweenHalfAPixelAndFiftyTwo) {
  struct Case {
    double age, growth, depth, radius;
  } cases[] = {
      {0, 0, 1, 32},       // 0.8 x 40 at depth 1
      {1, 1, 1, 52},       // 72: held to 52
      {1, 1, 0.01, 52},    // just past the near plane
      {0, 0, 10, 3.2},     //
      {2, 4, 20, 17.6},    // (8 + 0.8) x 40 / 20
      {0, 0, 1000, 0.5},   // 0.032: held to 0.5
      {0, 0, 30000, 0.5},  //
  };
  for (const Case& c : cases)
    EXPECT_NEAR(dbl(particlesys_radius(Fixpoint::from_raw(fx(c.age)), Fixpoint::from_raw(fx(c.growth)),
                                       Fixpoint::from_raw(fx(c.depth)))),
                c.radius, 1e-3)
        << c.depth;
}

TEST_F(ParticlesTest, FreshParticlesDrawThroughAgeTableSixteenAndDyingOnesThroughThree) {
  MemCanvas canvas(320, 200);
  // A single known value all over, so any pixel that differs at the end was drawn.
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), uint8_t(100));
  spy_discs();
  // Tables as a turning propeller leaves them: every entry its own row.
  for (int i = 1; i <= 48; i++) grd_tluc8_list[i] = dither_lighting_table + (i % 64) * 256;
  make(1);
  ASSERT_EQ(emit(vec(-20, 0, 0), 1.0, 1.0, 0.8), 1);
  const double life = dbl(sys->pool[0].lifetime);
  MinusXAxisCamera camera = camera_at(vec(0, 0, 0), IdentityMatrix33());
  ASSERT_EQ(particlesys_render(sys, camera, vec(0, 0, 0), 0), 1);
  ASSERT_EQ(fx_discs.size(), 1u);
  EXPECT_EQ(fx_discs[0].colour, 0);
  EXPECT_EQ(fx_discs[0].fill, FILL_BLEND);
  // The spy looks the table up under the disc's colour, which is 0. Matching entry 16 therefore
  // means that entry 0 held age table 16 during the call; in the render near the end of life the
  // same entry holds table 3.
  EXPECT_EQ(fx_discs[0].table, grd_tluc8_list[16]);
  // Near its end.
  sys->pool[0].age = Fixpoint::from_raw(fx(life * 0.97));
  particlesys_render(sys, camera, vec(0, 0, 0), 0);
  EXPECT_EQ(fx_discs.back().table, grd_tluc8_list[3]);
  EXPECT_EQ(grd_canvas->gc.fill_type, FILL_NORM) << "restored";
  EXPECT_GT(std::count_if(canvas.pixels.begin(), canvas.pixels.end(), [](uint8_t p) { return p != 100; }), 0);
}

TEST_F(ParticlesTest, BeforeAnyPropellerTheAgeTablesAreTheStandingPropellers) {
  MemCanvas canvas(320, 200);
  spy_discs();
  make(1);
  ASSERT_EQ(emit(vec(-20, 0, 0), 1.0, 1.0, 0.8), 1);
  MinusXAxisCamera camera = camera_at(vec(0, 0, 0), IdentityMatrix33());
  ASSERT_EQ(particlesys_render(sys, camera, vec(0, 0, 0), 0), 1);
  // What set_proptable gives a propeller standing still, seen from the
  // front.
  std::vector<uint8_t*> mine(grd_tluc8_list + 1, grd_tluc8_list + 49);
  // Two bitmaps of 32 x 32 take 2 x 1024 = 2048 bytes, placed after the 176 bytes in front. The
  // entries at 144 and 160 are 16 bytes apart, so the second ends at 176.
  const Bytes record = [] {
    Bytes b(176 + 2048, 0);
    b[0] = 2;
    b[6] = 1;  // the scale, 1/65536
    for (size_t at : {size_t(144), size_t(160)}) {
      b[at + 4] = BMT_TLUC8;
      b[at + 8] = b[at + 10] = b[at + 12] = 32;
      b[at + 14] = b[at + 15] = 5;
    }
    return b;
  }();
  ASSERT_TRUE(prop_record_set(record.data(), record.size()));
  // Emptied again, so the comparison sees only what set_proptable writes and not what the renderer
  // left. The entries are compared as pointers: both have to choose the same tables, not merely
  // equal ones.
  std::fill(grd_tluc8_list, grd_tluc8_list + 256, nullptr);
  set_proptable(Fixpoint::from_raw(0).raw(), false);
  // Withdrawn so that no later test finds this record.
  prop_record_set(nullptr, 0);
  for (int i = 0; i < 48; i++) EXPECT_EQ(mine[size_t(i)], grd_tluc8_list[1 + i]) << "entry " << 1 + i;
  EXPECT_EQ(fx_discs[0].table, grd_tluc8_list[16]);
}

TEST_F(ParticlesTest, TheReferenceSplitsNearFromFar) {
  MemCanvas canvas(320, 200);
  spy_discs(false);
  make(10);
  // Four along the view axis at 10, 20, 30 and 40 m, one behind the eye.
  for (double d : {10.0, 20.0, 30.0, 40.0, -10.0}) ASSERT_EQ(emit(vec(-d, 0, 0), 1.0, 1.0, 100), 1);
  MinusXAxisCamera camera = camera_at(vec(0, 0, 0), IdentityMatrix33());
  // At depth 25 the reference parts 10 and 20 m from 30 and 40 m. The particle at -10 is behind
  // the eye and is in none of the counts.
  const QVec3 reference = vec(-25, 3, 0);
  EXPECT_EQ(particlesys_render(sys, camera, reference, 0), 4);
  EXPECT_EQ(particlesys_rendernear(sys, camera, reference), 2);
  EXPECT_EQ(particlesys_renderfurther(sys, camera, reference), 2);
  fx_discs.clear();
  particlesys_renderfurther(sys, camera, reference);
  // A new particle has only the 0.8 base size, so its radius depends on depth alone: 1.28 pixels
  // at 25 m and 1.07 at 30 m. A radius of 1.28 or more would betray a near one.
  for (const DiscCall& d : fx_discs) EXPECT_LT(d.r, fx(0.8 * 40 / 25)) << "only the far ones";
  global_particlesys_disable = 1;
  // -1 marks a render that did not take place, either switched off or with nothing alive; 0 would
  // mean that particles live but none is in view.
  EXPECT_EQ(particlesys_render(sys, camera, reference, 0), -1);
  global_particlesys_disable = 0;
  particlesys_clear(sys);
  EXPECT_EQ(particlesys_render(sys, camera, reference, 0), -1) << "nothing alive";
}

TEST_F(ParticlesTest, ANearParticleIsDrawnAtMostFiftyTwoPixelsAcrossTheRadius) {
  MemCanvas canvas(320, 200);
  spy_discs();
  make(2, 100.0);
  ASSERT_EQ(emit(vec(-1.5, 0, 0), 1.0, 1.0, 1.0), 1);
  // At half a second the size is at least 100 / 1.5 x 0.5 = 33. With (33 + 0.8) x 40 / 1.5 that
  // asks for some 900 pixels, far over the limit.
  sys->pool[0].age = Fixpoint::from_raw(fx(0.5));
  MinusXAxisCamera camera = camera_at(vec(0, 0, 0), IdentityMatrix33());
  particlesys_render(sys, camera, vec(0, 0, 0), 0);
  ASSERT_EQ(fx_discs.size(), 1u);
  EXPECT_EQ(fx_discs[0].r, 52 * FIX_UNIT);
  // The disc's pixels reach 52 from the centre, no more.
  const int cx = fx_discs[0].x >> 16, cy = fx_discs[0].y >> 16;
  // Measures along the row through the centre, on which 52 pixels either way stay inside the 320
  // of the canvas, so the edge found is the disc's and not the canvas's. The bounds of 50 and 53
  // allow for rounding at the rim.
  int reach = 0;
  for (int x = 0; x < 320; x++)
    if (canvas.at(x, cy) != 0) reach = std::max(reach, std::abs(x - cx));
  EXPECT_GE(reach, 50);
  EXPECT_LE(reach, 53);
}

TEST_F(ParticlesTest, OwnTablesAreBuiltFromTheirEntriesAndUsedByIndex) {
  MemCanvas canvas(320, 200);
  spy_discs();
  EXPECT_EQ(particlesys_tluctab_add(0x8000, 0x8000, 0x70120240), 0);
  EXPECT_EQ(particlesys_tluctab_add(0x4000, 0x4000, 0x500a0200), 1);
  // The tables exist only after this call. Slots past the added entries stay null.
  particlesys_tluctab_setup();
  ASSERT_NE(psys_tluctab[0], nullptr);
  ASSERT_NE(psys_tluctab[1], nullptr);
  EXPECT_EQ(psys_tluctab[2], nullptr);
  uint8_t expect[256];
  gr_init_translucency_table(expect, 0x4000, 0x4000, 0x500a0200);
  EXPECT_TRUE(std::equal(expect, expect + 256, psys_tluctab[1]));
  make(1, 1.0, false, 1);
  // Emitted with -1, so the particle takes the system's default, index 1.
  ASSERT_EQ(emit(vec(-20, 0, 0), 1.0, 1.0, 1.0), 1);
  MinusXAxisCamera camera = camera_at(vec(0, 0, 0), IdentityMatrix33());
  particlesys_render(sys, camera, vec(0, 0, 0), 0);
  ASSERT_EQ(fx_discs.size(), 1u);
  // A system with its own table draws in the colour that equals the index, so entry 1 of the list
  // has to hold psys_tluctab[1] when the disc is drawn.
  EXPECT_EQ(fx_discs[0].colour, 1);
  EXPECT_EQ(fx_discs[0].table, psys_tluctab[1]);
  particlesys_tluc_parm_list_free();
  EXPECT_EQ(psys_tluctab[0], nullptr);
  EXPECT_EQ(particlesys_tluctab_add(1, 1, 1), 0) << "counted from 0 again";
}

TEST_F(ParticlesTest, TooManyTranslucencyEntriesIsFatal) {
  // Indexes 0 to PSYS_TLUC_MAX - 1 are handed out in order, and the next request is the fatal one.
  // TearDown empties the full list again.
  for (int i = 0; i < PSYS_TLUC_MAX; i++) ASSERT_EQ(particlesys_tluctab_add(1, 1, 1), i);
  EXPECT_EQ(fatal_message([] { particlesys_tluctab_add(1, 1, 1); }),
            "ERROR: particlesys_tluctab_add: Hey, too many elements in psys_tluc_parm_list!!\n");
}

TEST_F(ParticlesTest, AnExistingSystemKeepsItsPoolForTheSameSize) {
  make(8, 2.0);
  emit(vec(10, -10, 1000), 1.0, 4.0, 100);
  pSystemElem* pool = sys->pool;
  // Made non-zero so that its clearing by the second init can be seen.
  sys->prev_position = vec(1, 2, 3);
  // The same capacity keeps the allocation, but the particles and the source are dropped and the
  // settings replaced, so pointers into the pool no longer lead to live particles.
  EXPECT_EQ(particlesys_init(sys, 8, Fixpoint::from_int(5), Fixpoint::from_int(1), nullptr, 3, 1), sys);
  EXPECT_EQ(sys->pool, pool);
  EXPECT_EQ(sys->live, 0);
  EXPECT_EQ(sys->prev_position.z.raw(), 0) << "no source";
  EXPECT_EQ(sys->size_scale, Fixpoint::from_int(5));
  EXPECT_EQ(sys->default_tluc, 3);
  EXPECT_EQ(sys->moving_source, 1);
  // Another capacity needs a pool of a new size. All 12 slots must start with their flags at 0,
  // since a stray alive flag would pass for a particle.
  particlesys_init(sys, 12, Fixpoint::from_int(5), Fixpoint::from_int(1), nullptr, 3, 1);
  EXPECT_EQ(sys->capacity, 12);
  for (int i = 0; i < 12; i++) EXPECT_EQ(sys->pool[i].flags, 0);
  particlesys_free(nullptr);  // nothing
}

}  // namespace
