/*
 * Holds one process-wide temporary stack and passes allocation, resizing and release to the
 * MemStack routines. The first TempMalloc creates the stack if TempMemInit has not set one;
 * TempRealloc and TempFree create nothing and report failure without it.
 */
#include "tmpalloc.h"

#include "memall.h"

namespace {
MemStack* temp_stack = nullptr;
bool owned = false;
}  // namespace

MemStack* TempMemGetStack() { return temp_stack; }

int TempMemInit(MemStack* ms) {
  if (ms) {
    // The caller must already have run MemStackInit on ms; it is not done here.
    temp_stack = ms;
    return 0;
  }
  // The record sits in front of the 48 KB it describes.
  void* block = MemAlloc(sizeof(MemStack) + TEMP_STACK_SIZE);
  if (!block) return -1;
  MemStack* s = static_cast<MemStack*>(block);
  // One allocation holds record and bytes, so one MemFree releases both.
  s->base = static_cast<uint8_t*>(block) + sizeof(MemStack);
  s->size = TEMP_STACK_SIZE;
  MemStackInit(s);
  owned = true;
  temp_stack = s;
  return 0;
}

int TempMemShutdown() {
  if (owned && temp_stack) MemFree(temp_stack);
  owned = false;
  temp_stack = nullptr;
  return 0;
}

void* TempMalloc(uint32_t size) {
  if (!temp_stack && TempMemInit(nullptr) != 0) return nullptr;
  return MemStackAlloc(temp_stack, size);
}

void* TempRealloc(void* p, uint32_t size) {
  if (!temp_stack) return nullptr;
  return MemStackRealloc(temp_stack, p, size);
}

int TempFree(void* p) {
  if (!temp_stack) return 1;
  return MemStackFree(temp_stack, p) ? 0 : 1;
}
