// The model interpreter. Models are checked when loaded (modelchk.cpp) and
// only a checked handle gets in; here every operand is trusted, but a
// point the pool could not give (an empty slot) makes a primitive that
// needs it draw nothing.
#include <cstring>

#include "2d.h"
#include "dbg.h"
#include "3d.h"
#include "g3arith.h"
#include "g3fill.h"
#include "g3interp.h"
#include "g3light.h"
#include "g3poly.h"

// Draws a model by running its byte code. g3_interpret_object prepares the shared state and
// g3_interp_run then passes each instruction to its handler in opcode_table, which returns the
// address of the next one, or null to end the sequence. Defining opcodes put pool points into the
// slots of resbuf, later ones give them light and texture values, and drawing opcodes gather them
// into poly_buf for the polygon code. The state is global, so one run must finish before another
// starts. Fill modes change the drawing by replacing entries of the handler tables.
uint8_t vcolor_tab[G3_VCOLORS];
g3s_point* vpoint_tab[G3_VPOINTS];
grs_bitmap* vtext_tab[G3_VTEXTURES];
g3_vcall_func vcall_tab[G3_VCALLS];
g3s_vector vhot_tab[G3_VHOTS];

g3s_point* resbuf[G3_MODEL_MAX_POINTS];
g3s_point* poly_buf[G3_MODEL_MAX_CORNERS];

