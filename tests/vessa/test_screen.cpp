// Game screens, windows, overlays, the scratch block and screen dumps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dbg.h"
#include "gamescreen.h"
#include "image.h"
#include "palette.h"
#include "screenfix.h"
#include "vessabuf.h"
#include "window.h"

namespace {

// Passed as a screen's aspect, where zero means to take the display's own.
constexpr Fixpoint kZero = Fixpoint::from_raw(0);

// Each channel follows its own rule, so swapped channels or shifted entries show up. Entry 40 is
// 40, 215 and 24 (280 wrapped at 256).
std::unique_ptr<Palette> ramp_palette() {
  unsigned char rgb[768];
  for (int i = 0; i < 256; i++) {
    rgb[3 * i] = static_cast<unsigned char>(i);
    rgb[3 * i + 1] = static_cast<unsigned char>(255 - i);
    rgb[3 * i + 2] = static_cast<unsigned char>(i * 7);
  }
  return std::make_unique<Palette>(rgb);
}

// Warnings of the debug log, collected.
std::vector<std::string> warnings;
// Other severities are dropped, so that a test can ask for an exact number of warnings;
// Dumps::SetUp empties the list.
int collect(int severity, const char* text) {
  if (severity == DSEV_WARNING) warnings.push_back(text);
  return 0;
}

// A screen test puts back what the 2D library pointed at before it: a later
// test in the same process (the binary run whole) must not size a frame from
// or draw on the screen, canvases or pages this one freed.
TEST(ScreenFixture, LeavesTheLibraryAsItFoundIt) {
  // Static, because this canvas is still the current one when the test ends and must outlive it.
  static uint8_t bits[4 * 4];
  static grs_canvas before;
  gr_init_canvas(&before, bits, BMT_FLAT8, 4, 4);
  gr_set_canvas(&before);
  grs_canvas_table* const table = grd_canvas_table;
  grs_function_row* const functions = grd_function_table;
  grs_canvas* const screen_canvas = grd_screen_canvas;
  grs_canvas* const visible_canvas = grd_visible_canvas;
  uint8_t* const vbase = grd_cap->vbase;
  uint8_t* const vbase2 = grd_cap->vbase2;

  // Derived from the fixture so that its SetUp and TearDown can be run by hand inside another
  // test. TestBody is pure virtual in gtest and needs a body before an object can be made.
  struct OneScreenTest : ScreenTest {
    void TestBody() override {}
    void run() {
      SetUp();
      Start(20, true);
      // Shows that the fixture really did redirect the library; without that, the comparisons
      // after the run would prove nothing.
      EXPECT_EQ(grd_canvas, scr->c);
      EXPECT_EQ(grd_cap->vbase2, dev->page1.data());
      TearDown();
    }
  };
  OneScreenTest().run();

  EXPECT_EQ(grd_canvas, &before);
  EXPECT_EQ(grd_canvas_table, table);
  EXPECT_EQ(grd_function_table, functions);
  EXPECT_EQ(grd_screen_canvas, screen_canvas);
  EXPECT_EQ(grd_visible_canvas, visible_canvas);
  EXPECT_EQ(grd_cap->vbase, vbase);
  EXPECT_EQ(grd_cap->vbase2, vbase2);
}

using ScreenProtocol = ScreenTest;

TEST_F(ScreenProtocol, PagesAndFocusSingleAndDoubleBuffered) {
  struct Case {
    bool two_pages;
    int ask_double;
    int double_buffered;
    int drawing_after_construction;
    // Indexed by frame, from the first frame_start after construction.
    int drawing[4], visible[4], focus[4];
  } cases[] = {
      // The mode has one page: everything stays on page 0.
      {false, 1, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      // Two pages, but single buffering asked for.
      {true, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      // Frame 1 draws page 0 while page 1 shows, frame 2 page 1, ...
      {true, 1, 1, 1, {0, 1, 0, 1}, {1, 0, 1, 0}, {0, 200, 0, 200}},
  };
  for (const Case& c : cases) {
    Start(1, c.two_pages);
    {
      // The inner block destroys the screen object before TearDown takes away the display it was
      // built on.
      GameScreen s(scr, nullptr, nullptr, nullptr, c.ask_double, kZero);
      EXPECT_EQ(s.double_buffered, c.double_buffered);
      EXPECT_EQ(s.width, 320);
      EXPECT_EQ(s.height, 200);
      // Double buffering starts on page 1, so that the flip in the first frame_start brings
      // drawing to page 0.
      EXPECT_EQ(s.drawing_page, c.drawing_after_construction);
      EXPECT_EQ(scr->focus_y, c.drawing_after_construction ? 200 : 0);
      // Without double buffering both entries are the same canvas, so code that picks a page by
      // index needs no special case.
      EXPECT_EQ(s.page_canvas[0] == s.page_canvas[1], !c.double_buffered);
      int flips = dev->flips;
      for (int f = 0; f < 4; f++) {
        s.frame_start();
        EXPECT_EQ(s.frame_count, f + 1);
        EXPECT_EQ(s.drawing_page, c.drawing[f]) << f;
        EXPECT_EQ(s.visible_page, c.visible[f]) << f;
        EXPECT_EQ(s.page_canvas[s.drawing_page]->bm.bits, page(c.drawing[f]));
        s.frame_end();
        // The focus moves in frame_end, to the page just drawn. Page 1 begins at row 200, below
        // the 200 rows of page 0.
        EXPECT_EQ(scr->focus_y, c.focus[f]) << f;
        // The device flips exactly when the focus row changes.
        const int want = flips + (c.double_buffered ? 1 : 0);
        EXPECT_EQ(dev->flips, want) << f;
        flips = dev->flips;
      }
    }
    // gtest sets a fixture up once per test, so each case renews it by hand. The pointers are
    // cleared until Start sets them again, and the last ScratchTest::SetUp pairs with the TearDown
    // gtest itself will run.
    TearDown();
    scr = nullptr;
    dev = nullptr;
    ScratchTest::SetUp();
  }
}

TEST_F(ScreenProtocol, AspectIsTheDisplaysWhenZero) {
  Start(1, true);
  // Set before the screens are built, as the constructor is what picks the aspect.
  grd_cap->aspect = 0x12345;
  GameScreen a(scr, nullptr, nullptr, nullptr, 1, kZero);
  EXPECT_EQ(a.aspect.raw(), 0x12345);
  // 0x8000 is 0.5 in 16.16 fixed point; a value other than zero wins over the display's.
  GameScreen b(scr, nullptr, nullptr, nullptr, 1, Fixpoint::from_raw(0x8000));
  EXPECT_EQ(b.aspect.raw(), 0x8000);
}

// The screen takes a plain callback without arguments, so the count has to live outside the test.
int ticks = 0;
void tick() { ++ticks; }

TEST_F(ScreenProtocol, TicktockCallsTheCallbackWhenThereIsOne) {
  Start(1, true);
  GameScreen with(scr, nullptr, nullptr, tick, 1, kZero), without(scr, nullptr, nullptr, nullptr, 1, kZero);
  ticks = 0;
  with.ticktock_fast();
  // Having no callback is allowed and must leave the count alone.
  without.ticktock_fast();
  EXPECT_EQ(ticks, 1);
}

// 0 and 1 name a page; 2 and the out-of-range 5 clear both and leave page 1 current. With a single
// page, a request for page 1 clears page 0.
TEST_F(ScreenProtocol, ClearPages) {
  struct Case {
    bool two_pages;
    int which;
    bool page0_cleared, page1_cleared;
    int current;  // page canvas left current
  } cases[] = {
      {true, 0, true, false, 0}, {true, 1, false, true, 1}, {true, 2, true, true, 1},
      {true, 5, true, true, 1},  {false, 1, true, false, 0},
  };
  for (const Case& c : cases) {
    Start(1, c.two_pages);
    {
      GameScreen s(scr, nullptr, nullptr, nullptr, 1, kZero);
      // Painted after construction, so that any zero found below comes from clear_pages.
      fill_page(0, 9);
      if (c.two_pages) fill_page(1, 9);
      s.clear_pages(c.which);
      EXPECT_EQ(pixel(0, 5, 5), c.page0_cleared ? 0 : 9) << c.which;
      // The last pixel of the page shows that the clear reaches the far corner.
      EXPECT_EQ(pixel(0, 319, 199), c.page0_cleared ? 0 : 9) << c.which;
      if (c.two_pages) {
        EXPECT_EQ(pixel(1, 319, 199), c.page1_cleared ? 0 : 9) << c.which;
      }
      EXPECT_EQ(grd_canvas, s.page_canvas[c.current]) << c.which;
    }
    TearDown();
    scr = nullptr;
    dev = nullptr;
    ScratchTest::SetUp();
  }
}

using Windows = ScreenTest;

TEST_F(Windows, EighthWindowAcceptedNinthFatal) {
  Start(1, true);
  GameScreenWithWindows s(scr, nullptr, nullptr, nullptr, 1, kZero);
  // The return value is the window's index. Windows added here are not deleted by the test, as
  // they now belong to the screen.
  for (int i = 0; i < 8; i++) EXPECT_EQ(s.AddWindow(new Window(&s, ImageExtent(i * 10, 0, 10, 10))), i);
  Window* ninth = new Window(&s, ImageExtent(100, 0, 10, 10));
  EXPECT_EQ(fatal_message([&] { s.AddWindow(ninth); }), "ERROR: [Tried to allocate too many windows]");
  EXPECT_EQ(s.window_count, 8);
  // A window that was refused stays with the caller.
  delete ninth;

  // Replacing keeps the old window for the caller; outside the list it is fatal.
  Window* second = new Window(&s, ImageExtent(0, 50, 10, 10));
  // Fetched before the replacement, since afterwards the list no longer holds it and it could not
  // be freed.
  Window* old = s.windows[3];
  s.ReplaceWindow(3, second);
  EXPECT_EQ(s.windows[3], second);
  delete old;
  // Both sides of the valid range: with 8 windows the last index is 7.
  for (int index : {-1, 8})
    EXPECT_EQ(fatal_message([&] { s.ReplaceWindow(index, second); }),
              "ERROR: GameScreenWithWindows::ReplaceWindow: Can't replace non-existant window!\n");
}

TEST_F(Windows, ConstructionClearsBothPagesAndAWindowDrawsIntoItsRectangle) {
  Start(1, true);
  // Painted before the screen is built, so the zeros below are the constructor's work.
  fill_page(0, 9);
  fill_page(1, 9);
  GameScreenWithWindows s(scr, nullptr, nullptr, nullptr, 1, kZero);
  EXPECT_EQ(pixel(0, 100, 100), 0);
  EXPECT_EQ(pixel(1, 100, 100), 0);
  Window* w = new Window(&s, ImageExtent(10, 20, 30, 40));
  s.AddWindow(w);
  ImageCoOrd size;
  EXPECT_EQ(w->size(size), ImageCoOrd(30, 40));
  w->clear(4);  // both pages
  // The far edges are exclusive: x runs from 10 to 39 and y from 20 to 59.
  for (int p = 0; p < 2; p++) {
    EXPECT_EQ(pixel(p, 10, 20), 4);
    EXPECT_EQ(pixel(p, 39, 59), 4);
    EXPECT_EQ(pixel(p, 40, 59), 0);
    EXPECT_EQ(pixel(p, 9, 20), 0);
  }
  // The window follows the screen's drawing and visible pages.
  s.frame_start();
  // A row takes 320 bytes, so the window's first pixel lies 20 * 320 + 10 = 6410 bytes into the
  // page.
  EXPECT_EQ(w->canvas()->bm.bits, page(0) + 20 * 320 + 10);
  EXPECT_EQ(w->visible_canvas()->bm.bits, page(1) + 20 * 320 + 10);
}

TEST_F(Windows, WindowsOffTheScreenAreRefused) {
  Start(1, true);
  GameScreenWithWindows s(scr, nullptr, nullptr, nullptr, 1, kZero);
  // One pixel too far left, right (311 + 10 = 321) and down (191 + 10 = 201), and a window without
  // any width.
  for (const ImageExtent& r : {ImageExtent(-1, 0, 10, 10), ImageExtent(311, 0, 10, 10), ImageExtent(0, 191, 10, 10),
                               ImageExtent(0, 0, 0, 10)})
    EXPECT_EQ(fatal_message([&] { Window w(&s, r); }), "ERROR: [Window outside the screen]") << r.x << " " << r.y;
}

// An overlay of 4 x 4 pixels, colour 1 + row.
struct OverlayPicture {
  unsigned char px[16];
  grs_bitmap bm;
  // bm points into px of the same object, so an OverlayPicture must not be copied or moved while
  // its bitmap is in use. Colours start at 1 because 0 is what a cleared page holds.
  OverlayPicture() {
    for (int i = 0; i < 16; i++) px[i] = static_cast<unsigned char>(1 + i / 4);
    gr_init_bitmap(&bm, px, BMT_FLAT8, 0, 4, 4);
  }
};

TEST_F(Windows, OverlayGoesOverEveryVisibleWindowAtTheirOrigin) {
  Start(1, true);
  OverlayPicture pic;
  Overlay ov(&pic.bm, 20, 30);
  GameScreenWithWindows s(scr, nullptr, &ov, nullptr, 1, kZero);
  Window* a = new Window(&s, ImageExtent(18, 28, 10, 10));
  Window* hidden = new Window(&s, ImageExtent(21, 31, 10, 10));
  s.AddWindow(a);
  s.AddWindow(hidden);
  // Only this window is switched on; the other stays hidden and must not draw.
  a->visible = 1;
  s.frame_start();
  s.frame_end();
  // Drawn on the page drawn (0), at its screen place; the hidden window's
  // part of the screen (inside a's rectangle it is a's) stays black.
  EXPECT_EQ(pixel(0, 20, 30), 1);
  EXPECT_EQ(pixel(0, 23, 33), 4);
  // Still inside the visible window, but past the overlay, which ends at x = 23 and y = 33.
  EXPECT_EQ(pixel(0, 27, 37), 0);
  EXPECT_EQ(pixel(1, 20, 30), 0);
}

TEST_F(Windows, OverlayAtHalfScaleKeepsItsPlaceAndHalvesItsSize) {
  Start(1, true);
  OverlayPicture pic;
  Overlay ov(&pic.bm, 20, 30);
  GameScreenWithWindows s(scr, nullptr, nullptr, nullptr, 1, kZero);
  grs_canvas* c = vessa_alloc_canvas(BMT_FLAT8, 40, 40);
  gr_set_canvas(c);
  grd_canvas_table->clear(0);
  // The origin is subtracted and the place is not scaled: (20 - 10, 30 - 20) = (10, 10). Only the
  // size is halved, from 4 to 2 pixels, so it covers 10 and 11 each way.
  ov.draw(c, ImageCoOrd(10, 20), Fixpoint::from_raw(0x8000), Fixpoint::from_raw(0x8000));
  auto at = [&](int x, int y) { return c->bm.bits[y * c->bm.row + x]; };
  EXPECT_NE(at(10, 10), 0);
  EXPECT_NE(at(11, 11), 0);
  EXPECT_EQ(at(12, 10), 0);
  EXPECT_EQ(at(10, 12), 0);
  // c was made the current canvas above, so the library has to let go of it before it is freed.
  vessa_forget_canvas(c);
  vessa_free_canvas(c);
}

// A bitmap window's picture reaches the screen only while copying is on;
// its overlay goes onto its own canvas either way.
TEST_F(Windows, CopyEnabledGatesThePictureNotTheOverlay) {
  Start(1, true);
  OverlayPicture pic;
  Overlay ov(&pic.bm, 0, 0);
  GameScreenWithWindows s(scr, nullptr, &ov, nullptr, 1, kZero);
  BitmapWindow* w = new BitmapWindow(&s, ImageExtent(100, 100, 20, 20));
  s.AddWindow(w);
  w->visible = 1;
  for (int enabled : {0, 1}) {
    // A global switch shared by the screens and windows of the process, hence the reset at the end
    // of the test.
    window_copy_enabled = static_cast<uint8_t>(enabled);
    s.frame_start();
    gr_set_canvas(w->canvas());
    grd_canvas_table->clear(6);
    // The overlay is drawn in frame_end with the place it has then. At (100, 100) it meets the
    // window's corner and so lands at pixel 0 of the window's canvas.
    ov.x = 100, ov.y = 100;
    s.frame_end();
    EXPECT_EQ(w->bitmap_canvas->bm.bits[0], 1) << "overlay onto the own canvas";
    // Column 10 is beyond the 4 columns of the overlay, so the window's own colour must remain.
    EXPECT_EQ(w->bitmap_canvas->bm.bits[10], 6);
    EXPECT_EQ(pixel(s.drawing_page, 110, 110), enabled ? 6 : 0);
    EXPECT_EQ(pixel(s.drawing_page, 100, 100), enabled ? 1 : 0);
  }
  window_copy_enabled = 1;
}

// A request made during a frame takes effect at the next frame_start, and
// a fast frame's quarter-size picture is shown doubled both ways.
TEST_F(Windows, FastWindowRequestTakesEffectAtTheNextFrame) {
  Start(1, true);
  GameScreenWithWindows s(scr, nullptr, nullptr, nullptr, 1, kZero);
  // Odd sizes on purpose: halving gives 4 x 3, which doubles to just 8 x 6 of the 9 x 7 pixels.
  FastBitmapWindow* w = new FastBitmapWindow(&s, ImageExtent(40, 50, 9, 7));
  s.AddWindow(w);
  w->visible = 1;
  ImageCoOrd size;

  s.frame_start();
  w->set_fast(1);
  // fast() reports the request at once, while active and canvas() change only at frame_start.
  // Switching in mid-frame would split a picture over two canvases.
  EXPECT_EQ(w->fast(), 1);
  EXPECT_EQ(w->canvas(), w->bitmap_canvas) << "this frame stays full size";
  EXPECT_EQ(w->size(size), ImageCoOrd(9, 7));
  s.frame_end();

  s.frame_start();
  EXPECT_EQ(w->active, 1);
  ASSERT_EQ(w->canvas(), w->half_canvas);
  EXPECT_EQ(w->size(size), ImageCoOrd(4, 3));
  grs_canvas* half = w->half_canvas;
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++) half->bm.bits[y * half->bm.row + x] = static_cast<unsigned char>(10 * y + x + 1);
  gr_set_canvas(w->bitmap_canvas);
  // Marks the full-size canvas, to show which pixels the doubling does not reach.
  grd_canvas_table->clear(99);
  s.frame_end();
  // frame_end returns to the full canvas once the picture is doubled; the request itself stays and
  // is taken up by the next frame_start.
  EXPECT_EQ(w->active, 0);
  EXPECT_EQ(w->canvas(), w->bitmap_canvas);
  const int pg = s.drawing_page;
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 9; x++) {
      // For example, x = 5 and y = 3 come from small pixel (2, 1), which holds 10 + 2 + 1 = 13.
      const int want = x < 8 && y < 6 ? 10 * (y / 2) + x / 2 + 1 : 99;  // the odd last column and row stay
      EXPECT_EQ(pixel(pg, 40 + x, 50 + y), want) << x << "," << y;
    }

  // The request stands: the next frame is fast again; cleared, full again.
  s.frame_start();
  EXPECT_EQ(w->canvas(), w->half_canvas);
  // Clearing the request waits for the next frame in the same way as setting it.
  w->set_fast(0);
  EXPECT_EQ(w->canvas(), w->half_canvas);
  s.frame_end();
  s.frame_start();
  EXPECT_EQ(w->canvas(), w->bitmap_canvas);
  s.frame_end();
}

TEST_F(Windows, HalfWindowsDoubleOntoThePage) {
  Start(1, true);
  GameScreenWithWindows s(scr, nullptr, nullptr, nullptr, 1, kZero);
  // The two rectangles mean different things: here 3 x 2 is the window's own canvas, shown 6 wide,
  // while the half-size window's 6 x 4 is its place on screen, drawn from a 3 x 2 canvas.
  HalfWidthWindow* hw = new HalfWidthWindow(&s, ImageExtent(10, 10, 3, 2));
  HalfSizeWindow* hs = new HalfSizeWindow(&s, ImageExtent(100, 10, 6, 4));
  s.AddWindow(hw);
  s.AddWindow(hs);
  hw->visible = hs->visible = 1;
  s.frame_start();
  ImageCoOrd size;
  EXPECT_EQ(hs->size(size), ImageCoOrd(3, 2));
  // The casts give both pointers the one type that a braced list in a range loop needs.
  for (BitmapWindow* w : {static_cast<BitmapWindow*>(hw), static_cast<BitmapWindow*>(hs)}) {
    grs_canvas* c = w->canvas();
    for (int y = 0; y < c->bm.h; y++)
      for (int x = 0; x < c->bm.w; x++) c->bm.bits[y * c->bm.row + x] = static_cast<unsigned char>(1 + 10 * y + x);
  }
  s.frame_end();
  const int pg = s.drawing_page;
  for (int x = 0; x < 6; x++) {
    EXPECT_EQ(pixel(pg, 10 + x, 10), 1 + x / 2);  // across only
    EXPECT_EQ(pixel(pg, 10 + x, 11), 11 + x / 2);
    // At x = 5 and y = 3 this is 1 + 10 * 1 + 2 = 13.
    for (int y = 0; y < 4; y++) EXPECT_EQ(pixel(pg, 100 + x, 10 + y), 1 + 10 * (y / 2) + x / 2);  // both ways
  }
}

TEST_F(Windows, FrontPageWindowDrawsOnThePageOnDisplay) {
  Start(1, true);
  GameScreenWithWindows s(scr, nullptr, nullptr, nullptr, 1, kZero);
  FrontPageWindow* w = new FrontPageWindow(&s, ImageExtent(0, 0, 8, 8));
  s.AddWindow(w);
  s.frame_start();
  EXPECT_EQ(w->canvas(), w->visible_canvas());
  // After the first frame_start that is page 1, while other windows draw on page 0.
  EXPECT_EQ(w->canvas()->bm.bits, page(s.visible_page));
}

TEST_F(Windows, PictureWindowStretchesItsPictureAndKeepsZeroSeeThrough) {
  Start(1, true);
  GameScreenWithWindows s(scr, nullptr, nullptr, nullptr, 1, kZero);
  unsigned char src[64];  // 8 x 8: the left half see-through
  // Column 4 is where the opaque half starts, so the checks at columns 1 and 5 fall on either side
  // of it.
  for (int i = 0; i < 64; i++) src[i] = i % 8 < 4 ? 0 : 5;
  grs_bitmap bm;
  gr_init_bitmap(&bm, src, BMT_FLAT8, 0, 8, 8);
  PictureWindow* w = new PictureWindow(&s, ImageExtent(0, 0, 8, 8), &bm);
  s.AddWindow(w);
  w->visible = 1;
  ASSERT_NE(w->picture, nullptr);
  EXPECT_EQ(w->picture->w, 8);
  // The bitmap was set up with flags 0; the window is what marks its picture as see-through.
  EXPECT_EQ(w->picture->flags & BMF_TRANS, BMF_TRANS);
  s.frame_start();
  gr_set_canvas(w->canvas());
  // The background is laid down during the frame, and frame_end then puts the picture over it.
  grd_canvas_table->clear(3);
  s.frame_end();
  EXPECT_EQ(pixel(s.drawing_page, 1, 3), 3);  // shows through
  EXPECT_EQ(pixel(s.drawing_page, 5, 3), 5);
  w->release_picture();
  EXPECT_EQ(w->picture, nullptr);
}

TEST_F(Windows, MappedWindowPutsTheShorterSideFarther) {
  Start(1, true);
  GameScreenWithWindows s(scr, nullptr, nullptr, nullptr, 1, kZero);
  struct Case {
    // x and y pairs in 16.16, row by row: top-left, top-right, bottom-left, bottom-right. The
    // vertices go round instead, so vertex 2 takes the last pair.
    int corners[8];
    int mapped, upright;
    // The longer side keeps 1.0 and the shorter gets its share of that height: 10 / 20 = 0.5
    // (0x8000), 5 / 20 = 0.25 (0x4000). A slanted side, as in the third case, or an unmapped
    // window leaves both at 1.0.
    fix wl, wr;
  } cases[] = {
      // Left side 10 high, right 20: the left lies at half the distance's w.
      {{0, 0, 20 << 16, 0, 0, 10 << 16, 20 << 16, 20 << 16}, 1, 1, 0x8000, 0x10000},
      {{0, 0, 20 << 16, 0, 0, 20 << 16, 20 << 16, 5 << 16}, 1, 1, 0x10000, 0x4000},
      {{0, 0, 20 << 16, 0, 1 << 16, 20 << 16, 20 << 16, 20 << 16}, 1, 0, 0x10000, 0x10000},
      {{0, 0, 20 << 16, 0, 0, 10 << 16, 20 << 16, 20 << 16}, 0, 0, 0x10000, 0x10000},
  };
  for (const Case& c : cases) {
    // Not added to the screen, so it is simply destroyed at the end of each pass.
    MappedWindow w(&s, ImageExtent(0, 0, 32, 32), c.corners, c.mapped);
    EXPECT_EQ(w.upright, c.upright);
    EXPECT_EQ(w.vertex[0].w, c.wl);
    EXPECT_EQ(w.vertex[3].w, c.wl);
    EXPECT_EQ(w.vertex[1].w, c.wr);
    EXPECT_EQ(w.vertex[2].w, c.wr);
    // Vertices go round: top-left, top-right, bottom-right, bottom-left.
    EXPECT_EQ(w.vertex[2].y, c.corners[7]);
    // Texture coordinates stop at the last pixel of the 32, which is 31.
    EXPECT_EQ(w.vertex[2].u, 31 << 16);
    EXPECT_EQ(w.vertex[3].v, 31 << 16);
  }
  // Not mapped: the own canvas goes linearly onto the page, opaque.
  const int square[8] = {0, 0, 31 << 16, 0, 0, 31 << 16, 31 << 16, 31 << 16};
  MappedWindow* w = new MappedWindow(&s, ImageExtent(50, 50, 32, 32), square, 0);
  s.AddWindow(w);
  w->visible = 1;
  s.frame_start();
  gr_set_canvas(w->canvas());
  grd_canvas_table->clear(7);
  s.frame_end();
  EXPECT_EQ(pixel(s.drawing_page, 60, 60), 7);
  EXPECT_EQ(w->bitmap_canvas->bm.flags & BMF_TRANS, 0);
}

// --- the scratch block

TEST(VessaBuf, ResetsOnlyWhenTheLastAllocationIsFreed) {
  // The offsets below hold only if earlier tests have given back all they took from the shared
  // block.
  ASSERT_EQ(vessa_buf_live(), 0);
  grs_canvas* a = vessa_alloc_canvas(BMT_FLAT8, 100, 100);
  grs_canvas* b = vessa_alloc_canvas(BMT_FLAT8, 100, 100);
  unsigned char* start = static_cast<unsigned char*>(vessa_temp_buf());
  EXPECT_EQ(a->bm.bits, start);
  EXPECT_EQ(b->bm.bits, start + 10000);
  EXPECT_EQ(vessabuf_signature, 1);
  vessa_free_canvas(a);
  // b lives on: a new canvas must not land on its pixels.
  grs_canvas* c = vessa_alloc_canvas(BMT_FLAT8, 100, 100);
  // Space is handed out upwards and freeing a does not make its part available again, so c follows
  // b at 2 * 10000.
  EXPECT_EQ(c->bm.bits, start + 20000);
  vessa_free_canvas(b);
  vessa_free_canvas(c);
  EXPECT_EQ(vessa_buf_live(), 0);
  grs_canvas* d = vessa_alloc_canvas(BMT_FLAT8, 10, 10);
  // With nothing live any more, the block starts over from its first byte.
  EXPECT_EQ(d->bm.bits, start);
  vessa_free_canvas(d);
}

TEST(VessaBuf, WhatDoesNotFitComesFromTheMemoryTable) {
  unsigned char* start = static_cast<unsigned char*>(vessa_temp_buf());
  // Leaves exactly 10 bytes in the block for the requests below.
  void* most = alloc_vessa_buf(VESSABUF_SIZE - 10);
  EXPECT_EQ(most, start);
  void* heap = alloc_vessa_buf(11);
  EXPECT_TRUE(heap < start || heap >= start + VESSABUF_SIZE);
  void* last = alloc_vessa_buf(10);
  // The request for 11 bytes that did not fit used up nothing, so these 10 still go at the very
  // end.
  EXPECT_EQ(last, start + VESSABUF_SIZE - 10);
  void* empty = alloc_vessa_buf(0);  // nothing left: not the end pointer
  EXPECT_NE(empty, start + VESSABUF_SIZE);
  // Only pieces inside the block are counted, here most and last; the two from the memory table
  // are not.
  EXPECT_EQ(vessa_buf_live(), 2);
  free_vessa_buf(heap);
  free_vessa_buf(empty);
  // free_vessa_buf has to tell the two kinds apart: counting these would reset the block under the
  // pieces still in use.
  EXPECT_EQ(vessa_buf_live(), 2);
  free_vessa_buf(most);
  free_vessa_buf(last);
  EXPECT_EQ(vessa_buf_live(), 0);
  EXPECT_EQ(alloc_vessa_buf(1), start);
  free_vessa_buf(start);
}

// --- dumps

class Dumps : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    warnings.clear();
    // Kept so that TearDown can put it back; otherwise later tests would go on filling this list.
    old_hook_ = DbgGetMessageHook();
    DbgSetMessageHook(collect);
  }
  void TearDown() override {
    DbgSetMessageHook(old_hook_);
    ScreenTest::TearDown();
  }
  // Two pages of different patterns, the screen in frame 2 (page 0 shows).
  void paint() {
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++) {
        // The pages must differ for a dump of the wrong one to be noticed: at (10, 20) page 0
        // holds 30 and page 1 holds 70.
        pixel(0, x, y) = static_cast<unsigned char>(x ^ y);
        pixel(1, x, y) = static_cast<unsigned char>(x + 3 * y);
      }
  }

 private:
  DbgMessageHook old_hook_ = nullptr;
};

