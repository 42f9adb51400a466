/*
 * Checks half-size reductions of terrain and textures, list edits and the choice of a reduction
 * function against results worked out by hand. Literal bytes become small images, a reducer gets a
 * plain pointer, and the new image or texture it returns goes into a unique_ptr. The chosen
 * reduction lives in a static of Tile, so the test that changes it sets it again before ending.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "args.h"
#include "image.h"
#include "imagecoord.h"
#include "land.h"
#include "list.h"
#include "tile.h"
#include "vessafix.h"

namespace {

using Bytes = std::vector<unsigned char>;

// px must hold exactly img->size bytes: the copy takes its length from px, and a failed EXPECT
// does not stop it.
std::unique_ptr<ByteImage> image_of(unsigned w, unsigned h, const Bytes& px) {
  auto img = std::make_unique<ByteImage>(w, h);
  EXPECT_EQ(px.size(), img->size);
  memcpy(img->data, px.data(), px.size());
  return img;
}

Bytes pixels(const ByteImage& img) { return Bytes(img.data, img.data + img.size); }

TEST(TerrainReduction, FivePointNeighbourhoods) {
  // 3 x 3 gives 2 x 2; (1, 1) of the result sees (2, 2) and its two
  // neighbours inside the image, (1, 2) and (2, 1).
  auto img = image_of(3, 3, {10, 20, 30, /**/ 40, 50, 61, /**/ 70, 80, 91});
  // The averages are 70 / 3, 111 / 3, 190 / 3 and 232 / 3. Extrema and subsamples agree here: both
  // give the pixels at even positions.
  struct Case {
    ByteImage* (*fn)(const ByteImage*);
    Bytes want;
  } cases[] = {
      // (0,0): 10, 20, 40; (1,0): 30, 20, 61; (0,1): 70, 80, 40; (1,1): 91, 80, 61
      {reduce_terrain_taking_average, {23, 37, 63, 77}},
      {reduce_terrain_taking_maximum, {40, 61, 80, 91}},
      {reduce_terrain_taking_minimum, {10, 20, 40, 61}},
      {reduce_terrain_taking_median, {20, 30, 70, 80}},
      {reduce_terrain_taking_subsamples, {10, 30, 70, 91}},
      {reduce_terrain_taking_extrema, {10, 30, 70, 91}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ByteImage> out(c.fn(img.get()));
    EXPECT_EQ(out->width, 2u);
    EXPECT_EQ(out->height, 2u);
    EXPECT_EQ(pixels(*out), c.want);
  }
  // Five values: the middle one; the centre is kept only when it is an extreme.
  // Four values: the upper middle.
  auto five = std::make_unique<ByteImage>(4, 4);
  // Result pixel (x, y) is centred on (2x, 2y), so only the cells set below count for (1, 1) and
  // (1, 0).
  five->fill(0);
  five->at(2, 2) = 5, five->at(1, 2) = 9, five->at(3, 2) = 1, five->at(2, 1) = 7, five->at(2, 3) = 3;
  five->at(2, 0) = 4, five->at(1, 0) = 8, five->at(3, 0) = 6;
  std::unique_ptr<ByteImage> med(reduce_terrain_taking_median(five.get())), ext(reduce_terrain_taking_extrema(five.get())),
      avg(reduce_terrain_taking_average(five.get()));
  EXPECT_EQ(med->at(1, 1), 5);
  EXPECT_EQ(ext->at(1, 1), 5);
  EXPECT_EQ(avg->at(1, 1), 5);
  EXPECT_EQ(med->at(1, 0), 7);  // (2, 0) = 4 with 8, 6 and 7 around it: sorted 4, 6, 7, 8
  // At 5 the centre was median, average and extrema result at once; as the largest value it
  // separates extrema from median.
  five->at(2, 2) = 200;
  med.reset(reduce_terrain_taking_median(five.get()));
  ext.reset(reduce_terrain_taking_extrema(five.get()));
  EXPECT_EQ(med->at(1, 1), 7);  // 1, 3, 7, 9, 200
  EXPECT_EQ(ext->at(1, 1), 200);
}

