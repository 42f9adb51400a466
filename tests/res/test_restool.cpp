/*
 * Runs the command-line tool in-process, through RestoolMain, inside a fresh temporary directory.
 * Run builds an argument list, gives the tool two temporary files for its output and its errors,
 * and keeps their text in out and err for the checks. Because the directory is the current one,
 * the tests and the tool can use plain file names. The tests follow one file through a chain of
 * commands and check the exit codes of bad calls.
 */
#include <cstring>
#include <string>
#include <vector>

#include "resfix.h"
#include "restool.h"

namespace {

// The tool starts and stops the library itself.
class Restool : public ::testing::Test {
 protected:
  // mkdtemp writes the chosen name into its argument, so the template must be a writable array.
  // The old directory is saved before the change so that TearDown can return to it.
  void SetUp() override {
    char tmpl[] = "/tmp/restoolXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    ASSERT_TRUE(getcwd(old_, sizeof old_));
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  // Goes back first, so that the process does not stand in the directory being removed.
  void TearDown() override {
    EXPECT_EQ(chdir(old_), 0);
    std::string rm = "rm -rf " + dir_;
    EXPECT_EQ(system(rm.c_str()), 0);
  }
  // The pointers in argv refer to the strings in args, so args must not change once the loop has
  // run. Each call replaces out and err, so a check has to come before the next Run.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "restool");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    FILE* o = tmpfile();
    FILE* e = tmpfile();
    int rc = RestoolMain(int(argv.size()), argv.data(), o, e);
    out = Slurp(o);
    err = Slurp(e);
    return rc;
  }
  // The tool leaves the file position at the end, hence the rewind. Closing a tmpfile also deletes
  // it.
  static std::string Slurp(FILE* f) {
    std::string s;
    rewind(f);
    // An int, so that the byte 0xFF is not taken for EOF.
    int c;
    while ((c = fgetc(f)) != EOF) s += char(c);
    fclose(f);
    return s;
  }
  std::string out, err;

 private:
  std::string dir_;
  char old_[4096];
};

TEST_F(Restool, AddListExtractEraseAndPack) {
  Bytes big = ResTest::Pattern(6000, 3, 4);
  ResTest::WriteBytes("big.bin", big);
  ResTest::WriteBytes("i0", Bytes{'a', 'b'});
  ResTest::WriteBytes("i1", Bytes());
  ResTest::WriteBytes("i2", Bytes(9, 'c'));
  ASSERT_EQ(Run({"add", "p.res", "500", "big.bin", "-z", "-t", "12"}), 0) << err;
  // The middle item is empty on purpose: it must keep its index, so that i2 is still item 2.
  ASSERT_EQ(Run({"compound", "p.res", "501", "i0", "i1", "i2"}), 0) << err;
  ASSERT_EQ(Run({"comment", "p.res", "made by the test"}), 0) << err;
  ASSERT_EQ(Run({"list", "p.res"}), 0) << err;
  EXPECT_NE(out.find("comment: made by the test"), std::string::npos) << out;
  EXPECT_NE(out.find("   500      6000"), std::string::npos) << out;
  // The flags and the type are printed side by side: -z set the flag 0x01 and -t gave type 12.
  EXPECT_NE(out.find("0x01   12"), std::string::npos) << out;
  EXPECT_NE(out.find("compound"), std::string::npos) << out;

  ASSERT_EQ(Run({"extract", "p.res", "500", "back.bin"}), 0) << err;
  EXPECT_EQ(ResTest::ReadBytes("back.bin"), big);
  ASSERT_EQ(Run({"extract", "p.res", "501:2", "item.bin"}), 0) << err;
  EXPECT_EQ(ResTest::ReadBytes("item.bin"), Bytes(9, 'c'));
  // Extracting an empty item succeeds and writes an empty file; it is not treated as a missing
  // item.
  ASSERT_EQ(Run({"extract", "p.res", "501:1", "empty.bin"}), 0) << err;
  EXPECT_TRUE(ResTest::ReadBytes("empty.bin").empty());

  ASSERT_EQ(Run({"erase", "p.res", "500"}), 0) << err;
  ASSERT_EQ(Run({"list", "p.res"}), 0);
  // Erasing only marks the entry. It stays in the listing until pack removes it.
  EXPECT_NE(out.find("erased"), std::string::npos) << out;
  ASSERT_EQ(Run({"pack", "p.res"}), 0) << err;
  ASSERT_EQ(Run({"list", "p.res"}), 0);
  EXPECT_EQ(out.find("erased"), std::string::npos) << out;
  EXPECT_EQ(Run({"extract", "p.res", "500", "x"}), 1);
  // 501 was written behind 500, so packing moved it. Its items must still be found at the new
  // place.
  ASSERT_EQ(Run({"extract", "p.res", "501:0", "item.bin"}), 0) << err;
  EXPECT_EQ(ResTest::ReadBytes("item.bin"), (Bytes{'a', 'b'}));
}

// Exit code 2 means that the command line itself is wrong, 1 that a correct command failed on its
// files. A type of 300 does not fit its single byte and gives 2 although the input file x does not
// exist either, so arguments are checked first.
TEST_F(Restool, BadCommandLines) {
  // 200 bytes are more than a whole header, so the file is refused for what it contains and not
  // for being short.
  ResTest::WriteBytes("junk.res", Bytes(200, 'j'));
  struct Case {
    std::vector<std::string> args;
    int rc;
  } cases[] = {
      {{}, 2},
      {{"list"}, 2},
      {{"frobnicate", "a.res"}, 2},
      {{"add", "a.res", "2", "x"}, 2},       // reserved id
      {{"add", "a.res", "70000", "x"}, 2},   // not an id
      {{"add", "a.res", "5", "x", "-t", "300"}, 2},
      {{"add", "a.res", "5", "missing.bin"}, 1},
      {{"list", "missing.res"}, 1},
      {{"list", "junk.res"}, 1},
      {{"extract", "junk.res", "5", "o"}, 1},
      {{"extract", "a.res", "5:x", "o"}, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.args), c.rc) << (c.args.empty() ? "" : c.args[0]);
}

}  // namespace
