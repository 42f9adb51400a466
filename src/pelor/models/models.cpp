#include "models.h"

#include <cstring>

#include "2d.h"
#include "bmheader.h"
#include "grio.h"
#include "dbg.h"
#include "dprop.h"
#include "flightinfo.h"
#include "g3light.h"
#include "g3modres.h"
#include "matrix33.h"
#include "qvec3.h"
#include "qzbytes.h"
#include "res.h"

unsigned char sim_paused = 0;

g3s_model models[MODEL_SLOTS];
grs_bitmap model_default_texture;
fixang model_fan_angle = 0;

namespace {

// The model code is ready between model_init and model_term.
bool ready = false;

// A model's texture list as it was loaded: the ids up to the first one
// outside the used range, and which of them hold a count of their texture.
struct TextureList {
  bool locked = false;  // the list resource is locked
  int count = 0;
  int ids[MODEL_LIST_MAX];
  bool counted[MODEL_LIST_MAX];
};
TextureList lists[MODEL_SLOTS];

// A texture stays while any loaded model's list holds it.
struct Texture {
  grs_bitmap bm;
  int users = 0;
};
Texture textures[MODEL_TEXTURES];

uint8_t default_pixels[4] = {0, 1, 1, 0};
uint8_t cres_tmp_buf[256];

// The wreck's pieces, checked once and kept locked until their crash
// model is unloaded.
struct Piece {
  int reference = 0;
  g3s_model model;
};
constexpr int kPieces = 64;
Piece pieces[kPieces];
int piece_count = 0;

bool id_ok(int id) { return id >= MODEL_FIRST_ID && id < MODEL_FIRST_ID + MODEL_SLOTS; }
bool texture_used(int t) { return t >= MODEL_TEXTURE_FIRST && t < MODEL_TEXTURE_FIRST + MODEL_TEXTURES; }

// Drops a resource from the cache once nobody holds it.
void drop_if_free(Id id) {
  if (ResIdValid(id) && gResDesc[id].lock == 0) ResDropData(id);
}
void release(Id id) {
  ResUnlockData(id);
  drop_if_free(id);
}

// Locks texture t, checks its 16-byte header against its size and maps its
// pixels to the current palette through its own palette (t + 200).
bool load_texture(int t) {
  Texture& tx = textures[t - MODEL_TEXTURE_FIRST];
  const Id id = static_cast<Id>(t);
  uint8_t* data = static_cast<uint8_t*>(ResLockData(id));
  if (!data) {
    DbgWarning("Model: texture %d missing\n", t);
    return false;
  }
  const size_t size = ResSize(id);
  grs_bitmap bm{};
  if (size >= BITMAP_HEADER_BYTES) bm = read_bitmap_header(data, data + BITMAP_HEADER_BYTES);
  const size_t pixels = bitmap_extent(bm);
  if (size < BITMAP_HEADER_BYTES || bm.type != BMT_FLAT8 || pixels == 0 || pixels > size - BITMAP_HEADER_BYTES) {
    DbgWarning("Model: texture %d is no 8-bit bitmap of its size\n", t);
    ResUnlockData(id);
    return false;
  }
  uint8_t table[256];
  for (int i = 0; i < 256; i++) table[i] = static_cast<uint8_t>(i);
  grio_make_clut_res(static_cast<Id>(t + MODEL_PALETTE_OFFSET), table, true);
  for (size_t i = 0; i < pixels; i++) bm.bits[i] = table[bm.bits[i]];
  tx.bm = bm;
  return true;
}

void unload_texture(int t) {
  Texture& tx = textures[t - MODEL_TEXTURE_FIRST];
  if (tx.users <= 0 || --tx.users > 0) return;
  release(static_cast<Id>(t));
  tx.bm = grs_bitmap{};
}

// The list of slot s: 32-bit ids up to a 0, the list's end or 64 of them,
// used up to the first id outside 7000..7143.
void load_list(int slot) {
  TextureList& l = lists[slot];
  l = TextureList{};
  const Id id = static_cast<Id>(MODEL_FIRST_ID + slot + MODEL_LIST_OFFSET);
  const uint8_t* data = static_cast<const uint8_t*>(ResLockData(id));
  if (!data) return;  // no list: no textures
  l.locked = true;
  const size_t entries = ResSize(id) / 4;
  for (size_t k = 0; k < entries && l.count < MODEL_LIST_MAX; k++) {
    const uint32_t t = GetLE32(data + 4 * k);
    if (t < MODEL_TEXTURE_FIRST || t >= MODEL_TEXTURE_FIRST + MODEL_TEXTURES) break;
    const int ti = static_cast<int>(t);
    const int i = l.count++;
    l.ids[i] = ti;
    Texture& tx = textures[ti - MODEL_TEXTURE_FIRST];
    l.counted[i] = tx.users > 0 || load_texture(ti);
    if (l.counted[i]) tx.users++;
  }
}

void unload_list(int slot) {
  TextureList& l = lists[slot];
  for (int i = 0; i < l.count; i++)
    if (l.counted[i]) unload_texture(l.ids[i]);
  if (l.locked) release(static_cast<Id>(MODEL_FIRST_ID + slot + MODEL_LIST_OFFSET));
  l = TextureList{};
}

void unload_pieces(int id) {
  int kept = 0;
  for (int i = 0; i < piece_count; i++) {
    if (static_cast<int>(REFID(static_cast<Ref>(pieces[i].reference))) == id) {
      g3_unlock_model(static_cast<Ref>(pieces[i].reference));
      continue;
    }
    pieces[kept++] = pieces[i];
  }
  for (int i = kept; i < piece_count; i++) pieces[i] = Piece{};
  piece_count = kept;
}

// The checked piece of a reference, locked at its first draw.
const g3s_model* piece_model(int reference) {
  for (int i = 0; i < piece_count; i++)
    if (pieces[i].reference == reference) return &pieces[i].model;
  if (piece_count == kPieces) return nullptr;
  Piece& p = pieces[piece_count];
  const char* why = nullptr;
  if (g3_lock_model(static_cast<Ref>(reference), &p.model, &why) != 0) {
    DbgWarning("Model: wreck piece %d:%d refused: %s\n", reference >> 16, reference & 0xFFFF, why ? why : "");
    p = Piece{};
    return nullptr;
  }
  p.reference = reference;
  return &pieces[piece_count++].model;
}

// The parameter words of an aircraft model from the flight model's record;
// the divisions truncate toward zero as the integer ones do.
// The interpreter copies as many words as the model's header asks for, so
// every block is as long as the most a model may ask, the unused words 0.
typedef uint32_t ParmBlock[G3_MODEL_MAX_PARMS];

void aircraft_parms(ParmBlock& p, int elevator_div) {
  const flight_info_block& f = fbd_info;
  std::memset(p, 0, sizeof p);
  const int32_t p0 = f.aileron.raw() / 4, p1 = f.aileron_other.raw() / 4;
  p[0] = static_cast<uint32_t>(p0);
  p[1] = static_cast<uint32_t>(p1);
  p[2] = static_cast<uint32_t>(f.elevator.raw() / elevator_div);
  p[3] = static_cast<uint32_t>(f.rudder.raw() / 4);
  if (use_aircraft == MODEL_GLIDER) {
    const uint32_t flex = static_cast<uint32_t>(f.load.raw() / 12);
    p[4] = p[5] = p[6] = p[7] = flex;
    fix brake = f.prop_speed.raw();
    if (brake < 0) brake = 0;
    if (brake > FIX_UNIT) brake = FIX_UNIT;
    p[8] = p[9] = static_cast<uint32_t>(brake / 8);
  } else {
    p[4] = static_cast<uint32_t>(p0);
    p[5] = static_cast<uint32_t>(p1);
  }
}

void set_lighting(uint8_t flags, fix ambient, fix diffuse, fix specular, fix threshold) {
  g3s_light_state& ls = g3d_light_state;
  ls.light_flags = flags;
  ls.ambient = ambient;
  ls.diffuse_weight = diffuse;
  ls.specular_weight = specular;
  ls.specular_threshold = threshold;
  if (grd_screen) ls.light_table = grd_screen->ltab;
}

}  // namespace