TEST(TextureReduction, AveragesInThePaletteAndKeepsHoles) {
  R3G3B2Palette cube;
  // The texture takes over the released image, while the palette stays borrowed: cube is on the
  // stack and must outlive every texture made here.
  auto make = [&](const Bytes& px, int see) {
    ByteImage* img = image_of(2, 2, px).release();
    img->palette = &cube;
    return std::make_unique<Texture>(img, see);
  };
  // Index 0 is the hole. Averaging a see-through block with a hole gives 0, but subsampling takes
  // the first texel, 0x25, although two others are holes.
  struct Case {
    Bytes px;
    int see, subsample, want;
  } cases[] = {
      {{0xE0, 0xE0, 0x00, 0x00}, 0, 0, 0x60},  // half-red: (127, 15, 31) is nearest 0x60's (111, 15, 31)
      {{0xE0, 0xE0, 0x00, 0x00}, 1, 0, 0},     // a see-through block with a hole
      {{0x25, 0x25, 0x25, 0x25}, 1, 0, 0x25},
      {{0x25, 0x11, 0x00, 0x00}, 1, 1, 0x25},  // every other texel
  };
  for (const Case& c : cases) {
    auto t = make(c.px, c.see);
    std::unique_ptr<Texture> r(reduce_texture(t.get(), c.subsample));
    EXPECT_EQ(r->image->width, 1u);
    EXPECT_EQ(r->image->data[0], c.want) << int(c.px[0]) << " see " << c.see;
    EXPECT_EQ(r->see_through, c.see);
    EXPECT_EQ(r->image->palette, &cube);
    EXPECT_EQ(r->image->owns_palette, 0);
  }
}

TEST(SortableList, RemoveContainsAndSorts) {
  SortableList<int> l;
  for (int v : {5, 3, 9, 3, 1}) l.append(v);
  EXPECT_EQ(l.count, 5);
  EXPECT_TRUE(l.contains(9));
  // One call takes out one of the two 3s, so 5, 9, 3 and 1 in some order remain.
  EXPECT_EQ(l.remove(3), 1);
  EXPECT_EQ(l.remove(4), 0);
  EXPECT_EQ(l.count, 4);
  SortableList<int> copy(l);
  copy.sort_ascending();
  EXPECT_EQ((std::vector<int>{copy.element(0), copy.element(1), copy.element(2), copy.element(3)}),
            (std::vector<int>{1, 3, 5, 9}));
  l.sort_descending();
  EXPECT_EQ(l.element(0), 9);
  EXPECT_EQ(l.remove_head(), 9);
  EXPECT_EQ(l.remove(1), 1);  // the tail
  // Appending right after the tail was removed shows that the list's end moved back: 5, 3 becomes
  // 5, 3, 7.
  l.append(7);
  EXPECT_EQ(l.element(l.count - 1), 7);
  l.clear();
  EXPECT_EQ(l.count, 0);
  EXPECT_FALSE(l.contains(7));
}

TEST(Tile, SelectMethods) {
  const char* med[] = {"mkcat", "/t", "med"};
  Tile::select_methods(Args(3, med));
  EXPECT_EQ(Tile::which_reduce_terrain_fn, reduce_terrain_taking_median);
  // Without /t the earlier choice stands, so this still expects the median.
  const char* none[] = {"mkcat"};
  Tile::select_methods(Args(1, none));
  EXPECT_EQ(Tile::which_reduce_terrain_fn, reduce_terrain_taking_median);
  const char* bad[] = {"mkcat", "/t", "mean"};
  EXPECT_EQ(fatal_message([&] { Tile::select_methods(Args(3, bad)); }),
            "ERROR: Don't recognize /t argument in Tile::select_methods(const Args&)");
  // The choice is static and would otherwise carry over into later tests in this process.
  Tile::which_reduce_terrain_fn = reduce_terrain_taking_average;
}

}  // namespace
