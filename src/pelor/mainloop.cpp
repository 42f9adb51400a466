// The sortie: the world and everything a flight needs loaded once, flight
// after flight at the location (the fly-again loop), and the teardown.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>

#include "2d.h"
#include "scale.h"
#include "physworld.h"
#include "aircraft.h"
#include "audio.h"
#include "air.h"
#include "arrow.h"
#include "chasecam.h"
#include "cokpit.h"
#include "config.h"
#include "dbg.h"
#include "event.h"
#include "fastvessa.h"
#include "flighthooks.h"
#include "hoophooks.h"
#include "flightfx.h"
#include "flightloop.h"
#include "flightstep.h"
#include "flugbau.h"
#include "frames.h"
#include "graphics.h"
#include "hotkey.h"
#include "land.h"
#include "loadscr.h"
#include "ltable.h"
#include "models.h"
#include "notepad.h"
#include "movra.h"
#include "onscreen.h"
#include "palette.h"
#include "pelorobjs.h"
#include "physserv.h"
#include "palfx.h"
#include "particles.h"
#include "pelor.h"
#include "pelorcash.h"
#include "pelorglob.h"
#include "pelorinput.h"
#include "physics.h"
#include "prefs.h"
#include "readout.h"
#include "resets.h"
#include "sun.h"
#include "thermals.h"
#include "tow.h"
#include "wireframe.h"
#include "world.h"
#include "wrldload.h"
#include "wsshell.h"
#include "inputvars.h"
#include "aircraftstate.h"

World* world = nullptr;
int keep_going = 0;
uint8_t fly_again = 0, logging = 0, instructing = 0;
int slewing = 0;
Fixpoint simulation_time_step = Fixpoint::from_raw(0);
// 0.25 in 16.16 fixed point: 0x4000 of 0x10000.
Fixpoint simulation_time_step_cap = Fixpoint::from_raw(0x4000);
int cur_frame_cnt = 0;
// Value in column 0 and rate in column 1: rows 0 to 2 are x, y and height, row 5 the heading.
Fixpoint init_rows[6][2];
const Fixpoint physics_scale = Fixpoint::from_int(3);
// 0 means not chosen yet: mainloop reads the configured quality only then, so a level set once
// carries over to later sorties.
int curDetailLevel = 0;
uint8_t texture_cache_on = 1;

namespace {

constexpr uint8_t kGroundStart = 0x04, kPlaceZeroStart = 0x08;
constexpr int kGlider = 4;
constexpr int kLightingTables = 6701;
constexpr unsigned char kSkyColour = 247, kGroundColour = 96;
constexpr int kMaxPlace = 12;

// Rounds to the nearest 16.16 step: 0.2 becomes 13107.
Fixpoint F(double v) { return Fixpoint::from_raw(static_cast<fix>(std::lround(v * 65536.0))); }
const Fixpoint kZero = Fixpoint::from_raw(0);

// The flight's 2D modes.
bool allowed_flight_mode(int m) { return m == 0 || m == 1 || m == 2 || m == 12 || m == 14 || m == 20 || m == 22; }

// One progress mark of the loading screen and one pass of the pump.
void loading_step() {
  update_loading_screen();
  if (gpGameShell) gpGameShell->PumpMessages();
}

// The sortie's pointer variables that gModeData points to.
WorldView* sortie_view = nullptr;
Cokpit* sortie_cokpit = nullptr;

const WorldPlace::PlaceData& place12(World* w) { return w->places[kMaxPlace].data; }

}  // namespace

// Either start flag raises the terrain detail, so it does not matter that this runs before
// glider_start_flags swaps one for the other. The old values are kept for restore.
void SortieForcedPrefs::force(const fbocode& code) {
  if ((code.flags & (kGroundStart | kPlaceZeroStart)) && get_pref(Pref::terrain_detail) < 1) {
    detail = true;
    old_detail = get_pref(Pref::terrain_detail);
    set_pref_func(Pref::terrain_detail, 1, false);
  }
  if (code.kind == 1 || code.kind == 3) {
    cockpit = true;
    old_cockpit = get_pref(Pref::cockpit);
    cockpit_value = get_pref(Pref::inside_cockpit);
    set_pref_func(Pref::cockpit, cockpit_value, false);
  }
}

void SortieForcedPrefs::force_thermals() {
  if (get_pref(Pref::thermals) != 0) return;
  thermals = true;
  set_pref_func(Pref::thermals, 1, false);
}

