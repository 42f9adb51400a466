/*
 * Checks how mouse, key and joystick input reaches regions, from the raw queues through the UI
 * ring to the handlers. A test links regions under the fixture's root, installs the recording
 * handler on them, and then either delivers an event straight to a subtree or puts regions on the
 * focus chain and dispatches or pumps. The handler appends to one shared list, so the order and
 * content of that list show who was asked and with what. Time is the fixture's clock, which the
 * pump helper sets before it pumps, so click timing is exact. Tests with several phases clear the
 * list between them.
 */
#include "ui_fixture.h"

namespace {

struct Got {
  std::string who;
  uint32_t type;
  uint16_t code;  // scan, cooked code or action
  uint32_t when;  // the clock when it was handed over
};
// Global because handlers are plain functions. It must be emptied in SetUp or one test's records
// would count in the next.
std::vector<Got> got;

// Passed as a handler's data pointer, so it has to stay alive for as long as events can reach that
// handler.
struct Taker {
  const char* name;
  // What the handler answers: true ends the delivery, false lets the event go on to the next
  // candidate.
  bool takes;
};

// Logs before answering, so a handler that refuses still shows up in the list.
bool record(uiEvent* ev, Region*, void* data) {
  const Taker* t = static_cast<const Taker*>(data);
  got.push_back({t->name, ev->type, ev->get16(0), UiTest::now});
  return t->takes;
}

std::vector<std::string> who() {
  std::vector<std::string> w;
  for (const Got& g : got) w.push_back(g.who);
  return w;
}

_qzMouseEvent MouseEv(short x, short y, uint8_t type, uint32_t time) {
  _qzMouseEvent e{};
  e.x = x;
  e.y = y;
  e.type = type;
  e.timestamp = time;
  return e;
}

class Events : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    got.clear();
  }
  // The rectangle is in the parent's space. A failed ASSERT here ends just this helper, and the
  // calling test runs on.
  void Child(Region* r, Region* parent, Rect rect, int z = 0, int first = 0) {
    ASSERT_EQ(RegionCreate(parent, r, &rect, z, first, 0x10F, nullptr, nullptr, nullptr, nullptr), 0);
  }
  // Without an id pointer the id lands in a local and is lost, so a test that later removes or
  // re-masks the handler must pass one.
  void Handle(Region* r, uint32_t mask, const Taker* t, int* id = nullptr) {
    int dummy;
    ASSERT_EQ(uiInstallHandler(r, mask, record, const_cast<Taker*>(t), id ? id : &dummy), 0);
  }
  // Mouse events pushed as the shell does, then one pump at the time given.
  void PumpAt(uint32_t t) {
    now = t;
    ASSERT_EQ(uiPumpEvents(), 0);
  }
  // The event carries its own time t, independent of the pump's clock, so a press can be dated
  // earlier than the pump that sees it. Motion queueing is off for just this push, and the old
  // flags come back afterwards.
  static void Press(short x, short y, uint32_t t, uint8_t type) {
    uint8_t f = MouseGetFlags();
    MouseSetFlags(uint8_t(f & ~MOUSE_FLAG_QUEUE_MOTION));
    MousePushEvent(MouseEv(x, y, type, t));
    MouseSetFlags(f);
  }
};

const Taker kTakes{"t", true};

