// A flat8 canvas for the drawing tests, over the library's own flat8
// function table, with helpers to build the expected pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "2d.h"

class DrawTest : public ::testing::Test {
 protected:
  static constexpr int W = 32, H = 24;
  static constexpr uint8_t BG = 0xA5;

  void SetUp() override {
    saved_table_ = grd_function_table_list[BMT_FLAT8];
    grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
    mem.assign(W * H, BG);
    gr_init_canvas(&canvas, mem.data(), BMT_FLAT8, W, H);
    gr_set_canvas(&canvas);
  }
  void TearDown() override {
    gr_set_fill_type(FILL_NORM);
    grd_function_table_list[BMT_FLAT8] = saved_table_;
    grd_canvas = nullptr;  // the canvas dies with the test
  }

  void clip(short l, short t, short r, short b) { gr_set_cliprect(l, t, r, b); }
  uint8_t px(int x, int y) const { return mem[static_cast<size_t>(y) * W + x]; }

  // The canvas as it should be after drawing a w x h source at (x, y):
  // f(i, j) is the pixel for source column i, row j, or -1 to leave it;
  // only pixels inside the clip rectangle change.
  template <class Fn>
  std::vector<uint8_t> model(int x, int y, int w, int h, Fn f) const {
    std::vector<uint8_t> out = mem;
    const grs_clip &k = canvas.gc.clip;
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) {
        const int cx = x + i, cy = y + j;
        if (cx < k.ileft() || cx >= k.iright() || cy < k.itop() || cy >= k.ibot()) continue;
        const int v = f(i, j);
        if (v >= 0) out[static_cast<size_t>(cy) * W + cx] = static_cast<uint8_t>(v);
      }
    return out;
  }

  std::vector<uint8_t> mem;
  grs_canvas canvas;

 private:
  grs_function_table *saved_table_ = nullptr;
};