namespace {

// g3_interp_set_slot takes the number of slots to search for a shared point from this model's
// header.
const uint8_t* modinfo_ptr;
const uint32_t* parm_ptr;
// Kept as little-endian bytes because opcodes address it by byte offset and read 16 or 32 bits
// there. A run given no parameters sees what the last copy left.
uint8_t parm_area[4 * G3_MODEL_MAX_PARMS];
uint8_t light_mode;
// Set once opcode 34 or 35 put a caller's point in a slot: only then can
// one point sit in two slots.
bool outside_points;
bool running;
g3s_vector scale_buf[G3_MODEL_MAX_POINTS];

grs_canvas* canvas() { return grd_canvas; }
void set_color(int32_t c) {
  if (grd_canvas) grd_canvas->gc.fcolor = c;
}
int32_t color() { return grd_canvas ? grd_canvas->gc.fcolor : 0; }

uint16_t parm16(unsigned off) { return g3_rd16(parm_area + off); }
uint32_t parm32(unsigned off) { return g3_rd32(parm_area + off); }

// Mode 1 lights whole faces: the CLUT fill needs the table row that set_face_row supplies before
// each polygon. Mode 2 shades from the corners' i. Any other value fills plainly. The polygon kind
// set here also decides in draw_tmapped between the lit and the unlit mapper.
void set_light_mode(uint8_t mode) {
  light_mode = mode;
  if (mode == 1) {
    gr_set_fill_type(FILL_CLUT);
    g3_poly_kind = G3_POLY_FLAT;
  } else if (mode == 2) {
    gr_set_fill_type(FILL_NORM);
    g3_poly_kind = G3_POLY_SHADED;
  } else {
    gr_set_fill_type(FILL_NORM);
    g3_poly_kind = G3_POLY_FLAT;
  }
}

// The light-table row of a face as the fill parameter.
void set_face_row(const g3s_vector* normal, const g3s_vector* point) {
  fix l = g3_light(normal, point);
  if (l < 0) l = 0;
  // The shift leaves the row number above 8 fraction bits, and clearing those gives row * 256, the
  // row's byte offset. With ltab_shift 4, light 1.0 (0x10000) becomes 0x1000, which is row 16.
  const uint32_t v = static_cast<uint32_t>(g3_asr(l, g3d_light_state.ltab_shift));
  uint8_t* table = g3d_light_state.light_table;
  gr_set_fill_parm(table ? reinterpret_cast<intptr_t>(table + (v & ~0xFFu)) : intptr_t{0});
}

// Same scale as in set_face_row, but the 8 fraction bits stay, so that shading can run smoothly
// between rows: with ltab_shift 4, light 1.5 gives 0x1800, row 24.
uint16_t point_light(const g3s_vector* normal, const g3s_vector* point) {
  return static_cast<uint16_t>(g3_asr(g3_light(normal, point), g3d_light_state.ltab_shift));
}

// The shaded colours read the screen's light table.
int32_t shaded(uint8_t level, uint8_t c) {
  const uint8_t* ltab = grd_screen ? grd_screen->ltab : nullptr;
  // Without a table the colour is used unshaded. Otherwise each level is a row of 256 entries:
  // level 3 and colour 10 read entry 778.
  if (!ltab) return c;
  return ltab[level * 256 + c];
}

bool facing(const uint8_t* normal_at, const uint8_t* point_at) {
  const g3s_vector n = g3_rdvec(normal_at), p = g3_rdvec(point_at);
  return g3_check_normal_facing(&p, &n);
}

const uint8_t* do_end(const uint8_t*) { return nullptr; }
const uint8_t* do_bad(const uint8_t*) { return nullptr; }  // refused by the check

const uint8_t* do_line(const uint8_t* ip) {
  g3s_point* a = resbuf[g3_rd16(ip + 2)];
  g3s_point* b = resbuf[g3_rd16(ip + 4)];
  if (a && b) g3_draw_line(a, b);
  return ip + 6;
}

const uint8_t* do_defres(const uint8_t* ip) {
  const int n = g3_rd16(ip + 2), first = g3_rd16(ip + 4);
  for (int k = 0; k < n; k++) {
    scale_buf[k] = g3_rdvec(ip + 6 + 12 * k);
    // Old points go back first: g3_transform_list is handed the slots themselves, so a pointer
    // still there would be overwritten and its point never returned.
    g3_interp_set_slot(first + k, nullptr);
  }
  g3_transform_list(scale_buf, &resbuf[first], n);
  return ip + 6 + 12 * n;
}

const uint8_t* do_setcolor(const uint8_t* ip) {
  set_color(g3_rd16(ip + 2));
  return ip + 4;
}

// Orders two sub-sequences by the side of a plane the eye is on; what runs second is drawn over
// the first. Both offsets are signed and count from the start of this instruction. Each sequence
// runs to its own end before control goes on at ip + 34.
const uint8_t* do_sortnorm(const uint8_t* ip) {
  const int32_t a = static_cast<int32_t>(g3_rd32(ip + 26));
  const int32_t b = static_cast<int32_t>(g3_rd32(ip + 30));
  if (facing(ip + 2, ip + 14)) {
    g3_interp_run(ip + a);
    g3_interp_run(ip + b);
  } else {
    g3_interp_run(ip + b);
    g3_interp_run(ip + a);
  }
  return ip + 34;
}

const uint8_t* do_skip2(const uint8_t* ip) { return ip + 2; }
const uint8_t* do_skip4(const uint8_t* ip) { return ip + 4; }
const uint8_t* do_skip8(const uint8_t* ip) { return ip + 8; }

const uint8_t* do_setshade(const uint8_t* ip) {
  const int n = g3_rd16(ip + 2);
  for (int k = 0; k < n; k++) {
    const uint8_t* r = ip + 4 + 4 * k;
    if (g3s_point* p = resbuf[g3_rd16(r)]) p->i = g3_rd16(r + 2);
  }
  return ip + 4 + 4 * n;
}

// Makes a point at an offset from an existing one. Axes 0 to 2 (x, y, z) carry one offset and take
// 10 bytes; 3 to 5 (xy, xz, yz) carry two and take 14. An empty source slot leaves the target
// empty.
template <int Axes>
const uint8_t* do_rel(const uint8_t* ip) {
  const int slot = g3_rd16(ip + 2);
  const g3s_point* src = resbuf[g3_rd16(ip + 4)];
  const fix d0 = g3_rdfix(ip + 6);
  g3s_point* p = nullptr;
  if (src) {
    switch (Axes) {
      case 0: p = g3_new_offset_point_x(src, d0); break;
      case 1: p = g3_new_offset_point_y(src, d0); break;
      case 2: p = g3_new_offset_point_z(src, d0); break;
      case 3: p = g3_new_offset_point_xy(src, d0, g3_rdfix(ip + 10)); break;
      case 4: p = g3_new_offset_point_xz(src, d0, g3_rdfix(ip + 10)); break;
      case 5: p = g3_new_offset_point_yz(src, d0, g3_rdfix(ip + 10)); break;
    }
  }
  // Stored only after the new point is made, since source and target may be the same slot and the
  // source must not be freed while it is still read.
  g3_interp_set_slot(slot, p);
  return ip + (Axes < 3 ? 10 : 14);
}

// A 32-bit memory address cannot name a sequence in this build: the check
// refuses these, and a run that meets one passes over it.
const uint8_t* do_subobj_address(const uint8_t* ip) { return ip + 20; }

// The signed offset counts from this instruction, so a call can reach backwards. Nesting uses the
// C++ stack, which is why the check limits its depth.
const uint8_t* do_call(const uint8_t* ip) {
  g3_interp_run(ip + g3_rds16(ip + 2));
  return ip + 4;
}

const uint8_t* do_defpoint(const uint8_t* ip) {
  const g3s_vector v = g3_rdvec(ip + 4);
  // Emptying the slot first lets a redefinition reuse its own point when the pool is full. If no
  // point can be had, the slot stays empty.
  g3_interp_set_slot(g3_rd16(ip + 2), nullptr);
  g3_interp_set_slot(g3_rd16(ip + 2), g3_transform_point(&v));
  return ip + 16;
}

const uint8_t* do_defpshade(const uint8_t* ip) {
  const g3s_vector v = g3_rdvec(ip + 4);
  g3_interp_set_slot(g3_rd16(ip + 2), nullptr);
  g3s_point* p = g3_transform_point(&v);
  if (p) p->i = g3_rd16(ip + 16);
  g3_interp_set_slot(g3_rd16(ip + 2), p);
  return ip + 18;
}

const uint8_t* do_vcolor(const uint8_t* ip) {
  set_color(vcolor_tab[g3_rd16(ip + 2)]);
  return ip + 4;
}

const uint8_t* do_vcolor_shade(const uint8_t* ip) {
  set_color(shaded(static_cast<uint8_t>(g3_rd16(ip + 4)), vcolor_tab[g3_rd16(ip + 2)]));
  return ip + 6;
}

// Here u and v are already 8.8 and are stored as they are. Records are 10 bytes apart, as in
// do_uvlist, though only the first 6 are read.
const uint8_t* do_suvlist(const uint8_t* ip) {
  const int n = g3_rd16(ip + 2);
  for (int k = 0; k < n; k++) {
    const uint8_t* r = ip + 4 + 10 * k;
    if (g3s_point* p = resbuf[g3_rd16(r)]) {
      p->u = g3_rds16(r + 2);
      p->v = g3_rds16(r + 4);
    }
  }
  return ip + 4 + 10 * n;
}

const uint8_t* do_parmcolor(const uint8_t* ip) {
  // The operand is a byte offset into parm_area, not a word index: the second parameter is at 4.
  set_color(parm16(g3_rd16(ip + 2)));
  return ip + 4;
}

const uint8_t* do_parmcolor_shade(const uint8_t* ip) {
  set_color(shaded(static_cast<uint8_t>(g3_rd16(ip + 4)),
                   static_cast<uint8_t>(parm16(g3_rd16(ip + 2)))));
  return ip + 6;
}

const uint8_t* do_scaleres(const uint8_t* ip) {
  const int n = g3_rd16(ip + 2), first = g3_rd16(ip + 6);
  const fix s = static_cast<fix>(parm32(g3_rd16(ip + 4)));
  for (int k = 0; k < n; k++) {
    const g3s_vector v = g3_rdvec(ip + 8 + 12 * k);
    const g3s_vector w = {fix_mul(v.x, s), fix_mul(v.y, s), fix_mul(v.z, s)};
    g3_interp_set_slot(first + k, nullptr);
    g3_interp_set_slot(first + k, g3_transform_point(&w));
  }
  return ip + 8 + 12 * n;
}

const uint8_t* do_parmpoint(const uint8_t* ip) {
  const uint32_t k = parm32(g3_rd16(ip + 2));
  const g3s_view_state& vs = g3d_view_state;
  // The index comes from the caller at draw time, so the model check cannot vouch for it. One
  // outside the pool empties the slot.
  g3s_point* p = (vs.pool && k < vs.pool_size) ? &vs.pool[k] : nullptr;
  outside_points = true;
  g3_interp_set_slot(g3_rd16(ip + 4), p);
  return ip + 6;
}

const uint8_t* do_vpoint(const uint8_t* ip) {
  outside_points = true;
  g3_interp_set_slot(g3_rd16(ip + 4), vpoint_tab[g3_rd16(ip + 2) / 4]);
  return ip + 6;
}

// Turns 16.16 into the 8.8 form points hold: 1.5 (0x18000) becomes 0x180, or 384. The 16-bit
// result covers -128 up to just below 128 textures.
void set_uv(g3s_point* p, fix u, fix v) {
  p->u = static_cast<int16_t>(u >> 8);
  p->v = static_cast<int16_t>(v >> 8);
}

const uint8_t* do_setuv(const uint8_t* ip) {
  if (g3s_point* p = resbuf[g3_rd16(ip + 2)]) set_uv(p, g3_rdfix(ip + 4), g3_rdfix(ip + 8));
  return ip + 12;
}

const uint8_t* do_uvlist(const uint8_t* ip) {
  const int n = g3_rd16(ip + 2);
  for (int k = 0; k < n; k++) {
    const uint8_t* r = ip + 4 + 10 * k;
    if (g3s_point* p = resbuf[g3_rd16(r)]) set_uv(p, g3_rdfix(r + 2), g3_rdfix(r + 6));
  }
  return ip + 4 + 10 * n;
}

void draw_tmapped(int tex, int n) {
  grs_bitmap* bm = vtext_tab[tex];
  if (!bm) return;
  if (g3_poly_kind != G3_POLY_FLAT)
    g3_lit_tmap_func(n, poly_buf, bm);
  else
    g3_tmap_func(n, poly_buf, bm);
}

const uint8_t* do_tmappoly(const uint8_t* ip) {
  const int n = g3_rd16(ip + 4);
  if (g3_interp_gather(ip + 6, n)) draw_tmapped(g3_rd16(ip + 2), n);
  return ip + 6 + 2 * n;
}

// Opcodes 40 and 41: a sub-object whose body follows; it ends the sequence.
template <bool Slide>
const uint8_t* do_matrix_subobj(const uint8_t* ip) {
  // Here the operand is a word index, hence the factor 4, unlike the byte offsets of the other
  // parameter opcodes.
  const uint32_t word = parm32(4u * g3_rd16(ip + 2));
  const g3s_vector pos = g3_rdvec(ip + 4);
  g3s_matrix m;
  fix* f = &m.m0;
  for (int k = 0; k < 9; k++) f[k] = g3_rdfix(ip + 16 + 4 * k);
  // A start refused by a full instance stack skips the body with its end.
  if (!g3_start_object_matrix(&pos, &m)) return nullptr;
  int second;
  if (Slide) {
    // The slide also takes an instance level of its own, so both forms are undone by the same two
    // g3_end_object calls.
    second = g3_push_instance();
    if (second) {
      fix& x = g3d_view_state.view_position.x;
      // Moving the eye by -word along x is the same as moving the body by +word along its own x
      // axis.
      x = fix_sub_wrap(x, static_cast<fix>(word));
    }
  } else {
    const g3s_vector zero = {0, 0, 0};
    second = g3_start_object_x(&zero, static_cast<fixang>(word & 0xFFFFu));
  }
  if (second) {
    const g3s_vector centre = {0, 0, 0};
    g3_eval_light_obj_cen(&centre);
    g3_interp_run(ip + 52);
    g3_end_object();
  }
  // Undoes the matrix start even when the second start was refused; the body is skipped then, but
  // the instance stack stays balanced.
  g3_end_object();
  return nullptr;
}

const uint8_t* do_vcall(const uint8_t* ip) {
  if (g3_vcall_func f = vcall_tab[g3_rd16(ip + 2)]) f(ip + 4);
  return ip + 16;
}

const uint8_t* do_vhot(const uint8_t* ip) {
  const g3s_vector v = g3_rdvec(ip + 4);
  g3_rotate_vector(&v, &vhot_tab[g3_rd16(ip + 2)]);
  return ip + 16;
}

const uint8_t* do_lightpoint(const uint8_t* ip) {
  const g3s_vector n = g3_rdvec(ip + 4), p = g3_rdvec(ip + 16);
  const uint16_t i = point_light(&n, &p);
  if (g3s_point* q = resbuf[g3_rd16(ip + 2)]) q->i = i;
  return ip + 28;
}

// Being 3 bytes long, this can leave the next instruction at an odd address, so operands must be
// read bytewise through g3_rd16 and its relatives.
const uint8_t* do_lightmode(const uint8_t* ip) {
  set_light_mode(ip[2]);
  return ip + 3;
}

// The length word spans the whole instruction, whose tail differs with the polygon kind, so it
// serves both to skip a face turned away and to step on after drawing. Corner light values must
// have been set by earlier opcodes.
const uint8_t* do_pgon(const uint8_t* ip) {
  const int16_t length = g3_rds16(ip + 2);
  if (!facing(ip + 4, ip + 16)) return ip + length;
  if (light_mode == 1) {
    const g3s_vector n = g3_rdvec(ip + 4), p = g3_rdvec(ip + 16);
    set_face_row(&n, &p);
  }
  pgon_table[g3_rd16(ip + 28)](ip);
  return ip + length;
}

const uint8_t* do_lightlist(const uint8_t* ip) {
  const uint8_t* r = ip + 2;
  for (;; r += 26) {
    const uint16_t k = g3_rd16(r);
    if (k == 0xFFFF) break;
    const g3s_vector n = g3_rdvec(r + 2), p = g3_rdvec(r + 14);
    const uint16_t i = point_light(&n, &p);
    if (g3s_point* q = resbuf[k]) q->i = i;
  }
  // The 0xFFFF terminator fills a whole 26-byte record, so an empty list takes 28 bytes.
  return r + 26;
}

int32_t pgon_color(const uint8_t* ip, int n) {
  const uint16_t c = g3_rd16(ip + 32 + 2 * n);
  // Bit 15 marks a direct colour in the low 12 bits: 0x8025 is colour 0x25, while 3 means
  // vcolor_tab[3].
  return (c & 0x8000) ? (c & 0xFFF) : vcolor_tab[c];
}

void draw_outline(int n) {
  for (int k = 0; k < n; k++) {
    g3s_point* a = poly_buf[k];
    // The last corner joins back to the first: three corners give 0-1, 1-2 and 2-0.
    g3s_point* b = poly_buf[k + 1 < n ? k + 1 : 0];
    g3_draw_line(a, b);
  }
}


void copy_parms(const uint8_t* model, const uint32_t* parameters) {
  parm_ptr = parameters;
  if (!parameters) return;
  int count = g3_rd16(model + G3_MODEL_PARMS_OFFSET);
  if (count > G3_MODEL_MAX_PARMS) count = G3_MODEL_MAX_PARMS;
  for (int k = 0; k < count; k++) {
    const uint32_t w = parameters[k];
    // Written byte by byte so that parm16 finds a word's low half at its first offset on any host.
    uint8_t* d = parm_area + 4 * k;
    d[0] = static_cast<uint8_t>(w);
    d[1] = static_cast<uint8_t>(w >> 8);
    d[2] = static_cast<uint8_t>(w >> 16);
    d[3] = static_cast<uint8_t>(w >> 24);
  }
}

}  // namespace

