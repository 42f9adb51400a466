// The instrument panel over a test display of two pages at 320 x 200 and
// resources made here: the picture on both pages, with and without an
// overlay, and in the dial backdrops; the dials on the page being drawn
// once a frame and once more, fast, on the page on display at the terrain
// pass's fourth idle call, the fast needles halfway between the last full
// frame and now; its windows; the allocator's blocks all given back.
#include <gtest/gtest.h>

#include <set>

#include "cokfix.h"
#include "cokpit2d.h"
#include "dialdrv.h"
#include "dials_fixture.h"
#include "grio.h"
#include "window.h"

namespace {

constexpr int kW = 320, kH = 200;

int idle_calls = 0;
void idle() { idle_calls++; }

int loads = 0;
void count_load(long) { loads++; }
void count_unload(long) { loads--; }
void no_draw(long) {}

// The display's palette: every colour its own in the inverse palette's
// 5:5:5 reduction.
Bytes display_palette() {
  Bytes p(768);
  for (int i = 0; i < 256; i++) {
    p[3 * i] = uint8_t((i & 7) << 5);
    p[3 * i + 1] = uint8_t(((i >> 3) & 7) << 5);
    p[3 * i + 2] = uint8_t((i >> 6) << 6);
  }
  return p;
}

// The palette the picture was drawn in: another order of the same colours.
Bytes picture_palette() {
  const Bytes d = display_palette();
  Bytes p(768);
  for (int i = 0; i < 256; i++)
    for (int k = 0; k < 3; k++) p[3 * i + k] = d[3 * ((i * 37 + 11) % 256) + k];
  return p;
}

// The layout at 320 x 200: forward window on top, side windows over the
// judge's and the notepad's, the dials between. Items 6, 7, 8 are the
// altimeter, airspeed and vertical speed of a powered aircraft.
std::vector<Bytes> layout() {
  return {rect_item(0, 0, 320, 120),   rect_item(0, 120, 80, 160),   rect_item(240, 120, 320, 160),
          rect_item(0, 160, 80, 200),  rect_item(240, 160, 320, 200), rect_item(0, 0, 0, 0),
          rect_item(130, 122, 170, 158), rect_item(84, 122, 124, 158), rect_item(176, 122, 216, 158),
          rect_item(100, 162, 140, 198), rect_item(150, 162, 190, 198)};
}
const ImageExtent kAltimeter(130, 122, 40, 36), kAirspeed(84, 122, 40, 36), kVertical(176, 122, 40, 36),
    kGMeter(100, 162, 40, 36), kFifth(150, 162, 40, 36);
const ImageExtent kDials[5] = {kVertical, kAltimeter, kGMeter, kAirspeed, kFifth};

uint8_t picture_pixel(int x, int y) { return uint8_t((x * 7 + y * 13) % 251 + 1); }

class Panel : public CokpitTest {
 protected:
  uint8_t clut[256];  // the picture's colours on the display
  Bytes palette_before;

  void SetUp() override {
    CokpitTest::SetUp();
    StartScreen(1);
    gr_set_pal(0, 256, display_palette().data());
    ASSERT_EQ(gr_init_ipal(), 0);
    Bytes pixels(size_t(kW) * kH);
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) pixels[size_t(y) * kW + x] = picture_pixel(x, y);
    ASSERT_GE(ResPile()
                  .compound(10151, layout())
                  .plain(10051, frame_item(kW, kH, pixels))
                  .plain(10071, picture_palette())
                  .open("cokres.res"),
              0);
    for (int i = 0; i < 256; i++) clut[i] = uint8_t(i);
    ASSERT_TRUE(grio_make_clut_res(10071, clut, false));
    palette_before.assign(768, 0);
    gr_get_pal(0, 256, palette_before.data());
    reset_instruments();
    idle_calls = loads = 0;
  }
  void TearDown() override {
    gr_free_ipal();
    CokpitTest::TearDown();
  }
  std::unique_ptr<Cokpit2D> build(Overlay* overlay = nullptr) {
    return std::make_unique<Cokpit2D>(1, scr, &scene, 0, 0, overlay, idle, count_load, count_unload, no_draw);
  }
  // The page's pixels inside and outside the dials.
  Bytes dial_pixels(int page, const ImageExtent& e) {
    Bytes out;
    for (int y = e.y; y < e.y + e.height; y++)
      for (int x = e.x; x < e.x + e.width; x++) out.push_back(pixel(page, x, y));
    return out;
  }
  Bytes outside_dials(int page) {
    Bytes out;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        bool in = false;
        for (const ImageExtent& e : kDials) in = in || (x >= e.x && x < e.x + e.width && y >= e.y && y < e.y + e.height);
        if (!in) out.push_back(pixel(page, x, y));
      }
    return out;
  }
  SceneSpy scene;
};

