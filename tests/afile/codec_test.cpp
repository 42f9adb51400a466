#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "2d.h"
#include "draw4x4.h"
#include "moviewrite.h"

namespace {

constexpr uint8_t kOld = 0xEE;  // what the canvas held before the frame

// First-level table entries with hand-made codes (lengths up to 12, or a
// 12-bit code naming a sub-table).
struct Tables {
  std::vector<uint32_t> e = std::vector<uint32_t>(B4_TOP_ENTRIES, 0);
  void leaf(uint32_t code, int len, uint32_t block) {
    for (uint32_t k = 0; k < (1u << (12 - len)); k++) e[(code << (12 - len)) + k] = (uint32_t(len) << 20) | block;
  }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> b;
    for (uint32_t v : e) {
      b.push_back(uint8_t(v));
      b.push_back(uint8_t(v >> 8));
      b.push_back(uint8_t(v >> 16));
    }
    return b;
  }
};

// 4-bit codes of the fixture.
enum : uint32_t {
  C_FILL5 = 0,   // fill 0x0505
  C_TWO07 = 1,   // c0 = 0, c1 = 7
  C_SKIP = 2,
  C_REPEAT = 3,
  C_SET4 = 4,    // colour set at 0
  C_SET8 = 5,    // at 4
  C_SET16 = 6,   // at 12
  C_TWO12 = 7,   // c0 = 1, c1 = 2
  C_FILLHI = 8,  // fill 0x10302: bit 16 reaches byte 2
  C_SET4T = 9,   // transparent set at 28
  C_SETOUT = 10,  // set of 4 at 30, past the map's end
};
constexpr uint32_t C_SUB = 0xF00;   // 12 bits, then a nibble: fill with the nibble
constexpr uint32_t C_DEEP = 0xF01;  // 12 bits, a nibble, then 2 bits: fill 11

struct Bits {
  B4BitWriter w;
  Bits& code(uint32_t c) {
    w.put(c, c >= 0xF00 ? 12 : 4);
    return *this;
  }
  Bits& raw(uint32_t v, int n) {
    w.put(v, n);
    return *this;
  }
};

std::vector<uint8_t> frame(Bits bits, const std::vector<uint8_t>& second) {
  bits.w.flush();
  const std::vector<uint8_t>& b = bits.w.bytes;
  std::vector<uint8_t> f(2 + b.size() + second.size());
  const uint32_t at = uint32_t(b.size() + 2);
  f[0] = uint8_t(at);
  f[1] = uint8_t(at >> 8);
  std::copy(b.begin(), b.end(), f.begin() + 2);
  std::copy(second.begin(), second.end(), f.begin() + long(at));
  return f;
}

class CodecTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> map, tables, pixels;
  grs_canvas canvas{};
  int cw = 32, ch = 8;

  void SetUp() override {
    map.assign(30, 0);
    for (int k = 0; k < 4; k++) map[size_t(k)] = uint8_t(10 + k);
    for (int k = 0; k < 8; k++) map[size_t(4 + k)] = uint8_t(20 + k);
    for (int k = 0; k < 16; k++) map[size_t(12 + k)] = uint8_t(30 + k);
    map[28] = 0;
    map[29] = 50;
    map.insert(map.end(), {51, 52});  // the transparent set is 0, 50, 51, 52
    Tables t;
    t.leaf(C_FILL5, 4, b4_code(B4_FILL, 0x0505));
    t.leaf(C_TWO07, 4, b4_code(B4_TWO, 0x0700));
    t.leaf(C_SKIP, 4, b4_code(B4_SKIP, 0));
    t.leaf(C_REPEAT, 4, b4_code(B4_REPEAT, 0));
    t.leaf(C_SET4, 4, b4_code(B4_SET4, 0));
    t.leaf(C_SET8, 4, b4_code(B4_SET8, 4));
    t.leaf(C_SET16, 4, b4_code(B4_SET16, 12));
    t.leaf(C_TWO12, 4, b4_code(B4_TWO, 0x0201));
    t.leaf(C_FILLHI, 4, b4_code(B4_FILL, 0x10302));
    t.leaf(C_SET4T, 4, b4_code(B4_SET4, 28));
    t.leaf(C_SETOUT, 4, b4_code(B4_SET4, 30));
    t.e[C_SUB] = 4096;
    t.e[C_DEEP] = 4112;
    t.e.resize(4096 + 48);
    for (uint32_t n = 0; n < 16; n++) {
      t.e[4096 + n] = (4u << 20) | b4_code(B4_FILL, n | (n << 8));
      t.e[4112 + n] = 4128;
      t.e[4128 + n] = (2u << 20) | b4_code(B4_FILL, 0x0B0B);
    }
    tables = t.bytes();
    use_canvas(BMT_FLAT8, 32, 8);
  }

  void use_canvas(uint8_t type, int w, int h) {
    cw = w;
    ch = h;
    pixels.assign(size_t(w) * size_t(h) * (type == BMT_FLAT16 ? 2 : 1), kOld);
    gr_init_canvas(&canvas, pixels.data(), type, short(w), short(h));
    gr_set_canvas(&canvas);
    Draw4x4Reset(map.data(), uint32_t(map.size()), tables.data(), uint32_t(tables.size()));
  }
  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(cw) + size_t(x)]; }
};

