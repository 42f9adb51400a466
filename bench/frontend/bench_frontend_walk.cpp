// Whole front-end frames: the game itself, headless, one thread, in a child
// process per case (the game starts once a process), walking through the
// sample clubhouse of location 3 the way a tour does: to each station Tab
// visits in turn, there turning to the object and looking at it a while,
// lap after lap. The walk goes through the game's own mouse walk (the
// pointer put off centre before each frame) on a fixed 10 ms clock, so
// every run takes the same path; the way round the furniture is found
// with the clubhouse's own collision before the first frame. Each pass is
// the loop mode's whole pass: its loop handler, the UI and message pumps
// and the page shown. In view mode 0 (framed 200 x 200 view) and 1 (the
// whole 320 x 400 screen), once with the loop handler as it stands and
// once with its steps timed one by one; the aim: 1,000 frames a second in
// view mode 1 on one core. And the time from the program's start to its
// first clubhouse frame shown, on the real clock, with the title's wait
// and with a key ending it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio.h"
#include "fbobuild.h"
#include "fbohooks.h"
#include "fbomain.h"
#include "fbomove.h"
#include "fboobj.h"
#include "fbopipe.h"
#include "mouse.h"
#include "onscreen.h"
#include "pelorhooks.h"
#include "physics.h"
#include "wsshell.h"

namespace {

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool same_spot(const g3s_vector& a, const g3s_vector& b) { return a.x == b.x && a.y == b.y; }

// Whether a walk from a to b in small steps goes through untouched by the
// walls and the solid objects.
bool clear_way(const g3s_vector& a, const g3s_vector& b) {
  constexpr fix kStep = FIX_UNIT / 32;
  const fix dx = b.x - a.x, dy = b.y - a.y;
  const int steps = int(std::max(std::abs(dx), std::abs(dy)) / kStep) + 1;
  g3s_vector at = a;
  for (int k = 1; k <= steps; k++) {
    const g3s_vector want = {a.x + fix(int64_t(dx) * k / steps), a.y + fix(int64_t(dy) * k / steps), a.z};
    g3s_vector got = want;
    physics_correct(&got, &at, &fbo_building);
    if (!same_spot(got, want)) return false;
    at = got;
  }
  return true;
}

// The points a walk from a to b turns at (b last): the shortest way over a
// grid of spots an eighth of a cube apart over the building's cubes, then
// straightened where the way is clear. Straight to b when no way is found.
std::vector<g3s_vector> way(const g3s_vector& a, const g3s_vector& b) {
  int x0 = PIPE_GRID, y0 = PIPE_GRID, x1 = 0, y1 = 0;
  for (int i = 0; i < fbo_building.cube_count; i++) {
    const FboCube& c = fbo_building.cubes[i];
    x0 = std::min(x0, int(c.origin[0]));
    y0 = std::min(y0, int(c.origin[1]));
    x1 = std::max(x1, int(c.origin[0]) + 1);
    y1 = std::max(y1, int(c.origin[1]) + 1);
  }
  if (x1 <= x0 || y1 <= y0) return {b};
  const int w = (x1 - x0) * 8 + 1, kSpots = w * ((y1 - y0) * 8 + 1);
  auto spot = [&](int i) {
    return g3s_vector{fix_from_int(x0) + fix(i % w) * (FIX_UNIT / 8), fix_from_int(y0) + fix(i / w) * (FIX_UNIT / 8),
                      a.z};
  };
  auto apart = [](const g3s_vector& p, const g3s_vector& q) { return double(fix_safe_pyth_dist(q.x - p.x, q.y - p.y)); };
  std::vector<double> cost(kSpots, -1);
  std::vector<int> from(kSpots, -1);
  std::vector<bool> done(kSpots, false);
  // The search starts and ends at spots near a and b.
  constexpr double kNear = FIX_UNIT * 3.0 / 8;
  for (int i = 0; i < kSpots; i++)
    if (apart(a, spot(i)) <= kNear && clear_way(a, spot(i))) cost[i] = apart(a, spot(i));
  int end = -1;
  for (;;) {
    int i = -1;
    for (int j = 0; j < kSpots; j++)
      if (!done[j] && cost[j] >= 0 && (i < 0 || cost[j] < cost[i])) i = j;
    if (i < 0) break;
    done[i] = true;
    if (apart(spot(i), b) <= kNear && clear_way(spot(i), b)) {
      end = i;
      break;
    }
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++) {
        const int x = i % w + dx, y = i / w + dy;
        if ((!dx && !dy) || x < 0 || y < 0 || x >= w || y * w + x >= kSpots) continue;
        const int j = y * w + x;
        const double c = cost[i] + apart(spot(i), spot(j));
        if (done[j] || (cost[j] >= 0 && cost[j] <= c) || !clear_way(spot(i), spot(j))) continue;
        cost[j] = c;
        from[j] = i;
      }
  }
  std::vector<g3s_vector> chain = {b};
  for (int i = end; i >= 0; i = from[i]) chain.push_back(spot(i));
  chain.push_back(a);
  std::reverse(chain.begin(), chain.end());
  if (end < 0) chain = {a, b};
  // From each point on, the farthest one still in plain walk.
  std::vector<g3s_vector> turns;
  for (size_t k = 0; k + 1 < chain.size();) {
    size_t next = chain.size() - 1;
    while (next > k + 1 && !clear_way(chain[k], chain[next])) next--;
    turns.push_back(chain[next]);
    k = next;
  }
  return turns;
}