// Walks through the answers of a delivery: 0 taken, 1 nobody took it, 2 absorbed by a block mask,
// 3 the region is hidden. The point {20,20} is {10,10} inside the parent, which lies within the
// child's {5,5,15,15}.
TEST_F(Events, DeliveryAnswers) {
  Region parent, child;
  Child(&parent, &root, {10, 10, 40, 40});
  Child(&child, &parent, {5, 5, 15, 15});
  uiEvent ev = uiMakeMouseEvent(Point{20, 20}, UI_EVENT_MOUSE, MOUSE_LDOWN, 0, 1);
  const Point at{20, 20};  // in the root's parent space
  const Taker refuse{"refuse", false};
  EXPECT_EQ(uiDeliverToSubtree(&root, at, &ev), 1);
  Handle(&child, UI_EVENT_MOUSE, &refuse);
  // A handler that refuses gives the same answer as having no handler.
  EXPECT_EQ(uiDeliverToSubtree(&root, at, &ev), 1);
  Handle(&parent, UI_EVENT_MOUSE, &kTakes);
  // The child is asked first and refuses, so the event climbs to the parent, which takes it.
  EXPECT_EQ(uiDeliverToSubtree(&root, at, &ev), 0);
  uiSetBlockMask(&child, UI_EVENT_MOUSE);
  EXPECT_EQ(uiDeliverToSubtree(&child, Point{15, 15}, &ev), 2);
  EXPECT_TRUE(uiRegionBlocks(&child, UI_EVENT_MOUSE));
  EXPECT_EQ(uiDeliverToSubtree(&root, at, &ev), 2);  // absorbed: the parent never sees it
  RegionSetHidden(&parent, true);
  EXPECT_EQ(uiDeliverToSubtree(&parent, Point{20, 20}, &ev), 3);
  // From the root, a hidden child is passed over, so the answer is 1, not 3.
  EXPECT_EQ(uiDeliverToSubtree(&root, at, &ev), 1);
  RegionDestroy(&parent, false);
}

// At {20,20} both children lie under the pointer and front has the higher z. Its refusal goes up
// to the parent and not sideways to back, although back would have taken the event.
TEST_F(Events, OnlyTheTopmostChildUnderThePointerIsTried) {
  Region back, front, parent;
  Child(&parent, &root, {0, 0, 60, 40});
  Child(&back, &parent, {0, 0, 30, 30}, 1);
  Child(&front, &parent, {10, 10, 40, 40}, 2);
  const Taker b{"back", true}, f{"front", false}, p{"parent", false};
  Handle(&back, UI_EVENT_MOUSE, &b);
  Handle(&front, UI_EVENT_MOUSE, &f);
  Handle(&parent, UI_EVENT_MOUSE, &p);
  // Dispatch starts from the focus chain, so without this entry no handler would be asked.
  uiFocusAdd(&parent, UI_EVENT_MOUSE);
  uiEvent ev = uiMakeMouseEvent(Point{20, 20}, UI_EVENT_MOUSE, MOUSE_LDOWN, 0, 1);
  EXPECT_FALSE(uiDispatchEvent(&ev));
  EXPECT_EQ(who(), (std::vector<std::string>{"front", "parent"}));
  // Handlers first: the parent's own handlers before its children's.
  got.clear();
  parent.handlers_first = 1;
  uiDispatchEvent(&ev);
  EXPECT_EQ(who(), (std::vector<std::string>{"parent", "front"}));
  // Hidden children are passed over for the next one under the pointer.
  got.clear();
  parent.handlers_first = 0;
  RegionSetHidden(&front, true);
  EXPECT_TRUE(uiDispatchEvent(&ev));
  EXPECT_EQ(who(), (std::vector<std::string>{"back"}));
  RegionDestroy(&parent, false);
}