// The position is the opcode number, so the order is part of the model format. Dispatch reads this
// table for every instruction, so a replaced handler takes effect at once, nested sequences
// included.
g3_op_handler opcode_table[G3_MODEL_OPCODES] = {
    do_end,           do_jnorm,          do_line,          do_defres,        do_polyres,
    do_setcolor,      do_sortnorm,       do_skip2,         do_setshade,      do_skip4,
    do_rel<0>,        do_rel<1>,         do_rel<2>,        do_rel<3>,        do_rel<4>,
    do_rel<5>,        do_subobj_address, do_subobj_address, do_subobj_address, do_bad,
    do_call,          do_defpoint,       do_defpshade,     do_bad,           do_bad,
    do_skip4,         do_skip4,          do_vcolor,        do_vcolor_shade,  do_suvlist,
    do_skip4,         do_parmcolor,      do_parmcolor_shade, do_scaleres,    do_parmpoint,
    do_vpoint,        do_setuv,          do_uvlist,        do_tmappoly,      do_skip8,
    do_matrix_subobj<false>, do_matrix_subobj<true>, do_vcall, do_wire_poly, do_vhot,
    do_lightpoint,    do_skip2,          do_skip2,         do_lightmode,     do_lightmode,
    do_ljnorm,        do_pgon,           do_lightlist,
};
g3_pgon_handler pgon_table[3] = {solid_pgon, wire_pgon, tmap_pgon};

