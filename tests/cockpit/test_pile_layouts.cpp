// The sample pile's cockpit layouts, read as the game reads them: every
// extent of every aircraft and screen lies on the screen, none overlaps
// another, the forward window spans the top, and the glider's dials stand
// where the powered aircraft's do although its items 6..8 are swapped.
#include <gtest/gtest.h>

#include <string>

#include "cokfix.h"
#include "cokpit.h"
#include "res.h"

namespace {

const ImageExtent Layout::*const kExtents[10] = {&Layout::e0, &Layout::e1, &Layout::e2, &Layout::e3, &Layout::e4,
                                                 &Layout::e5, &Layout::e6, &Layout::e7, &Layout::e8, &Layout::e9};

bool overlap(const ImageExtent& a, const ImageExtent& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

struct Screen {
  int mode, w, h;
};
constexpr Screen kScreens[] = {{1, 320, 200}, {2, 320, 400}, {20, 640, 480}, {22, 1024, 768}};

class PileLayouts : public CokpitTest {
 protected:
  void SetUp() override {
    CokpitTest::SetUp();
    ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ), 0);
  }
};

}  // namespace

TEST_F(PileLayouts, EveryLayoutFitsItsScreenWithoutOverlaps) {
  for (const Screen& s : kScreens)
    for (int a = 0; a < 5; a++) {
      const Layout l = Cokpit::which_layout(s.mode, a);
      for (int k = 0; k < 10; k++) {
        const ImageExtent& e = l.*kExtents[k];
        const std::string where = "aircraft " + std::to_string(a) + " mode " + std::to_string(s.mode) + " e" +
                                  std::to_string(k);
        EXPECT_GE(e.x, 0) << where;
        EXPECT_GE(e.y, 0) << where;
        EXPECT_GT(e.width, 0) << where;
        EXPECT_GT(e.height, 0) << where;
        EXPECT_LE(e.x + e.width, s.w) << where;
        EXPECT_LE(e.y + e.height, s.h) << where;
        for (int j = 0; j < k; j++) EXPECT_FALSE(overlap(e, l.*kExtents[j])) << where << " and e" << j;
      }
      // The forward window across the top, the panel below it.
      EXPECT_EQ(l.e0, ImageExtent(0, 0, s.w, l.e0.height));
      for (int k = 1; k < 10; k++) EXPECT_GE((l.*kExtents[k]).y, l.e0.height) << k;
      // The side windows on their own sides: -y is to the left.
      EXPECT_LT(l.e1.x, l.e2.x);
      // The notepad holds text at the notepad's text position and more.
      EXPECT_GE(l.e9.width, s.w / 5);
      EXPECT_GE(l.e9.height, s.h / 6);
    }
}

TEST_F(PileLayouts, TheGlidersDialsKeepTheirPlacesThroughTheSwappedItems) {
  for (const Screen& s : kScreens) {
    const Layout powered = Cokpit::which_layout(s.mode, 0), glider = Cokpit::which_layout(s.mode, 4);
    for (int k = 0; k < 10; k++) EXPECT_EQ(powered.*kExtents[k], glider.*kExtents[k]) << s.mode << " e" << k;
    // The items themselves differ: 6, 7 and 8 hold other rectangles.
    const int r = cokpit_resolution_index(s.mode);
    for (int item = 6; item <= 8; item++) {
      const Ref p = MKREF(Id(10151 + r), item), g = MKREF(Id(10151 + 16 + r), item);
      const std::string a(static_cast<const char*>(RefGetItem(p)), 8);
      const std::string b(static_cast<const char*>(RefGetItem(g)), 8);
      EXPECT_NE(a, b) << s.mode << " item " << item;
    }
    // Item 4 is the notepad in both.
    EXPECT_EQ(powered.e9, glider.e9);
  }
}

TEST_F(PileLayouts, AllTwentyHaveElevenItems) {
  for (int id = 10151; id <= 10170; id++) EXPECT_EQ(RefItemCount(Id(id)), 11) << id;
}
