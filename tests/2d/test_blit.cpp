// Pixels and unscaled blits on flat8 and flat16 canvases.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "2d.h"
#include "blit.h"
#include "drawfix.h"
#include "pixel.h"

namespace {

using GrPixel = DrawTest;
using GrBlit = DrawTest;

// A w x h flat8 bitmap over its own pixels.
struct Bits {
  // The bitmap points into this vector, so a copied Bits would still show the pixels of the one it
  // was copied from.
  std::vector<uint8_t> mem;
  grs_bitmap bm;
  Bits(int w, int h, uint16_t flags, uint8_t (*f)(int, int), uint8_t type = BMT_FLAT8) {
    // The extra byte keeps the pointer valid for a bitmap without width or height.
    mem.resize(static_cast<size_t>(w) * h + 1);
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) mem[j * w + i] = f(i, j);
    gr_init_bitmap(&bm, mem.data(), type, flags, static_cast<short>(w), static_cast<short>(h));
  }
};

// Each value tells where it came from: 24 is column 3 of row 2. Sizes up to ten columns keep the
// values of neighbouring rows apart, and at the sizes used here none is 0.
uint8_t ramp(int i, int j) { return static_cast<uint8_t>(1 + i + 10 * j); }
// A checkerboard in which odd i + j gives the transparent 0 and even i + j a value from 50 up.
uint8_t holes(int i, int j) { return (i + j) % 2 ? 0 : static_cast<uint8_t>(50 + i + 10 * j); }

TEST_F(GrPixel, ClipEdges) {
  clip(2, 3, 10, 8);
  // The points lie on both sides of each edge. Left and top belong to the clip rectangle, right
  // and bottom do not: (9, 7) is its last pixel and (10, 8) lies just past it.
  struct Case {
    short x, y;
    bool inside;
  } cases[] = {{2, 3, true},   {9, 7, true},   {10, 5, false}, {5, 8, false},
               {1, 5, false},  {5, 2, false},  {-1, -1, false}, {10, 8, false}};
  for (const Case &c : cases) {
    // The coordinates are limited to 0 or more because px reads canvas memory directly and has no
    // pixel at -1.
    const uint8_t before = px(c.x < 0 ? 0 : c.x, c.y < 0 ? 0 : c.y);
    EXPECT_EQ(gen_set_pixel(7, c.x, c.y), c.inside ? 0 : 16) << c.x << "," << c.y;
    // Writers answer 16 outside the clip, but the reader answers -1, since any value from 0 to 255
    // could be a real pixel.
    EXPECT_EQ(flat8_get_pixel(c.x, c.y), c.inside ? 7 : -1) << c.x << "," << c.y;
    EXPECT_EQ(gen_fill_pixel(8, c.x, c.y), c.inside ? 0 : 16);
    if (!c.inside && c.x >= 0) {
      EXPECT_EQ(px(c.x, c.y), before);
    }
  }
  EXPECT_EQ(flat8_get_pixel24(10, 5), 16);  // the same value as red 16
}

TEST_F(GrPixel, FillTypes) {
  std::array<uint8_t, 256> clut, tluc;
  for (int i = 0; i < 256; i++) {
    clut[i] = static_cast<uint8_t>(255 - i);
    tluc[i] = static_cast<uint8_t>(i / 2);
  }
  uint8_t *old = grd_tluc8_list[9];
  // The list is indexed by colour, so the blend fill finds this table for colour 9. It points to a
  // local array and is put back at the end.
  grd_tluc8_list[9] = tluc.data();
  // The clut fill sends the colour through the table in parm: 255 - 9 = 246. The solid fill
  // ignores the colour and writes the low byte of parm, 0x34 of 0x1234.
  struct Case {
    int fill;
    intptr_t parm;
    int colour;
    uint8_t want;
  } cases[] = {
      {FILL_NORM, 0, 9, 9},
      {FILL_CLUT, reinterpret_cast<intptr_t>(clut.data()), 9, 246},
      {FILL_XOR, 0, 0x0F, BG ^ 0x0F},
      {FILL_BLEND, 0, 9, BG / 2},  // colour 9 has a table
      {FILL_BLEND, 0, 10, 10},     // colour 10 has none: written plainly
      {FILL_SOLID, 0x1234, 9, 0x34},
  };
  for (const Case &c : cases) {
    // XOR and blend depend on the pixel already there, so each case starts from the plain
    // background.
    mem.assign(W * H, BG);
    gr_set_fill_type(c.fill);
    gr_set_fill_parm(c.parm);
    EXPECT_EQ(gen_fill_pixel(c.colour, 4, 4), 0);
    EXPECT_EQ(px(4, 4), c.want) << "fill " << c.fill;
    // temp_upoint and temp_point draw fcolor the same way.
    canvas.gc.fcolor = c.colour;
    mem[5 * W + 4] = BG;
    temp_point(4, 5);
    EXPECT_EQ(px(4, 5), c.want) << "fill " << c.fill;
    gen_set_pixel(c.colour, 5, 4);  // slot 0 ignores the fill type
    EXPECT_EQ(px(5, 4), c.colour & 255);
  }
  gr_set_fill_type(FILL_NORM);
  grd_tluc8_list[9] = old;
}

