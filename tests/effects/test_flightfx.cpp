// The flight's smoke and dust: the sortie's two systems, dust and the
// touch-down sound at the contact points, the smoke behind the tail across
// the map's wrap, drawing around the aircraft, and the effects' routes in
// the game's physics services.
#include <gtest/gtest.h>

#include <algorithm>

#include "flightfx.h"
#include "fxfix.h"
#include "g3interp.h"
#include "gameserv.h"
#include "gear.h"
#include "modelbuild.h"
#include "sun.h"

namespace {

// Runs the sortie's smoke and dust on the base fixture. The contact points, the smoke switch and
// the routes are globals, so they are reset here and do not carry over from one test to the next.
// The particles are freed before the base takes down the object system.
class FlightFxTest : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    for (auto& p : powder_puff) std::fill(p, p + 4, Fixpoint::from_raw(0));
    smoke_onoff = 0;
    flight_particles_init();
    flight_particles_clear();
  }
  void TearDown() override {
    flight_particles_free();
    particlesys_tluc_parm_list_free();
    pelor_effects_routes = PelorEffectsRoutes{};
    for (auto& p : powder_puff) std::fill(p, p + 4, Fixpoint::from_raw(0));
    FxTest::TearDown();
  }
  // Sets contact point i. The fourth value tells touching from not touching: negative (-1000 here)
  // is on the ground, 0 is clear of it.
  static void touch(int i, double x, double y, double z, bool down) {
    powder_puff[i][0] = Fixpoint::from_raw(fx(x));
    powder_puff[i][1] = Fixpoint::from_raw(fx(y));
    powder_puff[i][2] = Fixpoint::from_raw(fx(z));
    powder_puff[i][3] = Fixpoint::from_int(down ? -1000 : 0);
  }
  // Looks through the whole pool, because live particles need not lie side by side. The pointers
  // lead into the pool itself, so they hold only as long as the system keeps it.
  static std::vector<const pSystemElem*> alive(const pSystemCfg* s) {
    std::vector<const pSystemElem*> v;
    for (int i = 0; i < s->capacity; i++)
      if (s->pool[i].flags & PSYS_ALIVE) v.push_back(&s->pool[i]);
    return v;
  }
  const Fixpoint dt = Fixpoint::from_raw(fx(1.0 / 30));
};

TEST_F(FlightFxTest, TheSortieHasASmokeTrailAndDust) {
  ASSERT_NE(smoke, nullptr);
  ASSERT_NE(dust, nullptr);
  EXPECT_EQ(smoke->capacity, 256);
  EXPECT_EQ(smoke->size_scale, Fixpoint::from_int(32));
  EXPECT_NEAR(dbl(smoke->drag), 0.89, 1e-4);
  EXPECT_EQ(smoke->default_tluc, -1);
  EXPECT_EQ(smoke->moving_source, 1);
  EXPECT_EQ(dust->capacity, 30);
  EXPECT_EQ(dust->size_scale, Fixpoint::from_int(8));
  EXPECT_NEAR(dbl(dust->drag), 0.9, 1e-4);
  EXPECT_EQ(dust->default_tluc, 0) << "the first entry of the list";
  EXPECT_EQ(dust->moving_source, 0);
  // Entries are only parameters until this call builds their tables. Entry 0, the dust's, must
  // then equal a table made directly from the same three values.
  particlesys_tluctab_setup();
  uint8_t expect[256];
  gr_init_translucency_table(expect, 0x8000, 0x8000, 0x70120240);
  ASSERT_NE(psys_tluctab[0], nullptr);
  EXPECT_TRUE(std::equal(expect, expect + 256, psys_tluctab[0]));
}

