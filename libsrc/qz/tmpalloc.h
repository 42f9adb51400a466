// The temporary stack: short-lived scratch blocks, strictly LIFO.
#pragma once
#include <cstddef>
#include <cstdint>
#include "memstack.h"

constexpr uint32_t TEMP_STACK_SIZE = 0xC000;  // 48 KB

MemStack* TempMemGetStack();
// Installs ms as the temporary stack; with null allocates an owned 48 KB one
// through the current set. 0, or -1 when that allocation failed.
int TempMemInit(MemStack* ms);
int TempMemShutdown();
// Installs an owned stack on first use.
void* TempMalloc(uint32_t size);
void* TempRealloc(void* p, uint32_t size);
// 0 when released, 1 when p was not on the stack.
int TempFree(void* p);
