/*
 * Reads a building resource into one static FboBuilding and a shared object table, and keeps its
 * wall textures locked while it is in use. read_bsp_building drives the work: viewer, cubes, paper
 * size and object list are read in stored order through one FboRead cursor, then models, text
 * pages and the wall list are prepared. A failed read clears the cursor's ok flag, which stops all
 * later reads. fbo_wall_res_change_maybe swaps textures when no_256 changes, and
 * destroy_bsp_building gives up their locks.
 */
#include "fbobuild.h"

#include "dbg.h"
#include "fboobj.h"
#include "fbopipe.h"
#include "grio.h"
#include "models.h"
#include "nutxt.h"
#include "pelor.h"
#include "qzbytes.h"

g3s_vector viewer_position;
g3s_angles viewer_orientation;
fix paper_wid, paper_ht;
FboBuilding fbo_building;
FboObject objects[FBO_MAX_OBJECTS];
int num_fbo_objects = 0;
// The no_256 setting under which the current wall textures were chosen.
uint8_t previous_no_256 = 0;
const char* fbo_building_file = "the location file";

// Corners of a unit cube; read_cube shifts them by the cube's origin, and canfaces lists four of
// them per face.
const g3s_vector canverts[8] = {
    {0, FIX_UNIT, 0},        {FIX_UNIT, FIX_UNIT, 0},        {FIX_UNIT, 0, 0},        {0, 0, 0},
    {0, FIX_UNIT, FIX_UNIT}, {FIX_UNIT, FIX_UNIT, FIX_UNIT}, {FIX_UNIT, 0, FIX_UNIT}, {0, 0, FIX_UNIT},
};
const uint8_t canfaces[FBO_FACES][4] = {{4, 5, 1, 0}, {6, 7, 3, 2}, {5, 6, 2, 1},
                                        {7, 4, 0, 3}, {5, 4, 7, 6}, {0, 1, 2, 3}};
const uint8_t wall_flags_table[FBO_FACES] = {1, 2, 4, 8, 16, 32};

namespace {

// Models the reader hides, and the one it shrinks to about 1/30.
constexpr int kHiddenModels[] = {6820, 6821, 6823, 6824};
constexpr int kSmallModel = 6822;
constexpr fix kSmallScale = 0x888;

// Takes n bytes at the read position; a building cut short is fatal.
const uint8_t* take(FboRead* r, size_t n) {
  // Once ok is false every take yields null, and the typed readers 0, so callers can read several
  // fields and test ok once.
  if (!r->ok) return nullptr;
  // at never passes size, so the subtraction cannot wrap: with size 10 and at 8, a request for 4
  // fails against 2.
  if (n > r->size - r->at) {
    r->ok = false;
    DbgError(1, "Building (res %d) in %s is cut short at byte %u\n", r->id, fbo_building_file, unsigned(r->at));
    return nullptr;
  }
  const uint8_t* p = r->data + r->at;
  r->at += n;
  return p;
}
int16_t take16s(FboRead* r) {
  const uint8_t* p = take(r, 2);
  return p ? GetLE16s(p) : 0;
}
uint16_t take16(FboRead* r) {
  const uint8_t* p = take(r, 2);
  return p ? GetLE16(p) : 0;
}
int32_t take32s(FboRead* r) {
  const uint8_t* p = take(r, 4);
  return p ? GetLE32s(p) : 0;
}
uint8_t take8(FboRead* r) {
  const uint8_t* p = take(r, 1);
  return p ? *p : 0;
}
g3s_vector take_vector(FboRead* r) {
  g3s_vector v;
  v.x = take32s(r);
  v.y = take32s(r);
  v.z = take32s(r);
  return v;
}

// A count the building gives, refused below 0 as above its limit.
bool count_ok(FboRead* r, int n, int limit, const char* fmt) {
  if (!r->ok) return false;
  // A count equal to the limit is refused too.
  if (n >= 0 && n < limit) return true;
  r->ok = false;
  DbgError(1, fmt, n);
  return false;
}

void release(Id id) {
  ResUnlockData(id);
  // The data is dropped only when nobody else still holds a lock on it.
  if (ResIdValid(id) && gResDesc[id].lock == 0) ResDropData(id);
}

bool is_power_of_two_size(const grs_bitmap& bm) {
  return bm.w == (1 << bm.wlog) && bm.h == (1 << bm.hlog);
}

// The renderer's wall list from the cubes.
void rebuild_walls(FboBuilding* b) {
  pipe_init();
  for (int i = 0; i < b->cube_count; i++) pipe_add_cube(&b->cubes[i]);
}

}  // namespace

