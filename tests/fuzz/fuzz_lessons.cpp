// Reads damaged lesson tables: "lessres.res" either the input itself or the
// sample pile's with the input's (2-byte position, value) pairs written
// over it, the pile's string file beside it. The flight's instructor reads
// the tables; when it takes them, every lesson is set in turn and flown
// over a flight of lines, a loop, rolls, a turn and a spin for a few
// hundred judging steps: first as a flight judges it (the judge looks and
// thinks at the cadence, the instructor comments and its rows are drawn),
// then its script taught and demonstrated step by step. A refused file
// ends through the fatal route (caught here); nothing may fault or hang,
// and a script that goes on stays inside its tables.
// links: instructor pathbuild logbook
// pile: textpile
// seeds: genpile/lessres.res
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "2d.h"
#include "flightlesson.h"
#include "fuzzfile.h"
#include "instructor.h"
#include "instrsvc.h"
#include "judgeview.h"
#include "pathbuild.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "pilotlog.h"
#include "prefs.h"
#include "res.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Judging steps of each lesson: as a flight judges it, then taught and
// demonstrated.
constexpr int kFlown = 150, kTaught = 150, kShown = 75;
const Fixpoint kStep = Fixpoint::from_raw(6554);
constexpr int kW = 160, kH = 100;

Bytes base;
std::vector<JudgeFrame> frames;
uint8_t pixels[kW * kH];
grs_canvas canvas;

// The preferences, in memory.
struct Prefs : PrefStore {
  PreferencesLogEntry e{};
  bool read(PreferencesLogEntry& out) override {
    out = e;
    return true;
  }
  void write(const PreferencesLogEntry& in) override { e = in; }
} prefs;

// The flight's services, doing nothing: no tape plays, speech always
// starts and is over at once, the notepad is not up.
void nothing() {}
void nothing_ref(Ref) {}
void nothing_text(const char*) {}
void nothing_int(int) {}
bool no() { return false; }
bool yes() { return true; }
int zero() { return 0; }
bool speak(uint16_t) { return true; }

void fill_services() {
  InstructorServices& s = instructor_services;
  s.notepad_create = nothing;
  s.notepad_write = nothing_ref;
  s.notepad_text = nothing_text;
  s.trail_restart = nothing;
  s.end_flight = nothing;
  s.tape_playing = no;
  s.stop_playback = nothing;
  s.reference_height = zero;
  s.speech_play = speak;
  s.speech_stop = nothing;
  s.speech_talking = no;
  s.notepad_up = no;
  s.notepad_width = zero;
  s.arrow_enable = nothing_int;
  s.arrow_disable = nothing;
  s.flight_going = yes;
  s.demo_load = nothing_int;
  s.demo_incremental_off = nothing;
  s.demo_play = nothing;
}

bool start() {
  base = read_whole(VELIVAR_GENPILE "/lessres.res");
  char dir[] = "/tmp/fuzzlessXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  ResStartup();
  ResSetMemoryCap(64u << 20);
  ResAddSearchPath(VELIVAR_ENGPILE);
  init_strings();
  if (string_res_file < 0) abort();
  fill_services();
  pref_set_defaults(&prefs.e);
  set_pref_store(&prefs);
  use_prefs(&prefs.e);
  PilotLog::sim_clock = [] { return GameTime(0); };
  // The comment rows' font, from the pile.
  if (ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ) < 0) abort();
  if (!grd_function_table_list[BMT_FLAT8]) grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  gr_init_canvas(&canvas, pixels, BMT_FLAT8, kW, kH);
  gr_set_canvas(&canvas);
  init_message();
  text_init();
  pathbuild::Flight f;
  f.line(3).loop(120).line(2).roll(2.0, 6.3).line(2).level_turn(300, 3.1).line(1).arc(100, 1.57).line(3);
  f.arc(100, 1.57, {.push = true}).line(2).spin(6).line(2);
  pathbuild::Sampling s;
  frames = f.frames(s);
  return !frames.empty();
}

// A lesson as a flight judges it: each frame 0.1 s on, the judge's
// cadence judges, the instructor comments and its rows are drawn.
void fly(FlightLesson& f, int64_t& now, int steps) {
  for (int k = 0; k < steps; k++) {
    now += kStep.raw();
    f.judge_frame(now, frames[size_t(k) % frames.size()], nullptr);
    if (k % 10 == 0) f.instructor.blah_blah(&canvas, 3, 0, 23);
  }
}

// The script's steps alone, from time t on.
void judge(Instructor& in, FrameView& view, Fixpoint& t, int steps, bool demonstration) {
  for (int k = 0; k < steps; k++) {
    t += kStep;
    in.update_time(t);
    view.frame = frames[size_t(k) % frames.size()];
    in.look(view.frame.position, view.frame.orientation, kStep);
    in.think();
    const int on = demonstration ? in.lesson->demo() : in.lesson->teach();
    // While the script goes on its step lies inside the tables.
    if (on != 0 && (on != 1 || in.lesson->step < 0 || in.lesson->step >= LESSON_STEPS)) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  (void)started;
  if (size < 1) return 0;
  put("lessres.res", input_file(data, size, base, 2));
  std::unique_ptr<FlightLesson> flight;
  guarded([&] { flight = std::make_unique<FlightLesson>(); });
  if (flight) {
    guarded([&] {
      int64_t now = 0;
      for (int l = 0; l < LESSONS; l++) {
        flight->set_lesson(l);
        fly(*flight, now, kFlown);
      }
    });
    flight.reset();
  }
  FrameView view;
  view.frame = frames[0];
  std::unique_ptr<Instructor> in;
  guarded([&] { in = std::make_unique<Instructor>(Fixpoint::from_raw(0), view); });
  if (in) {
    guarded([&] {
      Fixpoint t = Fixpoint::from_raw(0);
      for (int l = 0; l < LESSONS; l++) {
        in->set_lesson(l);
        in->lesson_title();
        judge(*in, view, t, kTaught, false);
        in->set_lesson(l);
        in->set_part(13, t);
        judge(*in, view, t, kShown, true);
      }
    });
  }
  in.reset();
  SetExitHook(nullptr);
  SetExitMessage(nullptr);
  return 0;
}
