/*
 * Draws a small model of the aircraft with the path it has just flown and a box, seen from an eye
 * that can circle them. Wireframe::draw gathers movement into timed steps in a ring of deltas, and
 * build_absolutes turns these into positions relative to the aircraft, which stays at the origin.
 * pov uses those positions to place the camera and current_center, so it must run after
 * build_absolutes and before the points, the model and the box are drawn.
 */
#include "wireframe.h"

#include <algorithm>
#include <cstring>

#include "2d.h"
#include "cokpit.h"
#include "line.h"
#include "pelortimer.h"

uint8_t white_ramp[40], red_ramp[40], blue_ramp[40], green_ramp[40];
QVec3 current_center(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0));

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);
constexpr Fixpoint kOne = Fixpoint::from_raw(FIX_UNIT);
const QVec3 kOrigin(kZero, kZero, kZero);
constexpr int kRamp = 40;
// These colours also select the ramp in funky_point; other colours get the white one.
constexpr int kTrailGood = 13, kTrailBad = 3, kTrailBlue = 23;
constexpr int kModelColour = 13, kBoxColour = 51;
// 1.8, the distance of the eye in widths of the view at unit distance.
constexpr Fixpoint kEyeDistance = Fixpoint::from_raw(117964);
constexpr int64_t kStep = int64_t(TRAIL_STEP_THIRTIETHS) * FIX_UNIT;

// The clock at the last orbit step.
uint32_t last_orbit = 0;

Fixpoint F(int whole) { return Fixpoint::from_int(whole); }

// Takes the smallest squared distance; on a tie the lowest index stays, since a later one must be
// strictly nearer.
uint8_t nearest(const uint8_t* pal, int r, int g, int b) {
  int best = 0;
  long best_d = -1;
  for (int i = 0; i < 256; i++) {
    const long dr = pal[3 * i] - r, dg = pal[3 * i + 1] - g, db = pal[3 * i + 2] - b;
    const long d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return uint8_t(best);
}

// The ramp entry of a weight 0..1.0: 40 x the weight, at most 39.
int ramp_index(fix weight) { return std::min(int((int64_t(weight) * kRamp) >> 16), kRamp - 1); }

void plot(int colour, int x, int y) {
  // Checked before the casts: 40000 as a short would become -25536.
  if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return;
  grd_canvas_table->set_pixel(colour, short(x), short(y));
}

void line(const VQVec2& a, const VQVec2& b) {
  if (a.valid && b.valid) gen_fix_line(a.x.raw(), a.y.raw(), b.x.raw(), b.y.raw());
}

}  // namespace

const Fixpoint Airplane::airplane_scale = Fixpoint::from_int(3);
const QVec3 Airplane::airplane_shift(Fixpoint::from_raw(0x18000), kZero, kZero);
// The nose points toward -x. Scaled by 3 and shifted by 1.5, the fuselage runs from x = -7.5 to
// 1.5, and the model turns about x = 0.
const QVec3 Airplane::airplane_data[5][2] = {
    {QVec3(F(-3), F(0), F(0)), QVec3(F(0), F(0), F(0))},
    {QVec3(F(-2), F(0), F(0)), QVec3(F(-2), F(-3), F(0))},
    {QVec3(F(0), F(1), F(1)), QVec3(F(0), F(-1), F(1))},
    {QVec3(F(0), F(0), F(0)), QVec3(F(0), F(0), F(1))},
    {QVec3(F(-2), F(0), F(0)), QVec3(F(-2), F(3), F(0))},
};

void make_colour_ramps() {
  uint8_t pal[768];
  gr_get_pal(0, 256, pal);
  for (int i = 0; i < kRamp; i++) {
    // Entry 19 gives 249 and entry 20 already 255, so the upper half of a ramp is at full
    // brightness.
    const int v = std::min(i * 512 / 39, 255);
    white_ramp[i] = nearest(pal, v, v, v);
    red_ramp[i] = nearest(pal, v, 0, 0);
    blue_ramp[i] = nearest(pal, 0, 0, v);
    green_ramp[i] = nearest(pal, 0, v, 0);
  }
}