// Tries the asked id, then the one FBO_NO256_OFFSET above it; with no_256 set, only the second. On
// success the texture stays locked and *used names the id the caller must release later. On
// failure the bitmap is blank and *used is 0.
bool maybe_grio_get_bitmap(Id id, grs_bitmap* bm, Id* used) {
  const Id ids[2] = {id, Id(id + FBO_NO256_OFFSET)};
  for (int k = no_256 ? 1 : 0; k < 2; k++) {
    if (!grio_get_bitmap(ids[k], bm)) continue;
    // The mappers wrap texels by the sizes' logarithms: a texture of other
    // sizes would be read outside its pixels.
    if (is_power_of_two_size(*bm)) {
      *used = ids[k];
      return true;
    }
    DbgWarning("Wall texture %d is not 2^wlog x 2^hlog\n", int(ids[k]));
    release(ids[k]);
  }
  *bm = grs_bitmap{};
  *used = 0;
  return false;
}

FboObject* allocate_fbo_object() {
  if (num_fbo_objects >= FBO_MAX_OBJECTS) {
    DbgError(1, "Trying to allocate too many fbo objects -- %d\n", num_fbo_objects);
    return nullptr;
  }
  FboObject* o = &objects[num_fbo_objects++];
  *o = FboObject{};
  return o;
}

FboCube* read_cube(FboCube* cube, FboRead* at) {
  *cube = FboCube{};
  for (int32_t& c : cube->origin) c = take32s(at);
  const int16_t n = take16s(at);
  if (!count_ok(at, n, FBO_WALL_SLOTS, "Cube can't have %d walls.\n")) return cube;
  cube->wall_count = n;
  const g3s_vector origin = {fix_from_int(cube->origin[0]), fix_from_int(cube->origin[1]),
                             fix_from_int(cube->origin[2])};
  for (int i = 0; i < n && at->ok; i++) {
    FboWall& w = cube->walls[i];
    const uint16_t face = take16(at);
    const uint16_t transparent = take16(at);
    w.asked = take16(at);
    if (!at->ok) break;
    // Checked before face indexes canfaces and wall_flags_table.
    if (face >= FBO_FACES) {
      at->ok = false;
      DbgError(1, "Cube wall can't have face %d.\n", int(face));
      break;
    }
    w.face = uint8_t(face);
    for (int k = 0; k < 4; k++) g3_vec_add(&w.corners[k], &canverts[canfaces[face][k]], &origin);
    maybe_grio_get_bitmap(w.asked, &w.bitmap, &w.locked);
    // Set after the load, which fills in the whole bitmap.
    w.bitmap.flags = transparent ? BMF_TRANS : 0;
    cube->wall_flags |= wall_flags_table[face];
  }
  const int16_t m = take16s(at);
  // Too many are refused as they are allocated, a negative count at once.
  if (!count_ok(at, m, INT16_MAX, "Trying to allocate too many fbo objects -- %d\n")) return cube;
  // The object list read next starts again at slot 0: these take slots
  // only for the while.
  for (int i = 0; i < m && at->ok; i++) {
    const int id = take16(at);
    const g3s_vector pos = take_vector(at);
    const int32_t heading = take32s(at);
    if (!at->ok) break;
    FboObject* o = allocate_fbo_object();
    if (!o) {
      at->ok = false;
      break;
    }
    o->kind = FBO_MODEL;
    // Id 0 stands for a model that could not be loaded.
    o->id = model_load(id) == 0 ? id : 0;
    o->position = pos;
    o->heading = fixang(heading);
  }
  return cube;
}

// Fills the table from slot 0 until FBO_END, a full table or a failed read. n counts complete
// records only, so one cut short is left out of num_fbo_objects.
void read_bbs_objects(FboRead* at) {
  int n = 0;
  for (; n < FBO_MAX_OBJECTS && at->ok; n++) {
    const int16_t kind = take16s(at);
    if (!at->ok || kind == FBO_END) break;
    FboObject& o = objects[n];
    o = FboObject{};
    o.kind = kind;
    o.placement = take8(at);
    o.id = take32s(at);
    o.reserved = take8(at);
    o.position = take_vector(at);
    o.heading = take16(at);
    o.lit = take8(at);
    o.linear = take8(at);
    o.extra = take8(at);
    o.selectable = take8(at);
    o.spin = take8(at);
    o.scale = take32s(at);
    if (!at->ok) break;
    for (int hidden : kHiddenModels)
      if (o.id == hidden) {
        // The changed kind also keeps load_object_resources from loading the model.
        o.kind = FBO_HIDDEN;
        o.selectable = 0;
      }
    if (o.id == kSmallModel) o.scale = kSmallScale;
  }
  num_fbo_objects = n;
}

