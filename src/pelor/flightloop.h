// The flight loop: a sortie at one location (world, view and cockpit for
// its length), flight after flight in it, and each flight's frames: clock
// and controls, the aircraft moved, the camera placed, the world drawn with
// everything over it, the judging step, the page shown and the messages
// pumped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fbocode.h"
#include "fixpp.h"
#include "matrix33.h"
#include "qvec3.h"
#include "aircraftstate.h"
#include "pelorglob.h"

class ChasePlaneModel;
class Cokpit;
class Land;
class World;
class WorldView;
struct grs_canvas;
struct grs_screen;
class Overlay;
struct pSystemCfg;
class Wireframe;

// The flight's display state: camera model, the sortie's view and cockpit
// variables, the world, the fuzz switch, the overlay (none in a flight),
// the 2D mode and the flight's wireframe.
struct ModeData {
  ChasePlaneModel* chase = nullptr;
  WorldView** view = nullptr;
  Cokpit** cokpit = nullptr;
  World* world = nullptr;
  int fuzz = 0;
  void* overlay = nullptr;
  int graphics_mode = 20;
  Wireframe* wireframe = nullptr;
};
extern ModeData gModeData;

// View modes: 0 the instrument panel, 1 full screen, 2 the 3D cockpit, 3
// half screen, 4 the panel with the outside view, 5 full screen outside; 6
// before a sortie has built its first cockpit.
enum PelorMode : int {
  PELOR_MODE_PANEL = 0,
  PELOR_MODE_FULL = 1,
  PELOR_MODE_3D = 2,
  PELOR_MODE_HALF = 3,
  PELOR_MODE_PANEL_OUTSIDE = 4,
  PELOR_MODE_FULL_OUTSIDE = 5,
  PELOR_MODE_NONE = 6,
};

// --- the sortie's and the flight's state ------------------------------------

extern World* world;
extern int keep_going;
extern uint8_t fly_again, logging, instructing;
// hoops_running (pelorglob.h): a hoop course runs.
// The flight's code while it flies: the hoop summary may name another
// course for the next flight.
extern fbocode flight_code;
extern int slewing;
// This frame's step and its cap (0.25 s from frame 10 on).
extern Fixpoint simulation_time_step, simulation_time_step_cap;
extern int cur_frame_cnt;
// The eye of the last frame (render_position, render_orientation) is
// with the aircraft's state (aircraftstate.h).
// The physics start state: rows 0-2 position and velocity, row 5 heading.
extern Fixpoint init_rows[6][2];
// Physics metres per world unit.
extern const Fixpoint physics_scale;
// The pause text shows for this many more paused frames.
extern int8_t draw_pause;
// sim_paused (models.h): frames run but the simulation clock stands still.
// The camera model's distance from the aircraft and line-of-sight speed.
extern Fixpoint relDist, relSpeed;
// The snap view of the head keys: 0 none, 1 left, 2 right, 3 down, 4 back.
extern int hkey_look;
// The Windows-style millisecond time at which the crash camera cuts in (0:
// none due).
extern uint32_t crashSwitchTime;
extern int curDetailLevel;
// The sortie's texture cache pages textures in as they are seen (off: all
// loaded at set-up).
extern uint8_t texture_cache_on;
// The time the physics has not integrated yet (a remainder it would drop),
// carried into the next frame's step.
extern Fixpoint physics_carry;

// --- the sortie ---------------------------------------------------------------

// One sortie at a location; code is rewritten with the player's answer.
void mainloop(int location, int small, int plane, fbocode& code);
// Once at start-up: the flight's mouse callback, the slew callbacks, the
// flight hotkeys.
void mainloop_startup();
// Ends the flight (and with quit the game); during a hoop course without
// quit it only stops the course. A hotkey callback; answers true.
bool mainloop_dun_func(uint16_t key, uint32_t context, void* quit);
// The world's detail level (1 turns blend doubling off).
void SetDetailLevel(int level);
void write_log_comment(fbocode code);

// Registers every game hotkey, once at start-up: the front end's, the
// control keys, then the flight's (hotkeys.h).
void install_hotkeys();

// --- parts of a sortie, for the sortie and its tests --------------------------

// The start heading of a unit direction: arccos(-dx), its mirror 2 pi -
// arccos(-dx) when dy > 0; 3 pi / 2 and pi / 2 when dx is 0.
Fixpoint start_heading(Fixpoint dx, Fixpoint dy);
// The detail level from the quality switch: its integer, 3 outside 1..6
// or when absent.
int quality_detail(const char* value);

// The flight's start, steps 5-8 of a flight's set-up: the physics start
// state at place 0 (flag bit 3) or 1 by the start kind, settled on the
// ground, on tow for the glider, or in the air. a and b are the two start
// positions (physics units), ha and hb their unit world headings; lesson
// altitude only for a lesson (-1 none). Sets aircraft_position unless a
// hoop course, aircraft_orientation likewise.
struct StartPlaces {
  QVec3 a, b;    // physics
  QVec3 ha, hb;  // unit world headings of places 0 and 1
  int32_t field_word = 0;     // place 12's y word, whole metres
};
void start_flight_state(const fbocode& code, int plane, int location, const StartPlaces& places, int lesson_altitude,
                        bool hoop_course);

