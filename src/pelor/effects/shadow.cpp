#include "shadow.h"

#include <algorithm>
#include <cstring>

#include "2d.h"
#include "3d.h"
#include "breakobj.h"
#include "dbg.h"
#include "frames.h"
#include "g3interp.h"
#include "g3modres.h"
#include "ltable.h"
#include "memall.h"
#include "models.h"
#include "pelorobjs.h"
#include "physworld.h"
#include "qzbytes.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint kZero = R(0);
// The silhouette's field of view: a sixteenth of a turn across the bitmap.
constexpr fixang kField = 4096;
constexpr Fixpoint kSqrt2 = R(92682);
// The bitmap's side in pixels per metre of extent.
constexpr int kPixelsPerMetre = 20;

uint8_t* lighting_row(int r) { return dither_lighting_table + r * 256; }

Fixpoint magnitude(fix v) { return R(v < 0 ? fix(0u - uint32_t(v)) : v); }

// Texture coordinates of the corners in their stored order: (-1, 1) of the
// body's x-y square at the bitmap's top left, then clockwise seen from
// above; the centre in the middle.
constexpr int16_t kCornerU[4] = {0, 256, 256, 0}, kCornerV[4] = {0, 0, 256, 256};
constexpr int kCornerA[4] = {-1, 1, 1, -1}, kCornerB[4] = {1, 1, -1, -1};

// A view from straight above the model's origin: screen right along +x,
// up along +y, the eye looking down -z.
void look_down(Fixpoint height, fix zoom) {
  const g3s_matrix m = {FIX_UNIT, 0, 0, 0, 0, FIX_UNIT, 0, -FIX_UNIT, 0};
  const g3s_vector eye = {0, 0, height.raw()};
  g3_set_view_matrix(zoom, &eye, &m);
}

}  // namespace

Fixpoint shadow_extent(const g3s_model& model) {
  if (!model || model.size() < 32) return kZero;
  const uint8_t* h = model.bits();
  Fixpoint e = kZero;
  for (size_t at : {size_t(8), size_t(12), size_t(20), size_t(24)}) e = std::max(e, magnitude(GetLE32s(h + at)));
  return e;
}

int shadow_side(Fixpoint extent) {
  const int64_t n = (int64_t{extent.raw()} * kPixelsPerMetre + 0x8000) >> 16;
  int side = 1;
  while (side < n && side < SHADOW_MAX_SIDE) side *= 2;
  return side;
}

void shad_draw(const g3s_model& model) {
  const uint8_t lighting = g3d_light_state.light_flags;
  g3_vcall_func calls[G3_VCALLS];
  std::memcpy(calls, vcall_tab, sizeof calls);
  std::fill(std::begin(vcall_tab), std::end(vcall_tab), nullptr);
  const int32_t fill = grd_canvas->gc.fill_type;
  const intptr_t parm = grd_canvas->gc.fill_parm;
  model_lighting_onoff(0);
  set_all_default_textures();
  gr_set_fill_type(FILL_SOLID);
  gr_set_fill_parm(intptr_t{SHADOW_COLOUR});
  static const uint32_t parameters[G3_MODEL_MAX_PARMS] = {};
  g3_interpret_object(model, parameters);
  gr_set_fill_parm(parm);
  gr_set_fill_type(fill);
  std::memcpy(vcall_tab, calls, sizeof calls);
  g3d_light_state.light_flags = lighting;
}

