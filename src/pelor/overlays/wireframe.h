// The judge window's view of the flown path: the trail of recorded points
// behind the aircraft (green where the instructor had nothing to correct,
// red otherwise), a small wire model of the aircraft in its attitude and
// the two squares of the framing cube, under a camera that slowly orbits
// the scene. A Wireframe lives for one flight; the trail keeps recording
// while the judge window is not shown.
#pragma once

#include <cstdint>

#include "axiscamera.h"
#include "matrix33.h"
#include "qvec3.h"
#include "wirecam.h"

struct grs_canvas;
class Cokpit;

constexpr int TRAIL_STEPS = 150;
constexpr int TRAIL_POSITIONS = TRAIL_STEPS + 1;
// A step is stored every fourth frame at 30 frames a second: every 4/30 s
// of simulated time.
constexpr int TRAIL_STEP_THIRTIETHS = 4;

class Trail {
 public:
  Fixpoint azimuth;    // orbit angle, radians; a radian a second while orbiting
  Fixpoint elevation;  // from the vertical; a level view
  Fixpoint span;       // the length of path framed
  uint8_t orbiting;
  QVec3 deltas[TRAIL_STEPS];  // ring of path steps
  QVec3 positions[TRAIL_POSITIONS];  // relative to the aircraft, newest first
  uint8_t delta_flags[TRAIL_STEPS];
  uint8_t position_flags[TRAIL_POSITIONS];
  int write_index;  // next slot of the ring

  Trail();
  // Empties the ring (the flags stay); the next step goes to slot 149.
  void clear();
  // The positions from the ring and the movement not stored yet.
  void build_absolutes(const QVec3& acc, uint8_t flag);
  // The aircraft and the positions as points.
  void draw(const Camera& camera, uint8_t flag);
  // Places the camera to frame the path on the canvas.
  void pov(grs_canvas* canvas, Camera& camera);
  // The top and bottom squares of the framing cube.
  void box(const Camera& camera);
};

class Wireframe {
 public:
  int frame_count;
  Trail trail;
  QVec3 accumulator;  // movement since the last stored step
  YAxisCamera camera;
  // Simulated time since the last stored step, in thirtieths of a 16.16
  // second (so that 1/30 s is exactly 65536).
  int64_t step_time;

  // On the cockpit's judge window (e8) and the display's aspect; the
  // colour ramps from the current palette.
  explicit Wireframe(Cokpit& cokpit);
  Wireframe(const ImageCoOrd& size, Fixpoint aspect);
  // The camera after a cockpit change.
  void reset(Cokpit& cokpit);
  // One frame: the aircraft's movement since the last frame, its
  // orientation, whether the instructor's comment rows are all within
  // bounds, and the frame's simulated time. Steps are stored whatever the
  // canvas; the view is drawn only on one.
  void draw(grs_canvas* canvas, const QVec3& movement, const Matrix33& orientation, uint8_t flag, Fixpoint dt);
};

// The wire model of the aircraft: five segments, drawn at point x scale +
// shift in the aircraft's axes.
struct Airplane {
  static const Fixpoint airplane_scale;
  static const QVec3 airplane_shift;
  static const QVec3 airplane_data[5][2];
};

// The colour ramps, 40 entries each: the nearest palette colours to grey,
// red, blue and green levels rising to full at entry 20.
extern uint8_t white_ramp[40], red_ramp[40], blue_ramp[40], green_ramp[40];
void make_colour_ramps();
// The centre of the current view.
extern QVec3 current_center;

// A point spread over the four pixels around it, through the ramp the
// canvas colour picks (3 red, 23 blue, 13 green, else white); nothing when
// the point is not valid.
void funky_point(const VQVec2& p);
