// Plays damaged guided tours: a location's tour file either the input
// itself, or one of the sample pile's tours (the input's second byte
// chooses) with the input's (2-byte position, value) pairs written over it.
// Each is played as the clubhouse plays it, through the tour's start and
// its per-frame step, with a key for every wait, in the sample pile's
// clubhouse of location 3: the clock steps to the record read ahead (at
// most 10 s a frame, at most 4000 frames, then Esc), and the view is drawn
// on a small canvas, with the gaze picking its object and the tour's line
// looked up, wherever the tour puts the viewer where no pile tour does and
// every 64 frames besides. Nothing may fault or hang; the tour ends
// with the front end's keys back and the logbook check run at most once;
// the tour file is never written and no file is made.
// links: tours
// pile: frontpile_files modelpile textpile
// seeds: genpile/fborec00.raw genpile/fborec01.raw genpile/fborec02.raw genpile/fborec03.raw genpile/fborec04.raw genpile/fborec05.raw genpile/fborec06.raw genpile/fborec07.raw genpile/fborec08.raw genpile/fborec09.raw genpile/fborec10.raw
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "datapath.h"
#include "event.h"
#include "fbobuild.h"
#include "fbohooks.h"
#include "fbomain.h"
#include "fbomove.h"
#include "fbopipe.h"
#include "fuzzfile.h"
#include "kampf.h"
#include "kb.h"
#include "loopmode.h"
#include "models.h"
#include "nutxt.h"
#include "pelor.h"
#include "pelorhooks.h"
#include "pelorinput.h"
#include "pelorstr.h"
#include "pl_clock.h"
#include "res.h"
#include "wsshell.h"