// The press at {40,10} lies over b and the key's point {10,10} over a, yet each goes to the other
// region: the focus entries' masks decide here, not the position.
TEST_F(Events, FocusChainNewestFirstByType) {
  Region a, b;
  Child(&a, &root, {0, 0, 30, 30});
  Child(&b, &root, {30, 0, 60, 30});
  const Taker ta{"a", true}, tb{"b", true};
  Handle(&a, UI_EVENT_MOUSE | UI_EVENT_KBD_COOKED, &ta);
  Handle(&b, UI_EVENT_MOUSE | UI_EVENT_KBD_COOKED, &tb);
  ASSERT_EQ(uiFocusAdd(&a, UI_EVENT_MOUSE | UI_EVENT_KBD_COOKED), 0);
  ASSERT_EQ(uiFocusAdd(&b, UI_EVENT_KBD_COOKED), 0);
  uiEvent press = uiMakeMouseEvent(Point{40, 10}, UI_EVENT_MOUSE, MOUSE_LDOWN, 0, 1);
  uiEvent key = uiMakeCookedEvent(Point{10, 10}, 0x161);
  // The newer entry wants keys only: the press goes past it, and a focus
  // region away from the pointer gets it on its own handlers.
  EXPECT_TRUE(uiDispatchEvent(&press));
  EXPECT_TRUE(uiDispatchEvent(&key));
  EXPECT_EQ(who(), (std::vector<std::string>{"a", "b"}));
  got.clear();
  // A type outside this mask is refused before any handler runs. The mask is global, so it is set
  // back to all ones before the next dispatch.
  uiDispatchMask = UI_EVENT_MOUSE;
  EXPECT_FALSE(uiDispatchEvent(&key));
  uiDispatchMask = 0xFFFFFFFFu;
  EXPECT_EQ(uiFocusRemove(&b, UI_EVENT_KBD_COOKED), 0);
  // The first removal used up the entry, so the second finds nothing and answers 6.
  EXPECT_EQ(uiFocusRemove(&b, UI_EVENT_KBD_COOKED), 6);
  EXPECT_TRUE(uiDispatchEvent(&key));
  EXPECT_EQ(who(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(uiFocusAdd(nullptr, 1), 5);
  EXPECT_EQ(uiFocusAdd(&a, 0), 6);
  // A destroyed region leaves the chain.
  RegionDestroy(&a, false);
  got.clear();
  // b was removed above and a is destroyed, so nobody is left to take the key.
  EXPECT_FALSE(uiDispatchEvent(&key));
  RegionDestroy(&b, false);
}

TEST_F(Events, HandlerSets) {
  Region r;
  Child(&r, &root, {0, 0, 10, 10});
  int id1 = -1, id2 = -1;
  const Taker one{"one", false}, two{"two", false};
  // An empty mask and a null callback are both refused with 5.
  EXPECT_EQ(uiInstallHandler(&r, 0, record, nullptr, &id1), 5);
  EXPECT_EQ(uiInstallHandler(&r, 1, nullptr, nullptr, &id1), 5);
  EXPECT_EQ(uiRemoveHandler(&r, 0), 4);  // no handler set yet
  uiSetBlockMask(&r, UI_EVENT_MOUSE | UI_EVENT_KBD_RAW);
  Handle(&r, UI_EVENT_MOUSE, &one, &id1);
  EXPECT_EQ(uiGetBlockMask(&r), UI_EVENT_KBD_RAW);  // installing unblocks its types
  Handle(&r, UI_EVENT_MOUSE, &two, &id2);
  uiEvent ev = uiMakeMouseEvent(Point{1, 1}, UI_EVENT_MOUSE, MOUSE_LDOWN, 0, 1);
  uiDeliverToSubtree(&r, Point{1, 1}, &ev);
  EXPECT_EQ(who(), (std::vector<std::string>{"two", "one"}));
  // Moves "two" from mouse to raw keys. Once "one" is removed as well, the mouse event below finds
  // no handler and answers 1.
  EXPECT_EQ(uiSetHandlerMask(&r, id2, UI_EVENT_KBD_RAW), 0);
  // Ids that were never handed out, 9 here and -1 below, answer 4, while an id whose handler is
  // already removed answers 6.
  EXPECT_EQ(uiSetHandlerMask(&r, 9, 1), 4);
  EXPECT_EQ(uiRemoveHandler(&r, id1), 0);
  EXPECT_EQ(uiRemoveHandler(&r, id1), 6);
  EXPECT_EQ(uiRemoveHandler(&r, -1), 4);
  got.clear();
  EXPECT_EQ(uiDeliverToSubtree(&r, Point{1, 1}, &ev), 1);
  EXPECT_TRUE(got.empty());
  RegionDestroy(&r, false);
}

// A key is first offered as a raw scan code. If that is taken the matter ends there; if not, the
// same key is offered again in cooked form.
TEST_F(Events, RawKeysNobodyTakesComeAgainCooked) {
  const Taker raw_taker{"raw", true}, cooked{"cooked", true};
  Region keys;
  Child(&keys, &root, {0, 0, 10, 10});
  int raw_id;
  Handle(&keys, UI_EVENT_KBD_COOKED, &cooked);
  Handle(&keys, UI_EVENT_KBD_RAW, &raw_taker, &raw_id);
  uiFocusAdd(&keys, UI_EVENT_KBD_RAW | UI_EVENT_KBD_COOKED);
  KbQueuePush(kbs_event{0x1E, 1});  // "a"
  PumpAt(1);
  EXPECT_EQ(who(), (std::vector<std::string>{"raw"}));
  got.clear();
  // A mask of 0 leaves the handler installed but deaf, so the raw form now goes untaken.
  uiSetHandlerMask(&keys, raw_id, 0);
  KbQueuePush(kbs_event{0x1E, 1});
  KbQueuePush(kbs_event{0x1E, 0});
  PumpAt(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, UI_EVENT_KBD_COOKED);
  // 0x61 is "a" and 0x100 is the down bit, together 0x161.
  EXPECT_EQ(got[0].code, 0x161);
  EXPECT_EQ(got[1].code, 0x061);  // the release, without the down bit
  // Through the UI ring the same way.
  got.clear();
  uiEvent raw = uiMakeRawKeyEvent(Point{1, 1}, 0x1E, true);
  uiQueueEvent(&raw);
  PumpAt(3);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 0x161);
  RegionDestroy(&keys, false);
}

// The game's settings: left button, hold 5, double click 175.
class Clicks : public Events {
 protected:
  void SetUp() override {
    Events::SetUp();
    // A bit mask of the buttons that wait for double clicks; 1 is the left button alone.
    uiClickButtons = 1;
    uiClickHoldTime = 5;
    uiDoubleClickTime = 175;
    Handle(&root, UI_EVENT_MOUSE, &taker);
    uiFocusAdd(&root, UI_EVENT_MOUSE);
  }
  // A member and not a local of SetUp, because the handler reads it while the test body runs.
  Taker taker{"root", true};
};

// The release at 102 waits behind the held press, so the order is kept and neither shows at 103.
TEST_F(Clicks, SingleClickTiming) {
  Press(20, 20, 100, MOUSE_LDOWN);
  Press(20, 20, 102, MOUSE_LUP);
  PumpAt(103);
  EXPECT_TRUE(got.empty());
  PumpAt(105);  // press + 5: both go out
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].code, MOUSE_LDOWN);
  EXPECT_EQ(got[1].code, MOUSE_LUP);
  PumpAt(276);
  EXPECT_EQ(got.size(), 2u);
  PumpAt(277);  // release + 175: the single click
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].code, UI_MOUSE_SINGLE);
  // The single click is sent once and does not repeat however late the next pump comes.
  PumpAt(600);
  EXPECT_EQ(got.size(), 3u);
}

