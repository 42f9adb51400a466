// Bump allocator over a caller's block: no headers, strictly last in, first out.
#pragma once
#include <cstddef>
#include <cstdint>

struct MemStack {
  uint8_t* base;
  uint32_t size;
  uint8_t* top;  // base <= top <= base + size
};

void MemStackInit(MemStack* ms);
// Null when there is no room; the stack is then unchanged. Blocks start on
// 8-byte boundaries while the room allows it.
void* MemStackAlloc(MemStack* ms, uint32_t size);
// Resizes the most recent block in place: top = p + size. Null when no room.
void* MemStackRealloc(MemStack* ms, void* p, uint32_t size);
// Releases p and everything taken after it. False when p is not on the stack
// (above top or below base).
bool MemStackFree(MemStack* ms, void* p);
