/*
 * Tests how ByteImage writes and reads PCX files and its raw format. Small helpers turn pixel
 * lists into images, images into file bytes, and hand-built bytes back into images through
 * temporary streams, so a test can compare exact encodings, round trips and refusals. Failure
 * shows in two ways, and the tests tell them apart: a result of 1 or a null pointer, or a fatal
 * error whose text fatal_message captures. The last tests exchange files with the netpbm tools and
 * compare final colours, which catches mistakes our own writer and reader might share.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "image.h"
#include "vessafix.h"

namespace {

using Bytes = std::vector<unsigned char>;

// px is copied straight into the image, so it is ordered plane by plane, each plane row by row,
// and must hold exactly w x h x frames bytes.
std::unique_ptr<ByteImage> image_of(unsigned w, unsigned h, unsigned frames, const Bytes& px) {
  auto img = std::make_unique<ByteImage>(w, h, frames);
  EXPECT_EQ(px.size(), img->size);
  memcpy(img->data, px.data(), px.size());
  return img;
}

Bytes pixels(const ByteImage& img) { return Bytes(img.data, img.data + img.size); }

Bytes file_bytes(FILE* f) {
  Bytes b;
  // After a write the stream stands at its end, so it is taken back to the start before reading.
  rewind(f);
  // c is an int so that a byte of 0xFF stays distinct from EOF; a char would end the copy early or
  // never.
  for (int c; (c = getc(f)) != EOF;) b.push_back(static_cast<unsigned char>(c));
  return b;
}

// What the writer puts out, and its answer.
Bytes write_to_memory(const ByteImage& img, int* result = nullptr) {
  FILE* f = tmpfile();
  EXPECT_TRUE(f);
  const int r = img.write_pcx("mem.pcx", f);
  if (result) *result = r;
  // write_pcx leaves a stream it was handed open, so the bytes can be read back here and the
  // caller does the closing.
  Bytes b = file_bytes(f);
  fclose(f);
  return b;
}

// Reads a PCX (or a raw file) out of bytes.
ByteImage* read_from(const Bytes& b, bool raw = false) {
  FILE* f = tmpfile();
  if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
  rewind(f);
  // The guard closes the stream on a normal return and also when an exception passes through.
  std::unique_ptr<FILE, int (*)(FILE*)> closer(f, fclose);
  return raw ? ByteImage::read(f) : ByteImage::read_pcx(f);
}

// Builds the 128-byte header expected for a w x h picture. 16-bit fields go low byte first and the
// maxima are inclusive: a width of 320 gives 319, bytes 63 and 1, at offsets 8 and 9. The minima
// at 4 to 7 stay 0. The line length at 66 is the width itself, with no padding to an even number.
Bytes header(unsigned w, unsigned h, unsigned planes, bool with_palette) {
  Bytes b(128, 0);
  b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8;
  b[8] = (w - 1) & 255, b[9] = (w - 1) >> 8, b[10] = (h - 1) & 255, b[11] = (h - 1) >> 8;
  b[12] = 72, b[14] = 72;
  b[65] = static_cast<unsigned char>(planes);
  b[66] = w & 255, b[67] = w >> 8;
  b[68] = with_palette ? 1 : 2;
  return b;
}

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Pcx, GoldenBytes) {
  GreyPalette grey;
  // The palette trailer is a marker byte of 12 and then 768 colour bytes, 769 in all.
  Bytes trailer{12};
  trailer.insert(trailer.end(), grey.data(), grey.data() + 768);

  // 320 x 200 of colour 5 with a palette: five runs of 63 and one of 5 a row.
  auto fives = std::make_unique<ByteImage>(320, 200);
  fives->fill(5);
  fives->palette = new GreyPalette;
  fives->owns_palette = 1;
  Bytes row;
  // A run is a byte of 0xC0 plus its length, then the value: 0xFF is 63, the longest a count byte
  // can hold, and 0xC5 is 5.
  for (int k = 0; k < 5; k++) row.insert(row.end(), {0xFF, 0x05});
  row.insert(row.end(), {0xC5, 0x05});
  Bytes lines;
  for (int y = 0; y < 200; y++) lines = cat(lines, row);

  // 64 is one more than a run can hold, so a single pixel is left over. A leftover 7 is written
  // bare, but 200 has both top bits set and would be read as a count, so it needs 0xC1 in front.
  // The writer also puts 0xC1 before a lone 64, while a lone 63 goes bare.
  Bytes sixty_four_sevens(64, 7), sixty_four_high(64, 200);
  struct Case {
    const char* name;
    std::unique_ptr<ByteImage> img;
    Bytes want;
  } cases[] = {
      {"320x200 of 5", std::move(fives), cat(cat(header(320, 200, 1, true), lines), trailer)},
      {"lone 64", image_of(1, 1, 1, {64}), cat(header(1, 1, 1, false), {0xC1, 0x40})},
      {"lone 63", image_of(1, 1, 1, {63}), cat(header(1, 1, 1, false), {0x3F})},
      {"lone 0 and 192", image_of(2, 1, 1, {0, 192}), cat(header(2, 1, 1, false), {0x00, 0xC1, 0xC0})},
      {"run of 64 low", image_of(64, 1, 1, sixty_four_sevens), cat(header(64, 1, 1, false), {0xFF, 7, 7})},
      {"run of 64 high", image_of(64, 1, 1, sixty_four_high), cat(header(64, 1, 1, false), {0xFF, 200, 0xC1, 200})},
      // Runs stop at the end of each plane's line and of each row.
      {"3 planes", image_of(2, 2, 3, {1, 1, 9, 9, /* g */ 2, 200, 2, 2, /* b */ 70, 70, 70, 70}),
       cat(header(2, 2, 3, false), {0xC2, 1, 0x02, 0xC1, 0xC8, 0xC2, 0x46, 0xC2, 9, 0xC2, 2, 0xC2, 0x46})},
  };
  for (Case& c : cases) {
    // Starts at a value that is not success, so a result that was never stored cannot pass.
    int result = -1;
    const Bytes got = write_to_memory(*c.img, &result);
    EXPECT_EQ(result, 0) << c.name;
    EXPECT_EQ(got, c.want) << c.name;
    std::unique_ptr<ByteImage> back(read_from(got));
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(back->width, c.img->width) << c.name;
    EXPECT_EQ(back->height, c.img->height) << c.name;
    EXPECT_EQ(back->frames, c.img->frames) << c.name;
    EXPECT_EQ(pixels(*back), pixels(*c.img)) << c.name;
    EXPECT_EQ(back->palette != nullptr, c.img->palette != nullptr) << c.name;
    if (back->palette) {
      EXPECT_EQ(back->owns_palette, 1);
      EXPECT_EQ(memcmp(back->palette->data(), grey.data(), 768), 0);
    }
  }
}

