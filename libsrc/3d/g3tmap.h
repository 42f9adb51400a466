// Texture-mapped polygons from working points. Every entry answers 0 when
// it handed a polygon to the 2D library and 0x10 when it drew nothing.
//
// u and v of a point are 8.8 in whole textures (256 is one width or one
// height); textures must be 2^wlog x 2^hlog.
#pragma once

#include <cstdint>

#include "3d.h"

// Canvas-table slots the entries hand their polygons to.
enum {
  G3_TMAP_SLOT_LIN = 58,
  G3_TMAP_SLOT_LIT_LIN = 70,
  G3_TMAP_SLOT_PER = 96,
  G3_TMAP_SLOT_LIT_PER = 108,
  G3_TMAP_SLOT_FLOOR = 48,
  G3_TMAP_SLOT_LIT_FLOOR = 50,
  G3_TMAP_SLOT_WALL = 42,
  G3_TMAP_SLOT_LIT_WALL = 44,
};

// Most corners a polygon handed in may have.
constexpr int G3_TMAP_MAX_POINTS = 100;

// The perspective numerator: w of a vertex is this raw fix over its depth.
constexpr fix G3_TMAP_W_NUMERATOR = 1000;

// Polygon entries (declared with the entry pointers in 3d.h): g3_draw_lin_tmap,
// g3_draw_lit_lin_tmap, g3_draw_per_tmap, g3_draw_lit_per_tmap.
int g3_draw_floor_tmap(int n, g3s_point** points, grs_bitmap* bm);
int g3_draw_lit_floor_tmap(int n, g3s_point** points, grs_bitmap* bm);
int g3_draw_wall_tmap(int n, g3s_point** points, grs_bitmap* bm);
int g3_draw_lit_wall_tmap(int n, g3s_point** points, grs_bitmap* bm);

// Quads: p[0..3] in drawing order get u, v (0,0), (uc,0), (uc,vc), (0,vc)
// in whole textures. The check forms first test the facing of p0, p1, p2
// and leave the points alone when the quad is turned away.
int g3_check_draw_lin_tmap(int uc, int vc, g3s_point** p, grs_bitmap* bm);
int g3_check_draw_lit_lin_tmap(int uc, int vc, g3s_point** p, grs_bitmap* bm);
int g3_check_draw_per_tmap(int uc, int vc, g3s_point** p, grs_bitmap* bm);
int g3_check_draw_lit_per_tmap(int uc, int vc, g3s_point** p, grs_bitmap* bm);
int g3_draw_lin_tmap_quad(int uc, int vc, g3s_point** p, grs_bitmap* bm);
int g3_draw_lit_lin_tmap_quad(int uc, int vc, g3s_point** p, grs_bitmap* bm);
int g3_draw_per_tmap_quad(int uc, int vc, g3s_point** p, grs_bitmap* bm);
int g3_draw_lit_per_tmap_quad(int uc, int vc, g3s_point** p, grs_bitmap* bm);

// Texture vectors, in view space: u, v of every point come from where the
// eye's ray through it meets the plane origin + u U + v V.
int g3_draw_lin_tmap_vec(int n, g3s_point** points, grs_bitmap* bm, const g3s_vector* origin,
                         const g3s_vector* u, const g3s_vector* v);
int g3_draw_lit_lin_tmap_vec(int n, g3s_point** points, grs_bitmap* bm,
                             const g3s_vector* origin, const g3s_vector* u, const g3s_vector* v);
int g3_draw_per_tmap_vec(int n, g3s_point** points, grs_bitmap* bm, const g3s_vector* origin,
                         const g3s_vector* u, const g3s_vector* v);
int g3_draw_lit_per_tmap_vec(int n, g3s_point** points, grs_bitmap* bm,
                             const g3s_vector* origin, const g3s_vector* u, const g3s_vector* v);

// The texel coordinate (16.16) of an 8.8 texture coordinate held as 16.16
// (the clipper's form) on a texture 2^log wide: kept strictly inside the
// edge the value approaches.
fix g3_tmap_texel(fix uv, int log);
