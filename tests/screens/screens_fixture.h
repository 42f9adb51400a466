// A small flat8 screen with a root region and slab over it, the toolkit
// started on them, and a clock the test sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "2d.h"
#include "ui.h"

inline constexpr int kScreenW = 96;
inline constexpr int kScreenH = 64;
inline constexpr uint8_t kRootColour = 50;   // what the root paints when exposed

class ScreensTest : public ::testing::Test {
 public:
  static uint32_t now;
  static uint32_t Clock() { return now; }

 protected:
  void SetUp() override;
  void TearDown() override;

  uint8_t& Pixel(int x, int y) { return pixels[y * kScreenW + x]; }
  // A pattern that none of the tests' colours take.
  static uint8_t Background(int x, int y) { return uint8_t(150 + (x * 7 + y * 3) % 50); }
  void FillBackground();

  uint8_t pixels[kScreenW * kScreenH];
  grs_canvas screen;
  Region root;
  uiSlab slab;

 private:
  grs_canvas* saved_canvas;
  grs_canvas* saved_screen_canvas;
};
