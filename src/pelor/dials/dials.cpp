/*
 * Draws an instrument by composing its backdrop and hands in a scratch bitmap and copying only the
 * changed rectangle to the target canvas. A meter's render first stores new angles in its hands,
 * then hands them over in drawing order. The rectangle covers each hand's old and new positions,
 * so a page's history may be updated only after it has been measured. The shapes are computed in
 * dial coordinates from one frame of centre, tip and side offset.
 */
#include "dials.h"

#include <algorithm>

#include "dbg.h"
#include "dialdrv.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint F(int whole) { return Fixpoint::from_int(whole); }

// A 16.16 value divided by a whole number: the quotient the 16.16 division
// gives, truncated toward zero, without its wide divide.
Fixpoint over(Fixpoint a, int n) { return R(a.val / n); }

// The needle's frame: centre, tip and side offset, relative to the centre.
struct Axes {
  Fixpoint cx, cy, tx, ty, nx, ny;
};

// The radii are 0.875 of half the width and half the height, so a dial that isn't square moves its
// needle on an ellipse. For a 64 by 64 dial, length 1 and angle 0, the tip lies 28 pixels above
// the centre and one side offset is 28 / 16 = 1.75 pixels. The side offset ignores the length, so
// shortening a hand doesn't make it thinner.
Axes needle_axes(const Dial& d, Fixpoint length, uint16_t angle) {
  // Angle 0 is up: screen y grows downward, so a quarter turn back from
  // the x axis.
  fix s, c;
  // The cast wraps angles below a quarter turn: 0 becomes 0xC000.
  fix_sincos(static_cast<uint16_t>(angle - 0x4000), &s, &c);
  const Fixpoint sn = R(s), cs = R(c);
  const Fixpoint rx = over(R(0xE000) * F(d.width), 2);
  const Fixpoint ry = over(R(0xE000) * F(d.height), 2);
  Axes a;
  a.cx = over(F(d.width), 2);
  a.cy = over(F(d.height), 2);
  a.tx = cs * length * rx;
  a.ty = sn * length * ry;
  a.nx = over(-sn * rx, 16);
  a.ny = over(cs * ry, 16);
  return a;
}

grs_poly_vertex at(const Axes& a, Fixpoint x, Fixpoint y) {
  grs_poly_vertex v{};
  v.x = (a.cx + x).val;
  v.y = (a.cy + y).val;
  return v;
}

}  // namespace

// A factor shared by the hands and applied while drawing; 0x10000 is 1.
Fixpoint Hand::scale = R(0x10000);

Hand::Hand(Dial* owner, Fixpoint len) : length(len), dial(owner) {}

// Measures the new angle and then the one recorded for this page, so the redraw both shows the
// needle and wipes its previous position there.
void Hand::calc_update_extent(int page) {
  do_hand(false, false, page);
  do_hand(true, false, page);
}

// The outline reads length from the hand itself, so it is scaled for one call and then restored;
// otherwise the factor would build up from frame to frame.
void Hand::draw(int page) {
  const Fixpoint kept = length;
  length = length * scale;
  do_hand(false, true, page);
  length = kept;
}

// Measuring uses only the tail's end, the shoulders and the tip. The points where head and tail
// meet lie between these and can't widen the rectangle.
void Hand::finish(const HandOutline& o, int head, int tail, bool draw) {
  if (draw) {
    grs_poly_vertex* hp[5];
    grs_poly_vertex* tp[4];
    for (int k = 0; k < 5; k++) hp[k] = const_cast<grs_poly_vertex*>(&o.head[k]);
    for (int k = 0; k < 4; k++) tp[k] = const_cast<grs_poly_vertex*>(&o.tail[k]);
    grd_canvas_table->poly(head, 5, hp);
    grd_canvas_table->poly(tail, 4, tp);
    return;
  }
  for (const grs_poly_vertex* v : {&o.tail[0], &o.tail[3], &o.head[2], &o.head[1], &o.head[3]})
    dial->add_update_extent(fix_int(v->x), fix_int(v->y));
}

