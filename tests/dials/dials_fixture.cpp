/*
 * Puts the 2D library and the flight model's globals into a known state for the dial tests. The
 * show functions work backwards from a wanted reading to the raw state that produces it. Since
 * that state is global, the fixture clears it before each test, and a one-pixel canvas stays
 * available for the library to fall back on.
 */
#include "dials_fixture.h"

#include <cmath>

#include "forces.h"
#include "movra.h"
#include "readout.h"

namespace {

grs_canvas& home() {
  static uint8_t pixel;
  // Static, so the canvas and its pixel outlive every test's pictures.
  static grs_canvas c = [] {
    grs_canvas k;
    gr_init_canvas(&k, &pixel, BMT_FLAT8, 1, 1);
    return k;
  }();
  return c;
}

}  // namespace

Picture::Picture(int width, int height, uint8_t fill) : w(width), h(height), px(static_cast<size_t>(width) * height, fill) {
  gr_init_canvas(&canvas, px.data(), BMT_FLAT8, static_cast<short>(w), static_cast<short>(h));
}

Picture::~Picture() {
  if (grd_canvas == &canvas) gr_set_canvas(&home());
}

namespace {
// Undoes a 16.16 read-out factor: 0x1A1F is about 0.102, so 2 g needs a raw value near 19.6.
Fixpoint over(double value, fix factor) { return Fixpoint::from_double(value / (factor / 65536.0)); }
}  // namespace

// The factors are the read-outs' own (readout.cpp).
void show_altitude_feet(double feet) {
  S[0][2][0] = Fixpoint::from_int(0);
  // With the height at 0 the elevation alone carries the reading: 500 ft is stored as -500.
  field_elevation = Fixpoint::from_double(-feet);
}
void show_airspeed_kts(double kts) { Vl_X = over(kts, 0x23B64); }
void show_g(double g) { G_load = over(g, 0x1A1F); }
void show_vertical_speed_kts(double kts) { S[0][2][1] = over(kts, 0x1EAC0); }
void show_rpm(double rpm) { omega_engine = over(rpm, 0x97D70); }

void reset_instruments() {
  const Fixpoint zero = Fixpoint::from_int(0);
  S[0][2][0] = S[0][2][1] = zero;
  Vl_X = G_load = omega_engine = field_elevation = zero;
  MOVRA_global_timestamp = zero;
  for (Fixpoint& v : last_dial_values) v = zero;
  gmeter_highest = gmeter_lowest = VSI_position = zero;
  Hand::scale = Fixpoint::from_int(1);
}

void DialTest::SetUp() {
  // Runs once per process, but its result is checked in each test's set-up.
  static const int started = gri_init();
  ASSERT_EQ(started, 0);
  gr_set_canvas(&home());
  reset_instruments();
}

void DialTest::TearDown() {
  gr_set_canvas(&home());
  Hand::scale = Fixpoint::from_int(1);
}

double radial(const Dial& d, int x, int y) {
  // On a 64-wide dial, x = 60 at mid-height gives 28 / 32 = 0.875.
  const double dx = (x - d.width / 2.0) / (d.width / 2.0), dy = (y - d.height / 2.0) / (d.height / 2.0);
  return std::sqrt(dx * dx + dy * dy);
}