// Without an overlay the picture alone; with one, the overlay lies over
// it on both pages and in the backdrops of the dials under it.
TEST_F(Panel, ThePictureLiesOnBothPagesAndInTheBackdropsWithAndWithoutAnOverlay) {
  uint8_t mark[12 * 10];
  for (uint8_t& m : mark) m = 201;
  grs_bitmap mark_bm;
  gr_init_bitmap(&mark_bm, mark, BMT_FLAT8, 0, 12, 10);
  Overlay overlay(&mark_bm, 90, 118);  // over the airspeed's top left corner
  for (Overlay* o : {static_cast<Overlay*>(nullptr), &overlay}) {
    auto c = build(o);
    auto expected = [&](int x, int y) {
      const bool under = o && x >= 90 && x < 102 && y >= 118 && y < 128;
      return under ? uint8_t(201) : clut[picture_pixel(x, y)];
    };
    int wrong[2] = {0, 0};
    for (int page = 0; page < 2; page++)
      for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) wrong[page] += pixel(page, x, y) != expected(x, y);
    EXPECT_EQ(wrong[0], 0) << (o ? "overlay" : "none");
    EXPECT_EQ(wrong[1], 0) << (o ? "overlay" : "none");
    for (int d = 0; d < Cokpit2D::DIALS; d++) {
      const grs_bitmap& b = c->dial(Cokpit2D::Which(d)).backdrop;
      const ImageExtent& e = kDials[d];
      ASSERT_EQ(b.w, e.width);
      ASSERT_EQ(b.h, e.height);
      EXPECT_EQ(b.type, BMT_FLAT8);
      int off = 0;
      for (int y = 0; y < b.h; y++)
        for (int x = 0; x < b.w; x++) off += b.bits[y * b.row + x] != expected(e.x + x, e.y + y);
      EXPECT_EQ(off, 0) << "dial " << d;
    }
    EXPECT_EQ(c->airspeed.backdrop.bits[6], o ? 201 : clut[picture_pixel(90, 122)]);
    // The display's palette is given back after the black one.
    Bytes now(768);
    gr_get_pal(0, 256, now.data());
    EXPECT_EQ(now, palette_before);
    EXPECT_GE(c->scratch.w, 40);
    EXPECT_GE(c->scratch.h, 36);
  }
}

TEST_F(Panel, TheFastUpdateComesAtTheFourthIdleCallOnceAFrameOnThePageOnDisplay) {
  auto c = build();
  show_airspeed_kts(80);
  for (int frame = 0; frame < 2; frame++) {
    c->frame_start();
    const int shown = c->visible_page, drawn = c->drawing_page;
    ASSERT_NE(shown, drawn);
    const Bytes before_shown = page_bytes(shown), before_drawn = page_bytes(drawn);
    const int calls = idle_calls;
    for (int k = 1; k <= 3; k++) {
      c->ticktock_fast();
      EXPECT_EQ(idle_calls, calls + k);
      EXPECT_EQ(page_bytes(shown), before_shown) << "call " << k;
    }
    c->ticktock_fast();
    EXPECT_EQ(idle_calls, calls + 4);
    // Every dial on the page on display; nothing else, nor the other page.
    for (const ImageExtent& e : kDials) {
      const Bytes now = dial_pixels(shown, e);
      int changed = 0;
      size_t i = 0;
      for (int y = e.y; y < e.y + e.height; y++)
        for (int x = e.x; x < e.x + e.width; x++) changed += now[i++] != clut[picture_pixel(x, y)];
      EXPECT_GT(changed, 10) << "frame " << frame << " dial at " << e.x;
    }
    EXPECT_EQ(page_bytes(drawn), before_drawn);
    const Bytes after_fast = page_bytes(shown);
    // Once only, however long the pass goes on.
    show_airspeed_kts(150 + 20 * frame);
    for (int k = 0; k < 6; k++) c->ticktock_fast();
    EXPECT_EQ(idle_calls, calls + 10);
    EXPECT_EQ(page_bytes(shown), after_fast);
    EXPECT_EQ(page_bytes(drawn), before_drawn);
    c->frame_end();
  }
}

