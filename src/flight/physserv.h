// Everything the flight model asks of the rest of the game goes through one
// PhysicsServices: the terrain, the crash start, sounds, grey-out, head
// input, preferences, the tow-plane tape, particles, the crash model and
// drawing. The flight model never calls those subsystems itself, so it
// runs the same over the real world and over HeadlessPhysics (the tests'
// terrain and recording stubs). The rope's segments and the crash pieces
// are world objects of the object system itself (pelorobjs.h), which runs
// headless as it is.
//
// Positions and directions are in the physics frame (metres, x east, y
// north, z up); the services convert where they must.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fixpp.h"
#include "imagecoord.h"
#include "matrix33.h"
#include "qvec3.h"

class Camera;
struct _PelorObj;

// A place of the world catalogue as the thermals read it: its tile column
// and row, its position on the ground (world frame, world units) and its two
// heading words, which a thermal place uses for its size and strength.
struct CataloguePlace {
  int column, row;
  QVec3 position;
  Fixpoint heading_x, heading_y;
};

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

  // The game-side crash start: releases the tow rope; when no crash runs,
  // breaks the model into breakObjs with a scene object each, hides the
  // aircraft and sets crd_incrash. Answers the piece count (0 while a crash
  // runs).
  virtual int do_crash() { return 0; }
  // Ends a crash: deletes the pieces' objects and shows the aircraft (with
  // rebuild, built again); false when no crash ran.
  virtual bool finish_crash(bool /*rebuild*/) { return false; }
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
  // Emits new particles along the source (particlesys_source); answers how
  // many.
  virtual int particles_source(int /*sys*/, Fixpoint /*dt*/, const QVec3& /*source*/, const QVec3& /*spread*/,
                               const QVec3& /*velocity*/, int /*repeat_x*/, int /*repeat_y*/, Fixpoint /*a*/,
                               Fixpoint /*b*/, Fixpoint /*c*/, Fixpoint /*d*/, int /*e*/) {
    return 0;
  }
  // Gives every particle of the system the map repeat.
  virtual void particles_set_repeat(int /*sys*/, int /*repeat_x*/, int /*repeat_y*/) {}
  // Draws the live particles through the camera; non-zero when any was drawn.
  virtual int particles_render(int /*sys*/, Camera& /*camera*/, const QVec3& /*reference*/, int /*side*/) {
    return 0;
  }

  // The wreck. The items of an aircraft type's crash model (resource 6810 +
  // type): how many, and item i's bytes (false when it cannot be had).
  virtual int crash_model_count(int /*type*/) { return 0; }
  virtual bool crash_model_item(int /*type*/, int /*i*/, const uint8_t*& /*data*/, size_t& /*size*/) {
    return false;
  }
  // One of the piece-hit sounds, unless three of their class play.
  virtual void play_crash_piece_hit() {}
  // The world object's ground shadow; null when none is made.
  virtual _PelorObj* setup_shadow_object(_PelorObj* /*owner*/, const void* /*model*/) { return nullptr; }
  // The sun's direction.
  virtual QVec3 sun_vec() { return QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)); }
  // Draws a piece of the broken model lit from light, inside the object
  // frame at pos (physics units, relative to the origin repeat).
  virtual void draw_break_piece(int /*reference*/, const void* /*model*/, const QVec3& /*pos*/,
                                const Matrix33& /*orientation*/, const QVec3& /*light*/) {}
  // A 3D line in a palette colour (physics units, relative to the origin
  // repeat).
  virtual void draw_line(const QVec3& /*a*/, const QVec3& /*b*/, int /*colour*/) {}
  // The millisecond clock.
  virtual uint32_t clock_ms() { return 0; }
  // The player aircraft's world object; null while there is none.
  virtual _PelorObj* aircraft_object() { return nullptr; }

  // The loaded world. Its land in tiles: the data tiles and the whole
  // (mirrored) map; false with no world.
  virtual bool land_tiles(int& /*data_w*/, int& /*data_h*/, int& /*map_w*/, int& /*map_h*/) { return false; }
  // Place i (0..12) of the world catalogue; false when there is none.
  virtual bool world_place(int /*i*/, CataloguePlace& /*out*/) { return false; }
  // The frame's eye, physics units.
  virtual void eye(QVec3& pos, Matrix33& orientation) {
    pos = QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0));
    orientation = IdentityMatrix33();
  }
  // The main view's size and aspect (kept with the player aircraft's object).
  virtual void main_view(ImageCoOrd& size, Fixpoint& aspect) {
    size = ImageCoOrd(640, 480);
    aspect = Fixpoint::from_int(1);
  }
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
  bool head_inputs = false;
  uint16_t prefs[37] = {};
  bool tape_playing = false;
  QVec3 tape_pos{Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)};
  QVec3 tape_vel = tape_pos;
  int16_t repeat_x = 0, repeat_y = 0;
  Fixpoint last_grey = Fixpoint::from_raw(0), last_black = Fixpoint::from_raw(0);
  uint32_t clock = 0;
  _PelorObj* aircraft = nullptr;
  // The crash start's own state: the crash camera's due time and focus.
  uint32_t crash_switch_time = 0;
  int crash_focus = 0;
  // Crash-model items per aircraft type.
  std::vector<std::vector<uint8_t>> crash_items[5];
  QVec3 sun{Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)};
  // The lines drawn, in order.
  struct Line {
    QVec3 a, b;
    int colour;
  };
  std::vector<Line> lines;
  // The loaded world: none unless has_world.
  bool has_world = false;
  int data_w = 0, data_h = 0, map_w = 0, map_h = 0;
  std::vector<CataloguePlace> places;
  QVec3 eye_pos = sun;
  // What particles_render answers.
  int particles_drawn = 1;
  // The map's repeat in physics metres for block_relativize; 0 no wrap.
  Fixpoint repeat = Fixpoint::from_raw(0);
  QVec3 last_light = sun;

  Fixpoint terrain_height(Fixpoint x, Fixpoint y) override;
  // (-slope_x, -slope_y, 1), grid size 1.0.
  Fixpoint terrain_normal(const QVec3& p, QVec3& normal) override;
  void audio_do_creak(int which, Fixpoint level) override;
  void audio_play_sfx(int id) override;
  void do_gray_out(long grey, long black) override;
  bool accept_head_inputs() override { return head_inputs; }
  uint16_t get_pref(int which) override;
  bool tow_tape(QVec3& pos, QVec3& vel) override;
  void set_aircraft_repeat(int16_t x, int16_t y) override;
  void get_aircraft_repeat(int16_t& x, int16_t& y) override;
  int particles_init(int n, Fixpoint a, Fixpoint b, const QVec3& v, int tluc) override;
  void particles_free(int sys) override;
  // "hotkey 0x212d 20": code in hex, mask in decimal.
  void hotkey_add(uint16_t key, uint32_t context, HotkeyFunc func, void* data) override;
  // "update 3", "source 3", "render 3", "tiles 3 -1 0".
  void particles_update(int sys, Fixpoint dt) override;
  int particles_tluctab_add(int32_t a, int32_t b, int32_t c) override;
  int particles_source(int sys, Fixpoint dt, const QVec3& source, const QVec3& spread, const QVec3& velocity,
                       int repeat_x, int repeat_y, Fixpoint a, Fixpoint b, Fixpoint c, Fixpoint d, int e) override;
  void particles_set_repeat(int sys, int repeat_x, int repeat_y) override;
  int particles_render(int sys, Camera& camera, const QVec3& reference, int side) override;
  // The game-side crash start over the pieces of crash_items: "crash", then
  // as the game does it (the shadow requests, sound 1224).
  int do_crash() override;
  // "finish": deletes the pieces' objects, clears the pieces and the flag.
  bool finish_crash(bool rebuild) override;
  int crash_model_count(int type) override;
  bool crash_model_item(int type, int i, const uint8_t*& data, size_t& size) override;
  void play_crash_piece_hit() override { note("hit"); }
  // "shadow"; makes none.
  _PelorObj* setup_shadow_object(_PelorObj* owner, const void* model) override;
  QVec3 sun_vec() override { return sun; }
  // "piece <reference>".
  void draw_break_piece(int reference, const void* model, const QVec3& pos, const Matrix33& orientation,
                        const QVec3& light) override;
  void draw_line(const QVec3& a, const QVec3& b, int colour) override;
  uint32_t clock_ms() override { return clock; }
  _PelorObj* aircraft_object() override { return aircraft; }
  bool land_tiles(int& dw, int& dh, int& mw, int& mh) override;
  bool world_place(int i, CataloguePlace& out) override;
  void eye(QVec3& pos, Matrix33& orientation) override;
  void block_relativize(const QVec3& ref, QVec3& pos) override;

  // Count of calls whose line starts with the word.
  int count(const std::string& word) const;

 private:
  void note(const std::string& line) { calls.push_back(line); }
  int next_handle_ = 1;
};
