// Everything the flight model asks of the rest of the game goes through one
// PhysicsServices: the terrain, the crash start, sounds, grey-out, head
// input, preferences, the tow-plane tape, world objects and particles. The
// flight model never calls those subsystems itself, so it runs the same
// over the real world and over HeadlessPhysics (the tests' terrain and
// recording stubs).
//
// Positions and directions are in the physics frame (metres, x east, y
// north, z up); the services convert where they must.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fixpp.h"
#include "qvec3.h"

class PhysicsServices {
 public:
  virtual ~PhysicsServices() = default;

  // Terrain height in metres under the physics point (x, y).
  virtual Fixpoint terrain_height(Fixpoint x, Fixpoint y) = 0;
  // An upward normal of the terrain under p, physics axes, not normalised;
  // answers the grid size of the query, as the land does.
  virtual Fixpoint terrain_normal(const QVec3& p, QVec3& normal) = 0;

  // The rest defaults to doing nothing: the flight loop overrides what it
  // has built.

  // The game-side crash start (breaks the model into pieces); answers the
  // piece count.
  virtual int do_crash() { return 0; }
  // which: 0 the structural-load creak, 1 the airspeed creak.
  virtual void audio_do_creak(int /*which*/, Fixpoint /*level*/) {}
  virtual void audio_play_sfx(int /*id*/) {}
  // Both raw 16.16.
  virtual void do_gray_out(long /*grey*/, long /*black*/) {}
  // True only while the view takes head input (the 3D cockpit).
  virtual bool accept_head_inputs() { return false; }
  // Preference 0..36 of the current logbook (its table default unloaded).
  virtual uint16_t get_pref(int /*which*/) { return 0; }
  // The tow-plane tape's current playback position and velocity; false
  // while no tape plays.
  virtual bool tow_tape(QVec3& /*pos*/, QVec3& /*vel*/) { return false; }
  // Moves pos by one map repeat toward ref where it lies more than half a
  // repeat away in x or y.
  virtual void block_relativize(const QVec3& /*ref*/, QVec3& /*pos*/) {}
  // The player aircraft's world object: its map repeat.
  virtual void set_aircraft_repeat(int16_t /*x*/, int16_t /*y*/) {}
  virtual void get_aircraft_repeat(int16_t& x, int16_t& y) { x = y = 0; }

  // World objects the flight model makes (rope segments, crash pieces), by
  // handle; 0 is no object.
  typedef void (*ObjUpdate)(void* obj);
  virtual int create_object(const QVec3* /*pos*/, Fixpoint /*size*/, void* /*user*/, uint16_t /*flags*/) {
    return 0;
  }
  virtual void move_object(int /*obj*/, const QVec3& /*pos*/) {}
  virtual void wrap_object(int /*obj*/) {}
  // The object takes the aircraft object's map repeat (and is wrapped).
  virtual void copy_aircraft_tile(int /*obj*/) {}
  virtual void delete_object(int /*obj*/) {}

  // Particle systems (the thermal columns), by handle; 0 is none.
  virtual int particles_init(int /*n*/, Fixpoint /*a*/, Fixpoint /*b*/, const QVec3& /*v*/, int /*tluc*/) {
    return 0;
  }
  virtual void particles_free(int /*sys*/) {}
  virtual void particles_update(int /*sys*/, Fixpoint /*dt*/) {}
  virtual int particles_tluctab_add(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) { return 0; }

  // Binds a cooked key code to a callback for the context mask (the
  // toolkit's hotkeys); the callback answers true when it took the key.
  typedef bool (*HotkeyFunc)(uint16_t key, uint32_t context, void* data);
  virtual void hotkey_add(uint16_t /*key*/, uint32_t /*context*/, HotkeyFunc /*func*/, void* /*data*/) {}
};

// The services in use: the headless ones until the game installs its own.
PhysicsServices& physics_services();
// Installs s (null: the headless ones again); answers the previous one.
PhysicsServices* set_physics_services(PhysicsServices* s);

// Terrain without a world and stubs that write down what they were asked:
// a plane z = base + slope_x x + slope_y y.
class HeadlessPhysics : public PhysicsServices {
 public:
  Fixpoint base = Fixpoint::from_raw(0);
  Fixpoint slope_x = Fixpoint::from_raw(0), slope_y = Fixpoint::from_raw(0);

  // One line per call other than the terrain: "creak 0 45875" and so on
  // (values raw).
  std::vector<std::string> calls;
  int crash_answer = 0;
  bool head_inputs = false;
  uint16_t prefs[37] = {};
  bool tape_playing = false;
  QVec3 tape_pos{Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)};
  QVec3 tape_vel = tape_pos;
  int16_t repeat_x = 0, repeat_y = 0;
  Fixpoint last_grey = Fixpoint::from_raw(0), last_black = Fixpoint::from_raw(0);

  Fixpoint terrain_height(Fixpoint x, Fixpoint y) override;
  // (-slope_x, -slope_y, 1), grid size 1.0.
  Fixpoint terrain_normal(const QVec3& p, QVec3& normal) override;
  int do_crash() override;
  void audio_do_creak(int which, Fixpoint level) override;
  void audio_play_sfx(int id) override;
  void do_gray_out(long grey, long black) override;
  bool accept_head_inputs() override { return head_inputs; }
  uint16_t get_pref(int which) override;
  bool tow_tape(QVec3& pos, QVec3& vel) override;
  void set_aircraft_repeat(int16_t x, int16_t y) override;
  void get_aircraft_repeat(int16_t& x, int16_t& y) override;
  int create_object(const QVec3* pos, Fixpoint size, void* user, uint16_t flags) override;
  void delete_object(int obj) override;
  int particles_init(int n, Fixpoint a, Fixpoint b, const QVec3& v, int tluc) override;
  void particles_free(int sys) override;
  // "hotkey 0x212d 20": code in hex, mask in decimal.
  void hotkey_add(uint16_t key, uint32_t context, HotkeyFunc func, void* data) override;

  // Count of calls whose line starts with the word.
  int count(const std::string& word) const;

 private:
  void note(const std::string& line) { calls.push_back(line); }
  int next_handle_ = 1;
};
