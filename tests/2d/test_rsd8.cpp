// RSD8 streams: unpacking, drawing, clipping, conversion and damaged data.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "2d.h"
#include "drawfix.h"
#include "persp.h"
#include "rsd8.h"
#include "rsd8tm.h"
#include "tmap.h"

namespace {

using Bytes = std::vector<uint8_t>;
using GrRsd8 = DrawTest;

// Builds RSD8 streams by hand and checks what the decoders make of them. Streams are joined from
// short code lists and go either straight to the unpacking, length and blit functions or, through
// a bitmap header, to the canvas and texture tables. Results are compared with expected pixels or
// with a model of the whole canvas. Tests that need unpacked pixels point the global
// grd_unpack_buf at their own memory and reset it afterwards, and those that patch global tables
// put the old entries back.
const Bytes kEnd = {0x80, 0, 0};

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(GrRsd8Stream, Unpack) {
  // The long form is 0x80 followed by a 16-bit count, low byte first, whose top two bits choose
  // the kind: 0x80 in the high byte is a literal, 0xC0 a run, and a clear top bit a skip. A count
  // word of zero ends the stream.
  Bytes lit200 = {0x80, 200, 0x80};
  for (int i = 0; i < 200; i++) lit200.push_back(static_cast<uint8_t>(i + 1));
  struct Case {
    const char *name;
    Bytes stream;
    Bytes want;
  } cases[] = {
      {"empty", kEnd, {}},
      {"run skip literal", cat({{0, 3, 7}, {0x82}, {2, 9, 9}, kEnd}), {7, 7, 7, 0, 0, 9, 9}},
      {"long skip", cat({{0x80, 3, 0}, {1, 5}, kEnd}), {0, 0, 0, 5}},
  };
  for (const Case &c : cases) {
    // The filler shows where writing stopped: the byte after the last expected pixel must still be
    // 0xAA. Skipped pixels are written as 0, so they count as output here.
    Bytes out(16, 0xAA);
    EXPECT_EQ(gr_rsd8_unpack(c.stream.data(), out.data(), 16, c.stream.size()), int32_t(c.want.size())) << c.name;
    EXPECT_TRUE(std::equal(c.want.begin(), c.want.end(), out.begin())) << c.name;
    EXPECT_EQ(out[c.want.size()], 0xAA) << c.name;
  }
  // Long literal (200 bytes) and long run (300 pixels).
  Bytes stream = cat({lit200, {0x80, 300 & 255, 0xC0 | 300 >> 8, 4}, kEnd});
  // 300 is 0x12C, so its run is coded 0x2C, 0xC1. With the 200 literal pixels before it the total
  // is 500, and byte 500 keeps its zero.
  Bytes out(600, 0);
  ASSERT_EQ(gr_rsd8_unpack(stream.data(), out.data(), 600, stream.size()), 500);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[199], 200);
  EXPECT_EQ(out[200], 4);
  EXPECT_EQ(out[499], 4);
  EXPECT_EQ(out[500], 0);
}

TEST(GrRsd8Stream, DamagedStreamsStayInBounds) {
  // The length is 0 when the data runs out before either an end code or the fourth pixel. A run
  // that fills the pixels needs no end code: 0, 200, 7 writes 4 pixels and measures 3 bytes. An
  // early end code counts as part of the stream, giving 3 + 3 = 6. A cut literal writes nothing,
  // not even the bytes it has.
  struct Case {
    const char *name;
    Bytes stream;
    int32_t written;
    size_t length;  // gr_rsd8_length over the whole buffer, 4 pixels
  } cases[] = {
      {"no end code", {0, 2, 7}, 2, 0},
      {"cut run", {0, 2}, 0, 0},
      {"cut literal", {5, 1, 2}, 0, 0},
      {"cut long form", {0x80, 1}, 0, 0},
      {"run past the pixels", {0, 200, 7}, 4, 3},
      {"long run past the pixels", {0x80, 0xFF, 0xFF, 7}, 4, 4},
      {"ends early", cat({{0, 1, 7}, kEnd}), 1, 6},
  };
  for (const Case &c : cases) {
    // Exactly sized heap copies, so the sanitizer sees any stray byte.
    std::vector<uint8_t> stream(c.stream);
    std::vector<uint8_t> out(4, 0xAA);
    EXPECT_EQ(gr_rsd8_unpack(stream.data(), out.data(), 4, stream.size()), c.written) << c.name;
    EXPECT_EQ(gr_rsd8_length(stream.data(), stream.size(), 4), c.length) << c.name;
    std::vector<uint8_t> area(2 * 2, 0xAA);
    // No result is compared here; the call is made for its memory accesses, with an area of
    // exactly 2 by 2 pixels.
    gr_rsd8_blit(stream.data(), area.data(), 2, 2, 2, stream.size());
  }
}

