// The model interpreter: draws a model stored as byte code.
//
// A model comes from a data file, so it is checked once when it is loaded
// (g3_check_model, or g3_lock_model for a resource item) and the
// interpreter, which takes only the checked handle, then trusts it. Layout of the
// header, little-endian:
//   8   box corner with the largest coordinates (three fix)
//   20  box corner with the smallest coordinates
//   32  box centre (three fix; bytes the drawing code never reads)
//   66  u16 point count        68  u16 parameter count
//   71  u8 record count a      72  u8 lighting flag (1: own lighting)
//   73  u8 record count b      74  u32 offset of the hot-spot sequence
//   78  u32 offset of the main sequence (0: 94 + 6 (2a + b))
//   94  6 (2a + b) bytes of records
#pragma once

#include <cstddef>
#include <cstdint>

#include "3d.h"
#include "qzbytes.h"

struct grs_bitmap;

constexpr int G3_MODEL_HEADER_SIZE = 94;
constexpr int G3_MODEL_MAX_POINTS = 1000;
constexpr int G3_MODEL_MAX_PARMS = 101;
constexpr int G3_MODEL_MAX_CORNERS = 100;
constexpr int G3_MODEL_OPCODES = 53;
constexpr int G3_VCOLORS = 32;
constexpr int G3_VPOINTS = 32;
constexpr int G3_VTEXTURES = 64;
constexpr int G3_VCALLS = 16;
constexpr int G3_VHOTS = 16;
// Sequences started from a sequence (opcodes 6, 20, 40, 41), deepest.
constexpr int G3_MODEL_MAX_NESTING = 32;
// Instructions one draw of a model may execute, at most: sequences that
// start the same sequence twice over could otherwise double their work at
// every level.
constexpr uint64_t G3_MODEL_MAX_WORK = 1000000;
// Rows of the light tables the shaded colours (opcodes 28, 32) read.
constexpr int G3_MODEL_LTAB_ROWS = 128;

// Header offsets.
enum {
  G3_MODEL_POINTS_OFFSET = 66,
  G3_MODEL_PARMS_OFFSET = 68,
  G3_MODEL_RECORDS_A_OFFSET = 71,
  G3_MODEL_LIGHTING_OFFSET = 72,
  G3_MODEL_RECORDS_B_OFFSET = 73,
  G3_MODEL_HOT_OFFSET = 74,
  G3_MODEL_MAIN_OFFSET = 78,
};

typedef void (*g3_vcall_func)(const uint8_t* data);  // the twelve data bytes

extern uint8_t vcolor_tab[G3_VCOLORS];
extern g3s_point* vpoint_tab[G3_VPOINTS];  // addressed by byte offset 0, 4, .. 124
extern grs_bitmap* vtext_tab[G3_VTEXTURES];
extern g3_vcall_func vcall_tab[G3_VCALLS];
extern g3s_vector vhot_tab[G3_VHOTS];

class g3s_model;

// Checks a model block of size bytes: header, offsets, every sequence it
// can run, operands against its counts and the tables. 0 when it may be
// drawn, and *out (when given) the checked model; otherwise a code, *out
// emptied, and *why (when given) a text saying what is wrong. The
// absolute-address sub-objects (opcodes 16-18) are refused.
int g3_check_model(const uint8_t* model, size_t size, g3s_model* out = nullptr,
                   const char** why = nullptr);

// A model block that passed the check: the interpreter trusts every
// operand, so this is the only form in which it takes a model. Only the
// check makes one. It points into the caller's block, which must stay
// (locked) and unchanged while the handle is used.
class g3s_model {
 public:
  g3s_model() = default;
  const uint8_t* bits() const { return bits_; }
  size_t size() const { return size_; }
  explicit operator bool() const { return bits_ != nullptr; }

 private:
  friend int g3_check_model(const uint8_t*, size_t, g3s_model*, const char**);
  const uint8_t* bits_ = nullptr;
  size_t size_ = 0;
};

// Draws a checked model in the current canvas, inside a 3D frame; an
// empty handle draws nothing. parameters: the caller's 32-bit words, or
// null (nothing copied).
void g3_interpret_object(const g3s_model& model, const uint32_t* parameters);
// Runs the hot-spot sequence only (filling vhot_tab); the points it
// defines stay allocated.
void g3_interpret_vhot(const g3s_model& model, const uint32_t* parameters);

// Opcode 34 takes a point from a parameter word: the word holds the
// point's place in the pool, since a pointer does not fit 32 bits.
uint32_t g3_point_parm(const g3s_point* p);

// ------------------------------------------------ for the fill modes

typedef const uint8_t* (*g3_op_handler)(const uint8_t* ip);  // next, or null: end
typedef void (*g3_pgon_handler)(const uint8_t* ip);
extern g3_op_handler opcode_table[G3_MODEL_OPCODES];
extern g3_pgon_handler pgon_table[3];

extern g3s_point* resbuf[G3_MODEL_MAX_POINTS];
extern g3s_point* poly_buf[G3_MODEL_MAX_CORNERS];

void g3_interp_run(const uint8_t* ip);
// Gathers n point numbers at ip into poly_buf; false when a slot is empty.
bool g3_interp_gather(const uint8_t* ip, int n);
// Gives slot k the point p, returning what it held to the pool.
void g3_interp_set_slot(int k, g3s_point* p);

const uint8_t* do_jnorm(const uint8_t* ip);
const uint8_t* do_ljnorm(const uint8_t* ip);
const uint8_t* do_polyres(const uint8_t* ip);
const uint8_t* do_wire_poly(const uint8_t* ip);
void solid_pgon(const uint8_t* ip);
void wire_pgon(const uint8_t* ip);
void tmap_pgon(const uint8_t* ip);
void solid_pgon_no_col(const uint8_t* ip);
void wire_pgon_no_col(const uint8_t* ip);

// Little-endian reads of model bytes.
inline uint16_t g3_rd16(const uint8_t* p) { return GetLE16(p); }
inline int16_t g3_rds16(const uint8_t* p) { return GetLE16s(p); }
inline uint32_t g3_rd32(const uint8_t* p) { return GetLE32(p); }
inline fix g3_rdfix(const uint8_t* p) { return GetLE32s(p); }
inline g3s_vector g3_rdvec(const uint8_t* p) {
  return g3s_vector{g3_rdfix(p), g3_rdfix(p + 4), g3_rdfix(p + 8)};
}
