/*
 * Checks the cursor code against a small screen: which cursor applies at a point, how hides and
 * shows pair up, when the drawn cursor moves, and how bitmap cursors are painted and loaded. The
 * first tests give their cursors a draw function that records its calls in a shared list, so
 * drawing is judged by the count and order of draw and erase commands. The later ones read the
 * screen's bytes, or write a resource file and load cursors back from it. PointerTo places the
 * pointer without queuing an event, while MousePutXY queues one and so runs the cursor's mouse
 * handler; many steps depend on that difference.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "memall.h"
#include "ui_fixture.h"

namespace {

struct Draw {
  int cmd;
  const Cursor* c;
  Point at;
};
std::vector<Draw> draws;

// Stands in for a real draw function: it paints nothing, so the screen's pixels say nothing in
// tests using these cursors.
int record_draw(int cmd, Region*, Cursor* c, Point at) {
  draws.push_back({cmd, c, at});
  return 0;
}

class Cursors : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    draws.clear();
    // Each cursor is 4 by 4 with its hotspot at (1, 1), so a pointer at (20, 20) puts its corner
    // at (19, 19).
    for (Cursor* c : {&arrow, &hand, &busy}) *c = Cursor{record_draw, nullptr, {1, 1}, 4, 4};
    CursorSetDefault(&arrow);
    const Rect r{10, 10, 30, 30};
    // The button spans 10 to 30 both ways: the tests use (20, 20) as a point inside it and (5, 5)
    // as one over the root alone.
    ASSERT_EQ(RegionCreate(&root, &button, &r, 1, 0, 0x10F, nullptr, nullptr, nullptr, nullptr), 0);
  }
  void TearDown() override {
    // The region is a member of this fixture, so it leaves the root before the base fixture is
    // torn down.
    RegionDestroy(&button, false);
    UiTest::TearDown();
  }
  // CursorFind keeps its result for CursorFound and CursorFoundRegion to read, so a region check
  // after this call speaks of the latest search.
  Cursor* FoundAt(short x, short y) {
    CursorFind(Point{x, y});
    return CursorFound();
  }
  // A motion event as the mouse layer queues it: the cursor handler runs.
  static void MoveQueued(short x, short y) { MousePutXY(x, y); }

  Cursor arrow, hand, busy;
  Region button;
};

TEST_F(Cursors, SearchOrder) {
  // Only the slab's default.
  EXPECT_EQ(FoundAt(20, 20), &arrow);
  EXPECT_EQ(CursorFoundRegion(), nullptr);
  // A region whose stack holds only its null bottom does not stop the search.
  ASSERT_EQ(CursorSetRegionDefault(&button, nullptr), 0);
  EXPECT_EQ(FoundAt(20, 20), &arrow);
  ASSERT_EQ(CursorPushRegion(&button, &hand), 0);
  EXPECT_EQ(FoundAt(20, 20), &hand);
  EXPECT_EQ(CursorFoundRegion(), &button);
  EXPECT_EQ(FoundAt(5, 5), &arrow);
  // A push on the slab's stack wins everywhere; its region is the root.
  ASSERT_EQ(CursorPush(&busy), 0);
  EXPECT_EQ(FoundAt(20, 20), &busy);
  EXPECT_EQ(FoundAt(5, 5), &busy);
  EXPECT_EQ(CursorFoundRegion(), &root);
  Cursor* top = nullptr;
  CursorGet(&top);
  EXPECT_EQ(top, &busy);
  EXPECT_EQ(CursorPop(), 0);
  // The second pop is refused with 2 because the slab's default at the bottom stays; the last
  // search of this test still finds the arrow.
  EXPECT_EQ(CursorPop(), 2);
  EXPECT_EQ(CursorPopRegion(&button), 0);
  EXPECT_EQ(CursorPopRegion(&button), 2);
  EXPECT_EQ(CursorFreeRegionStack(&button), 0);
  // Code 6 reports that the region has no stack left to free.
  EXPECT_EQ(CursorFreeRegionStack(&button), 6);
  // Hidden regions give no cursor.
  CursorPushRegion(&button, &hand);
  RegionSetHidden(&button, true);
  EXPECT_EQ(FoundAt(20, 20), &arrow);
}

TEST_F(Cursors, StackBuildingBlocks) {
  CursorStack s;
  ASSERT_EQ(CursorStackInit(&s), 0);
  Cursor* c = nullptr;
  EXPECT_EQ(CursorStackTop(&s, &c), 2);
  EXPECT_EQ(CursorStackPushUnique(&s, nullptr), 2);  // top counts as null
  for (Cursor* p : {&arrow, &hand, &arrow, &busy, &arrow, &hand}) ASSERT_EQ(CursorStackPush(&s, p), 0);
  EXPECT_EQ(s.capacity, 10);  // doubled once past 5
  // The top is already the hand, so this push is refused and the count stays at six.
  EXPECT_EQ(CursorStackPushUnique(&s, &hand), 2);
  // Removal takes each match above the bottom entry: from arrow, hand, arrow, busy, arrow, hand
  // the arrows at 2 and 4 go, while the one at 0 stays. That leaves four items with the rest in
  // their old order.
  EXPECT_EQ(CursorStackRemove(&s, &arrow), 0);
  ASSERT_EQ(s.count, 4);
  EXPECT_EQ(s.items[1], &hand);
  EXPECT_EQ(s.items[2], &busy);
  EXPECT_EQ(s.items[3], &hand);
  EXPECT_EQ(CursorStackFree(&s), 0);
  EXPECT_EQ(CursorStackFree(&s), 6);
  EXPECT_EQ(CursorStackPush(nullptr, &arrow), 5);
  EXPECT_EQ(CursorPushSlab(nullptr, &arrow), 5);
  EXPECT_EQ(CursorPopRegion(nullptr), 5);
}

TEST_F(Cursors, NestedHidesNeedAsManyShows) {
  PointerTo(20, 20);
  ASSERT_EQ(CursorShow(nullptr), 0);
  ASSERT_EQ(CursorDrawn(), &arrow);
  EXPECT_EQ(CursorDrawnPos().x, 19);  // pointer - hotspot
  draws.clear();
  EXPECT_EQ(CursorHide(nullptr), 0);
  EXPECT_EQ(CursorHide(nullptr), 0);
  EXPECT_EQ(draws.size(), 1u);  // erased once
  EXPECT_EQ(draws[0].cmd, CURSOR_ERASE);
  EXPECT_EQ(CursorShow(nullptr), 0);
  // Two hides and one show leave the nesting at 1, so the cursor stays off until the second show
  // brings it to 0.
  EXPECT_EQ(CursorDrawn(), nullptr);
  EXPECT_EQ(CursorHideNesting(), 1);
  EXPECT_EQ(CursorShow(nullptr), 0);
  EXPECT_EQ(CursorDrawn(), &arrow);
  EXPECT_EQ(CursorHideNesting(), 0);
  EXPECT_EQ(CursorHideDepth(), 0);
}

TEST_F(Cursors, HidingAwayFromTheCursorLeavesItDrawn) {
  PointerTo(20, 20);
  CursorShow(nullptr);
  ASSERT_EQ(CursorDrawn(), &arrow);  // covers 19..22
  const Rect away{40, 30, 60, 40};
  // The rectangle misses the cursor, so the call answers 6, erases nothing and leaves the nesting
  // alone, but the rectangle is still remembered until its own show.
  EXPECT_EQ(CursorHide(&away), 6);
  EXPECT_EQ(CursorDrawn(), &arrow);
  EXPECT_EQ(CursorHideNesting(), 0);
  // The mouse handler will not draw into the outstanding rectangle.
  draws.clear();
  MoveQueued(45, 35);
  // At (45, 35) the cursor would cover 44..47 by 34..37, inside the remembered rectangle, so the
  // handler erases the old image and draws no new one.
  EXPECT_EQ(CursorDrawn(), nullptr);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].cmd, CURSOR_ERASE);
  // Hides and shows without a rectangle keep the rectangle outstanding.
  CursorHide(nullptr);
  CursorShow(nullptr);
  EXPECT_EQ(CursorHideDepth(), 1);
  EXPECT_EQ(CursorHideTop().left, 40);
  // An update that redraws pushed nothing, so it pops nothing.
  CursorPush(&busy);
  // The pointer is still inside the rectangle here: the push redraws the cursor there, which the
  // mouse handler does not do.
  EXPECT_EQ(CursorDrawn(), &busy);
  CursorPop();
  EXPECT_EQ(CursorHideDepth(), 1);
  CursorHide(nullptr);  // pairs with the show above
  CursorShow(nullptr);
  MoveQueued(46, 35);
  EXPECT_EQ(CursorDrawn(), nullptr);
  // Its show releases it; away from it the handler draws again.
  MoveQueued(20, 20);
  ASSERT_EQ(CursorDrawn(), &arrow);
  // The show takes the same rectangle as its hide and gives the same 6, since the cursor at (20,
  // 20) lies outside it.
  EXPECT_EQ(CursorShow(&away), 6);
  EXPECT_EQ(CursorHideDepth(), 0);
  MoveQueued(45, 35);
  EXPECT_EQ(CursorDrawn(), &arrow);
}

TEST_F(Cursors, HidingOverTheCursorErasesIt) {
  PointerTo(20, 20);
  CursorShow(nullptr);
  const Rect over{15, 15, 25, 25};
  // This rectangle covers the drawn cursor, so the hide counts like one without a rectangle and
  // raises the nesting.
  EXPECT_EQ(CursorHide(&over), 0);
  EXPECT_EQ(CursorDrawn(), nullptr);
  EXPECT_EQ(CursorHideNesting(), 1);
  MoveQueued(21, 21);  // hidden: the handler does nothing
  EXPECT_EQ(CursorDrawn(), nullptr);
  EXPECT_EQ(CursorShow(&over), 0);
  EXPECT_EQ(CursorDrawn(), &arrow);
  // The show draws at the pointer's present place, 21 less the hotspot's 1, not where the cursor
  // was erased.
  EXPECT_EQ(CursorDrawnPos().x, 20);
}

TEST_F(Cursors, MouseHandlerThreshold) {
  PointerTo(20, 20);
  CursorShow(nullptr);
  struct Case {
    int threshold;
    short dx;
    size_t draws;
  } cases[] = {{0, 1, 2}, {2, 1, 0}, {2, 3, 2}};
  for (const Case& c : cases) {
    // With a threshold of 2 a move of 1 draws nothing and a move of 3 gives an erase and a draw;
    // with 0 even a move of 1 redraws.
    cursor_move_threshold = c.threshold;
    draws.clear();
    Point from = CursorDrawnPos();
    // The drawn position is the corner, so 1 is added for the hotspot to get the pointer's place
    // before moving by dx.
    MoveQueued(short(from.x + 1 + c.dx), short(from.y + 1));
    EXPECT_EQ(draws.size(), c.draws) << c.threshold << " " << c.dx;
    if (c.draws == 2) {
      EXPECT_EQ(draws[0].cmd, CURSOR_ERASE);
      EXPECT_EQ(draws[1].cmd, CURSOR_DRAW);
    }
    // Going back to the start keeps the cases independent of each other.
    MoveQueued(short(from.x + 1), short(from.y + 1));
  }
}

TEST_F(Cursors, UpdateAndMoveFollowTheRegions) {
  // The region had no stack before this push, which is enough to give it one: the hand is drawn
  // below.
  CursorPushRegion(&button, &hand);
  PointerTo(5, 5);
  CursorShow(nullptr);
  ASSERT_EQ(CursorDrawn(), &arrow);
  CursorMoveTo(Point{20, 20});
  EXPECT_EQ(CursorDrawn(), &hand);
  EXPECT_EQ(CursorDrawnPos().x, 19);
  // After switching to a slab with no default, nothing applies.
  uiSlab empty;
  ASSERT_EQ(uiMakeSlab(&empty, nullptr, nullptr), 0);
  uiSetCurrentSlab(&empty);
  // With no cursor to apply the update answers 5 and leaves none drawn, so the other slab's hand
  // does not linger.
  EXPECT_EQ(CursorUpdate(), 5);
  EXPECT_EQ(CursorDrawn(), nullptr);
  // The fixture's slab becomes current again before the empty one is destroyed, so the current
  // slab is never a dead one.
  uiSetCurrentSlab(&slab);
  EXPECT_EQ(CursorUpdate(), 0);
  uiDestroySlab(&empty);
  EXPECT_EQ(CursorHideDepth(), 0);
}

TEST_F(Cursors, ThePumpMovesTheCursorToThePointer) {
  PointerTo(20, 20);
  CursorShow(nullptr);
  PointerTo(40, 30);  // no event queued: only the pump sees it
  ASSERT_EQ(uiPumpEvents(), 0);
  EXPECT_EQ(CursorDrawnPos().x, 39);
  EXPECT_EQ(CursorDrawnPos().y, 29);
  CursorHide(nullptr);
  PointerTo(10, 5);
  uiPumpEvents();  // hidden: nothing drawn
  EXPECT_EQ(CursorDrawn(), nullptr);
  CursorShow(nullptr);
  // The show picks up the pointer's move made while hidden: 10 less the hotspot's 1.
  EXPECT_EQ(CursorDrawnPos().x, 9);
}

TEST_F(Cursors, SetScreenKeepsTheNesting) {
  CursorHide(nullptr);
  EXPECT_EQ(CursorSetScreen(Point{-1, -1}), 0);
  EXPECT_EQ(CursorHideNesting(), 1);
  CursorShow(nullptr);
  EXPECT_EQ(CursorSetScreen(Point{-1, -1}), 0);
  EXPECT_EQ(CursorHideNesting(), 0);
  int16_t l, t, r, b;
  MouseGetBounds(&l, &t, &r, &b);
  EXPECT_EQ(r, kScreenW);
  EXPECT_EQ(b, kScreenH);
}

class BitmapCursors : public UiTest {};

TEST_F(BitmapCursors, SaveUnderGrowsOnlyForLargerCursors) {
  // Room is kept at four bytes a pixel plus 8, starting at a 16 by 16 cursor: 1032 bytes.
  EXPECT_EQ(CursorSaveUnderSize(), 16u * 16 * 4 + 8);
  uint8_t bits[40 * 30] = {};
  grs_bitmap bm;
  gr_init_bitmap(&bm, bits, BMT_FLAT8, BMF_TRANS, 20, 30);
  Cursor c;
  ASSERT_EQ(uiMakeBitmapCursor(&c, &bm, Point{2, 3}), 0);
  // A 20 by 30 cursor needs 2408 bytes and makes the buffer grow; the 8 by 8 one below would need
  // 264, and the buffer keeps its size.
  EXPECT_EQ(CursorSaveUnderSize(), 20u * 30 * 4 + 8);
  EXPECT_EQ(c.w, 20);
  EXPECT_EQ(c.hotspot.y, 3);
  gr_init_bitmap(&bm, bits, BMT_FLAT8, BMF_TRANS, 8, 8);
  uiMakeBitmapCursor(&c, &bm, Point{0, 0});
  EXPECT_EQ(CursorSaveUnderSize(), 20u * 30 * 4 + 8);
}

TEST_F(BitmapCursors, DrawsOverTheScreenAndPutsItBack) {
  std::vector<uint8_t> before(pixels, pixels + sizeof pixels);
  // 3x2, transparent, with a hole at (1, 0).
  uint8_t bits[6] = {7, 0, 7, 9, 9, 9};
  grs_bitmap bm;
  gr_init_bitmap(&bm, bits, BMT_FLAT8, BMF_TRANS, 3, 2);
  Cursor c;
  uiMakeBitmapCursor(&c, &bm, Point{1, 1});
  CursorSetDefault(&c);
  // With the hotspot at (1, 1) the bitmap's corner lands on (10, 20), the origin for the pixel
  // checks below.
  PointerTo(11, 21);
  ASSERT_EQ(CursorShow(nullptr), 0);
  ASSERT_EQ(CursorDrawn(), &c);
  auto at = [&](int x, int y) { return pixels[y * kScreenW + x]; };
  auto was = [&](int x, int y) { return before[size_t(y * kScreenW + x)]; };
  EXPECT_EQ(at(10, 20), 7);
  EXPECT_EQ(at(11, 20), was(11, 20));  // the hole
  EXPECT_EQ(at(12, 20), 7);
  EXPECT_EQ(at(10, 21), 9);
  EXPECT_EQ(at(12, 21), 9);
  EXPECT_EQ(at(13, 20), was(13, 20));
  // Moving: erased where it was, drawn where it goes.
  MousePutXY(41, 31);
  EXPECT_EQ(at(10, 20), was(10, 20));
  EXPECT_EQ(at(40, 30), 7);
  CursorHide(nullptr);
  // Comparing the whole screen also catches stray writes away from the two places the cursor
  // stood.
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + sizeof pixels), before);
  // Partly off the screen: clipped, and still put back exactly.
  PointerTo(kScreenW, kScreenH);
  CursorShow(nullptr);
  // The corner falls on the screen's last pixel, so just the first of the six cursor pixels shows.
  EXPECT_EQ(at(kScreenW - 1, kScreenH - 1), 7);
  CursorHide(nullptr);
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + sizeof pixels), before);
  CursorShow(nullptr);
}

TEST_F(BitmapCursors, DrawOverBitmapCompositesTheCursorAndLeavesTheBitmapAlone) {
  uint8_t bits[6] = {7, 0, 7, 9, 9, 9};
  grs_bitmap bm;
  gr_init_bitmap(&bm, bits, BMT_FLAT8, BMF_TRANS, 3, 2);
  Cursor c;
  uiMakeBitmapCursor(&c, &bm, Point{0, 0});
  CursorSetDefault(&c);
  PointerTo(18, 18);
  CursorShow(nullptr);
  ASSERT_EQ(CursorDrawn(), &c);
  uint8_t panel_bits[8 * 8];
  memset(panel_bits, 50, sizeof panel_bits);
  grs_bitmap panel;
  gr_init_bitmap(&panel, panel_bits, BMT_FLAT8, 0, 8, 8);
  // The panel covers 16..23 on the screen and the cursor starts at 18, so its corner falls on
  // panel pixel (2, 2).
  CursorDrawOverBitmap(&panel, Point{16, 16});
  auto at = [&](int x, int y) { return pixels[y * kScreenW + x]; };
  EXPECT_EQ(at(16, 16), 50);
  EXPECT_EQ(at(18, 18), 7);
  EXPECT_EQ(at(19, 18), 50);  // the cursor's hole shows the bitmap
  EXPECT_EQ(at(20, 19), 9);
  // The cursor must show on the screen without being painted into the caller's bitmap, which could
  // be drawn again later.
  for (uint8_t p : panel_bits) ASSERT_EQ(p, 50);
  EXPECT_EQ(CursorHideNesting(), 0);
}

// Compound resource 500 with cursor items in a scratch folder.
class CursorResources : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    char tmpl[] = "/tmp/uicurXXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    old_ = std::filesystem::current_path();
    // Resource files are opened by bare name, so working in the scratch folder keeps them out of
    // the source tree.
    std::filesystem::current_path(dir_);
    ResStartup();
  }
  void TearDown() override {
    ResShutdown();
    // The old folder is restored before the scratch one is deleted, so the process is not left in
    // a removed directory.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    UiTest::TearDown();
  }
  // Stores the low byte first and does not grow the vector, so both bytes must already exist.
  static void Put16(std::vector<uint8_t>& b, size_t at, int v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
  }
  // 28-byte item header, then pixels (their count may differ from w * h).
  static std::vector<uint8_t> Item(int w, int h, int row, Point hot, size_t npix) {
    std::vector<uint8_t> b(28 + npix, 0);
    b[0] = 0xEE;  // bits: ignored
    b[4] = BMT_FLAT8;
    Put16(b, 6, BMF_TRANS);
    Put16(b, 8, w);
    Put16(b, 10, h);
    Put16(b, 12, row);
    Put16(b, 16, hot.x);
    Put16(b, 18, hot.y);
    Put16(b, 20, 99);
    // Pixel i holds i + 1, which lets a test tell from one value that the right byte arrived:
    // pixel 5 reads 6 and pixel 39 reads 40.
    for (size_t i = 0; i < npix; i++) b[28 + i] = uint8_t(i + 1);
    return b;
  }
  void Write(const std::vector<std::vector<uint8_t>>& items) {
    ResFileNum f = ResOpenResFile("cur.res", ROM_CREATE);
    ASSERT_GE(f, 0);
    size_t n = items.size();
    // The body starts with a 16-bit count and n + 1 offsets of 32 bits, the extra one marking the
    // end of the last item. With this test's four items the table takes 22 bytes and the offsets
    // are 22, 56, 94, 162 and 196.
    std::vector<uint8_t> body(6 + 4 * n);
    Put16(body, 0, int(n));
    uint32_t off = uint32_t(body.size());
    for (size_t i = 0; i <= n; i++) {
      for (int k = 0; k < 4; k++) body[2 + 4 * i + k] = uint8_t(off >> (8 * k));
      if (i < n) off += uint32_t(items[i].size());
    }
    for (const auto& it : items) body.insert(body.end(), it.begin(), it.end());
    void* block = MemAlloc(body.size());
    memcpy(block, body.data(), body.size());
    ASSERT_TRUE(ResMake(500, block, uint32_t(body.size()), 0, f, RDF_COMPOUND));
    ASSERT_GE(ResWrite(500), 0);
    ASSERT_EQ(ResCloseResFile(f), 0);
    // The file is closed and reopened for reading, so the loads use what was written to disk.
    ASSERT_GE(ResOpenResFile("cur.res", ROM_READ), 0);
  }
  std::filesystem::path dir_, old_;
};

TEST_F(CursorResources, LoadsAndChecksItems) {
  Write({Item(3, 2, 3, Point{1, 2}, 6), Item(4, 4, 4, Point{0, 0}, 10), Item(40, 1, 40, Point{0, 0}, 40),
         Item(2, 3, 9, Point{0, 0}, 6)});
  Cursor c;
  grs_bitmap bm{};
  ASSERT_EQ(uiLoadRefBitmapCursor(&c, &bm, MKREF(500, 0), true), 0);
  EXPECT_EQ(c.func, bitmap_cursor_drawfunc);
  EXPECT_EQ(c.hotspot.x, 1);
  EXPECT_EQ(c.hotspot.y, 2);
  EXPECT_EQ(bm.w, 3);
  EXPECT_EQ(bm.h, 2);
  EXPECT_EQ(bm.flags, BMF_TRANS);
  ASSERT_NE(bm.bits, nullptr);
  EXPECT_EQ(bm.bits[0], 1);
  EXPECT_EQ(bm.bits[5], 6);
  // With the true argument the loader allocated the pixels itself, and the caller has to free
  // them.
  MemFree(bm.bits);

  // Into the bitmap's own pixels: they must hold the item's.
  uint8_t small[4 * 4];
  struct Case {
    const char* what;
    unsigned index;
    short w, h;
  } cases[] = {
      {"fewer pixels than w * h", 1, 4, 4},
      {"more than the destination holds", 2, 4, 4},
      {"rows longer than the width", 3, 4, 4},
      {"no such item", 7, 4, 4},
  };
  for (const Case& k : cases) {
    memset(small, 0x55, sizeof small);
    gr_init_bitmap(&bm, small, BMT_FLAT8, 0, k.w, k.h);
    // A working function is put back for each case, so the null seen afterwards must come from the
    // failed load.
    c.func = record_draw;
    EXPECT_EQ(uiLoadRefBitmapCursor(&c, &bm, MKREF(500, k.index), false), 10) << k.what;
    EXPECT_EQ(c.func, nullptr) << k.what;  // draws nothing
    EXPECT_EQ(bm.bits, small) << k.what;
    EXPECT_EQ(small[15], 0x55) << k.what;
  }
  EXPECT_EQ(uiLoadRefBitmapCursor(&c, &bm, MKREF(501, 0), false), 10);

  // A buffer of a given size, into an empty header (the game's panel
  // cursors load into 2048 bytes).
  std::vector<uint8_t> buffer(40, 0x55);
  grs_bitmap empty{};
  empty.bits = buffer.data();
  // The item has 40 pixels, so a limit of 39 is refused before a byte is written, and exactly 40
  // is accepted below. The size has to be passed because an empty header gives no width or height
  // to work it out from.
  EXPECT_EQ(uiLoadRefBitmapCursor(&c, &empty, MKREF(500, 2), false, 39), 10);
  EXPECT_EQ(buffer[0], 0x55);
  ASSERT_EQ(uiLoadRefBitmapCursor(&c, &empty, MKREF(500, 2), false, buffer.size()), 0);
  EXPECT_EQ(empty.bits, buffer.data());
  EXPECT_EQ(empty.w, 40);
  EXPECT_EQ(buffer[39], 40);
}

}  // namespace
