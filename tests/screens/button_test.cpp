// Buttons, toggles and lists on the test screen, with mouse events going
// through the toolkit's own dispatch and pump.
#include <vector>

#include "errtype.h"
#include "memall.h"
#include "mouse.h"
#include "screens_fixture.h"

namespace {

// A plain copy of a gadget event's three fields, so that tests can compare whole sequences with
// one EXPECT_EQ.
struct GadgEv {
  uint16_t kind, action;
  int32_t value;
  bool operator==(const GadgEv&) const = default;
};
// Filled by the record handler in the order of arrival. It outlives a test, so SetUp empties it.
std::vector<GadgEv> got;

// Returns false so that recording does not claim the event.
bool record(uiEvent* ev, Region*, void*) {
  got.push_back({gadg_kind(ev), gadg_action(ev), gadg_value(ev)});
  return false;
}

// A listener on a list or a toggle also sees gadget events of other kinds. This picks out one kind
// and keeps the order.
std::vector<GadgEv> of_kind(uint16_t kind) {
  std::vector<GadgEv> v;
  for (const GadgEv& e : got)
    if (e.kind == kind) v.push_back(e);
  return v;
}

// The first colour is for the plain state, the second for the highlighted one. The other fields
// start at zero.
ButtonDisplay solid(int32_t normal, int32_t high, uint16_t flags = 0) {
  ButtonDisplay d{};
  d.kind = BD_SOLID;
  d.first.color = normal;
  d.second.color = high;
  d.flags = flags;
  return d;
}

class Buttons : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    got.clear();
  }
  // A button over (20, 10)-(40, 30) whose gadget events are recorded.
  void MakeButton(const ButtonDisplay& look) {
    // The right and bottom edges do not belong to the button: its last pixel is (39, 29).
    const Rect r{20, 10, 40, 30};
    ASSERT_EQ(ButtonGadgInit(&root, &b, &r, 1, &look), 0);
    // An ASSERT leaves only the function it stands in, so tests wrap this call in
    // ASSERT_NO_FATAL_FAILURE to stop when it fails.
    Listen(&b);
  }
  void Listen(Region* g) { ASSERT_EQ(uiInstallHandler(g, UI_EVENT_GADGET, record, nullptr, nullptr), 0); }
  // An event as the pump hands it out; buttons: those held after it.
  static void Mouse(short x, short y, uint16_t action, uint8_t buttons) {
    // Motion travels as an event type of its own; presses and releases share the other one.
    uiEvent ev = uiMakeMouseEvent(Point{x, y}, action == MOUSE_MOTION ? UI_EVENT_MOUSE_MOVE : UI_EVENT_MOUSE,
                                  action, now, buttons);
    // Goes straight to the regions, past the queue. The click and double-click timing of the pump
    // therefore plays no part in tests that use Mouse.
    uiDispatchEvent(&ev);
  }
  // Each button has a down bit and an up bit: button 0 uses 1 << 1 and 1 << 2, button 1 uses 1 <<
  // 3 and 1 << 4. The press says that the button is held, the release that none is.
  static void Click(short x, short y, int button) {
    Mouse(x, y, uint16_t(1u << (2 * button + 1)), uint8_t(1u << button));
    Mouse(x, y, uint16_t(1u << (2 * button + 2)), 0);
  }
  // Pushed into the mouse layer as the shell does.
  static void Push(short x, short y, uint8_t type, uint8_t buttons) {
    _qzMouseEvent e{};
    e.x = x;
    e.y = y;
    e.type = type;
    // The stamp is the clock as the last PumpAt left it, so the order of Push and PumpAt sets the
    // time between events.
    e.timestamp = now;
    e.buttons = buttons;
    MousePushEvent(e);
  }
  // Sets the clock first, because the pump measures its waiting times against it.
  static void PumpAt(uint32_t t) {
    now = t;
    ASSERT_EQ(uiPumpEvents(), 0);
  }

  _ButtonGadg b;
};

