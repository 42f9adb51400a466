// The options panel run whole on a test screen with the sample pile's art
// and texts: opened in a flight (it runs its own loop) and over a stand-in
// for the clubhouse (the running loop takes it over), driven by keys and
// clicks from a script run each panel frame; the preferences kept in a
// store of the test's own.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "2d.h"
#include "audio.h"
#include "config.h"
#include "flightkeys.h"
#include "pelorhooks.h"
#include "flightloop.h"
#include "graphics.h"
#include "hotkey.h"
#include "kb.h"
#include "mouse.h"
#include "opanel.h"
#include "panelgfx.h"
#include "pelorglob.h"
#include "pelorinput.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "prefs.h"
#include "gametest.h"

namespace {

// The script of a run, called after each panel frame with its number from 1.
std::function<void(int)> script;
int passes = 0;

int16_t scripted_loop(_loopmode* m) {
  const int16_t r = panel_lm_loop(m);
  if (++passes > 300) {
    ADD_FAILURE() << "the panel never left";
    loopmode_unwind(-1);
  } else if (script) {
    script(passes);
  }
  return r;
}

// The clubhouse's stand-in: it opens the panel in its first pass and
// leaves with its own value when it is entered again.
int standin_enters = 0, standin_passes = 0;
constexpr int32_t kStandinBack = 0x4321;
int16_t standin_enter(_loopmode*) {
  standin_enters++;
  return 0;
}
int16_t standin_loop(_loopmode*) {
  if (standin_enters == 1 && standin_passes++ == 0)
    do_panel(nullptr);
  else if (standin_enters > 1)
    loopmode_unwind(kStandinBack);
  return 0;
}
_loopmode standin{LOOPMODE_UI, standin_enter, standin_loop, nullptr};

struct MemStore : PrefStore {
  PreferencesLogEntry e{};
  int writes = 0;
  bool read(PreferencesLogEntry& v) override {
    v = e;
    return true;
  }
  void write(const PreferencesLogEntry& v) override {
    e = v;
    writes++;
  }
};

// The setters the tests watch: (preference, value) in the order called.
std::vector<std::pair<int, int>> setter_calls;
template <int N>
void watch(uint16_t v) {
  setter_calls.push_back({N, v});
}

constexpr int kWatched[] = {Pref::haze, Pref::camera, Pref::terrain_detail, Pref::clouds, Pref::macro_speed};

class OptionsPanel : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ResAddSearchPath(VELIVAR_GENPILE);
    ResAddSearchPath(VELIVAR_ENGPILE);
    panel_file_ = ResOpenResFile("panel4.res", ROM_READ);
    ASSERT_GE(panel_file_, 0);
    init_strings();
    screen_ = std::make_unique<TestScreen>(20);
    clock_ = std::make_unique<TestClock>();
    clock_->set_ticks(10000);
    // The joystick's type is kept in the configuration.
    static int started = (CfgStartup(), input_startup());
    (void)started;
    saved_context_ = HotkeyContext;
    HotkeyShutdown();
    HotkeyInit(50);
    HotkeyContext = 4 | 16;
    ASSERT_EQ(panel_startup(), 0);
    started_ = true;

    pref_set_defaults(&store_.e);
    set_pref_store(&store_);
    for (int n : kWatched) saved_setters_[n] = pref_funcs[n].setter;
    install_pref_setter(Pref::haze, watch<Pref::haze>);
    install_pref_setter(Pref::camera, watch<Pref::camera>);
    install_pref_setter(Pref::terrain_detail, watch<Pref::terrain_detail>);
    install_pref_setter(Pref::clouds, watch<Pref::clouds>);
    install_pref_setter(Pref::macro_speed, watch<Pref::macro_speed>);

