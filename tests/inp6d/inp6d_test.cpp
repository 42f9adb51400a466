/*
 * Feeds made-up six-value readings through put_ev() and checks the event that send_ev() builds
 * from the stored history, or the null it returns while the filter lacks readings. Averaging,
 * hysteresis, centring and gain are steered by setting the module's globals directly. Those
 * globals are shared, so the fixture resets them before and after a test.
 */
#include "inp6d.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class Inp6d : public ::testing::Test {
 protected:
  void SetUp() override { i6d_reset(); }
  void TearDown() override { i6d_reset(); }
  // Fills four of the six values; the two after tx stay 0.
  static void put(int16_t tx, int16_t rx, int16_t ry, int16_t rz) {
    int16_t r[I6D_VALS] = {tx, 0, 0, rx, ry, rz};
    put_ev(r);
  }
};

TEST_F(Inp6d, NoDeviceAnswers) {
  I6dSetDeviceKinds(0x5);
  I6dSetDeviceKinds(0x2);  // each call replaces the set
  EXPECT_EQ(i6d_device_kinds, 0x2u);
  EXPECT_EQ(I6dStartup(), 1);
  EXPECT_EQ(do_autoscale, 0);
  EXPECT_EQ(i6_startup(), -1);
  EXPECT_EQ(i6_shutdown(), 0);
  EXPECT_EQ(i6_poll(), nullptr);
  EXPECT_EQ(i6_video(1, 0), 0);
  EXPECT_EQ(i6_no_video(1, 0), 1);
  EXPECT_STREQ(i6d_info->name, "No Device");
  EXPECT_EQ(i6d_info->rot_range, 0);
  EXPECT_EQ(i6d_device, 0);
  // With no reading put in, recentring leaves the centres at 0.
  i6_recenter();
  EXPECT_EQ(cen_rx | cen_ry | cen_rz, 0);
}

TEST_F(Inp6d, FilterWaitsForFourReadingsThenCentresTheNewest) {
  for (int k = 0; k < 3; k++) {
    put(k, 100 + k, 200 + k, 300 + k);
    EXPECT_EQ(send_ev(), nullptr);
  }
  put(9, 110, 220, 330);
  cen_rx = 10;
  cen_ry = -20;
  cen_rz = 30;
  _inp6d_event* e = send_ev();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->v[I6D_TX], 9);
  EXPECT_EQ(e->v[I6D_RX], 100);
  EXPECT_EQ(e->v[I6D_RY], 240);
  EXPECT_EQ(e->v[I6D_RZ], 300);
  // The values before centring are kept and become the new centres.
  EXPECT_EQ(i6d_oval[I6D_RX], 110);
  i6_recenter();
  EXPECT_EQ(cen_rx, 110);
  EXPECT_EQ(cen_ry, 220);
  EXPECT_EQ(cen_rz, 330);
}

TEST_F(Inp6d, WithoutFilterTheFirstReadingIsAnEvent) {
  i6_filter(0);
  put(5, 0, 0, 0);
  ASSERT_NE(send_ev(), nullptr);
}

TEST_F(Inp6d, AveragingLengths) {
  const int16_t seq[] = {10, 20, 30, 41};
  for (int16_t v : seq) put(v, 0, 0, 0);
  struct {
    int8_t n;
    int16_t want;
  } cases[] = {{1, 41}, {2, 36}, {4, 26}, {0, 41}};  // the mean, rounded toward the newest
  // With hysteresis on, a small step between two lengths could be held back. Length 2 gives (30 +
  // 41) / 2 = 35.5, so 36; length 4 gives 101 / 4 = 25.25, so 26.
  do_hysteresis = 0;
  for (auto& c : cases) {
    i6d_flen[I6D_TX] = c.n;
    EXPECT_EQ(send_ev()->v[I6D_TX], c.want) << int(c.n);
  }
}

TEST_F(Inp6d, AveragingAcrossTheSixteenBitWrap) {
  do_hysteresis = 0;
  const int16_t seq[] = {32766, 32767, -32768, -32767};  // a steady climb through the wrap
  for (int16_t v : seq) put(v, 0, 0, 0);
  i6d_flen[I6D_TX] = 4;
  // The unwrapped run 32766..32769 averages to 32768 (rounded toward the
  // newest), which wraps; summing raw values would give a mean near 0.
  EXPECT_EQ(send_ev()->v[I6D_TX], -32768);
}

TEST_F(Inp6d, HysteresisHoldsSmallChanges) {
  i6d_hys[I6D_TX] = 5;
  for (int k = 0; k < 4; k++) put(100, 0, 0, 0);
  EXPECT_EQ(send_ev()->v[I6D_TX], 100);
  // A change of 4 is under the threshold and the old output stands; 105 differs from that output
  // by 5 and passes.
  put(104, 0, 0, 0);
  EXPECT_EQ(send_ev()->v[I6D_TX], 100);
  put(105, 0, 0, 0);
  EXPECT_EQ(send_ev()->v[I6D_TX], 105);
}

TEST_F(Inp6d, GainEdgeAtRotationRange8192) {
  // Static because i6d_info still points here when TearDown runs.
  static I6dInfo dev = {"Test", 8192, 1, 0};
  i6d_info = &dev;
  i6_autoscale(1);
  ASSERT_EQ(do_autoscale, 1);
  // At range 8192 the gain is 2, at 8193 it is 1.5 with the fraction dropped toward zero: 151.5
  // gives 151. The result isn't clamped: 20000 doubled is 40000, which wraps to -25536.
  struct {
    int16_t range, rx, want;
  } cases[] = {{8192, 101, 202}, {8193, 101, 151}, {8193, -101, -151}, {8192, 20000, -25536}};
  for (auto& c : cases) {
    dev.rot_range = c.range;
    for (int k = 0; k < 4; k++) put(0, c.rx, c.rx, c.rx);
    _inp6d_event* e = send_ev();
    EXPECT_EQ(e->v[I6D_RX], c.want) << c.range << " " << c.rx;
    EXPECT_EQ(e->v[I6D_RY], c.want);
    EXPECT_EQ(e->v[I6D_RZ], c.rx);  // never scaled
  }
}

}  // namespace
