// Record files over a small record of their own: lengths, zero extension,
// the read-only form, the header cache, and the full disk.
#include <fcntl.h>
#include <unistd.h>

#include "exitmsg.h"
#include "logtest.h"
#include "pelorglob.h"
#include "qzbytes.h"
#include "rfile.h"

// In memory this record usually takes 8 bytes, since b is aligned to 4. The codec below packs it
// into 6, so file offsets follow the codec's size and not sizeof.
struct Pair {
  uint16_t a;
  uint32_t b;
};

template <>
struct RecordCodec<Pair> {
  static constexpr size_t size = 6;
  // Both fields go out low byte first with no gap between them. get must read the same offsets, 0
  // for a and 2 for b.
  static void put(const Pair& p, uint8_t* b) {
    PutLE16(b, p.a);
    PutLE32(b + 2, p.b);
  }
  static void get(const uint8_t* b, Pair& p) {
    p.a = GetLE16(b);
    p.b = GetLE32(b + 2);
  }
};

namespace {

using PairFile = RecordFile<uint32_t, Pair>;
// H is the size of the uint32_t header and E must equal the codec's size. Entry n starts at H + n
// * E, so entry 3 starts at byte 22.
constexpr long H = 4, E = 6;

class RecordFiles : public LogTest {};

// The form taking a header value creates the file, and the form without one opens an existing
// file. The inner block closes the file before its bytes are compared.
TEST_F(RecordFiles, ANewFileHoldsTheHeaderAlone) {
  { PairFile f(0x11223344u, &pelorDatapath, "t.dat"); }
  EXPECT_EQ(bytes_of("t.dat"), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
  PairFile f(&pelorDatapath, "t.dat");
  EXPECT_TRUE(f.ok());
  EXPECT_EQ(f.header(), 0x11223344u);
  EXPECT_EQ(f.entry_count(), 0);
}

TEST_F(RecordFiles, AnEntryWrittenFirstExtendsWithZeroEntries) {
  {
    PairFile f(7u, &pelorDatapath, "t.dat");
    // Index 3 in a file without entries needs three zero entries before it: 18 zero bytes after
    // the header, then the record, 28 bytes in all.
    EXPECT_TRUE(f.recwrite(Pair{0x0102, 0xA0B0C0D0}, 3));
    EXPECT_EQ(f.entry_count(), 4);
  }
  EXPECT_EQ(size_of("t.dat"), H + 4 * E);
  const std::vector<uint8_t> b = bytes_of("t.dat");
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + H, b.begin() + H + 3 * E), std::vector<uint8_t>(3 * E, 0));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + H + 3 * E, b.end()),
            (std::vector<uint8_t>{0x02, 0x01, 0xD0, 0xC0, 0xB0, 0xA0}));
  PairFile f(&pelorDatapath, "t.dat", RF_READ_ONLY);
  // The nonzero start values show that the zeros really come from recread.
  Pair p{9, 9};
  EXPECT_TRUE(f.recread(p, 1));
  EXPECT_EQ(p.a, 0);
  EXPECT_EQ(p.b, 0u);
}

TEST_F(RecordFiles, ReadingPastTheEndExtendsOnlyAWritableFile) {
  {
    PairFile f(7u, &pelorDatapath, "t.dat");
    f.recwrite(Pair{1, 1}, 0);
    f.recwrite(Pair{2, 2}, 1);
  }
  const std::vector<uint8_t> two = bytes_of("t.dat");
  {
    PairFile f(&pelorDatapath, "t.dat", RF_READ_ONLY);
    Pair p{5, 5};
    // Entry 10 lies past the two stored ones. The read-only form fails but still clears the
    // record, where the writable form below grows the file to 11 entries, 70 bytes.
    EXPECT_FALSE(f.recread(p, 10));
    EXPECT_EQ(p.a, 0);
    EXPECT_EQ(p.b, 0u);
    EXPECT_FALSE(f.recwrite(Pair{3, 3}, 0));
    EXPECT_FALSE(f.recwrite(Pair{3, 3}, 2));
    // The header can be changed in memory even here. The bytes are compared after the block so
    // that a write from the destructor would show too.
    f.header() = 99;
    f.write_header();
    f.update_header();
  }
  EXPECT_EQ(bytes_of("t.dat"), two);
  {
    PairFile f(&pelorDatapath, "t.dat");
    Pair p{5, 5};
    EXPECT_TRUE(f.recread(p, 10));
    EXPECT_EQ(p.a, 0);
    EXPECT_EQ(p.b, 0u);
  }
  EXPECT_EQ(size_of("t.dat"), H + 11 * E);
}

TEST_F(RecordFiles, AShortReadIsReported) {
  // Four header bytes and only three of the entry's six. The missing ones decode as zero, giving b
  // = 0x78, and the partial entry is not counted: (7 - 4) / 6 is 0.
  put_bytes("t.dat", {1, 0, 0, 0, 0x34, 0x12, 0x78});
  PairFile f(&pelorDatapath, "t.dat", RF_READ_ONLY);
  Pair p{5, 5};
  EXPECT_FALSE(f.recread(p, 0));
  EXPECT_EQ(p.a, 0x1234);
  EXPECT_EQ(p.b, 0x78u);
  EXPECT_EQ(f.entry_count(), 0);
  EXPECT_FALSE(f.recread(p, -1));
}

