/*
 * Checks the display device's bookkeeping on a device that draws into memory: the lookup from size
 * and depth to a mode number, nested locks, registered pointers and the stored palette. The
 * fixture starts mode 20, so its tests begin unlocked with vbase at the page 0 placeholder. The
 * first Lock puts the real frame address into vbase and the last Unlock puts the placeholder back;
 * pointers registered with the page's monitor move by the same distance. Tests that need another
 * starting state build their own device.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "memdev.h"
#include "scratch_dir.h"
#include "wsdisp.h"

namespace {

struct DeviceTest : ::testing::Test {
  cMemoryDisplayDevice dev;
  grs_drvcap cap{};
  void SetUp() override {
    ASSERT_EQ(dev.Init(&cap, kDispInitFullScreen), DISP_OK);
    ASSERT_EQ(dev.SetMode(20, 0), DISP_OK);  // 640 x 480 x 8
  }
};

TEST(DispModeTable, PropertiesToEnumMode) {
  struct Case {
    int w, h, bits, mode, answer;
  } cases[] = {
      {640, 480, 8, 20, 1}, {640, 480, 16, 46, 1}, {512, 384, 8, -1, 0},
      {320, 200, 8, 0, 1},  {1600, 1200, 32, 76, 1}, {640, 480, 4, 7, 1},
  };
  for (const Case& c : cases) {
    // A preset value shows that a size without a row, such as 512 x 384 x 8, writes -1 as well as
    // answering 0.
    int mode = 1234;
    EXPECT_EQ(cWinDispDevice::PropertiesToEnumMode(c.w, c.h, c.bits, &mode), c.answer) << c.w << "x" << c.h;
    EXPECT_EQ(mode, c.mode) << c.w << "x" << c.h << "x" << c.bits;
  }
}

TEST(DispModeTable, RowsByRule) {
  // Row and mode number agree except in row 77, which repeats mode 76. Row 78 holds -1, so it must
  // lie beyond the counted rows.
  for (int m = 0; m < kDispModeTableRows; m++) EXPECT_EQ(DispModePropertiesTable[m].mode, m == 77 ? 76 : m);
  EXPECT_EQ(DispModePropertiesTable[15].width, 360);
  EXPECT_EQ(DispModePropertiesTable[25].bits, 15);
  EXPECT_EQ(DispModePropertiesTable[77].width, 1600);
  EXPECT_EQ(DispModePropertiesTable[78].mode, -1);
}

TEST(DispDevice, SentinelsFromInitToClose) {
  cMemoryDisplayDevice dev;
  grs_drvcap cap{};
  EXPECT_EQ(dev.GetMode(), kDispNoMode);
  dev.Init(&cap, 0);
  EXPECT_EQ((uintptr_t)cap.vbase, kDispNoModeAddr);
  EXPECT_EQ((uintptr_t)cap.vbase2, kDispNoModeAddr);
  dev.SetMode(20, 0);
  EXPECT_EQ((uintptr_t)cap.vbase, kDispPage0Addr);
  EXPECT_EQ(cap.vbase2, nullptr);  // one page: page 1 stays 0
  EXPECT_EQ(cap.w, 640);
  EXPECT_EQ(cap.h, 480);
  dev.Lock();
  dev.Lock();
  // Close is called with both locks held: it has to drop the whole count, not one level, before it
  // lets go of the descriptor.
  EXPECT_EQ(dev.Close(), DISP_OK);
  EXPECT_EQ(dev.LockCount(), 0);
  EXPECT_EQ((uintptr_t)cap.vbase, kDispNoModeAddr);
  EXPECT_EQ(dev.Cap(), nullptr);
}

TEST_F(DeviceTest, SameModeDoesNotSwitch) {
  // The fixture has already set a mode, so the count is compared with its value here, not with 0.
  int calls = dev.set_mode_calls;
  EXPECT_EQ(dev.SetMode(20, 0), DISP_OK);
  EXPECT_EQ(dev.set_mode_calls, calls);
  EXPECT_EQ(dev.SetMode(46, 0), DISP_E_FAIL);  // this device has only 8-bit modes
  // The failed mode is not taken for the current one.
  EXPECT_EQ(dev.SetMode(46, 0), DISP_E_FAIL);
  EXPECT_EQ(dev.GetMode(), 20);  // refused before the old frame went
  EXPECT_EQ(dev.SetMode(78, 0), DISP_E_FAIL);
  EXPECT_EQ(dev.SetMode(-1, 0), DISP_E_FAIL);
}

TEST_F(DeviceTest, LockNesting) {
  EXPECT_EQ(dev.Lock(), 1);
  EXPECT_EQ(dev.Lock(), 2);
  EXPECT_EQ(dev.Lock(), 3);
  EXPECT_EQ(cap.vbase, dev.Frame());
  EXPECT_EQ(dev.Unlock(), 2);
  EXPECT_EQ(dev.Unlock(), 1);
  EXPECT_EQ(dev.Unlock(), 0);
  // Only the step from 0 to 1 and the step back to 0 reach the device; the levels between just
  // count.
  EXPECT_EQ(dev.lock_calls, 1);
  EXPECT_EQ(dev.unlock_calls, 1);
}

TEST_F(DeviceTest, BreakAndRestoreLock) {
  dev.Lock();
  dev.Lock();
  dev.Lock();
  EXPECT_EQ(dev.BreakLock(), 3);
  EXPECT_EQ(dev.LockCount(), 0);
  EXPECT_EQ((uintptr_t)cap.vbase, kDispPage0Addr);
  dev.RestoreLock(3);
  EXPECT_EQ(dev.LockCount(), 3);
  // One device lock came from the first Lock and one from RestoreLock, which locks once whatever
  // depth it brings back.
  EXPECT_EQ(dev.lock_calls, 2);
  EXPECT_EQ(cap.vbase, dev.Frame());
  dev.RestoreLock(0);  // nothing to restore
  EXPECT_EQ(dev.lock_calls, 2);
}

TEST_F(DeviceTest, MonitoredPointerFollowsTheFrame) {
  dev.Lock();
  uint8_t* bits = cap.vbase + 100;
  // An address outside the frame: moving it along with the frame would ruin it, so registration
  // answers 0.
  uint8_t* outside = reinterpret_cast<uint8_t*>(&cap);
  EXPECT_EQ(dev.SetMonitor(&bits, kGrDispPtrMonitorRegister), 1);
  EXPECT_EQ(dev.SetMonitor(&outside, kGrDispPtrMonitorRegister), 0);
  EXPECT_EQ(dev.PageMonitor(0).Count(), 1);
  EXPECT_EQ(dev.PageMonitor(1).Count(), 0);
  dev.Unlock();
  EXPECT_EQ((uintptr_t)bits, kDispPage0Addr + 100);
  dev.Lock();
  EXPECT_EQ(bits, dev.Frame() + 100);
  EXPECT_EQ(dev.SetMonitor(&bits, kGrDispPtrMonitorUnregister), 1);
  EXPECT_EQ(dev.PageMonitor(0).Count(), 0);
  dev.Unlock();
  EXPECT_EQ(bits, dev.Frame() + 100);  // no longer moved
}

TEST(DispDevice, MonitorsDisabled) {
  ScratchDir dir;
  ScratchDir::write("gshell.ini", "[GenShell]\nDisablePointerMonitors=1\n");
  cMemoryDisplayDevice dev;
  grs_drvcap cap{};
  dev.Init(&cap, 0);
  dev.SetMode(20, 0);
  EXPECT_FALSE(dev.MonitorsEnabled());
  dev.Lock();
  uint8_t* outside = nullptr;
  // With monitors off the answer is 1 even for a null pointer outside the frame, so 1 does not
  // prove that a pointer is followed.
  EXPECT_EQ(dev.SetMonitor(&outside, kGrDispPtrMonitorRegister), 1);
  dev.Unlock();
  EXPECT_EQ(cap.vbase, dev.Frame());  // the last lock's address stays
  dev.Close();
  EXPECT_EQ(cap.vbase, dev.Frame());
}

TEST(PtrMonitor, UnregisterMovesLastIntoPlace) {
  cPtrMonitor mon(1000);
  uint8_t* p[12];
  for (int i = 0; i < 12; i++) {  // past one growth step
    p[i] = (uint8_t*)(uintptr_t)(1000 + i);
    mon.RegisterPtr(&p[i]);
  }
  mon.RegisterPtr(&p[3]);  // twice: the later entry goes first
  // The thirteenth entry goes, so slot 3 keeps the first registration. Removing p[0] then moves
  // the last entry, &p[11], into slot 0. The new base shifts what is left by 4000: p[5] goes from
  // 1005 to 5005.
  mon.UnregisterPtr(&p[3]);
  ASSERT_EQ(mon.Count(), 12);
  EXPECT_EQ(mon.Item(3), &p[3]);
  mon.UnregisterPtr(&p[0]);
  EXPECT_EQ(mon.Item(0), &p[11]);
  mon.ResetBlockAddress(5000);
  EXPECT_EQ((uintptr_t)p[5], 5005u);
  EXPECT_EQ((uintptr_t)p[0], 1000u);  // unregistered
  mon.UnregisterAllPtrs();
  EXPECT_EQ(mon.Count(), 0);
}

TEST_F(DeviceTest, PaletteRoundTrip) {
  const uint8_t rgb[6] = {1, 2, 3, 250, 251, 252};
  dev.SetPalette(10, 2, rgb);
  uint8_t out[6] = {};
  EXPECT_EQ(dev.GetPalette(10, 2, out), 1);
  EXPECT_EQ(memcmp(out, rgb, 6), 0);
  EXPECT_EQ(cWinDispDevice::StoredPalette()->entries[11].flags, 1);
  // A null buffer is accepted and still answers 1.
  EXPECT_EQ(dev.GetPalette(0, 2, nullptr), 1);
  dev.SetPalette(10, 2, nullptr);  // stores nothing
  dev.GetPalette(10, 2, out);
  EXPECT_EQ(memcmp(out, rgb, 6), 0);
}

}  // namespace
