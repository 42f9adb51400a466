// A small flat8 screen, a root region and slab over it, the toolkit started
// on them, and a clock the test sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "2d.h"
#include "kb.h"
#include "mouse.h"
#include "ui.h"

inline constexpr int kScreenW = 64;
inline constexpr int kScreenH = 48;

class UiTest : public ::testing::Test {
 public:
  static uint32_t now;
  static uint32_t Clock() { return now; }

 protected:
  void SetUp() override;
  void TearDown() override;

  // Moves the pointer without queueing a motion event.
  static void PointerTo(short x, short y);

  uint8_t pixels[kScreenW * kScreenH];
  grs_canvas screen;
  Region root;
  uiSlab slab;
};

// A clipped flat8 blit for the canvas table, while the 2D library has none
// in that slot: copies the bitmap at (x, y), skipping 0 for transparent ones.
int TestClippedFlat8Blit(grs_bitmap* bm, short x, short y);