TEST(HuffExpand, RunsAndLimits) {
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
    uint32_t size;
    bool ok;
    std::vector<uint32_t> entries;  // expected, 0 for zeroed
  };
  const std::vector<Case> cases = {
      {"count three, count zero", {0x03ABCDEF, 0x00111111, 0x02222222}, 15, true,
       {0xABCDEF, 0xABCDEF, 0xABCDEF, 0x222222, 0x222222}},
      {"last run cut at the size", {0x03ABCDEF, 0x05222222}, 12, true, {0xABCDEF, 0xABCDEF, 0xABCDEF, 0x222222}},
      {"words run out", {0x02ABCDEF}, 12, false, {0xABCDEF, 0xABCDEF, 0, 0}},
      {"nothing to read", {}, 6, false, {0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> packed;
    for (uint32_t w : c.words)
      for (int b = 0; b < 4; b++) packed.push_back(uint8_t(w >> (8 * b)));
    std::vector<uint8_t> out(c.size + 4, 0x5A);
    EXPECT_EQ(HuffExpandFlashTables(out.data(), c.size, packed.data(), uint32_t(packed.size()), 3), c.ok) << c.name;
    for (size_t i = 0; i < c.entries.size(); i++) {
      uint32_t v = out[3 * i] | (out[3 * i + 1] << 8) | (out[3 * i + 2] << 16);
      EXPECT_EQ(v, c.entries[i]) << c.name << " entry " << i;
    }
    EXPECT_EQ(out[c.size], 0x5A) << c.name << ": wrote past the size";
  }
}

TEST_F(CodecTest, BlockKinds) {
  struct Case {
    const char* name;
    Bits bits;
    std::vector<uint8_t> second;
    int blocks;  // frame width in blocks, one row
    std::function<int(int x, int y)> want;
  };
  const uint16_t corners = 0x8001;
  std::vector<uint8_t> set4(4), set8(6), set16(8);
  {
    uint32_t w = 0;
    for (int k = 0; k < 16; k++) w |= uint32_t(k % 4) << (2 * k);
    memcpy(set4.data(), &w, 4);
    uint32_t lo = 0, hi = 0;
    for (int k = 0; k < 8; k++) lo |= uint32_t(k % 8) << (3 * k);
    for (int k = 0; k < 8; k++) hi |= uint32_t((k + 3) % 8) << (3 * k);
    uint32_t ww = lo | ((hi & 0xFF) << 24);
    memcpy(set8.data(), &ww, 4);
    set8[4] = uint8_t(hi >> 8);
    set8[5] = uint8_t(hi >> 16);
    for (int i = 0; i < 4; i++) {
      set16[size_t(2 * i)] = uint8_t((4 * i) | ((4 * i + 1) << 4));
      set16[size_t(2 * i + 1)] = uint8_t((4 * i + 2) | ((4 * i + 3) << 4));
    }
  }
  auto px = [](int x, int y) { return 4 * y + (x % 4); };  // pixel number within its block
  const std::vector<Case> cases = {
      {"fill 0x0505", Bits().code(C_FILL5), {}, 1, [](int, int) { return 5; }},
      {"fill with bit 16", Bits().code(C_FILLHI), {}, 1,
       [](int x, int) { return std::vector<int>{2, 3, 3, 3}[size_t(x)]; }},
      {"two colours over c0 = 0 change set bits only", Bits().code(C_TWO07), {0x01, 0x00}, 1,
       [](int x, int y) { return x == 0 && y == 0 ? 7 : kOld; }},
      {"two colours", Bits().code(C_TWO12), {uint8_t(corners), uint8_t(corners >> 8)}, 1,
       [](int x, int y) { return (x == 0 && y == 0) || (x == 3 && y == 3) ? 2 : 1; }},
      {"4 colours", Bits().code(C_SET4), set4, 1, [px](int x, int y) { return 10 + px(x, y) % 4; }},
      {"8 colours across the joined word", Bits().code(C_SET8), set8, 1,
       [px](int x, int y) { int k = px(x, y); return 20 + (k < 8 ? k % 8 : (k - 8 + 3) % 8); }},
      {"16 colours", Bits().code(C_SET16), set16, 1, [px](int x, int y) { return 30 + px(x, y); }},
      {"a set led by 0 keeps index-0 pixels", Bits().code(C_SET4T), set4, 1,
       [px](int x, int y) { int k = px(x, y) % 4; return k == 0 ? kOld : 49 + k; }},
      {"skip r = 4 covers 5 blocks", Bits().code(C_SKIP).raw(4, 5).code(C_FILL5), {}, 6,
       [](int x, int) { return x >= 20 ? 5 : kOld; }},
      {"skip r = 31 covers the rest", Bits().code(C_FILL5).code(C_SKIP).raw(31, 5), {}, 6,
       [](int x, int) { return x < 4 ? 5 : kOld; }},
      {"repeat takes the code, not the bytes", Bits().code(C_TWO12).code(C_REPEAT), {0xFF, 0xFF, 0x00, 0x00}, 2,
       [](int x, int) { return x < 4 ? 2 : 1; }},
      {"a sub-table", Bits().code(C_SUB).raw(9, 4), {}, 1, [](int, int) { return 9; }},
      {"two levels of sub-tables", Bits().code(C_DEEP).raw(0, 4).raw(0, 2), {}, 1, [](int, int) { return 11; }},
  };
  for (const Case& c : cases) {
    pixels.assign(pixels.size(), kOld);
    std::vector<uint8_t> f = frame(c.bits, c.second);
    ASSERT_TRUE(Draw4x4(f.data(), 4 * c.blocks, 4, uint32_t(f.size()))) << c.name;
    for (int y = 0; y < ch; y++)
      for (int x = 0; x < cw; x++) {
        int want = y < 4 && x < 4 * c.blocks ? c.want(x, y) : kOld;
        ASSERT_EQ(at(x, y), want) << c.name << " at " << x << "," << y;
      }
  }
}

TEST_F(CodecTest, PartialBlocksAreNotDrawn) {
  use_canvas(BMT_FLAT8, 20, 12);
  // Width 18 is 4 blocks a row, height 10 two rows of blocks.
  Bits b;
  for (int i = 0; i < 8; i++) b.code(C_FILL5);
  std::vector<uint8_t> f = frame(b, {});
  ASSERT_TRUE(Draw4x4(f.data(), 18, 10, uint32_t(f.size())));
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 20; x++) EXPECT_EQ(at(x, y), x < 16 && y < 8 ? 5 : kOld) << x << "," << y;
}

