/*
 * Runs pools of short-lived particles: particlesys_source fills dead slots, particlesys_update_all
 * moves and ages the live ones until they die, and particlesys_render projects them and draws
 * blended discs. A slot's flags say whether it is in use, and live must match the number of slots
 * so marked, since the loops and the early exits rely on it. A moving source needs
 * particlesys_pos_up after an emission, as the next one spreads from that point. Translucency
 * entries are shared by all systems and must be added, then built by particlesys_tluctab_setup,
 * before a particle that uses them is drawn.
 */
#include "particles.h"

#include <algorithm>
#include <cstring>

#include "2d.h"
#include "air.h"
#include "camera.h"
#include "dbg.h"
#include "ltable.h"
#include "memall.h"
#include "pelorobjs.h"
#include "physserv.h"
#include "qzrand.h"
#include "shape.h"

uint8_t global_particlesys_disable = 0;
// These point into the entries of the parameter list, so they must be cleared whenever that list
// is freed.
uint8_t* psys_tluctab[PSYS_TLUC_MAX];

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint kZero = R(0);
constexpr Fixpoint kOne = Fixpoint::from_int(1);
constexpr Fixpoint kTwo = Fixpoint::from_int(2);
// A repeat of the map is 256 world units a tile, three metres a unit.
constexpr int kMetresPerTile = 768;
// Radius at depth 1 of a particle of no size, and the factor from size
// over depth to the disc's radius.
constexpr Fixpoint kBaseSize = R(52428);  // 0.8
constexpr int64_t kRadiusScale = 40;
constexpr fix kRadiusMin = 0x8000, kRadiusMax = 52 * FIX_UNIT;
// A projection this far off the screen is no place to draw a disc.
constexpr fix kScreenLimit = 16383 * FIX_UNIT;
constexpr int kJitterChance = 26;  // in 256, each 1/30 s
constexpr int64_t kJitterSteps = 30;
constexpr int kMostJitters = 8;  // a quarter of a second, the longest frame
constexpr Fixpoint kJitter = R(0x199A);  // 0.1

// A random fraction in steps of 1/256.
Fixpoint random_fraction() { return R((qz_rand() % 256) << 8); }

// The parameter list: entries in the order added, each with its own table.
struct TlucParm {
  Fixpoint a, b;
  unsigned long colour;
  uint8_t table[256];
  TlucParm* next;
};
// The count is also the next entry's index. It must match the list's length, because the set-up
// numbers the tables by walking the list.
TlucParm* tluc_parms = nullptr;
int tluc_count = 0;

// jitters: how many chances of a jitter the step takes.
void advance(pSystemCfg& sys, pSystemElem& p, Fixpoint dt, int jitters) {
  // Closes a share drag x dt of the gap to the air's velocity: with 0.89 and 1/30 s, about 3%. A
  // step long enough to make that product exceed 1 would overshoot. The position then uses the new
  // velocity.
  p.velocity += (p.air - p.velocity) * (sys.drag * dt);
  p.position += p.velocity * dt;
  for (int j = 0; j < jitters; j++)
    if (qz_rand() % 256 < kJitterChance) {
      QVec3 r;
      // Gives -1.0 up to just under 1.0, so after kJitter a particle moves at most 0.1 m along an
      // axis.
      r.x = R(((qz_rand() % 256) << 9) - FIX_UNIT);
      r.y = R(((qz_rand() % 256) << 9) - FIX_UNIT);
      r.z = R(((qz_rand() % 256) << 9) - FIX_UNIT);
      p.position += kJitter * r;
    }
  p.age += dt;
  if (p.lifetime < p.age) {
    p.flags = 0;
    sys.live--;
    return;
  }
  // Without a world there is no repeat to wrap by.
  if (sys.repeat_x > kZero) {
    // Wraps by one extent at most in a step. On a map 32 tiles wide the extent is 24576 m: x 24580
    // becomes 4 and the repeat goes up by one, so the place in the world is unchanged.
    if (p.position.x < kZero) {
      p.position.x += sys.repeat_x;
      p.repeat_x--;
    } else if (p.position.x >= sys.repeat_x) {
      p.position.x -= sys.repeat_x;
      p.repeat_x++;
    }
  }
  // y is the land's negated: the repeat after this one lies below -repeat
  // y, as the object system and the drawing count repeats.
  if (sys.repeat_y > kZero) {
    // The range includes -repeat y and excludes 0: a y of exactly 0 becomes -repeat y in the
    // repeat before, and stays there.
    if (p.position.y < -sys.repeat_y) {
      p.position.y += sys.repeat_y;
      p.repeat_y++;
    } else if (p.position.y >= kZero) {
      p.position.y -= sys.repeat_y;
      p.repeat_y--;
    }
  }
}

