// The engine's scratch block: 384,000 static bytes that off-screen window
// canvases take their pixels from, and that panels and the front end borrow
// whole as scratch (vessa_temp_buf).
#pragma once

#include <cstddef>
#include <cstdint>

#include "grs.h"

constexpr size_t VESSABUF_SIZE = 384000;

// Set to 1 by every canvas allocation; borrowers compare it with the id of
// what they last unpacked into the block before trusting its contents.
extern int32_t vessabuf_signature;

// Off-screen windows copy their pictures to the screen only while this is
// nonzero (the flight loop holds it at 0 for the first frames).
extern uint8_t window_copy_enabled;

// The block's first byte, whatever is allocated in it.
void* vessa_temp_buf();

// From the block when it still holds size bytes (no alignment), else from
// the memory table.
void* alloc_vessa_buf(size_t size);
// A pointer outside the block goes back to the memory table. Inside, the
// block is free again once every allocation taken from it has been freed.
void free_vessa_buf(void* p);
// Allocations taken from the block and not yet freed.
int vessa_buf_live();

// A canvas over w x h pixels from alloc_vessa_buf.
grs_canvas* vessa_alloc_canvas(int bitmap_type, short w, short h);
void vessa_free_canvas(grs_canvas* c);
