#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "aerotab.h"
#include "flight_reset.h"
#include "flugbau.h"

namespace {

class Aerotab : public ::testing::Test {
 protected:
  void SetUp() override { reset_flight_globals(); }
  void TearDown() override { reset_flight_globals(); }
};

using Table6 = Fixpoint[AERO_ENTRIES][6][6];
using Flow = Fixpoint[AERO_ENTRIES][3][6];

bool same_entry(const void* table, size_t entry_size, int a, int b) {
  auto base = static_cast<const unsigned char*>(table);
  return std::memcmp(base + a * entry_size, base + b * entry_size, entry_size) == 0;
}

struct Surface {
  const char* name;
  Table6* bc;
  Table6* cp;
  Flow* flow;  // null where the couplings are discarded
};
const Surface surfaces[] = {
    {"fuselage", &fuselage_BC, &fuselage_CP, &fuselage_flow},
    {"wing", &wing_BC, &wing_CP, nullptr},
    {"horizontal tail", &htail_BC, &htail_CP, &htail_flow},
    {"fin", &vtail_BC, &vtail_CP, nullptr},
};

// The influence of a horseshoe as the compiler defines it, in double.
double horseshoe(double x1, double y1, double x2, double y2, double x, double y) {
  const double r1 = std::hypot(x - x1, y - y1), r2 = std::hypot(x - x2, y - y2);
  const double c1 = (x - x1) * (y2 - y1) - (y - y1) * (x2 - x1);
  const double c2 = (x - x2) * (y2 - y1) - (y - y2) * (x2 - x1);
  return M_PI / 4 * ((1 + (y2 - y1) * r1 / c1) / (y - y1) - (1 + (y2 - y1) * r2 / c2) / (y - y2));
}

// Inverse by Gaussian elimination with partial pivoting on an augmented
// matrix: a different route from the compiler's full-pivoting Gauss-Jordan.
void inverse(const double a[6][6], double out[6][6]) {
  double m[6][12];
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 12; ++j)
      m[i][j] = j < 6 ? a[i][j] : (j - 6 == i);
  for (int c = 0; c < 6; ++c) {
    int p = c;
    for (int r = c + 1; r < 6; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[p][c]))
        p = r;
    for (int j = 0; j < 12; ++j)
      std::swap(m[c][j], m[p][j]);
    for (int r = 0; r < 6; ++r)
      if (r != c) {
        const double f = m[r][c] / m[c][c];
        for (int j = 0; j < 12; ++j)
          m[r][j] -= f * m[c][j];
      }
  }
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      out[i][j] = m[i][j + 6] / m[i][i];
}

}  // namespace

// Sideslip entries: 21..24 all +20 degrees, 11 straight, and its
// neighbours differ from it. Entries 0 and 1 are both -20 degrees, but
// from two float angles a rounding apart (-0.349 and 20 x 0.01745), so
// they agree closely (the glider's long, poorly conditioned wing
// the least), not to the bit.
TEST_F(Aerotab, EntryLayoutPerType) {
  for (int type = 0; type < 5; ++type) {
    FlugZeugBau(type);
    for (const Surface& s : surfaces) {
      const size_t m = sizeof(Fixpoint) * 36, f = sizeof(Fixpoint) * 18;
      for (Table6* t : {s.bc, s.cp}) {
        for (int e = 22; e < 25; ++e)
          EXPECT_TRUE(same_entry(t, m, 21, e)) << s.name << " type " << type << " entry " << e;
        EXPECT_FALSE(same_entry(t, m, 11, 10)) << s.name;
        EXPECT_FALSE(same_entry(t, m, 11, 12)) << s.name;
        for (int i = 0; i < 6; ++i)
          for (int j = 0; j < 6; ++j)
            EXPECT_NEAR((*t)[0][i][j].val, (*t)[1][i][j].val, 8 + 2e-3 * std::abs((*t)[0][i][j].val))
                << s.name << " type " << type;
      }
      if (s.flow) {
        EXPECT_TRUE(same_entry(s.flow, f, 21, 24)) << s.name;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 6; ++j)
            EXPECT_NEAR((*s.flow)[0][i][j].val, (*s.flow)[1][i][j].val, 8) << s.name;
      }
    }
  }
}

