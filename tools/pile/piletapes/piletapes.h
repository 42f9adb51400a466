// The sample pile's flight tapes, recorded by the game's own deck along
// paths of the kinematic path builder, over the locations' worlds as the
// game loads them: the tow-plane tapes, the looping demonstration flights
// and the sample pilot's logged flights. Positions are kept as a flight
// keeps them, inside the map's repeat with the repeat as the grid cell.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pathbuild.h"

class World;

namespace piletapes {

constexpr int kLocations = 11;
constexpr int kTowPlane = 1;  // the Decathlon
constexpr double kTowAhead = 100;       // m ahead of place 1
constexpr double kTowRoll = 25;         // s on the runway
constexpr double kTowClimb = 3;         // m/s
constexpr double kTowCeiling = 600;     // m above the field
constexpr double kTowEnd = 180;         // s
constexpr double kTowSpeed = 30;        // m/s, lift-off and climb
constexpr double kSuperLength = 120;    // s

// A location's world, loaded from its large catalogue in folder, as the
// game's flight loads it (the recorder takes its extents from it).
class Location {
 public:
  Location(const std::string& folder, int location);
  ~Location();
  Location(const Location&) = delete;
  Location& operator=(const Location&) = delete;

  int number() const { return number_; }
  // Place i on the ground, physics units (the middle of its world unit).
  pathbuild::Vec3 place(int i) const;
  // Place i's heading, radians from +x toward +y.
  double heading(int i) const;
  // The reference height, whole metres (place 12).
  double field() const;
  // The terrain's height under a physics point, anywhere on the repeating
  // map.
  double terrain(double x, double y) const;
  // The map's repeat, physics units.
  double extent_x() const;
  double extent_y() const;

 private:
  int number_;
  World* world_ = nullptr;
};

// How a recorded flight's aircraft runs besides its path.
struct Engine {
  double rpm = 2400;  // the glider: its throttle setting
  // Smoke on between these times (none when from >= to).
  double smoke_from = 0, smoke_to = 0;
  // The flight ends in a crash at its last instant.
  bool crash = false;
};

// Records the path from 0 to seconds onto tape `name` (written whole or
// not at all), for place and plane, with the deck rewound (samples every
// 0.2 s). The world's grid cell follows the path across the map's edges.
bool record(const Location& where, int plane, const pathbuild::Flight& path, double seconds, const Engine& engine,
            const std::string& name);

// The path's lowest clearance over the terrain between from and to seconds.
double clearance(const Location& where, const pathbuild::Flight& path, double from, double to);

// The tow plane's lowest clearance over the ground after lift-off, less
// half its height over the field: the ground may rise by half of what the
// climb has gained. 0 or more is enough.
double tow_clearance(const Location& where, const pathbuild::Flight& path);
// The tow plane of a location: D16's take-off and climb straight ahead,
// where the hills let it; else climbing in wide circles after the first
// part of the climb.
pathbuild::Flight tow_path(const Location& where);
// The looping demonstration of a location: two minutes of figures from
// over place 0, high enough over the hills.
pathbuild::Flight super_path(const Location& where, double& seconds);

// Every tow-plane and demonstration tape into genpile; false on the first
// failure, said on standard error.
bool write_location_tapes(const std::string& genpile);
// The sixteen hoop courses "hoopNNN.dat" and the best-run tapes
// "hoopNNNG.rec" of courses 0, 65, 130 and 195 into genpile.
bool write_hoop_courses(const std::string& genpile);
// The lesson demonstration tapes demo.00 .. demo.34 into genpile: each
// lesson's clean figure (pathbuild's lesson paths) in the lesson's
// aircraft. They play incrementally, turned and moved onto the aircraft,
// all but lesson 3's: its take-off is recorded where a lesson-3 flight
// begins, on place 1 of location 2, with the depth the deck adds to that
// tape taken off.
bool write_demo_tapes(const std::string& genpile);
// The aircraft a lesson is flown in.
int lesson_plane(int lesson);

// The sample pilot "logs/pilot007.log" and its tapes "record/rec<n>.7" in
// the game folder (the working folder), only when the log is missing.
bool write_sample_pilot(const std::string& genpile);

}  // namespace piletapes
