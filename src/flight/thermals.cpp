/*
 * Chooses thermal places when a flight starts and runs one particle column for each of their
 * copies. thermals_read fills Thermals and, through BuildThermalObjNew, the matching slots of
 * tDatArr, so one index serves both. DoThermals then picks the nearest map copy, advances the
 * columns drawn last time and renders them all. A zero system marks an empty slot, which the later
 * passes skip.
 */
#include "thermals.h"

#include <cstdint>

#include "axiscamera.h"
#include "frames.h"
#include "pelorobjs.h"
#include "physserv.h"
#include "qzrand.h"
#include "transform.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
Fixpoint F(int whole) { return Fixpoint::from_int(whole); }

// The whole map's width and height in physics metres; false with no world.
bool map_extent(Fixpoint& W, Fixpoint& H, int* data_w = nullptr, int* data_h = nullptr) {
  int dw, dh, mw, mh;
  if (!physics_services().land_tiles(dw, dh, mw, mh))
    return false;
  // A tile is 768 m wide; 42 tiles, 32256 m, is the most that 16.16 can hold.
  W = F(mw * 768);
  H = F(mh * 768);
  if (data_w)
    *data_w = dw;
  if (data_h)
    *data_h = dh;
  return true;
}

int64_t whole(Fixpoint v) { return v.val >> 16; }

}  // namespace

// Overwrites the slot's system handle, so an earlier system must already have been freed by
// thermals_punt. The translucency entry must exist before the call.
void BuildThermalObjNew(const Fixpoint* record, int index) {
  thermalData& col = tDatArr[index];
  for (int j = 0; j < 3; ++j)
    col.pos[j] = record[j];
  col.system = physics_services().particles_init(20, F(200), R(0x51e), QVec3(F(0), F(0), F(60)), thermal_tluc_tab);
}

void thermals_read() {
  PhysicsServices& services = physics_services();
  therm_count = 0;
  Fixpoint W, H;
  int dw, dh;
  if (!map_extent(W, H, &dw, &dh))
    return;
  qz_srand(services.clock_ms());
  thermal_tluc_tab = services.particles_tluctab_add(4096, 4096, 0x500a0200);

  // Ten slots match the ten place numbers, 2 to 11.
  CataloguePlace candidates[10];
  int count = 0;
  for (int i = 2; i <= 11; ++i) {
    CataloguePlace p;
    if (services.world_place(i, p) && p.column >= 0 && p.column < dw && p.row >= 0 && p.row < dh)
      candidates[count++] = p;
  }
  int chosen[3], n_chosen = 0;
  for (int i = 0; i < count && i < 2; ++i)
    chosen[n_chosen++] = i;
  // Picks from index 2 to count - 1: with ten candidates, a random number at half its range gives
  // 2 + 4 = 6.
  if (count > 2)
    chosen[n_chosen++] = 2 + qz_rand() * (count - 2) / (QZ_RAND_MAX + 1);

  for (int c = 0; c < n_chosen; ++c) {
    const CataloguePlace& place = candidates[chosen[c]];
    const QVec3 p = world_to_physics(place.position);
    // Mirrors about the middle of the map, where y runs from 0 down to -H. With W = H = 7680,
    // (1000, -2000) also gives (6680, -2000), (1000, -5680) and (6680, -5680).
    const Fixpoint copies[4][2] = {
        {p.x, p.y}, {W - p.x, p.y}, {p.x, -(p.y + H)}, {W - p.x, -(p.y + H)}};
    for (const auto& at : copies) {
      Fixpoint* t = Thermals[therm_count];
      t[0] = at[0];
      t[1] = at[1];
      t[2] = p.z;
      t[3] = place.heading_x;
      t[4] = place.heading_y;
      BuildThermalObjNew(t, therm_count);
      ++therm_count;
    }
  }
}

void DoThermals() {
  PhysicsServices& services = physics_services();
  Fixpoint W, H;
  if (!map_extent(W, H))
    return;
  QVec3 eye;
  Matrix33 orientation;
  services.eye(eye, orientation);
  int origin_x, origin_y;
  GetObjOrigin(origin_x, origin_y);

  for (thermalData& col : tDatArr) {
    if (!col.system)
      continue;
    int64_t best = INT64_MAX;
    for (int j = -1; j <= 1; ++j)
      for (int k = -1; k <= 1; ++k) {
        // Whole metres in 64 bits: a large map's squares pass 2^31.
        const int64_t dx = whole(col.pos[0]) + j * whole(W) - whole(eye.x);
        // k is subtracted because y falls as the map row grows.
        const int64_t dy = whole(col.pos[1]) - k * whole(H) - whole(eye.y);
        const int64_t d2 = dx * dx + dy * dy;
        if (d2 < best) {
          best = d2;
          col.tile_x = j;
          col.tile_y = k;
        }
      }
  }

  ImageCoOrd size;
  Fixpoint aspect;
  services.main_view(size, aspect);
  MinusXAxisCamera camera(size, R(0x18000), aspect, Transform(orientation, eye).inverse());
  for (int i = 0; i < MAX_THERMALS; ++i) {
    thermalData& col = tDatArr[i];
    if (!col.system)
      continue;
    const int repeat_x = origin_x + col.tile_x, repeat_y = origin_y + col.tile_y;
    // Uses the flag from the previous call, then clears it; the render below sets it again if the
    // column was drawn.
    if (col.drawn) {
      services.particles_update(col.system, lsimulation_time_step);
      const QVec3 source(Thermals[i][0], Thermals[i][1], Thermals[i][2]);
      services.particles_source(col.system, lsimulation_time_step, source, QVec3(F(0), F(0), F(105)), tm_vel,
                                repeat_x, repeat_y, F(1), R(0xb333), R(0x2000), R(0x143333), -1);
      col.drawn = 0;
    }
    services.particles_set_repeat(col.system, repeat_x, repeat_y);
    if (services.particles_render(col.system, camera, eye, 0))
      col.drawn = 1;
  }
}

void thermals_punt() {
  for (thermalData& col : tDatArr)
    if (col.system) {
      // Clearing the handle makes a second call harmless.
      physics_services().particles_free(col.system);
      col.system = 0;
    }
}
