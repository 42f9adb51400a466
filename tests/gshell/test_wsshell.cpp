/*
 * Drives the window shell with posted, sent and scripted messages and checks what reaches the
 * game: command words, input events, pump answers and lock counts. The shell fixture builds a
 * shell around a recording handler, usually starts a 640 x 480 mode and pumps once, so that the
 * messages of the first showing are out of the way. Tests then use either the queue and
 * PumpMessages or call the window procedure directly. The entry fixture hooks the message box and
 * the reminder and picks the shell kind through profile files. Clock, queue, script and quit flag
 * outlive a test, so the shell fixture resets them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defehand.h"
#include "dynfunc.h"
#include "kb.h"
#include "mouse.h"
#include "pl_clock.h"
#include "pl_msgbox.h"
#include "pl_script.h"
#include "scratch_dir.h"
#include "wsddraw.h"
#include "wsshared.h"
#include "wsshell.h"
#include "wswing.h"

// The shell calls the game; these tests are the game.
namespace {
std::vector<std::string> gArgs;
int gGameCalls = 0;
}  // namespace

// Keeps copies of the words for checks made after the shell has returned. The answer 7 must come
// back unchanged from ShellRunGame.
int GameMain(int argc, char** argv) {
  gGameCalls++;
  gArgs.assign(argv, argv + argc);
  return 7;
}

namespace {

// Stores copies, since the handler is given only pointers to the events, and answers 1 for each
// key.
struct Recorder : cEventHandler {
  std::vector<kbs_event> keys;
  std::vector<_qzMouseEvent> mice;
  std::vector<unsigned> commands;
  int OnKey(const kbs_event* ev) override {
    keys.push_back(*ev);
    return 1;
  }
  void OnMouse(const _qzMouseEvent* ev) override { mice.push_back(*ev); }
  void OnCommand(unsigned c) override { commands.push_back(c); }
};

// Only its address is used, as an instance handle; the value plays no part.
int gInstance;

TEST(CommandTail, Splitting) {
  std::string forty;
  for (int i = 0; i < 40; i++) forty += "w" + std::to_string(i) + " ";
  struct Case {
    std::string tail;
    int argc;
    const char* last;
  } cases[] = {
      {"", 1, ""},
      {"   ", 1, ""},
      {"fly", 2, "fly"},
      {"  where=3    plane=2  ", 3, "plane=2"},
      {"+fly\tx", 2, "+fly\tx"},  // only blanks separate
      {forty, 31, "w29"},
  };
  for (const Case& c : cases) {
    char buf[1024];
    // One slot beyond the limit holds the null after the last word. Of the forty words, w0 to w29
    // are kept: with the empty program name in front that makes 31.
    char* argv[SHELL_MAX_ARGS + 1];
    int argc = ShellSplitCommandTail(c.tail.c_str(), buf, sizeof buf, argv);
    EXPECT_EQ(argc, c.argc) << "'" << c.tail << "'";
    EXPECT_STREQ(argv[0], "");
    EXPECT_STREQ(argv[argc - 1], c.last);
    EXPECT_EQ(argv[argc], nullptr);
  }
}

TEST(CommandTail, RunGamePassesTheWords) {
  gGameCalls = 0;
  EXPECT_EQ(MakeCodeWritable(), 1);
  EXPECT_EQ(ShellRunGame(nullptr, " demo  where=4 "), 7);
  EXPECT_EQ(gGameCalls, 1);
  EXPECT_EQ(gArgs, (std::vector<std::string>{"", "demo", "where=4"}));
}

// A shell with its window, a handler and, on request, a running mode.
struct ShellTest : ::testing::Test {
  ScratchDir dir;
  Recorder rec;
  cWinShell* shell = nullptr;
  grs_drvcap cap{};

  void SetUp() override {
    plat_script_clear();
    // The clock is set before a shell exists because a new shell counts its time from its
    // creation.
    plat_clock_set(1000);
    gShellQuitSeen = 0;
  }
  void TearDown() override {
    // The shell goes before the queue is drained, so messages posted while it closes cannot reach
    // the next test. Deleting null does nothing.
    delete shell;
    plat_script_clear();
    while (plat_peek_message(nullptr, 0, 0, true)) {
    }
  }
  void Make(int kind, bool with_mode = true, cEventHandler* handler = nullptr) {
    shell = new cWinShell(kind, &gInstance);
    ASSERT_EQ(shell->Init(handler ? handler : &rec, "pelor95", "Velivar for Windows 95"), 1);
    if (with_mode) {
      ASSERT_EQ(shell->GetDisplayDevice()->Init(&cap, kDispInitFullScreen), DISP_OK);
      _grs_sys_info info;
      // The order is Init, GetInfo, SetMode, here and in the tests that start a mode themselves.
      shell->GetDisplayDevice()->GetInfo(&info);
      ASSERT_EQ(shell->GetDisplayDevice()->SetMode(20, 1), DISP_OK);
    }
    // Showing the window queues messages of its own. They are pumped and the recorder is emptied,
    // so that a test counts only its own events.
    shell->PumpMessages();
    rec = Recorder();
  }
  // Calls the window procedure at once, past the queue, so nothing that the pump does before
  // dispatching takes place.
  intptr_t Send(uint32_t msg, uintptr_t wp, intptr_t lp) { return ShellWndProc(shell, msg, wp, lp); }
};

TEST_F(ShellTest, InitMakesAHiddenWindow) {
  shell = new cWinShell(0, &gInstance);
  ASSERT_EQ(shell->Init(&rec, "pelor95", "Velivar for Windows 95"), 1);
  EXPECT_NE(shell->GetWindow(), 0u);
  EXPECT_FALSE(plat_window_visible(shell->GetWindow()));
  EXPECT_STREQ(plat_window_title(shell->GetWindow()), "Velivar for Windows 95");
  EXPECT_STREQ(shell->GetClassName(), "pelor95");
  ShellOSInfo info;
  shell->GetOSInfo(&info);
  EXPECT_EQ(info.hWnd, shell->GetWindow());
  EXPECT_EQ(info.hInstance, &gInstance);
  EXPECT_EQ(info.hInstance2, &gInstance);
  // The device shows it when a mode starts.
  shell->GetDisplayDevice()->Init(&cap, kDispInitFullScreen);
  _grs_sys_info modes;
  shell->GetDisplayDevice()->GetInfo(&modes);
  shell->GetDisplayDevice()->SetMode(20, 0);
  EXPECT_TRUE(plat_window_visible(shell->GetWindow()));
}

TEST_F(ShellTest, ClockFactor) {
  Make(0, false);
  struct Case {
    uint32_t start;
    int rate;
    uint32_t ms;
    uint32_t ticks;
  } cases[] = {
      {1000, 280, 1000, 280}, {1000, 285, 1000, 280}, {1000, 9, 5000, 0},
      {0xFFFFFE00u, 280, 1000, 280},  // across the 32-bit wrap of the counter
      {0, 1000, 12345, 12345},
  };
  for (const Case& c : cases) {
    plat_clock_set(c.start);
    // Setting the rate restarts the count at the present clock, so it must come after
    // plat_clock_set and before the advance. The rate counts in whole tens: 285 acts as 280, and 9
    // as 0, which gives no ticks at all. Starting at 0xFFFFFE00 the counter wraps after 512 ms,
    // yet the unsigned difference is still 1000 ms, or 280 ticks.
    shell->SetTimerRate(c.rate);
    plat_clock_advance(c.ms);
    EXPECT_EQ(shell->GetTime(), c.ticks) << c.rate << " after " << c.ms;
  }
  delete shell;
  plat_clock_set(500);
  shell = new cWinShell(0, &gInstance);
  plat_clock_advance(40);
  EXPECT_EQ(shell->GetTime(), 40u);  // milliseconds before any rate
}

TEST_F(ShellTest, MouseMessagesBecomeEvents) {
  Make(0);  // full screen: the headless client area is the 640 x 480 mode
  plat_clock_set(2000);
  shell->SetTimerRate(280);
  plat_clock_advance(1000);
  // The type has one bit for each kind of message. The buttons field names only the button that
  // this message presses (1 left, 2 right, 4 middle) and is 0 for moves and releases. Double
  // clicks are delivered too, but with type 0.
  struct Case {
    uint32_t msg;
    int x, y;
    uint8_t type, buttons;
  } cases[] = {
      {WM_MOUSEMOVE, 10, 20, 0x01, 0},   {WM_LBUTTONDOWN, 1, 2, 0x02, 1}, {WM_LBUTTONUP, 3, 4, 0x04, 0},
      {WM_RBUTTONDOWN, 5, 6, 0x08, 2},   {WM_RBUTTONUP, 7, 8, 0x10, 0},   {WM_MBUTTONDOWN, 9, 9, 0x20, 4},
      {WM_MBUTTONUP, 9, 9, 0x40, 0},     {WM_LBUTTONDBLCLK, 0, 0, 0, 0},  {WM_RBUTTONDBLCLK, 0, 0, 0, 0},
      {WM_MBUTTONDBLCLK, 0, 0, 0, 0},    {WM_MOUSEMOVE, 639, 479, 0x01, 0},
  };
  for (const Case& c : cases) {
    // A button held during the move does not show in the event.
    plat_post_message(shell->GetWindow(), c.msg, 0x1 | 0x2, plat_make_lparam(c.x, c.y));
  }
  shell->PumpMessages();
  ASSERT_EQ(rec.mice.size(), sizeof cases / sizeof *cases);
  for (size_t i = 0; i < rec.mice.size(); i++) {
    const _qzMouseEvent& e = rec.mice[i];
    EXPECT_EQ(e.type, cases[i].type) << i;
    EXPECT_EQ(e.buttons, cases[i].buttons) << i;
    EXPECT_EQ(e.x, cases[i].x) << i;
    EXPECT_EQ(e.y, cases[i].y) << i;
    // 1000 ms passed since the rate was set to 280, so the time stamp is in shell ticks, not in
    // milliseconds.
    EXPECT_EQ(e.timestamp, 280u) << i;
    for (uint8_t b : e.pad) EXPECT_EQ(b, 0);
  }
}

TEST_F(ShellTest, MousePositionsScaleToTheMode) {
  // The placement is kept by the class rather than by one window, so an earlier test could
  // otherwise change the client size asserted below.
  cWinGDisplayDevice::ResetPlacementForTest();
  Make(1);  // windowed: 480 lines give a client area of 693 x 530
  int cw, ch;
  plat_get_client_size(shell->GetWindow(), &cw, &ch);
  ASSERT_EQ(cw, 693);
  ASSERT_EQ(ch, 530);
  // The far corner maps to 640, 480, one past the last pixel: the scaling does not clamp, and a
  // handler has to allow for that.
  Send(WM_MOUSEMOVE, 0, plat_make_lparam(693, 530));
  Send(WM_MOUSEMOVE, 0, plat_make_lparam(100, 265));
  ASSERT_EQ(rec.mice.size(), 2u);
  EXPECT_EQ(rec.mice[0].x, 640);
  EXPECT_EQ(rec.mice[0].y, 480);
  EXPECT_EQ(rec.mice[1].x, 100 * 640 / 693);
  EXPECT_EQ(rec.mice[1].y, 240);

  // The pointer both ways, through the platform's own position.
  EXPECT_EQ(shell->SetMousePos(320, 240), 1);
  int32_t x, y, b;
  EXPECT_EQ(shell->GetMouseState(&x, &y, &b), 1);
  // Whole-number division loses a column on the way: 320 becomes 346 in the client area and comes
  // back as 319. The row is exact, 240 to 265 and back.
  EXPECT_EQ(x, 320 * 693 / 640 * 640 / 693);
  EXPECT_EQ(y, 240);
  EXPECT_EQ(b, 0);
}

TEST_F(ShellTest, KeysOnlyWhileActive) {
  Make(0);
  struct Case {
    uint32_t msg;
    uintptr_t vk;
    uint8_t scan;
    bool up;
    bool delivered;
  } cases[] = {
      {WM_KEYDOWN, 'A', 0x1E, false, true},  {WM_KEYUP, 'A', 0x1E, true, true},
      {WM_SYSKEYDOWN, 'Q', 0x10, false, true}, {WM_SYSKEYUP, 'Q', 0x10, true, true},
      {WM_KEYDOWN, VK_NUMLOCK, 0x45, false, false}, {WM_KEYUP, VK_NUMLOCK, 0x45, true, false},
      {WM_KEYDOWN, VK_SCROLL, 0x46, false, false}, {WM_KEYUP, VK_SCROLL, 0x46, true, false},
      {WM_CHAR, 'a', 0x1E, false, false},
  };
  for (const Case& c : cases) {
    rec.keys.clear();
    // The event's code is the scan code from the key data, not the virtual key. System keys count
    // as ordinary keys, while Num Lock, Scroll Lock and WM_CHAR are held back.
    Send(c.msg, c.vk, plat_key_data(c.scan, c.up, false, false));
    ASSERT_EQ(rec.keys.size(), c.delivered ? 1u : 0u) << std::hex << c.vk;
    if (c.delivered) {
      EXPECT_EQ(rec.keys[0].code, c.scan);
      EXPECT_EQ(rec.keys[0].down, c.up ? 0 : 1);
    }
  }
  rec.keys.clear();
  // A zero wparam means that the application loses activation; from then on keys, mouse and
  // commands are all dropped.
  Send(WM_ACTIVATEAPP, 0, 0);
  EXPECT_FALSE(shell->IsActive());
  Send(WM_KEYDOWN, 'A', plat_key_data(0x1E, false, false, false));
  Send(WM_MOUSEMOVE, 0, 0);
  Send(WM_COMMAND, 77, 0);
  EXPECT_TRUE(rec.keys.empty());
  EXPECT_TRUE(rec.mice.empty());
  EXPECT_TRUE(rec.commands.empty());
}

TEST_F(ShellTest, ReactivationReleasesTheModifiers) {
  Make(0);
  Send(WM_ACTIVATEAPP, 0, 0);
  plat_post_message(shell->GetWindow(), WM_KEYDOWN, 'A', plat_key_data(0x1E, false, false, false));
  plat_post_message(shell->GetWindow(), WM_KEYDOWN, 'B', plat_key_data(0x30, false, false, false));
  Send(WM_ACTIVATEAPP, 1, 0);
  EXPECT_TRUE(shell->IsActive());
  std::vector<PlatMsg> q;
  PlatMsg m;
  while (plat_peek_message(&m, 0, 0, true)) q.push_back(m);
  ASSERT_EQ(q.size(), 4u);  // one pending key dropped, three key-ups added
  EXPECT_EQ(q[0].wparam, (uintptr_t)'B');
  EXPECT_EQ(q[1].message, WM_SYSKEYUP);
  // Bit 31 marks a release and bits 16 to 23 give the scan code: 0x38 is Alt, 0x1D Ctrl and 0x2A
  // left Shift. Without these releases a modifier let go in another program would still count as
  // held.
  EXPECT_EQ((uint32_t)q[1].lparam, 0x80380001u);
  EXPECT_EQ(q[2].message, WM_KEYUP);
  EXPECT_EQ((uint32_t)q[2].lparam, 0x801D0001u);
  EXPECT_EQ((uint32_t)q[3].lparam, 0x802A0001u);
  // The loop above took the messages off the queue, so they are handed to the window procedure
  // here.
  for (const PlatMsg& p : q) ShellWndProc(shell, p.message, p.wparam, p.lparam);
  ASSERT_EQ(rec.keys.size(), 4u);
  EXPECT_EQ(rec.keys[1].code, 0x38);
  EXPECT_EQ(rec.keys[1].down, 0);
}

TEST_F(ShellTest, PrintScreenAndPause) {
  Make(0);
  // Print Screen has no scan code of its own without the extended bit.
  plat_script_clear();
  ASSERT_TRUE(plat_script_load_text("0 key 0x37 down 0x2C\n0 key 0x37 up 0x2C\n"));
  // Looking without taking lets the scripted key into the queue, so the clipboard can be checked
  // before the pump handles the key and empties it.
  ASSERT_TRUE(plat_peek_message(nullptr, 0, 0, false));
  EXPECT_TRUE(plat_clipboard_has_data());  // the system's copy of the screen
  shell->PumpMessages();
  plat_script_clear();
  EXPECT_TRUE(rec.keys.empty());  // consumed
  // Press and release together give one command, not two.
  EXPECT_EQ(rec.commands, std::vector<unsigned>{SHELL_CMD_PRINT_SCREEN});
  EXPECT_FALSE(plat_clipboard_has_data());

  PlatMsg pause{shell->GetWindow(), WM_KEYDOWN, VK_PAUSE, plat_key_data(0x45, false, false, false), 0};
  EXPECT_EQ(ShellPreTranslate(shell, &pause), 1);
  EXPECT_EQ(plat_get_focus(), 0u);  // minimised
  pause.message = WM_KEYUP;
  // The release is taken as well, so the handler does not see half of a key stroke.
  EXPECT_EQ(ShellPreTranslate(shell, &pause), 1);
  PlatMsg other{shell->GetWindow(), WM_KEYDOWN, 'A', 0, 0};
  // 0 leaves the message to normal dispatch; 1 means that it has been dealt with.
  EXPECT_EQ(ShellPreTranslate(shell, &other), 0);
}

TEST_F(ShellTest, InactivePumpWaitsForActivation) {
  Make(0);
  Send(WM_ACTIVATEAPP, 0, 0);
  // The pump sleeps until the scripted activation; the activation drops
  // the key pending behind it and releases the modifiers.
  plat_script_load_text("0 activate 1\n0 key 0x1E down\n");
  EXPECT_EQ(shell->PumpMessages(), 1);
  EXPECT_TRUE(shell->IsActive());
  // The three are the releases of Alt, Ctrl and left Shift; the scripted 0x1E is the key that was
  // dropped.
  ASSERT_EQ(rec.keys.size(), 3u);
  EXPECT_EQ(rec.keys[0].code, 0x38);
  EXPECT_EQ(rec.keys[1].code, 0x1D);
  EXPECT_EQ(rec.keys[2].code, 0x2A);
  EXPECT_EQ(rec.keys[2].down, 0);
}

TEST_F(ShellTest, CommandCloseEndsTheProcess) {
  Make(0);
  // The block runs in a child process, so its exit leaves this test's shell alone. A pump that
  // returned would show as exit code 5 instead of 1.
  EXPECT_EXIT(
      {
        plat_post_message(shell->GetWindow(), WM_COMMAND, SHELL_CMD_CLOSE, 0);
        shell->PumpMessages();
        exit(5);  // not reached
      },
      ::testing::ExitedWithCode(1), "");
}

// The game's setting: the close reaches the game as a pump answer of 0,
// on every later pump too, and the process goes on; the frame calls keep
// their lock count.
TEST_F(ShellTest, CloseAnswersZeroWhenTheGameTakesQuitting) {
  Make(0);
  shell->SetQuitAnswersZero(true);
  EXPECT_EQ(shell->PumpMessages(), 1);
  shell->BeginFrame();
  // Counted inside the frame: the pump must put the locks back even when it answers 0, since the
  // EndFrame below still has to release them.
  const int locks = shell->GetDisplayDevice()->LockCount();
  plat_post_message(shell->GetWindow(), WM_COMMAND, SHELL_CMD_CLOSE, 0);
  EXPECT_EQ(shell->PumpMessages(), 0);
  EXPECT_EQ(gShellQuitSeen, 1);
  EXPECT_EQ(shell->GetDisplayDevice()->LockCount(), locks);
  shell->EndFrame();
  EXPECT_EQ(shell->PumpMessages(), 0);
}

TEST_F(ShellTest, QuitTakesTheQuitMessageQuietly) {
  Make(0);
  // Kept beforehand, because the window no longer exists once Quit returns.
  PlatWnd wnd = shell->GetWindow();
  shell->Quit();
  EXPECT_EQ(shell->GetHandler(), nullptr);
  EXPECT_EQ(gShellQuitSeen, 1);
  EXPECT_FALSE(plat_window_exists(wnd));
}

TEST_F(ShellTest, PumpBreaksTheLockAroundMessages) {
  // Notes the lock count at the moment a key arrives. It stays at -1 if no key comes, and dev is
  // null until Make has finished, so keys from the setup are not counted.
  struct LockSpy : cEventHandler {
    cWinDispDevice* dev = nullptr;
    int seen = -1;
    int OnKey(const kbs_event*) override {
      if (dev) seen = dev->LockCount();
      return 0;
    }
    void OnMouse(const _qzMouseEvent*) override {}
    void OnCommand(unsigned) override {}
  } spy;
  Make(0, true, &spy);
  spy.dev = shell->GetDisplayDevice();
  shell->GetDisplayDevice()->Lock();
  shell->GetDisplayDevice()->Lock();
  plat_post_message(shell->GetWindow(), WM_KEYDOWN, 'A', plat_key_data(0x1E, false, false, false));
  shell->PumpMessages();
  // The handler runs with the device unlocked and must not draw through an address from before the
  // pump. Afterwards the full depth of 2 is back.
  EXPECT_EQ(spy.seen, 0);
  EXPECT_EQ(shell->GetDisplayDevice()->LockCount(), 2);
  // The fixture deletes the shell next, so the two locks are given up first.
  shell->GetDisplayDevice()->BreakLock();
}

TEST_F(ShellTest, PointerNeedsDeviceAndFocus) {
  Make(0, false);  // a device, no mode yet
  int32_t x = -1, y = -1, b = -1;
  EXPECT_EQ(shell->GetMouseState(&x, &y, &b), 0);  // hidden window: no focus
  EXPECT_EQ(shell->SetMousePos(5, 5), 0);
  _grs_sys_info modes;
  shell->GetDisplayDevice()->Init(&cap, kDispInitFullScreen);
  shell->GetDisplayDevice()->GetInfo(&modes);
  shell->GetDisplayDevice()->SetMode(20, 0);
  // Takes in the activation that came with showing the window.
  shell->PumpMessages();
  EXPECT_EQ(shell->SetMousePos(5, 6), 1);
  EXPECT_EQ(shell->GetMouseState(&x, &y, &b), 1);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  plat_show_window(shell->GetWindow(), PLAT_SW_MINIMIZE);
  // Device and mode are still there; losing the focus is enough for both calls to answer 0.
  EXPECT_EQ(shell->GetMouseState(&x, &y, &b), 0);
  EXPECT_EQ(shell->SetMousePos(1, 1), 0);
}

TEST_F(ShellTest, PeekKeepsTheLockDepth) {
  Make(0);
  cWinDispDevice* d = shell->GetDisplayDevice();
  d->Lock();
  d->Lock();
  plat_post_message(shell->GetWindow(), WM_KEYDOWN, 'A', plat_key_data(0x1E, false, false, false));
  shell->PeekMessages();
  // Looking at the queue gives the same depth back as a full pump does.
  EXPECT_EQ(d->LockCount(), 2);
  EXPECT_TRUE(rec.keys.empty());  // looked at, not taken
  EXPECT_EQ(plat_queue_length(), 1);
  d->BreakLock();
}

TEST_F(ShellTest, TaskSwitchKeepsThePicture) {
  Make(0);
  cWinDispDevice* d = shell->GetDisplayDevice();
  d->Lock();
  cap.vbase[1234] = 77;
  d->Unlock();
  Send(WM_ACTIVATEAPP, 0, 0);
  // The deactivation is given by hand to the pre-translation as well as to the window procedure,
  // since no pump runs here to do it.
  PlatMsg deact{shell->GetWindow(), WM_ACTIVATEAPP, 0, 0, 0};
  ShellPreTranslate(shell, &deact);
  d->Lock();
  cap.vbase[1234] = 1;  // someone else's drawing while away
  d->Unlock();
  Send(WM_ACTIVATEAPP, 1, 0);
  d->Lock();
  // Activation puts back the picture kept at deactivation, so the 77 replaces the 1 written in
  // between.
  EXPECT_EQ(cap.vbase[1234], 77);
  d->Unlock();
}

TEST(ShellDeath, TrapReportEndsTheProcess) {
  // The hook is set inside the child process and ends with it. Answering No to the trap's box
  // leads to exit code 1.
  EXPECT_EXIT(
      {
        plat_set_message_box_hook([](const char*, const char*, unsigned) -> int { return PLAT_IDNO; });
        ShellAssertTrap("broken", "x.cpp", 9);
      },
      ::testing::ExitedWithCode(1), "");
}

// A scripted run through the input library's handler: keys come out of the
// ring cooked, mouse events out of the mouse queue.
TEST_F(ShellTest, ScriptedInputReachesTheInputQueues) {
  shell = new cWinShell(0, &gInstance);
  ASSERT_EQ(shell->Init(GetDefaultEventHandler(), "pelor95", "Velivar for Windows 95"), 1);
  shell->GetDisplayDevice()->Init(&cap, kDispInitFullScreen);
  _grs_sys_info info;
  shell->GetDisplayDevice()->GetInfo(&info);
  ASSERT_EQ(shell->GetDisplayDevice()->SetMode(20, 1), DISP_OK);
  shell->PumpMessages();  // the first showing's activation
  // Whatever the start left in either queue is thrown away, because the key list below is compared
  // in full.
  KbQueueFlush();
  MouseInit(640, 480);
  MouseFlushEvents();
  while (kb_mod_state & (KBM_LSHIFT | KBM_RSHIFT | KBM_CTRL | KBM_ALT)) kb_mod_state = 0;
  plat_script_load_text(
      "1 key 0x2A down\n"
      "1 press 0x1E\n"
      "1 key 0x2A up\n"
      "2 move 300 200\n"
      "2 button right down\n"
      "3 press 0x3B\n");
  int frames_before = plat_frames_presented();
  // Four rounds take the script past its last step, 3. Nothing else in the loop reads input, so
  // the frame calls themselves must run the pump.
  for (int i = 0; i < 4; i++) {
    shell->BeginFrame();
    shell->EndFrame();
  }
  EXPECT_EQ(plat_frames_presented() - frames_before, 4);
  std::vector<uint16_t> cooked;
  while (KbQueuePeek().code != KBC_NONE) {
    uint16_t c = 0;
    kb_get_cooked(&c);
    cooked.push_back(c);
  }
  // Shift down and up cook to their scan-code form without the down bit.
  std::vector<uint16_t> expect = {0x1E2A & 0x28FF, 0x0141, 0x0041, 0x1E2A & 0x28FF, 0x093B, 0x083B};
  // The mask turns 0x1E2A into 0x082A for Shift. The letter comes as 0x0141 and 0x0041, a capital
  // A because Shift is held, with 0x0100 set only on the press; 0x093B and 0x083B differ in the
  // same way.
  EXPECT_EQ(cooked, expect);
  std::vector<_qzMouseEvent> mice;
  _qzMouseEvent ev;
  while (MouseNextEvent(&ev) == MOUSE_OK) mice.push_back(ev);
  // Other motion may come before the script's, so the two events are checked from the end. The
  // button line names no position and takes over 300, 200 from the move.
  ASSERT_GE(mice.size(), 2u);
  EXPECT_EQ(mice[mice.size() - 2].type, MOUSE_MOTION);
  EXPECT_EQ(mice.back().type, MOUSE_RDOWN);
  EXPECT_EQ(mice.back().buttons, 2);
  EXPECT_EQ(mice.back().x, 300);
  EXPECT_EQ(mice.back().y, 200);
  uint8_t held = 0;
  MouseCheckButton(MOUSE_RBUTTON, &held);
  EXPECT_EQ(held, 1);
}

// Kind selection and the entry's failures, through the profile files.
struct EntryTest : ::testing::Test {
  ScratchDir dir;
  // Static because the hooks are plain functions without a fixture object. The values therefore
  // outlast a test, and SetUp has to clear them.
  static std::vector<std::string> boxes;
  static int reminders;
  static bool tick;
  static int box(const char* text, const char*, unsigned) {
    boxes.push_back(text);
    return PLAT_IDOK;
  }
  static bool reminder(const char*, const char*, const char*, bool* ticked) {
    reminders++;
    *ticked = tick;
    return true;
  }
  void SetUp() override {
    boxes.clear();
    reminders = 0;
    tick = false;
    plat_set_message_box_hook(box);
    plat_set_reminder_hook(reminder);
    // Drops functions found earlier; otherwise a library marked missing in a test could still seem
    // present.
    DynFuncResetAll();
  }
  void TearDown() override {
    plat_set_message_box_hook(nullptr);
    plat_set_reminder_hook(nullptr);
    ShellSetProbeAllocator(nullptr);
  }
};
std::vector<std::string> EntryTest::boxes;
int EntryTest::reminders;
bool EntryTest::tick;

TEST_F(EntryTest, ShellKindFromBothProfiles) {
  // gshell.ini wins wherever it has the key, whether it says 1 over 0 or 0 over 1. Section and key
  // names match in either case, and a kind other than 0 or 1 gives no shell.
  struct Case {
    const char* qz;
    const char* gshell;
    int kind;  // -1: no shell
  } cases[] = {
      {nullptr, nullptr, 0},
      {"[WinShell]\nShellKind=1\n", nullptr, 1},
      {"[WinShell]\nShellKind=0\n", "[GenShell]\nShellKind=1\n", 1},
      {"[winshell]\nshellkind=1\n", "[GENSHELL]\nSHELLKIND=0\n", 0},
      {"[WinShell]\nShellKind=2\n", nullptr, -1},
      {nullptr, "[GenShell]\nShellKind=7\n", -1},
  };
  for (const Case& c : cases) {
    // The cases share one scratch folder, so a profile left by the case before would decide this
    // one. A file that is not there does no harm.
    remove("qz.ini");
    remove("gshell.ini");
    if (c.qz) ScratchDir::write("qz.ini", c.qz);
    if (c.gshell) ScratchDir::write("gshell.ini", c.gshell);
    boxes.clear();
    cWinShell* s = ShellCreate("", &gInstance);
    if (c.kind < 0) {
      EXPECT_EQ(s, nullptr);
      EXPECT_EQ(boxes, std::vector<std::string>{""});
      continue;
    }
    ASSERT_NE(s, nullptr);
    if (c.kind == 0)
      EXPECT_NE(dynamic_cast<cDirectDrawDisplayDevice*>(s->GetDisplayDevice()), nullptr);
    else
      EXPECT_NE(dynamic_cast<cWinGDisplayDevice*>(s->GetDisplayDevice()), nullptr);
    delete s;
  }
}

TEST_F(EntryTest, MissingLibraries) {
  plat_module_set_missing("ddraw.dll", nullptr, true);
  EXPECT_EQ(ShellCreate("", &gInstance), nullptr);
  plat_module_set_missing("ddraw.dll", nullptr, false);
  ScratchDir::write("gshell.ini", "[GenShell]\nShellKind=1\n");
  // One missing function is enough to refuse WinG, while for DirectDraw the whole library is
  // marked. Each mark is cleared right after its call, because it belongs to the platform and not
  // to the scratch folder.
  plat_module_set_missing("wing32.dll", "WinGCreateDC", true);
  EXPECT_EQ(ShellCreate("", &gInstance), nullptr);
  plat_module_set_missing("wing32.dll", "WinGCreateDC", false);
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "Cannot find DirectDraw.  Please verify ddraw.dll properly installed",
                       "Cannot find WinG.  Please verify wing32.dll properly installed"}));
}

TEST_F(EntryTest, EntryFailuresEndWithZero) {
  ScratchDir::write("qz.ini", "[WinShell]\nShellKind=2\n");
  EXPECT_EQ(ShellWinMain(&gInstance, nullptr, "", 1), 0);
  // The first run got past the memory probe and the reminder and failed at the shell kind. The
  // reminder was left unticked, so it would show again if this second run came that far.
  ShellSetProbeAllocator([](uint32_t) -> void* { return nullptr; });
  EXPECT_EQ(ShellWinMain(&gInstance, nullptr, "", 1), 0);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1],
            "There is not enough free memory to run. Please close any non-essential tasks, and verify "
            "Windows95 has sufficient disk space for virtual memory.");
  EXPECT_EQ(reminders, 1);  // the probe failed before the reminder
}

TEST_F(EntryTest, PerformanceReminder) {
  // Kind 9 stops each run after the reminder, so no game starts. The comment, the other keys and
  // the CR LF line ends must survive when the new key is added to the end of its section.
  ScratchDir::write("qz.ini", "; mine\r\n[WinShell]\r\nShellKind=9\r\n[Velivar]\r\nOther=3\r\n");
  tick = true;
  ShellWinMain(&gInstance, nullptr, "", 1);
  EXPECT_EQ(reminders, 1);
  EXPECT_EQ(ScratchDir::read("qz.ini"),
            "; mine\r\n[WinShell]\r\nShellKind=9\r\n[Velivar]\r\nOther=3\r\nNoPerformanceReminder=1\r\n");
  // This run reads back the key the first one stored. The hook would still tick the box, so only
  // the profile keeps the count at 1.
  ShellWinMain(&gInstance, nullptr, "", 1);
  EXPECT_EQ(reminders, 1);  // not shown again
}

}  // namespace