namespace {

// The two shapes differ in where the head's shoulders sit (a fraction of
// the tip) and how many side offsets the shoulders and the tail's end
// stand out.
void shape_outline(const Hand& h, uint16_t a, Fixpoint split, Fixpoint shoulder, int head_width, int tail_width,
                   HandOutline& o) {
  // Points are placed by their fraction of the way to the tip. With the tip 28 pixels out and a
  // split of 0x7000 (0.4375), the colours meet at 12.25 pixels and the tail ends 7 pixels behind
  // the centre. Head and tail use identical points at the split, so no gap shows between them.
  const Axes x = needle_axes(*h.dial, h.length, a);
  const Fixpoint sx = split * x.tx, sy = split * x.ty;
  const Fixpoint px = shoulder * x.tx, py = shoulder * x.ty;
  const Fixpoint qx = R(-0x4000) * x.tx, qy = R(-0x4000) * x.ty;  // the tail, a quarter back
  const Fixpoint hx = x.nx * F(head_width), hy = x.ny * F(head_width);
  const Fixpoint tx = x.nx * F(tail_width), ty = x.ny * F(tail_width);
  o.head[0] = at(x, sx - x.nx, sy - x.ny);
  o.head[1] = at(x, px - hx, py - hy);
  o.head[2] = at(x, x.tx, x.ty);
  o.head[3] = at(x, px + hx, py + hy);
  o.head[4] = at(x, sx + x.nx, sy + x.ny);
  o.tail[0] = at(x, qx - tx, qy - ty);
  o.tail[1] = at(x, sx - x.nx, sy - x.ny);
  o.tail[2] = at(x, sx + x.nx, sy + x.ny);
  o.tail[3] = at(x, qx + tx, qy + ty);
}

}  // namespace

GruuvyHand::GruuvyHand(Dial* owner, Fixpoint len, Fixpoint split_at) : Hand(owner, len), split(split_at) {}

// Shoulders at 58000/65536 (0.885) of the tip, one offset wide throughout.
void GruuvyHand::outline(uint16_t a, HandOutline& o) const { shape_outline(*this, a, split, R(58000), 1, 1, o); }

void GruuvyHand::do_hand(bool use_history, bool draw, int page) {
  HandOutline o;
  outline(angle(use_history, page), o);
  // A colour of 0 means unset and selects the default, so palette entry 0 can't be chosen for a
  // hand.
  finish(o, head_colour ? head_colour : HAND_GRUUVY_HEAD, tail_colour ? tail_colour : HAND_TAIL, draw);
}

SnaftyHand::SnaftyHand(Dial* owner, Fixpoint len, Fixpoint split_at) : Hand(owner, len), split(split_at) {}

// Shoulders at 0.75 of the tip and two offsets out, the tail's end four.
void SnaftyHand::outline(uint16_t a, HandOutline& o) const { shape_outline(*this, a, split, R(0xC000), 2, 4, o); }

void SnaftyHand::do_hand(bool use_history, bool draw, int page) {
  HandOutline o;
  outline(angle(use_history, page), o);
  finish(o, head_colour ? head_colour : HAND_SNAFTY_HEAD, tail_colour ? tail_colour : HAND_TAIL, draw);
}

Dial::Dial(const ImageCoOrd& size, int aircraft)
    : number(aircraft),
      width(size.x),
      height(size.y),
      centre_x(size.x / 2),
      centre_y(size.y / 2),
      update_extent{size.x, size.y, 0, 0} {}

// The extent must start inverted, with minimum at the size and maximum at 0, so that the first
// points set its real bounds. Both ends are inclusive.
void Dial::add_update_extent(int x, int y) {
  Extent& e = update_extent;
  e.min_x = std::min(e.min_x, x);
  e.min_y = std::min(e.min_y, y);
  e.max_x = std::max(e.max_x, x);
  e.max_y = std::max(e.max_y, y);
}

