/*
 * Sets up the aircraft, world and recorder state that tape tests share, and writes and reads tape
 * files block by block. SetUp and TearDown bracket each test and put the globals back, while
 * make_objects or make_world is called by tests that need an object system. write_tape and
 * read_tape agree on one block layout: samples fill slots from the bottom, events from the top.
 */
#include "tapetest.h"

#include <filesystem>
#include <fstream>

#include "aircraftstate.h"
#include "flightvars.h"
#include "ghost.h"
#include "land.h"
#include "palette.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "physics.h"
#include "recorder.h"
#include "tapeloop.h"
#include "tapes.h"
#include "world.h"
#include "wrldload.h"

bool TowPhysics::tow_tape(QVec3& pos, QVec3& vel) { return recorder_seam().tow_tape(pos, vel); }

void TapeTest::SetUp() {
  GameTest::SetUp();
  MOVRA_reset_globals();
  set_physics_services(&physics);
  tapes_install();
  tape_loop = tape_loop_defaults();
  tape_loop.set_smoke(0);
  // Cleared so that TearDown can delete both whether or not a test made them.
  recording = GhostRecording = nullptr;
  recorder_z_offset = R(0);
  hoops_running = 0;
  crd_incrash = 0;
  place_aircraft(V(0, 0, 800), V(-50, 0, 0));
}

void TapeTest::TearDown() {
  delete recording;
  delete GhostRecording;
  recording = GhostRecording = nullptr;
  ghost_punt();
  ghost_shown = 0;
  // The object system goes while the world still exists, and only if a test started one.
  if (ObjSystemReady()) FreeObjSystem();
  aircraft = physics.aircraft = nullptr;
  // Cleared only when it still names this fixture's world, which is about to be deleted.
  if (wrldload_world == world) wrldload_world = nullptr;
  delete world;
  world = nullptr;
  set_recorder_seam(nullptr);
  set_physics_services(nullptr);
  tape_loop = tape_loop_defaults();
  MOVRA_reset_globals();
  GameTest::TearDown();
}

void TapeTest::make_objects() {
  InitObjSystem(4, 4);
  aircraft = CreateObj(nullptr, nullptr, F(4), nullptr, OBJ_DRAWABLE | OBJ_UPDATABLE, nullptr, nullptr);
  physics.aircraft = aircraft;
}

void TapeTest::make_world(int across, int down, int base_altitude) {
  WorldPlaces places;
  places[12].data.row = base_altitude;
  places[12].data.y = base_altitude;
  unsigned char rgb[768];
  // A grey ramp: bytes 15, 16 and 17 all become 5, so colour 5 is (5, 5, 5).
  for (int i = 0; i < 768; i++) rgb[i] = uint8_t(i / 3);
  world = new World(new Land(ImageCoOrd(across, down)), nullptr, places, Palette(rgb));
  wrldload_world = world;
  InitObjSystem(2 * across, 2 * down);
  aircraft = CreateObj(nullptr, nullptr, F(4), nullptr, OBJ_DRAWABLE | OBJ_UPDATABLE, nullptr, nullptr);
  physics.aircraft = aircraft;
}

void TapeTest::place_aircraft(const QVec3& p, const QVec3& v) {
  aircraft_position = p;
  aircraft_velocity = v;
  aircraft_orientation = IdentityMatrix33();
}

// Replaces the orientation rather than adding to it, so two calls do not accumulate.
void TapeTest::roll_aircraft(double angle) {
  aircraft_orientation = XRotationMatrix33(D(angle));
}

void TapeTest::run(Recording& deck, double from, double to, double step, const std::function<void(double)>& fn) {
  // The slack keeps the last step despite rounding: three steps of 0.1 add up to slightly more
  // than 0.3. The step must be positive.
  for (double t = from; t <= to + 1e-9; t += step) {
    // Runs before the snapshot, so what it changes is in the sample taken at t.
    if (fn) fn(t);
    deck.snapshot(D(t));
  }
}

