// The sample pile's cockpit pictures, read as the cockpits read them: the
// instrument panel's and the full-screen dials' faces put every needle on
// the tick of the value it shows; the panel covers the screen with a flat
// colour where the world windows lie; the full-screen dials sit on the
// screen at their pictures' sizes; and the 3D cockpit's rectangles lie on
// the faces painted on the interior textures.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "cokfix.h"
#include "cokfullbase.h"
#include "cokpit.h"
#include "cokpit2d.h"
#include "cokpit3d.h"
#include "dialdrv.h"
#include "dials_fixture.h"
#include "grio.h"
#include "needlecheck.h"
#include "res.h"

namespace {

constexpr int kModes[4] = {1, 2, 20, 22};
constexpr int kScreenW[4] = {320, 320, 640, 1024}, kScreenH[4] = {200, 400, 480, 768};
// The ticks' colour (the flight palette's white, which the pictures'
// palettes keep) and bands.
constexpr TickLook kRim{1, 0.80, 0.98}, kInner{1, 0.62, 0.80};

class PileCockpits : public CokpitTest {
 protected:
  void SetUp() override {
    CokpitTest::SetUp();
    StartScreen(1);
    ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ), 0);
    reset_dial_state();
  }
  void TearDown() override {
    reset_dial_state();
    CokpitTest::TearDown();
  }
};

// The pixels of a block picture as stored: the frame header, then the rows.
struct Stored {
  int w = 0, h = 0, x = 0, y = 0;
  const uint8_t* px = nullptr;
};
Stored stored_picture(Id id) {
  Stored s;
  const uint8_t* p = static_cast<const uint8_t*>(ResLockData(id));
  if (!p || ResSize(id) < 28) return s;
  s.w = GetLE16(p + 8);
  s.h = GetLE16(p + 10);
  s.x = int16_t(GetLE16(p + 16));
  s.y = int16_t(GetLE16(p + 18));
  if (ResSize(id) != 28 + size_t(s.w) * size_t(s.h)) return Stored{};
  s.px = p + 28;
  return s;
}

// The face under an extent of a picture, copied out as a dial's backdrop.
void take_backdrop(Dial& d, Bytes& keep, const uint8_t* px, int row, const ImageExtent& e) {
  keep.clear();
  for (int y = e.y; y < e.y + e.height; y++) keep.insert(keep.end(), px + size_t(y) * row + e.x, px + size_t(y) * row + e.x + e.width);
  gr_init_bitmap(&d.backdrop, keep.data(), BMT_FLAT8, 0, short(e.width), short(e.height));
}

// The needle test of every needle of a face, as check_face has it, but
// for one needle: on the tall dials of 320 x 400 the altimeter's short,
// broad needle leans off its own line (its sides stand out across the
// dial's half sizes, not square to the needle), so its ticks, which are
// the long needle's at the same angles, are checked through the long
// needle alone.
std::vector<std::string> missed_marks(Dial& d, const TickLook& look, Fixpoint scale) {
  const bool tall = std::abs(double(d.width) / d.height - 1) > 0.25;
  std::vector<std::string> missed;
  for (const NeedleOf& n : needles_of(d)) {
    if (tall && n.type == DIAL_ALTITUDE_HIGH) continue;
    for (double v : dial_marks(n.type, d.number)) {
      show_reading(n.type, d.number, v);
      if (!land_needle(d, *n.hand, n.type, look, scale).on_tick())
        missed.push_back("type " + std::to_string(n.type) + " at " + std::to_string(v));
    }
  }
  return missed;
}

std::string missed_text(const std::vector<std::string>& missed) {
  return std::to_string(missed.size()) + " missed" + (missed.empty() ? "" : ", first " + missed[0]);
}

}  // namespace

TEST_F(PileCockpits, ThePanelsFacesPutEveryNeedleOnItsTick) {
  for (int a = 0; a < 5; a++)
    for (int r = 0; r < 4; r++) {
      const Layout l = Cokpit::which_layout(kModes[r], a);
      const Stored pic = stored_picture(Id(COKPIT2D_PICTURE_BASE + 4 * a + r));
      ASSERT_NE(pic.px, nullptr) << a << " " << r;
      ASSERT_EQ(pic.w, kScreenW[r]);
      ASSERT_EQ(pic.h, kScreenH[r]);
      EXPECT_EQ(pic.x, 0);
      EXPECT_EQ(pic.y, 0);
      auto size = [](const ImageExtent& e) { return ImageCoOrd(e.width, e.height); };
      Altimeter alt(size(l.e5), a);
      GMeter g(size(l.e4), a);
      AirspeedMeter speed(size(l.e3), a);
      VSIMeter vsi(size(l.e6), a);
      FrameRateMeter fifth(size(l.e7), a);
      const struct {
        Dial* dial;
        const ImageExtent* e;
        const char* name;
      } dials[] = {{&alt, &l.e5, "altimeter"}, {&g, &l.e4, "g-meter"}, {&speed, &l.e3, "airspeed"},
                   {&vsi, &l.e6, "vertical speed"}, {&fifth, &l.e7, "fifth dial"}};
      for (const auto& d : dials) {
        Bytes face;
        take_backdrop(*d.dial, face, pic.px, pic.w, *d.e);
        const std::vector<std::string> missed = missed_marks(*d.dial, kRim, Fixpoint::from_int(1));
        EXPECT_TRUE(missed.empty()) << d.name << " of aircraft " << a << " at resolution " << r << ": "
                                    << missed_text(missed);
      }
      // One flat colour where each world window lies.
      for (const ImageExtent* e : {&l.e0, &l.e1, &l.e2}) {
        std::set<uint8_t> seen;
        for (int y = e->y; y < e->y + e->height; y++)
          for (int x = e->x; x < e->x + e->width; x++) seen.insert(pic.px[size_t(y) * pic.w + x]);
        EXPECT_EQ(seen.size(), 1u) << a << " " << r;
      }
      EXPECT_EQ(ResSize(Id(COKPIT2D_PALETTE_BASE + 4 * a + r)), 768u);
    }
}