void vcolor_init() {
  const Id id = MODEL_VCOLOR_RES;
  const size_t size = ResSize(id);
  if (size >= sizeof cres_tmp_buf) {
    DbgError(1, "Model: vcolor mapping data too large.\n");
    return;
  }
  if (size < 4 || !ResExtractData(id, cres_tmp_buf)) {
    DbgWarning("Model: no vcolor mapping data\n");
    return;
  }
  // Six-byte entries from the offset, each a red, green and blue word of
  // which the low bytes count, to a first word of -1 or the data's end.
  uint8_t rgb[768] = {};
  int n = 0;
  for (size_t at = GetLE16(cres_tmp_buf + 2); at + 6 <= size && n < 256; at += 6, n++) {
    if (GetLE16s(cres_tmp_buf + at) == -1) break;
    rgb[3 * n] = cres_tmp_buf[at];
    rgb[3 * n + 1] = cres_tmp_buf[at + 2];
    rgb[3 * n + 2] = cres_tmp_buf[at + 4];
  }
  uint8_t lookup[256];
  std::memcpy(lookup, vcolor_tab, sizeof vcolor_tab);
  grio_make_clut(rgb, lookup, false);
  for (int j = 0; j < n && j < G3_VCOLORS; j++) vcolor_tab[j] = lookup[j];
}

