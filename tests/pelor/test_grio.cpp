// Bitmaps, colour tables, block pictures and compound pictures from
// resources.
#include <cstring>
#include <memory>

#include "gametest.h"
#include "grio.h"
#include "qzbytes.h"

namespace {

// Colour i of the screen palette: 256 colours apart in 5:5:5.
uint8_t red(int i) { return uint8_t((i & 31) << 3); }
// Red holds the low five bits of i and green the high three, each shifted into the top five bits
// of its byte so that 5:5:5 keeps it. Colour 200 is 6 * 32 + 8, so red is 64 and green is 48.
uint8_t green(int i) { return uint8_t(((i >> 5) & 7) << 3); }
Bytes rgb_of(int i) { return {red(i), green(i), 0}; }

class Grio : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The screen comes first, then its palette, then the inverse palette. The lookups below expect
    // screen colour numbers, so the palette must be in place before gr_init_ipal.
    screen_ = std::make_unique<TestScreen>(20);
    uint8_t pal[768];
    for (int i = 0; i < 256; i++) memcpy(pal + 3 * i, rgb_of(i).data(), 3);
    gr_set_pal(0, 256, pal);
    ASSERT_EQ(gr_init_ipal(), 0);
  }
  void TearDown() override {
    // ColourTablesThroughTheInversePalette frees the inverse palette itself, so after that test
    // this call runs with none left.
    gr_free_ipal();
    screen_.reset();
    GameTest::TearDown();
  }
  // A palette whose colour i is the screen's colour map(i).
  template <class F>
  static Bytes palette(F map) {
    Bytes p;
    for (int i = 0; i < 256; i++) {
      const Bytes c = rgb_of(map(i));
      p.insert(p.end(), c.begin(), c.end());
    }
    return p;
  }
  std::unique_ptr<TestScreen> screen_;
};

TEST_F(Grio, BitmapsAreReadIntoOurRecords) {
  const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Bytes mono = bitmap_bytes(4, 3, pixels);
  // Byte 4 of the stored header is the bitmap type.
  mono[4] = BMT_MONO;
  ResPile()
      .plain(2000, bitmap_bytes(4, 3, pixels, BMF_TRANS))
      .plain(2001, bitmap_bytes(4, 4, pixels))  // one row short
      .plain(2002, mono)
      .compound(2003, {bitmap_bytes(4, 3, pixels)})
      .open("bm.res");
  grs_bitmap bm{};
  ASSERT_TRUE(grio_get_bitmap(2000, &bm));
  // The bitmap points into the resource, just past its 16-byte header, so the lock must stay for
  // as long as bm.bits is used.
  EXPECT_EQ(bm.bits, static_cast<uint8_t*>(ResPtr(2000)) + 16);
  EXPECT_EQ(bm.type, BMT_FLAT8);
  EXPECT_EQ(bm.flags, BMF_TRANS);
  EXPECT_EQ(bm.w, 4);
  EXPECT_EQ(bm.h, 3);
  EXPECT_EQ(bm.row, 4);
  EXPECT_EQ(RESDESC(2000)->lock, 1u);
  // The size, the type, the compound resource and the absent id 2004 are each refused, and a
  // refusal must leave no lock behind.
  for (Id id : {2001, 2002, 2003, 2004}) {
    EXPECT_FALSE(grio_get_bitmap(id, &bm)) << id;
    EXPECT_EQ(RESDESC(id)->lock, 0u) << id;
    EXPECT_TRUE(reported("Bitmap " + std::to_string(id))) << id;
  }
  // A header with longer rows needs their bytes.
  Bytes wide = bitmap_bytes(2, 3, pixels);
  PutLE16(&wide[12], 5);
  // The last row needs only its width: rows of 5, 5 and 2 bytes after the 16-byte header make 28.
  wide.resize(16 + 5 + 5 + 2);
  EXPECT_TRUE(grio_hew_bitmap(&bm, wide.data(), wide.size()));
  EXPECT_FALSE(grio_hew_bitmap(&bm, wide.data(), wide.size() - 1));
  PutLE16(&wide[12], 1);  // rows shorter than the width
  EXPECT_FALSE(grio_hew_bitmap(&bm, wide.data(), wide.size()));
  // Fifteen bytes cannot hold even the header.
  EXPECT_FALSE(grio_hew_bitmap(&bm, wide.data(), 15));
}