// Every route from a bitmap header decodes no further than the header's
// length: the bytes after it would draw 0x55 where they are read.
TEST_F(GrRsd8, DamagedStreamsEndAtTheHeadersLength) {
  constexpr int N = -1;  // left alone (0 when unpacked)
  // In the zero-length case a short run, a long run and a long literal of no pixels come before a
  // literal 9. They must be stepped over without drawing, and the long ones must not be taken for
  // the end code, which has its kind bits clear as well.
  struct Case {
    const char *name;
    Bytes stream;
    std::array<int, 8> want;  // a 4 x 2 bitmap
  } cases[] = {
      {"no end code", {0, 2, 7}, {7, 7, N, N, N, N, N, N}},
      {"zero-length runs and literal",
       {0, 0, 7, 0x80, 0, 0xC0, 7, 0x80, 0, 0x80, 1, 9},
       {9, N, N, N, N, N, N, N}},
      {"literal past the end", {0, 1, 7, 3, 1}, {7, N, N, N, N, N, N, N}},
      {"long run without its colour", {0x80, 3, 0xC0}, {N, N, N, N, N, N, N, N}},
      {"cut long form", {0, 1, 7, 0x80, 0}, {7, N, N, N, N, N, N, N}},
  };
  const Bytes after = {0, 8, 0x55, 0, 8, 0x55, 0, 8, 0x55, 0x80, 0, 0};
  Bytes buf(10);
  for (const Case &c : cases) {
    const Bytes s = cat({c.stream, after});
    grs_bitmap bm;
    gr_init_bitmap(&bm, const_cast<uint8_t *>(s.data()), BMT_RSD8, 0, 4, 2);
    // The header's length covers the damaged part alone, while the buffer goes on with the bytes
    // from after. Reading on therefore shows up as wrong pixels.
    bm.len = static_cast<uint32_t>(c.stream.size());
    // Bitmap slots come in pairs per type: 2 * type is the unclipped routine and the next one the
    // clipped. Both must give the same picture here, as the bitmap lies inside the canvas.
    struct Way {
      const char *name;
      int fill;
      int (*draw)(grs_bitmap *);
    } ways[] = {
        {"unclipped", FILL_NORM, [](grs_bitmap *b) { return grd_canvas_table->bitmap[2 * BMT_RSD8](b, 3, 2); }},
        {"clipped", FILL_NORM, [](grs_bitmap *b) { return grd_canvas_table->bitmap[2 * BMT_RSD8 + 1](b, 3, 2); }},
        {"xor", FILL_XOR, [](grs_bitmap *b) { return grd_canvas_table->bitmap[2 * BMT_RSD8](b, 3, 2); }},
        {"xor clipped", FILL_XOR,
         [](grs_bitmap *b) { return grd_canvas_table->bitmap[2 * BMT_RSD8 + 1](b, 3, 2); }},
    };
    for (const Way &way : ways) {
      mem.assign(W * H, BG);
      gr_set_fill_type(way.fill);
      EXPECT_EQ(way.draw(&bm), 0) << c.name << ", " << way.name;
      gr_set_fill_type(FILL_NORM);
      // A value of -1 leaves the background as it is; under the xor fill the other values are
      // combined with BG.
      const auto want = model(3, 2, 4, 2, [&](int i, int j) {
        const int v = c.want[j * 4 + i];
        return v < 0 ? -1 : way.fill == FILL_XOR ? BG ^ v : v;
      });
      EXPECT_EQ(mem, want) << c.name << ", " << way.name;
    }
    // Conversion, and the unpacking slots that draw through it.
    buf.assign(10, 0xAA);
    grd_unpack_buf = buf.data();
    grs_bitmap flat;
    EXPECT_EQ(gr_rsd8_convert(&bm, &flat), 0) << c.name;
    for (int k = 0; k < 8; k++) EXPECT_EQ(buf[k], c.want[k] < 0 ? 0 : c.want[k]) << c.name << " " << k;
    bm.row = 5;  // the row-by-row layout
    EXPECT_EQ(gr_rsd8_convert(&bm, &flat), 0) << c.name;
    // Pixel k moves to k / 4 * 5 + k % 4, so k = 6 is found at byte 7. Byte 4 is padding and is
    // not compared.
    for (int k = 0; k < 8; k++) EXPECT_EQ(buf[k / 4 * 5 + k % 4], c.want[k] < 0 ? 0 : c.want[k]) << c.name;
    grd_unpack_buf = nullptr;
  }
}

