/*
 * Each key walks a sequence of slots fixed by its hash. The table size is an odd prime and the
 * step a power of two, so they share no factor and the walk meets every slot before it repeats.
 * hash_set and hash_insert call grow_if_full before they look for a slot, and that may move the
 * whole table. Element pointers obtained earlier are then stale, and the element passed in must
 * not lie inside the table.
 */
#include "hash.h"

#include <climits>
#include <cstring>

#include "errtype.h"
#include "memall.h"

int hashlog2(int n) {
  int l = 0;
  while (n >= 2) {
    n >>= 1;
    l++;
  }
  return l;
}

// Halves the exponent at each level and squares the result: 3^5 mod 7 takes 3^2 mod 7 = 2, squares
// it to 4, then multiplies by 3 for the odd bit and gets 5. Factors stay below 2^32, so each
// product fits 64 bits.
uint32_t expmod(uint32_t a, uint32_t b, uint32_t c) {
  if (b == 0) return 1 % c;
  uint64_t half = expmod(a, b / 2, c);
  uint64_t r = half * half % c;
  if (b & 1) r = r * (a % c) % c;
  return uint32_t(r);
}

// Bases for the Fermat test; a fixed seed keeps table sizes the same from run
// to run.
static uint32_t fermat_seed = 1;
static uint32_t fermat_rand() {
  fermat_seed = fermat_seed * 1103515245u + 12345u;
  return (fermat_seed >> 16) & 0x7FFF;
}

// A prime n gives a^n = a mod n for every base, so one mismatch proves n composite. Passing is no
// proof: 561 passes with every base.
bool is_fermat_prime(uint32_t n, int rounds) {
  if (n < 3) return false;
  for (int i = 0; i < rounds; i++) {
    uint32_t a = 2 + fermat_rand() % (n - 2);
    if (expmod(a, n, n) != a % n) return false;
  }
  return true;
}

bool hash_is_prime(uint32_t n) {
  // 2 is turned down as well, which keeps each table size odd.
  if (n < 3) return false;
  if (n % 2 == 0) return false;
  for (uint32_t d = 3; uint64_t(d) * d <= n; d += 2)
    if (n % d == 0) return false;
  return true;
}

static int first_size_from(int min_size) {
  uint32_t n = min_size < 0 ? 0 : uint32_t(min_size);
  while (!hash_is_prime(n)) n++;
  return n > uint32_t(INT_MAX) ? -1 : int(n);
}

// The arrays of a table of the given size, or false (nothing allocated).
static bool alloc_arrays(int size, int elem_size, uint8_t** status, uint8_t** elems) {
  size_t bytes = size_t(size) * size_t(elem_size);
  if (size <= 0 || bytes / size_t(elem_size) != size_t(size)) return false;
  *status = static_cast<uint8_t*>(MemAlloc(size_t(size)));
  *elems = static_cast<uint8_t*>(MemAlloc(bytes));
  if (!*status || !*elems) {
    MemFree(*status);
    MemFree(*elems);
    return false;
  }
  memset(*status, HASH_EMPTY, size_t(size));
  return true;
}

int hash_init(Hashtable* t, int elem_size, int min_size, HashFunc hash, HashEqualFunc equal) {
  t->size = 0;
  t->step_bits = 0;
  t->count = 0;
  t->elem_size = elem_size;
  t->hash = hash;
  t->equal = equal;
  t->status = nullptr;
  t->elems = nullptr;
  if (elem_size <= 0 || !hash || !equal) return ERR_BADARG;
  int size = first_size_from(min_size);
  if (!alloc_arrays(size, elem_size, &t->status, &t->elems)) return ERR_NOMEM;
  t->size = size;
  // For 11 slots this is 3, so the possible steps are 1, 2 and 4.
  t->step_bits = 1 + hashlog2(size / 2);
  return ERR_NONE;
}

// Probing is done in unsigned arithmetic: a negative hash still lands inside
// the table, and its step stays a proper power of two.
struct Probe {
  uint32_t slot, step;
};

static Probe probe_start(const Hashtable* t, const void* key) {
  uint32_t h = uint32_t(t->hash(key));
  // In 11 slots a hash of 20 starts at slot 9 with step 1 << 2 = 4, then goes on to 2, 6 and 10.
  return Probe{h % uint32_t(t->size), uint32_t(1) << (h % uint32_t(t->step_bits))};
}

static void probe_next(const Hashtable* t, Probe* p) { p->slot = (p->slot + p->step) % uint32_t(t->size); }

// Slot holding the key, or -1.
static int find_key(const Hashtable* t, const void* key) {
  if (t->size <= 0) return -1;
  Probe p = probe_start(t, key);
  for (int i = 0; i < t->size; i++, probe_next(t, &p)) {
    uint8_t st = t->status[p.slot];
    // Only an empty slot ends the search. A deleted one is passed over, because the key may have
    // been stored beyond it while it was full.
    if (st == HASH_EMPTY) return -1;
    if (st == HASH_FULL && t->equal(key, hash_elem(t, int(p.slot))) == 0) return int(p.slot);
  }
  return -1;
}

