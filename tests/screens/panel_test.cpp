// The panel system: backgrounds in the scratch block and their palettes,
// the drawing context, the pointer fitted to the panel's colours, and
// whole panels run by the loop-mode machine with keys through the pump.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "2d.h"
#include "graphics.h"
#include "kb.h"
#include "loadscr.h"
#include "memall.h"
#include "mouse.h"
#include "panel.h"
#include "panel_fixture.h"
#include "pelorglob.h"
#include "qzbytes.h"
#include "vessabuf.h"

namespace {

constexpr Id kPicture = 3000;
const Ref kBackground = MKREF(kPicture, 0);

int nearest(const uint8_t* rgb, const Bytes& pal) { return plain_nearest(rgb, pal.data()); }

Bytes current_pal() { return Bytes(grd_pal, grd_pal + 768); }

// ---------------------------------------------------------------------------
// Backgrounds

class Backgrounds : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    StartDisplay();
  }
  // Samples every seventh row and fifth column, 58 x 64 points, instead of all 128000 pixels.
  bool Shows(int seed) {
    for (int y = 0; y < 400; y += 7)
      for (int x = 0; x < 320; x += 5)
        if (display->pixel(x, y) != pattern(x, y, seed)) return false;
    return true;
  }
};

TEST_F(Backgrounds, TheSameBackgroundTwiceIsReadOnce) {
  ASSERT_GE(ResPile().compound(kPicture, {picture(320, 400, 7)}, RDF_LZW).open("p.res"), 0);
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "from the cache" : "from the file");
    // Gives up the first round's claim on the block, so that the second round does not start with
    // its picture still counted as loaded.
    vessabuf_signature = 0;
    if (cached) {
      // The lock keeps the resource in memory, so this round's loads find it there; the matching
      // unlock ends the round.
      ASSERT_TRUE(ResLockData(kPicture));
    }
    ASSERT_TRUE(panel_load_background(kBackground));
    EXPECT_EQ(panel_bg, kBackground);
    const FrameDesc* fd = panel_background();
    ASSERT_EQ(fd->bm.w, 320);
    ASSERT_EQ(fd->bm.h, 400);
    EXPECT_EQ(fd->bm.bits[400 * 320 - 1], pattern(319, 399, 7));
    // A second load that read would put the first pixel back.
    fd->bm.bits[0] ^= 0xFF;
    ASSERT_TRUE(panel_load_background(kBackground));
    // pattern(0, 0, 7) is 27 and its inverse 228. Still finding 228 shows that the second load
    // left the block alone; the third must bring 27 back.
    EXPECT_EQ(panel_background()->bm.bits[0], pattern(0, 0, 7) ^ 0xFF);
    // Once the block has been lent out, the picture is read again.
    vessabuf_signature = 1;
    ASSERT_TRUE(panel_load_background(kBackground));
    EXPECT_EQ(panel_background()->bm.bits[0], pattern(0, 0, 7));
    if (cached) ResUnlockData(kPicture);
  }
}

