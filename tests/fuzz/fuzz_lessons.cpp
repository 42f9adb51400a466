// Reads damaged lesson tables: "lessres.res" either the input itself or the
// sample pile's with the input's (2-byte position, value) pairs written
// over it, the pile's string file beside it. The flight's instructor reads
// the tables; when it takes them, every lesson is set in turn and its
// script runs for a few hundred judging steps over a flight of lines, a
// loop, rolls, a turn and a spin: first taught, then demonstrated. A
// refused file ends through the fatal route (caught here); nothing may
// fault or hang, and a script that goes on stays inside its tables.
// links: instructor pathbuild
// pile: textpile
// seeds: genpile/lessres.res
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "fuzzfile.h"
#include "instructor.h"
#include "instrsvc.h"
#include "judgeview.h"
#include "pathbuild.h"
#include "pelorstr.h"
#include "res.h"

namespace {

typedef std::vector<uint8_t> Bytes;

constexpr int kTaught = 200, kShown = 100;  // judging steps of each lesson
const Fixpoint kStep = Fixpoint::from_raw(6554);

Bytes base;
std::vector<JudgeFrame> frames;

Bytes read_whole(const char* name) {
  std::ifstream in(name, std::ios::binary);
  Bytes b((std::istreambuf_iterator<char>(in)), {});
  if (b.empty()) abort();
  return b;
}

void put(const char* name, const Bytes& b) {
  FILE* f = fopen(name, "wb");
  if (!f || fwrite(b.data(), 1, b.size(), f) != b.size() || fclose(f) != 0) abort();
}

// The flight's services, doing nothing: no tape plays, speech always
// starts and is over at once.
void nothing() {}
void nothing_ref(Ref) {}
bool no() { return false; }
int height() { return 0; }
bool speak(uint16_t) { return true; }

bool start() {
  base = read_whole(VELIVAR_GENPILE "/lessres.res");
  char dir[] = "/tmp/fuzzlessXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  ResStartup();
  ResSetMemoryCap(64u << 20);
  ResAddSearchPath(VELIVAR_ENGPILE);
  init_strings();
  if (string_res_file < 0) abort();
  instructor_services = {nothing, nothing_ref, nothing, nothing, no, nothing, height, speak, nothing, no};
  pathbuild::Flight f;
  f.line(3).loop(120).line(2).roll(2.0, 6.3).line(2).level_turn(300, 3.1).line(1).arc(100, 1.57).line(3);
  f.arc(100, 1.57, {.push = true}).line(2).spin(6).line(2);
  pathbuild::Sampling s;
  frames = f.frames(s);
  return !frames.empty();
}

// The judging steps of one lesson, from time t on.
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
