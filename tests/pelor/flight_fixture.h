// The flight tests' common ground: every flight global at its load value and
// the headless services installed, both put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "flightvars.h"
#include "physserv.h"

// Values written as the tests think of them: raw, whole, decimal.
inline Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
inline Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
inline Fixpoint D(double d) { return Fixpoint::from_double(d); }
inline double dbl(Fixpoint v) { return v.to_double(); }

class FlightFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    MOVRA_reset_globals();
    was_ = set_physics_services(&h);
  }
  void TearDown() override {
    set_physics_services(was_);
    MOVRA_reset_globals();
  }

  HeadlessPhysics h;

 private:
  PhysicsServices* was_ = nullptr;
};
