/*
 * Exercises the replaced operators new and delete: the live byte count, the stack of allocator
 * sets they draw from, the recorded source position and the behaviour when memory runs out. Tests
 * push recording or failing sets, allocate through keep, and compare the count with its value at
 * the start. The fixture zeroes the counters and unwinds the stack, while the fatal cases run in
 * child processes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "args.h"
#include "exitmsg.h"
#include "memall.h"
#include "useful.h"

namespace {
int allocs = 0, frees = 0;
std::string file_seen;
int line_seen = -1;
// The source position is read during the allocation because it is back at its defaults once the
// new-expression is done.
void* alloc_rec(size_t n) {
  ++allocs;
  file_seen = useful_source_file();
  line_seen = useful_source_line();
  return malloc(n);
}
void* re_rec(void* p, size_t n) { return realloc(p, n); }
void free_rec(void* p) {
  ++frees;
  free(p);
}
void* alloc_fail(size_t) { return nullptr; }
// New-expressions whose result is not used may be left out by the compiler.
template <class T>
T* keep(T* p) {
  // The volatile store and reload make the pointer count as used, so the allocation has to take
  // place.
  static T* volatile sink;
  sink = p;
  return sink;
}
void* re_fail(void*, size_t) { return nullptr; }

struct UsefulTest : ::testing::Test {
  void SetUp() override { allocs = frees = 0; }
  void TearDown() override {
    // Popping answers nonzero once no pushed set is left, so a test may end with its set still in
    // place.
    while (MemPopAllocator() == 0) {
    }
  }
};
}  // namespace

TEST_F(UsefulTest, CountsUsableSizeAndBalances) {
  int32_t before = useful_live_bytes();
  char* p = keep(new char[100]);
  // The base set counts what the heap really gives, which may exceed 100; hence a range and not an
  // exact value.
  int32_t held = useful_live_bytes() - before;
  EXPECT_GE(held, 100);
  EXPECT_LT(held, 100 + 64);
  int* q = keep(new int(5));
  EXPECT_GE(useful_live_bytes() - before, held + 4);
  delete q;
  delete[] p;
  EXPECT_EQ(useful_live_bytes(), before);
}

TEST_F(UsefulTest, OtherSetsCountTheSizeAskedFor) {
  int32_t before = useful_live_bytes();
  MemPushAllocator(alloc_rec, re_rec, free_rec);
  char* p = keep(new char[37]);
  EXPECT_EQ(allocs, 1);
  EXPECT_EQ(useful_live_bytes() - before, 37);
  MemPopAllocator();
  char* b = keep(new char[37]);  // base set: the heap's size
  MemPushAllocator(alloc_rec, re_rec, free_rec);
  // b was counted at the heap's size and p at 37, yet both leave through free_rec. The balance
  // holds only if each block is taken off at the size it was added with.
  delete[] b;  // freed through the current set
  delete[] p;
  EXPECT_EQ(frees, 2);
  EXPECT_EQ(useful_live_bytes(), before);
}

TEST_F(UsefulTest, DeleteOfNullTouchesNothing) {
  int32_t before = useful_live_bytes();
  MemPushAllocator(alloc_rec, re_rec, free_rec);
  char* none = nullptr;
  // A delete-expression may skip the operator for null, so the operator is also called directly
  // below.
  delete none;
  delete[] none;
  ::operator delete(nullptr);
  EXPECT_EQ(frees, 0);
  EXPECT_EQ(useful_live_bytes(), before);
}

TEST_F(UsefulTest, SourceFileAndLine) {
  MemPushAllocator(alloc_rec, re_rec, free_rec);
  char* a = keep(new ("flight.cpp", 120) char[8]);
  EXPECT_EQ(file_seen, "flight.cpp");
  EXPECT_EQ(line_seen, 120);
  EXPECT_STREQ(useful_source_file(), "????????.???");
  EXPECT_EQ(useful_source_line(), 0);
  int* b = keep(new ("judge.cpp", 7) int(3));  // the single form keeps nothing
  EXPECT_EQ(file_seen, "????????.???");
  EXPECT_EQ(*b, 3);
  delete b;
  delete[] a;
  EXPECT_EQ(allocs, 2);
  EXPECT_EQ(frees, 2);
}

TEST_F(UsefulTest, AllocTag) {
  int x;
  set_alloc_tag(&x);
  EXPECT_EQ(get_alloc_tag(), &x);
  set_alloc_tag(nullptr);
  EXPECT_EQ(get_alloc_tag(), nullptr);
}

TEST(UsefulDeathTest, OutOfMemoryIsFatal) {
  EXPECT_EXIT(
      {
        MemPushAllocator(alloc_fail, re_fail, free);
        keep(new char[10]);
      },
      ::testing::ExitedWithCode(1), "^ERROR: Out of memory, amazingly enough!\n$");
  // With checking on, the checked layer reports the failure first, and the 10 bytes asked for
  // appear as 26.
  EXPECT_EXIT(
      {
        MemPushAllocator(alloc_fail, re_fail, free);
        MemEnableChecking(1);
        keep(new ("x.cpp", 1) char[10]);
      },
      ::testing::ExitedWithCode(1), "^ERROR: MallocChecked: out of memory allocating 26 bytes\n$");
}

TEST(UsefulDeathTest, ArgsErrorShowsTheTextAsIs) {
  EXPECT_EXIT(Args::error("100% %s %n done"), ::testing::ExitedWithCode(1), "^ERROR: 100% %s %n done\n$");
}

namespace {
// Returning, instead of ending the process, lets control come back to the failed new.
void exit_hook(int) {}
}  // namespace

TEST_F(UsefulTest, FailedNewNeverAnswersNull) {
  // Once the program is ending (here: a test exit hook), Args::error returns;
  // the operator still must not hand out null.
  SetExitHook(exit_hook);
  MemPushAllocator(alloc_fail, re_fail, free);
  bool threw = false;
  try {
    keep(new char[10]);
  } catch (const std::bad_alloc&) {
    threw = true;
  }
  char* nothrow = keep(new (std::nothrow) char[10]);
  // Results wait in locals until the failing set is gone, since anything that allocates, gtest
  // included, would fail under it.
  MemPopAllocator();
  SetExitHook(nullptr);
  SetExitMessage(nullptr);
  EXPECT_TRUE(threw);
  EXPECT_EQ(nothrow, nullptr);
}
