/*
 * Forwards the file-and-line allocation forms to the global operators and keeps the diagnostics: a
 * tag, a byte count and the place of an array allocation.
 */
#include "useful.h"

#include <new>

namespace {
const char* const kNoFile = "????????.???";
const char* source_file = kNoFile;
int32_t source_line = 0;
void* alloc_tag = nullptr;
uint32_t live_bytes = 0;  // kept unsigned so the sums wrap as 32-bit
}  // namespace

void* operator new(size_t size, const char*, int) { return ::operator new(size); }

// The place is set only while the global operator runs, so both exits, return and throw, put the
// defaults back.
void* operator new[](size_t size, const char* file, int line) {
  source_file = file;
  source_line = line;
  void* p;
  try {
    p = ::operator new[](size);
  } catch (...) {
    source_file = kNoFile;
    source_line = 0;
    throw;
  }
  source_file = kNoFile;
  source_line = 0;
  return p;
}

void operator delete(void* p, const char*, int) noexcept { ::operator delete(p); }
void operator delete[](void* p, const char*, int) noexcept { ::operator delete[](p); }

void set_alloc_tag(void* tag) { alloc_tag = tag; }
void* get_alloc_tag() { return alloc_tag; }

int32_t useful_live_bytes() { return int32_t(live_bytes); }
const char* useful_source_file() { return source_file; }
int32_t useful_source_line() { return source_line; }
// A negative delta wraps and so subtracts: 100 + uint32_t(-40) gives 60.
void useful_count(int32_t delta) { live_bytes += uint32_t(delta); }
