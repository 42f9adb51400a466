// The camera tests' common ground: the flight globals cleared, headless
// terrain (a plane) installed, the camera module's state at its start, and
// whatever model a test switched to destroyed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chasecam.h"
#include "flightvars.h"
#include "physics.h"
#include "physserv.h"

inline Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
inline Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
inline Fixpoint D(double d) { return Fixpoint::from_double(d); }
inline double dbl(Fixpoint v) { return v.to_double(); }
inline QVec3 V(double x, double y, double z) { return QVec3(D(x), D(y), D(z)); }
inline double len(const QVec3& v) {
  return std::sqrt(dbl(v.x) * dbl(v.x) + dbl(v.y) * dbl(v.y) + dbl(v.z) * dbl(v.z));
}
inline QVec3 col(const Matrix33& m, int j) { return QVec3(m.m[0][j], m.m[1][j], m.m[2][j]); }
// Cosine of the angle between two vectors.
inline double cosine(const QVec3& a, const QVec3& b) {
  return (dbl(a.x) * dbl(b.x) + dbl(a.y) * dbl(b.y) + dbl(a.z) * dbl(b.z)) / (len(a) * len(b));
}

// One frame's answers of ComputeChasePlaneInfo.
struct Placed {
  QVec3 offset = V(0, 0, 0);
  Matrix33 orientation = IdentityMatrix33();
  Fixpoint los = R(0), distance = R(0);
};

// A frame period that gives exactly one view-input step per frame.
constexpr fix kOneInputStep = 2185;

class CamsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    MOVRA_reset_globals();
    was_ = set_physics_services(&h);
    chase_loop = ChaseLoopState{};
    chase_loop.set_pref = record_pref;
    stored_prefs().clear();
    airplane_radius = F(10);
    crashFocus = -2;
  }
  void TearDown() override {
    ChasePlaneModel::switch_to_no_model(cur);
    chase_loop = ChaseLoopState{};
    set_physics_services(was_);
    MOVRA_reset_globals();
  }

  // Flies one frame of the model with the aircraft's state.
  Placed frame(ChasePlaneModel& m, Fixpoint t, const QVec3& pos, const QVec3& vel,
               const Matrix33& orient = IdentityMatrix33(), const QVec3& wrap = V(0, 0, 0)) {
    Placed p;
    m.ComputeChasePlaneInfo(t, pos, vel, orient, p.offset, p.orientation, p.los, p.distance, wrap);
    return p;
  }

  // The view inputs as the input layer leaves them.
  static void view(int horizontal, int vertical, bool held = false, bool button = false) {
    motion[5] = static_cast<signed char>(horizontal);
    motion[4] = static_cast<signed char>(vertical);
    all_buttons = (held ? 2u : 0u) | (button ? 1u : 0u);
  }

  struct Pref {
    int n, value;
    bool apply;
  };
  static std::vector<Pref>& stored_prefs() {
    static std::vector<Pref> prefs;
    return prefs;
  }
  static void record_pref(int n, int value, bool apply) { stored_prefs().push_back({n, value, apply}); }

  HeadlessPhysics h;
  ChasePlaneModel* cur = nullptr;

 private:
  PhysicsServices* was_ = nullptr;
};
