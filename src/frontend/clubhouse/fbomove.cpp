/*
 * Moves the viewer one frame at a time and finds what it looks at. wolfenbutt copies
 * viewer_position, lets the controls and then the mouse turn the heading and shift the copy,
 * checks the whole step against walls and object boxes, and then stores it. The gaze functions
 * read the stored position and heading and set the pitch. Object collision and gaze both rely on
 * the boxes in objects, which must be calculated first. Warps skip the walk but use the same
 * collision check.
 */
#include "fbomove.h"

#include <cstdlib>
#include <utility>

#include "fbohooks.h"
#include "fbopipe.h"
#include "inrec.h"
#include "mouse.h"
#include "pelorinput.h"
#include "physics.h"

int16_t vmouse_xcenter = 0, vmouse_ycenter = 0;
GameTime fbo_last_step_time = 0, fbo_last_tilt_time = 0;
uint8_t physics_on = 1;
uint8_t fbogaze_do_tilt = 1;
const int warp_list[FBO_WARP_STATIONS] = {0, 1, 2, 3, 6, 9, 10};
int warp_position = 0;

// The negative scale turns upward pointer travel into forward walking: a dy of -75 pixels / -750
// is 0.1 cube.
const fix FBO_MOUSE_WALK = fix(-750.0 * 65536.0);
const fix FBO_MOUSE_SIDESTEP = fix(500.0 * 65536.0);
const fix FBO_MOUSE_TURN = fix(6.28319 * 65536.0);

