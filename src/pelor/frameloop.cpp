// One frame of a flight, and the small services the rest of the game calls
// per frame or as callbacks: the physics step, the pilot's head, the
// end-flight operation and the start-up's callbacks.
#include <chrono>
#include <cmath>
#include <optional>

#include "2d.h"
#include "font.h"
#include "physworld.h"
#include "aircraft.h"
#include "aircraftstate.h"
#include "arrow.h"
#include "audio.h"
#include "axiscamera.h"
#include "chasecam.h"
#include "cokpit.h"
#include "breakobj.h"
#include "crash.h"
#include "dirac.h"
#include "event.h"
#include "flightfx.h"
#include "flighthooks.h"
#include "flightkeys.h"
#include "flightinfo.h"
#include "flightloop.h"
#include "flightstep.h"
#include "flugbau.h"
#include "frames.h"
#include "headset.h"
#include "hoophooks.h"
#include "inputvars.h"
#include "land.h"
#include "models.h"
#include "movra.h"
#include "notepad.h"
#include "onscreen.h"
#include "palette.h"
#include "palfx.h"
#include "pelorobjs.h"
#include "pelor.h"
#include "pelorcash.h"
#include "pelorglob.h"
#include "pelorinput.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "pelortimer.h"
#include "physics.h"
#include "pilot.h"
#include "prefs.h"
#include "readout.h"
#include "slew.h"
#include "sun.h"
#include "thermals.h"
#include "tow.h"
#include "vectools.h"
#include "wireframe.h"
#include "world.h"
#include "worldview.h"
#include "wsshell.h"

// Runs a flight one frame at a time. A frame reads the clock and the input, moves the aircraft by
// slewing, physics or tape, then places the head and the eye, draws the world and its overlays,
// and last pumps the window's messages. The stages pass their results on through globals such as
// aircraft_position, render_position and render_orientation, so their order matters: a later stage
// reads what an earlier one has just written. A paused frame skips the simulation and the drawing
// but still advances the clock and pumps events. The callbacks here end the flight or the game by
// clearing flags that the loop's owner tests.
int8_t draw_pause = 0;
Fixpoint relDist = Fixpoint::from_raw(0), relSpeed = Fixpoint::from_raw(0);
int hkey_look = 0;
uint32_t crashSwitchTime = 0;
Fixpoint physics_carry = Fixpoint::from_raw(0);
FrameClock frame_clock;
FrameProfile* frame_profile = nullptr;
fbocode flight_code{};

