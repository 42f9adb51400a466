// Block heap: fixed-size blocks carved from chunks, without a header per
// block. Blocks are aligned like anything the system allocator hands out.
#pragma once
#include <cstddef>
#include <cstdint>

struct HheapChunk;

// A free block starts with these two fields.
struct HheapFreeBlock {
  HheapFreeBlock* next;
  HheapChunk* chunk;
};

struct HheapChunk {
  HheapChunk* next;
  HheapChunk* prev;
  uint16_t in_use;
};

struct Hheap {
  // Chunk list from first to the end node; the first chunk's prev is null and
  // the end node's prev is the last chunk (null when there is none). The end
  // node lives inside the heap, so a heap stays where it was initialised.
  HheapChunk* first;
  HheapChunk end;
  uint32_t block_size;  // at least sizeof(HheapFreeBlock), rounded for alignment
  uint16_t blocks_per_chunk;
  uint8_t free_empty;  // give a chunk back once its last block is freed
  uint32_t chunk_size;
  uint32_t in_use;
  HheapFreeBlock* free_list;
};

void HheapInit(Hheap* h, unsigned block_size, unsigned blocks_per_chunk, bool free_empty);
void* HheapAlloc(Hheap* h);
void* HheapCalloc(Hheap* h);
// A block inside no chunk of this heap is ignored.
void HheapFree(Hheap* h, void* block);
void HheapFreeAll(Hheap* h);
// 0, or 7 when the chunk cannot be had.
int HheapAllocChunk(Hheap* h);
