// The loop-mode machine against a shell that writes its frames and pumps
// into a trace, beside what the handlers write:
//   [ ]  the shell's frame begins, ends     p  the shell's message pump
//   u    the UI pump                        A+ A. A-  enter, loop, exit of A
//   ~    after a handler name: the UI events had been flushed for it
#include <functional>
#include <string>

#include "loopmode.h"
#include "screens_fixture.h"
#include "wsshell.h"

namespace {

std::string trace;
// Runs inside the UI pump, so a case can change a mode between its loop handler and the shell's
// pump.
std::function<void()> in_ui_pump;

class TraceShell : public cWinShell {
 public:
  TraceShell() : cWinShell(-1, nullptr) {}
  void BeginFrame() override {
    trace += '[';
    begins++;
    // Something for a flush to drop.
    uiEvent e{};
    e.type = 0x40;
    uiQueueEvent(&e);
  }
  void EndFrame() override {
    trace += ']';
    ends++;
  }
  int PumpMessages() override {
    trace += 'p';
    // The count is at least 1 after the increment, so closes_at 0 means that the window never
    // closes.
    return ++pumps == closes_at ? 0 : 1;
  }
  int begins = 0, ends = 0, pumps = 0;
  int closes_at = 0;  // the pump that finds the window closed
};

// The UI pump asks the joystick for its buttons once per pump.
uint8_t ui_pump_probe() {
  trace += 'u';
  if (in_ui_pump) in_ui_pump();
  return 0;
}
void no_axes(int8_t axes[4]) {
  for (int i = 0; i < 4; i++) axes[i] = 0;
}

// A mode with its script attached. It derives from _loopmode, so the handlers can cast the pointer
// the machine passes them back to Probe. The passes keep counting when the mode is entered again,
// which lets a script tell a second visit from the first.
struct Probe : _loopmode {
  char name = '?';
  std::function<int16_t(Probe&)> on_enter, on_exit;
  std::function<int16_t(Probe&, int pass)> on_loop;
  int passes = 0;
};

void note(Probe& p, char what, bool flushed) {
  trace += p.name;
  trace += what;
  // The mark is written only for enter and exit. Loop passes hand in false, since an empty queue
  // there would say nothing about a flush made for the handler.
  if (flushed && uiQueuedEvents() == 0) trace += '~';
}

int16_t probe_enter(_loopmode* m) {
  Probe& p = static_cast<Probe&>(*m);
  note(p, '+', true);
  return p.on_enter ? p.on_enter(p) : 0;
}
int16_t probe_loop(_loopmode* m) {
  Probe& p = static_cast<Probe&>(*m);
  note(p, '.', false);
  // A script that never leaves would loop for good. After 100 passes the test fails and the whole
  // stack is unwound, so the run still returns.
  if (++p.passes > 100) {
    ADD_FAILURE() << p.name << " never left";
    loopmode_unwind(-1);
    return 0;
  }
  return p.on_loop ? p.on_loop(p, p.passes) : 0;
}
int16_t probe_exit(_loopmode* m) {
  Probe& p = static_cast<Probe&>(*m);
  note(p, '-', true);
  return p.on_exit ? p.on_exit(p) : 0;
}

void make_probe(Probe& p, char name) {
  // Resets the whole probe, hooks and pass count included, so scripts have to be attached after
  // this call.
  p = Probe{};
  p.flags = LOOPMODE_UI;
  p.enter = probe_enter;
  p.loop = probe_loop;
  p.exit = probe_exit;
  p.name = name;
}

// Loop handler that calls f at the given pass.
std::function<int16_t(Probe&, int)> at_pass(int n, std::function<void()> f) {
  return [n, f](Probe&, int pass) -> int16_t {
    if (pass == n) f();
    return 0;
  };
}

struct Modes {
  Probe A, B, C, D;
};

// One scripted run: what to set up, the exact trace expected, the result of loopmode_go and the
// exit value it hands back.
struct GoCase {
  const char* name;
  std::function<void(Modes&, TraceShell&)> start;  // configures the modes and sets the first
  const char* trace;
  int16_t result;
  int32_t value;
};

// Leaves 42 as the machine's exit value, then nothing queued.
void leave_42(Modes& m) {
  make_probe(m.D, 'D');
  m.D.on_loop = at_pass(1, [] { loopmode_exit(42); });
  loopmode_switch(&m.D);
  // The exit value outlives the run. Entering a mode through its handler sets it to 5, so a case
  // that expects 42 shows that the value was left alone. The probe is remade and the trace cleared
  // so that this run leaves nothing else behind.
  int32_t v = 0;
  loopmode_go(&v);
  make_probe(m.D, 'D');
  trace.clear();
}

const GoCase kGoCases[] = {
    {"nothing to run answers 5 and keeps the value",
     [](Modes& m, TraceShell&) { leave_42(m); }, "", 5, 42},
    {"a leave costs two frames",
     [](Modes& m, TraceShell&) {
       // Pass 2 asks to leave, so its frame has no pumps and the exit handler gets a frame of its
       // own.
       m.A.on_loop = at_pass(2, [] { loopmode_exit(9); });
       loopmode_switch(&m.A);
     },
     "[A+~][A.up][A.][A-~]", 5, 9},
    {"the bottom mode's exit value survives a push and pop",
     [](Modes& m, TraceShell&) {
       // B's exit pops back to A, which is entered again and goes on at pass 2. B's 7 is lost; the
       // 9 comes from A, the bottom mode.
       m.A.on_loop = [&m](Probe&, int pass) -> int16_t {
         if (pass == 1) loopmode_push(&m.B);
         if (pass == 2) loopmode_exit(9);
         return 0;
       };
       m.B.on_loop = at_pass(1, [] { loopmode_exit(7); });
       loopmode_switch(&m.A);
     },
     "[A+~][A.][A-~][B+~][B.][B-~][A+~][A.][A-~]", 5, 9},
    {"a mode without UI events is neither flushed nor pumped",
     [](Modes& m, TraceShell&) {
       // Without the flag no "~" follows the handlers and no "u" comes before the "p", though the
       // shell's own pump still runs.
       m.A.flags = 0;
       m.A.on_loop = at_pass(2, [] { loopmode_exit(1); });
       loopmode_switch(&m.A);
     },
     "[A+][A.p][A.][A-]", 5, 1},
    {"an error from the loop skips the exit handler",
     [](Modes& m, TraceShell&) {
       // The 7 becomes the result at once and there is no A- frame. The value is the 5 set on
       // entering, as no exit was requested.
       m.A.on_loop = [](Probe&, int pass) -> int16_t { return pass == 2 ? 7 : 0; };
       loopmode_switch(&m.A);
     },
     "[A+~][A.up][A.]", 7, 5},
    {"a mode without an enter handler keeps the exit value",
     [](Modes& m, TraceShell&) {
       leave_42(m);
       m.A.enter = nullptr;
       // With no enter handler there is no enter frame either, and the 42 from the earlier run
       // isn't replaced by 5.
       m.A.on_loop = [](Probe&, int) -> int16_t { return 7; };
       loopmode_switch(&m.A);
     },
     "[A.]", 7, 42},
    {"an error from the enter handler runs nothing else",
     [](Modes& m, TraceShell&) {
       leave_42(m);
       // A failed enter leaves the 42 in place: the 5 is set only when entering succeeds.
       m.A.on_enter = [](Probe&) -> int16_t { return 4; };
       loopmode_switch(&m.A);
     },
     "[A+~]", 4, 42},
    {"an error from the exit handler is the result",
     [](Modes& m, TraceShell&) {
       m.A.on_loop = at_pass(1, [] { loopmode_exit(3); });
       // The handler's 9 replaces the usual result of 5, but the exit value 3 is still handed
       // back.
       m.A.on_exit = [](Probe&) -> int16_t { return 9; };
       loopmode_switch(&m.A);
     },
     "[A+~][A.][A-~]", 9, 3},
    {"a switch to null leaves with 5",
     [](Modes& m, TraceShell&) {
       // Starting from 42 shows that the 5 handed back was set by the switch and not left over.
       leave_42(m);
       m.A.enter = nullptr;
       m.A.on_loop = at_pass(1, [] { loopmode_switch(nullptr); });
       loopmode_switch(&m.A);
     },
     "[A.][A-~]", 5, 5},
    {"a push of null leaves with 5 and saves nothing",
     [](Modes& m, TraceShell&) {
       leave_42(m);
       m.A.enter = nullptr;
       // If A had been saved, it would be entered again after its exit. The trace ends at A-, so
       // nothing was pushed.
       m.A.on_loop = at_pass(1, [] { loopmode_push(nullptr); });
       loopmode_switch(&m.A);
     },
     "[A.][A-~]", 5, 5},
    {"a change costs three frames and no pump",
     [](Modes& m, TraceShell&) {
       m.A.on_loop = at_pass(1, [&m] { loopmode_switch(&m.B); });
       m.B.on_loop = at_pass(1, [] { loopmode_exit(2); });
       loopmode_switch(&m.A);
     },
     "[A+~][A.][A-~][B+~][B.][B-~]", 5, 2},
    {"a closed window leaves the game",
     [](Modes& m, TraceShell& shell) {
       // The pass during which the window closes finishes normally; A still gets its exit frame,
       // and the value is the packed leave-game code.
       shell.closes_at = 2;
       loopmode_switch(&m.A);
     },
     "[A+~][A.up][A.up][A-~]", 5, fbocode_pack(FBO_LEAVE_GAME)},
    {"clearing the UI flag stops the UI pump from the next pass",
     [](Modes& m, TraceShell&) {
       // The flag goes in pass 2's UI pump, so that pass still shows both pumps and pass 3 only
       // "p". Pass 4 sets it in the loop handler, before the pumps, so its "u" is back in the same
       // pass.
       in_ui_pump = [&m] {
         if (m.A.passes == 2) m.A.flags &= uint8_t(~LOOPMODE_UI);
       };
       m.A.on_loop = [](Probe& p, int pass) -> int16_t {
         if (pass == 4) p.flags |= LOOPMODE_UI;
         if (pass == 5) loopmode_exit(0);
         return 0;
       };
       loopmode_switch(&m.A);
     },
     "[A+~][A.up][A.up][A.p][A.up][A.][A-~]", 5, 0},
    {"a mode running when a nested run began pops itself later",
     [](Modes& m, TraceShell&) {
       // The nested run starts inside A's first pass, without an exit for A, and ends with B. A is
       // current again but its saved entry remains, hence depth 1. So the exit with 8 pops that
       // entry and enters A anew, and only the exit with 9 ends the outer run.
       m.A.on_loop = [&m](Probe&, int pass) -> int16_t {
         if (pass == 1) {
           loopmode_push(&m.B);
           int32_t v = 0;
           int16_t r = loopmode_go(&v);
           trace += "(" + std::to_string(r) + ":" + std::to_string(v) + ":" +
                    std::to_string(loopmode_depth()) + (loopmode_current() == &m.A ? "A" : "?") + ")";
         }
         if (pass == 2) loopmode_exit(8);
         if (pass == 3) loopmode_exit(9);
         return 0;
       };
       m.B.on_loop = at_pass(1, [] { loopmode_exit(3); });
       loopmode_switch(&m.A);
     },
     "[A+~][A.[B+~][B.][B-~](5:3:1A)up][A.][A-~][A+~][A.][A-~]", 5, 9},
    {"unwinding to a mode pops every mode pushed after it",
     [](Modes& m, TraceShell&) {
       m.A.on_loop = [&m](Probe&, int pass) -> int16_t {
         if (pass == 1) loopmode_push(&m.B);
         if (pass == 2) loopmode_exit(6);
         return 0;
       };
       m.B.on_loop = at_pass(1, [&m] { loopmode_push(&m.C); });
       // Answers 0 as A is on the stack. Only C gets an exit here, since B had its own when it
       // pushed C. The 4 goes unused: the final value is A's 6.
       m.C.on_loop = at_pass(1, [&m] { trace += "=" + std::to_string(loopmode_unwind_to(&m.A, 4)); });
       loopmode_switch(&m.A);
     },
     "[A+~][A.][A-~][B+~][B.][B-~][C+~][C.=0][C-~][A+~][A.][A-~]", 5, 6},
    {"unwinding to a mode not on the stack leaves with the value",
     [](Modes& m, TraceShell&) {
       m.A.on_loop = at_pass(1, [&m] { loopmode_push(&m.B); });
       // D was never pushed, so the answer is 2 and the run ends with 4. A, though saved, isn't
       // entered again.
       m.B.on_loop = at_pass(1, [&m] { trace += "=" + std::to_string(loopmode_unwind_to(&m.D, 4)); });
       loopmode_switch(&m.A);
     },
     "[A+~][A.][A-~][B+~][B.=2][B-~]", 5, 4},
    {"unwinding to the running mode enters it again",
     [](Modes& m, TraceShell&) {
       m.A.on_loop = [&m](Probe&, int pass) -> int16_t {
         // The running mode counts as found: the answer is 0, and A goes through its exit and
         // enter handlers before pass 2.
         if (pass == 1) trace += "=" + std::to_string(loopmode_unwind_to(&m.A, 4));
         if (pass == 2) loopmode_exit(1);
         return 0;
       };
       loopmode_switch(&m.A);
     },
     "[A+~][A.=0][A-~][A+~][A.][A-~]", 5, 1},
    {"unwinding from a pushed mode ends the run",
     [](Modes& m, TraceShell&) {
       m.A.on_loop = at_pass(1, [&m] { loopmode_push(&m.B); });
       // Unlike an exit, unwinding doesn't return to the saved A, so 12 is the value of the whole
       // run.
       m.B.on_loop = at_pass(1, [] { loopmode_unwind(12); });
       loopmode_switch(&m.A);
     },
     "[A+~][A.][A-~][B+~][B.][B-~]", 5, 12},
    {"a pop hands over without exit or enter",
     [](Modes& m, TraceShell&) {
       m.A.on_loop = [&m](Probe&, int pass) -> int16_t {
         if (pass == 1) loopmode_push(&m.B);
         if (pass == 2) loopmode_exit(5);
         return 0;
       };
       // The popping pass still pumps, and the next frame is A's pass 2. Neither B- nor a second
       // A+ appears.
       m.B.on_loop = at_pass(1, [] { loopmode_pop(); });
       loopmode_switch(&m.A);
     },
     "[A+~][A.][A-~][B+~][B.up][A.][A-~]", 5, 5},
    {"a pop at the bottom ends the run",
     [](Modes& m, TraceShell&) {
       // With nothing saved beneath it the run stops without A's exit handler, and the value is
       // the 5 from entering.
       m.A.on_loop = at_pass(1, [] { loopmode_pop(); });
       loopmode_switch(&m.A);
     },
     "[A+~][A.up]", 5, 5},
};

class LoopModes : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    trace.clear();
    in_ui_pump = nullptr;
    uiSetJoystickReader(no_axes, ui_pump_probe);
    saved_shell = gpGameShell;
    shell = new TraceShell;
    gpGameShell = shell;
    make_probe(m.A, 'A');
    make_probe(m.B, 'B');
    make_probe(m.C, 'C');
    make_probe(m.D, 'D');
  }
  void TearDown() override {
    // The machine's state is global, so a test that left a mode running or saved would disturb the
    // next one.
    EXPECT_EQ(loopmode_depth(), 0);
    EXPECT_EQ(loopmode_current(), nullptr);
    gpGameShell = saved_shell;
    delete shell;
    in_ui_pump = nullptr;
    uiSetJoystickReader(nullptr, nullptr);
    ScreensTest::TearDown();
  }

  Modes m;
  TraceShell* shell = nullptr;
  cWinShell* saved_shell = nullptr;
};

