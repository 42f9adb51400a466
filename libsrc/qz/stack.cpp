#include <cstdint>

#include "memstack.h"

void MemStackInit(MemStack* ms) { ms->top = ms->base; }

// Room is measured as a count, so a huge size cannot wrap a pointer.
// A block starts on an 8-byte boundary when there is room for the padding
// (records placed in temporary memory stay aligned on this machine), else
// right at the top, so the last bytes of the stack can still be had.
void* MemStackAlloc(MemStack* ms, uint32_t size) {
  uint8_t* p = ms->top;
  size_t room = size_t(ms->base + ms->size - p);
  if (size > room) return nullptr;
  size_t pad = (8 - (uintptr_t(p) & 7)) & 7;
  if (pad <= room - size) p += pad;
  ms->top = p + size;
  return p;
}

void* MemStackRealloc(MemStack* ms, void* p, uint32_t size) {
  uint8_t* b = static_cast<uint8_t*>(p);
  if (b < ms->base || b > ms->base + ms->size) return nullptr;
  size_t room = size_t(ms->base + ms->size - b);
  if (size > room) return nullptr;
  ms->top = b + size;
  return p;
}

bool MemStackFree(MemStack* ms, void* p) {
  uint8_t* b = static_cast<uint8_t*>(p);
  if (b > ms->top || b < ms->base) return false;
  ms->top = b;
  return true;
}
