/*
 * Checks that start-up records no fault, and that the state printer writes nothing in that case
 * and a fixed register dump once a fault is set.
 */
#include <gtest/gtest.h>

#include <string>

#include "fault.h"

TEST(Fault, StartupInstallsNothing) {
  EXPECT_EQ(ex_startup(0x7141), 1);
  EXPECT_EQ(ex_push_div_call(nullptr, nullptr), 1);
  EXPECT_EQ(ex_fault_state.fault, -1);
  testing::internal::CaptureStdout();
  ex_print_state();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Fault, PrintState) {
  // The state is global, so it is put back at the end for tests that expect no fault.
  ExFaultState saved = ex_fault_state;
  ex_fault_state = {13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xDEADBEEF, 12, 0x246, 14, 0x1B, 0x23, 0x23, 0x3B, 0, 0x23};
  testing::internal::CaptureStdout();
  ex_print_state();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nGeneral protection fault\n"
            "EAX: 00000001 EBX: 00000002 ECX: 00000003 EDX: 00000004 TXT: 00000005\n"
            "ESI: 00000006 EDI: 00000007 EBP: 00000008 ESP: 00000009 DTA: 0000000a\n"
            "EIP: deadbeef ERR: 0000000c EFL: 00000246 EXC: 0000000e EMN: 00000000\n"
            "CS: 001b DS: 0023 ES: 0023 FS: 003b GS: 0000 SS: 0023\n");
  // Fault 3 is printed by number, where 13 above had a name.
  ex_fault_state.fault = 3;
  testing::internal::CaptureStdout();
  ex_print_state();
  EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 14), "\nException 03\n");
  ex_fault_state = saved;
}
