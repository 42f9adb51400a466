// Light values from the light vector L, the view vector V and a normal.
#include "g3arith.h"
#include "g3light.h"

namespace {

// Combines the light, view and normal vectors into a bounded brightness, keeping the vectors and
// their dot products in one shared state. The source is set first, then rotated or transformed;
// g3_eval_light_obj_cen next fills the vectors for a whole object, and the g3_light functions
// refresh them per point where the flags ask before taking the dot products with the normal. The
// weights are already multiplied into the vectors, so a changed weight has no effect until its
// vector is evaluated again.
g3s_light_state& ls() { return g3d_light_state; }

void directional_light() {
  g3_vec_scale(&ls().light_vector, &ls().light_source, ls().diffuse_weight);
}

// Sums are taken wide and bounded, so a negative total is dark rather
// than wrapping to the brightest row.
fix bounded(int64_t v) {
  if (v < 0) return 0;
  const int64_t top = ls().ltab_max < uint32_t{FIX_MAX} ? ls().ltab_max : FIX_MAX;
  return static_cast<fix>(v >= top ? top : v);
}

void per_point(const g3s_vector* point) {
  const uint8_t f = ls().light_flags;
  // The light goes first because g3_eval_ldotv reads both vectors; with neither flag set the point
  // is not read.
  if (f & G3_LIGHT_LOCAL_POINT) g3_eval_loc_light(point);
  if (f & G3_LIGHT_VIEW_POINT) {
    g3_eval_view(point);
    g3_eval_ldotv();
  }
}

fix diffuse(const g3s_vector* n) {
  fix d = g3_vec_dotprod(&ls().light_vector, n);
  // Kept with its sign, before the clamp, so ldotn still shows a face turned away from the light.
  ls().ldotn = d;
  if (d < 0) d = 0;
  return bounded(int64_t{d} + ls().ambient);
}

// 2(V.N)(L.N) - L.V, the cosine between the eye and the reflected light;
// `shift_first` doubles V.N before the product, otherwise after it.
fix specular(const g3s_vector* n, bool with_diffuse, bool shift_first) {
  const fix d = g3_vec_dotprod(&ls().light_vector, n);
  ls().ldotn = d;
  // A face turned away gets ambient light alone, and vdotn keeps its earlier value.
  if (d < 0) return bounded(ls().ambient);
  const fix s = g3_vec_dotprod(&ls().view_vector, n);
  ls().vdotn = s;
  const fix prod = shift_first ? fix_mul(g3_twice(s), d) : g3_twice(fix_mul(s, d));
  fix r = fix_sub_wrap(prod, ls().ldotv);
  if (r < ls().specular_threshold) r = 0;
  return bounded(int64_t{r} + (with_diffuse ? d : 0) + ls().ambient);
}

}  // namespace

void g3_set_light_src(const g3s_vector* v) { ls().light_source = *v; }

void g3_eval_vec_light(const g3s_matrix* m) {
  // Works in place because g3_vec_rotate copies its input; a second call turns the already turned
  // source again.
  g3_vec_rotate(&ls().light_source, m, &ls().light_source);
}

void g3_trans_loc_light() {
  // The point is only a carrier for the position; it goes straight back.
  g3s_point* p = g3_transform_point_unprojected(&ls().light_source);
  if (!p) return;
  ls().local_light_position = {p->x, p->y, p->z};
  g3_free_point(p);
}

void g3_eval_loc_light(const g3s_vector* p) {
  const g3s_vector& scale = g3d_view_state.axis_scale;
  const g3s_vector& pos = ls().local_light_position;
  // View points carry the axis scale, so it is divided out to get the true direction before
  // normalizing.
  g3s_vector d = {fix_div(fix_sub_wrap(pos.x, p->x), scale.x),
                  fix_div(fix_sub_wrap(pos.y, p->y), scale.y),
                  fix_div(fix_sub_wrap(pos.z, p->z), scale.z)};
  g3_vec_normalize(&d);
  g3_vec_scale(&ls().light_vector, &d, ls().diffuse_weight);
}

void g3_eval_view(const g3s_vector* p) {
  g3s_vector d;
  g3_vec_sub(&d, p, &g3d_view_state.view_position);
  g3_vec_normalize(&d);
  // The negative weight reverses the direction, so it runs from the point back to the eye.
  g3_vec_scale(&ls().view_vector, &d, g3_neg(ls().specular_weight));
}

void g3_eval_ldotv() { ls().ldotv = g3_vec_dotprod(&ls().light_vector, &ls().view_vector); }

void g3_eval_view_ahead() {
  ls().view_vector = {0, 0, -4096};
  ls().ldotv = g3_neg(ls().light_vector.z);
}

void g3_eval_light_obj_cen(const g3s_vector* centre) {
  const uint8_t f = ls().light_flags;
  if (!(f & (G3_LIGHT_SPECULAR | G3_LIGHT_LOCAL_OBJECT))) {
    directional_light();
    return;
  }
  if (f & G3_LIGHT_LOCAL_OBJECT)
    g3_eval_loc_light(centre);
  else
    directional_light();
  if (f & G3_LIGHT_SPECULAR) {
    const g3s_vector origin = {0, 0, 0};
    g3_eval_view(&origin);
    g3_eval_ldotv();
  }
}

fix g3_light_diff(const g3s_vector* normal, const g3s_vector* point) {
  per_point(point);
  return diffuse(normal);
}

fix g3_light_spec(const g3s_vector* normal, const g3s_vector* point) {
  per_point(point);
  return specular(normal, false, true);
}

fix g3_light_dands(const g3s_vector* normal, const g3s_vector* point) {
  per_point(point);
  return specular(normal, true, false);
}

fix g3_light(const g3s_vector* normal, const g3s_vector* point) {
  per_point(point);
  // Bits 1 and 2 pick the formula: flags of 4 give (4 >> 1) & 3 = 2, the highlight without
  // diffuse; 0 and 3 take the default.
  switch ((ls().light_flags >> 1) & 3) {
    case 1: return diffuse(normal);
    case 2: return specular(normal, false, true);
    default: return specular(normal, true, false);
  }
}