TEST_F(Backgrounds, AnotherPaletteIsBlackWhileThePictureIsDrawn) {
  // The partial palette is 32 colours with every byte 200. Loaded from entry 16 it covers entries
  // 16 to 47 and leaves the rest as they were.
  const Bytes whole = palette(5, 7, 11), part(3 * 32, 200);
  ASSERT_GE(ResPile()
                .compound(kPicture, {picture(320, 400, 3, 0, whole)})
                .compound(kPicture + 1, {picture(320, 400, 4, 16, part)})
                .open("p.res"),
            0);
  struct Case {
    Ref ref;
    int seed, first, count;
    const Bytes& rgb;
  } cases[] = {{kBackground, 3, 0, 256, whole}, {MKREF(kPicture + 1, 0), 4, 16, 32, part}};
  // The order matters: the second picture is drawn while the first one's palette is showing, so
  // its entries differ and the black-out happens again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    // 0xEE is 238, and pattern yields only 20 to 219, so a pixel of the fill can't be mistaken for
    // one of the picture.
    std::fill(display->device->page0.begin(), display->device->page0.end(), uint8_t(0xEE));
    ASSERT_TRUE(panel_load_background(c.ref));
    // Cleared after the load, so the log holds just what drawing does.
    display->palette_log.clear();
    panel_draw_background();
    ASSERT_EQ(display->palette_log.size(), 2u);
    const PanelDisplay::PaletteSet& black = display->palette_log[0];
    EXPECT_EQ(black.start, 0);
    EXPECT_EQ(black.count, 256);
    EXPECT_EQ(black.rgb, Bytes(768, 0));
    EXPECT_EQ(black.screen, Bytes(black.screen.size(), 0xEE)) << "black before the picture";
    const PanelDisplay::PaletteSet& own = display->palette_log[1];
    EXPECT_EQ(own.start, c.first);
    EXPECT_EQ(own.count, c.count);
    EXPECT_EQ(own.rgb, c.rgb);
    // For seed 3 this pixel is (135 + 615 + 3) % 200 + 20 = 173. Finding it in the logged screen
    // proves that the picture was complete here before its colours came on.
    EXPECT_EQ(own.screen[size_t(123) * 320 + 45], pattern(45, 123, c.seed)) << "its colours after it";
    EXPECT_TRUE(Shows(c.seed));
    // Compares only the entries the picture brings: for the second case 96 bytes from byte 48 of
    // the palette.
    EXPECT_TRUE(std::equal(c.rgb.begin(), c.rgb.end(), grd_pal + 3 * c.first));
  }
  // With its colours already shown, the palette is left alone.
  ASSERT_TRUE(panel_load_background(MKREF(kPicture + 1, 0)));
  display->palette_log.clear();
  panel_draw_background();
  EXPECT_TRUE(display->palette_log.empty());
  EXPECT_TRUE(Shows(4));
}

// palcmp leaves entry 0 out of the comparison, and drawing a background relies on the same rule to
// decide whether to go black.
TEST_F(Backgrounds, AColourOnlyInEntryZeroIsTheSamePalette) {
  Bytes a = palette(1, 2, 3), b = a;
  b[0] = b[1] = b[2] = 99;
  EXPECT_EQ(palcmp(a.data(), b.data()), 0);
  // Byte 765 is the red of entry 255, so this also shows that the comparison reaches the last
  // entry.
  b[765] ^= 1;
  EXPECT_NE(palcmp(a.data(), b.data()), 0);
  // Only entry 0 differs from what is shown: no black-out.
  Bytes shown = current_pal();
  // Entry 0 of the fixture's palette is 0, 0, 0, so a green of 200 is a real difference, though
  // one that must not count.
  shown[1] = 200;
  ASSERT_GE(ResPile().compound(kPicture, {picture(320, 400, 2, 0, shown)}).open("p.res"), 0);
  ASSERT_TRUE(panel_load_background(kBackground));
  display->palette_log.clear();
  panel_draw_background();
  EXPECT_TRUE(display->palette_log.empty());
}

// An item and its resource's size as stored, spoilt one way or another;
// the resources live only in memory.
struct Damage {
  const char* what;
  std::function<Bytes()> body;
};

// Lays out a compound resource by hand: a 16-bit item count, one 32-bit offset per item plus one
// for the end, then the items back to back. ResPile isn't used because the cases need bodies that
// break this layout.
Bytes body_of(const std::vector<Bytes>& items) {
  Bytes b(RefTableSize(unsigned(items.size())));
  PutLE16(&b[0], uint16_t(items.size()));
  uint32_t at = uint32_t(b.size());
  // Runs once more than there are items; the last round writes the end offset, which is how the
  // last item gets its size.
  for (size_t i = 0; i <= items.size(); i++) {
    PutLE32(&b[2 + 4 * i], at);
    if (i < items.size()) at += uint32_t(items[i].size());
  }
  for (const Bytes& item : items) b.insert(b.end(), item.begin(), item.end());
  return b;
}