// Each vortex induces a positive velocity at its own points, at every
// sideslip: positive diagonals in every pressure-point matrix and its
// inverse. On the planar surfaces (not the fin, whose slanted segment
// passes close to its neighbours' points) the diagonal dominates its row.
// Nothing comes near the ends of the 16.16 range.
TEST_F(Aerotab, SignsAndMagnitudes) {
  for (int type = 0; type < 5; ++type) {
    FlugZeugBau(type);
    for (const Surface& s : surfaces) {
      const bool planar = s.flow || s.bc == &wing_BC;
      for (int e = 0; e < AERO_ENTRIES; ++e)
        for (int i = 0; i < 6; ++i) {
          EXPECT_GT((*s.cp)[e][i][i].to_double(), 10.0) << s.name << " type " << type << " entry " << e;
          EXPECT_GT((*s.bc)[e][i][i].to_double(), 0.0) << s.name << " type " << type << " entry " << e;
          for (int j = 0; j < 6; ++j) {
            EXPECT_LT(std::fabs((*s.cp)[e][i][j].to_double()), 1000.0) << s.name;
            EXPECT_LT(std::fabs((*s.bc)[e][i][j].to_double()), 1.0) << s.name;
            if (planar && j != i) {
              EXPECT_LT(std::fabs((*s.cp)[e][i][j].to_double()), (*s.cp)[e][i][i].to_double()) << s.name;
            }
          }
          if (s.flow && i < 3) {
            for (int j = 0; j < 6; ++j)
              EXPECT_LT(std::fabs((*s.flow)[e][i][j].to_double()), 10.0) << s.name;
          }
        }
    }
  }
}

// The fuselage's two halves mirror each other about its middle (vortex
// pairs 0/1, 2/3, 4/5), so its straight tables are mirror-symmetric and a
// sideslip to one side is the mirror of the same sideslip to the other.
// The untapered horizontal tail mirrors about its middle strip likewise.
TEST_F(Aerotab, MirrorSymmetry) {
  const int fus[6] = {1, 0, 3, 2, 5, 4};
  const int tail[6] = {2, 1, 0, 5, 4, 3};
  auto near = [](Fixpoint a, Fixpoint b) { return std::abs(a.val - b.val) <= 4; };
  for (int type = 0; type < 5; ++type) {
    FlugZeugBau(type);
    for (int k = 0; k <= 10; ++k)
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
          EXPECT_PRED2(near, fuselage_BC[11 + k][i][j], fuselage_BC[11 - k][fus[i]][fus[j]])
              << type << " " << k << " " << i << j;
          EXPECT_PRED2(near, fuselage_CP[11 + k][i][j], fuselage_CP[11 - k][fus[i]][fus[j]])
              << type << " " << k << " " << i << j;
        }
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) {
        EXPECT_PRED2(near, htail_BC[11][i][j], htail_BC[11][tail[i]][tail[j]]) << type << " " << i << j;
        EXPECT_PRED2(near, htail_CP[11][i][j], htail_CP[11][tail[i]][tail[j]]) << type << " " << i << j;
      }
    // ...but sideslip breaks it.
    EXPECT_FALSE(near(fuselage_BC[16][0][1], fuselage_BC[16][1][0]));
  }
}

// The fin's layout is fixed: one set of tables for every type, with only
// its lever arms following vtail_cm_offset.
TEST_F(Aerotab, FinIsTheSameForEveryType) {
  FlugZeugBau(Extra300S);
  static Table6 bc, cp;
  std::memcpy(bc, vtail_BC, sizeof bc);
  std::memcpy(cp, vtail_CP, sizeof cp);
  const float cpx[6] = {0.05f, 0.3f, 0.65f, 0.95f, 0.55f, 1.05f};
  for (int type = 1; type < 5; ++type) {
    FlugZeugBau(type);
    EXPECT_EQ(std::memcmp(bc, vtail_BC, sizeof bc), 0) << type;
    EXPECT_EQ(std::memcmp(cp, vtail_CP, sizeof cp), 0) << type;
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(l_vtail[i].to_double(), cpx[i] + vtail_cm_offset, 1e-4) << type << " " << i;
      EXPECT_NEAR(h_vtail[i].to_double(), i == 2 || i == 3 ? 0.75 : 0.25, 1e-4);
    }
  }
}

