// Under the counting operator new: what deleting a texture gives back.
#include <gtest/gtest.h>

#include "image.h"
#include "useful.h"

TEST(TextureMemory, DeletingATextureFreesItsImageAndAnOwnedPalette) {
  const int32_t before = useful_live_bytes();
  Texture* t = new Texture(new ByteImage(32, 32), 1);
  t->image->palette = new GreyPalette;
  t->image->owns_palette = 1;
  EXPECT_GE(useful_live_bytes() - before, 32 * 32 + Palette::bytes);
  delete t;
  EXPECT_EQ(useful_live_bytes(), before);

  // A palette the image does not own outlives it.
  Palette* shared = new GreyPalette;
  const int32_t with_shared = useful_live_bytes();
  t = new Texture(new ByteImage(8, 8), 0);
  t->image->palette = shared;
  delete t;
  EXPECT_EQ(useful_live_bytes(), with_shared);
  EXPECT_EQ(shared->data()[3 * 9], 9);
  delete shared;
  EXPECT_EQ(useful_live_bytes(), before);
}