// The one test here that sends a click through the queue, where the toolkit's timing counts. The
// button reports twice: at the release, and again once no second click can follow.
TEST_F(Buttons, PressAndReleaseInsideThenTheClickNotice) {
  uiClickButtons = 1;  // the game's settings: the left button has double clicks
  uiClickHoldTime = 5;
  uiDoubleClickTime = 175;
  ASSERT_NO_FATAL_FAILURE(MakeButton(solid(33, 44, BD_XOR_HILITE)));
  RegionExpose(&b, b.r);
  EXPECT_EQ(Pixel(30, 20), 33);

  Push(25, 15, MOUSE_LDOWN, 1);
  PumpAt(1);
  EXPECT_EQ(b.highlighted, 0);  // the toolkit holds the press back for a while
  // Nine ticks after the last pump the hold time of 5 is over, and the press reaches the button.
  PumpAt(10);
  EXPECT_EQ(b.highlighted, 1);
  // The highlight fills with 44 and then XORs the whole area with 255, which gives 211.
  EXPECT_EQ(Pixel(30, 20), 44 ^ 255);
  Push(26, 15, MOUSE_LUP, 0);
  PumpAt(12);
  // The event comes at the release but carries the bit of the press that began it.
  EXPECT_EQ(got, (std::vector<GadgEv>{{GADG_BUTTON, MOUSE_LDOWN, 0}}));
  EXPECT_EQ(b.highlighted, 0);
  EXPECT_EQ(b.state, 0x400);  // a click is pending
  // 288 ticks after the last pump, well past the double-click time of 175, so the waiting click is
  // sent and the button gives up its state and focus.
  PumpAt(300);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].kind, GADG_BUTTON);
  EXPECT_EQ(got[1].action, 0x400);
  EXPECT_EQ(b.state, 0);
  EXPECT_EQ(b.focused, 0);
  ButtonGadgDestroy(&b);
}

// A press counts only if the release comes over the button. Leaving it removes the highlight, and
// the later release must not leave a half-finished press behind.
TEST_F(Buttons, DraggingOutBeforeTheReleaseSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(MakeButton(solid(33, 44)));
  Mouse(25, 15, MOUSE_LDOWN, 1);
  EXPECT_EQ(b.highlighted, 1);
  EXPECT_EQ(b.focused, 1);
  EXPECT_EQ(Pixel(30, 20), 44);
  Mouse(60, 15, MOUSE_MOTION, 1);
  EXPECT_EQ(b.highlighted, 0);
  EXPECT_EQ(Pixel(30, 20), 33);  // drawn plain again
  Mouse(60, 15, MOUSE_LUP, 0);   // reaches what lies there, not the button
  // The button did not get the release, so its state is checked after this motion, which says that
  // no button is held any more.
  Mouse(61, 15, MOUSE_MOTION, 0);
  EXPECT_EQ(b.state, 0);
  EXPECT_EQ(b.focused, 0);
  Mouse(25, 15, MOUSE_MOTION, 0);
  // A release without a press of its own must send nothing, even over the button.
  Mouse(25, 15, MOUSE_LUP, 0);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(b.highlighted, 0);
  ButtonGadgDestroy(&b);
}

// While the mouse button stays down, leaving only suspends the press: coming back lights the
// button again and the release reports it as usual.
TEST_F(Buttons, AHeldPressThatComesBackCountsAgain) {
  ASSERT_NO_FATAL_FAILURE(MakeButton(solid(33, 44)));
  Mouse(25, 15, MOUSE_LDOWN, 1);
  Mouse(60, 15, MOUSE_MOTION, 1);
  EXPECT_EQ(b.highlighted, 0);
  Mouse(30, 15, MOUSE_MOTION, 1);
  EXPECT_EQ(b.highlighted, 1);
  EXPECT_EQ(Pixel(30, 20), 44);
  Mouse(30, 15, MOUSE_LUP, 0);
  EXPECT_EQ(got, (std::vector<GadgEv>{{GADG_BUTTON, MOUSE_LDOWN, 0}}));
  ButtonGadgDestroy(&b);
}

// The second press of a double click arrives with its own bit in place of the plain down bit. It
// must start a press all the same, and the event hands that bit on.
TEST_F(Buttons, ADoublePressReportsItsDoubleBit) {
  ASSERT_NO_FATAL_FAILURE(MakeButton(solid(33, 44)));
  Mouse(25, 15, uint16_t(UI_MOUSE_DOUBLE), 1);  // the toolkit's second press of a double click
  Mouse(25, 15, MOUSE_LUP, 0);
  EXPECT_EQ(got, (std::vector<GadgEv>{{GADG_BUTTON, UI_MOUSE_DOUBLE, 0}}));
  ButtonGadgDestroy(&b);
}

