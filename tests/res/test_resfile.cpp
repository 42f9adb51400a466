/*
 * Writes resource files through the library, then checks both their raw bytes and what the library
 * returns after opening them again. The usual path is ResMake to hand over a block, ResWrite to
 * place it in the file, ResCloseResFile to put the directory behind the data, and ResOpenResFile
 * to read it back. The id table, the cache, the lock counts and the file slots are shared between
 * open files, so what one open or close does shows up in the others. Tests therefore close files,
 * or restart the library, where a slot number or an id's owner matters.
 */
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "memall.h"
#include "resfix.h"

namespace {

using ResFile = ResTest;

// The header takes 128 bytes and an empty directory 6: a two-byte count and a four-byte offset of
// the data, so 128 + 6 = 134.
TEST_F(ResFile, EmptyNewFileClosesTo134Bytes) {
  ResFileNum f = ResOpenResFile("empty.res", ROM_CREATE);
  ASSERT_GE(f, 0);
  ASSERT_EQ(ResCloseResFile(f), 0);
  Bytes b = ReadBytes("empty.res");
  ASSERT_EQ(b.size(), 134u);
  EXPECT_EQ(0, memcmp(b.data(), "QZ Res File v2\r\n", 16));
  EXPECT_EQ(b[16], 0x1A);
  for (size_t i = 17; i < 124; ++i) EXPECT_EQ(b[i], 0) << i;
  // With no data in between, the directory's offset and the start of the data are the same, 128.
  EXPECT_EQ(LE32(b, 124), 128u);
  EXPECT_EQ(LE16(b, 128), 0);
  EXPECT_EQ(LE32(b, 130), 128u);
}

// Data is padded to a multiple of four. 5 bytes at 128 end at 133, so the next block starts at
// 136; its 8 bytes end at 144 and need no padding; 1 byte there ends at 145, which puts the
// directory at 148.
TEST_F(ResFile, LayoutOfThreeResources) {
  MakeFile("three.res", {{10, Bytes(5, 0xA1), 0, 7}, {11, Bytes(8, 0xB2), 0, 8}, {12, Bytes(1, 0xC3), 0, 9}});
  Bytes b = ReadBytes("three.res");
  ASSERT_EQ(b.size(), 148u + 6 + 3 * 10);
  EXPECT_EQ(LE32(b, 124), 148u);
  struct Place {
    size_t at, size;
    uint8_t value;
  } places[] = {{128, 5, 0xA1}, {136, 8, 0xB2}, {144, 1, 0xC3}};
  for (const auto& p : places)
    for (size_t i = 0; i < p.size; ++i) EXPECT_EQ(b[p.at + i], p.value);
  // Padding must be written as zeros, not as whatever lay in a buffer.
  for (size_t i : {133, 134, 135, 145, 146, 147}) EXPECT_EQ(b[i], 0) << "padding at " << i;
  EXPECT_EQ(LE16(b, 148), 3);
  EXPECT_EQ(LE32(b, 150), 128u);
  // Entries: id, size in memory | flags << 24, stored size | type << 24.
  EXPECT_EQ(LE16(b, 154), 10);
  EXPECT_EQ(LE32(b, 156), 5u);
  // The type shares its word with the stored size, which leaves 24 bits for the size. Entries are
  // 10 bytes, so the third one starts at 154 + 20 = 174.
  EXPECT_EQ(LE32(b, 160), 5u | 7u << 24);
  EXPECT_EQ(LE16(b, 174), 12);
  EXPECT_EQ(LE32(b, 180), 1u | 9u << 24);

  ASSERT_GE(ResOpenResFile("three.res", ROM_READ), 0);
  EXPECT_EQ(At(ResLockData(11), 8), Bytes(8, 0xB2));
  EXPECT_EQ(ResType(12), 9);
  EXPECT_EQ(ResSize(10), 5u);
}

// The comment has room for 94 characters, bytes 16 to 109. Of the 120 given, 26 are dropped so
// that the 0x1A and the zero after it still fit.
TEST_F(ResFile, CommentIsCutAndTerminated) {
  ResFileNum f = ResOpenResFile("c.res", ROM_CREATE);
  ResSetComment(f, std::string(120, 'x').c_str());
  ResCloseResFile(f);
  Bytes b = ReadBytes("c.res");
  EXPECT_EQ(Bytes(b.begin() + 16, b.begin() + 110), Bytes(94, 'x'));
  EXPECT_EQ(b[110], 0x1A);
  EXPECT_EQ(b[111], 0);
}

// In a file opened for modifying, a rewrite goes behind the existing data and the old entry stays
// with id 0. Data that was there before the open is not moved until ResPack is called.
TEST_F(ResFile, RewriteInModifyModeKeepsAHoleUntilPack) {
  MakeFile("m.res", {{20, Bytes(6, 1)}, {21, Bytes(3, 2)}});
  ResFileNum f = ResOpenResFile("m.res", ROM_MODIFY);
  ASSERT_GE(f, 0);
  ASSERT_TRUE(ResMake(20, Block(Bytes(9, 3)), 9, 0, f, 0));
  // The result is the padded size: 9 bytes take up 12 in the file.
  EXPECT_EQ(ResWrite(20), 12);
  ASSERT_EQ(ResDirCount(f), 3);
  ResDirInfo e;
  ASSERT_TRUE(ResDirGet(f, 0, &e));
  EXPECT_EQ(e.id, 0);  // the old copy, erased, still in its place
  EXPECT_EQ(e.offset, 128u);
  ASSERT_TRUE(ResDirGet(f, 1, &e));
  EXPECT_EQ(e.offset, 136u);
  ASSERT_TRUE(ResDirGet(f, 2, &e));
  EXPECT_EQ(e.offset, 140u);
  // The result is the erased copy's own 6 bytes, although closing the hole moves later data down
  // by the padded 8.
  EXPECT_EQ(ResPack(f), 6);
  EXPECT_EQ(ResDirCount(f), 2);
  ASSERT_TRUE(ResDirGet(f, 1, &e));
  EXPECT_EQ(e.id, 20);
  // 21 now sits at 128 and takes 4 bytes with padding, so 20 moves from 140 to 132 and ends at
  // 144, where the directory goes.
  EXPECT_EQ(e.offset, 132u);
  ASSERT_EQ(ResCloseResFile(f), 0);
  EXPECT_EQ(ReadBytes("m.res").size(), 144u + 6 + 20);

  ASSERT_GE(ResOpenResFile("m.res", ROM_READ), 0);
  EXPECT_EQ(At(ResLockData(20), 9), Bytes(9, 3));
  EXPECT_EQ(At(ResLockData(21), 3), Bytes(3, 2));
}

// A file made with ROM_CREATE keeps no holes: the old copy of 30 goes away during the rewrite, so
// two entries remain instead of three.
TEST_F(ResFile, RewriteInFileCreatedThisRunPacksAtOnce) {
  ResFileNum f = ResOpenResFile("n.res", ROM_CREATE);
  ASSERT_TRUE(ResMake(30, Block(Bytes(6, 1)), 6, 0, f, 0));
  ResWrite(30);
  ASSERT_TRUE(ResMake(31, Block(Bytes(2, 2)), 2, 0, f, 0));
  ResWrite(31);
  ASSERT_TRUE(ResMake(30, Block(Bytes(4, 3)), 4, 0, f, 0));
  ResWrite(30);
  ASSERT_EQ(ResDirCount(f), 2);
  ResDirInfo e;
  ASSERT_TRUE(ResDirGet(f, 0, &e));
  // The rewritten resource goes to the end, so directory order follows the last write and not the
  // id.
  EXPECT_EQ(e.id, 31);
  EXPECT_EQ(e.offset, 128u);
  ASSERT_TRUE(ResDirGet(f, 1, &e));
  EXPECT_EQ(e.offset, 132u);
  // Packing must also update the descriptor in memory, or a later read of 30 would use the place
  // it had before the move.
  EXPECT_EQ(RESDESC(30)->offset, 132u);
  ResCloseResFile(f);
  EXPECT_EQ(ReadBytes("n.res").size(), 136u + 6 + 20);
  ASSERT_GE(ResOpenResFile("n.res", ROM_READ), 0);
  EXPECT_EQ(At(ResLockData(30), 4), Bytes(4, 3));
  EXPECT_EQ(At(ResLockData(31), 2), Bytes(2, 2));
}

// The three blocks start at 128, 136 and 144. Each removal shifts the ones behind it, and the
// descriptors have to follow: 42 goes from 144 to 136 and then to 128.
TEST_F(ResFile, EraseAndKillLeaveNoStaleOffset) {
  ResFileNum f = ResOpenResFile("k.res", ROM_CREATE);
  for (Id id : {40, 41, 42}) {
    ASSERT_TRUE(ResMake(id, Block(Bytes(8, uint8_t(id))), 8, 0, f, 0));
    ResWrite(id);
  }
  ResKill(40);  // packs at once: 41 and 42 move down
  EXPECT_FALSE(ResInUse(40));
  EXPECT_EQ(ResLockData(40), nullptr);
  EXPECT_FALSE(ResEraseIfInFile(40));
  EXPECT_TRUE(ResEraseIfInFile(41));  // loaded: kept as made, no file place
  // Offset 1 marks a resource that exists in memory but has no place in a file. Real data starts
  // at 128, so the two cannot be confused.
  EXPECT_EQ(RESDESC(41)->offset, 1u);
  EXPECT_EQ(RESDESC(42)->offset, 128u);
  ResCloseResFile(f);
  ASSERT_GE(ResOpenResFile("k.res", ROM_READ), 0);
  // 41 had no place in the file when it was closed, so it is gone after the reopen.
  EXPECT_FALSE(ResInUse(41));
  EXPECT_EQ(At(ResLockData(42), 8), Bytes(8, 42));
}

// The id table has one entry per id, so opening a second file with the same id takes the entry
// over.
TEST_F(ResFile, LaterFileSuppliesTheId) {
  MakeFile("first.res", {{700, Bytes(4, 1)}});
  MakeFile("second.res", {{700, Bytes(4, 2)}});
  ResFileNum a = ResOpenResFile("first.res", ROM_READ);
  ResFileNum b = ResOpenResFile("second.res", ROM_READ);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(At(ResGetData(700), 4), Bytes(4, 2));
  ResCloseResFile(b);
  // Closing the supplier drops the id altogether. There is no fallback to first.res although it is
  // still open; only opening that file again brings the id back.
  EXPECT_FALSE(ResInUse(700));
  EXPECT_EQ(ResGetData(700), nullptr);
  ResCloseResFile(a);
  ASSERT_GE(ResOpenResFile("first.res", ROM_READ), 0);
  EXPECT_EQ(At(ResGetData(700), 4), Bytes(4, 1));
}

// A caller may keep a pointer for as long as it holds a lock, so replacing the resource, by
// another file or by ResMake, must leave the locked block alone.
TEST_F(ResFile, LockedDataOutlivesItsReplacement) {
  MakeFile("first.res", {{701, Bytes(64, 1)}});
  MakeFile("second.res", {{701, Bytes(64, 2)}});
  ASSERT_GE(ResOpenResFile("first.res", ROM_READ), 0);
  const uint8_t* held = static_cast<const uint8_t*>(ResLockData(701));
  ASSERT_TRUE(held);
  ASSERT_GE(ResOpenResFile("second.res", ROM_READ), 0);
  EXPECT_EQ(At(held, 64), Bytes(64, 1));  // still valid (the sanitizer build checks)
  EXPECT_EQ(At(ResLockData(701), 64), Bytes(64, 2));
  ResUnlockData(701);  // the older holder's unlock frees the old block
  ResUnlockData(701);
  // Both holders count on the one descriptor: the lock taken before the replacement and the one
  // after it make 2, and two unlocks bring it to 0.
  EXPECT_EQ(RESDESC(701)->lock, 0u);

  // The same when ResMake replaces it.
  ResFileNum w = ResOpenResFile("third.res", ROM_CREATE);
  held = static_cast<const uint8_t*>(ResLockData(701));
  ASSERT_TRUE(ResMake(701, Block(Bytes(3, 9)), 3, 0, w, 0));
  EXPECT_EQ(At(held, 64), Bytes(64, 2));
  ResUnlockData(701);
  EXPECT_EQ(RESDESC(701)->lock, 1u);  // the made resource stays locked
}

// Unlocks name only the id, so neither copy of a replaced id may go while a
// lock taken on the id is still out. Two orders: the new copy locked and
// unlocked while the old holder keeps its lock, and the old holder done
// before the new copy is locked.
TEST_F(ResFile, ReplacedBlockWaitsForEveryLockOnItsId) {
  MakeFile("first.res", {{702, Bytes(64, 1)}});
  MakeFile("second.res", {{702, Bytes(64, 2)}});
  for (bool oldHolderLast : {true, false}) {
    SCOPED_TRACE(oldHolderLast ? "old holder unlocks last" : "old holder unlocks first");
    ResFileNum a = ResOpenResFile("first.res", ROM_READ);
    ASSERT_GE(a, 0);
    const uint8_t* held = static_cast<const uint8_t*>(ResLockData(702));
    ASSERT_TRUE(held);
    // Taken while just the first copy is loaded. Both copies are 64 bytes, so this figure also
    // fits the state where only the second one is left.
    size_t oneCopy = ResMemoryInUse();
    ResFileNum b = ResOpenResFile("second.res", ROM_READ);
    ASSERT_GE(b, 0);
    if (!oldHolderLast) {
      ResUnlockData(702);
      EXPECT_LT(ResMemoryInUse(), oneCopy);  // nobody can hold the old block now
    }
    const uint8_t* fresh = static_cast<const uint8_t*>(ResLockData(702));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(At(fresh, 64), Bytes(64, 2));
    if (oldHolderLast) {
      size_t twoCopies = ResMemoryInUse();
      EXPECT_GT(twoCopies, oneCopy);
      ResUnlockData(702);
      // One lock is out and either copy may be its holder's.
      EXPECT_EQ(At(held, 64), Bytes(64, 1));  // the sanitizer build checks the read
      EXPECT_EQ(At(fresh, 64), Bytes(64, 2));
      // The first unlock may free nothing: the count fell from 2 to 1, and the library cannot tell
      // which holder is done.
      EXPECT_EQ(ResMemoryInUse(), twoCopies);
      EXPECT_EQ(RESDESC(702)->lock, 1u);
      // A locked resource must stay out of the purge order, or a purge could free it under its
      // holder.
      for (Id id : LruOrder()) EXPECT_NE(id, 702);
    }
    ResUnlockData(702);
    // Every lock given back: only the new block is left, waiting in the cache.
    EXPECT_EQ(ResMemoryInUse(), oneCopy);
    EXPECT_EQ(RESDESC(702)->lock, 0u);
    ASSERT_FALSE(LruOrder().empty());
    EXPECT_EQ(LruOrder().front(), 702);
    // The same pointer comes back, so the cached block was reused and not loaded again.
    EXPECT_EQ(ResGetData(702), fresh);
    EXPECT_EQ(warnings, 0);
    ResCloseResFile(b);
    ResCloseResFile(a);
  }
}

// The table grows in steps of 1024 entries, and the new top index is the last one of the step that
// holds the id: 1023 fits the starting table, 1024 needs 2047, and 2048 needs 3071.
TEST_F(ResFile, IdTableGrowsInSteps) {
  struct Case {
    Id id;
    Id max;
  } cases[] = {{1023, 1023}, {1024, 2047}, {2047, 2047}, {2048, 3071}, {65535, 65535}};
  for (const auto& c : cases) {
    ResShutdown();
    ResStartup();
    std::string name = "g" + std::to_string(c.id) + ".res";
    MakeFile(name.c_str(), {{c.id, Bytes(2, 5)}});
    // MakeFile used the same id, so the library is restarted to measure the growth caused by the
    // open alone.
    ResShutdown();
    ResStartup();
    EXPECT_EQ(resDescMax, 1023);
    ASSERT_GE(ResOpenResFile(name.c_str(), ROM_READ), 0);
    EXPECT_EQ(resDescMax, c.max) << c.id;
    EXPECT_EQ(At(ResLockData(c.id), 2), Bytes(2, 5));
    ResUnlockData(c.id);
  }
  // With the file closed no high id is in use, and compacting can shrink the table to its first
  // step.
  ResCloseResFile(0);
  ResCompactDescTable();
  EXPECT_EQ(resDescMax, 1023);
}

// Flipping one bit in each of the 16 signature bytes in turn shows that the whole signature is
// compared, not just a prefix.
TEST_F(ResFile, SignatureMismatchInAnyByte) {
  MakeFile("good.res", {{50, Bytes(3, 1)}});
  Bytes good = ReadBytes("good.res");
  for (size_t i = 0; i < 16; ++i) {
    Bytes b = good;
    b[i] ^= 0x20;
    WriteBytes("bad.res", b);
    EXPECT_EQ(ResOpenResFile("bad.res", ROM_READ), -3) << i;
  }
  // Sixteen refused opens must each give their slot back, so slot 0 is still free.
  EXPECT_EQ(ResFreeFileSlot(), 0);
}

// A file that cannot be opened gives -2, be it missing or a directory, and a full slot table gives
// -1. ROM_EDITCREATE makes the missing file instead.
TEST_F(ResFile, OpenResults) {
  MakeFile("x.res", {{60, Bytes(3, 1)}});
  EXPECT_EQ(ResOpenResFile("missing.res", ROM_READ), -2);
  EXPECT_EQ(ResOpenResFile("missing.res", ROM_MODIFY), -2);
  std::filesystem::create_directory("sub");
  EXPECT_EQ(ResOpenResFile("sub", ROM_READ), -2);
  ResFileNum c = ResOpenResFile("missing.res", ROM_EDITCREATE);
  EXPECT_GE(c, 0);
  ResCloseResFile(c);
  EXPECT_EQ(ReadBytes("missing.res").size(), 134u);
  // Numbering from 0 also proves that the failed opens above kept no slot. The same file may be
  // open in several slots at once.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ResOpenResFile("x.res", ROM_READ), i);
  EXPECT_EQ(ResFreeFileSlot(), -1);
  EXPECT_EQ(ResOpenResFile("x.res", ROM_READ), -1);
}

// The file is found by a name in the wrong case, through a path with backslashes. Both ';' and '+'
// separate folders, and a folder that does not exist is skipped.
TEST_F(ResFile, SearchPathDosNamesAndHookFolder) {
  std::filesystem::create_directories("Data/Hook");
  MakeFile("Data/Hook/Pile.res", {{80, Bytes(10, 4)}});
  ResAddSearchPath("nowhere;data+data\\hook");
  // The hook is a lambda without captures, so its results go to statics. They are reset here
  // because they outlive a run of the test.
  static long gotSize;
  static Id gotId;
  gotSize = -1;
  gotId = 0;
  ResSetFolderHook("DATA\\HOOK\\", [](long size, Id id) {
    gotSize = size;
    gotId = id;
  });
  ASSERT_GE(ResOpenResFile("PILE.RES", ROM_READ), 0);
  // The open only marks resources from the hooked folder. The hook itself is called when the data
  // is loaded, with the size and the id.
  EXPECT_TRUE(ResFlags(80) & RDF_FOLDERHOOK);
  ASSERT_TRUE(ResLockData(80));
  EXPECT_EQ(gotSize, 10);
  EXPECT_EQ(gotId, 80);
}

// Loading 91 in the middle of the directory walk must not disturb the walk: 92 comes after it and
// still has to be found.
TEST_F(ResFile, LoadOnOpenKeepsTheWalkGoing) {
  MakeFile("pre.res", {{90, Bytes(5, 1)}, {91, Bytes(7, 2), RDF_LOADONOPEN}, {92, Bytes(3, 3)}});
  ASSERT_GE(ResOpenResFile("pre.res", ROM_READ), 0);
  EXPECT_EQ(At(ResPtr(91), 7), Bytes(7, 2));
  EXPECT_EQ(LruOrder(), std::vector<Id>{91});
  // ResPtr does not load, so null here means that 90 was left on disk.
  EXPECT_EQ(ResPtr(90), nullptr);
  EXPECT_EQ(At(ResLockData(92), 3), Bytes(3, 3));
}

TEST_F(ResFile, CompressedResourcesAndTheCompressorGivingUp) {
  // The first pattern compresses to less than half its size. The second does not shrink, so the
  // writer must store it plain and clear the flag, or a reader would try to expand plain data.
  Bytes text = Pattern(5000, 1, 4), noise = Pattern(300, 2);
  MakeFile("z.res", {{100, text, RDF_LZW}, {101, noise, RDF_LZW}, {102, Bytes(), RDF_LZW}});
  ResFileNum f = ResOpenResFile("z.res", ROM_READ, true);
  ASSERT_GE(f, 0);
  ResDirInfo e;
  ASSERT_TRUE(ResDirGet(f, 0, &e));
  EXPECT_EQ(e.flags, RDF_LZW);
  EXPECT_LT(e.csize, 5000u / 2);
  EXPECT_EQ(e.size, 5000u);
  ASSERT_TRUE(ResDirGet(f, 1, &e));
  EXPECT_EQ(e.flags, 0);  // stored plain
  EXPECT_EQ(e.csize, 300u);
  EXPECT_EQ(At(ResLockData(100), text.size()), text);
  EXPECT_EQ(At(ResLockData(101), noise.size()), noise);
  // A null result therefore does not prove that the id is missing; ResInUse tells the two cases
  // apart.
  EXPECT_EQ(ResLockData(102), nullptr);  // size 0 loads nothing
  EXPECT_TRUE(ResInUse(102));
  // Through the writer's scratch buffer too.
  Bytes scratch(8000);
  // The global points into a local vector, so it has to be cleared before the vector goes away.
  restemp_buffer = scratch.data();
  restemp_buffer_size = long(scratch.size());
  MakeFile("z2.res", {{103, text, RDF_LZW}});
  restemp_buffer = nullptr;
  restemp_buffer_size = 0;
  ASSERT_GE(ResOpenResFile("z2.res", ROM_READ), 0);
  EXPECT_EQ(At(ResLockData(103), text.size()), text);
}

// Lets write() fail with EFBIG beyond a size, instead of a signal.
struct FileSizeLimit {
  rlimit old;
  explicit FileSizeLimit(rlim_t bytes) {
    // The default action of SIGXFSZ ends the process. With the signal ignored, write() returns an
    // error that the library can report.
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit r = old;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

// 110 fills bytes 128 to 167, so 111 goes to 168 and ends at 568. A limit of 300 cuts that write
// short, and the failed attempt must leave no directory entry and no offset behind.
TEST_F(ResFile, ShortWritesChangeNothingAndAreReported) {
  ResFileNum f = ResOpenResFile("s.res", ROM_CREATE);
  ASSERT_TRUE(ResMake(110, Block(Bytes(40, 1)), 40, 0, f, 0));
  ASSERT_EQ(ResWrite(110), 40);
  ASSERT_TRUE(ResMake(111, Block(Bytes(400, 2)), 400, 0, f, 0));
  {
    FileSizeLimit limit(300);
    EXPECT_EQ(ResWrite(111), -1);
  }
  EXPECT_EQ(RESDESC(111)->offset, 1u);
  EXPECT_EQ(ResDirCount(f), 1);
  // The retry starts at 168 again, over what the failed write left.
  EXPECT_EQ(ResWrite(111), 400);
  EXPECT_EQ(RESDESC(111)->offset, 168u);
  {
    FileSizeLimit limit(570);  // the directory ends at 568 + 26
    warnings = 0;
    EXPECT_EQ(ResCloseResFile(f), -1);
    EXPECT_GT(warnings, 0);
  }
  // The slot is released even when the close reports a failure, so a caller must not close the
  // same number twice.
  EXPECT_EQ(ResFreeFileSlot(), 0);
}

// ResWrite needs memory for compressing, and getting memory may purge unlocked resources. The one
// being written is such a resource, so it must be held until the write is done.
TEST_F(ResFile, WritingAnUnlockedResourceHoldsItThroughAPurge) {
  MakeFile("u.res", {{130, Pattern(30000, 3, 2), RDF_LZW}});
  ResFileNum f = ResOpenResFile("u.res", ROM_MODIFY);
  uint8_t* p = static_cast<uint8_t*>(ResGetData(130));
  ASSERT_TRUE(p);
  // Changing one byte in place makes the copy in memory differ from the one in the file, so a
  // silent reload from disk would be noticed.
  p[0] ^= 1;
  Bytes changed = At(p, 30000);
  // No room for the compressor's buffer: the purge may not take 130 itself.
  ResSetMemoryCap(ResMemoryInUse() + 100);
  EXPECT_EQ(ResWrite(130), 30000);
  ResSetMemoryCap(0);
  EXPECT_EQ(LruOrder(), std::vector<Id>{130});
  // The hold taken for the write must be given back, or 130 could never be purged again.
  EXPECT_EQ(RESDESC(130)->lock, 0u);
  ResCloseResFile(f);
  ASSERT_GE(ResOpenResFile("u.res", ROM_READ), 0);
  EXPECT_EQ(At(ResLockData(130), 30000), changed);
  EXPECT_EQ(ResFlags(130), 0);  // stored plain this time
}

// Each refusal is reported by the return value: false from ResMake, -1 from ResWrite, and 0 from
// ResPack.
TEST_F(ResFile, WriterRefusals) {
  ResFileNum r = ResOpenResFile("ro.res", ROM_CREATE);
  ResCloseResFile(r);
  r = ResOpenResFile("ro.res", ROM_READ);
  // A refused ResMake does not take the block. The same pointer is offered three times and then
  // freed here.
  void* p = MemAlloc(4);
  EXPECT_FALSE(ResMake(120, p, 4, 0, r, 0));  // read-only file
  EXPECT_FALSE(ResMake(2, p, 4, 0, r, 0));
  EXPECT_FALSE(ResMake(120, p, 4, 0, 9, 0));  // no such file
  MemFree(p);
  // No ResMake succeeded for 120, so there is nothing to write.
  EXPECT_EQ(ResWrite(120), -1);
  EXPECT_EQ(ResWrite(0), -1);
  EXPECT_EQ(ResPack(r), 0);  // no edit information
}

}  // namespace
