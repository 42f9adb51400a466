#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "air.h"
#include "flight_fixture.h"
#include "flugbau.h"
#include "forces.h"
#include "movra.h"
#include "pelorobjs.h"
#include "qzrand.h"
#include "resets.h"
#include "thermals.h"

namespace {

// A land of 2 x 2 data tiles: a map of 4 x 4, 3072 m a side.
class Thermal : public FlightFixture {
 protected:
  void SetUp() override {
    FlightFixture::SetUp();
    h.has_world = true;
    h.data_w = h.data_h = 2;
    h.map_w = h.map_h = 4;
    h.clock = 4321;
    InitObjSystem(4, 4);
  }
  void TearDown() override {
    thermals_punt();
    FreeObjSystem();
    FlightFixture::TearDown();
  }

  // Places 0..12; thermal place i (2..11) at tile (column, row), a little
  // into it, with its size and strength.
  void set_places(std::initializer_list<std::array<int, 4>> thermal_places) {
    h.places.assign(13, CataloguePlace{-1, -1, QVec3(F(0), F(0), F(0)), F(0), F(0)});
    int i = 2;
    for (const auto& p : thermal_places) {
      CataloguePlace& c = h.places[i++];
      c.column = p[0];
      c.row = p[1];
      c.position = QVec3(F(p[0] * 256 + 10), F(-(p[1] * 256 + 20)), F(5));  // world units
      c.heading_x = F(p[2]);
      c.heading_y = F(p[3]);
    }
  }
};

}  // namespace

// Which places become thermals: only those inside the data tiles; the
// first two always, one more drawn from the 15-bit generator seeded with
// the clock; four copies of each over the mirrored map.
TEST_F(Thermal, PlacedFromThePlaces) {
  struct Case {
    const char* name;
    std::initializer_list<std::array<int, 4>> places;
    int count;
    bool draws;
  } cases[] = {
      {"none inside the data tiles", {{2, 0, 40, 3}, {0, 2, 40, 3}, {-1, 0, 40, 3}}, 0, false},
      {"one", {{2, 0, 40, 3}, {1, 1, 40, 3}}, 4, false},
      {"exactly two", {{0, 0, 40, 3}, {1, 1, 30, 2}}, 8, false},
      {"five", {{0, 0, 40, 3}, {1, 1, 30, 2}, {1, 0, 20, 1}, {0, 1, 10, 4}, {1, 1, 50, 5}}, 12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_places(c.places);
    h.calls.clear();
    thermals_read();
    EXPECT_EQ(therm_count, c.count);
    EXPECT_EQ(h.count("particles 20"), c.count);
    // The generator drew a number only when there was a third to choose.
    thermals_punt();
    qz_srand(h.clock);
    const int first = qz_rand(), second = qz_rand();
    thermals_read();
    EXPECT_EQ(qz_rand(), c.draws ? second : first);
    thermals_punt();
  }
}

TEST_F(Thermal, CopiesAndTheRandomThird) {
  set_places({{0, 0, 40, 3}, {1, 1, 30, 2}, {1, 0, 20, 1}, {0, 1, 10, 4}, {1, 1, 50, 5}});
  qz_srand(h.clock);
  const int third = 2 + qz_rand() * 3 / 32768;
  thermals_read();
  ASSERT_EQ(therm_count, 12);
  const int place_of[3] = {0, 1, third};
  const double W = 3072, H = 3072;
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const auto& pl = h.places[2 + place_of[c]];
    const double x = 3 * dbl(pl.position.x), y = 3 * dbl(pl.position.y);
    const double copies[4][2] = {{x, y}, {W - x, y}, {x, -(y + H)}, {W - x, -(y + H)}};
    for (int k = 0; k < 4; ++k) {
      const Fixpoint* t = Thermals[4 * c + k];
      EXPECT_DOUBLE_EQ(dbl(t[0]), copies[k][0]) << k;
      EXPECT_DOUBLE_EQ(dbl(t[1]), copies[k][1]) << k;
      EXPECT_EQ(t[2].val, 15 << 16);
      EXPECT_EQ(t[3], pl.heading_x);
      EXPECT_EQ(t[4], pl.heading_y);
      EXPECT_EQ(tDatArr[4 * c + k].pos[0], t[0]);
      EXPECT_NE(tDatArr[4 * c + k].system, 0);
    }
  }
  // The same clock, the same thermals.
  fix first[12][5];
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 5; ++j)
      first[i][j] = Thermals[i][j].val;
  thermals_punt();
  EXPECT_EQ(h.count("free"), 12);
  for (const thermalData& col : tDatArr)
    EXPECT_EQ(col.system, 0);
  thermals_read();
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 5; ++j)
      EXPECT_EQ(Thermals[i][j].val, first[i][j]);
}

