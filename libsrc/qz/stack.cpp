#include <cstdint>

#include "memstack.h"

void MemStackInit(MemStack* ms) { ms->top = ms->base; }

// Room is measured as a count, so a huge size cannot wrap a pointer.
void* MemStackAlloc(MemStack* ms, uint32_t size) {
  size_t room = size_t(ms->base + ms->size - ms->top);
  if (size > room) return nullptr;
  uint8_t* p = ms->top;
  ms->top += size;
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
