#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "2d.h"
#include "image.h"
#include "imagecoord.h"
#include "qzrand.h"
#include "vessafix.h"

namespace {

Fixpoint whole(int v) { return Fixpoint::from_int(v); }

std::unique_ptr<ByteImage> image_of(unsigned w, unsigned h, unsigned frames, const std::vector<int>& px) {
  auto img = std::make_unique<ByteImage>(w, h, frames);
  EXPECT_EQ(px.size(), img->size);
  for (unsigned i = 0; i < img->size; i++) img->data[i] = static_cast<unsigned char>(px[i]);
  return img;
}

std::vector<int> pixels(const ByteImage& img) { return std::vector<int>(img.data, img.data + img.size); }

TEST(Image, SizesAndLayout) {
  ByteImage img(5, 3, 2);
  EXPECT_EQ(img.max_x, 4u);
  EXPECT_EQ(img.max_y, 2u);
  EXPECT_EQ(img.frame_size, 15u);
  EXPECT_EQ(img.size, 30u);
  EXPECT_EQ(img.owns_data, 1);
  EXPECT_EQ(img.palette, nullptr);
  EXPECT_EQ(&img.at(2, 1, 1), img.data + 15 + 5 + 2);
  unsigned char mine[6];
  ByteImage over(3, 2, mine);
  EXPECT_EQ(over.data, mine);
  EXPECT_EQ(over.owns_data, 0);
}

TEST(Image, CopyTakesTheDestinationsFramesAndRefusesFewer) {
  auto three = image_of(2, 1, 3, {1, 2, 3, 4, 5, 6});
  ByteImage one(2, 1);
  one.copy(*three);
  EXPECT_EQ(pixels(one), (std::vector<int>{1, 2}));

  struct Case {
    unsigned w, h, frames;
  } refused[] = {{2, 1, 4}, {3, 1, 1}, {2, 2, 1}, {1, 1, 3}};
  for (const Case& c : refused) {
    ByteImage dst(c.w, c.h, c.frames);
    dst.fill(9);
    EXPECT_EQ(fatal_message([&] { dst.copy(*three); }),
              "ERROR: Image size mismatch in BaseImage<T>::copy(const BaseImage<T>&)")
        << c.w << "x" << c.h << "x" << c.frames;
    EXPECT_EQ(dst.data[0], 9);
  }
}

TEST(Image, ExtremesCountsAndStatistics) {
  auto img = image_of(3, 2, 2, {5, 0, 9, 5, 5, 2, /* frame 1 */ 7, 7, 7, 7, 7, 7});
  EXPECT_EQ(img->maximum(), 9);
  EXPECT_EQ(img->minimum(), 0);
  EXPECT_EQ(img->maximum(1), 7);
  EXPECT_EQ(img->minimum_excluding(0), 2);
  EXPECT_EQ(img->minimum_excluding(2, 0), 0);
  EXPECT_EQ(img->minimum_excluding(0, 1), 7);
  EXPECT_EQ(img->number_non_zero(), 11u);
  EXPECT_EQ(img->number_non_zero(0), 5u);
  EXPECT_FLOAT_EQ(img->mean(0), 26.0f / 6);
  EXPECT_FLOAT_EQ(img->mean(1), 7.0f);
  EXPECT_FLOAT_EQ(img->variance(1), 0.0f);
  auto two = image_of(2, 1, 1, {1, 3});
  EXPECT_FLOAT_EQ(two->variance(), 1.0f);
  EXPECT_FLOAT_EQ(two->standard_deviation(), 1.0f);

  EXPECT_EQ(fatal_message([&] { img->minimum_excluding(7, 1); }),
            "ERROR: Couldn't find a non-excluded value in BaseImage<T>::minimum_excluding(T,unsigned int)");
  auto fives = image_of(2, 1, 1, {5, 5});
  EXPECT_EQ(fatal_message([&] { fives->minimum_excluding(5); }),
            "ERROR: Couldn't find a non-excluded value in BaseImage<T>::minimum_excluding(T)");

  QImage q(2, 1);
  q.data[0] = Fixpoint::from_raw(0x18000);  // 1.5
  q.data[1] = Fixpoint::from_raw(-0x8000);  // -0.5
  EXPECT_FLOAT_EQ(q.mean(), 0.5f);
  EXPECT_FLOAT_EQ(q.variance(), 1.0f);
  EXPECT_EQ(q.minimum().raw(), -0x8000);
}

TEST(Image, MostCommonValueTiesGoToTheLowest) {
  struct Case {
    std::vector<int> px;
    int want;
  } cases[] = {
      {{7, 3, 7, 3}, 3}, {{7, 7, 3, 3, 9}, 3}, {{255, 0, 255, 0}, 0}, {{200, 200, 1}, 200}, {{4}, 4},
  };
  for (const Case& c : cases) {
    auto img = image_of(unsigned(c.px.size()), 1, 1, c.px);
    EXPECT_EQ(img->most_common_value(), c.want);
  }
  auto frames = image_of(2, 1, 2, {1, 1, 8, 6});
  EXPECT_EQ(frames->most_common_value(0), 1);
  EXPECT_EQ(frames->most_common_value(1), 6);
}

TEST(Image, ReductionsOfTwoByTwoBlocks) {
  // 5 x 3: the odd column and row are dropped.
  auto img = image_of(5, 3, 1, {1, 2, 10, 20, 99, 4, 4, 30, 41, 99, 99, 99, 99, 99, 99});
  std::unique_ptr<ByteImage> mean(img->reduced2()), lo(img->reduced2_taking_minimum()),
      hi(img->reduced2_taking_maximum());
  EXPECT_EQ(mean->width, 2u);
  EXPECT_EQ(mean->height, 1u);
  EXPECT_EQ(pixels(*mean), (std::vector<int>{2, 25}));  // 11 / 4 and 101 / 4, floored
  EXPECT_EQ(pixels(*lo), (std::vector<int>{1, 10}));
  EXPECT_EQ(pixels(*hi), (std::vector<int>{4, 41}));

  QImage q(2, 2, 2u);
  const int32_t raw[8] = {0x10000, 0x10001, -0x20000, 3, 5, 5, 5, 6};
  for (int i = 0; i < 8; i++) q.data[i] = Fixpoint::from_raw(raw[i]);
  std::unique_ptr<QImage> qm(q.reduced2()), ql(q.reduced2_taking_minimum()), qh(q.reduced2_taking_maximum());
  ASSERT_EQ(qm->size, 2u);
  EXPECT_EQ(qm->data[0].raw(), (0x10000 + 0x10001 - 0x20000 + 3) >> 2);
  EXPECT_EQ(qm->data[1].raw(), 5);
  EXPECT_EQ(ql->data[0].raw(), -0x20000);
  EXPECT_EQ(qh->data[1].raw(), 6);
}

TEST(Image, BitmaskAndThreeThreeTwo) {
  auto img = image_of(9, 2, 1, {0x80, 0, 0xFF, 0x7F, 0, 0, 0, 0x80, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::unique_ptr<ByteImage> mask(img->to_bitmask());
  EXPECT_EQ(mask->width, 2u);
  EXPECT_EQ(pixels(*mask), (std::vector<int>{0x85, 0x01, 0, 0}));

  auto rgb = image_of(2, 1, 3, {0xFF, 0x20, /* g */ 0xE0, 0x5F, /* b */ 0xC0, 0x3F});
  std::unique_ptr<ByteImage> cube(rgb->r3g3b2());
  EXPECT_EQ(pixels(*cube), (std::vector<int>{0xE0 | 0x1C | 3, 0x20 | 0x08 | 0}));
  ASSERT_NE(cube->palette, nullptr);
  EXPECT_EQ(cube->owns_palette, 1);
  EXPECT_EQ(cube->palette->data()[3 * 0x1C + 1], 239);

  auto flat = image_of(2, 1, 1, {1, 2});
  EXPECT_EQ(fatal_message([&] { delete flat->r3g3b2(); }), "ERROR: ByteImage::r3g3b2() invoked on non-3 frame image");
  EXPECT_EQ(fatal_message([&] { flat->dither_for_r3g3b2(); }),
            "ERROR: ByteImage::dither_for_r3g3b2() invoked on non-3 frame image");
}

TEST(Image, DitherStaysWithinHalfAStepAndClamps) {
  qz_srand(5);
  ByteImage img(64, 64, 3u);
  img.fill(128);
  img.fill(0, 1);
  img.fill(255, 2);
  img.dither_for_r3g3b2();
  int red_lo = 255, red_hi = 0;
  for (unsigned i = 0; i < img.frame_size; i++) {
    red_lo = std::min<int>(red_lo, img.data[i]);
    red_hi = std::max<int>(red_hi, img.data[i]);
    ASSERT_LE(img.data[img.frame_size + i], 15);
    ASSERT_GE(img.data[2 * img.frame_size + i], 255 - 32);
  }
  EXPECT_EQ(red_lo, 128 - 16);
  EXPECT_EQ(red_hi, 128 + 15);
}

TEST(Image, RandomFillsStayInRangeAndRepeat) {
  ByteImage a(50, 50), b(50, 50);
  qz_srand(11);
  a.fill_random(10, 20);
  qz_srand(11);
  b.fill_random(10, 20);
  EXPECT_EQ(memcmp(a.data, b.data, a.size), 0);
  EXPECT_EQ(a.minimum(), 10);
  EXPECT_EQ(a.maximum(), 19);  // the 16.16 step of 10 / 32,767 rounds down

  QImage q(50, 50);
  q.fill_random(whole(-3), whole(4));
  for (unsigned i = 0; i < q.size; i++) {
    ASSERT_EQ(q.data[i].raw() & 0xFFFF, 0);
    ASSERT_GE(q.data[i], whole(-3));
    ASSERT_LE(q.data[i], whole(4));
  }
  EXPECT_GT(q.variance(), 1.0f);
}

TEST(QImage, MultiplyCovarianceAndCorrelation) {
  QImage a(3, 1), b(3, 1), c(3, 1);
  const int va[3] = {1, 2, 6};
  for (int i = 0; i < 3; i++) {
    a.data[i] = whole(va[i]);
    b.data[i] = whole(va[i]);
    c.data[i] = whole(-va[i]);
  }
  b.multiply(Fixpoint::from_raw(0x8000));
  EXPECT_EQ(b.data[2].raw(), 3 << 16);
  EXPECT_FLOAT_EQ(a.covariance(a), a.variance());
  EXPECT_NEAR(a.correlation(b), 1.0f, 1e-6);
  EXPECT_NEAR(a.correlation(c), -1.0f, 1e-6);
  EXPECT_FLOAT_EQ(a.sigma_delta_grey2(a), 0.0f);
  EXPECT_FLOAT_EQ(a.sigma_delta_grey2(c), 4 * a.variance());

  QImage two(2, 1, 2u);
  two.fill(whole(2));
  two.multiply(whole(3), 1);
  EXPECT_EQ(two.data[1].raw(), 2 << 16);
  EXPECT_EQ(two.data[2].raw(), 6 << 16);
  QImage other(3, 2);
  EXPECT_EQ(fatal_message([&] { a.covariance(other); }), "ERROR: Size mismatch in QImage::covariance(const QImage&)");
  EXPECT_NE(fatal_message([&] { a.sigma_delta_grey2(other); }), "");
}

TEST(Texture, FlagsFollowSeeThroughAndTheDefaultIsAChecker) {
  Texture opaque(new ByteImage(4, 2), 0);
  Texture clear(new ByteImage(8, 4), 5);
  EXPECT_EQ(opaque.bitmap.flags & BMF_TRANS, 0);
  EXPECT_EQ(clear.see_through, 1);
  EXPECT_EQ(clear.bitmap.flags & BMF_TRANS, BMF_TRANS);
  EXPECT_EQ(clear.bitmap.type, BMT_FLAT8);
  EXPECT_EQ(clear.bitmap.bits, clear.image->data);
  EXPECT_EQ(clear.bitmap.w, 8);
  EXPECT_EQ(clear.bitmap.row, 8);
  EXPECT_EQ(clear.bitmap.wlog, 3);
  EXPECT_EQ(clear.bitmap.hlog, 2);

  Texture& d = default_texture();
  EXPECT_EQ(&d, &default_texture());
  EXPECT_EQ(d.see_through, 1);
  EXPECT_EQ(d.bitmap.flags & BMF_TRANS, BMF_TRANS);
  EXPECT_EQ(d.bitmap.w, 2);
  EXPECT_EQ(d.bitmap.h, 2);
  EXPECT_EQ(pixels(*d.image), (std::vector<int>{1, 2, 2, 1}));
}

TEST(Image, CanvasGrabCopiesThePixels) {
  uint8_t bits[6 * 3];
  for (int i = 0; i < 18; i++) bits[i] = static_cast<uint8_t>(i * 13);
  // The current canvas stays current after the test: it must outlive it.
  static uint8_t other_bits[4 * 4] = {};
  static grs_canvas other;
  grs_canvas canvas;
  gr_init_canvas(&canvas, bits, BMT_FLAT8, 6, 3);
  gr_init_canvas(&other, other_bits, BMT_FLAT8, 4, 4);
  gr_set_canvas(&other);
  ByteImage grab(&canvas);
  EXPECT_EQ(grd_canvas, &other);
  EXPECT_EQ(grab.width, 6u);
  EXPECT_EQ(grab.height, 3u);
  EXPECT_EQ(memcmp(grab.data, bits, 18), 0);
  gr_close_canvas(&canvas);
}

TEST(Image, NonZeroSpanAfter) {
  auto img = image_of(6, 2, 1, {0, 0, 3, 4, 0, 5, /* row 1 */ 1, 0, 0, 0, 0, 0});
  struct Case {
    int x, y, result, first, last;
  } cases[] = {
      {0, 0, 1, 2, 3}, {3, 0, 1, 3, 3}, {4, 0, 1, 5, 5}, {5, 0, 1, 5, 5},
      {5, 1, 0, -7, -7},  // a zero at the row's last column
      {1, 1, 0, -7, -7}, {0, 1, 1, 0, 0}, {0, 2, 0, -7, -7}, {-1, 0, 0, -7, -7}, {6, 0, 0, -7, -7},
  };
  for (const Case& c : cases) {
    int first = -7, last = -7;
    EXPECT_EQ(img->non_zero_span_after(ImageCoOrd(c.x, c.y), first, last), c.result) << c.x << "," << c.y;
    EXPECT_EQ(first, c.first) << c.x << "," << c.y;
    EXPECT_EQ(last, c.last) << c.x << "," << c.y;
  }
}

TEST(Image, BilinearInterpolationIsExact) {
  auto img = image_of(2, 2, 1, {0, 100, 200, 50});
  QImage q(2, 2);
  for (int i = 0; i < 4; i++) q.data[i] = whole(img->data[i]);
  struct Case {
    int32_t x, y, want;
  } cases[] = {
      {0, 0, 0},
      {0x8000, 0x8000, 87 * 65536 + 0x8000},  // top 50, bottom 125
      {0x10000 - 1, 0, 100 * 65536 - 100},
      {0, 0x4000, 50 << 16},
      {0x4000, 0xC000, 0},  // filled in below from the two rows
  };
  cases[4].want = [] {
    const int top = 0 * 65536 + 0x4000 * 100, bottom = 200 * 65536 + 0x4000 * (50 - 200);
    return top + int((int64_t(bottom - top) * 0xC000) >> 16);
  }();
  for (const Case& c : cases) {
    const SubPixelImageCoOrd p(Fixpoint::from_raw(c.x), Fixpoint::from_raw(c.y));
    EXPECT_EQ(img->interpolate(p, 0).raw(), c.want) << c.x << "," << c.y;
    EXPECT_NEAR(q.interpolate(p, 0).raw(), c.want, 2) << c.x << "," << c.y;
  }
}

TEST(Image, ResampledWindowsAndTheirEdges) {
  auto rgb = image_of(3, 3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                20, 21, 22, 23, 24, 25, 26, 27, 28});
  std::unique_ptr<QImage> one(rgb->resamp(ImageCoOrd(2, 1), 0));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->width, 1u);
  EXPECT_EQ(one->frames, 3u);
  EXPECT_EQ(one->data[0].raw(), 5 << 16);
  EXPECT_EQ(one->data[2].raw(), 25 << 16);
  std::unique_ptr<QImage> all(rgb->resamp(ImageCoOrd(1, 1), 1));
  ASSERT_TRUE(all);
  EXPECT_EQ(all->at(2, 0, 1).raw(), 12 << 16);
  for (ImageCoOrd c : {ImageCoOrd(0, 1), ImageCoOrd(1, 2), ImageCoOrd(2, 2), ImageCoOrd(-1, 1)})
    EXPECT_EQ(rgb->resamp(c, 1), nullptr) << c.x << "," << c.y;

  auto img = image_of(4, 4, 1, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150});
  auto at = [](double x, double y) { return SubPixelImageCoOrd(Fixpoint::from_double(x), Fixpoint::from_double(y)); };
  std::unique_ptr<QImage> mid(img->resamp(at(1.5, 1.5), 1));
  ASSERT_TRUE(mid);
  EXPECT_EQ(mid->at(0, 0).raw(), img->interpolate(at(0.5, 0.5), 0).raw());
  EXPECT_EQ(mid->at(2, 1).raw(), img->interpolate(at(2.5, 1.5), 0).raw());
  EXPECT_EQ(mid->at(1, 1).raw(), 75 << 16);
  // Windows whose samples reach the last column or row, or leave the image.
  for (SubPixelImageCoOrd c : {at(2.0, 1.0), at(1.0, 2.0), at(0.99, 1.5), at(2.5, 1.5)})
    EXPECT_EQ(img->resamp(c, 1), nullptr) << c.x.to_double() << "," << c.y.to_double();
  EXPECT_NE(std::unique_ptr<QImage>(img->resamp(at(1.0, 1.0), 1)), nullptr);

