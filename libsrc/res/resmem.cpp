// The resource library's allocator set, the memory cap, the out-of-memory
// handler and the LRU list.
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "dbg.h"
#include "memall.h"
#include "resint.h"

namespace {

size_t resCap = 0;
size_t resInUse = 0;
ResOutOfMemoryHandler resOomHandler = ResFreeLruMemory;

// The heap's own record of a block's size is the one measure available both
// when a block is handed out and when it comes back (blocks carry no header
// of ours, and some were allocated before our set was pushed).
size_t BlockSize(void* p) { return p ? malloc_usable_size(p) : 0; }

void* HeapTry(size_t size) {
  if (resCap && resInUse + size > resCap) return nullptr;
  return malloc(size);
}

// Locked blocks of replaced ids, waiting for their holders' unlocks.
struct Orphan {
  Id id;
  unsigned lock;
  void* ptr;
};
Orphan* orphans = nullptr;
size_t orphanCount = 0, orphanCap = 0;

// Locks held by callers: a made resource's single lock is the library's own.
unsigned HeldLocks(const ResDesc& d) { return d.offset == 1 && d.lock > 0 ? d.lock - 1u : d.lock; }

}  // namespace

void ResMemReset() {
  resCap = 0;
  resInUse = 0;
  resOomHandler = ResFreeLruMemory;
}

void* ResMalloc(size_t size) {
  void* p = nullptr;
  if (!(resCap && resInUse + size > resCap)) p = malloc(size);
  if (!p && size > 0) p = ResRunOutOfMemoryHandler(size);
  resInUse += BlockSize(p);
  return p;
}

void* ResRealloc(void* p, size_t size) {
  if (!p) return ResMalloc(size);
  void* q = ResMalloc(size);
  if (!q && size > 0) {
    q = ResRunOutOfMemoryHandler(size);
    resInUse += BlockSize(q);
  }
  if (!q) return nullptr;  // the old block stays as it was
  size_t old = BlockSize(p);
  memcpy(q, p, old < size ? old : size);
  ResFree(p);
  return q;
}

void ResFree(void* p) {
  if (!p) return;
  size_t n = BlockSize(p);
  resInUse -= n < resInUse ? n : resInUse;
  free(p);
}

size_t ResMemoryInUse() { return resInUse; }

size_t ResSetMemoryCap(size_t bytes) {
  size_t old = resCap;
  resCap = bytes;
  return old;
}

void ResSetOutOfMemoryHandler(ResOutOfMemoryHandler handler) {
  resOomHandler = handler ? handler : ResFreeLruMemory;
}

void* ResRunOutOfMemoryHandler(size_t size) { return size > 0 ? resOomHandler(size) : nullptr; }

void* ResFreeLruMemory(size_t size) {
  if (!gResDesc) return HeapTry(size);
  size_t freed = 0;
  Id id = gResDesc[ID_LRU_END].prev;
  while (id != ID_MRU_END && id != 0) {
    Id before = gResDesc[id].prev;
    freed += gResDesc[id].size;
    ResDropData(id);
    if (freed > size + 10000) {
      if (void* p = HeapTry(size)) return p;
    }
    id = before;
  }
  return HeapTry(size);
}

void ResLruAdd(Id id) {
  ResDesc* d = gResDesc;
  Id n = d[ID_MRU_END].next;
  d[id].prev = ID_MRU_END;
  d[id].next = n;
  d[n].prev = id;
  d[ID_MRU_END].next = id;
}

void ResLruRemove(Id id) {
  ResDesc* d = gResDesc;
  if (d[id].prev == 0 && d[id].next == 0) return;  // not on the list
  d[d[id].prev].next = d[id].next;
  d[d[id].next].prev = d[id].prev;
  d[id].prev = d[id].next = 0;
}

void ResReplaceEntry(Id id) {
  ResDesc& d = gResDesc[id];
  unsigned held = HeldLocks(d);
  if (d.ptr && held > 0) {
    if (orphanCount == orphanCap) {
      size_t cap = orphanCap ? orphanCap * 2 : 16;
      // Straight from the heap: this runs inside the cache's own bookkeeping.
      Orphan* o = static_cast<Orphan*>(realloc(orphans, cap * sizeof(Orphan)));
      if (!o) {
        // Better a lost block than a holder's memory freed under it.
        DbgWarning("ResReplaceEntry: id %d stays allocated\n", int(id));
        memset(&d, 0, sizeof d);
        return;
      }
      orphans = o;
      orphanCap = cap;
    }
    orphans[orphanCount++] = Orphan{id, held, d.ptr};
    d.ptr = nullptr;
  }
  ResDeleteEntry(id);
}

// An unlock names only the id, never the copy: it could be any holder's, of
// the old blocks or of the present descriptor. So every block of the id stays
// until all the id's locks are back, and so does the descriptor's own lock.
// The orphans take the unlocks first, keeping the descriptor off the cache
// list until the last one.
bool ResOrphanUnlock(Id id) {
  size_t first = orphanCount;
  bool charged = false;
  for (size_t k = 0; k < orphanCount; ++k) {
    if (orphans[k].id != id) continue;
    if (first == orphanCount) first = k;
    if (!charged && orphans[k].lock > 0) {
      --orphans[k].lock;
      charged = true;
    }
  }
  if (first == orphanCount) return false;
  ResDesc* d = ResIdValid(id) ? &gResDesc[id] : nullptr;
  auto held = [d] { return d ? HeldLocks(*d) : 0u; };
  bool released = false;
  if (!charged && held() > 0) {
    d->lock = d->lock - 1;
    released = d->lock == 0;
  }
  for (size_t k = first; k < orphanCount; ++k)
    if (orphans[k].id == id && orphans[k].lock > 0) return true;
  if (held() > 0) return true;
  for (size_t k = orphanCount; k-- > first;) {
    if (orphans[k].id != id) continue;
    MemFree(orphans[k].ptr);
    orphans[k] = orphans[--orphanCount];
  }
  if (released && d->ptr) ResLruAdd(id);
  return true;
}

void ResOrphanFreeAll() {
  for (size_t k = 0; k < orphanCount; ++k) MemFree(orphans[k].ptr);
  free(orphans);
  orphans = nullptr;
  orphanCount = orphanCap = 0;
}