// Spreads the point over four pixels by its overlap with each. At 10.25, 20.5 the two pixels in
// column 10 weigh 0.375, ramp entry 15, and the two in column 11 weigh 0.125, entry 5.
void funky_point(const VQVec2& p) {
  if (!p.valid || !grd_canvas) return;
  const int colour = grd_canvas->gc.fcolor;
  const uint8_t* ramp = colour == kTrailBad    ? red_ramp
                        : colour == kTrailBlue ? blue_ramp
                        : colour == kTrailGood ? green_ramp
                                               : white_ramp;
  const int x = p.x.raw() >> 16, y = p.y.raw() >> 16;
  // The shift above rounds down, so the fractions suit negative values too: -0.25 is pixel -1 and
  // fraction 0.75.
  const fix fx = p.x.raw() & 0xFFFF, fy = p.y.raw() & 0xFFFF;
  const fix gx = FIX_UNIT - fx, gy = FIX_UNIT - fy;
  plot(ramp[ramp_index(fix_mul(gx, gy))], x, y);
  plot(ramp[ramp_index(fix_mul(fx, fy))], x + 1, y + 1);
  plot(ramp[ramp_index(fix_mul(fx, gy))], x + 1, y);
  plot(ramp[ramp_index(fix_mul(gx, fy))], x, y + 1);
  grd_canvas->gc.fcolor = colour;
}

// --- Trail ------------------------------------------------------------------

Trail::Trail()
    : azimuth(kZero),
      elevation(Fixpoint::from_raw(Fixpoint::two_pi.raw() / 4)),
      span(F(100)),
      orbiting(1),
      write_index(0) {
  // Nothing recorded had anything to correct.
  memset(delta_flags, 1, sizeof delta_flags);
  memset(position_flags, 1, sizeof position_flags);
  for (QVec3& p : positions) p = kOrigin;
  clear();
}

void Trail::clear() {
  write_index = TRAIL_STEPS - 1;
  for (QVec3& d : deltas) d = kOrigin;
}

// Walks back from the aircraft, newest step first: with 0.5 moved since the last step and earlier
// steps of 1 and 2, the positions are -0.5, -1.5 and -3.5. The two loops visit each slot once and
// end at write_index, the oldest step and the next to be overwritten.
void Trail::build_absolutes(const QVec3& acc, uint8_t flag) {
  positions[0] = -acc;
  position_flags[0] = flag;
  int n = 1;
  auto walk = [&](int slot) {
    positions[n] = positions[n - 1] - deltas[slot];
    position_flags[n] = delta_flags[slot];
    n++;
  };
  for (int s = write_index - 1; s >= 0; s--) walk(s);
  for (int s = TRAIL_STEPS - 1; s >= write_index; s--) walk(s);
}

void Trail::draw(const Camera& camera, uint8_t flag) {
  grd_canvas->gc.fcolor = flag ? kTrailGood : kTrailBad;
  funky_point(camera_transform(camera, kOrigin));
  for (int i = 0; i < TRAIL_POSITIONS; i++) {
    grd_canvas->gc.fcolor = position_flags[i] ? kTrailGood : kTrailBad;
    funky_point(camera_transform(camera, positions[i]));
  }
}

void Trail::pov(grs_canvas* canvas, Camera& camera) {
  const Fixpoint w = F(canvas->bm.w), half_h = F(canvas->bm.h / 2);
  QVec3 left, right;
  camera.view_direction(SubPixelImageCoOrd(kZero, half_h), left);
  camera.view_direction(SubPixelImageCoOrd(w, half_h), right);
  const Fixpoint width = (right - left).length();
  // A view 2 wide at unit distance and a span of 100 put the eye 90 away; for a zero width the
  // span itself serves, which avoids a division by zero.
  const Fixpoint r = width.raw() != 0 ? kEyeDistance * span / width : span;

  QVec3 target = kOrigin;
  // The newest position beyond the span is pulled in to that distance, and the centre lies half
  // way to it: (120, 0, 0) gives (100, 0, 0) and a centre at x = 50. With none that far the centre
  // is the aircraft.
  for (const QVec3& p : positions) {
    const Fixpoint len = p.length();
    if (len > span) {
      target = p * (span / len);
      break;
    }
  }
  const QVec3 centre(target.x / F(2), target.y / F(2), target.z / F(2));

  const uint32_t now = sys_timer();
  // Adds one radian a second. The unsigned difference stays right when the timer wraps, and the
  // product is formed in 64 bits so it does not overflow.
  if (orbiting) azimuth = azimuth + Fixpoint::from_raw(fix(int64_t(now - last_orbit) * FIX_UNIT / SYS_TIMER_RATE));
  // Updated while not orbiting too, so that turning the orbit on again causes no jump.
  last_orbit = now;

  fix sa, ca, se, ce;
  fix_sincos(fixang_from_radians(azimuth), &sa, &ca);
  fix_sincos(fixang_from_radians(elevation), &se, &ce);
  // The elevation is measured from straight up: at a quarter turn the eye is level with the
  // centre.
  const QVec3 dir(Fixpoint::from_raw(fix_mul(ca, se)), Fixpoint::from_raw(fix_mul(sa, se)), Fixpoint::from_raw(ce));
  const QVec3 eye = centre + r * dir;
  current_center = centre;
  camera.reset(position(eye, centre));
}

