// The inverse colour map: for every 15-bit colour the nearest palette index.
#include <cstring>

#include "2d.h"

uint8_t *grd_ipal = nullptr;

// Every cell gets the index with the smallest squared distance to its
// centre (channel 8 * cell + 4); among equals the lowest index stays.
int gri_build_ipal(const uint32_t *bpal, uint8_t *table) {
  int32_t r[256], g[256], b[256];
  for (int i = 0; i < 256; i++) {
    r[i] = gr_bpal_red(bpal[i]);
    g[i] = gr_bpal_green(bpal[i]);
    b[i] = gr_bpal_blue(bpal[i]);
  }
  for (int cell = 0; cell < 32768; cell++) {
    const int32_t cr = 8 * (cell & 31) + 4;
    const int32_t cg = 8 * ((cell >> 5) & 31) + 4;
    const int32_t cb = 8 * (cell >> 10) + 4;
    uint32_t best = UINT32_MAX;
    int best_i = 0;
    for (int i = 0; i < 256; i++) {
      const int32_t dr = r[i] - cr, dg = g[i] - cg, db = b[i] - cb;
      const uint32_t d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
      if (d < best) {
        best = d;
        best_i = i;
      }
    }
    table[cell] = static_cast<uint8_t>(best_i);
  }
  return 0;
}

int gr_init_ipal(void) {
  if (grd_ipal) gr_free(grd_ipal);
  grd_ipal = static_cast<uint8_t *>(gr_malloc(32768));
  if (!grd_ipal) return -1;
  return gri_build_ipal(grd_bpal, grd_ipal);
}

int gr_free_ipal(void) {
  if (!grd_ipal) return -2;
  gr_free(grd_ipal);
  grd_ipal = nullptr;
  return 0;
}

int gr_recompute_ipal(void) {
  if (!grd_ipal) return -3;
  return gri_build_ipal(grd_bpal, grd_ipal);
}
