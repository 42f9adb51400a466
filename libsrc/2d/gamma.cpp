// Palettes sent through a gamma table; grd_pal keeps the plain colours.
#include <cstring>

#include "2d.h"
#include "fix.h"
#include "tmpalloc.h"

namespace {
// Sends ranges of the palette to the device through a 256-entry brightness table. The table starts
// as the identity and is rebuilt only when the gamma value changes; each send maps grd_pal into a
// temporary buffer.
struct identity_table {
  uint8_t v[256];
  constexpr identity_table() : v() {
    for (int i = 0; i < 256; i++) v[i] = static_cast<uint8_t>(i);
  }
};
constinit identity_table gamma_store;
}  // namespace

uint8_t (&gr_gamma_table)[256] = gamma_store.v;
fix grd_gamma_corr = 0;

void gr_set_gamma_pal(int start, int count, fix gamma) {
  if (gamma != grd_gamma_corr) {
    for (int i = 0; i < 256; i++) {
      int64_t p = fix_pow(static_cast<fix>(i * 65536 / 255), gamma);
      // Adding 0x8000 rounds to nearest: 1.0 gives 255.
      gr_gamma_table[i] = static_cast<uint8_t>((p * 255 + 0x8000) >> 16);
    }
    grd_gamma_corr = gamma;
  }
  gri_send_gamma_pal(start, count);
}

void gri_send_gamma_pal(int start, int count) {
  int lo, hi, skip;
  if (!gri_clamp_pal_range(start, count, &lo, &hi, &skip)) return;
  uint8_t *buf = static_cast<uint8_t *>(TempMalloc(768));
  if (!buf) return;
  // The buffer starts at colour lo, three bytes per colour.
  for (int i = 3 * lo; i < 3 * hi; i++) buf[i - 3 * lo] = gr_gamma_table[grd_pal[i]];
  if (grd_device_table && grd_device_table->set_pal)
    grd_device_table->set_pal(lo, hi - lo, buf);
  TempFree(buf);
}

