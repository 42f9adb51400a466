// The cost of judging: one judging step (the judge's look and think) over
// flights of the path builder at the fixed step of 0.1 s, steps with and
// without a complete window counted apart, and the mean cost a frame at
// 500 frames a second, judging every 0.1 s of simulated time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "cadence.h"
#include "judge.h"
#include "pathbuild.h"

namespace {

using pathbuild::Flight;

void build(int kind, Flight& f) {
  switch (kind) {
    case 0: f.line(30); break;
    case 1: f.line(2).loop(50).line(2).loop(50).line(2).loop(50).line(2); break;
    case 2: f.line(1).roll(1.5, 6 * 2 * M_PI).line(1); break;
    default: f.spin(25); break;
  }
}

const char* const names[] = {"level", "loop", "roll", "spin"};

// One judging step per iteration, the flight's frames over and over with
// a new judge each pass; the window-completing steps timed apart.
void BM_JudgingStep(benchmark::State& state) {
  Flight f;
  build(static_cast<int>(state.range(0)), f);
  const std::vector<JudgeFrame> frames = f.frames(pathbuild::Sampling{});
  double plain_ns = 0, full_ns = 0;
  long plain = 0, full = 0;
  auto judge = std::make_unique<FrameView>();
  auto j = std::make_unique<Judge>(*judge);
  size_t i = 0;
  for (auto _ : state) {
    if (i == frames.size()) {
      state.PauseTiming();
      j = std::make_unique<Judge>(*judge);
      i = 0;
      state.ResumeTiming();
    }
    const JudgeFrame& fr = frames[i++];
    const auto t0 = std::chrono::steady_clock::now();
    judge->frame = fr;
    j->look(fr.position, fr.orientation, fr.time_step);
    j->think();
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    if (j->history.is_full()) {
      full_ns += ns;
      ++full;
    } else {
      plain_ns += ns;
      ++plain;
    }
  }
  state.SetLabel(names[state.range(0)]);
  state.counters["plain_us"] = plain ? plain_ns / plain / 1000 : 0;
  state.counters["window_us"] = full ? full_ns / full / 1000 : 0;
}
BENCHMARK(BM_JudgingStep)->DenseRange(0, 3);

// Whole frames at 500 a second through the cadence: most only remember
// the state; one in fifty judges.
void BM_FrameAt500(benchmark::State& state) {
  Flight f;
  build(static_cast<int>(state.range(0)), f);
  const fix dt = 131;  // 1/500 s
  std::vector<JudgeFrame> frames;
  for (int64_t t = 0; t / 65536.0 <= f.duration(); t += dt) frames.push_back(f.frame_at(t / 65536.0, dt / 65536.0));
  auto j = std::make_unique<Judge>();
  auto c = std::make_unique<JudgeCadence>(*j);
  size_t i = 0;
  for (auto _ : state) {
    if (i == frames.size()) {
      state.PauseTiming();
      c.reset();
      j = std::make_unique<Judge>();
      c = std::make_unique<JudgeCadence>(*j);
      i = 0;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(c->frame(static_cast<int64_t>(i) * dt, frames[i], true));
    ++i;
  }
  state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_FrameAt500)->DenseRange(0, 3);

}  // namespace
