// The block codec's cost per frame: the ground school steps a 640 x 480
// picture every 840 ms, and a film at 15 frames a second needs a frame well
// inside 66 ms. Frames come from the project's encoder: one with every block
// changed (1 to 16 colours a block), one where a third of the blocks change.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "2d.h"
#include "draw4x4.h"
#include "moviewrite.h"
#include "qzbytes.h"

namespace {

std::vector<std::vector<uint8_t>> pictures(int w, int h) {
  srand(3);
  std::vector<std::vector<uint8_t>> pics;
  std::vector<uint8_t> p(size_t(w) * size_t(h));
  for (int f = 0; f < 2; f++) {
    for (int by = 0; by < h / 4; by++)
      for (int bx = 0; bx < w / 4; bx++) {
        if (f > 0 && rand() % 3 != 0) continue;
        int n = 1 + rand() % 16;
        uint8_t cols[16];
        for (int k = 0; k < n; k++) cols[k] = uint8_t(16 * (bx / 20) + k);  // regions share colour sets
        for (int i = 0; i < 16; i++) p[size_t(4 * by + i / 4) * size_t(w) + size_t(4 * bx + i % 4)] = cols[rand() % n];
      }
    pics.push_back(p);
  }
  return pics;
}

void BM_Draw4x4(benchmark::State& state) {
  const int w = 640, h = 480;
  static Enc4x4Movie e;
  static std::vector<uint8_t> tables;
  if (e.frames.empty()) {
    if (!Enc4x4Encode(pictures(w, h), w, h, &e)) abort();
    uint32_t size = GetLE32(e.tables.data());
    tables.resize(size);
    HuffExpandFlashTables(tables.data(), size, e.tables.data() + 4, uint32_t(e.tables.size() - 4), 3);
  }
  std::vector<uint8_t> pixels(size_t(w) * size_t(h));
  grs_canvas c;
  gr_init_canvas(&c, pixels.data(), BMT_FLAT8, w, h);
  gr_set_canvas(&c);
  Draw4x4Reset(e.block_map.data(), uint32_t(e.block_map.size()), tables.data(), uint32_t(tables.size()));
  const std::vector<uint8_t>& f = e.frames[size_t(state.range(0))];
  for (auto _ : state) {
    if (!Draw4x4(f.data(), w, h, uint32_t(f.size()))) state.SkipWithError("frame refused");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_Draw4x4)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
