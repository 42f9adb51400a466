// A flat8 canvas for the line and shape tests, drawing through the
// library's own flat8 function table, and helpers to read what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "2d.h"

namespace linefix {

using Pixels = std::set<std::pair<int, int>>;  // (x, y)

class LineTest : public ::testing::Test {
 protected:
  static constexpr int W = 40, H = 30;

  void SetUp() override {
    saved_table_ = grd_function_table_list[BMT_FLAT8];
    grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
    Resize(W, H);
  }
  void TearDown() override {
    grd_function_table_list[BMT_FLAT8] = saved_table_;
    grd_canvas = nullptr;  // the canvas dies with the test
  }

  void Resize(short w, short h) {
    mem_.assign(static_cast<size_t>(w) * h, 0);
    gr_init_canvas(&canvas_, mem_.data(), BMT_FLAT8, w, h);
    gr_set_canvas(&canvas_);
  }
  void Fill(uint8_t v) { std::fill(mem_.begin(), mem_.end(), v); }
  void Clip(short l, short t, short r, short b) { gr_set_cliprect(l, t, r, b); }
  void FillType(int t, intptr_t p = 0) {
    gr_set_fill_type(t);
    gr_set_fill_parm(p);
  }
  uint8_t At(int x, int y) const { return mem_[static_cast<size_t>(y) * canvas_.bm.w + x]; }
  // Pixels that differ from v.
  Pixels Drawn(uint8_t v = 0) const {
    Pixels s;
    for (int y = 0; y < canvas_.bm.h; y++)
      for (int x = 0; x < canvas_.bm.w; x++)
        if (At(x, y) != v) s.insert({x, y});
    return s;
  }
  static Pixels Row(int y, int x0, int x1) {
    Pixels s;
    for (int x = x0; x <= x1; x++) s.insert({x, y});
    return s;
  }
  static Pixels Column(int x, int y0, int y1) {
    Pixels s;
    for (int y = y0; y <= y1; y++) s.insert({x, y});
    return s;
  }

  std::vector<uint8_t> mem_;
  grs_canvas canvas_;

 private:
  grs_function_table *saved_table_ = nullptr;
};

inline fix F(double v) { return static_cast<fix>(v * 65536.0); }

}  // namespace linefix
