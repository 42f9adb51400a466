// Numbered names, files along the data path, whole-file reads, and a copy
// that meets a full disk.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "exitmsg.h"
#include "gameserv.h"
#include "gametest.h"
#include "memall.h"
#include "pelorglob.h"
#include "pelortools.h"

namespace {

namespace fs = std::filesystem;

class Files : public GameTest {};

// The search writes its answer into the name it is given, so it works on a local copy here.
std::string numbered(Datapath* path, const char* name) {
  char buf[64];
  snprintf(buf, sizeof buf, "%s", name);
  return next_number_dpath_fname(path, buf) ? buf : "<none>";
}

// Digits count in base 8: with dump0000 to dump0007 taken, the next name is dump0010. A name
// without zeros has just one candidate, itself, so plain.txt fails once it exists.
TEST_F(Files, TheLastRunOfZerosTakesTheFirstFreeOctalNumber) {
  struct Case {
    std::vector<std::string> present;
    const char* name;
    const char* want;
  } cases[] = {
      {{}, "dump0000.pcx", "dump0000.pcx"},
      {{"dump0000.pcx", "dump0001.pcx"}, "dump0000.pcx", "dump0002.pcx"},
      {{"dump0000.pcx", "dump0001.pcx", "dump0002.pcx", "dump0003.pcx", "dump0004.pcx", "dump0005.pcx",
        "dump0006.pcx", "dump0007.pcx"},
       "dump0000.pcx", "dump0010.pcx"},
      {{"dump0001.pcx"}, "dump0000.pcx", "dump0000.pcx"},  // the first gap
      {{"a0b00.x"}, "a0b00.x", "a0b01.x"},                 // only the last run
      {{}, "plain.txt", "plain.txt"},
      {{"plain.txt"}, "plain.txt", "<none>"},
  };
  Datapath here = {};
  DatapathAddOne(&here, ".");
  for (const Case& c : cases) {
    for (const std::string& p : c.present) write_file(p.c_str(), "x");
    EXPECT_EQ(numbered(&here, c.name), c.want) << c.name;
    // Each case cleans up its files, or they would count as taken in the next one.
    for (const std::string& p : c.present) fs::remove(p);
  }
  DatapathFree(&here);
}

// 8^width names at most, then failure, the name as it came.
TEST_F(Files, EveryNameTakenIsAFailure) {
  // A run of two digits has 8 x 8 = 64 names; n = 63 writes run77.dat, the last.
  for (int n = 0; n < 64; n++) {
    char name[16];
    snprintf(name, sizeof name, "run%o%o.dat", n / 8, n % 8);
    write_file(name, "x");
  }
  Datapath here = {};
  DatapathAddOne(&here, ".");
  char name[] = "run00.dat";
  EXPECT_EQ(next_number_dpath_fname(&here, name), nullptr);
  EXPECT_STREQ(name, "run00.dat");
  // Freeing only the last name makes the search go through the whole range before it succeeds.
  fs::remove("run77.dat");
  EXPECT_EQ(numbered(&here, "run00.dat"), "run77.dat");
  DatapathFree(&here);
}

// tape0000 is taken in record and tape0001 in the current folder, so 0002 is the first free
// number. Setting noplain leaves the current folder out, which makes 0001 free again.
TEST_F(Files, NamesAreCountedAlongTheWholePath) {
  fs::create_directory("record");
  write_file("record/tape0000.rec", "x");
  write_file("tape0001.rec", "x");
  DatapathAdd(&pelorDatapath, "genpile+record");
  EXPECT_EQ(numbered(&pelorDatapath, "tape0000.rec"), "tape0002.rec");
  EXPECT_TRUE(file_exists("tape0000.rec"));
  EXPECT_TRUE(file_exists("tape0001.rec"));
  EXPECT_FALSE(file_exists("tape0002.rec"));
  pelorDatapath.noplain = 1;
  EXPECT_FALSE(file_exists("tape0001.rec"));
  EXPECT_EQ(numbered(&pelorDatapath, "tape0000.rec"), "tape0001.rec");
}

// log0000 is taken in gen and log0001 in the folder GEN_DIR names, so the new file is log0002. It
// is created in gen, not in GEN_DIR's folder, and the file of that name in the current folder
// keeps its "x".
TEST_F(Files, TheGenFolderAndGenDir) {
  fs::create_directory("gen");
  fs::create_directory("more");
  write_file("gen/log0000.txt", "x");
  write_file("more/log0001.txt", "x");
  write_file("log0002.txt", "x");  // the current folder does not count
  setenv("GEN_DIR", "more", 1);
  FILE* f = fopen_gen("log0000.txt", "w");
  // The environment belongs to the whole process, so the variable is removed before an assertion
  // can leave the test.
  unsetenv("GEN_DIR");
  ASSERT_TRUE(f);
  fclose(f);
  EXPECT_TRUE(fs::exists("gen/log0002.txt"));
  EXPECT_EQ(read_file("log0002.txt"), "x");
}

// The length goes in as the most to read and comes back as the bytes read. Limits of 0 and -5 both
// give a block with length 0, which the caller still has to free; only a missing file gives null.
TEST_F(Files, WholeFilesUpToALength) {
  write_file("data.bin", "0123456789");
  struct Case {
    int length;
    const char* want;
  } cases[] = {{100, "0123456789"}, {4, "0123"}, {0, ""}, {-5, ""}};
  for (const Case& c : cases) {
    int length = c.length;
    void* p = load_file("data.bin", &length);
    ASSERT_TRUE(p);
    EXPECT_EQ(std::string(static_cast<char*>(p), size_t(length)), c.want);
    MemFree(p);
  }
  int length = 10;
  EXPECT_EQ(load_file("none.bin", &length), nullptr);
}

// At file scope because the exit hook below is a lambda without captures.
int exit_code = 0;

// A copy whose target stops growing: the target goes and the program ends
// with the language's disk-full message.
TEST_F(Files, AShortWriteDeletesTheTargetAndEndsOnTheDiskFullRoute) {
  // At 40000 bytes against a limit of 20000, the copy breaks off halfway.
  write_file("source.bin", std::string(40000, 'v'));
  set_loop_services(&pelor_loop());
  which_lang = 3;
  exit_code = 0;
  // This hook returns instead of throwing, so copy_file runs on to its own result: false, with the
  // length set to 0. Starting length at -1 shows that the 0 was written by the call.
  SetExitHook([](int code) { exit_code = code; });
  int length = -1;
  bool copied;
  {
    FileSizeLimit full(20000);
    copied = copy_file("source.bin", "target.bin", &length);
  }
  // Taken as a copy before the exit message is cleared below.
  const std::string message = GetExitMessage() ? GetExitMessage() : "";
  SetExitHook(nullptr);
  SetExitMessage(nullptr);
  set_loop_services(nullptr);
  EXPECT_FALSE(copied);
  EXPECT_FALSE(fs::exists("target.bin"));
  EXPECT_EQ(exit_code, 1);
  EXPECT_EQ(message, space_message[3]);
  EXPECT_EQ(length, 0);
}

}  // namespace
