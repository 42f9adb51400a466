/*
 * Dropped slots form a stack threaded through links: array_dropelem pushes a slot and
 * array_newelem pops the latest one, taking a slot past count only when the stack is empty.
 * array_grow runs when count has reached capacity. It moves everything to a new block, so an index
 * stays good but a pointer from array_elem does not.
 */
#include "array.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "errtype.h"
#include "memall.h"

// The links follow the elements in the same block, placed on an int boundary
// whatever the element size.
static size_t links_offset(int elem_size, int capacity) {
  // With a 4-byte int, five elements of 3 bytes end at 15 and the links start at 16.
  size_t e = size_t(elem_size) * size_t(capacity);
  return (e + alignof(int) - 1) / alignof(int) * alignof(int);
}

static bool alloc_block(int elem_size, int capacity, char** elems, int** links) {
  // Dividing keeps the test itself from overflowing; elem_size must be above zero.
  if (capacity < 0 || size_t(capacity) > SIZE_MAX / 2 / sizeof(int) / size_t(elem_size)) return false;
  size_t off = links_offset(elem_size, capacity);
  size_t bytes = off + size_t(capacity) * sizeof(int);
  // Zero capacity still gets one byte, so array_grow has a real block to copy from and free.
  char* b = static_cast<char*>(MemAlloc(bytes ? bytes : 1));
  if (!b) return false;
  *elems = b;
  *links = reinterpret_cast<int*>(b + off);
  return true;
}

int array_init(Array* a, int elem_size, int capacity) {
  a->elem_size = 0;
  a->capacity = 0;
  a->count = 0;
  a->free_head = ARRAY_END;
  a->elems = nullptr;
  a->links = nullptr;
  if (elem_size <= 0 || capacity < 0) return ERR_BADARG;
  if (!alloc_block(elem_size, capacity, &a->elems, &a->links)) return ERR_NOMEM;
  a->elem_size = elem_size;
  a->capacity = capacity;
  return ERR_NONE;
}

int array_grow(Array* a, int capacity) {
  if (a->capacity >= capacity) return ERR_NONE;
  char* elems;
  int* links;
  if (!alloc_block(a->elem_size, capacity, &elems, &links)) return ERR_NOMEM;
  memcpy(elems, a->elems, size_t(a->elem_size) * size_t(a->capacity));
  // The links begin at another offset in the larger block, hence a copy of their own.
  memcpy(links, a->links, sizeof(int) * size_t(a->capacity));
  MemFree(a->elems);
  a->elems = elems;
  a->links = links;
  a->capacity = capacity;
  return ERR_NONE;
}

int array_newelem(Array* a, int* index) {
  int i = a->free_head;
  if (i != ARRAY_END) {
    a->free_head = a->links[i];
  } else {
    if (a->count >= a->capacity) {
      if (a->capacity > INT_MAX / 2) return ERR_NOMEM;
      // A zero capacity would never double.
      int err = array_grow(a, a->capacity > 0 ? a->capacity * 2 : 1);
      if (err) return err;
    }
    i = a->count++;
  }
  a->links[i] = ARRAY_IN_USE;
  *index = i;
  return ERR_NONE;
}

int array_dropelem(Array* a, int index) {
  // A second drop is refused here; it could link the slot to itself.
  if (!array_in_use(a, index)) return ERR_NOTFOUND;
  a->links[index] = a->free_head;
  a->free_head = index;
  return ERR_NONE;
}

int array_destroy(Array* a) {
  MemFree(a->elems);
  a->elems = nullptr;
  a->links = nullptr;
  a->elem_size = 0;
  a->capacity = 0;
  a->count = 0;
  a->free_head = ARRAY_END;
  return ERR_NONE;
}