TEST(Pcx, WriterRefusesOtherFrameCounts) {
  ByteImage two(2, 2, 2u);
  two.fill(1);
  FILE* f = tmpfile();
  EXPECT_EQ(fatal_message([&] { two.write_pcx("x.pcx", f); }),
            "ERROR: ByteImage::write_pcx(const char*,FILE*) can only write 1 or 3 frame images");
  fclose(f);
}

TEST(Pcx, OnlyARealShortWriteAnswersFailure) {
  ByteImage img(64, 64);
  for (unsigned i = 0; i < img.size; i++) img.data[i] = static_cast<unsigned char>(i * 7);
  // The image has no palette yet, so what follows the 128 header bytes is just the encoded pixels.
  const size_t body = write_to_memory(img).size() - 128;
  struct Case {
    size_t room;  // bytes the stream takes
    bool palette;
    int want;
  } cases[] = {
      {128 + body, false, 0},       {128 + body - 1, false, 1}, {128 + body / 2, false, 1},
      {128 + body + 769, true, 0},  {128 + body + 768, true, 1}, {128 + body, true, 1},
      {128 + body / 2, true, 1},    {128 + 1, true, 1},
  };
  for (const Case& c : cases) {
    // With a palette the file grows by 769 bytes, so 128 + body + 769 is the smallest room that
    // succeeds and one byte less must answer 1.
    img.palette = c.palette ? new GreyPalette : nullptr;
    img.owns_palette = 1;
    std::vector<char> buf(c.room + 1);
    FILE* f = fmemopen(buf.data(), c.room, "w");
    ASSERT_TRUE(f);
    setvbuf(f, nullptr, _IONBF, 0);  // every write reaches the buffer's end at once
    EXPECT_EQ(img.write_pcx("mem.pcx", f), c.want) << c.room << (c.palette ? " with palette" : "");
    fclose(f);
    delete img.palette;
    // The image outlives the loop pass and is marked as owning its palette, so the pointer must
    // not be left on freed memory.
    img.palette = nullptr;
  }
  // Not even the header fits.
  std::vector<char> small(64);
  FILE* f = fmemopen(small.data(), small.size(), "w");
  setvbuf(f, nullptr, _IONBF, 0);
  // Failing on the header is a fatal error, unlike the later short writes above, which answer 1.
  EXPECT_EQ(fatal_message([&] { img.write_pcx("mem.pcx", f); }), "ERROR: Couldn't write file");
  fclose(f);
}

