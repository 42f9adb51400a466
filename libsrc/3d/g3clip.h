// Clipping of lines and polygons of working points against the view
// pyramid, texture-coordinate forms used while clipping, and model boxes.
#pragma once

#include <cstdint>

#include "3d.h"

// What the clipper interpolates on the points it makes.
enum : uint8_t {
  G3_EXTRA_UV = 0x01,
  G3_EXTRA_I = 0x04,
  G3_EXTRA_RGB = 0x10,
};
extern uint8_t g3_clip_extras;

// Capacities. A polygon handed in has at most G3_CLIP_MAX_IN corners; the
// output list given to g3_clip_polygon must hold G3_CLIP_MAX_CORNERS
// pointers. A convex polygon grows by at most one corner per plane, so
// every convex input fits; anything that would not is refused (0 corners).
constexpr int G3_CLIP_MAX_IN = 100;
constexpr int G3_CLIP_MAX_CORNERS = 128;
constexpr int G3_CLIP_TEMP_POINTS = 128;

// 0 with the visible part's ends in out (the input points themselves when
// nothing was cut), or 0x10 when nothing is visible.
int g3_clip_line(g3s_point* const in[2], g3s_point* out[2]);

// Number of corners left in out (0 when nothing is visible); n and the
// input list itself when no corner carries a code. Points the clipper
// makes are its own: never free them; the next clip call overwrites them.
int g3_clip_polygon(g3s_point* const* in, g3s_point** out, int n);

// Texture coordinates as (u, v) pairs of fix while a polygon is clipped:
// pair k serves point k. Points already converted are skipped.
void g3_sfix_uv_to_fix_uv(int n, g3s_point** points, fix (*pairs)[2]);
void g3_fix_uv_to_sfix_uv(int n, g3s_point** points);

// Model header fields used by the boxes (offsets into the model block,
// little-endian fix triples).
constexpr int G3_MODEL_BOX_MAX_OFFSET = 8;
constexpr int G3_MODEL_BOX_MIN_OFFSET = 20;
constexpr int G3_MODEL_CENTRE_OFFSET = 32;

// The model's box as 12 lines in the canvas's foreground colour.
void g3_object_bbox(const uint8_t* model);
// out[0] the box centre, out[1..3] the half-extent vectors along the
// model's x, y and z, all taken into world coordinates.
void g3_compute_bbox(const uint8_t* model, g3s_vector out[4]);
