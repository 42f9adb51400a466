// The instructor's notepad: a change drawn once per display page and then
// left alone, the texts it takes and ignores, the font that fits the
// notepad rectangle, the picture's colours from its own palette record,
// the wrappers, and the frame's notepad at e9 of the page being drawn.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "2d.h"
#include "notepad.h"
#include "overfix.h"
#include "pelorglob.h"
#include "test_font.h"
#include "window.h"

namespace {

constexpr int kArtW = 40, kArtH = 30;
constexpr uint8_t kPaper = 1, kRule = 2;

// Paper with one rule across row 20; the record gives colour 1 screen
// colour 37 and colour 2 screen colour 70.
Bytes art_item(uint32_t item_offset, int first, const Bytes& rgb) {
  Bytes px(size_t(kArtW) * kArtH, kPaper);
  for (int x = 0; x < kArtW; x++) px[20 * kArtW + x] = kRule;
  const uint32_t record = item_offset + 28 + uint32_t(px.size());
  return frame_item(kArtW, kArtH, px, 0, 0, record, palette_record(first, rgb));
}
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const Bytes kArtColours = cat(overlay_rgb(37), overlay_rgb(70));

class NotepadTest : public OverlayTest {
 protected:
  Notepad pad;
  std::vector<uint8_t> mono = make_test_font(false), colour = make_test_font(true);

  bool two_pages = true;

  void SetUp() override {
    OverlayTest::SetUp();
    StartScreen(two_pages);
  }
  // The shared pad goes with the test that made it.
  void TearDown() override {
    delete instruct_npad;
    instruct_npad = nullptr;
    OverlayTest::TearDown();
  }
  // The art of aircraft 0 at 320x200 (7555), the alternative font of the
  // video mode (923) a mono font drawing in the text colour, the other
  // (927) a colour font, and the layout's notepad rectangle of the given
  // height.
  void pile(int notepad_height = 100, bool art = true) {
    ResPile p;
    if (art) p.compound(7555, {art_item(first_item_offset(1), 1, kArtColours)});
    p.plain(923, mono).plain(927, colour);
    p.compound(10151, overlay_layout(ImageExtent(0, 100, 60, 40), ImageExtent(200, 100, 60, notepad_height)));
    ASSERT_GE(p.open("cokres.res"), 0);
  }
  // Whether a draw put anything on a fresh canvas.
  bool drew(bool only_if_needed) {
    MemCanvas c(kArtW + 20, kArtH + 20);
    pad.draw_text(&c.canvas, only_if_needed);
    return c.inked() > 0;
  }
  // How many of six frames draw after the text is written.
  int draws_after(const char* s) {
    pad.write(s);
    int draws = 0;
    for (int frame = 0; frame < 6; frame++) draws += drew(true);
    return draws;
  }
  static std::set<int> colours(const MemCanvas& c) {
    std::set<int> s;
    for (uint8_t p : c.pixels) s.insert(p);
    return s;
  }
};

}  // namespace

TEST_F(NotepadTest, AChangeIsDrawnOncePerPageThenNotUntilTheNext) {
  pile();
  pad.reset_clut();
  EXPECT_EQ(draws_after("abc"), 2);
  EXPECT_EQ(pad.redraw, 0);
  EXPECT_EQ(draws_after("bad"), 2);
  // A full draw draws whatever is owed, and owes nothing afterwards.
  EXPECT_TRUE(drew(false));
  EXPECT_EQ(pad.redraw, 0);
  EXPECT_FALSE(drew(true));
}

class OnePageNotepadTest : public NotepadTest {
 protected:
  OnePageNotepadTest() { two_pages = false; }
};

TEST_F(OnePageNotepadTest, ADisplayOfOnePageDrawsAChangeOnce) {
  pile();
  pad.reset_clut();
  // The first draw in a view mode owes two more.
  EXPECT_EQ(draws_after("abc"), 2);
  EXPECT_EQ(draws_after("bad"), 1);
  curPelorMode = 3;
  EXPECT_EQ(draws_after("cab"), 2);
}

TEST_F(NotepadTest, ANullTextOrAZeroReferenceLeavesPageAndCount) {
  pile();
  pad.reset_clut();
  pad.write("abc");
  drew(true);
  drew(true);
  ASSERT_EQ(pad.redraw, 0);
  pad.write(static_cast<const char*>(nullptr));
  Ref none = 0;
  pad.write(none);
  EXPECT_STREQ(pad.text, "abc");
  EXPECT_EQ(pad.redraw, 0);
}

