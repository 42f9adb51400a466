// The tape tests' common ground: a scratch game folder, the flight globals
// at their load values, headless flight-model services with the player's
// aircraft as a world object, the recorder's hooks at their defaults and
// no decks; a world of a given size when a test asks for one.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gametest.h"
#include "matrix33.h"
#include "physserv.h"
#include "recording.h"

class World;

inline Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
inline Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
inline Fixpoint D(double d) { return Fixpoint::from_double(d); }
inline double dbl(Fixpoint v) { return v.to_double(); }
inline QVec3 V(double x, double y, double z) { return QVec3(D(x), D(y), D(z)); }
inline QVec3 col(const Matrix33& m, int j) { return QVec3(m.m[0][j], m.m[1][j], m.m[2][j]); }

// The recorder's view of the tow plane, as the game's services give it.
class TowPhysics : public HeadlessPhysics {
 public:
  bool tow_tape(QVec3& pos, QVec3& vel) override;
};

class TapeTest : public GameTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A world of data tiles across x down (extents 1,536 physics units a
  // tile), with place 12's reference height, and the object system over
  // its map with the player's aircraft object at the origin.
  void make_world(int across, int down, int base_altitude = 0);
  // The object system alone (4 x 4 tiles) and the aircraft object.
  void make_objects();

  // The aircraft's state: level, nose along -x, at p with velocity v.
  static void place_aircraft(const QVec3& p, const QVec3& v);
  // The aircraft rolled by angle radians about its nose.
  static void roll_aircraft(double angle);

  // Snapshots of the deck at the clock from `from` to `to` (seconds) in
  // steps of `step`, fn run before each with the clock.
  static void run(Recording& deck, double from, double to, double step,
                  const std::function<void(double)>& fn = nullptr);

  static std::vector<uint8_t> bytes_of(const std::string& name);
  static long size_of(const std::string& name);

  // A tape written in code: its blocks of samples and events as given.
  struct Sample {
    double t;
    QVec3 p, v = V(0, 0, 0);
    Matrix33 m = IdentityMatrix33();
    double engine = 0;
  };
  struct Event {
    double t;
    int cell_x = 0, cell_y = 0, smoke = 0, kind = RSC_STATE;
    int32_t a = 0, b = 0;  // kind data: speech, view/model, look
  };
  struct Block {
    std::vector<Sample> samples;
    std::vector<Event> events;
  };
  static void write_tape(const char* name, const std::vector<Block>& blocks, int place = 0, int plane = 0);
  // A tape of one block: straight flight along -x at 50 m/s from x0,
  // samples every dt from 0 to end seconds, one event at 0.
  static void write_straight_tape(const char* name, double x0, double end, double dt = 0.25, int plane = 0);

  TowPhysics physics;
  _PelorObj* aircraft = nullptr;
  World* world = nullptr;
};

// What a tape holds, read back through its records.
struct TapeContents {
  RecordingHeader header;
  std::vector<RecordingEntry> blocks;
  std::vector<RPosition> samples;        // in order
  std::vector<RStatusChange> events;     // in time order
  bool ok = false;
};
TapeContents read_tape(const char* name);