// A leg: walk to a point, then (when face >= 0) turn to that object and
// look at it.
struct Leg {
  g3s_vector to;
  int face;
};

struct Walker {
  // The way from the start to the first station, then a lap from there
  // round every station back to the first, walked again and again.
  std::vector<Leg> legs;
  size_t lap_begins = 0;
  size_t leg = 0;
  enum { WALK, TURN, LOOK } phase = WALK;
  int still = 0, looked = 0;
  // Where the viewer stood when the last step was asked for; none asked.
  g3s_vector last{};
  bool stepped = false;
  // Stations reached, and the ones looked at (gazed) there.
  int reached = 0, seen = 0, laps = 0;
};
Walker walker;

constexpr fix kStride = FIX_UNIT / 50;  // a frame's step: 2 cubes a second on the 10 ms clock
constexpr int kLookFrames = 40;
constexpr int kMostTurnPixels = 40;
constexpr fixang kAligned = 0x0600, kFacing = 0x0100;

// The stations as Tab reaches them, and the ways between them round and
// round, from where the viewer starts.
void plan_walk() {
  const g3s_vector start = viewer_position;
  const g3s_angles facing = viewer_orientation;
  std::vector<g3s_vector> stands;
  std::vector<int> looks;  // the object looked at from each
  for (int k = 0; k < FBO_WARP_STATIONS; k++) {
    const int o = warp_list[k];
    if (o >= num_fbo_objects) continue;
    fbo_warp_to_object(o);
    stands.push_back(viewer_position);
    looks.push_back(o >= 4 && o <= 8 ? FBO_MIDDLE_STATION : o);
  }
  viewer_position = start;
  viewer_orientation = facing;
  walker = Walker{};
  if (stands.empty()) return;
  for (const g3s_vector& p : way(start, stands[0])) walker.legs.push_back({p, -1});
  walker.legs.back().face = looks[0];
  walker.lap_begins = walker.legs.size();
  for (size_t k = 1; k <= stands.size(); k++) {
    const size_t to = k % stands.size();
    for (const g3s_vector& p : way(stands[k - 1], stands[to])) walker.legs.push_back({p, -1});
    walker.legs.back().face = looks[to];
  }
}