namespace {

typedef std::vector<uint8_t> Bytes;

constexpr int kLocations = 11;
constexpr int kDrawnLocation = 3;
constexpr int kMostFrames = 4000;
constexpr uint32_t kMostStep = 10 * SYS_TIMER_RATE;  // ticks
constexpr uint32_t kWaitStep = SYS_TIMER_RATE / 10;
// The view is drawn wherever the tour puts the viewer where no pile tour
// does (the pile's own places were drawn before), at most so many times,
// and every so many frames besides.
constexpr int kMostNewViews = 64;
constexpr int kDrawEvery = 64;
constexpr uint32_t kClockBase = 5000;  // ms
constexpr uint8_t kSpace = 0x39, kEscape = 0x01;

Bytes bases[kLocations];
typedef std::array<int32_t, 6> Pose;
std::set<Pose> pile_poses;
cWinShell* shell = nullptr;
uint8_t pixels[80 * 60];
grs_canvas view;
int logbook_checks = 0;

Bytes file_bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

std::string tour_name(int location) {
  char name[32];
  kampf_file_name(location, name, sizeof name);
  return std::string("t/") + name;
}

bool start() {
  for (int l = 0; l < kLocations; l++) {
    char name[32];
    kampf_file_name(l, name, sizeof name);
    bases[l] = read_whole(std::string(VELIVAR_GENPILE) + "/" + name);
    for (size_t at = 0; at + KAMPF_RECORD_BYTES <= bases[l].size(); at += KAMPF_RECORD_BYTES) {
      const KampfRecord r = kampf_record_unpack(&bases[l][at]);
      pile_poses.insert({r.position.x, r.position.y, r.position.z, r.orientation.rot_x, r.orientation.rot_y,
                         r.orientation.rot_z});
    }
  }
  char dir[] = "/tmp/fuzztoursXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0 || !std::filesystem::create_directory("t")) abort();
  ResStartup();
  ResSetMemoryCap(64u << 20);
  DatapathAdd(&pelorDatapath, "t/");
  ResAddSearchPath(VELIVAR_GENPILE);
  if (ResOpenResFile(VELIVAR_GENPILE "/modelres.res", ROM_READ) < 0 ||
      ResOpenResFile(VELIVAR_GENPILE "/terr4.res", ROM_READ) < 0 ||
      ResOpenResFile(VELIVAR_ENGPILE "/strings.res", ROM_READ) < 0)
    abort();
  char location_file[64];
  std::snprintf(location_file, sizeof location_file, VELIVAR_GENPILE "/fbo%o%ores.res", kDrawnLocation / 8,
                kDrawnLocation % 8);
  if (ResOpenResFile(location_file, ROM_READ) < 0) abort();

  input_startup();
  shell = new cWinShell(2, nullptr);
  gpGameShell = shell;
  plat_clock_set(kClockBase);
  shell->SetTimerRate(SYS_TIMER_RATE);

  gri_init();
  grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  gr_init_canvas(&view, pixels, BMT_FLAT8, 80, 60);
  off_screen_view_canvas = &view;
  viewx = 80;
  viewy = 60;
  g3_init(700, 1, 3, 2);
  model_init();
  no_256 = 1;
  tm_initialize();
  reset_text();
  init_nutxt();
  fbo_building_file = location_file;
  SetExitHook(throw_fatal);
  try {
    if (!read_bsp_building(FBO_BUILDING_RES)) abort();
  } catch (const Fatal&) {
    abort();
  }
  SetExitHook(nullptr);
  load_terrain_bitmap(kDrawnLocation);

  // The tour's hooks as the game installs them.
  fbo_hooks.flugenkampf = flugenkampf;
  fbo_hooks.kampf_recording = kampf_recording;
  fbo_hooks.flugenstring = flugenstring;
  fbo_hooks.kampf_waiting = kampf_is_waiting;
  pelor_hooks.create_initial_logfile = [] {
    logbook_checks++;
    return true;
  };
  return true;
}

Pose pose() {
  return {viewer_position.x, viewer_position.y, viewer_position.z, viewer_orientation.rot_x, viewer_orientation.rot_y,
          viewer_orientation.rot_z};
}

void set_ticks(uint32_t t) { plat_clock_set(kClockBase + uint32_t((uint64_t(t) * 100 + 27) / 28)); }

void press(uint8_t scan) {
  KbQueuePush(kbs_event{scan, 1});
  KbQueuePush(kbs_event{scan, 0});
}

// The ticks from now until the record read ahead is due, at least one and
// at most a frame's longest step.
uint32_t step_to_next() {
  const GameTime since = sys_timer_seconds() - kampf_start;
  const GameTime due = game_time_of_ticks(kampf_next.time);
  if (since < 0 || since > due) return 1;
  const uint64_t ticks = uint64_t(due - since) * SYS_TIMER_RATE / 65536 + 1;
  return ticks > kMostStep ? kMostStep : uint32_t(ticks);
}

void draw_frame() {
  fbo_gaze();
  pipe_render();
  char text[256];
  if (const Ref r = flugenstring()) {
    if (!get_string(r, text, sizeof text)) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  (void)started;
  if (size < 2) return 0;
  const int location = (data[0] & 1) ? kDrawnLocation : data[1] % kLocations;
  const Bytes file = input_file(data, size, bases[location], 2);
  const std::string name = tour_name(location);
  put(name.c_str(), file);

  fbo_loopmode_record.location = location;
  fbo_loopmode->flags = LOOPMODE_UI;
  logbook_checks = 0;
  KbQueueFlush();
  kb_mod_state = 0;
  uint32_t ticks = 0;
  int new_views = 0;
  // Draws the view when the viewer stands where no pile tour puts it.
  auto look = [&new_views] {
    if (pile_poses.count(pose()) || new_views >= kMostNewViews) return false;
    new_views++;
    draw_frame();
    return true;
  };
  set_ticks(ticks);
  flugenkampf_start();
  look();
  for (int frame = 0; flugenkampf() && frame < kMostFrames; frame++) {
    if (kampf_is_waiting()) {
      press(kSpace);
      ticks += kWaitStep;
    } else {
      ticks += step_to_next();
    }
    set_ticks(ticks);
    const Pose was = pose();
    flugenkampf_next();
    if (!(pose() != was && look()) && frame % kDrawEvery == 0) draw_frame();
  }
  draw_frame();
  if (flugenkampf()) {
    press(kEscape);
    flugenkampf_next();
    if (flugenkampf()) abort();
  }
  if (!(fbo_loopmode->flags & LOOPMODE_UI) || logbook_checks > 1) abort();
  if (file_bytes(name) != file) abort();
  std::filesystem::remove(name);
  if (!std::filesystem::is_empty("t") || std::distance(std::filesystem::directory_iterator("."), {}) != 1) abort();
  return 0;
}
