// Dials and needles: needle directions and outlines, the recomposed box
// per page, transparency, colours and drawing order, the scale of the
// full-screen needles, and the scratch bitmap's size check.
#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "dials_fixture.h"
#include "movra.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr fix X(double v) { return static_cast<fix>(v * 65536); }

constexpr uint8_t FACE = 40, MARK = 41, PAPER = 99;
constexpr double PI = 3.14159265358979;

struct Px {
  int x = -1, y = -1;
};

// A face of one grey with a few stray pixels of another, so that copies
// from the wrong place show.
void paint_face(Picture& face) {
  face.fill(FACE);
  for (int y = 0; y < face.h; y += 7)
    for (int x = (y * 3) % 5; x < face.w; x += 5) face.at(x, y) = MARK;
}

// The pixel of out that differs from face (and has colour c, unless c < 0)
// farthest from the dial centre.
Px farthest(const Dial& d, const Picture& out, const Picture& face, int c = -1) {
  Px best;
  double r = -1;
  for (int y = 0; y < out.h; y++)
    for (int x = 0; x < out.w; x++)
      if (out.at(x, y) != face.at(x, y) && (c < 0 || out.at(x, y) == c) && radial(d, x, y) > r) {
        r = radial(d, x, y);
        best = {x, y};
      }
  return best;
}

std::set<int> needle_colours(const Picture& out, const Picture& face) {
  std::set<int> s;
  for (size_t k = 0; k < out.px.size(); k++)
    if (out.px[k] != face.px[k]) s.insert(out.px[k]);
  return s;
}

// Screen direction of a needle angle (fraction of a turn), clockwise from up.
double direction_error(const Dial& d, Px p, double turn) {
  const double a = std::atan2((p.x - d.width / 2.0) / d.width, -(p.y - d.height / 2.0) / d.height);
  double e = a - 2 * PI * turn;
  while (e > PI) e -= 2 * PI;
  while (e < -PI) e += 2 * PI;
  return std::fabs(e);
}

void expect_outline(const HandOutline& o, const fix (&head)[5][2], const fix (&tail)[4][2], const char* what) {
  for (int k = 0; k < 5; k++) {
    EXPECT_EQ(o.head[k].x, head[k][0]) << what << " head " << k;
    EXPECT_EQ(o.head[k].y, head[k][1]) << what << " head " << k;
  }
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(o.tail[k].x, tail[k][0]) << what << " tail " << k;
    EXPECT_EQ(o.tail[k].y, tail[k][1]) << what << " tail " << k;
  }
}

class Needles : public DialTest {
 protected:
  // The dial's face, composed whole at a value on a fresh dial.
  std::unique_ptr<Picture> reference(const Picture& face, uint16_t value) {
    auto out = std::make_unique<Picture>(face.w, face.h, PAPER);
    AirspeedMeter d(ImageCoOrd(face.w, face.h), 0);
    d.backdrop = const_cast<Picture&>(face).bitmap();  // only read
    Picture scratch(face.w, face.h, 0);
    d.hand.value = value;
    d.render_hands(&out->canvas, 0, 1, 0, scratch.bitmap(), d.hand);
    return out;
  }
};

TEST_F(Needles, ZeroPointsUpAndAnglesGrowClockwise) {
  struct Row {
    uint16_t value;
    int dx, dy;
  } rows[] = {{0, 0, -1}, {0x4000, 1, 0}, {0x8000, 0, 1}, {0xC000, -1, 0}};
  for (const Row& r : rows) {
    Picture face(64, 64, FACE), out(64, 64, PAPER), scratch(64, 64, 0);
    AirspeedMeter d(ImageCoOrd(64, 64), 0);
    d.backdrop = face.bitmap();
    d.hand.value = r.value;
    d.render_hands(&out.canvas, 0, 1, 0, scratch.bitmap(), d.hand);
    // The tip lies 0.875 of the half size out.
    const Px tip = farthest(d, out, face);
    EXPECT_NEAR(tip.x, 32 + 28 * r.dx, 1.5) << r.value;
    EXPECT_NEAR(tip.y, 32 + 28 * r.dy, 1.5) << r.value;
    // The tail reaches a quarter of that the other way.
    EXPECT_NE(out.at(32 - 6 * r.dx, 32 - 6 * r.dy), FACE) << r.value;
    EXPECT_EQ(out.at(32 - 9 * r.dx, 32 - 9 * r.dy), FACE) << r.value;
  }
}

