// The software mixer's cost per output block: the audio thread has to finish
// a 1,024-frame block in well under its 23 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "pl_clock.h"
#include "pl_sound.h"

namespace {

void BM_Mix(benchmark::State& state) {
  plat_clock_set(0);
  plat_snd_open(PLAT_SND_SILENT);
  int channels = (int)state.range(0);
  std::vector<PlatSndBuffer*> bufs;
  for (int i = 0; i < channels; i++) {
    PlatSndFormat f{(uint16_t)(1 + (i & 1)), (uint16_t)((i & 2) ? 16 : 8), 11025u + 5000u * (i % 3)};
    PlatSndBuffer* b = plat_snd_create(f, 44100, 0xE0);
    plat_snd_set_volume(b, -300);
    plat_snd_set_pan(b, (i * 1234) % 20001 - 10000);
    plat_snd_set_frequency(b, 8000 + 1000 * i);
    plat_snd_play(b, true);
    bufs.push_back(b);
  }
  std::vector<int16_t> out(2048);
  for (auto _ : state) {
    plat_snd_mix(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
  plat_snd_close();
}
BENCHMARK(BM_Mix)->Arg(1)->Arg(8)->Arg(16);

}  // namespace