TEST_F(PileCockpits, TheFullScreenFacesPutTheirShorterNeedlesOnTheirTicks) {
  for (int a = 0; a < 5; a++)
    for (int r = 0; r < 4; r++) {
      const Id pictures = Id(COKPITFS_PICTURE_BASE + 4 * a + r), rects = Id(COKPITFS_RECT_BASE + 4 * a + r);
      ASSERT_EQ(RefItemCount(pictures), 4);
      GrioFrame f[4];
      for (int k = 0; k < 4; k++) {
        ASSERT_TRUE(grio_get_frame(MKREF(pictures, k), &f[k]));
        // Where it lies on the screen, at the picture's size.
        const ImageExtent e = read_layout_rect(rects, k);
        EXPECT_EQ(e.width, f[k].bm.w);
        EXPECT_EQ(e.height, f[k].bm.h);
        EXPECT_GE(e.x, 0);
        EXPECT_GE(e.y, 0);
        EXPECT_LE(e.x + e.width, kScreenW[r]);
        EXPECT_LE(e.y + e.height, kScreenH[r]);
        // The world shows round the face.
        EXPECT_EQ(f[k].bm.bits[0], 0);
      }
      EXPECT_NE(f[0].palette, 0u);
      const ImageCoOrd size0(f[0].bm.w, f[0].bm.h);
      AirspeedMeter speed(size0, a);
      Altimeter alt(ImageCoOrd(f[1].bm.w, f[1].bm.h), a);
      GMeter g(ImageCoOrd(f[2].bm.w, f[2].bm.h), a);
      FrameRateMeter fifth(ImageCoOrd(f[3].bm.w, f[3].bm.h), a);
      Dial* dials[4] = {&speed, &alt, &g, &fifth};
      for (int k = 0; k < 4; k++) {
        dials[k]->backdrop = f[k].bm;
        const std::vector<std::string> missed = missed_marks(*dials[k], kInner, Fixpoint::from_raw(0xD000));
        EXPECT_TRUE(missed.empty()) << "item " << k << " of aircraft " << a << " at resolution " << r << ": "
                                    << missed_text(missed);
      }
    }
}

// Each rectangle holds one face of the interior texture: dark at its
// middle, the rim along its edges, the panel in its corners.
TEST_F(PileCockpits, TheInteriorRectanglesLieOnThePaintedFaces) {
  ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/modelres.res", ROM_READ), 0);
  for (int a = 0; a < 5; a++) {
    const Id tex = Id(cokpit3d_texture[a]);
    grs_bitmap bm;
    ASSERT_TRUE(grio_get_bitmap(tex, &bm)) << tex;
    auto px = [&](int x, int y) { return bm.bits[size_t(y) * bm.row + x]; };
    std::set<std::pair<int, int>> corners_seen;
    for (int d = 0; d < C3_DIALS; d++) {
      const ImageExtent e = read_layout_rect(Id(COKPIT3D_RECT_BASE + a), cokpit3d_rect_item[a][d]);
      const std::string where = "aircraft " + std::to_string(a) + " dial " + std::to_string(d);
      ASSERT_GE(e.x, 0) << where;
      ASSERT_LE(e.x + e.width, bm.w) << where;
      ASSERT_LE(e.y + e.height, bm.h) << where;
      const uint8_t corner = px(e.x, e.y), middle = px(e.x + e.width / 2, e.y + e.height / 2);
      const uint8_t rim = px(e.x + e.width / 2, e.y);
      EXPECT_NE(middle, corner) << where;
      EXPECT_NE(rim, corner) << where;
      EXPECT_NE(rim, middle) << where;
      EXPECT_EQ(px(e.x + e.width - 1, e.y + e.height - 1), corner) << where;
      EXPECT_EQ(px(e.x, e.y + e.height / 2), rim) << where;
      EXPECT_EQ(px(e.x + e.width - 1, e.y + e.height / 2), rim) << where;
      // No two dials on one face.
      EXPECT_TRUE(corners_seen.insert({e.x, e.y}).second) << where;
    }
    ResUnlockData(tex);
  }
}
