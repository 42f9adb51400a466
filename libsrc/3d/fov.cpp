// Field of view and zoom.
#include "2d.h"
#include "3d.h"
#include "g3arith.h"

namespace {
// The full angle 2θ of a pyramid side with tan θ = zs / s.
fixang full_angle(fix s, fix zs) {
  const fix s2 = fix_mul(s, s);
  const fix z2 = fix_mul(zs, zs);
  return fix_acos(fix_div(fix_sub_wrap(s2, z2), fix_add_wrap(s2, z2)));
}
}  // namespace

void g3_get_FOV(fixang* horizontal, fixang* vertical) {
  const g3s_vector& s = g3d_view_state.axis_scale;
  *horizontal = full_angle(s.x, s.z);
  *vertical = full_angle(s.y, s.z);
}

fix g3_get_zoom(char axis, fixang angle, int w, int h) {
  fix sn, c;
  fix_sincos(angle, &sn, &c);
  const fix t = fix_sqrt(fix_div(fix_sub_wrap(FIX_UNIT, c), fix_add_wrap(FIX_UNIT, c)));
  if (grd_cap) g3d_view_state.aspect = grd_cap->aspect;
  const fix r = g3_screen_ratio(h, g3d_view_state.aspect, w);
  if (r > FIX_UNIT) return axis == 'Y' ? fix_div(t, r) : t;
  return axis == 'X' ? fix_mul(t, r) : t;
}
