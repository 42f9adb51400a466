// The comment rows: which choices a row takes, the good flag, the edge
// arrows at their places, free texts and the wording that stays with its
// choice.
#include <cstring>
#include <memory>
#include <set>

#include "comstr.h"
#include "gametest.h"
#include "pelorglob.h"
#include "pelortext.h"
#include "qzrand.h"
#include "test_font.h"

namespace {

constexpr int kW = 160, kH = 90;

// A 3 x 2 arrow of one colour per item: colour 100 + item.
Bytes arrow_item(int item, int w = 3, int h = 2) { return frame_item(w, h, Bytes(size_t(w * h), uint8_t(100 + item))); }

class CommentRows : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    init_message();
    cur_vid_mode = 2;
    std::vector<Bytes> arrows;
    for (int i = 0; i < 24; i++) arrows.push_back(arrow_item(i));
    // Item 0 doubles as the palette: 768 bytes at least.
    arrows[0].resize(768, 0);
    std::vector<std::string> words(120);
    words[5] = "abc";   // row 0 choice 4
    words[99] = "hhh";  // a second wording for the test that needs one
    ASSERT_GE(ResPile().plain(919, make_test_font(false)).compound(Comment_string::arrow_art, arrows)
                  .strings(Comment_string::strings, words).open("cokres.res"),
              0);
    text_init();
  }
};

TEST_F(CommentRows, ChoicesOutsideTheRowsAndTheVocabularyAreRefused) {
  struct Case {
    int row, choice;
    bool valid;
  } cases[] = {{0, 41, false}, {0, -2, false}, {6, 4, false}, {-1, 4, false},
               {0, 40, true},  {5, -1, true},  {1, 3, true},  {0, 0, true}};
  for (const Case& k : cases) {
    Comment_string d;
    d.set_choice(0, 4, 1);
    EXPECT_EQ(d.set_choice(k.row, k.choice), k.valid) << k.row << " " << k.choice;
    if (!k.valid) {
      for (int r = 0; r < Comment_string::rows; r++) EXPECT_EQ(d.choice[r], r == 0 ? 4 : -1);
      EXPECT_EQ(d.good[0], 1);
    } else {
      EXPECT_EQ(d.choice[k.row], k.choice);
      // A correction is any choice above 0 not said as good.
      EXPECT_EQ(d.good[k.row], k.choice < 1) << k.row << " " << k.choice;
    }
  }
}

TEST_F(CommentRows, AChoiceWithoutAFragmentDrawsNothingButIsACorrection) {
  Comment_string c;
  c.init(Fixpoint::from_raw(0), 9, 5);
  ASSERT_TRUE(c.set_choice(1, 3));
  EXPECT_EQ(c.good[1], 0);
  MemCanvas canvas(kW, kH);
  c.output(&canvas.canvas);
  EXPECT_EQ(canvas.inked(), 0);
  // The same place with a fragment of the vocabulary draws.
  c.set_choice(0, 4);
  c.output(&canvas.canvas);
  EXPECT_GT(canvas.inked(), 0);
}

// Each arrow's colour tells which item was drawn; its top left corner is
// where it was drawn.
TEST_F(CommentRows, RowValuesBeyondSevenDrawTheirEdgeArrowAtItsPlace) {
  struct Case {
    int row, value;
    int k;  // -1 none
    int x, y;
  } cases[] = {
      {1, 7, -1, 0, 0},   {1, -7, -1, 0, 0},  {2, 7, -1, 0, 0},  {2, -7, -1, 0, 0}, {3, 7, -1, 0, 0},
      {3, -7, -1, 0, 0},  {1, 8, 1, 1, kH / 3}, {1, -8, 2, kW - 1 - 3, kH / 3},   {2, 8, 5, kW / 2, 1},
      {2, -8, 0, kW / 2, kH - 2 - 1},       {3, 8, 3, 1, 2 * kH / 3},          {3, -8, 4, kW - 1 - 3, 2 * kH / 3},
  };
  for (const Case& k : cases) {
    Comment_string c;
    c.arrow(k.row, k.value);
    c.prep_arrows(0);
    EXPECT_TRUE(c.all_positive());
    MemCanvas canvas(kW, kH);
    c.output(&canvas.canvas);
    if (k.k < 0) {
      EXPECT_EQ(canvas.inked(), 0) << k.row << " " << k.value;
      continue;
    }
    const int colour = 100 + 6 * 2 + k.k;
    EXPECT_EQ(canvas.inked(), 6) << k.row << " " << k.value;
    EXPECT_EQ(canvas.at(k.x, k.y), colour) << k.row << " " << k.value;
    EXPECT_EQ(canvas.at(k.x + 2, k.y + 1), colour) << k.row << " " << k.value;
  }
  Comment_string c;
  c.arrow(3, 9);
  EXPECT_FALSE(c.all_positive());
}

