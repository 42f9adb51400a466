/*
 * Raises smoke and dust into two shared particle systems, moves and draws them, and lends further
 * systems to the flight model by number. flight_particles_init comes first; after it the emit
 * functions add particles, flight_particles_update ages them and the render functions draw them,
 * if need be in two halves split at the aircraft's depth. The smoke carries state between frames:
 * its source's last position and the map repeat that was measured in. The flight model's calls
 * pass through a table of handles once effects_install_routes has run.
 */
#include "flightfx.h"

#include <algorithm>

#include "axiscamera.h"
#include "gameserv.h"
#include "gear.h"
#include "g3interp.h"
#include "qzbytes.h"
#include "shadow.h"
#include "sun.h"
#include "transform.h"

pSystemCfg* smoke = nullptr;
pSystemCfg* dust = nullptr;
int smoke_onoff = 0;
const int audio_collision_noise[CONTACT_POINTS] = {1241, 1241, 1241, 0, 0, 0, 0, 0};
int audio_collision_flag[CONTACT_POINTS];

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint kZero = R(0);
const QVec3 kNoVelocity(kZero, kZero, kZero);

// The smoke trail: 256 puffs of scale 32.0 that slow at 0.89 a second.
constexpr int kSmokeParticles = 256;
constexpr Fixpoint kSmokeScale = Fixpoint::from_int(32), kSmokeDrag = R(58327);
// The dust: 30 grains of scale 8.0 slowing at 0.9, in a brown wash.
constexpr int kDustParticles = 30;
constexpr Fixpoint kDustScale = Fixpoint::from_int(8), kDustDrag = R(58982);
constexpr long kDustWeight = 0x8000;
constexpr unsigned long kDustColour = 0x70120240;
// A grain lives 1.2 s plus up to 2 s by chance, so three touching points keep about 3 x 3 x 2.2 =
// 20 alive, within the pool of 30.
constexpr Fixpoint kDustSize = Fixpoint::from_int(1), kDustRate = Fixpoint::from_int(3);
constexpr Fixpoint kDustLarge = R(3277), kDustLife = R(0x13333);  // 0.05, 1.2
// The smoke's own choice: puffs growing to 8.0 over 4 to 6 s, forty a
// second (at most 240 alive), a quarter of them larger, leaving the tail
// with an eighth of the aircraft's speed.
constexpr Fixpoint kSmokeSize = R(0x4000), kSmokeRate = Fixpoint::from_int(40);
constexpr Fixpoint kSmokeLarge = R(0x4000), kSmokeLife = Fixpoint::from_int(4);
constexpr Fixpoint kSmokeCarry = R(0x2000);
constexpr Fixpoint kNoModelTail = Fixpoint::from_int(3);
// The aircraft's particle camera.
constexpr Fixpoint kFarZoom = R(0x18000);

// The repeat the smoke source was last kept in; a source kept in another
// repeat is moved into the new one before particles spread from it.
int smoke_repeat_x = 0, smoke_repeat_y = 0;

// Shifts the stored position by whole map extents into the new repeat's coordinates. Going from
// repeat 0 to 1 in x subtracts one extent: a point 5 m before the edge becomes -5, next to the new
// position just past 0. Without this the next emission would spread its puffs across the whole
// map. A z of 0 marks no source and is left alone.
void follow_repeat(int repeat_x, int repeat_y) {
  if (!smoke) return;
  QVec3& prev = smoke->prev_position;
  if (prev.z != kZero && (repeat_x != smoke_repeat_x || repeat_y != smoke_repeat_y)) {
    prev.x += smoke->repeat_x * Fixpoint::from_int(smoke_repeat_x - repeat_x);
    prev.y -= smoke->repeat_y * Fixpoint::from_int(smoke_repeat_y - repeat_y);
  }
  smoke_repeat_x = repeat_x;
  smoke_repeat_y = repeat_y;
}

}  // namespace

void flight_particles_init() {
  // The old pointer goes back in, so a second call reuses the system. Smoke has a moving source
  // and the age-based tables; dust has a fixed source and its own table.
  smoke = particlesys_init(smoke, kSmokeParticles, kSmokeScale, kSmokeDrag, nullptr, -1, 1);
  const int entry = particlesys_tluctab_add(kDustWeight, kDustWeight, kDustColour);
  dust = particlesys_init(dust, kDustParticles, kDustScale, kDustDrag, nullptr, entry, 0);
}

void flight_particles_clear() {
  particlesys_clear(smoke);
  particlesys_clear(dust);
  // With the source forgotten, the first emit_smoke of a flight raises nothing and just stores the
  // tail's position; otherwise a trail would stretch from where the last flight ended.
  particlesys_pos_up(smoke, nullptr, nullptr, nullptr);
  std::fill(std::begin(audio_collision_flag), std::end(audio_collision_flag), 0);
}

void flight_particles_free() {
  particlesys_free(smoke);
  particlesys_free(dust);
  smoke = dust = nullptr;
}

void flight_particles_update(Fixpoint dt) {
  particlesys_update_all(smoke, dt);
  particlesys_update_all(dust, dt);
}

int emit_dust(Fixpoint dt, const QVec3& velocity, int repeat_x, int repeat_y, bool crashing) {
  int sound = 0;
  for (int i = 0; i < CONTACT_POINTS; i++) {
    const Fixpoint* point = powder_puff[i];
    // A negative fourth value means contact. The flag stays set until the point lifts, so a long
    // roll gives one sound, not one a frame. A crash sets it too, silently.
    if (!(point[3] < kZero)) {
      audio_collision_flag[i] = 0;
      continue;
    }
    const QVec3 at(point[0], point[1], point[2]);
    particlesys_source(dust, dt, &at, &kNoVelocity, &velocity, short(repeat_x), short(repeat_y), kDustSize,
                       kDustRate, kDustLarge, kDustLife, -1);
    if (!audio_collision_flag[i]) {
      audio_collision_flag[i] = 1;
      if (i == 0 && audio_collision_noise[i] && !crashing) sound = audio_collision_noise[i];
    }
  }
  return sound;
}