void model_init() {
  vcolor_init();
  gr_init_bitmap(&model_default_texture, default_pixels, BMT_FLAT8, 0, 2, 2);
  model_default_texture.wlog = model_default_texture.hlog = 1;
  for (g3s_model& m : models) m = g3s_model();
  for (TextureList& l : lists) l = TextureList{};
  for (Texture& t : textures) t = Texture{};
  for (Piece& p : pieces) p = Piece{};
  piece_count = 0;
  set_all_default_textures();
  ready = true;
}

void model_term() {
  for (int id = MODEL_FIRST_ID; id < MODEL_FIRST_ID + MODEL_SLOTS; id++) model_unload(id);
  set_all_default_textures();
  ready = false;
}

int model_load(int id) {
  if (!ready || !id_ok(id)) return -1;
  const int slot = id - MODEL_FIRST_ID;
  if (models[slot]) return 0;
  const char* why = nullptr;
  if (g3_lock_model(MKREF(static_cast<Id>(id), 0), &models[slot], &why) != 0) {
    DbgWarning("Model: model %d refused: %s\n", id, why ? why : "");
    return -1;
  }
  load_list(slot);
  return 0;
}

int model_unload(int id) {
  if (!ready || !id_ok(id)) return -2;
  const int slot = id - MODEL_FIRST_ID;
  unload_pieces(id);
  if (models[slot]) {
    g3_unlock_model(MKREF(static_cast<Id>(id), 0));
    drop_if_free(static_cast<Id>(id));
    models[slot] = g3s_model();
  }
  unload_list(slot);
  return 0;
}

const g3s_model* model_get(int id) {
  if (!ready || !id_ok(id) || !models[id - MODEL_FIRST_ID]) return nullptr;
  return &models[id - MODEL_FIRST_ID];
}

grs_bitmap* model_texture(int id) {
  if (!texture_used(id)) return nullptr;
  Texture& t = textures[id - MODEL_TEXTURE_FIRST];
  return t.users > 0 ? &t.bm : nullptr;
}