TEST_F(Dumps, TheDumpIsTheVisiblePageReadByUsAndByNetpbm) {
  Start(1, true);
  auto pal = ramp_palette();
  GameScreen s(scr, pal.get(), nullptr, nullptr, 1, kZero);
  s.frame_start();
  s.frame_end();
  s.frame_start();  // frame 2 draws page 1; page 0 is on display
  ASSERT_EQ(s.visible_page, 0);
  // Painted after the last frame call, so that nothing draws over the patterns before the dumps
  // are taken.
  paint();
  s.dump_screen();
  // The second dump takes the next number, 0001, and its rectangle is given in screen pixels.
  s.dump(ImageExtent(10, 20, 30, 40));
  EXPECT_TRUE(warnings.empty());

  std::unique_ptr<ByteImage> whole(ByteImage::read_pcx("dump0000.pcx", 1));
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->width, 320u);
  ASSERT_EQ(whole->height, 200u);
  EXPECT_EQ(0, memcmp(whole->data, page(0), 320 * 200));
  ASSERT_TRUE(whole->palette);
  EXPECT_EQ(0, memcmp(whole->palette->data(), pal->data(), 768));

  std::unique_ptr<ByteImage> part(ByteImage::read_pcx("dump0001.pcx", 1));
  ASSERT_TRUE(part);
  ASSERT_EQ(part->width, 30u);
  ASSERT_EQ(part->height, 40u);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 30; x++) ASSERT_EQ(part->at(x, y, 0), pixel(0, 10 + x, 20 + y));

  // An outside reader guards against a writer and reader that share the same mistake. The skip
  // comes last, so the checks above have run in any case.
  if (std::system("command -v pcxtoppm >/dev/null") != 0) GTEST_SKIP() << "netpbm is not installed";
  ASSERT_EQ(std::system("pcxtoppm dump0000.pcx > dump.ppm 2>netpbm.log"), 0);
  const Ppm p = read_ppm("dump.ppm");
  ASSERT_EQ(p.w, 320u);
  ASSERT_EQ(p.h, 200u);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      const unsigned char c = pixel(0, x, y);
      // The PPM holds colours and not indices, so each pixel is looked up in the palette first.
      for (int k = 0; k < 3; k++) ASSERT_EQ(p.rgb[3 * (y * 320 + x) + k], pal->data()[3 * c + k]) << x << "," << y;
    }
}

