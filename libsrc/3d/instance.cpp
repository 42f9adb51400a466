// Object frames. Starting an object moves the eye into the object's
// coordinates and folds its orientation into the view matrix, so the
// ordinary transform takes object coordinates straight to view space.
// The light source and the object-to-world frame follow every start form,
// so that lighting and world positions stay right inside sub-objects.
#include "3d.h"
#include "g3arith.h"

namespace {

constexpr g3s_matrix kIdentity = {FIX_UNIT, 0, 0, 0, FIX_UNIT, 0, 0, 0, FIX_UNIT};

bool push() {
  g3s_view_state& vs = g3d_view_state;
  const g3s_light_state& ls = g3d_light_state;
  if (vs.inst_depth < 0 || vs.inst_depth >= G3_INSTANCE_DEPTH) return false;
  vs.view_stack[vs.inst_depth] = {vs.view_matrix, vs.view_position};
  vs.light_stack[vs.inst_depth] = {ls.light_source, ls.local_light_position,
                                   ls.light_vector, ls.view_vector,
                                   ls.ldotv,        ls.ldotn,
                                   ls.vdotn,        vs.object_matrix,
                                   vs.object_translation};
  vs.inst_depth++;
  return true;
}

void move(const g3s_vector* pos) {
  g3s_view_state& vs = g3d_view_state;
  const g3s_vector p = *pos;
  g3_vec_sub(&vs.view_position, &vs.view_position, &p);
  g3s_vector world;
  g3_vec_rotate(&p, &vs.object_matrix, &world);
  g3_vec_add(&vs.object_translation, &vs.object_translation, &world);
}

// R takes outer coordinates into the object's.
void rotate_by(const g3s_matrix* r) {
  g3s_view_state& vs = g3d_view_state;
  const g3s_matrix rm = *r;
  g3_vec_rotate(&vs.view_position, &rm, &vs.view_position);
  g3_vec_rotate(&g3d_light_state.light_source, &rm, &g3d_light_state.light_source);
  g3s_matrix t, scratch;
  g3_copy_transpose(&rm, &t);  // the frame's axes in outer coordinates
  g3_matrix_x_matrix(&t, &vs.object_matrix, &scratch);
  vs.object_matrix = scratch;
  g3_matrix_x_matrix(&t, &vs.view_matrix, &scratch);
  vs.view_matrix = scratch;
}

// One pair of a turn by (s, c): p' = c·p + s·q, q' = c·q - s·p, each with
// one rounding.
void turn(fix& p, fix& q, fix s, fix c) {
  const fix np = g3_dot2(c, p, s, q);
  const fix nq = g3_cross2(c, q, s, p);
  p = np;
  q = nq;
}

// The same turn applied to two of a matrix's vectors.
void turn_vectors(g3s_matrix& m, int a, int b, fix s, fix c) {
  fix* v[3][3] = {{&m.m0, &m.m1, &m.m2}, {&m.m3, &m.m4, &m.m5}, {&m.m6, &m.m7, &m.m8}};
  for (int k = 0; k < 3; k++) turn(*v[a][k], *v[b][k], s, c);
}

// Turns the frame about its own x (0), y (1) or z (2) axis by +angle: the
// right-handed rotation. The pair that turns is (y, z), (z, x) or (x, y).
void rotate_axis(int axis, fixang angle) {
  g3s_view_state& vs = g3d_view_state;
  g3s_vector& light = g3d_light_state.light_source;
  const fix_sincos_pair sc = fix_sincos_regs(angle);
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  fix* eye[3] = {&vs.view_position.x, &vs.view_position.y, &vs.view_position.z};
  fix* lit[3] = {&light.x, &light.y, &light.z};
  turn(*eye[a], *eye[b], sc.sin, sc.cos);
  turn(*lit[a], *lit[b], sc.sin, sc.cos);
  turn_vectors(vs.view_matrix, a, b, sc.sin, sc.cos);
  turn_vectors(vs.object_matrix, a, b, sc.sin, sc.cos);
}

int start_axes(const g3s_vector* pos, int first, fixang a1, int second, fixang a2) {
  if (!push()) return 0;
  move(pos);
  rotate_axis(first, a1);
  rotate_axis(second, a2);
  return -1;
}

}  // namespace

