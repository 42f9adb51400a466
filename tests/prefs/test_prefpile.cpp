// The preferences' display texts from the sample pile's English strings.
#include <cstring>
#include <string>

#include "gametest.h"
#include "pelorstr.h"
#include "prefs.h"

namespace {

// A store that has an entry at all times, so no write is dropped for want of one.
struct Fixed : PrefStore {
  PreferencesLogEntry entry{};
  bool read(PreferencesLogEntry& v) override {
    v = entry;
    return true;
  }
  void write(const PreferencesLogEntry& v) override { entry = v; }
};

class PrefPile : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ResAddSearchPath(VELIVAR_ENGPILE);
    init_strings();
    prefs_forget();
    pref_set_defaults(&store.entry);
    set_pref_store(&store);
    // use_prefs can change the entry it is given while it also writes to the store, so it gets a
    // copy.
    PreferencesLogEntry e = store.entry;
    use_prefs(&e);
  }
  void TearDown() override {
    prefs_forget();
    GameTest::TearDown();
  }
  Fixed store;
};

// The front page's preferences, each in every value it takes: a name and a
// value text, within the page's 40 characters.
TEST_F(PrefPile, EveryShownPreferenceHasNameAndValueTexts) {
  // Preference number and count of values, in the page's order: {12, 8} tries values 0 to 7 of
  // preference 12.
  struct Shown {
    int n;
    int values;
  } shown[] = {{1, 6},  {0, 6},  {2, 6},  {3, 4},  {4, 5},  {5, 5},  {7, 3},  {9, 6},  {8, 2},
               {10, 4}, {21, 2}, {22, 4}, {20, 5}, {23, 2}, {6, 2},  {11, 2}, {12, 8}, {13, 5},
               {25, 2}, {26, 2}, {27, 2}, {30, 2}, {32, 2}, {33, 2}, {29, 3}};
  for (const Shown& s : shown) {
    // Names sit at the preference's own number, value texts at pref_vals[n] plus the value.
    const std::string name = get_temp_string(MKREF(PREF_STRINGS, unsigned(s.n)));
    ASSERT_GT(name.size(), 1u) << s.n;
    EXPECT_EQ(name.back(), ':') << s.n;
    for (int v = 0; v < s.values; v++) {
      // false stores the value without running its setter.
      set_pref_func(s.n, uint16_t(v), false);
      // One byte more than a 39-character text needs, so a text of 40 is seen as too long and not
      // cut to fit.
      char text[41];
      get_pref_string(s.n, text, sizeof text);
      const std::string value = get_temp_string(MKREF(PREF_STRINGS, unsigned(pref_vals[s.n] + v)));
      EXPECT_GT(value.size(), 1u) << s.n << " " << v;
      // The value brings the space between the two: "Wind:" and " Calm".
      EXPECT_EQ(value[0], ' ') << s.n << " " << v;
      EXPECT_EQ(text, name + value) << s.n << " " << v;
      EXPECT_LT(strlen(text), 40u) << s.n << " " << v;
    }
  }
  set_pref_func(Pref::wind_strength, 4, false);
  char text[41];
  get_pref_string(Pref::wind_strength, text, sizeof text);
  EXPECT_STREQ(text, "Wind: Calm");
}

}  // namespace
