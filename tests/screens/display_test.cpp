// Button looks drawn by buttondisplay_draw on the test screen, against the
// pixels the placement rule puts where.
#include <cstring>
#include <string>
#include <vector>

#include "qzbytes.h"
#include "screens_fixture.h"
#include "test_font.h"

namespace {

// Builds a frame resource by hand: a header in little-endian fields, then the pixels row by row.
// The 0xEE fill stays in the header bytes that are not set below, so a decoder that relied on them
// being zero would be noticed.
std::vector<uint8_t> frame_item(int w, int h, Point anchor, uint8_t base, uint32_t pal = 0) {
  std::vector<uint8_t> v(FRAMEDESC_HEADER + size_t(w * h), 0xEE);
  v[4] = BMT_FLAT8;
  v[5] = 0;
  PutLE16(&v[6], 0);
  PutLE16(&v[8], uint16_t(w));
  PutLE16(&v[10], uint16_t(h));
  PutLE16(&v[12], uint16_t(w));
  v[14] = v[15] = 0;
  // The cast keeps the bits of a negative anchor: -4 is stored as 0xFFFC and has to be read back
  // as signed.
  PutLE16(&v[16], uint16_t(anchor.x));
  PutLE16(&v[18], uint16_t(anchor.y));
  PutLE32(&v[24], pal);
  // The values run from base to base + 39 and differ between neighbours, so a shifted or skewed
  // picture shows up. For base 20, the pixel at i = 3, j = 2 is 20 + 37 = 57.
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) v[FRAMEDESC_HEADER + size_t(j * w + i)] = uint8_t(base + (i * 5 + j * 11) % 40);
  return v;
}

class Displays : public ScreensTest {
 protected:
  std::vector<uint8_t> Snapshot() const { return std::vector<uint8_t>(pixels, pixels + sizeof pixels); }

  // Where the rule puts an item w x h whose anchor point is `a` from its
  // top-left corner: centred puts the anchor on the rectangle's centre.
  static Point At(const Rect& r, uint16_t flags, int w, int h, Point a) {
    // In the rectangle (10, 8)-(40, 30) the centre is (25, 19), so an item with its anchor at (3,
    // 2) goes to (22, 17).
    Point p{short(r.left + (r.right - r.left) / 2 - a.x), short(r.top + (r.bottom - r.top) / 2 - a.y)};
    // Zero in the masked bits means centred. Along an edge the anchor is ignored: a 12-wide item
    // at the right edge of 40 starts at 28.
    if ((flags & BD_HPLACE) == BD_LEFT) p.x = r.left;
    if ((flags & BD_HPLACE) == BD_RIGHT) p.x = short(r.right - w);
    if ((flags & BD_VPLACE) == BD_TOP) p.y = r.top;
    if ((flags & BD_VPLACE) == BD_BOTTOM) p.y = short(r.bottom - h);
    return p;
  }
  // Left and top belong to the rectangle, right and bottom do not. The screen's own limits are
  // checked too, so Put can take any coordinates.
  static bool In(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom && x >= 0 && y >= 0 && x < kScreenW &&
           y < kScreenH;
  }
  static void Put(std::vector<uint8_t>& img, const Rect& r, int x, int y, uint8_t v) {
    if (In(r, x, y)) img[size_t(y * kScreenW + x)] = v;
  }
  // Steps through the rows by bm.row, which may be larger than the width. Colour 0 is skipped only
  // if the bitmap is marked transparent.
  static void Blit(std::vector<uint8_t>& img, const Rect& r, const grs_bitmap& bm, Point at) {
    for (int j = 0; j < bm.h; j++)
      for (int i = 0; i < bm.w; i++) {
        const uint8_t v = bm.bits[j * bm.row + i];
        if (!((bm.flags & BMF_TRANS) && v == 0)) Put(img, r, at.x + i, at.y + j, v);
      }
  }
  static void Xor(std::vector<uint8_t>& img, const Rect& r, uint8_t c) {
    for (int y = 0; y < kScreenH; y++)
      for (int x = 0; x < kScreenW; x++)
        if (In(r, x, y)) img[size_t(y * kScreenW + x)] ^= c;
  }
  // Compares the whole screen, so a stray pixel outside the rectangle fails as well. At most three
  // differences are reported, to keep a broken picture from flooding the log.
  void ExpectScreen(const std::vector<uint8_t>& want, const std::string& what) {
    int wrong = 0;
    for (int y = 0; y < kScreenH; y++)
      for (int x = 0; x < kScreenW; x++)
        if (Pixel(x, y) != want[size_t(y * kScreenW + x)] && wrong++ < 3)
          ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << int(Pixel(x, y)) << ", not "
                        << int(want[size_t(y * kScreenW + x)]);
  }
};

