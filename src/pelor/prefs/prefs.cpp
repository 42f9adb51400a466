/*
 * Keeps the preference values as a cached copy of the log's entry and runs a setter when one is
 * applied. use_prefs must come first: it fills prefdata, points pdp at it and applies the rows of
 * pref_funcs. From then on get_pref answers from that cache, while set_pref_func changes one value
 * in both store and cache and can then call the setter. The hotkey and display functions go
 * through these same calls.
 */
#include "prefs.h"

#include <cstring>

#include "inp6d.h"
#include "qzsprintf.h"
#include "res.h"

// Rows are found by position, so their order must match the numbers in Pref. A null setter makes
// applying that preference a no-op. The lesson position default 0x0722 is page 7, lesson 0x22 =
// 34.
PrefFunc pref_funcs[PREF_COUNT] = {
    {pref_store_only, 3},       // 0 engine volume
    {pref_store_only, 5},       // 1 master volume
    {pref_store_only, 5},       // 2 voice volume
    {pref_store_only, 2},       // 3 video mode
    {pref_store_only, 3},       // 4 cockpit
    {pref_store_only, 2},       // 5 terrain detail
    {pref_store_only, 0},       // 6 clouds
    {model_detail_pref, 1},     // 7
    {pref_store_only, 1},       // 8 g-force grey-out
    {pref_store_only, 4},       // 9 chase camera
    {pref_store_only, 0},       // 10 full-screen options
    {thermals_pref, 0},         // 11
    {wind_pref, 0},             // 12 wind direction
    {wind_pref, 4},             // 13 wind strength
    {nullptr, 0},               // 14
    {nullptr, 0},               // 15
    {mouse_mode_pref, 0},       // 16
    {nullptr, 0x0722},          // 17 lesson position
    {nullptr, 0},               // 18 aircraft
    {nullptr, 3},               // 19 location
    {pref_store_only, 2},       // 20 haze
    {pref_store_only, 1},       // 21 blending
    {macro_speed_pref, 4},      // 22
    {pref_store_only, 1},       // 23 sun effects
    {pref_store_only, 1},       // 24 ghost plane
    {pref_store_only, 1},       // 25 instructor arrows
    {plane_str_pref, 1},        // 26
    {crash_cam_pref, 1},        // 27
    {nullptr, 0},               // 28 last hoop course
    {pref_store_only, 0},       // 29 head-set
    {flight_model_pref, 1},     // 30
    {nullptr, 1},               // 31 side windows
    {nullptr, 0},               // 32 front-end border
    {pref_store_only, 0},       // 33 high-resolution front end
    {nullptr, PREF_VERSION},    // 34
    {pref_store_only, 2},       // 35 inside cockpit
    {pref_store_only, 0},       // 36 joystick dead zone
};

// Item number of each preference's first value text, to which the value is added: preference 1 at
// value 5 gives 40 + 5 = 45, just before preference 2's texts start at 46.
const uint16_t pref_vals[35] = {34,  40,  46,  52,  56,  61,  66,  68,  71,  73,  79,  83,
                                85,  93,  98,  99,  103, 104, 106, 107, 109, 114, 116, 120,
                                122, 123, 125, 127, 129, 130, 133, 135, 137, 139, 139};

namespace {

// How many values each preference takes, where its range is known; 0
// where it is not (no value there counts as out of range).
constexpr uint8_t pref_range[PREF_COUNT] = {6, 6, 6, 4, 5, 5, 2, 3, 2, 7, 4, 2, 8, 5, 0, 0, 0, 0, 5,
                                            11, 5, 2, 0, 2, 0, 2, 2, 0, 0, 3, 2, 0, 0, 2, 0, 5, 3};

bool prefs_loaded_once = false;
PreferencesLogEntry prefdata;
PreferencesLogEntry* pdp = nullptr;
PrefStore* store = nullptr;

bool valid(int n) { return n >= 0 && n < PREF_COUNT; }

bool read_store(PreferencesLogEntry& e) { return store && store->read(e); }

void apply(int n, uint16_t value) {
  if (pref_funcs[n].setter) pref_funcs[n].setter(value);
}

}  // namespace

void pref_store_only(uint16_t) {}