TEST_F(CommentRows, EdgeArrowsComeOnlyForAKnownModeOutsideLessonsThreeAndThirtyFour) {
  struct Case {
    int mode, lesson, arrow_mode;
    bool drawn;
  } cases[] = {{0, 0, 4, true}, {3, 5, 4, true}, {4, 0, 4, false}, {-1, 0, 4, false},
               {2, 3, 4, false}, {2, 34, 4, false}, {2, 0, 0, false}, {2, 0, 3, false}};
  for (const Case& k : cases) {
    cur_vid_mode = k.mode;
    Comment_string c;
    c.lesson = &k.lesson;
    c.arrow_mode = k.arrow_mode;
    c.arrow(2, 20);
    c.prep_arrows(0);
    MemCanvas canvas(kW, kH);
    c.output(&canvas.canvas);
    EXPECT_EQ(canvas.inked() > 0, k.drawn) << k.mode << " " << k.lesson << " " << k.arrow_mode;
    if (k.drawn) {
      EXPECT_EQ(canvas.at(kW / 2, 1), 100 + 6 * k.mode + 5);
    }
  }
}

TEST_F(CommentRows, AFreeTextOf160CharactersKeepsTheOldOne) {
  Comment_string c;
  c.set_variable(2, "abc");
  EXPECT_EQ(c.choice[2], Comment_string::free_text);
  EXPECT_EQ(c.good[2], 0);
  ComStr& f = *c.fragment[2][Comment_string::free_text];
  EXPECT_STREQ(f.echo_last(), "abc");
  c.set_variable(2, std::string(160, 'a').c_str(), 1);
  EXPECT_STREQ(f.echo(), "abc");
  EXPECT_EQ(c.good[2], 1);
  const std::string longest(159, 'b');
  c.set_variable(2, longest.c_str());
  EXPECT_EQ(f.echo_last(), longest);
  // Every row has a free text, and a free text is never out of the table.
  for (int r = 0; r < Comment_string::rows; r++) EXPECT_TRUE(c.fragment[r][Comment_string::free_text]);
  c.set_variable(6, "abc");
  for (int r = 0; r < Comment_string::rows; r++) EXPECT_NE(c.choice[r], -2);
}

// With two wordings the fragment picks one at random; a row keeps it for as
// long as its choice stays, and may pick again when the choice comes back.
TEST_F(CommentRows, AWordingStaysWithItsChoice) {
  MemCanvas abc(kW, kH);
  grd_canvas->gc.fcolor = 5;
  show_font_message("abc", 5, 0);
  MemCanvas hhh(kW, kH);
  grd_canvas->gc.fcolor = 5;
  show_font_message("hhh", 5, 0);
  ASSERT_NE(abc.pixels, hhh.pixels);

  auto c_owner = std::make_unique<Comment_string>();
  Comment_string& c = *c_owner;
  c.init(Fixpoint::from_raw(0), 9, 5);
  ASSERT_EQ(c.fragment[0][4]->add(int(MKREF(Comment_string::strings, 99))), 1);
  EXPECT_EQ(c.fragment[0][4]->add(int(MKREF(Comment_string::strings, 98))), 0);  // two at most
  qz_srand(7);
  std::set<std::string> seen;
  for (int round = 0; round < 12; round++) {
    std::string first;
    for (int frame = 0; frame < 5; frame++) {
      c.clear_comments();
      c.set_choice(0, 4);
      MemCanvas canvas(kW, kH);
      c.output(&canvas.canvas);
      const std::string drawn = canvas.pixels == abc.pixels ? "abc" : canvas.pixels == hhh.pixels ? "hhh" : "?";
      if (frame == 0) first = drawn;
      EXPECT_EQ(drawn, first) << round << " " << frame;
    }
    seen.insert(first);
    // Another choice in between, then back.
    c.set_choice(0, 3);
    MemCanvas other(kW, kH);
    c.output(&other.canvas);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"abc", "hhh"}));
  // A lock on the strings for each fragment's wording shown, none left
  // behind.
  EXPECT_EQ(RESDESC(Comment_string::strings)->lock, 2u);
  c_owner.reset();
  EXPECT_EQ(RESDESC(Comment_string::strings)->lock, 0u);
}

TEST_F(CommentRows, TheColourTableIsNeutralWithoutThePaletteItem) {
  text_term();
  ResShutdown();
  ResStartup();
  Comment_string c;
  for (int i = 0; i < 256; i++) EXPECT_EQ(c.clut[i], i);
}

TEST_F(CommentRows, MultilineAndTheClearingForms) {
  Comment_string c;
  c.set_choice(0, 4);
  c.arrow(1, 5);
  c.multiline(60);
  EXPECT_EQ(c.multiline_n, -1);
  c.multiline(7);
  EXPECT_EQ(c.multiline_n, 7);
  EXPECT_EQ(c.choice[0], -1);
  EXPECT_TRUE(c.variable[7]);
  // While a multiline is set only row 5 is drawn.
  c.set_choice(0, 4);
  MemCanvas canvas(kW, kH);
  c.output(&canvas.canvas);
  EXPECT_EQ(canvas.inked(), 0);
  c.clear_comments();
  EXPECT_EQ(c.multiline_n, -1);
  EXPECT_EQ(c.value[1], 5);
  c.clear_all();
  EXPECT_EQ(c.value[1], 0);
}

}  // namespace
