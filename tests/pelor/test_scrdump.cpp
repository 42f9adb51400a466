// The screen dump: the file, its numbering, and the reports on the
// on-screen line when memory, names or the disk run out.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "gametest.h"
#include "memall.h"
#include "onscreen.h"
#include "pelorglob.h"
#include "scrdump.h"

namespace {

namespace fs = std::filesystem;

class Dump : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    clock_ = std::make_unique<TestClock>();
    clock_->set_ticks(500);
    screen_ = std::make_unique<TestScreen>(20);
    for (int i = 0; i < 256; i++) {
      pal_[3 * i] = uint8_t(i);
      pal_[3 * i + 1] = uint8_t(255 - i);
      pal_[3 * i + 2] = uint8_t(i * 7);
    }
    gr_set_pal(0, 256, pal_);
    for (int y = 0; y < screen_->h; y++)
      for (int x = 0; x < screen_->w; x++) screen_->pixel(x, y) = uint8_t(x ^ (3 * y));
  }
  void TearDown() override {
    screen_.reset();
    clock_.reset();
    GameTest::TearDown();
  }
  std::unique_ptr<TestClock> clock_;
  std::unique_ptr<TestScreen> screen_;
  uint8_t pal_[768];
};

// The dump as netpbm reads it: the frame's pixels in the frame's colours.
TEST_F(Dump, AnOutsideReaderSeesTheFrameAndItsPalette) {
  // A clip rectangle left small by a drawing routine does not cut the dump.
  gr_cset_cliprect(grd_screen_canvas, 10, 10, 20, 20);
  EXPECT_EQ(scrdump(), 0);
  ASSERT_TRUE(fs::exists("dump0000.pcx"));
  EXPECT_STREQ(onscreen_buf, "dump0000.pcx");
  EXPECT_EQ(onscreen_finish_time - onscreen_start_time, 7u * 280);
  EXPECT_EQ(grd_screen_canvas->gc.clip.iright(), 640);
  if (std::system("command -v pcxtoppm >/dev/null") != 0) GTEST_SKIP() << "netpbm is not installed";
  ASSERT_EQ(std::system("pcxtoppm dump0000.pcx > dump.ppm 2>netpbm.log"), 0) << read_file("netpbm.log");
  std::ifstream in("dump.ppm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  ASSERT_EQ(magic, "P6");
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  ASSERT_EQ(maxval, 255);
  Bytes rgb(size_t(w) * size_t(h) * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
  ASSERT_EQ(size_t(in.gcount()), rgb.size());
  int wrong = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int k = 0; k < 3; k++) wrong += rgb[3 * (size_t(y) * w + x) + k] != pal_[3 * screen_->pixel(x, y) + k];
  EXPECT_EQ(wrong, 0);
}

TEST_F(Dump, DumpsTakeTheNextFreeOctalNumber) {
  for (int i = 0; i < 8; i++) write_file(("dump000" + std::to_string(i) + ".pcx").c_str(), "keep");
  EXPECT_EQ(scrdump(), 0);
  EXPECT_STREQ(onscreen_buf, "dump0010.pcx");
  EXPECT_TRUE(fs::exists("dump0010.pcx"));
  EXPECT_EQ(read_file("dump0007.pcx"), "keep");
  scrdump();
  EXPECT_TRUE(fs::exists("dump0011.pcx"));
}

TEST_F(Dump, EveryNameTakenIsReportedOnTheLine) {
  for (int n = 0; n < 4096; n++) {
    char name[16];
    snprintf(name, sizeof name, "dump%04o.pcx", n);
    write_file(name, "");
  }
  EXPECT_EQ(scrdump(), 0);
  EXPECT_STREQ(onscreen_buf, "No free name for dump0000.pcx");
  EXPECT_EQ(fs::file_size("dump7777.pcx"), 0u);
}

void* refuse_big(size_t n) { return n > 100000 ? nullptr : malloc(n); }

// Without memory for a copy of the screen: the line says so, no file, and
// the checked allocator is never made fatal by the test.
TEST_F(Dump, NoMemoryForTheCopyIsReported) {
  ASSERT_EQ(MemPushAllocator(refuse_big, realloc, free), 0);
  MemEnableChecking(1);
  EXPECT_EQ(fatal_message([] { EXPECT_EQ(scrdump(), 7); }), "");
  EXPECT_EQ(mem_current.alloc, MallocChecked);
  EXPECT_EQ(MemCheckingFatal(), 1);
  MemDisableChecking();
  MemPopAllocator();
  EXPECT_STREQ(onscreen_buf, "Insufficient mem to scrdump");
  EXPECT_EQ(onscreen_finish_time - onscreen_start_time, 7u * 280);
  EXPECT_FALSE(fs::exists("dump0000.pcx"));
}

// A full disk: the language's message on the line, the file deleted, and
// the game goes on.
TEST_F(Dump, AFullDiskOnlyReportsOnTheLine) {
  which_lang = 1;
  int answer = -1;
  std::string fatal;
  {
    FileSizeLimit full(2000);
    fatal = fatal_message([&answer] { answer = scrdump(); });
  }
  EXPECT_EQ(fatal, "");
  EXPECT_EQ(answer, 0);
  EXPECT_STREQ(onscreen_buf, space_message[1]);
  EXPECT_FALSE(fs::exists("dump0000.pcx"));
}

}  // namespace
