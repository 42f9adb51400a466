// Fixtures of the effects' tests: a scratch game folder with the flight
// model's headless services over a world of 2 x 2 map tiles (a repeat of
// 1,536 m), the object system over that map, a palette with the sun's
// colours at 248..255 and its inverse and lighting tables, the display's
// capabilities of a 320-wide screen with square pixels (so the disc
// primitive's units are pixels), the flat 8-bit drawing functions as the
// started library has them, and a canvas table that writes down each disc
// it draws.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "2d.h"
#include "axiscamera.h"
#include "gametest.h"
#include "physserv.h"

using Bytes = std::vector<uint8_t>;

constexpr int FX_MAP_TILES = 2;
constexpr double FX_REPEAT = 1536.0;

fix fx(double v);
double dbl(Fixpoint v);
QVec3 vec(double x, double y, double z);

// 256 colours: 0 black, a spread over the colour cube, 248..255 the sun's
// whites and yellows.
Bytes fx_palette();

// One disc as the canvas table was asked for it: centre and radius
// (16.16), the colour, the fill type and the translucency table of the
// colour at the time.
struct DiscCall {
  fix x, y, r;
  int colour, fill;
  const uint8_t* table;
};

extern std::vector<DiscCall> fx_discs;

class FxTest : public GameTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes down every disc into fx_discs, then draws it (when draw is
  // set), until the test ends.
  void spy_discs(bool draw = true);

  // A camera looking along -x from eye, physics units, 320 x 200.
  static MinusXAxisCamera camera_at(const QVec3& eye, const Matrix33& orientation, double zoom = 1.0);

  HeadlessPhysics physics;
  Bytes palette;

 private:
  PhysicsServices* saved_services_ = nullptr;
  grs_drvcap saved_cap_{};
  grs_function_table* saved_flat8_ = nullptr;
  grs_canvas_table table_{};
  grs_canvas_table* saved_table_ = nullptr;
};
