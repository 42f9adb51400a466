/*
 * Checks how preference values travel: from a store's entry through use_prefs into the applied
 * set, and from set_pref_func back to the store and, on request, into the setter that acts on the
 * game. The fixture keeps the entry in memory and saves the global setter table, so tests can put
 * spies into it. Until load() has run, reads give defaults and writes are dropped, which is why
 * nearly all tests start with it. The later tests follow values into wind, flight limits, texture
 * mappers, haze and display texts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "3d.h"
#include "air.h"
#include "airplane.h"
#include "flightstep.h"
#include "gear.h"
#include "inp6d.h"
#include "prefs.h"
#include "qzsprintf.h"
#include "res.h"

namespace {

// The log's entry, in memory.
struct MemStore : PrefStore {
  // False plays a log that has no preferences entry: read fails and leaves v alone.
  bool has_entry = true;
  PreferencesLogEntry entry{};
  // Counts write calls, so a test can tell a dropped write from one that stored the same value.
  int writes = 0;
  bool read(PreferencesLogEntry& v) override {
    if (has_entry) v = entry;
    return has_entry;
  }
  void write(const PreferencesLogEntry& v) override {
    entry = v;
    writes++;
  }
};

// Setters are plain function pointers and carry no context, so the spies find their list through
// this global. It is null outside a running test, and note() then drops the text.
std::vector<std::string>* calls = nullptr;
void note(const std::string& s) {
  if (calls) calls->push_back(s);
}
// The number is a template argument so that each preference gets a function of its own that knows
// who it is: spy<13>(4) notes "13=4".
template <int N>
void spy(uint16_t v) {
  note(std::to_string(N) + "=" + std::to_string(v));
}

class Prefs : public ::testing::Test {
 protected:
  void SetUp() override {
    // install_pref_setter changes the global table, so the whole of it is kept and put back in
    // TearDown.
    memcpy(saved_, pref_funcs, sizeof saved_);
    prefs_forget();
    calls = &seen;
    pref_set_defaults(&store.entry);
  }
  void TearDown() override {
    memcpy(pref_funcs, saved_, sizeof saved_);
    prefs_forget();
    calls = nullptr;
    // The tracker test points this at a local variable, which is gone by now.
    i6d_info = &no_device;
  }
  // Applies the store's entry as the log's preferences.
  bool load() {
    set_pref_store(&store);
    // Handed over as a copy, so changes to the store come only through its write(). The result is
    // true when the entry had a foreign version and was replaced by the defaults.
    PreferencesLogEntry e = store.entry;
    return use_prefs(&e);
  }
  MemStore store;
  std::vector<std::string> seen;
  PrefFunc saved_[PREF_COUNT];
};

TEST_F(Prefs, UnloadedReadsTheDefaultsAndDropsWrites) {
  set_pref_store(&store);
  // The entry says 8, yet 3 is read below: setting a store does not load it.
  store.entry.pref[Pref::location] = 8;
  EXPECT_EQ(get_pref(Pref::location), 3);
  set_pref_func(Pref::location, 7, true);
  EXPECT_EQ(get_pref(Pref::location), 3);
  EXPECT_EQ(store.writes, 0);
  EXPECT_EQ(store.entry.pref[Pref::location], 8);
  EXPECT_EQ(get_pref(Pref::lesson_position), 0x0722);
  // Numbers outside the table read as 0.
  EXPECT_EQ(get_pref(37), 0);
  EXPECT_EQ(get_pref(-1), 0);
  EXPECT_FALSE(prefs_loaded());
}

TEST_F(Prefs, UsePrefsForcesCalmAirAndNoThermals) {
  store.entry.pref[Pref::wind_strength] = 0;
  store.entry.pref[Pref::thermals] = 1;
  store.entry.pref[Pref::location] = 9;
  EXPECT_FALSE(load());
  EXPECT_TRUE(prefs_loaded());
  EXPECT_EQ(get_pref(Pref::wind_strength), 4);
  EXPECT_EQ(get_pref(Pref::thermals), 0);
  EXPECT_EQ(get_pref(Pref::location), 9);
  // The forced values reach the log too.
  EXPECT_EQ(store.entry.pref[Pref::wind_strength], 4);
  EXPECT_EQ(store.entry.pref[Pref::thermals], 0);
}

TEST_F(Prefs, AForeignVersionBecomesTheDefaults) {
  // This overwrites the version slot as well, which is what makes the entry foreign.
  for (uint16_t& v : store.entry.pref) v = 99;
  PreferencesLogEntry e = store.entry;
  set_pref_store(&store);
  EXPECT_TRUE(use_prefs(&e));
  for (int n = 0; n < PREF_COUNT; n++) {
    // The caller's entry is rewritten too, not only the applied values.
    EXPECT_EQ(e.pref[n], pref_funcs[n].def) << n;
    EXPECT_EQ(get_pref(n), pref_funcs[n].def) << n;
  }
  PreferencesLogEntry current = store.entry;
  current.pref[Pref::version] = PREF_VERSION;
  EXPECT_FALSE(use_prefs(&current));
}

TEST_F(Prefs, WritesGoToTheLogAndTheSetter) {
  install_pref_setter(Pref::engine_volume, spy<0>);
  load();
  // load() has already run the spy once with the stored value.
  seen.clear();
  const int before = store.writes;
  set_pref_func(Pref::engine_volume, 5, false);
  EXPECT_TRUE(seen.empty());
  set_pref_func(Pref::engine_volume, 1, true);
  EXPECT_EQ(seen, std::vector<std::string>{"0=1"});
  // Both calls reached the log; the flag decides only whether the setter runs.
  EXPECT_EQ(store.writes, before + 2);
  EXPECT_EQ(store.entry.pref[Pref::engine_volume], 1);
  EXPECT_EQ(get_pref(Pref::engine_volume), 1);
  EXPECT_EQ(check_pref(Pref::engine_volume), 1);
  EXPECT_EQ(seen.back(), "0=1");
  // A number past the table is dropped without a write.
  set_pref_func(PREF_COUNT, 1, true);
  EXPECT_EQ(store.writes, before + 2);
}

TEST_F(Prefs, ALogWithoutAnEntryDropsWritesButKeepsTheAppliedValues) {
  load();
  store.has_entry = false;
  const int before = store.writes;
  set_pref_func(Pref::haze, 4, false);
  EXPECT_EQ(store.writes, before);
  // The write found no entry to change, so haze keeps the 2 that load() applied.
  EXPECT_EQ(get_pref(Pref::haze), 2);
}

TEST_F(Prefs, UsePrefsAppliesEverySetterInNumberOrder) {
  // Installed out of order on purpose: the order seen below must come from the preference numbers.
  install_pref_setter(Pref::cockpit, spy<4>);
  install_pref_setter(Pref::engine_volume, spy<0>);
  install_pref_setter(Pref::dead_zone, spy<36>);
  install_pref_setter(Pref::wind_strength, spy<13>);
  install_pref_setter(Pref::headset, spy<29>);
  store.entry.pref[Pref::wind_strength] = 2;
  load();
  // 13 once in order with its stored value, then forced calm.
  EXPECT_EQ(seen, (std::vector<std::string>{"0=3", "4=3", "13=2", "29=0", "36=0", "13=4"}));
}

TEST_F(Prefs, AFirstKindTrackerTurnsTheHeadsetOnUnapplied) {
  install_pref_setter(Pref::headset, spy<29>);
  I6dInfo tracker = no_device;
  // This field is what makes the tracker count as present here.
  tracker.gain_ok = 1;
  i6d_info = &tracker;
  load();
  EXPECT_EQ(get_pref(Pref::headset), 1);
  EXPECT_EQ(store.entry.pref[Pref::headset], 1);
  // The setter saw the stored 0 only. The 1 was put into the log and the applied values without a
  // call.
  EXPECT_EQ(seen, std::vector<std::string>{"29=0"});

  prefs_forget();
  // A headset already chosen is left as it is: 2 does not become 1.
  store.entry.pref[Pref::headset] = 2;
  load();
  EXPECT_EQ(get_pref(Pref::headset), 2);
}

TEST_F(Prefs, CycleStepsThroughTheCountAndBack) {
  install_pref_setter(Pref::fullscreen, spy<10>);
  load();
  // The data carries the preference and its count of values, so the callback needs nothing else.
  // With a count of 4, value 3 steps to 0.
  void* data = pref_cycle_data(Pref::fullscreen, 4);
  std::vector<int> values{get_pref(Pref::fullscreen)};
  for (int i = 0; i < 4; i++) {
    EXPECT_TRUE(pref_cycle_func(0, 0, data));
    values.push_back(get_pref(Pref::fullscreen));
  }
  EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, 0}));
  EXPECT_EQ(seen.back(), "10=0");
  EXPECT_EQ(store.entry.pref[Pref::fullscreen], 0);
}

double mph(Fixpoint v) { return v.to_double(); }

TEST_F(Prefs, WindFromDirectionAndStrength) {
  Fixpoint v[2];
  pref_wind_vector(3, 1, v);
  // Strength 1 is 15 and direction 3 lies halfway between +x and -y, so each part is 15 * 0.70711,
  // about 10.607.
  EXPECT_NEAR(mph(v[0]), 15 * 0.70711, 0.005);
  EXPECT_NEAR(mph(v[1]), -15 * 0.70711, 0.005);
  // Equal to the last bit, not merely close.
  EXPECT_EQ(v[0], -v[1]);

  // Through the setter, into the flight model's wind.
  load();
  set_pref_func(Pref::wind_direction, 3, true);
  set_pref_func(Pref::wind_strength, 1, true);
  // The raw factor is about 0.447, so 10.607 arrives in the flight model as about 4.74.
  EXPECT_EQ(global_wind[0], v[0] * Fixpoint::from_raw(0x726e));
  EXPECT_EQ(global_wind[1], v[1] * Fixpoint::from_raw(0x726e));
  set_pref_func(Pref::wind_strength, 4, true);
  EXPECT_EQ(global_wind[0].raw(), 0);
  EXPECT_EQ(global_wind[1].raw(), 0);
}

// Directions go round in steps of 45 degrees from +y (0) over +x (2) and -y (4) to -x (6).
// Strengths 0 to 4 stand for 20, 15, 10, 5 and 0. Direction and strength fall back separately: {9,
// 0} keeps strength 20 and only its direction becomes 0.
TEST_F(Prefs, WindDirectionsAndStrengths) {
  struct Case {
    uint16_t d, s;
    double x, y;
  } cases[] = {
      {0, 0, 0, 20},  {2, 4, 0, 0},   {2, 3, 5, 0},     {4, 2, 0, -10},   {6, 1, -15, 0},
      {5, 0, -14.142, -14.142},       {7, 0, -14.142, 14.142},           {1, 3, 3.5355, 3.5355},
      // Out of range: the defaults (north wind, calm).
      {9, 0, 0, 20},  {0, 5, 0, 0},   {65535, 65535, 0, 0},
  };
  for (const Case& c : cases) {
    Fixpoint v[2];
    pref_wind_vector(c.d, c.s, v);
    EXPECT_NEAR(mph(v[0]), c.x, 0.01) << c.d << " " << c.s;
    EXPECT_NEAR(mph(v[1]), c.y, 0.01) << c.d << " " << c.s;
  }
}

TEST_F(Prefs, OutOfRangeStoredWindActsAsTheDefaultAndStays) {
  load();
  set_pref_func(Pref::wind_direction, 2, true);
  set_pref_func(Pref::wind_strength, 0, true);
  // Direction 2 puts all of the 20 on x, which shows there is a wind for the next call to stop.
  EXPECT_NEAR(global_wind[0].to_double(), 20 * 0.447, 0.01);
  set_pref_func(Pref::wind_strength, 9, true);
  EXPECT_EQ(global_wind[0].raw(), 0);
  // Only the effect falls back to calm; the stored 9 is not corrected.
  EXPECT_EQ(get_pref(Pref::wind_strength), 9);
  EXPECT_EQ(store.entry.pref[Pref::wind_strength], 9);
}

TEST_F(Prefs, FlightModelSetters) {
  // Zero for both gives the lower limits, 10 and 260, and switches the gyro terms off.
  store.entry.pref[Pref::plane_strength] = 0;
  store.entry.pref[Pref::flight_model] = 0;
  load();
  EXPECT_EQ(MOVRA_crash_mode, 0);
  EXPECT_EQ(MOVRA_load_limit, Fixpoint::from_int(10));
  EXPECT_EQ(MOVRA_speed_limit, Fixpoint::from_int(260));
  EXPECT_EQ(MOVRA_gyro_terms, 0);
  set_pref_func(Pref::plane_strength, 1, true);
  // The 7 ends up as 1 in MOVRA_gyro_terms, so the setter does not copy the value.
  set_pref_func(Pref::flight_model, 7, true);
  EXPECT_EQ(MOVRA_crash_mode, 1);
  EXPECT_EQ(MOVRA_load_limit, Fixpoint::from_int(20));
  EXPECT_EQ(MOVRA_speed_limit, Fixpoint::from_int(300));
  EXPECT_EQ(MOVRA_gyro_terms, 1);
  // Another value only sets the crash mode.
  set_pref_func(Pref::plane_strength, 3, true);
  EXPECT_EQ(MOVRA_crash_mode, 3);
  // Still the 300 that value 1 set before.
  EXPECT_EQ(MOVRA_speed_limit, Fixpoint::from_int(300));
}

// Only value 2 picks g3_draw_per_tmap; 0, 1 and also 3 give the linear one.
TEST_F(Prefs, ModelDetailPicksTheTextureMappers) {
  load();
  set_pref_func(Pref::model_detail, 0, true);
  EXPECT_EQ(g3_tmap_func, g3_draw_lin_tmap);
  set_pref_func(Pref::model_detail, 2, true);
  EXPECT_EQ(g3_tmap_func, g3_draw_per_tmap);
  set_pref_func(Pref::model_detail, 1, true);
  EXPECT_EQ(g3_tmap_func, g3_draw_lin_tmap);
  set_pref_func(Pref::model_detail, 3, true);
  EXPECT_EQ(g3_tmap_func, g3_draw_lin_tmap);
  // The mapper pointer is global and would otherwise carry over into later tests.
  g3_reset_tmaps();
}

// The rule returns the view to use and remembers it when it is an inside one. Views 0 and 1 are
// stored, while 4 is passed through and leaves the remembered 2 alone. With the lesson flag set, 4
// turns into 2, and that is stored.
TEST_F(Prefs, CockpitRuleKeepsTheLastInsideView) {
  install_pref_setter(Pref::inside_cockpit, spy<35>);
  load();
  seen.clear();
  EXPECT_EQ(get_pref(Pref::inside_cockpit), 2);
  EXPECT_EQ(pref_cockpit_rule(4, false), 4);  // the outside view
  EXPECT_EQ(get_pref(Pref::inside_cockpit), 2);
  EXPECT_EQ(pref_cockpit_rule(1, false), 1);
  EXPECT_EQ(get_pref(Pref::inside_cockpit), 1);
  EXPECT_EQ(store.entry.pref[Pref::inside_cockpit], 1);
  EXPECT_EQ(pref_cockpit_rule(0, false), 0);
  EXPECT_EQ(get_pref(Pref::inside_cockpit), 0);
  // Lesson 34 is flown from the 2D panel.
  EXPECT_EQ(pref_cockpit_rule(4, true), 2);
  EXPECT_EQ(get_pref(Pref::inside_cockpit), 2);
  EXPECT_EQ(pref_cockpit_rule(60000, false), 60000);
  // Remembering a view writes the log but does not run the setter.
  EXPECT_TRUE(seen.empty());
  const int modes[] = {2, 1, 0, 3, 5}, kinds[] = {2, 1, 0, 0, 1};
  for (int v = 0; v < 5; v++) {
    EXPECT_EQ(pref_cockpits[v], modes[v]);
    EXPECT_EQ(pref_cockpit_kinds[v], kinds[v]);
  }
}

// The square is taken on the raw numbers: 13 gives 169. Value 7 acts like the default 2, with 6
// and 36, but 65535 gives no haze at all.
TEST_F(Prefs, HazeDensityAndItsSquare) {
  struct Case {
    uint16_t v;
    fix density, square;
  } cases[] = {{0, 0, 0}, {1, 3, 9}, {2, 6, 36}, {3, 13, 169}, {4, 19, 361}, {7, 6, 36}, {65535, 0, 0}};
  for (const Case& c : cases) {
    // Starts at -1 so that an expected 0 has to be written by the call.
    fix d = -1, q = -1;
    pref_haze_terms(c.v, d, q);
    EXPECT_EQ(d, c.density) << c.v;
    EXPECT_EQ(q, c.square) << c.v;
  }
}

// Texts of resource 606 as "<item>" unless given.
std::map<unsigned, std::string> texts;
const char* text_of(int id) {
  // Static because the caller gets a pointer into it; the next call overwrites the text.
  static std::string out;
  const Ref r = Ref(id);
  // Null says that this hook has no text for other resources.
  if (REFID(r) != PREF_STRINGS) return nullptr;
  const auto it = texts.find(REFINDEX(r));
  out = it != texts.end() ? it->second : "<" + std::to_string(REFINDEX(r)) + ">";
  return out.c_str();
}

TEST_F(Prefs, DisplayTextIsNameAndValue) {
  qz_set_string_hook(text_of);
  // The volume's value texts start at 34, and its default is 3, so index 37 is looked up. Nothing
  // is loaded yet, and the default is shown.
  texts = {{0, "Engine volume: "}, {34 + 3, "Medium"}};
  char buf[40];
  get_pref_string(Pref::engine_volume, buf, sizeof buf);
  EXPECT_STREQ(buf, "Engine volume: Medium");
  // Ten bytes give nine characters and the zero.
  get_pref_string(Pref::engine_volume, buf, 10);
  EXPECT_STREQ(buf, "Engine vo");

  load();
  // The second number is the first value text plus the value. Master volume starts at 40, so 0
  // gives 40, and the refused 6 gives 45, the text of its default 5. Macro speed has no range to
  // check against, so its 4 is added as it is: 116 + 4 = 120.
  struct Case {
    int n;
    uint16_t value;
    const char* text;
  } cases[] = {
      {Pref::master_volume, 0, "<1><40>"},
      {Pref::camera, 6, "<9><79>"},
      {Pref::highres_fbo, 1, "<33><140>"},
      // Out of range: the default's text.
      {Pref::master_volume, 6, "<1><45>"},
      {Pref::wind_direction, 8, "<12><85>"},
      // No known range: as stored.
      {Pref::macro_speed, 4, "<22><120>"},
      // Name alone.
      {Pref::inside_cockpit, 1, "<35>"},
      {Pref::dead_zone, 2, "<36>"},
  };
  for (const Case& c : cases) {
    set_pref_func(c.n, c.value, false);
    get_pref_string(c.n, buf, sizeof buf);
    EXPECT_STREQ(buf, c.text) << c.n;
  }
  get_pref_string(PREF_COUNT, buf, sizeof buf);
  EXPECT_STREQ(buf, "");
  qz_set_string_hook(nullptr);
  // Filled first, so the empty result must come from the call.
  strcpy(buf, "x");
  get_pref_string(0, buf, sizeof buf);
  EXPECT_STREQ(buf, "");
}

}  // namespace
