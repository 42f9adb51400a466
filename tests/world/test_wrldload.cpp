// World loading: the requests against a spy of its calls, the world in use,
// and the local catalogues in genpile/ under the key "real".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config.h"
#include "dbg.h"
#include "loopserv.h"
#include "vessafix.h"
#include "wrldload.h"

namespace fs = std::filesystem;

namespace {

// Drives world loading through a table of recording functions, so a request can be checked by the
// exact list of calls it makes. A fixture installs that table around each test and resets the
// loader's global state afterwards, because the loaded world, its location and its in-use mark
// outlive a test. The request tests read the call list and the world tokens. The catalogue and
// copy tests work on small files, whose fill letters and sizes show which source a result came
// from.
std::vector<std::string> calls;
int worlds_made = 0;
// Worlds are tokens here: the loader never looks inside one.
unsigned char tokens[8];
// The pointer serves as an identity and must not be dereferenced as a World. Valid indices are 0
// to 7, so a test may make at most seven worlds before the array runs out.
World* token(int i) { return reinterpret_cast<World*>(&tokens[i]); }
// Recovers the index by subtracting the array's start: the pointer to tokens[2] gives "W2".
std::string who(World* w) { return "W" + std::to_string(reinterpret_cast<unsigned char*>(w) - tokens); }

// The entries are positional and must keep the member order of WrldloadLinks. Several share a
// signature, so swapping two of those would still compile and record the wrong names.
const WrldloadLinks spy_links = {
    [](const char* name) {
      calls.push_back(std::string("make ") + name);
      // Counting up before use makes the first world W1, which leaves 0 free to mean "no world" in
      // the step table.
      return token(++worlds_made);
    },
    [](World* w) { calls.push_back("delete " + who(w)); },
    [] { calls.push_back("deinstall"); },
    [] { calls.push_back("dump"); },
    [] { calls.push_back("term"); },
    [](World* w) { calls.push_back("init " + who(w)); },
    [] { calls.push_back("install"); },
    [](World* w) { calls.push_back("coarse " + who(w)); },
};

class WrldloadTest : public ScratchTest {
 public:
  void SetUp() override {
    ScratchTest::SetUp();
    CfgStartup();
    calls.clear();
    worlds_made = 0;
    wrldload_links = spy_links;
  }
  // Runs after the test body's locals are gone, so the loop services must be cleared here: some
  // tests point them at a HeadlessLoop on their own stack. The world is set to null directly, not
  // unloaded, so the real delete function never receives a token.
  void TearDown() override {
    wrldload_world = nullptr;
    wrldload_where = wrldload_smallp = -1;
    wrldload_in_use = 0;
    wrldload_links = wrldload_real_links();
    set_loop_services(nullptr);
    CfgShutdown();
    ScratchTest::TearDown();
  }
  static void write(const std::string& path, size_t n, char fill) {
    // A bare name such as "a.bin" has an empty parent path, for which there is no folder to
    // create.
    if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(n, fill);
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::vector<std::string> local() {
    std::vector<std::string> out;
    // Iterating a missing folder would throw, so it counts as empty.
    if (!fs::exists("genpile")) return out;
    for (const auto& e : fs::directory_iterator("genpile")) out.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets the tests compare whole lists.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(WrldloadTest, RequestsKeepReplaceOrUnloadTheWorld) {
  using V = std::vector<std::string>;
  // The pager and cache are shut down before the old world is deleted, and the deletion comes
  // before the new world is made.
  const std::vector<std::string> replace = {"deinstall", "dump", "term"};
  auto then = [](V a, const V& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The steps run in order on the same loader state, so each expectation depends on the rows above
  // it. Inserting a row that makes a world shifts the token numbers of the later ones.
  struct Step {
    int where, smallp;  // -1, -1: wrldload_unload
    int world;          // the answer's token, 0 none
    V calls;
  } steps[] = {
      {-1, -1, 0, {}},  // unloading at start does nothing
      {3, 0, 1, {"make cat03bg.res", "init W1", "install", "coarse W1"}},
      {3, 0, 1, {}},  // the same request touches nothing
      {3, 1, 2, then(replace, {"delete W1", "make cat03sm.res", "init W2", "install", "coarse W2"})},
      {-1, -1, 0, then(replace, {"delete W2"})},
      {-1, -1, 0, {}},
      {3, 1, 3, {"make cat03sm.res", "init W3", "install", "coarse W3"}},  // reloads after an unload
      {10, 1, 4, then(replace, {"delete W3", "make cat10sm.res", "init W4", "install", "coarse W4"})},
      {0, 0, 5, then(replace, {"delete W4", "make cat00bg.res", "init W5", "install", "coarse W5"})},
  };
  for (const Step& s : steps) {
    calls.clear();
    // Unloading is followed by reading the global, so both kinds of step yield a world to compare.
    // An unload also has to leave location and size at -1, which the row's own values check below.
    World* w = s.where < 0 ? (wrldload_unload(), wrldload_world) : wrldload_load(s.where, s.smallp);
    EXPECT_EQ(w, s.world ? token(s.world) : nullptr) << s.where << "," << s.smallp;
    EXPECT_EQ(calls, s.calls) << s.where << "," << s.smallp;
    EXPECT_EQ(wrldload_world, w);
    EXPECT_EQ(wrldload_where, s.where);
    EXPECT_EQ(wrldload_smallp, s.smallp);
  }
  EXPECT_STREQ(wrldload_catalogue_name(7, 0), "cat07bg.res");
}

TEST_F(WrldloadTest, ReplacingAWorldInUseOrFailingToBuildOneIsFatal) {
  wrldload_load(3, 0);
  wrldload_in_use = 1;
  calls.clear();
  EXPECT_EQ(wrldload_load(3, 0), token(1)) << "the same world may be asked for";
  EXPECT_EQ(fatal_message([] { wrldload_load(4, 0); }),
            "ERROR: wrldload_do_load(): Trying to delete world while inuse\n");
  EXPECT_EQ(fatal_message([] { wrldload_unload(); }),
            "ERROR: wrldload_do_load(): Trying to delete world while inuse\n");
  // Both refusals come before the first teardown call, so the world in use is left whole.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(wrldload_world, token(1));

  // With the mark cleared, W1 may be replaced, and the request gets as far as the failing make
  // function.
  wrldload_in_use = 0;
  wrldload_links.make_world = [](const char*) -> World* { return nullptr; };
  EXPECT_EQ(fatal_message([] { wrldload_load(4, 1); }), "ERROR: Can't load world (where=4 smallp=1\n)");
}

TEST_F(WrldloadTest, PreparingKeepsOnlyTheWantedCatalogueInGenpile) {
  HeadlessLoop loop;
  DatapathAdd(&loop.path, "cd/");
  loop.path.noplain = 1;
  set_loop_services(&loop);
  write("genpile/cat02bg.res", 10, '2');
  write("genpile/cat07bg.res", 10, '7');
  write("genpile/notes.txt", 3, 'n');
  write("cd/cat07bg.res", 40000, 'c');
  // 56,384 bytes is three times 16,384 plus 7,232, so a copy in blocks of that size has to handle
  // a short last one.
  write("cd/cat05sm.res", 40000 + 16384, 's');

  // Present (the name compared ignoring case): the others go, nothing is copied.
  EXPECT_EQ(cdrom_prepare("CAT07BG.RES"), 0);
  EXPECT_EQ(local(), (std::vector<std::string>{"cat07bg.res", "notes.txt"}));
  // The copy under cd/ is filled with 'c', so ten '7's prove that the local file was not
  // overwritten.
  EXPECT_EQ(read("genpile/cat07bg.res"), std::string(10, '7'));

  // Absent: copied from the data path, in blocks, whole.
  EXPECT_EQ(cdrom_prepare("cat05sm.res"), 1);
  EXPECT_EQ(local(), (std::vector<std::string>{"cat05sm.res", "notes.txt"}));
  EXPECT_EQ(read("genpile/cat05sm.res"), read("cd/cat05sm.res"));

  // Not on the data path: nothing is left and the answer is 0; no name: none.
  EXPECT_EQ(cdrom_prepare("cat09bg.res"), 0);
  EXPECT_EQ(local(), std::vector<std::string>{"notes.txt"});
  write("genpile/cat10sm.res", 10, 'x');
  EXPECT_EQ(cdrom_prepare(nullptr), 0);
  EXPECT_EQ(local(), std::vector<std::string>{"notes.txt"});
}

TEST_F(WrldloadTest, WithoutRealNoFileIsTouchedAndTheEstimateIsZero) {
  HeadlessLoop loop;
  DatapathAdd(&loop.path, "cd/");
  set_loop_services(&loop);
  write("genpile/cat03bg.res", 100, 'b');
  write("genpile/cat03sm.res", 50, 's');
  write("genpile/cat04bg.res", 70, 'b');
  write("cd/cat01bg.res", 10, 'c');
  const std::vector<std::string> all = local();
  for (const char* real : {"", "0", "2"}) {
    // The empty string is the case where the key is not set at all.
    if (*real) {
      ASSERT_EQ(CfgSetValue("real", CFG_TEXT, CfgText(real)), 0);
    }
    EXPECT_FALSE(wrldload_real_catalogues()) << real;
    EXPECT_EQ(wrldload_space_estimate(), 0) << real;
    // With the key at 1 this same call deletes the other catalogues and fetches cat01bg.res, as
    // the end of the test shows.
    wrldload_keep_catalogue(1, 0);
    EXPECT_EQ(local(), all) << real;
  }

  ASSERT_EQ(CfgSetValue("real", CFG_INT, CfgInt(1)), 0);
  EXPECT_TRUE(wrldload_real_catalogues());
  // The estimate is 7,500,000 less the size of one local catalogue: 7,499,950 here, where the
  // large file of location 3 would give 7,499,900.
  EXPECT_EQ(wrldload_space_estimate(), 7500000 - 50) << "location 3, the small one wins";
  fs::remove("genpile/cat03sm.res");
  EXPECT_EQ(wrldload_space_estimate(), 7500000 - 100);
  fs::remove("genpile/cat03bg.res");
  // With location 3 empty, the 70 bytes of location 4 are subtracted.
  EXPECT_EQ(wrldload_space_estimate(), 7500000 - 70);
  fs::rename("genpile/cat04bg.res", "genpile/cat06bg.res");
  EXPECT_EQ(wrldload_space_estimate(), 7500000) << "only locations 0..5 count";

  wrldload_keep_catalogue(1, 0);
  // cat06bg.res is removed too, although its location did not count for the estimate.
  EXPECT_EQ(local(), std::vector<std::string>{"cat01bg.res"});
}

TEST_F(WrldloadTest, CopyFileReportsWhatItCouldNotOpen) {
  // Exactly two blocks of 16,384, so the end of the file falls on a block boundary and must not be
  // taken for a failure.
  write("a.bin", 16384 * 2, 'a');
  int length = -1;
  EXPECT_TRUE(copy_file("a.bin", "b.bin", &length));
  EXPECT_EQ(length, 16384 * 2);
  EXPECT_EQ(read("b.bin"), read("a.bin"));
  EXPECT_TRUE(copy_file("A.BIN", "c.bin")) << "names are found ignoring case";
  EXPECT_FALSE(copy_file("missing.bin", "d.bin", &length));
  // Still 32,768 from the first copy unless the failing call resets it.
  EXPECT_EQ(length, 0);
  EXPECT_FALSE(fs::exists("d.bin"));
  // The source exists here; it is the destination that cannot be opened, since its folder is not
  // created.
  EXPECT_FALSE(copy_file("a.bin", "nofolder/e.bin"));
  EXPECT_TRUE(del_file("b.bin"));
  EXPECT_FALSE(fs::exists("b.bin"));
  EXPECT_EQ(fatal_message([] { loop_services().disk_full(); }), "ERROR: Disk full\n");
}

// A source that opens but does not read is a read error, not a full disk:
// the half copy goes, the reason is given and the program goes on.
TEST_F(WrldloadTest, CopyFileTakesAReadErrorForOne) {
  fs::create_directory("folder");  // opens for reading; every read fails
  // Static storage lets the hook below append to it without a capture; it is cleared because it
  // outlasts the test.
  static std::string warned;
  warned.clear();
  DbgSetMessageHook([](int, const char* text) {
    warned += text;
    return 0;
  });
  // Starts true so that a copy which never returned would fail the check below.
  bool copied = true;
  // An empty message means that no fatal error was raised.
  EXPECT_EQ(fatal_message([&] { copied = copy_file("folder", "copy.bin"); }), "");
  DbgSetMessageHook(nullptr);
  EXPECT_FALSE(copied);
  EXPECT_FALSE(fs::exists("copy.bin"));
  EXPECT_NE(warned.find("copy_file(): cannot read folder: Is a directory"), std::string::npos) << warned;
}

}  // namespace
