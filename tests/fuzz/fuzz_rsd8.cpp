// Decodes the input as an RSD8 stream every way the library does: unpacked,
// measured, drawn unclipped and clipped, under the normal and the xor fill,
// and converted in both layouts. The first three bytes pick the bitmap's
// width, height and where it lands; the stream is an exactly sized copy, so
// any read past it is caught.
// links: 2d
#include <cstdint>
#include <cstring>
#include <vector>

#include "2d.h"
#include "rsd8.h"

namespace {

constexpr int kW = 48, kH = 40;
uint8_t pixels[kW * kH];
grs_canvas canvas;

bool start() {
  grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  gr_init_canvas(&canvas, pixels, BMT_FLAT8, kW, kH);
  gr_set_canvas(&canvas);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  (void)started;
  if (size < 3) return 0;
  const short w = short(1 + data[0] % 40), h = short(1 + data[1] % 40);
  const short x = short(int(data[2] % 64) - 20), y = short(int(data[2] / 4 % 64) - 20);
  const std::vector<uint8_t> stream(data + 3, data + size);
  uint8_t* bits = stream.empty() ? nullptr : const_cast<uint8_t*>(stream.data());

  std::vector<uint8_t> out(size_t(w) * size_t(h));
  gr_rsd8_unpack(bits, out.data(), int32_t(out.size()), stream.size());
  gr_rsd8_length(bits, stream.size(), int32_t(out.size()));
  gr_rsd8_blit(bits, out.data(), w, w, h, stream.size());

  grs_bitmap bm;
  gr_init_bitmap(&bm, bits, BMT_RSD8, 0, w, h);
  bm.len = uint32_t(stream.size());
  for (int fill : {FILL_NORM, FILL_XOR}) {
    gr_set_fill_type(fill);
    if (x >= 0 && y >= 0 && x + w <= kW && y + h <= kH) grd_canvas_table->bitmap[2 * BMT_RSD8](&bm, x, y);
    grd_canvas_table->bitmap[2 * BMT_RSD8 + 1](&bm, x, y);
  }
  gr_set_fill_type(FILL_NORM);

  std::vector<uint8_t> unpacked(size_t(w + 3) * size_t(h));
  grd_unpack_buf = unpacked.data();
  grs_bitmap flat;
  gr_rsd8_convert(&bm, &flat);
  bm.row = uint16_t(w + 3);
  gr_rsd8_convert(&bm, &flat);
  grd_unpack_buf = nullptr;
  return 0;
}
