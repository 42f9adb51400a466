/*
 * Checks the mouse layer against a fake shell that supplies the clock and pointer state and
 * records pointer moves. A pushed event updates the current position and buttons, runs the
 * installed handlers at once and waits in a queue for MouseNextEvent. A velocity moves the pointer
 * when the position or the next event is read, by the time gone since the last update. The layer
 * keeps its state between tests, so the fixture installs the fakes, resets what tests change and
 * starts the layer again each time.
 */
#include "mouse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// A stand-in for the shell: a settable clock, a pointer that the layer
// moves, and a focus that decides whether the shell's state is read.
struct FakeShell {
    uint32_t now = 1000;
    bool focused = false;
    int32_t x = 0, y = 0, buttons = 0;
    std::vector<std::pair<int32_t, int32_t>> moves;
};
// Global because the hooks are plain functions with no argument to carry it.
FakeShell shell;

uint32_t fake_time()
{
    return shell.now;
}

int fake_get_state(int32_t* x, int32_t* y, int32_t* buttons)
{
    // Answering 0 leaves the outputs alone, and the layer then keeps the position it got from
    // events.
    if (!shell.focused)
        return 0;
    *x = shell.x;
    *y = shell.y;
    *buttons = shell.buttons;
    return 1;
}

int fake_set_pos(int32_t x, int32_t y)
{
    // Only records the request; shell.x and shell.y do not follow, so a focused read still gives
    // what the test set.
    shell.moves.push_back({x, y});
    return 1;
}

_qzMouseEvent event_at(int16_t x, int16_t y, uint8_t type = MOUSE_MOTION, uint8_t buttons = 0)
{
    _qzMouseEvent e{};
    e.x = x;
    e.y = y;
    e.type = type;
    e.buttons = buttons;
    return e;
}

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fakes go in before MouseInit, which stamps an event with the clock and moves the
        // pointer. Flags and velocity range are put back because tests change them. The event and
        // the move that starting causes are then dropped, so each test begins with an empty queue
        // and the pointer at 320, 240.
        shell = FakeShell{};
        MouseSetTimeSource(fake_time);
        MouseSetShellHooks(fake_get_state, fake_set_pos);
        MouseSetFlags(0xFF);
        MouseSetVelocityRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max());
        MouseSetVelocity(0, 0);
        ASSERT_EQ(MouseInit(640, 480), 0);
        MouseFlushEvents();
        shell.moves.clear();
    }
    void TearDown() override { MouseSetVelocity(0, 0); }

    // Reading the position first applies the velocity up to shell.now, so this call is also a step
    // in time.
    static int16_t x_now()
    {
        int16_t x, y;
        MouseGetXY(&x, &y);
        return x;
    }
};

// Counts the calls that do not answer 1 before the layer is started.
[[noreturn]] void exit_with_unstarted_faults()
{
    int16_t x = 0, y = 0;
    uint8_t flag = 0;
    int bad = 0;
    bad += MouseGetXY(&x, &y) != 1;
    bad += MousePutXY(5, 5) != 1;
    bad += MouseCheckButton(0, &flag) != 1;
    bad += MouseConstrainXY(0, 0, 10, 10) != 1;
    // The exit code carries the count of wrong answers, so 0 is a pass. _Exit ends the child
    // without running destructors or exit handlers.
    std::_Exit(bad);
}

TEST(MouseBeforeInit, CallsThatNeedTheLayerAnswerOne)
{
    // Runs in a fresh process, where the layer has never been started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program anew for the child; a plain fork would inherit
    // a layer that earlier tests had started.
    EXPECT_EXIT(exit_with_unstarted_faults(), ::testing::ExitedWithCode(0), "");
}