namespace {

constexpr int kRudderDeadZone = 50;
constexpr fix kHalf = 0x8000;
// A tilt's allowance past any pitch difference: clock gaps beyond it
// change nothing.
constexpr uint64_t kLongestTilt = 0x40000;

// Clock readings apart, in 16.16 seconds: later minus earlier taken as
// unsigned, so a reading that went back counts as a long time.
uint64_t since(GameTime now, GameTime then) { return uint64_t(now) - uint64_t(then); }

// Steps f forward and s to the right along a heading.
void step(g3s_vector* pos, fixang heading, fix f, fix s) {
  fix sn, cs;
  fix_sincos(heading, &sn, &cs);
  pos->x += fix_mul(-sn, f) + fix_mul(cs, s);
  pos->y += fix_mul(cs, f) + fix_mul(sn, s);
}

// A collision line in plan, from (x1, y1) to (x2, y2): its negative side
// is the side it keeps the viewer from.
struct CollLine {
  fix x1, y1, x2, y2;
};

void unit_of(const CollLine& l, fix* ux, fix* uy) {
  const fix dx = l.x2 - l.x1, dy = l.y2 - l.y1;
  const fix len = fix_safe_pyth_dist(dx, dy);
  *ux = len ? fix_div(dx, len) : 0;
  *uy = len ? fix_div(dy, len) : 0;
}

// Lengthened by a at both ends and moved by a along (u.y, -u.x).
void offset_line(CollLine* l, fix a) {
  // A wall from (0, 1) to (1, 1) has u = (1, 0), so a = 0.25 gives (-0.25, 0.75) to (1.25, 0.75).
  // The added length makes the moved lines of two walls meeting in a corner cross, leaving no gap.
  fix ux, uy;
  unit_of(*l, &ux, &uy);
  const fix au_x = fix_mul(a, ux), au_y = fix_mul(a, uy);
  const fix an_x = fix_mul(a, uy), an_y = fix_mul(a, -ux);
  l->x1 = l->x1 - au_x + an_x;
  l->y1 = l->y1 - au_y + an_y;
  l->x2 = l->x2 + au_x + an_x;
  l->y2 = l->y2 + au_y + an_y;
}

int64_t side_of(fix x1, fix y1, fix x2, fix y2, fix px, fix py) {
  return int64_t(px - x1) * (y2 - y1) - int64_t(py - y1) * (x2 - x1);
}
int sign_of(int64_t v) { return (v > 0) - (v < 0); }

// A step ending strictly on the line's negative side that crosses it is
// moved onto the line, keeping its part along it. An end on the other
// segment's line counts as crossing: a viewer stopped on a line cannot
// step through it next.
void collide(g3s_vector* nw, const g3s_vector* old, const CollLine& l) {
  const int64_t s_new = side_of(l.x1, l.y1, l.x2, l.y2, nw->x, nw->y);
  if (s_new >= 0) return;
  const int64_t s_old = side_of(l.x1, l.y1, l.x2, l.y2, old->x, old->y);
  // A step that also began on the negative side did not come through the line, so a viewer already
  // beyond it is not pulled back. A start exactly on the line gives 0 and is tested further.
  if (sign_of(s_old) * sign_of(s_new) > 0) return;
  const int a = sign_of(side_of(old->x, old->y, nw->x, nw->y, l.x1, l.y1));
  const int b = sign_of(side_of(old->x, old->y, nw->x, nw->y, l.x2, l.y2));
  if (a * b > 0) return;
  fix ux, uy;
  unit_of(l, &ux, &uy);
  // t is how far along the line the step ended. Rebuilding the point from t alone drops the part
  // across the line, so the viewer slides.
  const fix t = fix_mul(nw->x - l.x1, ux) + fix_mul(nw->y - l.y1, uy);
  nw->x = l.x1 + fix_mul(t, ux);
  nw->y = l.y1 + fix_mul(t, uy);
}

bool same(const g3s_vector& a, const g3s_vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

void wolfenbutt(bool sidestep, FboBuilding* building) {
  g3s_vector pos = viewer_position;
  // During playback the pointer is not recentred and the step clock stands still, so the next
  // walked step sees a long gap, which wolfenbutt_misc cuts to FBO_MOST_STEP.
  const bool tour_plays = fbo_hooks.flugenkampf() && !fbo_hooks.kampf_recording();
  if (!tour_plays) {
    fix dx, dy;
    vmouse(&dx, &dy);
    const g3s_vector old = pos;
    wolfenbutt_misc(sidestep, &pos);
    wolfenbutt_mouse(sidestep, &pos, dx, dy);
    physics_correct(&pos, &old, building);
  }
  viewer_position = pos;
}

void wolfenbutt_misc(bool sidestep, g3s_vector* pos) {
  input_all();
  const int across = motion[0], along = motion[1], rudder = motion[2];
  const GameTime now = sys_timer_seconds();
  const uint64_t gap = since(now, fbo_last_step_time);
  const fix dt = gap > uint64_t(FBO_MOST_STEP) ? FBO_MOST_STEP : fix(gap);
  fbo_last_step_time = now;
  // Angle units: -across x 128 a second.
  if (!sidestep) viewer_orientation.rot_z = fixang(viewer_orientation.rot_z + fix_mul(-across * 128, dt));
  // A deflection of 64 walks two cubes a second: over half a second k is 0x400 and 64 x 0x400 is
  // one cube. The heading has already been turned, so the step follows the new one.
  const fix k = dt / 32;
  const fix f = -along * k;
  const int side = sidestep ? across : (std::abs(rudder) < kRudderDeadZone ? 0 : rudder);
  step(pos, viewer_orientation.rot_z, f, side * k);
}

// A 16.16 fraction of a turn is already in heading units, so it is added directly: 75 pixels to
// the right are -0.1 radian, about -1043 units.
void wolfenbutt_mouse(bool sidestep, g3s_vector* pos, fix dx, fix dy) {
  const fix f = fix_div(dy, FBO_MOUSE_WALK);
  if (sidestep) {
    step(pos, viewer_orientation.rot_z, f, fix_div(dx, FBO_MOUSE_SIDESTEP));
    return;
  }
  // dx / -750 radians, as a fraction of a turn.
  viewer_orientation.rot_z = fixang(viewer_orientation.rot_z + fix_div(fix_div(dx, FBO_MOUSE_WALK), FBO_MOUSE_TURN));
  step(pos, viewer_orientation.rot_z, f, 0);
}

void vmouse_init(const Rect* r) {
  MouseConstrainXY(r->left, r->top, int16_t(r->right - 1), int16_t(r->bottom - 1));
  vmouse_xcenter = int16_t((r->left + r->right) / 2);
  vmouse_ycenter = int16_t((r->top + r->bottom) / 2);
  MousePutXY(vmouse_xcenter, vmouse_ycenter);
}

void vmouse(fix* dx, fix* dy) {
  int16_t x = vmouse_xcenter, y = vmouse_ycenter;
  rec_mouse_get_xy(&x, &y);
  *dx = fix_from_int(x - vmouse_xcenter);
  *dy = fix_from_int(y - vmouse_ycenter);
  // Without this the same offset would count again next frame, and the pointer would run into the
  // edge of its rectangle.
  rec_mouse_put_xy(vmouse_xcenter, vmouse_ycenter);
}

bool fbo_obstacle(int object) { return object < 4 || object > 8; }

void physics_wall_correct(g3s_vector* nw, const g3s_vector* old, FboBuilding* building) {
  if (!building) return;
  // Each correction feeds the next through nw while old stays the start of the step, so a step
  // slid along one wall is still tested against later ones.
  for (int i = 0; i < building->cube_count; i++) {
    const FboCube& c = building->cubes[i];
    const fix ox = fix_from_int(c.origin[0]), oy = fix_from_int(c.origin[1]);
    for (int k = 0; k < c.wall_count; k++) {
      const int face = c.walls[k].face;
      if (face >= 4) continue;
      const fix(&e)[2][2] = wall_offset[face];
      CollLine l = {ox + e[0][0], oy + e[0][1], ox + e[1][0], oy + e[1][1]};
      offset_line(&l, FBO_WALL_INSET);
      collide(nw, old, l);
    }
  }
}

void physics_object_correct(g3s_vector* nw, const g3s_vector* old) {
  for (int i = 0; i < num_fbo_objects; i++) {
    if (!fbo_obstacle(i)) continue;
    const FboBox& box = objects[i].box;
    const g3s_vector* v = box.axes;
    // The two half-axes nearest the floor's plane.
    g3s_vector a = v[1], rest = v[0];
    if (v[0].z < v[1].z) {
      a = v[0];
      rest = v[1];
    }
    g3s_vector b = v[2].z < rest.z ? v[2] : rest;
    // The corners must run counter-clockwise for the inside to be each line's negative side. With
    // b = (1, 0) and a = (0, 1) the product is 1 and they stay.
    if (!(int64_t(b.x) * a.y - int64_t(b.y) * a.x > 0)) std::swap(a, b);
    fix cx[4], cy[4];
    cx[0] = box.centre.x - a.x - b.x;
    cy[0] = box.centre.y - a.y - b.y;
    cx[1] = cx[0] + 2 * b.x;
    cy[1] = cy[0] + 2 * b.y;
    cx[2] = cx[1] + 2 * a.x;
    cy[2] = cy[1] + 2 * a.y;
    cx[3] = cx[0] + 2 * a.x;
    cy[3] = cy[0] + 2 * a.y;
    // Two opposite sides are enough, since lengthening them carries the other two outward: a
    // square from -1 to 1 becomes -1 - m to 1 + m. A box with zero axes keeps lines of no length,
    // which stop nothing.
    for (int k = 0; k < 4; k += 2) {
      CollLine l = {cx[k], cy[k], cx[k + 1], cy[k + 1]};
      offset_line(&l, FBO_OBJECT_MARGIN);
      cx[k] = l.x1;
      cy[k] = l.y1;
      cx[k + 1] = l.x2;
      cy[k + 1] = l.y2;
    }
    for (int k = 0; k < 4; k++) collide(nw, old, CollLine{cx[k], cy[k], cx[(k + 1) & 3], cy[(k + 1) & 3]});
  }
}

void physics_correct(g3s_vector* nw, const g3s_vector* old, FboBuilding* building) {
  if (!physics_on) return;
  // Sliding along one obstacle can push the step into another that was already tested. The two
  // orders then tend to end in different places, and the viewer stays put.
  g3s_vector other = *nw;
  physics_wall_correct(nw, old, building);
  physics_object_correct(nw, old);
  physics_object_correct(&other, old);
  physics_wall_correct(&other, old, building);
  if (!same(*nw, other)) *nw = *old;
}

void fbo_get_viewer_eye(g3s_vector* eye) {
  fix sn, cs;
  fix_sincos(viewer_orientation.rot_z, &sn, &cs);
  *eye = {-sn, cs, 0};
}

int fbo_gaze_which_object() {
  g3s_vector eye;
  fbo_get_viewer_eye(&eye);
  // The nearest object with corners on both sides of the line of sight wins. If there is none, the
  // one with a corner closest to that line is taken.
  int near = -1, straddling = -1;
  fix near_ratio = 0, nearest = 0;
  for (int i = 0; i < num_fbo_objects; i++) {
    const FboObject& o = objects[i];
    if (!o.selectable) continue;
    const FboBox& box = o.box;
    int front = 0, left = 0, right = 0;
    for (int corner = 0; corner < 8; corner++) {
      g3s_vector c = box.centre;
      for (int k = 0; k < 3; k++) {
        const fix s = (corner >> k) & 1 ? 1 : -1;
        c.x += s * box.axes[k].x;
        c.y += s * box.axes[k].y;
        c.z += s * box.axes[k].z;
      }
      const fix vx = c.x - viewer_position.x, vy = c.y - viewer_position.y;
      const fix along = fix_mul(vx, eye.x) + fix_mul(vy, eye.y);
      // At heading 0 eye is (0, 1), so along is vy and across is vx. A corner 2 ahead and 0.1
      // aside has ratio 0.05, under the limit of about 0.075.
      const fix across = fix_mul(vx, eye.y) - fix_mul(vy, eye.x);
      if (along > 0) {
        front++;
        const fix r = fix_div(std::abs(across), along);
        if (r < FBO_GAZE_RATIO && (near < 0 || r < near_ratio)) {
          near = i;
          near_ratio = r;
        }
      }
      if (across > 0)
        left++;
      else
        right++;
    }
    if (front && left && right) {
      g3s_vector d;
      g3_vec_sub(&d, &o.position, &viewer_position);
      const fix dist = g3_vec_mag(&d);
      if (straddling < 0 || dist < nearest) {
        straddling = i;
        nearest = dist;
      }
    }
  }
  return straddling >= 0 ? straddling : near;
}

fixang fbo_gaze_tilt(int object, bool rate_limited) {
  fix pitch = 0;
  if (object >= 0 && object < num_fbo_objects) {
    g3s_vector d;
    g3_vec_sub(&d, &objects[object].position, &viewer_position);
    pitch = fixang2fix(fix_atan2(d.z, fix_safe_pyth_dist(d.x, d.y)));
  }
  // Subtracting the dead band keeps the pitch free of jumps at its edge: 0x0A00 gives 0 and 0x1000
  // gives 0x0600.
  if (pitch > dork)
    pitch -= dork;
  else if (pitch < -fix(dork))
    pitch += dork;
  else
    pitch = 0;
  if (rate_limited) {
    const GameTime now = sys_timer_seconds();
    // With the clock at zero the first call allows no movement and just starts it. Later, a gap of
    // 1/16 second is 0x1000 and allows a turn of 0x0400.
    uint64_t gap = fbo_last_tilt_time ? since(now, fbo_last_tilt_time) : 0;
    if (gap > kLongestTilt) gap = kLongestTilt;
    fbo_last_tilt_time = now;
    const fix most = fix_mul(FBO_TILT_RATE, fix(gap));
    const fix was = fixang2fix(viewer_orientation.rot_x);
    if (pitch - was > most)
      pitch = was + most;
    else if (pitch - was < -most)
      pitch = was - most;
  }
  viewer_orientation.rot_x = fix2fixang(pitch);
  return viewer_orientation.rot_x;
}

int fbo_gaze() {
  const int object = fbo_gaze_which_object();
  if (fbogaze_do_tilt)
    fbo_gaze_tilt(object, true);
  else
    viewer_orientation.rot_x = 0;
  return object;
}

void fbo_init_gaze() { fbo_last_tilt_time = 0; }

void fbo_warp(bool backwards) {
  const int gazed = fbo_gaze_which_object();
  // When the object looked at is not in the list, warp_position stays and the jump returns to that
  // station. From object 3, at index 3, forward gives index 4, object 6; backwards gives (3 + 6) %
  // 7 = 2. Adding 6 avoids a negative index.
  for (int k = 0; k < FBO_WARP_STATIONS; k++)
    if (warp_list[k] == gazed) {
      warp_position = (k + (backwards ? FBO_WARP_STATIONS - 1 : 1)) % FBO_WARP_STATIONS;
      break;
    }
  fbo_warp_to_object(warp_list[warp_position]);
}

void fbo_warp_to_object(int object) {
  if (object >= 4 && object <= 8) object = FBO_MIDDLE_STATION;
  if (object < 0 || object >= num_fbo_objects) return;
  static const fix kQuarter[4][2] = {{0, FIX_UNIT}, {-FIX_UNIT, 0}, {0, -FIX_UNIT}, {FIX_UNIT, 0}};
  const g3s_vector& at = objects[object].position;
  // Which side of its cube's centre the object stands on.
  const fixang a = fix_atan2((at.y & 0xFFFF) - kHalf, (at.x & 0xFFFF) - kHalf);
  // Rounds to the nearest quarter and shifts to headings, where 0 is +y. An object on the +x side
  // has a = 0, q = 3 and direction (1, 0); the viewer then stands half a cube back from it.
  const int q = ((((int(a) + 0x2000) & ~0x3FFF) + 0xC000) / 0x4000) & 3;
  g3s_vector stand = {at.x - kQuarter[q][0] / 2, at.y - kQuarter[q][1] / 2, viewer_position.z};
  const g3s_vector centre = {(stand.x & ~0xFFFF) + kHalf, (stand.y & ~0xFFFF) + kHalf, stand.z};
  // Treated as a step from the centre of the cube stood in, so walls and boxes limit the place; if
  // the two correction orders disagree, the viewer stands at the centre.
  physics_correct(&stand, &centre, &fbo_building);
  viewer_orientation.rot_z = fixang(fix_atan2(at.y - stand.y, at.x - stand.x) + 0xC000);
  viewer_position = stand;
  fbo_gaze_tilt(object, false);
}

// -0x0400 becomes 0xFC00, and fixang2fix turns that back.
fixang fix2fixang(fix a) { return fixang(a < 0 ? a + 0x10000 : a); }

fix fixang2fix(fixang a) { return a > 0x8000 ? fix(a) - 0x10000 : fix(a); }