TEST_F(NotepadTest, AReferenceWritesItsTextCutTo511Characters) {
  ResPile p;
  const std::string long_text(600, 'e');
  p.strings(550, {"first", long_text});
  ASSERT_GE(p.open("strings.res"), 0);
  pad.write(MKREF(550, 0));
  EXPECT_STREQ(pad.text, "first");
  EXPECT_EQ(pad.redraw, 2);
  pad.write(MKREF(550, 1));
  EXPECT_EQ(std::string(pad.text), long_text.substr(0, 511));
  pad.write(long_text.c_str());
  EXPECT_EQ(std::string(pad.text), long_text.substr(0, 511));
}

TEST_F(NotepadTest, AnEmptyTextDrawsNothingNotEvenThePicture) {
  pile();
  pad.reset_clut();
  pad.new_page();
  EXPECT_FALSE(drew(false));
  EXPECT_FALSE(drew(true));
  EXPECT_EQ(pad.redraw, 2) << "nothing drawn, nothing paid";
}

// The picture through its colour table, the text in colour 58 at the
// origin of the video mode (3, 14) in the alternative font of font mode 0.
TEST_F(NotepadTest, PictureThroughItsPaletteAndTextAtTheOrigin) {
  pile();
  pad.reset_clut();
  pad.write("hh");
  MemCanvas c(kArtW + 20, kArtH + 20);
  pad.draw_text(&c.canvas, false);
  EXPECT_EQ(c.at(0, 0), 37);
  EXPECT_EQ(c.at(kArtW - 1, 20), 70);
  EXPECT_EQ(c.at(kArtW, 0), 0) << "nothing beyond the picture";
  // 'h' is 5 wide and 5 high from (3, 14); its pixel (i, j) is set when
  // (i + j + 'h') % 3 != 0.
  for (int j = 0; j < TEST_FONT_HEIGHT; j++)
    for (int i = 0; i < 5; i++) EXPECT_EQ(c.at(3 + i, 14 + j), test_font_set('h', i, j) ? 58 : 37) << i << " " << j;
}

// The work palette is black outside the record, and a record running past
// entry 255 is cut there.
TEST_F(NotepadTest, TheRecordIsCutAt256AndTheRestIsBlack) {
  Bytes rgb;
  for (int i = 0; i < 10; i++) rgb = cat(rgb, overlay_rgb(100 + i));
  ResPile p;
  p.compound(7555, {art_item(first_item_offset(1), 250, rgb)});
  ASSERT_GE(p.open("cokres.res"), 0);
  memset(pad.clut, 99, sizeof pad.clut);
  pad.reset_clut();
  for (int i = 250; i < 256; i++) EXPECT_EQ(pad.clut[i], 100 + (i - 250)) << i;
  for (int i : {0, 1, 2, 249}) EXPECT_EQ(pad.clut[i], 0) << i;
  EXPECT_EQ(pad.clut_vid_mode, 0);
  EXPECT_EQ(pad.redraw, 2);
}

TEST_F(NotepadTest, WithoutArtTheTextStillShows) {
  pile(100, false);
  pad.reset_clut();
  pad.write("hh");
  MemCanvas c(kArtW, kArtH);
  pad.draw_text(&c.canvas, false);
  EXPECT_EQ(colours(c), (std::set<int>{0, 58}));
  EXPECT_EQ(notepad_width(), 0);
}

// Font mode 2 takes the alternative font (mono, colour 58) when the text
// in its own (the colour font) would run past the notepad rectangle; other
// font modes draw the font as it is.
TEST_F(NotepadTest, FontModeTwoTakesTheAlternativeFontForATextTooTall) {
  const char* tall = "hhhh hhhh hhhh hhhh";  // four lines at a width of 37
  struct Case {
    int mode, height;
    bool colour_font;
  } cases[] = {{2, 100, true}, {2, 20, false}, {1, 20, true}, {0, 100, false}};
  for (const Case& k : cases) {
    ResShutdown();
    ResStartup();
    pile(k.height);
    pad.reset_clut();
    pad.font_mode = uint8_t(k.mode);
    pad.write(tall);
    MemCanvas c(kArtW, kArtH + 40);
    pad.draw_text(&c.canvas, false);
    const std::set<int> used = colours(c);
    EXPECT_EQ(used.count(58) == 0, k.colour_font) << "mode " << k.mode << " height " << k.height;
    // The colour font's pixels are its character codes and up.
    EXPECT_EQ(used.count('h'), k.colour_font ? 1u : 0u) << "mode " << k.mode << " height " << k.height;
  }
}

