// Fill modes and self-shadows: handler replacements on a stack of records.
#include <cstdint>

#include "2d.h"
#include "3d.h"
#include "dbg.h"
#include "g3arith.h"
#include "g3fill.h"
#include "g3interp.h"
#include "g3light.h"
#include "g3poly.h"

// Changes how models are drawn by swapping handlers in opcode_table while a mode is pushed and
// restoring them on pop, so pushes and pops must pair up, last in first out. Two modes work
// together for self-shadows. The casting handlers draw depth polygons as seen from the light,
// g3_write_shadow_records turns the points in resbuf into three-byte records, and the receiving
// handlers test those records against shad_bits to choose between full and ambient light. The
// other modes flatten the lighting or draw outlines or solid shapes.
int32_t g3d_fill_depth;
uint8_t* shad_data_ptr;
uint8_t* shad_bits;
uint32_t shad_size;
uint8_t shad_wlog;
uint8_t shad_mode;
uint8_t shad_gour = G3_POLY_SHADED;

namespace {

constexpr int kMaxSaved = 10;
constexpr uint8_t kNoMode = 0xFF;  // a refused push: its pop restores nothing

// Holds what one push displaced; ops follows the opcode order of the mode's kModeOps row, and only
// its first count entries are filled.
struct Record {
  uint8_t mode;
  int32_t fill_type;
  intptr_t fill_parm;
  g3_op_handler ops[kMaxSaved];
};

Record stack[G3_FILL_STACK_RECORDS];
int top;       // records on the stack
int overflow;  // pushes refused for want of room, still to be popped

// The opcodes each mode replaces, in record order.
struct ModeOps {
  int count;
  int op[kMaxSaved];
  bool saves_fill;
};
constexpr ModeOps kModeOps[G3_FILL_MODES] = {
    {1, {1}, true},
    {3, {1, 45, 49}, true},
    {3, {50, 45, 49}, false},
    {10, {1, 45, 49, 5, 3, 4, 50, 38, 6, 27}, false},
    {5, {45, 49, 50, 4, 38}, false},
    {5, {4, 38, 49, 27, 5}, false},
    {4, {38, 49, 27, 5}, false},
};

// A disabled opcode must still step over its operands, or the interpreter would take them for the
// next instruction.
const uint8_t* skip3(const uint8_t* ip) { return ip + 3; }
const uint8_t* skip4(const uint8_t* ip) { return ip + 4; }
const uint8_t* skip28(const uint8_t* ip) { return ip + 28; }

int32_t canvas_color() { return grd_canvas ? grd_canvas->gc.fcolor : 0; }

// --- shadow casting: the view looks from the light into the depth map.

bool light_facing(const uint8_t* normal_at) {
  const g3s_vector n = g3_rdvec(normal_at);
  const g3s_vector& l = g3d_light_state.light_vector;
  // Only the sign matters, so the products stay unshifted in 64 bits; a face exactly edge-on to
  // the light (sum 0) counts as turned away.
  const int64_t s = int64_t{l.x} * n.x + int64_t{l.y} * n.y + int64_t{l.z} * n.z;
  return s > 0;
}

const uint8_t* light_jnorm(const uint8_t* ip) {
  // The jump for a face turned away is signed and counted from the start of the instruction, not
  // from its end.
  return light_facing(ip + 4) ? ip + 28 : ip + g3_rds16(ip + 2);
}

// Both subtrees always run; the side of the plane facing the light only decides which goes first.
// Their offsets are signed and relative to this instruction.
const uint8_t* light_sortnorm(const uint8_t* ip) {
  const int32_t a = static_cast<int32_t>(g3_rd32(ip + 26));
  const int32_t b = static_cast<int32_t>(g3_rd32(ip + 30));
  const bool f = light_facing(ip + 2);
  g3_interp_run(ip + (f ? a : b));
  g3_interp_run(ip + (f ? b : a));
  return ip + 34;
}

g3s_vector vectors[G3_MODEL_MAX_POINTS];

const uint8_t* defres_unprojected(const uint8_t* ip) {
  const int n = g3_rd16(ip + 2), first = g3_rd16(ip + 4);
  for (int k = 0; k < n; k++) {
    vectors[k] = g3_rdvec(ip + 6 + 12 * k);
    // Emptying the slot first keeps a point from an earlier definition from being mistaken for the
    // new one.
    g3_interp_set_slot(first + k, nullptr);
  }
  g3_transform_list_unprojected(vectors, &resbuf[first], n);
  return ip + 6 + 12 * n;
}

void draw_depth(int n) {
  for (int k = 0; k < n; k++) {
    g3s_point* p = poly_buf[k];
    p->flags |= G3_PF_PROJECTED;
    // With every code zero, g3_clip_polygon passes the corners through unchanged.
    p->codes = 0;
    // The axes are exchanged on purpose: x picks the map row and y the column, matching the offset
    // built in g3_write_shadow_records.
    p->sx = p->y;
    p->sy = p->x;
    // Keeps bits 8 to 23 of the depth, so z = 0x123456 gives 0x1234; the high byte, 0x12, is what
    // a shadow record stores.
    p->i = static_cast<uint16_t>(p->z >> 8);
  }
  g3_poly_kind = shad_gour;
  g3_draw_poly_common(canvas_color(), n, poly_buf);
}

const uint8_t* depth_poly(const uint8_t* ip) {
  const int n = g3_rd16(ip + 2);
  if (g3_interp_gather(ip + 4, n)) draw_depth(n);
  return ip + 4 + 2 * n;
}

const uint8_t* depth_tmappoly(const uint8_t* ip) {
  const int n = g3_rd16(ip + 4);
  if (g3_interp_gather(ip + 6, n)) draw_depth(n);
  return ip + 6 + 2 * n;
}

// --- shadow receiving.

uint8_t shadow_light_mode;
uint16_t face_level;
uint16_t saved_i[G3_FILL_SAVED_CORNERS];

bool slot_lit(int slot) {
  // Without a map or records everything counts as lit, so the receiving mode falls back to
  // ordinary lighting.
  if (!shad_data_ptr || !shad_bits) return true;
  return g3_shadow_lit(shad_data_ptr + 3 * slot);
}

uint16_t ambient_level() {
  return static_cast<uint16_t>(g3_asr(g3d_light_state.ambient, g3d_light_state.ltab_shift));
}

const uint8_t* shadow_lightpoint(const uint8_t* ip) {
  const int slot = g3_rd16(ip + 2);
  const g3s_vector n = g3_rdvec(ip + 4), p = g3_rdvec(ip + 16);
  const fix l = slot_lit(slot) ? g3_light(&n, &p) : g3d_light_state.ambient;
  // An empty slot is skipped, but the instruction's 28 bytes are still stepped over.
  if (g3s_point* q = resbuf[slot]) q->i = static_cast<uint16_t>(g3_asr(l, g3d_light_state.ltab_shift));
  return ip + 28;
}

// Mode 1 makes draw_shadowed relight each corner from face_level, mode 2 shades with the
// intensities already in the points, and other values draw flat.
const uint8_t* shadow_lightmode(const uint8_t* ip) {
  shadow_light_mode = ip[2];
  gr_set_fill_type(FILL_NORM);
  g3_poly_kind = (shadow_light_mode == 1 || shadow_light_mode == 2) ? G3_POLY_SHADED : G3_POLY_FLAT;
  return ip + 3;
}

const uint8_t* face_light(const uint8_t* ip) {
  const g3s_vector n = g3_rdvec(ip + 4), p = g3_rdvec(ip + 16);
  if (!g3_check_normal_facing(&p, &n)) return ip + g3_rds16(ip + 2);
  // Stays in force for the polygons that follow, until the next face that passes the facing test.
  face_level = static_cast<uint16_t>(g3_asr(g3_light(&n, &p), g3d_light_state.ltab_shift));
  return ip + 28;
}

// pts: the instruction's n point numbers; tex < 0 for a plain polygon.
void draw_shadowed(const uint8_t* pts, int n, int tex) {
  if (!g3_interp_gather(pts, n)) return;
  const bool relight = shadow_light_mode == 1;
  if (relight) {
    const uint16_t dark = ambient_level();
    for (int k = 0; k < n; k++) {
      // The corners are shared model points, so their intensities are put back after drawing;
      // otherwise this face's light would leak into its neighbours.
      saved_i[k] = poly_buf[k]->i;
      poly_buf[k]->i = slot_lit(g3_rd16(pts + 2 * k)) ? face_level : dark;
    }
  }
  if (tex < 0) {
    g3_draw_poly_common(canvas_color(), n, poly_buf);
  } else if (grs_bitmap* bm = vtext_tab[tex]) {
    if (g3_poly_kind == G3_POLY_SHADED)
      g3_lit_tmap_func(n, poly_buf, bm);
    else
      g3_tmap_func(n, poly_buf, bm);
  }
  if (relight)
    for (int k = 0; k < n; k++) poly_buf[k]->i = saved_i[k];
}

const uint8_t* shadow_poly(const uint8_t* ip) {
  const int n = g3_rd16(ip + 2);
  draw_shadowed(ip + 4, n, -1);
  return ip + 4 + 2 * n;
}

const uint8_t* shadow_tmappoly(const uint8_t* ip) {
  const int n = g3_rd16(ip + 4);
  draw_shadowed(ip + 6, n, g3_rd16(ip + 2));
  return ip + 6 + 2 * n;
}

// --- wireframe and silhouette: opcode 38 without its texture.

const uint8_t* outline_tmappoly(const uint8_t* ip) {
  const int n = g3_rd16(ip + 4);
  if (g3_interp_gather(ip + 6, n))
    for (int k = 0; k < n; k++) g3_draw_line(poly_buf[k], poly_buf[k + 1 < n ? k + 1 : 0]);
  return ip + 6 + 2 * n;
}

const uint8_t* solid_tmappoly(const uint8_t* ip) {
  const int n = g3_rd16(ip + 4);
  if (g3_interp_gather(ip + 6, n)) g3_draw_poly_common(canvas_color(), n, poly_buf);
  return ip + 6 + 2 * n;
}

// Column k replaces the opcode in column k of the same kModeOps row, so the two tables must change
// together. In the fourth row, for example, column 4 puts defres_unprojected in place of opcode 3.
constexpr g3_op_handler kReplacement[G3_FILL_MODES][kMaxSaved] = {
    {do_ljnorm},
    {do_ljnorm, skip28, skip3},
    {do_jnorm, skip28, skip3},
    {light_jnorm, skip28, skip3, skip4, defres_unprojected, depth_poly, light_jnorm,
     depth_tmappoly, light_sortnorm, skip4},
    {shadow_lightpoint, shadow_lightmode, face_light, shadow_poly, shadow_tmappoly},
    {do_wire_poly, outline_tmappoly, skip3, skip4, skip4},
    {solid_tmappoly, skip3, skip4, skip4},
};

}  // namespace