TEST_F(FlightFxTest, DustRisesAtTouchingPointsAndPointZeroSoundsOnTouchDown) {
  const QVec3 v = vec(20, 0, 0);
  touch(0, 100, -50, 30, true);
  touch(1, 102, -51, 30, true);
  touch(2, 104, -52, 30, false);
  int particles = 0;
  // One second at three a second gives three particles at point 0 and three at point 1. Point 2,
  // at x = 104, is not touching, so a particle beyond 103 would have come from the wrong point.
  EXPECT_EQ(emit_dust(Fixpoint::from_int(1), v, 0, 0, false), 1241) << "point 0 touches down";
  for (const pSystemElem* p : alive(dust)) {
    EXPECT_LT(dbl(p->position.x), 103);
    EXPECT_NEAR(dbl(p->velocity.x), 20, 1e-3) << "the aircraft's velocity";
    // The tolerance leaves room for the large ones: 8 x 4/3 = 10.67, which is 8/3 above 8.
    EXPECT_NEAR(dbl(p->final_size), 8, 1e-3 + 8.0 / 3) << "1.0 at scale 8, some 4/3 of it";
    EXPECT_GE(dbl(p->lifetime), 1.2);
    EXPECT_LT(dbl(p->lifetime), 3.2);
    particles++;
  }
  EXPECT_EQ(particles, 6) << "three a second at each of two points";
  // The sound belongs to the change from clear to touching between two calls, not to the touching
  // itself.
  EXPECT_EQ(emit_dust(dt, v, 0, 0, false), 0) << "still touching";
  touch(0, 100, -50, 30, false);
  EXPECT_EQ(emit_dust(dt, v, 0, 0, false), 0);
  touch(0, 100, -50, 30, true);
  EXPECT_EQ(emit_dust(dt, v, 0, 0, true), 0) << "no sound in a crash";
  touch(0, 100, -50, 30, false);
  // Called only so that the lift-off is noticed. Without a call between the two touches, the next
  // one would not count as a new touch-down.
  emit_dust(dt, v, 0, 0, false);
  touch(0, 100, -50, 30, true);
  EXPECT_EQ(emit_dust(dt, v, 0, 0, false), 1241) << "a new touch-down";
  // Only point 0 sounds.
  touch(0, 100, -50, 30, false);
  touch(1, 102, -51, 30, false);
  // Both points are seen clear first, so the touch that follows is a true touch-down of point 1:
  // its flag is set, yet no sound is answered.
  emit_dust(dt, v, 0, 0, false);
  touch(1, 102, -51, 30, true);
  EXPECT_EQ(emit_dust(dt, v, 0, 0, false), 0);
  EXPECT_EQ(audio_collision_flag[1], 1);
  EXPECT_EQ(audio_collision_flag[0], 0);
}

TEST_F(FlightFxTest, SmokeStartsBehindTheTailOnlyWhileOnAndNoCrashRuns) {
  modelbuild::Model m;
  m.box({0, 0, 0}, {2.5, 4, 1}, modelbuild::Paint::color(3));  // x -2.5 .. 2.5
  const auto bytes = m.build();
  g3s_model model;
  ASSERT_EQ(g3_check_model(bytes.data(), bytes.size(), &model), 0);
  // The box reaches 2.5 m to each side of its centre along x, and the source sits at that tail
  // end. Without a model the offset falls back to 3 m.
  EXPECT_NEAR(dbl(smoke_source_offset(&model).x), 2.5, 1e-3);
  EXPECT_NEAR(dbl(smoke_source_offset(nullptr).x), 3.0, 1e-3);

  // Flying north, nose along -x turned to +y: the tail lies to the south.
  const Matrix33 north(vec(0, -1, 0), vec(1, 0, 0), vec(0, 0, 1));
  const QVec3 v = vec(0, 50, 0);
  QVec3 at = vec(500, -800, 300);
  // With smoke off nothing is emitted, but the source position is still carried along, so smoke
  // switched on later starts from the tail's last place. The offset (2.5, 0, 0) turned by north is
  // (0, -2.5, 0), hence -800 - 2.5 = -802.5.
  emit_smoke(dt, at, v, north, 0, 0, &model, false);
  EXPECT_EQ(smoke->live, 0) << "off";
  EXPECT_NEAR(dbl(smoke->prev_position.y), -802.5, 1e-3) << "the source kept behind the tail";
  smoke_onoff = 1;
  int emitted = 0;
  for (int frame = 0; frame < 30; frame++) {
    at += v * dt;
    emit_smoke(dt, at, v, north, 0, 0, &model, false);
    particlesys_update_all(smoke, dt);
    emitted = smoke->live;
  }
  // Each frame is due 40 / 30 = 1.33 particles: one for certain and another with a chance of one
  // in three. The total is therefore about 30 + 10, and the margin of 8 covers the luck of the
  // draws.
  EXPECT_NEAR(emitted, 40, 8) << "forty a second";
  for (const pSystemElem* p : alive(smoke)) {
    // The trail must lie between the first tail position, -802.5, and the present one, 2.5 m south
    // of the aircraft, with a metre allowed at either end.
    EXPECT_LT(dbl(p->position.y), dbl(at.y) - 2.5 + 1);
    EXPECT_GT(dbl(p->position.y), -802.5 - 1);
    EXPECT_NEAR(dbl(p->position.x), 500, 1);
  }
  const int before = smoke->live;
  emit_smoke(dt, at + v * dt, v, north, 0, 0, &model, true);
  EXPECT_EQ(smoke->live, before) << "none in a crash";
}