TEST_F(MouseTest, InitCentresAndQueuesOneMotion)
{
    shell.now = 77;
    ASSERT_EQ(MouseInit(800, 600), 0);
    ASSERT_EQ(shell.moves.size(), 1u);
    EXPECT_EQ(shell.moves[0], std::make_pair(400, 300));
    _qzMouseEvent e{};
    ASSERT_EQ(MouseNextEvent(&e), 0);
    EXPECT_EQ(e.x, 400);
    EXPECT_EQ(e.y, 300);
    EXPECT_EQ(e.type, MOUSE_MOTION);
    EXPECT_EQ(e.timestamp, 77u);
    EXPECT_EQ(e.buttons, 0);
    EXPECT_EQ(MouseNextEvent(&e), 2);

    int16_t l, t, r, b;
    // The right and bottom bounds are the full width and height, not one less.
    EXPECT_EQ(MouseGetBounds(&l, &t, &r, &b), 0);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 800);
    EXPECT_EQ(b, 600);
    EXPECT_EQ(MouseConstrainXY(10, 10, 20, 20), 0);
}

TEST_F(MouseTest, QueueDropsTheOldestWhenFull)
{
    // The queue holds 31 events. The pushes of 31 and 32 answer 2 and drop events 0 and 1, which
    // leaves 2 to 32 in order.
    for (int i = 0; i < 33; i++)
        EXPECT_EQ(MousePushEvent(event_at(int16_t(i), 0)), i < 31 ? 0 : 2) << i;
    _qzMouseEvent e{};
    ASSERT_EQ(MousePeekEvent(&e), 0);
    EXPECT_EQ(e.x, 2);
    for (int i = 2; i < 33; i++) {
        ASSERT_EQ(MouseNextEvent(&e), 0);
        EXPECT_EQ(e.x, i);
    }
    e = event_at(-7, -7);
    // An empty queue answers 1 to a peek but 2 to a take, and neither writes the event.
    EXPECT_EQ(MousePeekEvent(&e), 1);
    EXPECT_EQ(MouseNextEvent(&e), 2);
    EXPECT_EQ(e.x, -7);  // untouched

    MousePushEvent(event_at(1, 1));
    MouseFlushEvents();
    EXPECT_EQ(MouseNextEvent(&e), 2);
}

