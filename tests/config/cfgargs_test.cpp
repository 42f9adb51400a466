/*
 * Turns command-line words and switch letters into configuration keys and checks what the table
 * then holds. Words go in through args, with or without a letter handler, and come back by key,
 * "<absent>" standing for a key that is not there. The table-driven cases restart the table each
 * time, so no case sees another's keys.
 */
#include "cfgtest.h"

namespace {

// An accepted letter takes a value: the rest of its word, as foo in -qfoo, or else the whole next
// word, even one that starts with + or holds an =.
bool accept_q(char c) { return c == 'q'; }

struct ArgCase {
  std::vector<const char*> words;
  CfgLetterHandler handler;
  std::vector<std::pair<const char*, const char*>> expect;  // key, value or "<absent>"
};

TEST_F(CfgTest, CommandLineWords) {
  const ArgCase cases[] = {
      {{"+demo"}, nullptr, {{"demo", ""}}},
      {{"where=3"}, nullptr, {{"where", "3"}}},
      {{"where=3", "where="}, nullptr, {{"where", "<absent>"}}},
      {{"a=b=c"}, nullptr, {{"a", "b=c"}}},
      {{"key x=1"}, nullptr, {{"key", "1"}}},
      {{"plain"}, nullptr, {{"plain", "<absent>"}}},
      {{"-x"}, accept_q, {{"x", "<absent>"}}},
      {{"-qfoo"}, accept_q, {{"q", "foo"}}},
      {{"-q", "+bar"}, accept_q, {{"q", "+bar"}, {"bar", "<absent>"}}},
      {{"/xq", "w=1"}, accept_q, {{"q", "w=1"}, {"x", "<absent>"}, {"w", "<absent>"}}},
      {{"-qa", "+b"}, accept_q, {{"q", "a"}, {"b", ""}}},
      {{"-q"}, accept_q, {{"q", ""}}},
      {{"-z=1"}, nullptr, {{"-z", "1"}}},  // no handler: an ordinary word
  };
  for (const ArgCase& c : cases) {
    CfgShutdown();
    ASSERT_EQ(CfgStartup(), ERR_NONE);
    args(c.words, c.handler);
    for (auto& [key, value] : c.expect) EXPECT_EQ(get(key), value) << c.words[0] << " " << key;
  }
  // Of the 100 characters after the = only the first 79 are kept.
  args({std::string(100, 'v').insert(0, "long=").c_str()});
  EXPECT_EQ(get("long"), std::string(79, 'v'));
  EXPECT_EQ(CfgGetPriority("long"), CFG_PRI_ARGS);
}

TEST_F(CfgTest, OtherSeparators) {
  CfgSetSeparator(":#");
  // The new set replaces the default, so c=3 now holds no separator and sets nothing.
  args({"a:1", "b#2", "c=3"});
  EXPECT_EQ(get("a"), "1");
  EXPECT_EQ(get("b"), "2");
  EXPECT_FALSE(CfgKeyExists("c"));
  EXPECT_FALSE(CfgKeyExists("c=3"));
}

TEST_F(CfgTest, SwitchHandlerOverTheArgumentTable) {
  static const CfgArgEntry rows[] = {{'m', "mute", CFG_ARG_SET_IF_ABSENT},
                                     {'k', "keep", CFG_ARG_SET_IF_ABSENT},
                                     {'c', "cheat", CFG_ARG_CLEAR},
                                     {'w', "unused", CFG_ARG_TAKES_VALUE},
                                     {0, nullptr, 0}};
  EXPECT_FALSE(CfgSwitchHandler('m'));  // no table yet
  CfgSetArgTable(rows);
  // Set beforehand so that the k row finds its key present and leaves value and priority alone.
  CfgSetValue("keep", CFG_INT, CfgInt(1));
  args({"-mkc", "-w5", "-c"}, CfgSwitchHandler);
  EXPECT_EQ(get("mute"), "");
  EXPECT_EQ(CfgGetPriority("mute"), 0u);  // never written back
  EXPECT_EQ(get("keep"), "1");
  EXPECT_EQ(CfgGetPriority("keep"), CFG_PRI_PROGRAM);
  EXPECT_EQ(get("w"), "5");
  EXPECT_FALSE(CfgKeyExists("cheat"));
  EXPECT_FALSE(CfgKeyExists("@SWITCH:cheat"));  // it was absent
  CfgSetValue("cheat", CFG_INT, CfgInt(1));
  // Clearing a key that exists leaves a 0 under its @SWITCH: name.
  EXPECT_FALSE(CfgSwitchHandler('c'));
  EXPECT_FALSE(CfgKeyExists("cheat"));
  EXPECT_EQ(get("@SWITCH:cheat"), "0");
}

}  // namespace
