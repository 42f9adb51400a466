/*
 * Checks the configuration table through its public calls: start-up nesting, key matching,
 * conversion between text and lists, and the priority and source kept with an entry. The tests set
 * values directly or load a file written by the fixture, then read them back. Return codes are
 * checked as closely as values, since they tell a stopped library from a running one and an absent
 * key from a present one.
 */
#include <cstring>

#include "cfgtest.h"
#include "memall.h"

namespace {

TEST_F(CfgTest, StartupNestsAndShutdownBalances) {
  CfgSetValue("where", CFG_INT, CfgInt(3));
  // A nested start answers ERR_NOTFOUND yet still counts. With the fixture's own start there are
  // now two, so it takes two shutdowns to reach ERR_NONE.
  EXPECT_EQ(CfgStartup(), ERR_NOTFOUND);
  EXPECT_EQ(CfgShutdown(), ERR_NOTFOUND);  // one start-up left
  EXPECT_EQ(get("where"), "3");
  EXPECT_EQ(CfgShutdown(), ERR_NONE);
  EXPECT_EQ(CfgShutdown(), ERR_NOTSTARTED);
  EXPECT_FALSE(CfgKeyExists("where"));
  EXPECT_EQ(CfgSetValue("where", CFG_INT, CfgInt(3)), ERR_NOTSTARTED);
  EXPECT_EQ(load("x.cfg"), ERR_NOTSTARTED);
  EXPECT_EQ(save("x.cfg"), ERR_NOTSTARTED);
  char* w[] = {const_cast<char*>(""), const_cast<char*>("a=1")};
  EXPECT_EQ(CfgParseArgs(2, w, nullptr), ERR_NOTSTARTED);
  EXPECT_EQ(CfgStartup(), ERR_NONE);
  EXPECT_FALSE(CfgKeyExists("where"));  // a fresh table
}

TEST_F(CfgTest, KeysIgnoreCaseAndCountFiftyCharacters) {
  CfgSetValue("Fly", CFG_TEXT, CfgText("1"));
  EXPECT_EQ(get("fly"), "1");
  EXPECT_EQ(get("FLY"), "1");
  std::string k50(50, 'k');
  // Both keys share their first 50 characters, so the second set overwrites the first and the bare
  // 50-character key finds "b".
  CfgSetValue((k50 + "first").c_str(), CFG_TEXT, CfgText("a"));
  CfgSetValue((k50 + "second").c_str(), CFG_TEXT, CfgText("b"));
  EXPECT_EQ(get(k50.c_str()), "b");
  // Keys whose hash is negative (a first byte above 0x7F).
  CfgSetValue("\xE9t\xE9", CFG_TEXT, CfgText("summer"));
  CfgSetValue("\xFF\xFF\xFF\xFF", CFG_TEXT, CfgText("ff"));
  EXPECT_EQ(get("\xE9T\xE9"), "summer");
  EXPECT_EQ(get("\xFF\xFF\xFF\xFF"), "ff");
  // A null key gets the not-started code even while the library runs.
  EXPECT_EQ(CfgSetValue(nullptr, CFG_TEXT, CfgText("x")), ERR_NOTSTARTED);
}

TEST_F(CfgTest, ManyKeysSurviveGrowth) {
  for (int i = 0; i < 200; i++) CfgSetValue(("key" + std::to_string(i)).c_str(), CFG_INT, CfgInt(i));
  for (int i = 0; i < 200; i += 7) EXPECT_EQ(get(("KEY" + std::to_string(i)).c_str()), std::to_string(i));
}

TEST_F(CfgTest, GetStringAlwaysTerminates) {
  CfgSetValue("name", CFG_TEXT, CfgText("abcdef"));
  char buf[8];
  memset(buf, 'z', sizeof buf);
  EXPECT_TRUE(CfgGetString("name", buf, 4));
  EXPECT_STREQ(buf, "abc");
  // Size 4 covers three characters and the terminator at index 3, so index 4 must stay untouched.
  EXPECT_EQ(buf[4], 'z');
  memset(buf, 'z', sizeof buf);
  EXPECT_TRUE(CfgGetString("name", buf, 0));  // only tests
  EXPECT_EQ(buf[0], 'z');
  // An exact fit: six characters and the terminator.
  EXPECT_TRUE(CfgGetString("name", buf, 7));
  EXPECT_STREQ(buf, "abcdef");
  EXPECT_FALSE(CfgGetString("nothing", buf, 8));
}

TEST_F(CfgTest, GetValuesSplitsAtBlanksAndCommas) {
  struct {
    const char* value;
    int kind, count;
    std::vector<std::string> texts;
    std::vector<int> nums;
  } cases[] = {
      {"1, 2  3", CFG_INT, 5, {}, {1, 2, 3}},
      {"1, 2  3", CFG_INT, 2, {}, {1, 2}},
      {"  -7,x,+4 12abc", CFG_INT, 0, {}, {-7, 0, 4, 12}},
      {"4294967297", CFG_INT, 1, {}, {1}},  // wraps as 32 bits
      {"a,b c,,d ", CFG_TEXT, -1, {"a", "b", "c", "d"}, {}},
      {",x", CFG_TEXT, 0, {"", "x"}, {}},
      {"", CFG_TEXT, 3, {}, {}},
  };
  for (auto& c : cases) {
    CfgSetValue("v", CFG_TEXT, CfgText(c.value));
    CfgValue out[8];
    // Goes in as the limit and comes back as the number found: 2 stops "1, 2  3" after two values,
    // while 0 and -1 set no limit.
    int n = c.count;
    ASSERT_TRUE(CfgGetValues("v", c.kind, out, &n)) << c.value;
    if (c.kind == CFG_INT) {
      ASSERT_EQ(n, int(c.nums.size())) << c.value;
      for (int i = 0; i < n; i++) EXPECT_EQ(out[i].num, c.nums[i]) << c.value;
    } else {
      // A run of separators counts once, so "a,b c,,d " gives four texts, but a leading comma
      // gives an empty first one.
      ASSERT_EQ(n, int(c.texts.size())) << c.value;
      for (int i = 0; i < n; i++) {
        EXPECT_EQ(out[i].text, c.texts[i]) << c.value;
        // The texts handed back belong to the caller and are freed one by one.
        MemFree(out[i].text);
      }
    }
  }
  int n = 5;
  CfgValue out[5];
  EXPECT_FALSE(CfgGetValues("absent", CFG_INT, out, &n));
  CfgSetValue("one", CFG_TEXT, CfgText("12 13"));
  EXPECT_TRUE(CfgGetValue("one", CFG_INT, out));
  EXPECT_EQ(out[0].num, 12);
  CfgSetValue("none", CFG_TEXT, CfgText("   "));
  // Blanks alone hold no first value, so the single-value call fails although the key exists.
  EXPECT_FALSE(CfgGetValue("none", CFG_INT, out));
}

TEST_F(CfgTest, SetValuesJoinsAndCuts) {
  CfgValue nums[] = {CfgInt(1), CfgInt(-2), CfgInt(30)};
  CfgSetValues("n", CFG_INT, nums, 3);
  EXPECT_EQ(get("n"), "1 -2 30");
  // The null text joins as an empty one and keeps its separator, hence the two blanks before "c".
  CfgValue texts[] = {CfgText("a b"), CfgText(nullptr), CfgText("c")};
  CfgSetValues("t", CFG_TEXT, texts, 3);
  EXPECT_EQ(get("t"), "a b  c");
  std::string lng(100, 'x');
  CfgSetValue("long", CFG_TEXT, CfgText(lng.c_str()));
  // The cut to 79 characters happens in the library, as the fixture's get has room for 127.
  EXPECT_EQ(get("long"), std::string(79, 'x'));
  EXPECT_EQ(CfgGetPriority("long"), CFG_PRI_PROGRAM);
}

TEST_F(CfgTest, PrioritiesSourcesAndDeletion) {
  write("a.cfg", "where 3\nplane 1\n");
  // The filter's return value becomes the priority of the keys loaded from the file.
  ASSERT_EQ(load("a.cfg", [](const char*) -> uint32_t { return 6; }), ERR_NONE);
  EXPECT_EQ(CfgGetPriority("where"), 6u);
  char src[256];
  ASSERT_EQ(CfgGetSource("where", src, sizeof src), ERR_NONE);
  EXPECT_EQ(src, path("a.cfg"));
  ASSERT_EQ(CfgGetSource("where", src, 4), ERR_NONE);
  EXPECT_EQ(strlen(src), 3u);
  std::string upper = path("A.CFG");
  // The source is compared without regard to case, but as a whole path.
  EXPECT_TRUE(CfgSourceIs(upper.c_str(), "where"));
  EXPECT_FALSE(CfgSourceIs("b.cfg", "where"));

  // The program's set keeps the file's higher priority and drops the source.
  CfgSetValue("where", CFG_INT, CfgInt(4));
  EXPECT_EQ(CfgGetPriority("where"), 6u);
  ASSERT_EQ(CfgGetSource("where", src, sizeof src), ERR_NONE);
  EXPECT_STREQ(src, "");
  // The other entry still holds the shared name.
  EXPECT_TRUE(CfgSourceIs(path("a.cfg").c_str(), "plane"));
  EXPECT_EQ(CfgDeleteKey("plane"), ERR_NONE);
  EXPECT_EQ(CfgDeleteKey("plane"), -1);
  EXPECT_EQ(CfgGetSource("plane", src, sizeof src), ERR_NOTFOUND);
  EXPECT_EQ(CfgGetPriority("plane"), 0u);

  // Setting the priority directly can lower it, which the plain set above did not do.
  EXPECT_EQ(CfgSetPriority("where", 0), ERR_NONE);
  EXPECT_EQ(CfgGetPriority("where"), 0u);
  EXPECT_EQ(CfgSetPriority("plane", 2), ERR_NOTFOUND);
}

}  // namespace