// The default stays, and the new setter is not run here, so a value applied earlier reaches it
// only at the next apply.
bool install_pref_setter(int n, PrefSetter setter) {
  if (!valid(n)) return false;
  pref_funcs[n].setter = setter;
  return true;
}

void set_pref_store(PrefStore* s) { store = s; }

uint16_t get_pref(int n) {
  if (!prefs_loaded_once) return valid(n) ? pref_funcs[n].def : 0;
  if (!pdp) {
    if (!read_store(prefdata)) return 0;
    pdp = &prefdata;
  }
  return valid(n) ? pdp->pref[n] : 0;
}

void set_pref_func(int n, uint16_t value, bool apply_it) {
  if (!prefs_loaded_once || !valid(n)) return;
  PreferencesLogEntry e;
  // Works on a fresh copy of the whole entry, so the write changes just this value. Without an
  // entry the cache stays untouched and no setter runs.
  if (!read_store(e)) return;
  e.pref[n] = value;
  if (!pdp) {
    prefdata = e;
    pdp = &prefdata;
  } else {
    pdp->pref[n] = value;
  }
  store->write(e);
  // Must follow the cache update: wind_pref ignores its argument and reads both wind preferences
  // through get_pref.
  if (apply_it) apply(n, value);
}

uint16_t check_pref(int n) {
  const uint16_t v = get_pref(n);
  if (valid(n)) apply(n, v);
  return v;
}

void pref_set_defaults(PreferencesLogEntry* e) {
  for (int n = 0; n < PREF_COUNT; n++) e->pref[n] = pref_funcs[n].def;
}

bool use_prefs(PreferencesLogEntry* e) {
  // Set before any setter runs; otherwise get_pref would answer them defaults and set_pref_func
  // below would drop its writes.
  prefs_loaded_once = true;
  bool reset = false;
  // The version row's default is PREF_VERSION, so a reset entry passes this test next time. The
  // reset changes the caller's e.
  if (e->pref[Pref::version] != PREF_VERSION) {
    pref_set_defaults(e);
    reset = true;
  }
  prefdata = *e;
  pdp = &prefdata;
  for (int n = 0; n < PREF_COUNT; n++) apply(n, pdp->pref[n]);
  // Every log starts in calm air without thermals.
  set_pref_func(Pref::wind_strength, 4, true);
  set_pref_func(Pref::thermals, 0, true);
  // The tracker's first kind is its gain flag, the second its flag byte.
  if (i6d_info && i6d_info->gain_ok && get_pref(Pref::headset) == 0) set_pref_func(Pref::headset, 1, false);
  return reset;
}

bool pref_cycle_func(uint16_t, uint32_t, void* data) {
  const uint32_t word = uint32_t(reinterpret_cast<uintptr_t>(data));
  const int n = int(word & 0xFFFF);
  const uint16_t count = uint16_t(word >> 16);
  uint16_t v = uint16_t(get_pref(n) + 1);
  // With count 5, value 4 steps to 5 and becomes 0.
  if (v == count) v = 0;
  set_pref_func(n, v, true);
  return true;
}

void get_pref_string(int n, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  if (!valid(n)) return;
  const Ref name = MKREF(PREF_STRINGS, unsigned(n));
  // pref_vals ends at preference 34.
  if (n >= int(sizeof pref_vals / sizeof pref_vals[0])) {
    if (qz_snprintf(buffer, size_t(size), "%S", int(name)) < 0) buffer[0] = 0;
    return;
  }
  uint16_t v = get_pref(n);
  // A range of 0 skips this test. Cockpit value 9 is not below 5, so the default 3 gives item 56 +
  // 3 = 59.
  if (pref_range[n] && v >= pref_range[n]) v = pref_funcs[n].def;
  const Ref value = MKREF(PREF_STRINGS, unsigned(pref_vals[n] + v));
  if (qz_snprintf(buffer, size_t(size), "%S%S", int(name), int(value)) < 0) buffer[0] = 0;
}

bool prefs_loaded() { return prefs_loaded_once; }

void prefs_forget() {
  prefs_loaded_once = false;
  pdp = nullptr;
  store = nullptr;
  memset(&prefdata, 0, sizeof prefdata);
}