TEST_F(Needles, OutlinesInSixteenSixteen) {
  // 64 x 48: centre (32, 24), needle radii 28 and 21.
  AirspeedMeter a(ImageCoOrd(64, 48), 0);
  HandOutline o;
  a.hand.outline(0, o);
  // Up: tip (0, -21), side offset (1.75, 0), split at 0.4375 and the
  // shoulders at 58000/65536 of the tip, tail a quarter back.
  const fix sy = X(24 - 9.1875), py = X(24) - 21 * 58000;
  const fix head[5][2] = {{X(30.25), sy}, {X(30.25), py}, {X(32), X(3)}, {X(33.75), py}, {X(33.75), sy}};
  const fix tail[4][2] = {{X(30.25), X(29.25)}, {X(30.25), sy}, {X(33.75), sy}, {X(33.75), X(29.25)}};
  expect_outline(o, head, tail, "slim");

  // The altimeter's broad short needle, pointing right: length 0.5, split
  // 0.25, shoulders at 0.75 and twice the offset, the tail flaring to four.
  Altimeter b(ImageCoOrd(64, 48), 0);
  b.ten_thousands.outline(0x4000, o);
  const fix bhead[5][2] = {{X(35.5), X(22.6875)}, {X(42.5), X(21.375)}, {X(46), X(24)},
                           {X(42.5), X(26.625)}, {X(35.5), X(25.3125)}};
  const fix btail[4][2] = {{X(28.5), X(18.75)}, {X(35.5), X(22.6875)}, {X(35.5), X(25.3125)}, {X(28.5), X(29.25)}};
  expect_outline(o, bhead, btail, "broad");

  // Its extent: the integer parts of the tail corners, tip and shoulders,
  // of the value and of the page's history.
  b.ten_thousands.value = b.ten_thousands.history[1] = 0x4000;
  b.update_extent = {64, 48, 0, 0};
  b.ten_thousands.calc_update_extent(1);
  EXPECT_EQ(b.update_extent.min_x, 28);
  EXPECT_EQ(b.update_extent.min_y, 18);
  EXPECT_EQ(b.update_extent.max_x, 46);
  EXPECT_EQ(b.update_extent.max_y, 29);
  b.ten_thousands.history[1] = 0xC000;  // the old needle pointed left
  b.ten_thousands.calc_update_extent(1);
  EXPECT_EQ(b.update_extent.min_x, 18);
  EXPECT_EQ(b.update_extent.max_x, 46);
}

TEST_F(Needles, AnUnmovedNeedleStillRecomposesItsBoxOnEachPage) {
  Picture face(64, 64, 0), scratch(64, 64, 0);
  paint_face(face);
  Picture page0(64, 64, PAPER), page1(64, 64, PAPER);
  AirspeedMeter d(ImageCoOrd(64, 64), 0);
  d.backdrop = face.bitmap();
  d.hand.value = 0x2400;
  d.render_hands(&page0.canvas, 0, 0, 0, scratch.bitmap(), d.hand);
  d.render_hands(&page1.canvas, 1, 0, 0, scratch.bitmap(), d.hand);
  const auto want = reference(face, 0x2400);
  for (int page = 0; page < 2; page++) {
    page0.fill(PAPER);
    page1.fill(PAPER);
    Picture& drawn = page ? page1 : page0;
    Picture& other = page ? page0 : page1;
    d.render_hands(&drawn.canvas, page, 0, 0, scratch.bitmap(), d.hand);
    const Dial::Extent e = d.update_extent;
    EXPECT_LT(e.max_x - e.min_x, 40) << page;  // only the needle's own box
    int inside = 0;
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) {
        const bool in = x >= e.min_x && x <= e.max_x && y >= e.min_y && y <= e.max_y;
        ASSERT_EQ(drawn.at(x, y), in ? want->at(x, y) : PAPER) << page << " " << x << "," << y;
        inside += in;
      }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(needle_colours(other, face), (std::set<int>{PAPER})) << page;
  }
}