void kill_all(pSystemCfg& sys) {
  for (int i = 0; i < sys.capacity; i++) sys.pool[i].flags = 0;
  sys.live = 0;
}

// The standing propeller's tables (blades at the lightest row, the tip at
// the reddest), which the age-based tables show until a disc has set them.
void standing_prop_tables() {
  // Fills empty slots alone, so tables set elsewhere survive. The age-based tables 3 to 18 lie
  // within slots 1 to 32, and a null there would leave a disc without a table.
  for (int i = 0; i < 32; i++) {
    uint8_t*& blade = grd_tluc8_list[1 + i];
    if (!blade) blade = dither_lighting_table + (LIGHTING_LEVEL_ROW + 63) * 256;
  }
  for (int i = 0; i < 16; i++) {
    uint8_t*& tip = grd_tluc8_list[33 + i];
    if (!tip) tip = dither_lighting_table + (LIGHTING_RED_ROW + 15) * 256;
  }
}

// Whether a disc at s of radius r (the disc primitive's units) reaches
// into the clip rectangle.
bool touches(const grs_clip& clip, const SubPixelImageCoOrd& s, Fixpoint r) {
  fix rx, ry;
  gri_circle_radii(r.raw(), &rx, &ry);
  const int64_t x = s.x.raw(), y = s.y.raw();
  return x + rx >= clip.left && x - rx < clip.right && y + ry >= clip.top && y - ry < clip.bot;
}

// 16.16 ends just below 32768, so the extent fits for up to 42 tiles (42 x 768 = 32256).
Fixpoint repeat_extent(int tiles) { return Fixpoint::from_int(tiles * kMetresPerTile); }

}  // namespace

pSystemCfg* particlesys_init(pSystemCfg* sys, int n, Fixpoint size_scale, Fixpoint drag, const QVec3* kept,
                             int default_tluc, unsigned char moving_source) {
  n = std::max(n, 0);
  if (!sys) {
    sys = static_cast<pSystemCfg*>(MemAllocZeroed(sizeof(pSystemCfg)));
    if (!sys) DbgError(1, "pSys: Out of memory allocating a particle system\n");
  }
  // A pool of the right size is kept with its old contents; kill_all below marks its slots dead.
  // At least one element is allocated, so even a capacity of 0 has a pool.
  if (!sys->pool || sys->capacity != n) {
    MemFree(sys->pool);
    sys->pool = static_cast<pSystemElem*>(MemAllocZeroed(sizeof(pSystemElem) * size_t(std::max(n, 1))));
    if (!sys->pool) DbgError(1, "pSys: Out of memory allocating a particle system\n");
    sys->capacity = n;
  }
  sys->size_scale = size_scale;
  sys->drag = drag;
  sys->kept = kept;
  sys->default_tluc = default_tluc;
  sys->moving_source = moving_source;
  int dw, dh, mw = 0, mh = 0;
  if (!physics_services().land_tiles(dw, dh, mw, mh)) mw = mh = 0;
  sys->repeat_x = repeat_extent(mw);
  sys->repeat_y = repeat_extent(mh);
  sys->prev_position = sys->prev_velocity = QVec3(kZero, kZero, kZero);
  sys->jitter_time = 0;
  kill_all(*sys);
  return sys;
}

void particlesys_free(pSystemCfg* sys) {
  if (!sys) return;
  MemFree(sys->pool);
  MemFree(sys);
}

void particlesys_clear(pSystemCfg* sys) {
  if (sys) kill_all(*sys);
}

int particlesys_tluctab_add(long a, long b, unsigned long colour) {
  if (tluc_count >= PSYS_TLUC_MAX)
    DbgError(1, "particlesys_tluctab_add: Hey, too many elements in psys_tluc_parm_list!!\n");
  auto* e = static_cast<TlucParm*>(MemAllocZeroed(sizeof(TlucParm)));
  if (!e) DbgError(1, "pSys: Out of memory allocating pSys tluctab\n");
  e->a = R(fix(a));
  e->b = R(fix(b));
  e->colour = colour;
  // Appended at the end, so that the position in the list equals the index returned below.
  TlucParm** end = &tluc_parms;
  while (*end) end = &(*end)->next;
  *end = e;
  return tluc_count++;
}

// Rebuilds every entry's table, so it can be run again after a palette change. An entry added
// later has no table until the next run.
void particlesys_tluctab_setup() {
  int i = 0;
  for (TlucParm* e = tluc_parms; e; e = e->next, i++) {
    if (i >= PSYS_TLUC_MAX)
      DbgError(1, "particlesys_tluctab_setup: Hey, too many elements in psys_tluc_parm_list!!\n");
    gr_init_translucency_table(e->table, e->a.raw(), e->b.raw(), uint32_t(e->colour));
    psys_tluctab[i] = e->table;
  }
  for (; i < PSYS_TLUC_MAX; i++) psys_tluctab[i] = nullptr;
}

