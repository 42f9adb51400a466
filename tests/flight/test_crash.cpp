#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "breakobj.h"
#include "crash.h"
#include "dirac.h"
#include "flight_fixture.h"
#include "flightinfo.h"
#include "flugbau.h"
#include "forces.h"
#include "frames.h"
#include "gear.h"
#include "movra.h"
#include "pelorobjs.h"
#include "physics.h"
#include "qzbytes.h"
#include "resets.h"

namespace {

constexpr int kMapTiles = 4;  // the map repeats every 4 x 768 m

QVec3 V(double x, double y, double z) { return QVec3(D(x), D(y), D(z)); }

class Crash : public FlightFixture {
 protected:
  void SetUp() override {
    FlightFixture::SetUp();
    h.base = F(100);
    h.repeat = F(kMapTiles * 768);
    InitObjSystem(kMapTiles, kMapTiles);
  }
  void TearDown() override {
    FreeObjSystem();
    FlightFixture::TearDown();
  }

  void add_piece(QVec3 offset, QVec3 half) { h.crash_items[Extra300S].push_back(crash_item(offset, half)); }

  // The aircraft built and flying at a place, speed and attitude, then
  // crashed there.
  void crash_at(double z, double vx, double vy, double vz, double pitch = 0, double roll = 0, double roll_rate = 0) {
    FlugZeugBau(Extra300S);
    Fixpoint start[6][2] = {{F(200), D(vx)}, {F(-300), D(vy)}, {D(z), D(vz)},
                            {D(pitch), R(0)}, {D(roll), D(roll_rate)}, {R(0), R(0)}};
    MOVRA_reset_airplane_state(start);
    make_crash_happen();
  }

  static int live_bodies() {
    int n = 0;
    while (n < MOVRA_BODIES && MOVRA_live(S[n][0][0]))
      ++n;
    return n;
  }

  // A frame of the wreck as the flight loop runs it.
  static void frame() {
    soliton_lite(R(1966));
    dframe_crash_rad();
    UpdateAllObjs(0);
  }

  // The lowest of body b's box corners above the ground (at 100).
  static double lowest_corner(int b) {
    Fixpoint m[3][3];
    MOVRA_quaternion_matrix(S[b][3][0], S[b][4][0], S[b][5][0], S[b][6][0], m);
    double low = 1e9;
    for (int k = 0; k < 8; ++k) {
      Fixpoint x = I[b][3 * (k & 3)], y = I[b][3 * (k & 3) + 1], z = I[b][3 * (k & 3) + 2];
      if (k >= 4)
        z = -z;
      MOVRA_matrix_apply(m, x, y, z);
      low = std::min(low, dbl(z + S[b][2][0]) - 100);
    }
    return low;
  }
};

}  // namespace