// A visible face continues at ip + 28; otherwise the signed word, counted from the start of this
// instruction, jumps past what belongs to it.
const uint8_t* do_jnorm(const uint8_t* ip) {
  return facing(ip + 4, ip + 16) ? ip + 28 : ip + g3_rds16(ip + 2);
}

const uint8_t* do_ljnorm(const uint8_t* ip) {
  if (!facing(ip + 4, ip + 16)) return ip + g3_rds16(ip + 2);
  const g3s_vector n = g3_rdvec(ip + 4), p = g3_rdvec(ip + 16);
  set_face_row(&n, &p);
  return ip + 28;
}

const uint8_t* do_polyres(const uint8_t* ip) {
  const int n = g3_rd16(ip + 2);
  if (g3_interp_gather(ip + 4, n)) g3_draw_poly_common(color(), n, poly_buf);
  return ip + 4 + 2 * n;
}

const uint8_t* do_wire_poly(const uint8_t* ip) {
  const int n = g3_rd16(ip + 2);
  if (g3_interp_gather(ip + 4, n)) draw_outline(n);
  return ip + 4 + 2 * n;
}

// Draws in the colour the canvas already has; solid_pgon sets the model's colour and then comes
// here.
void solid_pgon_no_col(const uint8_t* ip) {
  const int n = g3_rd16(ip + 30);
  if (g3_interp_gather(ip + 32, n)) g3_draw_poly_common(color(), n, poly_buf);
}

