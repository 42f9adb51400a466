// Whole frames of a free flight over location 3 (the game's own sortie,
// headless, one thread, with its sound through the headless mixer): the
// flight starts in the air with smoke on, rolls and pulls for a while and
// flies on, 2,000 frames on a fixed 10 ms clock, at 640 x 480 and
// 1024 x 768, in the default half-screen cockpit (its dials, the sun and
// flare, smoke and dust, the shadow) and in the full-screen outside view
// (F1). Each case runs in a child process (the game starts once a
// process); the child times its frames by step and hands the figures back
// through a pipe. The aims at 640 x 480: 1,000 frames a second in the
// half-screen cockpit, 500 in the outside view.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "flightloop.h"
#include "graphics.h"
#include "pelor.h"
#include "pelorglob.h"
#include "pelorhooks.h"
#include "wsshell.h"

namespace {

constexpr int kFrames = 2000;
int pipe_out = -1;
int bench_mode = 20, bench_index = 2;
FrameProfile profile;

void timed_sortie(int where, int small, int plane, fbocode& code) {
  terrain_graphics_mode = bench_mode;
  cur_vid_mode = bench_index;
  frame_profile = &profile;
  mainloop(where, small, plane, code);
  frame_profile = nullptr;
  if (pipe_out >= 0) {
    (void)!write(pipe_out, &profile, sizeof profile);
    close(pipe_out);
    pipe_out = -1;
  }
}

bool run_child(int mode, int index, bool outside, FrameProfile& out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    const std::string dir = std::filesystem::temp_directory_path() / ("bench_flight_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    if (chdir(dir.c_str()) != 0) _exit(2);
    FILE* f = fopen("input.txt", "w");
    if (!f) _exit(2);
    // Smoke on ('~'), the outside view when asked, a roll and a pull, then
    // straight on; Q at the end.
    fprintf(f, "5 key 0x2A down\n6 press 0x29\n7 key 0x2A up\n");
    if (outside) fprintf(f, "10 press 0x3B\n");
    fprintf(f, "100 key 0x4B down\n180 key 0x4B up\n300 key 0x50 down\n420 key 0x50 up\n%d press 0x10\n", kFrames);
    fclose(f);
    setenv("VELIVAR_VIDEO", "headless", 1);
    setenv("VELIVAR_INPUT", "input.txt", 1);
    setenv("VELIVAR_FRAME_MS", "10", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    bench_mode = mode;
    bench_index = index;
    pipe_out = fds[1];
    pelor_sortie = timed_sortie;
    install_game_hooks();
    static int instance;
    const std::string tail = std::string("+superfly where=3 pile_path=") + VELIVAR_GENPILE + " lang_path=" +
                             VELIVAR_ENGPILE;
    ShellWinMain(&instance, nullptr, tail.c_str(), 1);
    _exit(0);
  }
  close(fds[1]);
  const ssize_t n = read(fds[0], &out, sizeof out);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return n == ssize_t(sizeof out) && out.frames > 0;
}

void BM_FlightFrames(benchmark::State& state) {
  FrameProfile p;
  for (auto _ : state) {
    if (!run_child(int(state.range(0)), int(state.range(1)), state.range(2) != 0, p)) {
      state.SkipWithError("the flight did not run");
      return;
    }
    int64_t total = 0;
    for (int64_t ns : p.ns) total += ns;
    state.SetIterationTime(double(total) / 1e9 / double(p.frames));
    static const char* const names[FrameProfile::STEPS] = {"motion", "objects", "camera", "render",
                                                           "overlays", "judge", "present", "pump"};
    for (int s = 0; s < FrameProfile::STEPS; s++)
      state.counters[std::string("%") + names[s]] = 100.0 * double(p.ns[s]) / double(total);
    state.counters["fps"] = double(p.frames) * 1e9 / double(total);
  }
}

}  // namespace

// Arguments: 2D mode, video-mode index, outside view.
BENCHMARK(BM_FlightFrames)
    ->Args({20, 2, 0})
    ->Args({20, 2, 1})
    ->Args({22, 3, 0})
    ->Args({22, 3, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
