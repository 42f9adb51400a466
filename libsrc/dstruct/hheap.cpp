#include "hheap.h"

#include <cstring>

#include "errtype.h"
#include "memall.h"

// The blocks start after the chunk header, on the boundary the allocator
// promises, and each block size is a multiple of it.
static constexpr size_t ALIGN = alignof(std::max_align_t);
static constexpr size_t HEADER = (sizeof(HheapChunk) + ALIGN - 1) / ALIGN * ALIGN;

static uint8_t* first_block(HheapChunk* c) { return reinterpret_cast<uint8_t*>(c) + HEADER; }

static void link_first(Hheap* h, HheapChunk* c) {
  c->next = h->first;
  c->prev = nullptr;
  if (h->first != &h->end)
    h->first->prev = c;
  else
    h->end.prev = c;
  h->first = c;
}

static void unlink(Hheap* h, HheapChunk* c) {
  HheapChunk* next = c->next;
  if (c->prev)
    c->prev->next = next;
  else
    h->first = next;
  if (next == &h->end)
    h->end.prev = c->prev;
  else
    next->prev = c->prev;
}

static void make_empty(Hheap* h) {
  h->first = &h->end;
  h->end.next = nullptr;
  h->end.prev = nullptr;
  h->end.in_use = 0;
  h->in_use = 0;
  h->free_list = nullptr;
}

void HheapInit(Hheap* h, unsigned block_size, unsigned blocks_per_chunk, bool free_empty) {
  size_t bs = block_size < sizeof(HheapFreeBlock) ? sizeof(HheapFreeBlock) : block_size;
  bs = (bs + ALIGN - 1) / ALIGN * ALIGN;
  size_t n = blocks_per_chunk > 0xFFFF ? 0xFFFF : blocks_per_chunk;
  // A chunk's size is 32-bit: take no more blocks than fit (none when not
  // even one does, and the heap then hands out nothing).
  if (bs > UINT32_MAX - HEADER) bs = n = 0;
  if (bs && n > (UINT32_MAX - HEADER) / bs) n = (UINT32_MAX - HEADER) / bs;
  h->block_size = uint32_t(bs);
  h->blocks_per_chunk = uint16_t(n);
  h->free_empty = free_empty ? 1 : 0;
  h->chunk_size = uint32_t(HEADER + bs * n);
  make_empty(h);
}

int HheapAllocChunk(Hheap* h) {
  HheapChunk* c = static_cast<HheapChunk*>(MemAlloc(h->chunk_size));
  if (!c) return ERR_NOMEM;
  c->in_use = 0;
  link_first(h, c);
  // First block first; the last one points at the former free list.
  HheapFreeBlock* next = h->free_list;
  for (int i = int(h->blocks_per_chunk) - 1; i >= 0; i--) {
    HheapFreeBlock* b = reinterpret_cast<HheapFreeBlock*>(first_block(c) + size_t(i) * h->block_size);
    b->next = next;
    b->chunk = c;
    next = b;
  }
  h->free_list = next;
  return ERR_NONE;
}

void* HheapAlloc(Hheap* h) {
  if (!h->free_list && (h->blocks_per_chunk == 0 || HheapAllocChunk(h) != ERR_NONE)) return nullptr;
  HheapFreeBlock* b = h->free_list;
  h->free_list = b->next;
  b->chunk->in_use++;
  h->in_use++;
  return b;
}

void* HheapCalloc(Hheap* h) {
  void* b = HheapAlloc(h);
  if (b) memset(b, 0, h->block_size);
  return b;
}

void HheapFree(Hheap* h, void* block) {
  uint8_t* p = static_cast<uint8_t*>(block);
  HheapChunk* c = h->first;
  for (; c != &h->end; c = c->next) {
    uint8_t* start = reinterpret_cast<uint8_t*>(c);
    if (p >= start && p < start + h->chunk_size) break;
  }
  if (c == &h->end) return;
  // Only the start of a block is a block: the header or the middle of one is
  // not ours to take.
  if (p < first_block(c) || size_t(p - first_block(c)) % h->block_size != 0) return;

  HheapFreeBlock* b = static_cast<HheapFreeBlock*>(block);
  b->next = h->free_list;
  b->chunk = c;
  h->free_list = b;
  c->in_use--;
  if (c->in_use == 0 && h->free_empty) {
    unlink(h, c);
    HheapFreeBlock** link = &h->free_list;
    while (*link) {
      if ((*link)->chunk == c)
        *link = (*link)->next;
      else
        link = &(*link)->next;
    }
    MemFree(c);
  }
  h->in_use--;
}

void HheapFreeAll(Hheap* h) {
  HheapChunk* c = h->first;
  while (c != &h->end) {
    HheapChunk* next = c->next;
    MemFree(c);
    c = next;
  }
  make_empty(h);
}