void wire_pgon_no_col(const uint8_t* ip) {
  const int n = g3_rd16(ip + 30);
  if (g3_interp_gather(ip + 32, n)) draw_outline(n);
}

void solid_pgon(const uint8_t* ip) {
  set_color(pgon_color(ip, g3_rd16(ip + 30)));
  solid_pgon_no_col(ip);
}

void wire_pgon(const uint8_t* ip) {
  set_color(pgon_color(ip, g3_rd16(ip + 30)));
  wire_pgon_no_col(ip);
}

void tmap_pgon(const uint8_t* ip) {
  const int n = g3_rd16(ip + 30);
  if (!g3_interp_gather(ip + 32, n)) return;
  const int tex = g3_rd16(ip + 32 + 2 * n);
  // The texture number and the u, v pairs follow the corner list: with 4 corners they start at 40
  // and 42.
  const uint8_t* uv = ip + 34 + 2 * n;
  // The coordinates go into the points themselves, so a point shared by two faces is rewritten
  // just before each is drawn.
  for (int k = 0; k < n; k++) set_uv(poly_buf[k], g3_rdfix(uv + 8 * k), g3_rdfix(uv + 8 * k + 4));
  draw_tmapped(tex, n);
}

bool g3_interp_gather(const uint8_t* ip, int n) {
  for (int k = 0; k < n; k++) {
    g3s_point* p = resbuf[g3_rd16(ip + 2 * k)];
    // poly_buf may be partly overwritten by now, so callers must draw nothing on false.
    if (!p) return false;
    poly_buf[k] = p;
  }
  return true;
}