TEST_F(LoopModes, CallSequences) {
  for (const GoCase& c : kGoCases) {
    SCOPED_TRACE(c.name);
    trace.clear();
    make_probe(m.A, 'A');
    make_probe(m.B, 'B');
    make_probe(m.C, 'C');
    make_probe(m.D, 'D');
    shell->closes_at = 0;
    in_ui_pump = nullptr;
    c.start(m, *shell);
    // Zeroed after start because leave_42 has already run frames and pumps; closes_at has to count
    // from this run's first pump.
    shell->begins = shell->ends = shell->pumps = 0;
    int32_t value = -12345;
    const int16_t result = loopmode_go(&value);
    EXPECT_EQ(trace, c.trace);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(loopmode_current(), nullptr);
    EXPECT_EQ(loopmode_depth(), 0);
    EXPECT_EQ(shell->begins, shell->ends) << "frames left open";
  }
}

TEST_F(LoopModes, PushOntoAFullStackChangesNothing) {
  // One mode more than the stack holds: each but the last saves itself by pushing the next, so the
  // last one runs with the stack exactly full.
  Probe modes[LOOPMODE_STACK + 1], extra;
  make_probe(extra, 'X');
  int answer = -1, depth_then = -1;
  for (int i = 0; i <= LOOPMODE_STACK; i++) {
    make_probe(modes[i], 'M');
    modes[i].on_loop = [&, i](Probe&, int pass) -> int16_t {
      if (i < LOOPMODE_STACK) {
        if (pass == 1) {
          EXPECT_EQ(loopmode_push(&modes[i + 1]), 0);
        }
      } else if (pass == 1) {
        // The refused push has to schedule nothing, so this mode gets a second pass, in which it
        // unwinds the full stack with 77.
        answer = loopmode_push(&extra);
        depth_then = loopmode_depth();
      } else if (pass == 2) {
        loopmode_unwind(77);
      }
      return 0;
    };
  }
  loopmode_switch(&modes[0]);
  int32_t value = 0;
  EXPECT_EQ(loopmode_go(&value), 5);
  EXPECT_EQ(answer, LOOPMODE_FULL);
  EXPECT_EQ(depth_then, LOOPMODE_STACK);
  EXPECT_EQ(value, 77);
  EXPECT_EQ(modes[LOOPMODE_STACK].passes, 2);  // it ran on
  EXPECT_EQ(extra.passes, 0);
  // The last mode's full push was an ordinary idle pass: its pumps ran.
  EXPECT_NE(trace.find("M.up][M.][M-~]"), std::string::npos) << trace;
  EXPECT_EQ(trace.find('X'), std::string::npos);
}

