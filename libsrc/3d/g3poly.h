// Polygons, points and lines drawn from working points through the 2D
// library, and facing tests.
#pragma once

#include <cstdint>

#include "3d.h"

// Polygon kinds, and what the 2D filler receives per corner.
enum : uint8_t {
  G3_POLY_FLAT = 0,         // x, y
  G3_POLY_TRANSLUCENT = 1,  // x, y
  G3_POLY_SHADED = 2,       // x, y, i
  G3_POLY_SHADED_TLUC = 3,  // x, y, i
  G3_POLY_RGB = 4,          // x, y, r, g, b
  G3_POLY_KINDS = 5,
};
extern uint8_t g3_poly_kind;

// Set by the shadow fill mode: 1 sends every kind to the clipping twin of
// its 2D filler.
extern int32_t shad_clip;

// The most corners the 2D records can take after clipping.
constexpr int G3_POLY_MAX_CORNERS = 128;

// Each answers 0 when something went to the 2D library, 0x10 when nothing
// of the polygon is visible. n is 1..100.
int g3_draw_poly(int color, int n, g3s_point** points);
int g3_draw_tpoly(int color, int n, g3s_point** points);
int g3_draw_spoly(int color, int n, g3s_point** points);
int g3_draw_stpoly(int color, int n, g3s_point** points);
int g3_draw_cpoly(int color, int n, g3s_point** points);
// The same after a facing test on the first three corners; a polygon
// turned away draws nothing and answers 0x10.
int g3_check_draw_poly(int color, int n, g3s_point** points);
int g3_check_draw_tpoly(int color, int n, g3s_point** points);
int g3_check_draw_spoly(int color, int n, g3s_point** points);
int g3_check_draw_stpoly(int color, int n, g3s_point** points);
int g3_check_draw_cpoly(int color, int n, g3s_point** points);
// The drawer behind them all, for the kind in g3_poly_kind.
int g3_draw_poly_common(int color, int n, g3s_point** points);

// Facing tests: view-space corners, or a point and a normal in the
// current frame's coordinates.
bool g3_check_poly_facing(const g3s_point* p0, const g3s_point* p1, const g3s_point* p2);
bool g3_check_normal_facing(const g3s_vector* point, const g3s_vector* normal);

// 0 drawn, 0x10 nothing drawn (or the 2D clipper's answer).
int g3_draw_point(g3s_point* p);
int g3_draw_line(g3s_point* a, g3s_point* b);   // canvas foreground colour
int g3_draw_sline(g3s_point* a, g3s_point* b);  // shaded by the points' i
int g3_draw_cline(g3s_point* a, g3s_point* b);  // the points' packed RGB

// The 2D colour levels of a packed RGB point (1.0 is one level).
fix g3_rgb_red(uint32_t c);
fix g3_rgb_green(uint32_t c);
fix g3_rgb_blue(uint32_t c);