void g3_interp_set_slot(int k, g3s_point* p) {
  g3s_point* old = resbuf[k];
  if (old && old != p) {
    // The same point may sit in another slot too (opcodes 34, 35).
    bool shared = false;
    const int count = !outside_points ? 0 : modinfo_ptr ? g3_rd16(modinfo_ptr + G3_MODEL_POINTS_OFFSET) : 0;
    for (int j = 0; j < count && !shared; j++) shared = j != k && resbuf[j] == old;
    // A point goes back only when its last slot lets go: if slots 2 and 5 hold the same one,
    // emptying 5 frees nothing and emptying 2 frees it. Without this it would be returned twice.
    // Points from opcodes 34 and 35 are released the same way.
    if (!shared) g3_free_point(old);
  }
  resbuf[k] = p;
}

void g3_interp_run(const uint8_t* ip) {
  while (ip) ip = opcode_table[g3_rd16(ip)](ip);
}

uint32_t g3_point_parm(const g3s_point* p) {
  const g3s_view_state& vs = g3d_view_state;
  // Null or a pointer outside the pool gives all ones, which do_parmpoint's bound test turns into
  // an empty slot.
  if (!p || !vs.pool || p < vs.pool || p >= vs.pool + vs.pool_size) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(p - vs.pool);
}