TEST(Pcx, PathFormsAnswerFailureForOpenAndClose) {
  ByteImage img(300, 300);
  // A row of 300 is four runs of 63 and one of 48, ten bytes, so the file is 128 + 3000 = 3128
  // bytes and fits in a 4096-byte stream buffer until the close.
  img.fill(3);
  // The writes are buffered; the full device refuses them at the close.
  EXPECT_EQ(img.write_pcx("/dev/full", 0), 1);
  // The last argument chooses how a failed open is reported: 1 gives a result of 1 or a null
  // pointer, 0 a fatal error. A failed close answers 1 even with 0, as the line above shows.
  EXPECT_EQ(img.write_pcx("/nonexistent-folder/x.pcx", 1), 1);
  EXPECT_EQ(fatal_message([&] { img.write_pcx("/nonexistent-folder/x.pcx", 0); }), "ERROR: Couldn't write file");
  EXPECT_EQ(ByteImage::read_pcx("/nonexistent-folder/x.pcx", 1), nullptr);
  EXPECT_EQ(fatal_message([&] { delete ByteImage::read_pcx("/nonexistent-folder/x.pcx", 0); }),
            "ERROR: Can't open file");

  // mkstemp overwrites the six X's in place, so the name must be a writable array.
  char name[] = "/tmp/pcxtestXXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(img.write_pcx(name, 0), 0);
  std::unique_ptr<ByteImage> back(ByteImage::read_pcx(name, 0));
  ASSERT_TRUE(back);
  EXPECT_EQ(pixels(*back), pixels(img));
  remove(name);
}

TEST(PcxReader, ClipsARunAtTheEndOfItsRow) {
  // Row 0's run of 6 passes the end of its 4-pixel row; the rest of it is
  // dropped, not carried into row 1.
  std::unique_ptr<ByteImage> img(read_from(cat(header(4, 2, 1, false), {0xC6, 9, 1, 2, 3, 4})));
  ASSERT_TRUE(img);
  EXPECT_EQ(pixels(*img), (Bytes{9, 9, 9, 9, 1, 2, 3, 4}));
  // The same in the planes of a 3-plane row, and a run of 0 that gives nothing.
  std::unique_ptr<ByteImage> rgb(read_from(cat(header(2, 1, 3, false), {0xFF, 1, 0xC0, 5, 0xC3, 2, 0xC2, 3})));
  // 63 ones are cut to the first plane's two pixels, the pair with count 0 is consumed without
  // output, three 2s are cut to two, and the two 3s fit. The limit is thus each plane's line of 2,
  // not the whole row of 6.
  ASSERT_TRUE(rgb);
  EXPECT_EQ(pixels(*rgb), (Bytes{1, 1, 2, 2, 3, 3}));
}

