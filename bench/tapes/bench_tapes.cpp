// The recorder's cost a frame at 60 frames a second: the recording step
// (a sample every 0.2 s, a block written every 49 of them) and the
// playback step, onto the player's aircraft (the physics written as well)
// and onto another object, over a flight of loops, rolls and turns.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "aircraftstate.h"
#include "matrix33.h"
#include "pathbuild.h"
#include "pelorobjs.h"
#include "physserv.h"
#include "recording.h"

namespace {

constexpr double kStep = 1.0 / 60;

struct State {
  QVec3 position, velocity;
  Matrix33 orientation;
};

// A scratch folder for the tapes, the flight's states a frame apart, and
// a tape of it.
struct Fixture {
  std::string dir;
  std::vector<State> frames;
  HeadlessPhysics physics;

  Fixture() {
    char tmpl[] = "/tmp/velivar-bench-tapes-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::current_path(dir);
    set_physics_services(&physics);
    pathbuild::Flight f;
    f.line(5).loop(80).line(3).roll(1.5, 2 * M_PI).line(3).level_turn(250, M_PI).line(5);
    for (double t = 0; t < f.duration(); t += kStep) {
      const pathbuild::Pose p = f.at(t);
      frames.push_back({pathbuild::to_fix(p.position), pathbuild::to_fix(p.velocity),
                        Matrix33(pathbuild::to_fix(p.x_axis), pathbuild::to_fix(p.y_axis),
                                 pathbuild::to_fix(p.z_axis))});
    }
    Recording deck(Fixpoint::from_raw(0), 20000, 0, 0);
    deck.set_recording_tape("flight.rec");
    for (size_t i = 0; i < frames.size(); i++) {
      set(i);
      const Fixpoint now = Fixpoint::from_double(double(i) * kStep);
      if (i == 0)
        deck.start_recording();
      else
        deck.snapshot(now);
    }
    deck.stop_recording();
    deck.eject_tapes();
  }
  ~Fixture() {
    set_physics_services(nullptr);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
  }
  void set(size_t i) const {
    aircraft_position = frames[i].position;
    aircraft_velocity = frames[i].velocity;
    aircraft_orientation = frames[i].orientation;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_RecordingStep(benchmark::State& state) {
  Fixture& fx = fixture();
  auto deck = std::make_unique<Recording>(Fixpoint::from_raw(0), 20000, 0, 0);
  deck->set_recording_tape("bench.rec");
  deck->start_recording();
  size_t i = 1;
  long frames = 0;
  for (auto _ : state) {
    if (i == fx.frames.size()) {
      // A new tape for each pass over the flight, so the file stays small.
      state.PauseTiming();
      deck = std::make_unique<Recording>(Fixpoint::from_raw(0), 20000, 0, 0);
      deck->set_recording_tape("bench.rec");
      fx.set(0);
      deck->start_recording();
      i = 1;
      state.ResumeTiming();
    }
    fx.set(i);
    benchmark::DoNotOptimize(deck->snapshot(Fixpoint::from_double(double(i) * kStep)));
    i++;
    frames++;
  }
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_RecordingStep);

// range(0): 1 onto the player's aircraft, 0 onto another object.
void BM_PlaybackStep(benchmark::State& state) {
  fixture();  // the tape
  const bool player = state.range(0) != 0;
  if (!player) InitObjSystem(4, 4);
  _PelorObj* ghost = player ? nullptr : CreateObj(nullptr, nullptr, Fixpoint::from_int(4), nullptr, OBJ_DRAWABLE,
                                                  nullptr, nullptr);
  Recording deck(Fixpoint::from_raw(0), 20000, 0, 0);
  deck.set_playback_tape("flight.rec");
  deck.set_loop_on_stop(true);
  if (player)
    deck.play();
  else
    deck.play(ghost);
  long frames = 0;
  double now = 0;
  for (auto _ : state) {
    now += kStep;
    benchmark::DoNotOptimize(deck.snapshot(Fixpoint::from_double(now)));
    frames++;
  }
  state.SetItemsProcessed(frames);
  if (!player) FreeObjSystem();
}
BENCHMARK(BM_PlaybackStep)->Arg(1)->Arg(0);

}  // namespace
