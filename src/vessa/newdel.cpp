// The game program's global operator new and delete: every block comes from
// the current allocator set and is counted in the live bytes.
//
// Each block carries a 16-byte header in front holding the size it was
// counted with, so the count stays balanced whatever set is current when the
// block is freed. Under the base set that size is what the heap records for
// the block (malloc_usable_size, less the header); under any other set,
// whose blocks the heap may know nothing about, it is the size asked for.
#include <malloc.h>

#include <cstdint>
#include <new>

#include "args.h"
#include "memall.h"
#include "useful.h"

namespace {
constexpr size_t kHead = 16;

void* counted_new(size_t size) {
  void* raw = size <= SIZE_MAX - kHead ? MemAlloc(size + kHead) : nullptr;
  if (!raw) {
    Args::error("Out of memory, amazingly enough!\n");
    throw std::bad_alloc();  // only while the program is already ending
  }
  size_t counted = size;
  if (mem_current.alloc == MemBaseAllocator().alloc) counted = malloc_usable_size(raw) - kHead;
  *static_cast<size_t*>(raw) = counted;
  useful_count(int32_t(uint32_t(counted)));
  return static_cast<uint8_t*>(raw) + kHead;
}

void counted_delete(void* p) noexcept {
  if (!p) return;
  void* raw = static_cast<uint8_t*>(p) - kHead;
  useful_count(-int32_t(uint32_t(*static_cast<size_t*>(raw))));
  MemFree(raw);
}
}  // namespace

void* operator new(size_t size) { return counted_new(size); }
void* operator new[](size_t size) { return counted_new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_new(size);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, size_t) noexcept { counted_delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_delete(p); }
