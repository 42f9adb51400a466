// The sample hoop courses: four in each of the four groups, level chains
// of 8 to 24 rings along paths of the kinematic path builder, laid within
// (64..960)^2 world units of cell (0, 0) so every small catalogue holds
// them. Each hoop takes the path's body axes there (its first axis against
// the flight, its third the canopy's), as a hoop dropped from the aircraft
// would; the start hoop is the path's first point, heading west with the
// level attitude of the start state. Four courses get a best-run tape: the
// path flown through the hoops at their stored heights (the game lifts
// both alike).
#include <cmath>
#include <cstdio>
#include <string>

#include "hoopfile.h"
#include "piletapes.h"

namespace piletapes {

namespace {

using pathbuild::Flight;
using pathbuild::Vec3;

constexpr double kSpeed = 75;        // m/s along the path
constexpr double kLow = 3 * 64, kHigh = 3 * 960;  // the box, physics units
constexpr int kStartSize = 160;      // the start hoop holds the start point
constexpr int kTapeLocation = 3;

Flight course_path(int shape) {
  pathbuild::Start s;
  s.heading = M_PI;
  s.speed = kSpeed;
  switch (shape) {
    case 0: {  // a stadium
      s.position = {2300, -1000, 0};
      Flight f(s);
      f.line(16);
      f.level_turn(500, M_PI);
      f.line(16);
      f.level_turn(500, M_PI);
      return f;
    }
    case 1: {  // a figure of eight
      s.position = {2300, -1536, 0};
      Flight f(s);
      f.line(8);
      f.level_turn(450, 2 * M_PI);
      f.line(8);
      f.level_turn(450, 2 * M_PI, 1.0, true);
      return f;
    }
    case 2: {  // a slalom
      s.position = {2800, -1536, 0};
      Flight f(s);
      f.line(1);
      for (int k = 0; k < 2; k++) {
        f.level_turn(220, M_PI / 3);
        f.level_turn(220, 2 * M_PI / 3, 1.0, true);
        f.level_turn(220, M_PI / 3);
      }
      return f;
    }
    default: {  // round the box
      s.position = {2700, -600, 0};
      Flight f(s);
      f.line(26);
      f.level_turn(300, M_PI / 2);
      f.line(20);
      f.level_turn(300, M_PI / 2);
      f.line(20);
      f.level_turn(300, M_PI / 2);
      f.line(16);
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
    e.position = QVec3(fx(p.position.x / 3), fx(-p.position.y / 3), fx(p.position.z / 3));
    e.orientation = Matrix33(QVec3(fx(p.x_axis.x), fx(p.x_axis.y), fx(p.x_axis.z)),
                             QVec3(fx(p.y_axis.x), fx(p.y_axis.y), fx(p.y_axis.z)),
                             QVec3(fx(p.z_axis.x), fx(p.z_axis.y), fx(p.z_axis.z)));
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
      const std::vector<uint8_t> bytes = hoop_course_bytes(course(group, index, path));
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
