// The full-screen and half-screen cockpits over resources made here: the
// world's window, the panel on both pages and the backdrops under the
// dials, the dials on the page being drawn and once mid-frame on the page
// on display, the see-through full-screen dials in the world's picture
// only while their preference is on, the pictures' colours and locks, and
// what is fatal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "cokfix.h"
#include "cokfull.h"
#include "cokhalf.h"
#include "dials_fixture.h"
#include "grio.h"
#include "movra.h"
#include "res.h"
#include "sun.h"
#include "window.h"

namespace {

// Every world entry sits in the middle of its own inverse-palette cell, so
// the inverse palette finds each of its colours exactly.
Bytes world_rgb() {
  Bytes p(768);
  for (int i = 0; i < 256; i++) {
    p[3 * i] = uint8_t(8 * (i & 31) + 4);
    p[3 * i + 1] = uint8_t(32 * (i >> 5) + 4);
    p[3 * i + 2] = 4;
  }
  return p;
}
// The art's palette: its entry k is world entry art_world(k), never a
// needle colour and never k itself, nor an entry the art would map again
// to the same.
int art_world(int k) { return 100 + (3 * k) % 100; }
Bytes art_rgb() {
  const Bytes w = world_rgb();
  Bytes p(768);
  for (int k = 0; k < 256; k++) std::memcpy(&p[3 * k], &w[3 * art_world(k)], 3);
  return p;
}
bool needle_colour(int c) { return c == 53 || c == 56 || c == 58 || c == 13 || c == 3; }

int calls = 0;
void idle() { calls++; }

struct Rect {
  int x, y, w, h;
  bool has(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
Bytes rect_bytes(const Rect& r) { return rect_item(r.x, r.y, r.x + r.w, r.y + r.h); }

class CokpitDials : public CokpitTest {
 protected:
  SceneSpy scene;

  void SetUp() override {
    CokpitTest::SetUp();
    reset_instruments();
    cokpit_fullscreen_dials = 0;
    calls = 0;
  }
  void TearDown() override {
    cokpit_fullscreen_dials = 0;
    reset_instruments();
    if (grd_ipal) gr_free_ipal();
    CokpitTest::TearDown();
  }
  // The screen in a mode, its palette the world's with its inverse.
  void Screen(int mode) {
    StartScreen(mode);
    const Bytes w = world_rgb();
    gr_set_pal(0, 256, w.data());
    ASSERT_EQ(gr_init_ipal(), 0);
  }
  uint8_t page_at(int page, int x, int y) const {
    return (page ? dev->page1 : dev->page0)[size_t(y) * grd_cap->w + size_t(x)];
  }
  // Needles somewhere other than straight up.
  static void fly() {
    show_altitude_feet(1234);
    show_airspeed_kts(90);
    show_g(3);
    show_vertical_speed_kts(8);
    show_rpm(2600);
    MOVRA_global_timestamp = Fixpoint::from_raw(0x2000);
  }
};

// --- the half-screen cockpit

// Aircraft 2's resources at 640 x 480 and 320 x 200: the panel's art index
// at a panel pixel, and the dials' rectangles by item (0 vertical speed, 1
// airspeed, 2 altimeter, 3 g-meter, 4 fifth dial), each of its own width.
int panel_art(int x, int y) { return 1 + (x / 8 + y / 8) % 9; }
Rect half_rect(int item, int top) { return Rect{20 + 60 * item, top, 30 + 4 * item, 40}; }

class HalfScreen : public CokpitDials {
 protected:
  int w = 0, h = 0, top = 0;
  Rect rect[5];

  // Mode 20 or 1.
  void Pile(int mode, int aircraft = 2) {
    Screen(mode);
    w = grd_cap->w;
    h = grd_cap->h;
    top = h / 2;
    const int art = 4 * aircraft + cokpit_resolution_index(mode);
    Bytes pixels(size_t(w) * (h - top));
    for (int y = 0; y < h - top; y++)
      for (int x = 0; x < w; x++) pixels[size_t(y) * w + x] = uint8_t(panel_art(x, y));
    std::vector<Bytes> rects;
    for (int i = 0; i < 5; i++) {
      rect[i] = half_rect(i, top + 20);
      rects.push_back(rect_bytes(rect[i]));
    }
    ASSERT_GE(ResPile()
                  .compound(Id(10151 + art), tagged_layout(0))
                  .plain(Id(10091 + art), frame_item(w, h - top, pixels, 0, top))
                  .plain(Id(10111 + art), art_rgb())
                  .compound(Id(10171 + art), rects)
                  .open("cokres.res"),
              0);
  }
  // What the panel puts at a screen pixel of the lower half.
  int panel_at(int x, int y) const { return art_world(panel_art(x, y - top)); }
  bool in_a_dial(int x, int y) const {
    for (const Rect& r : rect)
      if (r.has(x, y)) return true;
    return false;
  }

  // The screen of a mode with the cockpit on it.
  void TheWorldTakesTheTopHalfAndThePanelTheRest(int mode) {
    Pile(mode);
    uint8_t before[768];
    gr_get_pal(0, 256, before);
    CokpitHalfScreen c(mode, scr, &scene, 1, 2, nullptr, idle);
    uint8_t after[768];
    gr_get_pal(0, 256, after);
    EXPECT_EQ(std::memcmp(before, after, 768), 0) << "the palette is put back";

    // The world's window over the top half, then the cockpit's window.
    ASSERT_EQ(c.window_count, 2);
    EXPECT_EQ(c.windows[0], c.SizedWorldView::window);
    EXPECT_EQ(c.windows[1], c.cokpit_window);
    EXPECT_EQ(c.main_window(), c.SizedWorldView::window);
    EXPECT_EQ(c.SizedWorldView::window->origin, ImageCoOrd(0, 0));
    ImageCoOrd size;
    EXPECT_EQ(c.SizedWorldView::window->size(size), ImageCoOrd(w, h / 2));
    EXPECT_EQ(c.palette, &scene.palette);
    EXPECT_EQ(c.fuzz, 1);
    Cokpit* k = &c;
    EXPECT_EQ(k->get_judge_comment_window(), c.SizedWorldView::window);
    EXPECT_EQ(k->get_judge_window(), nullptr);
    EXPECT_EQ(k->get_sequence_window(), nullptr);

    // The panel through its palette on both pages, nothing above it.
    int wrong = 0;
    for (int p = 0; p < 2; p++)
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) wrong += page_at(p, x, y) != (y < top ? 0 : panel_at(x, y));
    EXPECT_EQ(wrong, 0) << "mode " << mode;
  }
};

TEST_F(HalfScreen, TheWorldTakesTheTopHalfAndThePanelTheRestAt640x480) { TheWorldTakesTheTopHalfAndThePanelTheRest(20); }
TEST_F(HalfScreen, TheWorldTakesTheTopHalfAndThePanelTheRestAt320x200) { TheWorldTakesTheTopHalfAndThePanelTheRest(1); }

TEST_F(HalfScreen, EachDialIsTheSizeOfItsRectangleOverThePanelUnderIt) {
  Pile(20);
  CokpitHalfScreen c(20, scr, &scene, 0, 2, nullptr, idle);
  // Rectangle items 2, 3, 1, 0, 4 give altimeter, g-meter, airspeed,
  // vertical speed and fifth dial.
  const struct {
    Dial* dial;
    int item;
  } dials[] = {{&c.altimeter, 2}, {&c.gmeter, 3}, {&c.airspeed, 1}, {&c.vsi, 0}, {&c.fifth, 4}};
  for (const auto& d : dials) {
    const Rect& r = rect[d.item];
    ASSERT_EQ(d.dial->width, r.w) << d.item;
    ASSERT_EQ(d.dial->height, r.h) << d.item;
    EXPECT_EQ(d.dial->number, 2);
    int wrong = 0;
    for (int y = 0; y < r.h; y++)
      for (int x = 0; x < r.w; x++) wrong += d.dial->backdrop.bits[size_t(y) * d.dial->backdrop.row + x] != panel_at(r.x + x, r.y + y);
    EXPECT_EQ(wrong, 0) << d.item;
  }
  // The scratch bitmap holds the largest.
  EXPECT_EQ(c.scratch.w, rect[4].w);
  EXPECT_EQ(c.scratch.h, 40);
}

TEST_F(HalfScreen, AFrameDrawsTheNeedlesOnThePageBeingDrawnOnly) {
  Pile(20);
  CokpitHalfScreen c(20, scr, &scene, 0, 2, nullptr, idle);
  fly();
  for (int f = 0; f < 2; f++) {
    c.frame_start();
    const int drawn = c.drawing_page, shown = c.visible_page;
    ASSERT_NE(drawn, shown);
    std::vector<uint8_t> before_shown(shown ? dev->page1 : dev->page0);
    c.render_cokpit_stuff();
    EXPECT_EQ(before_shown, shown ? dev->page1 : dev->page0) << "frame " << f;
    int changed[5] = {}, outside = 0;
    for (int y = top; y < h; y++)
      for (int x = 0; x < w; x++) {
        const bool differs = page_at(drawn, x, y) != panel_at(x, y);
        for (int i = 0; i < 5; i++) changed[i] += differs && rect[i].has(x, y);
        outside += differs && !in_a_dial(x, y);
      }
    EXPECT_EQ(outside, 0);
    for (int i = 0; i < 5; i++) EXPECT_GT(changed[i], 10) << "dial item " << i << " frame " << f;
    c.frame_end();
  }
}

TEST_F(HalfScreen, TheFourthIdleCallRedrawsTheDialsOnThePageOnDisplayOnce) {
  Pile(20);
  CokpitHalfScreen c(20, scr, &scene, 0, 2, nullptr, idle);
  fly();
  for (int f = 0; f < 2; f++) {
    c.frame_start();
    const int shown = c.visible_page;
    std::vector<uint8_t>& page = shown ? dev->page1 : dev->page0;
    const std::vector<uint8_t> untouched = page;
    calls = 0;
    for (int t = 0; t < 3; t++) c.ticktock_fast();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(page, untouched) << "fewer than four idle calls draw nothing";
    c.ticktock_fast();
    EXPECT_NE(page, untouched) << "the fourth draws on the page on display";
    const std::vector<uint8_t> fast = page;
    show_altitude_feet(5678);  // the needles would move
    for (int t = 0; t < 3; t++) c.ticktock_fast();
    EXPECT_EQ(calls, 7);
    EXPECT_EQ(page, fast) << "once a frame";
    c.render_cokpit_stuff();
    c.frame_end();
  }
}

TEST_F(HalfScreen, TheOverlayLiesOverThePanelOnBothPagesAndInTheBackdrops) {
  Pile(20);
  uint8_t mark[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
  grs_bitmap mark_bm;
  gr_init_bitmap(&mark_bm, mark, BMT_FLAT8, 0, 3, 3);
  const Rect& alt = rect[2];
  Overlay overlay(&mark_bm, short(alt.x + 4), short(alt.y + 6));
  CokpitHalfScreen c(20, scr, &scene, 0, 2, &overlay, idle);
  for (int p = 0; p < 2; p++) {
    EXPECT_EQ(page_at(p, alt.x + 5, alt.y + 7), 5) << p;
    EXPECT_EQ(page_at(p, alt.x + 3, alt.y + 7), panel_at(alt.x + 3, alt.y + 7)) << p;
  }
  EXPECT_EQ(c.altimeter.backdrop.bits[7 * c.altimeter.backdrop.row + 5], 5);
  EXPECT_EQ(c.altimeter.backdrop.bits[7 * c.altimeter.backdrop.row + 3], panel_at(alt.x + 3, alt.y + 7));
}

TEST_F(HalfScreen, TheFrameEndsWithTheSunsFlare) {
  Pile(20);
  CokpitHalfScreen c(20, scr, &scene, 0, 2, nullptr, idle);
  c.frame_start();
  sun_fx_visible = Fixpoint::from_raw(0x8000);
  c.frame_end();
  EXPECT_EQ(sun_fx_visible, Fixpoint::from_int(1)) << "render_sun_fx measured";
}

// --- the full-screen cockpit

// Aircraft 1 at 640 x 480: pictures 30, 32, 34 and 36 pixels square for
// items 0 airspeed, 1 altimeter, 2 g-meter, 3 fifth dial; colour 0 in the
// middle and the corners, art colours in a ring; the palette record on
// item 0.
constexpr int kFullAircraft = 1, kFullArt = 4 * kFullAircraft + 2;
int picture_art(int item, int x, int y) {
  const double half = (30 + 2 * item) / 2.0;
  const double r = std::hypot(x - half, y - half) / half;
  return r < 0.3 || r > 0.95 ? 0 : 1 + (x + y + item) % 5;
}
const Rect kFullRect[4] = {{10, 10, 30, 30}, {598, 10, 32, 32}, {10, 436, 34, 34}, {594, 434, 36, 36}};

class FullScreen : public CokpitDials {
 protected:
  std::vector<Bytes> pictures(bool with_record = true) {
    std::vector<Bytes> items;
    for (int i = 0; i < 4; i++) {
      const int s = 30 + 2 * i;
      Bytes px(size_t(s) * s);
      for (int y = 0; y < s; y++)
        for (int x = 0; x < s; x++) px[size_t(y) * s + x] = uint8_t(picture_art(i, x, y));
      const bool record = i == 0 && with_record;
      items.push_back(frame_item(s, s, px, 0, 0, record ? uint32_t(first_item_offset(4) + 28 + px.size()) : 0,
                                 record ? palette_record(0, art_rgb()) : Bytes{}));
    }
    return items;
  }
  void Pile(std::vector<Bytes> items, std::vector<Bytes> rects) {
    if (!scr) Screen(20);
    ASSERT_GE(ResPile()
                  .compound(Id(10151 + kFullArt), tagged_layout(0))
                  .compound(Id(10131 + kFullArt), items)
                  .compound(Id(10191 + kFullArt), rects)
                  .open("cokres.res"),
              0);
  }
  void Pile() {
    std::vector<Bytes> rects;
    for (const Rect& r : kFullRect) rects.push_back(rect_bytes(r));
    Pile(pictures(), rects);
  }
  static grs_canvas* world_canvas(CokpitFullScreen& c) { return c.CentredWorldView::window->canvas(); }
  static void paint_world(CokpitFullScreen& c, uint8_t colour) {
    grs_canvas* k = world_canvas(c);
    for (int y = 0; y < k->bm.h; y++) std::memset(k->bm.bits + size_t(y) * k->bm.row, colour, size_t(k->bm.w));
  }
  static uint8_t world_at(CokpitFullScreen& c, int x, int y) {
    grs_canvas* k = world_canvas(c);
    return k->bm.bits[size_t(y) * k->bm.row + x];
  }
};

TEST_F(FullScreen, TheWorldFillsTheScreenAndFourDialsSitOnItsPicture) {
  Pile();
  CokpitFullScreen c(20, scr, &scene, 1, kFullAircraft, nullptr, idle);
  ASSERT_EQ(c.window_count, 2);
  EXPECT_EQ(c.windows[0], c.CentredWorldView::window);
  EXPECT_EQ(c.windows[1], c.cokpit_window);
  ImageCoOrd size;
  EXPECT_EQ(c.CentredWorldView::window->size(size), ImageCoOrd(640, 480));
  Cokpit* k = &c;
  EXPECT_EQ(k->get_judge_comment_window(), c.CentredWorldView::window);
  EXPECT_EQ(k->get_judge_window(), nullptr);
  EXPECT_EQ(k->get_sequence_window(), nullptr);
  EXPECT_EQ(c.graphics_mode, 20);
  EXPECT_EQ(c.resolution, 2);
  EXPECT_EQ(c.aircraft_type, kFullAircraft);

  // Altimeter, g-meter, airspeed and fifth dial from items 1, 2, 0, 3, on
  // the world's own canvas at the rectangles of the same items, both pages
  // alike.
  const struct {
    Dial* dial;
    int item;
  } dials[] = {{&c.altimeter, 1}, {&c.gmeter, 2}, {&c.airspeed, 0}, {&c.fifth, 3}};
  grs_canvas* world = world_canvas(c);
  for (int slot = 0; slot < 4; slot++) {
    const int item = dials[slot].item;
    const Rect& r = kFullRect[item];
    EXPECT_EQ(dials[slot].dial->width, 30 + 2 * item);
    EXPECT_EQ(c.sizes[slot], ImageCoOrd(30 + 2 * item, 30 + 2 * item));
    EXPECT_EQ(dials[slot].dial->backdrop.bits, c.pictures[slot].bits);
    EXPECT_EQ(c.canvases[slot][0].bm.bits, world->bm.bits + size_t(r.y) * world->bm.row + r.x) << item;
    EXPECT_EQ(c.canvases[slot][0].bm.w, r.w);
    EXPECT_EQ(c.canvases[slot][1].bm.bits, c.canvases[slot][0].bm.bits);
  }
  EXPECT_EQ(c.scratch.w, 36);
  EXPECT_EQ(c.scratch.h, 36);
}

TEST_F(FullScreen, DialsAreSeeThroughInTheWorldsColoursWithShorterNeedles) {
  Pile();
  CokpitFullScreen c(20, scr, &scene, 0, kFullAircraft, nullptr, idle);
  cokpit_fullscreen_dials = 1;
  fly();
  show_altitude_feet(1300);  // the long needle toward the lower right
  c.frame_start();
  paint_world(c, 200);
  c.render_cokpit_stuff();
  EXPECT_EQ(Hand::scale, Fixpoint::from_int(1));
  int outside = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      bool in = false;
      for (const Rect& r : kFullRect) in = in || r.has(x, y);
      outside += !in && world_at(c, x, y) != 200;
    }
  EXPECT_EQ(outside, 0) << "no fifth dial, nothing off the four";
  for (int item = 0; item < 4; item++) {
    const Rect& r = kFullRect[item];
    int needles = 0, wrong = 0;
    double reach = 0;
    for (int y = 0; y < r.h; y++)
      for (int x = 0; x < r.w; x++) {
        const int got = world_at(c, r.x + x, r.y + y), art = picture_art(item, x, y);
        if (needle_colour(got)) {
          needles++;
          reach = std::max(reach, std::hypot(x - r.w / 2.0, y - r.h / 2.0) / (r.w / 2.0));
        } else {
          // Colour 0 leaves the world; the rest is the art in the world's colours.
          wrong += got != (art ? art_world(art) : 200);
        }
      }
    EXPECT_EQ(wrong, 0) << item;
    EXPECT_GT(needles, 10) << item;
    // The altimeter's long needle reaches 1.125 x 0.875 of the half size
    // at full length, 0.8125 of that here.
    if (item == 1) {
      EXPECT_LT(reach, 0.86);
      EXPECT_GT(reach, 0.70);
    }
  }
}

TEST_F(FullScreen, WithTheDialsPreferenceOffTheWorldIsAloneFromTheNextFrame) {
  Pile();
  CokpitFullScreen c(20, scr, &scene, 0, kFullAircraft, nullptr, idle);
  fly();
  auto frame = [&] {
    c.frame_start();
    paint_world(c, 200);
    c.render_cokpit_stuff();
    int drawn = 0;
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++) drawn += world_at(c, x, y) != 200;
    c.frame_end();
    return drawn;
  };
  EXPECT_EQ(frame(), 0);
  cokpit_fullscreen_dials = 1;
  EXPECT_GT(frame(), 1000);
  cokpit_fullscreen_dials = 0;
  EXPECT_EQ(frame(), 0);
}

TEST_F(FullScreen, NoDialIsDrawnDuringTheTerrainPass) {
  Pile();
  CokpitFullScreen c(20, scr, &scene, 0, kFullAircraft, nullptr, idle);
  cokpit_fullscreen_dials = 1;
  fly();
  c.frame_start();
  paint_world(c, 200);
  const std::vector<uint8_t> page0 = dev->page0, page1 = dev->page1;
  for (int t = 0; t < 8; t++) c.ticktock_fast();
  EXPECT_EQ(calls, 8);
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) ASSERT_EQ(world_at(c, x, y), 200);
  EXPECT_EQ(dev->page0, page0);
  EXPECT_EQ(dev->page1, page1);
}

