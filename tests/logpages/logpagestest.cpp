/*
 * Prepares and undoes the global state that the logbook tests share, writes their pilot logs, and
 * plays scripted input into the logbook page. A script goes in through drive(), which keeps the
 * steps and nests the one driver mode in the page's loop mode. Each run of the driver takes one
 * step: it lets the test look at the display, queues mouse and key events, nests itself again
 * while steps remain, and exits. Flight durations come from a simulated clock that make_log moves
 * by hand. Teardown of the screens comes before that of the logs beneath them.
 */
#include "logpagestest.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "2d.h"
#include "config.h"
#include "datapath.h"
#include "event.h"
#include "gameserv.h"
#include "hotkey.h"
#include "kb.h"
#include "logdraw.h"
#include "loopserv.h"
#include "mouse.h"
#include "pelor.h"
#include "pelorinput.h"
#include "pelorglob.h"
#include "pelorstr.h"
#include "physserv.h"
#include "prefs.h"
#include "qzrand.h"
#include "recording.h"
#include "test_ui_env.h"
#include "vessabuf.h"

namespace {

GameTime sim_now = 0;
GameTime test_sim_clock() { return sim_now; }
// The UI toolkit's clock in these tests, which stands still.
uint32_t no_time() { return 0; }

struct Driver : _loopmode {
  // Not owned: points at the static vector in drive().
  std::vector<LogScreenTest::Step>* steps = nullptr;
  size_t next = 0;
};
Driver driver;

// Its step runs in its loop: an exit value given in an enter handler is
// not kept.
int16_t driver_loop(_loopmode*) {
  // Copied and counted before it runs, so the step stays valid even if its look callback replaces
  // the script. A step must remain, as the index is not checked.
  LogScreenTest::Step s = (*driver.steps)[driver.next++];
  // With three steps next is 1, then 2, and the driver is nested again. At 3 it is not, and the
  // page is left to its queued input.
  if (driver.next < driver.steps->size()) plog_loopmode.nested = &driver;
  if (s.look) s.look(plog_loopmode.display);
  for (const uiEvent& c : s.clicks) {
    _qzMouseEvent ev{};
    ev.x = c.x;
    ev.y = c.y;
    ev.type = uint8_t(c.type);
    ev.buttons = c.type == MOUSE_LDOWN ? 1 : 0;
    MousePushEvent(ev);
  }
  for (uint16_t k : s.keys) {
    // Each key is a press followed by its release, with only the low byte of the code kept.
    KbQueuePush(kbs_event{uint8_t(k), 1});
    KbQueuePush(kbs_event{uint8_t(k), 0});
  }
  loopmode_exit(s.result);
  return 0;
}

}  // namespace

void LogPagesTest::SetUp() {
  GameTest::SetUp();
  // Five hours behind UTC with no daylight saving, so the dates do not depend on the machine. The
  // C library takes up the change at tzset.
  setenv("TZ", "EST5", 1);
  tzset();
  CfgStartup();
  install_game_services();
  prefs_forget();
  PilotLog::sim_clock = test_sim_clock;
  PilotLog::start_time = 0;
  sim_now = 0;
  qz_srand(1);
  in_fbo = 0;
  still_playing_game = 1;
  playback_pelor_number = -1;
  // The page's loop mode is global and may still hold pointers from an earlier test.
  plog_loopmode.nested = nullptr;
  plog_loopmode.display = nullptr;
  std::filesystem::create_directories("logs");
  std::filesystem::create_directories("record");
  // The logged flights' tapes are found along the game's path.
  DatapathAddOne(&pelorDatapath, "record");
}

void LogPagesTest::TearDown() {
  // A default log left open fails the test but not the cleanup. The pointer is then dropped so
  // that the next test starts without it.
  EXPECT_EQ(PilotLog::_default_log, nullptr);
  PilotLog::_default_log = nullptr;
  prefs_forget();
  set_loop_services(nullptr);
  set_physics_services(nullptr);
  CfgShutdown();
  unsetenv("TZ");
  tzset();
  GameTest::TearDown();
}

void LogPagesTest::make_log(int n, const char* pilot, int flights, int chase_camera) {
  PilotLogHeader h{};
  snprintf(h.name, sizeof h.name, "%s", pilot);
  const std::string name = PilotLog::log_filename(n);
  PilotLog log(h, &pelorDatapath, name.c_str());
  PilotLogEntry e{};
  PreferencesLogEntry p;
  pref_set_defaults(&p);
  p.pref[9] = uint16_t(chase_camera);
  put_prefs(p, e);
  log.make_record(LOG_PREFERENCES, e);
  for (int k = 1; k <= flights; k++) {
    sim_now = 0;
    // The remainders make neighbouring flights differ: flight 5 gets 0 and 5, flight 11 gets 1 and
    // 0.
    log.start_flight(LOG_FREE_FLIGHT, k % 5, k % 11);
    // The clock counts seconds in its upper bits, 65536 to a second. Flight 2 runs from 0 to 122
    // << 16 and so lasts 122 seconds.
    sim_now = GameTime(fixture_duration(k)) << 16;
    log.end_flight();
    FlightRecord f;
    // The finished record is read back to replace its start time and comment, which puts flight 3
    // at midnight on 3 March.
    log.read_current(f);
    f.start = 857192400 + 86400 * (k - 1);  // 1 March 1997, 0:00 EST
    snprintf(f.comment, sizeof f.comment, "Flight %d", k);
    log.write_current(f);
  }
}