namespace {

const Fixpoint kZero = Fixpoint::from_raw(0);
constexpr fix kEarlyCap = 0x2000;  // 0.125 s in frames 1-9
constexpr int kEarlyFrames = 10;
constexpr int kPauseText = 556, kPauseItem = 33, kPauseChars = 64;
constexpr int kCrashTexts = 563;
// Ten seconds in 16.16, held in 64 bits like the simulation time it is compared with.
constexpr int64_t kCrashTextDelay = int64_t(10) << 16;
constexpr int kTouchdown = 1241;
constexpr int kHeadStepsPerSecond = 30;
constexpr uint32_t kButtonSmoke = 0x08;
constexpr uint16_t kWindowQuitKey = 1400;
constexpr uint32_t kFlightContext = 4;

// Rounds to the nearest 16.16 value: 0.5 becomes raw 32768.
Fixpoint F(double v) { return Fixpoint::from_raw(static_cast<fix>(std::lround(v * 65536.0))); }
QVec3 column(const Matrix33& m, int j) { return QVec3(m.m[0][j], m.m[1][j], m.m[2][j]); }
bool zero(const QVec3& v) { return v.x.raw() == 0 && v.y.raw() == 0 && v.z.raw() == 0; }

Matrix33 rot_z(double a) {
  const Fixpoint c = F(std::cos(a)), s = F(std::sin(a)), o = Fixpoint::from_int(1);
  return Matrix33(c, -s, kZero, s, c, kZero, kZero, kZero, o);
}
Matrix33 rot_y(double a) {
  const Fixpoint c = F(std::cos(a)), s = F(std::sin(a)), o = Fixpoint::from_int(1);
  return Matrix33(c, kZero, s, kZero, o, kZero, -s, kZero, c);
}
Matrix33 rot_x(double a) {
  const Fixpoint c = F(std::cos(a)), s = F(std::sin(a)), o = Fixpoint::from_int(1);
  return Matrix33(o, kZero, kZero, kZero, c, -s, kZero, s, c);
}

// The simulation time of the flight, 16.16 seconds.
int64_t sim_time() { return sim_C_time; }

uint32_t last_buttons = 0;
// The frame's simulation time at the crash's first frame (-1 none).
int64_t crash_time = -1;
// The simulated time of head steps not yet taken (playback).
Fixpoint head_step_carry = kZero;
QVec3 last_position{kZero, kZero, kZero};
// The camera over the main window: the sun's flare reads it at the
// frame's end, after the frame's own steps are done.
std::optional<MinusXAxisCamera> main_camera;
// The hoop run ended this frame: the summary follows the frame.
bool hoop_run_over = false;

std::chrono::steady_clock::time_point profile_start;
// The time since the last mark goes to step s.
void profile_mark(int s) {
  // Without a profile nothing is timed. run_frame sets profile_start under the same condition, so
  // the first mark of a frame has a valid start.
  if (!frame_profile) return;
  const auto now = std::chrono::steady_clock::now();
  frame_profile->ns[s] += std::chrono::duration_cast<std::chrono::nanoseconds>(now - profile_start).count();
  profile_start = now;
}

// The recorder display on the view mode's canvas: in the half-screen view
// the world's half of the page, so that the counter, placed from the
// canvas's foot, comes into the display's window there.
void draw_recorder(grs_canvas* page) {
  if (curPelorMode != PELOR_MODE_HALF || !page) {
    flight_hooks.draw_vcr(page);
    return;
  }
  grs_canvas half;
  // The upper half of the page: a page 480 rows high gives a canvas of 240.
  gr_init_sub_canvas(page, &half, 0, 0, page->bm.w, short(page->bm.h / 2));
  flight_hooks.draw_vcr(&half);
  // Over page memory the canvas is watched by the display, which moves its
  // pointer when the pages move: it goes before the canvas does.
  vessa_forget_canvas(&half);
  gr_close_canvas(&half);
}

}  // namespace

// Clamps the elapsed time between zero and a cap, so a clock that runs back gives no step and a
// long stall gives a short one. In frame 3 a gap of 0.5 s (0x8000) becomes 0.125 s (0x2000); from
// frame 10 on the general cap applies. The clamp comes before the narrowing to fix, so a huge gap
// cannot overflow it.
Fixpoint frame_time_step(int64_t previous, int64_t last, int frame_count) {
  int64_t dt = last - previous;
  if (dt < 0) dt = 0;
  const int64_t cap = frame_count < kEarlyFrames ? kEarlyCap : simulation_time_step_cap.raw();
  if (dt > cap) dt = cap;
  return Fixpoint::from_raw(fix(dt));
}

// Advances the integrator by dt plus what earlier calls left over, and returns the time really
// integrated, which can be more or less than dt. Time too short for the integrator is kept in
// physics_carry rather than lost. As an illustration, with a sub-step of 100 raw units and a
// dropped remainder of 10, a total of 305 integrates 300 and carries 5, while 350 is integrated
// whole.
Fixpoint physics_step(Fixpoint dt) {
  const Fixpoint total = physics_carry + dt;
  if (total <= MOVRA_REMAINDER_DROPPED) {
    physics_carry = total;
    return kZero;
  }
  // What the integrator leaves: the last part of a sub-step when it is
  // no more than the remainder it drops.
  fix rest = total.raw() % MOVRA_SUB_STEP.raw();
  // An exact multiple ends on a full sub-step, so its last part counts as a whole sub-step and not
  // as a remainder of nothing.
  if (rest == 0) rest = MOVRA_SUB_STEP.raw();
  physics_carry = rest <= MOVRA_REMAINDER_DROPPED.raw() ? Fixpoint::from_raw(rest) : kZero;
  MOVRA_update(total);
  return total - physics_carry;
}

