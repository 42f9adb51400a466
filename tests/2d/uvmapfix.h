// Helpers for the tests of the linear families that carry u and v down the
// sides, and of the scale maps: drawing through the scanline shell with an
// operation, tluc8 textures and translucency tables.
#pragma once

#include <vector>

#include "mapfix.h"

class UvMapTest : public MapTest {
 protected:
  void SetUp() override {
    // A canvas left current by an earlier test is gone by now: nothing to
    // restore afterwards.
    grd_canvas = nullptr;
    MapTest::SetUp();
    for (int n = 1; n < 1024; n++) inverse_table[n] = 65536 / n;
    inverse_table[0] = 0x7FFFFFFF;
    tluc_list.assign(256, nullptr);
    for (int k = 0; k < 256; k++) identity[k] = static_cast<uint8_t>(k);
    for (int k = 0; k < 256; k++) plus100[k] = static_cast<uint8_t>(k + 100);
  }
  void TearDown() override {
    MapTest::TearDown();
    grd_canvas = nullptr;  // the canvases die with the test
  }

  // Draws a polygon through the scanline shell with operation op (the
  // shell adds the transparent bit from the bitmap's flags).
  void map(grs_bitmap *bm, int op, vlist &p, uint8_t *clut = nullptr) {
    grs_map_request req{static_cast<uint16_t>(op), static_cast<uint16_t>(clut ? GRM_CLUT : 0),
                        clut};
    h_umap(bm, p.n(), p.list(), &req);
  }
  // Translucency tables in use: colour c remaps through table.
  void tluc(int c, uint8_t *table) {
    tluc_list[c] = table;
    grd_tluc8_list = tluc_list.data();
  }
  std::vector<uint8_t> row(int y, int from, int to) {
    std::vector<uint8_t> out;
    for (int x = from; x < to; x++) out.push_back(px(x, y));
    return out;
  }

  std::vector<uint8_t *> tluc_list;
  uint8_t identity[256];
  uint8_t plus100[256];
};

// A texture with its transparent flag and type set.
inline texture &as(texture &t, int type, bool trans) {
  t.bm.type = static_cast<uint8_t>(type);
  t.bm.flags = static_cast<uint16_t>(trans ? BMF_TRANS : 0);
  return t;
}

// A w x 1 quad from (x0, y) whose u runs from u0 at its left to u1 at its
// right, v constant: one span per scanline for `rows` scanlines.
inline vlist span_quad(double x0, double x1, int y, int rows, double u0, double u1, double v,
                       double i0 = 0, double i1 = 0) {
  return vlist{vtx(x0, y, u0, v, i0), vtx(x1, y, u1, v, i1), vtx(x1, y + rows, u1, v, i1),
               vtx(x0, y + rows, u0, v, i0)};
}