TEST_F(Buttons, AListCancelsAPressMovedOntoAnotherButton) {
  _ButtonList list;
  Rect rects[2] = {{10, 10, 30, 20}, {40, 10, 60, 20}};
  ButtonDisplay looks[2] = {solid(31, 41), solid(32, 42)};
  ASSERT_EQ(ButtonListInit(&root, &list, 1, 2, rects, looks), 0);
  // The list's region is the smallest rectangle around its buttons: from 10, the left edge of the
  // first, to 60, the right edge of the second.
  EXPECT_EQ(list.r->left, 10);
  EXPECT_EQ(list.r->right, 60);
  // -1 means that the mouse has not been on a button yet; otherwise current is an index into the
  // rectangles.
  EXPECT_EQ(list.current, -1);
  Listen(&list);
  RegionExpose(&root, root.r);
  EXPECT_EQ(Pixel(20, 15), 31);
  EXPECT_EQ(Pixel(50, 15), 32);
  EXPECT_EQ(Pixel(35, 15), kRootColour);  // between the buttons the root shows

  Mouse(15, 15, MOUSE_LDOWN, 1);
  EXPECT_EQ(list.current, 0);
  EXPECT_EQ(Pixel(20, 15), 41);
  Mouse(45, 15, MOUSE_MOTION, 1);
  // The index follows the mouse, but the press does not move with it: the second button stays
  // plain and the release there sends nothing.
  EXPECT_EQ(list.current, 1);
  EXPECT_EQ(list.highlighted, 0);
  EXPECT_EQ(Pixel(20, 15), 31);  // the button left behind is drawn plain
  EXPECT_EQ(Pixel(50, 15), 32);
  Mouse(45, 15, MOUSE_LUP, 0);
  EXPECT_TRUE(of_kind(GADG_LIST).empty());

  Click(45, 15, 0);
  Click(45, 15, 1);
  // The value is the index of the button. The right click is reported with the left and double
  // bits set as well, so its action is not equal to the right button's bit alone.
  EXPECT_EQ(of_kind(GADG_LIST), (std::vector<GadgEv>{{GADG_LIST, MOUSE_LDOWN, 1},
                                                     {GADG_LIST, MOUSE_RDOWN | MOUSE_LDOWN | UI_MOUSE_DOUBLE, 1}}));
  ButtonListDestroy(&list);
}

// The list's region also covers the gaps between its buttons. An event there belongs to whatever
// lies beneath, so the list has to let it through.
TEST_F(Buttons, AListPassesOnWhatIsNotOnAButton) {
  static int under;
  under = 0;
  Region beneath;
  const Rect br{0, 0, 80, 40};
  ASSERT_EQ(RegionCreate(&root, &beneath, &br, 0, 0, 0x10F, nullptr, nullptr, nullptr, nullptr), 0);
  // Counts and returns true to claim the event. The counter is static because the lambda may not
  // capture.
  ASSERT_EQ(uiInstallHandler(&beneath, UI_EVENT_MOUSE, [](uiEvent*, Region*, void*) { return ++under > 0; },
                             nullptr, nullptr), 0);
  _ButtonList list;
  Rect rects[2] = {{10, 10, 30, 20}, {40, 10, 60, 20}};
  ButtonDisplay looks[2] = {solid(31, 41), solid(32, 42)};
  ASSERT_EQ(ButtonListInit(&root, &list, 1, 2, rects, looks), 0);
  Click(35, 15, 0);  // inside the list's region, between its buttons
  // Both the press and the release came through.
  EXPECT_EQ(under, 2);
  // Starts as true, so the check below fails if the call leaves it alone. The list must still be
  // visible after passing events on.
  bool hidden = true;
  RegionIsHidden(&list, &hidden);
  EXPECT_FALSE(hidden);
  ButtonListDestroy(&list);
  RegionDestroy(&beneath, false);
}

// The left button steps forward and the right one back, both wrapping around at three values.
TEST_F(Buttons, AToggleStepsThroughItsValues) {
  _ButtonToggle t;
  int32_t value = 7;  // out of range: becomes 0
  ButtonDisplay looks[3] = {solid(31, 31), solid(32, 32), solid(33, 33)};
  const Rect r{20, 10, 40, 30};
  // Made without a look of its own, since ButtonToggleInit supplies one look per value.
  ASSERT_EQ(ButtonGadgInit(&root, &t, &r, 1, nullptr), 0);
  // The toggle keeps the address and writes every step into the caller's variable, which must live
  // as long as the toggle does.
  ASSERT_EQ(ButtonToggleInit(&t, 3, &value, looks), 0);
  EXPECT_EQ(value, 0);
  Listen(&t);
  RegionExpose(&t, t.r);
  EXPECT_EQ(Pixel(30, 20), 31);
  std::vector<int32_t> seen;
  for (int i = 0; i < 3; i++) {
    Click(25, 15, 0);
    seen.push_back(value);
    // The looks are 31, 32 and 33, so the colour on the screen shows which value is being drawn.
    EXPECT_EQ(Pixel(30, 20), 31 + value);
  }
  for (int i = 0; i < 3; i++) {
    Click(25, 15, 1);
    seen.push_back(value);
    EXPECT_EQ(Pixel(30, 20), 31 + value);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 0, 2, 1, 0}));
  const std::vector<GadgEv> steps = of_kind(GADG_TOGGLE);
  ASSERT_EQ(steps.size(), 6u);
  // The event carries the value after the step, not the one before it.
  for (size_t i = 0; i < steps.size(); i++) EXPECT_EQ(steps[i].value, seen[i]);
  ButtonToggleDestroy(&t);
}

