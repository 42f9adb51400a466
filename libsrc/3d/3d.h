// The 3D library: one point pool, one view, one current object frame.
// Everything is global; there are no handles.
#pragma once

#include <array>
#include <cstdint>

#include "fix.h"

struct grs_bitmap;

// ---------------------------------------------------------------- records

struct g3s_vector {
  fix x, y, z;
};

// Three vectors in storage order: (m0, m1, m2) is the image of the unit x
// vector, (m3, m4, m5) of y, (m6, m7, m8) of z.
struct g3s_matrix {
  fix m0, m1, m2;
  fix m3, m4, m5;
  fix m6, m7, m8;
};

struct g3s_angles {
  fixang rot_x, rot_y, rot_z;
};

// Clip codes.
enum : uint8_t {
  G3_CC_LEFT = 0x01,
  G3_CC_RIGHT = 0x02,
  G3_CC_BELOW = 0x04,
  G3_CC_ABOVE = 0x08,
  G3_CC_OVERFLOW = 0x10,  // projection overflowed (clipper points: on a left/right edge)
  G3_CC_EDGE_TB = 0x20,   // clipper points only: on a top/bottom edge
  G3_CC_BEHIND = 0x80,
};

// Point flags.
enum : uint8_t {
  G3_PF_PROJECTED = 0x08,  // sx, sy valid
  G3_PF_CLIPPER = 0x20,    // made by the clipper
  G3_PF_UV_REF = 0x80,     // u, v held by reference through uv_ref
};

// One working point. x, y, z are view space: x right, y up, z into the screen.
struct g3s_point {
  fix x, y, z;
  fix sx, sy;  // screen pixels, valid only with G3_PF_PROJECTED
  uint8_t codes;
  uint8_t flags;
  union {
    struct {
      int16_t u, v;  // 8.8, in whole textures
    };
    uint32_t rgb;  // packed colour: 10 bits red, 11 green, 11 blue
  };
  uint16_t i;  // light-table row, 8 fraction bits
  // With G3_PF_UV_REF: the (u, v) pair of fix this point's texture
  // coordinates are read from. A pointer does not fit the u/v word here.
  fix* uv_ref;
};

// Rotation order codes of angles_2_matrix.
enum {
  G3_ORDER_XYZ = 0,
  G3_ORDER_YXZ = 1,
  G3_ORDER_YZX = 3,
  G3_ORDER_XZY = 4,
  G3_ORDER_ZXY = 6,
};

constexpr int G3_INSTANCE_DEPTH = 8;

struct g3s_view_frame {
  g3s_matrix view_matrix;
  g3s_vector view_position;
};

struct g3s_light_frame {
  g3s_vector light_source;
  g3s_vector local_light_position;
  g3s_vector light_vector;
  g3s_vector view_vector;
  fix ldotv;
  fix ldotn, vdotn;
  g3s_matrix object_matrix;
  g3s_vector object_translation;
};

struct g3s_view_state {
  g3s_point* pool;
  uint16_t pool_size;
  g3s_point* free_list;

  g3s_matrix view_matrix;      // world (or object) to view, scaled by axis_scale
  g3s_matrix unscaled_matrix;  // after the axis assignment, before scaling
  g3s_vector view_position;    // the eye in the current coordinates
  fix zoom;
  fix aspect;
  int32_t canvas_w, canvas_h;
  fix x_scale, y_scale;
  fix centre_x, centre_y;
  g3s_vector axis_scale;
  uint8_t axis_swaps, axis_flips;

  // The current object frame in world coordinates.
  g3s_matrix object_matrix;
  g3s_vector object_translation;

  int32_t inst_depth;  // 0..G3_INSTANCE_DEPTH
  g3s_view_frame view_stack[G3_INSTANCE_DEPTH];
  g3s_light_frame light_stack[G3_INSTANCE_DEPTH];
};

struct g3s_light_state {
  uint8_t light_flags;
  uint8_t* light_table;
  uint8_t ltab_shift;  // 8 - log2(rows per 1.0 of light)
  uint32_t ltab_max;   // largest light value returned
  fix ambient;
  fix diffuse_weight;
  fix specular_weight;
  fix specular_threshold;
  // From here to vdotn the instance stack saves and restores.
  g3s_vector light_source;
  g3s_vector local_light_position;
  g3s_vector light_vector;
  g3s_vector view_vector;
  fix ldotv;
  fix ldotn, vdotn;  // of the last evaluation
};

