// Costs of the linear mappers that carry u and v down the sides
// (transparent, lit, row-table, solid, tluc8) and of the scale maps, per
// pixel drawn, on a 320 x 200 flat8 canvas.
#include <benchmark/benchmark.h>

#include <vector>

#include "2d.h"
#include "tmap.h"

namespace {

constexpr int CW = 320, CH = 200;

struct Screen {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(CW * CH, 0x40);
  std::vector<uint8_t> light = std::vector<uint8_t>(256 * 256);
  grs_canvas canvas{};
  grs_screen screen{};
  grs_screen *saved_screen = nullptr;
  Screen() {
    gri_init();
    gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, CW, CH);
    gr_set_canvas(&canvas);
    for (size_t k = 0; k < light.size(); k++) light[k] = static_cast<uint8_t>(k * 7 / 5);
    screen.ltab = light.data();
    saved_screen = grd_screen;
    grd_screen = &screen;
  }
  ~Screen() {
    gr_set_fill_type(FILL_NORM);
    grd_screen = saved_screen;
    grd_canvas = nullptr;
  }
};

// A texture whose every ninth texel is transparent.
struct Texture {
  std::vector<uint8_t> bits;
  grs_bitmap bm{};
  Texture(short w, short h, uint8_t type) : bits(static_cast<size_t>(w) * h) {
    for (size_t i = 0; i < bits.size(); i++) bits[i] = static_cast<uint8_t>(i % 9 ? 1 + i % 200 : 0);
    gr_init_bitmap(&bm, bits.data(), type, BMF_TRANS, w, h);
  }
};

inline fix f(int v) { return static_cast<fix>(static_cast<uint32_t>(v) << 16); }

// A slanted quad of about 200 x 150 pixels, the texture repeated twice.
struct Quad {
  grs_poly_vertex v[4] = {{f(40), f(20), 0, 0, 0, f(4)},
                          {f(250), f(30), f(128), 0, 0, f(20)},
                          {f(240), f(180), f(128), f(128), 0, f(30)},
                          {f(50), f(170), 0, f(128), 0, f(10)}};
  grs_poly_vertex *p[4] = {&v[0], &v[1], &v[2], &v[3]};
  static constexpr int64_t pixels = 200 * 150;
};

enum Way { Plain, Lit, Clut, Solid, Tluc8, Tluc8General };

void BM_UvLinear(benchmark::State &st) {
  Screen s;
  const Way way = static_cast<Way>(st.range(0));
  const bool tluc = way == Tluc8 || way == Tluc8General;
  Texture t(way == Clut ? 48 : 64, way == Clut ? 48 : 64, tluc ? BMT_TLUC8 : BMT_FLAT8);
  if (way == Tluc8General) t.bm.flags = 0;
  std::vector<uint8_t> clut(256), table(256);
  for (int k = 0; k < 256; k++) clut[k] = static_cast<uint8_t>(255 - k), table[k] = static_cast<uint8_t>(k / 2);
  std::vector<uint8_t *> list(256, nullptr);
  for (int k = 0; k < 256; k += 4) list[k] = table.data();
  uint8_t **saved_list = grd_tluc8_list;
  if (tluc) grd_tluc8_list = list.data();
  if (way == Solid) {
    gr_set_fill_type(FILL_SOLID);
    gr_set_fill_parm(static_cast<intptr_t>(5));
  }
  Quad q;
  if (way == Clut)  // the row-table walk's fast form: u and v inside the texture
    for (grs_poly_vertex &v : q.v) v.u = v.u / 128 * 47, v.v = v.v / 128 * 47;
  for (auto _ : st) {
    switch (way) {
      case Lit: temp_lit_lin_umap(&t.bm, 4, q.p); break;
      case Clut: temp_clut_lin_umap(&t.bm, 4, q.p, clut.data()); break;
      default: temp_lin_umap(&t.bm, 4, q.p); break;
    }
    benchmark::ClobberMemory();
  }
  grd_tluc8_list = saved_list;
  st.SetItemsProcessed(st.iterations() * Quad::pixels);
}
BENCHMARK(BM_UvLinear)
    ->ArgName("way")
    ->Arg(Plain)
    ->Arg(Lit)
    ->Arg(Clut)
    ->Arg(Solid)
    ->Arg(Tluc8)
    ->Arg(Tluc8General);

// A 64 x 64 bitmap scaled to 256 x 192: opaque, transparent, through a clut.
void BM_ScaleMap(benchmark::State &st) {
  Screen s;
  Texture t(64, 64, BMT_FLAT8);
  if (st.range(0) == 0) t.bm.flags = 0;
  std::vector<uint8_t> clut(256);
  for (int k = 0; k < 256; k++) clut[k] = static_cast<uint8_t>(255 - k);
  for (auto _ : st) {
    if (st.range(0) == 2)
      temp_clut_scale_umap(&t.bm, 30, 4, 256, 192, clut.data());
    else
      temp_scale_umap(&t.bm, 30, 4, 256, 192);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * 256 * 192);
}
BENCHMARK(BM_ScaleMap)->ArgName("opaque0_trans1_clut2")->Arg(0)->Arg(1)->Arg(2);

}  // namespace