TEST_F(CodecTest, SixteenBitFrames) {
  uint8_t pal[768] = {};
  pal[3 * 5] = 255;                      // colour 5 red
  pal[3 * 2 + 1] = 255;                  // colour 2 green
  pal[3 * 1 + 2] = 255;                  // colour 1 blue
  gr_set_pal(0, 256, pal);
  use_canvas(BMT_FLAT16, 8, 4);
  ASSERT_EQ(draw4x4_state.flat16, 1);
  EXPECT_EQ(draw4x4_state.clut16[5], 0xFC00);
  EXPECT_EQ(grd_pal16_list[0], draw4x4_state.clut16);
  std::vector<uint8_t> f = frame(Bits().code(C_FILL5).code(C_TWO12), {0x01, 0x00});
  ASSERT_TRUE(Draw4x4(f.data(), 8, 4, uint32_t(f.size())));
  auto pix = [&](int x, int y) {
    uint16_t v;
    memcpy(&v, pixels.data() + 2 * (size_t(y) * 8 + size_t(x)), 2);
    return v;
  };
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 8; x++) {
      uint16_t want = x < 4 ? draw4x4_state.clut16[5] : (x == 4 && y == 0 ? draw4x4_state.clut16[2] : draw4x4_state.clut16[1]);
      EXPECT_EQ(pix(x, y), want) << x << "," << y;
    }
  // The palette reaches 16-bit frames only at the next reset.
  pal[3 * 5] = 0;
  gr_set_pal(0, 256, pal);
  EXPECT_EQ(draw4x4_state.clut16[5], 0xFC00);
  gr_set_canvas(&canvas);
  Draw4x4Reset(map.data(), uint32_t(map.size()), tables.data(), uint32_t(tables.size()));
  EXPECT_EQ(draw4x4_state.clut16[5], 0x8000);
}

