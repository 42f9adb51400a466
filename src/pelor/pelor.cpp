/*
 * Carries one run of the game from start-up through front-end visits and flights to shutdown. The
 * thread through it is an fbocode: first_fbocode makes one from location and use_aircraft,
 * outer_loop passes it between the fbo hook and pelor_sortie, and what comes back decides the next
 * turn. init brings up the libraries and services in order before any of that, and major_shutdown
 * closes them and prints lines chosen by normal_exit and credits_exit. The parts share their
 * choices through globals and preferences, so the order in which these are stored and reloaded
 * matters.
 */
#include "pelor.h"

#include <algorithm>

#include "2d.h"
#include "3d.h"
#include "audio.h"
#include "config.h"
#include "configfl.h"
#include "datapath.h"
#include "dbg.h"
#include "defehand.h"
#include "exitmsg.h"
#include "fault.h"
#include "flightfx.h"
#include "flightphys.h"
#include "flightstep.h"
#include "gameserv.h"
#include "graphics.h"
#include "grio.h"
#include "headset.h"
#include "hotkey.h"
#include "inp6d.h"
#include "joystick.h"
#include "ltable.h"
#include "lzw.h"
#include "mainloop.h"
#include "memall.h"
#include "pelorhooks.h"
#include "pelorinput.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "pl_profile.h"
#include "prefs.h"
#include "qzsprintf.h"
#include "res.h"
#include "scrdump.h"

uint8_t dont_never_quit = 0;
int location = 0;
uint8_t from_credits = 0, refueling = 0;
GameTime banner_start_time = 0;
int start_mem = 0;
int small_catfile = 0;
uint8_t normal_exit = 0;
uint8_t first_time_ever = 0;
int playback_pelor_number = 0;
uint8_t credits_exit = 0;
uint8_t no_256 = 0;
int disable_sound = 0;

const char* const lang_piles[6] = {"engpile", "frnpile", "gerpile", "itapile", "spnpile", "jpnpile"};
const char* const farewell_strings[PELOR_LANGUAGES] = {
    "Thanks for playing Velivar",
    "Merci d'avoir joué avec Velivar.",
    "Vielen Dank, daß Sie Velivar gespielt haben.",
    "Grazie per aver giocato con Velivar.",
    "Gracias por jugar Velivar",
};
const char* const crash_strings[PELOR_LANGUAGES] = {
    "You crashed one plane.\n",    "Vous avez détruit un avion.\n", "Einmal abgestürzt.\n",
    "Hai fracassato un aereo.\n", "Estrellaste un avión.\n",
};
const char* const plural_crash_strings[PELOR_LANGUAGES] = {
    "You crashed %d planes.\n",    "Vous avez détruit %d avions.\n", "Sie sind %d mal abgestürzt.\n",
    "Hai fracassato %d aerei.\n", "Estrellaste %d aviones.\n",
};
const char* const pelor_version = "1.0";

SortieRoutine pelor_sortie = mainloop;