TEST_F(FullScreen, ThePicturesAreMappedOnceAndTheirLocksGoWithTheCockpit) {
  Pile();
  const Id id = Id(10131 + kFullArt);
  const int items[4] = {1, 2, 0, 3};
  for (int build = 0; build < 2; build++) {
    auto c = std::make_unique<CokpitFullScreen>(20, scr, &scene, 0, kFullAircraft, nullptr, idle);
    EXPECT_GT(RESDESC(id)->lock, 0u);
    // Mapped through item 0's palette record, and only once: a second
    // mapping would move each colour again.
    for (int slot = 0; slot < 4; slot++) {
      const int item = items[slot];
      const grs_bitmap& bm = c->pictures[slot];
      int wrong = 0;
      for (int y = 0; y < bm.h; y++)
        for (int x = 0; x < bm.w; x++) {
          const int art = picture_art(item, x, y);
          wrong += bm.bits[size_t(y) * bm.row + x] != (art ? art_world(art) : 0);
        }
      EXPECT_EQ(wrong, 0) << "build " << build << " item " << item;
    }
    c.reset();
    EXPECT_EQ(RESDESC(id)->lock, 0u) << "build " << build;
    EXPECT_EQ(ResPtr(id), nullptr);
  }
  EXPECT_FALSE(reported("not locked"));
}