  // Through a matrix: the identity samples as the plain form; the swap transposes.
  const ImageTransformMatrix identity(whole(1), whole(0), whole(0), whole(1));
  const ImageTransformMatrix swap(whole(0), whole(1), whole(1), whole(0));
  std::unique_ptr<QImage> same(img->resamp(at(1.5, 1.5), 1, identity)), turned(img->resamp(at(1.5, 1.5), 1, swap));
  ASSERT_TRUE(same && turned);
  for (unsigned y = 0; y < 3; y++)
    for (unsigned x = 0; x < 3; x++) {
      EXPECT_EQ(same->at(x, y).raw(), mid->at(x, y).raw());
      EXPECT_EQ(turned->at(x, y).raw(), mid->at(y, x).raw());
    }
  const ImageTransformMatrix wide(whole(2), whole(0), whole(0), whole(1));
  EXPECT_EQ(img->resamp(at(1.5, 1.5), 1, wide), nullptr);
}

TEST(Image, PackedBits) {
  ByteImage bits(2, 2);
  bits.fill(0);
  bits.set_bit(ImageCoOrd(9, 1), 1);
  bits.set_bit(ImageCoOrd(0, 0), 1);
  bits.set_bit(ImageCoOrd(7, 0), 1);
  EXPECT_EQ(pixels(bits), (std::vector<int>{0x81, 0, 0, 0x02}));
  bits.set_bit(ImageCoOrd(7, 0), 0);
  EXPECT_EQ(bits.data[0], 0x01);
}

}  // namespace