// Each spoilt body must end in the fatal message and leave panel_bg at 0, so that a refused
// picture is never taken for a loaded one.
TEST_F(Backgrounds, DamagedBackgroundsAreRefused) {
  // The cases break one bound each. The palette of 60 colours starting at entry 200, for instance,
  // is wholly present in the item but would run to entry 259.
  const Damage cases[] = {
      {"no items", [] { return body_of({}); }},
      {"an item past the end",
       [] {
         Bytes b = body_of({picture(16, 16, 1)});
         // With one item, byte 2 holds its start and byte 6 its end, so this moves the end 40
         // bytes past the body.
         PutLE32(&b[6], uint32_t(b.size() + 40));
         return b;
       }},
      {"pixels past the end",
       [] {
         Bytes item = picture(16, 16, 1);
         // Leaves 255 of the 256 pixels that the 16 x 16 header promises.
         item.resize(item.size() - 1);
         return body_of({item});
       }},
      {"a palette offset past the end",
       [] {
         Bytes item = picture(16, 16, 1, 0, palette(1, 1, 1));
         // Byte 24 of the item header holds the palette offset; 100000 lies far beyond this small
         // resource.
         PutLE32(&item[24], 100000);
         return body_of({item});
       }},
      {"a palette record past the end",
       [] {
         Bytes item = picture(16, 16, 1, 0, palette(1, 1, 1));
         // Takes away one colour, so the record still announces 256 entries but has bytes for 255.
         item.resize(item.size() - 3);
         return body_of({item});
       }},
      {"a palette record past entry 255",
       [] { return body_of({picture(16, 16, 1, 200, Bytes(3 * 60, 9))}); }},
      {"a byte more than the scratch block",
       [] { return body_of({frame_item(640, 599, Bytes(640 * 599, 1), 0, 0, 0, Bytes(603))}); }},
  };
  const ResFileNum f = ResOpenResFile("made.res", ROM_CREATE);
  ASSERT_GE(f, 0);
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes b = c.body();
    void* block = MemAlloc(b.size());
    std::memcpy(block, b.data(), b.size());
    ASSERT_TRUE(ResMake(kPicture, block, uint32_t(b.size()), 0, f, RDF_COMPOUND));
    EXPECT_EQ(fatal_message([] { panel_load_background(kBackground); }), PANEL_BAD_BACKGROUND);
    EXPECT_EQ(panel_bg, 0u);
    // The next case makes its resource under the same id, so this one has to go first.
    ResDeleteEntry(kPicture);
  }
  // Exactly the block's size is taken.
  ASSERT_GE(ResPile().compound(kPicture, {frame_item(640, 599, Bytes(640 * 599, 1), 0, 0, 0, Bytes(602))}).open("p.res"),
            0);
  // The 383360 pixels, 28 header bytes, 602 trailing bytes and the offset table add up to the
  // block exactly. The refused case above has 603 trailing bytes, one too many.
  ASSERT_EQ(ResSize(kPicture), VESSABUF_SIZE);
  EXPECT_TRUE(panel_load_background(kBackground));
}

TEST_F(Backgrounds, AMissingBackgroundIsNoneAndNoneIsNotDrawn) {
  // No resource 3999 exists. Loading it is reported and returns false, but asking for or drawing a
  // background that isn't there is fatal, so callers must look at the result of the load.
  EXPECT_FALSE(panel_load_background(MKREF(3999, 2)));
  EXPECT_TRUE(reported("Panel background 3999:2 is missing"));
  EXPECT_EQ(panel_bg, 0u);
  EXPECT_EQ(fatal_message([] { panel_background(); }), PANEL_BAD_BACKGROUND);
  EXPECT_EQ(fatal_message([] { panel_draw_background(); }), PANEL_BAD_BACKGROUND);
}

TEST_F(Backgrounds, ScratchRoomFollowsThePicture) {
  const Bytes item = picture(100, 50, 1, 0, palette(1, 1, 1));
  ASSERT_GE(ResPile().compound(kPicture, {item}).open("p.res"), 0);
  uint8_t* block = static_cast<uint8_t*>(vessa_temp_buf());
  size_t room = 0;
  // With no background loaded the caller gets the whole block.
  EXPECT_EQ(panel_temp_buf(&room), block);
  EXPECT_EQ(room, VESSABUF_SIZE);
  ASSERT_TRUE(panel_load_background(kBackground));
  // The picture takes up its offset table as well as its item, and the free room starts at the
  // byte after both.
  const size_t size = RefTableSize(1) + item.size();
  EXPECT_EQ(panel_temp_buf(&room), block + size);
  EXPECT_EQ(room, VESSABUF_SIZE - size);
  int first = -1, count = -1;
  const uint8_t* rgb = panel_pal(&first, &count);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 256);
  // The palette is the tail of the resource, 256 x 3 bytes, and the pointer leads into the scratch
  // block itself. It is no copy, so it is good only as long as the background stays there.
  EXPECT_EQ(rgb, block + size - 768);
  // Given the whole block, the picture in it is not trusted again.
  panel_unload_background();
  EXPECT_EQ(panel_pal(&first, &count), nullptr);
  // Byte 0 is the low half of the item count, 1, and turns into 254. Seeing 1 again below means
  // that the block was filled afresh.
  panel_temp_buf(&room)[0] ^= 0xFF;
  ASSERT_TRUE(panel_load_background(kBackground));
  EXPECT_EQ(block[0], 1) << "read again";
}

