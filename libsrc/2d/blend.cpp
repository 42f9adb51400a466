// Blend tables and translucency tables.
#include <cstring>

#include "2d.h"

// Builds the lookup tables that stand in for colour mixing on 8-bit pixels: 64 KB blend tables
// indexed by two colours, and 256-byte translucency tables indexed by the colour underneath.
// Colours are mixed as RGB and turned back into an index through grd_ipal, so the palette and its
// inverse must be set before a build, and finished tables do not follow a later palette change.
// gr_init_blend allocates the blend block and gr_free_blend releases it, while the translucency
// builders write into memory the caller owns.
uint8_t *grd_blend = nullptr;
uint8_t *grd_half_blend = nullptr;
int grd_log_blend_levels = 0;

static uint8_t *tluc8_store[256];
static uint8_t *lit_tluc8_store[256];
uint8_t **grd_tluc8_list = tluc8_store;
uint8_t **grd_lit_tluc8_list = lit_tluc8_store;
uint8_t *grd_tluc8_table_base = nullptr;
int grd_tluc8_table_count = 0;

// Keeps the top five bits of each channel, which must be 0 to 255: (255, 128, 0) gives 31 | 16 <<
// 5 = 543.
static int ipal_index(int32_t r, int32_t g, int32_t b) {
  return (r >> 3) | (g >> 3) << 5 | (b >> 3) << 10;
}

static int32_t clamp8(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int32_t>(v); }

void gri_build_blend(uint8_t *table, int a) {
  for (int from = 0; from < 256; from++) {
    const uint32_t cf = grd_bpal[from];
    const int32_t fr = gr_bpal_red(cf), fg = gr_bpal_green(cf), fb = gr_bpal_blue(cf);
    uint8_t *out = table + from * 256;
    for (int to = 0; to < 256; to++) {
      const uint32_t ct = grd_bpal[to];
      // Index 0 and black are never mixed. The from colour is tested first, so from 0 over to 5
      // gives 0, not 5.
      if (from == 0 || from == to || cf == 0) {
        out[to] = static_cast<uint8_t>(from);
      } else if (to == 0 || ct == 0) {
        out[to] = static_cast<uint8_t>(to);
      } else {
        // The shift of 11 drops the weight's 8 bits and 3 more to reach five-bit channels: a 64,
        // to 200 and from 100 give 32000 >> 11 = 15.
        const int32_t r = (a * gr_bpal_red(ct) + (256 - a) * fr) >> 11;
        const int32_t g = (a * gr_bpal_green(ct) + (256 - a) * fg) >> 11;
        const int32_t b = (a * gr_bpal_blue(ct) + (256 - a) * fb) >> 11;
        out[to] = grd_ipal[r | g << 5 | b << 10];
      }
    }
  }
}

int gr_free_blend(void) {
  if (!grd_blend) return 1;
  gr_free(grd_blend);
  grd_blend = nullptr;
  grd_half_blend = nullptr;
  grd_log_blend_levels = 0;
  return 0;
}

int gr_init_blend(int n) {
  if (n <= 0) return gr_free_blend();
  // Past 8 levels the weights are 0; without an inverse map there is
  // nothing to look colours up in.
  if (n > 8 || !grd_ipal) return 1;
  // Released only after the checks, so a refused n keeps the old tables; a failed allocation below
  // leaves none.
  gr_free_blend();
  // n of 2 gives three tables with weights 64, 128 and 192; the half table is then index 1, weight
  // 128.
  const int tables = (1 << n) - 1;
  grd_blend = static_cast<uint8_t *>(gr_malloc(static_cast<size_t>(tables) * 65536));
  if (!grd_blend) return 1;
  for (int k = 1; k <= tables; k++)
    gri_build_blend(grd_blend + static_cast<size_t>(k - 1) * 65536, k * (256 >> n));
  grd_log_blend_levels = n;
  grd_half_blend = grd_blend + static_cast<size_t>(tables / 2) * 65536;
  return 0;
}

// ---------------------------------------------------------------------------
// Translucency tables: what each colour underneath becomes.

void gr_init_simple_translucency_table(uint8_t *table, fix opacity, uint32_t color,
                                       const uint8_t *pal) {
  const int64_t c[3] = {gr_bpal_red(color), gr_bpal_green(color), gr_bpal_blue(color)};
  for (int i = 0; i < 256; i++) {
    int32_t m[3];
    for (int k = 0; k < 3; k++)
      m[k] = clamp8((opacity * c[k] + (65536 - static_cast<int64_t>(opacity)) * pal[3 * i + k]) >> 16);
    table[i] = grd_ipal[ipal_index(m[0], m[1], m[2])];
  }
}

// a x C x D / 256 + (1 - a) x P x (1 - b x (1 - C / 256)), per channel, in
// 16.16; D of 256 leaves the colour's own term unlit.
static void build_translucency(uint8_t *table, fix a, fix b, uint32_t color, const int64_t d[3]) {
  const int64_t c[3] = {gr_bpal_red(color), gr_bpal_green(color), gr_bpal_blue(color)};
  int64_t own[3], filter[3];
  for (int k = 0; k < 3; k++) {
    own[k] = a * c[k] * d[k] / 256;                                 // 16.16
    filter[k] = 65536 - ((static_cast<int64_t>(b) * (65536 - c[k] * 256)) >> 16);  // 16.16
  }
  for (int i = 0; i < 256; i++) {
    const uint32_t p = grd_bpal[i];
    const int64_t pc[3] = {gr_bpal_red(p), gr_bpal_green(p), gr_bpal_blue(p)};
    int32_t m[3];
    for (int k = 0; k < 3; k++) {
      // own is raised to 32 fraction bits to match the product beside it. With a 32768, b 0, C 200
      // unlit and P 100, the sum shifted down is 150.
      const int64_t sum = own[k] * 65536 + (65536 - static_cast<int64_t>(a)) * pc[k] * filter[k];
      m[k] = clamp8(sum >> 32);
    }
    table[i] = grd_ipal[ipal_index(m[0], m[1], m[2])];
  }
}

void gr_init_translucency_table(uint8_t *table, fix a, fix b, uint32_t color) {
  const int64_t unlit[3] = {256, 256, 256};
  build_translucency(table, a, b, color, unlit);
}

void gr_init_lit_translucency_table(uint8_t *table, fix a, fix b, uint32_t color,
                                    uint32_t light) {
  const int64_t d[3] = {gr_bpal_red(light), gr_bpal_green(light), gr_bpal_blue(light)};
  build_translucency(table, a, b, color, d);
}

uint8_t *gr_init_lit_translucency_tables(uint8_t *tables, fix a, fix b, uint32_t color,
                                         int count) {
  if (count <= 0 || !grd_ipal || !grd_screen || !grd_screen->ltab) return nullptr;
  const int white = grd_ipal[0x7FFF];
  for (int i = 0; i < count; i++) {
    // Each 256-byte row of ltab is one light level; what white becomes in row i is the light for
    // table i.
    const uint32_t light = grd_bpal[grd_screen->ltab[i * 256 + white]];
    gr_init_lit_translucency_table(tables + 256 * i, a, b, color, light);
  }
  return tables;
}