TEST_F(Needles, EachPageErasesTheNeedleItLastDrew) {
  Picture face(64, 64, 0), scratch(64, 64, 0);
  paint_face(face);
  Picture page0(64, 64, PAPER), page1(64, 64, PAPER);
  AirspeedMeter d(ImageCoOrd(64, 64), 0);
  d.backdrop = face.bitmap();
  d.background_render(&page0.canvas);
  d.background_render(&page1.canvas);
  const uint16_t drawn[][2] = {{0x1000, 0}, {0x6000, 1}, {0xB000, 0}, {0xB100, 1}, {0xB000, 0}, {0x3000, 1}};
  for (const auto& step : drawn) {
    d.hand.value = step[0];
    d.render_hands(step[1] ? &page1.canvas : &page0.canvas, step[1], 0, 0, scratch.bitmap(), d.hand);
  }
  EXPECT_EQ(page0.px, reference(face, 0xB000)->px);
  EXPECT_EQ(page1.px, reference(face, 0x3000)->px);
}

TEST_F(Needles, TransparencyLetsColourZeroLeaveTheCanvas) {
  // A face whose corners are colour 0 outside its rim.
  Picture face(64, 64, FACE), scratch(64, 64, 0);
  AirspeedMeter d(ImageCoOrd(64, 64), 0);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++)
      if (radial(d, x, y) > 0.95) face.at(x, y) = 0;
  d.backdrop = face.bitmap();
  d.hand.value = 0x3000;
  for (int transparent : {1, 0}) {
    Picture out(64, 64, 77);
    d.render_hands(&out.canvas, 0, 1, transparent, scratch.bitmap(), d.hand);
    int kept = 0;
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) {
        const uint8_t f = face.at(x, y), o = out.at(x, y);
        if (f == 0) {
          EXPECT_EQ(o, transparent ? 77 : 0) << x << "," << y;
          kept += o == 77;
        } else {
          EXPECT_TRUE(o == FACE || o == HAND_GRUUVY_HEAD || o == HAND_TAIL) << x << "," << y;
        }
      }
    EXPECT_EQ(kept > 0, transparent == 1);
    EXPECT_EQ(needle_colours(out, face).count(HAND_GRUUVY_HEAD), 1u);
  }
}

TEST_F(Needles, ZeroColoursSelectTheShapesDefaults) {
  struct Row {
    bool snafty;
    int head, tail;        // the fields
    int drawn_head, drawn_tail;
  } rows[] = {
      {false, 0, 0, 53, 58}, {false, 13, 0, 13, 58}, {false, 0, 7, 53, 7},
      {true, 0, 0, 56, 58},  {true, 3, 9, 3, 9},
  };
  for (const Row& r : rows) {
    Picture face(64, 64, FACE), out(64, 64, PAPER), scratch(64, 64, 0);
    AirspeedMeter d(ImageCoOrd(64, 64), 0);
    d.backdrop = face.bitmap();
    GruuvyHand g(&d, Fixpoint::from_int(1), R(0x7000));
    SnaftyHand s(&d, Fixpoint::from_int(1), R(0x4000));
    Hand& h = r.snafty ? static_cast<Hand&>(s) : g;
    h.head_colour = r.head;
    (r.snafty ? s.tail_colour : g.tail_colour) = r.tail;
    h.value = 0x5000;
    d.render_hands(&out.canvas, 0, 1, 0, scratch.bitmap(), h);
    EXPECT_EQ(needle_colours(out, face), (std::set<int>{r.drawn_head, r.drawn_tail})) << r.snafty << r.head << r.tail;
    const Px tip = farthest(d, out, face);
    EXPECT_EQ(out.at(tip.x, tip.y), r.drawn_head) << r.snafty << r.head << r.tail;
  }
}