TEST(PcxReader, RefusesWhatItCannotRead) {
  auto with = [](Bytes h, size_t at, unsigned char v) {
    h[at] = v;
    return h;
  };
  Bytes huge = header(2, 2, 3, false);
  for (size_t at : {8, 9, 10, 11, 66, 67}) huge[at] = 0xFF;  // 65535 x 65536 x 3 bytes
  // A file too short for its header has a message of its own; a header with unusable values and
  // pixel data that runs out share the other one.
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
  } cases[] = {
      {"short header", Bytes(127, 0), "ERROR: Couldn't read file"},
      {"two planes", cat(with(header(2, 1, 1, false), 65, 2), {1, 2, 3, 4}), "ERROR: Can't read file"},
      {"four bits", cat(with(header(2, 1, 1, false), 3, 4), {1, 2}), "ERROR: Can't read file"},
      {"y min past y max", with(header(2, 1, 1, false), 6, 5), "ERROR: Can't read file"},
      {"over the size cap", huge, "ERROR: Can't read file"},
      {"ends in the pixels", cat(header(4, 2, 1, false), {1, 2, 3, 4, 5}), "ERROR: Can't read file"},
      {"ends inside a run", cat(header(4, 1, 1, false), {0xC4}), "ERROR: Can't read file"},
  };
  for (const Case& c : cases) EXPECT_EQ(fatal_message([&] { delete read_from(c.file); }), c.message) << c.name;
}

TEST(PcxReader, PaletteTrailerOnlyWhenMarkedAndWhole) {
  GreyPalette grey;
  const Bytes body = cat(header(2, 1, 1, true), {7, 8});
  Bytes pal(grey.data(), grey.data() + 768);
  // A missing, unmarked or cut-off trailer is no error: the pixels still load and the palette
  // stays null.
  struct Case {
    Bytes tail;
    bool has_palette;
  } cases[] = {{cat({12}, pal), true}, {cat({11}, pal), false}, {{12, 1, 2, 3}, false}, {{}, false}};
  for (const Case& c : cases) {
    std::unique_ptr<ByteImage> img(read_from(cat(body, c.tail)));
    ASSERT_TRUE(img);
    EXPECT_EQ(pixels(*img), (Bytes{7, 8}));
    EXPECT_EQ(img->palette != nullptr, c.has_palette) << c.tail.size();
  }
}

