/*
 * Draws the objects of one cell at a time, far to near, and calculates the boxes that collision
 * and gaze use. draw_some_objects picks and sorts a cell's objects and passes them to the model or
 * page routine, which reads the highlighted flag set by yo_hilite_unhilite. It has to run inside
 * an open 3D frame, whereas fbo_calc_bboxes opens and closes its own. Models are measured in the
 * same object frame they are drawn in, so box and picture agree.
 */
#include "fboobj.h"

#include <utility>

#include "2d.h"
#include "dbg.h"
#include "g3clip.h"
#include "g3light.h"
#include "g3poly.h"
#include "g3tmap.h"
#include "ltable.h"
#include "models.h"
#include "nutxt.h"

const uint8_t* pal_data = nullptr;
uint8_t pal_once = 0;
int lighting_onoff = 1;
const g3s_matrix cool_matrix = {FIX_UNIT, 0, 0, 0, 0, FIX_UNIT, 0, -FIX_UNIT, 0};
int everything = 1;

namespace {

constexpr fixang kPitched = 0x4000;
constexpr fixang kSpinStep = 0x400;
const g3s_vector kOrigin = {0, 0, 0};
const g3s_matrix kIdentity = {FIX_UNIT, 0, 0, 0, FIX_UNIT, 0, 0, 0, FIX_UNIT};

// Enters the object's frame as it is drawn: its place and heading, pitched
// for placement 4, then the extra matrix; answers the depth entered.
int start_object_frame(const FboObject& o) {
  const g3s_angles a = {o.placement == FBO_PITCHED ? kPitched : fixang(0), 0, o.heading};
  // The answer counts the frames really entered, so end_object_frame closes just those; 0 means
  // that nothing was entered and nothing needs closing.
  if (!g3_start_object_angles(&o.position, &a, G3_ORDER_ZXY)) return 0;
  if (!o.extra) return 1;
  return g3_start_object_matrix(&kOrigin, &cool_matrix) ? 2 : 1;
}

void end_object_frame(int depth) {
  while (depth-- > 0) g3_end_object();
}

g3s_vector half_of(const g3s_vector& a, const g3s_vector& b) {
  return {(b.x - a.x) / 2, (b.y - a.y) / 2, (b.z - a.z) / 2};
}

// A page's box: centre, half its width, half its height (pointing up) and
// a little depth along its normal.
FboBox page_box(const FboObject& o) {
  const g3s_vector* c = o.corners;
  FboBox b;
  b.centre = {c[0].x + (c[2].x - c[0].x) / 2, c[0].y + (c[2].y - c[0].y) / 2, c[0].z + (c[2].z - c[0].z) / 2};
  b.axes[0] = half_of(c[0], c[1]);
  b.axes[1] = half_of(c[3], c[0]);
  // The half-width turned a quarter in plan, with z 0, so the page is taken to stand upright. A
  // half-width of (0.5, 0) gives the normal (0, -1).
  g3s_vector n = {b.axes[0].y, -b.axes[0].x, 0};
  g3_vec_normalize(&n);
  b.axes[2] = {fix_mul(n.x, FBO_PAGE_HALF_DEPTH), fix_mul(n.y, FBO_PAGE_HALF_DEPTH), 0};
  return b;
}

FboBox model_box(const FboObject& o) {
  // Without a model the box stays a point at the object's position. Otherwise the corner points
  // come out in world axes only because fbo_calc_bboxes has set an identity view at the origin.
  FboBox b{o.position, {}};
  const g3s_model* m = model_get(o.id);
  if (!m) return b;
  const int depth = start_object_frame(o);
  if (o.scale) g3_scale_object(o.scale);
  g3s_vector out[4];
  g3_compute_bbox(m->bits(), out);
  end_object_frame(depth);
  b.centre = out[0];
  for (int k = 0; k < 3; k++) g3_vec_sub(&b.axes[k], &out[k + 1], &out[0]);
  return b;
}

}  // namespace

fix object_dist(const FboObject* o) {
  return fix_safe_pyth_dist(o->position.x - viewer_position.x, o->position.y - viewer_position.y);
}

int render_method(const FboObject* o) {
  if (!o) return -1;
  return object_dist(o) > FBO_NEAR ? 0 : -1;
}

