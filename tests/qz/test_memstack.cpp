/*
 * Checks a stack allocator that hands out memory by moving a top pointer, first directly and then
 * through the temporary memory calls, which share one installed stack. Freeing or resizing a block
 * sets the top by that block, which releases everything above it. TempTest shuts the shared stack
 * down before and after a test, so no test inherits another's.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "memall.h"
#include "memstack.h"
#include "tmpalloc.h"

namespace {
struct StackTest : ::testing::Test {
  // The expected offsets need a base on a multiple of 8; the size of 100 is not one, so padding
  // can fail near the end.
  alignas(8) uint8_t block[100];
  MemStack ms{block, sizeof block, nullptr};
  void SetUp() override { MemStackInit(&ms); }
};
}  // namespace

TEST_F(StackTest, AllocToTheEdge) {
  EXPECT_EQ(ms.top, block);
  EXPECT_EQ(MemStackAlloc(&ms, 60), block);
  EXPECT_EQ(MemStackAlloc(&ms, 41), nullptr);
  EXPECT_EQ(ms.top, block + 60);
  // 60 would round up to 64, and 64 + 40 passes 100, so the block starts unpadded.
  EXPECT_EQ(MemStackAlloc(&ms, 40), block + 60);
  EXPECT_EQ(ms.top, block + 100);
  EXPECT_EQ(MemStackAlloc(&ms, 1), nullptr);
  // A size of 0 succeeds even on a full stack and gives the top.
  EXPECT_EQ(MemStackAlloc(&ms, 0), block + 100);
}

TEST_F(StackTest, BlocksAlignWhileRoomAllows) {
  EXPECT_EQ(MemStackAlloc(&ms, 3), block);
  EXPECT_EQ(MemStackAlloc(&ms, 4), block + 8);
  EXPECT_EQ(ms.top, block + 12);
  // Rounding 12 up to 16 would end at 101; unpadded it ends at 97.
  EXPECT_EQ(MemStackAlloc(&ms, 85), block + 12);  // no room for padding
  EXPECT_EQ(ms.top, block + 97);
  EXPECT_EQ(MemStackAlloc(&ms, 4), nullptr);
  EXPECT_EQ(MemStackAlloc(&ms, 3), block + 97);
}

TEST_F(StackTest, HugeSizesDoNotWrap) {
  MemStackAlloc(&ms, 10);
  // Added in 32 bits, 10 + 0xFFFFFFFF would come to 9 and seem to fit.
  EXPECT_EQ(MemStackAlloc(&ms, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(MemStackRealloc(&ms, block, 0xFFFFFFF0u), nullptr);
  EXPECT_EQ(ms.top, block + 10);
}

TEST_F(StackTest, ReallocMovesTop) {
  void* a = MemStackAlloc(&ms, 10);
  void* b = MemStackAlloc(&ms, 10);
  EXPECT_EQ(b, block + 16);
  // 16 + 84 is exactly 100; one byte more is refused and leaves the top alone.
  EXPECT_EQ(MemStackRealloc(&ms, b, 84), b);
  EXPECT_EQ(ms.top, block + 100);
  EXPECT_EQ(MemStackRealloc(&ms, b, 85), nullptr);
  EXPECT_EQ(ms.top, block + 100);
  EXPECT_EQ(MemStackRealloc(&ms, a, 5), a);  // releases b as well
  EXPECT_EQ(ms.top, block + 5);
  EXPECT_EQ(MemStackRealloc(&ms, block - 1, 1), nullptr);
}

TEST_F(StackTest, FreeSense) {
  MemStackAlloc(&ms, 16);
  void* b = MemStackAlloc(&ms, 16);
  EXPECT_TRUE(MemStackFree(&ms, ms.top));  // the top itself: nothing changes
  EXPECT_EQ(ms.top, block + 32);
  // Only addresses from the base up to the top are accepted; 33 lies above the top at 32.
  EXPECT_FALSE(MemStackFree(&ms, block + 33));
  EXPECT_FALSE(MemStackFree(&ms, block - 1));
  EXPECT_EQ(ms.top, block + 32);
  EXPECT_TRUE(MemStackFree(&ms, b));
  EXPECT_EQ(ms.top, block + 16);
}

namespace {
struct TempTest : ::testing::Test {
  void SetUp() override { TempMemShutdown(); }
  void TearDown() override { TempMemShutdown(); }
};
void* alloc_fail(size_t) { return nullptr; }
void* re_fail(void*, size_t) { return nullptr; }
void free_none(void*) {}
}  // namespace

TEST_F(TempTest, FirstMallocInstallsOwned48K) {
  EXPECT_EQ(TempMemGetStack(), nullptr);
  void* p = TempMalloc(16);
  MemStack* s = TempMemGetStack();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(p, s->base);
  EXPECT_EQ(s->size, 49152u);
  // 16 + 49136 fills the 49152 bytes (48 * 1024), so even one more byte fails.
  EXPECT_EQ(TempMalloc(49152 - 16), s->base + 16);
  EXPECT_EQ(TempMalloc(1), nullptr);
  TempMemShutdown();
  EXPECT_EQ(TempMemGetStack(), nullptr);
}

TEST_F(TempTest, OwnedStackNeedsMemory) {
  // The stack's own memory comes from the current allocator set, so a failing set leaves no stack
  // installed.
  MemPushAllocator(alloc_fail, re_fail, free_none);
  EXPECT_EQ(TempMemInit(nullptr), -1);
  EXPECT_EQ(TempMalloc(16), nullptr);
  EXPECT_EQ(TempMemGetStack(), nullptr);
  MemPopAllocator();
}

TEST_F(TempTest, GivenStackAndFreeSense) {
  alignas(8) static uint8_t buf[64];
  MemStack ms{buf, sizeof buf, nullptr};
  MemStackInit(&ms);
  EXPECT_EQ(TempMemInit(&ms), 0);
  EXPECT_EQ(TempMemGetStack(), &ms);
  void* a = TempMalloc(8);
  void* b = TempMalloc(8);
  // b starts at 8, so 56 bytes reach the end at 64 and 57 do not fit.
  EXPECT_EQ(TempRealloc(b, 56), b);
  EXPECT_EQ(TempRealloc(b, 57), nullptr);
  EXPECT_EQ(TempFree(buf + 64), 0);  // the top: released, nothing changes
  // Here 0 means released and 1 refused, the reverse of MemStackFree. Freeing a releases b too.
  EXPECT_EQ(TempFree(a), 0);
  EXPECT_EQ(ms.top, buf);
  EXPECT_EQ(TempFree(b), 1);  // above the top now
  TempMemShutdown();            // not owned: nothing freed
  EXPECT_EQ(TempMemGetStack(), nullptr);
  EXPECT_EQ(TempFree(buf), 1);
}
