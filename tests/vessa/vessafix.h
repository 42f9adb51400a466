// Fixtures of the engine tests: a scratch folder with the resource library
// started in it, and fatal errors caught as exceptions.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A fatal error caught by the test exit hook.
struct FatalError {
  int code;
  std::string message;
};

// Runs fn with an exit hook that throws; answers the fatal message ("" when
// fn returned without one).
std::string fatal_message(const std::function<void()>& fn);

class ScratchTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  std::string dir_, oldcwd_;
};

// A binary PPM (P6, maxval 255) as netpbm writes it.
struct Ppm {
  unsigned w = 0, h = 0;
  std::vector<unsigned char> rgb;
};
Ppm read_ppm(const std::string& path);
