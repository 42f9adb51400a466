/*
 * Sends key, mouse and command events through the default handler and reads them back from the
 * keyboard and mouse queues, which are shared and so are flushed first.
 */
#include "defehand.h"

#include <gtest/gtest.h>

namespace {

int mouse_calls;
void count_mouse(_qzMouseEvent*, void*)
{
    mouse_calls++;
}

TEST(DefaultEventHandler, QueuesKeysAndMouseEvents)
{
    cEventHandler* h = GetDefaultEventHandler();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(static_cast<cEventHandler*>(GetDefaultEventHandler()), h);

    KbQueueFlush();
    kbs_event key = {0x1E, 1};
    EXPECT_EQ(h->OnKey(&key), 1);
    // With the key above this makes 63 held; the 64th is refused.
    for (int i = 1; i < 63; i++)
        h->OnKey(&key);
    EXPECT_EQ(h->OnKey(&key), 0);  // ring full
    EXPECT_EQ(KbQueuePop().code, 0x1E);
    KbQueueFlush();

    MouseInit(640, 480);
    MouseFlushEvents();
    int slot;
    ASSERT_EQ(MouseAddHandler(count_mouse, nullptr, &slot), 0);
    mouse_calls = 0;
    _qzMouseEvent e{};
    e.x = 12;
    e.y = 34;
    e.type = MOUSE_RDOWN;
    e.timestamp = 99;
    e.buttons = 2;
    h->OnMouse(&e);
    // One OnMouse call both runs the added handler and queues the event.
    EXPECT_EQ(mouse_calls, 1);
    _qzMouseEvent got{};
    ASSERT_EQ(MouseNextEvent(&got), 0);
    EXPECT_EQ(got.x, 12);
    EXPECT_EQ(got.y, 34);
    EXPECT_EQ(got.type, MOUSE_RDOWN);
    EXPECT_EQ(got.timestamp, 99u);
    EXPECT_EQ(got.buttons, 2);
    MouseRemoveHandler(slot);

    h->OnCommand(1102);  // nothing to do, nothing queued
    // Code 0xFF from the keyboard and result 2 from the mouse mean an empty queue.
    EXPECT_EQ(KbQueuePop().code, 0xFF);
    EXPECT_EQ(MouseNextEvent(&got), 2);
}

}  // namespace