TEST_F(GrRsd8, BlitKeepsSkippedPixelsAndWrapsRows) {
  // 3 wide: the run of 4 runs on to the start of row 1, at x, not column 0.
  Bytes s = cat({{0, 4, 7}, {0x82}, {3, 1, 2, 3}, kEnd});
  grs_bitmap bm;
  gr_init_bitmap(&bm, s.data(), BMT_RSD8, 0, 3, 3);
  bm.len = static_cast<uint32_t>(s.size());
  EXPECT_EQ(grd_canvas_table->bitmap[2 * BMT_RSD8](&bm, 5, 2), 0);
  // The run fills row 0 and the first pixel of row 1, the skip of 2 leaves the rest of row 1
  // alone, and the literal fills row 2.
  const Bytes want = {7, 7, 7, 7, BG, BG, 1, 2, 3};
  for (int j = 0; j < 3; j++)
    for (int i = 0; i < 3; i++) EXPECT_EQ(px(5 + i, 2 + j), want[j * 3 + i]) << i << "," << j;
  // Neither the pixel left of the wrapped row nor the one right of the first row may be touched.
  EXPECT_EQ(px(4, 3), BG);
  EXPECT_EQ(px(8, 2), BG);
}

// Clipped blits against the unpacked pixels, at every edge.
TEST_F(GrRsd8, ClippedAgainstUnpacked) {
  Bytes s;
  // Twelve run pixels, six literals and three skips make 21, one more than the bitmap holds, so
  // the final skip goes past the last pixel.
  for (int k = 0; k < 6; k++) {  // 5 x 4 pixels in a mix of codes
    s.insert(s.end(), {0, 2, static_cast<uint8_t>(10 + k)});
    s.insert(s.end(), {1, static_cast<uint8_t>(30 + k)});
    if (k % 2) s.push_back(0x81);
  }
  s.insert(s.end(), kEnd.begin(), kEnd.end());
  Bytes flat(20, 0);
  gr_rsd8_unpack(s.data(), flat.data(), 20, s.size());
  grs_bitmap bm;
  gr_init_bitmap(&bm, s.data(), BMT_RSD8, 0, 5, 4);
  bm.len = static_cast<uint32_t>(s.size());
  // The codes add up from 1 for left, 2 for top, 4 for right and 8 for bottom; 16 means wholly
  // outside. With a right limit of 17, x = 17 shows nothing but still answers 4, and 16 starts at
  // x = 18. On the left, x = -1 puts the bitmap's end exactly at the limit 4 and already answers
  // 16.
  struct Case {
    short x, y;
    int code;
  } cases[] = {{6, 6, 0},  {2, 6, 1}, {6, 2, 2},  {13, 6, 4}, {6, 15, 8}, {1, 1, 3},
               {14, 15, 12}, {-1, 6, 16}, {6, 0, 16}, {17, 6, 4}, {6, 18, 8}, {18, 6, 16}};
  for (const Case &c : cases) {
    mem.assign(W * H, BG);
    clip(4, 4, 17, 18);
    // Unpacking turns skips into 0, so a 0 in the reference stands for a pixel the blit leaves
    // alone.
    const auto want = model(c.x, c.y, 5, 4, [&](int i, int j) {
      const uint8_t v = flat[j * 5 + i];
      return v ? v : -1;
    });
    EXPECT_EQ(gri_flat8_rsd8_bitmap(&bm, c.x, c.y, nullptr), c.code) << c.x << "," << c.y;
    EXPECT_EQ(mem, want) << c.x << "," << c.y;
  }
}