TEST_F(Thermal, NoWorldNoThermals) {
  h.has_world = false;
  therm_count = 4;
  thermals_read();
  EXPECT_EQ(therm_count, 0);
  EXPECT_EQ(h.count("particles"), 0);
  DoThermals();
  EXPECT_TRUE(h.calls.empty());
}

// Each column is drawn at the copy of the map nearest the eye, and moves on
// only after a frame in which it was drawn.
TEST_F(Thermal, ColumnsNearestTheEye) {
  set_places({{0, 0, 40, 3}});
  thermals_read();
  ASSERT_EQ(therm_count, 4);
  const int sys = tDatArr[0].system;
  // Thermal 0 at (30, -60); the eye 2900 m east and 3000 m south of it: the
  // copy one map east (j = 1) and one south (k = 1) is nearest.
  h.eye_pos = QVec3(F(30 + 2900), F(-60 - 3000), F(100));
  h.particles_drawn = 0;
  h.calls.clear();
  DoThermals();
  EXPECT_EQ(tDatArr[0].tile_x, 1);
  EXPECT_EQ(tDatArr[0].tile_y, 1);
  EXPECT_EQ(h.count("tiles " + std::to_string(sys) + " 1 1"), 1);
  EXPECT_EQ(h.count("update"), 0);
  EXPECT_EQ(h.count("render"), 4);
  EXPECT_EQ(tDatArr[0].drawn, 0);
  // Drawn now, so the next frame moves it on.
  h.particles_drawn = 1;
  DoThermals();
  EXPECT_EQ(h.count("update"), 0);
  DoThermals();
  EXPECT_EQ(h.count("update"), 4);
  EXPECT_EQ(h.count("source " + std::to_string(sys)), 1);
  // At the thermal itself: its own copy.
  h.eye_pos = QVec3(F(30), F(-60), F(100));
  DoThermals();
  EXPECT_EQ(tDatArr[0].tile_x, 0);
  EXPECT_EQ(tDatArr[0].tile_y, 0);
}

// A glider flying straight through a strong thermal gains height, where
// the same flight with the thermals off loses it.
TEST_F(Thermal, GliderClimbsInAThermal) {
  set_places({{0, 0, 60, 6}});  // lift radius 300 m, 6 m/s on the axis
  thermals_read();
  ASSERT_EQ(therm_count, 4);
  const Fixpoint* t = Thermals[0];
  double height[2];
  for (int on = 0; on < 2; ++on) {
    h.prefs[PREF_THERMALS] = on;
    FlugZeugBau(Grob103A);
    throttle_setting = F(128);  // the airbrakes shut
    // 250 m east of the axis, 400 m above the base, flying west at 30 m/s.
    Fixpoint start[6][2] = {{t[0] + F(250), F(-30)}, {t[1], R(0)}, {t[2] + F(400), R(0)},
                            {R(0), R(0)}, {R(0), R(0)}, {R(0), R(0)}};
    MOVRA_reset_airplane_state(start);
    for (int f = 0; f < 16 * 33; ++f)  // through the cone and out
      soliton_lite(R(1966));
    height[on] = dbl(S[0][2][0] - t[2]) - 400;
  }
  EXPECT_LT(height[0], 0);
  EXPECT_GT(height[1], 30);
}
