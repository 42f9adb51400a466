/*
 * Lets tests survive fatal exits and run in a scratch folder. fatal_message installs a hook that
 * throws, then catches the exception and returns its text. ScratchTest changes the working
 * directory of the whole process, so relative paths land in the scratch folder until TearDown
 * restores it.
 */
#include "vessafix.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "exitmsg.h"
#include "res.h"

namespace {
void throwing_hook(int code) {
  const char* m = GetExitMessage();
  throw FatalError{code, m ? m : ""};
}
}  // namespace

std::string fatal_message(const std::function<void()>& fn) {
  std::string message;
  SetExitHook(throwing_hook);
  try {
    fn();
  } catch (const FatalError& e) {
    message = e.message;
    EXPECT_EQ(e.code, 1);
  }
  SetExitHook(nullptr);  // also ends the "exiting" state for the next test
  SetExitMessage(nullptr);
  return message;
}

void ScratchTest::SetUp() {
  char tmpl[] = "/tmp/vessatestXXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  dir_ = tmpl;
  oldcwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_);
  unsetenv("RES");
  ResStartup();
}

void ScratchTest::TearDown() {
  // The library is shut down before its folder is deleted.
  ResShutdown();
  std::filesystem::current_path(oldcwd_);
  std::filesystem::remove_all(dir_);
}

Ppm read_ppm(const std::string& path) {
  Ppm p;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  unsigned maxval = 0;
  in >> magic >> p.w >> p.h >> maxval;
  // Skips the single whitespace byte after maxval, which would otherwise shift every pixel byte.
  in.get();
  EXPECT_EQ(magic, "P6");
  EXPECT_EQ(maxval, 255u);
  p.rgb.resize(size_t(p.w) * p.h * 3);
  in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
  EXPECT_EQ(size_t(in.gcount()), p.rgb.size());
  return p;
}
