// Picture files of ByteImage: PCX (version 5, run-length encoded, 8 bits per
// pixel and plane, 1 or 3 planes, optional 256-colour palette trailer) and the
// raw dump of the building tools.
#include <cstring>
#include <memory>
#include <vector>

#include "args.h"
#include "image.h"
#include "qzbytes.h"

namespace {

constexpr size_t pcx_header_size = 128;
constexpr int pcx_palette_mark = 12;

// Runs of at most 63; a count byte for any run longer than 1 and for every
// value above 63, so a lone 64 cannot be taken for a count.
void encode_line(const unsigned char* p, unsigned n, std::vector<unsigned char>& out) {
  for (unsigned x = 0; x < n;) {
    const unsigned char v = p[x];
    unsigned run = 1;
    while (run < 63 && x + run < n && p[x + run] == v) run++;
    if (run > 1 || v > 63) out.push_back(static_cast<unsigned char>(0xC0 + run));
    out.push_back(v);
    x += run;
  }
}

bool write_all(const void* p, size_t n, FILE* f) { return n == 0 || fwrite(p, 1, n, f) == n; }

// Whether an image a file describes stays within the cap; computed so that no
// product can wrap.
bool within_cap(size_t w, size_t h, size_t frames) {
  const size_t cap = ByteImage::file_max_bytes;
  if (w == 0 || h == 0 || frames == 0) return true;
  return w <= cap && h <= cap / w && frames <= cap / (w * h);
}

}  // namespace

int ByteImage::write_pcx(const char*, FILE* f) const {
  if (frames != 1 && frames != 3) {
    Args::error("ByteImage::write_pcx(const char*,FILE*) can only write 1 or 3 frame images");
    return 1;
  }
  // Binary streams are untranslated here; nothing to switch.
  unsigned char h[pcx_header_size] = {};
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  PutLE16(h + 8, uint16_t(width - 1));
  PutLE16(h + 10, uint16_t(height - 1));
  PutLE16(h + 12, 72);
  PutLE16(h + 14, 72);
  h[65] = static_cast<unsigned char>(frames);
  PutLE16(h + 66, uint16_t(width));
  PutLE16(h + 68, palette ? 1 : 2);
  if (!write_all(h, sizeof h, f)) {
    Args::error("Couldn't write file");
    return 1;
  }
  int result = 0;
  std::vector<unsigned char> line;
  line.reserve(2 * size_t(width));
  for (unsigned y = 0; y < height && result == 0; y++) {
    line.clear();
    for (unsigned k = 0; k < frames; k++) encode_line(&at(0, y, k), width, line);
    if (!write_all(line.data(), line.size(), f)) result = 1;
  }
  if (result == 0 && palette) {
    const unsigned char mark = pcx_palette_mark;
    if (!write_all(&mark, 1, f) || !write_all(palette->data(), Palette::bytes, f)) result = 1;
  }
  return result;
}

int ByteImage::write_pcx(const char* path, int quiet) const {
  FILE* f = fopen(path, "wb");
  if (!f) {
    if (!quiet) Args::error("Couldn't write file");
    return 1;
  }
  // Closed however the write ends, also when a fatal error unwinds it.
  std::unique_ptr<FILE, int (*)(FILE*)> file(f, fclose);
  const int result = write_pcx(path, f);
  return fclose(file.release()) != 0 ? 1 : result;
}

ByteImage* ByteImage::read_pcx(FILE* f) {
  unsigned char h[pcx_header_size];
  if (fread(h, 1, sizeof h, f) != sizeof h) {
    Args::error("Couldn't read file");
    return nullptr;
  }
  const unsigned planes = h[65];
  const int rows = int(GetLE16(h + 10)) - int(GetLE16(h + 6)) + 1;
  const unsigned w = GetLE16(h + 66);
  if ((planes != 1 && planes != 3) || h[3] != 8 || rows <= 0 || !within_cap(w, size_t(rows), planes)) {
    Args::error("Can't read file");
    return nullptr;
  }
  std::unique_ptr<ByteImage> image(new ByteImage(w, unsigned(rows), planes));
  for (unsigned y = 0; y < image->height; y++)
    for (unsigned k = 0; k < planes; k++) {
      unsigned char* p = &image->at(0, y, k);
      for (unsigned x = 0; x < w;) {
        int c = getc(f);
        int run = 1;
        if (c != EOF && (c & 0xC0) == 0xC0) {
          run = c & 0x3F;
          c = getc(f);
        }
        if (c == EOF) {
          Args::error("Can't read file");
          return nullptr;
        }
        // A run past the end of the line is cut there.
        if (unsigned(run) > w - x) run = int(w - x);
        memset(p + x, c, size_t(run));
        x += unsigned(run);
      }
    }
  if (getc(f) == pcx_palette_mark) {
    std::unique_ptr<Palette> pal(new Palette);
    // A short trailer leaves the picture without a palette.
    if (fread(pal->data(), 1, Palette::bytes, f) == size_t(Palette::bytes)) {
      image->palette = pal.release();
      image->owns_palette = 1;
    }
  }
  return image.release();
}

ByteImage* ByteImage::read_pcx(const char* path, int quiet) {
  FILE* f = fopen(path, "rb");
  if (!f) {
    if (!quiet) Args::error("Can't open file");
    return nullptr;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(f, fclose);
  return read_pcx(f);
}

void ByteImage::write(FILE* f) const {
  unsigned char h[12];
  PutLE32(h, width);
  PutLE32(h + 4, height);
  PutLE32(h + 8, frames);
  if (!write_all(h, sizeof h, f) || !write_all(data, size, f)) Args::error("fwrite failed in ByteImage::write(FILE*)");
}

ByteImage* ByteImage::read(FILE* f) {
  unsigned char h[12];
  if (fread(h, 1, sizeof h, f) != sizeof h) {
    Args::error("fread failed in ByteImage::read(FILE*)");
    return nullptr;
  }
  const uint32_t w = GetLE32(h), ht = GetLE32(h + 4), frames = GetLE32(h + 8);
  if (!within_cap(w, ht, frames)) {
    Args::error("Image too large in ByteImage::read(FILE*)");
    return nullptr;
  }
  std::unique_ptr<ByteImage> image(new ByteImage(w, ht, frames));
  if (image->size != 0 && fread(image->data, 1, image->size, f) != image->size) {
    Args::error("fread failed in ByteImage::read(FILE*)");
    return nullptr;
  }
  return image.release();
}
