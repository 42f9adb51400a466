// The sample pile's dial art, read as the cockpits read it over location
// 3's palette: the half-screen panel fills the lower half of every screen,
// its dials clear of the notepad; the full-screen dials sit in the
// screen's corners, see-through around their faces; the instrument panel
// covers the screen with one flat colour where each world window lies;
// every dial face puts each needle on the tick for the value it shows; and
// the 3D cockpit's rectangles lie on the faces painted on the interior
// textures.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "cokfix.h"
#include "cokfull.h"
#include "cokhalf.h"
#include "cokpit2d.h"
#include "cokpit3d.h"
#include "dials_fixture.h"
#include "grio.h"
#include "needlecheck.h"
#include "res.h"
#include "window.h"

namespace {

struct Screen {
  int mode, w, h;
};
constexpr Screen kScreens[] = {{1, 320, 200}, {2, 320, 400}, {20, 640, 480}, {22, 1024, 768}};

// The faces tick in the art's entry 32, the lightest grey of the neutral
// ramp: around the rim on the panel, further in on the full-screen dials.
constexpr int kTickEntry = 32;
constexpr double kHalfInner = 0.80, kHalfOuter = 0.98, kFullInner = 0.62, kFullOuter = 0.80;

bool overlap(const ImageExtent& a, const ImageExtent& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class PileDials : public CokpitTest {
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
  // The screen of a mode over the flight palette, as a flight has it.
  void Start(const Screen& s) {
    StartScreen(s.mode);
    gr_set_pal(0, 256, world.data());
    ASSERT_EQ(gr_init_ipal(), 0);
  }
  uint8_t page_at(int page, int x, int y) const {
    return (page ? dev->page1 : dev->page0)[size_t(y) * grd_cap->w + size_t(x)];
  }
};

void no_model(long) {}

std::string where(const Screen& s, int aircraft) {
  return std::to_string(s.w) + "x" + std::to_string(s.h) + " aircraft " + std::to_string(aircraft);
}

TEST_F(PileDials, TheHalfScreenPanelFillsTheLowerHalfAtEveryResolution) {
  for (const Screen& s : kScreens)
    for (int a = 0; a < 5; a++) {
      Start(s);
      const int art = 4 * a + cokpit_resolution_index(s.mode);
      // The picture: the screen's width and lower half, placed there.
      GrioFrame f;
      ASSERT_TRUE(grio_read_frame(static_cast<uint8_t*>(ResLockData(Id(10091 + art))), ResSize(Id(10091 + art)), &f));
      ResUnlockData(Id(10091 + art));
      EXPECT_EQ(f.bm.w, s.w) << where(s, a);
      EXPECT_EQ(f.bm.h, s.h - s.h / 2) << where(s, a);
      EXPECT_EQ(f.x, 0);
      EXPECT_EQ(f.y, s.h / 2);

      CokpitHalfScreen c(s.mode, scr, &scene, 0, a, nullptr, nullptr);
      int unpainted = 0, above = 0, differ = 0;
      for (int y = 0; y < s.h; y++)
        for (int x = 0; x < s.w; x++) {
          if (y < s.h / 2) {
            above += page_at(0, x, y) != 0 || page_at(1, x, y) != 0;
            continue;
          }
          unpainted += page_at(0, x, y) == 0;
          differ += page_at(0, x, y) != page_at(1, x, y);
        }
      EXPECT_EQ(unpainted, 0) << where(s, a);
      EXPECT_EQ(above, 0) << where(s, a);
      EXPECT_EQ(differ, 0) << where(s, a);
      // The dials within the panel, apart, and clear of the notepad.
      const ImageExtent dials[5] = {c.rects[0], c.rects[1], c.rects[2], c.rects[3], c.rects[4]};
      for (int k = 0; k < 5; k++) {
        EXPECT_GE(dials[k].y, s.h / 2) << where(s, a);
        EXPECT_LE(dials[k].y + dials[k].height, s.h) << where(s, a);
        EXPECT_GE(dials[k].x, 0);
        EXPECT_LE(dials[k].x + dials[k].width, s.w);
        EXPECT_FALSE(overlap(dials[k], c.layout.e9)) << where(s, a) << " dial " << k;
        for (int j = 0; j < k; j++) EXPECT_FALSE(overlap(dials[k], dials[j])) << where(s, a);
      }
    }
}

TEST_F(PileDials, TheFullScreenDialsSitInTheCornersSeeThroughAroundTheirFaces) {
  for (const Screen& s : kScreens)
    for (int a = 0; a < 5; a++) {
      Start(s);
      CokpitFullScreen c(s.mode, scr, &scene, 0, a, nullptr, nullptr);
      grs_canvas* w = c.CentredWorldView::window->canvas();
      // Altimeter top right, g-meter bottom left, airspeed top left, fifth
      // dial bottom right.
      const bool right[4] = {true, false, false, true}, bottom[4] = {false, true, false, true};
      for (int k = 0; k < 4; k++) {
        const grs_canvas& d = c.canvases[k][0];
        const ptrdiff_t at = d.bm.bits - w->bm.bits;
        const int x = int(at % w->bm.row), y = int(at / w->bm.row);
        EXPECT_EQ(x + d.bm.w > s.w * 3 / 4, right[k]) << where(s, a) << " dial " << k;
        EXPECT_EQ(x < s.w / 4, !right[k]) << where(s, a) << " dial " << k;
        EXPECT_EQ(y + d.bm.h > s.h * 3 / 4, bottom[k]) << where(s, a) << " dial " << k;
        EXPECT_EQ(y < s.h / 4, !bottom[k]) << where(s, a) << " dial " << k;
        const grs_bitmap& p = c.pictures[k];
        EXPECT_EQ(p.w, d.bm.w);
        EXPECT_EQ(p.h, d.bm.h);
        for (auto [px, py] : {std::pair{0, 0}, {p.w - 1, 0}, {0, p.h - 1}, {p.w - 1, p.h - 1}, {p.w / 2, p.h / 2}})
          EXPECT_EQ(p.bits[size_t(py) * p.row + px], 0) << where(s, a) << " dial " << k;
      }
    }
}

// Each face, as the cockpit maps and places it, checked by the needle
// test: every value it labels, shown by the flight model, puts each of
// its needles on that value's tick.
TEST_F(PileDials, EveryDialFaceHasItsNeedlesOnTheirTicks) {
  for (const Screen& s : kScreens)
    for (int a = 0; a < 5; a++) {
      Start(s);
      const int art = 4 * a + cokpit_resolution_index(s.mode);
      uint8_t clut[256];
      ASSERT_TRUE(grio_make_clut_res(Id(10111 + art), clut, false));
      const TickLook half{clut[kTickEntry], kHalfInner, kHalfOuter}, full{clut[kTickEntry], kFullInner, kFullOuter};
      {
        CokpitHalfScreen c(s.mode, scr, &scene, 0, a, nullptr, nullptr);
        Dial* const dials[] = {&c.altimeter, &c.gmeter, &c.airspeed, &c.vsi, &c.fifth};
        for (Dial* d : dials) {
          const std::vector<std::string> missed = check_face(*d, half, Fixpoint::from_int(1));
          EXPECT_TRUE(missed.empty()) << where(s, a) << " half-screen " << d->width << "x" << d->height << ": "
                                      << missed.size() << " missed, first " << (missed.empty() ? "" : missed[0]);
        }
      }
      {
        CokpitFullScreen c(s.mode, scr, &scene, 0, a, nullptr, nullptr);
        Dial* const dials[] = {&c.altimeter, &c.gmeter, &c.airspeed, &c.fifth};
        for (Dial* d : dials) {
          const std::vector<std::string> missed = check_face(*d, full, Fixpoint::from_raw(0xD000));
          EXPECT_TRUE(missed.empty()) << where(s, a) << " full-screen " << d->width << "x" << d->height << ": "
                                      << missed.size() << " missed, first " << (missed.empty() ? "" : missed[0]);
        }
      }
      reset_instruments();
    }
}

TEST_F(PileDials, EveryPanelFaceHasItsNeedlesOnTheirTicksAndTheWindowsLieOnOneColour) {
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
      const TickLook look{clut[kTickEntry], kHalfInner, kHalfOuter};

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
TEST_F(PileDials, TheInteriorRectanglesLieOnThePaintedFaces) {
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