TEST_F(GrRsd8, FillFormsDrawRunsAsLines) {
  // Static so that the hline function below, a lambda without captures, can reach it. It is
  // cleared because it outlives the test.
  static std::vector<std::array<int, 4>> lines;
  lines.clear();
  grs_line_vector v{};
  v.hline = [](short x0, short y, short x1, int c, intptr_t) {
    lines.push_back({x0, y, x1, c});
    return 0;
  };
  grs_line_vector *old = grd_uline_fill_vector;
  // In a bitmap 3 wide placed at (1, 1), the run of 5 becomes a line from x = 1 to 3 on row 1 and
  // one from 1 to 2 on row 2, both ends included. The literals 9 and 8 land on (3, 2) and (1, 3).
  Bytes s = cat({{0, 5, 7}, {2, 9, 8}, kEnd});
  grs_bitmap bm;
  gr_init_bitmap(&bm, s.data(), BMT_RSD8, 0, 3, 3);
  bm.len = static_cast<uint32_t>(s.size());
  gr_set_fill_type(FILL_XOR);
  grd_uline_fill_vector = &v;
  EXPECT_EQ(grd_canvas_table->bitmap[2 * BMT_RSD8](&bm, 1, 1), 0);
  grd_uline_fill_vector = old;
  gr_set_fill_type(FILL_NORM);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (std::array<int, 4>{1, 1, 3, 7}));
  EXPECT_EQ(lines[1], (std::array<int, 4>{1, 2, 2, 7}));
  EXPECT_EQ(canvas.gc.fcolor, 7);  // the run's colour stays behind
  EXPECT_EQ(px(3, 2), BG ^ 9);      // literal pixels through the xor fill
  EXPECT_EQ(px(1, 3), BG ^ 8);
}

TEST_F(GrRsd8, Conversion) {
  Bytes s = cat({{0, 3, 7}, {0x81}, {2, 9, 8}, kEnd});
  grs_bitmap rsd, flat;
  gr_init_bitmap(&rsd, s.data(), BMT_RSD8, BMF_TLUC8, 3, 2);
  rsd.len = static_cast<uint32_t>(s.size());
  // The next three checks depend on there being no buffer: conversion answers 1, the drawing entry
  // answers 16, and the canvas stays as it was.
  ASSERT_EQ(grd_unpack_buf, nullptr);
  EXPECT_EQ(gr_rsd8_convert(&rsd, &flat), 1);
  EXPECT_EQ(unpack_rsd8_bitmap(&rsd, 0, 0), 16);
  EXPECT_EQ(std::count(mem.begin(), mem.end(), BG), W * H);
  Bytes buf(16, 0xAA);
  grd_unpack_buf = buf.data();
  EXPECT_EQ(gr_rsd8_convert(&rsd, &flat), 0);
  // The header's flag decides the type of the result; with the flags cleared below it becomes
  // BMT_FLAT8.
  EXPECT_EQ(flat.type, BMT_TLUC8);
  EXPECT_EQ(flat.row, 3);  // not the packed header's 0
  // Six pixels are written, the skip as 0, and the seventh byte keeps its filler.
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 7), (Bytes{7, 7, 7, 0, 9, 8, 0xAA}));
  rsd.flags = 0;
  rsd.row = 4;  // a wider layout keeps row - w zero bytes after each row
  EXPECT_EQ(gr_rsd8_convert(&rsd, &flat), 0);
  EXPECT_EQ(flat.type, BMT_FLAT8);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 8), (Bytes{7, 7, 7, 0, 0, 9, 8, 0}));
  grs_bitmap not_rsd = flat;
  // A bitmap that is not RSD8 is refused with its own code, 2.
  EXPECT_EQ(gr_rsd8_convert(&not_rsd, &flat), 2);
  // Drawn through the converted type's clut slot, clipped.
  std::array<uint8_t, 256> clut;
  for (int i = 0; i < 256; i++) clut[i] = static_cast<uint8_t>(i + 1);
  rsd.row = 0;
  // Two columns of the three remain, hence the answer 4 for the right edge. The clut adds one, so
  // 7 is drawn as 8 and 9 as 10.
  clip(0, 0, 2, H);
  EXPECT_EQ(grd_canvas_table->clut_bitmap[2 * BMT_RSD8 + 1](&rsd, 0, 0, clut.data()), 4);
  EXPECT_EQ(px(0, 0), 8);
  EXPECT_EQ(px(0, 1), 1);  // unpacked skips are colour 0, opaque here
  EXPECT_EQ(px(1, 1), 10);
  EXPECT_EQ(px(2, 0), BG);
  grd_unpack_buf = nullptr;
}

