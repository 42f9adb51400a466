// The start-up's decisions: the flight's location and aircraft from the
// configuration and from a code, the language and the two search paths,
// the device kinds, the budgets, the video-mode preference and the files
// the game cannot start without.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config.h"
#include "datapath.h"
#include "graphics.h"
#include "pelor.h"
#include "pelorgame_fixture.h"
#include "pelorhooks.h"
#include "res.h"

namespace {

struct DecodeCase {
  fbocode code;
  int location, plane;  // after decoding from location 5, plane 3
};

TEST_F(PelorGameTest, ACodeDecidesTheFlightsLocationAndAircraft) {
  const DecodeCase cases[] = {
      {{0, 7, 0}, 5, 3},   // a walk changes nothing
      {{1, 3, 0}, 2, 1},   // the take-off lesson flies the Decathlon at location 2
      {{1, 12, 0}, 5, 2},  // the Pitts
      {{1, 13, 0}, 5, 2},
      {{1, 15, 0}, 5, 1},  // below 16: the Decathlon
      {{1, 16, 0}, 5, 2},  // from 16 up: the Pitts
      {{1, 34, 0}, 5, 1},  // the first lesson: the Decathlon
      {{2, 4, 0}, 5, 4},   // free flight in the chosen aircraft
      {{2, 7, 0}, 5, 4},   // no aircraft beyond the glider
      {{3, 9, 0}, 5, 3},   // a hoop course keeps both
      {{4, 1, 0}, 5, 3},   // a playback without a tape keeps both
      {{FBO_NONE, 2, 0}, 5, 3},
  };
  for (const DecodeCase& c : cases) {
    int where = 5, plane = 3;
    decode_fbo_loc_plane(c.code, where, plane);
    EXPECT_EQ(where, c.location) << int(c.code.kind) << "/" << int(c.code.arg);
    EXPECT_EQ(plane, c.plane) << int(c.code.kind) << "/" << int(c.code.arg);
  }
}

int asked_flight = -1;
bool tape_of_flight(int flight, int* where, int* which) {
  asked_flight = flight;
  *where = 6;
  *which = 9;  // a damaged tape's aircraft
  return true;
}

TEST_F(PelorGameTest, APlaybackFliesWhereItsTapeWasFlown) {
  pelor_hooks.get_where_which_from_recording = tape_of_flight;
  playback_pelor_number = 12;
  int where = 5, plane = 3;
  decode_fbo_loc_plane(fbocode{4, 12, 2}, where, plane);
  EXPECT_EQ(asked_flight, 12);
  EXPECT_EQ(where, 6);
  EXPECT_EQ(plane, 4);
}

struct StartCase {
  const char* words;
  int location, aircraft;
};

TEST_F(PelorGameTest, WhereAndPlaneAreClampedAndKeptAsPreferences) {
  const StartCase cases[] = {
      {"where=15 plane=7", 10, 4},
      {"where=-3 plane=-1", 0, 0},
      {"where=4 plane=2", 4, 2},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.words);
    std::vector<std::string> words;
    std::string w = c.words;
    words.push_back(w.substr(0, w.find(' ')));
    words.push_back(w.substr(w.find(' ') + 1));
    configure(words);
    load_prefs();
    start_location_and_aircraft();
    EXPECT_EQ(location, c.location);
    EXPECT_EQ(use_aircraft, c.aircraft);
    EXPECT_EQ(get_pref(Pref::location), c.location);
    EXPECT_EQ(get_pref(Pref::aircraft), c.aircraft);
    TearDown();
    SetUp();
  }
}

TEST_F(PelorGameTest, WithoutWhereAndPlaneThePreferencesDecide) {
  configure({});
  load_prefs();
  set_pref_func(Pref::location, 7, false);
  set_pref_func(Pref::aircraft, 3, false);
  start_location_and_aircraft();
  EXPECT_EQ(location, 7);
  EXPECT_EQ(use_aircraft, 3);
  // An aircraft beyond the flight model's five is the last.
  set_pref_func(Pref::aircraft, 9, false);
  start_location_and_aircraft();
  EXPECT_EQ(use_aircraft, 4);
}

