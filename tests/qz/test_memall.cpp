/*
 * Checks the stack of allocator sets, the checking wrappers laid over it, zeroed allocation and
 * the heap figures. Calls go through mem_current, and the counting allocators show which set was
 * reached. MemAllTest pops every set after a test, because the stack is shared by the whole
 * process. The heap survey is fed by made-up walkers, so its sums are known beforehand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "memall.h"

namespace {
int calls_a = 0, calls_b = 0;
// Counts and then uses malloc, so the tests may release the result with plain free whatever set is
// current.
void* alloc_a(size_t n) { ++calls_a; return malloc(n); }
void* alloc_b(size_t n) { ++calls_b; return malloc(n); }
void* re_a(void* p, size_t n) { return realloc(p, n); }
void free_a(void* p) { free(p); }
void* alloc_fail(size_t) { return nullptr; }
void* re_fail(void*, size_t) { return nullptr; }

struct MemAllTest : ::testing::Test {
  void TearDown() override {
    // MemPopAllocator answers -1 at depth 0, which ends the loop however many sets a test left
    // behind.
    while (MemPopAllocator() == 0) {
    }
    calls_a = calls_b = 0;
  }
};

bool same(const MemAllocatorSet& x, const MemAllocatorSet& y) {
  return x.alloc == y.alloc && x.realloc == y.realloc && x.free == y.free;
}
}  // namespace

TEST_F(MemAllTest, PushPopLimits) {
  EXPECT_EQ(MemPopAllocator(), -1);  // depth 0
  EXPECT_TRUE(same(mem_current, MemBaseAllocator()));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(MemPushAllocator(alloc_a, re_a, free_a), 0);
    EXPECT_EQ(MemAllocatorDepth(), i);
  }
  // Three sets are the limit. The refused fourth must leave alloc_a current, which the call counts
  // below confirm.
  EXPECT_EQ(MemPushAllocator(alloc_b, re_a, free_a), -1);
  EXPECT_EQ(MemAllocatorDepth(), 3);
  free(MemAlloc(8));
  EXPECT_EQ(calls_a, 1);
  EXPECT_EQ(calls_b, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MemPopAllocator(), 0);
  EXPECT_EQ(MemPopAllocator(), -1);
  EXPECT_TRUE(same(mem_current, MemBaseAllocator()));
}

TEST_F(MemAllTest, SetReplacesTopWithoutPush) {
  MemPushAllocator(alloc_a, re_a, free_a);
  // Replaces the top set at the same depth, so a single pop leads back to the base set.
  MemSetAllocator(alloc_b, re_a, free_a);
  EXPECT_EQ(MemAllocatorDepth(), 1);
  free(MemAlloc(8));
  EXPECT_EQ(calls_b, 1);
  MemPopAllocator();
  EXPECT_TRUE(same(mem_current, MemBaseAllocator()));
}

TEST_F(MemAllTest, EnableCheckingPushesOverCurrent) {
  MemPushAllocator(alloc_a, re_a, free_a);
  // The wrappers take a level of their own and pass requests to the set beneath; free is carried
  // over unwrapped. Disabling takes that level off again.
  MemEnableChecking(1);
  EXPECT_EQ(MemAllocatorDepth(), 2);
  EXPECT_EQ(mem_current.alloc, MallocChecked);
  EXPECT_EQ(mem_current.realloc, ReallocChecked);
  EXPECT_EQ(mem_current.free, free_a);
  EXPECT_EQ(MemCheckedTarget().alloc, alloc_a);
  free(MemAlloc(8));
  EXPECT_EQ(calls_a, 1);
  MemDisableChecking();
  EXPECT_EQ(mem_current.alloc, alloc_a);
}

// A second call must not make the wrappers their own target.
TEST_F(MemAllTest, EnableCheckingTwiceChangesNothing) {
  // Each pass adds one plain set, as the first leaves depth 1. Two is the highest start that still
  // has a level free for the wrappers.
  for (int below : {1, 2}) {
    while (MemAllocatorDepth() < below) MemPushAllocator(alloc_a, re_a, free_a);
    MemEnableChecking(1);
    MemEnableChecking(1);
    EXPECT_EQ(MemAllocatorDepth(), below + 1);
    EXPECT_EQ(MemCheckedTarget().alloc, alloc_a);
    calls_a = 0;
    // Wrappers that were their own target would call themselves here without end.
    free(MemAlloc(8));
    free(MemRealloc(nullptr, 8));  // re_a counts nothing: only a return is asked
    EXPECT_EQ(calls_a, 1);
    MemDisableChecking();
    EXPECT_EQ(mem_current.alloc, alloc_a);
  }
}

TEST_F(MemAllTest, EnableCheckingAtDepthThreePushesNothing) {
  for (int i = 0; i < 3; ++i) MemPushAllocator(alloc_a, re_a, free_a);
  MemSetAllocator(alloc_b, re_a, free_a);
  // No level is left for the wrappers, so alloc_b stays current and unchecked, but the target and
  // the fatal flag are still updated.
  MemEnableChecking(1);
  EXPECT_EQ(MemAllocatorDepth(), 3);
  EXPECT_EQ(mem_current.alloc, alloc_b);
  EXPECT_EQ(MemCheckedTarget().alloc, alloc_b);
  EXPECT_EQ(MemCheckingFatal(), 1);
  MemEnableChecking(0);
  EXPECT_EQ(MemCheckingFatal(), 0);
}

TEST_F(MemAllTest, CheckedFailureWithoutFatalFlagAnswersNull) {
  MemPushAllocator(alloc_fail, re_fail, free_a);
  // With the flag at 0 a failed request comes back as null; with 1 it ends the process, as the
  // next test shows.
  MemEnableChecking(0);
  EXPECT_EQ(MemAlloc(16), nullptr);
  EXPECT_EQ(MemRealloc(nullptr, 16), nullptr);
}

TEST_F(MemAllTest, CheckedFailureIsFatal) {
  // The pushes happen in the child process, so the parent's depth stays as it was.
  EXPECT_EXIT(
      {
        MemPushAllocator(alloc_fail, re_fail, free_a);
        MemEnableChecking(1);
        MemAlloc(1234);
      },
      ::testing::ExitedWithCode(1), "ERROR: MallocChecked: out of memory allocating 1234 bytes");
  EXPECT_EXIT(
      {
        MemPushAllocator(alloc_fail, re_fail, free_a);
        MemEnableChecking(1);
        MemRealloc(nullptr, 99);
      },
      ::testing::ExitedWithCode(1), "ERROR: ReallocChecked: out of memory reallocing 99 bytes");
}

TEST_F(MemAllTest, AllocZeroed) {
  unsigned char* p = static_cast<unsigned char*>(MemAllocZeroed(300));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(p[i], 0) << i;
  MemFree(p);
  MemPushAllocator(alloc_fail, re_fail, free_a);
  // A failed request must be answered before any clearing, or zeros would be written through null.
  EXPECT_EQ(MemAllocZeroed(300), nullptr);
  MemFree(nullptr);  // ignored whatever set is current
}

TEST_F(MemAllTest, Statistics) {
  // 8388608 is 0x800000: both calls give the same total whatever the arguments.
  EXPECT_EQ(MemAvailableTotal(100, 249), 8388608);
  EXPECT_EQ(MemAvailableTotal(0, 0), 0x800000);
  void* block = nullptr;
  EXPECT_EQ(MemLargestBlock(65536, &block), 65536);
  ASSERT_NE(block, nullptr);
  // The block found is handed over still allocated, so the caller has to release it.
  free(block);
}

namespace {
// A heap of four blocks, then the answer given by the walker at the end.
int end_answer = 4;
int fake_walk(MemHeapEntry* e) {
  static const struct {
    size_t size;
    bool used;
  } blocks[] = {{100, true}, {50, false}, {300, true}, {11, false}};
  static int i = 0;
  // A null ptr asks for the first block, which lets one static index serve several surveys.
  if (!e->ptr) i = 0;
  if (i == 4) return end_answer;
  // Any pointer that isn't null will do, as it only marks the walk as under way.
  e->ptr = &i;
  e->size = blocks[i].size;
  e->used = blocks[i].used;
  ++i;
  return 0;
}
// Never reports an end, so the survey itself has to stop.
int endless_walk(MemHeapEntry* e) {
  e->ptr = e;
  e->size = 2;
  e->used = true;
  return 0;
}
}  // namespace

TEST(MemHeapSurvey, CountsBlocks) {
  MemHeapInfo h;
  end_answer = 4;
  EXPECT_EQ(MemHeapSurvey(&h, fake_walk), 0);
  EXPECT_EQ(h.all_count, 4u);
  // 100 + 50 + 300 + 11 is 461, and averages drop the fraction: 461 / 4 gives 115, used 400 / 2
  // gives 200, free 61 / 2 gives 30.
  EXPECT_EQ(h.all_total, 461u);
  EXPECT_EQ(h.all_largest, 300u);
  EXPECT_EQ(h.all_average, 115u);
  EXPECT_EQ(h.used_count, 2u);
  EXPECT_EQ(h.used_average, 200u);
  EXPECT_EQ(h.free_largest, 50u);
  EXPECT_EQ(h.free_average, 30u);
  end_answer = 2;  // damaged links
  EXPECT_EQ(MemHeapSurvey(&h, fake_walk), -1);
  // The blocks counted before the damage are kept although the answer is -1.
  EXPECT_EQ(h.all_count, 4u);
  EXPECT_EQ(MemHeapSurvey(&h, endless_walk), -1);
  // The survey gives up after 131072 entries.
  EXPECT_EQ(h.all_count, 131072u);
  EXPECT_EQ(MemHeapSurvey(&h), -1);  // no walk on this heap
  EXPECT_EQ(h.all_count, 0u);
  // With no blocks the averages must be 0 rather than a division by zero.
  EXPECT_EQ(h.free_average, 0u);
}
