#include "instr_fixture.h"

#include "instrsvc.h"

namespace {

ServiceLog log_;

void create() { log_.notepad_created++; }
void write(Ref r) { log_.notes.push_back(r); }
void trail() { log_.trail_restarts++; }
void end() { log_.ends++; }
bool tape() { return log_.tape; }
void stop() { log_.stops++; }
int height() { return log_.reference_height; }
bool play(uint16_t id) {
  if (log_.refuse) return false;
  log_.speeches.push_back(id);
  return true;
}
void silence() { log_.speech_stops++; }
bool talking() { return log_.talking; }

}  // namespace

ServiceLog& service_log() { return log_; }

LessonTables script(int lesson, const std::vector<int>& opcodes, int last_step) {
  LessonTables t;
  for (size_t s = 0; s < opcodes.size(); s++) t.opcode[lesson][s] = static_cast<signed char>(opcodes[s]);
  t.last_step[lesson] = last_step >= 0 ? last_step : int(opcodes.size()) - 1;
  return t;
}

void InstructorTest::SetUp() {
  GameTest::SetUp();
  log_ = ServiceLog();
  instructor_services = {create, write, trail, end, tape, stop, height, play, silence, talking};
}

void InstructorTest::TearDown() {
  in.reset();
  gInstructor = nullptr;
  reset_instructor_services();
  GameTest::TearDown();
}

Instructor& InstructorTest::make(const LessonTables& tables, Fixpoint now) {
  in = std::make_unique<Instructor>(now, tables, view);
  return *in;
}

void InstructorTest::feed(const JudgeFrame& f) {
  view.frame = f;
  in->look(f.position, f.orientation, D(0.1));
}

JudgeFrame InstructorTest::frame(const pathbuild::Start& start) {
  return pathbuild::Flight(start).line(1.0).frame_at(0.0, 0.1);
}