void LogPagesTest::use_pilot(int n) {
  CfgSetValue("logfile", CFG_INT, CfgInt(n));
  // Needs make_log(n) first, as copy_file throws when the source is missing. An older working copy
  // is overwritten.
  std::filesystem::copy_file(PilotLog::log_filename(n), WORKING_LOG,
                             std::filesystem::copy_options::overwrite_existing);
}

std::vector<int> LogPagesTest::flight_indices() {
  std::vector<int> out;
  DefaultPilotLog log;
  // The current flight may be anywhere in the chain, so the walk goes back to the first one before
  // collecting forwards.
  int i = log->current_flight();
  PilotLogEntry e;
  while (log->read_entry(e, i) && prev_flight_of(e) >= 0) i = prev_flight_of(e);
  // The step limit ends the walk even if the links form a ring. A negative index gives an empty
  // list.
  for (int steps = 0; i >= 0 && steps < 1000 && log->read_entry(e, i); steps++, i = next_flight_of(e)) out.push_back(i);
  return out;
}

void LogPagesTest::make_tape(int flight) {
  char name[TAPE_NAME_MAX + 8];
  get_log_rec_target(PilotLog::get_default_lognum(), flight, name);
  std::ofstream(name) << "tape";
}

bool LogPagesTest::tape_exists(int flight) {
  char name[TAPE_NAME_MAX + 8];
  get_log_rec_target(PilotLog::get_default_lognum(), flight, name);
  return std::filesystem::exists(name);
}

void LogScreenTest::SetUp() {
  LogPagesTest::SetUp();
  ResAddSearchPath(VELIVAR_GENPILE ";" VELIVAR_ENGPILE);
  files_.push_back(ResOpenResFile("panel4.res", ROM_READ));
  // A failed assertion leaves SetUp at once, but TearDown still runs and must cope with what was
  // not made.
  ASSERT_GE(files_.back(), 0);
  init_strings();
  screen = std::make_unique<TestScreen>(20);
  const Rect all{0, 0, 640, 480};
  ASSERT_EQ(ui_test_start(&main_slab, &main_root, all, 0x10F, nullptr, no_time), 0);
  // Clicks reach the screens at once, none held back for a double click.
  saved_click_buttons_ = uiClickButtons;
  uiClickButtons = 0;
  // SetUp runs for each test, but a static initialiser runs once in the process. The hotkeys below
  // are likewise started once, their flag set only after success.
  static int input = input_startup();
  (void)input;
  static bool hotkeys = false;
  if (!hotkeys) {
    ASSERT_EQ(HotkeyInit(50), 0);
    hotkeys = true;
  }
  saved_context_ = HotkeyContext;
  vessabuf_signature = 0;
  panel_unload_background();
  panel_cursor_ref = 0;
  driver = Driver{};
  driver.flags = 0;
  driver.loop = driver_loop;
  // Events left over from an earlier test would otherwise reach this one's page.
  KbQueueFlush();
  MouseFlushEvents();
}

void LogScreenTest::TearDown() {
  uiClickButtons = saved_click_buttons_;
  ui_test_stop(&main_slab, &main_root);
  HotkeyContext = saved_context_;
  panel_unload_background();
  shutdown_strings();
  for (int f : files_) ResCloseResFile(f);
  // There is no screen when SetUp stopped early.
  if (screen) screen->screen = grd_screen;
  screen.reset();
  LogPagesTest::TearDown();
}

void LogScreenTest::drive(std::vector<Step> steps) {
  // Static, so the steps outlive this call while the driver points at them. A new script replaces
  // the old one.
  static std::vector<Step> held;
  held = std::move(steps);
  driver.steps = &held;
  driver.next = 0;
  // An empty script must not nest the driver, which would read past the end of the steps.
  plog_loopmode.nested = held.empty() ? nullptr : &driver;
}

fbocode LogScreenTest::post_mortem(fbocode code, bool logged, std::vector<Step> steps) {
  // The script has to be in place before the screen runs, since the call returns only with its
  // result.
  drive(std::move(steps));
  return PilotLogDisplay_post_mortem(code, logged);
}

int LogScreenTest::steps_run() const { return int(driver.next); }

std::vector<uiEvent> LogScreenTest::click(const Rect& r) {
  uiEvent down{}, up{};
  // Halves are cut off: edges 10 and 21 give 15.
  down.x = up.x = short((r.left + r.right) / 2);
  down.y = up.y = short((r.top + r.bottom) / 2);
  down.type = MOUSE_LDOWN;
  up.type = MOUSE_LUP;
  return {down, up};
}

Rect LogScreenTest::button_rect(int button) {
  const uint8_t* item = static_cast<const uint8_t*>(RefLockItem(MKREF(LOG_BUTTON_PICTURES, button)));
  FrameDesc fd{};
  // Only a successful lock is undone. For an absent picture the rectangle comes from the zeroed
  // descriptor.
  if (item) {
    FrameDescDecode(&fd, item, RefItemSize(MKREF(LOG_BUTTON_PICTURES, button)));
    ResUnlockData(LOG_BUTTON_PICTURES);
  }
  return frame_rect(&fd);
}
