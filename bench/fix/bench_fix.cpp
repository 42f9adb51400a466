// Costs of the fixed-point routines that sit in the 3D and world inner loops.
#include "fix.h"

#include <benchmark/benchmark.h>

namespace {

// Cheap pseudo-random inputs, so no table read is predicted from the last.
uint32_t next(uint32_t& s) { return s = s * 1664525u + 1013904223u; }

void BM_sincos(benchmark::State& st) {
  uint32_t s = 1;
  for (auto _ : st) {
    fix a, b;
    fix_sincos(static_cast<fixang>(next(s)), &a, &b);
    // Both outputs are consumed, or the compiler could drop the work behind them.
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_sincos);

// Seed 1 again gives the angles BM_sincos used, so the two times compare directly.
void BM_fastsincos(benchmark::State& st) {
  uint32_t s = 1;
  for (auto _ : st) {
    fix a, b;
    fix_fastsincos(static_cast<fixang>(next(s)), &a, &b);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_fastsincos);

void BM_fix_sqrt(benchmark::State& st) {
  uint32_t s = 1;
  for (auto _ : st)
    benchmark::DoNotOptimize(fix_sqrt(static_cast<fix>(next(s) >> 1)));
}
BENCHMARK(BM_fix_sqrt);

// Only the signed second argument loses its top bit, which keeps it non-negative.
void BM_quad_sqrt(benchmark::State& st) {
  uint32_t s = 1;
  for (auto _ : st)
    benchmark::DoNotOptimize(quad_sqrt(next(s), static_cast<int32_t>(next(s) >> 1)));
}
BENCHMARK(BM_quad_sqrt);

// Casting before the shift keeps the sign, so inputs span -2048.0 to just under 2048.0 in 16.16.
void BM_safe_pyth_dist(benchmark::State& st) {
  uint32_t s = 1;
  for (auto _ : st)
    benchmark::DoNotOptimize(fix_safe_pyth_dist(static_cast<fix>(next(s)) >> 4, static_cast<fix>(next(s)) >> 4));
}
BENCHMARK(BM_safe_pyth_dist);

void BM_atan2(benchmark::State& st) {
  uint32_t s = 1;
  for (auto _ : st)
    benchmark::DoNotOptimize(fix_atan2(static_cast<fix>(next(s)) >> 8, static_cast<fix>(next(s)) >> 8));
}
BENCHMARK(BM_atan2);

// The remainder runs from 0 to just under 21.0; less 11.0, exponents stay below 10.0. e^10, about
// 22026, fits 16.16, while e^11 would not.
void BM_exp(benchmark::State& st) {
  uint32_t s = 1;
  for (auto _ : st)
    benchmark::DoNotOptimize(fix_exp(static_cast<fix>(next(s) % (21u << 16)) - (11 << 16)));
}
BENCHMARK(BM_exp);

// Bases run from 0.5 to just under 1.5 and exponents from 0 to just under 4.0, so results stay
// below about 5.06.
void BM_pow(benchmark::State& st) {
  uint32_t s = 1;
  for (auto _ : st)
    benchmark::DoNotOptimize(fix_pow(static_cast<fix>(next(s) >> 16) + 0x8000, static_cast<fix>(next(s) >> 14)));
}
BENCHMARK(BM_pow);

}  // namespace