TEST_F(FlightFxTest, SmokeKeepsToTheTruePathAcrossTheMapsWrap) {
  smoke_onoff = 1;
  const Matrix33 east = IdentityMatrix33();  // nose along -x: flying west
  const QVec3 v = vec(-60, 0, 0);
  QVec3 at = vec(30, -700, 300);
  int repeat = 0;
  // Gives the moving source its starting place, the tail at 30 + 3 = 33; the frames after it
  // spread their smoke on from there.
  emit_smoke(dt, at, v, east, repeat, 0, nullptr, false);
  for (int frame = 0; frame < 20; frame++) {
    at += v * dt;
    // The aircraft leaves the map at x = 0 into the repeat before.
    if (at.x < Fixpoint::from_raw(0)) {
      // Position and repeat change together, so the true place stays the same: -2 becomes 1534 in
      // repeat -1, and 1534 - 1536 = -2 again.
      at.x += Fixpoint::from_raw(fx(FX_REPEAT));
      repeat--;
    }
    emit_smoke(dt, at, v, east, repeat, 0, nullptr, false);
  }
  ASSERT_EQ(repeat, -1);
  ASSERT_GT(smoke->live, 10);
  for (const pSystemElem* p : alive(smoke)) {
    // The aircraft covers about 40 m, from 30 to -10, so the tail runs from 33 to -7 in true x.
    // Smoke spread between the wrapped numbers instead would be strewn over some 1,500 m.
    const double true_x = dbl(p->position.x) + FX_REPEAT * p->repeat_x;
    EXPECT_GT(true_x, -13) << "not spread over the map";
    EXPECT_LT(true_x, 30 + 3 + 1);
  }
}

TEST_F(FlightFxTest, AroundTheAircraftTheFarSideIsDrawnWithItAndTheNearSideAfter) {
  MemCanvas canvas(320, 200);
  spy_discs(false);
  // Smoke 10 and 30 m ahead of the eye, dust at 50; the aircraft at 20.
  const QVec3 still = vec(0, 0, 0);
  particlesys_pos_up(smoke, &still, &still, &still);
  for (double d : {10.0, 30.0}) {
    const QVec3 p = vec(-d, 0, 0);
    // A moving source would spread the particle along a path. Held still, it puts one at exactly
    // p, as one second at one a second makes one.
    smoke->moving_source = 0;
    particlesys_source(smoke, Fixpoint::from_int(1), &p, &still, &still, 0, 0, Fixpoint::from_raw(fx(0.1)),
                       Fixpoint::from_int(1), Fixpoint::from_raw(0), Fixpoint::from_int(100), -1);
  }
  const QVec3 far = vec(-50, 0, 0);
  particlesys_source(dust, Fixpoint::from_int(1), &far, &still, &still, 0, 0, Fixpoint::from_int(1),
                     Fixpoint::from_int(1), Fixpoint::from_raw(0), Fixpoint::from_int(100), -1);
  MinusXAxisCamera camera = camera_at(still, IdentityMatrix33());
  const QVec3 aircraft = vec(-20, 0, 0);
  // Only the smoke at 10 m is nearer than the aircraft at 20 m. The two behind it, at 30 and 50 m,
  // are left to render_far_particles, so each of the three is drawn once over the two passes.
  render_flight_particles(camera, aircraft, true);
  EXPECT_EQ(fx_discs.size(), 1u) << "shown: only the near side";
  fx_discs.clear();
  render_flight_particles(camera, aircraft, false);
  EXPECT_EQ(fx_discs.size(), 3u) << "hidden: all";
  fx_discs.clear();
  EXPECT_EQ(render_far_particles(smoke, dust, ImageCoOrd(320, 200), Fixpoint::from_int(1), IdentityMatrix33(), still,
                                 aircraft),
            2);
  EXPECT_EQ(fx_discs.size(), 2u);
  particlesys_clear(smoke);
  particlesys_clear(dust);
  // Empty systems add nothing to the count, so the answer is 0 and not the -1 that
  // particlesys_render gives for a system with nothing alive.
  EXPECT_EQ(render_far_particles(smoke, dust, ImageCoOrd(320, 200), Fixpoint::from_int(1), IdentityMatrix33(), still,
                                 aircraft),
            0);
}