TEST_F(Grio, ColourTablesThroughTheInversePalette) {
  uint8_t table[256];
  grio_make_clut(palette([](int i) { return 255 - i; }).data(), table, false);
  // The match is exact because the 256 screen colours differ in 5:5:5. Any neighbouring colour
  // number would show up here.
  for (int i = 0; i < 256; i++) ASSERT_EQ(table[i], 255 - i) << i;
  grio_make_clut(palette([](int i) { return 255 - i; }).data(), table, true);
  // With the last argument true, entry 0 stays 0 instead of becoming 255, while the other entries
  // are still looked up.
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 254);

  ResPile()
      .plain(7200, palette([](int i) { return (i + 1) % 256; }))
      .plain(7201, Bytes(767, 0))
      .plain(7000, bitmap_bytes(2, 2, {0, 1, 2, 255}))
      .open("pal.res");
  ASSERT_TRUE(grio_make_clut_res(7200, table, false));
  EXPECT_EQ(table[0], 1);
  EXPECT_EQ(table[255], 0);
  // The fill shows whether a failed call writes to the table. 7201 is one byte short of 768 and
  // 7202 does not exist.
  memset(table, 77, sizeof table);
  EXPECT_FALSE(grio_make_clut_res(7201, table, false));
  EXPECT_FALSE(grio_make_clut_res(7202, table, false));
  EXPECT_EQ(table[5], 77);  // untouched

  // A texture loaded through the table of its palette.
  ASSERT_TRUE(grio_make_clut_res(7200, table, true));
  grs_bitmap bm{};
  ASSERT_TRUE(grio_clut_load(table, 7000, &bm));
  // Pixels 0, 1, 2 and 255 go through a table that adds one: 0 is kept, 1 gives 2, 2 gives 3, and
  // 255 wraps to 0.
  EXPECT_EQ(Bytes(bm.bits, bm.bits + 4), (Bytes{0, 2, 3, 0}));
  EXPECT_EQ(RESDESC(7000)->lock, 1u);

  // No inverse palette, no table.
  gr_free_ipal();
  memset(table, 77, sizeof table);
  grio_make_clut(palette([](int i) { return i; }).data(), table, true);
  EXPECT_EQ(table[0], 77);
}

// A block picture of w x h pixels i * 7 + 3 at its anchor.
Bytes block_picture(int w, int h, int x, int y) {
  Bytes pixels(size_t(w) * size_t(h));
  // The step of 7 makes misplaced pixels visible: one row too many in a picture 150 wide changes
  // the value by 1050, which is 26 modulo 256.
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 7 + 3);
  return frame_item(w, h, pixels, x, y);
}