// Before a log is loaded the preferences answer their defaults: location
// 3, the Extra.
TEST_F(PelorGameTest, TheFirstRunStartsAtTheDefaults) {
  configure({});
  start_location_and_aircraft();
  EXPECT_EQ(location, 3);
  EXPECT_EQ(use_aircraft, 0);
  EXPECT_EQ(first_fbocode().kind, 0);
  EXPECT_EQ(first_fbocode().arg, 3);
}

TEST_F(PelorGameTest, FlyDemoAndSuperflyStartInFreeFlight) {
  for (const char* key : {"fly", "demo", "superfly"}) {
    SCOPED_TRACE(key);
    configure({std::string("+") + key, "plane=2"});
    start_location_and_aircraft();
    const fbocode c = first_fbocode();
    EXPECT_EQ(c.kind, 2);
    EXPECT_EQ(c.arg, 2);
    EXPECT_EQ(c.flags, 0);
    TearDown();
    SetUp();
  }
}

TEST_F(PelorGameTest, ALanguageOutsideTheFiveRunsInEnglish) {
  configure({"language=7"});
  EXPECT_EQ(config_language(), 0);
  EXPECT_TRUE(reported("WARNING: language 7")) << (messages.empty() ? "" : messages[0]);
  TearDown();
  SetUp();
  configure({"language=-1"});
  EXPECT_EQ(config_language(), 0);
  TearDown();
  SetUp();
  configure({"language=2"});
  EXPECT_EQ(config_language(), 2);
  EXPECT_TRUE(messages.empty());
  TearDown();
  SetUp();
  configure({});
  EXPECT_EQ(config_language(), 0);
}

// The folders without the separator the path gives each.
std::vector<std::string> folders(const Datapath& dp) {
  std::vector<std::string> out;
  for (int i = 0; i < dp.count; i++) {
    std::string f = dp.folders[i];
    if (!f.empty() && (f.back() == '\\' || f.back() == '/')) f.pop_back();
    out.push_back(f);
  }
  return out;
}

// The two paths take the same folders in different orders: data files
// from the language folder first, resources from genpile first.
TEST_F(PelorGameTest, TheDataAndResourcePathsInTheirOrders) {
  configure({"language=2", "lang_path=/l1+/l2", "pile_path=/p", "cat_path=/c"});
  which_lang = config_language();
  build_pelor_datapath();
  EXPECT_EQ(folders(pelorDatapath),
            (std::vector<std::string>{"gerpile", "genpile", "record", "/l1", "/l2", "/p", "/c"}));
  const int before = res_datapath.count;
  add_resource_paths();
  std::vector<std::string> added = folders(res_datapath);
  added.erase(added.begin(), added.begin() + before);
  EXPECT_EQ(added, (std::vector<std::string>{"genpile", "gerpile", "/p", "/l1", "/l2", "/c"}));
}

TEST_F(PelorGameTest, WithoutPathKeysOnlyTheGamesFolders) {
  configure({});
  which_lang = config_language();
  build_pelor_datapath();
  EXPECT_EQ(folders(pelorDatapath), (std::vector<std::string>{"engpile", "genpile", "record"}));
}

struct KindsCase {
  std::vector<std::string> words;
  uint32_t kinds;
};

TEST_F(PelorGameTest, TheLastDeviceKindKeyInOrderWins) {
  const KindsCase cases[] = {
      {{}, 0xF4},
      {{"+vio"}, 0x40},
      {{"+vfx1"}, 0x04},
      {{"+ctm"}, 0x10},
      {{"+octm"}, 0x80},
      {{"+octm", "+vio"}, 0x80},
      {{"+ctm", "+vfx1"}, 0x10},
      {{"+vio", "+vfx1"}, 0x04},
  };
  for (const KindsCase& c : cases) {
    configure(c.words);
    EXPECT_EQ(config_device_kinds(), c.kinds) << (c.words.empty() ? "" : c.words[0]);
    TearDown();
    SetUp();
  }
}

TEST_F(PelorGameTest, TheTextureBudget) {
  EXPECT_EQ(texture_budget(8388608), 4788608);
  EXPECT_EQ(texture_budget(7200000), 3600000);
  // Below: a quarter of what lies over the minimum comes off the rest.
  EXPECT_EQ(texture_budget(7199999), 7199999 - 1500000 - 3599999 / 4);
  EXPECT_EQ(texture_budget(3600000), 2100000);
}

