// The game's side of the two seams below it: what the flight model asks of
// the game (physserv.h) and what world loading asks (loopserv.h).
#pragma once

#include <string>

#include "loopserv.h"
#include "physworld.h"

// The terrain of the loaded world (terrain_function_for_physics) and the
// g-force grey-out of the palette effects. Each later part of the game
// fills its own routes; until then a route does what the headless one
// does, without writing anything down.
class PelorPhysics : public WorldPhysics {
 public:
  void do_gray_out(long grey, long black) override;
  uint32_t clock_ms() override;

  // The effects' routes (pelor_effects_routes).
  int particles_init(int n, Fixpoint a, Fixpoint b, const QVec3& v, int tluc) override;
  void particles_free(int sys) override;
  void particles_update(int sys, Fixpoint dt) override;
  int particles_tluctab_add(int32_t a, int32_t b, int32_t c) override;
  int particles_source(int sys, Fixpoint dt, const QVec3& source, const QVec3& spread, const QVec3& velocity,
                       int repeat_x, int repeat_y, Fixpoint a, Fixpoint b, Fixpoint c, Fixpoint d, int e) override;
  void particles_set_repeat(int sys, int repeat_x, int repeat_y) override;
  int particles_render(int sys, Camera& camera, const QVec3& reference, int side) override;
  _PelorObj* setup_shadow_object(_PelorObj* owner, const void* model) override;
  QVec3 sun_vec() override;

  // The recorder's tow plane (recorder.h).
  bool tow_tape(QVec3& pos, QVec3& vel) override;
};

// What the effects (particle systems, ground shadows, the sun) answer the
// flight model. The effects fill it when the game starts them; a route left
// null does what the headless services do.
struct PelorEffectsRoutes {
  int (*particles_init)(int n, Fixpoint a, Fixpoint b, const QVec3& v, int tluc) = nullptr;
  void (*particles_free)(int sys) = nullptr;
  void (*particles_update)(int sys, Fixpoint dt) = nullptr;
  int (*particles_tluctab_add)(int32_t a, int32_t b, int32_t c) = nullptr;
  int (*particles_source)(int sys, Fixpoint dt, const QVec3& source, const QVec3& spread, const QVec3& velocity,
                          int repeat_x, int repeat_y, Fixpoint a, Fixpoint b, Fixpoint c, Fixpoint d,
                          int e) = nullptr;
  void (*particles_set_repeat)(int sys, int repeat_x, int repeat_y) = nullptr;
  int (*particles_render)(int sys, Camera& camera, const QVec3& reference, int side) = nullptr;
  _PelorObj* (*setup_shadow_object)(_PelorObj* owner, const void* model) = nullptr;
  QVec3 (*sun_vec)() = nullptr;
};
extern PelorEffectsRoutes pelor_effects_routes;

// Files along pelorDatapath; a full disk ends the program with the
// language's disk-full message.
class PelorLoop : public LoopServices {
 public:
  bool find_data_file(const char* name, std::string& found) override;
  void disk_full() override;
};

PelorPhysics& pelor_physics();
PelorLoop& pelor_loop();
// Makes both the services in use (MOVRA_init takes the physics one too).
void install_game_services();
