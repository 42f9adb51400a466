// Flat 8-bit pictures in memory for the dial tests, the flight model's
// read-outs put where a test wants them, and a fixture that starts each
// test from cleared driver and flight state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "2d.h"
#include "dialdrv.h"
#include "dials.h"

// A w x h flat8 picture with a canvas over it. Not movable: the canvas
// points into it. One that dies current hands the 2D library back to the
// tests' own long-lived canvas, as the game always has one current.
struct Picture {
  Picture(int width, int height, uint8_t fill);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  uint8_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  uint8_t& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  void fill(uint8_t c) { px.assign(px.size(), c); }
  grs_bitmap& bitmap() { return canvas.bm; }

  int w, h;
  std::vector<uint8_t> px;
  grs_canvas canvas;
};

// Flight model state whose read-out gives the value: exact for whole feet;
// the others within a few 1/65536 (their factors are 16.16).
void show_altitude_feet(double feet);
void show_airspeed_kts(double kts);
void show_g(double g);
void show_vertical_speed_kts(double kts);
void show_rpm(double rpm);

// The read-outs at 0, the drivers' state cleared and Hand::scale 1.
void reset_instruments();

// The 2D library's drawing tables, once per process; every test starts
// with a canvas of its own current, the read-outs at 0, the drivers' state
// cleared and Hand::scale 1.
class DialTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A pixel's distance from the dial centre in units of the half sizes.
double radial(const Dial& d, int x, int y);