TEST_F(Displays, FrameDescReadsTheHeaderAndWritesNothing) {
  std::vector<uint8_t> item = frame_item(10, 7, Point{5, -4}, 20, 0x1234);
  const std::vector<uint8_t> before = item;
  FrameDesc fd;
  ASSERT_TRUE(FrameDescDecode(&fd, item.data(), item.size()));
  EXPECT_EQ(fd.bm.type, BMT_FLAT8);
  EXPECT_EQ(fd.bm.w, 10);
  EXPECT_EQ(fd.bm.h, 7);
  EXPECT_EQ(fd.bm.row, 10);
  // The pixels are not copied: the descriptor points into the item, which must outlive it.
  EXPECT_EQ(fd.bm.bits, item.data() + FRAMEDESC_HEADER);
  EXPECT_EQ(fd.anchor.x, 5);
  EXPECT_EQ(fd.anchor.y, -4);
  EXPECT_EQ(fd.pal_offset, 0x1234u);
  EXPECT_EQ(item, before);

  struct Bad {
    const char* what;
    size_t size;
    // Offset of the header field to spoil; -1 leaves the header as it is and only the size is
    // wrong.
    int at;
    uint16_t value;
  };
  const Bad bad[] = {
      {"shorter than the header", FRAMEDESC_HEADER - 1, -1, 0},
      {"pixels past the item", item.size() - 1, -1, 0},
      {"negative width", item.size(), 8, 0xFFFF},
      {"rows shorter than the width", item.size(), 12, 9},
      {"a type frames do not have", item.size(), 4, BMT_FLAT24},
  };
  // Each case starts from a fresh copy of the good item, so exactly one thing is wrong at a time.
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    std::vector<uint8_t> v = item;
    // The type is a single byte. A 16-bit write here would change the byte after it too.
    if (b.at == 4)
      v[4] = uint8_t(b.value);
    else if (b.at >= 0)
      PutLE16(&v[size_t(b.at)], b.value);
    EXPECT_FALSE(FrameDescDecode(&fd, v.data(), b.size));
  }
}

