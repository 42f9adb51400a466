/*
 * Checks an open-addressing hash table with a prime number of slots, along with the number helpers
 * behind its sizing. Most tests share a fixture whose table has 11 slots and whose keys are their
 * own hashes, so collisions can be arranged by choosing keys. They follow elements through
 * storing, growing, deleting and copying, looking both at lookups and at the status of the slots.
 * Failed growth is provoked with an allocator that gives nullptr.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "errtype.h"
#include "hash.h"
#include "memall.h"

namespace {

struct Elem {
  int key;
  int val;
};

// The key is its own hash, so tests can place elements on chosen slots.
int int_hash(const void* k) { return *static_cast<const int*>(k); }
// Returns 0 on a match, as strcmp does. The first argument is a bare key, the second a whole
// stored element.
int int_equal(const void* k, const void* e) { return *static_cast<const int*>(k) != static_cast<const Elem*>(e)->key; }

// Asking for 10 slots gives 11, the next prime; the slot numbers and fill levels in the tests
// below rest on that.
struct HashTest : ::testing::Test {
  Hashtable t{};
  void SetUp() override { ASSERT_EQ(hash_init(&t, sizeof(Elem), 10, int_hash, int_equal), ERR_NONE); }
  void TearDown() override { hash_destroy(&t); }
  Elem* find(int key) {
    // The pointer starts out as junk that is not null, so a miss passes only if hash_lookup itself
    // writes null. A miss still returns ERR_NONE.
    void* e = reinterpret_cast<void*>(1);
    EXPECT_EQ(hash_lookup(&t, &key, &e), ERR_NONE);
    return static_cast<Elem*>(e);
  }
  // Counts by slot status because t.count does not fall when elements are deleted.
  int full_slots() {
    int n = 0;
    for (int s = 0; s < t.size; s++) n += t.status[s] == HASH_FULL;
    return n;
  }
};

void* fail_alloc(size_t) { return nullptr; }
void* fail_realloc(void*, size_t) { return nullptr; }

TEST(HashInit, SizeIsFirstPrimeAndStepBits) {
  // The size is the first prime not below the request and at least 3, even for zero or negative
  // requests. The step bits are the base-2 logarithm of the size rounded down: 53 lies between 32
  // and 64, which gives 5.
  struct {
    int min, size, step_bits;
  } cases[] = {{10, 11, 3}, {50, 53, 5}, {0, 3, 1}, {2, 3, 1}, {3, 3, 1}, {4, 5, 2}, {1000, 1009, 9}, {-4, 3, 1}};
  for (auto& c : cases) {
    Hashtable t;
    ASSERT_EQ(hash_init(&t, 8, c.min, int_hash, int_equal), ERR_NONE);
    EXPECT_EQ(t.size, c.size) << c.min;
    EXPECT_EQ(t.step_bits, c.step_bits) << c.min;
    EXPECT_EQ(t.count, 0);
    for (int s = 0; s < t.size; s++) EXPECT_EQ(t.status[s], HASH_EMPTY);
    hash_destroy(&t);
  }
}

TEST(HashInit, ErrorsLeaveAnEmptyTable) {
  Hashtable t;
  EXPECT_EQ(hash_init(&t, 0, 10, int_hash, int_equal), ERR_BADARG);
  EXPECT_EQ(t.size, 0);
  ASSERT_EQ(MemPushAllocator(fail_alloc, fail_realloc, free), 0);
  EXPECT_EQ(hash_init(&t, 8, 10, int_hash, int_equal), ERR_NOMEM);
  MemPopAllocator();
  EXPECT_EQ(t.size, 0);
  EXPECT_EQ(t.status, nullptr);
}

TEST_F(HashTest, TenthStoreRebuildsForTwiceTheSize) {
  for (int k = 0; k < 9; k++) {
    Elem e{k * 7, k};
    ASSERT_EQ(hash_set(&t, &e), ERR_NONE);
  }
  EXPECT_EQ(t.size, 11);
  EXPECT_EQ(t.count, 9);
  Elem e{100, 9};
  ASSERT_EQ(hash_set(&t, &e), ERR_NONE);
  // Twice 11 is 22, and the next prime is 23. An element's slot depends on the table size, so
  // every earlier key is looked up again after the rebuild.
  EXPECT_EQ(t.size, 23);
  EXPECT_EQ(t.step_bits, 4);
  EXPECT_EQ(t.count, 10);
  for (int k = 0; k < 9; k++) {
    Elem* f = find(k * 7);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->val, k);
  }
  EXPECT_EQ(find(100)->val, 9);
}

TEST_F(HashTest, GrowthWithoutMemoryStoresIntoTheOldTable) {
  for (int k = 0; k < 9; k++) {
    Elem e{k, k};
    hash_set(&t, &e);
  }
  ASSERT_EQ(MemPushAllocator(fail_alloc, fail_realloc, free), 0);
  Elem e{50, 1};
  // Nine of the 11 slots are taken, so both stores would like to grow. When that fails they use
  // the last two free slots, and key 50 ends up in the table twice.
  EXPECT_EQ(hash_set(&t, &e), ERR_NONE);
  EXPECT_EQ(hash_insert(&t, &e), ERR_NONE);
  MemPopAllocator();
  EXPECT_EQ(t.size, 11);
  EXPECT_EQ(full_slots(), 11);
  // Now truly full and still without memory: no slot is invented.
  ASSERT_EQ(MemPushAllocator(fail_alloc, fail_realloc, free), 0);
  Elem g{52, 1};
  EXPECT_EQ(hash_insert(&t, &g), ERR_NOMEM);
  MemPopAllocator();
  // No slot is empty now, so a search for a missing key has to end without meeting one.
  EXPECT_EQ(find(52), nullptr);
  EXPECT_NE(find(50), nullptr);
  EXPECT_NE(find(8), nullptr);
}

TEST_F(HashTest, SetReplacesInPlaceInsertDuplicates) {
  Elem a{5, 1}, b{5, 2};
  hash_set(&t, &a);
  hash_set(&t, &b);
  EXPECT_EQ(full_slots(), 1);
  EXPECT_EQ(find(5)->val, 2);
  // Insert does not look for an equal key, so 5 now fills two slots, whereas the second set only
  // overwrote the value.
  hash_insert(&t, &a);
  EXPECT_EQ(full_slots(), 2);
}

TEST_F(HashTest, DeleteLeavesATombstoneThatSetReuses) {
  // 0, 11 and 22 all start at slot 0 of 11.
  Elem a{0, 1}, b{11, 2}, c{22, 3};
  hash_set(&t, &a);
  hash_set(&t, &b);
  EXPECT_EQ(static_cast<Elem*>(hash_elem(&t, 0))->key, 0);
  int k0 = 0;
  EXPECT_EQ(hash_delete(&t, &k0), ERR_NONE);
  EXPECT_EQ(t.status[0], HASH_DELETED);
  EXPECT_EQ(find(0), nullptr);
  EXPECT_EQ(hash_delete(&t, &k0), ERR_NOTFOUND);
  EXPECT_EQ(find(11)->val, 2);  // found past the tombstone
  hash_set(&t, &c);
  EXPECT_EQ(t.status[0], HASH_FULL);
  EXPECT_EQ(static_cast<Elem*>(hash_elem(&t, 0))->key, 22);
  // Only 11 and 22 are still stored, but the count stays at the three stores made.
  EXPECT_EQ(t.count, 3);  // deletions do not lower it
}

TEST_F(HashTest, NegativeHashesStayInsideTheTable) {
  // In C++ the remainder of a negative number is not positive, so -1 % 11 would index before the
  // table, and INT_MIN cannot be negated within an int.
  const int keys[] = {-1, INT_MIN, -12345, INT_MIN + 1, 0x7FFFFFFF};
  for (int k : keys) {
    Elem e{k, k / 2};
    ASSERT_EQ(hash_set(&t, &e), ERR_NONE);
  }
  for (int k : keys) {
    Elem* f = find(k);
    ASSERT_NE(f, nullptr) << k;
    EXPECT_EQ(f->val, k / 2);
  }
  EXPECT_EQ(full_slots(), 5);
}

TEST_F(HashTest, StepIterAndCopy) {
  for (int k = 1; k <= 5; k++) {
    Elem e{k, 0};
    hash_set(&t, &e);
  }
  std::vector<int> seen;
  int pos = 0;
  void* e;
  // The position carries the walk from call to call and must start at 0; a null element marks the
  // end.
  for (hash_step(&t, &e, &pos); e; hash_step(&t, &e, &pos)) seen.push_back(static_cast<Elem*>(e)->key);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));  // slot order
  EXPECT_EQ(pos, t.size);

  int calls = 0;
  // A true result stops the walk. The callback gives it on its third call, so a count of 3 rather
  // than 5 shows that the stop was obeyed.
  hash_iter(
      &t, [](void* el, void* d) { return ++*static_cast<int*>(d) == 3 && static_cast<Elem*>(el)->key == 3; },
      &calls);
  EXPECT_EQ(calls, 3);

  Hashtable c;
  // The copy owns its slots: deleting 2 from it must leave 2 in the source.
  ASSERT_EQ(hash_copy(&c, &t), ERR_NONE);
  int k = 2;
  hash_delete(&c, &k);
  EXPECT_NE(find(2), nullptr);
  void* ce;
  hash_lookup(&c, &k, &ce);
  EXPECT_EQ(ce, nullptr);
  hash_destroy(&c);

  // TearDown destroys the table once more, so hash_destroy must accept one that is already
  // destroyed. Lookups in it find nothing, and stores are refused.
  hash_destroy(&t);
  EXPECT_EQ(t.size, 0);
  EXPECT_EQ(t.count, 0);
  EXPECT_EQ(find(2), nullptr);
  Elem x{1, 1};
  EXPECT_EQ(hash_set(&t, &x), ERR_BADARG);
}

TEST(HashPrime, MatchesASieveAndFermatAcceptsPrimes) {
  const int N = 5000;
  std::vector<bool> composite(N, false);
  for (int i = 2; i * i < N; i++)
    if (!composite[i])
      for (int j = i * i; j < N; j += i) composite[j] = true;
  for (int n = 0; n < N; n++) {
    // hash_is_prime leaves out 2, which is why the sieve's answer counts only from 3 on.
    bool prime = n >= 3 && !composite[n];
    EXPECT_EQ(hash_is_prime(n), prime) << n;
    if (prime) {
      // Only primes are put to the Fermat test, because some composites pass it too, such as 341 =
      // 11 * 31 with base 2.
      EXPECT_TRUE(is_fermat_prime(n, 2)) << n;
    }
  }
  EXPECT_TRUE(hash_is_prime(65521));
  // With base 2, 2 to the power 1 leaves 0 modulo 2, not 1, so the prime 2 itself fails.
  EXPECT_FALSE(is_fermat_prime(2, 2));
  EXPECT_EQ(expmod(7, 0, 13), 1u);
  EXPECT_EQ(expmod(2, 10, 1000), 24u);
  EXPECT_EQ(expmod(65535, 65535, 65521), 18532u);
  EXPECT_EQ(expmod(0xFFFFFFFFu, 12345, 0xFFFFFFFBu), 3033149514u);  // no overflow in the products
  EXPECT_EQ(hashlog2(0), 0);
  EXPECT_EQ(hashlog2(1), 0);
  EXPECT_EQ(hashlog2(2), 1);
  // The logarithm rounds down: 1023 is one short of 1024, so the result is 9 and not 10.
  EXPECT_EQ(hashlog2(1023), 9);
}

}  // namespace