void g3_push_fill(int mode) {
  // Counts refused pushes too, since each of them is matched by its own pop.
  g3d_fill_depth++;
  if (top >= G3_FILL_STACK_RECORDS) {
    DbgWarning("g3_push_fill: fill stack full, mode %d not pushed\n", mode);
    overflow++;
    return;
  }
  Record& r = stack[top++];
  if (mode < 0 || mode >= G3_FILL_MODES) {
    DbgWarning("g3_push_fill: no fill mode %d\n", mode);
    // An unknown mode still takes a record, so its pop removes this one and not the caller's.
    r.mode = kNoMode;
    return;
  }
  r.mode = static_cast<uint8_t>(mode);
  const ModeOps& m = kModeOps[mode];
  r.fill_type = grd_canvas ? grd_canvas->gc.fill_type : FILL_NORM;
  r.fill_parm = grd_canvas ? grd_canvas->gc.fill_parm : 0;
  for (int k = 0; k < m.count; k++) {
    // Saves whatever handler is current, which may belong to an outer mode; nested modes therefore
    // unwind correctly only in reverse order.
    r.ops[k] = opcode_table[m.op[k]];
    opcode_table[m.op[k]] = kReplacement[mode][k];
  }
  switch (mode) {
    case G3_FILL_FLAT_LIGHT:
    case G3_FILL_FLAT_OVER:
      if (grd_canvas) gr_set_fill_type(FILL_CLUT);
      break;
    case G3_FILL_SHADOW_CAST:
      shad_clip = 1;
      break;
    case G3_FILL_WIRE:
      pgon_table[0] = pgon_table[1] = pgon_table[2] = wire_pgon_no_col;
      break;
    case G3_FILL_SILHOUETTE:
      pgon_table[0] = pgon_table[1] = pgon_table[2] = solid_pgon_no_col;
      break;
  }
}