TEST_F(FullScreen, MissingPicturesAndRectanglesAreFatalNamingThem) {
  std::vector<Bytes> three = pictures();
  three.pop_back();
  std::vector<Bytes> rects;
  for (const Rect& r : kFullRect) rects.push_back(rect_bytes(r));
  Pile(three, rects);
  EXPECT_NE(fatal_message([&] { CokpitFullScreen c(20, scr, &scene, 0, kFullAircraft, nullptr, idle); })
                .find("Cockpit dial pictures 10137 have no item 3!"),
            std::string::npos);
}

TEST_F(FullScreen, ARectangleOffTheWorldsPictureIsFatal) {
  std::vector<Bytes> rects;
  for (const Rect& r : kFullRect) rects.push_back(rect_bytes(r));
  rects[2] = rect_bytes(Rect{620, 10, 34, 34});  // past the right edge
  Pile(pictures(), rects);
  const std::string m = fatal_message([&] { CokpitFullScreen c(20, scr, &scene, 0, kFullAircraft, nullptr, idle); });
  EXPECT_NE(m.find("Cockpit rectangle 620, 10, 34 x 34 lies off its 640 x 480 canvas!"), std::string::npos) << m;
}

TEST_F(FullScreen, AMissingRectangleIsFatalNamingIt) {
  std::vector<Bytes> rects;
  for (const Rect& r : kFullRect) rects.push_back(rect_bytes(r));
  rects.pop_back();
  Pile(pictures(), rects);
  const std::string m = fatal_message([&] { CokpitFullScreen c(20, scr, &scene, 0, kFullAircraft, nullptr, idle); });
  EXPECT_NE(m.find("Cockpit layout 10197 has no item 3!"), std::string::npos) << m;
}

TEST_F(FullScreen, TheFrameEndsWithTheSunsFlare) {
  Pile();
  CokpitFullScreen c(20, scr, &scene, 0, kFullAircraft, nullptr, idle);
  c.frame_start();
  sun_fx_visible = Fixpoint::from_raw(0x8000);
  c.frame_end();
  EXPECT_EQ(sun_fx_visible, Fixpoint::from_int(1));
}

void* no_memory(size_t) { return nullptr; }

TEST_F(CokpitDials, NoMemoryForABackdropIsFatal) {
  const grt_malloc kept = gr_malloc;
  gr_set_malloc(no_memory);
  const std::string m = fatal_message([] { Cokpit::_make_bitmap(40, 40); });
  gr_set_malloc(kept);
  EXPECT_NE(m.find("Can't make dial backdrops...."), std::string::npos) << m;
}

}  // namespace