    terrain_graphics_mode = 20;
    in_fbo = 0;
    keep_going = 1;
    still_playing_game = 1;
    hack_warp_group = hack_warp_button = -1;
    custom_detail = 2;
    custom_clouds = 1;
    input_set_basic_joy_type(0);
    script = nullptr;
    passes = 0;
    standin_enters = standin_passes = 0;
    panel_loopmode.loop = scripted_loop;
  }
  void TearDown() override {
    script = nullptr;
    panel_loopmode.loop = panel_lm_loop;
    for (auto& [n, setter] : saved_setters_) install_pref_setter(n, setter);
    set_pref_store(nullptr);
    prefs_forget();
    if (started_) ResUnlockData(OPANEL_MARKS);
    HotkeyShutdown();
    HotkeyInit(50);
    HotkeyContext = saved_context_;
    shutdown_strings();
    text_term();
    clock_.reset();
    if (screen_) screen_->screen = grd_screen;
    screen_.reset();
    if (panel_file_ >= 0) ResCloseResFile(panel_file_);
    GameTest::TearDown();
  }

  // The store's values applied, the counts from now on.
  void load(const std::map<int, uint16_t>& values = {}) {
    for (auto [n, v] : values) store_.e.pref[n] = v;
    use_prefs(&store_.e);
    store_.writes = 0;
    setter_calls.clear();
  }

  // The panel opened in a flight: it runs until it leaves.
  void fly(std::function<void(int)> s) {
    script = std::move(s);
    in_fbo = 0;
    do_panel(nullptr);
    script = nullptr;
  }
  // Over the clubhouse's stand-in; the run's exit value.
  int32_t visit(std::function<void(int)> s) {
    script = std::move(s);
    in_fbo = 1;
    int32_t out = 0;
    EXPECT_EQ(loopmode_push(&standin), 0);
    loopmode_go(&out);
    script = nullptr;
    in_fbo = 0;
    return out;
  }

  static void key(uint8_t scan) {
    KbQueuePush(kbs_event{scan, 1});
    KbQueuePush(kbs_event{scan, 0});
  }
  static void alt_key(uint8_t scan) {
    KbQueuePush(kbs_event{0x38, 1});
    key(scan);
    KbQueuePush(kbs_event{0x38, 0});
  }
  // A button released at (x, y) on the panel.
  static void click(int x, int y, bool left = true) {
    uiEvent ev = uiMakeMouseEvent(Point{short(x), short(y)}, UI_EVENT_MOUSE, left ? MOUSE_LUP : MOUSE_RUP, 0, 0);
    panel_maus_callback(&ev, &panel_root, nullptr);
  }
  static void click_button(int i, bool left = true) {
    const Rect r = button_area(i);
    click((r.left + r.right) / 2, (r.top + r.bottom) / 2, left);
  }
  static void click_tab(int t) { click(270, 151 + 32 * (t - 1) + 16); }

  // Whether the panel shows the picture item at p.
  static bool shows(Ref ref, Point p) {
    grs_bitmap bm;
    if (!this_canvas || !get_bitmap(ref, &bm)) return false;
    for (int y = 0; y < bm.h; y++)
      for (int x = 0; x < bm.w; x++)
        if (this_canvas->bm.bits[size_t(p.y + y) * this_canvas->bm.row + size_t(p.x + x)] !=
            bm.bits[size_t(y) * bm.row + size_t(x)])
          return false;
    return true;
  }
  // Whether a rectangle of the panel is its clean background.
  static bool clean(const Rect& r) {
    if (!this_canvas || !other_canvas) return false;
    for (int y = r.top; y < r.bottom; y++)
      for (int x = r.left; x < r.right; x++)
        if (this_canvas->bm.bits[size_t(y) * this_canvas->bm.row + size_t(x)] !=
            other_canvas->bm.bits[size_t(y) * other_canvas->bm.row + size_t(x)])
          return false;
    return true;
  }
  static bool text_in(const Rect& r) {
    for (int y = r.top; y < r.bottom; y++)
      for (int x = r.left; x < r.right; x++)
        if (this_canvas->bm.bits[size_t(y) * this_canvas->bm.row + size_t(x)] == OPANEL_TEXT_COLOUR) return true;
    return false;
  }
  static Point at(int i) {
    const Rect r = button_area(i);
    return Point{r.left, r.top};
  }
  static bool shows_value(int i) { return shows(Ref(buttons[i].picture + uint32_t(buttonvals[i])), at(i)); }
  static bool marker_beside(int t) { return !clean(Rect{214, short(153 + 32 * (t - 1)), 228, short(181 + 32 * (t - 1))}); }

  // Whether each place of the grid shows the picture of tab t's button
  // there, or the clean background where the tab has none shown.
  static bool page_is(int t) {
    bool any = false;
    for (int i = 0; i < OPANEL_BUTTONS; i++) any = any || buttons[i].group == t;
    // A tab without buttons shows its text over the top row instead.
    if (!any && !text_in(Rect{10, 10, 210, 60})) return false;
    for (int place = any ? 0 : 3; place < 9; place++) {
      const Rect spot{panel_grid_x[place % 3], panel_grid_y[place / 3], short(panel_grid_x[place % 3] + 70),
                      short(panel_grid_y[place / 3] + 100)};
      int on = -1, value_of = -1;
      for (int i = 0; i < OPANEL_BUTTONS; i++) {
        if (buttons[i].group != t || !button_shown(i)) continue;
        if (buttons[i].position == place) on = i;
        // A two-part button's value picture lies on the place to its right.
        if (buttons[i].kind == BUTTON_TWO_PART && place % 3 != 0 && buttons[i].position == place - 1) value_of = i;
      }
      if (value_of >= 0) {
        if (!shows(Ref(buttons[value_of].second + uint32_t(buttonvals[value_of])), Point{spot.left, spot.top}))
          return false;
        continue;
      }
      const bool ok = on >= 0 ? shows(Ref(buttons[on].picture + (buttons[on].kind == BUTTON_TWO_PART
                                                                         ? 0u
                                                                         : uint32_t(buttonvals[on]))),
                                      at(on))
                              : clean(spot);
      if (!ok) return false;
    }
    return true;
  }

  MemStore store_;
  int panel_file_ = -1;
  bool started_ = false;

 private:
  std::unique_ptr<TestScreen> screen_;
  std::unique_ptr<TestClock> clock_;
  uint32_t saved_context_ = 0;
  std::map<int, PrefSetter> saved_setters_;
};

