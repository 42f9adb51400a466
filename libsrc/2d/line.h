// Lines: the nine line kinds, their clippers and the front ends.
//
// Unclipped routines trust their end points; the clipping routines of
// grd_line_clip_fill_table clip against the current canvas and call the
// same kind in grd_uline_fill_vector.  Line kinds 0, 4 and 5 and the
// wire-polygon kinds take grs_poly_vertex ends: x, y as fix (kind 1: as
// integers), i the intensity, and the low bytes of u, v, w red, green, blue.
#pragma once

#include "2d.h"

// Front ends: the current canvas's fcolor and fill_parm through the clip
// vector; each answers the clip code.
int gen_fix_line(fix x0, fix y0, fix x1, fix y1);
int gr_int_line(short x0, short y0, short x1, short y1);
int gen_hline(short x0, short y, short x1);
int gen_vline(short x, short y0, short y1);
int gen_fix_sline(fix x0, fix y0, fix i0, fix x1, fix y1, fix i1);
// Colours in the packed form of grd_bpal.
int gen_fix_cline(fix x0, fix y0, uint32_t rgb0, fix x1, fix y1, uint32_t rgb1);

// Clippers against the canvas's fix clip rectangle.  Ends are kept within
// [left, right - 1.0] x [top, bot - 1.0].  0, or 16 when nothing is left.
int gr_clip_fix_code(fix x, fix y);
int gri_line_clip(grs_poly_vertex *a, grs_poly_vertex *b);
int gr_clip_fix_line(fix *x0, fix *y0, fix *x1, fix *y1);
int gri_sline_clip(grs_poly_vertex *a, grs_poly_vertex *b);
int gri_cline_clip(grs_poly_vertex *a, grs_poly_vertex *b);

// Clipping entries (kinds 0-6 and 8).
int gri_line_clip_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_iline_clip_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_hline_clip_fill(short x0, short y, short x1, int c, intptr_t p);
int gri_vline_clip_fill(short x, short y0, short y1, int c, intptr_t p);
int gri_sline_clip_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_cline_clip_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_wire_poly_line_clip_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_wire_poly_cline_clip_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);