// Six pieces of different boxes thrown off an aircraft at 50 m/s with a
// roll: every piece stays within the contact's reach of the ground and near
// the crash, and within 20 s all lie still on a face of their box.
TEST_F(Crash, PiecesComeToRestOnTheGround) {
  add_piece(V(-1, 0, 0), V(1.2, 0.5, 0.4));
  add_piece(V(0, 3, 0), V(0.6, 2.5, 0.1));
  add_piece(V(0, -3, 0), V(0.6, 2.5, 0.1));
  add_piece(V(2.5, 0, 0.3), V(0.5, 0.3, 0.3));
  add_piece(V(-4, 0, 0.5), V(0.4, 0.2, 0.6));
  add_piece(V(-5, 0, 0), V(0.3, 1.2, 0.2));
  crash_at(102, -50, 4, -8, -0.2, 0.3, 2);
  ASSERT_EQ(crd_incrash, 1);
  ASSERT_EQ(live_bodies(), 6);

  const int frames = 20 * 33;
  double last_z[6] = {};
  for (int f = 0; f < frames; ++f) {
    frame();
    ASSERT_EQ(live_bodies(), 6) << f;
    for (int b = 0; b < 6; ++b) {
      SCOPED_TRACE(b);
      // Within the contact's reach: a corner may sink while the springs
      // take a hard landing, the centre no deeper than the lift's 0.5 m.
      ASSERT_GT(lowest_corner(b), -2.5) << "frame " << f;
      ASSERT_GT(dbl(S[b][2][0]) - 100, -0.6) << "frame " << f;
      ASSERT_LT(dbl(S[b][2][0]) - 100, 30) << "frame " << f;
      ASSERT_LT(std::hypot(dbl(S[b][0][0]) - 200, dbl(S[b][1][0]) + 300), 400) << "frame " << f;
      if (f == frames - 34)
        last_z[b] = dbl(S[b][2][0]);
    }
  }
  for (int b = 0; b < 6; ++b) {
    SCOPED_TRACE(b);
    // Flat on a face: the lower corners where 4 x 800 x pen holds 80 x 7
    // (pen 0.175 below the skin of 0.15).
    EXPECT_NEAR(lowest_corner(b), -0.025, 0.03);
    for (int c = 0; c < 3; ++c)
      EXPECT_LT(std::fabs(dbl(S[b][c][1])), 0.05) << c;
    Fixpoint w[3];
    MOVRA_body_rates(S[b], w[0], w[1], w[2]);  // the turn; not the rates along the quaternion
    for (int c = 0; c < 3; ++c)
      EXPECT_LT(std::fabs(dbl(w[c])), 0.02) << c;
    EXPECT_NEAR(dbl(S[b][2][0]), last_z[b], 0.002);  // not sinking frame by frame
  }
  // The wreck summary follows the pieces.
  EXPECT_GT(dbl(crash_radius), 0);
  EXPECT_LT(dbl(crash_radius), 4 * std::sqrt(400.0));
}

// The pieces leave the aircraft as its parts moved: the aircraft's velocity
// plus its turn about the origin; the aircraft body is gone.
TEST_F(Crash, PiecesInheritTheAircraftsMotion) {
  add_piece(V(0, 4, 0), V(0.5, 0.5, 0.5));
  add_piece(V(0, 0, 0), V(0.1, 2.0, 0.05));
  crash_at(150, -40, 0, 0, 0, 0, 2);  // rolling at 2 rad/s
  EXPECT_EQ(h.count("crash"), 1);
  EXPECT_EQ(h.count("sfx 1224"), 1);
  ASSERT_EQ(live_bodies(), 2);
  EXPECT_EQ(idof_functions[0], dirac_frame_idof);
  // Wing tip 4 m out along y, rolling about x: 8 m/s along z.
  EXPECT_NEAR(dbl(S[0][1][0]), -296, 0.01);
  EXPECT_NEAR(dbl(S[0][0][1]), -40, 0.01);
  EXPECT_NEAR(dbl(S[0][2][1]), 8, 0.05);
  EXPECT_NEAR(dbl(S[1][2][1]), 0, 0.01);
  for (int c = 3; c < 7; ++c) {  // both keep the aircraft's attitude and its rates
    EXPECT_EQ(S[0][c][0], S[1][c][0]);
    EXPECT_EQ(S[0][c][1], S[1][c][1]);
  }
  EXPECT_NEAR(dbl(S[0][4][1]), 1.0, 0.01);  // roll 2 rad/s: e1' = 1
  // The thin piece's box is at least 0.299988 thick; entry 12 is the
  // smallest half-extent plus 0.299988.
  EXPECT_EQ(I[1][0].val, 0x4CCC);
  EXPECT_EQ(I[1][1].val, 2 << 16);
  EXPECT_EQ(I[1][2].val, -0x4CCC);
  EXPECT_EQ(I[1][12].val, 2 * 0x4CCC);
  EXPECT_EQ(I[1][20].val, 0x333);
  EXPECT_EQ(I[1][24].val, 7 << 16);
  EXPECT_EQ(I[1][30].val, 4 << 16);
  EXPECT_EQ(S[1][7][0].val, MOVRA_EMPTY);
  EXPECT_FALSE(MOVRA_live(S[2][0][0]));
  EXPECT_EQ(crash_radius.val, 50 << 16);
  EXPECT_EQ(G_load.val, 0);
  EXPECT_EQ(global_crash_offset, QVec3(S[0][0][0], S[0][1][0], S[0][2][0]));
  // Each piece has its scene object, which follows body i.
  EXPECT_EQ(ObjCount(), 2);
  EXPECT_EQ(h.count("shadow"), 2);
}

