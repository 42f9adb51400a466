/*
 * Breaks one well-formed resource file in many small ways and checks how the library answers. The
 * fixture writes the file, reads it back as bytes and notes where its directory starts; each case
 * then damages a fresh copy, saves it as bad.res and opens it. Damage to the header or directory
 * must make the open fail with -3 and leave no trace, while damage confined to a body lets the
 * file open and shows only when that id is loaded.
 */
#include <functional>

#include "resfix.h"

namespace {

// A good file: a plain resource, a compound one with plain items, and last a
// compressed one, so that cutting the file cuts into its body.
class Damaged : public ResTest {
 protected:
  void SetUp() override {
    ResTest::SetUp();
    ResFileNum f = ResOpenResFile("good.res", ROM_CREATE);
    ASSERT_TRUE(ResMake(400, Block(Bytes(10, 1)), 10, 0, f, 0));
    ResWrite(400);
    ASSERT_TRUE(ResMakeCompound(401, 0, f, 0));
    Bytes a(4, 'a'), b(6, 'b');
    ResAddRef(MKREF(401, 0), a.data(), 4);
    ResAddRef(MKREF(401, 1), b.data(), 6);
    ResWrite(401);
    ASSERT_TRUE(ResMake(402, Block(Pattern(3000, 7, 3)), 3000, 0, f, RDF_LZW));
    ResWrite(402);
    ASSERT_EQ(ResCloseResFile(f), 0);
    good = ReadBytes("good.res");
    // Byte 124 of the header holds the directory's offset. The directory is a 2-byte count, a
    // 4-byte offset of the first body, then the entries: id at 0, size with flags in its top byte
    // at 2, stored size at 6.
    dir = LE32(good, 124);
  }
  // Entry k's field at byte `at` within the 10-byte entry.
  size_t Entry(int k, size_t at) const { return dir + 6 + 10 * size_t(k) + at; }
  void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  }
  Bytes good;
  uint32_t dir = 0;
};

TEST_F(Damaged, FilesThatDoNotFitAreRefused) {
  // Three entries of 10 bytes end the file; the fixed offsets used below hold only for this
  // layout.
  ASSERT_EQ(good.size(), dir + 6 + 30);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"empty file", [](Bytes& b) { b.clear(); }},
      {"truncated header", [](Bytes& b) { b.resize(100); }},
      {"header only", [](Bytes& b) { b.resize(128); }},
      {"truncated directory", [&](Bytes& b) { b.resize(b.size() - 4); }},
      {"directory beyond the end", [&](Bytes& b) { Put32(b, 124, uint32_t(b.size()) - 2); }},
      {"directory inside the header", [&](Bytes& b) { Put32(b, 124, 60); }},
      {"directory offset absurd", [&](Bytes& b) { Put32(b, 124, 0xFFFFFFF0u); }},
      {"absurd count", [&](Bytes& b) { b[dir] = 0xFF, b[dir + 1] = 0xFF; }},
      {"first data offset beyond the directory", [&](Bytes& b) { Put32(b, dir + 2, dir + 4); }},
      {"first data offset inside the header", [&](Bytes& b) { Put32(b, dir + 2, 4); }},
      {"entry beyond the end", [&](Bytes& b) { Put32(b, Entry(2, 6), 0x00FFFFFF); }},
      {"entry over the directory", [&](Bytes& b) { Put32(b, Entry(0, 6), dir); }},
      {"plain entry larger in memory than stored", [&](Bytes& b) { Put32(b, Entry(0, 2), 11); }},
      {"compound entry too small for a table", [&](Bytes& b) {
         // The top byte 2 keeps the entry compound, and 4 bytes cannot hold even an empty table,
         // which takes 6: the count and one offset.
         Put32(b, Entry(1, 2), 0x02000004);
       }},
      {"id 1 in the directory", [&](Bytes& b) { b[Entry(0, 0)] = 1, b[Entry(0, 1)] = 0; }},
      {"id 2 in the directory", [&](Bytes& b) { b[Entry(1, 0)] = 2, b[Entry(1, 1)] = 0; }},
  };
  for (const auto& c : cases) {
    Bytes b = good;
    c.damage(b);
    WriteBytes("bad.res", b);
    for (int mode : {ROM_READ, ROM_MODIFY}) {
      EXPECT_EQ(ResOpenResFile("bad.res", mode), -3) << c.what;
      EXPECT_EQ(ResOpenResFile("bad.res", ROM_READ, true), -3) << c.what;
    }
    // A refused open must give its slot back, so the first free one is 0 again.
    EXPECT_EQ(ResFreeFileSlot(), 0) << c.what;
    EXPECT_FALSE(ResInUse(400)) << c.what;
    EXPECT_EQ(gResDesc[ID_MRU_END].next, ID_LRU_END);
  }
}

// In 401 the count is at 140 and its three offsets, 14, 18 and 24, follow from 142. Writing 20
// over the first puts it above the second, 40 as the last passes the 24-byte body, and a count of
// 200 would need a table of 806 bytes.
TEST_F(Damaged, BodiesThatDoNotReadBackAreNotLoaded) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    Id bad;
  } cases[] = {
      // The last body shortened: the stream ends early.
      {"truncated compressed body",
       [&](Bytes& b) {
         // Only the low 24 bits are the stored length. This is the last entry, so halving it
         // shifts no other body.
         uint32_t stored = LE32(b, Entry(2, 6)) & 0xFFFFFF;
         Put32(b, Entry(2, 6), stored / 2);
       },
       402},
      {"compressed body of garbage",
       [&](Bytes& b) {
         // Body 401 starts at 140 and has 24 bytes, so 402 starts at 164.
         for (size_t i = 164; i < dir; ++i) b[i] = uint8_t(i * 37);
       },
       402},
      {"item offsets descending", [&](Bytes& b) { Put32(b, 140 + 2, 20); }, 401},
      {"item offset beyond the body", [&](Bytes& b) { Put32(b, 140 + 2 + 8, 40); }, 401},
      {"item table longer than the body", [&](Bytes& b) { b[140] = 200; }, 401},
  };
  for (const auto& c : cases) {
    Bytes b = good;
    c.damage(b);
    WriteBytes("bad.res", b);
    ResFileNum f = ResOpenResFile("bad.res", ROM_READ);
    ASSERT_GE(f, 0) << c.what;
    EXPECT_EQ(ResLockData(c.bad), nullptr) << c.what;
    EXPECT_EQ(ResGetData(c.bad), nullptr) << c.what;
    Bytes buf(4000, 0xEE);
    EXPECT_EQ(ResExtractData(c.bad, buf.data()), nullptr) << c.what;
    EXPECT_EQ(RefLockItem(MKREF(c.bad, 1)), nullptr) << c.what;
    // The undamaged neighbour must still load from the same file.
    EXPECT_EQ(At(ResLockData(400), 10), Bytes(10, 1)) << c.what;
    ResUnlockData(400);
    ResCloseResFile(f);
  }
}

}  // namespace
