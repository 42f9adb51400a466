// Growable array that hands freed slots out again, so an element keeps its
// index for as long as it lives.
#pragma once
#include <cstddef>

enum { ARRAY_IN_USE = -2, ARRAY_END = -1 };

struct Array {
  int elem_size;
  int capacity;
  int count;      // slots ever handed out
  int free_head;  // -1 when none
  int* links;     // per slot: -2 in use, else the next free slot (-1 ends)
  char* elems;    // one block: the elements, then the links
};

int array_init(Array* a, int elem_size, int capacity);
int array_grow(Array* a, int capacity);
int array_newelem(Array* a, int* index);
int array_dropelem(Array* a, int index);
int array_destroy(Array* a);

inline void* array_elem(const Array* a, int i) { return a->elems + size_t(i) * size_t(a->elem_size); }
inline bool array_in_use(const Array* a, int i) { return i >= 0 && i < a->count && a->links[i] == ARRAY_IN_USE; }
