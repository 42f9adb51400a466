// Polygon fill: the entries, the inits that settle colour, table and mode
// once per polygon, and the span loops.
#include "poly.h"

#include <cstring>

#include "fix.h"

// Draws polygons by packing colour and kind into a bitmap header and passing it to the shared
// mapping code. An init then builds the context inside the map state, picks the edge routine and
// sets the loop, which writes scanlines straight into the current canvas. Where a translucency
// table is missing, the inits fall back to an opaque or plainly shaded fill. This phase is global
// state shared by the dither init and its loop, so the init has to run before each dithered
// polygon.
int gri_spoly_dither_phase = 0;

// ---------------------------------------------------------------------------
// Entries

namespace {

int upoly(int color, int kind, int n, grs_poly_vertex **vpl) {
  // Nothing points at real pixels here: the header's bits field carries the colour and its type
  // the kind. The result is 0 whatever was drawn.
  grs_bitmap bm = gri_poly_header(color, kind);
  grs_map_request req{GRC_POLY, 0, nullptr};
  h_umap(&bm, n, vpl, &req);
  return 0;
}

int poly(int color, int kind, int n, grs_poly_vertex **vpl, int fields) {
  grs_bitmap bm = gri_poly_header(color, kind);
  grs_map_request req{GRC_POLY, 0, nullptr};
  // Unlike upoly, this returns the mapper's own code. The callers pass 4 fields for the unshaded
  // kinds and 6 for the shaded ones.
  return gri_h_map_fields(&bm, n, vpl, &req, fields);
}

}  // namespace

int temp_upoly(int c, int n, grs_poly_vertex **v) { return upoly(c, GRP_FLAT, n, v); }
int temp_poly(int c, int n, grs_poly_vertex **v) { return poly(c, GRP_FLAT, n, v, 4); }
int temp_uspoly(int c, int n, grs_poly_vertex **v) { return upoly(c, GRP_SHADED, n, v); }
int temp_spoly(int c, int n, grs_poly_vertex **v) { return poly(c, GRP_SHADED, n, v, 6); }
int temp_ucpoly(int c, int n, grs_poly_vertex **v) { return upoly(c, GRP_RGB, n, v); }
int temp_cpoly(int c, int n, grs_poly_vertex **v) { return poly(c, GRP_RGB, n, v, 4); }
int temp_utpoly(int c, int n, grs_poly_vertex **v) { return upoly(c, GRP_TLUC, n, v); }
int temp_tpoly(int c, int n, grs_poly_vertex **v) { return poly(c, GRP_TLUC, n, v, 4); }
int temp_ustpoly(int c, int n, grs_poly_vertex **v) { return upoly(c, GRP_SHADED_TLUC, n, v); }
int temp_stpoly(int c, int n, grs_poly_vertex **v) { return poly(c, GRP_SHADED_TLUC, n, v, 6); }

// ---------------------------------------------------------------------------
// Inits

namespace {

// The part every init shares; the loop is left for the caller to set, so
// an init that finds a table missing draws nothing.
grs_poly_ctx *start(grs_map_state *ms, uint8_t mode, bool shaded) {
  grs_poly_ctx *c = gri_map_context_init<grs_poly_ctx>(ms);
  const grs_bitmap &cbm = grd_canvas->bm;
  c->row_bytes = cbm.row;
  // ms->row must already be the polygon's first scanline, as the loops only step on from this
  // address.
  c->dst = cbm.bits + static_cast<ptrdiff_t>(ms->row) * cbm.row;
  c->colour = gri_poly_colour(ms->bm);
  c->mode = mode;
  c->clut = ms->clut_table();
  c->ltab = grd_screen ? grd_screen->ltab : nullptr;
  // The shaded loops read i and di on both sides, so they need another edge routine than the flat
  // loop, which uses x alone.
  ms->left_edge = ms->right_edge = shaded ? gri_ix_edge : gri_x_edge;
  return c;
}

// Null when there is no list, or when the list has no table for this colour.
uint8_t *tluc_table(uint8_t colour) { return grd_tluc8_list ? grd_tluc8_list[colour] : nullptr; }

}  // namespace

void gri_poly_init(grs_map_state *ms, grs_poly_vertex **) {
  start(ms, GRP_MODE_PLAIN, false);
  ms->loop = gri_poly_loop;
}

void gri_clut_poly_init(grs_map_state *ms, grs_poly_vertex **) {
  grs_poly_ctx *c = start(ms, GRP_MODE_PLAIN, false);
  if (!c->clut) return;
  // The colour is constant, so one lookup here replaces a lookup per pixel and the plain loop will
  // do.
  c->colour = c->clut[c->colour];
  ms->loop = gri_poly_loop;
}