TEST_F(NotepadTest, TheWrappers) {
  pile();
  EXPECT_FALSE(fs_notepad_up()) << "no pad yet";
  notepad_write_text("abc");
  notepad_clear();
  notepad_set_font_mode(2);
  Notepad* made = notepad_make();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(notepad_make(), made);
  notepad_write_text("abc");
  EXPECT_STREQ(instruct_npad->text, "abc");
  EXPECT_FALSE(fs_notepad_up());
  set_pref(Pref::fullscreen, 1);
  EXPECT_FALSE(fs_notepad_up());
  set_pref(Pref::fullscreen, 2);
  EXPECT_TRUE(fs_notepad_up());
  for (int mode = 0; mode < 6; mode++) {
    curPelorMode = mode;
    EXPECT_TRUE(notepad_visible()) << mode;
  }
  set_pref(Pref::fullscreen, 1);
  for (int mode = 0; mode < 6; mode++) {
    curPelorMode = mode;
    EXPECT_EQ(notepad_visible(), mode == 0 || mode == 4) << mode;
  }
  notepad_clear();
  EXPECT_STREQ(instruct_npad->text, "");
  set_pref(Pref::fullscreen, 2);
  EXPECT_FALSE(fs_notepad_up());
  notepad_set_font_mode(2);
  EXPECT_EQ(instruct_npad->font_mode, 2);
  EXPECT_EQ(notepad_width(), kArtW);
  // The art of the video mode and aircraft in use.
  cur_vid_mode = 1;
  EXPECT_EQ(notepad_width(), 0);
}

// Over the frames of a two-page cockpit the text lands at e9 of both
// pages, and in a view other than the panels only when preference 10 asks.
TEST_F(NotepadTest, TheFramesNotepadLandsAtE9OfBothPages) {
  pile(40);
  const Layout layout = Cokpit::which_layout(1, 0);
  TestCokpit cokpit(layout);
  Notepad* np = notepad_make();
  np->reset_clut();
  np->write("hh");
  auto pixel = [&](int page, int x, int y) {
    const grs_canvas* c = cokpit.page_canvas[page];
    return c->bm.bits[size_t(y) * c->bm.row + size_t(x)];
  };
  auto wipe = [&] {
    for (int p = 0; p < 2; p++) {
      grs_canvas* c = cokpit.page_canvas[p];
      for (int y = 0; y < c->bm.h; y++) memset(c->bm.bits + size_t(y) * c->bm.row, 0, size_t(c->bm.w));
    }
  };
  ASSERT_NE(cokpit.page_canvas[0], cokpit.page_canvas[1]);
  // The display moves the pointers of what lies over its pages: none of
  // the notepad's is left with it.
  const int watched = dev->PageMonitor(0).Count() + dev->PageMonitor(1).Count();
  for (int mode : {0, 3}) {
    curPelorMode = mode;
    set_pref(Pref::fullscreen, 0);
    wipe();
    std::set<int> drawn_on;
    for (int frame = 0; frame < 4; frame++) {
      cokpit.frame_start();
      notepad_frame(&cokpit);
      if (pixel(cokpit.drawing_page, 200, 100) == 37) drawn_on.insert(cokpit.drawing_page);
    }
    if (mode == 3) {
      EXPECT_TRUE(drawn_on.empty());
      set_pref(Pref::fullscreen, 2);
      np->write("hh");
      for (int frame = 0; frame < 4; frame++) {
        cokpit.frame_start();
        notepad_frame(&cokpit);
        if (pixel(cokpit.drawing_page, 200, 100) == 37) drawn_on.insert(cokpit.drawing_page);
      }
    }
    EXPECT_EQ(drawn_on, (std::set<int>{0, 1})) << "mode " << mode;
    EXPECT_EQ(dev->PageMonitor(0).Count() + dev->PageMonitor(1).Count(), watched) << "mode " << mode;
    for (int p = 0; p < 2; p++) {
      EXPECT_EQ(pixel(p, 199, 100), 0) << "nothing left of e9";
      EXPECT_EQ(pixel(p, 200 + 3 + 1, 100 + 14), test_font_set('h', 1, 0) ? 58 : 37) << p;
      EXPECT_EQ(pixel(p, 200 + 3 + 2, 100 + 14), test_font_set('h', 2, 0) ? 58 : 37) << p;
    }
  }
}