TEST_F(GrPixel, RgbThroughThePalette) {
  // The palette bytes are i * 7 modulo 256, so entry 77, bytes 231 to 233, holds 81, 88 and 95.
  std::vector<uint8_t> pal(768), ipal(32768, 0);
  for (int i = 0; i < 768; i++) pal[i] = static_cast<uint8_t>(i * 7);
  uint8_t *old_pal = grd_pal, *old_ipal = grd_ipal;
  grd_pal = pal.data();
  grd_ipal = ipal.data();
  const int cell = (200 >> 3) | (16 >> 3) << 5 | (40 >> 3) << 10;
  // The other cells hold 0, so reading 77 back proves that exactly this cell was looked up.
  ipal[cell] = 77;
  EXPECT_EQ(flat8_set_pixel24(200 | 16 << 8 | 40 << 16, 3, 3), 0);
  EXPECT_EQ(px(3, 3), 77);
  // Reading gives the palette colour of index 77, not the colour that was written: the canvas
  // keeps only the index.
  EXPECT_EQ(flat8_get_upixel24(3, 3), pal[231] | pal[232] << 8 | pal[233] << 16);
  clip(0, 0, 3, 3);
  EXPECT_EQ(flat8_set_pixel24(0, 3, 3), 16);
  grd_pal = old_pal;
  grd_ipal = old_ipal;
}

TEST_F(GrPixel, ClearIgnoresClipAndFill) {
  clip(4, 4, 8, 8);
  gr_set_fill_type(FILL_XOR);
  flat8_clear(3);
  gr_set_fill_type(FILL_NORM);
  // The count covers the whole canvas, so neither the small clip rectangle nor the XOR fill may
  // have had a say.
  EXPECT_EQ(std::count(mem.begin(), mem.end(), 3), W * H);
}

TEST_F(GrPixel, GenericClearFollowsTheFill) {
  for (int i = 0; i < W * H; i++) mem[i] = static_cast<uint8_t>(i);
  const auto before = mem;
  canvas.gc.fcolor = 4;
  clip(4, 4, 8, 8);
  gr_set_fill_type(FILL_XOR);
  gen_clear(0x0F);
  gr_set_fill_type(FILL_NORM);
  // This clear goes through the fill type but not the clip: pixels outside 4..8 change too, and
  // each is XORed exactly once.
  for (int i = 0; i < W * H; i++) ASSERT_EQ(mem[i], before[i] ^ 0x0F) << i;
  // The colour passed to the clear must not remain in the context.
  EXPECT_EQ(canvas.gc.fcolor, 4);
}

