/*
 * Tests a dial face by driving its needles to each labelled value and measuring how far the drawn
 * needle's line passes from a tick. The check sets the global flight state for a mark, draws one
 * needle over the backdrop, and recovers its direction from the changed pixels alone. The state
 * must be set before the needle is drawn, because the angle is read from the drivers at that
 * moment.
 */
#include "needlecheck.h"

#include <cmath>

#include "dialdrv.h"
#include "dials_fixture.h"
#include "movra.h"

std::vector<double> dial_marks(int type, int aircraft) {
  std::vector<double> v;
  auto range = [&v](double from, double to, double step) {
    // The small margin keeps the end mark despite rounding. An end off the step is left out: 0 to
    // 259 by 20 stops at 240.
    for (double x = from; x <= to + 1e-9; x += step) v.push_back(x);
  };
  switch (type) {
    case DIAL_ALTITUDE: range(0, 900, 100); break;
    case DIAL_ALTITUDE_HIGH: range(0, 9000, 1000); break;
    case DIAL_AIRSPEED: {
      const airspeed_dial_parms& p = dial_lists[aircraft];
      range(p.minimum.to_double(), p.maximum.to_double(), p.step.to_double());
      break;
    }
    case DIAL_G:
    case DIAL_G_HIGHEST:
    case DIAL_G_LOWEST: range(-5, 10, 1); break;
    case DIAL_VSI: range(-20, 20, 5); break;
    case DIAL_FIFTH:
      if (aircraft == DIAL_GLIDER)
        range(-10, 10, 2);
      else
        range(500, 4000, 500);  // r = 0.8 rpm: 400..3200 of 200..3500
      break;
  }
  return v;
}

void show_reading(int type, int aircraft, double value) {
  switch (type) {
    case DIAL_ALTITUDE:
    case DIAL_ALTITUDE_HIGH: show_altitude_feet(value); break;
    // Marks are in the scale's own units, so they are turned back into knots: 185 on a 1.85 scale
    // is 100 knots.
    case DIAL_AIRSPEED: show_airspeed_kts(value / dial_lists[aircraft].scale.to_double()); break;
    case DIAL_G: show_g(value); break;
    case DIAL_G_HIGHEST:
    case DIAL_G_LOWEST:
      show_g(value);
      // Must follow show_g, as the reset takes both extremes from the g of that moment.
      phd_reset_gmeter();
      break;
    case DIAL_VSI:
      // No lag: the needle shows where the lag stands.
      MOVRA_global_timestamp = Fixpoint::from_int(0);
      VSI_position = Fixpoint::from_double(value);
      break;
    case DIAL_FIFTH:
      if (aircraft == DIAL_GLIDER)
        show_vertical_speed_kts(value);
      else
        show_rpm(value);
      break;
  }
}

NeedleLanding land_needle(Dial& dial, Hand& hand, int type, const TickLook& look, Fixpoint scale) {
  const int w = dial.width, h = dial.height;
  const grs_bitmap& face = dial.backdrop;
  auto face_at = [&face](int x, int y) { return face.bits[static_cast<size_t>(y) * face.row + x]; };
  Picture out(w, h, 0), scratch(w, h, 0);
  // A full-frame call, so the angle is the value's own and not a mean with an earlier one.
  hand.value = phd_dial_value(dial.number, type, false);
  const Fixpoint kept = Hand::scale;
  // The scale is shared by all hands, so it is put back right after the draw.
  Hand::scale = scale;
  // The full redraw copies the whole face; otherwise pixels outside the needle's box would stay 0
  // and pass for needle.
  dial.render_hands(&out.canvas, 0, 1, 0, scratch.bitmap(), hand);
  Hand::scale = kept;

  // The needle lies on a line through the centre and is symmetric about
  // it in the dial's own axes (its half sizes the unit, as the needle's
  // tip and side offsets are laid out): there the pixels it changed on the
  // tip's side give its direction, also on an oval dial.
  const double cx = w / 2.0, cy = h / 2.0;
  auto ux = [&](int x) { return (x - cx) / cx; };
  auto uy = [&](int y) { return (y - cy) / cy; };
  double tip_x = 0, tip_y = 0, far = -1;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (out.at(x, y) != face_at(x, y) && radial(dial, x, y) > far) {
        far = radial(dial, x, y);
        tip_x = ux(x);
        tip_y = uy(y);
      }
  NeedleLanding r;
  // Nothing differs from the face, so the default result, not drawn, goes back.
  if (far < 0) return r;
  // Sums the changed pixels on the tip's side. The needle's two edges cancel out, leaving its
  // direction; the tail would pull the sum the other way.
  double sx = 0, sy = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (out.at(x, y) != face_at(x, y) && ux(x) * tip_x + uy(y) * tip_y > 0) {
        sx += ux(x);
        sy += uy(y);
      }
  // Back onto the screen.
  sx *= cx;
  // On a 64 x 48 dial a sum along (0.5, 0.5) becomes (16, 12), a unit direction of (0.8, 0.6).
  sy *= cy;
  const double len = std::hypot(sx, sy);
  if (len == 0) return r;
  r.drawn = true;
  r.axis_x = sx / len;
  r.axis_y = sy / len;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      if (face_at(x, y) != look.colour) continue;
      const double rad = radial(dial, x, y);
      const double dx = x - cx, dy = y - cy;
      // Leaves out ticks behind the centre, which lie on the same line but belong to another
      // value.
      if (rad < look.inner || rad > look.outer || dx * r.axis_x + dy * r.axis_y <= 0) continue;
      // The cross product with a unit direction is the distance from the line in pixels: for a
      // needle pointing up, a tick pixel one column aside misses by 1.
      r.miss = std::min(r.miss, std::fabs(dx * r.axis_y - dy * r.axis_x));
    }
  return r;
}

std::vector<NeedleOf> needles_of(Dial& dial) {
  // The hands are members of the dial, so the pointers last only as long as it does.
  if (auto* d = dynamic_cast<Altimeter*>(&dial)) return {{&d->thousands, DIAL_ALTITUDE}, {&d->ten_thousands, DIAL_ALTITUDE_HIGH}};
  if (auto* d = dynamic_cast<AirspeedMeter*>(&dial)) return {{&d->hand, DIAL_AIRSPEED}};
  if (auto* d = dynamic_cast<GMeter*>(&dial))
    return {{&d->current, DIAL_G}, {&d->highest, DIAL_G_HIGHEST}, {&d->lowest, DIAL_G_LOWEST}};
  if (auto* d = dynamic_cast<VSIMeter*>(&dial)) return {{&d->hand, DIAL_VSI}};
  if (auto* d = dynamic_cast<FrameRateMeter*>(&dial)) return {{&d->hand, DIAL_FIFTH}};
  return {};
}

std::vector<std::string> check_face(Dial& dial, const TickLook& look, Fixpoint scale) {
  std::vector<std::string> missed;
  for (const NeedleOf& n : needles_of(dial))
    for (double v : dial_marks(n.type, dial.number)) {
      show_reading(n.type, dial.number, v);
      // Draws at once, before the next mark replaces the state just set.
      if (!land_needle(dial, *n.hand, n.type, look, scale).on_tick())
        missed.push_back("type " + std::to_string(n.type) + " at " + std::to_string(v));
    }
  return missed;
}
