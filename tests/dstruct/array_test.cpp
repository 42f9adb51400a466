/*
 * Checks a growable array that hands out slot numbers, takes them back and moves its elements when
 * it grows. The tests take slots through one helper and compare the numbers with the order that
 * reuse demands: dropped slots first, then the next unused one. Running out of memory is played by
 * pushing an allocator that gives nullptr, which has to be popped again before a later test needs
 * real memory.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "array.h"
#include "errtype.h"
#include "memall.h"

namespace {

void* fail_alloc(size_t) { return nullptr; }
void* fail_realloc(void*, size_t) { return nullptr; }

// Starting from -99 exposes a call that reports success without writing a slot number, since -99
// matches no expected slot.
int take(Array* a) {
  int i = -99;
  EXPECT_EQ(array_newelem(a, &i), ERR_NONE);
  return i;
}

TEST(Array, InitRefusesZeroElementSize) {
  Array a;
  EXPECT_EQ(array_init(&a, 0, 4), ERR_BADARG);
  ASSERT_EQ(MemPushAllocator(fail_alloc, fail_realloc, free), 0);
  EXPECT_EQ(array_init(&a, 4, 4), ERR_NOMEM);
  MemPopAllocator();
}

TEST(Array, DroppedSlotsAreHandedOutAgain) {
  Array a;
  ASSERT_EQ(array_init(&a, sizeof(int), 8), ERR_NONE);
  for (int i = 0; i < 5; i++) EXPECT_EQ(take(&a), i);
  EXPECT_EQ(array_dropelem(&a, 3), ERR_NONE);
  EXPECT_EQ(array_dropelem(&a, 3), ERR_NOTFOUND);  // twice
  EXPECT_EQ(array_dropelem(&a, 5), ERR_NOTFOUND);  // never handed out
  EXPECT_EQ(array_dropelem(&a, -1), ERR_NOTFOUND);
  EXPECT_EQ(take(&a), 3);
  // Last dropped, first reused; then the high-water mark moves on.
  array_dropelem(&a, 1);
  array_dropelem(&a, 4);
  EXPECT_EQ(take(&a), 4);
  EXPECT_EQ(take(&a), 1);
  EXPECT_EQ(take(&a), 5);
  // The count is the high-water mark: slots 0 to 5 have been handed out, and the drops in between
  // did not lower it.
  EXPECT_EQ(a.count, 6);
  array_destroy(&a);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.free_head, -1);
}

TEST(Array, GrowthKeepsElementsAndLinks) {
  // An odd element size puts the links on an unaligned end of the elements.
  struct Odd {
    char c[3];
  };
  Array a;
  ASSERT_EQ(array_init(&a, sizeof(Odd), 2), ERR_NONE);
  for (int i = 0; i < 2; i++) {
    int k = take(&a);
    static_cast<Odd*>(array_elem(&a, k))->c[0] = char('a' + k);
  }
  // The third slot does not fit the capacity of 2, so this call doubles it to 4.
  EXPECT_EQ(take(&a), 2);
  EXPECT_EQ(a.capacity, 4);
  EXPECT_EQ(a.links[0], ARRAY_IN_USE);
  EXPECT_EQ(a.links[1], ARRAY_IN_USE);
  EXPECT_EQ(static_cast<Odd*>(array_elem(&a, 1))->c[0], 'b');
  EXPECT_EQ(array_dropelem(&a, 0), ERR_NONE);
  EXPECT_EQ(array_dropelem(&a, 1), ERR_NONE);
  EXPECT_EQ(array_grow(&a, 3), ERR_NONE);  // already big enough
  EXPECT_EQ(a.capacity, 4);

  // Without memory the array stays as it was.
  EXPECT_EQ(take(&a), 1);
  EXPECT_EQ(take(&a), 0);
  // Slots 1 and 0 came from the free list; 3 is the last of the four, so the next request has to
  // grow the array.
  EXPECT_EQ(take(&a), 3);
  ASSERT_EQ(MemPushAllocator(fail_alloc, fail_realloc, free), 0);
  int i = -99;
  EXPECT_EQ(array_newelem(&a, &i), ERR_NOMEM);
  MemPopAllocator();
  EXPECT_EQ(a.count, 4);
  EXPECT_EQ(a.capacity, 4);
  array_destroy(&a);
}

TEST(Array, ZeroCapacityStillGrows) {
  Array a;
  // Doubling a capacity of 0 would give 0 again, so growth needs a floor of its own.
  ASSERT_EQ(array_init(&a, 8, 0), ERR_NONE);
  EXPECT_EQ(take(&a), 0);
  EXPECT_EQ(take(&a), 1);
  EXPECT_EQ(take(&a), 2);
  EXPECT_GE(a.capacity, 3);
  array_destroy(&a);
}

}  // namespace