// Indices start again from 0 after this, so a system still holding an old index must not be drawn
// with it.
void particlesys_tluc_parm_list_free() {
  while (tluc_parms) {
    TlucParm* next = tluc_parms->next;
    MemFree(tluc_parms);
    tluc_parms = next;
  }
  tluc_count = 0;
  std::fill(std::begin(psys_tluctab), std::end(psys_tluctab), nullptr);
}

void particlesys_pos_up(pSystemCfg* sys, const QVec3* position, const QVec3* a, const QVec3* b) {
  if (!sys) return;
  if (!position) {
    sys->prev_position = QVec3(kZero, kZero, kZero);
    return;
  }
  // A position whose z is exactly 0 reads as no source, and the next emission is skipped.
  sys->prev_position = *position;
  const QVec3 zero(kZero, kZero, kZero);
  sys->prev_velocity = (a ? *a : zero) + (b ? *b : zero);
}

int particlesys_source(pSystemCfg* sys, Fixpoint dt, const QVec3* position, const QVec3* extra, const QVec3* base,
                       short repeat_x, short repeat_y, Fixpoint size, Fixpoint rate, Fixpoint large_probability,
                       Fixpoint lifetime, int tluc) {
  if (!sys || !position) return 0;
  const Fixpoint count = dt * rate;
  if (sys->moving_source && sys->prev_position.z == kZero) return 0;
  if (sys->live >= sys->capacity) return 0;
  int k = count.raw() >> 16;
  // The fraction becomes a chance, which keeps the average rate right at any frame length: 40 a
  // second over 1/30 s is 1.33, so one particle and, about one time in three, a second.
  if (random_fraction().raw() < (count.raw() & 0xFFFF)) k++;
  if (k <= 0) return 0;

  Fixpoint air[3], lift[3];
  const Fixpoint at[3] = {position->x, position->y, position->z};
  // Sampled once, at the source: all particles of this call drift toward the same velocity for the
  // whole of their lives.
  airmass(at, air);
  add_thermals(at, lift);
  const QVec3 air_velocity(air[0] + lift[0], air[1] + lift[1], air[2] + lift[2]);
  size = size * sys->size_scale;
  const QVec3 zero(kZero, kZero, kZero);
  const QVec3 velocity = (extra ? *extra : zero) + (base ? *base : zero);

  // Moves forward through the pool and is not reset between particles, so a call scans the pool
  // once at most.
  int free_at = 0;
  for (int j = 0; j < k; j++) {
    const Fixpoint u = random_fraction();
    // A lifetime over 1 s gains up to 2 s, a shorter one up to half a second: 4 gives 4 to just
    // under 6.
    const Fixpoint life = lifetime > kOne ? lifetime + random_fraction() * kTwo : lifetime + random_fraction() / kTwo;
    QVec3 start = *position, start_velocity = velocity;
    if (sys->moving_source) {
      start = sys->prev_position + (*position - sys->prev_position) * u;
      start_velocity = sys->prev_velocity + (velocity - sys->prev_velocity) * u;
    }
    const Fixpoint final_size = random_fraction() < large_probability ? size * Fixpoint::from_int(4) / Fixpoint::from_int(3) : size;
    while (free_at < sys->capacity && (sys->pool[free_at].flags & PSYS_ALIVE)) free_at++;
    // The check of live against capacity above guarantees a free slot for j = 0, so the answer is
    // not negative here: with three placed it is 2.
    if (free_at >= sys->capacity) return j - 1;
    pSystemElem& p = sys->pool[free_at];
    p.flags = PSYS_ALIVE;
    p.age = kZero;
    p.lifetime = life;
    p.final_size = final_size;
    // Makes age x growth reach the final size just as the life ends: 8.0 over 4 s grows by 2.0 a
    // second. The lifetime passed in must be above 0, as the random part can be 0.
    p.growth = final_size / life;
    p.position = start;
    p.velocity = start_velocity;
    p.air = air_velocity;
    p.tluc = static_cast<int16_t>(tluc == -1 ? sys->default_tluc : tluc);
    p.repeat_x = repeat_x;
    p.repeat_y = repeat_y;
    sys->live++;
    // Spread over the frame's time as over its path.
    if (sys->moving_source && dt > kZero) advance(*sys, p, dt * u, 1);
  }
  return k;
}

void particlesys_update_all(pSystemCfg* sys, Fixpoint dt) {
  if (!sys) return;
  // A particle jitters by chance once a frame at 30 frames a second, and as
  // often in simulated time at any other rate.
  if (dt > kZero) sys->jitter_time += int64_t{dt.raw()} * kJitterSteps;
  // Whole chances are taken and the fraction is carried over. A step of 0.5 s is due 15: 8 are
  // taken and the other 7 are dropped.
  const int jitters = int(std::min<int64_t>(sys->jitter_time >> 16, kMostJitters));
  sys->jitter_time &= 0xFFFF;
  for (int i = 0; i < sys->capacity && sys->live > 0; i++)
    if (sys->pool[i].flags & PSYS_ALIVE) advance(*sys, sys->pool[i], dt, jitters);
}