int load_object_resources() {
  for (int i = 0; i < num_fbo_objects; i++) {
    FboObject& o = objects[i];
    if (o.kind == FBO_MODEL) {
      if (model_load(o.id) != 0) o.id = 0;
    } else if (o.kind == FBO_TEXT) {
      setup_for_text_object(&o, paper_wid, paper_ht);
    }
    o.highlighted = 0;
  }
  return num_fbo_objects;
}

void setup_for_text_object(FboObject* o, fix width, fix height) {
  // Splits the circle into quarters: a heading of 0x9000 gives facing 2.
  const int facing = o->heading < 0x4000 ? 0 : o->heading < 0x8000 ? 1 : o->heading < 0xC000 ? 2 : 3;
  // The corners must be in place before they are handed to tm_get_bitmaps.
  calc_text_polygon(o, facing, width, height);
  tm_get_bitmaps(o->id, &o->page, o->corners);
}

// Builds an upright rectangle centred on the object, running along the facing's direction. At the
// origin with facing 0, width 4 and height 2, the corners are (0, -2, 1), (0, 2, 1), (0, 2, -1)
// and (0, -2, -1).
void calc_text_polygon(FboObject* o, int facing, fix width, fix height) {
  static const g3s_vector kDirections[4] = {
      {0, FIX_UNIT, 0}, {0, -FIX_UNIT, 0}, {-FIX_UNIT, 0, 0}, {FIX_UNIT, 0, 0}};
  const g3s_vector& d = kDirections[facing & 3];
  // Halves of the 16.16 values, truncated toward zero.
  const fix half_w = width / 2, half_h = height / 2;
  g3s_vector* c = o->corners;
  c[0] = {o->position.x - fix_mul(d.x, half_w), o->position.y - fix_mul(d.y, half_w), o->position.z + half_h};
  c[1] = {c[0].x + fix_mul(d.x, width), c[0].y + fix_mul(d.y, width), c[0].z};
  c[2] = {c[1].x, c[1].y, c[1].z - height};
  c[3] = {c[2].x - fix_mul(d.x, width), c[2].y - fix_mul(d.y, width), c[2].z};
}

FboBuilding* read_bsp_building(int id) {
  const Id rid = Id(id);
  const uint8_t* data = static_cast<const uint8_t*>(ResLockData(rid));
  if (!data) {
    DbgError(1, "Can't find building (res %d)\n", id);
    return nullptr;
  }
  FboRead r = {data, ResSize(rid), 0, id, true};
  // The result points into static storage. Clearing it forgets which textures were locked, so a
  // previous building must go through destroy_bsp_building first.
  FboBuilding* b = &fbo_building;
  *b = FboBuilding{};
  num_fbo_objects = 0;
  viewer_position = take_vector(&r);
  viewer_orientation.rot_x = take16(&r);
  viewer_orientation.rot_y = take16(&r);
  viewer_orientation.rot_z = take16(&r);
  const int16_t n = take16s(&r);
  if (count_ok(&r, n, FBO_CUBE_SLOTS, "Too many cubes in read_bsp_building(): %d")) {
    b->cube_count = n;
    for (int i = 0; i < n && r.ok; i++) read_cube(&b->cubes[i], &r);
  }
  // Needed before load_object_resources, which sizes the text pages by them.
  paper_wid = take32s(&r);
  paper_ht = take32s(&r);
  if (r.ok) read_bbs_objects(&r);
  if (r.ok) {
    load_object_resources();
    rebuild_walls(b);
    fbo_calc_bboxes();
  }
  // The bytes are not needed again.
  release(rid);
  previous_no_256 = no_256;
  return r.ok ? b : nullptr;
}

void fbo_wall_res_change_maybe(FboBuilding* b) {
  if (no_256 == previous_no_256) return;
  for (int i = 0; i < b->cube_count; i++) {
    FboCube& c = b->cubes[i];
    for (int k = 0; k < c.wall_count; k++) {
      FboWall& w = c.walls[k];
      // Saved because the call below overwrites w.locked. The old lock is released only after the
      // new one is taken, so a texture that serves both settings is not dropped in between.
      const Id old = w.locked;
      const uint16_t transparent = w.bitmap.flags & BMF_TRANS;
      maybe_grio_get_bitmap(w.asked, &w.bitmap, &w.locked);
      w.bitmap.flags = transparent;
      if (old) release(old);
    }
  }
  rebuild_walls(b);
  previous_no_256 = no_256;
}

void destroy_bsp_building(FboBuilding* b) {
  for (int i = 0; i < b->cube_count; i++) {
    FboCube& c = b->cubes[i];
    for (int k = 0; k < c.wall_count; k++) {
      FboWall& w = c.walls[k];
      if (w.locked) release(w.locked);
      // Zero marks the lock as given up, so a second call does not release it again.
      w.locked = 0;
    }
  }
}
