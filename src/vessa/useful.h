// The program's allocation operators. The game program links the counting
// replacement of the global operator new/delete (target vessa_new); the forms
// below, with the caller's source file and line, call the global ones.
#pragma once
#include <cstddef>
#include <cstdint>

void* operator new(size_t size, const char* file, int line);
void* operator new[](size_t size, const char* file, int line);
// Matching forms, used only when a constructor throws.
void operator delete(void* p, const char* file, int line) noexcept;
void operator delete[](void* p, const char* file, int line) noexcept;

// Stores the allocation tag; nothing reads it.
void set_alloc_tag(void* tag);
void* get_alloc_tag();

// Diagnostics: bytes held by blocks of the counting operator new (0 without
// it), and the source file and line of the array allocation under way.
int32_t useful_live_bytes();
const char* useful_source_file();
int32_t useful_source_line();
// Used by the counting operators.
void useful_count(int32_t delta);