// Unclipped flat8 routines.  Horizontal and vertical runs include both ends
// and draw nothing when the second end lies before the first.
int gri_flat8_uline_ns(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_flat8_uline_clut(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_flat8_uline_xor(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_flat8_uline_blend(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_flat8_uline_solid(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_all_uiline_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_flat8_uhline_ns(short x0, short y, short x1, int c, intptr_t p);
int gri_flat8_uhline_clut(short x0, short y, short x1, int c, intptr_t p);
int gri_flat8_uhline_xor(short x0, short y, short x1, int c, intptr_t p);
int gri_flat8_uhline_blend(short x0, short y, short x1, int c, intptr_t p);
int gri_flat8_uhline_solid(short x0, short y, short x1, int c, intptr_t p);
int gri_flat8_uvline_ns(short x, short y0, short y1, int c, intptr_t p);
int gri_flat8_uvline_clut(short x, short y0, short y1, int c, intptr_t p);
int gri_flat8_uvline_xor(short x, short y0, short y1, int c, intptr_t p);
int gri_flat8_uvline_blend(short x, short y0, short y1, int c, intptr_t p);
int gri_flat8_uvline_solid(short x, short y0, short y1, int c, intptr_t p);
int gri_flat8_usline_norm(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_flat8_usline_clut(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_flat8_usline_xor(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_flat8_usline_blend(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_flat8_ucline_norm(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_flat8_wire_poly_uline(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_flat8_wire_poly_uline_clut(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_flat8_wire_poly_uline_solid(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_flat8_wire_poly_ucline_norm(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_flat8_wire_poly_ucline_clut(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);

// Generic routines: every pixel through function-table op 0.
int gri_gen_uline_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_gen_uhline_fill(short x0, short y, short x1, int c, intptr_t p);
int gri_gen_uvline_fill(short x, short y0, short y1, int c, intptr_t p);
int gri_gen_usline_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_gen_ucline_fill(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_gen_wire_poly_uline(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);
int gri_gen_wire_poly_ucline(int c, intptr_t p, grs_poly_vertex *a, grs_poly_vertex *b);

// 16-bit horizontal runs.
int gri_flat16_uhline_ns(short x0, short y, short x1, int c, intptr_t p);
int gri_flat16_uhline_blend(short x0, short y, short x1, int c, intptr_t p);
int gri_flat16_uhline_solid(short x0, short y, short x1, int c, intptr_t p);

// Table set-up, called from the driver-table builders.
constexpr void gri_put_line_vector(grs_line_vector &v, grt_line line, grt_hline hline,
                                   grt_hline vline, grt_line sline, grt_line cline,
                                   grt_line wire, grt_line wire_c) {
  v.line = line;
  v.iline = gri_all_uiline_fill;
  v.hline = hline;
  v.vline = vline;
  v.sline = sline;
  v.cline = cline;
  v.wire_poly_line = wire;
  v.wire_poly_cline = wire_c;
}

// The solid rows take the fill parameter's low byte as the colour; the
// clut row's wire edge translates its colour like the other kinds.
constexpr void gri_put_flat8_lines(grs_line_vector (&t)[FILL_TYPES]) {
  gri_put_line_vector(t[FILL_NORM], gri_flat8_uline_ns, gri_flat8_uhline_ns,
                      gri_flat8_uvline_ns, gri_flat8_usline_norm, gri_flat8_ucline_norm,
                      gri_flat8_wire_poly_uline, gri_flat8_wire_poly_ucline_norm);
  gri_put_line_vector(t[FILL_CLUT], gri_flat8_uline_clut, gri_flat8_uhline_clut,
                      gri_flat8_uvline_clut, gri_flat8_usline_clut, gri_flat8_ucline_norm,
                      gri_flat8_wire_poly_uline_clut, gri_flat8_wire_poly_ucline_clut);
  gri_put_line_vector(t[FILL_XOR], gri_flat8_uline_xor, gri_flat8_uhline_xor,
                      gri_flat8_uvline_xor, gri_flat8_usline_xor, gri_flat8_ucline_norm,
                      gri_gen_wire_poly_uline, gri_gen_wire_poly_ucline);
  gri_put_line_vector(t[FILL_BLEND], gri_flat8_uline_blend, gri_flat8_uhline_blend,
                      gri_flat8_uvline_blend, gri_flat8_usline_blend, gri_flat8_ucline_norm,
                      gri_gen_wire_poly_uline, gri_gen_wire_poly_ucline);
  gri_put_line_vector(t[FILL_SOLID], gri_flat8_uline_solid, gri_flat8_uhline_solid,
                      gri_flat8_uvline_solid, gri_flat8_uline_solid, gri_flat8_uline_solid,
                      gri_flat8_wire_poly_uline_solid, gri_flat8_wire_poly_uline_solid);
}

constexpr void gri_put_gen_lines(grs_line_vector (&t)[FILL_TYPES]) {
  for (grs_line_vector &v : t)
    gri_put_line_vector(v, gri_gen_uline_fill, gri_gen_uhline_fill, gri_gen_uvline_fill,
                        gri_gen_usline_fill, gri_gen_ucline_fill, gri_gen_wire_poly_uline,
                        gri_gen_wire_poly_ucline);
  t[FILL_SOLID].sline = gri_gen_uline_fill;
  t[FILL_SOLID].cline = gri_gen_uline_fill;
}

constexpr void gri_put_flat16_lines(grs_line_vector (&t)[FILL_TYPES]) {
  gri_put_gen_lines(t);
  t[FILL_NORM].hline = gri_flat16_uhline_ns;
  t[FILL_CLUT].hline = gri_flat16_uhline_ns;
  t[FILL_XOR].hline = gri_flat16_uhline_ns;
  t[FILL_BLEND].hline = gri_flat16_uhline_blend;
  t[FILL_SOLID].hline = gri_flat16_uhline_solid;
}

constexpr void gri_put_line_clip_fill(grs_line_vector &v) {
  v.line = gri_line_clip_fill;
  v.iline = gri_iline_clip_fill;
  v.hline = gri_hline_clip_fill;
  v.vline = gri_vline_clip_fill;
  v.sline = gri_sline_clip_fill;
  v.cline = gri_cline_clip_fill;
  v.wire_poly_line = gri_wire_poly_line_clip_fill;
  v.wire_poly_cline = gri_wire_poly_cline_clip_fill;
}
