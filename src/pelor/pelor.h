// The game's top level: start-up, the outer loop of front end and flights,
// and shutdown; the game's shell event handler; the decoding of the front
// end's answer into the flight's location and aircraft.
#pragma once

#include <cstddef>
#include <cstdint>

#include "evhandler.h"
#include "fbocode.h"
#include "pelorglob.h"
#include "pelortimer.h"
#include "wsshell.h"

class cPelorEventHandler : public cEventHandler {
 public:
  cPelorEventHandler();
  int OnKey(const kbs_event* ev) override;
  void OnMouse(const _qzMouseEvent* ev) override;
  // Command 1102 (Print Screen) first dumps the screen.
  void OnCommand(unsigned command) override;

 private:
  cEventHandler* m_pDefault;
};

// still_playing_game and just_fly_mode (superfly) are the shared state's:
// the panels and the loading screen read them too.
// noquit: leaving the game goes back to the front end.
extern uint8_t dont_never_quit;
// The location 0..10 of the next front-end visit or flight (preference 19).
extern int location;
// fromcredits and refuel: no start-up sound, the front end skips its title;
// refuel also skips the banner.
extern uint8_t from_credits, refueling;
// When the title banner was shown.
extern GameTime banner_start_time;
// The machine's memory figure the budgets are made from, and the least the
// game starts with.
extern int start_mem;
constexpr int MINIMUM_MEMORY = 3600000;
// Small-catalogue request for flights other than hoop courses.
extern int small_catfile;
// Set when GameMain returns: the farewell, not the crash notice.
extern uint8_t normal_exit;
// No fbo_movie_played yet: the front end's guided tour starts once.
extern uint8_t first_time_ever;
// The logged flight chosen for a playback.
extern int playback_pelor_number;
// The front end's hard exit: no window or 2D close, no crash notice.
extern uint8_t credits_exit;
// Set unless the key 256 is present; the front end reads it.
extern uint8_t no_256;
// gshell.ini [DebugOptions] DisableSound: the sound layer is neither
// started nor shut down.
extern int disable_sound;

// The language folders by which_lang (the sixth has no language of its
// own in the game's tables).
extern const char* const lang_piles[6];
extern const char* const farewell_strings[PELOR_LANGUAGES];
extern const char* const crash_strings[PELOR_LANGUAGES];
extern const char* const plural_crash_strings[PELOR_LANGUAGES];
// The program's version tag.
extern const char* const pelor_version;

// The shell's entry into the game: returns when the player has left.
int GameMain(int argc, char** argv);
// Libraries and subsystems, once, in order.
void init();
// Exit handler: tears the game down and prints the exit lines.
void major_shutdown();

// The flight's location and aircraft from a code.
void decode_fbo_loc_plane(fbocode code, int& location, int& plane);

// Parts of the start-up, each on the configuration as it stands.
// language: 0..4, anything else 0 with a warning.
int config_language();
// The data path: the language folder, "genpile", "record", then the
// values of lang_path, pile_path and cat_path.
void build_pelor_datapath();
// The resource path: "genpile", the language folder, then pile_path,
// lang_path and cat_path.
void add_resource_paths();
// cokres.res, modelres.res, panel4.res, scrnres.res, read-only; each
// missing one is fatal.
void open_basic_resources();
// The six-degree-of-freedom device kinds: 0xF4, or the last present of
// vio, vfx1, ctm, octm.
uint32_t config_device_kinds();
// The terrain-texture budget for a memory figure.
long texture_budget(int memory);
// location and use_aircraft from where and plane (clamped and stored as
// preferences 19 and 18), else from those preferences.
void start_location_and_aircraft();
// The first code: a walk to location, or free flight in use_aircraft with
// fly, demo or superfly.
fbocode first_fbocode();
// The title banner (pictures 7401 and 7400) in 640x480, unless superfly or
// refuel; then only the 2D mode 0.
void show_title_banner();
// Front end and flights until the player leaves.
void outer_loop(fbocode code);
// The console lines at exit: the farewell and crash count after a normal
// end, else the crash notice (none after the front end's hard exit).
void print_exit_lines();

// The sortie the outer loop runs (mainloop; tests put their own).
typedef void (*SortieRoutine)(int location, int small, int plane, fbocode& code);
extern SortieRoutine pelor_sortie;

// Preference 3, the flight's video mode 0..3 (others as 2; 3 as 2 with
// less than 7,200,000 bytes): outside a sortie it sets the video-mode
// index and the flight's 2D mode.
void video_mode_pref(uint16_t v);

// What the 2D library allocates with: the current allocator set.
void* malloc_func(size_t size);
void free_func(void* p);

// Until the game's own screens exist: the test card.
int RunTestCard(cWinShell* shell);