TEST_F(Needles, TheGMetersExtremeNeedlesAreRedAndWhite) {
  Picture face(96, 96, FACE), out(96, 96, PAPER), scratch(96, 96, 0);
  GMeter d(ImageCoOrd(96, 96), 0);
  d.backdrop = face.bitmap();
  show_g(0);
  phd_reset_gmeter();
  for (double g : {8.0, -4.0, 2.0}) {
    show_g(g);
    d.render(&out.canvas, scratch.bitmap(), 0, false, 1, 0);
  }
  EXPECT_EQ(needle_colours(out, face), (std::set<int>{3, 13, 53, 58}));
  const double per_g = 3080 / 65536.0;
  EXPECT_LT(direction_error(d, farthest(d, out, face, 13), 8 * per_g), 0.05);
  EXPECT_LT(direction_error(d, farthest(d, out, face, 3), -4 * per_g), 0.05);
  EXPECT_LT(direction_error(d, farthest(d, out, face, 53), 2 * per_g), 0.05);
}

TEST_F(Needles, DrawingOrderPutsTheMainNeedleOnTop) {
  // Altimeter at 0 ft: both needles up, the long one over the short one.
  {
    Picture face(64, 64, FACE), out(64, 64, PAPER), scratch(64, 64, 0);
    Altimeter d(ImageCoOrd(64, 64), 0);
    d.backdrop = face.bitmap();
    show_altitude_feet(0);
    d.render(&out.canvas, scratch.bitmap(), 0, false, 1, 0);
    EXPECT_EQ(out.at(32, 24), HAND_TAIL);          // the long needle's tail over the short one's head
    EXPECT_EQ(out.at(29, 22), HAND_SNAFTY_HEAD);   // the short head's broad shoulder
    EXPECT_EQ(out.at(32, 6), HAND_GRUUVY_HEAD);    // the long head alone
  }
  // G-meter reset at 1 g: all three needles together, the current one on top.
  {
    Picture face(64, 64, FACE), out(64, 64, PAPER), scratch(64, 64, 0);
    GMeter d(ImageCoOrd(64, 64), 0);
    d.backdrop = face.bitmap();
    show_g(0);
    phd_reset_gmeter();
    d.render(&out.canvas, scratch.bitmap(), 0, false, 1, 0);
    EXPECT_EQ(out.at(32, 12), HAND_GRUUVY_HEAD);  // all three heads
    EXPECT_EQ(out.at(32, 21), HAND_GRUUVY_HEAD);  // the current head over the others' tails
    EXPECT_EQ(needle_colours(out, face), (std::set<int>{53, 58}));
  }
}

TEST_F(Needles, EachKindShowsItsOwnReadOut) {
  struct Row {
    const char* name;
    std::function<void()> state;
    std::function<Dial*()> make;
    double turn;
  } rows[] = {
      {"altimeter at 3000 ft", [] { show_altitude_feet(3000); },
       [] { return static_cast<Dial*>(new Altimeter(ImageCoOrd(64, 64), 0)); }, 0},
      {"altimeter at 1250 ft", [] { show_altitude_feet(1250); },
       [] { return static_cast<Dial*>(new Altimeter(ImageCoOrd(64, 64), 0)); }, 0.25},
      {"airspeed of the Decathlon at 110 kts", [] { show_airspeed_kts(110); },
       [] { return static_cast<Dial*>(new AirspeedMeter(ImageCoOrd(64, 64), 1)); }, (31.88 + 11.02 / 2) / 100},
      {"vertical speed at rest", [] { show_vertical_speed_kts(0); },
       [] { return static_cast<Dial*>(new VSIMeter(ImageCoOrd(64, 64), 0)); }, -0.25},
      {"tachometer at 2375 rpm", [] { show_rpm(2375); },
       [] { return static_cast<Dial*>(new FrameRateMeter(ImageCoOrd(64, 64), 2)); }, 0},
      {"variometer at 6 kts", [] { show_vertical_speed_kts(6); },
       [] { return static_cast<Dial*>(new FrameRateMeter(ImageCoOrd(64, 64), 4)); }, 0},
  };
  for (const Row& r : rows) {
    r.state();
    std::unique_ptr<Dial> d(r.make());
    Picture face(64, 64, FACE), out(64, 64, PAPER), scratch(64, 64, 0);
    d->backdrop = face.bitmap();
    d->render(&out.canvas, scratch.bitmap(), 0, false, 1, 0);
    const Px tip = farthest(*d, out, face);
    EXPECT_LT(direction_error(*d, tip, r.turn), 0.06) << r.name;
    if (r.turn == 0) {
      EXPECT_EQ(tip.x, 32) << r.name;
    }
  }
}

