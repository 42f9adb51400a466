// Lighting by one light source: diffuse, specular and ambient terms.
// The light lives in the current object frame's coordinates, so normals are
// used as models store them. The state is g3d_light_state (3d.h).
#pragma once

#include "3d.h"

// Bits of g3d_light_state.light_flags.
enum : uint8_t {
  G3_LIGHT_DIFFUSE = 0x02,     // with 0x04: the model (flags >> 1) & 3
  G3_LIGHT_SPECULAR = 0x04,    // also: the per-object set-up evaluates V
  G3_LIGHT_VIEW_POINT = 0x08,  // V per point
  G3_LIGHT_LOCAL_POINT = 0x10, // local light per point
  G3_LIGHT_LOCAL_OBJECT = 0x20,
};

inline bool g3_lighting_on() { return (g3d_light_state.light_flags & 6) != 0; }

void g3_set_light_src(const g3s_vector* v);
void g3_eval_vec_light(const g3s_matrix* m);
void g3_trans_loc_light();
void g3_eval_loc_light(const g3s_vector* p);  // p in view space
void g3_eval_view(const g3s_vector* p);       // p in the current frame
void g3_eval_ldotv();
void g3_eval_view_ahead();
void g3_eval_light_obj_cen(const g3s_vector* centre);

// Light values, 0 .. ltab_max. normal: unit length, current frame.
fix g3_light_diff(const g3s_vector* normal, const g3s_vector* point);
fix g3_light_spec(const g3s_vector* normal, const g3s_vector* point);
fix g3_light(const g3s_vector* normal, const g3s_vector* point);
fix g3_light_dands(const g3s_vector* normal, const g3s_vector* point);
