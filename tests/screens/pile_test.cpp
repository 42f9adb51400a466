// The sample pile's loading pictures and panel pointer, as the build wrote
// them into the game folder, read by the panel system; the pictures go to
// test-images/ for a person to look at.
#include <string>

#include "panel.h"
#include "panel_fixture.h"
#include "test_png.h"

namespace {

class PanelPile : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    StartDisplay(20);
    ResAddSearchPath(VELIVAR_GENPILE);
  }
};

TEST_F(PanelPile, TheLoadingPicturesAreBackgroundsOfTheirModesWithTheirColours) {
  ASSERT_GE(ResOpenResFile("scrnres.res", ROM_READ), 0);
  struct Case {
    Id id;
    int w, h;
  } cases[] = {{1563, 640, 480}, {1585, 320, 400}, {1586, 320, 400}, {1587, 320, 400},
               {1588, 320, 400}, {1589, 320, 400}};
  Bytes first_narrow;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(RefItemCount(c.id), 1);
    ASSERT_TRUE(panel_load_background(MKREF(c.id, 0)));
    const FrameDesc* fd = panel_background();
    EXPECT_EQ(fd->bm.w, c.w);
    EXPECT_EQ(fd->bm.h, c.h);
    EXPECT_EQ(fd->anchor.x, 0);
    EXPECT_EQ(fd->anchor.y, 0);
    int first = -1, count = -1;
    const uint8_t* rgb = panel_pal(&first, &count);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 256);
    EXPECT_EQ(rgb[0] | rgb[1] | rgb[2], 0) << "entry 0 black";
    // A dark sky behind the message at the top left; a lit field below.
    const uint8_t* sky = rgb + 3 * fd->bm.bits[2 * fd->bm.row + 2];
    EXPECT_LT(sky[0] + sky[1] + sky[2], 3 * 128);
    const uint8_t* low = rgb + 3 * fd->bm.bits[size_t(c.h - 2) * fd->bm.row + size_t(c.w / 2)];
    EXPECT_GT(low[0] + low[1] + low[2], sky[0] + sky[1] + sky[2]);
    const Bytes pixels(fd->bm.bits, fd->bm.bits + size_t(c.w) * size_t(c.h));
    if (c.id == 1585) first_narrow = pixels;
    if (c.id > 1585) {
      EXPECT_NE(pixels, first_narrow) << "each narrow picture its own";
    }
    EXPECT_TRUE(write_bitmap_png(("loading" + std::to_string(c.id)).c_str(), &fd->bm, rgb));
  }
}

TEST_F(PanelPile, ThePanelPointerIsASmallArrowInTwoColours) {
  ASSERT_GE(ResOpenResFile("panel4.res", ROM_READ), 0);
  panel2_setup_cursor(MKREF(PANEL_CURSOR_ID, 0), &panel_cursor);
  ASSERT_EQ(panel_cursor_ref, MKREF(PANEL_CURSOR_ID, 0));
  ASSERT_NE(panel_cursor.func, nullptr);
  EXPECT_EQ(panel_cursor.hotspot.x, 0);
  EXPECT_EQ(panel_cursor.hotspot.y, 0);
  EXPECT_EQ(panel_cursor_bm.w, 16);
  EXPECT_EQ(panel_cursor_bm.h, 16);
  // Its tip is the outline's colour; the corner opposite is see-through.
  EXPECT_NE(panel_cursor_bits[0], 0);
  EXPECT_EQ(panel_cursor_bits[15], 0);
  EXPECT_EQ(panel_cursor_bits[16 * 16 - 1], 0);
  // Fitted to the screen's colours: the outline dark, the fill light.
  const uint8_t* outline = grd_pal + 3 * panel_cursor_bits[0];
  const uint8_t* fill = grd_pal + 3 * panel_cursor_bits[16 * 3 + 1];
  EXPECT_LT(outline[0] + outline[1] + outline[2], fill[0] + fill[1] + fill[2]);
}

}  // namespace
