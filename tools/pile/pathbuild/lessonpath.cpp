#include "lessonpath.h"

#include <cmath>

namespace pathbuild {

namespace {

constexpr double kKnots = 0x23B64 / 65536.0;  // the flight model's knots per unit of speed
constexpr double kGravity = 10.0;
constexpr double kDeg = M_PI / 180;
constexpr double kExitError = 25 * kDeg;

double knots(double kts) { return kts / kKnots; }

// The entry speed of each lesson's figure, knots: above what its level
// hold asks for.
double entry_knots(int lesson) {
  switch (lesson) {
    case 9: case 10: case 11: case 29: return 100;  // slowed for the stall
    case 4: case 8: case 15: return 128;
    case 12: case 13: case 17: case 18: case 19: case 28: case 32: return 148;
    case 16: return 110;
    case 20: case 24: case 26: case 27: case 31: case 33: return 158;
    default: return 112;
  }
}

double radius_for_bank(double v, double bank) { return v * v / (kGravity * std::tan(bank)); }

// Level flight out of the figure for the closing hold and the score, the
// exit heading turned by the fault first.
void exit_line(Flight& f, LessonFault fault, double seconds = 10) {
  if (fault == LessonFault::exit_heading) {
    ArcOpts o;
    o.yaw = true;
    const double v = f.at(f.duration()).speed;
    f.arc(v * 2 / kExitError, kExitError, o);
  }
  f.line(seconds);
}

double height(const Flight& f) { return f.at(f.duration()).position.z; }
double speed(const Flight& f) { return f.at(f.duration()).speed; }

// Straight down along the path, gathering speed as it falls, to height z.
void dive_to(Flight& f, double z) {
  const double v = speed(f), fall = std::max(1.0, height(f) - z);
  LineOpts down;
  down.accel = kGravity;
  f.line((-v + std::sqrt(v * v + 2 * kGravity * fall)) / kGravity, down);
}

// A vertical climb slowing to the speed at its top, a pivot in the wing
// plane over the top, and the dive down to the height the vertical line
// began at (bottom), from which a pull of the radius that took the figure
// up comes out level where it went in.
void hammerhead(Flight& f, double climb, double top_speed, double bottom) {
  LineOpts up;
  up.accel = (top_speed - speed(f)) / climb;
  f.line(climb, up);
  ArcOpts pivot;
  pivot.yaw = true;
  f.arc(4, M_PI, pivot);
  dive_to(f, bottom);
}

}  // namespace

Start lesson_start(int lesson, double above) {
  Start s;
  s.position = {0, 0, above};
  s.speed = knots(entry_knots(lesson));
  return s;
}

int lesson_fault_group(int lesson) {
  switch (lesson) {
    case 4: case 12: return 3;  // the loop's top flown tighter
    case 5: return 4;           // the roll's last quarter slower
    default: return -1;
  }
}

Flight lesson_path(int lesson, const Start& start, LessonFault fault) {
  Flight f(start);
  const double v = start.speed;
  const bool figure_fault = fault == LessonFault::figure && lesson_fault_group(lesson) >= 0;
  if (fault == LessonFault::figure && !figure_fault) fault = LessonFault::exit_heading;
  switch (lesson) {
    case 0:
      f.line(6);
      exit_line(f, fault, 22);
      break;
    case 34:
      f.line(8);
      exit_line(f, fault, 16);
      break;
    case 1:
    case 14:
    case 15: {
      const double bank = (lesson == 1 ? 30 : lesson == 14 ? 60 : 45) * kDeg;
      f.line(4.5);
      f.level_turn(radius_for_bank(v, bank), lesson == 15 ? M_PI : 2 * M_PI, 2.0);
      exit_line(f, fault);
      break;
    }
    case 2:
      f.line(80);
      break;
    case 3: {
      // From a standstill on the runway: the take-off roll, the climb, and
      // level flight above the lesson's height.
      Start ground = start;
      ground.speed = 0;
      Flight g(ground);
      LineOpts roll;
      roll.accel = 1.5;
      g.line(24, roll);
      // Levelled off as it passes the lesson's height, so that the hold
      // that follows is flown level from its first instant.
      const double climb = 10 * kDeg, radius = 300;
      g.arc(radius, climb);
      const double top = start.position.z + 151 - radius * (1 - std::cos(climb));
      g.line((top - height(g)) / (speed(g) * std::sin(climb)));
      ArcOpts over;
      over.push = true;
      g.arc(radius, climb, over);
      exit_line(g, fault, 12);
      return g;
    }
    case 4:
    case 12: {
      f.line(4.5);
      const double r = lesson == 4 ? 90 : 110;
      if (figure_fault) {
        ArcOpts o;
        o.radius_after = 0.6 * r;
        o.step_at = 0.35;
        f.loop(r, o);
      } else {
        f.loop(r);
      }
      exit_line(f, fault);
      break;
    }
    case 5:
      f.line(4.5);
      if (figure_fault) {
        f.roll(1.2, 1.5 * M_PI);
        f.roll(0.6, 0.5 * M_PI);
      } else {
        f.roll(1.2, 2 * M_PI);
      }
      exit_line(f, fault);
      break;
    case 6:
      f.line(4.5);
      f.roll(1.5, M_PI);
      f.line(6);
      f.roll(1.5, M_PI);
      exit_line(f, fault);
      break;
    case 7:
      f.line(4.5);
      f.roll(0.6, 2 * M_PI);
      exit_line(f, fault);
      break;
    case 8: {
      f.line(4.5);
      const double p = 20 * kDeg;
      f.arc(200, p);
      f.roll(1.2, 2 * M_PI);
      ArcOpts push;
      push.push = true;
      f.arc(200, p, push);
      exit_line(f, fault);
      break;
    }
    case 9:
    case 10:
    case 11: {
      f.line(4.5);
      // Slowed into the stall with the nose held up, then the spin, its
      // turns whole, and the dive out of it pulled level.
      LineOpts stall;
      stall.accel = -4;
      stall.att.alpha = 25 * kDeg;
      f.line(3, stall);
      SpinOpts spin;
      const int turns = lesson == 11 ? 2 : 1;
      f.spin(turns * 2 * M_PI / spin.rate, spin);
      f.line(1.0);
      const Pose p = f.at(f.duration());
      const double dive = std::asin(-p.velocity.z / p.speed);
      f.arc(120, dive);
      exit_line(f, fault);
      break;
    }
    case 13: {
      // Five eighths of a loop, the 45-degree line down inverted with a
      // half roll on it, and the pull out level where the figure began.
      f.line(4.5);
      const double r = 180;
      const double z0 = height(f);
      f.arc(r, 5 * M_PI / 4);
      f.line(1.5);
      f.roll(1.5, M_PI);
      // The pull from 45 degrees down loses r (1 - cos 45).
      const double rest = height(f) - z0 - r * (1 - std::cos(M_PI / 4));
      f.line(std::max(1.2, rest / (speed(f) * std::sin(M_PI / 4))));
      f.arc(r, M_PI / 4);
      exit_line(f, fault);
      break;
    }
    case 16:
      f.line(4.5);
      {
        Attitude snap;
        snap.alpha = 25 * kDeg;
        f.roll(4.0, 2 * M_PI, snap);
      }
      exit_line(f, fault);
      break;
    case 17:
    case 19:
    case 33: {
      f.line(lesson == 33 ? 4.5 : 3.5);
      const double r = 110;
      if (lesson == 33) {
        f.loop(r);
        f.line(2);
        f.roll(1.5, 2 * M_PI);
        f.line(2);
      }
      f.arc(r, M_PI / 2);
      hammerhead(f, lesson == 19 ? 4.5 : 3.5, 12, height(f));
      f.arc(r, M_PI / 2);
      exit_line(f, fault);
      break;
    }
    case 18: {
      // Up the line until it stops, sliding back tail first, the nose
      // falling through, and the dive pulled out.
      f.line(3.5);
      const double r = 110;
      const double z0 = height(f);
      f.arc(r, M_PI / 2);
      LineOpts up;
      const double climb = 4.0;
      up.accel = -(speed(f) - 0.5) / climb;
      f.line(climb, up);
      ArcOpts flip_path;
      flip_path.turn_body = true;
      flip_path.att_end.alpha = -M_PI;
      f.arc(0.05, M_PI, flip_path);
      LineOpts slide;
      slide.accel = kGravity;
      slide.att.alpha = -M_PI;
      f.line(1.0, slide);
      LineOpts flip;
      flip.accel = kGravity;
      flip.turn_body = true;
      flip.att.alpha = -M_PI;
      flip.att_end.alpha = 0;
      f.line(1.0, flip);
      dive_to(f, z0 + r);
      f.arc(r, M_PI / 2);
      exit_line(f, fault);
      break;
    }
    case 20: {
      f.line(3.5);
      const double r = 110;
      f.arc(r, M_PI / 2);
      const double bottom = height(f);
      f.line(1.5);
      f.roll(2.0, 2 * M_PI);
      hammerhead(f, 1.5, 12, bottom);
      f.arc(r, M_PI / 2);
      exit_line(f, fault);
      break;
    }
    case 21:
      f.line(4.5);
      f.roll(1.5, M_PI / 2);
      f.line(4);
      f.roll(1.5, 3 * M_PI / 2);
      exit_line(f, fault);
      break;
    case 22: {
      f.line(4.5);
      f.roll(1.5, M_PI);
      f.line(3);
      // Inverted, 45 degrees off upside down, half a turn; the half roll
      // out the other way.
      f.roll(1.0, 45 * kDeg);
      TurnOpts t;
      f.turn(radius_for_bank(v, 45 * kDeg), M_PI, t);
      f.roll(1.0, -45 * kDeg);
      f.line(2);
      f.roll(1.5, -M_PI);
      exit_line(f, fault);
      break;
    }
    case 23: {
      f.line(4.5);
      // Four rolls to the turn.
      const double r = 300;
      TurnOpts t;
      t.roll_rate = 4 * v / r;
      f.turn(r, 2 * M_PI, t);
      exit_line(f, fault);
      break;
    }
    case 24: {
      f.line(3.5);
      f.arc(110, M_PI);
      f.line(1.0);
      f.roll(1.5, M_PI);
      exit_line(f, fault);
      break;
    }
    case 25: {
      f.line(4.5);
      f.roll(1.5, M_PI);
      f.line(1.5);
      f.arc(110, M_PI);
      exit_line(f, fault);
      break;
    }
    case 26: {
      f.line(3.5);
      const double r = 180;
      for (int half = 0; half < 2; half++) {
        const double z0 = height(f);
        f.arc(r, 5 * M_PI / 4);
        f.line(1.5);
        f.roll(1.5, M_PI);
        const double rest = height(f) - z0 - r * (1 - std::cos(M_PI / 4));
        f.line(std::max(1.2, rest / (speed(f) * std::sin(M_PI / 4))));
        if (half == 0) f.arc(r, M_PI / 4);
      }
      f.arc(r, M_PI / 4);
      exit_line(f, fault);
      break;
    }
    case 27: {
      f.line(3.5);
      // The lines up and down a little shorter than the steps that watch
      // them, the line on the back longer than its hold.
      const double r = 80;
      f.arc(r, M_PI / 2);
      f.line(1.6);
      f.arc(r, M_PI / 2);
      f.line(2.6);
      f.arc(r, M_PI / 2);
      f.line(1.6);
      f.arc(r, M_PI / 2);
      exit_line(f, fault);
      break;
    }
    case 28: {
      // An eighth of a loop up to 45 degrees, the line with a half roll,
      // and five eighths down to level flight the other way.
      // The line's length is twice the radius: the five eighths down
      // lose what it and the first eighth gained.
      f.line(3.5);
      const double r = 180;
      f.arc(r, M_PI / 4);
      f.line(1.5);
      f.roll(1.5, M_PI);
      f.line(2 * r / speed(f) - 1.5 - M_PI / 1.5);
      f.arc(r, 5 * M_PI / 4);
      exit_line(f, fault);
      break;
    }
    case 29: {
      f.line(4.5);
      f.roll(1.5, M_PI);
      f.line(3);
      LineOpts stall;
      stall.accel = -4;
      stall.att.alpha = -25 * kDeg;
      f.line(3, stall);
      SpinOpts spin;
      spin.inverted = true;
      f.spin(2 * M_PI / spin.rate, spin);
      f.line(1.0);
      // Pulled out towards the canopy, through the vertical first: the
      // dive leans away from it.
      const Pose p = f.at(f.duration());
      f.arc(120, M_PI - std::asin(-p.velocity.z / p.speed));
      exit_line(f, fault);
      break;
    }
    case 30: {
      f.line(4.5);
      f.roll(1.5, M_PI);
      f.line(1.5);
      ArcOpts push;
      push.push = true;
      f.arc(110, 2 * M_PI, push);
      f.line(1.5);
      f.roll(1.5, M_PI);
      exit_line(f, fault);
      break;
    }
    case 31: {
      f.line(3.5);
      const double r = 110;
      f.arc(r, M_PI);
      Attitude snap;
      snap.alpha = 25 * kDeg;
      f.roll(4.0, 2 * M_PI, snap);
      f.arc(r, M_PI);
      exit_line(f, fault);
      break;
    }
    case 32: {
      f.line(4.5);
      f.loop(110);
      f.line(3);
      f.roll(1.5, 2 * M_PI);
      exit_line(f, fault);
      break;
    }
    default:
      f.line(30);
      break;
  }
  return f;
}

}  // namespace pathbuild
