/*
 * Checks the compressor and expander against exact byte streams, round trips, partial reads and
 * broken input. Both take an init and a get function with an argument as source, and a similar
 * pair as sink, so the same codec runs over memory, descriptors and streams. Compress and Expand
 * wrap the memory versions, while Pack and Unpack work on the 14-bit codes themselves, which lets
 * tests write streams by hand and look for codes inside real ones.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lzw.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Compress(const Bytes& in, long limit = 1 << 28, long* result = nullptr) {
  Bytes out(in.size() * 2 + 16);  // 14 bits per byte at worst
  // A low limit gets a smaller buffer, still one byte larger than the sink may fill.
  if (size_t(limit) < out.size()) out.resize(size_t(limit) + 1);
  long n = LzwCompress(LzwMemSrcInit, LzwMemSrcGet, const_cast<uint8_t*>(in.data()), long(in.size()),
                       LzwMemSinkInit, LzwMemSinkPut, out.data(), limit);
  if (result) *result = n;
  // A negative result means the compressor gave up, and the caller then gets no bytes.
  out.resize(n < 0 ? 0 : size_t(n));
  return out;
}

Bytes Expand(const Bytes& in, size_t room, long skip = 0, long length = 0) {
  Bytes out(room + 8, 0xEE);  // guard bytes after the room
  LzwMemBounded src{in.data(), in.size()};
  // A length of 0 means the whole room here. Passed on as it is, 0 would tell the expander to run
  // to the end of the stream.
  long n = LzwExpand(LzwMemBoundedSrcInit, LzwMemBoundedSrcGet, &src, LzwMemSinkInit, LzwMemSinkPut,
                     out.data(), skip, length ? length : long(room));
  for (size_t i = room; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "wrote past the limit";
  out.resize(size_t(n));
  return out;
}

// Packs 14-bit codes MSB first, as the compressor does.
Bytes Pack(const std::vector<unsigned>& codes) {
  Bytes out;
  uint32_t bits = 0;
  int count = 0;
  for (unsigned c : codes) {
    // Pending bits sit at the top of the word. At most 7 are left over before a code is added, so
    // it never holds more than 21 and the shift stays positive.
    bits |= uint32_t(c) << (32 - 14 - count);
    count += 14;
    while (count >= 8) {
      out.push_back(uint8_t(bits >> 24));
      bits <<= 8;
      count -= 8;
    }
  }
  if (count) out.push_back(uint8_t(bits >> 24));
  return out;
}

// Reads the codes bit by bit, high bit first, and stops after the end code so that the padding
// behind it is not taken for another code.
std::vector<unsigned> Unpack(const Bytes& in) {
  std::vector<unsigned> codes;
  for (size_t bit = 0; bit + 14 <= in.size() * 8; bit += 14) {
    unsigned c = 0;
    for (size_t k = 0; k < 14; ++k) c = (c << 1) | ((in[(bit + k) / 8] >> (7 - (bit + k) % 8)) & 1);
    codes.push_back(c);
    if (c == LZW_END_CODE) break;
  }
  return codes;
}

Bytes EightLetters(size_t n) {
  Bytes v(n);
  uint32_t r = 12345;
  for (auto& b : v) {
    r = r * 1103515245u + 12345u;
    // Bits 16 to 18 pick one of the letters a to h. The fixed seed gives the same text on each
    // run.
    b = uint8_t('a' + ((r >> 16) & 7));
  }
  return v;
}

// One byte gives two 14-bit codes, 0x61 and the end code 0x3FFF: 28 bits, padded to 01 87 FF F0,
// and a further zero byte closes the stream.
TEST(Lzw, ExactStreams) {
  struct Case {
    Bytes in, out;
  } cases[] = {
      {{0x61}, {0x01, 0x87, 0xFF, 0xF0, 0x00}},
      {{0x61, 0x62}, {0x01, 0x84, 0x06, 0x2F, 0xFF, 0xC0, 0x00}},
      {{}, {0xFF, 0xFC, 0x00}},  // only the end code
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compress(c.in), c.out);
    EXPECT_EQ(Expand(c.out, c.in.size() + 4, 0, 0 + 0), c.in);
  }
}

// One byte of input takes 5 bytes of output. A limit of 5 is just enough and 4 yields -1; even
// then the sink must stay untouched from the limit on.
TEST(Lzw, CompressorGivesUpAtTheLimit) {
  struct Case {
    long limit, result;
  } cases[] = {{1, -1}, {4, -1}, {5, 5}, {0, -1}};
  for (const auto& c : cases) {
    Bytes sink(8, 0xEE);
    uint8_t a = 0x61;
    long n = LzwCompress(LzwMemSrcInit, LzwMemSrcGet, &a, 1, LzwMemSinkInit, LzwMemSinkPut, sink.data(), c.limit);
    EXPECT_EQ(n, c.result) << c.limit;
    long max = c.limit < 5 ? c.limit : 5;
    for (long i = max; i < 8; ++i) EXPECT_EQ(sink[size_t(i)], 0xEE) << "limit " << c.limit;
  }
}

TEST(Lzw, RoundTrips) {
  std::vector<Bytes> inputs;
  inputs.push_back(Bytes(100000, 'x'));  // code equal to the next code, again and again
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
  inputs.push_back(all);
  // Zero is an ordinary byte here, not a terminator.
  inputs.push_back(Bytes{0, 0, 0});
  Bytes mixed;
  for (int i = 0; i < 5000; ++i) mixed.push_back(uint8_t((i * i) >> 3));
  inputs.push_back(mixed);
  for (const auto& in : inputs) {
    Bytes z = Compress(in);
    EXPECT_EQ(Expand(z, in.size()), in);
  }
}

TEST(Lzw, ResetAfterTableFillsAndRoundTrip) {
  Bytes in = EightLetters(400000);
  Bytes z = Compress(in);
  std::vector<unsigned> codes = Unpack(z);
  ASSERT_EQ(codes.back(), LZW_END_CODE);
  // 16,126 codes fill the table, 1,000 more are counted, and the reset comes
  // after the 1,001st: it is code number 17,128, and so again after each reset.
  std::vector<size_t> resets;
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == LZW_RESET_CODE) resets.push_back(i);
  ASSERT_GE(resets.size(), 2u);
  EXPECT_EQ(resets[0], 16126u + 1001u);
  // The extra 1 is the reset itself: 17,127 codes come before the first reset and as many between
  // the two, so their positions are 17,128 apart.
  EXPECT_EQ(resets[1] - resets[0], 16126u + 1001u + 1u);
  EXPECT_EQ(Expand(z, in.size()), in);
}

// Skip counts expanded bytes, not codes, and the answer is the number delivered. Skipping 2,995 of
// 3,000 and asking for 100 gives 5; skipping 5,000 gives 0.
TEST(Lzw, PartialExpansion) {
  Bytes in = EightLetters(3000);
  Bytes z = Compress(in);
  struct Case {
    long skip, length;
    size_t from, count;
  } cases[] = {
      {10, 5, 10, 5}, {0, 1, 0, 1}, {0, 0, 0, 3000}, {2990, 0, 2990, 10}, {2995, 100, 2995, 5}, {5000, 3, 0, 0},
  };
  for (const auto& c : cases) {
    Bytes out(3000 + 8, 0xEE);
    LzwMemBounded src{z.data(), z.size()};
    long n = LzwExpand(LzwMemBoundedSrcInit, LzwMemBoundedSrcGet, &src, LzwMemSinkInit, LzwMemSinkPut, out.data(),
                       c.skip, c.length);
    ASSERT_EQ(n, long(c.count)) << c.skip << "," << c.length;
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + n, in.begin() + long(c.from)));
    EXPECT_EQ(out[size_t(n)], 0xEE);
  }
}

// Output up to the bad code is kept. After 'a' and 'b' the next free code is 257, so 258 ends the
// expansion. After 'a' alone the next one is 256, which then stands for "aa" and makes three
// letters in all.
TEST(Lzw, DamagedStreamsEndCleanly) {
  const unsigned E = LZW_END_CODE, R = LZW_RESET_CODE;
  struct Case {
    const char* what;
    Bytes stream;
    Bytes out;
  } cases[] = {
      {"empty input", {}, {}},
      {"first code is the end", Pack({E}), {}},
      {"first code is a reset", Pack({R, 'a', 'b', E}), {'a', 'b'}},
      {"resets in a row", Pack({R, R, 'q', R, R, 'r', E}), {'q', 'r'}},
      {"first code is a string", Pack({300, 'a', E}), {}},
      {"reset then a string", Pack({'a', R, 256, E}), {'a'}},
      {"code above the next code", Pack({'a', 'b', 258, 'c', E}), {'a', 'b'}},
      {"code equal to the next code", Pack({'a', 256, E}), {'a', 'a', 'a'}},
      {"no end code", Pack({'a', 'b'}), {'a', 'b'}},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.stream, 64), c.out) << c.what;
}

TEST(Lzw, GarbageNeverPassesTheLimit) {
  uint32_t r = 99;
  for (int round = 0; round < 50; ++round) {
    Bytes junk(200);
    for (auto& b : junk) {
      r = r * 1664525u + 1013904223u;
      b = uint8_t(r >> 24);
    }
    // The room runs from 1 to 344 bytes over the rounds.
    Expand(junk, size_t(round * 7 + 1));  // guard bytes checked inside
  }
}

struct TempFile {
  std::string path;
  int fd;
  TempFile() {
    char name[] = "/tmp/lzwtestXXXXXX";
    fd = mkstemp(name);
    // mkstemp has filled in the name by now, so path is the real file to unlink.
    path = name;
  }
  ~TempFile() {
    close(fd);
    unlink(path.c_str());
  }
};

TEST(Lzw, HandleAndStreamSourcesAndSinks) {
  // Strings over 4,000 bytes long come from a long run of one byte: the
  // string stack must not reach the handle source's buffer.
  Bytes in(9000000, 'z');
  TempFile f;
  // Strings grow by one byte per code, and the first 4,242 cover 8,999,403 bytes, so the longest
  // is a little over 4,000.
  long n = LzwCompress(LzwMemSrcInit, LzwMemSrcGet, in.data(), long(in.size()), LzwFdSinkInit, LzwFdSinkPut,
                       LzwFdArg(f.fd), 1 << 28);
  ASSERT_GT(n, 0);
  EXPECT_FALSE(LzwFdSinkFailed());
  EXPECT_EQ(lseek(f.fd, 0, SEEK_END), n);

  // The descriptor has a single offset, now at the end of the file; reading has to start at 0.
  lseek(f.fd, 0, SEEK_SET);
  Bytes out(in.size());
  EXPECT_EQ(LzwExpand(LzwFdSrcInit, LzwFdSrcGet, LzwFdArg(f.fd), LzwMemSinkInit, LzwMemSinkPut, out.data(), 0,
                      long(out.size())),
            long(in.size()));
  EXPECT_EQ(out, in);

  // Bounded to half the stream: what comes out is a prefix of the input.
  lseek(f.fd, 0, SEEK_SET);
  // Half of the codes give only about a quarter of the bytes, since later strings are longer.
  LzwFdBounded half{f.fd, uint32_t(n / 2)};
  long m = LzwExpand(LzwFdBoundedSrcInit, LzwFdBoundedSrcGet, &half, LzwMemSinkInit, LzwMemSinkPut, out.data(), 0,
                     long(out.size()));
  EXPECT_GT(m, 0);
  EXPECT_LT(m, long(in.size()));

  // Stream source and sink.
  FILE* fp = tmpfile();
  ASSERT_TRUE(fp);
  Bytes small = EightLetters(5000);
  long k = LzwCompress(LzwMemSrcInit, LzwMemSrcGet, small.data(), long(small.size()), LzwFpSinkInit, LzwFpSinkPut,
                       fp, 1 << 20);
  ASSERT_GT(k, 0);
  // A stream must be repositioned between writing and reading; this also flushes what was written.
  rewind(fp);
  Bytes back(small.size());
  EXPECT_EQ(LzwExpand(LzwFpSrcInit, LzwFpSrcGet, fp, LzwMemSinkInit, LzwMemSinkPut, back.data(), 0,
                      long(back.size())),
            long(small.size()));
  EXPECT_EQ(back, small);
  fclose(fp);
}

// A null area or one that is a byte short is refused with -1. An accepted one still belongs to the
// test and must outlive the calls that use it, so LzwFreeBuffer has to come before the vector is
// destroyed.
TEST(Lzw, CallersWorkArea) {
  EXPECT_EQ(LzwSetBuffer(nullptr, LZW_BUFF_SIZE), -1);
  std::vector<uint8_t> tooSmall(LZW_BUFF_SIZE - 1);
  EXPECT_EQ(LzwSetBuffer(tooSmall.data(), long(tooSmall.size())), -1);
  // Deliberately unaligned.
  std::vector<uint8_t> area(LZW_BUFF_SIZE + 1);
  ASSERT_EQ(LzwSetBuffer(area.data() + 1, LZW_BUFF_SIZE), 0);
  Bytes in = EightLetters(20000);
  EXPECT_EQ(Expand(Compress(in), in.size()), in);
  LzwFreeBuffer();  // forgets the caller's area
  EXPECT_EQ(LzwAllocBuffer(), 0);
  EXPECT_EQ(Expand(Compress(in), in.size()), in);
  LzwFreeBuffer();
}

}  // namespace
