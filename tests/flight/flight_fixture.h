// The flight tests' common ground: every flight global at its load value and
// the headless services installed, both put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "breakobj.h"
#include "flight_reset.h"
#include "physserv.h"
#include "qzbytes.h"

// Values written as the tests think of them: raw, whole, decimal.
inline Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
inline Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
inline Fixpoint D(double d) { return Fixpoint::from_double(d); }
inline double dbl(Fixpoint v) { return v.to_double(); }

// A crash-model item: a bare model header carrying the piece's values.
inline std::vector<uint8_t> crash_item(QVec3 offset, QVec3 half, double size = 1.0) {
  std::vector<uint8_t> item(CRASH_ITEM_HEADER, 0);
  auto put = [&](size_t at, Fixpoint v) { PutLE32(&item[at], static_cast<uint32_t>(v.val)); };
  put(CRASH_ITEM_SIZE, D(size));
  const Fixpoint o[3] = {offset.x, offset.y, offset.z}, hx[3] = {half.x, half.y, half.z};
  for (int j = 0; j < 3; ++j) {
    put(CRASH_ITEM_OFFSET + 4 * j, o[j]);
    put(CRASH_ITEM_HALF + 4 * j, hx[j]);
  }
  return item;
}

class FlightFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_flight_globals();
    was_ = set_physics_services(&h);
  }
  void TearDown() override {
    set_physics_services(was_);
    reset_flight_globals();
  }

  HeadlessPhysics h;

 private:
  PhysicsServices* was_ = nullptr;
};