TEST(RawImage, RoundTripAndRefusals) {
  auto img = image_of(3, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  FILE* f = tmpfile();
  img->write(f);
  const Bytes b = file_bytes(f);
  fclose(f);
  // The raw format starts with width, height and frame count, four bytes each with the low byte
  // first; the pixels follow unpacked.
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 12), (Bytes{3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(Bytes(b.begin() + 12, b.end()), pixels(*img));
  std::unique_ptr<ByteImage> back(read_from(b, true));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->frames, 2u);
  EXPECT_EQ(pixels(*back), pixels(*img));

  // The first two files are cut inside the 12-byte header and one byte before the end of the
  // pixels. The last asks for 65536 x 65536 x 1 pixels, a product that wraps to 0 in 32 bits, so
  // the size limit has to hold against overflow too.
  struct Case {
    Bytes file;
    const char* message;
  } cases[] = {
      {Bytes(b.begin(), b.begin() + 11), "ERROR: fread failed in ByteImage::read(FILE*)"},
      {Bytes(b.begin(), b.end() - 1), "ERROR: fread failed in ByteImage::read(FILE*)"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       "ERROR: Image too large in ByteImage::read(FILE*)"},
      {{0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0}, "ERROR: Image too large in ByteImage::read(FILE*)"},
  };
  for (const Case& c : cases) EXPECT_EQ(fatal_message([&] { delete read_from(c.file, true); }), c.message);

  FILE* full = fopen("/dev/full", "wb");
  ASSERT_TRUE(full);
  // Without this the few bytes would wait in the buffer and fail at fclose, after write had
  // already returned.
  setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(fatal_message([&] { img->write(full); }), "ERROR: fwrite failed in ByteImage::write(FILE*)");
  fclose(full);
}

// --- another program reads our files, and we read its -------------------------------

bool have_netpbm() { return std::system("command -v pcxtoppm >/dev/null && command -v ppmtopcx >/dev/null") == 0; }

void write_ppm(const std::string& path, const Ppm& p) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << p.w << " " << p.h << "\n255\n";
  out.write(reinterpret_cast<const char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
}

// The colour of each pixel of a palette picture or a 3-plane picture.
Bytes colours_of(const ByteImage& img) {
  // Gives three bytes a pixel, row by row, the order a PPM uses, whichever way the image stores
  // them. A one-frame image must have a palette.
  Bytes rgb;
  for (unsigned y = 0; y < img.height; y++)
    for (unsigned x = 0; x < img.width; x++)
      for (unsigned k = 0; k < 3; k++)
        rgb.push_back(img.frames == 3 ? img.at(x, y, k) : img.palette->data()[3 * img.at(x, y) + k]);
  return rgb;
}

class Netpbm : public ScratchTest {
 public:
  void SetUp() override {
    ScratchTest::SetUp();
    // Missing tools fail the test instead of skipping it, and a fatal failure in SetUp keeps the
    // test body from running.
    ASSERT_TRUE(have_netpbm()) << "netpbm is not installed (bash velivar.sh deps)";
  }
};

// A picture with long runs, lone high values and values of every range.
std::unique_ptr<ByteImage> test_picture(unsigned w, unsigned h, unsigned frames) {
  // The left half of a row is one value, so at width 200 its 100 pixels need a run of 63 and one
  // of 37. In the right half neighbours differ by 37, so no runs form there. At width 1 the left
  // half is empty.
  auto img = std::make_unique<ByteImage>(w, h, frames);
  for (unsigned k = 0; k < frames; k++)
    for (unsigned y = 0; y < h; y++)
      for (unsigned x = 0; x < w; x++)
        img->at(x, y, k) = static_cast<unsigned char>(x < w / 2 ? (y * 40 + k * 90) : (x * 37 + y * 11 + k * 50));
  return img;
}

TEST_F(Netpbm, ReadsOurPaletteAndThreePlaneFiles) {
  // Widths 33 and 1 check that the other program accepts our odd, unpadded line lengths.
  struct Case {
    unsigned w, h, frames;
  } cases[] = {{70, 9, 1}, {33, 5, 1}, {70, 9, 3}, {1, 1, 3}, {200, 3, 1}};
  for (const Case& c : cases) {
    auto img = test_picture(c.w, c.h, c.frames);
    if (c.frames == 1) {
      img->palette = new R3G3B2Palette;
      img->owns_palette = 1;
    }
    ASSERT_EQ(img->write_pcx("ours.pcx", 0), 0);
    ASSERT_EQ(std::system("pcxtoppm ours.pcx > ours.ppm 2>netpbm.log"), 0) << c.w << "x" << c.h << "x" << c.frames;
    const Ppm p = read_ppm("ours.ppm");
    EXPECT_EQ(p.w, c.w);
    EXPECT_EQ(p.h, c.h);
    EXPECT_EQ(p.rgb, colours_of(*img)) << c.w << "x" << c.h << "x" << c.frames;
  }
}

TEST_F(Netpbm, WeReadItsFiles) {
  // Its palette form (8 bits, one plane, palette trailer) and its 24-bit form
  // (three planes); lines are padded to even bytes, so the widths are even.
  for (const char* form : {"-8bit", "-24bit"}) {
    Ppm p;
    p.w = 66, p.h = 7;
    for (unsigned y = 0; y < p.h; y++)
      for (unsigned x = 0; x < p.w; x++) {
        // v takes at most 17 values and the third channel 7, so there are at most 119 colours,
        // which fit the 256-entry palette form.
        const unsigned char v = static_cast<unsigned char>(x < 20 ? 200 : (x * 3 + y * 5) & 0xF0);
        p.rgb.insert(p.rgb.end(), {v, static_cast<unsigned char>(255 - v), static_cast<unsigned char>(y * 30)});
      }
    write_ppm("theirs.ppm", p);
    const std::string cmd = std::string("ppmtopcx ") + form + " theirs.ppm > theirs.pcx 2>netpbm.log";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << form;
    std::unique_ptr<ByteImage> img(ByteImage::read_pcx("theirs.pcx", 0));
    ASSERT_TRUE(img) << form;
    EXPECT_EQ(img->width, p.w);
    EXPECT_EQ(img->height, p.h);
    EXPECT_EQ(img->frames, form[1] == '8' ? 1u : 3u);
    if (img->frames == 1) {
      // This has to stop the test, because colours_of reads through the palette pointer.
      ASSERT_NE(img->palette, nullptr);
    }
    // Colours are compared rather than indices, since the other program decides the order of its
    // palette.
    EXPECT_EQ(colours_of(*img), p.rgb) << form;
  }
}

}  // namespace