// Computes each expected picture with the helpers above and compares it with the drawn one, for
// every mix of rectangle, kind, placement and highlight: 2 x 3 x 9 x 2 = 108 pictures.
TEST_F(Displays, EachKindLandsWhereItsPlacementPutsIt) {
  // Bitmaps: a pair, 12 x 9 with its anchor at (3, 2); colour 0 is clear.
  uint8_t bits[2][12 * 9];
  // The first bitmap uses 10 to 39 and the second 50 to 79, so drawing the wrong one of the pair
  // cannot go unnoticed.
  for (int k = 0; k < 2; k++)
    for (int i = 0; i < 12 * 9; i++) bits[k][i] = uint8_t(i % 7 == 0 ? 0 : 10 + 40 * k + i % 30);
  grs_bitmap pair[2];
  for (int k = 0; k < 2; k++) gr_init_bitmap(&pair[k], bits[k], BMT_FLAT8, BMF_TRANS, 12, 9);
  // The two frames have different anchors, so when centred the highlighted one must move: in the
  // first rectangle from (21, 14) to (23, 18).
  std::vector<uint8_t> item0 = frame_item(10, 7, Point{4, 5}, 20), item1 = frame_item(10, 7, Point{2, 1}, 70);
  FrameDesc frames[2];
  ASSERT_TRUE(FrameDescDecode(&frames[0], item0.data(), item0.size()));
  ASSERT_TRUE(FrameDescDecode(&frames[1], item1.data(), item1.size()));
  const char* text = "abc";
  const int text_w = test_font_width('a') + test_font_width('b') + test_font_width('c');

  const Rect rects[] = {{10, 8, 40, 30}, {51, 20, 59, 26}};  // the second is smaller than the items
  const uint16_t hplace[] = {0, BD_LEFT, BD_RIGHT}, vplace[] = {0, BD_TOP, BD_BOTTOM};
  for (const Rect& r : rects)
    for (int kind : {BD_BITMAP, BD_TEXT, BD_FRAME})
      for (uint16_t hp : hplace)
        for (uint16_t vp : vplace)
          for (int hl = 0; hl < 2; hl++) {
            const std::string what = "kind " + std::to_string(kind) + " flags " + std::to_string(hp | vp) +
                                     (hl ? " highlighted" : "") + " in rect at " + std::to_string(r.left);
            ButtonDisplay d{};
            d.kind = uint8_t(kind);
            d.flags = uint16_t(hp | vp | BD_XOR_HILITE);
            // The background comes before the snapshot, since the expected picture is built on top
            // of it.
            FillBackground();
            std::vector<uint8_t> want = Snapshot();
            if (kind == BD_BITMAP) {
              // The pair flag means that first.bitmap points to two bitmaps in a row, plain and
              // then highlighted. That leaves the second field free to hold the anchor they share.
              d.kind_flags = BD_BITMAP_PAIR;
              d.first.bitmap = pair;
              d.second.anchor = Point{3, 2};
              Blit(want, r, pair[hl], At(r, d.flags, 12, 9, Point{3, 2}));
            } else if (kind == BD_FRAME) {
              d.first.frame = &frames[0];
              d.second.frame = &frames[1];
              const FrameDesc& f = frames[hl];
              Blit(want, r, f.bm, At(r, d.flags, f.bm.w, f.bm.h, f.anchor));
            } else {
              d.first.text = text;
              // Text first fills its rectangle with the background colour; the other two kinds
              // leave what was there.
              for (int y = 0; y < kScreenH; y++)
                for (int x = 0; x < kScreenW; x++) Put(want, r, x, y, uint8_t(style.bg_color));
              // The text's anchor is its own middle, with the halves rounded down.
              const Point at = At(r, d.flags, text_w, TEST_FONT_HEIGHT, Point{short(text_w / 2), TEST_FONT_HEIGHT / 2});
              int x0 = at.x;
              for (const char* c = text; *c; x0 += test_font_width(*c), c++)
                for (int j = 0; j < TEST_FONT_HEIGHT; j++)
                  for (int i = 0; i < test_font_width(*c); i++)
                    if (test_font_set(*c, i, j))
                      Put(want, r, x0 + i, at.y + j, uint8_t(hl ? style.hilite_text_color : style.text_color));
            }
            // Last, because the highlight inverts everything already drawn in the rectangle,
            // including what lies around the item.
            if (hl) Xor(want, r, uint8_t(style.hilite_color));
            _ButtonGadg g{};
            g.highlighted = uint8_t(hl);
            buttondisplay_draw(&g, &d, &r);
            ExpectScreen(want, what);
          }
  // Drawing must not write into the caller's resource data.
  EXPECT_EQ(item0, frame_item(10, 7, Point{4, 5}, 20));
}

// Each state has its own origin flag, and it counts only while the gadget is in that state. It
// overrides the placement flags.
TEST_F(Displays, FrameAtTheCanvasOriginWhenItsStateSaysSo) {
  std::vector<uint8_t> item = frame_item(10, 7, Point{4, 5}, 20);
  FrameDesc fd;
  ASSERT_TRUE(FrameDescDecode(&fd, item.data(), item.size()));
  const Rect r{0, 0, 30, 20};
  for (int hl = 0; hl < 2; hl++) {
    ButtonDisplay d{};
    d.kind = BD_FRAME;
    d.kind_flags = hl ? BD_FRAME_ORIGIN_HI : BD_FRAME_ORIGIN;
    d.first.frame = &fd;
    // Right and bottom put the frame at (20, 13), well away from the origin, so the two outcomes
    // cannot look alike. No second frame is set, so the highlighted state shows the first one.
    d.flags = BD_RIGHT | BD_BOTTOM;
    FillBackground();
    std::vector<uint8_t> want = Snapshot();
    Blit(want, r, fd.bm, Point{0, 0});
    _ButtonGadg g{};
    g.highlighted = uint8_t(hl);
    buttondisplay_draw(&g, &d, &r);
    ExpectScreen(want, hl ? "highlighted" : "normal");
    // The other state's flag leaves the frame at its anchor.
    d.kind_flags = hl ? BD_FRAME_ORIGIN : BD_FRAME_ORIGIN_HI;
    FillBackground();
    want = Snapshot();
    Blit(want, r, fd.bm, At(r, d.flags, 10, 7, fd.anchor));
    buttondisplay_draw(&g, &d, &r);
    ExpectScreen(want, hl ? "highlighted, flag of the other state" : "normal, flag of the other state");
  }
}