TEST_F(Backgrounds, TheDrawingContextRepaintsTheBackgroundUnderAGadget) {
  ASSERT_GE(ResPile().compound(kPicture, {picture(320, 400, 6)}).open("p.res"), 0);
  PanelFrame frame{};
  _GUIcontext* before = TheGUIcontext;
  // Saves the current GUI context in frame; panel_cleanup_gui needs the same frame to put it back.
  panel_setup_gui(&frame);
  EXPECT_EQ(TheGUIcontext, &panel_gui_context);
  std::fill(display->device->page0.begin(), display->device->page0.end(), uint8_t(0xEE));
  const Rect r{30, 40, 70, 52};
  // No background yet: nothing to repaint.
  TheGUIcontext->setup(&r);
  TheGUIcontext->clear(&r);
  TheGUIcontext->done(TheGUIcontext);
  // A point inside r that still has the fill: without a background, clear must leave the screen
  // alone and not end in the fatal message.
  EXPECT_EQ(display->pixel(31, 41), 0xEE);

  ASSERT_TRUE(panel_load_background(kBackground));
  // setup moves drawing to the screen canvas and done must return to this one, so the two calls
  // have to be paired around clear.
  grs_canvas* outside = grd_canvas;
  TheGUIcontext->setup(&r);
  EXPECT_EQ(grd_canvas, grd_screen_canvas);
  TheGUIcontext->clear(&r);
  TheGUIcontext->done(TheGUIcontext);
  EXPECT_EQ(grd_canvas, outside);
  // The area checked is two pixels wider than r on each side. The right and bottom edges are
  // exclusive: column 69 is repainted, column 70 keeps the fill.
  for (int y = 38; y < 54; y++)
    for (int x = 28; x < 72; x++) {
      const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      ASSERT_EQ(display->pixel(x, y), in ? pattern(x, y, 6) : 0xEE) << x << ", " << y;
    }
  panel_cleanup_gui(&frame);
  EXPECT_EQ(TheGUIcontext, before);
}

// ---------------------------------------------------------------------------
// The pointer

class Pointer : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    StartDisplay();
  }
  // A 5 x 3 cursor: its pixels run 0..3 and its record gives 1..3 their
  // colours.
  static Bytes cursor_item(int w, int h) {
    Bytes px(size_t(w) * size_t(h));
    for (size_t i = 0; i < px.size(); i++) px[i] = uint8_t(i % 4);
    const uint32_t at = first_item_offset(1) + 28 + uint32_t(px.size());
    // The 2 and 1 are the hot spot; the record starts at entry 1, so pixel value 1 means the first
    // of kColours.
    return frame_item(w, h, px, 2, 1, at, palette_record(1, kColours));
  }
  static inline const Bytes kColours = {250, 10, 10, 10, 250, 10, 10, 10, 250};
  // A background showing the palette pal.
  void Show(const Bytes& pal, Id id) {
    ASSERT_TRUE(panel_load_background(MKREF(id, 0)));
    panel_draw_background();
    // A failed ASSERT here leaves only this helper, and the calling test carries on.
    ASSERT_EQ(current_pal(), pal);
  }
};