TEST_F(RecordFiles, TheHeaderIsWrittenOnlyWhenMarked) {
  { PairFile f(1u, &pelorDatapath, "t.dat"); }
  {
    PairFile f(&pelorDatapath, "t.dat");
    f.write_header();  // nothing cached: no effect
    f.header() = 2;    // changed, never marked
  }
  EXPECT_EQ(bytes_of("t.dat"), (std::vector<uint8_t>{1, 0, 0, 0}));
  {
    PairFile f(&pelorDatapath, "t.dat");
    // write_header only marks the cached header, and the destructor writes it. update_header below
    // writes at once, and flush_header writes a marked header and drops the cached copy.
    f.header() = 3;
    f.write_header();
    EXPECT_EQ(bytes_of("t.dat")[0], 1);  // only at the end
  }
  EXPECT_EQ(bytes_of("t.dat")[0], 3);
  {
    PairFile f(&pelorDatapath, "t.dat");
    f.header() = 4;
    f.update_header();
    EXPECT_EQ(bytes_of("t.dat")[0], 4);
    f.header() = 5;
    f.write_header();
    f.flush_header();
    EXPECT_EQ(bytes_of("t.dat")[0], 5);
    EXPECT_EQ(f.header(), 5u);  // read again
  }
}

// Reading the header as zero must not lengthen a read-only file, while a writable one gets its
// four header bytes.
TEST_F(RecordFiles, AnEmptyFileGetsAZeroHeader) {
  put_bytes("t.dat", {});
  {
    PairFile f(&pelorDatapath, "t.dat", RF_READ_ONLY);
    EXPECT_EQ(f.header(), 0u);
  }
  EXPECT_EQ(size_of("t.dat"), 0);
  {
    PairFile f(&pelorDatapath, "t.dat");
    EXPECT_EQ(f.header(), 0u);
  }
  EXPECT_EQ(size_of("t.dat"), H);
}

TEST_F(RecordFiles, AFailedOpenSaysSoWithAZeroHeader) {
  // Opening without a header value never creates the file, and later calls fail quietly instead of
  // ending the program.
  PairFile f(&pelorDatapath, "missing.dat");
  EXPECT_FALSE(f.ok());
  EXPECT_EQ(f.header(), 0u);
  Pair p{5, 5};
  EXPECT_FALSE(f.recread(p, 0));
  EXPECT_EQ(p.a, 0);
  EXPECT_FALSE(f.recwrite(p, 0));
  EXPECT_FALSE(f.safe_seek(0, 4));
  EXPECT_FALSE(exists("missing.dat"));
}

TEST_F(RecordFiles, AFailedCreateEndsTheProgramNamingTheFile) {
  EXPECT_EQ(fatal([] { PairFile f(1u, &pelorDatapath, "nofolder/t.dat"); }), "Can't create nofolder/t.dat\n");
}

TEST_F(RecordFiles, SafeSeekExtendsAndSeeks) {
  PairFile f(1u, &pelorDatapath, "t.dat");
  // The range counts from the start of the file, header included: 10 + 20 gives a length of 30.
  EXPECT_TRUE(f.safe_seek(10, 20));
  EXPECT_EQ(f.length(), 30u);
  EXPECT_EQ(size_of("t.dat"), 30);
}

TEST_F(RecordFiles, AFullDiskEndsWithTheLanguagesMessage) {
  struct Case {
    int lang;
    int text;
  } cases[] = {{2, 2}, {9, 0}, {0, 0}, {4, 4}, {-1, 0}};
  for (const Case& c : cases) {
    which_lang = c.lang;
    { PairFile f(1u, &pelorDatapath, "t.dat"); }
    const std::string message = fatal([] {
      PairFile f(&pelorDatapath, "t.dat");
      FileLimit limit(100);
      // Entry 1000 would end at byte 6010, far over the limit of 100. The file must afterwards be
      // back at its header alone.
      f.recwrite(Pair{1, 1}, 1000);
    });
    EXPECT_EQ(message, space_message[c.text]) << c.lang;
    EXPECT_EQ(size_of("t.dat"), H);
  }
}

TEST_F(RecordFiles, AFailedWriteCountsAsAFullDisk) {
  which_lang = 1;
  // Writes there always fail with no space left.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(fatal([] {
              PairFile f(&pelorDatapath, "/dev/full");
              f.recwrite(Pair{1, 1}, 0);
            }),
            space_message[1]);
  EXPECT_EQ(fatal([] { PairFile f(1u, &pelorDatapath, "/dev/full"); }), space_message[1]);
}

// After the disk filled nothing more is written, not even by the destructor.
TEST_F(RecordFiles, NothingIsWrittenAfterTheDiskFilled) {
  { PairFile f(1u, &pelorDatapath, "t.dat"); }
  // A hook that returns lets the test go on after the fatal exit, so the state of the file object
  // can be checked.
  SetExitHook([](int) {});
  {
    PairFile f(&pelorDatapath, "t.dat");
    f.header() = 9;
    f.write_header();
    {
      FileLimit limit(100);
      EXPECT_FALSE(f.recwrite(Pair{1, 1}, 1000));
    }
    // The limit ended with the inner block, so this small write fails only because the object
    // remembers the full disk.
    EXPECT_FALSE(f.recwrite(Pair{1, 1}, 0));
  }
  // Hook and message outlive the test, so both are cleared for the tests that follow.
  SetExitHook(nullptr);
  SetExitMessage(nullptr);
  EXPECT_EQ(bytes_of("t.dat"), (std::vector<uint8_t>{1, 0, 0, 0}));
}

}  // namespace