TEST_F(Panel, FastNeedlesShowTheMeanOfTheLastFullFrameAndNowThenThePagesSwap) {
  auto c = build();
  // A full frame at 60 knots.
  show_airspeed_kts(60);
  c->frame_start();
  const Bytes untouched = page_bytes(c->visible_page);
  c->render_cokpit_stuff();
  const uint16_t full_a = c->airspeed.hand.value;
  // Only the page being drawn, only inside its dials.
  EXPECT_EQ(page_bytes(c->visible_page), untouched);
  EXPECT_NE(dial_pixels(c->drawing_page, kAirspeed), dial_pixels(c->visible_page, kAirspeed));
  EXPECT_EQ(outside_dials(c->drawing_page), outside_dials(c->visible_page));
  c->frame_end();

  // The next frame at 140 knots: the fast update halfway.
  c->frame_start();
  show_airspeed_kts(140);
  const int shown = c->visible_page, drawn = c->drawing_page;
  const Bytes shown_before = dial_pixels(shown, kAirspeed), drawn_before = dial_pixels(drawn, kAirspeed);
  for (int k = 0; k < 4; k++) c->ticktock_fast();
  const uint16_t fast = c->airspeed.hand.value;
  const Bytes shown_fast = dial_pixels(shown, kAirspeed);
  EXPECT_NE(shown_fast, shown_before);
  EXPECT_EQ(dial_pixels(drawn, kAirspeed), drawn_before);
  // The full update of this frame goes to the page being drawn, the one
  // shown in the frame before.
  c->render_cokpit_stuff();
  const uint16_t full_b = c->airspeed.hand.value;
  EXPECT_NE(dial_pixels(drawn, kAirspeed), drawn_before);
  EXPECT_EQ(dial_pixels(shown, kAirspeed), shown_fast);
  EXPECT_GT(int(full_b) - int(full_a), 1000);
  EXPECT_NEAR(int(fast), (int(full_a) + int(full_b)) / 2, 2);
  c->frame_end();
}

TEST_F(Panel, ItsWindowsAndTheirCanvases) {
  auto c = build();
  // The cockpit's own window first, then the three world windows, then
  // the judge's and the sequence window.
  ASSERT_EQ(c->window_count, 6);
  EXPECT_EQ(c->windows[0], c->cokpit_window);
  EXPECT_EQ(c->windows[1], c->main);
  EXPECT_EQ(c->windows[2], c->left);
  EXPECT_EQ(c->windows[3], c->right);
  EXPECT_EQ(c->windows[4], c->judge_window);
  EXPECT_EQ(c->windows[5], c->sequence_window);
  ImageCoOrd size;
  EXPECT_EQ(c->main->origin, ImageCoOrd(0, 0));
  EXPECT_EQ(c->main->size(size), ImageCoOrd(320, 120));
  EXPECT_EQ(c->left->origin, ImageCoOrd(0, 120));
  EXPECT_EQ(c->right->origin, ImageCoOrd(240, 120));
  EXPECT_EQ(c->judge_window->origin, ImageCoOrd(0, 160));
  EXPECT_EQ(c->judge_window->size(size), ImageCoOrd(80, 40));
  EXPECT_EQ(c->sequence_window->origin, ImageCoOrd(240, 160));
  // No side models: none loaded.
  EXPECT_EQ(loads, 0);
  Cokpit* k = c.get();
  EXPECT_EQ(k->get_judge_window(), c->judge_window);
  EXPECT_EQ(k->get_sequence_window(), c->sequence_window);
  EXPECT_EQ(k->get_judge_comment_window(), c->main);
  EXPECT_EQ(k->do_head_motion(), 0);
  c->frame_start();
  EXPECT_EQ(k->get_judge_draw_canvas(), c->judge_window->page_canvas[c->drawing_page]);
  EXPECT_EQ(k->get_judge_show_canvas(), c->judge_window->page_canvas[c->visible_page]);
  EXPECT_EQ(k->get_sequence_draw_canvas(), c->sequence_window->page_canvas[c->drawing_page]);
  EXPECT_EQ(k->get_judge_comment_draw_canvas(), c->main->canvas());
  c->frame_end();
  // Rendering the world through either name.
  const QVec3 eye(Fixpoint::from_int(0), Fixpoint::from_int(0), Fixpoint::from_int(10));
  c->frame_start();
  static_cast<WorldView*>(c.get())->render(eye, IdentityMatrix33());
  c->render(eye, IdentityMatrix33());
  c->render();
  c->frame_end();
  EXPECT_EQ(scene.frames, 2);
}

// Every block the panel takes from the 2D library's allocator goes back.
std::set<void*> live;
void* counting_malloc(size_t n) {
  void* p = malloc(n);
  live.insert(p);
  return p;
}
void counting_free(void* p) {
  live.erase(p);
  free(p);
}

TEST_F(Panel, EveryBlockItTookIsGivenBack) {
  const grt_malloc m = gr_malloc;
  const grt_free f = gr_free;
  live.clear();
  gr_set_malloc(counting_malloc);
  gr_set_free(counting_free);
  {
    auto c = build();
    // Five backdrops and the scratch bitmap at least.
    EXPECT_GE(live.size(), 6u);
    c->frame_start();
    c->render_cokpit_stuff();
    c->frame_end();
  }
  EXPECT_TRUE(live.empty()) << live.size();
  gr_set_malloc(m);
  gr_set_free(f);
}

}  // namespace
