// The pilot's numbered preferences: 37 16-bit values kept in the current
// pilot log's preferences entry, read and set by number, each with a
// default and a setter that makes a new value take effect. Until a log's
// values have been applied once (use_prefs), a read answers the default and
// a write is dropped.
//
// This library sits below everything that reads preferences, so the
// setters of the modules above it cannot be named here: their rows start
// with pref_store_only and the module installs its own setter at start-up
// (install_pref_setter). The values live in the log, which is above too; it
// hands itself in as the PrefStore.
#pragma once

#include <cstdint>

#include "fixpp.h"

constexpr int PREF_COUNT = 37;
// Preference 34 holds this in an entry written by this version.
constexpr uint16_t PREF_VERSION = 100;

// The preferences by number.
namespace Pref {
enum : int {
  engine_volume = 0,   // 0..5
  master_volume = 1,   // 0..5
  voice_volume = 2,    // 0..5
  video_mode = 3,      // 0..3
  cockpit = 4,         // 0..4
  terrain_detail = 5,  // 0..4
  clouds = 6,          // 0/1
  model_detail = 7,    // 0..2
  gforce = 8,          // 0/1
  camera = 9,          // 0..6
  fullscreen = 10,     // bits: 0 dials, 1 notepad
  thermals = 11,       // 0/1
  wind_direction = 12, // 0..7
  wind_strength = 13,  // 0..4, 4 calm
  mouse_mode = 16,
  lesson_position = 17,  // page << 8 | lesson
  aircraft = 18,         // 0..4
  location = 19,         // 0..10
  haze = 20,             // 0..4
  blending = 21,         // 0/1
  macro_speed = 22,
  sun_effects = 23,      // 0/1
  ghost_plane = 24,
  instructor_arrows = 25,  // 0/1
  plane_strength = 26,     // 0/1
  crash_camera = 27,
  hoop_course = 28,        // course / 64 << 8 | course % 64
  headset = 29,            // 0..2
  flight_model = 30,       // 0/1
  side_windows = 31,
  fbo_border = 32,
  highres_fbo = 33,        // 0/1
  version = 34,
  inside_cockpit = 35,     // 0..4
  dead_zone = 36,          // 0..2
};
}  // namespace Pref

// The preference values of a pilot log's preferences entry (type 129),
// preference n stored at entry offset 9 + 2n.
struct PreferencesLogEntry {
  uint16_t pref[PREF_COUNT];
};

typedef void (*PrefSetter)(uint16_t value);
struct PrefFunc {
  PrefSetter setter;  // null: the preference has none
  uint16_t def;
};
// The table by number.
extern PrefFunc pref_funcs[PREF_COUNT];

// A setter that does nothing: the rows of setters whose modules install
// their own (the volumes, video mode, cockpits, detail, clouds, grey-out,
// camera, full-screen options, haze, blending, sun, ghost, arrows, head-set,
// high-resolution front end, dead zone) hold it until they do.
void pref_store_only(uint16_t value);
// Installs a module's setter for preference n (null: none); false for a
// number out of range.
bool install_pref_setter(int n, PrefSetter setter);

// Where the values are kept: the first preferences entry of the log in
// use. read answers false when there is none (or no log); write stores the
// values into that entry, its other bytes unchanged.
class PrefStore {
 public:
  virtual ~PrefStore() = default;
  virtual bool read(PreferencesLogEntry& values) = 0;
  virtual void write(const PreferencesLogEntry& values) = 0;
};
// The store in use (null: none, every lookup finds no entry).
void set_pref_store(PrefStore* store);

// The value of preference n: the default until loaded, 0 for numbers
// outside 0..36 and while the log has no preferences entry.
uint16_t get_pref(int n);
// Stores the value in the log's entry (dropped until loaded or without an
// entry); with apply, then calls the setter.
void set_pref_func(int n, uint16_t value, bool apply);
// Calls the setter with the current value; answers the value.
uint16_t check_pref(int n);
// Makes e the current values and applies them all: an entry whose version
// is not PREF_VERSION is first reset to the defaults (answered true).
// Afterwards the wind is calm and the thermals off, whatever e held.
bool use_prefs(PreferencesLogEntry* e);
// The 37 defaults into e.
void pref_set_defaults(PreferencesLogEntry* e);
// Hotkey: data is preference | count << 16; steps the preference to the
// next value, 0 after count - 1, applied. Answers true.
bool pref_cycle_func(uint16_t key, uint32_t context, void* data);
inline void* pref_cycle_data(int n, int count) {
  return reinterpret_cast<void*>(uintptr_t(uint32_t(n) | uint32_t(count) << 16));
}
// The display text of preference n: its name (item n of string resource
// 606) and its value's text (item pref_vals[n] + value), at most size - 1
// characters. 35 and 36 give the name alone; a value outside the
// preference's range shows the default's text.
void get_pref_string(int n, char* buffer, int size);
extern const uint16_t pref_vals[35];
constexpr uint16_t PREF_STRINGS = 606;

// Whether a first use_prefs has run (for the tests: forgetting it starts a
// run afresh, cache and store included).
bool prefs_loaded();
void prefs_forget();

// The setters of this library (the flight model, the 3D library and the
// wind); the empty ones exist for the table's layout.
void model_detail_pref(uint16_t v);
void thermals_pref(uint16_t v);
void wind_pref(uint16_t v);
void mouse_mode_pref(uint16_t v);
void macro_speed_pref(uint16_t v);
void plane_str_pref(uint16_t v);
void crash_cam_pref(uint16_t v);
void flight_model_pref(uint16_t v);

// Wind speeds in miles per hour by 4 - strength.
extern const Fixpoint wind_speeds[5];
// The wind of a direction 0..7 and strength 0..4 in miles per hour (x
// east, y north); out-of-range values count as the defaults.
void pref_wind_vector(uint16_t direction, uint16_t strength, Fixpoint mph[2]);

// The cockpit preference (4): the view mode of each value (0 the 3D
// cockpit, 1 full screen, 2 the 2D panel, 3 half screen, 5 the outside view
// in full screen) and the cockpit kind it builds.
extern const int pref_cockpits[5];
extern const int pref_cockpit_kinds[5];
// What cockpit_mode_pref does to the preferences before it builds the
// cockpit: during lesson 34 the value becomes 2, kept as preference 35;
// otherwise an inside view is kept as preference 35 (neither applied).
// Answers the value whose mode and kind (index value % 5) the setter then
// puts in force.
uint16_t pref_cockpit_rule(uint16_t v, bool lesson34);

// The haze preference (20): the haze density of a value (raw 16.16, value
// mod 5) and its square term.
extern const fix haze_values[5];
void pref_haze_terms(uint16_t v, fix& density, fix& square);