TEST_F(Clicks, DoubleClickNeedsTimeAndPlace) {
  struct Case {
    short x2;
    uint32_t t2;
    bool is_double;
  } cases[] = {
      {25, 150, true},    // 5 px away, 48 after the release
      {26, 150, false},   // 6 px away
      {20, 276, true},    // 174 after the release
      {20, 277, false},   // the single click went out first
  };
  for (const Case& c : cases) {
    got.clear();
    // Drops whatever click state the last case left, since the times start again at 100.
    uiFlushEvents();
    Press(20, 20, 100, MOUSE_LDOWN);
    Press(20, 20, 102, MOUSE_LUP);
    PumpAt(105);
    Press(c.x2, 20, c.t2, MOUSE_LDOWN);
    // The pump runs at the very time of the second press, which is still inside its hold of 5. So
    // when it is no double click it has not gone out yet and presses stays at 1. For {26, 150} the
    // distant press sends the waiting single click at 150, well before 277.
    PumpAt(c.t2);
    int doubles = 0, singles = 0, presses = 0;
    for (const Got& g : got) {
      // Tests bits and not whole values, because one action can combine several, such as a release
      // with its single click.
      doubles += (g.code & UI_MOUSE_DOUBLE) != 0;
      singles += (g.code & UI_MOUSE_SINGLE) != 0;
      presses += (g.code & MOUSE_LDOWN) != 0;
    }
    EXPECT_EQ(doubles, c.is_double ? 1 : 0) << c.x2 << " " << c.t2;
    EXPECT_EQ(singles, c.is_double ? 0 : 1) << c.x2 << " " << c.t2;
    EXPECT_EQ(presses, 1) << c.x2 << " " << c.t2;  // the double click has no press bit
  }
}