void gri_solid_poly_init(grs_map_state *ms, grs_poly_vertex **) {
  grs_poly_ctx *c = start(ms, GRP_MODE_PLAIN, false);
  // For solid fills the clut field holds the colour itself as a number, not a table; its low byte
  // replaces the polygon's colour.
  c->colour = static_cast<uint8_t>(ms->clut);
  ms->loop = gri_poly_loop;
}

void gri_tpoly_init(grs_map_state *ms, grs_poly_vertex **) {
  grs_poly_ctx *c = start(ms, GRP_MODE_PLAIN, false);
  // Without a table the mode stays plain and the polygon is drawn opaque.
  if (const uint8_t *t = tluc_table(c->colour)) {
    c->table = t;
    c->mode = GRP_MODE_TLUC;
  }
  ms->loop = gri_poly_loop;
}

void gri_clut_tpoly_init(grs_map_state *ms, grs_poly_vertex **) {
  grs_poly_ctx *c = start(ms, GRP_MODE_PLAIN, false);
  if (!c->clut) return;
  // The table is chosen by the colour before the clut; the loop then maps each blended pixel. With
  // no table to blend by, the colour itself is mapped once.
  if (const uint8_t *t = tluc_table(c->colour)) {
    c->table = t;
    c->mode = GRP_MODE_TLUC_CLUT;
  } else {
    c->colour = c->clut[c->colour];
  }
  ms->loop = gri_poly_loop;
}

void gri_spoly_init(grs_map_state *ms, grs_poly_vertex **) {
  grs_poly_ctx *c = start(ms, GRP_MODE_PLAIN, true);
  if (!c->ltab) return;
  ms->loop = gri_spoly_loop;
}

void gri_clut_spoly_init(grs_map_state *ms, grs_poly_vertex **) {
  grs_poly_ctx *c = start(ms, GRP_MODE_CLUT, true);
  // In this mode the level indexes the clut directly, so no light table is needed and the
  // polygon's colour plays no part.
  if (!c->clut) return;
  ms->loop = gri_spoly_loop;
}

void gri_stpoly_init(grs_map_state *ms, grs_poly_vertex **) {
  grs_poly_ctx *c = start(ms, grd_tluc8_table_base ? GRP_MODE_TLUC : GRP_MODE_PLAIN, true);
  // The light table matters only in the fallback; the translucent mode never reads it.
  if (c->mode == GRP_MODE_PLAIN && !c->ltab) return;
  ms->loop = gri_spoly_loop;
}

void gri_clut_stpoly_init(grs_map_state *ms, grs_poly_vertex **) {
  grs_poly_ctx *c = start(ms, grd_tluc8_table_base ? GRP_MODE_TLUC_CLUT : GRP_MODE_CLUT, true);
  // Both possible modes end in a clut lookup, so a missing clut stops either one.
  if (!c->clut) return;
  ms->loop = gri_spoly_loop;
}

void gri_spoly_dither_init(grs_map_state *ms, grs_poly_vertex **) {
  grs_poly_ctx *c = start(ms, GRP_MODE_PLAIN, true);
  // Taken from the canvas row, so the pattern depends on where the polygon lies and not on how
  // many were drawn before.
  gri_spoly_dither_phase = ms->row & 1;
  if (!c->ltab) return;
  ms->loop = gri_spoly_dither_loop;
}

// ---------------------------------------------------------------------------
// Loops

int gri_poly_loop(grs_map_state *ms) {
  grs_poly_ctx *c = gri_map_context<grs_poly_ctx>(ms);
  uint8_t *row = c->dst;
  int ret = 0;
  do {
    // Both ends round up and the right one is exclusive: edges at 2.25 and 5.0 fill pixels 3 and
    // 4. Polygons sharing an edge therefore neither overlap nor leave a gap there.
    const int xl = gri_ceil16(ms->left.x), xr = gri_ceil16(ms->right.x);
    // Equal ends are just an empty line and the loop goes on; crossed ends stop it and return 1.
    if (xr < xl) {
      ret = 1;
      break;
    }
    uint8_t *p = row + xl, *e = row + xr;
    switch (c->mode) {
      case GRP_MODE_PLAIN:
        memset(p, c->colour, static_cast<size_t>(xr - xl));
        break;
      case GRP_MODE_TLUC:
        for (; p < e; p++) *p = c->table[*p];
        break;
      case GRP_MODE_TLUC_CLUT:
        // Blend first, then map: the table is indexed by the raw canvas pixel.
        for (; p < e; p++) *p = c->clut[c->table[*p]];
        break;
      default:
        break;
    }
    row += c->row_bytes;
    ms->left.x = fix_add_wrap(ms->left.x, ms->left.dx);
    ms->right.x = fix_add_wrap(ms->right.x, ms->right.dx);
  } while (--ms->count > 0);
  // Saved so that a further call on this state carries on at the next scanline.
  c->dst = row;
  return ret;
}