struct VideoCase {
  uint16_t value;
  int memory;
  int index, mode;
};

TEST_F(PelorGameTest, TheVideoModePreferenceBeforeAnySortie) {
  const VideoCase cases[] = {
      {0, 8388608, 0, 0},   {1, 8388608, 1, 2}, {2, 8388608, 2, 20},
      {3, 8388608, 3, 22},  // the fixed memory figure is enough for 1024x768
      {3, 7199999, 2, 20},  // less is not
      {9, 8388608, 2, 20},  // out of range: the default
  };
  for (const VideoCase& c : cases) {
    start_mem = c.memory;
    cur_vid_mode = -1;
    terrain_graphics_mode = -1;
    video_mode_pref(c.value);
    EXPECT_EQ(cur_vid_mode, c.index) << c.value;
    EXPECT_EQ(terrain_graphics_mode, c.mode) << c.value;
  }
}

// Preferences applied while a sortie runs leave the flight's mode to the
// sortie.
TEST_F(PelorGameTest, TheVideoModePreferenceInASortie) {
  cur_vid_mode = 2;
  terrain_graphics_mode = 20;
  sortie_running = 1;
  video_mode_pref(0);
  EXPECT_EQ(cur_vid_mode, 2);
  EXPECT_EQ(terrain_graphics_mode, 20);
}

// Applying a log's preferences before any sortie puts the video-mode index
// and the flight's mode in step; nothing of a flight is touched.
TEST_F(PelorGameTest, ALogsPreferencesAgreeBeforeTheFirstFlight) {
  install_pref_setter(Pref::video_mode, video_mode_pref);
  cur_vid_mode = 0;
  terrain_graphics_mode = 20;
  configure({});
  load_prefs();
  EXPECT_EQ(cur_vid_mode, 2);
  EXPECT_EQ(terrain_graphics_mode, 20);
  EXPECT_EQ(curPelorMode, 6);
  install_pref_setter(Pref::video_mode, pref_store_only);
}

struct FilesCase {
  int present;  // how many of the four exist
  const char* failure;
};

// The four files the game opens at start-up, each fatal when missing, in
// the order the game opens them.
TEST_F(PelorGameTest, EachMissingBasicFileIsFatal) {
  const char* const names[] = {"cokres.res", "modelres.res", "panel4.res", "scrnres.res"};
  const FilesCase cases[] = {
      {0, "Can't open cokres.\n"},
      {1, "Can't open pres.\n"},
      {2, "Can't open panel resource.\n"},
      {3, "Can't open scrnres.res\n"},
      {4, ""},
  };
  for (const FilesCase& c : cases) {
    ResShutdown();
    ResStartup();
    for (int i = 0; i < c.present; i++) {
      ResPile pile;
      ASSERT_GE(pile.plain(Id(3000 + i), Bytes{1, 2, 3}).open(names[i]), 0);
    }
    ResShutdown();
    ResStartup();
    const std::string m = fatal_message(open_basic_resources);
    EXPECT_NE(m.find(c.failure), std::string::npos) << c.present << ": " << m;
    if (!*c.failure) {
      EXPECT_EQ(m, "");
    }
  }
}

// The resource path reaches a pile in another folder: a scratch game folder
// plays on the build's files by pile_path.
TEST_F(PelorGameTest, BasicFilesAreFoundAlongPilePath) {
  ASSERT_EQ(system("mkdir -p elsewhere"), 0);
  for (const char* n : {"elsewhere/cokres.res", "elsewhere/modelres.res", "elsewhere/panel4.res",
                        "elsewhere/scrnres.res"}) {
    ResPile pile;
    ASSERT_GE(pile.plain(3000, Bytes{1}).open(n), 0);
  }
  ResShutdown();
  ResStartup();
  configure({"pile_path=" + std::string(std::filesystem::current_path()) + "/elsewhere"});
  add_resource_paths();
  EXPECT_EQ(fatal_message(open_basic_resources), "");
}

}  // namespace
