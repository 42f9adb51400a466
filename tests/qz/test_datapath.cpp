/*
 * Checks the search through a list of data folders and the path lookup below it, which accepts DOS
 * separators and any letter case. Each fixture test works in a fresh temporary folder with
 * relative names, so the real file system decides what is found. Names go into a Datapath, which
 * tries the plain name and then its folders in order, and remembers in last where an open
 * succeeded. The final table needs no files and checks which names are accepted as staying below
 * their folder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "datapath.h"
#include "qzpath.h"

namespace {
// Runs each test in a fresh folder of its own.
struct InTempDir : ::testing::Test {
  std::string old, dir;
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old = cwd;
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/qzpathXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    // The test must leave the folder before it can be removed, and later tests expect the old one.
    ASSERT_EQ(chdir(old.c_str()), 0);
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  static void mkdirs(const char* d) { ASSERT_EQ(mkdir(d, 0755), 0) << d; }
  static void touch(const char* f, const char* text = "x") {
    FILE* fp = fopen(f, "w");
    ASSERT_NE(fp, nullptr) << f;
    fputs(text, fp);
    fclose(fp);
  }
  // Also closes the file, so the caller must not use f again. Reads at most 63 bytes.
  static std::string read(FILE* f) {
    char buf[64] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    return std::string(buf, n);
  }
};

struct DatapathTest : InTempDir {
  Datapath dp{};
  void TearDown() override {
    // The folder list is freed before the base class removes the files.
    DatapathFree(&dp);
    InTempDir::TearDown();
  }
};
}  // namespace

TEST_F(DatapathTest, AddingFolders) {
  EXPECT_TRUE(DatapathAdd(&dp, "genpile;record"));
  ASSERT_EQ(dp.count, 2);
  EXPECT_STREQ(dp.folders[0], "genpile\\");
  EXPECT_STREQ(dp.folders[1], "record\\");
  // Both ';' and '+' separate folders. A piece that ends in ':', '/' or a backslash is kept as
  // written; the others get a backslash.
  EXPECT_TRUE(DatapathAdd(&dp, "a:+b/;c\\"));
  EXPECT_STREQ(dp.folders[2], "a:");
  EXPECT_STREQ(dp.folders[3], "b/");
  EXPECT_STREQ(dp.folders[4], "c\\");
  EXPECT_FALSE(DatapathAdd(&dp, nullptr));
  EXPECT_FALSE(DatapathAdd(&dp, ";;+"));  // empty pieces add nothing
  EXPECT_FALSE(DatapathAddOne(&dp, nullptr));
  EXPECT_FALSE(DatapathAddOne(&dp, ""));
  // With its zero this name is one byte too long, even before a separator is added.
  std::string longer(DATAPATH_NAME_MAX, 'd');
  EXPECT_FALSE(DatapathAdd(&dp, longer.c_str()));
  // One good piece is enough for success; the piece that does not fit is passed over.
  EXPECT_TRUE(DatapathAdd(&dp, (longer + ";ok").c_str()));
  EXPECT_STREQ(dp.folders[5], "ok\\");
  EXPECT_EQ(dp.count, 6);
}

TEST_F(DatapathTest, SixteenFoldersAtMost) {
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(DatapathAddOne(&dp, ("f" + std::to_string(i)).c_str()));
  EXPECT_FALSE(DatapathAddOne(&dp, "f16"));
  // No piece of the list finds room, so the whole call fails.
  EXPECT_FALSE(DatapathAdd(&dp, "g;h"));
  EXPECT_EQ(dp.count, 16);
  DatapathFree(&dp);
  EXPECT_EQ(dp.count, 0);
  EXPECT_EQ(dp.folders[0], nullptr);
}

TEST_F(DatapathTest, SearchOrderAndLastDir) {
  mkdirs("one");
  mkdirs("two");
  touch("two/data.bin", "two");
  touch("one/both.bin", "one");
  touch("two/both.bin", "two");
  touch("both.bin", "plain");
  DatapathAdd(&dp, "one;two");

  FILE* f = DatapathFopen(&dp, "data.bin", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read(f), "two");
  // Folders count from 1 here, because 0 means the plain name was opened.
  EXPECT_EQ(dp.last, 2);
  EXPECT_STREQ(DatapathLastDir(&dp), "two\\");

  f = DatapathFopen(&dp, "both.bin", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read(f), "plain");
  EXPECT_EQ(dp.last, 0);
  EXPECT_STREQ(DatapathLastDir(&dp), "");

  // From here the plain name is not tried, so the same request finds the copy in the first folder.
  dp.noplain = 1;
  f = DatapathFopen(&dp, "both.bin", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read(f), "one");
  EXPECT_STREQ(DatapathLastDir(&dp), "one\\");

  touch("only_here.bin");
  EXPECT_EQ(DatapathFopen(&dp, "only_here.bin", "rb"), nullptr);
  // A failed open sets last back to 0.
  EXPECT_EQ(dp.last, 0);
  char out[DATAPATH_NAME_MAX];
  EXPECT_FALSE(DatapathFind(&dp, "only_here.bin", out, sizeof out));
  EXPECT_STREQ(out, "");
}

TEST_F(DatapathTest, FindWantsARegularFileAndLeavesLast) {
  mkdirs("one");
  mkdirs("one/sub");
  mkdirs("two");
  touch("two/sub");
  DatapathAdd(&dp, "one;two");
  // A value no search here could produce, so any change by DatapathFind would show.
  dp.last = 9;
  char out[DATAPATH_NAME_MAX];
  // one/sub comes first but is a folder, so the search goes on to the file in two.
  EXPECT_TRUE(DatapathFind(&dp, "sub", out, sizeof out));
  EXPECT_STREQ(out, "two/sub");
  EXPECT_EQ(dp.last, 9);
  // "two/sub" needs eight bytes. The call fails and empties the buffer, leaving no cut name
  // behind.
  char tiny[4] = "zzz";
  EXPECT_FALSE(DatapathFind(&dp, "sub", tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "");
  EXPECT_FALSE(DatapathFind(&dp, "missing", out, sizeof out));
}

TEST_F(DatapathTest, DosNamesAndCase) {
  mkdirs("GenPile");
  mkdirs("GenPile/Logs");
  touch("GenPile/Logs/PilotCur.LOG", "log");
  DatapathAdd(&dp, "genpile");
  FILE* f = DatapathFopen(&dp, "logs\\pilotcur.log", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read(f), "log");
  char out[DATAPATH_NAME_MAX];
  // The result is spelled as on disk and with forward slashes, whatever the request looked like.
  EXPECT_TRUE(DatapathFind(&dp, "LOGS\\PILOTCUR.LOG", out, sizeof out));
  EXPECT_STREQ(out, "GenPile/Logs/PilotCur.LOG");

  // Creating goes into the folder that exists, under the name as written.
  f = DatapathFopen(&dp, "logs\\new.log", "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(access("GenPile/Logs/new.log", F_OK), 0);
}

TEST_F(DatapathTest, OpenWithCreation) {
  mkdirs("rec");
  DatapathAdd(&dp, "rec");
  dp.noplain = 1;
  // With the mask at 0 the file gets exactly the mode asked for; the usual mask could take bits
  // from 0640.
  mode_t old_mask = umask(0);
  int fd = DatapathOpen(&dp, "tape.dat", O_WRONLY | O_CREAT, 0640);
  umask(old_mask);
  ASSERT_GE(fd, 0);
  close(fd);
  struct stat st;
  ASSERT_EQ(stat("rec/tape.dat", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // With the plain name switched off, the new file lands in the first folder.
  EXPECT_EQ(dp.last, 1);
  fd = DatapathOpen(&dp, "tape.dat", O_RDONLY);
  EXPECT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(DatapathOpen(&dp, "none.dat", O_RDONLY), -1);
}

TEST_F(DatapathTest, NamesThatDoNotFitAreRefused) {
  mkdirs("d");
  std::string name(DATAPATH_NAME_MAX - 2, 'n');  // "d\\" + name + zero: one byte too many
  touch(("d/" + name).c_str());
  DatapathAdd(&dp, "d");
  EXPECT_EQ(DatapathFopen(&dp, name.c_str(), "rb"), nullptr);
  // One character less fits exactly: the two of "d\\", DATAPATH_NAME_MAX - 3 of the name, and the
  // zero.
  name.pop_back();
  touch(("d/" + name).c_str());
  FILE* f = DatapathFopen(&dp, name.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
}

TEST_F(InTempDir, ResolvePath) {
  mkdirs("Alpha");
  mkdirs("Alpha/beta");
  touch("Alpha/beta/File.Txt");
  touch("Alpha/beta/file.txt");
  // Each part of the path is matched against the disk in turn. After the first part that is not
  // found the rest stays as written, so "nothere/ALPHA" keeps its capitals although Alpha exists.
  // Doubled and trailing slashes and the dot parts are kept.
  struct {
    const char* in;
    const char* want;
  } rows[] = {
      {"Alpha/beta/File.Txt", "Alpha/beta/File.Txt"},
      {"alpha\\BETA\\FILE.TXT", "Alpha/beta/File.Txt"},  // first by byte order
      {"alpha\\beta\\file.txt", "Alpha/beta/file.txt"},  // exact wins
      {"ALPHA/gamma/x.y", "Alpha/gamma/x.y"},
      {"nothere/ALPHA", "nothere/ALPHA"},
      {"alpha//beta/", "Alpha//beta/"},
      {"./alpha/../ALPHA", "./Alpha/../Alpha"},
      {"", ""},
  };
  for (auto& r : rows) {
    char out[64];
    EXPECT_TRUE(qz_resolve_path(r.in, out, sizeof out)) << r.in;
    EXPECT_STREQ(out, r.want) << r.in;
  }
  char small[8] = "zzz";
  EXPECT_FALSE(qz_resolve_path("Alpha/beta", small, sizeof small));
  EXPECT_STREQ(small, "");
  EXPECT_FALSE(qz_resolve_path(nullptr, small, sizeof small));
  // Seven characters and the zero just fill the buffer, so this is the longest name that works.
  EXPECT_TRUE(qz_resolve_path("1234567", small, sizeof small));

  FILE* f = qz_fopen("ALPHA\\Beta\\FILE.TXT", "rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  // The file does not exist yet, but its folders do, so it is created in Alpha/beta.
  int fd = qz_open("alpha\\beta\\new.bin", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(access("Alpha/beta/new.bin", F_OK), 0);
}

// Rooted names, drive letters and ".." as a whole path part are refused with either separator.
// Dots inside a longer name, as in "a..b" or "..x", are ordinary characters. The empty name
// passes, a null one does not.
TEST(QzNameIsSafe, Table) {
  struct {
    const char* name;
    bool safe;
  } rows[] = {
      {"record\\flight.rec", true}, {"a..b", true},        {"..x", true},        {"", true},
      {nullptr, false},            {"/etc/passwd", false}, {"\\x", false},       {"c:\\x", false},
      {"..", false},               {"a\\..\\b", false},    {"a/../b", false},    {"a/..", false},
  };
  for (auto& r : rows) EXPECT_EQ(qz_name_is_safe(r.name), r.safe) << (r.name ? r.name : "(null)");
}