QVec3 smoke_source_offset(const g3s_model* model) {
  Fixpoint tail = kNoModelTail;
  // The size check keeps both 32-bit reads, at bytes 8 and 20, inside the model's data.
  if (model && *model && model->size() >= 32) {
    const uint8_t* h = model->bits();
    tail = std::max(Fixpoint::from_raw(GetLE32s(h + 8)), Fixpoint::from_raw(GetLE32s(h + 20)));
  }
  return QVec3(tail, kZero, kZero);
}

void emit_smoke(Fixpoint dt, const QVec3& position, const QVec3& velocity, const Matrix33& orientation, int repeat_x,
                int repeat_y, const g3s_model* model, bool crashing) {
  if (!smoke) return;
  // The order matters: the old source is brought into this repeat, puffs are spread from it to the
  // new tail position, and then the new position replaces it.
  follow_repeat(repeat_x, repeat_y);
  const QVec3 at = position + orientation * smoke_source_offset(model);
  const QVec3 carried = velocity * kSmokeCarry;
  if (smoke_onoff && !crashing)
    particlesys_source(smoke, dt, &at, &kNoVelocity, &carried, short(repeat_x), short(repeat_y), kSmokeSize,
                       kSmokeRate, kSmokeLarge, kSmokeLife, -1);
  // Stored even with smoke off, so switching it on starts the trail at the last frame's tail, not
  // where smoke last stopped.
  particlesys_pos_up(smoke, &at, &kNoVelocity, &carried);
}

void render_flight_particles(Camera& camera, const QVec3& reference, bool aircraft_shown) {
  const int side = aircraft_shown ? -1 : 0;
  particlesys_render(smoke, camera, reference, side);
  particlesys_render(dust, camera, reference, side);
}

int render_far_particles(pSystemCfg* first, pSystemCfg* second, const ImageCoOrd& size, Fixpoint aspect,
                         const Matrix33& eye_orientation, const QVec3& eye_position, const QVec3& reference) {
  const bool any = (first && first->live > 0) || (second && second->live > 0);
  if (!any) return 0;
  MinusXAxisCamera camera(size, kFarZoom, aspect, Transform(eye_orientation, eye_position).inverse());
  int drawn = 0;
  // A system with nothing alive answers -1, which must not reach the sum: -1 and 12 give 12, not
  // 11.
  for (pSystemCfg* s : {first, second}) drawn += std::max(particlesys_renderfurther(s, camera, reference), 0);
  return drawn;
}

// ---------------------------------------------------------- the services

namespace {

// The flight model's systems by handle: slot + 1.
constexpr int kHandles = 32;
pSystemCfg* handles[kHandles];

pSystemCfg* by_handle(int h) { return h >= 1 && h <= kHandles ? handles[h - 1] : nullptr; }

// Takes the lowest empty slot; 0 means that all are in use. The source is a fixed one, so emission
// needs no particlesys_pos_up first.
int route_init(int n, Fixpoint a, Fixpoint b, const QVec3& v, int tluc) {
  for (int i = 0; i < kHandles; i++)
    if (!handles[i]) {
      // The vector is the caller's temporary, and nothing reads it.
      (void)v;
      handles[i] = particlesys_init(nullptr, n, a, b, nullptr, tluc, 0);
      return i + 1;
    }
  return 0;
}

void route_free(int h) {
  if (pSystemCfg* s = by_handle(h)) {
    particlesys_free(s);
    handles[h - 1] = nullptr;
  }
}

void route_update(int h, Fixpoint dt) { particlesys_update_all(by_handle(h), dt); }

// The cast keeps a colour with its top bit set from being sign-extended where unsigned long has 64
// bits.
int route_tluctab_add(int32_t a, int32_t b, int32_t c) { return particlesys_tluctab_add(a, b, uint32_t(c)); }

int route_source(int h, Fixpoint dt, const QVec3& source, const QVec3& spread, const QVec3& velocity, int repeat_x,
                 int repeat_y, Fixpoint size, Fixpoint rate, Fixpoint large, Fixpoint life, int tluc) {
  return particlesys_source(by_handle(h), dt, &source, &spread, &velocity, short(repeat_x), short(repeat_y), size,
                            rate, large, life, tluc);
}

void route_set_repeat(int h, int repeat_x, int repeat_y) {
  pSystemCfg* s = by_handle(h);
  if (!s) return;
  // Positions stay as they are, so a changed repeat moves the whole system by full map extents.
  // Dead slots get a fresh repeat at emission anyway.
  for (int i = 0; i < s->capacity; i++) {
    s->pool[i].repeat_x = int16_t(repeat_x);
    s->pool[i].repeat_y = int16_t(repeat_y);
  }
}

int route_render(int h, Camera& camera, const QVec3& reference, int side) {
  return particlesys_render(by_handle(h), camera, reference, side);
}

QVec3 route_sun_vec() { return sun_vec; }

}  // namespace

void effects_install_routes() {
  PelorEffectsRoutes& r = pelor_effects_routes;
  r.particles_init = route_init;
  r.particles_free = route_free;
  r.particles_update = route_update;
  r.particles_tluctab_add = route_tluctab_add;
  r.particles_source = route_source;
  r.particles_set_repeat = route_set_repeat;
  r.particles_render = route_render;
  r.setup_shadow_object = SetupPieceShadowObject;
  r.sun_vec = route_sun_vec;
}
