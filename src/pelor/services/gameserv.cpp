/*
 * Connects the flight model and the world loader to the game's own clock, palette effects,
 * recorder and data path. Effects calls go through pelor_effects_routes, which is read afresh on
 * every call, so routes may be filled in after the services are installed. A null route yields 0,
 * nullptr or no action, and the sun falls back on the base class.
 */
#include "gameserv.h"

#include "exitmsg.h"
#include "palfx.h"
#include "pelorglob.h"
#include "pelortimer.h"
#include "recorder.h"

// The leading :: reaches the free function of the same name; without it the lookup would find this
// member first. The values are taken as raw fixed-point bits, not as whole numbers.
void PelorPhysics::do_gray_out(long grey, long black) {
  ::do_gray_out(Fixpoint::from_raw(fix(grey)), Fixpoint::from_raw(fix(black)));
}

uint32_t PelorPhysics::clock_ms() { return pelor_tick_count(); }

PelorEffectsRoutes pelor_effects_routes;

int PelorPhysics::particles_init(int n, Fixpoint a, Fixpoint b, const QVec3& v, int tluc) {
  const PelorEffectsRoutes& r = pelor_effects_routes;
  // With no route the answer is 0, the same value the other int routes give when unset.
  return r.particles_init ? r.particles_init(n, a, b, v, tluc) : 0;
}

void PelorPhysics::particles_free(int sys) {
  if (pelor_effects_routes.particles_free) pelor_effects_routes.particles_free(sys);
}

void PelorPhysics::particles_update(int sys, Fixpoint dt) {
  if (pelor_effects_routes.particles_update) pelor_effects_routes.particles_update(sys, dt);
}

int PelorPhysics::particles_tluctab_add(int32_t a, int32_t b, int32_t c) {
  const PelorEffectsRoutes& r = pelor_effects_routes;
  return r.particles_tluctab_add ? r.particles_tluctab_add(a, b, c) : 0;
}

int PelorPhysics::particles_source(int sys, Fixpoint dt, const QVec3& source, const QVec3& spread,
                                   const QVec3& velocity, int repeat_x, int repeat_y, Fixpoint a, Fixpoint b,
                                   Fixpoint c, Fixpoint d, int e) {
  const PelorEffectsRoutes& r = pelor_effects_routes;
  return r.particles_source ? r.particles_source(sys, dt, source, spread, velocity, repeat_x, repeat_y, a, b, c, d, e)
                            : 0;
}

void PelorPhysics::particles_set_repeat(int sys, int repeat_x, int repeat_y) {
  if (pelor_effects_routes.particles_set_repeat) pelor_effects_routes.particles_set_repeat(sys, repeat_x, repeat_y);
}

int PelorPhysics::particles_render(int sys, Camera& camera, const QVec3& reference, int side) {
  const PelorEffectsRoutes& r = pelor_effects_routes;
  return r.particles_render ? r.particles_render(sys, camera, reference, side) : 0;
}

_PelorObj* PelorPhysics::setup_shadow_object(_PelorObj* owner, const void* model) {
  const PelorEffectsRoutes& r = pelor_effects_routes;
  return r.setup_shadow_object ? r.setup_shadow_object(owner, model) : nullptr;
}

QVec3 PelorPhysics::sun_vec() {
  // Unlike the other routes, a missing one is answered by WorldPhysics, since a direction has no
  // neutral zero value.
  return pelor_effects_routes.sun_vec ? pelor_effects_routes.sun_vec() : WorldPhysics::sun_vec();
}

bool PelorPhysics::tow_tape(QVec3& pos, QVec3& vel) { return recorder_seam().tow_tape(pos, vel); }

bool PelorLoop::find_data_file(const char* name, std::string& found) {
  char out[DATAPATH_NAME_MAX];
  // On a miss found keeps its old contents. On a hit the path is copied out of the local buffer,
  // which ends with this call.
  if (!DatapathFind(&pelorDatapath, name, out, sizeof out)) return false;
  found = out;
  return true;
}

void PelorLoop::disk_full() { ExitWithMessage(1, pelor_space_message()); }

PelorPhysics& pelor_physics() {
  // Built on the first call, so the object is ready even when another file's static initialiser
  // asks for it.
  static PelorPhysics services;
  return services;
}

PelorLoop& pelor_loop() {
  static PelorLoop services;
  return services;
}

void install_game_services() {
  // The setters get the addresses of function statics, which last until the program exits, so
  // nobody has to free them.
  set_physics_services(&pelor_physics());
  set_loop_services(&pelor_loop());
}
