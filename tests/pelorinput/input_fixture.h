// The game input's tests: the input started once for the whole binary (it
// starts once in a run), the configuration up, and every control value,
// the joystick and the hotkey context put back around each test; a window
// for the tests that wait for keys or read the shell clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "config.h"
#include "defehand.h"
#include "joystick.h"
#include "kb.h"
#include "pelorglob.h"
#include "pelorinput.h"
#include "pl_joystick.h"
#include "pl_script.h"
#include "pl_window.h"
#include "wsdisp.h"
#include "wsshell.h"

// What the first input_startup of the run answered.
extern int first_startup;

inline Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
inline Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
inline double dbl(Fixpoint v) { return v.to_double(); }
inline int64_t at_seconds(double s) { return static_cast<int64_t>(s * 65536); }

// The platform position that the joystick layer reads as raw value r.
inline uint32_t joy_pos(int r) { return static_cast<uint32_t>(r + 128) * 128; }

class InputTest : public ::testing::Test {
 public:
  static void clean() {
    plat_joy_script(nullptr);
    joy_reset();
    input_reset_globals();
    sim_C_time = 0;
    HotkeyContext = 4 | 16;
    KbQueueFlush();
    CfgDeleteKey("joystick");
    CfgDeleteKey("joyrange");
    CfgDeleteKey("joycenter");
    CfgDeleteKey("joythrusthat");
  }
  // Two frames: the joystick layer shows a change once two readings agree.
  static void settle() {
    input_all();
    input_all();
  }
  // A cooked key, down or up, as the keyboard handler gives it.
  static bool key(uint16_t code, bool down = true, uint32_t context = 4 | 16) {
    return keymove_func(static_cast<uint16_t>(down ? code | KB_FLAG_DOWN : code), context, nullptr);
  }

 protected:
  // A stick at rest: centres 127 give default ranges 30..228 for the stick
  // and pedals; the throttle's range is 500..900.
  PlatJoyScript stick{true, PLAT_JOYCAPS_HASZ | PLAT_JOYCAPS_HASR, joy_pos(127), joy_pos(127), joy_pos(700),
                      joy_pos(127), 0, PLAT_JOY_POVCENTERED};

  void SetUp() override { clean(); }
  void TearDown() override { clean(); }
  // The scripted stick as a joystick of the type; answers the axes.
  int attach(int type = 0) {
    plat_joy_script(&stick);
    input_pots_reset(type);
    return inp_pots;
  }
  void move() { plat_joy_script(&stick); }
};

// Cooked codes of the flight keys.
inline constexpr uint16_t K_UP = 0x848, K_DOWN = 0x850, K_LEFT = 0x84B, K_RIGHT = 0x84D;
inline constexpr uint16_t K_HOME = 0x847, K_PGUP = 0x849, K_INS = 0x852, K_DEL = 0x853;
inline constexpr uint16_t K_PAD_ENTER = 0x200D, K_PAD_STAR = 0x202A, K_PAD_SLASH = 0x202F;

// A window whose keys go to the keyboard ring, as the game's handler does.
class WindowTest : public InputTest {
 protected:
  int instance = 0;
  cWinShell* shell = nullptr;
  grs_drvcap cap{};
  void SetUp() override {
    InputTest::SetUp();
    plat_script_clear();
    gShellQuitSeen = 0;
    shell = new cWinShell(0, &instance);
    gpGameShell = shell;
    ASSERT_EQ(shell->Init(GetDefaultEventHandler(), "pelor95", "Velivar for Windows 95"), 1);
    ASSERT_EQ(shell->GetDisplayDevice()->Init(&cap, kDispInitFullScreen), DISP_OK);
    _grs_sys_info info;
    shell->GetDisplayDevice()->GetInfo(&info);
    ASSERT_EQ(shell->GetDisplayDevice()->SetMode(20, 1), DISP_OK);
    shell->PumpMessages();
    KbQueueFlush();
  }
  void TearDown() override {
    gpGameShell = nullptr;
    delete shell;
    plat_script_clear();
    while (plat_peek_message(nullptr, 0, 0, true)) {
    }
    gShellQuitSeen = 0;
    InputTest::TearDown();
  }
};
