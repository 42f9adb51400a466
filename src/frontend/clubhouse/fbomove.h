// Walking in the clubhouse: each frame's step from the controls and the
// mouse, corrected against the walls and the solid objects; the object the
// player looks at, toward which the view tilts; the jumps from station to
// station. Positions are in cube units, angles 16-bit (heading 0 looks
// along +y).
#pragma once

#include <cstdint>

#include "3d.h"
#include "fbobuild.h"
#include "pelortimer.h"
#include "rect.h"

// The point the pointer is put back at every frame.
extern int16_t vmouse_xcenter, vmouse_ycenter;
// Clock readings of the last step and the last tilt; 0 until first used.
extern GameTime fbo_last_step_time, fbo_last_tilt_time;
// Collision on.
extern uint8_t physics_on;
// The view tilts toward the object looked at; the tilt's dead band.
extern uint8_t fbogaze_do_tilt;
constexpr fixang dork = 0x0A00;

// The stations Tab steps through, and the one reached last.
constexpr int FBO_WARP_STATIONS = 7;
extern const int warp_list[FBO_WARP_STATIONS];
extern int warp_position;
// The middle aircraft station, where every station's warp leads.
constexpr int FBO_MIDDLE_STATION = 6;

// A step is at most half a second's.
constexpr fix FBO_MOST_STEP = 0x8000;
// Walls stop the viewer this far inside their cube; objects' boxes are
// grown by this much.
constexpr fix FBO_WALL_INSET = 0x4000, FBO_OBJECT_MARGIN = 0x1000;
// Corners nearer the line of sight than this ratio across to along make
// an object a candidate.
constexpr fix FBO_GAZE_RATIO = 0x1333;
// The tilt turns at most this much a second.
constexpr fix FBO_TILT_RATE = 0x4000;

// The mouse's walk: pixels per cube forward (negative: moving the pointer
// up walks forward) and sideways, and radians per turn; each made 16.16
// once.
extern const fix FBO_MOUSE_WALK, FBO_MOUSE_SIDESTEP, FBO_MOUSE_TURN;

// One frame's walk: controls and mouse, corrected, into viewer_position;
// while a tour plays the viewer stays where the tour put it.
void wolfenbutt(bool sidestep, FboBuilding* building);
void wolfenbutt_misc(bool sidestep, g3s_vector* pos);
// dx, dy: the pointer's offset in pixels, 16.16.
void wolfenbutt_mouse(bool sidestep, g3s_vector* pos, fix dx, fix dy);

// The pointer kept within r (right and bottom edges less one) and put at
// r's centre.
void vmouse_init(const Rect* r);
// The pointer's offset from the centre since the last call, whole pixels as
// 16.16; the pointer goes back to the centre.
void vmouse(fix* dx, fix* dy);

// Objects that stop the viewer: all but the aircraft stations 4..8.
bool fbo_obstacle(int object);
// The step from old to new corrected against walls then objects, and
// against objects then walls; refused (new := old) when the two differ.
void physics_correct(g3s_vector* nw, const g3s_vector* old, FboBuilding* building);
void physics_wall_correct(g3s_vector* nw, const g3s_vector* old, FboBuilding* building);
void physics_object_correct(g3s_vector* nw, const g3s_vector* old);

// The viewing direction in plan, (-sin heading, cos heading, 0).
void fbo_get_viewer_eye(g3s_vector* eye);
// The object looked at (and the tilt toward it), or -1.
int fbo_gaze();
int fbo_gaze_which_object();
// The pitch toward the object (-1: level), at most a quarter turn a second
// when rate-limited; answers it.
fixang fbo_gaze_tilt(int object, bool rate_limited);
void fbo_init_gaze();
// Tab (backwards: Shift+Tab): the next station of the warp list.
void fbo_warp(bool backwards);
// The viewer in front of the object, facing it.
void fbo_warp_to_object(int object);

// A signed angle as 0..0xFFFF, and back (above 0x8000 less 0x10000).
fixang fix2fixang(fix a);
fix fixang2fix(fixang a);