extern g3s_view_state g3d_view_state;
extern g3s_light_state g3d_light_state;

// Bit length of each byte value (0 for 0, 8 for 128..255).
extern const std::array<uint8_t, 256> g3d_bit_length;

// ------------------------------------------- start-up, pool and frames

int g3_init(uint16_t n, int ax, int ay, int az);  // n, or 0 on failure
void g3_shutdown();

g3s_point* g3_alloc_point();  // null when no point is free
// A double free, or a pointer outside the pool, is reported and ignored.
void g3_free_point(g3s_point* p);
// All n or none: returns n, or 0 (taking nothing) when fewer are free.
int g3_alloc_list(int n, g3s_point** out);
void g3_free_list(int n, g3s_point** list);
g3s_point* g3_dup_point(const g3s_point* p);  // null when no point is free
int g3_count_free_points();

void g3_start_frame();
void g3_start_frame_size(int w, int h, fix aspect);
int g3_end_frame();

void g3_get_FOV(fixang* horizontal, fixang* vertical);
fix g3_get_zoom(char axis, fixang angle, int w, int h);

fix g3_max_pixsize(fix r, fix z);
fix g3_w_pixsize(fix r, fix z);
fix g3_h_pixsize(fix r, fix z);

void g3_set_ltab_size(int rows_per_unit);
void g3_set_ltab_max(int rows);

// Texture-map entries the interpreter draws through.
typedef int (*g3_tmap_entry)(int n, g3s_point** points, grs_bitmap* bm);
extern g3_tmap_entry g3_tmap_func;
extern g3_tmap_entry g3_lit_tmap_func;
void g3_set_tmaps_linear();
void g3_reset_tmaps();
int g3_draw_lin_tmap(int n, g3s_point** points, grs_bitmap* bm);
int g3_draw_lit_lin_tmap(int n, g3s_point** points, grs_bitmap* bm);
int g3_draw_per_tmap(int n, g3s_point** points, grs_bitmap* bm);
int g3_draw_lit_per_tmap(int n, g3s_point** points, grs_bitmap* bm);

// ----------------------------------------------- view, matrices, vectors

void g3_set_view_angles(fix zoom, const g3s_vector* pos, const g3s_angles* angles, int code);
void g3_set_view_matrix(fix zoom, const g3s_vector* pos, const g3s_matrix* m);
void g3_get_view_pyramid(g3s_vector out[4]);

void angles_2_matrix(const g3s_angles* angles, g3s_matrix* m, int code);
void g3_vec_rotate(const g3s_vector* v, const g3s_matrix* m, g3s_vector* out);
void g3_transpose(g3s_matrix* m);
void g3_copy_transpose(const g3s_matrix* src, g3s_matrix* dst);
void g3_matrix_x_matrix(const g3s_matrix* a, const g3s_matrix* b, g3s_matrix* dst);

void g3_vec_add(g3s_vector* dst, const g3s_vector* a, const g3s_vector* b);
void g3_vec_sub(g3s_vector* dst, const g3s_vector* a, const g3s_vector* b);
void g3_vec_scale(g3s_vector* dst, const g3s_vector* v, fix s);
fix g3_vec_mag(const g3s_vector* v);
fix g3_vec_dotprod(const g3s_vector* a, const g3s_vector* b);
void g3_vec_normalize(g3s_vector* v);
void g3_vec_cross(g3s_vector* dst, const g3s_vector* a, const g3s_vector* b);
void g3_compute_normal(const g3s_vector* p0, const g3s_vector* p1, const g3s_vector* p2,
                       g3s_vector* out);
void g3_compute_normal(const g3s_point* p0, const g3s_point* p1, const g3s_point* p2,
                       g3s_vector* out);
void g3_compute_unit_normal(const g3s_vector* p0, const g3s_vector* p1, const g3s_vector* p2,
                            g3s_vector* out);
void g3_compute_unit_normal(const g3s_point* p0, const g3s_point* p1, const g3s_point* p2,
                            g3s_vector* out);

// --------------------------------------- transform, codes and projection