TEST_F(GrBlit, TransparentAndOpaque) {
  for (uint16_t flags : {uint16_t(0), uint16_t(BMF_TRANS)}) {
    mem.assign(W * H, BG);
    Bits b(5, 4, flags, holes);
    // model starts from the current canvas contents, so it is called after the background is set
    // and before the blit. An answer of -1 leaves that pixel as it was.
    const auto want = model(3, 2, 5, 4, [&](int i, int j) {
      const uint8_t s = holes(i, j);
      return (flags & BMF_TRANS) && s == 0 ? -1 : s;
    });
    for (auto blit : {flat8_flat8_ubitmap, flat8_flat8_ubitmap_aligned, temp_flat8_ubitmap}) {
      mem.assign(W * H, BG);
      blit(&b.bm, 3, 2);
      EXPECT_EQ(mem, want) << "flags " << flags;
    }
  }
}

// Rows of every width and start, with runs of zeros, of non-zeros and
// mixtures: opaque ones copied whole, see-through ones leaving exactly the
// zero pixels alone.
TEST_F(GrBlit, RowsOfEveryWidthAndStart) {
  // A fixed generator, so a failing row can be repeated. Its low bits have short periods, so the
  // upper half is used.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (uint16_t flags : {uint16_t(0), uint16_t(BMF_TRANS)})
    for (int w = 0; w <= W - 8; w++)
      for (int x = 0; x < 8; x++) {
        // Widths stop at W - 8 and starts at 7, so a row ends at column W - 1 at the latest. The
        // unclipped blits need that, as they do not check the edges.
        std::vector<uint8_t> src(static_cast<size_t>(w) * 2 + 1);
        for (size_t k = 0; k < src.size(); k++) {
          const uint32_t r = next() % 8;
          // Three draws in eight give 0 and three a random non-zero value. The other two give 0x80
          // or 0, changing every eight bytes, so that longer stretches lean one way. 0x80 has only
          // its top bit set, yet it counts as a drawn pixel.
          src[k] = r < 3 ? 0 : r < 6 ? static_cast<uint8_t>(1 + next() % 255) : (k / 8) % 2 ? 0 : 0x80;
        }
        grs_bitmap bm;
        gr_init_bitmap(&bm, src.data(), BMT_FLAT8, flags, static_cast<short>(w), 2);
        for (auto blit : {flat8_flat8_ubitmap, flat8_flat8_ubitmap_aligned, gen_flat8_bitmap}) {
          // A random background shows a pixel that was wrongly written or skipped, whatever value
          // it got.
          for (size_t k = 0; k < mem.size(); k++) mem[k] = static_cast<uint8_t>(next());
          const auto want = model(x, 5, w, 2, [&](int i, int j) {
            const uint8_t s = src[static_cast<size_t>(j) * w + i];
            return s || !flags ? s : -1;
          });
          blit(&bm, static_cast<short>(x), 5);
          ASSERT_EQ(mem, want) << "flags " << flags << ", width " << w << " at " << x;
        }
      }
}

// A bitmap over the canvas's own row, drawn a few pixels on: see-through,
// each pixel is read after the ones before it were drawn, as one at a time;
// opaque through the aligned blit, as byte moves to a dword boundary, then
// dword moves.
TEST_F(GrBlit, RowOverItsOwnPixels) {
  for (int shift : {1, 3, 4, 7}) {
    // The last column written is W - 2, so the final byte of the row must stay unchanged.
    const int w = W - 1 - shift;
    auto start = [&] {
      for (int k = 0; k < W; k++) mem[k] = k % 5 == 2 ? 0 : static_cast<uint8_t>(10 + k);
      return std::vector<uint8_t>(mem.begin(), mem.begin() + W);
    };
    grs_bitmap bm;
    std::vector<uint8_t> want = start();
    // The copy runs left to right and may read what it has just written. With a shift of 1, the 10
    // in column 0 goes to column 1, from there over the zero in column 2, and so on: the whole
    // drawn stretch becomes 10.
    for (int k = 0; k < w; k++)
      if (want[k]) want[k + shift] = want[k];
    gr_init_bitmap(&bm, mem.data(), BMT_FLAT8, BMF_TRANS, static_cast<short>(w), 1);
    flat8_flat8_ubitmap(&bm, static_cast<short>(shift), 0);
    EXPECT_EQ(std::vector<uint8_t>(mem.begin(), mem.begin() + W), want) << "see-through " << shift;

    want = start();
    uint8_t *d = want.data() + shift;
    const uint8_t *sp = want.data();
    int i = 0;
    // The alignment is taken from the canvas address, not from want, because it is the real
    // destination that decides how many single bytes come before the dword moves.
    for (; i < w && (reinterpret_cast<uintptr_t>(mem.data() + shift + i) & 3); i++) d[i] = sp[i];
    for (; i + 4 <= w; i += 4) memcpy(d + i, sp + i, 4);
    for (; i < w; i++) d[i] = sp[i];
    gr_init_bitmap(&bm, mem.data(), BMT_FLAT8, 0, static_cast<short>(w), 1);
    flat8_flat8_ubitmap_aligned(&bm, static_cast<short>(shift), 0);
    EXPECT_EQ(std::vector<uint8_t>(mem.begin(), mem.begin() + W), want) << "aligned " << shift;
  }
}