TEST_F(FlightFxTest, TheGamesPhysicsServicesAnswerThroughTheEffects) {
  PelorPhysics& services = pelor_physics();
  const QVec3 up = vec(0, 0, 60);
  // A refused request answers 0, so real handles have to start at 1, as the check on a below
  // expects.
  EXPECT_EQ(services.particles_init(20, Fixpoint::from_int(200), Fixpoint::from_raw(0x51e), up, -1), 0)
      << "nothing before the effects start";
  EXPECT_EQ(services.sun_vec(), vec(0, 0, 0));
  effects_install_routes();
  EXPECT_EQ(services.sun_vec(), sun_vec);
  const int entry = services.particles_tluctab_add(4096, 4096, 0x500a0200);
  EXPECT_EQ(entry, 1) << "after the dust's";
  const int a = services.particles_init(20, Fixpoint::from_int(200), Fixpoint::from_raw(0x51e), up, entry);
  const int b = services.particles_init(20, Fixpoint::from_int(200), Fixpoint::from_raw(0x51e), up, entry);
  EXPECT_GE(a, 1);
  EXPECT_NE(a, b);
  const QVec3 base = vec(100, -100, 50), rise = vec(0, 0, 105), drift = vec(0, 0, 0);
  // Two seconds at 0xb333 / 65536 = 0.7 a second are due 1.4 particles: one for certain and a
  // second by chance. The seed set in SetUp makes that draw the same in every run.
  EXPECT_EQ(services.particles_source(a, Fixpoint::from_int(2), base, rise, drift, 0, 0, Fixpoint::from_int(1),
                                      Fixpoint::from_raw(0xb333), Fixpoint::from_raw(0x2000),
                                      Fixpoint::from_raw(0x143333), -1),
            1);
  services.particles_update(a, dt);
  services.particles_set_repeat(a, 1, -1);
  MemCanvas canvas(320, 200);
  spy_discs(false);
  MinusXAxisCamera camera = camera_at(vec(0, 0, 0), IdentityMatrix33());
  // One alive: answered as the renderer counts (none in view here).
  EXPECT_EQ(services.particles_render(a, camera, vec(0, 0, 0), 0), 0);
  EXPECT_EQ(services.particles_render(b, camera, vec(0, 0, 0), 0), -1) << "none alive";
  services.particles_free(a);
  services.particles_free(b);
  // A freed handle is answered like a system with nothing alive, so a late render by its holder
  // does no harm.
  EXPECT_EQ(services.particles_render(a, camera, vec(0, 0, 0), 0), -1);
  EXPECT_EQ(services.particles_init(20, Fixpoint::from_int(200), Fixpoint::from_raw(0x51e), up, entry), a)
      << "a freed handle is used again";
  services.particles_free(a);
  // A handle that was not given out has to be ignored.
  services.particles_free(99);  // nothing
}

}  // namespace
