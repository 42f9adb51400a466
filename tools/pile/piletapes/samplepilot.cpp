// The sample pilot: a logbook of five flights of different kinds, aircraft
// and places, each with its tape, so that a replay can be chosen without
// flying first. Made only when the pilot has no log, never over one.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "logfiles.h"
#include "logrec.h"
#include "pelorglob.h"
#include "piletapes.h"
#include "pilotlog.h"
#include "prefs.h"
#include "recording.h"

namespace piletapes {

namespace {

using pathbuild::Flight;

constexpr int kSamplePilot = 7;
constexpr const char* kPilotName = "Sample Pilot";

struct SampleFlight {
  int type;      // LOG_LESSON or LOG_FREE_FLIGHT
  int lesson;    // for a lesson
  int aircraft;
  int location;
  int32_t start;  // calendar seconds
  const char* registration;
  const char* comment;
};

// Spring afternoons, a few days apart.
const SampleFlight kFlights[] = {
    {LOG_LESSON, 4, 2, 0, 1715090400, "372KB", "Inside loops: two of them, the second rounder"},
    {LOG_FREE_FLIGHT, 0, 0, 3, 1715270400, "5518X", "A sequence over the field"},
    {LOG_FREE_FLIGHT, 0, 4, 3, 1715526000, "8804G", "Aerotow to height and a long glide home"},
    {LOG_LESSON, 5, 1, 1, 1715785200, "6123D", "Aileron rolls, both ways"},
    {LOG_FREE_FLIGHT, 0, 3, 7, 1716044400, "917SU", "Too low out of the dive"},
};

// In the air over place i along its heading, at height over the field.
pathbuild::Start over_place(const Location& w, int i, double speed, double height) {
  pathbuild::Start s;
  s.heading = w.heading(i);
  s.speed = speed;
  const pathbuild::Vec3 p = w.place(i);
  s.position = {p.x, p.y, w.field() + height};
  return s;
}

Flight loop_lesson(const Location& w, double& seconds) {
  Flight f(over_place(w, 0, 55, 700));
  f.line(8).loop(90).line(6).loop(85).line(8);
  seconds = f.duration();
  return f;
}

Flight roll_lesson(const Location& w, double& seconds) {
  Flight f(over_place(w, 1, 50, 600));
  f.line(6).roll(1.2, 2 * M_PI).line(5).roll(1.2, -2 * M_PI).line(6);
  seconds = f.duration();
  return f;
}

// On tow from the runway, climbing in circles, released, then a wide
// descending circle.
Flight glider_flight(const Location& w, double& seconds) {
  pathbuild::Start s;
  s.heading = w.heading(1);
  s.speed = 0;
  s.position = w.place(1);
  s.position.z = w.terrain(s.position.x, s.position.y) + 0.5;
  Flight f(s);
  pathbuild::LineOpts roll;
  roll.accel = 28.0 / 22;
  f.line(22, roll);
  f.arc(400, std::asin(3.0 / 28));
  // Climbing in wide circles over the field, as the tow planes do.
  f.line(20);
  f.turn(500, 80 * 28.0 / 500);
  pathbuild::ArcOpts over;
  over.push = true;
  f.arc(400, std::asin(3.0 / 28) + 0.07, over);
  f.level_turn(180, 2 * M_PI, 0.6);
  f.line(20);
  seconds = f.duration();
  return f;
}

// A roll, then a dive that does not pull out: the flight ends on the
// ground.
Flight crash_flight(const Location& w, double& seconds) {
  Flight f(over_place(w, 0, 60, 350));
  f.line(5).roll(2, 2 * M_PI).line(3);
  pathbuild::ArcOpts down;
  down.push = true;
  f.arc(120, 0.9, down);
  f.line(30);
  // Down to the first instant on the ground.
  seconds = f.duration();
  for (double t = 0; t < f.duration(); t += 0.01) {
    const pathbuild::Pose q = f.at(t);
    if (q.position.z <= w.terrain(q.position.x, q.position.y)) {
      seconds = t;
      break;
    }
  }
  return f;
}

}  // namespace

bool write_sample_pilot(const std::string& genpile) {
  const char* saved = PilotLog::log_filename(kSamplePilot);
  if (log_file_exists(saved)) return true;
  if (!make_logs_folder() || !make_record_folder()) return false;

  // The flights' indices follow the preferences entry.
  int index[5];
  int32_t seconds[5];
  for (int i = 0; i < 5; i++) {
    const SampleFlight& s = kFlights[i];
    const Location where(genpile, s.location);
    double length = 0;
    Engine engine;
    Flight path = i == 0   ? loop_lesson(where, length)
                  : i == 1 ? super_path(where, length)
                  : i == 2 ? glider_flight(where, length)
                  : i == 3 ? roll_lesson(where, length)
                           : crash_flight(where, length);
    if (s.aircraft == 4) engine.rpm = 128;  // the airbrakes shut
    if (i == 1) {
      engine.smoke_from = 6;
      engine.smoke_to = length - 4;
    }
    engine.crash = i == 4;
    const double low = clearance(where, path, i == 2 ? 40 : 0, i == 4 ? 8 : length);
    if (low < 50) std::fprintf(stderr, "piletapes: sample flight %d passes %.0f m over the ground\n", i + 1, low);
    index[i] = 1 + i;
    seconds[i] = int32_t(length);
    char tape[TAPE_NAME_MAX];
    get_log_rec_target(kSamplePilot, index[i], tape);
    if (!record(where, s.aircraft, path, length, engine, tape)) return false;
  }

  const std::string temp = temp_name_of(saved);
  {
    PilotLogHeader h{};
    std::snprintf(h.name, sizeof h.name, "%s", kPilotName);
    PilotLog log(h, &pelorDatapath, temp.c_str());
    if (!log.ok()) return false;
    PilotLogEntry e{};
    PreferencesLogEntry p;
    pref_set_defaults(&p);
    put_prefs(p, e);
    if (log.make_record(LOG_PREFERENCES, e) != 0) return false;
    for (int i = 0; i < 5; i++) {
      const SampleFlight& s = kFlights[i];
      FlightRecord f{};
      f.start = s.start;
      f.duration = seconds[i];
      f.aircraft = uint16_t(s.aircraft);
      f.location = uint16_t(s.location);
      std::snprintf(f.registration.id, sizeof f.registration.id, "%s", s.registration);
      std::snprintf(f.comment, sizeof f.comment, "%s", s.comment);
      if (s.type == LOG_LESSON) f.set_lesson(uint16_t(s.lesson));
      f.prev_flight = i ? index[i - 1] : -1;
      f.next_flight = -1;
      PilotLogEntry fe = entry_of(f);
      if (log.make_record(s.type, fe) != index[i]) return false;
      if (i) {
        PilotLogEntry before;
        log.read_entry(before, index[i - 1]);
        set_next_flight(before, index[i]);
        log.write_entry(before, index[i - 1]);
      }
      log.header().seconds[s.type] += seconds[i];
    }
    log.header().current = index[4];
    log.write_header();
  }
  return replace_log_file(temp.c_str(), saved);
}

}  // namespace piletapes
