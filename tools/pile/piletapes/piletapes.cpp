#include "piletapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "aircraftstate.h"
#include "forces.h"
#include "land.h"
#include "lessonpath.h"
#include "matrix33.h"
#include "pelorobjs.h"
#include "physics.h"
#include "physserv.h"
#include "recording.h"
#include "tapeloop.h"
#include "world.h"
#include "wrldload.h"

namespace piletapes {

namespace {

using pathbuild::Flight;
using pathbuild::Vec3;

// The recording's clock step: 257 raw divides the 0.2 s sample interval
// (0x3333) exactly, so every sample falls on its due time.
constexpr int kStepRaw = 257;
constexpr double kEngineRatio = 9.49;  // engine_RPM per omega_engine

double wrap(double v, double extent) {
  const double r = std::fmod(v, extent);
  return r < 0 ? r + extent : r;
}

// The services the recorder asks of the flight model: only the player's
// aircraft object, whose repeat is the tape's grid cell.
class TapeServices : public HeadlessPhysics {};

}  // namespace

Location::Location(const std::string& folder, int location) : number_(location) {
  const std::string name = folder + "/" + world_catalogue_name(location, 0);
  world_ = new World(name.c_str(), nullptr, nullptr);
  wrldload_world = world_;
}

Location::~Location() {
  if (wrldload_world == world_) wrldload_world = nullptr;
  delete world_;
}

Vec3 Location::place(int i) const {
  const QVec3 p = world_->place_position(static_cast<signed char>(i));
  // place_position gives world units with y negated; physics units are 3
  // of them, from the middle of the place's world unit.
  return {3 * (p.x.to_double() + 0.5), 3 * (p.y.to_double() - 0.5), 3 * p.z.to_double()};
}

double Location::heading(int i) const {
  const QVec3 d = world_->place_direction(static_cast<signed char>(i));
  return std::atan2(d.y.to_double(), d.x.to_double());
}

double Location::field() const { return world_->places[12].data.y; }

double Location::extent_x() const { return world_->land->across * TAPE_EXTENT_PER_TILE; }
double Location::extent_y() const { return world_->land->down * TAPE_EXTENT_PER_TILE; }

double Location::terrain(double x, double y) const {
  const double lx = wrap(x, extent_x()) / 3, ly = wrap(-y, extent_y()) / 3;
  Fixpoint h = Fixpoint::from_raw(0);
  world_->land->height_at(h, QVec3(Fixpoint::from_double(lx), Fixpoint::from_double(ly), Fixpoint::from_raw(0)));
  return 3 * h.to_double();
}

double clearance(const Location& where, const Flight& path, double from, double to) {
  double lowest = 1e9;
  for (double t = from; t <= to; t += 0.5) {
    const pathbuild::Pose p = path.at(t);
    lowest = std::min(lowest, p.position.z - where.terrain(p.position.x, p.position.y));
  }
  return lowest;
}

bool record(const Location& where, int plane, const Flight& path, double seconds, const Engine& engine,
            const std::string& name) {
  TapeServices services;
  _PelorObj aircraft{};
  services.aircraft = &aircraft;
  PhysicsServices* was = set_physics_services(&services);
  const TapeLoop loop_was = tape_loop;
  tape_loop = tape_loop_defaults();
  const double X = where.extent_x(), Y = where.extent_y();
  const std::string part = name + ".part";
  bool ok = false;
  {
    Recording deck(Fixpoint::from_raw(0), 20000, where.number(), plane);
    deck.set_recording_tape(part.c_str());
    deck.rewind();
    crd_incrash = 0;
    const long last = long(seconds * 65536) / kStepRaw;
    for (long k = 0; k <= last; k++) {
      const Fixpoint now = Fixpoint::from_raw(fix(k * kStepRaw));
      const double t = now.to_double();
      const pathbuild::Pose p = path.at(t);
      // Inside the repeat that holds it, the repeat counted as the flight's
      // object counts it (x east, y south).
      const double rx = std::floor(p.position.x / X), ry = std::floor(-p.position.y / Y);
      aircraft.repeat_x = int16_t(rx);
      aircraft.repeat_y = int16_t(ry);
      aircraft_position = pathbuild::to_fix(Vec3{p.position.x - rx * X, p.position.y + ry * Y, p.position.z});
      aircraft_velocity = pathbuild::to_fix(p.velocity);
      aircraft_orientation = Matrix33(pathbuild::to_fix(p.x_axis), pathbuild::to_fix(p.y_axis),
                                      pathbuild::to_fix(p.z_axis));
      // The stick as the turn rates ask for it.
      const auto rate = [&](const Vec3& axis) { return p.omega.x * axis.x + p.omega.y * axis.y + p.omega.z * axis.z; };
      offsety = pathbuild::to_fix(0.05 * rate(p.y_axis));
      offsetx = pathbuild::to_fix(0.05 * rate(p.x_axis));
      control_angle = pathbuild::to_fix(0.05 * rate(p.z_axis));
      if (plane == 4)
        throttle_setting = pathbuild::to_fix(engine.rpm);
      else
        omega_engine = pathbuild::to_fix(engine.rpm / kEngineRatio);
      tape_loop.set_smoke(t >= engine.smoke_from && t < engine.smoke_to ? 1 : 0);
      if (k == 0)
        deck.start_recording();
      else
        deck.snapshot(now);
    }
    // On the ground: the deck takes its last sample and the crash when it
    // is next due, with the aircraft where it hit.
    if (engine.crash) {
      crd_incrash = 1;
      for (long k = last + 1; deck.get_recording_status() == TAPE_RUNNING && k <= last + 65536 / kStepRaw; k++)
        deck.snapshot(Fixpoint::from_raw(fix(k * kStepRaw)));
    }
    // A crash has stopped the recording by itself.
    deck.stop_recording();
    deck.eject_tapes();
    crd_incrash = 0;
    ok = true;
  }
  tape_loop = loop_was;
  set_physics_services(was);
  std::error_code ec;
  std::filesystem::rename(part, name, ec);
  if (ec) {
    std::fprintf(stderr, "piletapes: cannot write %s\n", name.c_str());
    std::filesystem::remove(part, ec);
    return false;
  }
  return ok;
}

namespace {

// The take-off and climb; after `straight` seconds of climbing (all of it
// when negative) the climb goes on in circles of the radius.
Flight tow_climb(const Location& where, double straight, double radius, bool right = false) {
  const double h = where.heading(1);
  const Vec3 p1 = where.place(1);
  pathbuild::Start s;
  s.heading = h;
  s.speed = 0;
  s.position = {p1.x + kTowAhead * std::cos(h), p1.y + kTowAhead * std::sin(h), 0};
  // On its wheels on the runway, which lies at the field's height.
  s.position.z = where.terrain(s.position.x, s.position.y) + 1.0;
  Flight f(s);
  pathbuild::LineOpts roll;
  roll.accel = kTowSpeed / kTowRoll;
  f.line(kTowRoll, roll);
  // Rotate into the climb, climb to the ceiling or the tape's end.
  const double climb = std::asin(kTowClimb / kTowSpeed);
  f.arc(400, climb);
  const double top = where.field() + kTowCeiling;
  const double climbing = (top - f.at(f.duration()).position.z) / kTowClimb;
  const double left = kTowEnd - f.duration();
  const auto ahead = [&](double seconds) {
    if (straight < 0) {
      f.line(seconds);
      return;
    }
    const double first = std::min(straight, seconds);
    f.line(first);
    pathbuild::TurnOpts way;
    way.right = right;
    if (seconds > first) f.turn(radius, (seconds - first) * kTowSpeed / radius, way);
  };
  if (climbing >= left) {
    ahead(left);
  } else {
    ahead(climbing);
    pathbuild::ArcOpts over;
    over.push = true;
    f.arc(400, climb, over);
    f.line(std::max(0.0, kTowEnd - f.duration()));
  }
  return f;
}

}  // namespace

double tow_clearance(const Location& where, const Flight& f) {
  // The ground may rise by half what the climb has gained over the field.
  double margin = 1e9;
  for (double t = kTowRoll + 5; t <= kTowEnd; t += 0.5) {
    const pathbuild::Pose p = f.at(t);
    const double over = p.position.z - where.terrain(p.position.x, p.position.y);
    margin = std::min(margin, over - 0.5 * (p.position.z - where.field()));
  }
  return margin;
}

Flight tow_path(const Location& where) {
  // Straight ahead where the ground lets it; else circling over the
  // airfield, widely enough for the glider on its rope.
  Flight f = tow_climb(where, -1, 0);
  double best = tow_clearance(where, f);
  for (bool right : {false, true})
    for (double radius : {700.0, 500.0, 350.0})
      for (double straight : {40.0, 25.0, 10.0, 0.0}) {
        if (best >= 0) return f;
        Flight c = tow_climb(where, straight, radius, right);
        const double low = tow_clearance(where, c);
        if (low > best) {
          f = c;
          best = low;
        }
      }
  return f;
}

Flight super_path(const Location& where, double& seconds) {
  const auto build = [&](double height) {
    pathbuild::Start s;
    s.heading = where.heading(0);
    s.speed = 60;
    const Vec3 p0 = where.place(0);
    s.position = {p0.x, p0.y, where.field() + height};
    Flight f(s);
    f.line(6);
    f.loop(100);
    f.line(4);
    f.roll(1.6, 2 * M_PI);
    f.line(4);
    f.level_turn(260, M_PI);
    f.line(4);
    // An Immelmann: half a loop, half a roll on top.
    f.arc(100, M_PI);
    f.roll(1.6, M_PI);
    f.line(5);
    f.level_turn(300, M_PI, 1.0, true);
    f.line(4);
    // A split-S: half a roll, half a loop down.
    f.roll(1.6, M_PI);
    f.arc(100, M_PI);
    f.line(std::max(1.0, kSuperLength - f.duration()));
    return f;
  };
  double height = 400;
  Flight f = build(height);
  const double low = clearance(where, f, 0, f.duration());
  if (low < 150) f = build(height + 150 - low);
  seconds = std::min(kSuperLength, f.duration());
  return f;
}

bool write_location_tapes(const std::string& genpile) {
  for (int l = 0; l < kLocations; l++) {
    const Location where(genpile, l);
    char name[64];
    const Flight tow = tow_path(where);
    std::snprintf(name, sizeof name, "%s/towplane.%d", genpile.c_str(), l);
    const double low = clearance(where, tow, 80, kTowEnd);
    if (tow_clearance(where, tow) < 0)
      std::fprintf(stderr, "piletapes: the tow plane of location %d passes %.0f m over the ground\n", l, low);
    Engine tow_engine;
    tow_engine.rpm = 2600;
    if (!record(where, kTowPlane, tow, kTowEnd, tow_engine, name)) return false;

    double seconds = 0;
    const Flight super = super_path(where, seconds);
    std::snprintf(name, sizeof name, "%s/super.%c", genpile.c_str(), '0' + l);
    Engine show;
    show.smoke_from = 6;
    show.smoke_to = seconds - 4;
    if (!record(where, 0, super, seconds, show, name)) return false;
  }
  return true;
}

int lesson_plane(int lesson) { return (lesson < 16 && lesson != 12 && lesson != 13) || lesson == 34 ? 1 : 2; }

bool write_demo_tapes(const std::string& genpile) {
  constexpr int kTakeoffLesson = 3, kTakeoffLocation = 2;
  constexpr double kTakeoffDepth = 0x273B851 / 65536.0;  // what the deck adds to lesson 3's tape, less the base
  {
    // Away from the map's edges, where the path's positions never wrap.
    // One world at a time: a world loaded keeps the tables the game's
    // worlds share.
    const Location middle(genpile, 0);
    for (int l = 0; l < pathbuild::kLessons; l++) {
      if (l == kTakeoffLesson) continue;
      pathbuild::Start s = pathbuild::lesson_start(l, 0);
      s.position = {middle.extent_x() / 2, -middle.extent_y() / 2, middle.field() + 1500};
      const Flight f = pathbuild::lesson_path(l, s);
      char name[64];
      std::snprintf(name, sizeof name, "%s/demo.%02d", genpile.c_str(), l);
      if (!record(middle, lesson_plane(l), f, f.duration(), Engine{}, name)) return false;
    }
  }
  const Location field(genpile, kTakeoffLocation);
  pathbuild::Start s = pathbuild::lesson_start(kTakeoffLesson, 0);
  const Vec3 p1 = field.place(1);
  s.heading = field.heading(1);
  // Standing on its wheels, as the ground start puts it; the tape holds
  // heights less the depth the deck adds back.
  s.position = {p1.x, p1.y, field.terrain(p1.x, p1.y) + 1.0 - (field.field() - kTakeoffDepth)};
  const Flight f = pathbuild::lesson_path(kTakeoffLesson, s);
  char name[64];
  std::snprintf(name, sizeof name, "%s/demo.%02d", genpile.c_str(), kTakeoffLesson);
  return record(field, lesson_plane(kTakeoffLesson), f, f.duration(), Engine{}, name);
}

}  // namespace piletapes