int g3_start_object(const g3s_vector* pos) {
  if (!push()) return 0;
  move(pos);
  return -1;
}

int g3_start_object_angles(const g3s_vector* pos, const g3s_angles* angles, int code) {
  if (!push()) return 0;
  move(pos);
  // Codes without a rotation order leave the scratch matrix alone: let
  // that mean no rotation rather than whatever a previous start left.
  g3s_matrix r = kIdentity;
  angles_2_matrix(angles, &r, code);
  rotate_by(&r);
  return -1;
}

int g3_start_object_hpb(const g3s_vector* pos, fixang rot_x, fixang rot_y, fixang rot_z,
                        int code) {
  const g3s_angles a = {rot_x, rot_y, rot_z};
  return g3_start_object_angles(pos, &a, code);
}

int g3_start_object_matrix(const g3s_vector* pos, const g3s_matrix* m) {
  if (!push()) return 0;
  move(pos);
  rotate_by(m);
  return -1;
}

int g3_start_object_x(const g3s_vector* pos, fixang a) {
  if (!push()) return 0;
  move(pos);
  rotate_axis(0, a);
  return -1;
}

int g3_start_object_y(const g3s_vector* pos, fixang a) {
  if (!push()) return 0;
  move(pos);
  rotate_axis(1, a);
  return -1;
}

int g3_start_object_z(const g3s_vector* pos, fixang a) {
  if (!push()) return 0;
  move(pos);
  rotate_axis(2, a);
  return -1;
}

int g3_start_object_xy(const g3s_vector* pos, fixang ax, fixang ay, int order) {
  if (order & 1) return start_axes(pos, 1, ay, 0, ax);
  return start_axes(pos, 0, ax, 1, ay);
}

int g3_start_object_xz(const g3s_vector* pos, fixang ax, fixang az, int order) {
  if (order & 2) return start_axes(pos, 2, az, 0, ax);
  return start_axes(pos, 0, ax, 2, az);
}

int g3_start_object_yz(const g3s_vector* pos, fixang ay, fixang az, int order) {
  if (order & 4) return start_axes(pos, 2, az, 1, ay);
  return start_axes(pos, 1, ay, 2, az);
}

int g3_start_object_zy(const g3s_vector* pos, fixang az, fixang ay) {
  return start_axes(pos, 2, az, 1, ay);
}

int g3_push_instance() { return push() ? -1 : 0; }

void g3_scale_object(fix k) {
  g3s_view_state& vs = g3d_view_state;
  vs.view_position = {fix_div(vs.view_position.x, k), fix_div(vs.view_position.y, k),
                      fix_div(vs.view_position.z, k)};
  for (g3s_matrix* m : {&vs.view_matrix, &vs.object_matrix}) {
    fix* e[9] = {&m->m0, &m->m1, &m->m2, &m->m3, &m->m4, &m->m5, &m->m6, &m->m7, &m->m8};
    for (fix* p : e) *p = fix_mul(*p, k);
  }
}

void g3_end_object() {
  g3s_view_state& vs = g3d_view_state;
  g3s_light_state& ls = g3d_light_state;
  if (vs.inst_depth <= 0) return;
  vs.inst_depth--;
  const g3s_view_frame& v = vs.view_stack[vs.inst_depth];
  vs.view_matrix = v.view_matrix;
  vs.view_position = v.view_position;
  const g3s_light_frame& l = vs.light_stack[vs.inst_depth];
  ls.light_source = l.light_source;
  ls.local_light_position = l.local_light_position;
  ls.light_vector = l.light_vector;
  ls.view_vector = l.view_vector;
  ls.ldotv = l.ldotv;
  ls.ldotn = l.ldotn;
  ls.vdotn = l.vdotn;
  vs.object_matrix = l.object_matrix;
  vs.object_translation = l.object_translation;
}
