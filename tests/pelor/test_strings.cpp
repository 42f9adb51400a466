// The string file: opening it, %S, and the lookups' edges.
#include <cstring>

#include "gametest.h"
#include "pelorstr.h"
#include "qzsprintf.h"

namespace {

class Strings : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ResPile().strings(556, {"Extra 300S", "", "Paused"}).plain(600, {'x', 0}).open("strings.res");
    ResShutdown();  // the game opens the file itself
    ResStartup();
  }
};

TEST_F(Strings, AMissingFileIsFatal) {
  std::remove("strings.res");
  EXPECT_EQ(fatal_message(init_strings), "ERROR: Could not open string file!");
  EXPECT_LT(string_res_file, 0);
}

TEST_F(Strings, PercentCapitalSPrintsAReference) {
  init_strings();
  ASSERT_GE(string_res_file, 0);
  char buf[64];
  qz_snprintf(buf, sizeof buf, "[%S|%S]", MKREF(556, 2), MKREF(556, 7));
  EXPECT_STREQ(buf, "[Paused|]");
  shutdown_strings();
  EXPECT_LT(string_res_file, 0);
  EXPECT_STREQ(get_temp_string(MKREF(556, 0)), "");  // closed: nothing to find
}

TEST_F(Strings, LookupsAndTheirEdges) {
  init_strings();
  struct Case {
    Ref ref;
    int length;
    const char* want;
  } cases[] = {
      {MKREF(556, 0), 64, "Extra 300S"},
      {MKREF(556, 0), 6, "Extra"},  // cut, terminated
      {MKREF(556, 0), 1, ""},
      {MKREF(556, 1), 64, ""},
      {MKREF(556, 3), 64, ""},       // past the count
      {MKREF(556, 0xFFFF), 64, ""},  // far past it
      {MKREF(557, 0), 64, ""},       // no such resource
      {MKREF(600, 0), 64, ""},       // not a string resource
  };
  for (const Case& c : cases) {
    char buf[64];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(get_string(c.ref, buf, c.length), buf);
    EXPECT_STREQ(buf, c.want) << std::hex << c.ref << " " << std::dec << c.length;
    EXPECT_EQ(buf[strlen(c.want) + 1], '#') << "wrote past the text";
    EXPECT_STREQ(get_string(c.ref, nullptr, 0), c.length == 64 ? c.want : "Extra 300S");
  }
  // Without a buffer the answer is the item itself.
  EXPECT_EQ(get_string(MKREF(556, 2), nullptr, 0), RefGetItem(MKREF(556, 2)));
  EXPECT_EQ(get_temp_string(MKREF(556, 2)), RefGetItem(MKREF(556, 2)));
  EXPECT_STREQ(get_temp_string(MKREF(556, 9)), "");
  // A length of 0 writes nothing.
  char one = '#';
  EXPECT_EQ(get_string(MKREF(556, 0), &one, 0), &one);
  EXPECT_EQ(one, '#');
  EXPECT_EQ(RESDESC(556)->lock, 0u);  // every copy unlocked again
}

// An item without its terminating zero is never read past.
TEST_F(Strings, AnUnterminatedItemIsNoText) {
  ResShutdown();
  ResStartup();
  ResPile().compound(556, {Bytes{'a', 'b', 0}, Bytes{'c', 'd'}}).open("strings.res");
  ResShutdown();
  ResStartup();
  init_strings();
  char buf[8];
  EXPECT_STREQ(get_temp_string(MKREF(556, 1)), "");
  EXPECT_STREQ(get_string(MKREF(556, 1), nullptr, 0), "");
  EXPECT_STREQ(get_string(MKREF(556, 1), buf, sizeof buf), "cd");
  qz_snprintf(buf, sizeof buf, "%S%S", MKREF(556, 1), MKREF(556, 0));
  EXPECT_STREQ(buf, "ab");
}

}  // namespace
