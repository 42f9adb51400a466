// The palette in its three forms, gamma, fades, 16-bit forms and dithering.
#include <cstring>

#include "2d.h"

// Keeps the 256-colour palette as byte triples and as packed 32-bit values. gr_set_pal updates
// both copies together and passes the changed range on to the device. The fades work on palettes
// supplied by the caller and touch the current one only if it is passed as dst. The 16-bit tables
// are built from byte triples on request, so a later palette change does not reach them. Dithering
// is a separate switch that exchanges function-table entries.
static uint8_t pal_store[768];
static uint32_t bpal_store[256];
uint8_t *grd_pal = pal_store;
uint32_t *grd_bpal = bpal_store;

uint16_t *grd_default_pal16_list[256];
uint16_t **grd_pal16_list = grd_default_pal16_list;
uint16_t *grd_pal16 = nullptr;
uint8_t *grd_ipal16 = nullptr;
uint8_t *grd_bot_pal16 = nullptr;
uint8_t *grd_top_pal16 = nullptr;
// Low bytes fill the first 256 entries and high bytes the second. The alignment starts each half
// on a 256-byte boundary, so an index changes only the low eight bits of the address.
alignas(256) static uint8_t pal16_bytes[512];

// Cuts a range to entries 0..255 and reports in *skip how many leading entries fell off. Start -2
// with count 5 gives lo 0, hi 3, skip 2. The sum is done in long, and the outputs are left unset
// on false.
bool gri_clamp_pal_range(int start, int count, int *lo, int *hi, int *skip) {
  if (count <= 0) return false;
  long first = start, end = static_cast<long>(start) + count;
  if (first < 0) first = 0;
  if (end > 256) end = 256;
  if (end <= first) return false;
  *lo = static_cast<int>(first);
  *hi = static_cast<int>(end);
  *skip = static_cast<int>(first - start);
  return true;
}

void gr_set_pal(int start, int count, const uint8_t *rgb) {
  int lo, hi, skip;
  if (!gri_clamp_pal_range(start, count, &lo, &hi, &skip)) return;
  // rgb begins with the colour for start, not for entry 0, so the entries cut off in front must be
  // skipped in the source too.
  memcpy(grd_pal + 3 * lo, rgb + 3 * skip, 3 * (hi - lo));
  for (int i = lo; i < hi; i++)
    grd_bpal[i] = gr_bpal_pack(grd_pal[3 * i], grd_pal[3 * i + 1], grd_pal[3 * i + 2]);
  if (grd_device_table && grd_device_table->set_pal)
    grd_device_table->set_pal(lo, hi - lo, grd_pal + 3 * lo);
}

void gr_get_pal(int start, int count, uint8_t *rgb) {
  int lo, hi, skip;
  if (!gri_clamp_pal_range(start, count, &lo, &hi, &skip)) return;
  memcpy(rgb + 3 * skip, grd_pal + 3 * lo, 3 * (hi - lo));
}

void gr_blend_pal(fix fraction, uint32_t rgb, int start, int count, const uint8_t *src,
                  uint8_t *dst) {
  if (fraction > 0x10000) return;
  // The whole palette is copied before the range is looked at, so both buffers need 768 bytes and
  // entries outside the range arrive unchanged. memmove allows dst to be src.
  memmove(dst, src, 768);
  int lo, hi, skip;
  if (!gri_clamp_pal_range(start, count, &lo, &hi, &skip)) return;
  const int32_t t[3] = {static_cast<int32_t>(rgb & 255), static_cast<int32_t>((rgb >> 8) & 255),
                        static_cast<int32_t>((rgb >> 16) & 255)};
  for (int i = lo; i < hi; i++)
    for (int k = 0; k < 3; k++) {
      int32_t c = dst[3 * i + k];
      // At fraction 0x8000 a channel of 100 blended towards 200 gives (100 * 32768 + 200 * 32768)
      // >> 16 = 150; at 0x10000 the target replaces it exactly.
      dst[3 * i + k] = static_cast<uint8_t>((c * (65536 - fraction) + t[k] * fraction) >> 16);
    }
}

void gr_bw_pal(fix fraction, int start, int count, const uint8_t *src, uint8_t *dst) {
  if (fraction > 0x10000) return;
  memmove(dst, src, 768);
  int lo, hi, skip;
  if (!gri_clamp_pal_range(start, count, &lo, &hi, &skip)) return;
  const int32_t weight = fraction / 3;
  for (int i = lo; i < hi; i++) {
    uint8_t *e = dst + 3 * i;
    // The grey share is taken before the inner loop overwrites the entry, so all three channels
    // move towards the same grey.
    const int32_t g = (e[0] + e[1] + e[2]) * weight;
    for (int k = 0; k < 3; k++)
      e[k] = static_cast<uint8_t>((e[k] * (65536 - fraction) + g) >> 16);
  }
}

// ---------------------------------------------------------------------------
// 16-bit colour

