// View modes: the cockpit of each mode, switching between them with the
// cockpit preferences kept in step, the crash camera, and the flight's
// graphics-mode key.
#include <cstdint>
#include <memory>

#include "2d.h"
#include "palette.h"
#include "scale.h"
#include "aircraft.h"
#include "arrow.h"
#include "audio.h"
#include "headset.h"
#include "pelorinput.h"
#include "sun.h"
#include "chasecam.h"
#include "cokfull.h"
#include "cokpit.h"
#include "flighthooks.h"
#include "flightloop.h"
#include "dbg.h"
#include "wireframe.h"
#include "world.h"
#include "graphics.h"
#include "palfx.h"
#include "pelor.h"
#include "pelorglob.h"
#include "pelortext.h"
#include "physics.h"
#include "prefs.h"
#include "wsshell.h"

// Owns the one cockpit view and rebuilds it when the view mode or the graphics mode changes.
// LoadCokpit drops the old view, sets up the display and text, builds the new view and publishes
// it through the pointers in ModeData. SetPelorMode wraps that and then brings the preferences,
// the aircraft's visibility and the chase model into line with the mode. The cockpit and video
// preference setters take the same path during a sortie; outside one they only record the choice
// or hand it on.
ModeData gModeData;
int cokpit_type = 0;

namespace {

constexpr int kLargeMemory = 7200000;

// The sortie's one cockpit: the object seen as a world view owns it.
std::unique_ptr<WorldView> cokpit_object;
// Not owned: a second pointer from the same build as cokpit_object, so both must be set and
// cleared together.
Cokpit* cokpit_iface = nullptr;

void lock_display(bool lock) {
  if (!gpGameShell) return;
  cWinDispDevice* d = gpGameShell->GetDisplayDevice();
  if (!d) return;
  if (lock)
    d->Lock();
  else
    d->Unlock();
}

// view and cokpit point at the caller's own pointers, and either may be absent. Clearing them
// after a destroy leaves no dangling pointer there.
void clear_slots(ModeData* md) {
  if (md->view) *md->view = nullptr;
  if (md->cokpit) *md->cokpit = nullptr;
}

}  // namespace

Cokpit* current_cokpit() { return cokpit_iface; }
WorldView* current_view() { return cokpit_object.get(); }

// Ignores null and any view but the current one, so a stale pointer cannot delete twice. The slots
// in ModeData are left to the caller.
void DestroyWorldView(WorldView* view) {
  if (!view || view != cokpit_object.get()) return;
  cokpit_object.reset();
  cokpit_iface = nullptr;
}

// A mode of -1 means the current one. With a mode outside 0..5 or no world, the old cockpit still
// goes and none replaces it.
void LoadCokpit(ModeData* md, int mode) {
  lock_display(true);
  if (cokpit_object) {
    DestroyWorldView(cokpit_object.get());
    clear_slots(md);
  }
  if (mode == -1) mode = curPelorMode;
  // Must come before the build, which is handed grd_screen and the graphics mode.
  if (GraphicsModeDifferent(md->graphics_mode)) {
    terrain_graphics_mode = md->graphics_mode;
    set_graphics_mode_wh(md->graphics_mode, -1, -1);
  }
  text_init();
  if (mode >= 0 && mode <= 5 && md->world) {
    CokpitBuilt built = build_cokpit(mode, md->graphics_mode, grd_screen, md->world, md->fuzz, use_aircraft,
                                     static_cast<Overlay*>(md->overlay), call_me_often);
    cokpit_object.reset(built.view);
    cokpit_iface = built.cokpit;
    if (md->view) *md->view = built.view;
    if (md->cokpit) *md->cokpit = built.cokpit;
    if (md->wireframe && built.cokpit) md->wireframe->reset(*built.cokpit);
  }
  lock_display(false);
}

// Returns the chase model for modes 4 and 5, otherwise null. The mode is stored as given, so -1 is
// not for this call.
ChasePlaneModel* SetPelorMode(ModeData* md, int mode) {
  LoadCokpit(md, mode);
  curPelorMode = mode;
  // During a crash the preferences stay untouched, so a forced camera change does not replace the
  // player's choice.
  if (!crd_incrash) {
    int found = -1;
    for (int i = 0; i < 5; i++)
      if (pref_cockpits[i] == mode) found = i;
    if (found >= 0) {
      // Stored without applying: the setter, cockpit_mode_pref, would lead back into SetPelorMode.
      set_pref_func(Pref::cockpit, uint16_t(found), false);
      if (pref_cockpits[found] != 5) set_pref_func(Pref::inside_cockpit, uint16_t(found), false);
    }
  }
  flight_hooks.force_vcr_draw();
  palfx_reset();
  // Read only now, since LoadCokpit has just replaced the view.
  WorldView* view = md->view ? *md->view : nullptr;
  if (mode >= 0 && mode <= 3) {
    if (aircraft_obj) HideAircraft(aircraft_obj);
    if (mode == 0 && view) view->set_side_windows_full(get_pref(Pref::side_windows));
    ChasePlaneModel::switch_to_no_model(md->chase);
    return nullptr;
  }
  if (mode == 4 || mode == 5) {
    if (!crd_incrash && aircraft_obj) ShowAircraft(aircraft_obj);
    if (mode == 4 && view) view->set_side_windows_full(0);
    // A chase model already running is kept; a new one follows the camera preference, with entry 0
    // for a value past the table.
    if (!md->chase) {
      const int p = get_pref(Pref::camera);
      ChasePlaneModel::switch_to_model(md->chase, cam_modes[p < CAM_MODES_COUNT ? p : 0]);
    }
    return md->chase;
  }
  return nullptr;
}

