// The hoop tests' common ground: the tape tests' scratch folder, flight
// globals and object system, preferences in memory, the hoop texts as string resource 564, and
// courses laid in code: hoops 100 physics units apart along -x at height
// 800, facing +x, so an aircraft flying west passes them in order.
#pragma once

#include <vector>

#include "hoops.h"
#include "memprefs.h"
#include "tapetest.h"

class HoopTest : public TapeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A course of n hoops of size 20 in the object system (a world of 4 x 4
  // tiles), typed as type_hoops types them; special hoops as given.
  void lay_course(int n, const std::vector<int>& special = {});
  // Hoop i's x (physics units).
  static double hoop_x(int i) { return 1000 - 100.0 * i; }
  // The aircraft at (x, y, z_), the clock at t; one step of the course.
  void step(double x, double y, double t);
  // Flown west at 50 m/s on to x1 at lateral offset y, a step every
  // 0.05 s. The flight starts at x 1051.3 at clock 0, so no step lands on
  // a hoop's plane.
  void fly_to(double x1, double y);
  double x_ = 1051.3, t_ = 0, z_ = 800;

  static std::vector<std::string> hoop_texts();

  // The preferences, at their defaults but the ghost off, in memory.
  MemoryPrefs prefs;
};
