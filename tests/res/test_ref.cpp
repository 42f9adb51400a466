/*
 * Checks compound resources, whose body is a table of offsets followed by the items it describes.
 * Build makes one in memory and leaves it locked; Table and Item read it back, and several tests
 * write it, close the file and reopen it to go through the loading path. The table is a 2-byte
 * count and count + 1 offsets of 4 bytes, measured from the start of the body, so the last offset
 * is also the body's size.
 */
#include <cstring>

#include "memall.h"
#include "resfix.h"

namespace {

class Compound : public ResTest {
 protected:
  // A compound resource made in memory from these items.
  ResFileNum Build(const char* file, Id id, const std::vector<Bytes>& items, uint8_t flags = 0) {
    ResFileNum f = ResOpenResFile(file, ROM_CREATE);
    EXPECT_GE(f, 0);
    EXPECT_TRUE(ResMakeCompound(id, 4, f, flags));
    for (size_t i = 0; i < items.size(); ++i)
      EXPECT_TRUE(ResAddRef(MKREF(id, unsigned(i)), items[i].data(), uint32_t(items[i].size())));
    // The file is still open and the body locked and not yet written; the caller does the rest.
    return f;
  }
  // Gives the count first, then all count + 1 offsets, so an expected list reads: count, start of
  // each item, end of the body.
  static std::vector<uint32_t> Table(const void* body) {
    const RefTable* t = static_cast<const RefTable*>(body);
    std::vector<uint32_t> v{RefTableCount(t)};
    for (unsigned i = 0; i <= RefTableCount(t); ++i) v.push_back(RefTableOffset(t, i));
    return v;
  }
  // Copies an item out under a lock; its length is the gap between two neighbouring offsets. An
  // empty item gives empty bytes, while a null answer gives DE AD, so that the two are not
  // confused.
  static Bytes Item(Ref r) {
    void* p = RefLockItem(r);
    if (!p) return Bytes{0xDE, 0xAD};
    const RefTable* t = static_cast<const RefTable*>(ResPtr(REFID(r)));
    Bytes b = At(p, RefTableOffset(t, REFINDEX(r) + 1) - RefTableOffset(t, REFINDEX(r)));
    ResUnlockData(REFID(r));
    return b;
  }
};

TEST_F(Compound, TableOfItemsThreeZeroFive) {
  Build("a.res", 300, {Bytes(3, 'a'), Bytes(), Bytes(5, 'c')});
  // The table takes 2 + 4 * 4 = 18 bytes, then 18 + 3 = 21, 21 + 0 = 21 and 21 + 5 = 26.
  EXPECT_EQ(Table(ResPtr(300)), (std::vector<uint32_t>{3, 18, 21, 21, 26}));
  EXPECT_EQ(ResSize(300), 26u);
  EXPECT_EQ(Item(MKREF(300, 1)), Bytes());
  EXPECT_EQ(Item(MKREF(300, 2)), Bytes(5, 'c'));
  EXPECT_EQ(RefItemCount(300), 3);
}

TEST_F(Compound, AddRefBeyondTheCountLeavesEmptyItems) {
  ResFileNum f = ResOpenResFile("b.res", ROM_CREATE);
  ASSERT_TRUE(ResMakeCompound(301, 0, f, 0));
  EXPECT_EQ(Table(ResPtr(301)), (std::vector<uint32_t>{0, 6}));
  Bytes d{1, 2, 3, 4, 5, 6, 7};
  ASSERT_TRUE(ResAddRef(MKREF(301, 4), d.data(), 7));
  // Index 4 makes the count 5, so the table grows from 6 to 2 + 4 * 6 = 26 bytes, and items 0 to 3
  // start and end at 26.
  EXPECT_EQ(Table(ResPtr(301)), (std::vector<uint32_t>{5, 26, 26, 26, 26, 26, 33}));
  EXPECT_EQ(Item(MKREF(301, 4)), d);
  EXPECT_EQ(Item(MKREF(301, 2)), Bytes());
  // Two more beyond a non-empty body keep what was there.
  ASSERT_TRUE(ResAddRef(MKREF(301, 6), d.data(), 2));
  // Two more offsets push the old bytes up by 8: item 4 moves from 26 to 34, and item 5 is empty
  // at 41.
  EXPECT_EQ(Table(ResPtr(301)), (std::vector<uint32_t>{7, 34, 34, 34, 34, 34, 41, 41, 43}));
  EXPECT_EQ(Item(MKREF(301, 4)), d);
  EXPECT_EQ(Item(MKREF(301, 6)), Bytes({1, 2}));
}

// The count does not change, so the table keeps its 18 bytes and each later offset moves by the
// difference in size: two bytes shorter turns 22, 25, 30 into 20, 23, 28.
TEST_F(Compound, ReplacingAnItemMovesTheOthers) {
  struct Case {
    const char* what;
    Bytes item0;
    std::vector<uint32_t> table;
  } cases[] = {
      {"same size", Bytes(4, 'z'), {3, 18, 22, 25, 30}},
      {"two bytes shorter", Bytes(2, 'z'), {3, 18, 20, 23, 28}},
      {"three bytes longer", Bytes(7, 'z'), {3, 18, 25, 28, 33}},
      {"empty", Bytes(), {3, 18, 18, 21, 26}},
  };
  // Each case gets its own id and file, since those of the earlier cases stay open.
  Id id = 310;
  for (const auto& c : cases) {
    Build((std::to_string(id) + ".res").c_str(), id, {Bytes(4, 'a'), Bytes(3, 'b'), Bytes(5, 'c')});
    ASSERT_TRUE(ResAddRef(MKREF(id, 0), c.item0.data(), uint32_t(c.item0.size())));
    EXPECT_EQ(Table(ResPtr(id)), c.table) << c.what;
    EXPECT_EQ(ResSize(id), c.table.back()) << c.what;
    EXPECT_EQ(Item(MKREF(id, 0)), c.item0) << c.what;
    EXPECT_EQ(Item(MKREF(id, 1)), Bytes(3, 'b')) << c.what;
    EXPECT_EQ(Item(MKREF(id, 2)), Bytes(5, 'c')) << c.what;
    ++id;
  }
}

// Build leaves the one lock that ResAddRef insists on; the steps below take away first the lock,
// then the body.
TEST_F(Compound, AddRefNeedsALockedBodyInMemory) {
  Build("c.res", 320, {Bytes(2, 1)});
  Bytes d(3, 9);
  EXPECT_FALSE(ResAddRef(MKREF(500, 0), d.data(), 3));  // not compound, not there
  ResUnlockData(320);
  EXPECT_FALSE(ResAddRef(MKREF(320, 0), d.data(), 3));  // unlocked
  ResDropData(320);
  EXPECT_FALSE(ResAddRef(MKREF(320, 0), d.data(), 3));  // not in memory
}

TEST_F(Compound, ItemsFromTheFilePlainAndCompressed) {
  std::vector<Bytes> items{Pattern(700, 1, 3), Bytes(), Pattern(5000, 2, 5), Pattern(33, 3, 2), Pattern(1200, 4, 4)};
  for (uint8_t flags : {uint8_t(0), RDF_LZW}) {
    // A fresh library for each pass, so that id 330 starts unloaded and the reopened file is
    // number 0 again, as ResDirGet below expects.
    ResShutdown();
    ResStartup();
    ResFileNum f = Build("d.res", 330, items, flags);
    ASSERT_GT(ResWrite(330), 0);
    ResCloseResFile(f);
    ASSERT_GE(ResOpenResFile("d.res", ROM_READ, true), 0);
    ResDirInfo e;
    ASSERT_TRUE(ResDirGet(0, 0, &e));
    EXPECT_EQ(e.flags, RDF_COMPOUND | flags);
    if (flags) {
      EXPECT_LT(e.csize, e.size);
    }

    // The table comes in a block of its own, which the test has to free at the end of the pass.
    RefTable* t = RefReadTable(330);
    ASSERT_TRUE(t);
    EXPECT_EQ(RefTableCount(t), 5);
    EXPECT_EQ(RefItemCount(330), 5);
    for (unsigned i = 0; i < items.size(); ++i) {
      // The spare last byte shows a write past the item, and gives an empty item a buffer too.
      Bytes buf(items[i].size() + 1, 0xEE);
      // Once with the table read beforehand and once with null, where the call has to find the
      // table itself.
      for (const RefTable* given : {static_cast<const RefTable*>(t), static_cast<const RefTable*>(nullptr)}) {
        EXPECT_EQ(RefExtractItem(given, MKREF(330, i), buf.data()), buf.data());
        EXPECT_EQ(Bytes(buf.begin(), buf.end() - 1), items[i]) << i << " flags " << int(flags);
        EXPECT_EQ(buf.back(), 0xEE);
      }
    }
    EXPECT_EQ(ResPtr(330), nullptr);  // the cache was not involved
    // The same bytes as from a full load.
    EXPECT_EQ(Item(MKREF(330, 4)), items[4]);
    EXPECT_EQ(RefItemCount(330), 5);

    Bytes whole(ResSize(330));
    ASSERT_TRUE(ResExtractData(330, whole.data()));
    // Item above left the body loaded though unlocked, so ResPtr has something to compare with.
    EXPECT_EQ(whole, At(ResPtr(330), ResSize(330)));  // table, then items
    MemFree(t);
  }
}

// The lock is asked for by item but counted on the whole id, so the unlock takes the id. While it
// is held, the body is off the LRU list.
TEST_F(Compound, LockItemThenUnlockTheId) {
  Build("e.res", 300, {Bytes(1, 1), Bytes(2, 2), Bytes(3, 3)});
  ResWrite(300);
  ResCloseResFile(0);
  ASSERT_GE(ResOpenResFile("e.res", ROM_READ), 0);
  uint8_t* p = static_cast<uint8_t*>(RefLockItem(MKREF(300, 2)));
  ASSERT_TRUE(p);
  EXPECT_EQ(At(p, 3), Bytes(3, 3));
  EXPECT_TRUE(LruOrder().empty());
  ResUnlockData(300);
  EXPECT_EQ(RESDESC(300)->lock, 0u);
  EXPECT_EQ(LruOrder(), std::vector<Id>{300});
  EXPECT_EQ(At(RefGetItem(MKREF(300, 1)), 2), Bytes(2, 2));
}

TEST_F(Compound, IndexBeyondTheCountAnswersNull) {
  Build("f.res", 340, {Bytes(1, 1), Bytes(2, 2)});
  ResWrite(340);
  ResCloseResFile(0);
  ASSERT_GE(ResOpenResFile("f.res", ROM_READ), 0);
  Bytes buf(16);
  // With two items, 2 is the first index out of range.
  for (unsigned i : {2u, 3u, 0xFFFFu}) {
    EXPECT_EQ(RefLockItem(MKREF(340, i)), nullptr);
    // A lock that fails on the index must not leave a count behind, as no caller would know to
    // undo it.
    EXPECT_EQ(RESDESC(340)->lock, 0u);
    EXPECT_EQ(RefGetItem(MKREF(340, i)), nullptr);
    EXPECT_EQ(RefExtractItem(nullptr, MKREF(340, i), buf.data()), nullptr);
    EXPECT_EQ(RefWriteItem(nullptr, MKREF(340, i), buf.data()), -1);
  }
}

// Item sizes come from the table of a body in memory, never from the file.
TEST_F(Compound, ItemSizeOfALoadedBody) {
  Build("h.res", 345, {Bytes(7, 1), Bytes(), Bytes(300, 3)});
  ResWrite(345);
  ResCloseResFile(0);
  ASSERT_GE(ResOpenResFile("h.res", ROM_READ), 0);
  // The answer 0 also stands for an empty item, a bad index and an unknown id, so it does not tell
  // them apart.
  EXPECT_EQ(RefItemSize(MKREF(345, 2)), 0u);  // not loaded yet
  ASSERT_TRUE(RefGetItem(MKREF(345, 0)));
  EXPECT_EQ(RefItemSize(MKREF(345, 0)), 7u);
  EXPECT_EQ(RefItemSize(MKREF(345, 1)), 0u);
  EXPECT_EQ(RefItemSize(MKREF(345, 2)), 300u);
  EXPECT_EQ(RefItemSize(MKREF(345, 3)), 0u);
  EXPECT_EQ(RefItemSize(MKREF(346, 0)), 0u);
}

// Two items need a table of 2 + 4 * 3 = 14 bytes. With room for 13 the call fails but has already
// stored the count, so after -1 the buffer may be partly filled.
TEST_F(Compound, ReadTableInto) {
  Build("g.res", 350, {Bytes(1, 1), Bytes(2, 2)});
  ResWrite(350);
  ResMake(351, Block(Bytes(4, 4)), 4, 0, 0, 0);
  ResWrite(351);
  ResCloseResFile(0);
  ASSERT_GE(ResOpenResFile("g.res", ROM_READ), 0);
  Bytes buf(14, 0xEE);
  EXPECT_EQ(RefReadTableInto(350, buf.data(), 1), -1);
  EXPECT_EQ(buf[0], 0xEE);  // too small for even the count: untouched
  EXPECT_EQ(RefReadTableInto(350, buf.data(), 13), -1);
  EXPECT_EQ(LE16(buf, 0), 2);
  EXPECT_EQ(RefReadTableInto(350, buf.data(), 14), 0);
  EXPECT_EQ(Table(buf.data()), (std::vector<uint32_t>{2, 14, 15, 17}));
  EXPECT_EQ(RefReadTableInto(351, buf.data(), 14), -1);
  EXPECT_EQ(RefReadTable(351), nullptr);
  EXPECT_EQ(RefItemCount(351), -1);
  EXPECT_FALSE(RefIdValid(MKREF(351, 0)));
  // Only the id is judged: index 7 passes although there are two items.
  EXPECT_TRUE(RefIdValid(MKREF(350, 7)));
}

TEST_F(Compound, WriteItemInPlace) {
  for (uint8_t flags : {uint8_t(0), RDF_LZW}) {
    ResShutdown();
    ResStartup();
    ResFileNum f = Build("h.res", 360, {Pattern(100, 1, 2), Pattern(100, 2, 2)}, flags);
    ResWrite(360);
    ResCloseResFile(f);
    ASSERT_GE(ResOpenResFile("h.res", ROM_MODIFY), 0);
    Bytes z(100, 'q');
    // A plain item is overwritten in the file and the answer is its 100 bytes. Inside a compressed
    // body nothing is written and the answer is 0.
    EXPECT_EQ(RefWriteItem(nullptr, MKREF(360, 1), z.data()), flags ? 0 : 100);
    Bytes back(100);
    RefExtractItem(nullptr, MKREF(360, 1), back.data());
    EXPECT_EQ(back, flags ? Pattern(100, 2, 2) : z);
  }
}

TEST_F(Compound, ExtractItemInBlocks) {
  for (uint8_t flags : {uint8_t(0), RDF_LZW}) {
    ResShutdown();
    ResStartup();
    std::vector<Bytes> items{Pattern(900, 1, 3), Pattern(2500, 2, 3), Bytes()};
    ResFileNum f = Build("i.res", 370, items, flags);
    ResWrite(370);
    ResCloseResFile(f);
    ASSERT_GE(ResOpenResFile("i.res", ROM_READ), 0);
    // Static, so that the callback can reach them without capturing anything; they must be cleared
    // on each pass.
    static Bytes got;
    static std::vector<long> sizes;
    got.clear();
    sizes.clear();
    Bytes buf(1000);
    auto take = [](void* b, long n, long) -> long {
      got.insert(got.end(), static_cast<uint8_t*>(b), static_cast<uint8_t*>(b) + n);
      sizes.push_back(n);
      return 0;
    };
    RefExtractInBlocks(nullptr, MKREF(370, 1), buf.data(), 1000, take);
    EXPECT_EQ(got, items[1]);
    EXPECT_EQ(sizes, (std::vector<long>{1000, 1000, 500}));
    RefExtractInBlocks(nullptr, MKREF(370, 2), buf.data(), 1000, take);
    EXPECT_EQ(sizes.size(), 3u);
    // Compressed and compound as a whole: nothing.
    ResExtractInBlocks(370, buf.data(), 1000, take);
    // The plain body is 18 + 900 + 2,500 = 3,418 bytes, which makes 4 more blocks of at most
    // 1,000.
    EXPECT_EQ(sizes.size(), flags ? 3u : 7u);
  }
}

}  // namespace