TEST_F(Crash, SecondCrashRequestStartsNothing) {
  for (int i = 0; i < 3; ++i)
    add_piece(V(i, 0, 0), V(0.5, 0.5, 0.5));
  crash_at(150, -40, 0, -5);
  for (int f = 0; f < 10; ++f)
    frame();
  Fixpoint before[MOVRA_BODIES][MOVRA_COORDS][3];
  std::copy(&S[0][0][0], &S[0][0][0] + sizeof S / sizeof(Fixpoint), &before[0][0][0]);
  const size_t calls = h.calls.size();
  make_crash_happen();
  EXPECT_TRUE(std::equal(&S[0][0][0], &S[0][0][0] + sizeof S / sizeof(Fixpoint), &before[0][0][0]));
  EXPECT_EQ(h.calls.size(), calls);
  EXPECT_EQ(ObjCount(), 3);
  EXPECT_EQ(live_bodies(), 3);
}

TEST_F(Crash, TwentyPiecesAtMost) {
  for (int i = 0; i < 23; ++i)
    add_piece(V(i, 0, 0), V(0.5, 0.5, 0.5));
  crash_at(150, -40, 0, 0);
  EXPECT_EQ(numBreakObjs, 20);
  EXPECT_EQ(live_bodies(), 20);
  for (int b = 0; b < 20; ++b)
    EXPECT_EQ(breakObjs[b].reference, (6810 << 16) | b);
  // No slot free for another body.
  Fixpoint state[7][2] = {}, half[3] = {F(1), F(1), F(1)};
  const Fixpoint i0 = I[19][0];
  EXPECT_EQ(make_dirac_frame(state, half), -1);
  EXPECT_EQ(I[19][0], i0);
}

TEST_F(Crash, CrashModelItemsAreCheckedBeforeTheyAreRead) {
  for (int i = 0; i < 4; ++i)
    add_piece(V(i + 1, 2, 3), V(0.5, 0.5, 0.5));
  h.crash_items[Extra300S][2].resize(CRASH_ITEM_HEADER - 1);  // cut short
  break_piece pieces[MAX_BREAK_OBJS] = {};
  int n = MAX_BREAK_OBJS;
  EXPECT_EQ(break3dObj(pieces, &n, Extra300S), -2);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pieces[1].offset[0].val, 2 << 16);
  EXPECT_EQ(crd_crash_off, V(1, 2, 3));
  n = 3;
  EXPECT_EQ(break3dObj(pieces, &n, 5), -1);
  EXPECT_EQ(break3dObj(pieces, &n, -1), -1);
  n = MAX_BREAK_OBJS;
  EXPECT_EQ(break3dObj(pieces, &n, Pitts), 0);  // no crash model: no pieces
  EXPECT_EQ(n, 0);
}

// A crash model with no pieces: the bodies are gone, and the summary keeps
// its values rather than dividing by zero pieces.
TEST_F(Crash, NoPieces) {
  crash_at(150, -40, 0, 0);
  EXPECT_EQ(live_bodies(), 0);
  global_crash_offset = V(1, 2, 3);
  crash_radius = F(50);
  minRelObj = 0;
  for (int f = 0; f < 3; ++f)
    frame();
  EXPECT_EQ(global_crash_offset, V(1, 2, 3));
  EXPECT_EQ(crash_radius.val, 50 << 16);
}