// A colour of 0 is not drawn as 0 but stands for the style's text colour, or its highlighted text
// colour.
TEST_F(Displays, SolidColoursAndTheOutline) {
  const Rect r{20, 10, 31, 18};
  struct Case {
    int32_t normal, high;
    int hl;
    uint8_t want;
  };
  const Case cases[] = {
      {0, 0, 0, uint8_t(lesson_gui_style.text_color)},
      {0, 0, 1, uint8_t(lesson_gui_style.hilite_text_color)},
      {33, 44, 0, 33},
      {33, 44, 1, 44},
  };
  for (const Case& c : cases) {
    ButtonDisplay d{};
    d.kind = BD_SOLID;
    d.first.color = c.normal;
    d.second.color = c.high;
    d.flags = BD_OUTLINE;
    FillBackground();
    std::vector<uint8_t> want = Snapshot();
    for (int y = r.top; y < r.bottom; y++)
      for (int x = r.left; x < r.right; x++) {
        // The outline is one pixel wide and lies inside the rectangle, over the fill.
        const bool edge = x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1;
        want[size_t(y * kScreenW + x)] = edge ? uint8_t(style.frame_color) : c.want;
      }
    _ButtonGadg g{};
    g.highlighted = uint8_t(c.hl);
    buttondisplay_draw(&g, &d, &r);
    ExpectScreen(want, "solid " + std::to_string(c.normal) + "/" + std::to_string(c.high));
  }
}

// The rectangle runs off the right and bottom of the canvas. Only its left and top edges are
// visible, so no outline may appear along the canvas's own border.
TEST_F(Displays, NothingIsDrawnPastTheCanvas) {
  const Rect r{80, 50, 140, 90};
  ButtonDisplay d{};
  d.kind = BD_SOLID;
  d.first.color = d.second.color = 33;
  d.flags = BD_XOR_HILITE | BD_OUTLINE;
  _ButtonGadg g{};
  g.highlighted = 1;
  FillBackground();
  std::vector<uint8_t> want = Snapshot();
  for (int y = r.top; y < kScreenH; y++)
    for (int x = r.left; x < kScreenW; x++) {
      const bool edge = x == r.left || y == r.top;
      // The order is fill, outline, highlight, so the XOR changes the outline's colour too.
      want[size_t(y * kScreenW + x)] = uint8_t((edge ? style.frame_color : 33) ^ style.hilite_color);
    }
  buttondisplay_draw(&g, &d, &r);
  ExpectScreen(want, "off the canvas");
}

// A custom look takes over the whole job: its function is called once with the full rectangle, and
// the flags for outline and highlight have no effect.
TEST_F(Displays, CustomKindDrawsAloneAndKindNoneNothing) {
  // The lambda may not capture, so it reports through statics; the counter is reset for a repeated
  // run.
  static int calls;
  static Rect got;
  calls = 0;
  ButtonDisplay d{};
  d.kind = BD_CUSTOM;
  d.first.custom = [](_ButtonGadg*, const Rect* r, const ButtonDisplay*) {
    calls++;
    got = *r;
  };
  d.flags = BD_XOR_HILITE | BD_OUTLINE;
  _ButtonGadg g{};
  g.highlighted = 1;
  const Rect r{5, 5, 20, 20};
  FillBackground();
  const std::vector<uint8_t> clean = Snapshot();
  buttondisplay_draw(&g, &d, &r);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got.left, 5);
  EXPECT_EQ(got.bottom, 20);
  ExpectScreen(clean, "custom");  // neither outline nor highlight
  // The flags are still set, which shows that BD_NONE ignores them as well.
  d.kind = BD_NONE;
  buttondisplay_draw(&g, &d, &r);
  ExpectScreen(clean, "none");
}

}  // namespace