// First slot on the key's probe that is empty or deleted, or -1.
static int find_free(const Hashtable* t, const void* key) {
  Probe p = probe_start(t, key);
  for (int i = 0; i < t->size; i++, probe_next(t, &p))
    if (t->status[p.slot] != HASH_FULL) return int(p.slot);
  return -1;
}

static void store(Hashtable* t, int slot, const void* elem) {
  memcpy(hash_elem(t, slot), elem, size_t(t->elem_size));
  t->status[slot] = HASH_FULL;
  t->count++;
}

// Rebuild for at least twice the size once more than 80% of the slots were
// used since the last rebuild. Without memory the old table carries on.
static void grow_if_full(Hashtable* t) {
  // With 11 slots, 8 stores give 72 and 9 give 81, so the call after the ninth store rebuilds with
  // 23 slots.
  if (int64_t(t->count) * 100 / t->size <= 80) return;
  if (t->size > INT_MAX / 2) return;
  Hashtable n = *t;
  n.size = first_size_from(t->size * 2);
  if (!alloc_arrays(n.size, t->elem_size, &n.status, &n.elems)) return;
  n.step_bits = 1 + hashlog2(n.size / 2);
  n.count = 0;
  for (int s = 0; s < t->size; s++) {
    if (t->status[s] != HASH_FULL) continue;
    const void* e = hash_elem(t, s);
    store(&n, find_free(&n, e), e);
  }
  MemFree(t->status);
  MemFree(t->elems);
  *t = n;
}

int hash_set(Hashtable* t, const void* elem) {
  if (t->size <= 0) return ERR_BADARG;
  grow_if_full(t);
  int slot = find_key(t, elem);
  if (slot >= 0) {
    // Same key: replaced where it stands; no slot is used up.
    memcpy(hash_elem(t, slot), elem, size_t(t->elem_size));
    return ERR_NONE;
  }
  // A deleted slot may be reused only now that the whole probe is known to lack the key; otherwise
  // the key could end up stored twice.
  slot = find_free(t, elem);
  if (slot < 0) return ERR_NOMEM;
  store(t, slot, elem);
  return ERR_NONE;
}

int hash_insert(Hashtable* t, const void* elem) {
  if (t->size <= 0) return ERR_BADARG;
  grow_if_full(t);
  int slot = find_free(t, elem);
  // Reached only when the table could not grow and every slot is full.
  if (slot < 0) return ERR_NOMEM;
  store(t, slot, elem);
  return ERR_NONE;
}

int hash_lookup(Hashtable* t, const void* key, void** elem) {
  int slot = find_key(t, key);
  *elem = slot < 0 ? nullptr : hash_elem(t, slot);
  return ERR_NONE;
}

int hash_delete(Hashtable* t, const void* key) {
  int slot = find_key(t, key);
  if (slot < 0) return ERR_NOTFOUND;
  // Marking the slot empty instead would cut off keys whose probe runs through it. The mark lasts
  // until a store reuses the slot or a rebuild drops it.
  t->status[slot] = HASH_DELETED;
  return ERR_NONE;
}

// The callback may delete elements, since that changes only a status byte. A store may rebuild the
// table during the walk, and elements could then be missed or met twice.
int hash_iter(Hashtable* t, HashIterFunc f, void* data) {
  for (int s = 0; s < t->size; s++)
    if (t->status[s] == HASH_FULL && f(hash_elem(t, s), data)) break;
  return ERR_NONE;
}

int hash_step(Hashtable* t, void** elem, int* pos) {
  int s = *pos < 0 ? 0 : *pos;
  while (s < t->size && t->status[s] != HASH_FULL) s++;
  if (s >= t->size) {
    *elem = nullptr;
    *pos = t->size;
  } else {
    *elem = hash_elem(t, s);
    *pos = s + 1;
  }
  return ERR_NONE;
}

int hash_copy(Hashtable* out, const Hashtable* t) {
  // Slots keep their positions, so no rehash is needed. Arrays that out already held are not
  // freed.
  Hashtable n = *t;
  if (t->size > 0) {
    if (!alloc_arrays(t->size, t->elem_size, &n.status, &n.elems)) return ERR_NOMEM;
    memcpy(n.status, t->status, size_t(t->size));
    memcpy(n.elems, t->elems, size_t(t->size) * size_t(t->elem_size));
  } else {
    n.status = nullptr;
    n.elems = nullptr;
  }
  *out = n;
  return ERR_NONE;
}

int hash_destroy(Hashtable* t) {
  MemFree(t->status);
  MemFree(t->elems);
  t->status = nullptr;
  t->elems = nullptr;
  t->size = 0;
  t->count = 0;
  return ERR_NONE;
}
