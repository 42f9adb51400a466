/*
 * Checks a heap that cuts fixed-size blocks out of larger chunks and keeps the free ones on a
 * single list across chunks. The tests allocate and free in a known order, then walk the chunk
 * list and the free list to compare their lengths with the blocks in use. The last argument of
 * HheapInit decides whether a chunk goes back to the allocator once all its blocks are free.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>

#include "errtype.h"
#include "hheap.h"
#include "memall.h"

namespace {

int free_count(const Hheap& h) {
  int n = 0;
  for (HheapFreeBlock* b = h.free_list; b; b = b->next) n++;
  return n;
}
int chunk_count(Hheap& h) {
  int n = 0;
  // The chunk list ends at the end node inside the heap itself, not at null.
  for (HheapChunk* c = h.first; c != &h.end; c = c->next) n++;
  return n;
}

TEST(Hheap, BlocksAreAlignedAndDistinct) {
  const unsigned sizes[] = {1, 8, 12, 17, 40};
  for (unsigned size : sizes) {
    Hheap h;
    HheapInit(&h, size, 5, false);
    EXPECT_GE(h.block_size, size);
    // A free block carries its list links in its own memory, so even a request for 1 byte must
    // leave room for them.
    EXPECT_GE(h.block_size, sizeof(HheapFreeBlock));
    std::set<uintptr_t> seen;
    for (int i = 0; i < 12; i++) {
      void* b = HheapCalloc(&h);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t), 0u);
      for (unsigned k = 0; k < size; k++) ASSERT_EQ(static_cast<uint8_t*>(b)[k], 0);
      seen.insert(reinterpret_cast<uintptr_t>(b));
    }
    EXPECT_EQ(seen.size(), 12u);
    // With five blocks to a chunk, 12 blocks take 5 + 5 + 2, hence three chunks.
    EXPECT_EQ(chunk_count(h), 3);
    EXPECT_EQ(h.in_use, 12u);
    HheapFreeAll(&h);
    EXPECT_EQ(chunk_count(h), 0);
    EXPECT_EQ(h.free_list, nullptr);
    EXPECT_EQ(h.in_use, 0u);
  }
}

TEST(Hheap, EmptyChunkIsGivenBackAndItsBlocksLeaveTheFreeList) {
  Hheap h;
  HheapInit(&h, 16, 3, true);
  void* a[3];
  for (void*& b : a) b = HheapAlloc(&h);  // chunk 1, full
  void* d = HheapAlloc(&h);                // chunk 2, two blocks free
  EXPECT_EQ(chunk_count(h), 2);
  EXPECT_EQ(free_count(h), 2);
  HheapFree(&h, a[0]);
  HheapFree(&h, a[1]);
  // Two blocks were free in chunk 2, and the two just freed join them.
  EXPECT_EQ(free_count(h), 4);
  EXPECT_EQ(chunk_count(h), 2);
  HheapFree(&h, a[2]);  // chunk 1 empty: gone, with its blocks
  EXPECT_EQ(chunk_count(h), 1);
  EXPECT_EQ(free_count(h), 2);
  // A block of the released chunk left on this list would later be handed out from memory the heap
  // no longer owns.
  for (HheapFreeBlock* b = h.free_list; b; b = b->next) EXPECT_EQ(b->chunk, h.first);
  EXPECT_EQ(h.in_use, 1u);
  HheapFree(&h, d);
  EXPECT_EQ(chunk_count(h), 0);
  EXPECT_EQ(h.free_list, nullptr);
  EXPECT_EQ(h.end.prev, nullptr);
  // And it starts over cleanly.
  EXPECT_NE(HheapAlloc(&h), nullptr);
  HheapFreeAll(&h);
}

TEST(Hheap, KeepsEmptyChunksWhenAskedAndIgnoresStrangers) {
  Hheap h;
  HheapInit(&h, 8, 2, false);
  void* a = HheapAlloc(&h);
  void* b = HheapAlloc(&h);
  int outside = 0;
  HheapFree(&h, &outside);
  HheapFree(&h, static_cast<uint8_t*>(a) + 1);  // not the start of a block
  // Neither pointer above is the start of a block, so both frees change nothing.
  EXPECT_EQ(h.in_use, 2u);
  HheapFree(&h, a);
  HheapFree(&h, b);
  EXPECT_EQ(chunk_count(h), 1);
  EXPECT_EQ(free_count(h), 2);
  EXPECT_EQ(HheapAlloc(&h), b);  // last freed, first out
  HheapFreeAll(&h);
}

TEST(Hheap, NoChunkNoBlock) {
  Hheap h;
  HheapInit(&h, 8, 4, true);
  ASSERT_EQ(MemPushAllocator([](size_t) -> void* { return nullptr; }, [](void*, size_t) -> void* { return nullptr; },
                             free),
            0);
  EXPECT_EQ(HheapAlloc(&h), nullptr);
  EXPECT_EQ(HheapAllocChunk(&h), ERR_NOMEM);
  MemPopAllocator();
  // Heaps that can hold no block: none per chunk, or a block too big for a
  // 32-bit chunk size.
  HheapInit(&h, 8, 0, true);
  EXPECT_EQ(HheapAlloc(&h), nullptr);
  HheapInit(&h, 0xFFFFFFF0u, 4, true);
  EXPECT_EQ(HheapAlloc(&h), nullptr);
  // 0x20000 * 0xFFFF is 0x1FFFE0000, too much for 32 bits, so the heap has to settle for fewer
  // blocks per chunk.
  HheapInit(&h, 0x20000, 0xFFFF, true);
  // Multiplied in 64 bits, since a wrapped 32-bit product could pass by accident.
  EXPECT_LE(uint64_t(h.block_size) * h.blocks_per_chunk, uint64_t(h.chunk_size));
  EXPECT_LT(h.blocks_per_chunk, 0xFFFF);
  HheapFreeAll(&h);
}

}  // namespace