// Steps the physics, then reads body 0 back: the last index of S is 0 for position and 1 for
// velocity. The orientation goes straight into the global aircraft_orientation, not into a
// parameter.
void physics_update_motion(QVec3& position, QVec3& velocity, Fixpoint dt) {
  physics_step(dt);
  position = QVec3(S[0][0][0], S[0][1][0], S[0][2][0]);
  velocity = QVec3(S[0][0][1], S[0][1][1], S[0][2][1]);
  if (crd_incrash) {
    dframe_crash_rad();
    // During a crash crashFocus chooses the point followed: -2 and -1 shift the position of body 0
    // by a crash offset, and 0 or more follows the body of that number, with its own velocity.
    if (crashFocus == -2) {
      position = position - global_crash_zero_off;
    } else if (crashFocus == -1) {
      position = position + global_crash_offset;
    } else if (crashFocus >= 0 && crashFocus < MOVRA_BODIES) {
      const int n = crashFocus;
      position = relobj[n];
      velocity = QVec3(S[n][0][1], S[n][1][1], S[n][2][1]);
      if (aircraft_obj && numBreakObjs > 0 && breakObjs[0].obj) CopyObjTile(breakObjs[0].obj, aircraft_obj);
    }
  }
  Matrix33 o = IdentityMatrix33();
  // Turning the three unit axes by the rotation of body 0 yields the columns of the aircraft's
  // orientation.
  for (int j = 0; j < 3; j++) {
    Fixpoint x = o.m[0][j], y = o.m[1][j], z = o.m[2][j];
    render_localize(x, y, z, 0);
    o.m[0][j] = x;
    o.m[1][j] = y;
    o.m[2][j] = z;
  }
  // Fixed-point rounding can leave the turned axes slightly off unit length.
  normalise_matrix(o, Fixpoint::from_raw(0x1999));
  aircraft_orientation = o;
}

// Gives the head's offset and turn relative to the aircraft. The offset comes from the pilot model
// in both cases, lowered by about 0.2 with a headset and 0.25 without; the turn comes from the
// headset or from the pilot model, never from both.
void hedd(QVec3& offset, Matrix33& orientation, int use_headset) {
  offset = QVec3(kZero, kZero, kZero);
  orientation = IdentityMatrix33();
  pilot_head_coords(offset.x, offset.y, offset.z, 0);
  if (use_headset) {
    offset.z = offset.z - Fixpoint::from_raw(0x3333);
    fixang yaw = 0, pitch = 0, roll = 0;
    headset_get_orientation(&yaw, &pitch, &roll);
    // A fixang divides the full turn into 65536 parts, so 0x4000 becomes a quarter turn, pi/2.
    const double k = 2 * M_PI / 65536.0;
    orientation = rot_z(roll * k) * rot_y(yaw * k) * rot_x(-pitch * k);
  } else {
    offset.z = offset.z - Fixpoint::from_raw(0x4000);
    for (int j = 0; j < 3; j++) {
      Fixpoint a = orientation.m[0][j], b = orientation.m[1][j], c = orientation.m[2][j];
      pilot_head_rotation(a, b, c, 0);
      orientation.m[0][j] = a;
      orientation.m[1][j] = b;
      orientation.m[2][j] = c;
    }
  }
}

// Turns the look code that head_turn_func sets into a fixed rotation: 1 and 2 are opposite quarter
// turns about z, 3 is 45 degrees about y, 4 is a half turn about z. Other codes look straight
// ahead.
Matrix33 snap_rotation(int look) {
  switch (look) {
    case 1:
      return rot_z(M_PI / 2);
    case 2:
      return rot_z(-M_PI / 2);
    case 3:
      return rot_y(M_PI / 4);
    case 4:
      return rot_z(M_PI);
    default:
      return IdentityMatrix33();
  }
}

void call_me_often() {
  if (!audio_running) return;
  if (instructor_is_talking()) instructor_loop_callback();
  audio_call_me_often();
}

