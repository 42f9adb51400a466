#include "tours.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "fbobuild.h"
#include "kampf.h"
#include "qzbytes.h"

namespace frontpile {

namespace {

constexpr double kStandOff = 0.45, kAircraftStandOff = 0.5;
// Far enough from the game machine for its whole screen to show.
constexpr double kMachineStandOff = 0.7;
constexpr int kGameMachine = 12;
constexpr double kWalkSpeed = 1.0;  // cubes a second
constexpr double kTurnSpeed = 0.5;  // turns a second
constexpr double kSample = 0.1;     // seconds between positions
// The objects in the walk's order after the welcome board: the lessons
// board, the radio, the game machine, the logbook, the aircraft, the notes,
// the options, the back door and the way out.
const int kWalk[] = {1, 11, 12, 3, 5, 4, 6, 7, 8, 2, 10, 13, 9};

struct Pose {
  double x, y, z, heading;  // heading in turns, 0 looking along +y
};

// The heading that looks along (dx, dy): the eye is (-sin h, cos h).
double heading_of(double dx, double dy) {
  double h = std::atan2(-dx, dy) / (2 * M_PI);
  return h < 0 ? h + 1 : h;
}

double to_double(fix v) { return v / 65536.0; }

// Where to stand before an object, facing it: in front of a model (its +y
// turned by its heading), of a page (the side it is read from), or on the
// room's side of an aircraft.
Pose stand_before(int object, double z) {
  const FboObject& o = objects[object];
  const double px = to_double(o.position.x), py = to_double(o.position.y);
  double nx, ny, off = kStandOff;
  if (o.kind == FBO_TEXT) {
    static const double kAlong[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    const int facing = o.heading < 0x4000 ? 0 : o.heading < 0x8000 ? 1 : o.heading < 0xC000 ? 2 : 3;
    nx = kAlong[facing][1];
    ny = -kAlong[facing][0];
  } else if (o.id >= 6800 && o.id <= 6804) {
    const double cx = 2.5 - px, cy = 2.5 - py;
    off = kAircraftStandOff;
    if (std::fabs(cx) < 0.01 && std::fabs(cy) < 0.01) {
      nx = 0;
      ny = -1;
    } else if (std::fabs(cx) >= std::fabs(cy)) {
      nx = cx > 0 ? 1 : -1;
      ny = 0;
    } else {
      nx = 0;
      ny = cy > 0 ? 1 : -1;
    }
  } else {
    if (object == kGameMachine) off = kMachineStandOff;
    const double h = o.heading / 65536.0 * 2 * M_PI;
    nx = -std::sin(h);
    ny = std::cos(h);
  }
  const Pose p{px + off * nx, py + off * ny, z, 0};
  return {p.x, p.y, z, heading_of(px - p.x, py - p.y)};
}

KampfRecord record(uint8_t kind, double t, const Pose& p) {
  KampfRecord r{};
  r.kind = kind;
  r.time = uint32_t(std::lround(t * SYS_TIMER_RATE));
  r.position = {fix(std::lround(p.x * 65536)), fix(std::lround(p.y * 65536)), fix(std::lround(p.z * 65536))};
  r.orientation = {0, 0, fixang(std::lround(p.heading * 65536) & 0xFFFF)};
  return r;
}

// The shorter way round from a to b, in turns.
double turn_between(double a, double b) {
  double d = std::fmod(b - a, 1.0);
  if (d > 0.5) d -= 1;
  if (d < -0.5) d += 1;
  return d;
}

// One leg: turn toward the next stand, walk there, turn to face its
// object, and wait. Times count from the key that ended the last wait.
void leg(std::vector<KampfRecord>& out, const Pose& from, const Pose& to) {
  const double dx = to.x - from.x, dy = to.y - from.y, dist = std::hypot(dx, dy);
  const double way = dist > 1e-6 ? heading_of(dx, dy) : from.heading;
  const double turn1 = turn_between(from.heading, way), turn2 = turn_between(way, to.heading);
  const double t1 = std::fabs(turn1) / kTurnSpeed, t2 = dist / kWalkSpeed, t3 = std::fabs(turn2) / kTurnSpeed;
  const double total = t1 + t2 + t3;
  for (double t = kSample; t < total; t += kSample) {
    Pose p = from;
    if (t < t1) {
      p.heading = from.heading + turn1 * t / t1;
    } else if (t < t1 + t2) {
      const double f = (t - t1) / t2;
      p = {from.x + dx * f, from.y + dy * f, from.z, way};
    } else {
      p = {to.x, to.y, to.z, way + turn2 * (t - t1 - t2) / t3};
    }
    p.heading -= std::floor(p.heading);
    out.push_back(record(KAMPF_POSITION, t, p));
  }
  out.push_back(record(KAMPF_WAIT, total + kSample, to));
}

}  // namespace

int tour_greetings(int location) {
  if (location < 4) return 4 - location;
  return location == 4 ? 3 : location == 5 ? 2 : 1;
}

bool write_tour(const std::string& folder, int location, const Bytes& building) {
  // The building as the game reads it: the viewer's start, the cubes, the
  // paper size, then the objects.
  FboRead r = {building.data(), building.size(), 18, 20, true};
  const double z = GetLE32s(building.data() + 8) / 65536.0;
  const int cubes = GetLE16s(building.data() + 18);
  r.at = 20;
  for (int i = 0; i < cubes && r.ok; i++) read_cube(&fbo_building.cubes[0], &r);
  r.at += 8;
  if (r.ok) read_bbs_objects(&r);
  if (!r.ok || num_fbo_objects <= 13) {
    std::fprintf(stderr, "pilefront: the tour of location %d finds no objects\n", location);
    return false;
  }
  std::vector<KampfRecord> recs;
  Pose at = stand_before(0, z);
  recs.push_back(record(KAMPF_POSITION, 0, at));
  // The first greeting is shown as the tour starts; one stop for each other.
  for (int g = 1; g < tour_greetings(location); g++) recs.push_back(record(KAMPF_WAIT, 0, at));
  for (int object : kWalk) {
    const Pose next = stand_before(object, z);
    leg(recs, at, next);
    at = next;
  }
  char name[32];
  kampf_file_name(location, name, sizeof name);
  const std::string path = folder + "/" + name, part = path + ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (const KampfRecord& k : recs) ok = ok && kampf_record_write(fd, k);
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    std::fprintf(stderr, "pilefront: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace frontpile