// The canvas stays current after this call, unlike in render_hand_list, which restores the
// previous one.
void Dial::background_render(grs_canvas* canvas) {
  gr_set_canvas(canvas);
  grd_canvas_table->bitmap[2 * backdrop.type + 1](&backdrop, 0, 0);
}

// The hands are drawn in argument order, so the last one lies on top.
void Dial::render_hands(grs_canvas* canvas, int page, int full, int transparent, grs_bitmap& scratch, Hand& a) {
  Hand* const hands[] = {&a};
  render_hand_list(canvas, page, full, transparent, scratch, hands, 1);
}

void Dial::render_hands(grs_canvas* canvas, int page, int full, int transparent, grs_bitmap& scratch, Hand& a,
                        Hand& b) {
  Hand* const hands[] = {&a, &b};
  render_hand_list(canvas, page, full, transparent, scratch, hands, 2);
}

void Dial::render_hands(grs_canvas* canvas, int page, int full, int transparent, grs_bitmap& scratch, Hand& a,
                        Hand& b, Hand& c) {
  Hand* const hands[] = {&a, &b, &c};
  render_hand_list(canvas, page, full, transparent, scratch, hands, 3);
}

void Dial::render_hand_list(grs_canvas* canvas, int page, int full, int transparent, grs_bitmap& scratch,
                            Hand* const* hands, int count) {
  // Inverted again for each redraw, or the rectangle would keep growing over everything touched
  // earlier.
  update_extent = {width, height, 0, 0};
  for (int k = 0; k < count; k++) hands[k]->calc_update_extent(page);
  // The extent is inclusive: the whole dial ends at width - 1, height - 1,
  // so that a full redraw reads no column or row past the backdrop.
  if (full) update_extent = {0, 0, width - 1, height - 1};
  if (backdrop.w > scratch.w || backdrop.h > scratch.h) DbgError(1, "Dial temp bitmap too small.\n");
  // Only the dial itself is redrawn: a hand reaching past its edges (a
  // layout giving a dial too small for its hands) would have the copies
  // read outside the backdrop and the scratch bitmap.
  Extent& e = update_extent;
  e.min_x = std::max(e.min_x, 0);
  e.min_y = std::max(e.min_y, 0);
  e.max_x = std::min(e.max_x, width - 1);
  e.max_y = std::min(e.max_y, height - 1);
  if (e.min_x > e.max_x || e.min_y > e.max_y) {
    // Nothing is drawn, but the history still moves on, so the next redraw compares with the
    // current angles.
    for (int k = 0; k < count; k++) hands[k]->update_history(page);
    return;
  }
  const short x = static_cast<short>(e.min_x), y = static_cast<short>(e.min_y);
  // Inclusive ends need the extra 1: columns 10 to 20 make a width of 11.
  const short w = static_cast<short>(e.max_x - e.min_x + 1), h = static_cast<short>(e.max_y - e.min_y + 1);

  // The copied descriptor shares its pixels with scratch, which is how the finished picture can be
  // read back from scratch below.
  grs_bitmap work_bm = scratch;
  grs_canvas work;
  gr_make_canvas(&work_bm, &work);
  gr_push_canvas(&work);
  grs_bitmap under;
  // The piece is cut from and drawn at the same x, y, so hands keep their dial coordinates. It
  // must go down before them to erase what scratch held from an earlier dial.
  gr_init_sub_bitmap(&backdrop, &under, x, y, w, h);
  grd_canvas_table->bitmap[2 * under.type + 1](&under, x, y);
  for (int k = 0; k < count; k++) hands[k]->draw(page);
  gr_pop_canvas();

  gr_push_canvas(canvas);
  grs_bitmap composed;
  gr_init_sub_bitmap(&scratch, &composed, x, y, w, h);
  // Set or cleared explicitly, so the copy doesn't depend on the flags scratch carries.
  if (transparent)
    composed.flags |= BMF_TRANS;
  else
    composed.flags &= static_cast<uint16_t>(~BMF_TRANS);
  grd_canvas_table->bitmap[2 * composed.type + 1](&composed, x, y);
  gr_pop_canvas();

  // Has to follow the measuring and drawing, since it replaces the old angles they rely on.
  for (int k = 0; k < count; k++) hands[k]->update_history(page);
  gr_close_canvas(&work);
  gr_release_bitmap(&under);
  gr_release_bitmap(&composed);
}