const Rect kText{10, 10, 210, 60};

// Tab 1 first, with the text of a tab without buttons and the marker
// beside it; Down shows tab 2 (the text stays), Up tab 1 again, and Enter
// goes back: to the flight (still going, in its own mode and keys) or to
// the clubhouse (entered again).
TEST_F(OptionsPanel, OpensOnTabOneAndEnterGoesBack) {
  for (const bool clubhouse : {false, true}) {
    SCOPED_TRACE(clubhouse ? "clubhouse" : "flight");
    passes = 0;
    standin_enters = standin_passes = 0;
    std::vector<int> tabs;
    bool text = false, marker = false, title = false;
    auto s = [&](int pass) {
      tabs.push_back(buttongroup);
      if (pass == 1) {
        text = text_in(kText);
        marker = marker_beside(1) && !marker_beside(2);
        title = shows(MKREF(OPANEL_TITLES, 0), Point{248, 10});
        key(0x50);
      }
      if (pass == 2) {
        text = text && text_in(kText);
        marker = marker && marker_beside(2) && !marker_beside(1);
        title = title && shows(MKREF(OPANEL_TITLES, 1), Point{248, 10});
        key(0x48);
      }
      if (pass == 3) key(0x1C);
    };
    if (clubhouse) {
      EXPECT_EQ(visit(s), kStandinBack);
      EXPECT_EQ(standin_enters, 2);
    } else {
      fly(s);
      EXPECT_EQ(keep_going, 1);
      EXPECT_EQ(grd_mode, 20);
      EXPECT_EQ(HotkeyContext, uint32_t(4 | 16));
    }
    ASSERT_GE(tabs.size(), 3u);
    EXPECT_EQ(tabs[0], 1);
    EXPECT_EQ(tabs[1], 2);
    EXPECT_EQ(tabs[2], 1);
    EXPECT_TRUE(text);
    EXPECT_TRUE(marker);
    EXPECT_TRUE(title);
    EXPECT_EQ(buttongroup, 0);
  }
}

// The arrows round the eight tabs, each showing only its own buttons.
TEST_F(OptionsPanel, TheArrowsWrapRoundTheTabs) {
  struct Case {
    int from;
    uint8_t scan;
    int to;
  } cases[] = {{8, 0x50, 1}, {1, 0x48, 8}, {8, 0x4D, 1}, {1, 0x4B, 8}, {4, 0x50, 5}, {5, 0x48, 4},
               {5, 0x50, 6}, {6, 0x50, 7}, {2, 0x50, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 100 + c.scan);
    passes = 0;
    hack_warp_group = static_cast<signed char>(c.from);
    int shown = -1;
    bool only_own = true;
    fly([&](int pass) {
      if (pass == 1) key(c.scan);
      if (pass == 2) {
        shown = buttongroup;
        only_own = page_is(c.to);
        key(0x01);
      }
    });
    EXPECT_EQ(shown, c.to);
    EXPECT_TRUE(only_own);
  }
}

