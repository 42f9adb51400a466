// Particle systems: smoke trails, dust at the wheels and the thermals'
// columns, each a fixed pool of translucent discs that drift toward the
// air's velocity, jitter, grow and fade. The world wraps (the map repeats),
// so every particle carries the repeat it lives in.
//
// Positions and velocities are physics units (metres, z up, y the world's
// negated); a repeat's x runs 0 .. repeat x and its y -repeat y .. 0.
#pragma once

#include <cstdint>

#include "fixpp.h"
#include "qvec3.h"

class Camera;

struct pSystemElem {
  Fixpoint age, lifetime, final_size;
  Fixpoint growth;  // final size / lifetime
  QVec3 position, velocity;
  QVec3 air;  // the velocity the particle relaxes toward
  int16_t repeat_x, repeat_y;
  int16_t tluc;  // translucency index; -1 the age-based tables
  uint16_t flags;
};

constexpr uint16_t PSYS_ALIVE = 1;

struct pSystemCfg {
  int default_tluc;  // for particles that name none; -1 the age-based tables
  int capacity;
  int live;
  int moving_source;  // particles are spread along the source's path
  Fixpoint size_scale;
  Fixpoint drag;  // per second
  // The whole map's extent in physics units; 0 with no world (no wrap).
  Fixpoint repeat_x, repeat_y;
  // The moving source's last position and velocity; a z of 0 means none.
  QVec3 prev_position, prev_velocity;
  const QVec3* kept;  // given at creation, read by nothing
  // Simulated time toward the next chance of a jitter, in 1/30 s x 65536.
  int64_t jitter_time;
  pSystemElem* pool;
};

// While set nothing is drawn (the recorder's controls set it).
extern uint8_t global_particlesys_disable;

// With null, a new system of n particles; with a system, its pool is made
// anew only when n differs. Every particle dead, no source; the repeats
// from the loaded world's map.
pSystemCfg* particlesys_init(pSystemCfg* sys, int n, Fixpoint size_scale, Fixpoint drag, const QVec3* kept,
                             int default_tluc, unsigned char moving_source);
// Null does nothing.
void particlesys_free(pSystemCfg* sys);
void particlesys_clear(pSystemCfg* sys);

// Translucency tables blending toward a packed colour with weights a and b
// (16.16): entries are added, then built once the palette is set, and
// freed with the flight. Indices count from 0; at most 256.
int particlesys_tluctab_add(long a, long b, unsigned long colour);
void particlesys_tluctab_setup();
void particlesys_tluc_parm_list_free();
constexpr int PSYS_TLUC_MAX = 256;
extern uint8_t* psys_tluctab[PSYS_TLUC_MAX];

// The moving source's position (null: none) and velocity a + b, from which
// the next emission spreads its particles.
void particlesys_pos_up(pSystemCfg* sys, const QVec3* position, const QVec3* a, const QVec3* b);
// Emits dt x rate particles (the fraction by chance) at the position with
// velocity extra + base, in the given repeat; size before the system's
// scale, the chance of a 4/3 size, the lifetime (more is added by chance)
// and the translucency index (-1: the system's). Answers how many, one
// less when the pool ran out.
int particlesys_source(pSystemCfg* sys, Fixpoint dt, const QVec3* position, const QVec3* extra, const QVec3* base,
                       short repeat_x, short repeat_y, Fixpoint size, Fixpoint rate, Fixpoint large_probability,
                       Fixpoint lifetime, int tluc);
void particlesys_update_all(pSystemCfg* sys, Fixpoint dt);

// Draws the live particles through the camera, positions relative to the
// world's current repeat: side 1 only those farther than the reference
// point, -1 only those nearer, 0 all. Answers how many were drawn, -1 when
// none is alive or drawing is disabled.
int particlesys_render(pSystemCfg* sys, Camera& camera, const QVec3& reference, int side);
int particlesys_renderfurther(pSystemCfg* sys, Camera& camera, const QVec3& reference);
int particlesys_rendernear(pSystemCfg* sys, Camera& camera, const QVec3& reference);

// What the renderer takes from a particle: the disc's radius (the disc
// primitive's units, clamped to 0.5 .. 52.0) at a depth beyond the near
// plane, and the age table (3 .. 18) of a particle drawn through the
// age-based tables.
Fixpoint particlesys_radius(Fixpoint age, Fixpoint growth, Fixpoint depth);
int particlesys_age_table(Fixpoint age, Fixpoint lifetime);