// Serves the end-flight and the quit keys alike: a null data pointer ends the flight, a non-null
// one the game as well. During a hoop run the null form goes to the hoop code instead, while
// quitting still works.
bool mainloop_dun_func(uint16_t, uint32_t, void* quit) {
  if (onscreen_ref || onscreen_buf[0]) onscreen_clear();
  if (hoops_running && !quit) {
    // The run stops (or, stopped, starts again); the flight goes on.
    flight_key_hooks.hoop_keyfunc(0, 0, reinterpret_cast<void*>(2));
    return true;
  }
  keep_going = 0;
  if (quit) still_playing_game = 0;
  return true;
}

namespace {

bool no_mouse(uiEvent*, Region*, void*) { return false; }

}  // namespace

void mainloop_startup() {
  install_maus_callback(no_mouse, 4);
  slew_install_callbacks();
  install_hotkeys();
}

bool crash_camera_due(uint32_t now_ms) {
  // Zero means no switch is pending. The signed difference survives the wrap of the millisecond
  // counter: a due time of 0xFFFFFF00 and a present of 0x10 differ by 272, so the switch is due.
  return crd_incrash && crashSwitchTime && int32_t(now_ms - crashSwitchTime) >= 0;
}

void keep_above_terrain(QVec3& eye) {
  // The eye stays at least two metres above the ground below it.
  const Fixpoint ground = terrain_function_for_physics(eye.x, eye.y) + Fixpoint::from_int(2);
  if (eye.z < ground) eye.z = ground;
}

void crash_text_step(int64_t now) {
  if (crd_incrash) {
    // Later crash frames keep this first time, so the delay runs from the start of the crash. A
    // crash at 30 s shows its text in the first frame after 40 s.
    if (crash_time < 0) crash_time = now;
    // Text already on the screen is not replaced. Once it is gone and the crash still lasts, the
    // crash text starts again.
    if (now - crash_time > kCrashTextDelay && !onscreen_ref && !onscreen_buf[0]) {
      const int item = hoops_running ? 2 : instructing ? 1 : flight_hooks.vcr_mode() == 1 ? 4 : 0;
      start_onscreen_text_ref(MKREF(kCrashTexts, item), Fixpoint::from_raw(0));
    }
  } else if (crash_time >= 0) {
    crash_time = -1;
    // The end of the crash clears the screen text at once, and the reset time readies the next
    // crash.
    onscreen_clear();
  }
}

// After a run: the summary. Flying on rebuilds the screen the summary took
// over; anything else ends the flight.
void hoop_course_end() {
  // The sound stays suspended while the summary has the screen; both branches below lead to the
  // resume at the end.
  audio_suspend();
  // The summary gets a copy, so flight_code changes only when the answer is 1, which asks for
  // another flight.
  fbocode copy = flight_code;
  const int answer = hoop_hooks.summary(copy);
  if (answer != 0) {
    reset_airplane_internals();
    audio_wind_off();
    audio_engine_off();
    keep_going = 0;
    if (answer == 1) {
      flight_code = copy;
      fly_again = 1;
    }
  } else {
    LoadCokpit(&gModeData, -1);
    if (curPelorMode == PELOR_MODE_PANEL && current_view())
      current_view()->set_side_windows_full(get_pref(Pref::side_windows));
    gr_set_pal(0, 256, World::palette->data());
    if (gModeData.wireframe) gModeData.wireframe->trail.clear();
    // The time spent in the summary must not count as flight time: with both clock values at the
    // present, the next frame measures from here rather than taking a step as long as the cap.
    if (gpGameShell) frame_clock.last = frame_clock.previous = game_time_of_ticks(gpGameShell->GetTime());
  }
  audio_resume();
}

