// A started library on a 640 x 480 frame with square pixels, and a record
// of the warnings it reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d.h"
#include "dbg.h"

constexpr fix F1 = FIX_UNIT;
constexpr fix fx(double v) { return static_cast<fix>(v * 65536.0); }

inline std::vector<std::string>& g3_reports() {
  static std::vector<std::string> r;
  return r;
}

class G3 : public ::testing::Test {
 protected:
  // The game's axes (x right, y into the screen, z up) unless a test asks
  // for the view's own (1, 2, 3).
  void start(uint16_t n = 700, int ax = 1, int ay = 3, int az = 2) {
    ASSERT_EQ(g3_init(n, ax, ay, az), n);
    g3_start_frame_size(640, 480, F1);
  }
  void SetUp() override {
    g3_reports().clear();
    DbgSetMessageHook([](int, const char* text) {
      g3_reports().push_back(text);
      return 0;
    });
    g3d_light_state.light_source = {0, 0, 0};
  }
  void TearDown() override {
    g3_shutdown();
    DbgSetMessageHook(nullptr);
  }
  static void identity_view(fix zoom = F1, g3s_vector eye = {0, 0, 0}) {
    const g3s_matrix id = {F1, 0, 0, 0, F1, 0, 0, 0, F1};
    g3_set_view_matrix(zoom, &eye, &id);
  }
};

inline bool operator==(const g3s_vector& a, const g3s_vector& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator==(const g3s_matrix& a, const g3s_matrix& b) {
  return a.m0 == b.m0 && a.m1 == b.m1 && a.m2 == b.m2 && a.m3 == b.m3 && a.m4 == b.m4 &&
         a.m5 == b.m5 && a.m6 == b.m6 && a.m7 == b.m7 && a.m8 == b.m8;
}
inline std::ostream& operator<<(std::ostream& o, const g3s_vector& v) {
  return o << "(" << v.x / 65536.0 << ", " << v.y / 65536.0 << ", " << v.z / 65536.0 << ")";
}
inline std::ostream& operator<<(std::ostream& o, const g3s_matrix& m) {
  return o << "[" << g3s_vector{m.m0, m.m1, m.m2} << " " << g3s_vector{m.m3, m.m4, m.m5} << " "
           << g3s_vector{m.m6, m.m7, m.m8} << "]";
}