TEST_F(Needles, FullScreenScaleShortensTheDrawnNeedleOnly) {
  Picture face(64, 64, FACE), scratch(64, 64, 0);
  AirspeedMeter d(ImageCoOrd(64, 64), 0);
  d.backdrop = face.bitmap();
  d.hand.value = 0x4000;
  Dial::Extent e[2];
  Px tip[2];
  for (int k = 0; k < 2; k++) {
    Hand::scale = k ? R(0xD000) : Fixpoint::from_int(1);
    Picture out(64, 64, PAPER);
    d.background_render(&out.canvas);
    d.render_hands(&out.canvas, 0, 0, 0, scratch.bitmap(), d.hand);
    e[k] = d.update_extent;
    tip[k] = farthest(d, out, face);
  }
  EXPECT_NEAR(tip[0].x, 32 + 28, 1.5);
  EXPECT_NEAR(tip[1].x, 32 + 28 * 0.8125, 1.5);
  EXPECT_EQ(e[0].max_x, e[1].max_x);  // the box is the unscaled needle's
  EXPECT_EQ(d.hand.length, Fixpoint::from_int(1));
}

TEST_F(Needles, AFullRedrawStaysInsideTheDial) {
  // The backdrop is a block of its own size, the scratch and the canvas
  // are larger: nothing beyond the dial's last column and row is read or
  // written.
  Picture face(64, 48, 0);
  paint_face(face);
  Picture scratch(80, 80, 11), out(80, 80, PAPER);
  AirspeedMeter d(ImageCoOrd(64, 48), 0);
  d.backdrop = face.bitmap();
  d.hand.value = 0x6000;
  d.render_hands(&out.canvas, 0, 1, 0, scratch.bitmap(), d.hand);
  EXPECT_EQ(d.update_extent.max_x, 63);
  EXPECT_EQ(d.update_extent.max_y, 47);
  const auto want = reference(face, 0x6000);
  for (int y = 0; y < 80; y++)
    for (int x = 0; x < 80; x++) {
      if (x < 64 && y < 48) {
        ASSERT_EQ(out.at(x, y), want->at(x, y)) << x << "," << y;
      } else {
        ASSERT_EQ(out.at(x, y), PAPER) << x << "," << y;
        ASSERT_EQ(scratch.at(x, y), 11) << x << "," << y;
      }
    }
}

TEST_F(Needles, BackgroundRenderDrawsTheWholeBackdropOnItsCanvas) {
  Picture face(40, 30, 0), out(40, 30, PAPER);
  paint_face(face);
  VSIMeter d(ImageCoOrd(40, 30), 0);
  d.backdrop = face.bitmap();
  d.background_render(&out.canvas);
  EXPECT_EQ(grd_canvas, &out.canvas);
  EXPECT_EQ(out.px, face.px);
}

TEST_F(Needles, CentreIsTheIntegerHalf) {
  FrameRateMeter d(ImageCoOrd(45, 31), 3);
  EXPECT_EQ(d.centre_x, 22);
  EXPECT_EQ(d.centre_y, 15);
  EXPECT_EQ(d.number, 3);
  // The needles use the exact halves: pointing up from x = 22.5.
  HandOutline o;
  d.hand.outline(0, o);
  EXPECT_EQ(o.head[2].x, X(22.5));
}

using NeedlesDeathTest = Needles;

TEST_F(NeedlesDeathTest, AScratchSmallerThanTheBackdropIsFatal) {
  for (ImageCoOrd small : {ImageCoOrd(63, 64), ImageCoOrd(64, 40)}) {
    Picture face(64, 64, FACE), out(64, 64, PAPER), scratch(small.x, small.y, 0);
    AirspeedMeter d(ImageCoOrd(64, 64), 0);
    d.backdrop = face.bitmap();
    EXPECT_EXIT(d.render(&out.canvas, scratch.bitmap(), 0, false, 0, 0), ::testing::ExitedWithCode(1),
                "Dial temp bitmap too small.\n");
  }
}

}  // namespace