fixang heading_to(const g3s_vector& from, const g3s_vector& to) {
  return fixang(fix_atan2(to.y - from.y, to.x - from.x) + 0xC000);
}
int turn_left(fixang want) { return int(int16_t(uint16_t(want - viewer_orientation.rot_z))); }

// The pointer's offset that turns through a (16-bit) angle: dx / -750
// radians.
int pixels_for(int angle) {
  const int px = int(-double(angle) * 750.0 * 6.28319 / 65536.0);
  return std::clamp(px, -kMostTurnPixels, kMostTurnPixels);
}

void next_leg() {
  walker.phase = Walker::WALK;
  walker.still = walker.looked = 0;
  walker.stepped = false;
  if (++walker.leg >= walker.legs.size()) {
    walker.leg = walker.lap_begins;
    walker.laps++;
  }
}

// This frame's pointer offset for the walk, from where the viewer stands.
void steer(int* dx, int* dy) {
  *dx = *dy = 0;
  if (walker.legs.empty()) return;
  const Leg& leg = walker.legs[walker.leg];
  const g3s_vector& p = viewer_position;
  switch (walker.phase) {
    case Walker::WALK: {
      const fix left = fix_safe_pyth_dist(leg.to.x - p.x, leg.to.y - p.y);
      // There, or stopped against something: as near as it goes.
      if (walker.stepped) walker.still = same_spot(p, walker.last) ? walker.still + 1 : 0;
      walker.last = p;
      if (left <= FIX_UNIT / 128 || walker.still > 10) {
        if (leg.face >= 0)
          walker.phase = Walker::TURN;
        else
          next_leg();
        return;
      }
      const int off = turn_left(heading_to(p, leg.to));
      *dx = pixels_for(off);
      if (std::abs(off) < kAligned) *dy = -int(int64_t(std::min(left, kStride)) * 750 / FIX_UNIT);
      if (*dy == 0 && std::abs(off) < kAligned) *dy = -1;
      walker.stepped = *dy != 0;
      return;
    }
    case Walker::TURN: {
      const int off = turn_left(heading_to(p, objects[leg.face].position));
      if (std::abs(off) <= kFacing) {
        walker.phase = Walker::LOOK;
        walker.reached++;
        return;
      }
      *dx = pixels_for(off);
      if (*dx == 0) *dx = off > 0 ? -1 : 1;
      return;
    }
    case Walker::LOOK:
      if (++walker.looked >= kLookFrames) {
        if (fbo_loopmode_record.gazed == leg.face) walker.seen++;
        next_leg();
      }
      return;
  }
}

// What a child hands back.
struct Figures {
  enum { UPKEEP, WALK, GAZE, RENDER, HELP, FLIP, PARTS };
  int64_t startup_ns = 0;  // the program's start to its first clubhouse frame shown
  int frames = 0;
  int64_t pass_ns = 0;        // the whole passes timed
  int64_t loop_ns = 0;        // of which the loop handler
  int64_t part_ns[PARTS] = {};  // of which each step (split runs)
  int viewmode = -1;
  int reached = 0, seen = 0, laps = 0;
};

enum Case { STARTUP, WHOLE, SPLIT };
struct Run {
  Case kind = WHOLE;
  int viewmode = 0;
  int warmup = 100, frames = 3000;
  int64_t started = 0;
  int out = -1;
  int calls = 0;
  int64_t pass_began = 0;
  int64_t planning_ns = 0;  // the walk's planning, in the first pass
  Figures f;
};
Run run;

void hand_back() {
  (void)!write(run.out, &run.f, sizeof run.f);
  close(run.out);
  _exit(0);
}