TEST_F(Dumps, EarlierDumpsAreNeverOverwritten) {
  Start(1, true);
  auto pal = ramp_palette();
  { std::ofstream("dump0000.pcx") << "keep"; }
  { std::ofstream("dump0002.pcx") << "keep"; }
  GameScreen s(scr, pal.get(), nullptr, nullptr, 1, kZero);
  // The first dump passes over 0000 and takes 0001, the second passes over 0002 and takes 0003,
  // which leaves the counter at 4.
  s.dump_screen();
  s.dump_screen();
  EXPECT_TRUE(std::filesystem::exists("dump0001.pcx"));
  EXPECT_TRUE(std::filesystem::exists("dump0003.pcx"));
  // Four bytes is the length of "keep", so the files are as they were.
  EXPECT_EQ(std::filesystem::file_size("dump0000.pcx"), 4u);
  EXPECT_EQ(std::filesystem::file_size("dump0002.pcx"), 4u);
  EXPECT_EQ(s.dump_counter, 4);
  // A second screen starts at 0 again and still passes them all.
  GameScreen t(scr, pal.get(), nullptr, nullptr, 1, kZero);
  t.dump_screen();
  EXPECT_TRUE(std::filesystem::exists("dump0004.pcx"));
}

TEST_F(Dumps, AFailedDumpWarnsAndTheGameGoesOn) {
  Start(1, true);
  auto pal = ramp_palette();
  GameScreen s(scr, pal.get(), nullptr, nullptr, 1, kZero);
  // The working folder goes away under the game.
  const std::string gone = std::filesystem::current_path().string() + "/gone";
  std::filesystem::create_directory(gone);
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(gone);
  // The process still stands in the removed folder, so creating a file by a relative name fails
  // there.
  std::filesystem::remove(gone);
  // An empty message means that no fatal error was raised.
  EXPECT_EQ(fatal_message([&] { s.dump_screen(); }), "");
  // Back before the first ASSERT, since a failure there would leave the test standing in a folder
  // that is gone.
  std::filesystem::current_path(here);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("dump0000.pcx"), std::string::npos) << warnings[0];
  // A failed dump does not use up its number, so the next one writes dump0000.pcx.
  EXPECT_EQ(s.dump_counter, 0);
  s.dump_screen();  // and the next one works
  EXPECT_TRUE(std::filesystem::exists("dump0000.pcx"));
}

TEST_F(Dumps, WithoutAPaletteItIsFatal) {
  Start(1, true);
  GameScreen s(scr, nullptr, nullptr, nullptr, 1, kZero);
  EXPECT_EQ(fatal_message([&] { s.dump_screen(); }), "ERROR: GameScreen::palette is NULL!  Can't dump!");
  // The palette is checked before the file is created, so no empty dump is left behind.
  EXPECT_FALSE(std::filesystem::exists("dump0000.pcx"));
}

}  // namespace