// A click on the title shows the next tab (left button) or the one before
// (right); while the calibration runs, title clicks, clicks on other tabs
// and the arrows do nothing.
TEST_F(OptionsPanel, TitleClicksStepTheTabsUnlessTheCalibrationRuns) {
  struct Case {
    int from;
    bool left, calibrating;
    int to;
  } cases[] = {{8, true, false, 1}, {1, false, false, 8}, {5, true, false, 6}, {8, true, true, 8}, {8, false, true, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 10 + c.left + 100 * c.calibrating);
    passes = 0;
    hack_warp_group = static_cast<signed char>(c.from);
    if (c.calibrating) hack_warp_button = 27;
    int after_title = -1, after_tab = -1, after_key = -1;
    fly([&](int pass) {
      if (pass == 1) click(280, 50, c.left);
      if (pass == 2) {
        after_title = buttongroup;
        click_tab(4);
        after_tab = buttongroup;
        if (c.calibrating) {
          key(0x50);
        } else {
          key(0x01);
        }
      }
      if (pass == 3) {
        after_key = buttongroup;
        key(0x01);
        key(0x39);
      }
    });
    EXPECT_EQ(after_title, c.to);
    EXPECT_EQ(after_tab, c.calibrating ? 8 : 4);
    if (c.calibrating) {
      EXPECT_EQ(after_key, 8);
    }
  }
}

// A right click on a five-value button at 0 gives 4, a left click at 4
// gives 0, each drawn at once; the haze is written when the panel closes.
TEST_F(OptionsPanel, ClicksStepAFiveValueButtonRound) {
  load({{Pref::haze, 0}});
  hack_warp_group = 4;
  std::vector<int32_t> seen;
  std::vector<bool> drawn;
  fly([&](int pass) {
    if (pass == 1) click_button(0, false);
    if (pass == 2) click_button(0, true);
    if (pass == 3) click_button(0, false);
    seen.push_back(buttonvals[0]);
    drawn.push_back(shows_value(0));
    if (pass == 3) key(0x01);
  });
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], 4);
  EXPECT_EQ(seen[1], 0);
  EXPECT_EQ(seen[2], 4);
  for (bool d : drawn) EXPECT_TRUE(d);
  EXPECT_EQ(get_pref(Pref::haze), 4);
  EXPECT_EQ(store_.writes, 1);
  EXPECT_EQ(setter_calls, (std::vector<std::pair<int, int>>{{Pref::haze, 4}}));
}

// Preset 2 shows detail 1 and clouds 1; a detail click then makes it the
// custom preset with the custom clouds, and the detail the custom detail.
TEST_F(OptionsPanel, ThePresetSetsDetailAndCloudsAndADetailClickMakesItCustom) {
  load({{Pref::macro_speed, 1}, {Pref::terrain_detail, 0}, {Pref::clouds, 0}});
  custom_clouds = 0;
  hack_warp_group = 4;
  int32_t after_preset[3] = {}, after_detail[3] = {};
  bool drawn = false;
  fly([&](int pass) {
    if (pass == 1) click_button(3);
    if (pass == 2) {
      for (int k = 0; k < 3; k++) after_preset[k] = buttonvals[k + 1];
      drawn = shows_value(1) && shows_value(2) && shows_value(3);
      click_button(1);
    }
    if (pass == 3) {
      for (int k = 0; k < 3; k++) after_detail[k] = buttonvals[k + 1];
      drawn = drawn && shows_value(1) && shows_value(2) && shows_value(3);
      key(0x01);
    }
  });
  EXPECT_EQ(after_preset[0], 1);  // detail
  EXPECT_EQ(after_preset[1], 1);  // clouds
  EXPECT_EQ(after_preset[2], 2);  // preset
  EXPECT_EQ(after_detail[0], 2);
  EXPECT_EQ(after_detail[1], 0) << "the custom clouds";
  EXPECT_EQ(after_detail[2], 4) << "custom";
  EXPECT_EQ(custom_detail, 2);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(get_pref(Pref::macro_speed), 4);
  EXPECT_EQ(get_pref(Pref::terrain_detail), 2);
  EXPECT_EQ(get_pref(Pref::clouds), 0);
}