void Trail::box(const Camera& camera) {
  const Fixpoint h = span / F(2);
  const QVec3& c = current_center;
  // Corners (+,+), (-,+), (-,-), (+,-) of the square at a height.
  static const int kCorner[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  // One square above the centre and one below; no upright edges are drawn.
  for (int side : {1, -1}) {
    VQVec2 p[4];
    for (int k = 0; k < 4; k++)
      p[k] = camera_transform(camera, QVec3(c.x + F(kCorner[k][0]) * h, c.y + F(kCorner[k][1]) * h,
                                            c.z + F(side) * h));
    for (int k = 0; k < 4; k++) line(p[k], p[(k + 1) % 4]);
  }
}

// --- Wireframe --------------------------------------------------------------

Wireframe::Wireframe(Cokpit& cokpit)
    : Wireframe(ImageCoOrd(cokpit.layout.e8.width, cokpit.layout.e8.height), cokpit.aspect) {}

Wireframe::Wireframe(const ImageCoOrd& size, Fixpoint aspect)
    : frame_count(0),
      accumulator(kOrigin),
      camera(size, kOne, aspect, IdentityTransform()),
      step_time(kStep) {
  make_colour_ramps();
}

void Wireframe::reset(Cokpit& cokpit) {
  camera.set_view(ImageCoOrd(cokpit.layout.e8.width, cokpit.layout.e8.height), kOne, cokpit.aspect,
                  IdentityTransform());
}

void Wireframe::draw(grs_canvas* canvas, const QVec3& movement, const Matrix33& orientation, uint8_t flag,
                     Fixpoint dt) {
  accumulator += movement;
  // The steps due by now; the movement is shared among them when a long
  // frame covers more than one.
  if (step_time >= kStep) {
    const int n = int(std::min<int64_t>(step_time / kStep, TRAIL_STEPS));
    // Leftover time counts toward the next step: 2.5 steps' worth records 2 and keeps 0.5. At the
    // cap of TRAIL_STEPS the surplus is dropped.
    step_time = n == TRAIL_STEPS ? 0 : step_time - n * kStep;
    const Fixpoint share = kOne / F(n);
    QVec3 left = accumulator;
    for (int i = 0; i < n; i++) {
      // The last share is whatever remains, so rounding in 1 / n loses no movement.
      const QVec3 d = i == n - 1 ? left : accumulator * share;
      trail.deltas[trail.write_index] = d;
      trail.delta_flags[trail.write_index] = flag;
      trail.write_index = (trail.write_index + 1) % TRAIL_STEPS;
      left -= d;
    }
    accumulator = kOrigin;
  }
  // Added after the steps are taken, so this frame's time counts from the next call; a negative dt
  // counts as 0.
  step_time += int64_t(std::max<fix>(dt.raw(), 0)) * 30;
  frame_count++;
  // Without a canvas the movement has still been recorded, so the trail has no gap when drawing
  // resumes.
  if (!canvas) return;

  trail.build_absolutes(accumulator, flag);
  gr_push_canvas(canvas);
  grd_canvas_table->clear(0);
  trail.pov(canvas, camera);
  trail.draw(camera, flag);
  grd_canvas->gc.fcolor = kModelColour;
  for (const auto& seg : Airplane::airplane_data) {
    VQVec2 end[2];
    for (int k = 0; k < 2; k++)
      end[k] = camera_transform(camera, orientation * (seg[k] * Airplane::airplane_scale + Airplane::airplane_shift));
    line(end[0], end[1]);
  }
  grd_canvas->gc.fcolor = kBoxColour;
  trail.box(camera);
  gr_pop_canvas();
}
