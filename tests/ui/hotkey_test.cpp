#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hotkey.h"

namespace {

std::vector<std::string> calls;

struct Binding {
  const char* name;
  bool takes;
};

bool record(uint16_t, uint32_t, void* data) {
  const Binding* b = static_cast<const Binding*>(data);
  calls.push_back(b->name);
  return b->takes;
}
bool other(uint16_t, uint32_t, void* data) { return record(0, 0, data); }

class Hotkeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(HotkeyInit(50), 0);
    HotkeyContext = 0xFFFFFFFFu;
    calls.clear();
  }
  void TearDown() override { HotkeyShutdown(); }
  static void Add(uint16_t key, uint32_t mask, const Binding* b) {
    ASSERT_EQ(HotkeyAdd(key, mask, record, const_cast<Binding*>(b)), 0);
  }
};

const Binding A{"A", true}, B{"B", false}, C{"C", true};
constexpr uint16_t kKey = 0x161;

TEST_F(Hotkeys, NewestFirstByContextFirstTrueEnds) {
  Add(kKey, 4, &A);
  Add(kKey, 4, &B);
  struct Case {
    uint32_t context;
    int answer;
    std::vector<std::string> called;
  } cases[] = {
      {4 | 16, 0, {"B", "A"}},
      {2, 6, {}},
      {0, 6, {}},
      {0xFFFFFFFFu, 0, {"B", "A"}},
  };
  for (const Case& c : cases) {
    calls.clear();
    HotkeyContext = c.context;
    EXPECT_EQ(HotkeyDispatch(kKey), c.answer) << c.context;
    EXPECT_EQ(calls, c.called) << c.context;
  }
  HotkeyContext = 4;
  Add(kKey, 4, &C);
  calls.clear();
  EXPECT_EQ(HotkeyDispatch(kKey), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"C"}));
  EXPECT_EQ(HotkeyDispatch(0x162), 6);
}

TEST_F(Hotkeys, ThirdBindingGrowsTheKeysArray) {
  const Binding x{"x", false}, y{"y", false}, z{"z", false};
  Add(kKey, 1, &x);
  Add(kKey, 1, &y);
  EXPECT_EQ(HotkeyLookup(kKey)->entries.capacity, 2);
  Add(kKey, 1, &z);
  EXPECT_EQ(HotkeyLookup(kKey)->entries.capacity, 4);
  EXPECT_EQ(HotkeyDispatch(kKey), 6);
  EXPECT_EQ(calls, (std::vector<std::string>{"z", "y", "x"}));
}

TEST_F(Hotkeys, HelpTextIsTheRegistrysOwn) {
  char* help = strdup("Toggle the map");
  ASSERT_EQ(HotkeyAddHelp(kKey, 4 | 16, record, const_cast<Binding*>(&A), help), 0);
  free(help);
  // Removing context 4 leaves 16: nothing became empty.
  EXPECT_EQ(HotkeyRemove(kKey, 4, record), nullptr);
  HotkeyContext = 4;
  EXPECT_EQ(HotkeyDispatch(kKey), 6);
  HotkeyContext = 16;
  EXPECT_EQ(HotkeyDispatch(kKey), 0);
  // Emptied: its help text is answered and it stays, unable to fire.
  const char* h = HotkeyRemove(kKey, 16, record);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(h, "Toggle the map");
  HotkeyContext = 0xFFFFFFFFu;
  EXPECT_EQ(HotkeyDispatch(kKey), 6);
  EXPECT_EQ(HotkeyLookup(kKey)->newest, 0);
}

TEST_F(Hotkeys, DeleteUnlinksEmptiedBindingsOfThatCallback) {
  Add(kKey, 4 | 8, &A);
  ASSERT_EQ(HotkeyAdd(kKey, 4, other, const_cast<Binding*>(&C)), 0);
  Add(kKey, 4, &B);
  EXPECT_EQ(HotkeyDelete(0x170, 4, record), 6);
  EXPECT_EQ(HotkeyDelete(kKey, 4, record), 0);  // B goes, A keeps 8
  HotkeyContext = 4 | 8;
  EXPECT_EQ(HotkeyDispatch(kKey), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"C"}));
  calls.clear();
  HotkeyContext = 8;
  EXPECT_EQ(HotkeyDispatch(kKey), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"A"}));
  // The freed slot is handed out again.
  Add(kKey, 2, &B);
  EXPECT_EQ(HotkeyLookup(kKey)->entries.count, 3);
}

// Callbacks that change the registry while it walks the key.
bool add_many(uint16_t key, uint32_t, void*) {
  calls.push_back("adder");
  // New keys past the table's 80 % (a rehash moves every key record) and
  // more bindings of this key (its array grows).
  for (uint16_t k = 1; k <= 60; k++) HotkeyAdd(uint16_t(0x900 + k), 1, record, nullptr);
  for (int i = 0; i < 5; i++) HotkeyAdd(key, 1, other, const_cast<Binding*>(&A));
  return false;
}
bool delete_older(uint16_t key, uint32_t, void*) {
  calls.push_back("deleter");
  HotkeyDelete(key, 0xFFFFFFFFu, record);
  // Bindings added now may not take the dropped slots while the walk runs.
  HotkeyAdd(key, 1, other, const_cast<Binding*>(&C));
  return false;
}

TEST_F(Hotkeys, CallbacksMayChangeTheRegistryDuringADispatch) {
  const Binding old{"old", false};
  Add(kKey, 1, &old);
  ASSERT_EQ(HotkeyAdd(kKey, 1, add_many, nullptr), 0);
  EXPECT_EQ(HotkeyDispatch(kKey), 6);
  // The walk went on to the older binding, not to those just added.
  EXPECT_EQ(calls, (std::vector<std::string>{"adder", "old"}));
  calls.clear();
  EXPECT_EQ(HotkeyDispatch(kKey), 0);  // now the newest ones take it
  EXPECT_EQ(calls.front(), "A");

  HotkeyShutdown();
  ASSERT_EQ(HotkeyInit(50), 0);
  calls.clear();
  const Binding gone{"gone", true};
  Add(kKey, 1, &gone);
  ASSERT_EQ(HotkeyAdd(kKey, 1, delete_older, nullptr), 0);
  EXPECT_EQ(HotkeyDispatch(kKey), 6);
  EXPECT_EQ(calls, (std::vector<std::string>{"deleter"}));
  calls.clear();
  EXPECT_EQ(HotkeyDispatch(kKey), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"C"}));
}

}  // namespace