void pause_frame(grs_canvas* canvas) {
  // The counter, not the pause itself, decides whether the text is drawn: pause_toggle sets it to
  // 2, two frames draw the box, and after that the picture is left standing.
  if (draw_pause != 0 && canvas) {
    char text[kPauseChars + 1];
    get_string(MKREF(kPauseText, kPauseItem), text, sizeof text);
    gr_push_canvas(canvas);
    const int w = text_nwidth(text, kPauseChars);
    const int h = textfont ? gr_font_string_height(textfont, text) : 8;
    // Centred across and a quarter of the way down: text of 100 by 8 on a canvas of 640 by 480
    // starts at 270, 118, and its box reaches 5 pixels beyond it on all sides.
    const int x = (canvas->bm.w - w) / 2, y = (canvas->bm.h - h) / 4;
    grd_canvas->gc.fcolor = 0;
    grd_canvas_table->rect(short(x - 5), short(y - 5), short(x + w + 5), short(y + h + 5));
    grd_canvas->gc.fcolor = 3;
    text_string(text, x, y);
    gr_pop_canvas();
    draw_pause--;
  }
  check_onscreen_text(canvas);
}

void run_frame() {
  if (frame_profile) profile_start = std::chrono::steady_clock::now();
  cWinShell* shell = gpGameShell;
  WorldView* view = current_view();
  Cokpit* cokpit = current_cokpit();

  // Moving on from 100 to 101 makes the rope's removal happen once for a release.
  if (MOVRA_tow_release == 100) {
    DeleteRope();
    MOVRA_tow_release = 101;
  }
  cur_frame_cnt++;
  if (texture_cache_on) {
    cash_suspend_capacitor = cur_frame_cnt < 3 ? 1 : 0;
    PelorCasher::refresh(cur_frame_cnt >= 3 ? 1 : 0);
    PelorCasher::clear_stats();
  }

  if (!game_paused) {
    if (shell) shell->BeginFrame();
    if (view) view->frame_start();
  }
  // The clock moves on in paused frames too, so the first frame after a pause measures one frame
  // and not the whole pause. Without a shell it stands still and the step is zero.
  frame_clock.previous = frame_clock.last;
  frame_clock.last = shell ? game_time_of_ticks(shell->GetTime()) : frame_clock.last;

  Window* main = view ? view->main_window() : nullptr;
  if (game_paused) {
    if (shell) shell->BeginFrame();
    // On the page on show: a paused frame is never flipped.
    pause_frame(view ? view->page_canvas[view->visible_page] : grd_screen_canvas);
    if (shell) shell->EndFrame();
  } else {
    const Fixpoint dt = frame_time_step(frame_clock.previous, frame_clock.last, cur_frame_cnt);
    simulation_time_step = dt;
    chase_loop.simulation_time_step = dt;
    if (!sim_paused) sim_C_time += dt.raw();
    const int64_t now = sim_time();
    const Fixpoint now_fix = Fixpoint::from_raw(fix(now));

    input_all();
    // The smoke follows a change of the button, not its state, so that smoke switched by the
    // keyboard is not overruled in the next frame.
    if ((all_buttons & kButtonSmoke) != (last_buttons & kButtonSmoke)) smoke_onoff = (all_buttons & kButtonSmoke) ? 1 : 0;
    last_buttons = all_buttons;

    flight_hooks.ghost_snapshot(now);
    // Three sources of motion exclude each other: slewing, the physics, or a tape that has already
    // supplied the aircraft's state. The first and the last write the position into the
    // integrator, so that physics taking over later starts from the place shown.
    if (slewing) {
      slew_update_motion(aircraft_position, aircraft_orientation);
      MOVRA_reset_state(aircraft_position.x, aircraft_position.y, aircraft_position.z);
    } else if (flight_hooks.tape_snapshot(now)) {
      physics_update_motion(aircraft_position, aircraft_velocity, dt);
    } else {
      MOVRA_reset_state(aircraft_position.x, aircraft_position.y, aircraft_position.z);
      // The player's look keys still turn the head, 30 steps a simulated
      // second.
      head_step_carry = head_step_carry + dt * Fixpoint::from_int(kHeadStepsPerSecond);
      // Whole steps are taken and the fraction waits. At 1/16 s a frame the first frame owes 1.875
      // steps, takes one and keeps 0.875; the second then owes 2.75 and takes two.
      while (head_step_carry >= Fixpoint::from_int(1)) {
        process_head_inputs(Fixpoint::from_int(1));
        head_step_carry = head_step_carry - Fixpoint::from_int(1);
      }
      // The integrator is not stepped in this branch, so the head's state is set here from the
      // controls for hedd to read later in the frame.
      S[0][9][0] = pilot_pitch_control / Fixpoint::from_int(25);
      S[0][10][0] = -(pilot_yaw_control / Fixpoint::from_int(25));
    }

    profile_mark(FrameProfile::MOTION);
    flugbau_update_info(&fbd_info);
    // Measured before ResetAircraft, while last_position is stored after it, so a shift made there
    // does not show up as distance flown in this frame or the next. The first frame has no earlier
    // position to measure from.
    const QVec3 movement = cur_frame_cnt == 1 ? QVec3(kZero, kZero, kZero) : aircraft_position - last_position;
    QVec3 wrap(kZero, kZero, kZero);
    if (world) ResetAircraft(world->land, wrap);
    last_position = aircraft_position;
    UpdateAllObjs(0);
    if (main && view) {
      ImageCoOrd size;
      main->size(size);
      SetAircraftData(size, view->aspect);
    }

    flight_particles_update(dt);
    const int rx = aircraft_obj ? aircraft_obj->repeat_x : 0, ry = aircraft_obj ? aircraft_obj->repeat_y : 0;
    const int touchdown = emit_dust(dt, aircraft_velocity, rx, ry, crd_incrash != 0);
    // The value returned by emit_dust is itself the sound's number, with zero for no touchdown.
    if (touchdown && audio_running) audio_play_sfx(uint16_t(touchdown));
    emit_smoke(dt, aircraft_position, aircraft_velocity, aircraft_orientation, rx, ry, model_get(aircraft_record() ? aircraft_record()->model_id : 0),
               crd_incrash != 0);

    profile_mark(FrameProfile::OBJECTS);
    QVec3 head_offset(kZero, kZero, kZero);
    Matrix33 head = IdentityMatrix33();
    // In a crash the head keeps the neutral offset and turn set above.
    if (!crd_incrash) hedd(head_offset, head, get_pref(Pref::headset) > 0);
    const int head_motion = cokpit ? cokpit->do_head_motion() : 0;
    // Snap looks belong to view modes 0 to 3; going to another mode drops a held one.
    if (curPelorMode > 3) hkey_look = 0;
    if (hkey_look) head = head * snap_rotation(hkey_look);
    if (cokpit) cokpit->set_head(head_offset, head);

    QVec3 eye_offset(kZero, kZero, kZero);
    // Chooses the eye: with head motion it sits at the pilot's head, else the chase camera places
    // it, else it is one unit along the aircraft's third axis. The last case applies the snap look
    // itself, because it does not use head, which already contains it.
    if (head_motion) {
      ChasePlaneModel::switch_to_no_model(gModeData.chase);
      eye_offset = aircraft_orientation * head_offset;
      render_orientation = aircraft_orientation * head;
    } else if (gModeData.chase) {
      gModeData.chase->ComputeChasePlaneInfo(now_fix, aircraft_position, aircraft_velocity, aircraft_orientation,
                                             eye_offset, render_orientation, relSpeed, relDist, wrap);
    } else {
      eye_offset = column(aircraft_orientation, 2);
      render_orientation = aircraft_orientation;
      if (hkey_look) render_orientation = render_orientation * snap_rotation(hkey_look);
    }
    if (!zero(eye_offset) && aircraft_obj) SetObjOrigin(render_position, eye_offset, aircraft_obj);

    // Done before the sound, the drawing and the particles use the eye.
    keep_above_terrain(render_position);

    if (audio_running) {
      audio_frame_callback(&relSpeed, &relDist, (engine_RPM() + Fixpoint::from_int(400)).raw() >> 16);
      Fixpoint creak_dt = dt;
      audio_maint_creak(0, &creak_dt);
    }

    // Accumulated error is tolerated between about 0.9 and 1.1. Beyond that the columns are
    // brought back to unit length one by one, which leaves the angles between them as they are.
    const Fixpoint det = render_orientation.determinant();
    if (det.raw() > 0x11999 || det.raw() < 0xE666) {
      const QVec3 x = safe_slow_normalise(column(render_orientation, 0));
      const QVec3 y = safe_slow_normalise(column(render_orientation, 1));
      const QVec3 z = safe_slow_normalise(column(render_orientation, 2));
      render_orientation = Matrix33(x, y, z);
    }

    profile_mark(FrameProfile::CAMERA);
    // The world is drawn only while the display is locked. The pager is held off for the whole
    // drawing and must be released on the same path.
    if (view && shell && shell->GetDisplayDevice()->LockCount() > 0) {
      PelorCasher::suspend_pager();
      view->render(physics_to_world(render_position), render_orientation);
      PelorCasher::desuspend_pager();
    }

    profile_mark(FrameProfile::RENDER);
    if (main && view) {
      ImageCoOrd size;
      main->size(size);
      MinusXAxisCamera& camera =
          main_camera.emplace(size, view->zoom(), view->aspect, Transform(render_orientation, render_position).inverse());
      // The thermals and the particles draw on the current canvas, so the main window's canvas is
      // pushed around them.
      gr_push_canvas(main->canvas());
      if (get_pref(Pref::thermals)) DoThermals();
      setup_sun_fx(camera, main->canvas(), dt);
      render_flight_particles(camera, aircraft_position, aircraft_obj && (aircraft_obj->flags & AIRCRAFT_VISIBLE));
      gr_pop_canvas();
    }
    if (!crd_incrash && cokpit) cokpit->render_cokpit_stuff();
    if (Wireframe* wf = gModeData.wireframe) {
      if (flight_instructor && flight_instructor->trail_reset() == 1) wf->trail.clear();
      wf->draw(cokpit ? cokpit->get_judge_draw_canvas() : nullptr, movement, aircraft_orientation,
               !flight_instructor || flight_instructor->comments_all_positive(), dt);
    }

    // The end of the run is only noted here. The summary takes over the screen, so it waits until
    // frame_end and EndFrame have closed this frame.
    if (hoops_running) hoop_run_over = !hoop_hooks.frame(main ? main->canvas() : nullptr);

    profile_mark(FrameProfile::OVERLAYS);
    crash_text_step(now);
    // The recorder display lies over the world's windows in most views: the
    // cockpit draws it once their pictures are on the page.
    cokpit_over_windows = cokpit ? draw_recorder : nullptr;
    // Without a cockpit nobody calls draw_recorder, so the display is drawn directly on the page
    // being built.
    if (view && !cokpit) flight_hooks.draw_vcr(view->page_canvas[view->drawing_page]);
    notepad_frame(cokpit);

    if (instructing && flight_instructor) {
      flight_instructor->frame(now, aircraft_position, aircraft_orientation, dt, cokpit);
      const int arrows = flight_instructor->arrow_mode();
      if (arrows == 3 || arrows == 4) {
        int heading, pitch, bank;
        flight_instructor->arrow_angles(heading, pitch, bank);
        Arrow::draw(heading, pitch, bank);
      }
    }

    // Message text is drawn after the other overlays and so lies over them.
    if (main) check_onscreen_text(main->canvas());
    do_palfx();
    profile_mark(FrameProfile::JUDGE);
    if (view) view->frame_end();
    if (shell) shell->EndFrame();
    if (hoops_running && hoop_run_over) {
      hoop_run_over = false;
      hoop_course_end();
    }
  }

  profile_mark(FrameProfile::PRESENT);
  // A closed window passes non-null data, so it ends the game even during a hoop run.
  if (shell && !shell->PumpMessages()) mainloop_dun_func(kWindowQuitKey, kFlightContext, reinterpret_cast<void*>(1));
  uiPumpEvents();
  // Zeroing the time afterwards makes the camera switch once for a crash.
  if (crash_camera_due(pelor_tick_count())) {
    switch_to_crash_cam();
    crashSwitchTime = 0;
  }
  profile_mark(FrameProfile::PUMP);
  if (frame_profile) frame_profile->frames++;
}
