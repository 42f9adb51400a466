#include <gtest/gtest.h>

#include <cstring>

#include "qzbytes.h"

// Fields sit at odd offsets in the records, and high bytes must not smear
// into the sign or the neighbouring bytes.
TEST(QzBytes, ReadsLittleEndianAtAnyOffset) {
  const uint8_t b[] = {0xAA, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x80};
  EXPECT_EQ(GetLE16(b + 1), 0x1234u);
  EXPECT_EQ(GetLE16(b + 3), 0xFFFEu);
  EXPECT_EQ(GetLE16s(b + 3), -2);
  EXPECT_EQ(GetLE16s(b + 1), 0x1234);
  EXPECT_EQ(GetLE32(b + 5), 0x80345678u);
  EXPECT_EQ(GetLE32s(b + 5), int32_t(0x80345678u));
  EXPECT_EQ(GetLE32(b + 1), 0xFFFE1234u);
}

TEST(QzBytes, WritesOnlyItsOwnBytesAndReadsBack) {
  uint8_t b[8];
  memset(b, 0xCC, sizeof b);
  PutLE16(b + 1, 0xBEEF);
  PutLE32(b + 3, 0xDEADF00Du);
  const uint8_t want[] = {0xCC, 0xEF, 0xBE, 0x0D, 0xF0, 0xAD, 0xDE, 0xCC};
  EXPECT_EQ(0, memcmp(b, want, sizeof b));
  EXPECT_EQ(GetLE16(b + 1), 0xBEEFu);
  EXPECT_EQ(GetLE32(b + 3), 0xDEADF00Du);
}