void NextPelorMode(ModeData* md) { SetPelorMode(md, (curPelorMode + 1) % 6); }

// With the crash camera preference off, only the 3D mode is left; other modes stay as they are.
void switch_to_crash_cam() {
  if (!crd_incrash) return;
  if (get_pref(Pref::crash_camera)) {
    SetPelorMode(&gModeData, PELOR_MODE_FULL_OUTSIDE);
    ChasePlaneModel::switch_to_next_crash_camera(gModeData.chase);
  } else if (curPelorMode == PELOR_MODE_3D) {
    SetPelorMode(&gModeData, PELOR_MODE_FULL);
  }
}

int screenmode_count() { return start_mem >= kLargeMemory ? 4 : 3; }

// data 0 steps to the next mode, and d above 0 picks index d - 1. With three modes, index 2 steps
// to (2 + 1) % 3 = 0, while data 3 picks index 2.
bool change_screenmode_func(uint16_t, uint32_t, void* data) {
  const int d = int(reinterpret_cast<uintptr_t>(data));
  int index = d == 0 ? (cur_vid_mode + 1) % screenmode_count() : d - 1;
  if (index < 0 || index > 3) index = 0;
  set_pref_func(Pref::video_mode, uint16_t(index), false);
  cur_vid_mode = index;
  // Set before SetPelorMode, because LoadCokpit compares this field with the display to decide on
  // a switch.
  gModeData.graphics_mode = graph_modes[index];
  SetPelorMode(&gModeData, curPelorMode);
  palfx_reset();
  return true;
}

// --- the flight loop's preference setters -----------------------------------

void cockpit_mode_pref(uint16_t v) {
  v = pref_cockpit_rule(v, instructing && flight_lesson() == 34);
  intern_cockpit_mode_pref(v);
}

void intern_cockpit_mode_pref(uint16_t v) {
  cokpit_type = pref_cockpit_kinds[v % 5];
  // Without a running sortie only the mode is noted; a later LoadCokpit with -1 picks it up.
  if (in_fbo || !sortie_running)
    curPelorMode = pref_cockpits[v % 5];
  else
    SetPelorMode(&gModeData, pref_cockpits[v % 5]);
}

// Values 0..4 become levels 1..5; larger ones are ignored, not clamped.
void detail_level_pref(uint16_t v) {
  if (in_fbo || v > 4) return;
  SetDetailLevel(v + 1);
}

void clouds_pref(uint16_t v) {
  if (in_fbo || !world) return;
  world->clouds = uint8_t(v & 0xFF);
}

void gforce_pref(uint16_t v) { gray_out_enabled = v != 0 ? 1 : 0; }

void fullscreen_opt_pref(uint16_t v) { cokpit_fullscreen_dials = v & 1; }

void haze_pref(uint16_t v) {
  if (in_fbo || !world || !World::haze_table) return;
  fix density, square;
  pref_haze_terms(v, density, square);
  World::haze_table->density = Fixpoint::from_raw(density);
  World::haze_table->density_squared = int32_t(square);
}

void blending_pref(uint16_t v) {
  if (v == 0) {
    gr_close_blend_double();
    return;
  }
  // At detail level 1 a nonzero value opens no buffers, but does not close any already open.
  if (curDetailLevel == 1) return;
  if (gr_init_blend_double() == 1) DbgError(1, "init: Out of memory trying to allocate blending buffers.\n");
}

void flight_video_mode_pref(uint16_t v) {
  if (v > 3) v = 2;
  // The fourth mode needs the same memory that screenmode_count asks for; otherwise index 2 stands
  // in.
  if (v == 3 && start_mem < kLargeMemory) v = 2;
  if (!sortie_running) {
    video_mode_pref(v);
    return;
  }
  // One is added because 0 would mean "next mode": v = 2 is sent as 3 and comes back to index 2.
  change_screenmode_func(0, 0, reinterpret_cast<void*>(uintptr_t(v + 1)));
}

namespace {

void headset_setter(uint16_t v) { set_pref_func(Pref::headset, headset_pref(v), false); }
void store_pref(int n, int value, bool apply) { set_pref_func(n, uint16_t(value), apply); }

}  // namespace

void install_flight_pref_setters() {
  install_pref_setter(Pref::engine_volume, audio_engine_pref);
  install_pref_setter(Pref::master_volume, audio_master_pref);
  install_pref_setter(Pref::voice_volume, audio_voice_pref);
  install_pref_setter(Pref::video_mode, flight_video_mode_pref);
  install_pref_setter(Pref::cockpit, cockpit_mode_pref);
  install_pref_setter(Pref::terrain_detail, detail_level_pref);
  install_pref_setter(Pref::clouds, clouds_pref);
  install_pref_setter(Pref::gforce, gforce_pref);
  install_pref_setter(Pref::camera, camera_pref);
  install_pref_setter(Pref::fullscreen, fullscreen_opt_pref);
  install_pref_setter(Pref::haze, haze_pref);
  install_pref_setter(Pref::blending, blending_pref);
  install_pref_setter(Pref::sun_effects, sunfx_pref);
  install_pref_setter(Pref::headset, headset_setter);
  // Skips pref_cockpit_rule, which the cockpit preference passes through first.
  install_pref_setter(Pref::inside_cockpit, intern_cockpit_mode_pref);
  install_pref_setter(Pref::dead_zone, deadzone_pref);
  install_pref_setter(Pref::instructor_arrows, ins_arrows_pref);
  chase_loop.set_pref = store_pref;
}