// The loop handler's steps in its order, each timed.
void split_loop(FboLoopmode& m) {
  int64_t t = now_ns();
  auto lap = [&](int part) {
    const int64_t n = now_ns();
    run.f.part_ns[part] += n - t;
    t = n;
  };
  fbo_wall_res_change_maybe(m.building);
  audio_fbo_call_me_often();
  uint8_t left = 0, right = 0;
  MouseCheckButton(MOUSE_LBUTTON, &left);
  MouseCheckButton(MOUSE_RBUTTON, &right);
  if (all_buttons & 1) left = 1;
  if (all_buttons & 2) right = 1;
  m.left_button = left;
  lap(Figures::UPKEEP);
  wolfenbutt(right || fbo_sidestep_onoff, m.building);
  lap(Figures::WALK);
  m.gazed = fbo_gaze();
  update_selection(m.gazed);
  lap(Figures::GAZE);
  game_machine_sounds();
  fbo_hooks.phite_tick();
  if (fbo_hooks.flugenkampf()) fbo_hooks.flugenkampf_next();
  lap(Figures::UPKEEP);
  pipe_render();
  check_onscreen_text(off_screen_view_canvas);
  lap(Figures::RENDER);
  fbohelp_do(m.gazed);
  lap(Figures::HELP);
  page_flip();
  set_pal_once();
  lap(Figures::FLIP);
}

int16_t timed_loop(_loopmode* mode) {
  const int64_t began = now_ns();
  const int call = ++run.calls;
  if (call == 2) {
    run.f.startup_ns = began - run.started - run.planning_ns;
    if (run.kind == STARTUP) hand_back();
  }
  if (call == 1 && run.kind != STARTUP) {
    plan_walk();
    run.planning_ns = now_ns() - began;
  }
  const int timed = call - 1 - run.warmup;  // passes since the first timed one began
  if (timed == 0) std::fill(std::begin(run.f.part_ns), std::end(run.f.part_ns), 0);
  if (timed > 0) {
    run.f.frames++;
    run.f.pass_ns += began - run.pass_began;
    if (run.f.frames == run.frames) {
      run.f.viewmode = fbo_viewmode;
      run.f.reached = walker.reached;
      run.f.seen = walker.seen;
      run.f.laps = walker.laps;
      hand_back();
    }
  }
  run.pass_began = began;

  int dx, dy;
  steer(&dx, &dy);
  MousePutXY(int16_t(vmouse_xcenter + dx), int16_t(vmouse_ycenter + dy));
  if (run.kind == SPLIT)
    split_loop(fbo_loopmode_record);
  else
    fbo_loopmode_loop(mode);
  if (timed >= 0) run.f.loop_ns += now_ns() - began;
  // F1 as the UI pump would take it after this pass.
  if (call == 1 && run.kind != STARTUP && fbo_viewmode != run.viewmode) center_border_func(0, 0, nullptr);
  return 0;
}

void no_action() {}
bool no_tour() { return false; }
Ref no_string() { return 0; }
bool key_taken(uint16_t, uint32_t, void*) { return true; }

