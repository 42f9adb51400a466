// The sample pile's instrument panels and 3D cockpit rectangles, read as
// the cockpits read them over location 3's palette: the panel covers the
// screen with one flat colour where each world window lies, every dial
// face of the panel puts each needle on the tick for the value it shows,
// and the 3D cockpit's rectangles lie on the faces painted on the
// interior textures.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "cokfix.h"
#include "cokpit.h"
#include "cokpit2d.h"
#include "cokpit3d.h"
#include "dials_fixture.h"
#include "grio.h"
#include "needlecheck.h"
#include "res.h"

namespace {

struct Screen {
  int mode, w, h;
};
constexpr Screen kScreens[] = {{1, 320, 200}, {2, 320, 400}, {20, 640, 480}, {22, 1024, 768}};
// The faces tick in the art's entry 32 around the rim, as the half-screen
// panel's do.
constexpr int kTickEntry = 32;
constexpr double kInner = 0.80, kOuter = 0.98;

void no_model(long) {}

class PilePanels : public CokpitTest {
 protected:
  SceneSpy scene;
  Bytes world;

  void SetUp() override {
    CokpitTest::SetUp();
    const ResFileNum cat = ResOpenResFile(VELIVAR_GENPILE "/cat03bg.res", ROM_READ);
    ASSERT_GE(cat, 0);
    std::unique_ptr<Palette> p(Palette::read_res());
    ResCloseResFile(cat);
    ASSERT_TRUE(p);
    world.assign(p->data(), p->data() + 768);
    ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ), 0);
    reset_instruments();
  }
  void TearDown() override {
    reset_instruments();
    if (grd_ipal) gr_free_ipal();
    CokpitTest::TearDown();
  }
  void Start(const Screen& s) {
    StartScreen(s.mode);
    gr_set_pal(0, 256, world.data());
    ASSERT_EQ(gr_init_ipal(), 0);
  }
};

std::string where(const Screen& s, int aircraft) {
  return std::to_string(s.w) + "x" + std::to_string(s.h) + " aircraft " + std::to_string(aircraft);
}

TEST_F(PilePanels, EveryPanelFaceHasItsNeedlesOnTheirTicksAndTheWindowsLieOnOneColour) {
  for (const Screen& s : kScreens)
    for (int a = 0; a < 5; a++) {
      Start(s);
      const int art = 4 * a + cokpit_resolution_index(s.mode);
      // The picture covers the screen from its corner.
      GrioFrame f;
      ASSERT_TRUE(grio_read_frame(static_cast<uint8_t*>(ResLockData(Id(COKPIT2D_PICTURE_BASE + art))),
                                  ResSize(Id(COKPIT2D_PICTURE_BASE + art)), &f));
      ResUnlockData(Id(COKPIT2D_PICTURE_BASE + art));
      EXPECT_EQ(f.bm.w, s.w) << where(s, a);
      EXPECT_EQ(f.bm.h, s.h) << where(s, a);
      EXPECT_EQ(f.x, 0);
      EXPECT_EQ(f.y, 0);
      uint8_t clut[256];
      ASSERT_TRUE(grio_make_clut_res(Id(COKPIT2D_PALETTE_BASE + art), clut, false));
      const TickLook look{clut[kTickEntry], kInner, kOuter};

      Cokpit2D c(s.mode, scr, &scene, 0, a, nullptr, nullptr, no_model, no_model, no_model);
      for (Cokpit2D::Which k : {Cokpit2D::VSI, Cokpit2D::ALTIMETER, Cokpit2D::GMETER, Cokpit2D::AIRSPEED,
                                Cokpit2D::FIFTH}) {
        Dial& d = c.dial(k);
        const std::vector<std::string> missed = check_face(d, look, Fixpoint::from_int(1));
        EXPECT_TRUE(missed.empty()) << where(s, a) << " dial " << k << " " << d.width << "x" << d.height << ": "
                                    << missed.size() << " missed, first " << (missed.empty() ? "" : missed[0]);
      }
      // Under each world window one flat colour, the same on both pages.
      for (const ImageExtent* e : {&c.layout.e0, &c.layout.e1, &c.layout.e2}) {
        std::set<uint8_t> seen;
        for (int y = e->y; y < e->y + e->height; y++)
          for (int x = e->x; x < e->x + e->width; x++) {
            seen.insert(pixel(0, x, y));
            seen.insert(pixel(1, x, y));
          }
        EXPECT_EQ(seen.size(), 1u) << where(s, a);
      }
      reset_instruments();
    }
}

// Each rectangle holds one face of the interior texture: dark at its
// middle, the rim along its edges, the panel in its corners.
TEST_F(PilePanels, TheInteriorRectanglesLieOnThePaintedFaces) {
  ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/modelres.res", ROM_READ), 0);
  for (int a = 0; a < 5; a++) {
    const Id tex = Id(cokpit3d_texture[a]);
    grs_bitmap bm;
    ASSERT_TRUE(grio_get_bitmap(tex, &bm)) << tex;
    auto px = [&](int x, int y) { return bm.bits[size_t(y) * bm.row + x]; };
    std::set<std::pair<int, int>> corners_seen;
    for (int d = 0; d < C3_DIALS; d++) {
      const ImageExtent e = Cokpit::read_rect(COKPIT3D_RECT_BASE + a, cokpit3d_rect_item[a][d]);
      const std::string at = "aircraft " + std::to_string(a) + " dial " + std::to_string(d);
      ASSERT_GE(e.x, 0) << at;
      ASSERT_LE(e.x + e.width, bm.w) << at;
      ASSERT_LE(e.y + e.height, bm.h) << at;
      const uint8_t corner = px(e.x, e.y), middle = px(e.x + e.width / 2, e.y + e.height / 2);
      const uint8_t rim = px(e.x + e.width / 2, e.y);
      EXPECT_NE(middle, corner) << at;
      EXPECT_NE(rim, corner) << at;
      EXPECT_NE(rim, middle) << at;
      EXPECT_EQ(px(e.x + e.width - 1, e.y + e.height - 1), corner) << at;
      EXPECT_EQ(px(e.x, e.y + e.height / 2), rim) << at;
      EXPECT_EQ(px(e.x + e.width - 1, e.y + e.height / 2), rim) << at;
      // No two dials on one face.
      EXPECT_TRUE(corners_seen.insert({e.x, e.y}).second) << at;
    }
    ResUnlockData(tex);
  }
}

}  // namespace