void g3_pop_fill() {
  // Refused pushes are the newest, so they are popped first. After two refusals, two pops only
  // count down and the third restores the top record.
  if (overflow > 0) {
    overflow--;
    g3d_fill_depth--;
    return;
  }
  if (top == 0) {
    DbgWarning("g3_pop_fill: fill stack empty\n");
    return;
  }
  g3d_fill_depth--;
  const Record& r = stack[--top];
  if (r.mode == kNoMode) return;
  const ModeOps& m = kModeOps[r.mode];
  for (int k = 0; k < m.count; k++) opcode_table[m.op[k]] = r.ops[k];
  switch (r.mode) {
    case G3_FILL_FLAT_LIGHT:
    case G3_FILL_FLAT_OVER:
      if (!grd_canvas) break;
      gr_set_fill_type(r.fill_type);
      gr_set_fill_parm(r.fill_parm);
      break;
    case G3_FILL_SHADOW_CAST:
      shad_clip = 0;
      break;
    case G3_FILL_WIRE:
    case G3_FILL_SILHOUETTE:
      pgon_table[0] = solid_pgon;
      pgon_table[1] = wire_pgon;
      pgon_table[2] = tmap_pgon;
      break;
  }
}

void g3_write_shadow_records(int count) {
  if (!shad_data_ptr) return;
  // Rounds to the nearest whole number: 5.5 is 0x58000, and adding 0x8000 gives 0x60000, or 6.
  auto nearest = [](fix v) { return g3_asr(fix_add_wrap(v, 0x8000), 16); };
  for (int k = 0; k < count; k++) {
    const g3s_point* p = resbuf[k];
    if (!p) continue;
    // With shad_wlog 8, x = 3.0 and y = 5.5 give 3 * 256 + 6 = 774, stored low byte first as 6, 3.
    const uint32_t off = (static_cast<uint32_t>(nearest(p->x)) << (shad_wlog & 31)) +
                         static_cast<uint32_t>(nearest(p->y));
    uint8_t* rec = shad_data_ptr + 3 * k;
    rec[0] = static_cast<uint8_t>(off);
    rec[1] = static_cast<uint8_t>(off >> 8);
    rec[2] = static_cast<uint8_t>(p->z >> 16);
  }
}

bool g3_shadow_lit(const uint8_t* record) {
  // An offset beyond the map has no depth to compare with, so the point counts as lit.
  const uint16_t off = g3_rd16(record);
  if (!shad_bits || off >= shad_size) return true;
  // The margin of 4 stops a surface from shadowing itself through rounding: a record depth of 10
  // is lit against a map value of 13 but dark against 14. The sum is an int, so 255 + 4 does not
  // wrap.
  return record[2] + 4 > shad_bits[off];
}