Fixpoint particlesys_radius(Fixpoint age, Fixpoint growth, Fixpoint depth) {
  if (depth <= kZero) return R(kRadiusMax);
  const int64_t size = int64_t((age * growth).raw()) + kBaseSize.raw();
  // Size 8.0 at depth 100 gives (8.0 + 0.8) x 40 / 100 = 3.52. The 64-bit product is needed, and
  // the clamp comes before narrowing because a tiny depth gives a huge radius.
  const int64_t r = size * kRadiusScale * FIX_UNIT / depth.raw();
  return R(fix(std::clamp<int64_t>(r, kRadiusMin, kRadiusMax)));
}

int particlesys_age_table(Fixpoint age, Fixpoint lifetime) {
  // k falls from 64 at birth to 0 at the end of life. A new particle gets table 16, one halfway 8,
  // and from just past three quarters on the clamp holds it at 3.
  int k = 0;
  if (lifetime > kZero) k = 64 - int(std::min<int64_t>(int64_t{64} * age.raw() / lifetime.raw(), 64));
  k = k < 48 ? k / 4 : (k - 48) / 4 + 12;
  return std::clamp(k, 3, 18);
}

int particlesys_render(pSystemCfg* sys, Camera& camera, const QVec3& reference, int side) {
  if (!sys || sys->live <= 0 || global_particlesys_disable) return -1;
  if (!grd_canvas) return 0;
  const Fixpoint ref_depth = camera.plane_distance(camera.top->transform_point(reference), Camera::PLANE_HITHER);
  int current_x, current_y;
  GetObjOrigin(current_x, current_y);

  // Saved because the loop changes both; they are put back after it, so the loop must not return
  // early.
  const int32_t fill = grd_canvas->gc.fill_type, colour = grd_canvas->gc.fcolor;
  gr_set_fill_type(FILL_BLEND);
  standing_prop_tables();
  int drawn = 0;
  for (int i = 0; i < sys->capacity; i++) {
    const pSystemElem& p = sys->pool[i];
    if (!(p.flags & PSYS_ALIVE)) continue;
    QVec3 at = p.position;
    // Brings the particle into the current repeat's coordinates: one repeat ahead in x adds a full
    // extent, while one ahead in y subtracts it.
    if (p.repeat_x != current_x) at.x += sys->repeat_x * Fixpoint::from_int(p.repeat_x - current_x);
    if (p.repeat_y != current_y) at.y -= sys->repeat_y * Fixpoint::from_int(p.repeat_y - current_y);
    const QVec3 c = camera.top->transform_point(at);
    const Fixpoint depth = camera.plane_distance(c, Camera::PLANE_HITHER);
    // A particle at exactly the reference depth is left out by both sides.
    if ((side < 0 && !(depth < ref_depth)) || (side > 0 && !(depth > ref_depth))) continue;
    if (!camera.test_in_front(c)) continue;
    const SubPixelImageCoOrd s = camera.project(c);
    const Fixpoint radius = particlesys_radius(p.age, p.growth, depth);
    if (s.x.raw() < -kScreenLimit || s.x.raw() > kScreenLimit || s.y.raw() < -kScreenLimit ||
        s.y.raw() > kScreenLimit)
      continue;
    int c_index;
    // The fill colour names the slot a disc blends through. Slot 0 is loaded afresh for each such
    // particle, since ages differ, and the age tables themselves stay untouched.
    if (p.tluc == -1) {
      grd_tluc8_list[0] = grd_tluc8_list[particlesys_age_table(p.age, p.lifetime)];
      c_index = 0;
    } else {
      c_index = p.tluc & 0xFF;
      grd_tluc8_list[c_index] = psys_tluctab[c_index];
    }
    grd_canvas->gc.fcolor = c_index;
    // A disc wholly off the canvas would draw nothing: it is counted all
    // the same.
    if (touches(grd_canvas->gc.clip, s, radius)) grd_canvas_table->fix_disk(s.x.raw(), s.y.raw(), radius.raw());
    drawn++;
  }
  grd_canvas->gc.fcolor = colour;
  gr_set_fill_type(fill);
  return drawn;
}

int particlesys_renderfurther(pSystemCfg* sys, Camera& camera, const QVec3& reference) {
  return particlesys_render(sys, camera, reference, 1);
}

int particlesys_rendernear(pSystemCfg* sys, Camera& camera, const QVec3& reference) {
  return particlesys_render(sys, camera, reference, -1);
}