// The preferences a sortie forces, given back at its end only where the
// player left the forced value: terrain detail 1 for a ground start below
// it, the inside cockpit for a lesson or hoop course, the thermals for the
// glider.
struct SortieForcedPrefs {
  bool detail = false, cockpit = false, thermals = false;
  uint16_t old_detail = 0, old_cockpit = 0, cockpit_value = 0;
  void force(const fbocode& code);
  void force_thermals();
  void restore() const;
};
// The glider starts from place 0 on tow: flag bit 3 becomes bit 2.
uint8_t glider_start_flags(uint8_t flags, int plane);
// Whether the answer after a flight is another flight in this sortie.
bool fly_again_after(fbocode before, fbocode answer, int location, int new_location);
// Raises an eye below 2 metres over the terrain to that height.
void keep_above_terrain(QVec3& eye);
// The crash text of the activity once a crash has lasted 10 s of
// simulated time without another line showing; gone when the crash ends.
void crash_text_step(int64_t now);

// The frame's step from the clock: at least 0, at most 0.125 s in frames
// 1-9 and the cap from frame 10 on.
Fixpoint frame_time_step(int64_t previous, int64_t last, int frame_count);
// Moves the physics by dt with the time carried from the frames before;
// a total of at most the dropped remainder waits for the next frame.
// Answers the time integrated.
Fixpoint physics_step(Fixpoint dt);

// One physics step and the aircraft's position, velocity and orientation
// from the flight model (the crash focus in a crash).
void physics_update_motion(QVec3& position, QVec3& velocity, Fixpoint dt);
// The pilot's head offset and orientation.
void hedd(QVec3& offset, Matrix33& orientation, int use_headset);
// Called during long drawing: the speech loop and the audio upkeep.
void call_me_often();

// The rotation of a snap view 1..4 (identity otherwise).
Matrix33 snap_rotation(int look);

// The frame's steps, in order, for the sortie and its tests.
struct FrameClock {
  int64_t previous = 0, last = 0;  // 16.16 seconds
};
extern FrameClock frame_clock;
// Where a frame's time goes, for the benchmarks (null: not timed).
struct FrameProfile {
  enum Step { MOTION, OBJECTS, CAMERA, RENDER, OVERLAYS, JUDGE, PRESENT, PUMP, STEPS };
  int64_t ns[STEPS] = {};
  int64_t frames = 0;
};
extern FrameProfile* frame_profile;
// One frame of the flight; keep_going turns 0 when it ends.
void run_frame();
// The pause frame: the text while draw_pause lasts, the on-screen line.
void pause_frame(grs_canvas* canvas);

// --- the crash ----------------------------------------------------------------

constexpr int CRASH_PIECE_SOUNDS = 10;
extern const int crash_piece_sounds[CRASH_PIECE_SOUNDS];
// Starts a crash: the piece count; 0 while one runs, -1 for an aircraft
// type above 4, -2 when a piece could not be read (those before it fly).
int doCrash();
// Ends a crash, with a new aircraft when rebuild; false when none ran.
bool finishCrash(bool rebuild);
// The crash model of an aircraft type (resource 6810 + type): its item
// count and item i, kept locked until the crash ends.
int crash_piece_count(int type);
bool crash_piece_item(int type, int i, const uint8_t*& data, size_t& size);
// The crash camera is due at the millisecond time now (across the
// clock's wrap).
bool crash_camera_due(uint32_t now_ms);
// One of the piece-hit sounds, unless three of their class play.
void play_crash_piece_hit();

// --- view modes ---------------------------------------------------------------

extern int curPelorMode;  // (pelorglob.h)
// The cockpit of a view mode, built over the current screen (mode -1: the
// current mode again).
void LoadCokpit(ModeData* md, int mode);
ChasePlaneModel* SetPelorMode(ModeData* md, int mode);
void NextPelorMode(ModeData* md);
void switch_to_crash_cam();
bool change_screenmode_func(uint16_t key, uint32_t context, void* data);
void DestroyWorldView(WorldView* view);
// One cockpit object seen both ways; the view owns it.
struct CokpitBuilt {
  WorldView* view = nullptr;
  Cokpit* cokpit = nullptr;
};
// A new cockpit of a view mode over the screen (null for other modes).
CokpitBuilt build_cokpit(int mode, int graphics_mode, grs_screen* screen, World* w, int fuzz, int aircraft,
                         Overlay* overlay, void (*callback)());
// The sortie's one cockpit (null while none is built).
Cokpit* current_cokpit();
WorldView* current_view();
// How many cycles the graphics-mode key goes through: 4 with the large
// memory, 3 below it.
int screenmode_count();

// The preference setters of the flight loop.
void cockpit_mode_pref(uint16_t v);
void intern_cockpit_mode_pref(uint16_t v);
void detail_level_pref(uint16_t v);
void clouds_pref(uint16_t v);
void gforce_pref(uint16_t v);
void fullscreen_opt_pref(uint16_t v);
void haze_pref(uint16_t v);
void blending_pref(uint16_t v);
void flight_video_mode_pref(uint16_t v);
// Puts the flight loop's setters into the preference table.
void install_flight_pref_setters();

// The cockpit kind per cockpit preference value (pref_cockpit_kinds).
extern int cokpit_type;
// The full-screen views' dials (cokpit_fullscreen_dials) are the cockpit's.
// The aircraft object's data is kept by the aircraft module.