TEST_F(GrBlit, XorTwiceRestores) {
  Bits b(7, 3, 0, ramp);
  for (int i = 0; i < W * H; i++) mem[i] = static_cast<uint8_t>(i);
  const auto before = mem;
  gr_set_fill_type(FILL_XOR);
  // The XOR fill set before the push has to stay in force while the canvas is pushed.
  gr_push_canvas(&canvas);
  // Seven columns from x = 30 pass the right edge, so the clipped blit answers 4. The second
  // identical draw cancels the first, since a ^ b ^ b is a.
  EXPECT_EQ(gen_flat8_bitmap(&b.bm, 30, 1), 4);
  EXPECT_NE(mem, before);
  EXPECT_EQ(gen_flat8_bitmap(&b.bm, 30, 1), 4);
  gr_pop_canvas();
  gr_set_fill_type(FILL_NORM);
  EXPECT_EQ(mem, before);
}

// The clip rule of the clipped blits, pixels and codes (clip 4, 4, 20, 20).
TEST_F(GrBlit, ClippedOnEachSide) {
  Bits b(6, 5, 0, ramp);
  // The codes add up: 1 left, 2 top, 4 right, 8 bottom, and 16 when nothing is drawn. At x = 16
  // the bitmap ends at 22, past 20, which gives 4. The sides differ: ending exactly on the left or
  // top edge is still a cut, while starting on the right or bottom edge is 16.
  struct Case {
    short x, y;
    int code;
  } cases[] = {
      {8, 8, 0},   {2, 8, 1},   {8, 2, 2},   {16, 8, 4},   {8, 17, 8},    {2, 2, 1 | 2},
      {17, 18, 4 | 8}, {-1, 1, 1 | 2},
      {-2, 8, 1},  // x + w = left: cut to nothing, but not 16
      {-3, 8, 16}, {8, -1, 2}, {8, -2, 16}, {20, 8, 16}, {8, 20, 16}, {-20, -20, 16},
  };
  for (const Case &c : cases) {
    mem.assign(W * H, BG);
    clip(4, 4, 20, 20);
    const auto want = model(c.x, c.y, 6, 5, [](int i, int j) { return ramp(i, j); });
    // Clipping must leave the caller's header as it was, or a second draw of the same bitmap would
    // start from cut values.
    const grs_bitmap before = b.bm;
    EXPECT_EQ(gen_flat8_bitmap(&b.bm, c.x, c.y), c.code) << c.x << "," << c.y;
    EXPECT_EQ(mem, want) << c.x << "," << c.y;
    EXPECT_EQ(b.bm.bits, before.bits);
    EXPECT_EQ(b.bm.w, before.w);
    EXPECT_EQ(b.bm.h, before.h);
  }
}

