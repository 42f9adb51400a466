/*
 * Checks the cache of loaded resources: lock counts, the list of unlocked bodies, purging under
 * memory pressure, and delivery in blocks. The fixture writes five resources and opens their file
 * as number 0. Getting or fully unlocking a loaded body puts it at the front of the list, locking
 * takes it off, and a purge frees from the far end. The memory cap and the out-of-memory handler
 * belong to the whole library, so the tests that set them also put them back.
 */
#include <cstring>

#include "memall.h"
#include "resfix.h"

namespace {

class ResCache : public ResTest {
 protected:
  void SetUp() override {
    ResTest::SetUp();
    MakeFile("c.res", {{200, Pattern(30000, 1)},
                       {201, Pattern(20000, 2)},
                       {202, Pattern(25000, 3)},
                       {203, Pattern(9000, 4, 3), RDF_LZW},
                       {204, Pattern(777, 5)}});
    ASSERT_EQ(ResOpenResFile("c.res", ROM_READ), 0);
  }
};

TEST_F(ResCache, InvalidIdsAnswerNull) {
  for (Id id : {0, 1, 2, 1024, 65535}) {
    EXPECT_EQ(ResLockData(id), nullptr) << id;
    EXPECT_EQ(ResGetData(id), nullptr) << id;
    // Unlock and drop must ignore these ids and leave the list alone, which is checked at both
    // ends below.
    ResUnlockData(id);
    ResDropData(id);
  }
  EXPECT_EQ(ResLockData(500), nullptr);  // valid, but in no file
  EXPECT_TRUE(LruOrder().empty());
  EXPECT_EQ(gResDesc[ID_MRU_END].next, ID_LRU_END);
  EXPECT_EQ(gResDesc[ID_LRU_END].prev, ID_MRU_END);
}

TEST_F(ResCache, LocksAndTheList) {
  ResGetData(200);
  ResGetData(201);
  EXPECT_EQ(LruOrder(), (std::vector<Id>{201, 200}));
  ResGetData(201);  // already the most recent
  EXPECT_EQ(LruOrder(), (std::vector<Id>{201, 200}));
  ResGetData(200);
  EXPECT_EQ(LruOrder(), (std::vector<Id>{200, 201}));

  ResLockData(200);
  ResLockData(200);
  EXPECT_EQ(LruOrder(), std::vector<Id>{201});
  // Two locks need two unlocks; after the first the body is still out of the purge's reach.
  ResUnlockData(200);
  EXPECT_EQ(RESDESC(200)->lock, 1u);
  // The purge answers with a block, not a count, so its result has to be freed.
  ResFree(ResFreeLruMemory(200000));  // more than all unlocked: purges them all
  EXPECT_TRUE(ResPtr(200));
  EXPECT_EQ(ResPtr(201), nullptr);
  ResUnlockData(200);
  EXPECT_EQ(LruOrder(), std::vector<Id>{200});

  warnings = 0;
  ResUnlockData(200);  // not locked: nothing happens
  EXPECT_EQ(RESDESC(200)->lock, 0u);
  EXPECT_EQ(LruOrder(), std::vector<Id>{200});
  EXPECT_EQ(warnings, 1);
}

TEST_F(ResCache, DropWhileLockedReloadsOnNextLock) {
  ResLockData(204);
  ResDropData(204);
  EXPECT_EQ(ResPtr(204), nullptr);
  EXPECT_EQ(RESDESC(204)->lock, 1u);
  // The drop freed the bytes but kept the count at 1. This lock reloads them and makes it 2, hence
  // the two unlocks.
  EXPECT_EQ(At(ResLockData(204), 777), Pattern(777, 5));
  ResUnlockData(204);
  ResUnlockData(204);
  EXPECT_EQ(LruOrder(), std::vector<Id>{204});
  ResDropData(204);
  ResUnlockData(204);  // dropped and unlocked: not put back on the list
  EXPECT_TRUE(LruOrder().empty());
}

TEST_F(ResCache, PurgeFreesLeastRecentFirstAndStopsEarly) {
  ResGetData(200);  // A
  ResGetData(201);  // B
  ResGetData(202);  // C
  // More than A + 10,000 is needed: A goes, then B, and the heap then has room.
  void* p = ResFreeLruMemory(30000);
  ASSERT_TRUE(p);
  ResFree(p);
  EXPECT_EQ(ResPtr(200), nullptr);
  EXPECT_EQ(ResPtr(201), nullptr);
  EXPECT_TRUE(ResPtr(202));
  EXPECT_EQ(LruOrder(), std::vector<Id>{202});
}

void* purgeCalls(size_t size);
int handlerCalls = 0;
// Out-of-memory handler for the next test: counts the call, then purges and hands on the block it
// got.
void* purgeCalls(size_t size) {
  ++handlerCalls;
  return ResFreeLruMemory(size);
}

TEST_F(ResCache, CapSkipsTheHeapAndThePurgeMakesRoom) {
  ResGetData(200);
  ResGetData(201);
  ResGetData(202);
  size_t used = ResMemoryInUse();
  // A request for 20,000 bytes does not fit into 10,000 spare ones. Purging the oldest body, 200
  // with its 30,000, makes the room, and 202 as the most recent one stays.
  ResSetMemoryCap(used + 10000);
  ResSetOutOfMemoryHandler(purgeCalls);
  handlerCalls = 0;
  void* p = MemAlloc(20000);
  ASSERT_TRUE(p);
  EXPECT_EQ(handlerCalls, 1);  // the heap was not tried first
  EXPECT_LE(ResMemoryInUse(), used + 10000);
  EXPECT_EQ(ResPtr(200), nullptr);
  EXPECT_TRUE(ResPtr(202));
  MemFree(p);

  // Nothing left to purge: loading fails, the id stays unloaded.
  ResSetMemoryCap(ResMemoryInUse() + 100);
  // Locking takes 202 off the list, so the purge cannot free it.
  ResLockData(202);
  EXPECT_EQ(ResLockData(200), nullptr);
  EXPECT_EQ(ResPtr(200), nullptr);
  EXPECT_EQ(RESDESC(200)->lock, 0u);
  ResSetOutOfMemoryHandler(nullptr);
  // Setting a cap returns the old one, and 0 lifts it. Equality also shows that the failed load
  // left the byte count unchanged.
  EXPECT_EQ(ResSetMemoryCap(0), ResMemoryInUse() + 100);
}

TEST_F(ResCache, BytesInUseComeBackAfterEveryCycle) {
  size_t start = ResMemoryInUse();
  for (size_t size : {1, 13, 24, 25, 100, 1000, 4097, 100000}) {
    void* p = ResMalloc(size);
    // Size 13 goes to 40 bytes and then to 6; size 1 ends with a request for 0.
    void* q = ResRealloc(p, size * 3 + 1);
    void* r = ResRealloc(q, size / 2);
    ResFree(r);
    EXPECT_EQ(ResMemoryInUse(), start) << size;
  }
  for (int i = 0; i < 3; ++i) {
    ResGetData(203);
    ResDropData(203);
  }
  EXPECT_EQ(ResMemoryInUse(), start);
}

TEST_F(ResCache, ReallocKeepsContentsOrTheOldBlock) {
  uint8_t* p = static_cast<uint8_t*>(ResMalloc(100));
  for (int i = 0; i < 100; ++i) p[i] = uint8_t(i);
  ResSetMemoryCap(ResMemoryInUse() + 50);
  // Growing by 900 bytes exceeds the 50 left under the cap. The failure must leave p valid, with
  // its contents and still owned by the caller.
  EXPECT_EQ(ResRealloc(p, 1000), nullptr);
  EXPECT_EQ(p[99], 99);
  ResSetMemoryCap(0);
  uint8_t* q = static_cast<uint8_t*>(ResRealloc(p, 1000));
  ASSERT_TRUE(q);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(q[i], i);
  ResFree(q);
}

TEST_F(ResCache, ExtractDataLeavesTheCacheAlone) {
  Bytes buf(9000);
  EXPECT_EQ(ResExtractData(203, buf.data()), buf.data());
  EXPECT_EQ(buf, Pattern(9000, 4, 3));
  EXPECT_EQ(ResPtr(203), nullptr);
  EXPECT_TRUE(LruOrder().empty());
}

// Callback with a script: got collects the blocks in order, and Take answers block num with
// sizes[num], or 0 past the end. Both are static because the callback receives no context, so each
// case has to reset them first.
struct Blocks {
  static inline std::vector<Bytes> got;
  static inline std::vector<long> sizes;  // answers, one per block
  static long Take(void* buf, long n, long num) {
    EXPECT_EQ(num, long(got.size()));
    got.push_back(ResTest::At(buf, size_t(n)));
    return size_t(num) < sizes.size() ? sizes[size_t(num)] : 0;
  }
};

// A positive answer sets the size of the next block, and 0 or -1 keeps the current one. From 100,
// the answer 500 gives a block of 500, and after -1 the last 177 bytes come in one piece. A
// starting size of 0 delivers nothing.
TEST_F(ResCache, ExtractInBlocks) {
  struct Case {
    Id id;
    long block;
    std::vector<long> answers;
    std::vector<size_t> expect;
  } cases[] = {
      {204, 300, {}, {300, 300, 177}},
      {204, 1000, {}, {777}},
      {204, 100, {500, -1}, {100, 500, 177}},
      {203, 4000, {}, {4000, 4000, 1000}},
      {203, 2000, {6000}, {2000, 6000, 1000}},
      {203, 0, {}, {}},
  };
  for (const auto& c : cases) {
    Blocks::got.clear();
    Blocks::sizes = c.answers;
    // Must hold the largest block a callback asks for, here 6,000 bytes, not just the starting
    // size.
    Bytes buf(8000);
    ResExtractInBlocks(c.id, buf.data(), c.block, Blocks::Take);
    Bytes all;
    std::vector<size_t> sizes;
    for (const auto& b : Blocks::got) {
      sizes.push_back(b.size());
      all.insert(all.end(), b.begin(), b.end());
    }
    EXPECT_EQ(sizes, c.expect) << c.id << "/" << c.block;
    if (!c.expect.empty()) {
      EXPECT_EQ(all, c.id == 204 ? Pattern(777, 5) : Pattern(9000, 4, 3));
    }
  }
  EXPECT_EQ(ResPtr(203), nullptr);
}

}  // namespace
