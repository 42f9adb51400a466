/*
 * Checks reading a byte range of a resource into the caller's buffer. A range is accepted only for
 * a plain resource and only when it lies within the body; a refusal must leave the buffer as it
 * was. Both tests therefore fill the buffer with 0xEE first and compare it afterwards.
 */
#include <cstring>

#include "resfix.h"

namespace {

using ResRange = ResTest;

TEST_F(ResRange, ReadsOnlyTheRangeOfAPlainResource) {
  const Bytes body = Pattern(4096, 7);
  MakeFile("r.res", {{20, body, 0, 53}, {21, Pattern(300, 3, 4), RDF_LZW, 53}});
  ASSERT_GE(ResOpenResFile("r.res", ROM_READ), 0);

  // An empty range is fine at 4096, the very end of the body, but not at 4097.
  struct Case {
    uint32_t offset, count;
    bool ok;
  } cases[] = {
      {1024, 1024, true}, {0, 4096, true}, {4095, 1, true}, {4096, 0, true}, {0, 0, true},
      {4095, 2, false},   {4097, 0, false}, {0xFFFFFFFFu, 2, false},  // offset + count wraps 32 bits
  };
  for (const Case& c : cases) {
    // The range lands 10 bytes in, which leaves guard bytes on both sides: 10 before and at least
    // 94 after.
    Bytes buf(4200, 0xEE);
    EXPECT_EQ(ResExtractRange(20, buf.data() + 10, c.offset, c.count), c.ok) << c.offset << "+" << c.count;
    for (size_t i = 0; i < buf.size(); ++i) {
      const bool inside = c.ok && i >= 10 && i < 10 + c.count;
      // For offset 1024, buffer byte 10 must equal body byte 1024.
      const uint8_t want = inside ? body[c.offset + i - 10] : 0xEE;
      ASSERT_EQ(buf[i], want) << c.offset << "+" << c.count << " at " << i;
    }
  }
}

TEST_F(ResRange, RefusesCompressedCompoundAndUnknownIds) {
  MakeFile("r.res", {{21, Pattern(3000, 3, 4), RDF_LZW, 53}});
  ResFileNum f = ResOpenResFile("c.res", ROM_CREATE);
  ASSERT_GE(f, 0);
  ASSERT_TRUE(ResMakeCompound(22, 52, f, 0));
  const Bytes item = Pattern(64, 1);
  ASSERT_TRUE(ResAddRef(MKREF(22, 0), item.data(), uint32_t(item.size())));
  ASSERT_GT(ResWrite(22), 0);
  ASSERT_EQ(ResCloseResFile(f), 0);
  ASSERT_GE(ResOpenResFile("r.res", ROM_READ), 0);
  ASSERT_GE(ResOpenResFile("c.res", ROM_READ), 0);
  // The id is known and long enough, so the refusal of 16 bytes below is not a matter of range.
  ASSERT_EQ(ResSize(21), 3000u);

  Bytes buf(64, 0xEE);
  EXPECT_FALSE(ResExtractRange(21, buf.data(), 0, 16));
  EXPECT_FALSE(ResExtractRange(22, buf.data(), 0, 16));
  EXPECT_FALSE(ResExtractRange(23, buf.data(), 0, 16));
  EXPECT_FALSE(ResExtractRange(0, buf.data(), 0, 0));
  EXPECT_EQ(buf, Bytes(64, 0xEE));
}

}  // namespace