// A fresh game folder of the child's own, the program started in it
// headless; the figures come back through a pipe. False when the child
// gave none.
bool run_child(Case kind, int viewmode, bool real_clock, bool key, Figures& out) {
  char dir[] = "/tmp/bench_frontend_walk_XXXXXX";
  if (!mkdtemp(dir)) return false;
  std::error_code ec;
  int fds[2];
  if (pipe(fds) != 0) {
    std::filesystem::remove_all(dir, ec);
    return false;
  }
  const int64_t started = now_ns();
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    std::filesystem::remove_all(dir, ec);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    alarm(300);  // a hung game ends here, not the benchmark
    if (chdir(dir) != 0) _exit(2);
    const int log = open("game.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    FILE* f = fopen("input.txt", "w");
    if (!f) _exit(2);
    // Space ends the title's wait (the walk's runs leave it to the clock);
    // a script's last event, never due, keeps the window open.
    if (key) fprintf(f, "5 press 0x39\n");
    fprintf(f, "2000000000 capture never\n");
    fclose(f);
    setenv("VELIVAR_VIDEO", "headless", 1);
    setenv("VELIVAR_INPUT", "input.txt", 1);
    if (real_clock)
      unsetenv("VELIVAR_FRAME_MS");
    else
      setenv("VELIVAR_FRAME_MS", "10", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    run.kind = kind;
    run.viewmode = viewmode;
    run.started = started;
    run.out = fds[1];
    fbo_loopmode_record.loop = timed_loop;
    install_game_hooks();
    if (kind != STARTUP) {
      // The first run's tour would walk instead of us.
      fbo_hooks.flugenkampf = no_tour;
      fbo_hooks.kampf_recording = no_tour;
      fbo_hooks.kampf_waiting = no_tour;
      fbo_hooks.flugenstring = no_string;
      fbo_hooks.flugenkampf_start = no_action;
      fbo_hooks.flugenkampf_stop = no_action;
      fbo_hooks.flugenkampf_next = no_action;
      fbo_hooks.flugenkampf_hkey = key_taken;
    }
    static int instance;
    const std::string tail = std::string("where=3 pile_path=") + VELIVAR_GENPILE + " lang_path=" + VELIVAR_ENGPILE;
    ShellWinMain(&instance, nullptr, tail.c_str(), 1);
    _exit(3);
  }
  close(fds[1]);
  const ssize_t n = read(fds[0], &out, sizeof out);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const bool ok = n == ssize_t(sizeof out);
  if (!ok) {
    std::ifstream log(std::string(dir) + "/game.log");
    std::string line;
    while (std::getline(log, line)) fprintf(stderr, "  game: %s\n", line.c_str());
  }
  std::filesystem::remove_all(dir, ec);
  return ok;
}

void BM_FrontEndWalk(benchmark::State& state) {
  const int mode = int(state.range(0));
  const Case kind = state.range(1) ? SPLIT : WHOLE;
  Figures f;
  for (auto _ : state) {
    if (!run_child(kind, mode, false, false, f) || f.frames <= 0) {
      state.SkipWithError("the clubhouse did not run");
      return;
    }
    state.SetIterationTime(double(f.pass_ns) / 1e9 / double(f.frames));
  }
  if (f.viewmode != mode) state.SkipWithError("the view mode did not change");
  const double pass = double(f.pass_ns);
  state.counters["fps"] = double(f.frames) * 1e9 / pass;
  state.counters["%loop"] = 100.0 * double(f.loop_ns) / pass;
  if (kind == SPLIT) {
    static const char* const names[Figures::PARTS] = {"upkeep", "walk", "gaze", "render", "help", "flip"};
    int64_t parts = 0;
    for (int p = 0; p < Figures::PARTS; p++) {
      state.counters[std::string("%") + names[p]] = 100.0 * double(f.part_ns[p]) / pass;
      parts += f.part_ns[p];
    }
    // The rest: the shell's frame, the page shown and the pumps.
    state.counters["%present"] = 100.0 * double(f.pass_ns - parts) / pass;
  }
  // The start on the fixed clock, the title's wait passing in frames.
  state.counters["start_ms"] = double(f.startup_ns) / 1e6;
  state.counters["stations"] = f.reached;
  state.counters["looked_at"] = f.seen;
  state.counters["laps"] = f.laps;
}

void BM_FirstClubhouseFrame(benchmark::State& state) {
  const bool key = state.range(0) != 0;
  Figures f;
  for (auto _ : state) {
    if (!run_child(STARTUP, 0, true, key, f) || f.startup_ns <= 0) {
      state.SkipWithError("the clubhouse did not start");
      return;
    }
    state.SetIterationTime(double(f.startup_ns) / 1e9);
  }
}

}  // namespace

// Arguments: view mode; 1 to time the loop handler's steps one by one.
BENCHMARK(BM_FrontEndWalk)
    ->ArgNames({"mode", "split"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The real clock, from a fresh game folder (title and all); argument: a key
// ends the title's wait of 3 s.
BENCHMARK(BM_FirstClubhouseFrame)
    ->ArgNames({"key"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