// The right button is not in uiClickButtons, so the hold does not apply: at 101, one tick after
// the press, both are out and the click bit travels with the release. The bit is shifted by the
// button's index, 1 for the right.
TEST_F(Clicks, ButtonsWithoutDoubleClicksGetSingleClicksAtOnce) {
  Press(20, 20, 100, MOUSE_RDOWN);
  Press(20, 20, 101, MOUSE_RUP);
  PumpAt(101);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].code, MOUSE_RUP | (UI_MOUSE_SINGLE << 1));
}

int8_t joy_axes[4];
uint8_t joy_buttons_now;
// Fills all four axes, though the test sets just the first two.
void ReadJoy(int8_t out[4]) {
  for (int i = 0; i < 4; i++) out[i] = joy_axes[i];
}
uint8_t ReadJoyButtons() { return joy_buttons_now; }

TEST_F(Events, JoystickDrivesThePointer) {
  uiSetJoystickReader(ReadJoy, ReadJoyButtons);
  // Speed is the axis squared times 8 with the axis's sign: -64 gives -(64 * 64 * 8) = -32768 and
  // 16 gives 2048. Deflections of 10 and 15 give 0, so 15 and 16 pin the edge of the dead zone.
  struct Case {
    int8_t x, y;
    int32_t vx, vy;
  } cases[] = {{10, -15, 0, 0}, {-64, 16, -32768, 16 * 16 * 128 / 16}, {127, 0, 127 * 127 * 8, 0}};
  for (const Case& c : cases) {
    joy_axes[0] = c.x;
    joy_axes[1] = c.y;
    // Clears the last case's speed, so an expected 0 has to come from this reading.
    MouseSetVelocity(0, 0);
    uiJoystickMouse();
    int32_t vx, vy;
    MouseGetVelocity(&vx, &vy);
    EXPECT_EQ(vx, c.vx) << int(c.x);
    EXPECT_EQ(vy, c.vy) << int(c.y);
  }
  joy_axes[0] = joy_axes[1] = 0;
  // Button 0 acts as the left button.
  const Taker t{"joy", true};
  Handle(&root, UI_EVENT_MOUSE, &t);
  uiFocusAdd(&root, UI_EVENT_MOUSE);
  joy_buttons_now = 1;
  PumpAt(10);
  joy_buttons_now = 0;
  PumpAt(11);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].code, MOUSE_LDOWN);
  EXPECT_EQ(got[1].code, MOUSE_LUP | UI_MOUSE_SINGLE);
  // The readers are global and would otherwise still be polled in later tests.
  uiSetJoystickReader(nullptr, nullptr);
}

// The ring keeps one slot free to tell full from empty: 31 events fit in 32 slots, and the 32nd
// doubles it to 64.
TEST_F(Events, RingDoublesAndKeepsOrder) {
  uiFlushEvents();
  const int first = uiEventRingSize();
  ASSERT_EQ(first, 32);
  for (int i = 0; i < 31; i++) {
    uiEvent e = uiMakeCookedEvent(Point{0, 0}, uint16_t(i));
    ASSERT_EQ(uiQueueEvent(&e), 0);
  }
  EXPECT_EQ(uiEventRingSize(), 32);
  uiEvent e = uiMakeCookedEvent(Point{0, 0}, 31);
  uiQueueEvent(&e);
  EXPECT_EQ(uiEventRingSize(), 64);
  for (int i = 0; i < 32; i++) {
    uiEvent* p;
    ASSERT_TRUE(uiPopEvent(&p));
    EXPECT_EQ(p->cooked(), i);
  }
  uiEvent* p;
  EXPECT_FALSE(uiPopEvent(&p));
  // Queueing an event straight from the ring, as it grows under it.
  for (int i = 0; i < 63; i++) {
    uiEvent f = uiMakeCookedEvent(Point{0, 0}, uint16_t(100 + i));
    uiQueueEvent(&f);
  }
  // The popped pointer still points into the ring. The next event takes the one slot that was
  // free, so the popped slot becomes the gap and its content stays intact.
  ASSERT_TRUE(uiPopEvent(&p));
  uiEvent e2 = uiMakeCookedEvent(Point{0, 0}, 1);
  uiQueueEvent(&e2);
  uiQueueEvent(p);  // the ring is full: it doubles first
  EXPECT_EQ(uiEventRingSize(), 128);
  int last = 0;
  while (uiPopEvent(&p)) last = p->cooked();
  // The events ran from 100 to 162, then 1, then the requeued 100. Reading 100 last shows it
  // survived the move.
  EXPECT_EQ(last, 100);
}