_PelorObj* SetupShadowObject(_PelorObj* owner, const g3s_model* model) {
  if (!owner || !model || !*model) return nullptr;
  grd_tluc8_list[SHADOW_COLOUR] = lighting_row(SHADOW_PREPARE_ROW);
  const Fixpoint extent = shadow_extent(*model);
  const int side = shadow_side(extent);
  auto* rec = static_cast<ShadowRecord*>(MemAllocZeroed(sizeof(ShadowRecord) + size_t(side) * size_t(side)));
  if (!rec) {
    DbgWarning("Could not generate the shadow object!\n");
    return nullptr;
  }
  rec->owner = owner;
  rec->extent = extent;
  gr_init_canvas(&rec->canvas, rec->pixels(), BMT_FLAT8, short(side), short(side));
  rec->canvas.bm.flags |= BMF_TRANS;
  gr_push_canvas(&rec->canvas);
  grd_canvas_table->clear(0);
  if (extent > kZero) {
    // The square of half-side R fills the bitmap when the eye stands R over
    // the field's half-angle tangent above the model.
    fix s, c;
    fix_sincos(kField / 2, &s, &c);
    const fix zoom = fix_div(s, c);
    g3_start_frame_size(side, side, FIX_UNIT);
    look_down(R(fix_div(extent.raw(), zoom)), zoom);
    shad_draw(*model);
    g3_end_frame();
  }
  gr_pop_canvas();
  rec->canvas.bm.type = BMT_TLUC8;

  _PelorObj* obj = CreateObj(nullptr, nullptr, metres_to_units(extent * kSqrt2), rec, SHADOW_OBJ_FLAGS, UpdateShadow,
                             RenderShadow);
  if (!obj) {
    DbgWarning("Could not generate the shadow object!\n");
    MemFree(rec);
    return nullptr;
  }
  CopyObjTileNoWrap(owner, obj);
  return obj;
}

_PelorObj* SetupPieceShadowObject(_PelorObj* owner, const void* item) {
  for (int i = 0; i < numBreakObjs && i < MAX_BREAK_OBJS; i++) {
    if (breakObjs[i].model != item) continue;
    const Ref ref = Ref(breakObjs[i].reference);
    g3s_model model;
    if (g3_lock_model(ref, &model) != 0) return nullptr;
    _PelorObj* shadow = model.bits() == item ? SetupShadowObject(owner, &model) : nullptr;
    g3_unlock_model(ref);
    return shadow;
  }
  return nullptr;
}

bool UpdateShadow(_PelorObj* obj) {
  auto* rec = static_cast<ShadowRecord*>(obj->user_data);
  const _PelorObj* owner = rec->owner;
  QVec3 P = land_to_physics(QVec3(owner->x, owner->y, owner->z));
  P.z = terrain_function_for_physics(P.x, P.y);
  MoveObj(obj, P);
  rec->centre = P;
  CopyObjTileNoWrap(owner, obj);

  Matrix33 M = owner->orientation;
  M *= rec->extent;
  rec->upside_down = M.m[2][2] < kZero;
  for (int i = 0; i < 4; i++) {
    const Fixpoint a = Fixpoint::from_int(kCornerA[i]), b = Fixpoint::from_int(kCornerB[i]);
    const QVec3 v = M * QVec3(a, b, kZero);
    QVec3& corner = rec->corners[i];
    corner.x = P.x + v.x;
    corner.y = P.y + v.y;
    corner.z = terrain_function_for_physics(corner.x, corner.y);
  }
  return true;
}

int RenderShadow(_PelorObj* obj, _PelorObj*) {
  auto* rec = static_cast<ShadowRecord*>(obj->user_data);
  // The corners lie in the object's repeat; the view is the origin's.
  QVec3 at;
  GetObjPos(obj, at);
  const QVec3 offset = at - land_to_physics(QVec3(obj->x, obj->y, obj->z));
  g3s_vector v[5];
  for (int i = 0; i < 5; i++) {
    const QVec3 p = (i < 4 ? rec->corners[i] : rec->centre) + offset;
    v[i] = {p.x.raw(), p.y.raw(), p.z.raw()};
  }
  g3s_point* p[5];
  g3_transform_list(v, p, 5);
  if (!p[0]) return 0;
  for (int i = 0; i < 4; i++) {
    p[i]->u = kCornerU[i];
    p[i]->v = kCornerV[i];
  }
  p[4]->u = p[4]->v = 128;
  // Upside down the corners run the other way round; reversed, the
  // triangles keep their winding.
  static constexpr int kUpright[4] = {0, 1, 2, 3}, kInverted[4] = {3, 2, 1, 0};
  const int* order = rec->upside_down ? kInverted : kUpright;
  grd_tluc8_list[SHADOW_COLOUR] = lighting_row(SHADOW_DRAW_ROW);
  for (int i = 0; i < 4; i++) {
    g3s_point* tri[3] = {p[order[i]], p[order[(i + 1) % 4]], p[4]};
    g3_draw_per_tmap(3, tri, &rec->canvas.bm);
  }
  g3_free_list(5, p);
  return 0;
}