void g3_interpret_object(const g3s_model& checked, const uint32_t* parameters) {
  const uint8_t* model = checked.bits();
  grs_canvas* c = canvas();
  if (!model || !c) return;
  // The state is global: a callback drawing a model would wreck the run.
  if (running) {
    DbgWarning("g3_interpret_object: entered again from a model callback\n");
    return;
  }
  running = true;
  modinfo_ptr = model;
  const int32_t saved_type = c->gc.fill_type;
  const intptr_t saved_parm = c->gc.fill_parm;

  // What was pushed is remembered, so a callback that changes the
  // lighting state cannot unbalance the fill stack.
  const bool own_lighting = model[G3_MODEL_LIGHTING_OFFSET] == 1;
  int pushed = -1;
  if (g3_lighting_on()) {
    const g3s_vector centre = {0, 0, 0};
    g3_eval_light_obj_cen(&centre);
    // A model with its own lighting draws unchanged while the light is on; one without it gets
    // flat light. With the light off, only a model that has its own lighting needs a mode, to
    // neutralise it.
    if (!own_lighting) pushed = G3_FILL_FLAT_LIGHT;
  } else if (own_lighting) {
    pushed = G3_FILL_LIGHT_OFF;
  }
  if (pushed >= 0) g3_push_fill(pushed);

  const int count = g3_rd16(model + G3_MODEL_POINTS_OFFSET);
  if (count > 0) {
    // Cleared without freeing: the pointers may be left from a hot-spot run whose points have
    // since been taken back.
    for (int k = 0; k < count; k++) resbuf[k] = nullptr;
    copy_parms(model, parameters);
    uint32_t main = g3_rd32(model + G3_MODEL_MAIN_OFFSET);
    // Zero means the code follows the records directly: a = 2 and b = 1 give 94 + 6 * 5 = 124.
    if (main == 0)
      main = G3_MODEL_HEADER_SIZE +
             6u * (2u * model[G3_MODEL_RECORDS_A_OFFSET] + model[G3_MODEL_RECORDS_B_OFFSET]);
    g3_poly_kind = G3_POLY_FLAT;
    light_mode = 0;
    outside_points = false;
    g3_interp_run(model + main);
    // Must come before the slots are emptied, since the records are written from the points they
    // hold.
    if (shad_mode & 1) g3_write_shadow_records(count);
    for (int k = count - 1; k >= 0; k--) g3_interp_set_slot(k, nullptr);
  }

  // The pop can set the fill type itself, so the caller's type and parameter are restored after
  // it.
  if (pushed >= 0) g3_pop_fill();
  gr_set_fill_type(saved_type);
  gr_set_fill_parm(saved_parm);
  modinfo_ptr = nullptr;
  running = false;
}

// Needs no canvas and pushes no fill mode.
void g3_interpret_vhot(const g3s_model& checked, const uint32_t* parameters) {
  const uint8_t* model = checked.bits();
  if (!model) return;
  if (running) {
    DbgWarning("g3_interpret_vhot: entered again from a model callback\n");
    return;
  }
  modinfo_ptr = model;
  // The points a previous hot-spot run left may belong to someone else by
  // now (a frame start takes them all back): forget them, free nothing.
  const int count = g3_rd16(model + G3_MODEL_POINTS_OFFSET);
  for (int k = 0; k < count; k++) resbuf[k] = nullptr;
  outside_points = false;
  copy_parms(model, parameters);
  running = true;
  g3_interp_run(model + g3_rd32(model + G3_MODEL_HOT_OFFSET));
  running = false;
}