TEST_F(MouseTest, PushedEventBecomesCurrentAndButtonsFollowEvents)
{
    uint8_t flag = 9;
    MousePushEvent(event_at(100, 50, MOUSE_RDOWN, 2));
    int16_t x, y;
    // The position and buttons change on the push, though the event still waits in the queue.
    EXPECT_EQ(MouseGetXY(&x, &y), 0);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(MouseCheckButton(MOUSE_RBUTTON, &flag), 0);
    EXPECT_EQ(flag, 1);
    MouseCheckButton(MOUSE_LBUTTON, &flag);
    EXPECT_EQ(flag, 0);

    // Motion events carry no buttons.
    MousePushEvent(event_at(101, 50));
    MouseCheckButton(MOUSE_RBUTTON, &flag);
    EXPECT_EQ(flag, 0);

    // Reading the position takes the shell's state while focused.
    shell.focused = true;
    shell.x = 10;
    shell.y = 20;
    shell.buttons = 2 | 4;
    MouseGetXY(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    MouseCheckButton(MOUSE_RBUTTON, &flag);
    EXPECT_EQ(flag, 1);
    MouseCheckButton(MOUSE_CBUTTON, &flag);
    EXPECT_EQ(flag, 1);
    // A button number out of range is no error: the call answers 0 and clears the flag.
    for (int bad : {-1, 16, 40}) {
        flag = 9;
        EXPECT_EQ(MouseCheckButton(bad, &flag), 0);
        EXPECT_EQ(flag, 0) << bad;
    }
}

TEST_F(MouseTest, PutXYMovesThePointerAndQueuesMotionUnlessOff)
{
    // Flushing empties the queue but keeps the current buttons, which the motion below carries.
    MousePushEvent(event_at(0, 0, MOUSE_LDOWN, 1));
    MouseFlushEvents();
    shell.now = 555;
    EXPECT_EQ(MousePutXY(30, 40), 0);
    ASSERT_EQ(shell.moves.size(), 1u);
    EXPECT_EQ(shell.moves[0], std::make_pair(30, 40));
    _qzMouseEvent e{};
    ASSERT_EQ(MouseNextEvent(&e), 0);
    EXPECT_EQ(e.x, 30);
    EXPECT_EQ(e.y, 40);
    EXPECT_EQ(e.type, MOUSE_MOTION);
    EXPECT_EQ(e.timestamp, 555u);
    EXPECT_EQ(e.buttons, 1);  // the latest buttons

    // With bit 0 off, MousePutXY queues nothing, yet the position still changes.
    MouseSetFlags(0xFE);
    MousePutXY(31, 41);
    EXPECT_EQ(MouseNextEvent(&e), 2);
    int16_t x, y;
    MouseGetXY(&x, &y);
    EXPECT_EQ(x, 31);
    EXPECT_EQ(y, 41);
}

TEST_F(MouseTest, VelocityCarriesTheFraction)
{
    struct Step { uint32_t dt; int16_t x; };
    struct Case { const char* what; int32_t vx; std::vector<Step> steps; };
    // Velocities are 16.16 fixed point, 0x10000 being one pixel per unit of time. Whole pixels are
    // taken towards zero and the rest is carried with its sign: at -1.5, 320 goes to 319 with -0.5
    // left, then -0.5 - 1.5 = -2 gives 317, and two more units give 314.
    const Case cases[] = {
        {"1.5 px per unit", 0x18000, {{1, 321}, {1, 323}, {2, 326}}},
        {"-1.5 px per unit", -0x18000, {{1, 319}, {1, 317}, {2, 314}}},
        {"0.25 px per unit", 0x4000, {{1, 320}, {1, 320}, {1, 320}, {1, 321}}},
        {"no time passed", 0x10000, {{0, 320}, {0, 320}}},
        {"a long gap saturates", std::numeric_limits<int32_t>::max(), {{0x10000, 32767}}},
        {"a long gap saturates below", std::numeric_limits<int32_t>::min(), {{0x10000, -32768}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stopped first, so that neither call below moves the pointer by the previous row's
        // velocity.
        MouseSetVelocity(0, 0);
        MousePutXY(320, 240);
        x_now();  // brings the last update time to now; each case ends on a whole pixel
        ASSERT_EQ(MouseSetVelocity(c.vx, 0), 0);
        for (const Step& s : c.steps) {
            shell.now += s.dt;
            EXPECT_EQ(x_now(), s.x);
        }
    }
}

TEST_F(MouseTest, VelocityMovesThePointerOnAnEmptyQueue)
{
    // Brings the last update to now, so only the next 3 units count: at 2 pixels each they take y
    // from 240 to 246.
    x_now();
    MouseSetVelocity(0, 0x20000);
    shell.now += 3;
    _qzMouseEvent e{};
    ASSERT_EQ(MouseNextEvent(&e), 0);
    EXPECT_EQ(e.type, MOUSE_MOTION);
    EXPECT_EQ(e.x, 320);
    EXPECT_EQ(e.y, 246);
    EXPECT_EQ(shell.moves.back(), std::make_pair(320, 246));
    EXPECT_EQ(MouseNextEvent(&e), 2);  // same time: nothing more
}

TEST_F(MouseTest, VelocityIsClampedToItsRange)
{
    // A value outside the range is stored as the nearer end and the call answers 4; a value
    // exactly on the end is accepted with 0.
    MouseSetVelocityRange(-100, -200, 100, 200);
    struct Case { int32_t vx, vy; int result; int32_t sx, sy; };
    constexpr Case cases[] = {
        {50, -50, 0, 50, -50},
        {100, 200, 0, 100, 200},
        {150, 0, 4, 100, 0},
        {0, -300, 4, 0, -200},
        {-101, 201, 4, -100, 200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MouseSetVelocity(c.vx, c.vy), c.result);
        int32_t vx, vy;
        EXPECT_EQ(MouseGetVelocity(&vx, &vy), 0);
        EXPECT_EQ(vx, c.sx);
        EXPECT_EQ(vy, c.sy);
    }
    MouseSetVelocity(90, 0);
    EXPECT_EQ(MouseAddVelocity(20, 5), 4);
    int32_t vx, vy;
    MouseGetVelocity(&vx, &vy);
    EXPECT_EQ(vx, 100);
    EXPECT_EQ(vy, 5);

    // Adding past the 32-bit range stops at its end instead of wrapping.
    MouseSetVelocityRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max());
    MouseSetVelocity(0x7FFFFFF0, -0x7FFFFFF0);
    EXPECT_EQ(MouseAddVelocity(0x100, -0x100), 4);
    MouseGetVelocity(&vx, &vy);
    EXPECT_EQ(vx, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(vy, std::numeric_limits<int32_t>::min());
}

struct Call {
    int slot;
    int16_t x;
};
std::vector<Call> calls;

void record(_qzMouseEvent* e, void* data)
{
    calls.push_back({int(reinterpret_cast<intptr_t>(data)), e->x});
}

// Packs a plain number into the handler's user pointer; record turns it back and never follows it.
void* tag(int i)
{
    return reinterpret_cast<void*>(intptr_t(i));
}

TEST_F(MouseTest, CallbacksRunInSlotOrderForEveryEvent)
{
    calls.clear();
    int s0, s1, s2;
    ASSERT_EQ(MouseAddHandler(record, tag(0), &s0), 0);
    ASSERT_EQ(MouseAddHandler(record, tag(1), &s1), 0);
    ASSERT_EQ(MouseAddHandler(record, tag(2), &s2), 0);
    EXPECT_EQ(s0, 0);
    EXPECT_EQ(s1, 1);
    EXPECT_EQ(s2, 2);

    // Handlers run inside the push, before the event is taken: slots 0, 1 and 2 see x = 5, then
    // see x = 6 from the motion MousePutXY queues.
    MousePushEvent(event_at(5, 5));
    MousePutXY(6, 6);
    ASSERT_EQ(calls.size(), 6u);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(calls[i].slot, i % 3);
        EXPECT_EQ(calls[i].x, i < 3 ? 5 : 6);
    }

    // A freed slot below the used count is taken first.
    EXPECT_EQ(MouseRemoveHandler(1), 0);
    int s;
    ASSERT_EQ(MouseAddHandler(record, tag(7), &s), 0);
    EXPECT_EQ(s, 1);
    calls.clear();
    MousePushEvent(event_at(8, 8));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].slot, 7);
}