TEST_F(Grio, BlockPicturesLandAtTheirAnchor) {
  for (uint8_t flags : {uint8_t(0), RDF_LZW}) {
    // Restarting the resource system lets the second pass use the same ids for the LZW copy
    // without meeting the first file.
    ResShutdown();
    ResStartup();
    // 4096 / 150 = 27 rows a block: four data blocks, the last of 11 rows.
    ResPile()
        .plain(10093, block_picture(150, 92, 7, 30), flags)
        .plain(10113, palette([](int i) { return (i + 5) % 256; }))
        .open("cok.res");
    MemCanvas c(200, 150);
    grio_draw_background(10093);
    int wrong = 0;
    for (int y = 0; y < 150; y++)
      for (int x = 0; x < 200; x++) {
        const bool inside = x >= 7 && x < 157 && y >= 30 && y < 122;
        // The value follows from the position in the whole picture, so a block drawn at the wrong
        // row fails. The second block starts at row 27, where pixel 4050 has the value 193.
        const uint8_t want = inside ? uint8_t(((y - 30) * 150 + (x - 7)) * 7 + 3) : 0;
        wrong += c.at(x, y) != want;
      }
    EXPECT_EQ(wrong, 0) << int(flags);

    MemCanvas t(200, 150);
    grio_draw_clut_background(10093, 10113, false);
    // The first two pixels are 3 and 10, and the palette of 10113 moves each colour up by 5.
    EXPECT_EQ(t.at(7, 30), 3 + 5);
    EXPECT_EQ(t.at(8, 30), 10 + 5);
  }
  EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(Grio, BlockWidthsThatCannotBeDrawnAreFatal) {
  ResPile()
      .plain(300, block_picture(0, 3, 0, 0))
      .plain(301, block_picture(4097, 1, 0, 0))
      .plain(302, block_picture(4096, 2, 0, 0))
      .open("frame.res");
  MemCanvas c(16, 16);
  EXPECT_EQ(fatal_message([] { grio_draw_background(300); }), "ERROR: Fatal error in block_draw_callback\n");
  EXPECT_EQ(fatal_message([] { grio_draw_background(301); }),
            "ERROR: Buffer too small for 4097-wide bitmap in block_draw_callback.\n");
  EXPECT_EQ(fatal_message([] { grio_draw_background(302); }), "");  // one row a block
  // Pixel 4096 opens the second row, so its value 3 proves that the second block was drawn one row
  // down. The 16-pixel canvas clips the rest of the row.
  EXPECT_EQ(c.at(0, 1), uint8_t(4096 * 7 + 3));
  uint8_t big[GRIO_BLOCK + 1] = {};
  // Called directly, the callback also refuses a block one byte longer than GRIO_BLOCK, even at a
  // width of 1.
  EXPECT_EQ(fatal_message([&big] { block_draw_callback(big, sizeof big, 1); }),
            "ERROR: Fatal error in block_draw_callback\n");
}

TEST_F(Grio, ACutPictureIsRefused) {
  Bytes cut = block_picture(10, 10, 0, 0);
  // The 28-byte frame header and half of the 100 pixels remain, the 78 bytes named in the message.
  cut.resize(28 + 50);
  ResPile().plain(10094, cut).compound(10095, {block_picture(2, 2, 0, 0)}).open("cut.res");
  MemCanvas c(16, 16);
  grio_draw_background(10094);
  EXPECT_TRUE(reported("Picture 10094 promises 10x10 pixels in 78 bytes"));
  // A compound resource and an absent one get the same message.
  grio_draw_background(10095);
  grio_draw_background(10096);
  EXPECT_TRUE(reported("Resource 10095 is no block picture"));
  EXPECT_TRUE(reported("Resource 10096 is no block picture"));
  EXPECT_EQ(c.inked(), 0);
}

// Two picture items over pixels 0..3; item 0 carries a record that makes
// colours 1 and 2 the screen's 200 and 201.
std::vector<Bytes> pictures(int first, const Bytes& rgb, int count_override = -1, bool offset = true) {
  const Bytes pixels = {0, 1, 2, 3};
  Bytes rec = palette_record(first, rgb);
  // Only the count field changes. The record keeps its two colours, so a count of 3 asks for nine
  // colour bytes where six are stored.
  if (count_override >= 0) PutLE16(&rec[2], uint16_t(count_override));
  // The offset counts from the start of the resource: past the directory for two items, then the
  // 28-byte header and the four pixels of item 0. A stored 0 means no record, even though its
  // bytes still follow the pixels.
  const uint32_t at = first_item_offset(2) + 28 + uint32_t(pixels.size());
  return {frame_item(2, 2, pixels, 0, 0, offset ? at : 0, rec), frame_item(1, 4, pixels)};
}

Bytes two_colours() {
  Bytes c = rgb_of(200);
  const Bytes d = rgb_of(201);
  c.insert(c.end(), d.begin(), d.end());
  return c;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes pixels_of(Ref ref) {
  const uint8_t* p = static_cast<const uint8_t*>(RefGetItem(ref));
  // This reads the pixels in the loaded resource itself, so it shows whether a call recoloured
  // them in place.
  return Bytes(p + 28, p + 32);
}

TEST_F(Grio, CompoundPicturesTakeTheirOwnPaletteRecord) {
  ResPile()
      .compound(10131, pictures(1, two_colours()))
      .compound(10132, pictures(255, two_colours()))          // passes 256
      .compound(10133, pictures(1, two_colours(), 3))         // passes its item
      .compound(10134, pictures(1, two_colours(), -1, false))  // none
      .open("dials.res");
  ASSERT_TRUE(grio_preload_and_clut_compound_image_res(10131));
  EXPECT_EQ(pixels_of(MKREF(10131, 0)), (Bytes{0, 200, 201, 3}));
  // Item 1 has no record of its own and is recoloured by the one in item 0. Pixels 0 and 3 lie
  // outside the record's colours 1 and 2 and keep their values.
  EXPECT_EQ(pixels_of(MKREF(10131, 1)), (Bytes{0, 200, 201, 3}));
  EXPECT_EQ(RESDESC(10131)->lock, 1u);
  for (Id id : {10132, 10133, 10134}) {
    EXPECT_FALSE(grio_preload_and_clut_compound_image_res(id)) << id;
    // A bad record must be found before any pixel changes, since a half-recoloured picture could
    // not be told from a good one.
    EXPECT_EQ(pixels_of(MKREF(id, 0)), (Bytes{0, 1, 2, 3})) << id;
    EXPECT_EQ(RESDESC(id)->lock, 1u);  // the caller unlocks it
    EXPECT_TRUE(reported("Picture " + std::to_string(id) + " has no palette record")) << id;
  }
  EXPECT_FALSE(grio_preload_and_clut_compound_image_res(10135));
}

TEST_F(Grio, CompoundPicturesThroughAPaletteOrAPaletteItem) {
  ResPile()
      .compound(10001, pictures(1, two_colours(), -1, false))
      .compound(10002, pictures(1, two_colours(), -1, false))
      .compound(10000, {palette_record(1, two_colours()), palette_record(253, concat(two_colours(), Bytes(9, 0)))})
      .compound(10003, pictures(1, two_colours(), -1, false))
      .open("fight.res");
  // The pictures here have no record offset, so the colours can come only from the palette item.
  ASSERT_TRUE(grio_preload_and_clut_compound_image_res_palref(10001, MKREF(10000, 0)));
  EXPECT_EQ(pixels_of(MKREF(10001, 1)), (Bytes{0, 200, 201, 3}));
  // Item 1 holds five colours from 253 on, which would end at 258, past the 256 entries.
  EXPECT_FALSE(grio_preload_and_clut_compound_image_res_palref(10002, MKREF(10000, 1)));
  EXPECT_EQ(pixels_of(MKREF(10002, 0)), (Bytes{0, 1, 2, 3}));
  EXPECT_TRUE(reported("Palette 10000:1 does not fit its item"));
  ASSERT_TRUE(grio_preload_and_clut_compound_image_res_pal(10003, palette([](int i) { return 255 - i; }).data()));
  EXPECT_EQ(pixels_of(MKREF(10003, 0)), (Bytes{0, 254, 253, 252}));  // entry 0 kept
}

TEST_F(Grio, TheStoredHeaderHasNoPointer) {
  grs_bitmap bm{};
  uint8_t pixels[6];
  gr_init_bitmap(&bm, pixels, BMT_FLAT8, BMF_TRANS, 3, 2);
  char buf[32] = {};
  FILE* f = fmemopen(buf, sizeof buf, "wb");
  ASSERT_TRUE(grio_write_bitmap_header_FILE(&bm, f));
  // The stream must be closed before buf is read, because buffered bytes reach it only then.
  fclose(f);
  const uint8_t* h = reinterpret_cast<const uint8_t*>(buf);
  EXPECT_EQ(GetLE32(h), 0u);
  grs_bitmap back{};
  // The caller supplies the pixels and their size, as the stored pointer field is zero. Six bytes
  // just cover 3 x 2.
  ASSERT_TRUE(grio_read_bitmap_header(h, &back, pixels, sizeof pixels));
  EXPECT_EQ(back.w, 3);
  EXPECT_EQ(back.h, 2);
  EXPECT_EQ(back.flags, BMF_TRANS);
  EXPECT_EQ(back.row, bm.row);
  EXPECT_EQ(back.bits, pixels);
}

}  // namespace
