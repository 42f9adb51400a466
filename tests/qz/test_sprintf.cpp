/*
 * Checks the project's own printf family: its conversions, its bounds, texts looked up by id, and
 * formats that come from data. Conversions are run through F, which also compares the returned
 * count with the text's length. The later tests call the bounded and checked forms directly, since
 * there the return value and the bytes left untouched matter. The string hook and the message hook
 * are global, so the tests that set them put them back to null.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dbg.h"
#include "qzsprintf.h"

namespace {
std::string F(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  int n = qz_vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // The count must be that of the characters stored; a mismatch names the format but lets the test
  // go on.
  EXPECT_EQ(n, int(strlen(buf))) << fmt;
  return buf;
}
}  // namespace

TEST(QzSprintf, Conversions) {
  // Fixed point values are the integer divided by 65536 for f and q, by 256 for F and Q: 0x18000
  // and 0x180 both give 1.5. Rounding adds a half and goes down, so "%.0f" turns 1.5 into 2 and
  // -1.5 into -1. More than four decimals are cut to four. An "h" keeps the low 16 bits, so
  // 0x12345 prints as 9029 (0x2345), but B and d ignore it.
  struct {
    std::string got;
    const char* want;
  } rows[] = {
      // signed decimal, width, flags
      {F("%d", 0), "0"},
      {F("%5d", -42), "  -42"},
      {F("%05d", -42), "-0042"},
      {F("%-5d|", -42), "-42  |"},
      {F("%-05d|", -42), "-42  |"},
      {F("%i", int32_t(0x80000000)), "-2147483648"},
      {F("%2d", 12345), "12345"},
      {F("%ld %Ld", 7, -7), "7 -7"},
      {F("%+d % d", 3, 4), "3 4"},
      {F("%hd", 0x12345), "74565"},  // "h" is for u, x, X and o only
      // unsigned, hex, octal
      {F("%u", -1), "4294967295"},
      {F("%hu %u", 0x12345, 0x12345), "9029 74565"},
      {F("%x %X", 0xBEEF, 0xBEEF), "beef BEEF"},
      {F("%#06x", 255), "0x00ff"},
      {F("%#X", 255), "0XFF"},
      {F("%#x", 0), "0"},
      {F("%#6x", 255), "  0xff"},
      {F("%hx", 0xABCDE), "bcde"},
      {F("%o %#o", 8, 8), "10 010"},
      {F("%#05o", 8), "00010"},
      {F("%ho", 0x10008), "10"},
      // binary, booleans, characters
      {F("%B", 5), "0b101"},
      {F("%B", 0), "0b0"},
      {F("%B", -1), "0b11111111111111111111111111111111"},
      {F("%hB", 0x10001), "0b10000000000000001"},
      {F("%b %b", 2, 0x100), "TRUE FALSE"},
      {F("%#b%#b", 0, 7), "FT"},
      {F("%6b|", 1), "  TRUE|"},
      {F("%06b|", 1), "  TRUE|"},
      {F("%-6b|", 0), "FALSE |"},
      {F("%c%c", 'A' + 0x100, 'z'), "Az"},
      {F("%03c", 'q'), "  q"},
      // texts
      {F("%s|%s|", "abc", (const char*)nullptr), "abc||"},
      {F("%.2s", "abcdef"), "ab"},
      {F("%5.1s|%-4s|", "xyz", "ab"), "    x|ab  |"},
      {F("%05s", "ab"), "   ab"},
      // 16.16 and 24.8 fixed point
      {F("%f", 0x00018000), "1.5000"},
      {F("%q", int32_t(0xFFFEC000)), "-1.2500"},
      {F("%f", int32_t(0xFFFF8000)), "-0.5000"},
      {F("%F %Q", 0x180, -0x180), "1.5000 -1.5000"},
      {F("%.0f", 0x00018000), "2"},
      {F("%.0f", int32_t(0xFFFE8000)), "-1"},
      {F("%#.0f", 0x00010000), "1."},
      {F("%.2f", 0x10000), "1.00"},
      {F("%.7f", 0x10000), "1.0000"},
      {F("%.1f", 0x1999A), "1.6"},  // 1.6000002 rounded
      {F("%f", 1), "0.0000"},       // 0.0000153: rounds to nothing
      {F("%f", -1), "0.0000"},      // rounds up to a whole 0, no sign
      {F("%f", 0x7FFFFFFF), "32768.0000"},
      {F("%f", int32_t(0x80000000)), "-32768.0000"},
      {F("%F", 0x7FFFFFFF), "8388607.9961"},
      {F("%.3f", 0xFFFF), "1.000"},
      {F("%.4f", 0x8), "0.0001"},
      {F("%09f", int32_t(0xFFFEC000)), "-001.2500"},
      {F("%-9f|", 0x18000), "1.5000   |"},
      // pointers are printed as "X"
      {F("%p", (void*)0xABCDEF), "ABCDEF"},
      // parsing
      {F("100%%"), "100%"},
      {F("%5%d", 3), "    3"},  // "%" inside a conversion is skipped
      {F("a%yb"), "ab"},
      {F("%l"), ""},
      {F("end%"), "end"},
      {F("%*d", 42), "42"},
  };
  for (auto& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(QzSprintf, PercentNWritesNothing) {
  int where = 77;
  // The pointer is still taken from the arguments, or "%d" would not find the 5.
  EXPECT_EQ(F("ab%ncd%d", &where, 5), "abcd5");
  EXPECT_EQ(where, 77);
}

TEST(QzSprintf, Bounded) {
  char buf[8];
  memset(buf, 'X', sizeof buf);
  // The result is the number of characters stored, not the full length as with the C library: size
  // 4 holds "123" and the terminator.
  EXPECT_EQ(qz_snprintf(buf, 4, "%d", 123456), 3);
  EXPECT_STREQ(buf, "123");
  EXPECT_EQ(buf[4], 'X');
  EXPECT_EQ(qz_snprintf(buf, 5, "%-20s|", "ab"), 4);
  EXPECT_STREQ(buf, "ab  ");
  EXPECT_EQ(qz_snprintf(buf, 1, "abc"), 0);
  EXPECT_STREQ(buf, "");
  buf[0] = 'X';
  // With size 0 not even a terminator may be written.
  EXPECT_EQ(qz_snprintf(buf, 0, "abc"), 0);
  EXPECT_EQ(buf[0], 'X');
  EXPECT_EQ(qz_snprintf(nullptr, 8, "abc"), 0);
  EXPECT_EQ(qz_sprintf(nullptr, "abc"), 0);
  // The padding has to stop at the buffer's end, so the digit is never reached.
  EXPECT_EQ(qz_snprintf(buf, sizeof buf, "%999999999d", 1), 7);
  EXPECT_STREQ(buf, "       ");
}

namespace {
// Knows a single id; the null for others prints as an empty text.
const char* lookup(int id) { return id == 7 ? "seven" : nullptr; }
}  // namespace

TEST(QzSprintf, TextsById) {
  char buf[64];
  qz_set_string_hook(nullptr);
  // Without a hook "%S" fails the whole call, but the text so far is left terminated.
  EXPECT_EQ(qz_sprintf(buf, "a%db%Sc", 1, 7), -1);
  EXPECT_STREQ(buf, "a1b");
  qz_set_string_hook(lookup);
  // 20 characters: the three forms of "seven" take 5, 7 and 3, the unknown id none, and the marks
  // 5.
  EXPECT_EQ(qz_sprintf(buf, "<%S|%-7S|%.3S|%S>", 7, 7, 7, 8), 20);
  EXPECT_STREQ(buf, "<seven|seven  |sev|>");
  qz_set_string_hook(nullptr);
}

// Formats from data: what each takes, and the checked form that formats
// only a format taking the arguments given.
TEST(QzSprintf, TheArgumentsAFormatTakes) {
  // One letter stands for each argument: s for a text, d for numbers, characters, booleans and
  // fixed point, S for a text id, p for pointers, "%n" included.
  struct {
    const char* fmt;
    const char* kinds;  // null: too many to count
  } rows[] = {
      {"plain", ""},
      {"100%% sure", ""},
      {"%s scored %d.%d", "sdd"},
      {"%-12s|%05x %c %b %f %Q", "sddddd"},
      {"%S and %p %n", "Spp"},
      {"%y%k no letters taken", ""},  // unknown letters take nothing
      {"%5.2", ""},                   // cut short
      {"%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d"
       "%d%d%d%d%d%d%d%d%d%d%d",
       nullptr},
  };
  for (const auto& r : rows) {
    char kinds[64];
    const int n = qz_format_kinds(r.fmt, kinds, sizeof kinds);
    if (!r.kinds) {
      EXPECT_EQ(n, -1) << r.fmt;
      // A format whose arguments can't be counted is refused whatever kinds are offered.
      EXPECT_FALSE(qz_format_takes(r.fmt, ""));
      continue;
    }
    EXPECT_EQ(n, int(strlen(r.kinds))) << r.fmt;
    EXPECT_STREQ(kinds, r.kinds) << r.fmt;
    EXPECT_TRUE(qz_format_takes(r.fmt, r.kinds)) << r.fmt;
  }
  // Kinds must agree in order and in number, so an argument the format leaves unused is refused as
  // well.
  EXPECT_FALSE(qz_format_takes("%s %d", "ds"));
  EXPECT_FALSE(qz_format_takes("%d", ""));
  EXPECT_FALSE(qz_format_takes("", "d"));
}

TEST(QzSprintf, ACheckedFormatShowsAMismatchedTextAsItStands) {
  // Static because a lambda used as a plain function pointer can't capture a local; hence also the
  // clearing, in case the test is repeated in one process.
  static std::vector<std::string> warned;
  warned.clear();
  DbgSetMessageHook([](int severity, const char* text) {
    if (severity == DSEV_WARNING) warned.push_back(text);
    return 1;
  });
  char buf[16];
  EXPECT_EQ(qz_checked_snprintf(buf, sizeof buf, "%s: %d.%d", "sdd", "Loop", 8, 7), 9);
  EXPECT_STREQ(buf, "Loop: 8.7");
  EXPECT_TRUE(warned.empty());
  // A text asking for a text where an int is given, or for more than given.
  EXPECT_EQ(qz_checked_snprintf(buf, sizeof buf, "%s seconds", "d", 5), 10);
  EXPECT_STREQ(buf, "%s seconds");
  // The format is 17 characters long and 15 fit beside the terminator.
  EXPECT_EQ(qz_checked_snprintf(buf, sizeof buf, "%d of %d and more", "d", 5), 15);
  EXPECT_STREQ(buf, "%d of %d and mo");  // bounded
  // One warning for each of the two mismatches, none for the matching call.
  EXPECT_EQ(warned.size(), 2u);
  EXPECT_EQ(qz_checked_snprintf(buf, sizeof buf, nullptr, ""), 0);
  EXPECT_STREQ(buf, "");
  DbgSetMessageHook(nullptr);
}
