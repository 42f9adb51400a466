/*
 * Replaces the instructor's surroundings with fakes and drives it step by step. The services write
 * into log_ or answer from it, so a test sets answers and reads requests through service_log().
 * SetUp resets global state and installs the fakes before a test calls make; feed and comment_at
 * then need that instructor. Random numbers and the date come from the running test, reached
 * through running_instructor_test because those hooks carry no context. TearDown ends the
 * instructor first, then takes the fakes away.
 */
#include "instr_fixture.h"

#include <algorithm>
#include <filesystem>

#include "aircraftstate.h"
#include "certif.h"
#include "instrsvc.h"
#include "physics.h"
#include "pilotlog.h"
#include "qzrand.h"

namespace {

ServiceLog log_;

void create() { log_.notepad_created++; }
void write(Ref r) { log_.notes.push_back(r); }
void write_text(const char* s) {
  if (s) log_.note_texts.push_back(s);
}
void trail() { log_.trail_restarts++; }
void end() { log_.ends++; }
bool tape() { return log_.tape; }
void stop() { log_.stops++; }
int height() { return log_.reference_height; }
bool talking() { return log_.talking || log_.now < log_.talking_until; }
// A started speech whose id is in missing is recorded and answers true, but leaves talking_until
// alone. For other ids, with now at 10 and talk_length 2, further requests are refused until now
// reaches 12.
bool play(uint16_t id) {
  if (log_.refuse || talking()) return false;
  log_.speeches.push_back(id);
  if (std::find(log_.missing.begin(), log_.missing.end(), id) == log_.missing.end())
    log_.talking_until = log_.now + log_.talk_length;
  return true;
}
void silence() {
  log_.speech_stops++;
  // Ends a timed speech; one forced through log_.talking plays on.
  log_.talking_until = -1;
}
bool pad_up() { return log_.notepad_up; }
int pad_width() { return log_.notepad_width; }
void arrow_on(int mode) { log_.arrows.push_back(mode); }
void arrow_off() { log_.arrows.push_back(0); }
bool going() { return log_.going; }
void demo_load(int lesson) { log_.demos.push_back(lesson); }
void demo_off() { log_.incremental_offs++; }
void demo_play() { log_.demo_plays++; }

}  // namespace

ServiceLog& service_log() { return log_; }

LessonTables script(int lesson, const std::vector<int>& opcodes, int last_step) {
  LessonTables t;
  for (size_t s = 0; s < opcodes.size(); s++) t.opcode[lesson][s] = static_cast<signed char>(opcodes[s]);
  // Three opcodes give a last step of 2 unless the caller names one.
  t.last_step[lesson] = last_step >= 0 ? last_step : int(opcodes.size()) - 1;
  return t;
}

InstructorTest* running_instructor_test = nullptr;

namespace {

int scripted_rand() {
  std::deque<int>& r = running_instructor_test->rands;
  // An empty script falls back on the generator, which SetUp seeds with 1, so runs repeat.
  if (r.empty()) return qz_rand();
  const int v = r.front();
  r.pop_front();
  return v;
}

void scripted_today(int* m, int* d) {
  *m = running_instructor_test->month;
  *d = running_instructor_test->day;
}

}  // namespace

void InstructorTest::SetUp() {
  GameTest::SetUp();
  running_instructor_test = this;
  instructor_rand = scripted_rand;
  instructor_today = scripted_today;
  qz_srand(1);
  curr_tip_n = -1;
  last_genwrap = -1;
  for (SpecialDate& d : spec_dates) d.said = 0;
  wrote_comment = 0;
  crd_incrash = 0;
  aircraft_position = QVec3(F(0), F(0), F(0));
  certif_clear_showlist();
  certif_sfx = 0;
  pref_set_defaults(&store.e);
  set_pref_store(&store);
  use_prefs(&store.e);
  PilotLog::sim_clock = [] { return GameTime(0); };
  log_ = ServiceLog();
  InstructorServices& s = instructor_services;
  s.notepad_create = create;
  s.notepad_write = write;
  s.notepad_text = write_text;
  s.trail_restart = trail;
  s.end_flight = end;
  s.tape_playing = tape;
  s.stop_playback = stop;
  s.reference_height = height;
  s.speech_play = play;
  s.speech_stop = silence;
  s.speech_talking = talking;
  s.notepad_up = pad_up;
  s.notepad_width = pad_width;
  s.arrow_enable = arrow_on;
  s.arrow_disable = arrow_off;
  s.flight_going = going;
  s.demo_load = demo_load;
  s.demo_incremental_off = demo_off;
  s.demo_play = demo_play;
}

void InstructorTest::TearDown() {
  // The instructor goes while its services, preferences and the running test are all still in
  // place.
  in.reset();
  gInstructor = nullptr;
  reset_instructor_services();
  set_pref_store(nullptr);
  prefs_forget();
  EXPECT_EQ(PilotLog::_default_log, nullptr);
  instructor_rand = qz_rand;
  running_instructor_test = nullptr;
  crd_incrash = 0;
  GameTest::TearDown();
}

// Without the reset, make_unique would build the new instructor while the old one still exists.
// The instructor is given view itself, whose frame feed replaces.
Instructor& InstructorTest::make(const LessonTables& tables, Fixpoint now) {
  // One instructor at a time, as in a flight: the last one ends first.
  in.reset();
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

void InstructorTest::comment_at(int k, const JudgeFrame& f) {
  // The speech clock moves first, so that this step already sees whether a speech has ended. Step
  // 10 is 65540 raw, about 1.00006 s.
  log_.now = at(k).raw() / 65536.0;
  feed(f);
  in->comment(at(k));
}

void InstructorTest::pilot_log(const std::vector<std::pair<int, int>>& scores, int entries) {
  std::filesystem::create_directories("logs");
  PilotLogHeader h{};
  snprintf(h.name, sizeof h.name, "Tester");
  PilotLog log(h, &pelorDatapath, WORKING_LOG);
  ASSERT_TRUE(log.ok());
  for (int n = 0; n < entries; n++) {
    PilotLogEntry e{};
    for (const auto& [lesson, score] : scores) put_experience(e, lesson, uint16_t(score));
    log.make_record(LOG_EXPERIENCE, e);
  }
  log.start_flight(LOG_LESSON, 1, 3);
}

int InstructorTest::stored(int lesson, int n) {
  DefaultPilotLog log;
  int i = log->first_record(LOG_EXPERIENCE);
  // Steps n records past the first; if the log ends sooner, the answer is -1.
  for (; i != -1 && n > 0; n--) i = log->next_record(i);
  PilotLogEntry e;
  if (i < 0 || !log->read_entry(e, i)) return -1;
  // Scores go in as uint16_t, so the cast brings back a negative one: 0xFFFF reads as -1.
  return int16_t(experience_of(e, lesson));
}

FlightRecord InstructorTest::current_flight() {
  DefaultPilotLog log;
  FlightRecord f{};
  log->read_current(f);
  return f;
}
