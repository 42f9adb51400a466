// Costs of the flight model per aircraft type: one frame step of live
// flight (a 1/20 s frame: a full sub-step and a remainder step, with the
// controls, crash tests and physiology) and one sub-step of the integrator
// (two evaluations of the whole force model).
#include <benchmark/benchmark.h>

#include <cstring>

#include "flightstep.h"
#include "flightvars.h"
#include "flugbau.h"
#include "movra.h"
#include "physics.h"
#include "physserv.h"
#include "resets.h"

namespace {

HeadlessPhysics services;
Fixpoint flying[MOVRA_COORDS][3];

// Type t in level flight at 50 m/s, 800 m, full throttle, after a second of
// flight; the state kept so each iteration starts from it.
void start(int type) {
  MOVRA_reset_globals();
  MOVRA_init(&services);
  FlugZeugBau(type);
  Fixpoint s[6][2] = {{Fixpoint::from_int(0), Fixpoint::from_int(-50)},
                      {Fixpoint::from_int(0), Fixpoint::from_int(0)},
                      {Fixpoint::from_int(800), Fixpoint::from_int(0)},
                      {Fixpoint::from_double(0.1), Fixpoint::from_int(0)},
                      {Fixpoint::from_int(0), Fixpoint::from_int(0)},
                      {Fixpoint::from_int(0), Fixpoint::from_int(0)}};
  MOVRA_reset_airplane_state(s);
  reset_airplane_internals();
  for (int f = 0; f < 20; ++f)
    MOVRA_update(Fixpoint::from_raw(3276));
  std::memcpy(flying, S[0], sizeof flying);
}

// Puts body 0 back where it was, so that the flight never ends in the
// ground or a crash however many iterations run; a copy of 144 bytes.
void restore() {
  std::memcpy(S[0], flying, sizeof flying);
  services.calls.clear();
}

void BM_frame_step(benchmark::State& st) {
  start(static_cast<int>(st.range(0)));
  joy_elevator = 10;
  joy_aileron = 5;
  motion[3] = -128;
  for (auto _ : st) {
    restore();
    MOVRA_update(Fixpoint::from_raw(3276));
    benchmark::DoNotOptimize(S[0][0][0]);
  }
  st.SetLabel(MOVRA_global_do_crash || crd_incrash ? "crashed" : "flying");
}
BENCHMARK(BM_frame_step)->DenseRange(0, MOVRA_NUM_TYPES - 1);

void BM_sub_step(benchmark::State& st) {
  start(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    restore();
    soliton_lite(Fixpoint::from_raw(1966));
    benchmark::DoNotOptimize(S[0][0][0]);
  }
  st.SetLabel(MOVRA_global_do_crash || crd_incrash ? "crashed" : "flying");
}
BENCHMARK(BM_sub_step)->DenseRange(0, MOVRA_NUM_TYPES - 1);

}  // namespace
