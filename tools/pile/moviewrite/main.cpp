// moviewrite OUT WIDTH HEIGHT [-p PALETTE] [-a SAMPLES -r RATE -c CHANNELS] [-t STEP] FRAME...
// Makes a movie of raw 8-bit pictures (WIDTH x HEIGHT bytes each), encoded
// for the block codec, with an optional 768-byte palette and raw 8-bit
// samples at 11025 or 22050 Hz. STEP is the time between pictures in
// 1/65,536 s (default 0: the program steps them).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "moviewrite.h"

namespace {

bool slurp(const char* path, std::vector<uint8_t>* out) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  out->clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

int usage() {
  fprintf(stderr, "usage: moviewrite OUT WIDTH HEIGHT [-p PALETTE] [-a SAMPLES -r 11025|22050 -c 1|2] [-t STEP] FRAME...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  MovieWriter w;
  const int width = atoi(argv[2]), height = atoi(argv[3]);
  if (width <= 0 || height <= 0 || width > 640 || height > 32767) return usage();
  w.width = int16_t(width);
  w.height = int16_t(height);
  std::vector<uint8_t> samples;
  uint32_t step = 0;
  std::vector<std::vector<uint8_t>> pictures;
  for (int i = 4; i < argc; i++) {
    std::vector<uint8_t> bytes;
    const char* a = argv[i];
    bool opt = a[0] == '-' && a[1] && !a[2] && i + 1 < argc;
    if (opt && a[1] == 'p') {
      if (!slurp(argv[++i], &bytes) || bytes.size() < 768) return fprintf(stderr, "bad palette %s\n", argv[i]), 1;
      memcpy(w.palette, bytes.data(), 768);
      w.has_palette = true;
    } else if (opt && a[1] == 'a') {
      if (!slurp(argv[++i], &samples)) return fprintf(stderr, "cannot read %s\n", argv[i]), 1;
      if (!w.audio_channels) w.audio_channels = 1;
    } else if (opt && a[1] == 'r') {
      w.rate_field = atoi(argv[++i]) == 11025 ? MOVIE_RATE_11K : 0;
    } else if (opt && a[1] == 'c') {
      w.audio_channels = int16_t(atoi(argv[++i]) > 1 ? 2 : 1);
    } else if (opt && a[1] == 't') {
      step = uint32_t(strtoul(argv[++i], nullptr, 0));
    } else {
      if (!slurp(a, &bytes) || bytes.size() < size_t(width) * size_t(height))
        return fprintf(stderr, "bad picture %s\n", a), 1;
      pictures.push_back(std::move(bytes));
    }
  }
  if (samples.empty()) w.audio_channels = 0;
  MovieWriterAddAudio(&w, samples.data(), samples.size(), 8192);
  if (!pictures.empty()) {
    Enc4x4Movie e;
    if (!Enc4x4Encode(pictures, width, height, &e)) return fprintf(stderr, "pictures too large to encode\n"), 1;
    Enc4x4AddToMovie(e, &w, 0, step);
  }
  if (!MovieWriterSave(w, argv[1])) return fprintf(stderr, "cannot write %s\n", argv[1]), 1;
  return 0;
}