TEST_F(Aerotab, LeverArms) {
  FlugZeugBau(Decathlon);
  // f + cp·d, f + cp·d, f + cp·d + d, repeated; f = -1.5, d = 1/3, cp = 0.2.
  const double f = -1.5, d = 1.0 / 3, a = f + 0.2 * d;
  const double fus[6] = {a, a, a + d, a, a, a + d};
  // Wing: span 5 in strips of 5/3.25, root 1.6, tip 1.4, at 0.5.
  const double w = 5 / 3.25, k = 0.2 / 5;
  const double e0 = 0.8, e1 = 0.8 - k * w;
  const double front = 0.5 - 0.2 * 0.5 * (e0 + e1), back = 0.5 - (0.5625 * 1.6 - k * 0.5 * w);
  // Horizontal tail: untapered, chord 1.2, span 3.1, shifted by 0.4615402 span.
  const double tw = 3.1 / 3.25;
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(l_fuselage[i].to_double(), fus[i], 1e-4) << i;
    EXPECT_NEAR(l_wing[i].to_double(), i < 3 ? front : back, 1e-4) << i;
    EXPECT_NEAR(s_wing[i].to_double(), (i % 3 + 0.5) * w, 1e-4) << i;
    EXPECT_NEAR(l_htail[i].to_double(), -4 - (i < 3 ? 0.2 * 0.6 : 0.5625 * 1.2), 1e-4) << i;
    EXPECT_NEAR(s_htail[i].to_double(), (i % 3 + 0.5) * tw - 0.4615402 * 3.1, 1e-4) << i;
  }
  EXPECT_EQ(l_fuselage[0], l_fuselage[3]);
  EXPECT_EQ(s_htail[2], s_htail[5]);
}

// The fin solved independently in double, straight and at +10 degrees of
// sideslip (points turned by (c·x + s·y, c·y − s·x)), against the tables.
TEST_F(Aerotab, FinAgainstIndependentSolution) {
  FlugZeugBau(Pitts);
  // Bound segments and pressure / boundary-condition points, cp 0.2, bc 0.4.
  const double seg[6][4] = {{0, 0, 0, 0.5},       {0.25, 0, 0.25, 0.5}, {0.5, 0.5, 0.75, 1},
                            {0.75, 0.5, 0.75, 1}, {0.5, 0, 0.5, 0.5},   {0.75, 0, 0.75, 0.5}};
  const double cpt[6][2] = {{0.05, 0.25}, {0.3, 0.25}, {0.65, 0.75}, {0.95, 0.75}, {0.55, 0.25}, {1.05, 0.25}};
  const double bct[6][2] = {{0.1, 0.25}, {0.35, 0.25}, {0.675, 0.75}, {1.15, 0.75}, {0.6, 0.25}, {1.35, 0.25}};
  for (int entry : {11, 16, 3}) {
    const double beta = (entry < 2 ? -20 : (entry - 11) * 2) * 0.01745;
    const double s = std::sin(beta), c = std::cos(beta);
    auto tx = [&](double x, double y) { return c * x + s * y; };
    auto ty = [&](double x, double y) { return c * y - s * x; };
    double bc[6][6], cp[6][6], inv[6][6];
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) {
        const double x1 = tx(seg[j][0], seg[j][1]), y1 = ty(seg[j][0], seg[j][1]);
        const double x2 = tx(seg[j][2], seg[j][3]), y2 = ty(seg[j][2], seg[j][3]);
        bc[i][j] = horseshoe(x1, y1, x2, y2, tx(bct[i][0], bct[i][1]), ty(bct[i][0], bct[i][1]));
        cp[i][j] = horseshoe(x1, y1, x2, y2, tx(cpt[i][0], cpt[i][1]), ty(cpt[i][0], cpt[i][1]));
      }
    inverse(bc, inv);
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) {
        EXPECT_NEAR(vtail_CP[entry][i][j].to_double(), cp[i][j], 2e-4 * std::fabs(cp[i][j]) + 1e-4)
            << entry << " " << i << j;
        EXPECT_NEAR(vtail_BC[entry][i][j].to_double(), inv[i][j], 2e-4 * std::fabs(inv[i][j]) + 1e-4)
            << entry << " " << i << j;
      }
  }
}

