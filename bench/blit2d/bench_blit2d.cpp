// Costs of the unscaled blits, RSD8 drawing, doubling and text on a
// 640 x 480 flat8 canvas.
#include <benchmark/benchmark.h>

#include <vector>

#include "2d.h"
#include "blit.h"
#include "font.h"
#include "rsd8.h"
#include "scale.h"

namespace {

struct Screen {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480);
  grs_canvas canvas{};
  Screen() {
    gri_init();  // installs the flat8 function table the blits go through
    gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, 640, 480);
    gr_set_canvas(&canvas);
  }
  ~Screen() { grd_canvas = nullptr; }
};

struct Picture {
  std::vector<uint8_t> bits;
  grs_bitmap bm{};
  Picture(short w, short h, uint16_t flags) : bits(static_cast<size_t>(w) * h) {
    for (size_t i = 0; i < bits.size(); i++) bits[i] = static_cast<uint8_t>((i * 7) % 13 ? i : 0);
    gr_init_bitmap(&bm, bits.data(), BMT_FLAT8, flags, w, h);
  }
};

// A 320 x 200 picture, partly off the canvas's right edge.
void BM_ClippedBlit(benchmark::State &st) {
  Screen s;
  Picture p(320, 200, static_cast<uint16_t>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(gen_flat8_bitmap(&p.bm, 400, 100));
  st.SetItemsProcessed(st.iterations() * 240 * 200);
}
BENCHMARK(BM_ClippedBlit)->Arg(0)->Arg(BMF_TRANS);

// The same picture packed: runs, literals and skips.
void BM_Rsd8Blit(benchmark::State &st) {
  Screen s;
  std::vector<uint8_t> stream;
  for (int k = 0; k < 320 * 200 / 24; k++) {
    stream.insert(stream.end(), {0, 8, static_cast<uint8_t>(k)});
    stream.insert(stream.end(), {8, 1, 2, 3, 4, 5, 6, 7, 8});
    stream.push_back(0x88);
  }
  stream.insert(stream.end(), {0x80, 0, 0});
  grs_bitmap bm;
  gr_init_bitmap(&bm, stream.data(), BMT_RSD8, 0, 320, 200);
  bm.len = static_cast<uint32_t>(stream.size());
  for (auto _ : st) benchmark::DoNotOptimize(gri_flat8_rsd8_bitmap(&bm, 400, 100, nullptr));
  st.SetItemsProcessed(st.iterations() * 320 * 200);
}
BENCHMARK(BM_Rsd8Blit);

// The world engine's doubling of a 320 x 240 frame.
void BM_HorizontalDouble(benchmark::State &st) {
  Screen s;
  Picture p(320, 240, 0);
  for (auto _ : st) benchmark::DoNotOptimize(flat8_flat8_h_double_ubitmap(&p.bm, 0, 0));
  st.SetItemsProcessed(st.iterations() * 640 * 240);
}
BENCHMARK(BM_HorizontalDouble);

// A line of text in an 8-pixel mono font of 96 characters.
void BM_FontString(benchmark::State &st) {
  Screen s;
  const int first = 32, last = 127, n = last - first + 1;
  const int row = n;  // 8 columns per glyph, one byte each
  const size_t strip = 84 + 2 * static_cast<size_t>(n + 1);
  std::vector<uint8_t> f(strip + static_cast<size_t>(row) * 8, 0x5A);
  std::fill(f.begin(), f.begin() + static_cast<ptrdiff_t>(strip), 0);
  f[36] = first;
  f[38] = last;
  f[76] = static_cast<uint8_t>(strip);
  f[77] = static_cast<uint8_t>(strip >> 8);
  f[80] = static_cast<uint8_t>(row);
  f[82] = 8;
  for (int i = 0; i <= n; i++) {
    f[84 + 2 * i] = static_cast<uint8_t>(8 * i);
    f[85 + 2 * i] = static_cast<uint8_t>((8 * i) >> 8);
  }
  grs_font *font = reinterpret_cast<grs_font *>(f.data());
  const char *text = "The quick brown fox jumps over the lazy dog, 0123456789 times.";
  for (auto _ : st) benchmark::DoNotOptimize(gen_font_string(font, text, 600, 10));
}
BENCHMARK(BM_FontString);

}  // namespace
