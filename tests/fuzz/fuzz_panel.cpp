// Takes the input as the bytes of a compound picture resource, held in
// memory only as a made resource, and reads it the ways the panels read
// the pictures they are given: as a background (every item it may name,
// its palette record laid over the palette, the scratch room after it) and
// as button bitmaps, each drawn clipped onto a small canvas.
// links: screens
#include <cstdint>
#include <cstring>

#include "2d.h"
#include "blit.h"
#include "exitmsg.h"
#include "fuzzfile.h"
#include "memall.h"
#include "panel.h"
#include "panelgfx.h"
#include "res.h"
#include "vessabuf.h"

namespace {

constexpr Id kPicture = 3000;
constexpr int kW = 64, kH = 48;
uint8_t pixels[kW * kH];
grs_canvas canvas;
ScratchResFile file("fuzzpanel");
ResFileNum made_in = -1;

void draw(grs_bitmap bm, short x, short y) { gri_bitmap_slot(&bm, x, y, true); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (file.start()) {
    made_in = ResOpenResFile(file.path(), ROM_CREATE);
    if (made_in < 0) abort();
    grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
    gr_init_canvas(&canvas, pixels, BMT_FLAT8, kW, kH);
    gr_set_canvas(&canvas);
  }
  if (size < 1) return 0;
  void* body = MemAlloc(size);
  if (!body) return 0;
  std::memcpy(body, data, size);
  if (!ResMake(kPicture, body, uint32_t(size), 0, made_in, RDF_COMPOUND)) {
    MemFree(body);
    return 0;
  }
  // Where the pictures land: from the input's first byte, also partly off
  // the canvas.
  const short x = short(int(data[0] % 32) - 16), y = short(int(data[0] / 8 % 32) - 16);
  for (unsigned item = 0; item < 4; item++) {
    const Ref ref = MKREF(kPicture, item);
    // The block holds another input's picture under the same name.
    vessabuf_signature = 0;
    guarded([&] {
      if (!panel_load_background(ref)) return;
      // Once more: nothing is read again.
      panel_load_background(ref);
      draw(panel_background()->bm, x, y);
      int first = 0, count = 0;
      if (const uint8_t* rgb = panel_pal(&first, &count)) {
        uint8_t sum = 0;
        for (int i = 0; i < 3 * count; i++) sum = uint8_t(sum + rgb[i]);
        pixels[0] = sum;
      }
      size_t room = 0;
      uint8_t* rest = panel_temp_buf(&room);
      if (room) rest[room - 1] = 0;
    });
    panel_unload_background();
    grs_bitmap bm;
    if (get_bitmap(ref, &bm)) draw(bm, x, y);
    if (lock_bitmap(ref, &bm)) {
      draw(bm, short(-x), short(-y));
      unlock_bitmap(ref);
    }
  }
  ResDeleteEntry(kPicture);
  SetExitHook(nullptr);
  return 0;
}