TEST_F(MouseTest, HandlerSlotsFillAndShrink)
{
    int slot;
    for (int i = 0; i < 16; i++) {
        ASSERT_EQ(MouseAddHandler(record, tag(i), &slot), 0);
        EXPECT_EQ(slot, i);
    }
    EXPECT_EQ(MouseAddHandler(record, tag(16), &slot), 3);

    MouseInit(640, 480);  // empties the slots
    for (int i = 0; i < 4; i++)
        MouseAddHandler(record, tag(i), &slot);
    EXPECT_EQ(MouseRemoveHandler(1), 0);
    EXPECT_EQ(MouseRemoveHandler(2), 0);
    EXPECT_EQ(MouseRemoveHandler(3), 0);  // the count falls past 2 and 1
    // Only slot 0 is still in use, so 1, 2 and 3 are refused like the out-of-range -1 and 16, and
    // the next handler takes slot 1.
    for (int bad : {1, 2, 3, -1, 16})
        EXPECT_EQ(MouseRemoveHandler(bad), 4) << bad;
    ASSERT_EQ(MouseAddHandler(record, tag(9), &slot), 0);
    EXPECT_EQ(slot, 1);
}

TEST_F(MouseTest, TimeSourceIsInstallable)
{
    shell.now = 4242;
    EXPECT_EQ(MouseGetTime(), 4242u);
    EXPECT_EQ(MouseSetTimeSource(nullptr), 0);
    MouseGetTime();  // the default clock, not a null call
    MouseSetTimeSource(fake_time);
    EXPECT_EQ(MouseGetTime(), 4242u);
}

}  // namespace