// Detail and cockpit go back only if they still hold the forced value, so a choice made during the
// flight is kept: detail forced from 0 to 1 and then set to 2 stays 2.
void SortieForcedPrefs::restore() const {
  if (thermals) set_pref_func(Pref::thermals, 0, false);
  if (detail && get_pref(Pref::terrain_detail) == 1) set_pref_func(Pref::terrain_detail, old_detail, false);
  if (cockpit && get_pref(Pref::cockpit) == cockpit_value) set_pref_func(Pref::cockpit, old_cockpit, false);
}

// A glider is towed only with the ground-start flag, so a place-zero start is turned into one,
// which also moves it to place 1. Flags 0x28 become 0x24; the other bits are kept.
uint8_t glider_start_flags(uint8_t flags, int plane) {
  if (plane == kGlider && (flags & kPlaceZeroStart)) return uint8_t((flags & ~kPlaceZeroStart) | kGroundStart);
  return flags;
}

// Another pass reuses the loaded world, so a different location ends the sortie. So do an answer
// of kind 0, a quit, and kind 4 straight after kind 3.
bool fly_again_after(fbocode before, fbocode answer, int location, int new_location) {
  return still_playing_game && answer.kind != 0 && new_location == location && !(answer.kind == 4 && before.kind == 3);
}


// Finds the angle a, in 0 to 2 pi, whose (-cos a, -sin a) is the direction. The acos settles the x
// part and the sign of dy picks the half turn: (-1, 0) gives 0, (1, 0) gives pi and (0, 1) gives 3
// pi / 2.
Fixpoint start_heading(Fixpoint dx, Fixpoint dy) {
  const double x = dx.raw() / 65536.0;
  if (dx.raw() != 0) {
    // Rounding can leave a unit vector's component slightly past 1, where acos would return NaN.
    const double a = std::acos(std::clamp(-x, -1.0, 1.0));
    return F(dy.raw() > 0 ? 2 * M_PI - a : a);
  }
  return F(dy.raw() > 0 ? 3 * M_PI / 2 : M_PI / 2);
}

// Text without a leading number reads as 0 and so falls back to 3, as 7 does; "5x" still gives 5.
int quality_detail(const char* value) {
  if (!value) return 3;
  const int q = std::atoi(value);
  return q >= 1 && q <= 6 ? q : 3;
}

// Without a world nothing changes, not even curDetailLevel. Level 1 closes the blending tables
// whatever the preference says; at other levels the preference decides.
void SetDetailLevel(int level) {
  if (!world) return;
  if (level == 1)
    gr_close_blend_double();
  else
    check_pref(Pref::blending);
  world->land->set_detail(Land::DetailSetting(level));
  curDetailLevel = level;
}

void write_log_comment(fbocode code) {
  if (!logging) return;
  flight_hooks.end_flight();
  if (code.kind == 1 && flight_instructor) flight_instructor->end_lesson_comment();
  if (code.kind == 2) flight_hooks.free_flight_remark(crd_incrash != 0);
  // Bits 5 and 6 of the flags hold a number from 0 to 3: flags 0x44 give 2.
  if (code.kind == 3) hoop_hooks.log_summary((code.flags >> 5) & 3, code.arg);
}

