// The instructor's cost a judging step over the sample pile's lessons,
// flown as their clean figures by the path builder: the judge's look and
// think, then the instructor's comment with the lesson's step routine
// (aim: under 40 us, 2% of a frame at 500 frames a second). Apart from it,
// the comment rows and the title drawn at 640 x 480, as every frame draws
// them (aim: under 20 us).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "2d.h"
#include "instructor.h"
#include "judgeview.h"
#include "lessonpath.h"
#include "pelorglob.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "prefs.h"
#include "res.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr double kStep = 0.1;

// The game's resource files and strings, opened once.
bool pile_open() {
  static const bool ok = [] {
    ResStartup();
    ResAddSearchPath(VELIVAR_GENPILE);
    ResAddSearchPath(VELIVAR_ENGPILE);
    init_strings();
    if (string_res_file < 0) return false;
    if (ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ) < 0) return false;
    if (ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ) < 0) return false;
    gri_init();
    init_message();
    text_init();
    cur_vid_mode = 2;  // 640 x 480
    return true;
  }();
  return ok;
}

// A lesson's flight, its frames at the judging step, and an instructor
// starting an attempt over it.
struct LessonRun {
  int lesson;
  std::vector<JudgeFrame> frames;
  FrameView view;
  std::unique_ptr<Instructor> in;
  size_t next = 0;

  explicit LessonRun(int l) : lesson(l) {
    const pathbuild::Flight f = pathbuild::lesson_path(l, pathbuild::lesson_start(l, l == 3 ? 0 : 1500));
    for (int k = 0; k * kStep <= f.duration(); k++) frames.push_back(f.frame_at(k * kStep, kStep));
    restart();
  }
  void restart() {
    in.reset();
    in = std::make_unique<Instructor>(Fixpoint::from_raw(0), view);
    in->lesson_number = lesson;
    in->init();
    in->set_part(istate::begin_maneuver, Fixpoint::from_raw(0));
    next = 0;
  }
  // One judging step; false at the flight's end.
  bool step() {
    if (next == frames.size()) return false;
    const JudgeFrame& fr = frames[next];
    const Fixpoint now = Fixpoint::from_raw(fix(6554 * int64_t(next)));
    view.frame = fr;
    in->look(fr.position, fr.orientation, fr.time_step);
    in->think();
    in->comment(now);
    next++;
    return true;
  }
};

const int kLessons[] = {0, 4, 5, 9, 16, 20, 27, 33};

void BM_JudgingStep(benchmark::State& state) {
  if (!pile_open()) {
    state.SkipWithError("no sample pile");
    return;
  }
  LessonRun run(kLessons[state.range(0)]);
  for (auto _ : state) {
    if (!run.step()) {
      state.PauseTiming();
      run.restart();
      state.ResumeTiming();
      run.step();
    }
  }
  state.SetLabel("lesson " + std::to_string(run.lesson));
}
BENCHMARK(BM_JudgingStep)->DenseRange(0, 7);

// The rows a loop's attempt writes halfway round, with its arrows, drawn
// into a 640 x 480 canvas with the title.
void BM_CommentDrawing(benchmark::State& state) {
  if (!pile_open()) {
    state.SkipWithError("no sample pile");
    return;
  }
  // The edge arrows on.
  static PreferencesLogEntry prefs;
  pref_set_defaults(&prefs);
  prefs.pref[Pref::instructor_arrows] = 1;
  use_prefs(&prefs);
  LessonRun run(4);
  while (run.next < run.frames.size() && run.in->lesson->step < 9) run.step();
  // A busy frame besides: corrections on every row, and arrows each way.
  Comment_string& c = run.in->comments;
  c.set_choice(0, 3);
  c.set_choice(2, 8);
  c.set_choice(3, 19);
  c.set_choice(4, 4);
  c.set_choice(5, 13);
  c.value[1] = 20;
  c.value[2] = -20;
  c.value[3] = 20;
  c.prep_arrows(0);
  std::vector<uint8_t> pixels(size_t(kW) * kH, 0);
  grs_canvas canvas;
  if (!grd_function_table_list[BMT_FLAT8]) grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, kW, kH);
  for (auto _ : state) {
    run.in->blah_blah(&canvas, 3, 0, 23);
    benchmark::DoNotOptimize(pixels.data());
  }
  gr_close_canvas(&canvas);
  int rows = 0;
  for (int r = 0; r < Comment_string::rows; r++) rows += run.in->comments.choice[r] >= 0;
  state.counters["rows"] = rows;
}
BENCHMARK(BM_CommentDrawing);

}  // namespace