TEST_F(LoopModes, OperationsWithoutARunningMode) {
  EXPECT_EQ(loopmode_current(), nullptr);
  EXPECT_EQ(loopmode_exit(3), LOOPMODE_NOT_RUNNING);
  int32_t value = 0;
  // Had the failed exit left a change pending, this run would act on it or hand back its 3. It
  // just answers 5 with no frame begun.
  EXPECT_EQ(loopmode_go(&value), 5);  // and the failed exit scheduled nothing
  EXPECT_EQ(trace, "");
}

TEST_F(LoopModes, StandardLoopStuffPumpsAsAnIdlePass) {
  Probe p;
  make_probe(p, 'A');
  standard_loop_stuff(&p);
  p.flags = 0;
  standard_loop_stuff(&p);
  // The first call pumps the UI and then the shell, "up". The second, with the flag cleared, adds
  // a lone "p".
  EXPECT_EQ(trace, "upp");
}

TEST(FboCode, KindInTheLowestByte) {
  const fbocode c{3, 0x21, 0x42};
  // The kind 3 is the lowest byte, the argument 0x21 the next and the flags 0x42 the third, which
  // gives 0x422103. Unpacking ignores the top byte, here 0xDE.
  EXPECT_EQ(fbocode_pack(c), 0x422103);
  const fbocode back = fbocode_unpack(int32_t(0xDE422103u));
  EXPECT_EQ(back.kind, 3);
  EXPECT_EQ(back.arg, 0x21);
  EXPECT_EQ(back.flags, 0x42);
  EXPECT_EQ(fbocode_pack(FBO_LEAVE_GAME), 0x01FFFF);
}

}  // namespace