TEST_F(GrBlit, MonoBitsAcrossBytes) {
  // align 6, width 4: bits 6 and 7 of the first byte, then bits 0 and 1.
  uint8_t bits[2] = {0b00000010, 0b10000000};  // set, clear, set, clear
  grs_bitmap bm;
  gr_init_bitmap(&bm, bits, BMT_MONO, 0, 4, 1);
  // Bits count from the top of the byte. Offset 6 is mask 0x02 of the first byte, then come 0x01,
  // and 0x80 and 0x40 of the second: set, clear, set, clear.
  bm.align = 6;
  canvas.gc.fcolor = 5;
  canvas.gc.bcolor = 6;
  EXPECT_EQ(gen_mono_bitmap(&bm, 2, 1), 0);
  EXPECT_EQ(std::vector<uint8_t>(mem.begin() + W + 2, mem.begin() + W + 6),
            (std::vector<uint8_t>{5, 6, 5, 6}));
  // Opaque, a clear bit draws bcolor; transparent, it leaves the canvas alone.
  bm.flags = BMF_TRANS;
  mem.assign(W * H, BG);
  flat8_mono_ubitmap(&bm, 2, 1);
  EXPECT_EQ(std::vector<uint8_t>(mem.begin() + W + 2, mem.begin() + W + 6),
            (std::vector<uint8_t>{5, BG, 5, BG}));
  // Clipping 3 columns on the left moves align past 7 into the next byte.
  mem.assign(W * H, BG);
  clip(5, 0, W, H);
  // Offset 6 plus 3 skipped columns is 9: byte 1, bit 1.
  EXPECT_EQ(gen_mono_bitmap(&bm, 2, 1), 1);
  EXPECT_EQ(px(4, 1), BG);
  EXPECT_EQ(px(5, 1), BG);  // bit 1 of the second byte, clear and transparent
  bm.flags = 0;
  EXPECT_EQ(gen_mono_bitmap(&bm, 3, 1), 1);  // align 6 + 2: exactly the next byte
  EXPECT_EQ(px(5, 1), 5);
  EXPECT_EQ(px(6, 1), 6);
  EXPECT_EQ(bm.align, 6);
  EXPECT_EQ(bm.bits, bits);
  // Ending exactly on the left edge is 16 for mono bitmaps, where the flat8 blit answers 1.
  EXPECT_EQ(gen_mono_bitmap(&bm, 1, 1), 16);  // x + w = left
}

TEST_F(GrBlit, MirroredClipping) {
  Bits b(6, 3, 0, ramp);
  struct Case {
    short x;
    int code;
  } cases[] = {{8, 0}, {2, 1}, {17, 4}, {-1, 1}, {-2, 16}, {19, 4}, {20, 16}};
  for (const Case &c : cases) {
    mem.assign(W * H, BG);
    clip(4, 0, 20, H);
    // Canvas columns run against source columns, so a cut on the left drops source pixels from the
    // right end. At x = 2 columns 0 and 1 are lost, and canvas column 4 shows source column 3.
    const auto want = model(c.x, 1, 6, 3, [](int i, int j) { return ramp(5 - i, j); });
    EXPECT_EQ(gen_hflip_flat8_bitmap(&b.bm, c.x, 1), c.code) << c.x;
    EXPECT_EQ(mem, want) << c.x;
    EXPECT_EQ(b.bm.bits, b.mem.data());
  }
}

TEST_F(GrBlit, ColourTables) {
  std::array<uint8_t, 256> clut, screen_clut;
  for (int i = 0; i < 256; i++) {
    clut[i] = static_cast<uint8_t>(i + 100);
    screen_clut[i] = static_cast<uint8_t>(i + 1);
  }
  Bits b(4, 2, BMF_TRANS, holes);
  // Transparency is decided on the source value before the table is applied, so a source 0 is
  // skipped even though the table maps it to another colour. A source 50 becomes 150 through clut.
  auto through = [&](const uint8_t *t, bool mirror, bool trans) {
    return model(2, 2, 4, 2, [=](int i, int j) {
      const uint8_t s = holes(mirror ? 3 - i : i, j);
      return trans && !s ? -1 : t[s];
    });
  };
  auto want = through(clut.data(), false, true);
  EXPECT_EQ(gen_flat8_clut_bitmap(&b.bm, 2, 2, clut.data()), 0);
  EXPECT_EQ(mem, want);
  // Under the clut fill a plain flat8 blit goes through fill_parm.
  mem.assign(W * H, BG);
  gr_set_fill_type(FILL_CLUT);
  // The clut fill keeps the address of its table in fill_parm, so the array must live as long as
  // the fill is in use.
  gr_set_fill_parm(clut.data());
  temp_flat8_ubitmap(&b.bm, 2, 2);
  gr_set_fill_type(FILL_NORM);
  EXPECT_EQ(mem, want);
  // The mirrored clut blit has no transparency; a NULL table is the screen's.
  grs_screen screen{};
  // The two tables differ in each entry, so the result shows which one was used.
  screen.clut = screen_clut.data();
  grs_screen *old = grd_screen;
  grd_screen = &screen;
  mem.assign(W * H, BG);
  want = through(screen_clut.data(), true, false);
  EXPECT_EQ(gen_clut_hflip_flat8_bitmap(&b.bm, 2, 2, nullptr), 0);
  EXPECT_EQ(mem, want);
  grd_screen = old;
}