// The first fit goes from the cursor's own palette record to the panel's colours. Later fits start
// from the pixels as they stand and the palette they were last fitted to, so the record plays no
// part in them.
TEST_F(Pointer, ItsPixelsAreRefittedToThePanelsColoursAndZeroStays) {
  const Bytes first_pal = palette(3, 5, 7), second_pal = palette(7, 3, 1);
  ASSERT_GE(ResPile()
                .compound(3100, {cursor_item(5, 3)})
                .compound(kPicture, {picture(320, 400, 1, 0, first_pal)})
                .compound(kPicture + 1, {picture(320, 400, 1, 0, second_pal)})
                .open("p.res"),
            0);
  Show(first_pal, kPicture);
  panel2_setup_cursor(MKREF(3100, 0), &panel_cursor);
  EXPECT_EQ(panel_cursor_ref, MKREF(3100, 0));
  ASSERT_NE(panel_cursor.func, nullptr);
  EXPECT_EQ(panel_cursor.hotspot.x, 2);
  EXPECT_EQ(panel_cursor.hotspot.y, 1);
  ASSERT_EQ(panel_cursor_bm.bits, panel_cursor_bits);
  ASSERT_EQ(panel_cursor_bm.w, 5);
  ASSERT_EQ(panel_cursor_bm.h, 3);
  // A copy is needed because the next refit overwrites panel_cursor_bits in place.
  std::vector<uint8_t> fitted(panel_cursor_bits, panel_cursor_bits + 15);
  for (int i = 0; i < 15; i++) {
    const int made = i % 4;
    // Pixel 5, for example, was made as 5 % 4 = 1, so it should now be the entry nearest to 250,
    // 10, 10. Value 0 is kept as it is, and plain_nearest never returns 0, so no coloured pixel
    // can become one.
    const uint8_t want = made ? uint8_t(nearest(&kColours[3 * (made - 1)], first_pal)) : 0;
    EXPECT_EQ(fitted[size_t(i)], want) << i;
  }
  // The palette of the last fit is remembered; it decides whether a refit is due and gives the
  // colours to start from.
  EXPECT_EQ(Bytes(panel_cursor_pal, panel_cursor_pal + 768), first_pal);

  // The same panel colours: nothing moves.
  panel2_setup_cursor(MKREF(3100, 0), &panel_cursor);
  EXPECT_EQ(std::vector<uint8_t>(panel_cursor_bits, panel_cursor_bits + 15), fitted);

  // Other colours: from the ones it stands for now.
  Show(second_pal, kPicture + 1);
  panel2_setup_cursor(MKREF(3100, 0), &panel_cursor);
  for (int i = 0; i < 15; i++) {
    // Looks the fitted pixel up in first_pal, not in kColours: the expected value is the nearest
    // to a colour that was itself only the nearest.
    const uint8_t want = fitted[size_t(i)] ? uint8_t(nearest(&first_pal[3 * fitted[size_t(i)]], second_pal)) : 0;
    EXPECT_EQ(panel_cursor_bits[i], want) << i;
  }
  EXPECT_EQ(Bytes(panel_cursor_pal, panel_cursor_pal + 768), second_pal);
}

TEST_F(Pointer, ACursorLargerThanItsBufferEndsTheGame) {
  // 64 x 32 is 2048 pixels and is accepted; one more row makes 2112 and must be refused before it
  // reaches the buffer.
  ASSERT_GE(ResPile().compound(3100, {cursor_item(64, 32)}).compound(3101, {cursor_item(64, 33)}).open("p.res"), 0);
  EXPECT_EQ(fatal_message([] { panel2_setup_cursor(MKREF(3100, 0), &panel_cursor); }), "");
  EXPECT_EQ(panel_cursor_bm.w, 64);
  EXPECT_EQ(fatal_message([] { panel2_setup_cursor(MKREF(3101, 0), &panel_cursor); }), PANEL_CURSOR_TOO_BIG);
}

TEST_F(Pointer, AMissingCursorDrawsNothing) {
  panel2_setup_cursor(MKREF(3199, 0), &panel_cursor);
  EXPECT_TRUE(reported("Panel cursor 3199:0 is missing"));
  EXPECT_EQ(panel_cursor.func, nullptr);
  // The reference goes to 0 too, so the missing cursor is not remembered as the one in place.
  EXPECT_EQ(panel_cursor_ref, 0u);
}

// ---------------------------------------------------------------------------
// Whole panels

constexpr Id kPage = 3200;  // the test panel's background id

// The parts of a gadget event that the tests look at, copied out in the handler so that nothing
// needs the event afterwards.
struct Recorded {
  uint32_t type;
  uint16_t kind, action;
  int32_t value;
};
// The callbacks are plain functions with no access to the fixture, so their results go to globals,
// which Panels::SetUp clears.
std::vector<Recorded> list_events;

bool record_list_event(uiEvent* ev, Region*, void*) {
  list_events.push_back({ev->type, gadg_kind(ev), gadg_action(ev), gadg_value(ev)});
  return true;
}

