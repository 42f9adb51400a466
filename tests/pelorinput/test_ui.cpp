// The game's UI root: start-up, the key and mouse handlers, the control
// hotkeys, the key reads and the head-set.
#include <vector>

#include "flightstep.h"
#include "headset.h"
#include "input_fixture.h"
#include "mouse.h"

namespace {

using Ui = InputTest;

// first_startup is already 1 when the body begins, so the input_startup() call here is a repeat:
// it returns 0 and leaves the input active.
TEST_F(Ui, StartsOnce) {
  EXPECT_EQ(first_startup, 1);
  EXPECT_EQ(input_startup(), 0);
  EXPECT_TRUE(input_active());
  uiSlab* current = nullptr;
  uiGetCurrentSlab(&current);
  EXPECT_EQ(current, &main_slab);
  EXPECT_EQ(main_slab.root, &root_region);
  EXPECT_EQ(root_region.r->right - root_region.r->left, 320);
  EXPECT_EQ(root_region.r->bottom - root_region.r->top, 400);
  EXPECT_EQ(uiClickHoldTime, 5u);
  EXPECT_EQ(uiDoubleClickTime, 175u);
  // Motion polling: the pointer's moves are not queued.
  EXPECT_EQ(MouseGetFlags() & MOUSE_FLAG_QUEUE_MOTION, 0);
}

// Keys reach the root region through the toolkit's pump: the raw key
// first (the digits), then the cooked key to the flight keys or the
// hotkeys.
TEST_F(Ui, KeysThroughThePump) {
  // Static so that the lambda below can count without a capture; set to 0 again because a static
  // keeps its value if the test is repeated in one process.
  static int hotkey_calls;
  hotkey_calls = 0;
  const uint16_t q = KB_FLAG_DOWN | 'q';
  const hotkey_callback count = [](uint16_t, uint32_t, void*) { return ++hotkey_calls > 0; };
  HotkeyAdd(q, 4, count, nullptr);
  KbQueuePush(kbs_event{0x50, 1});  // down arrow
  KbQueuePush(kbs_event{0x10, 1});  // q
  KbQueuePush(kbs_event{0x03, 1});  // 2
  uiPumpEvents();
  EXPECT_EQ(key_directions, KEY_NOSE_UP);
  EXPECT_EQ(hotkey_calls, 1);
  // The digit 2 gives throttle 1 here, without a hotkey of its own in this test.
  EXPECT_EQ(PELOR_current_throttle, 1);
  KbQueuePush(kbs_event{0x50, 0});
  KbQueuePush(kbs_event{0x10, 0});
  KbQueuePush(kbs_event{0x03, 0});
  uiPumpEvents();
  EXPECT_EQ(key_directions, 0);
  // Outside the flying contexts the flight keys do not move anything.
  HotkeyContext = 1;
  // The same press that gave KEY_NOSE_UP above; only the context differs.
  KbQueuePush(kbs_event{0x50, 1});
  uiPumpEvents();
  EXPECT_EQ(key_directions, 0);
  KbQueuePush(kbs_event{0x50, 0});
  uiPumpEvents();
  HotkeyDelete(q, 4, count);
}

TEST_F(Ui, ControlHotkeys) {
  // The comma expression installs the hotkeys and yields 0; as a static's initialiser it runs once
  // per process, so a repeated test does not install them twice.
  static int once = (install_input_hotkeys(), 0);
  (void)once;
  struct Case {
    const char* name;
    uint16_t key;
    int from, to;
  } cases[] = {
      {"'+'", '+', 4, 5},  {"'='", '=', 4, 5},   {"number-pad '+'", 0x202B, 4, 5},
      {"'-'", '-', 4, 3},  {"'_'", '_', 4, 3},   {"number-pad '-'", 0x202D, 4, 3},
      {"'+' at the top", '+', 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PELOR_current_throttle = static_cast<unsigned char>(c.from);
    EXPECT_EQ(HotkeyDispatch(static_cast<uint16_t>(c.key | KB_FLAG_DOWN)), 0);
    EXPECT_EQ(PELOR_current_throttle, c.to);
  }
  // Outside flight they are not live.
  HotkeyContext = 2;
  // 6 comes back when no live hotkey takes the key, 0 when one has run.
  EXPECT_EQ(HotkeyDispatch(KB_FLAG_DOWN | '+'), 6);
  HotkeyContext = 4 | 16;
  // Both start away from zero, so the zeros below show that the number-pad 5 hotkey ran.
  ke = dke = F(1);
  EXPECT_EQ(HotkeyDispatch(KB_FLAG_DOWN | 0x2035), 0);  // number-pad 5
  EXPECT_EQ(ke.val, 0);
  EXPECT_EQ(dke.val, 0);
}

std::vector<int> mouse_calls;
// The callbacks log their number, so mouse_calls shows the order as well as who ran. This one
// returns false, which lets later callbacks see the event; the other two return true, which ends
// the walk.
bool mouse_a(uiEvent*, Region*, void*) {
  mouse_calls.push_back(1);
  return false;
}
bool mouse_b(uiEvent*, Region*, void*) {
  mouse_calls.push_back(2);
  return true;
}
bool mouse_c(uiEvent*, Region*, void*) {
  mouse_calls.push_back(3);
  return true;
}

// Callbacks run in the order of installing, where their context shares a bit with HotkeyContext.
// In context 6 all three match: mouse_a returns false, mouse_b returns true, and mouse_c is not
// reached, hence {1, 2}. In context 4 mouse_b is passed over, hence {1, 3}.
TEST_F(Ui, MouseCallbacks) {
  num_maus_callbacks = 0;
  EXPECT_TRUE(install_maus_callback(mouse_a, 4));
  EXPECT_TRUE(install_maus_callback(mouse_b, 2));
  EXPECT_TRUE(install_maus_callback(mouse_c, 4));
  EXPECT_FALSE(install_maus_callback(mouse_a, 4));  // a fourth
  EXPECT_EQ(num_maus_callbacks, 3);
  uiEvent ev = uiMakeMouseEvent(Point{10, 10}, UI_EVENT_MOUSE, MOUSE_LDOWN, 0, 1);
  struct Case {
    uint32_t context;
    std::vector<int> calls;
  } cases[] = {{4, {1, 3}}, {2, {2}}, {6, {1, 2}}, {1, {}}};
  for (const Case& c : cases) {
    mouse_calls.clear();
    HotkeyContext = c.context;
    // The root handler returns false even when a callback returned true.
    EXPECT_FALSE(main_maus_callback(&ev, &root_region, nullptr));
    EXPECT_EQ(mouse_calls, c.calls) << c.context;
  }
  // Motion is not a button event.
  mouse_calls.clear();
  // Context 4 would run mouse_a and mouse_c for a button, so the empty list is due to the event's
  // type.
  HotkeyContext = 4;
  uiEvent moved = uiMakeMouseEvent(Point{10, 10}, UI_EVENT_MOUSE_MOVE, MOUSE_MOTION, 0, 0);
  main_maus_callback(&moved, &root_region, nullptr);
  EXPECT_TRUE(mouse_calls.empty());
  num_maus_callbacks = 0;
}

TEST_F(Ui, KbhitDropsWhatComesBeforeAPress) {
  EXPECT_FALSE(input_kbhit());
  KbQueuePush(kbs_event{0x1E, 0});  // a release
  KbQueuePush(kbs_event{0x2A, 1});  // Shift down
  KbQueuePush(kbs_event{0x30, 1});  // 'B'
  EXPECT_TRUE(input_kbhit());
  EXPECT_TRUE(input_kbhit());  // the press stays until it is read
  // Shift's press was dropped from the queue, yet it still makes this key a capital.
  EXPECT_EQ(input_getch(), 'B');
  KbQueuePush(kbs_event{0x2A, 0});
  EXPECT_FALSE(input_kbhit());
  // The lone Shift release was taken off the queue although input_kbhit() returned false.
  EXPECT_EQ(KbQueuePeek().code, KBC_NONE);
}

using GetchTest = WindowTest;

TEST_F(GetchTest, WaitsForAKeyThatComesLater) {
  plat_script_load_text("40 press 0x20\n");  // 'd', frames ahead
  EXPECT_EQ(input_getch(), 'd');
}

// Without this way out the wait for a key would not end; callers get 0 in place of a key.
TEST_F(GetchTest, EndsWhenTheWindowHasBeenClosed) {
  gShellQuitSeen = 1;
  EXPECT_EQ(input_getch(), 0);
}

TEST_F(Ui, HeadsetWithoutADevice) {
  headset_startup();
  EXPECT_FALSE(headset_present());
  // Starting at 1 shows that the call writes zeros rather than leaving the angles alone.
  fixang yaw = 1, pitch = 1, roll = 1;
  headset_get_orientation(&yaw, &pitch, &roll);
  EXPECT_EQ(yaw, 0);
  EXPECT_EQ(pitch, 0);
  EXPECT_EQ(roll, 0);
  const _inp6d_event* e = headset_event();
  EXPECT_EQ(e->buttons, 0);
  headset_shutdown();
}

// A preference falls back to what the device offers: 2 needs second, else it becomes 1 if first is
// set, else 0. It does not move up: with only second set, 1 is stored as 0.
TEST_F(Ui, HeadsetPreference) {
  const I6dInfo* was = i6d_info;
  struct Case {
    uint8_t first, second;
    uint16_t v, stored;
  } cases[] = {{0, 0, 2, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, {1, 0, 2, 1}, {1, 0, 1, 1},
               {0, 1, 2, 2}, {0, 1, 1, 0}, {1, 1, 2, 2}};
  for (const Case& c : cases) {
    const I6dInfo info{"Test", 0, c.first, c.second};
    i6d_info = &info;
    EXPECT_EQ(headset_pref(c.v), c.stored) << int(c.first) << int(c.second) << " " << c.v;
  }
  // i6d_info last pointed at a local of the loop, so it must be put back before anything else
  // reads it.
  i6d_info = was;
}

}  // namespace