// A texture set-up of the RSD8 column unpacks and hands over to the
// converted type's column with the same state.
TEST_F(GrRsd8, TextureSetUpsDispatchAgain) {
  static grs_map_state *seen;
  static int calls;
  seen = nullptr;
  calls = 0;
  // A reference into the live table: the entry is replaced by a recorder, and the old one goes
  // back before the ASSERT below, which would leave the test early if it failed.
  grs_function_column &flat8 = pelor_aligned_flat8_function_table.fill[FILL_NORM].col[BMT_FLAT8];
  const grt_map_init old = flat8.lin_init[0];
  flat8.lin_init[0] = [](grs_map_state *ms, grs_poly_vertex **) {
    seen = ms;
    calls++;
  };
  Bytes s = cat({{0, 3, 7}, {0x81}, {2, 9, 8}, kEnd});
  grs_map_state ms{};
  gr_init_bitmap(&ms.bm, s.data(), BMT_RSD8, 0, 3, 2);
  ms.bm.len = static_cast<uint32_t>(s.size());
  // The count carries a table position, type times GRD_FUNCTION_OPS plus the operation. After
  // unpacking, the type part must have changed to BMT_FLAT8 with the operation kept.
  ms.count = GRD_FUNCTION_OPS * BMT_RSD8 + GRC_LIN;
  grd_function_table->col[BMT_RSD8].lin_init[0](&ms, nullptr);
  EXPECT_EQ(calls, 0);  // no unpack buffer: nothing
  Bytes buf(6, 0);
  grd_unpack_buf = buf.data();
  grd_function_table->col[BMT_RSD8].lin_init[0](&ms, nullptr);
  grd_unpack_buf = nullptr;
  flat8.lin_init[0] = old;
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(seen, &ms);
  EXPECT_EQ(ms.count, GRD_FUNCTION_OPS * BMT_FLAT8 + GRC_LIN);
  EXPECT_EQ(ms.bm.bits, buf.data());
  EXPECT_EQ(ms.bm.row, 3);
  EXPECT_EQ(buf, (Bytes{7, 7, 7, 0, 9, 8}));

  // The perspective set-ups unpack into the caller's header.
  static grs_bitmap *seen_bm;
  seen_bm = nullptr;
  const grt_per_init old_per = flat8.per_vscan_init[1];
  flat8.per_vscan_init[1] = [](grs_bitmap *bm, grs_per_setup *) { seen_bm = bm; };
  grs_bitmap tex;
  gr_init_bitmap(&tex, s.data(), BMT_RSD8, BMF_TRANS, 3, 2);
  tex.len = static_cast<uint32_t>(s.size());
  grs_per_setup ps{};
  // Here step_a carries the position, and the + 1 selects the second of the vertical scan set-ups,
  // the one patched above.
  ps.step_a = GRD_FUNCTION_OPS * BMT_RSD8 + GRC_PER_VSCAN + 1;
  grd_unpack_buf = buf.data();
  grd_function_table->col[BMT_RSD8].per_vscan_init[1](&tex, &ps);
  grd_unpack_buf = nullptr;
  flat8.per_vscan_init[1] = old_per;
  // The same header comes through, with its bits now pointing at the unpacked pixels.
  EXPECT_EQ(seen_bm, &tex);
  EXPECT_EQ(tex.bits, buf.data());
  EXPECT_EQ(ps.step_a, GRD_FUNCTION_OPS * BMT_FLAT8 + GRC_PER_VSCAN + 1);
}

}  // namespace