static uint16_t to565(const uint8_t *c) {
  // The low bits of each channel are dropped, not rounded: 255, 0, 0 packs to 0xF800.
  return static_cast<uint16_t>((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3);
}
static uint16_t to555(const uint8_t *c) {
  return static_cast<uint16_t>((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | c[2] >> 3);
}

void gr_make_pal565_from_pal888(uint16_t *pal16, const uint8_t *rgb) {
  for (int i = 0; i < 256; i++) pal16[i] = to565(rgb + 3 * i);
}
void gr_make_pal555_from_pal888(uint16_t *pal16, const uint8_t *rgb) {
  for (int i = 0; i < 256; i++) pal16[i] = to555(rgb + 3 * i);
}
void gr_make_pal1555_from_pal888(uint16_t *pal16, const uint8_t *rgb) {
  for (int i = 0; i < 256; i++) pal16[i] = static_cast<uint16_t>(to555(rgb + 3 * i) | 0x8000);
}

// The block holds 256 entries of two bytes. The caller owns it, and gets null if the allocation
// fails.
template <void (*make)(uint16_t *, const uint8_t *)>
static uint16_t *alloc_pal16(const uint8_t *rgb) {
  uint16_t *p = static_cast<uint16_t *>(gr_malloc(512));
  if (p) make(p, rgb);
  return p;
}
uint16_t *gr_alloc_pal565_from_pal888(const uint8_t *rgb) {
  return alloc_pal16<gr_make_pal565_from_pal888>(rgb);
}
uint16_t *gr_alloc_pal555_from_pal888(const uint8_t *rgb) {
  return alloc_pal16<gr_make_pal555_from_pal888>(rgb);
}
uint16_t *gr_alloc_pal1555_from_pal888(const uint8_t *rgb) {
  return alloc_pal16<gr_make_pal1555_from_pal888>(rgb);
}

// Stores the pointer, not a copy, so the table must outlive its slot. Slot 255 also refreshes the
// split byte tables, which do not follow later edits to pal16.
void gr_set_pal16(uint16_t *pal16, int slot) {
  if (slot < 0 || slot >= 256) return;
  grd_pal16_list[slot] = pal16;
  if (slot == 255 && pal16) {
    grd_bot_pal16 = pal16_bytes;
    grd_top_pal16 = pal16_bytes + 256;
    for (int i = 0; i < 256; i++) {
      grd_bot_pal16[i] = static_cast<uint8_t>(pal16[i] & 0xFF);
      grd_top_pal16[i] = static_cast<uint8_t>(pal16[i] >> 8);
    }
  }
}

void gr_make_ipal1555(uint8_t *table) {
  if (!grd_ipal) return;
  for (int i = 0; i < 65536; i++) {
    const int b = i & 31, g = (i >> 5) & 31, r = (i >> 10) & 31;
    // The index has red in its high bits, while grd_ipal wants red lowest: 0x7C00, pure red, reads
    // grd_ipal[31]. Bit 15 is ignored, so the upper half of the table repeats the lower.
    table[i] = grd_ipal[r | g << 5 | b << 10];
  }
}

uint8_t *gr_alloc_ipal1555(void) {
  uint8_t *t = static_cast<uint8_t *>(gr_malloc(65536));
  if (t) gr_make_ipal1555(t);
  return t;
}

// ---------------------------------------------------------------------------
// Dithering: four set-ups of the normal fill row trade places with their
// dithered variants.

int gr_dither_enabled = 0;
const int dtab_offset[4] = {86, 155, 185, 191};

// A plain exchange, and so its own inverse: dtab holds whichever set is not in use. The
// gr_dither_enabled tests in the callers stop a repeated call from undoing the swap.
static void swap_dither_entries(void) {
  grs_function_row &row = pelor_aligned_flat8_function_table.fill[FILL_NORM];
  grt_map_init a = row.col[1].poly_init;
  row.col[1].poly_init = dtab.spoly_init;
  dtab.spoly_init = a;
  grt_lin_init b = row.col[BMT_FLAT8].true_lin_init[GRC_LIT_TRUE_LIN - GRC_TRUE_LIN];
  row.col[BMT_FLAT8].true_lin_init[GRC_LIT_TRUE_LIN - GRC_TRUE_LIN] = dtab.true_lin_init;
  dtab.true_lin_init = b;
  grt_per_init c = row.col[BMT_FLAT8].per_hscan_init[GRC_LIT_PER_HSCAN - GRC_PER_HSCAN];
  row.col[BMT_FLAT8].per_hscan_init[GRC_LIT_PER_HSCAN - GRC_PER_HSCAN] = dtab.per_hscan_init;
  dtab.per_hscan_init = c;
  grt_per_init d = row.col[BMT_FLAT8].per_vscan_init[GRC_LIT_PER_VSCAN - GRC_PER_VSCAN];
  row.col[BMT_FLAT8].per_vscan_init[GRC_LIT_PER_VSCAN - GRC_PER_VSCAN] = dtab.per_vscan_init;
  dtab.per_vscan_init = d;
}

void gr_enable_dither(void) {
  if (gr_dither_enabled) return;
  swap_dither_entries();
  gr_dither_enabled = 1;
}

void gr_disable_dither(void) {
  if (!gr_dither_enabled) return;
  swap_dither_entries();
  gr_dither_enabled = 0;
}