// Sets the position and heading and resets the physics, then chooses height, speed and throttle by
// the kind of start and resets again. A ground start is then advanced once in still air. The crash
// mode is held at 2 throughout and put back at the end, so an early return added here would have
// to restore it and the wind too.
void start_flight_state(const fbocode& code, int plane, int location, const StartPlaces& places, int lesson_altitude,
                        bool hoop_course) {
  const int crash_mode = MOVRA_crash_mode;
  MOVRA_crash_mode = 2;
  const bool at_a = code.flags & kPlaceZeroStart;
  const QVec3& pos = at_a ? places.a : places.b;
  const QVec3& dir = at_a ? places.ha : places.hb;
  const Fixpoint psi = start_heading(dir.x, dir.y);
  // Row 2's value is the start kind's; the rest starts at rest.
  for (int r = 0; r < 6; r++) {
    if (r != 2) init_rows[r][0] = kZero;
    init_rows[r][1] = kZero;
  }
  init_rows[0][0] = pos.x;
  init_rows[1][0] = pos.y;
  init_rows[5][0] = psi;
  MOVRA_reset_airplane_state(init_rows);
  reset_airplane_internals();
  const bool ground = code.flags & (kGroundStart | kPlaceZeroStart);
  const bool towed = plane == kGlider && (code.flags & kGroundStart);
  if (ground) {
    // The place was already raised by 0.5 in mainloop before its conversion to physics
    // coordinates; this lifts it a little more.
    init_rows[2][0] = pos.z + F(0.2);
    for (int i = 0; i < 3; i++) S[0][11][i] = kZero;
    if (towed) {
      flight_hooks.tow_plane_start(sim_C_time);
      CreateRope();
      slam_throttle(-127);
    } else {
      idle_airplane();
      slam_throttle(0);
    }
  } else {
    slam_throttle(-127);
    // A negative altitude means no lesson. A lesson's height is counted from the field word plus
    // 200: altitude 500 over a field word of 100 starts at 800.
    if (lesson_altitude >= 0)
      init_rows[2][0] = Fixpoint::from_int(lesson_altitude + places.field_word + 200);
    else
      init_rows[2][0] = Fixpoint::from_int(location == 0 ? 1800 : 800);
    Fixpoint s, c;
    MOVRA_sincos(psi, s, c);
    // The minus signs match start_heading, so the aircraft moves at 50 along the place's
    // direction: heading 0 gives a velocity of (-50, 0).
    init_rows[0][1] = -(c * Fixpoint::from_int(50));
    init_rows[1][1] = -(s * Fixpoint::from_int(50));
  }
  if (!hoop_course) aircraft_position = QVec3(init_rows[0][0], init_rows[1][0], init_rows[2][0]);
  // The first reset still carried the height of an earlier start; this one has the final height
  // and speeds.
  MOVRA_reset_airplane_state(init_rows);

  // The wind is put aside so that the ground-start update below does not push the aircraft off its
  // place, and is put back afterwards.
  const Fixpoint wind[2] = {global_wind[0], global_wind[1]};
  global_wind[0] = global_wind[1] = kZero;
  if (ground) MOVRA_update(Fixpoint::from_int(10));
  if (towed) {
    MOVRA_toe_plane = Fixpoint::from_int(100);
    MOVRA_tow_release = 0;
  }
  global_wind[0] = wind[0];
  global_wind[1] = wind[1];
  MOVRA_crash_mode = crash_mode;

  if (!hoop_course) {
    // Level, the nose along place 1's heading; the physics replaces it in
    // the first frame.
    const QVec3& nose = places.hb;
    // The x axis points backwards from the nose, with the heading's vertical part dropped, and y
    // is z cross x: a nose of (1, 0) gives x = (-1, 0, 0) and y = (0, -1, 0).
    const QVec3 x(-nose.x, -nose.y, kZero), z(kZero, kZero, Fixpoint::from_int(1));
    const QVec3 y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);
    aircraft_orientation = Matrix33(x, y, z);
  }
}