TEST_F(GrBlit, TranslucentSource) {
  std::array<uint8_t, 256> dark;
  for (int i = 0; i < 256; i++) dark[i] = static_cast<uint8_t>(i / 4);
  uint8_t *old = grd_tluc8_list[51];
  // For this bitmap type the source pixel picks the table and the canvas pixel is looked up in it.
  // Here 51 has a table, 0 is transparent, and 52 is written as it is.
  grd_tluc8_list[51] = dark.data();
  uint8_t src[3] = {51, 0, 52};
  grs_bitmap bm;
  gr_init_bitmap(&bm, src, BMT_TLUC8, BMF_TRANS, 3, 1);
  // Slot 2 * type + 1 is the clipped blit. Three pixels from x = 30 pass the right edge, hence 4,
  // and the third is not drawn.
  EXPECT_EQ(grd_canvas_table->bitmap[2 * BMT_TLUC8 + 1](&bm, 30, 0), 4);
  EXPECT_EQ(px(30, 0), BG / 4);
  EXPECT_EQ(px(31, 0), BG);
  mem.assign(W * H, BG);
  temp_tluc8_ubitmap(&bm, 0, 0);
  EXPECT_EQ(px(0, 0), BG / 4);
  EXPECT_EQ(px(1, 0), BG);
  EXPECT_EQ(px(2, 0), 52);
  grd_tluc8_list[51] = old;
}

TEST_F(GrBlit, TrueColourSource) {
  std::vector<uint8_t> ipal(32768);
  // Each cell answers the low byte of its own number, so the drawn value names the cell: 24 and 8
  // become 3 | 1 << 5 = 35.
  for (int i = 0; i < 32768; i++) ipal[i] = static_cast<uint8_t>(i & 0xFF);
  uint8_t *old = grd_ipal;
  grd_ipal = ipal.data();
  const uint8_t rgb[6] = {0, 0, 0, 24, 8, 0};  // black (skipped), then r 3 g 1 b 0
  grs_bitmap bm;
  gr_init_bitmap(&bm, const_cast<uint8_t *>(rgb), BMT_FLAT24, BMF_TRANS, 2, 1);
  EXPECT_EQ(gen_flat24_bitmap(&bm, 3, 3), 0);
  EXPECT_EQ(px(3, 3), BG);
  EXPECT_EQ(px(4, 3), 3 | 1 << 5);
  // One clipped column has to move the source by three bytes, so canvas column 4 still shows the
  // second pixel.
  clip(4, 0, W, H);
  mem.assign(W * H, BG);
  EXPECT_EQ(gen_flat24_bitmap(&bm, 3, 3), 1);
  EXPECT_EQ(px(4, 3), 3 | 1 << 5);
  EXPECT_EQ(bm.bits, rgb);
  grd_ipal = old;
}

