// A flat8 canvas framed by sentinel bytes, a light table of the library's
// rows (a heap block of exactly that size, so reads past it are caught) and
// helpers for the polygon and mapper tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "2d.h"
#include "tmap.h"

inline fix fx(double v) { return static_cast<fix>(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }

inline grs_poly_vertex vtx(double x, double y, double u = 0, double v = 0, double i = 0) {
  return {fx(x), fx(y), fx(u), fx(v), 0, fx(i)};
}

// Vertex list of pointers into a vector of vertices.
struct vlist {
  std::vector<grs_poly_vertex> v;
  std::vector<grs_poly_vertex *> p;
  vlist(std::initializer_list<grs_poly_vertex> l) : v(l) { link(); }
  explicit vlist(std::vector<grs_poly_vertex> l) : v(std::move(l)) { link(); }
  void link() {
    p.clear();
    for (auto &x : v) p.push_back(&x);
  }
  int n() const { return static_cast<int>(v.size()); }
  grs_poly_vertex **list() { return p.data(); }
};

class MapTest : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 48, B = 8, ROW = W + 2 * B;
  static constexpr uint8_t BG = 0xEE, SENTINEL = 0x5A;

  void SetUp() override {
    saved_table_ = grd_function_table_list[BMT_FLAT8];
    saved_canvas_ = grd_canvas;
    saved_screen_ = grd_screen;
    saved_tluc_ = grd_tluc8_list;
    saved_tluc_base_ = grd_tluc8_table_base;
    saved_tluc_count_ = grd_tluc8_table_count;
    grd_tluc8_table_base = nullptr;
    grd_tluc8_table_count = 0;
    grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
    buf.assign(static_cast<size_t>(ROW) * (H + 2 * B), SENTINEL);
    gr_init_canvas(&canvas, &buf[B * ROW + B], BMT_FLAT8, W, H);
    canvas.bm.row = ROW;
    clear();
    gr_set_canvas(&canvas);
    ltab.resize(GRD_LTAB_ROWS * 256);
    for (int r = 0; r < GRD_LTAB_ROWS; r++)
      for (int c = 0; c < 256; c++) ltab[r * 256 + c] = static_cast<uint8_t>(r * 3 + c);
    memset(static_cast<void *>(&screen), 0, sizeof screen);
    screen.ltab = ltab.data();
    grd_screen = &screen;
    grd_tluc8_list = nullptr;
    // Built by the library's start-up, which these tests do not run.
    inverse_table[0] = 0x7FFFFFFF;
    for (int k = 1; k < 1024; k++) inverse_table[k] = 65536 / k;
  }
  void TearDown() override {
    gr_disable_dither();
    gr_set_fill_type(FILL_NORM);
    gr_set_fill_parm(static_cast<intptr_t>(0));
    grd_function_table_list[BMT_FLAT8] = saved_table_;
    grd_screen = saved_screen_;
    grd_tluc8_list = saved_tluc_;
    grd_tluc8_table_base = saved_tluc_base_;
    grd_tluc8_table_count = saved_tluc_count_;
    // Put back as found; an earlier test may have left it dangling.
    grd_canvas = saved_canvas_;
  }

  void clear(uint8_t v = BG) {
    for (int y = 0; y < H; y++) memset(&buf[(B + y) * ROW + B], v, W);
  }
  uint8_t &px(int x, int y) { return buf[static_cast<size_t>(B + y) * ROW + B + x]; }
  // The canvas as rows of pixels.
  std::vector<uint8_t> pixels() {
    std::vector<uint8_t> out;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) out.push_back(px(x, y));
    return out;
  }
  // Pixels that changed from BG, as a mask.
  std::vector<bool> drawn() {
    std::vector<bool> out;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) out.push_back(px(x, y) != BG);
    return out;
  }
  bool frame_intact() const {
    for (int y = 0; y < H + 2 * B; y++)
      for (int x = 0; x < ROW; x++) {
        const bool inside = y >= B && y < B + H && x >= B && x < B + W;
        if (!inside && buf[static_cast<size_t>(y) * ROW + x] != SENTINEL) return false;
      }
    return true;
  }
  // Columns [from, to) of row y drawn, nothing else on that row.
  bool row_is(int y, int from, int to) {
    for (int x = 0; x < W; x++)
      if ((px(x, y) != BG) != (x >= from && x < to)) return false;
    return true;
  }
  bool row_empty(int y) { return row_is(y, 0, 0); }

  std::vector<uint8_t> buf;
  std::vector<uint8_t> ltab;
  grs_canvas canvas;
  grs_screen screen;

 private:
  grs_function_table *saved_table_ = nullptr;
  grs_canvas *saved_canvas_ = nullptr;
  grs_screen *saved_screen_ = nullptr;
  uint8_t **saved_tluc_ = nullptr;
  uint8_t *saved_tluc_base_ = nullptr;
  int saved_tluc_count_ = 0;
};

// A flat8 texture of w x h whose texel (u, v) is f(u, v); its bytes are a
// heap block of exactly w x h, so a read past it is caught by the sanitizer.
struct texture {
  std::vector<uint8_t> bits;
  grs_bitmap bm{};
  template <class F>
  texture(int w, int h, F f) : bits(static_cast<size_t>(w) * h) {
    for (int v = 0; v < h; v++)
      for (int u = 0; u < w; u++) bits[v * w + u] = static_cast<uint8_t>(f(u, v));
    gr_init_bitmap(&bm, bits.data(), BMT_FLAT8, 0, static_cast<short>(w), static_cast<short>(h));
  }
};