// A degenerate surface gives values 16.16 cannot hold: refused, with the
// surface and entry named, and fatal through compile_airplane.
TEST_F(Aerotab, OverflowIsRefusedWithTheSurfaceName) {
  std::string err;
  FlugZeugBau(Extra300S);
  fuselage_length = 1e-5f;  // vortices 10 µm apart induce velocities of 1e5
  EXPECT_FALSE(compile_airplane_checked(err));
  EXPECT_NE(err.find("fuselage"), std::string::npos) << err;
  EXPECT_NE(err.find("entry 0"), std::string::npos) << err;
  EXPECT_NE(err.find("outside 16.16"), std::string::npos) << err;

  FlugZeugBau(Extra300S);
  wing_span = 1e-5f;
  err.clear();
  EXPECT_FALSE(compile_airplane_checked(err));
  EXPECT_EQ(err.find("wing"), 0u) << err;

  FlugZeugBau(Extra300S);
  f_cm_offset = 1e6f;
  err.clear();
  EXPECT_FALSE(compile_airplane_checked(err));
  EXPECT_EQ(err, "fuselage lever arm 0: 1e+06 is outside 16.16");

  FlugZeugBau(Extra300S);
  htail_span = NAN;
  EXPECT_FALSE(compile_airplane_checked(err));
  EXPECT_NE(err.find("horizontal tail"), std::string::npos) << err;

  FlugZeugBau(Extra300S);
  EXPECT_TRUE(compile_airplane_checked(err));
  fuselage_length = 1e-5f;
  EXPECT_EXIT(compile_airplane(), ::testing::ExitedWithCode(1), "compile_airplane\\(\\): fuselage");
}

TEST_F(Aerotab, InvertGuardsZeroPivotAndInverts) {
  float a[7][7] = {}, m[7][7] = {};
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j)
      m[i][j] = a[i][j] = (i == j ? 4.0f : 1.0f / (i + j)) * (j % 2 ? 1 : -1);
  ASSERT_TRUE(invert(a));
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) {
      double sum = 0;
      for (int k = 1; k <= 6; ++k)
        sum += double(m[i][k]) * a[k][j];
      EXPECT_NEAR(sum, i == j, 1e-5) << i << j;
    }
  // A zero row, a zero matrix and a NaN matrix have no pivot to divide by.
  float z[7][7] = {};
  EXPECT_FALSE(invert(z));
  std::memcpy(z, m, sizeof z);
  for (int j = 1; j <= 6; ++j)
    z[4][j] = 0;
  EXPECT_FALSE(invert(z));
  for (auto& row : z)
    for (float& v : row)
      v = NAN;
  EXPECT_FALSE(invert(z));
}

// A point on the line of a bound segment sees only the trailing legs.
TEST_F(Aerotab, VortexOnTheSegmentLine) {
  const float on = vortex(0, 0, 0, 1, 0, 2);
  const double legs = M_PI / 4 * ((1 + 0.0) / 2 - (1 + 0.0) / 1);
  EXPECT_NEAR(on, legs, 1e-6);
  EXPECT_TRUE(std::isfinite(on));
  // zwash ignores x2.
  EXPECT_EQ(zwash(0, 0, 5, 1, 1, 0.3f, 0.2f), zwash(0, 0, -7, 1, 1, 0.3f, 0.2f));
}