TEST_F(GrBlit, ClipMaskSpans) {
  Bits b(8, 3, 0, ramp);
  // The mask has one entry per canvas row, not per bitmap row. Spans include their start and
  // exclude their end, and further spans of a row are linked.
  std::vector<grs_stencil> mask(H, grs_stencil{0, 0, nullptr});
  grs_stencil second{12, 14, nullptr};
  mask[2] = {0, 4, &second};  // ends left of x = 10: the next span counts
  mask[3] = {11, 13, nullptr};
  mask[4] = {0, 0, nullptr};  // no span right of x: nothing
  EXPECT_EQ(gri_flat8_mask_bitmap(&b.bm, 10, 2, mask.data()), 0);
  for (int x = 0; x < W; x++) {
    // A span hides pixels without shifting them: column 12 still shows bitmap column 2.
    EXPECT_EQ(px(x, 2), x >= 12 && x < 14 ? ramp(x - 10, 0) : BG) << x;
    EXPECT_EQ(px(x, 3), x >= 11 && x < 13 ? ramp(x - 10, 1) : BG) << x;
    EXPECT_EQ(px(x, 4), BG) << x;
  }
  // Without a mask: the clip rectangle.
  mem.assign(W * H, BG);
  clip(0, 0, 12, H);
  EXPECT_EQ(temp_flat8_mask_bitmap(&b.bm, 10, 2, nullptr), 4);
  EXPECT_EQ(px(11, 2), ramp(1, 0));
  EXPECT_EQ(px(12, 2), BG);
}

TEST_F(GrBlit, CanvasIntoBitmap) {
  for (int i = 0; i < W * H; i++) mem[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> out(5 * 3, 0);
  grs_bitmap bm;
  gr_init_bitmap(&bm, out.data(), BMT_FLAT8, 0, 5, 3);
  clip(2, 0, W, H);
  // Here the canvas is the source. Clipped columns leave the bitmap's bytes untouched, and the
  // rest keep their places instead of moving to the left.
  EXPECT_EQ(gen_get_flat8_bitmap(&bm, 0, 1), 1);
  EXPECT_EQ(out[0], 0);  // columns 0 and 1 lay left of the clip
  EXPECT_EQ(out[2], mem[W + 2]);
  EXPECT_EQ(out[4 + 10], mem[3 * W + 4]);
  std::fill(out.begin(), out.end(), 0);
  gr_gen_get_bitmap(&bm, 0, 1);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], mem[W + 2]);
  EXPECT_EQ(out[4 + 10], mem[3 * W + 4]);
  // The generic version must hand back the current canvas it was called with.
  EXPECT_EQ(grd_canvas, &canvas);
  // The unclipped read starts at column 1, although the clip rectangle begins at 2.
  flat8_get_flat8_ubitmap_aligned(&bm, 1, 1);
  for (int j = 0; j < 3; j++)
    for (int i = 0; i < 5; i++) EXPECT_EQ(out[j * 5 + i], mem[(1 + j) * W + 1 + i]);
}

TEST_F(GrBlit, MirrorInPlace) {
  // The width is five, so the middle pixel stays in place and the sixth byte must not be touched.
  uint8_t row[6] = {1, 2, 3, 4, 5, 9};
  grs_bitmap bm;
  gr_init_bitmap(&bm, row, BMT_FLAT8, 0, 5, 1);
  gr_hflip_in_place(&bm);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{5, 4, 3, 2, 1, 9}));
  // Mono pixels are bits, not bytes; for this type the call leaves the row unchanged.
  bm.type = BMT_MONO;
  gr_hflip_in_place(&bm);
  EXPECT_EQ(row[0], 5);
}

TEST_F(GrBlit, EmptyBitmapsDrawNothing) {
  uint8_t px0 = 9;
  std::array<uint8_t, 256> clut{};
  for (short w : {0, 3})
    for (short h : {0, 3}) {
      // Only bitmaps with a zero side are wanted; a 3 x 3 one would read past the single pixel
      // behind it.
      if (w && h) continue;
      grs_bitmap bm;
      gr_init_bitmap(&bm, &px0, BMT_FLAT8, 0, w, h);
      gen_flat8_bitmap(&bm, 2, 2);
      flat8_flat8_ubitmap_aligned(&bm, 2, 2);
      flat8_flat8_xor_ubitmap(&bm, 2, 2);
      gri_flat8_clut_ubitmap(&bm, 2, 2, clut.data());
      gen_hflip_flat8_bitmap(&bm, 2, 2);
      flat8_clut_hflip_flat8_ubitmap(&bm, 2, 2, clut.data());
      gri_flat8_mask_bitmap(&bm, 2, 2, nullptr);
      // Only the type is changed, so the same empty header goes through the blits for the other
      // formats.
      bm.type = BMT_TLUC8;
      gen_tluc8_bitmap(&bm, 2, 2);
      bm.type = BMT_MONO;
      gen_mono_bitmap(&bm, 2, 2);
      bm.type = BMT_FLAT24;
      gen_flat24_bitmap(&bm, 2, 2);
      EXPECT_EQ(std::count(mem.begin(), mem.end(), BG), W * H) << w << "x" << h;
    }
}