// Left, top, right, bottom. The centres matter to the pointer test: button 0 has 30, 20 and button
// 2 has (110 + 150) / 2 = 130 and (200 + 260) / 2 = 230.
Rect kRects[3] = {{10, 10, 50, 30}, {60, 10, 100, 30}, {110, 200, 150, 260}};
ButtonDisplay kLooks[3];

// Each pass of the update callback runs the test's script; passes count
// from 1.
std::function<void(_panel2mode*, int)> script;
int passes = 0;
std::vector<std::pair<Ref, bool>> help_shown;
int options_opened = 0;

// The fixture fills in bg_id only, so this relies on cur_bg_id having been set by the time the
// callback runs.
void test_setup_bg(_panel2mode* d) {
  ASSERT_TRUE(panel_load_background(MKREF(d->cur_bg_id, 0)));
  panel_draw_background();
}
void test_cleanup_bg(_panel2mode*) { panel_unload_background(); }
void test_setup_buttons(_panel2mode* d) {
  // The looks are shared by all runs, so each run starts them from the same blank state.
  for (ButtonDisplay& l : kLooks) l = ButtonDisplay{BD_NOTHING, 0, {}, {}, 0};
  ASSERT_EQ(ButtonListInit(&panel_root, d->buttons, 0, 3, kRects, kLooks), 0);
  // Comes after ButtonListInit, which sets up the list that the handler is attached to.
  ASSERT_EQ(uiInstallHandler(d->buttons, UI_EVENT_GADGET, record_list_event, nullptr, nullptr), 0);
}
void test_cleanup_buttons(_panel2mode* d) { ButtonListDestroy(d->buttons); }
void test_update(_panel2mode* d) {
  // A panel that ignores its way out would hang the test run; the 51st pass records a failure and
  // leaves with -1 instead.
  if (++passes > 50) {
    ADD_FAILURE() << "the panel never left";
    loopmode_unwind(-1);
    return;
  }
  // An empty std::function throws when called, and a test may run without a script.
  if (script) script(d, passes);
}

int16_t record_help(Ref page, bool force) {
  help_shown.push_back({page, force});
  return 0;
}
bool record_options(uint16_t, uint32_t, void*) {
  options_opened++;
  return true;
}

class Panels : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    StartDisplay(0);  // 320 x 200: the panel switches to its own screen
    ASSERT_GE(ResPile().compound(kPage, {picture(320, 400, 9)}).open("panel.res"), 0);
    list_events.clear();
    help_shown.clear();
    options_opened = 0;
    script = nullptr;
    passes = 0;
    // The hooks are global; TearDown puts these back so that other tests don't end up in the
    // recorders.
    saved_help_ = do_help_screen_hook;
    saved_options_ = fbo_panel_func_hook;
    do_help_screen_hook = record_help;
    fbo_panel_func_hook = record_options;
    // Starts from all zeros, so callbacks, help page and resource file that a test doesn't set are
    // null.
    panel = _panel2mode{};
    panel.flags = LOOPMODE_UI;
    panel.enter = Panel2_enter;
    panel.loop = Panel2_loop;
    panel.exit = Panel2_exit;
    panel.frame.mode = 2;
    panel.frame.w = 320;
    panel.frame.h = 400;
    panel.setup_bg = test_setup_bg;
    panel.setup_buttons = test_setup_buttons;
    panel.update = test_update;
    panel.cleanup_bg = test_cleanup_bg;
    panel.cleanup_buttons = test_cleanup_buttons;
    panel.bg_id = kPage;
    panel.first_button = PANEL_POINTER_STAYS;
  }
  void TearDown() override {
    // Scripts capture locals of the test body by reference, and those are gone by now.
    script = nullptr;
    do_help_screen_hook = saved_help_;
    fbo_panel_func_hook = saved_options_;
    PanelTest::TearDown();
  }
  // Runs the panel until it leaves; its exit value.
  int32_t Run() {
    // A value that no test expects, so an exit value that was never written shows up.
    int32_t out = -7;
    EXPECT_EQ(loopmode_push(&panel), 0);
    EXPECT_EQ(loopmode_go(&out), LOOPMODE_NOTHING);
    return out;
  }
  // Only queues the event. The panel sees it once the script has returned and the loop pumps its
  // keys, so its effect can first be observed in the next pass.
  static void Key(uint8_t scan, bool down) { KbQueuePush(kbs_event{scan, uint8_t(down ? 1 : 0)}); }
  static Point Pointer() {
    int16_t x = 0, y = 0;
    MouseGetXY(&x, &y);
    return Point{x, y};
  }

  _panel2mode panel;

 private:
  int16_t (*saved_help_)(Ref, bool) = nullptr;
  hotkey_callback saved_options_ = nullptr;
};

