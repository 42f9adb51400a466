// The needle test over dial faces drawn here with their ticks where the
// drivers put the needle, for every aircraft, dial kind, a few sizes and
// both needle scales; and faces it must refuse.
#include <cmath>
#include <functional>
#include <memory>

#include "dialdrv.h"
#include "dials_fixture.h"
#include "needlecheck.h"

namespace {

constexpr uint8_t FACE = 36, TICK = 63;
constexpr double PI = 3.14159265358979;

// The half-screen faces tick the rim; the full-screen ones leave room for
// their shorter needles.
constexpr TickLook RIM{TICK, 0.80, 0.98};
constexpr TickLook INNER{TICK, 0.62, 0.80};

// How a face may be drawn wrong: turning the other way, turned round by a
// fraction of a turn, or with another aircraft's marks.
struct Fault {
  bool mirrored = false;
  double turned = 0;
  int marks_of = -1;
};

// Ticks for every mark of every needle of the dial, at the angle the
// drivers give for the mark, or drawn wrong.
void draw_ticks(Picture& face, Dial& dial, const TickLook& look, Fault fault = {}) {
  const int aircraft = fault.marks_of < 0 ? dial.number : fault.marks_of;
  for (const NeedleOf& n : needles_of(dial))
    for (double v : dial_marks(n.type, aircraft)) {
      show_reading(n.type, aircraft, v);
      const double a =
          2 * PI * (phd_dial_value(aircraft, n.type, false) / 65536.0 * (fault.mirrored ? -1 : 1) + fault.turned);
      for (double rho = look.inner; rho <= look.outer; rho += 0.01) {
        const long x = std::lround(face.w / 2.0 + rho * std::sin(a) * face.w / 2.0);
        const long y = std::lround(face.h / 2.0 - rho * std::cos(a) * face.h / 2.0);
        if (x >= 0 && x < face.w && y >= 0 && y < face.h) face.at(static_cast<int>(x), static_cast<int>(y)) = look.colour;
      }
    }
}

using Maker = std::function<std::unique_ptr<Dial>(ImageCoOrd, int)>;
template <class Kind>
Maker make() {
  return [](ImageCoOrd size, int aircraft) { return std::make_unique<Kind>(size, aircraft); };
}

struct KindRow {
  const char* name;
  Maker make;
};
const KindRow kinds[] = {{"altimeter", make<Altimeter>()},
                         {"airspeed", make<AirspeedMeter>()},
                         {"g-meter", make<GMeter>()},
                         {"vertical speed", make<VSIMeter>()},
                         {"fifth dial", make<FrameRateMeter>()}};

class NeedleTest : public DialTest {};

TEST_F(NeedleTest, EveryFaceHasItsNeedlesOnTheirTicks) {
  const ImageCoOrd sizes[] = {ImageCoOrd(64, 64), ImageCoOrd(96, 80), ImageCoOrd(120, 120), ImageCoOrd(50, 84)};
  struct ScaleRow {
    Fixpoint scale;
    TickLook look;
  } scales[] = {{Fixpoint::from_int(1), RIM}, {Fixpoint::from_raw(0xD000), INNER}};
  for (int aircraft = 0; aircraft < DIAL_AIRCRAFT; aircraft++)
    for (const KindRow& k : kinds)
      for (ImageCoOrd size : sizes)
        for (const ScaleRow& s : scales) {
          std::unique_ptr<Dial> d = k.make(size, aircraft);
          Picture face(size.x, size.y, FACE);
          draw_ticks(face, *d, s.look);
          d->backdrop = face.bitmap();
          const std::vector<std::string> missed = check_face(*d, s.look, s.scale);
          EXPECT_TRUE(missed.empty()) << k.name << " of aircraft " << aircraft << ", " << size.x << "x" << size.y
                                      << ", scale " << s.scale.to_double() << ": " << missed.size() << " missed, first "
                                      << (missed.empty() ? "" : missed[0]);
        }
}

TEST_F(NeedleTest, AReadingBetweenTwoMarksFindsNoTick) {
  struct Row {
    int kind, type, aircraft;
    double between;
  } rows[] = {{1, DIAL_AIRSPEED, 0, 130}, {1, DIAL_AIRSPEED, 3, 175}, {0, DIAL_ALTITUDE, 0, 450},
              {2, DIAL_G, 0, 2.5},        {3, DIAL_VSI, 0, -7.5},     {4, DIAL_FIFTH, 1, 2250},
              {4, DIAL_FIFTH, 4, 3}};
  for (const Row& r : rows) {
    std::unique_ptr<Dial> d = kinds[r.kind].make(ImageCoOrd(96, 96), r.aircraft);
    Picture face(96, 96, FACE);
    draw_ticks(face, *d, RIM);
    d->backdrop = face.bitmap();
    const NeedleOf n = needles_of(*d)[r.type == DIAL_ALTITUDE_HIGH ? 1 : 0];
    show_reading(r.type, r.aircraft, r.between);
    const NeedleLanding between = land_needle(*d, *n.hand, r.type, RIM, Fixpoint::from_int(1));
    EXPECT_TRUE(between.drawn) << kinds[r.kind].name;
    EXPECT_FALSE(between.on_tick()) << kinds[r.kind].name << " at " << r.between << ": " << between.miss;
  }
}

TEST_F(NeedleTest, FacesThatDisagreeWithTheDriversFail) {
  for (const KindRow& k : kinds) {
    std::unique_ptr<Dial> d = k.make(ImageCoOrd(96, 96), 0);
    // Ticks round from the wrong zero.
    Picture turned(96, 96, FACE);
    draw_ticks(turned, *d, RIM, Fault{.turned = 0.02});
    d->backdrop = turned.bitmap();
    EXPECT_FALSE(check_face(*d, RIM, Fixpoint::from_int(1)).empty()) << k.name;
    // Ticks turning the wrong way round the dial; the altimeter's and the
    // vertical speed dial's marks are evenly spread over the whole turn, so
    // their mirror image is the same face.
    Picture mirrored(96, 96, FACE);
    draw_ticks(mirrored, *d, RIM, Fault{.mirrored = true});
    d->backdrop = mirrored.bitmap();
    const bool symmetric = dynamic_cast<Altimeter*>(d.get()) || dynamic_cast<VSIMeter*>(d.get());
    EXPECT_EQ(check_face(*d, RIM, Fixpoint::from_int(1)).empty(), symmetric) << k.name;
    // No ticks at all, or ticks of the wrong colour.
    Picture blank(96, 96, FACE);
    d->backdrop = blank.bitmap();
    EXPECT_EQ(check_face(*d, RIM, Fixpoint::from_int(1)).size(), needles_of(*d).size() * dial_marks(needles_of(*d)[0].type, 0).size())
        << k.name;
    Picture ticked(96, 96, FACE);
    draw_ticks(ticked, *d, RIM);
    d->backdrop = ticked.bitmap();
    EXPECT_FALSE(check_face(*d, TickLook{TICK + 1, RIM.inner, RIM.outer}, Fixpoint::from_int(1)).empty()) << k.name;
  }
  // The Pitts's airspeed scale on the Extra's dial.
  AirspeedMeter d(ImageCoOrd(96, 96), 0);
  Picture face(96, 96, FACE);
  draw_ticks(face, d, RIM, Fault{.marks_of = 2});
  d.backdrop = face.bitmap();
  EXPECT_FALSE(check_face(d, RIM, Fixpoint::from_int(1)).empty());
}

}  // namespace