void set_all_default_textures() {
  for (grs_bitmap*& t : vtext_tab) t = &model_default_texture;
}

void set_textures(int slot) {
  set_all_default_textures();
  if (slot < 0 || slot >= MODEL_SLOTS) return;
  const TextureList& l = lists[slot];
  for (int j = 0; j < l.count; j++)
    if (grs_bitmap* bm = model_texture(l.ids[j])) vtext_tab[j] = bm;
}

void model_draw(int id, fix scale) {
  if (!ready || !id_ok(id)) return;
  const int slot = id - MODEL_FIRST_ID;
  if (!models[slot]) return;
  set_textures(slot);
  if (scale > 0 && scale != FIX_UNIT) g3_scale_object(scale);
  // The fan gets its angle; the others no words of their own, so their
  // moving parts stand at rest rather than take the last model's words.
  ParmBlock parm = {};
  if (id == MODEL_FAN_ID) parm[0] = model_fan_angle;
  g3_interpret_object(models[slot], parm);
  if (id == MODEL_FAN_ID) model_fan_angle = static_cast<fixang>(model_fan_angle - 0x300);
  set_all_default_textures();
}

void model_draw_scale_one(int id) { model_draw(id, FIX_UNIT); }

void model_aircraft_draw(int id) {
  if (!ready || !id_ok(id)) return;
  const int slot = id - MODEL_FIRST_ID;
  if (!models[slot]) return;
  set_textures(slot);
  vcall_tab[0] = do_prop;
  vcall_tab[1] = do_string;
  ParmBlock parms;
  aircraft_parms(parms, 6);
  g3_interpret_object(models[slot], parms);
  set_all_default_textures();
  vcall_tab[0] = vcall_tab[1] = nullptr;
}

void model_breakobj_draw(int reference, const void* object) {
  if (!ready) return;
  const int id = reference >> 16;
  if (!id_ok(id)) return;
  const g3s_model* piece = piece_model(reference);
  if (!piece || (object && object != piece->bits())) return;
  set_textures(id - MODEL_FIRST_ID);
  vcall_tab[0] = do_prop;
  ParmBlock parms;
  aircraft_parms(parms, 4);
  g3_interpret_object(*piece, parms);
  set_all_default_textures();
  vcall_tab[0] = nullptr;
}

void model_draw_break_piece(int reference, const void* object, const QVec3& pos, const Matrix33& orientation,
                            const QVec3& light) {
  const g3s_vector p = {pos.x.raw(), pos.y.raw(), pos.z.raw()};
  const Matrix33& o = orientation;
  const g3s_matrix m = {o.m[0][0].raw(), o.m[0][1].raw(), o.m[0][2].raw(), o.m[1][0].raw(), o.m[1][1].raw(),
                        o.m[1][2].raw(), o.m[2][0].raw(), o.m[2][1].raw(), o.m[2][2].raw()};
  const g3s_vector l = {light.x.raw(), light.y.raw(), light.z.raw()};
  model_lighting_init(&l);
  if (!g3_start_object_matrix(&p, &m)) return;
  model_breakobj_draw(reference, object);
  g3_end_object();
}

void model_lighting_init(const g3s_vector* light) {
  if (use_aircraft == 0)
    set_lighting(6, 0x6666, 0x8000, 0x6666, 0);
  else
    set_lighting(6, 0x6666, 0x9999, 0x8000, 0);
  if (light) g3_set_light_src(light);
}

void fbo_lighting_init(const g3s_vector* light) {
  set_lighting(6, 0x7333, 0x8CCC, 0x6666, 0);
  if (light) g3_set_light_src(light);
}

void model_cokpit_lighting_init(const g3s_vector* light) {
  set_lighting(2, 0x6666, 0xB333, 0, 0);
  if (light) g3_set_light_src(light);
}

void model_lighting_onoff(int flag) { g3d_light_state.light_flags = flag ? 6 : 0; }
