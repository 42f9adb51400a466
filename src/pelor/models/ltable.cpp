#include "ltable.h"

#include <cstdio>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "dbg.h"
#include "palette.h"
#include "res.h"
#include "tmap.h"
#include "world.h"

unsigned char dither_lighting_table[LIGHTING_TABLE_BYTES];
unsigned char* current_dither_table = dither_lighting_table;
unsigned char global_lighting_table[LIGHTING_TABLE_BYTES];

namespace {

// Whether this module last switched the libraries' dithering on.
int dithering = 0;
// The number in the next dump file's name.
int dump_counter = 0;

// The libraries keep pointers to the table, so new contents show at the
// next frame without installing again.
void install_table() {
  current_dither_table = dither_lighting_table;
  g3_set_ltab_size(32);
  g3d_light_state.light_table = dither_lighting_table;
  // Never flatten a shaded polygon to one light row.
  gr_clut_lit_tol = -1;
  if (grd_screen) grd_screen->ltab = dither_lighting_table;
  dithering ^= 1;
  if (dithering)
    gr_enable_dither();
  else
    gr_disable_dither();
}

unsigned brightness(unsigned r, unsigned g, unsigned b) { return r * r + g * g + b * b; }

}  // namespace

unsigned dist_rgb(int r1, int g1, int b1, int r2, int g2, int b2) {
  const int dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
  return static_cast<unsigned>(16 * dr * dr + 9 * dg * dg + 25 * db * db);
}

int closest_fit(int r, int g, int b, const unsigned char* palette) {
  int best = 0;
  unsigned best_dist = ~0u;
  for (int i = 0; i < 256; i++) {
    const unsigned char* p = palette + 3 * i;
    const unsigned d = dist_rgb(r, g, b, p[0], p[1], p[2]);
    if (d < best_dist) {
      best_dist = d;
      best = i;
    }
  }
  return best;
}

int closest_hacked_fit(int nearest, unsigned r, unsigned g, unsigned b, const unsigned char* palette) {
  const unsigned target = brightness(r, g, b);
  if (target == 0) return closest_fit(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b), palette);
  const unsigned char* n = palette + 3 * nearest;
  int best = -1;
  unsigned best_err = ~0u;
  for (int i = 0; i < 256; i++) {
    const unsigned char* p = palette + 3 * i;
    if (brightness(p[0], p[1], p[2]) < target) continue;
    // The mean of the partner and the nearest colour against the target.
    const int er = p[0] + n[0] - 2 * static_cast<int>(r);
    const int eg = p[1] + n[1] - 2 * static_cast<int>(g);
    const int eb = p[2] + n[2] - 2 * static_cast<int>(b);
    const unsigned err = static_cast<unsigned>(er * er + eg * eg + eb * eb);
    if (err < best_err) {
      best_err = err;
      best = i;
    }
  }
  return best < 0 ? nearest : best;
}

void make_lighting_table_from_pal(const unsigned char* palette) {
  unsigned char* t = dither_lighting_table;
  for (int i = 0; i < 16; i++)
    for (int c = 0; c < 256; c++) {
      const int r = palette[3 * c], g = palette[3 * c + 1], b = palette[3 * c + 2];
      t[(LIGHTING_RED_ROW + i) * 256 + c] =
          static_cast<unsigned char>(closest_fit(r + (255 - r) * i / 15, g - g * i / 15, b - b * i / 15, palette));
    }
  for (int c = 0; c < 256; c++) {
    const int r = palette[3 * c], g = palette[3 * c + 1], b = palette[3 * c + 2];
    for (int k = 0; k < 64; k++) {
      int tr, tg, tb;
      if (k < 32) {
        tr = r * k / 31, tg = g * k / 31, tb = b * k / 31;
      } else {
        tr = r + (255 - r) * (k - 32) / 31;
        tg = g + (255 - g) * (k - 32) / 31;
        tb = b + (255 - b) * (k - 32) / 31;
      }
      const int nearest = closest_fit(tr, tg, tb, palette);
      t[(LIGHTING_LEVEL_ROW + k) * 256 + c] = static_cast<unsigned char>(nearest);
      // Levels 48..63 have no partner row: those bytes are the red rows.
      if (k < 48)
        t[(LIGHTING_PARTNER_ROW + k) * 256 + c] = static_cast<unsigned char>(
            closest_hacked_fit(nearest, static_cast<unsigned>(tr), static_cast<unsigned>(tg),
                               static_cast<unsigned>(tb), palette));
    }
  }
  dithering = 0;
  install_table();
}

void make_lighting_table() {
  unsigned char rgb[768];
  gr_get_pal(0, 256, rgb);
  make_lighting_table_from_pal(rgb);
}

void load_lighting_table(int id) {
  const Id rid = static_cast<Id>(id);
  // A table of another size would be copied past the table or leave part
  // of it stale.
  if (ResSize(rid) != LIGHTING_TABLE_BYTES || !ResExtractData(rid, dither_lighting_table)) {
    DbgWarning("load_lighting_table: resource %d is no %d-byte lighting table; built from the palette\n", id,
               LIGHTING_TABLE_BYTES);
    if (World::palette)
      make_lighting_table_from_pal(World::palette->data());
    else
      make_lighting_table();
    return;
  }
  dithering = 0;
  install_table();
}

void select_dither_mode() { install_table(); }

void draw_table(const void*) {
  char name[32];
  std::snprintf(name, sizeof name, "dither%02d.bin", dump_counter);
  FILE* f = std::fopen(name, "rb");
  if (!f) return;
  // Whatever whole rows the file holds replace the table's first rows.
  const size_t rows = std::fread(dither_lighting_table, 256, LIGHTING_TABLE_ROWS, f);
  static_cast<void>(rows);
  std::fclose(f);
  dump_counter++;
}