// The long hand, at 1.125 times 0.875, reaches about 0.98 of the half-width; the short one has
// length 0.5.
Altimeter::Altimeter(const ImageCoOrd& size, int aircraft)
    : Dial(size, aircraft), thousands(this, R(0x12000), R(0x7000)), ten_thousands(this, R(0x8000), R(0x4000)) {}

// At 2,500 ft the long hand has made 2.5 turns and points down, while the short one is at a
// quarter turn, pointing right.
void Altimeter::render(grs_canvas* canvas, grs_bitmap& scratch, int page, bool fast, int full, int transparent) {
  thousands.value = phd_dial_value(number, DIAL_ALTITUDE, fast);
  ten_thousands.value = phd_dial_value(number, DIAL_ALTITUDE_HIGH, fast);
  render_hands(canvas, page, full, transparent, scratch, ten_thousands, thousands);
}

AirspeedMeter::AirspeedMeter(const ImageCoOrd& size, int aircraft)
    : Dial(size, aircraft), hand(this, F(1), R(0x7000)) {}

void AirspeedMeter::render(grs_canvas* canvas, grs_bitmap& scratch, int page, bool fast, int full,
                           int transparent) {
  hand.value = phd_dial_value(number, DIAL_AIRSPEED, fast);
  render_hands(canvas, page, full, transparent, scratch, hand);
}

GMeter::GMeter(const ImageCoOrd& size, int aircraft)
    : Dial(size, aircraft), current(this, F(1), R(0x5000)), highest(this, F(1), R(0x8000)), lowest(this, F(1), R(0x8000)) {
  current.tail_colour = HAND_TAIL;
  highest.head_colour = 13;
  lowest.head_colour = 3;
}

// The current hand goes last and covers the extremes where they coincide, as they do right after a
// reset.
void GMeter::render(grs_canvas* canvas, grs_bitmap& scratch, int page, bool fast, int full, int transparent) {
  current.value = phd_dial_value(number, DIAL_G, fast);
  highest.value = phd_dial_value(number, DIAL_G_HIGHEST, fast);
  lowest.value = phd_dial_value(number, DIAL_G_LOWEST, fast);
  render_hands(canvas, page, full, transparent, scratch, highest, lowest, current);
}

VSIMeter::VSIMeter(const ImageCoOrd& size, int aircraft) : Dial(size, aircraft), hand(this, F(1), R(0x7000)) {}

// Each call also advances the shared lag, so rendering more often makes the needle settle sooner.
void VSIMeter::render(grs_canvas* canvas, grs_bitmap& scratch, int page, bool fast, int full, int transparent) {
  hand.value = phd_dial_value(number, DIAL_VSI, fast);
  render_hands(canvas, page, full, transparent, scratch, hand);
}

FrameRateMeter::FrameRateMeter(const ImageCoOrd& size, int aircraft)
    : Dial(size, aircraft), hand(this, F(1), R(0x7000)) {}

// Despite the class name, this shows engine speed, or vertical speed when number is the glider's.
void FrameRateMeter::render(grs_canvas* canvas, grs_bitmap& scratch, int page, bool fast, int full,
                            int transparent) {
  hand.value = phd_dial_value(number, DIAL_FIFTH, fast);
  render_hands(canvas, page, full, transparent, scratch, hand);
}