namespace {

constexpr int kLargeMemory = 7200000;
constexpr int kLocations = 11, kAircraft = 5;
constexpr int kPathValue = 256;  // the path keys' values, at most 255 characters
constexpr Id kBannerPalette = 7400, kBanner = 7401;
constexpr int kBannerMode = 20, kBannerW = 640, kBannerH = 480;
constexpr int kFarewell1 = 10340, kFarewell2 = 10341;
constexpr uint8_t kGroundStart = 0x04;
constexpr int kTakeOffLesson = 3, kTakeOffLocation = 2;

int clamped(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

// Writes *out only when the key is found, so a caller's starting value serves as its default.
bool config_int(const char* key, int* out) {
  CfgValue v = CfgInt(0);
  if (!CfgGetValue(key, CFG_INT, &v)) return false;
  *out = v.num;
  return true;
}

bool config_text(const char* key, char* buffer) {
  if (!CfgGetString(key, buffer, kPathValue - 1)) return false;
  // The last byte is ended here whatever the read left in it, so buffer must hold all kPathValue
  // bytes.
  buffer[kPathValue - 1] = 0;
  return true;
}

// Preference 18 as an aircraft type: the flight model's tables have five.
int pref_aircraft() { return clamped(get_pref(Pref::aircraft), 0, kAircraft - 1); }

void fatal_stream(const char* text) {
  DbgStreamSeverity(dbg_stream, DSEV_ERROR, 1) << text;
  DbgStreamFlush(dbg_stream, DSEV_ERROR);
}

}  // namespace

// The default handler is looked up once and kept, so a default installed later is not noticed. It
// may be null, which is why each forward below tests it.
cPelorEventHandler::cPelorEventHandler() : m_pDefault(GetDefaultEventHandler()) {}

int cPelorEventHandler::OnKey(const kbs_event* ev) { return m_pDefault ? m_pDefault->OnKey(ev) : 0; }

void cPelorEventHandler::OnMouse(const _qzMouseEvent* ev) {
  if (m_pDefault) m_pDefault->OnMouse(ev);
}

void cPelorEventHandler::OnCommand(unsigned command) {
  if (command == SHELL_CMD_PRINT_SCREEN) scrdump();
  if (m_pDefault) m_pDefault->OnCommand(command);
}

void* malloc_func(size_t size) { return MemAlloc(size); }
void free_func(void* p) { MemFree(p); }

int config_language() {
  int lang = 0;
  // A missing key means English without a word; only a number out of range warns. The result
  // indexes the language tables, so it must stay below PELOR_LANGUAGES.
  if (!config_int("language", &lang)) return 0;
  if (lang < 0 || lang >= PELOR_LANGUAGES) {
    DbgWarning("language %d is not one of 0..%d: English\n", lang, PELOR_LANGUAGES - 1);
    return 0;
  }
  return lang;
}

void build_pelor_datapath() {
  // which_lang indexes lang_piles unchecked here and in add_resource_paths, so it has to be set to
  // a valid language before either runs.
  DatapathAdd(&pelorDatapath, lang_piles[which_lang]);
  DatapathAdd(&pelorDatapath, "genpile");
  DatapathAdd(&pelorDatapath, "record");
  char value[kPathValue];
  for (const char* key : {"lang_path", "pile_path", "cat_path"})
    if (config_text(key, value)) DatapathAdd(&pelorDatapath, value);
}

void add_resource_paths() {
  ResAddSearchPath("genpile");
  ResAddSearchPath(lang_piles[which_lang]);
  char value[kPathValue];
  for (const char* key : {"pile_path", "lang_path", "cat_path"})
    if (config_text(key, value)) ResAddSearchPath(value);
}

void open_basic_resources() {
  static const struct {
    const char* file;
    const char* failure;
  } kFiles[] = {
      {"cokres.res", "Can't open cokres.\n"},
      {"modelres.res", "Can't open pres.\n"},
      {"panel4.res", "Can't open panel resource.\n"},
      {"scrnres.res", "Can't open scrnres.res\n"},
  };
  for (const auto& f : kFiles)
    if (ResOpenResFile(f.file, ROM_READ) < 0) DbgError(1, "%s", f.failure);
}

uint32_t config_device_kinds() {
  uint32_t kinds = 0xF4;
  static const struct {
    const char* key;
    uint32_t kinds;
  } kKeys[] = {{"vio", 0x40}, {"vfx1", 0x04}, {"ctm", 0x10}, {"octm", 0x80}};
  // Each key present replaces the mask and adds nothing to it, so the table's order is a priority:
  // vio with ctm gives 0x10, not 0x50.
  for (const auto& k : kKeys)
    if (CfgKeyExists(k.key)) kinds = k.kinds;
  return kinds;
}

// From 7,200,000 up all but the minimum goes to textures: 8,000,000 gives 4,400,000. Below that a
// fixed 1,500,000 is held back and a quarter of what exceeds the minimum: 6,000,000 gives
// 6,000,000 - 1,500,000 - 600,000 = 3,900,000.
long texture_budget(int memory) {
  if (memory >= kLargeMemory) return long(memory) - MINIMUM_MEMORY;
  return long(memory) - 1500000 - (long(memory) - MINIMUM_MEMORY) / 4;
}

void start_location_and_aircraft() {
  int v = 0;
  if (config_int("where", &v)) {
    location = clamped(v, 0, kLocations - 1);
    set_pref_func(Pref::location, uint16_t(location), false);
  } else {
    location = get_pref(Pref::location);
  }
  if (config_int("plane", &v)) {
    use_aircraft = clamped(v, 0, kAircraft - 1);
    // outer_loop reloads use_aircraft from the preference at the top of each turn, so a configured
    // aircraft that was not stored here would be lost.
    set_pref_func(Pref::aircraft, uint16_t(use_aircraft), false);
  } else {
    use_aircraft = pref_aircraft();
  }
}

// The meaning of arg follows kind: an aircraft for kind 2, a location for kind 0. Both globals
// must be settled first, by start_location_and_aircraft.
fbocode first_fbocode() {
  if (CfgKeyExists("fly") || CfgKeyExists("demo") || CfgKeyExists("superfly"))
    return fbocode{2, uint8_t(use_aircraft), 0};
  return fbocode{0, uint8_t(location), 0};
}

void decode_fbo_loc_plane(fbocode code, int& where, int& plane) {
  switch (code.kind) {
    case 1: {
      const int lesson = code.arg;
      // Lessons below 16 use aircraft 1 and the others 2, except that 12, 13 and 34 go the other
      // way: 11 gives 1, 13 gives 2, 20 gives 2 and 34 gives 1.
      if (lesson == 34)
        plane = 1;
      else if (lesson == 12 || lesson == 13)
        plane = 2;
      else
        plane = lesson < 16 ? 1 : 2;
      if (lesson == kTakeOffLesson) where = kTakeOffLocation;
      break;
    }
    case 2:
      plane = clamped(code.arg, 0, kAircraft - 1);
      break;
    case 4: {
      // The hook works on copies, so a false answer leaves the caller's pair as it was. Only the
      // aircraft is clamped afterwards; the location is taken as the tape gives it.
      int w = where, p = plane;
      if (pelor_hooks.get_where_which_from_recording(playback_pelor_number, &w, &p)) {
        where = w;
        plane = clamped(p, 0, kAircraft - 1);
      }
      break;
    }
    // Other kinds, among them 0 and 3, fly with the location and aircraft passed in.
    default:
      break;
  }
}

void video_mode_pref(uint16_t v) {
  if (v > 3) v = 2;
  // start_mem must be known before the preference is applied: while it is still 0, mode 3 turns
  // into 2.
  if (v == 3 && start_mem < kLargeMemory) v = 2;
  // In flight the view modes switch the screen; a sortie is not there to
  // switch yet.
  if (sortie_running) return;
  cur_vid_mode = v;
  terrain_graphics_mode = graph_modes[v];
}

void show_title_banner() {
  if (just_fly_mode || refueling) {
    set_graphics_mode_wh(0, -1, -1);
    return;
  }
  static const uint8_t kBlack[768] = {};
  // Black goes in before the mode change so that the clearing and drawing are not seen; the real
  // palette is set once the picture is in place. If the palette or picture fails, the screen stays
  // black.
  gr_set_pal(0, 256, kBlack);
  set_graphics_mode_wh(kBannerMode, kBannerW, kBannerH);
  cWinDispDevice* display = gpGameShell ? gpGameShell->GetDisplayDevice() : nullptr;
  if (display) display->Lock();
  grd_canvas_table->clear(0);
  if (display) display->Unlock();
  if (gpGameShell) gpGameShell->BeginFrame();
  GrioFrame banner;
  // The size has to be exactly 256 x 3 bytes, since the palette is extracted whole into a local
  // buffer of 768.
  if (ResSize(kBannerPalette) != 768) {
    DbgWarning("no title banner: palette %d is no 768-byte palette\n", kBannerPalette);
  } else if (grio_get_frame(MKREF(kBanner, 0), &banner)) {
    grd_canvas_table->bitmap[2 * banner.bm.type + 1](&banner.bm, banner.x, banner.y);
    uint8_t pal[768];
    ResExtractData(kBannerPalette, pal);
    gr_set_pal(0, 256, pal);
  }
  if (gpGameShell) gpGameShell->EndFrame();
  banner_start_time = sys_timer_seconds();
}

void init() {
  SetExitMessage("");
  g3d_light_state.light_table = global_lighting_table;

  // The joystick layer reads the throttle as absent from its start-up on.
  if (CfgKeyExists("nothrottle")) joy_axis_enabled[3] = 0;
  if (!CfgKeyExists("nofault")) ex_startup(0x7141);

  ResStartup();
  int cap = 0;
  if (config_int("rescap", &cap)) ResSetMemoryCap(size_t(std::max(cap, 0)));
  LzwAllocBuffer();
  MemEnableChecking(1);

  // The search paths come before the files, which are opened by bare name and are fatal when not
  // found.
  add_resource_paths();
  open_basic_resources();

  disable_sound = plat_profile_get_int("DebugOptions", "DisableSound", 0, "gshell.ini");
  install_flight_audio_host();
  if (!disable_sound && audio_startup()) audio_play_sfx(SFX_PROGRAM_START);

  init_strings();
  if (const int err = sys_timer_init()) DbgError(1, "Can't init timer: err %d\n", err);

  if (gr_init_ipal() != 0) fatal_stream("gr_alloc_ipal failed");

  input_startup();
  pelor_hooks.panel_startup();

  I6dSetDeviceKinds(config_device_kinds());
  if (CfgKeyExists("headset")) headset_startup();

  g3_init(700, 1, 3, 2);
  install_game_services();
  // From here the flight model asks flight_physics() and no longer the headless services. Only the
  // pointer is kept, so that object must last as long as the flight model runs.
  set_physics_services(&flight_physics());
  effects_install_routes();
  MOVRA_init(&flight_physics());
  install_flight_pref_setters();

  text_init();
  init_message();

  // The key is tested before it is written; the other way round first_time_ever would be 0 even on
  // a first run. Its presence counts here, not its value.
  first_time_ever = CfgKeyExists("fbo_movie_played") ? 0 : 1;
  CfgSetValue("fbo_movie_played", CFG_INT, CfgInt(0));

  input_init();

  show_title_banner();
}

void outer_loop(fbocode code) {
  while (still_playing_game) {
    in_fbo = 1;
    use_aircraft = pref_aircraft();
    bool leaving = false;
    // A kind 0 answer is a walk: with arg 4 the next visit is at location 4. A first code of
    // another kind skips the front end and flies at once.
    while (code.kind == 0 && !(code.flags & FBO_QUIT)) {
      set_pref_func(Pref::location, uint16_t(location), false);
      code = pelor_hooks.fbo(clamped(location, 0, kLocations - 1));
      if (code.kind == 0) location = code.arg;
    }
    if (code.flags & FBO_QUIT) {
      set_pref_func(Pref::location, uint16_t(location), false);
      pelor_hooks.save_current_log();
      leaving = true;
    } else {
      if (pelor_hooks.create_initial_logfile()) pelor_hooks.load_default_log_prefs();
      const int fbo_location = location;
      // Stored before the decoding, so that the aircraft a lesson or tape asks for does not become
      // the player's preference.
      set_pref_func(Pref::aircraft, uint16_t(use_aircraft), false);
      decode_fbo_loc_plane(code, location, use_aircraft);
      if (code.kind == 1 && code.arg == kTakeOffLesson) code.flags |= kGroundStart;
      in_fbo = 0;
      // The sortie gets code by reference, and what it leaves there steers the next turn: kind 0
      // returns to the front end, another kind flies again directly, and FBO_QUIT leaves.
      pelor_sortie(location, code.kind == 3 ? 1 : small_catfile, use_aircraft, code);
      if (code.kind == 0) code.arg = uint8_t(fbo_location);
      // Undoes the decoding's change of location: a player who takes lesson 3 from location 5
      // flies at 2 and comes back to 5.
      location = fbo_location;
      pelor_hooks.save_current_log();
    }
    // noquit holds while the window is there to play in: once it has
    // closed, nothing could leave the front end.
    if ((leaving || !still_playing_game) && dont_never_quit && !gShellQuitSeen) {
      // Both resets are needed: a code still carrying FBO_QUIT would leave again on the next turn,
      // and a zero still_playing_game would end the loop.
      code = fbocode{0, uint8_t(location), 0};
      still_playing_game = 1;
      continue;
    }
    if (leaving) break;
  }
}

void print_exit_lines() {
  const int lang = which_lang >= 0 && which_lang < PELOR_LANGUAGES ? which_lang : 0;
  // An end with neither normal_exit nor credits_exit set counts as a crash, so the flag must be
  // set before the exit handler gets here.
  if (normal_exit) {
    qz_printf("%s %s!\n", farewell_strings[lang], pelor_version);
    const int32_t crashes = pelor_hooks.crash_count();
    if (crashes == 1)
      qz_printf("%s", crash_strings[lang]);
    else if (crashes > 1)
      qz_printf(plural_crash_strings[lang], crashes);
  } else if (!credits_exit) {
    qz_printf("Velivar %s has CRASHED.\n", pelor_version);
  }
}

void major_shutdown() {
  const bool closed = gShellQuitSeen != 0;
  // The farewell pictures wait for a key or click, so they come before the input and text layers
  // are shut down, and not at all once the window has closed.
  if (!closed) {
    pelor_hooks.draw_extra_banner(kFarewell1);
    pelor_hooks.draw_extra_banner(kFarewell2);
  }
  HotkeyShutdown();
  text_term();
  shutdown_strings();
  g3_shutdown();
  input_shutdown();
  headset_shutdown();
  if (!credits_exit && !closed) {
    if (gpGameShell) gpGameShell->Quit();
    gr_close();
  }
  if (!disable_sound) audio_shutdown();
  shutdown_config();
  print_exit_lines();
}