TEST_F(Panels, TheFirstButtonPlacesThePointer) {
  struct Case {
    int32_t first;
    Point at;
  } cases[] = {{2, {130, 230}}, {0, {30, 20}}, {PANEL_POINTER_CENTRE, {160, 200}}, {PANEL_POINTER_STAYS, {77, 88}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    passes = 0;
    panel.first_button = c.first;
    MouseSetScreen(320, 400);
    MouseConstrainXY(0, 0, 320, 400);
    // A spot that is no button's centre nor the screen's, so a pointer left alone can be told from
    // one that was moved.
    MousePutXY(77, 88);
    Point seen{-1, -1};
    script = [&](_panel2mode*, int) {
      seen = Pointer();
      // One pass is enough, as the pointer is placed before the first update.
      loopmode_unwind(0);
    };
    Run();
    EXPECT_EQ(seen.x, c.at.x);
    EXPECT_EQ(seen.y, c.at.y);
  }
}

TEST_F(Panels, SpacePressesTheFirstButtonOnItsRelease) {
  // The second value is negative and names no button, so Space has nothing to press and no event
  // may come.
  for (const int32_t first : {1, PANEL_POINTER_CENTRE}) {
    SCOPED_TRACE(first);
    passes = 0;
    list_events.clear();
    panel.first_button = first;
    size_t after_press = 99;
    script = [&](_panel2mode*, int pass) {
      if (pass == 1) Key(0x39, true);
      if (pass == 2) {
        // By the second pass the press has been handled; the count taken here shows whether it
        // alone set anything off.
        after_press = list_events.size();
        Key(0x39, false);
      }
      if (pass == 3) loopmode_unwind(0);
    };
    Run();
    EXPECT_EQ(after_press, 0u);
    if (first < 0) {
      EXPECT_TRUE(list_events.empty());
      continue;
    }
    ASSERT_EQ(list_events.size(), 1u);
    EXPECT_EQ(list_events[0].type, UI_EVENT_GADGET);
    EXPECT_EQ(list_events[0].kind, GADG_LIST);
    EXPECT_EQ(list_events[0].action, 0x402);
    // The event's value is the index of the button pressed, here 1.
    EXPECT_EQ(list_events[0].value, first);
  }
}

TEST_F(Panels, EscLeavesForTheFrontEndOnItsRelease) {
  bool after_press = false;
  // The script never unwinds, so it must be the key itself that ends the loop.
  script = [&](_panel2mode*, int pass) {
    if (pass == 1) Key(0x01, true);
    if (pass == 2) {
      after_press = true;
      Key(0x01, false);
    }
  };
  EXPECT_EQ(Run(), fbocode_pack(fbocode{0, 0, 0}));
  EXPECT_TRUE(after_press) << "still there after the press";
  // The release queued in pass 2 takes effect before a third update.
  EXPECT_EQ(passes, 2);
}

TEST_F(Panels, AltXLeavesTheGame) {
  script = [&](_panel2mode*, int pass) {
    if (pass == 1) {
      // Alt goes down first and comes up last, so it is held for both the press and the release of
      // x.
      Key(0x38, true);
      Key(0x2D, true);
      Key(0x2D, false);
      Key(0x38, false);
    }
  };
  EXPECT_EQ(Run(), fbocode_pack(FBO_LEAVE_GAME));
  EXPECT_EQ(still_playing_game, 0);
}

TEST_F(Panels, HelpOnEnterAndOnItsKeysAndTheOptionsKey) {
  panel.help = MKREF(3300, 1);
  script = [&](_panel2mode*, int pass) {
    if (pass == 1) {
      Key(0x38, true);  // Alt+h
      Key(0x23, true);
      Key(0x23, false);
      Key(0x38, false);
      // Alt has been released by now, so this counts as a plain o. It stays down until the next
      // pass, where nothing may have opened yet.
      Key(0x18, true);  // o, on its release
    }
    if (pass == 2) {
      EXPECT_EQ(options_opened, 0);
      Key(0x18, false);
    }
    if (pass == 3) loopmode_unwind(0);
  };
  Run();
  ASSERT_EQ(help_shown.size(), 2u);
  EXPECT_EQ(help_shown[0], std::make_pair(MKREF(3300, 1), false)) << "the first-time page on entering";
  EXPECT_EQ(help_shown[1], std::make_pair(MKREF(3300, 1), true)) << "the help key";
  EXPECT_EQ(options_opened, 1);
}

TEST_F(Panels, TheScreenComesFromTheNextButThreeResourceWhenThereIsOne) {
  // Without the resource comes first: once mode.res is open, kPage + 4 exists for the rounds after
  // it.
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own);
    passes = 0;
    // Set again each round, so that neither depends on what an earlier run left in the frame.
    panel.frame.mode = 2;
    panel.frame.w = 320;
    panel.frame.h = 400;
    // From 320 x 200 each time.
    set_graphics_mode_wh(0, -1, -1);
    if (own) {
      // Eight bytes, little-endian: a 32-bit mode, then 16-bit width and height. They take
      // precedence over the values in panel.frame.
      Bytes frame(8);
      PutLE32(&frame[0], 20);
      PutLE16(&frame[4], 640);
      PutLE16(&frame[6], 480);
      ASSERT_GE(ResPile().compound(kPage, {picture(320, 400, 9)}).plain(kPage + 4, frame).open("mode.res"), 0);
    }
    int mode = -1, w = -1, h = -1;
    script = [&](_panel2mode*, int) {
      mode = grd_mode;
      w = grd_screen_canvas->bm.w;
      h = grd_screen_canvas->bm.h;
      loopmode_unwind(0);
    };
    Run();
    EXPECT_EQ(mode, own ? 20 : 2);
    EXPECT_EQ(w, own ? 640 : 320);
    EXPECT_EQ(h, own ? 480 : 400);
    // Whatever mode the panel runs in, the saved fields must describe the 320 x 200 screen it
    // found.
    EXPECT_EQ(panel.frame.saved_mode, 0);
    EXPECT_EQ(panel.frame.saved_w, 320);
    EXPECT_EQ(panel.frame.saved_h, 200);
  }
}