// BD_NONE lets the root show through, while BD_NOTHING keeps the root out and leaves the clear
// colour.
TEST_F(Buttons, KindNoneLeavesTheAreaToTheRegionUnderneath) {
  for (uint8_t kind : {BD_NONE, BD_NOTHING}) {
    // Wipes the pixels of the previous pass, which could otherwise pass for the result of this
    // one.
    FillBackground();
    ButtonDisplay look{};
    look.kind = kind;
    const Rect r{20, 10, 40, 30};
    ASSERT_EQ(ButtonGadgInit(&root, &b, &r, 1, &look), 0);
    RegionExpose(&root, root.r);
    EXPECT_EQ(Pixel(30, 20), kind == BD_NONE ? kRootColour : kClearColour) << int(kind);
    EXPECT_EQ(Pixel(20, 10), kind == BD_NONE ? kRootColour : kClearColour) << int(kind);
    // Just outside, since the right edge is excluded; the root is drawn there for both kinds.
    EXPECT_EQ(Pixel(40, 20), kRootColour);
    ButtonGadgDestroy(&b);
  }
}

// Drawing must place things by the whole rectangle and use the exposed part only for clipping.
// Otherwise a partial redraw would shift the bitmap or draw an outline around the part.
TEST_F(Buttons, APartExposedAgainMatchesTheWhole) {
  uint8_t bits[12 * 9];
  for (int i = 0; i < 12 * 9; i++) bits[i] = uint8_t(10 + i % 30);
  grs_bitmap bm;
  gr_init_bitmap(&bm, bits, BMT_FLAT8, 0, 12, 9);
  ButtonDisplay look{};
  look.kind = BD_BITMAP;
  look.first.bitmap = &bm;
  // Centred, the bitmap's corner is at (30 - 6, 20 - 4) = (24, 16).
  look.second.anchor = Point{6, 4};
  look.flags = BD_OUTLINE;
  const Rect r{20, 10, 40, 30};
  ASSERT_EQ(ButtonGadgInit(&root, &b, &r, 1, &look), 0);
  RegionExpose(&b, b.r);
  std::vector<uint8_t> whole(pixels, pixels + sizeof pixels);
  FillBackground();
  // Crosses the bitmap's corner but touches no edge of the button, so it shows some of the picture
  // and no outline.
  const Rect part{22, 12, 29, 19};
  RegionExpose(&b, &part);
  for (int y = 0; y < kScreenH; y++)
    for (int x = 0; x < kScreenW; x++) {
      const bool in = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
      // Outside the part the background must be untouched, which catches drawing that is not
      // clipped.
      ASSERT_EQ(Pixel(x, y), in ? whole[size_t(y * kScreenW + x)] : Background(x, y)) << x << ", " << y;
    }
  ButtonGadgDestroy(&b);
}

// A caller may destroy a gadget whatever its init returned, so a failed init must leave the
// structure in a state that destroy accepts.
TEST_F(Buttons, DestroyingAHalfMadeGadgetIsHarmless) {
  // No rectangle: no region is made.
  EXPECT_NE(ButtonGadgInit(&root, &b, nullptr, 1, nullptr), 0);
  ButtonGadgDestroy(&b);
  _TextGadg t;
  char text[8] = "";
  EXPECT_NE(TextGadgInit(&root, &t, nullptr, 1, text, 8, 0), 0);
  TextGadgDestroy(&t);
  EXPECT_EQ(root.sub_region, nullptr);

  // No memory for the handler: the region is made, the handler is not.
  const MemAllocatorSet& base = MemBaseAllocator();
  const Rect r{20, 10, 40, 30};
  Rect rects[1] = {r};
  ButtonDisplay looks[1] = {solid(31, 41)};
  _ButtonList list;
  // Only allocation fails. Freeing still goes to the base allocator, so blocks obtained earlier
  // can be released.
  ASSERT_EQ(MemPushAllocator([](size_t) -> void* { return nullptr; }, base.realloc, base.free), 0);
  EXPECT_EQ(ButtonGadgInit(&root, &b, &r, 1, nullptr), ERR_NOMEM);
  EXPECT_EQ(ButtonListInit(&root, &list, 1, 1, rects, looks), ERR_NOMEM);
  EXPECT_EQ(TextGadgInit(&root, &t, &r, 1, text, 8, 0), ERR_NOMEM);
  MemPopAllocator();
  // A failed init leaves its region linked under the root, so the destroy calls are needed even
  // after ERR_NOMEM.
  EXPECT_NE(root.sub_region, nullptr);
  ButtonGadgDestroy(&b);
  ButtonListDestroy(&list);
  TextGadgDestroy(&t);
  EXPECT_EQ(root.sub_region, nullptr);
  ButtonGadgDestroy(&b);  // and again
}

}  // namespace
