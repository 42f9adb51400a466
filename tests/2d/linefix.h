// A flat8 canvas for the line and shape tests: a bitmap with a border outside the clip
// rectangle, pixel writers of its own in function-table op 0 (so the tests
// do not hang on the library's start-up), and helpers to read what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "2d.h"

namespace linefix {

using Pixels = std::set<std::pair<int, int>>;  // (x, y)

inline int op0_norm(int c, short x, short y) {
  grd_canvas->bm.bits[y * grd_canvas->bm.row + x] = static_cast<uint8_t>(c);
  return 0;
}
inline int op0_clut(int c, short x, short y) {
  const uint8_t *t = gr_fill_clut(grd_canvas);
  return op0_norm(t[c & 0xFF], x, y);
}
inline int op0_xor(int c, short x, short y) {
  grd_canvas->bm.bits[y * grd_canvas->bm.row + x] ^= static_cast<uint8_t>(c);
  return 0;
}
inline int op0_blend(int c, short x, short y) {
  uint8_t *d = &grd_canvas->bm.bits[y * grd_canvas->bm.row + x];
  const uint8_t *t = grd_tluc8_list[c & 0xFF];
  *d = t ? t[*d] : static_cast<uint8_t>(c);
  return 0;
}
inline int op0_solid(int, short x, short y) {
  return op0_norm(static_cast<int>(grd_canvas->gc.fill_parm & 0xFF), x, y);
}

class LineTest : public ::testing::Test {
 protected:
  static constexpr int W = 40, H = 30;

  void SetUp() override {
    saved_table_ = grd_function_table_list[BMT_FLAT8];
    table_ = *gri_empty_function_table();
    table_.fill[FILL_NORM].col[0].set_upixel = op0_norm;
    table_.fill[FILL_CLUT].col[0].set_upixel = op0_clut;
    table_.fill[FILL_XOR].col[0].set_upixel = op0_xor;
    table_.fill[FILL_BLEND].col[0].set_upixel = op0_blend;
    table_.fill[FILL_SOLID].col[0].set_upixel = op0_solid;
    grd_function_table_list[BMT_FLAT8] = &table_;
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
  grs_function_table table_;
  grs_function_table *saved_table_ = nullptr;
};

inline fix F(double v) { return static_cast<fix>(v * 65536.0); }

}  // namespace linefix
