// The sample hoop courses: four in each of the four groups, level chains
// of 8 to 24 rings along paths of the kinematic path builder, laid within
// (64..960)^2 world units of cell (0, 0) so every small catalogue holds
// them. Each hoop takes the path's body axes there (its first axis against
// the flight, its third the canopy's), as a hoop dropped from the aircraft
// would, and sits on the path; the path starts heading west with the level
// attitude of the start state. The start hoop is wide and sits 300 below
// the path's start (along its third axis) and 25 to its right (the body's
// y), so that an aircraft started 300 over it flies beside the best run's
// ghost. Four courses get a best-run tape: the path
// flown through the hoops at their stored heights (the game lifts both
// alike).
#include <cmath>
#include <cstdio>
#include <string>

#include "hoopfile.h"
#include "piletapes.h"

namespace piletapes {

namespace {

using pathbuild::Flight;
using pathbuild::Vec3;

constexpr double kSpeed = 85;        // m/s along the path
constexpr double kLow = 3 * 64, kHigh = 3 * 960;  // the box, physics units
constexpr int kStartSize = 160;      // the start hoop holds the start point
constexpr double kStartBelow = 300;  // the start hoop under the path's start
constexpr double kStartAside = 25;   // and to its right
constexpr double kStartLean = 0.1;   // the start 30 behind the start hoop
constexpr int kTapeLocation = 3;

Flight course_path(int shape) {
  pathbuild::Start s;
  s.heading = M_PI;
  s.speed = kSpeed;
  const double right = true;
  switch (shape) {
    case 0: {  // a hook: down the field, round, back and off to the north
      s.position = {2600, -900, 0};
      Flight f(s);
      f.line(14);
      f.level_turn(500, M_PI);
      f.line(10);
      f.level_turn(400, M_PI / 2);
      f.line(4);
      return f;
    }
    case 1: {  // a serpentine down the field
      s.position = {2500, -600, 0};
      Flight f(s);
      f.line(12);
      f.level_turn(350, M_PI);
      f.line(10);
      f.level_turn(350, M_PI, 1.0, right);
      f.line(12);
      return f;
    }
    case 2: {  // a slalom
      s.position = {2800, -1536, 0};
      Flight f(s);
      f.line(1);
      for (int k = 0; k < 2; k++) {
        f.level_turn(220, M_PI / 3);
        f.level_turn(220, 2 * M_PI / 3, 1.0, right);
        f.level_turn(220, M_PI / 3);
      }
      return f;
    }
    default: {  // round the field
      s.position = {2700, -600, 0};
      Flight f(s);
      f.line(22);
      f.level_turn(300, M_PI / 2);
      f.line(17);
      f.level_turn(300, M_PI / 2);
      f.line(17);
      f.level_turn(300, M_PI / 2);
      f.line(13);
      return f;
    }
  }
}

Fixpoint fx(double v) { return Fixpoint::from_double(v); }

HoopCourseFile course(int group, int index, const Flight& path) {
  const int c = group * 4 + index;
  const int n = 8 + c * 5 % 17;
  HoopCourseFile f{};
  f.start.quat[0] = Fixpoint::from_int(1);  // level, nose west
  const double T = path.duration();
  for (int k = 0; k < n; k++) {
    const pathbuild::Pose p = path.at(T * k / (n - 1));
    HoopEntry e{};
    e.rec.number = uint16_t(k);
    e.rec.size = uint8_t(k == 0 ? kStartSize : 24 + (k * 7 + c * 3) % 17);
    // Groups 1 and 3 have special hoops, 2 and 3 pulsing ones.
    if ((group & 1) && k % 5 == 3) e.rec.kind = HOOP_SPECIAL;
    if ((group & 2) && k % 4 == 2 && k != n - 1) e.rec.kind |= HOOP_PULSING;
    // The start hoop's third axis leans back a little: the start, 300
    // along it, lies behind the hoop's plane rather than in it, so the
    // first move of a run does not leave the aircraft on the plane.
    Vec3 up = p.z_axis;
    if (k == 0) {
      up = {up.x + kStartLean * p.x_axis.x, up.y + kStartLean * p.x_axis.y, up.z + kStartLean * p.x_axis.z};
      const double n = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
      up = {up.x / n, up.y / n, up.z / n};
    }
    const double below = k == 0 ? kStartBelow : 0, aside = k == 0 ? kStartAside : 0;
    const Vec3 at{p.position.x - below * up.x + aside * p.y_axis.x, p.position.y - below * up.y + aside * p.y_axis.y,
                  p.position.z - below * up.z + aside * p.y_axis.z};
    e.position = QVec3(fx(at.x / 3), fx(-at.y / 3), fx(at.z / 3));
    e.orientation = Matrix33(QVec3(fx(p.x_axis.x), fx(p.x_axis.y), fx(p.x_axis.z)),
                             QVec3(fx(p.y_axis.x), fx(p.y_axis.y), fx(p.y_axis.z)), QVec3(fx(up.x), fx(up.y), fx(up.z)));
    f.hoops.push_back(e);
  }
  for (int k = 0; k < n; k++) f.hoops[size_t(k)].rec.kind = hoop_typed_kind(k, n, f.hoops[size_t(k)].rec.kind);
  f.count = int16_t(n);
  return f;
}

bool inside(const Flight& path) {
  for (double t = 0; t <= path.duration(); t += 0.5) {
    const Vec3 p = path.at(t).position;
    if (p.x < kLow || p.x > kHigh || -p.y < kLow || -p.y > kHigh) {
      std::fprintf(stderr, "piletapes: at %.0f s the path is at %.0f, %.0f\n", t, p.x, p.y);
      return false;
    }
  }
  return true;
}

// No hoop lies on the path away from its own pass: flying the course, a
// hoop is met only in its turn.
bool passed_once(const HoopCourseFile& c, const Flight& path) {
  const double T = path.duration();
  const size_t n = c.hoops.size();
  for (size_t k = 1; k < n; k++) {
    const HoopEntry& e = c.hoops[k];
    const double x = 3 * e.position.x.to_double(), y = -3 * e.position.y.to_double(), z = 3 * e.position.z.to_double();
    const double reach = 2.5 * e.rec.size + 40, tk = T * double(k) / double(n - 1);
    for (double t = 0; t <= T; t += 0.25) {
      if (std::abs(t - tk) < 4) continue;
      const Vec3 p = path.at(t).position;
      if (std::hypot(p.x - x, p.y - y, p.z - z) < reach) {
        std::fprintf(stderr, "piletapes: hoop %zu of %zu is met again at %.1f s\n", k, n, t);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool write_hoop_courses(const std::string& genpile) {
  const Location where(genpile, kTapeLocation);
  for (int group = 0; group < 4; group++)
    for (int index = 0; index < 4; index++) {
      const Flight path = course_path(index);
      if (!inside(path)) {
        std::fprintf(stderr, "piletapes: hoop course %d leaves the map\n", index);
        return false;
      }
      const HoopCourseFile file = course(group, index, path);
      if (!passed_once(file, path)) return false;
      const std::vector<uint8_t> bytes = hoop_course_bytes(file);
      const int number = group * 64 + index;
      char name[64];
      std::snprintf(name, sizeof name, "%s/hoop%o%o%o.dat", genpile.c_str(), number >> 6 & 7, number >> 3 & 7,
                    number & 7);
      FILE* f = std::fopen(name, "wb");
      if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "piletapes: cannot write %s\n", name);
        return false;
      }
      // The best runs of one course in each group.
      if (index != group) continue;
      std::snprintf(name, sizeof name, "%s/hoop%o%o%oG.rec", genpile.c_str(), number >> 6 & 7, number >> 3 & 7,
                    number & 7);
      if (!record(where, 0, path, path.duration(), Engine{}, name)) return false;
    }
  return true;
}

}  // namespace piletapes