// With the joystick off, its type, calibration and dead zone are neither
// drawn nor clicked; switching it on brings them up.
TEST_F(OptionsPanel, WithTheJoystickOffItsOtherButtonsAreHiddenAndDead) {
  input_set_basic_joy_type(3);
  load({{Pref::dead_zone, 1}});
  hack_warp_group = 8;
  bool hidden = false, unchanged = false, shown_again = false, drawn_25 = false;
  bool calibrating = true;
  fly([&](int pass) {
    if (pass == 1) {
      hidden = clean(button_area(26)) && clean(button_area(27)) && clean(button_area(28));
      drawn_25 = buttonvals[25] == 1 && shows_value(25);
      for (int i : {26, 27, 28}) click_button(i);
      unchanged = buttonvals[26] == 0 && buttonvals[27] == 0 && buttonvals[28] == 1;
      calibrating = opanel_cb != nullptr;
      click_button(25);
    }
    if (pass == 2) {
      shown_again = buttonvals[25] == 0 && shows_value(26) && shows_value(27) && shows_value(28);
      key(0x01);
    }
  });
  EXPECT_TRUE(drawn_25);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(unchanged);
  EXPECT_FALSE(calibrating);
  EXPECT_TRUE(shown_again);
  EXPECT_EQ(input_get_basic_joy_type(), 0);
  EXPECT_EQ(store_.writes, 0) << "the joystick switch is no preference";
}

// Alt+j shows tab 8 and starts the calibration unless the joystick is
// off; Esc during it breaks it off, which saves the calibration, then
// leaves.
TEST_F(OptionsPanel, AltJStartsTheCalibrationAndEscBreaksItOff) {
  for (const int type : {0, 3}) {
    SCOPED_TRACE(type);
    passes = 0;
    input_set_basic_joy_type(type);
    CfgDeleteKey("joyrange");
    bool running = false;
    int tab = 0;
    int32_t shown = -1;
    fly([&](int pass) {
      if (pass == 1) alt_key(0x24);
      if (pass == 2) {
        tab = buttongroup;
        running = opanel_cb != nullptr;
        shown = buttonvals[27];
        // Esc, then the key that ends the calibration's test screen.
        key(0x01);
        key(0x39);
      }
    });
    EXPECT_EQ(tab, 8);
    EXPECT_EQ(running, type != 3);
    EXPECT_EQ(shown, type != 3 ? 1 : 0);
    EXPECT_EQ(opanel_cb, nullptr);
    EXPECT_EQ(opanel_cb_done, nullptr);
    EXPECT_EQ(buttonvals[27], 0);
    EXPECT_EQ(CfgKeyExists("joyrange"), type != 3) << "the calibration saved";
    EXPECT_EQ(buttongroup, 0) << "the panel left";
  }
}

// A value changed and changed back writes nothing; values changed are
// written once each at closing, their setters called, in button order.
TEST_F(OptionsPanel, ClosingWritesEachChangedPreferenceOnce) {
  load({{Pref::haze, 2}, {Pref::camera, 3}});
  hack_warp_group = 4;
  fly([&](int pass) {
    if (pass == 1) click_button(0);
    if (pass == 2) click_button(0, false);
    if (pass == 3) key(0x01);
  });
  EXPECT_EQ(store_.writes, 0);
  EXPECT_TRUE(setter_calls.empty());

  passes = 0;
  hack_warp_group = 5;
  fly([&](int pass) {
    if (pass == 1) click_button(10);
    if (pass == 2) click_tab(4);
    if (pass == 3) click_button(0);
    if (pass == 4) key(0x01);
  });
  EXPECT_EQ(store_.writes, 2);
  EXPECT_EQ(setter_calls, (std::vector<std::pair<int, int>>{{Pref::haze, 3}, {Pref::camera, 4}}));
  EXPECT_EQ(store_.e.pref[Pref::haze], 3);
  EXPECT_EQ(store_.e.pref[Pref::camera], 4);
}

