// A small flat8 screen with a root region and slab over it, the toolkit
// started on them, a clock the test sets, and a drawing context that
// clears to a colour of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "2d.h"
#include "gadgets.h"
#include "ui.h"

inline constexpr int kScreenW = 96;
inline constexpr int kScreenH = 64;
inline constexpr uint8_t kRootColour = 50;   // what the root paints when exposed
inline constexpr uint8_t kClearColour = 60;  // what the context's clear paints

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
  GUIstyle style;
  std::vector<uint8_t> font;  // the test font, 1-bit
  _GUIcontext context;

 private:
  grs_canvas* saved_canvas;
  grs_canvas* saved_screen_canvas;
  GUIstyle* saved_style;
  _GUIcontext* saved_context;
};
