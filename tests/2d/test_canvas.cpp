// Bitmaps, canvases, the canvas stack and table selection.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "2d.h"
#include "tmpalloc.h"

namespace {

TEST(GrBitmap, RowAndLogs) {
  // Rows are in bytes: nine mono pixels need 2, ten flat24 pixels 30, and RSD8 has no fixed row,
  // so 0. The logs round down, 320 giving 8, and a size of 0 gives 0.
  struct Case {
    uint8_t type;
    short w, h;
    int row, wlog, hlog;
  } cases[] = {
      {BMT_FLAT8, 1, 1, 1, 0, 0},     {BMT_FLAT8, 256, 64, 256, 8, 6},
      {BMT_FLAT8, 320, 200, 320, 8, 7}, {BMT_MONO, 9, 3, 2, 3, 1},
      {BMT_MONO, 8, 1, 1, 3, 0},      {BMT_FLAT24, 10, 2, 30, 3, 1},
      {BMT_FLAT16, 10, 2, 20, 3, 1},  {BMT_RSD8, 10, 2, 0, 3, 1},
      {BMT_TLUC8, 7, 2, 7, 2, 1},     {BMT_FLAT8, 0, 0, 0, 0, 0},
  };
  uint8_t pixel = 0;
  for (const Case &c : cases) {
    grs_bitmap bm;
    gr_init_bitmap(&bm, &pixel, c.type, BMF_TRANS, c.w, c.h);
    EXPECT_EQ(bm.row, c.row) << int(c.type) << " " << c.w;
    EXPECT_EQ(bm.wlog, c.wlog) << c.w;
    EXPECT_EQ(bm.hlog, c.hlog) << c.h;
    EXPECT_EQ(bm.align, 0);
    EXPECT_EQ(bm.flags, BMF_TRANS);  // no device: nothing watched
  }
}

TEST(GrBitmap, SubBitmapOffsets) {
  std::vector<uint8_t> mem(4096);
  // Offsets follow the parent's row: for 64 pixels 8 bytes in mono, 64 in flat8, 128 in flat16 and
  // 192 in flat24. A mono start is split into bytes and a bit offset: 13 from align 0 is one byte
  // and bit 5. RSD8 keeps the parent's start.
  struct Case {
    uint8_t type;
    uint8_t align;
    short x, y;
    ptrdiff_t offset;
    int new_align;
  } cases[] = {
      {BMT_MONO, 5, 13, 0, 2, 2},  // 13 / 8 = 1, and 5 + 5 passes 7: one more byte
      {BMT_MONO, 0, 13, 2, 2 * 8 + 1, 5},
      {BMT_MONO, 2, 5, 0, 0, 7},
      {BMT_FLAT8, 0, 3, 2, 2 * 64 + 3, 0},
      {BMT_TLUC8, 0, 3, 2, 2 * 64 + 3, 0},
      {BMT_FLAT24, 0, 3, 2, 2 * 192 + 9, 0},
      {BMT_FLAT16, 0, 3, 2, 2 * 128 + 6, 0},
      {BMT_RSD8, 0, 3, 2, 0, 0},
  };
  for (const Case &c : cases) {
    grs_bitmap src, dst;
    gr_init_bitmap(&src, mem.data(), c.type, 0, 64, 16);
    src.align = c.align;
    gr_init_sub_bitmap(&src, &dst, c.x, c.y, 10, 4);
    EXPECT_EQ(dst.bits - mem.data(), c.offset) << int(c.type) << " x " << c.x;
    EXPECT_EQ(dst.align, c.new_align) << int(c.type);
    EXPECT_EQ(dst.w, 10);
    EXPECT_EQ(dst.h, 4);
    // The part keeps the parent's row length, since its next row lies one whole parent row further
    // on.
    EXPECT_EQ(dst.row, src.row);
  }
}

TEST(GrBitmap, AllocatedPixelsFollowTheHeader) {
  grs_bitmap *bm = gr_alloc_bitmap(BMT_FLAT24, BMF_TRANS, 5, 3);
  ASSERT_NE(bm, nullptr);
  // Header and pixels are one allocation, so the single gr_free below releases both and the pixels
  // are never freed on their own.
  EXPECT_EQ(bm->bits, reinterpret_cast<uint8_t *>(bm) + sizeof(grs_bitmap));
  EXPECT_EQ(bm->row, 15);
  memset(bm->bits, 0xAB, 15 * 3);  // the whole area is ours
  gr_free(bm);
}

// Stored headers: the pointer field is never read and written as 0; the
// device's watch flag stays out of files.
TEST(GrBitmap, StoredHeadersFieldByField) {
  uint8_t pixels[12];
  grs_bitmap bm;
  gr_init_bitmap(&bm, pixels, BMT_FLAT8, BMF_TRANS | BMF_DEV_MON, 3, 4);
  bm.align = 5;
  uint8_t stored[GR_STORED_BITMAP_HEADER];
  // The filler shows any stored byte that was not written.
  memset(stored, 0xEE, sizeof stored);
  gr_write_bitmap_header(&bm, stored);
  // In order: four pointer bytes, type, align, then flags, w, h and row with the low byte first,
  // and the two logs. Only BMF_TRANS is left of the two flags.
  const uint8_t want[16] = {0, 0, 0, 0, BMT_FLAT8, 5, BMF_TRANS, 0, 3, 0, 4, 0, uint8_t(bm.row), 0, bm.wlog, bm.hlog};
  EXPECT_EQ(0, memcmp(stored, want, 16));
  stored[0] = 0x78;  // a pointer of the program that wrote it
  // Heights are signed 16-bit values: 0xFFFE reads back as -2, not 65534.
  stored[10] = 0xFE, stored[11] = 0xFF;
  grs_bitmap back;
  uint8_t other[1];
  gr_read_bitmap_header(stored, &back, other);
  // The pixel address is the one the caller passes in, whatever the stored pointer bytes say.
  EXPECT_EQ(back.bits, other);
  EXPECT_EQ(back.h, -2);
  EXPECT_EQ(back.w, 3);
  EXPECT_EQ(back.flags, BMF_TRANS);
  EXPECT_EQ(back.align, 5);
  EXPECT_EQ(back.len, 0u);
}

TEST(GrCanvas, InitGivesTheDefaultContext) {
  std::vector<uint8_t> mem(40 * 30);
  grs_canvas c;
  gr_init_canvas(&c, mem.data(), BMT_FLAT8, 40, 30);
  EXPECT_EQ(c.gc.fcolor, 15);
  EXPECT_EQ(c.gc.bcolor, 0);
  EXPECT_EQ(c.gc.fill_type, FILL_NORM);
  EXPECT_EQ(c.gc.clip.left, 0);
  // Clip edges are 16.16 fixed point; iright and its like give the whole part.
  EXPECT_EQ(c.gc.clip.right, 40 << 16);
  EXPECT_EQ(c.gc.clip.bot, 30 << 16);
  EXPECT_EQ(c.gc.clip.iright(), 40);
  EXPECT_EQ(c.ytab, nullptr);

  grs_canvas sub;
  gr_init_sub_canvas(&c, &sub, 4, 5, 10, 8);
  // Row 5, column 4 of a 40-byte row is offset 204. The part has a clip rectangle of its own,
  // counted from its own corner.
  EXPECT_EQ(sub.bm.bits, mem.data() + 5 * 40 + 4);
  EXPECT_EQ(sub.gc.clip.ibot(), 8);
}

TEST(GrCanvas, CliprectHalves) {
  std::vector<uint8_t> mem(64);
  grs_canvas c;
  gr_init_canvas(&c, mem.data(), BMT_FLAT8, 8, 8);
  grs_stencil span = {0, 8, nullptr};
  c.gc.clip_mask = &span;
  c.gc.clip.left = 0x8000;  // a fraction survives an integer write
  gr_cset_cliprect(&c, 1, 2, -3, 7);
  // Only the whole part is replaced: 0x8000 is one half, and setting 1 makes it 1.5.
  EXPECT_EQ(c.gc.clip.left, 0x18000);
  EXPECT_EQ(c.gc.clip.top, 2 << 16);
  EXPECT_EQ(c.gc.clip.iright(), -3);
  EXPECT_EQ(c.gc.clip.right, static_cast<fix>(0xFFFD0000u));
  // A new rectangle drops the span mask, which described the old clip area.
  EXPECT_EQ(c.gc.clip_mask, nullptr);
  gr_set_canvas(&c);
  short l, t, r, b;
  gr_get_cliprect(&l, &t, &r, &b);
  // The getter answers whole parts, so the half left in the edge does not show.
  EXPECT_EQ(l, 1);
  EXPECT_EQ(t, 2);
  EXPECT_EQ(r, -3);
  EXPECT_EQ(b, 7);
}

TEST(GrCanvas, StackHoldsSixteen) {
  std::vector<uint8_t> mem(4);
  // One canvas more than the stack can hold, to try the refused push.
  grs_canvas base, c[GRD_CANVAS_STACK + 1];
  gr_init_canvas(&base, mem.data(), BMT_FLAT8, 2, 2);
  for (grs_canvas &k : c) gr_init_canvas(&k, mem.data(), BMT_FLAT8, 2, 2);
  gr_set_canvas(&base);
  // A push saves the current canvas and makes the new one current. After sixteen, c[15] is current
  // and the stack holds base and c[0] to c[14].
  for (int i = 0; i < GRD_CANVAS_STACK; i++) ASSERT_EQ(gr_push_canvas(&c[i]), 0) << i;
  EXPECT_EQ(gr_push_canvas(&c[GRD_CANVAS_STACK]), -1);
  EXPECT_EQ(grd_canvas, &c[GRD_CANVAS_STACK - 1]);  // a refused push changes nothing
  for (int i = GRD_CANVAS_STACK - 1; i >= 0; i--) {
    grs_canvas *expect = i == 0 ? &base : &c[i - 1];
    EXPECT_EQ(gr_pop_canvas(), expect) << i;
    EXPECT_EQ(grd_canvas, expect);
  }
  // Popping an empty stack answers NULL and leaves the current canvas in place.
  EXPECT_EQ(gr_pop_canvas(), nullptr);
  EXPECT_EQ(grd_canvas, &base);
}

// Records which function-table row a blit was dispatched to.
int last_blit_row = -1;
// The table holds plain function pointers, which carry no data, so each row gets an instance with
// its number built in.
template <int Row>
int record_blit(grs_bitmap *, short, short) {
  last_blit_row = Row;
  return 0;
}

TEST(GrCanvas, FillTypesStayWithTheirCanvas) {
  // A copy, so the recorders never enter the shared table.
  grs_function_table table = pelor_aligned_flat8_function_table;
  table.fill[FILL_NORM].col[BMT_FLAT8].ubitmap = record_blit<0>;
  table.fill[FILL_XOR].col[BMT_FLAT8].ubitmap = record_blit<2>;
  table.fill[FILL_SOLID].col[BMT_FLAT8].ubitmap = record_blit<4>;
  grs_function_table *saved = grd_function_table_list[BMT_FLAT8];
  grd_function_table_list[BMT_FLAT8] = &table;

  std::vector<uint8_t> mem(16);
  grs_canvas a, b;
  gr_init_canvas(&a, mem.data(), BMT_FLAT8, 4, 4);
  gr_init_canvas(&b, mem.data(), BMT_FLAT8, 4, 4);
  grs_bitmap src;
  gr_init_bitmap(&src, mem.data(), BMT_FLAT8, 0, 2, 2);
  auto blit = [&] {
    // Reset before each call, so a blit that reaches none of the recorders answers -1 and not the
    // row of the call before.
    last_blit_row = -1;
    grd_canvas_table->bitmap[2 * BMT_FLAT8](&src, 0, 0);  // slot 146
    return last_blit_row;
  };

  gr_set_canvas(&a);
  EXPECT_EQ(blit(), 0);
  gr_set_fill_type(FILL_XOR);
  EXPECT_EQ(blit(), 2);
  EXPECT_EQ(grd_uline_fill_vector, &flat8_uline_fill_table[FILL_XOR]);
  gr_set_canvas(&b);
  // Setting XOR on a must not reach b, which still has the normal fill it was initialized with.
  EXPECT_EQ(blit(), 0);
  gr_set_fill_type(FILL_SOLID);
  gr_set_fill_parm(9);
  gr_set_canvas(&a);
  // Selecting a canvas brings back the tables for its own fill type, although the last one set was
  // the solid fill of b.
  EXPECT_EQ(blit(), 2);
  EXPECT_EQ(grd_function_table, &table.fill[FILL_XOR]);
  EXPECT_EQ(grd_uline_fill_vector, &flat8_uline_fill_table[FILL_XOR]);
  gr_set_canvas(&b);
  EXPECT_EQ(blit(), 4);
  EXPECT_EQ(b.gc.fill_parm, 9);
  EXPECT_EQ(a.gc.fill_parm, 0);

  // The list must not keep the address of the local table.
  grd_function_table_list[BMT_FLAT8] = saved;
}

TEST(GrCanvas, EmptySlotsDoNothing) {
  std::vector<uint8_t> mem(16, 7);
  grs_canvas c;
  gr_init_canvas(&c, mem.data(), BMT_FLAT8, 4, 4);
  gr_set_canvas(&c);
  grs_bitmap src;
  gr_init_bitmap(&src, mem.data(), BMT_FLAT8, 0, 2, 2);
  // Slots without a routine answer 0 and touch nothing.
  EXPECT_EQ(grd_canvas_table->empty13[0], grd_canvas_table->empty19[0]);
  // The flat16 canvas has no flat24 blit, and the slot can still be called without a check for
  // NULL.
  EXPECT_EQ(flat16_canvas_table.bitmap[2 * BMT_FLAT24](&src, 0, 0), 0);
  EXPECT_EQ(grd_canvas_table->calc_row(33), 33);
  EXPECT_EQ(flat16_canvas_table.calc_row(33), 66);
  for (uint8_t v : mem) EXPECT_EQ(v, 7);
}

TEST(GrCanvas, FunctionEntriesByIndex) {
  grs_function_row row = pelor_aligned_flat8_function_table.fill[FILL_NORM];
  auto init_a = [](grs_map_state *, grs_poly_vertex **) {};
  auto init_b = [](grs_map_state *, grs_poly_vertex **) {};
  auto lin = [](grs_bitmap *, int, grs_poly_vertex **, uint8_t *) {};
  auto per = [](grs_bitmap *, grs_per_setup *) {};
  // An entry's index is 65 times the bitmap type plus the operation: FLAT8 is type 2, so operation
  // 30 lies at 160.
  row.col[BMT_FLAT8].lin_init[1] = init_a;          // op 30
  row.col[BMT_TLUC8].scale_init[0] = init_b;        // op 15
  row.col[BMT_FLAT8].true_lin_init[2] = lin;        // op 25
  row.col[BMT_RSD8].per_vscan_init[4] = per;        // op 63
  const grt_map_init none = gr_null_for<grt_map_init>();
  EXPECT_EQ(gr_function_map_init(&row, 65 * 2 + 30), static_cast<grt_map_init>(init_a));
  EXPECT_EQ(gr_function_map_init(&row, 65 * 5 + 15), static_cast<grt_map_init>(init_b));
  // Operation 25 holds a routine with other parameters. The lookup answers the do-nothing routine
  // instead of a pointer that would be called with the wrong arguments.
  EXPECT_EQ(gr_function_map_init(&row, 65 * 2 + 25), none);  // another signature
  // The row length is one past the last index, so it counts as out of range.
  EXPECT_EQ(gr_function_map_init(&row, GRD_FUNCTION_ROW), none);
  EXPECT_EQ(gr_function_lin_init(&row, 65 * 2 + 25), static_cast<grt_lin_init>(lin));
  EXPECT_EQ(gr_function_per_init(&row, 65 * 4 + 63), static_cast<grt_per_init>(per));
  EXPECT_EQ(gr_function_per_init(&row, 65 * 4 + 52), gr_null_for<grt_per_init>());
}

TEST(GrCanvas, VtabFromTheTemporaryStack) {
  std::vector<uint8_t> mem(10 * 6);
  grs_bitmap bm;
  gr_init_bitmap(&bm, mem.data(), BMT_FLAT8, 0, 10, 6);
  // A row longer than the width shows that the offsets step by row: the last is 12 * 5 = 60, not
  // 50.
  bm.row = 12;
  int32_t *vtab = gr_make_vtab(&bm);
  ASSERT_NE(vtab, nullptr);
  for (int i = 0; i < 6; i++) EXPECT_EQ(vtab[i], 12 * i);
  // The table belongs to the caller, who gives it back to the temporary stack.
  EXPECT_EQ(TempFree(vtab), 0);
}

}  // namespace
