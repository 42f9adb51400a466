// Open-addressing hash table of fixed-size elements kept inline.
//
// The key lies at the start of each element: the hash and equality routines
// receive a key pointer, and an element pointer serves as its own key (the
// table rehashes elements that way when it grows).
#pragma once
#include <cstddef>
#include <cstdint>

typedef int (*HashFunc)(const void* key);
// 0 when the element has the key.
typedef int (*HashEqualFunc)(const void* key, const void* elem);
// True stops the walk.
typedef bool (*HashIterFunc)(void* elem, void* data);

enum { HASH_EMPTY = 0, HASH_DELETED = 1, HASH_FULL = 2 };

struct Hashtable {
  int size;       // slots, a prime
  int step_bits;  // 1 + floor(log2(size / 2))
  int elem_size;
  int count;      // stores since the last rebuild; deletions do not lower it
  HashEqualFunc equal;
  HashFunc hash;
  uint8_t* status;  // one per slot
  uint8_t* elems;   // size * elem_size bytes
};

int hash_init(Hashtable* t, int elem_size, int min_size, HashFunc hash, HashEqualFunc equal);
// Replaces the element with the same key, or stores a new one.
int hash_set(Hashtable* t, const void* elem);
// Stores the element without looking for its key (duplicates are possible).
int hash_insert(Hashtable* t, const void* elem);
// 0; *elem is the element with the key, or null.
int hash_lookup(Hashtable* t, const void* key, void** elem);
// 0, or 6 when absent.
int hash_delete(Hashtable* t, const void* key);
int hash_iter(Hashtable* t, HashIterFunc f, void* data);
// From *pos on, the next full slot: *elem (null at the end), *pos one past it.
int hash_step(Hashtable* t, void** elem, int* pos);
int hash_copy(Hashtable* out, const Hashtable* t);
int hash_destroy(Hashtable* t);

inline void* hash_elem(const Hashtable* t, int slot) { return t->elems + size_t(slot) * size_t(t->elem_size); }

int hashlog2(int n);
// a^b mod c; c of 1 or more.
uint32_t expmod(uint32_t a, uint32_t b, uint32_t c);
// Fermat test with rounds random bases; false below 3.
bool is_fermat_prime(uint32_t n, int rounds);
// Exact: true for the primes.
bool hash_is_prime(uint32_t n);