TEST_F(Crash, SummaryOfThePieces) {
  struct Case {
    const char* name;
    std::vector<QVec3> at;
    double radius;
    int nearest;
    QVec3 centroid_from_0;
  } cases[] = {
      {"one piece", {V(10, 20, 30)}, 0, 0, V(0, 0, 0)},
      {"two 32 m apart", {V(0, 0, 100), V(32, 0, 100)}, 16, 0, V(16, 0, 0)},
      {"three, middle nearest", {V(0, 0, 100), V(10, 0, 100), V(21, 0, 100)}, 4 * std::sqrt(10.667), 1,
       V(10.333, 0, 0)},
      // Across the map's seam: brought next to body 0 first.
      {"across the seam", {V(3071, 0, 100), V(1, 0, 100)}, 4, 0, V(1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MOVRA_initialize();
    for (size_t i = 0; i < c.at.size(); ++i) {
      Fixpoint state[7][2] = {{c.at[i].x, R(0)}, {c.at[i].y, R(0)}, {c.at[i].z, R(0)}, {F(1), R(0)}};
      Fixpoint half[3] = {F(1), F(1), F(1)};
      ASSERT_EQ(make_dirac_frame(state, half), static_cast<int>(i));
    }
    crd_crash_off = V(0, 0, 2);
    minRelObj = 7;
    dframe_crash_rad();
    EXPECT_NEAR(dbl(crash_radius), c.radius, 0.1);
    EXPECT_EQ(minRelObj, c.nearest);
    EXPECT_NEAR(dbl(global_crash_offset.x), dbl(c.centroid_from_0.x), 0.01);
    EXPECT_NEAR(dbl(global_crash_offset.y), 0, 0.01);
    EXPECT_NEAR(dbl(global_crash_offset.z), 0, 0.01);
    // Level pieces: the zero offset is piece 0's offset unturned.
    EXPECT_EQ(global_crash_zero_off, V(0, 0, 2));
  }
}

// A piece in contact: flat at rest it is held where its weight is; sunk
// deep, the penetration is bounded and one hit sound is asked per
// evaluation however many corners are that deep; dust comes from corner 3.
TEST_F(Crash, ContactOfAPiece) {
  Fixpoint half[3] = {F(1), F(1), D(0.5)};
  // Lower face 0.025 below the ground: pen 0.175 at each of four corners.
  Fixpoint rest[7][2] = {{F(0), R(0)}, {F(0), R(0)}, {D(100 + 0.5 - 0.025), R(0)}, {F(1), R(0)}};
  ASSERT_EQ(make_dirac_frame(rest, half), 0);
  dirac_frame_idof(0);
  EXPECT_NEAR(dbl(S[0][2][2]), 0, 0.01);
  EXPECT_EQ(S[0][0][2].val, 0);
  EXPECT_EQ(h.count("hit"), 0);

  // Half-extent 2 m down, the centre 3 m under: lifted onto the ground
  // with no vertical rate, then four corners 2 m deep.
  MOVRA_initialize();
  Fixpoint tall[3] = {F(1), F(1), F(2)};
  Fixpoint deep[7][2] = {{F(0), D(3)}, {F(0), R(0)}, {F(97), F(-30)}, {F(1), R(0)}};
  ASSERT_EQ(make_dirac_frame(deep, tall), 0);
  dirac_frame_idof(0);
  EXPECT_EQ(S[0][2][0].val, 100 << 16);
  EXPECT_EQ(S[0][2][1].val, 0);
  EXPECT_EQ(A[0][2][1].val, 0);
  EXPECT_EQ(h.count("hit"), 1);
  // Four corners at the bounded depth 1.349945 pushing up; the sliding at
  // 3 m/s along x is braked (75 per corner).
  EXPECT_NEAR(dbl(S[0][2][2]), (4 * 800 * 1.349945) / 80.0 - 7, 0.05);
  EXPECT_NEAR(dbl(S[0][0][2]), (-4 * 75 * 3 - 0.1 * 3) / 80.0, 0.05);
  EXPECT_EQ(powder_puff[0][3].val, -1000 << 16);
  EXPECT_EQ(powder_puff[0][2].val, (100 << 16) + 0x3333);
  dirac_frame_idof(0);
  EXPECT_EQ(h.count("hit"), 2);

  // High above the ground: falls at 7 m/s² less the drag.
  MOVRA_initialize();
  Fixpoint high[7][2] = {{F(0), R(0)}, {F(0), R(0)}, {F(200), F(-10)}, {F(1), R(0)}};
  ASSERT_EQ(make_dirac_frame(high, half), 0);
  dirac_frame_idof(0);
  EXPECT_NEAR(dbl(S[0][2][2]), -7 + 0.1 * 10 / 80, 0.001);
}

TEST_F(Crash, NormaliseMatrix) {
  const double s = std::sqrt(1 - 0.2 * 0.2);
  struct Case {
    const char* name;
    double m[3][3];
    unsigned char result;
    double after[3][3];
  } cases[] = {
      {"orthonormal", {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, 0, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
      {"lengths 1.05", {{1.05, 0, 0}, {0, 1.05, 0}, {0, 0, 1.05}}, 0, {{1.05, 0, 0}, {0, 1.05, 0}, {0, 0, 1.05}}},
      {"first column 1.21", {{1.21, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0, {{1.1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"column of 12", {{12, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"column of 0.05", {{0.05, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"dot +0.2", {{1, 0.2, 0}, {0, s, 0}, {0, 0, 1}}, 1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"dot -0.2", {{1, -0.2, 0}, {0, s, 0}, {0, 0, 1}}, 0, {{1, -0.2, 0}, {0, s, 0}, {0, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix33 m;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        m.m[i][j] = D(c.m[i][j]);
    EXPECT_EQ(normalise_matrix(m, R(0x1999)), c.result);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(dbl(m.m[i][j]), c.after[i][j], 0.004) << i << j;  // the root has 8 fraction bits
  }
}

// The scene object follows its body: drawn 0.05 m below the centre, the
// body itself left where it is, and moved back into the map by whole
// repeats when it leaves it.
TEST_F(Crash, SceneObjectFollowsItsBody) {
  Fixpoint half[3] = {F(1), F(1), F(1)};
  Fixpoint state[7][2] = {{F(30), R(0)}, {F(-60), R(0)}, {F(101), R(0)}, {F(1), R(0)}};
  ASSERT_EQ(make_dirac_frame(state, half), 0);
  _PelorObj* obj = SetupDirac(F(2), nullptr, (6810 << 16) | 0, 0, 0, 0);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->flags & ~OBJ_MULTI_CELL, 0xD000);
  EXPECT_TRUE(UpdateDirac(obj));
  EXPECT_EQ(S[0][0][0].val, 30 << 16);
  EXPECT_EQ(S[0][1][0].val, -60 << 16);
  EXPECT_EQ(S[0][2][0].val, 101 << 16);
  QVec3 p;
  GetObjPos(obj, p);
  EXPECT_NEAR(dbl(p.z), 101 - 0.05, 0.001);
  for (int f = 0; f < 100; ++f)
    UpdateDirac(obj);
  EXPECT_EQ(S[0][2][0].val, 101 << 16);

  // Across the east edge (3072 m): one repeat on, the body back in the map.
  S[0][0][0] = F(3080);
  UpdateDirac(obj);
  EXPECT_EQ(obj->repeat_x, 1);
  EXPECT_EQ(S[0][0][0].val, 8 << 16);
  EXPECT_EQ(S[0][1][0].val, -60 << 16);
  // North across y = 0 (land y grows south).
  S[0][1][0] = F(5);
  UpdateDirac(obj);
  EXPECT_EQ(obj->repeat_y, -1);
  EXPECT_EQ(S[0][1][0].val, (5 - 3072) << 16);

  h.sun = V(0, 0, 2);
  EXPECT_EQ(RenderDirac(obj, nullptr), 0);
  EXPECT_EQ(h.count("piece 446300160"), 1);
  EXPECT_EQ(h.last_light, V(0, 0, 1));
  h.sun = V(0, 0, 0);
  RenderDirac(obj, nullptr);
  EXPECT_EQ(h.last_light, V(0, 0, 0));
  DeleteObj(obj);
}