void draw_fbo_object(FboObject* o) {
  if (!o || o->id == 0) return;
  const g3s_vector light = {-FBO_LIGHT_COMPONENT, -FBO_LIGHT_COMPONENT, FBO_LIGHT_COMPONENT};
  g3_set_light_src(&light);
  model_lighting_onoff(lighting_onoff);
  // Turned before the frame is entered, so this drawing shows it. The step is 1/64 turn per
  // drawing, whatever the time passed, and the stored box is not recalculated.
  if (o->highlighted && o->spin) o->heading = fixang(o->heading + kSpinStep);
  const int depth = start_object_frame(*o);
  if (depth == 0) return;
  g3_eval_light_obj_cen(&kOrigin);
  g3s_light_state& ls = g3d_light_state;
  const uint8_t flags = ls.light_flags;
  const fix ambient = ls.ambient;
  const int32_t fill = grd_canvas->gc.fill_type;
  const intptr_t parm = grd_canvas->gc.fill_parm;
  // Lit models show highlighting by keeping the full ambient light, unlit ones by a different
  // table row: row 20 starts at byte 5120, row 31 at 7936.
  if (o->lit) {
    model_lighting_onoff(1);
    if (!o->highlighted) ls.ambient = ambient - FBO_AMBIENT_DROP;
  } else {
    model_lighting_onoff(0);
    gr_set_fill_type(FILL_CLUT);
    gr_set_fill_parm(current_dither_table + 256 * (o->highlighted ? FBO_SHADE_ROW_HILITE : FBO_SHADE_ROW));
  }
  if (o->linear)
    g3_set_tmaps_linear();
  else
    g3_reset_tmaps();
  model_draw(o->id, o->scale);
  g3_reset_tmaps();
  ls.ambient = ambient;
  ls.light_flags = flags;
  // Through the setter: the fill type also selects the drawing routines,
  // which would stay the colour table's for whatever is drawn next.
  gr_set_fill_type(fill);
  gr_set_fill_parm(parm);
  end_object_frame(depth);
}

void draw_fbo_textured_face(FboObject* o) {
  if (!o || !o->page) return;
  TextStuff* page = o->page;
  if (render_method(o) == -1) {
    draw_textpage(page, o->corners, o->highlighted);
    return;
  }
  g3s_point* p[4];
  g3_transform_list(o->corners, p, 4);
  if (!p[0]) return;
  if (everything || g3_check_poly_facing(p[0], p[1], p[2])) {
    static const int16_t kU[4] = {0, 256, 256, 0}, kV[4] = {0, 0, 256, 256};
    for (int k = 0; k < 4; k++) {
      p[k]->u = kU[k];
      p[k]->v = kV[k];
      p[k]->i = 0;
    }
    g3_draw_per_tmap(4, p, &page->bm);
  }
  // Reached whether or not the face was drawn, so the transformed points are given back either
  // way.
  g3_free_list(4, p);
}

void draw_the_object(FboObject* o) {
  if (!o) return;
  if (o->kind == FBO_TEXT)
    draw_fbo_textured_face(o);
  else if (o->kind == FBO_MODEL)
    draw_fbo_object(o);
}

void draw_some_objects(fix x, fix y) {
  int index[FBO_MAX_OBJECTS];
  fix dist[FBO_MAX_OBJECTS];
  int n = 0;
  for (int i = 0; i < num_fbo_objects; i++) {
    const FboObject& o = objects[i];
    // With both ends included, an object at exactly x = 3.0 is picked for cell 2 and for cell 3.
    if (o.position.x < x || o.position.x > x + FIX_UNIT || o.position.y < y || o.position.y > y + FIX_UNIT) continue;
    index[n] = i;
    dist[n] = o.placement == FBO_BEHIND ? FIX_MAX : object_dist(&o);
    n++;
  }
  // Sorts nearest first, and the loop below runs backwards: distances 0.5, 2.0, 1.0 become 0.5,
  // 1.0, 2.0 and are drawn from 2.0 down. FIX_MAX puts an object at the far end, under the others.
  for (int pass = 0; pass < n; pass++)
    for (int k = 0; k + 1 < n - pass; k++)
      if (dist[k] > dist[k + 1]) {
        std::swap(dist[k], dist[k + 1]);
        std::swap(index[k], index[k + 1]);
      }
  for (int k = n - 1; k >= 0; k--) draw_the_object(&objects[index[k]]);
}

void fbo_calc_bboxes() {
  g3_start_frame();
  g3_set_view_matrix(FIX_UNIT, &kOrigin, &kIdentity);
  for (int i = 0; i < num_fbo_objects; i++) {
    FboObject& o = objects[i];
    if (o.kind == FBO_TEXT)
      o.box = page_box(o);
    else if (o.kind == FBO_MODEL)
      o.box = model_box(o);
    else
      o.box = FboBox{o.position, {}};
  }
  g3_end_frame();
}

void yo_hilite_unhilite(int object, int sub, int flag) {
  if (object < 0 || object >= num_fbo_objects) return;
  FboObject& o = objects[object];
  o.highlighted = uint8_t(flag != 0);
  // Close up the page is drawn as lines from the flag alone, so sub -1 leaves the bitmap as it is.
  // A bitmap highlighted with sub 0 therefore needs a sub other than -1 to get its normal colours
  // back.
  if (o.kind == FBO_TEXT && sub != -1 && o.page) tm_hilite_or_unhilite_text_bitmap(&o.page->bm, flag);
}

void yo_hilite(int object, int sub) { yo_hilite_unhilite(object, sub, 1); }
void yo_unhilite(int object, int sub) { yo_hilite_unhilite(object, sub, 0); }

void set_pal_once() {
  // The flag is set only after the palette is, so a call that finds no palette leaves it clear.
  if (pal_once) return;
  if (!pal_data) {
    DbgError(1, "No fbo pal.\n");
    return;
  }
  gr_set_pal(0, 256, pal_data);
  pal_once = 1;
}
