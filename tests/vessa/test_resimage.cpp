/*
 * Exercises the storing of pictures in resource files, as raw pixel blocks (type 53) and as
 * compounds of a header and the pixels (type 52). The fixture writes a catalogue file, closes it
 * and opens it again for reading, so that what a test reads comes from the finished file. Reads
 * and writes need the shared catresfileid to name an open file, which is why the fixture sets it
 * around each step and resets it at the end. Resources the writers would not produce are built by
 * hand in files of their own, and refused reads are checked by their exact fatal message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "res.h"
#include "resimage.h"
#include "vessafix.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Compares by bytes alone: a 4 x 4 and a 2 x 8 picture with equal bytes match, so width and height
// need checks of their own.
Bytes pixels(const ByteImage& img) { return Bytes(img.data, img.data + img.size); }

// The caller owns the result. Equal sizes and seeds give equal pictures, so a test can hand one to
// a Texture and compare with a second one built later.
ByteImage* pattern(unsigned w, unsigned h, int seed) {
  ByteImage* img = new ByteImage(w, h);
  // The value wraps at 256; as 31 is odd, 256 bytes in a row all differ and a read that is one
  // byte off shows up.
  for (unsigned i = 0; i < img->size; i++) img->data[i] = static_cast<unsigned char>(i * 31 + seed);
  return img;
}

class ResImageTest : public ScratchTest {
 public:
  void TearDown() override {
    // catresfileid outlives the test object; left alone, it would give the next test the number of
    // a file from this one.
    catresfileid = -1;
    ScratchTest::TearDown();
  }
  // Creates the catalogue, runs the writes, closes it and opens it for reading.
  template <class Fn>
  void catalogue(Fn writes) {
    const int f = ResOpenResFile("cat.res", ROM_CREATE, true);
    ASSERT_GE(f, 0);
    // Has to come before writes(), whose calls take the target file from catresfileid and not from
    // an argument.
    ResImage::set_catresfileid(f);
    writes();
    // A failed ASSERT leaves only this helper, not the test that called it, so later failures in
    // the same test may just follow from this one.
    ASSERT_EQ(ResCloseResFile(f), 0);
    const int r = ResOpenResFile("cat.res", ROM_READ);
    ASSERT_GE(r, 0);
    ResImage::set_catresfileid(r);
  }
  // A resource of the given bytes, type and flags in a file of its own.
  void extra(Id id, const Bytes& body, uint8_t type, uint8_t flags = 0) {
    // The id is part of the file name, so each id can be used once per test.
    const int f = ResOpenResFile(("extra" + std::to_string(id) + ".res").c_str(), ROM_CREATE);
    ASSERT_GE(f, 0);
    void* block = ResMalloc(body.size());
    memcpy(block, body.data(), body.size());
    ASSERT_TRUE(ResMake(id, block, uint32_t(body.size()), type, f, flags));
    ASSERT_GT(ResWrite(id), 0);
    ASSERT_EQ(ResCloseResFile(f), 0);
    // The file stays open for the rest of the test: the resource is then found by its id, although
    // catresfileid names the catalogue.
    ASSERT_GE(ResOpenResFile(("extra" + std::to_string(id) + ".res").c_str(), ROM_READ), 0);
  }
  // A compound resource of the given items in a file of its own.
  void extra_compound(Id id, const std::vector<Bytes>& items, uint8_t type = 52) {
    const int f = ResOpenResFile(("extra" + std::to_string(id) + ".res").c_str(), ROM_CREATE);
    ASSERT_GE(f, 0);
    ASSERT_TRUE(ResMakeCompound(id, type, f, 0));
    // The position in the list becomes the item number within the compound, so item 0 is the
    // header and item 1 the pixels.
    for (size_t i = 0; i < items.size(); i++)
      ASSERT_TRUE(ResAddRef(MKREF(id, unsigned(i)), items[i].data(), uint32_t(items[i].size())));
    ASSERT_GT(ResWrite(id), 0);
    ASSERT_EQ(ResCloseResFile(f), 0);
    ASSERT_GE(ResOpenResFile(("extra" + std::to_string(id) + ".res").c_str(), ROM_READ), 0);
  }
};

TEST_F(ResImageTest, LevelsRoundTripWholeAndInRanges) {
  std::unique_ptr<ByteImage> level(pattern(64, 64, 1));
  catalogue([&] {
    Texture t(pattern(64, 64, 1), 0);
    ResImage::write_raw(t, 2320);
    Texture odd(pattern(3, 3, 2), 0);
    ResImage::write_raw(odd, 2321);  // 9 bytes, reported as 12
  });
  EXPECT_EQ(ResType(2320), 53);
  EXPECT_EQ(ResSize(2321), 9u);

  Texture whole(new ByteImage(64, 64), 0);
  ResImage::read(whole, 2320);
  EXPECT_EQ(pixels(*whole.image), pixels(*level));
  // Offset 0 with count 0 means the whole picture, not an empty range.
  Texture both_zero(new ByteImage(64, 64), 0);
  ResImage::read(both_zero, 2320, 0, 0);
  EXPECT_EQ(pixels(*both_zero.image), pixels(*level));

  // A slice fills exactly its bytes and leaves the rest as it was.
  Texture slice(new ByteImage(64, 64), 0);
  // A known filler makes bytes outside the slice checkable: a read that wrote too much would
  // replace some 0xEE.
  slice.image->fill(0xEE);
  ResImage::read(slice, 2320, 1024, 1024);
  for (unsigned i = 0; i < 4096; i++)
    ASSERT_EQ(slice.image->data[i], i >= 1024 && i < 2048 ? level->data[i] : 0xEE) << i;
  // 4095 + 1 = 4096 ends exactly at the end of the resource and is allowed. The byte there is 226,
  // so the filler (238) cannot pass for it.
  ResImage::read(slice, 2320, 4095, 1);
  EXPECT_EQ(slice.image->data[4095], level->data[4095]);

  std::vector<unsigned char> buf(4096, 0);
  // The bytes land at the same offset in the buffer as in the resource, so the buffer must reach
  // to offset + count, here 3096.
  ExtractPartial(2320, buf.data(), 3000, 96);
  EXPECT_EQ(buf[2999], 0);
  EXPECT_EQ(buf[3000], level->data[3000]);
  EXPECT_EQ(buf[3095], level->data[3095]);
  EXPECT_EQ(buf[3096], 0);
}

TEST_F(ResImageTest, LevelReadsRefuseWrongTypesSizesAndRanges) {
  catalogue([&] {
    Texture t(pattern(64, 64, 1), 0);
    ResImage::write_raw(t, 2320);
    Texture small(pattern(63, 65, 1), 0);  // 4,095 bytes
    ResImage::write_raw(small, 2322);
    ResImage::write_compound(t, 2323);
  });
  // Right type and unpacked size, but compressed: a byte range cannot be cut out of it.
  extra(2324, Bytes(4096, 5), 53, RDF_LZW);
  Texture t(new ByteImage(64, 64), 0);
  struct Case {
    int id, offset, count;
    std::string message;
  } cases[] = {
      {2322, 0, 0, "ERROR: ResImage::read(): bad resource size: res 2322 size 4095!=4096\n"},
      {2323, 0, 0, "ERROR: ResImage::read(): bad resource type: res 2323 type 52\n"},
      {2399, 0, 0, "ERROR: ResImage::read(): bad resource type: res 2399 type 0\n"},
      {2320, 4000, 97, "ERROR: ResImage::read(): bytes 4000+97 outside the 64x64 image, res 2320\n"},
      {2320, -1, 10, "ERROR: ResImage::read(): bytes -1+10 outside the 64x64 image, res 2320\n"},
      {2323, 0, 16, "ERROR: ExtractPartial(2323...): LZW or COMPOUND res\n"},
      {2324, 0, 16, "ERROR: ExtractPartial(2324...): LZW or COMPOUND res\n"},
  };
  // Whole reads check type and size. Range reads are held to the image first (4000 + 97 = 4097 is
  // one past 4096), then to what ExtractPartial accepts.
  for (const Case& c : cases)
    EXPECT_EQ(fatal_message([&] { ResImage::read(t, c.id, c.offset, c.count); }), c.message) << c.id;

  // The resource is smaller than the picture: the range is held to the resource.
  Texture big(new ByteImage(128, 64), 0);
  // The image has 128 x 64 = 8192 bytes, so the range passes the image's check and fails on the
  // resource's 4096.
  EXPECT_EQ(fatal_message([&] { ResImage::read(big, 2320, 4000, 97); }),
            "ERROR: ExtractPartial(2320...): bytes 4000+97 outside res of 4096\n");
  std::vector<unsigned char> buf(8192);
  EXPECT_EQ(fatal_message([&] { ExtractPartial(2320, buf.data(), 4096, 1); }),
            "ERROR: ExtractPartial(2320...): bytes 4096+1 outside res of 4096\n");
}

TEST_F(ResImageTest, PicturesKeepSizeAndSeeThroughFlag) {
  catalogue([&] {
    Texture clear(pattern(16, 8, 3), 1);
    Texture opaque(pattern(5, 3, 4), 0);
    EXPECT_EQ(ResImage::write_compound(clear, 2057), 0);
    EXPECT_EQ(ResImage::write(opaque, 2054, 1), 0);
    std::unique_ptr<ByteImage> mine(pattern(4, 4, 5));
    EXPECT_EQ(ResImage::write(mine.get(), 2330, 1), 0);
    // 1 * 31 + 5 = 36: writing a bare ByteImage neither frees nor changes it.
    EXPECT_EQ(mine->data[1], 36);  // still the caller's
  });
  EXPECT_EQ(ResType(2057), 52);
  EXPECT_EQ(RefItemCount(2057), 2);

  // The header as stored: bits 0, flat8, align 0, flags, 16, 8, row 16, log2s.
  RefTable* table = RefReadTable(2057);
  ASSERT_TRUE(table);
  unsigned char header[16];
  ASSERT_TRUE(RefExtractItem(table, MKREF(2057, 0), header));
  free(table);
  // Two-byte fields have the low byte first. The 1 after the type is the see-through flag, and the
  // last two bytes give 2^4 = 16 and 2^3 = 8.
  EXPECT_EQ(Bytes(header, header + 16), (Bytes{0, 0, 0, 0, 2, 0, 1, 0, 16, 0, 8, 0, 16, 0, 4, 3}));

  std::unique_ptr<Texture> t(ResImage::read_texture(2057));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->see_through, 1);
  EXPECT_EQ(t->bitmap.flags & BMF_TRANS, BMF_TRANS);
  std::unique_ptr<ByteImage> want(pattern(16, 8, 3));
  EXPECT_EQ(pixels(*t->image), pixels(*want));

  // Starts at a value that is neither answer, so the 0 below must have been stored by the call.
  int see = -1;
  std::unique_ptr<ByteImage> sky(ResImage::read_byteimage(2054, see));
  EXPECT_EQ(see, 0);
  EXPECT_EQ(sky->width, 5u);
  EXPECT_EQ(sky->height, 3u);
  want.reset(pattern(5, 3, 4));
  EXPECT_EQ(pixels(*sky), pixels(*want));
  std::unique_ptr<Texture> opaque(ResImage::read_texture(2054));
  EXPECT_EQ(opaque->bitmap.flags & BMF_TRANS, 0);
  std::unique_ptr<ByteImage> map(ResImage::read_byteimage(2330));
  want.reset(pattern(4, 4, 5));
  EXPECT_EQ(pixels(*map), pixels(*want));
}

TEST_F(ResImageTest, PictureReadsRefuseDamagedResources) {
  catalogue([&] {
    Texture t(pattern(4, 4, 1), 0);
    ResImage::write_raw(t, 2400);
  });
  // A valid header for a 4 x 2 picture, so its pixel item must have 8 bytes; each resource below
  // breaks one thing about this pair.
  const Bytes good{0, 0, 0, 0, 2, 0, 0, 0, 4, 0, 2, 0, 4, 0, 2, 1};
  // Exactly two items are accepted: three here and one in 2404 give the same message.
  extra_compound(2401, {good, Bytes(8, 1), Bytes(2, 2)});
  extra_compound(2402, {Bytes(15, 0), Bytes(8, 1)});
  extra_compound(2403, {good, Bytes(7, 1)});
  extra_compound(2404, {good});
  Bytes big = good;
  big[8] = big[9] = big[10] = big[11] = 0xFF;  // 65535 x 65535: the item does not match
  extra_compound(2405, {big, Bytes(8, 1)});
  // Sound contents under the raw type: the type is checked before the items are looked at.
  extra_compound(2406, {good, Bytes(8, 1)}, 53);
  struct Case {
    int id;
    std::string message;
  } cases[] = {
      {2400, "ERROR: ResImage::read(): bad resource type: res 2400 type 53\n"},
      {2401, "ERROR: ResImage::read_byteimage(): can't read reftable, res 2401\n"},
      {2402, "ERROR: ResImage::read_byteimage: bad compound image bitmap size, res 2402 size 15\n"},
      {2403, "ERROR: ResImage::read_byteimage: raw bits wrong size, res 2403, size 7\n"},
      {2404, "ERROR: ResImage::read_byteimage(): can't read reftable, res 2404\n"},
      {2405, "ERROR: ResImage::read_byteimage: raw bits wrong size, res 2405, size 8\n"},
      {2406, "ERROR: ResImage::read(): bad resource type: res 2406 type 53\n"},
  };
  // The delete matters only if a read wrongly succeeds and returns a picture.
  for (const Case& c : cases) EXPECT_EQ(fatal_message([&] { delete ResImage::read_byteimage(c.id); }), c.message);
}

TEST_F(ResImageTest, EveryFormNeedsAnOpenCatalogue) {
  catresfileid = -1;
  Texture t(new ByteImage(2, 2), 0);
  int see;
  struct Case {
    std::function<void()> fn;
    std::string message;
  } cases[] = {
      {[&] { ResImage::read(t, 2320); }, "ERROR: ResImage::read(): catresfileid==-1\n"},
      {[&] { ResImage::read(t, 2320, 1, 1); }, "ERROR: ResImage::read(): catresfileid==-1\n"},
      {[&] { delete ResImage::read_byteimage(2054, see); }, "ERROR: ResImage::read_byteimage(): catresfileid==-1\n"},
      {[&] { ResImage::write_compound(t, 2054); }, "ERROR: ResImage::write_compound(): catresfileid==-1\n"},
      {[&] { ResImage::write_raw(t, 2320); }, "ERROR: ResImage::write_raw(): catresfileid==-1\n"},
  };
  // None of these ids exists here, so the catalogue check must come before the type lookup, which
  // would report type 0 instead.
  for (const Case& c : cases) EXPECT_EQ(fatal_message(c.fn), c.message);
}

TEST_F(ResImageTest, ARawWriteThatFailsIsFatal) {
  const int f = ResOpenResFile("ro.res", ROM_CREATE);
  // Closed straight away, so that the file exists and can be opened for reading only.
  ASSERT_EQ(ResCloseResFile(f), 0);
  ResImage::set_catresfileid(ResOpenResFile("ro.res", ROM_READ));  // not writable
  Texture t(pattern(3, 3, 0), 0);
  // The 9 pixels are expected to be reported as 12, the next multiple of four.
  EXPECT_EQ(fatal_message([&] { ResImage::write_raw(t, 2320); }), "ERROR: ResImage::write_raw(): wrote -1, not 12\n");
  // The compound writer hands its failure back as a return value; the raw writer ends in a fatal
  // error.
  EXPECT_EQ(ResImage::write_compound(t, 2321), -2);
}

}  // namespace