std::vector<uint8_t> TapeTest::bytes_of(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Gives -1 when the size cannot be read, which tells a missing file from an empty one.
long TapeTest::size_of(const std::string& name) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(name, ec);
  return ec ? -1 : long(n);
}

void TapeTest::write_tape(const char* name, const std::vector<Block>& blocks, int place, int plane) {
  RecordingHeader h;
  h.place = place;
  h.plane = plane;
  TapeFile f(h, &pelorDatapath, name);
  for (size_t n = 0; n < blocks.size(); n++) {
    EXPECT_LT(blocks[n].samples.size() + blocks[n].events.size(), size_t(TAPE_SLOTS) + 1);
    // The two ends may meet but not overlap. Stopping here leaves the blocks already written in
    // the file.
    if (blocks[n].samples.size() + blocks[n].events.size() > size_t(TAPE_SLOTS)) return;
    RecordingEntry e{};
    // These two values mean an empty block. Both indexes are stepped before use, so the first
    // sample lands in slot 0 and the first event in slot TAPE_SLOTS - 1.
    e.last_sample = -1;
    e.first_status = TAPE_SLOTS;
    for (const Sample& s : blocks[n].samples) {
      RPosition p{};
      p.time = D(s.t);
      p.position = s.p;
      p.second = col(s.m, 1);
      // The nose is minus the first column of the matrix.
      p.nose = -col(s.m, 0);
      p.third = col(s.m, 2);
      p.velocity = s.v;
      p.engine = D(s.engine);
      put_sample(p, e.slot[++e.last_sample]);
    }
    for (const Event& ev : blocks[n].events) {
      RStatusChange c;
      c.time = D(ev.t);
      c.cell_x = ev.cell_x;
      c.cell_y = ev.cell_y;
      c.smoke = uint8_t(ev.smoke);
      c.kind = int8_t(ev.kind);
      if (ev.kind == RSC_VIEW) c.set_view(ev.a, ev.b);
      if (ev.kind == RSC_HEAD) c.set_look_code(int16_t(ev.a));
      if (ev.kind == RSC_VOICE) c.set_speech_id(ev.a);
      put_status(c, e.slot[--e.first_status]);
    }
    f.recwrite(e, int(n));
  }
}

void TapeTest::write_straight_tape(const char* name, double x0, double end, double dt, int plane) {
  std::vector<Block> blocks;
  int i = 0;
  for (double t = 0; t <= end + 1e-9; t += dt, i++) {
    // Each block takes 40 samples and opens with one event at its first sample's time. With dt 1
    // and end 50 there are 51 samples: a block of 40, then one of 11 whose event is at 40.
    if (i % 40 == 0) {
      blocks.emplace_back();
      blocks.back().events.push_back({t});
    }
    // The position moves by the same -50 per second that the velocity states.
    blocks.back().samples.push_back({t, V(x0 - 50 * t, -100, 500), V(-50, 0, 0)});
  }
  write_tape(name, blocks, 0, plane);
}

TapeContents read_tape(const char* name) {
  TapeContents c;
  TapeFile f(&pelorDatapath, name, RF_READ_ONLY);
  // A tape that does not open gives empty contents with ok still false.
  if (!f.ok()) return c;
  c.ok = true;
  c.header = f.header();
  for (int n = 0; n < f.entry_count(); n++) {
    RecordingEntry e;
    f.recread(e, n);
    c.blocks.push_back(e);
    // The stored index is also held under TAPE_SLOTS, so a damaged one cannot run past the slots.
    for (int i = 0; i <= e.last_sample && i < TAPE_SLOTS; i++) {
      RPosition p;
      get_sample(e.slot[i], p);
      c.samples.push_back(p);
    }
    // Going down from the top returns the events in the order they were written.
    for (int i = TAPE_SLOTS - 1; i >= e.first_status && i >= 0; i--) {
      RStatusChange s;
      get_status(e.slot[i], s);
      c.events.push_back(s);
    }
  }
  return c;
}