namespace {

// A level's byte picks a clut entry or a translucency table (kept inside
// the loaded set); light rows stay inside the light table.
inline uint32_t level_row(fix i) { return static_cast<uint32_t>(i >> 16) & 0xFF; }

template <bool Dither>
int spoly_loop(grs_map_state *ms) {
  grs_poly_ctx *c = gri_map_context<grs_poly_ctx>(ms);
  uint8_t *row = c->dst;
  // The highest table a level may select; 0 when no count is set.
  const uint32_t last_tluc = grd_tluc8_table_count > 0 ? grd_tluc8_table_count - 1 : 0;
  int ret = 0;
  do {
    const fix di = fix_div(fix_sub_wrap(ms->right.i, ms->left.i),
                           fix_sub_wrap(ms->right.x, ms->left.x));
    const int xl = gri_ceil16(ms->left.x), xr = gri_ceil16(ms->right.x);
    // Moves the level from the exact edge to the first pixel: with left.x = 2.25, xl = 3 and di =
    // 2.0, it adds 1.5.
    fix i = fix_add_wrap(ms->left.i,
                         fix_mul(fix_sub_wrap(fix_from_int(xl), ms->left.x), di));
    if (xr < xl) {
      ret = 1;
      break;
    }
    switch (c->mode) {
      case GRP_MODE_PLAIN:
        for (int x = xl; x < xr; x++, i = fix_add_wrap(i, di)) {
          // Dithering example: at level 10 with phase 0, x = 4 uses row 10 and x = 3 uses row 10 +
          // 64 = 74.
          int32_t k = i >> 16;
          // Dithered: 64 levels, the second phase in the rows after them.
          if (Dither) k = (k & 63) + ((x + gri_spoly_dither_phase) & 1) * 64;
          row[x] = c->ltab[gri_ltab_row(k) * 256 + c->colour];
        }
        break;
      case GRP_MODE_CLUT:
        for (int x = xl; x < xr; x++, i = fix_add_wrap(i, di)) row[x] = c->clut[level_row(i)];
        break;
      case GRP_MODE_TLUC:
      case GRP_MODE_TLUC_CLUT:
        for (int x = xl; x < xr; x++, i = fix_add_wrap(i, di)) {
          uint32_t k = level_row(i);
          if (k > last_tluc) k = last_tluc;
          // The level picks the table and the canvas pixel the entry in it; the polygon's colour
          // is not used.
          const uint8_t t = grd_tluc8_table_base[k * 256 + row[x]];
          row[x] = c->mode == GRP_MODE_TLUC ? t : c->clut[t];
        }
        break;
      default:
        break;
    }
    row += c->row_bytes;
    // Flipping per scanline turns the alternation along x into a checkerboard.
    if (Dither) gri_spoly_dither_phase ^= 1;
    ms->left.x = fix_add_wrap(ms->left.x, ms->left.dx);
    ms->right.x = fix_add_wrap(ms->right.x, ms->right.dx);
    ms->left.i = fix_add_wrap(ms->left.i, ms->left.di);
    ms->right.i = fix_add_wrap(ms->right.i, ms->right.di);
  } while (--ms->count > 0);
  c->dst = row;
  return ret;
}

}  // namespace

int gri_spoly_loop(grs_map_state *ms) { return spoly_loop<false>(ms); }
int gri_spoly_dither_loop(grs_map_state *ms) { return spoly_loop<true>(ms); }

// ---------------------------------------------------------------------------
// Light tables

void gr_fill_light_table(uint8_t *table, const uint8_t *rows, int nrows) {
  // Surplus rows are dropped, so the copy below cannot run past the table.
  if (nrows > GRD_LTAB_ROWS) nrows = GRD_LTAB_ROWS;
  if (nrows <= 0) {
    // No rows: every level shows the colour itself.
    for (int r = 0; r < GRD_LTAB_ROWS; r++)
      for (int k = 0; k < 256; k++) table[r * 256 + k] = static_cast<uint8_t>(k);
    // Must leave here: with no rows there is no last row for the padding below to repeat.
    return;
  }
  memcpy(table, rows, static_cast<size_t>(nrows) * 256);
  for (int r = nrows; r < GRD_LTAB_ROWS; r++)
    memcpy(table + r * 256, rows + (nrows - 1) * 256, 256);
}

uint8_t *gr_alloc_light_table(const uint8_t *rows, int nrows) {
  uint8_t *t = static_cast<uint8_t *>(gr_malloc(GRD_LTAB_ROWS * 256));
  // A failed allocation is passed on to the caller as null.
  if (t) gr_fill_light_table(t, rows, nrows);
  return t;
}