// 16-bit canvases: pixels are two bytes, low byte first.
TEST(GrBlit16, Flat8SourceFastAndSlowAgree) {
  std::vector<uint16_t> pal(256);
  // 255 * 97 is 24735, below 0x8000, so the product never reaches bit 15. Each index gets a colour
  // of its own with that bit set.
  for (int i = 0; i < 256; i++) pal[i] = static_cast<uint16_t>(0x8000 | i * 97);
  uint16_t **old_list = grd_pal16_list;
  uint16_t *old_slot = grd_default_pal16_list[255];
  uint16_t *old_pal = grd_pal16;
  grd_pal16_list = grd_default_pal16_list;
  gr_set_pal16(pal.data(), 255);
  std::vector<uint8_t> screen(2 * 16 * 4, 0);
  grs_canvas c;
  gr_init_canvas(&c, screen.data(), BMT_FLAT16, 16, 4);
  gr_set_canvas(&c);
  // An even and an odd width, so a routine that draws pixels in pairs has one left over in the
  // second case.
  for (short w : {10, 11}) {
    std::vector<uint8_t> src(w * 2);
    for (size_t i = 0; i < src.size(); i++) src[i] = static_cast<uint8_t>(i * 13 + 1);
    grs_bitmap bm;
    gr_init_bitmap(&bm, src.data(), BMT_FLAT8, 0, w, 2);
    // For a flat8 source on a 16-bit canvas, align names the palette slot to use, here the one
    // filled above.
    bm.align = 255;
    std::fill(screen.begin(), screen.end(), 0);
    EXPECT_EQ(grd_canvas_table->bitmap[2 * BMT_FLAT8 + 1](&bm, 1, 1), 0);
    for (int j = 0; j < 2; j++)
      for (int i = 0; i < w; i++) {
        // Rows are 16 pixels of two bytes, so canvas pixel (1, 1) starts at byte 34.
        const uint8_t *p = &screen[(1 + j) * 32 + 2 * (1 + i)];
        ASSERT_EQ(p[0] | p[1] << 8, pal[src[j * w + i]]) << w << " " << i;
      }
    EXPECT_EQ(screen[(1) * 32 + 0], 0);
  }
  // Transparent 16-bit sources draw only pixels with bit 15 set.
  const uint8_t src16[4] = {0x34, 0x12, 0x78, 0x86};
  grs_bitmap bm16;
  gr_init_bitmap(&bm16, const_cast<uint8_t *>(src16), BMT_FLAT16, BMF_TRANS, 2, 1);
  std::fill(screen.begin(), screen.end(), 0);
  // The first pixel is 0x1234, with bit 15 clear, and is skipped; the second is 0x8678 and is
  // drawn.
  flat16_flat16_ubitmap(&bm16, 0, 0);
  EXPECT_EQ(screen[0] | screen[1] << 8, 0);
  EXPECT_EQ(screen[2] | screen[3] << 8, 0x8678);
  EXPECT_EQ(gen_flat16_bitmap(&bm16, -1, 0), 1);  // two bytes per clipped column
  EXPECT_EQ(screen[0] | screen[1] << 8, 0x8678);
  uint16_t words[5] = {};
  // The count is in 16-bit words. The words before and after the three must remain 0.
  gr_memset16(words + 1, 0xBEEF, 3);
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(words[3], 0xBEEF);
  EXPECT_EQ(words[4], 0);
  // The slot is put back while grd_pal16_list still points to the list that was changed. The test
  // palette is local and must not stay in it.
  gr_set_pal16(old_slot, 255);
  grd_pal16_list = old_list;
  grd_pal16 = old_pal;
  grd_canvas = nullptr;
}

}  // namespace