TEST_F(CodecTest, DamagedFramesAreDropped) {
  struct Case {
    const char* name;
    std::vector<uint8_t> f;
    int w, h;
  };
  auto good = [] { return frame(Bits().code(C_FILL5).code(C_TWO12), {0x01, 0x00}); };
  std::vector<Case> cases;
  cases.push_back({"second stream past the end", good(), 8, 4});
  cases.back().f[0] = 200;
  cases.push_back({"second stream inside the offset", good(), 8, 4});
  cases.back().f[0] = 1;
  cases.push_back({"second stream too short", frame(Bits().code(C_FILL5).code(C_TWO12), {0x01}), 8, 4});
  cases.push_back({"colour set past the map", frame(Bits().code(C_SETOUT), {0, 0, 0, 0}), 4, 4});
  cases.push_back({"repeat first in a row", frame(Bits().code(C_FILL5).code(C_REPEAT).code(C_FILL5), {}), 4, 8});
  cases.push_back({"codes run out", frame(Bits().code(C_FILL5), {}), 32, 4});
  cases.push_back({"a bad second row", frame(Bits().code(C_FILL5).code(C_SETOUT), {0, 0, 0, 0}), 4, 8});
  cases.push_back({"wider than 640", good(), 644, 4});
  cases.push_back({"larger than the canvas", good(), 36, 4});
  cases.push_back({"taller than the canvas", good(), 8, 12});
  cases.push_back({"no room for the offset", {0x02}, 8, 4});
  for (const Case& c : cases) {
    pixels.assign(pixels.size(), kOld);
    EXPECT_FALSE(Draw4x4(c.f.data(), c.w, c.h, uint32_t(c.f.size()))) << c.name;
    for (uint8_t p : pixels) ASSERT_EQ(p, kOld) << c.name;
  }
  // A sub-table past the table's end.
  tables.resize(3 * (4096 + 16));
  Draw4x4Reset(map.data(), uint32_t(map.size()), tables.data(), uint32_t(tables.size()));
  std::vector<uint8_t> deep = frame(Bits().code(C_DEEP).raw(0, 4).raw(0, 2), {});
  EXPECT_FALSE(Draw4x4(deep.data(), 4, 4, uint32_t(deep.size())));
  // Tables too short for the first level: no frames at all.
  Draw4x4Reset(map.data(), uint32_t(map.size()), tables.data(), 3 * 4095);
  std::vector<uint8_t> f = good();
  EXPECT_FALSE(Draw4x4(f.data(), 8, 4, uint32_t(f.size())));
  for (uint8_t p : pixels) ASSERT_EQ(p, kOld);
}

}  // namespace