int requeued = 0;
bool Requeue(uiEvent* ev, Region*, void*) {
  // Queueing from a handler may move the ring under the pump.
  for (int i = 0; i < 40; i++) uiQueueEvent(ev);
  requeued++;
  return true;
}

// Each handled event queues 40 more, so a pump that ran until the ring was empty would never
// return.
TEST_F(Events, APumpDrainsOnlyWhatWasQueuedWhenItBegan) {
  int id;
  ASSERT_EQ(uiInstallHandler(&root, UI_EVENT_KBD_COOKED, Requeue, nullptr, &id), 0);
  uiFocusAdd(&root, UI_EVENT_KBD_COOKED);
  requeued = 0;
  uiEvent e = uiMakeCookedEvent(Point{0, 0}, 'x');
  uiQueueEvent(&e);
  PumpAt(1);
  EXPECT_EQ(requeued, 1);
  EXPECT_EQ(uiQueuedEvents(), 40);
  PumpAt(2);
  // The second pump handles the 40 waiting events, 1 + 40 = 41, and leaves their own copies for
  // the flush.
  EXPECT_EQ(requeued, 41);
  uiFlushEvents();
  EXPECT_EQ(uiQueuedEvents(), 0);
}

// With polling on, two moves before a pump merge into one motion event; with it off, each move
// queues its own.
TEST_F(Events, MotionPollingSendsOneMotionPerFrame) {
  const Taker t{"motion", true};
  Handle(&root, UI_EVENT_MOUSE_MOVE, &t);
  uiFocusAdd(&root, UI_EVENT_MOUSE_MOVE);
  uiSetMotionPolling(true);
  EXPECT_EQ(MouseGetFlags() & MOUSE_FLAG_QUEUE_MOTION, 0);
  MousePutXY(5, 6);
  MousePutXY(7, 8);
  PumpAt(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, MOUSE_MOTION);
  uiSetMotionPolling(false);
  EXPECT_NE(MouseGetFlags() & MOUSE_FLAG_QUEUE_MOTION, 0);
  got.clear();
  MousePutXY(9, 9);
  MousePutXY(10, 9);
  PumpAt(2);
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(Events, InOrderQueueingAndInputChecks) {
  KbQueuePush(kbs_event{0x1E, 1});
  uiEvent c = uiMakeCookedEvent(Point{0, 0}, 0x162);
  // Keys already waiting are moved into the ring first, so the earlier raw key is popped ahead of
  // this event.
  uiQueueEventInOrder(&c);
  uiEvent* p;
  ASSERT_TRUE(uiPopEvent(&p));
  EXPECT_EQ(p->type, UI_EVENT_KBD_RAW);
  EXPECT_EQ(p->scan(), 0x1E);
  ASSERT_TRUE(uiPopEvent(&p));
  EXPECT_EQ(p->cooked(), 0x162);

  std::vector<uint16_t> seen;
  // Static so that the lambda can reach it without a capture and still convert to a plain function
  // pointer.
  static std::vector<uint16_t>* sink;
  sink = &seen;
  KbQueuePush(kbs_event{0x1E, 1});
  EXPECT_TRUE(uiCheckInputWith([](uint16_t k) { sink->push_back(k); }));
  EXPECT_EQ(seen, (std::vector<uint16_t>{0x161}));
  KbQueuePush(kbs_event{0x1E, 0});  // a release is no press
  EXPECT_FALSE(uiCheckInput());
  Press(1, 1, 0, MOUSE_RDOWN);
  EXPECT_TRUE(uiCheckInput());
}

}  // namespace
