// Fill modes: while pushed, a mode replaces some of the interpreter's
// handlers (and for some the canvas fill type); a pop restores what its
// push replaced. Modes 3 and 4 draw and receive self-shadows.
#pragma once

#include <cstdint>

enum {
  G3_FILL_FLAT_LIGHT = 0,   // faces through the light table
  G3_FILL_FLAT_OVER = 1,    // the same over the model's own lighting
  G3_FILL_LIGHT_OFF = 2,    // the model's lighting neutralised
  G3_FILL_SHADOW_CAST = 3,  // depths into a depth map, seen from the light
  G3_FILL_SHADOW_TAKE = 4,  // per-corner shadow tests against it
  G3_FILL_WIRE = 5,
  G3_FILL_SILHOUETTE = 6,
  G3_FILL_MODES = 7,
};

// Records the stack can hold; a push beyond it (or of a mode above 6)
// changes nothing and its pop is absorbed, so pushes and pops stay paired.
constexpr int G3_FILL_STACK_RECORDS = 16;
// Corners whose intensities the shadow-receiving mode saves (every
// polygon the interpreter can draw).
constexpr int G3_FILL_SAVED_CORNERS = 100;

extern int32_t g3d_fill_depth;

void g3_push_fill(int mode);
void g3_pop_fill();

// Shadow state set by the caller: three bytes per model point slot
// (u16 depth-map offset, u8 depth), the depth map's bits, its size in bytes
// and the log2 of its row length, shad_mode bit 0 (write the records after
// each model), and the polygon kind of the depth polygons. A record's
// offset is any 16-bit value, so the size bounds the reads: past the map's
// end there is no depth, and the point is lit.
extern uint8_t* shad_data_ptr;
extern uint8_t* shad_bits;
extern uint32_t shad_size;
extern uint8_t shad_wlog;
extern uint8_t shad_mode;
extern uint8_t shad_gour;

// Writes the shadow records of slots 0 .. count - 1 that hold a point.
void g3_write_shadow_records(int count);
// Whether a point with this record is lit (record depth + 4 above the map).
bool g3_shadow_lit(const uint8_t* record);