TEST_F(Panels, LeavingRestoresWhatItFound) {
  // A value unlike the panel's own context, so that a restored context can be told from a leftover
  // one.
  HotkeyContext = 0x05;
  uiSlab* before = nullptr;
  uiGetCurrentSlab(&before);
  _GUIcontext* context = TheGUIcontext;
  uint32_t inside = 0;
  uiSlab* inside_slab = nullptr;
  script = [&](_panel2mode*, int) {
    // Taken while the panel runs, to show that context and slab really were switched; otherwise
    // the checks for their return would prove nothing.
    inside = HotkeyContext;
    uiGetCurrentSlab(&inside_slab);
    loopmode_unwind(0);
  };
  Run();
  EXPECT_EQ(inside, PANEL_CONTEXT);
  EXPECT_EQ(inside_slab, &panel_slab);
  EXPECT_EQ(HotkeyContext, 0x05u);
  uiSlab* after = nullptr;
  uiGetCurrentSlab(&after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(TheGUIcontext, context);
  EXPECT_FALSE(_panel_slab_setup);
  EXPECT_EQ(panel.buttons, nullptr);
}

TEST_F(Panels, TheBackgroundIsShownAndTheResourceFileOpenWhileThePanelRuns) {
  // Made, then closed: the panel opens it.
  ASSERT_EQ(ResCloseResFile(ResPile().compound(3400, {picture(8, 8, 1)}).open("extra.res")), 0);
  // Were the file still open, the check inside the panel would pass without the panel opening
  // anything.
  ASSERT_FALSE(ResInUse(3400));
  panel.resfile = "extra.res";
  bool open_inside = false, shown = false;
  script = [&](_panel2mode*, int) {
    open_inside = ResInUse(3400);
    // Row 300 exists only on the panel's 320 x 400 screen, not on the 320 x 200 one the test
    // starts with. The pixel there should be (600 + 1500 + 9) % 200 + 20 = 129.
    shown = display->pixel(200, 300) == pattern(200, 300, 9);
    loopmode_unwind(0);
  };
  Run();
  EXPECT_TRUE(open_inside);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(ResInUse(3400)) << "closed on exit";
}

}  // namespace