// Every point-making operation answers null when the pool is empty.
g3s_point* g3_transform_point(const g3s_vector* pos);
g3s_point* g3_transform_point_unprojected(const g3s_vector* pos);
// OR of the codes in bits 0..7, AND in bits 8..15. All n points or none:
// when the pool cannot hold n more, out[] is all null and 0xFFFF is answered.
uint32_t g3_transform_list(const g3s_vector* pos, g3s_point** out, int n);
uint32_t g3_transform_list_unprojected(const g3s_vector* pos, g3s_point** out, int n);
bool g3_project_point(g3s_point* p);
uint32_t g3_project_list(g3s_point** points, int n);
uint32_t g3_codes_list(g3s_point** points, int n);
uint8_t code_point(g3s_point* p);
g3s_point* g3_rotate_point(const g3s_vector* v);
void g3_rotate_vector(const g3s_vector* v, g3s_vector* out);
g3s_point* g3_rotate_descale_point(const g3s_vector* v);

void g3_axis_offset_x(fix d, g3s_vector* out);
void g3_axis_offset_y(fix d, g3s_vector* out);
void g3_axis_offset_z(fix d, g3s_vector* out);
void g3_axis_offset_xy(fix a, fix b, g3s_vector* out);
void g3_axis_offset_xz(fix a, fix b, g3s_vector* out);
void g3_axis_offset_yz(fix a, fix b, g3s_vector* out);
void g3_rotate_offset(fix x, fix y, fix z, g3s_vector* out);
void g3_rotate_offset_vec(const g3s_vector* v, g3s_vector* out);

void g3_offset_point_x(g3s_point* p, fix d);
void g3_offset_point_y(g3s_point* p, fix d);
void g3_offset_point_z(g3s_point* p, fix d);
void g3_offset_point_xy(g3s_point* p, fix a, fix b);
void g3_offset_point_xz(g3s_point* p, fix a, fix b);
void g3_offset_point_yz(g3s_point* p, fix a, fix b);
void g3_offset_point_xyz(g3s_point* p, fix x, fix y, fix z);
void g3_offset_point_vec(g3s_point* p, const g3s_vector* v);

g3s_point* g3_new_offset_point_x(const g3s_point* src, fix d);
g3s_point* g3_new_offset_point_y(const g3s_point* src, fix d);
g3s_point* g3_new_offset_point_z(const g3s_point* src, fix d);
g3s_point* g3_new_offset_point_xy(const g3s_point* src, fix a, fix b);
g3s_point* g3_new_offset_point_xz(const g3s_point* src, fix a, fix b);
g3s_point* g3_new_offset_point_yz(const g3s_point* src, fix a, fix b);
g3s_point* g3_new_offset_point_xyz(const g3s_point* src, fix x, fix y, fix z);
g3s_point* g3_new_offset_point_vec(const g3s_point* src, const g3s_vector* v);

void g3_set_offset_point_x(const g3s_point* src, fix d, g3s_point* dst);
void g3_set_offset_point_y(const g3s_point* src, fix d, g3s_point* dst);
void g3_set_offset_point_z(const g3s_point* src, fix d, g3s_point* dst);

// ------------------------------------------------------ object instancing

// Starts answer -1 on success, 0 (changing nothing) at depth 8.
int g3_start_object(const g3s_vector* pos);
int g3_start_object_angles(const g3s_vector* pos, const g3s_angles* angles, int code);
int g3_start_object_hpb(const g3s_vector* pos, fixang rot_x, fixang rot_y, fixang rot_z,
                        int code);
int g3_start_object_matrix(const g3s_vector* pos, const g3s_matrix* m);
int g3_start_object_x(const g3s_vector* pos, fixang a);
int g3_start_object_y(const g3s_vector* pos, fixang a);
int g3_start_object_z(const g3s_vector* pos, fixang a);
int g3_start_object_xy(const g3s_vector* pos, fixang ax, fixang ay, int order);
int g3_start_object_xz(const g3s_vector* pos, fixang ax, fixang az, int order);
int g3_start_object_yz(const g3s_vector* pos, fixang ay, fixang az, int order);
int g3_start_object_zy(const g3s_vector* pos, fixang az, fixang ay);
int g3_push_instance();
void g3_scale_object(fix k);
void g3_end_object();