// Loads once, then flies one pass of the loop for each flight at this location, then tears down.
// The caller's code is overwritten with the answer after each flight, so on return it holds what
// to do next.
void mainloop(int location, int small, int plane, fbocode& code) {
  cWinShell* shell = gpGameShell;
  sortie_running = 1;
  // Set-up, each step followed by a mark of the loading screen.
  gModeData.wireframe = nullptr;
  gModeData.overlay = nullptr;
  const bool demo = CfgKeyExists("demo");
  bool nocash = CfgKeyExists("nocash");
  uiFlushEvents();
  draw_loading_screen();
  loading_step();
  wrldload_keep_catalogue(location, small);
  loading_step();

  slewing = 0;
  const uint32_t saved_context = HotkeyContext;
  HotkeyContext = 4 | 16;
  if (plane < 0 || plane > 4) plane = 0;
  gModeData.chase = nullptr;
  chase_loop.flight_chase = &gModeData.chase;

  world = wrldload_load(location, small);
  // Lives until mainloop returns, so it outlasts the whole teardown below.
  const WrldloadInUse in_use;
  loading_step();
  make_ipal(World::palette->data());

  SortieForcedPrefs forced;
  // Must come before the checks below, so that the forced terrain detail is in place when it is
  // checked.
  forced.force(code);
  check_pref(Pref::clouds);
  check_pref(Pref::haze);
  check_pref(Pref::terrain_detail);
  check_pref(Pref::model_detail);
  loading_step();

  gModeData.world = world;
  thermals_read();
  if (curDetailLevel == 0) {
    char value[64];
    curDetailLevel = quality_detail(CfgGetString("quality", value, sizeof value) ? value : nullptr);
  }
  SetDetailLevel(curDetailLevel);
  loading_step();

  model_init();
  if (!allowed_flight_mode(terrain_graphics_mode)) DbgError(1, "Bad graphics mode.\n");
  loading_step();

  flight_particles_init();
  loading_step();
  SetupAircraftObject(smoke, dust);
  flight_hooks.sortie_tapes_start();
  arrow_init();
  hoop_hooks.startup();
  loading_step();
  loading_step();

  FlugZeugBau(plane);
  StartPlaces places;
  const Fixpoint half = F(0.5);
  QVec3 p0 = world->place_position(0), p1 = world->place_position(1);
  p0.z = p0.z + half;
  p1.z = p1.z + half;
  places.a = world_to_physics(p0);
  places.b = world_to_physics(p1);
  places.ha = world->place_direction(0);
  places.hb = world->place_direction(1);
  places.field_word = place12(world).y;
  // Terrain height at place 1, less the row value of place 12.
  field_elevation = terrain_function_for_physics(places.b.x, places.b.y) - Fixpoint::from_int(place12(world).row);

  code.flags = glider_start_flags(code.flags, plane);
  if (plane == kGlider) forced.force_thermals();
  reload_plane(plane);
  loading_step();
  // Decided once for the sortie from its first flight: kind 3 acts as if nocash were configured,
  // with the texture cache off and load_all run before flying.
  if (code.kind == 3) nocash = true;
  texture_cache_on = nocash ? 0 : 1;
  if (nocash) PelorCasher::load_all(nullptr);

  gModeData.fuzz = CfgKeyExists("fuzz") ? 1 : 0;
  curPelorMode = PELOR_MODE_NONE;
  // The addresses of the pointers are stored, so a view or cockpit assigned to them later is seen
  // through gModeData.
  gModeData.view = &sortie_view;
  gModeData.cokpit = &sortie_cokpit;
  gModeData.graphics_mode = terrain_graphics_mode;
  check_pref(Pref::flight_model);
  fly_again = 1;
  bool first_pass = true;

  while (fly_again) {
    // Zeroed before start_flight_state, which hands this time to the tow plane.
    sim_C_time = 0;
    // Cleared on entry, so another pass happens only if it is set again during the flight or by
    // the check at the end of the pass.
    fly_again = 0;
    keep_going = 1;
    physics_carry = kZero;
    flight_particles_clear();
    flight_hooks.flight_tapes_start(location, plane, code.kind, demo, playback_pelor_number);
    clear_movekeys();

    // Lesson 0 is a real lesson, so -1 stands for none and the tests below use >= 0.
    const int lesson = code.kind == 1 ? code.arg : -1;
    instructing = lesson >= 0 ? 1 : 0;
    FlightInstructor* instructor = flight_hooks.new_instructor();
    flight_instructor = instructor;
    if (lesson >= 0) instructor->set_lesson(lesson);
    // The last answer may have named another aircraft through use_aircraft; the change must be
    // made before the start state, which depends on the plane.
    if (use_aircraft != plane) {
      plane = use_aircraft;
      reload_plane(plane);
      FlugZeugBau(plane);
    }

    start_flight_state(code, plane, location, places, lesson >= 0 ? instructor->start_altitude() : -1,
                       code.kind == 3);
    if (aircraft_obj) aircraft_obj->repeat_x = aircraft_obj->repeat_y = 0;
    {
      // Shifts the origin back by the offset it reports, so the last flight's shift does not carry
      // over.
      int rx, ry;
      GetObjOrigin(rx, ry);
      ShiftObjOrigin(-rx, -ry);
    }

    // These depend on the world's palette and the location, which stay the same for every pass, so
    // once is enough. The lighting table is 6701 plus twice the location: location 3 loads 6707.
    if (first_pass) {
      if (get_pref(Pref::blending)) make_blending_table(2, World::palette->data());
      palfx_reset();
      init_sun();
      init_flare(World::palette->data());
      load_lighting_table(kLightingTables + 2 * location);
      fastvessa_set_colors(kSkyColour, kGroundColour);
      make_bpal(World::palette->data());
      particlesys_tluctab_setup();
      clear_loading_screen();
      if (shell) shell->PumpMessages();
      if (GraphicsModeDifferent(terrain_graphics_mode)) set_graphics_mode_wh(terrain_graphics_mode, -1, -1);
      first_pass = false;
    }
    static const uint8_t kBlack[768] = {};
    // The palette is black while the cockpit preference is applied, so drawing done there stays
    // unseen until the world's colours return.
    gr_set_pal(0, 256, kBlack);
    check_pref(Pref::cockpit);
    gr_set_pal(0, 256, World::palette->data());
    // Needs the cockpit, so it follows the check above; without one the wireframe stays null. It
    // is deleted at the end of each pass.
    if (Cokpit* c = current_cokpit()) gModeData.wireframe = new Wireframe(*c);
    check_pref(Pref::camera);
    // The course number packs the two flag bits above the argument: flags 0x40 with argument 5
    // give 2 * 64 + 5 = 133.
    if (code.kind == 3 && hoop_hooks.flight_start(((code.flags >> 5) & 3) * 64 + code.arg, location, plane))
      hoops_running = 1;

    logging = code.kind != 4 ? 1 : 0;
    if (logging) flight_hooks.start_flight(code.kind, plane, location);
    if (audio_running) {
      audio_set_plane(plane);
      audio_wind_on();
      audio_engine_startup((code.flags & (kGroundStart | kPlaceZeroStart)) != 0);
      audio_maint_creak(1, nullptr);
    }
    if (instruct_npad) {
      instruct_npad->new_page();
      instruct_npad->reset_clut();
    }
    // Restarted just before the first frame, so that the time spent loading is not counted as
    // flight time.
    frame_clock.last = shell ? game_time_of_ticks(shell->GetTime()) : 0;
    frame_clock.previous = frame_clock.last;
    if (grd_canvas) gr_set_cliprect(0, 0, grd_canvas->bm.w, grd_canvas->bm.h);
    cur_frame_cnt = 0;

    // The running flight works on this global copy; it is read back as the answer once the flight
    // is over.
    flight_code = code;
    while (keep_going) run_frame();

    // After the flight.
    onscreen_clear();
    ChasePlaneModel::switch_to_no_model(gModeData.chase);
    DeleteRope();
    audio_maint_creak(1, nullptr);
    const bool crashed = crd_incrash != 0;
    if (logging) write_log_comment(code);
    if (crashed) flight_hooks.buy_new_plane(location, plane);
    // The hoop summary may have chosen the next course.
    fbocode answer = flight_code;
    // Skipped when the flight itself asked to fly again or the game is quitting; flight_code is
    // then the answer.
    if (!fly_again && still_playing_game) {
      answer = fbocode{0, uint8_t(location), 0};
      if (code.kind != 3) audio_engine_wind_shutdown();
      flight_hooks.show_new_awards();
      answer = flight_hooks.post_mortem(answer, logging);
      // No choice made means the same flight again.
      if (answer.kind == FBO_NONE) answer = code;
    }
    audio_engine_off();
    hoops_running = 0;
    notepad_clear();
    // Kept because code is overwritten next, and the check below needs the kind just flown.
    const fbocode before = code;
    code = answer;
    int new_location = location;
    decode_fbo_loc_plane(answer, new_location, use_aircraft);
    if (fly_again_after(before, answer, location, new_location)) fly_again = 1;
    flight_hooks.flight_tapes_end();
    delete gModeData.wireframe;
    gModeData.wireframe = nullptr;
    // Cleared before the delete, so the global does not point at a freed instructor. Each pass
    // makes its own.
    flight_instructor = nullptr;
    delete instructor;
  }

  // Teardown.
  flight_hooks.sortie_tapes_end();
  hoop_hooks.shutdown();
  finishCrash(false);
  audio_wind_off();
  if (still_playing_game) audio_engine_wind_shutdown();
  reload_plane(-1);
  arrow_punt();
  flight_particles_free();
  thermals_punt();
  particlesys_tluc_parm_list_free();
  forced.restore();
  // Must come before the pointers are cleared and gModeData is reset, while the view can still be
  // found.
  DestroyWorldView(current_view());
  sortie_view = nullptr;
  sortie_cokpit = nullptr;
  // Drops the addresses of the sortie's pointers along with everything else; only the graphics
  // mode is put back.
  gModeData = ModeData{};
  gModeData.graphics_mode = terrain_graphics_mode;
  HotkeyContext = saved_context;
  chase_loop.flight_chase = nullptr;
  model_term();
  shutdown_sun();
  // From here SetDetailLevel does nothing until another world is loaded.
  world = nullptr;
  sortie_running = 0;
  curPelorMode = PELOR_MODE_NONE;
}