// The flight's palette comes back when the panel closes, whatever the
// panel showed meanwhile.
TEST_F(OptionsPanel, ThePaletteAfterClosingIsTheOneBefore) {
  uint8_t before[768], during[768], after[768];
  for (int i = 0; i < 768; i++) before[i] = uint8_t(i * 7 + 3);
  gr_set_pal(0, 256, before);
  fly([&](int pass) {
    gr_get_pal(0, 256, during);
    if (pass == 1) key(0x01);
  });
  gr_get_pal(0, 256, after);
  EXPECT_NE(std::vector<uint8_t>(during, during + 768), std::vector<uint8_t>(before, before + 768));
  EXPECT_EQ(std::vector<uint8_t>(after, after + 768), std::vector<uint8_t>(before, before + 768));
}

// Quit in a flight ends the flight and the game through the end-flight
// operation; from the clubhouse it leaves the game.
TEST_F(OptionsPanel, QuitEndsTheFlightAndTheGame) {
  hack_warp_group = 3;
  fly([&](int pass) {
    if (pass == 1) click_button(29);
  });
  EXPECT_EQ(keep_going, 0);
  EXPECT_EQ(still_playing_game, 0);
  EXPECT_EQ(buttongroup, 0);

  keep_going = still_playing_game = 1;
  passes = 0;
  EXPECT_EQ(visit([&](int pass) {
              if (pass == 1) alt_key(0x2D);
            }),
            fbocode_pack(FBO_LEAVE_GAME));
  EXPECT_EQ(keep_going, 1) << "no flight to end";
}

// Tab 2 in a flight ends the flight and goes back to it.
TEST_F(OptionsPanel, TheLogbookTabInAFlightEndsIt) {
  fly([&](int pass) {
    if (pass == 1) click_tab(2);
  });
  EXPECT_EQ(keep_going, 0);
  EXPECT_EQ(still_playing_game, 1);
}

// The recalibration key's warp: the panel opens on tab 8 and presses the
// calibration button at once; the next opening is on tab 1 again.
TEST_F(OptionsPanel, TheRecalibrationWarpOpensOnTheCalibration) {
  opanel_install_hooks();
  flight_key_hooks.panel_warp(8, 27);
  int tab = 0;
  bool running = false;
  script = [&](int pass) {
    if (pass == 1) {
      tab = buttongroup;
      running = opanel_cb != nullptr && buttonvals[27] == 1;
      key(0x01);
      key(0x39);
    }
  };
  EXPECT_TRUE(flight_key_hooks.do_panel(nullptr, 0));
  EXPECT_EQ(tab, 8);
  EXPECT_TRUE(running);
  passes = 0;
  fly([&](int pass) {
    if (pass == 1) {
      tab = buttongroup;
      running = opanel_cb != nullptr;
      key(0x01);
    }
  });
  EXPECT_EQ(tab, 1);
  EXPECT_FALSE(running);
  reset_flight_key_hooks();
  reset_pelor_hooks();
}

// A volume click sets the test knob to the new level's volume and shows
// the level beside the button's own picture.
TEST_F(OptionsPanel, AVolumeClickSetsTheTestKnob) {
  load({{Pref::master_volume, 2}});
  hack_warp_group = 6;
  bool drawn = false;
  fly([&](int pass) {
    if (pass == 1) click_button(15);
    if (pass == 2) {
      drawn = shows(buttons[15].picture, at(15)) &&
              shows(Ref(buttons[15].second + 3), Point{short(at(15).x + 70), at(15).y});
      key(0x01);
    }
  });
  EXPECT_TRUE(drawn);
  EXPECT_EQ(volknobs[AUDIO_KNOB_TEST].raw(), pvolumes[3].raw());
  EXPECT_EQ(get_pref(Pref::master_volume), 3);
}

// Without its marks resource the panel's start-up answers 1 and takes no
// key.
TEST_F(OptionsPanel, WithoutItsMarksTheStartUpRegistersNothing) {
  ResUnlockData(OPANEL_MARKS);
  started_ = false;
  ResCloseResFile(panel_file_);
  panel_file_ = -1;
  HotkeyShutdown();
  HotkeyInit(50);
  ASSERT_FALSE(ResInUse(OPANEL_MARKS));
  EXPECT_EQ(panel_startup(), 1);
  HotkeyContext = OPANEL_CONTEXT;
  EXPECT_NE(HotkeyDispatch(0x11B), 0);
}

}  // namespace
