// The logbook's screens in panel4.res: the logbook page with its buttons,
// icons and the tape question, its front page, the shelf of 32 logbooks,
// the help pages and the certificates. Everything is drawn at 640 x 480 in
// one palette (the help pages of the 320 x 400 panels at that size), and
// every picture resource carries that palette's record on item 0.
#include <cstdint>
#include <string>
#include <vector>

#include "panelart.h"
#include "pileraster.h"
#include "pileres.h"

namespace {

// Colours; the logbook's gadget style uses 1 for text and frames, 125
// behind texts and 238 highlighted.
enum : uint8_t {
  kInk = 1,
  kRule = 2,
  kMargin = 3,
  kLeather = 4,
  kGold = 5,
  kWood = 6,
  kWoodDark = 7,
  kFace = 8,
  kShade = 9,
  kGrey = 10,
  kPressed = 11,
  kSeal = 12,
  kBooks = 20,  // 20..51 the spines
  kPaper = 125,
  kHilite = 238,
  kWhite = 255,
};

// Entries without a palette_set here stay zero, which is black.
std::vector<uint8_t> palette() {
  std::vector<uint8_t> pal(768, 0);
  palette_set(pal, kInk, {20, 30, 70});
  palette_set(pal, kRule, {150, 172, 212});
  palette_set(pal, kMargin, {200, 80, 80});
  palette_set(pal, kLeather, {90, 45, 25});
  palette_set(pal, kGold, {205, 170, 60});
  palette_set(pal, kWood, {135, 92, 50});
  palette_set(pal, kWoodDark, {85, 55, 28});
  palette_set(pal, kFace, {214, 204, 172});
  palette_set(pal, kShade, {150, 140, 112});
  palette_set(pal, kGrey, {168, 162, 150});
  palette_set(pal, kPressed, {186, 176, 142});
  palette_set(pal, kSeal, {170, 30, 40});
  static const Rgb spines[8] = {{120, 30, 30}, {30, 70, 120}, {40, 100, 50}, {110, 80, 30},
                                {80, 40, 100}, {30, 100, 100}, {140, 110, 60}, {60, 60, 60}};
  // Eight colours in four strengths give 32 spines: i / 8 steps the factor through 0.8, 0.9, 1.0
  // and 1.1. Book 24 is the first colour again at 1.1, {132, 33, 33}. The largest component, 140,
  // reaches 154, so nothing passes 255.
  for (int i = 0; i < 32; i++) {
    const Rgb c = spines[i % 8];
    const double k = 0.8 + 0.1 * (i / 8);
    palette_set(pal, kBooks + i, {c.r * k, c.g * k, c.b * k});
  }
  palette_set(pal, kPaper, {242, 234, 208});
  palette_set(pal, kHilite, {196, 40, 40});
  palette_set(pal, kWhite, {255, 255, 255});
  return pal;
}

// What the page functions share: the output file, the font and the one palette. An Art is built
// from the file and the font alone, and the default initialiser fills in the palette.
struct Art {
  ResFileNum out;
  FontSource font;
  std::vector<uint8_t> pal = palette();

  // A compound picture: each raster an item standing at its (x, y); item
  // 0 carries the palette record.
  struct Item {
    // Borrowed, not owned: the raster must stay alive and in place until pictures() has returned.
    const Raster* r;
    int x, y;
  };
  bool pictures(Id id, const std::vector<Item>& items) {
    std::vector<Bytes> out_items;
    // The table grows with the number of items, so its size has to be known before the palette
    // record's offset can be worked out. Item 0 starts right after the table, which puts the
    // record at table + header + item 0's pixels.
    const uint32_t table = RefTableSize(unsigned(items.size()));
    for (size_t i = 0; i < items.size(); i++) {
      const Item& it = items[i];
      const size_t pixels = size_t(it.r->width()) * size_t(it.r->height());
      if (i == 0)
        out_items.push_back(pile_frame_item(it.r->width(), it.r->height(), it.r->pixels(),
                                            uint32_t(table + PILE_FRAME_HEADER + pixels),
                                            pile_palette_record(0, pal), it.x, it.y));
      else
        out_items.push_back(pile_frame_item(it.r->width(), it.r->height(), it.r->pixels(), 0, {}, it.x, it.y));
    }
    return pile_write_compound(out, id, out_items);
  }
  bool picture(Id id, const Raster& r, int x = 0, int y = 0) { return pictures(id, {{&r, x, y}}); }

  struct Box {
    int l, t, r, b;
  };
  // Writes each box as an item of four 16-bit values, low byte first, in the order left, top,
  // right, bottom. A right edge of 640 (0x0280) becomes the bytes 0x80, 0x02. Box order is item
  // order.
  bool rects(Id id, const std::vector<Box>& boxes) {
    std::vector<Bytes> items;
    for (const Box& b : boxes) {
      Bytes item(8);
      const int v[4] = {b.l, b.t, b.r, b.b};
      for (int k = 0; k < 4; k++) {
        item[2 * k] = uint8_t(v[k] & 0xFF);
        item[2 * k + 1] = uint8_t((v[k] >> 8) & 0xFF);
      }
      items.push_back(item);
    }
    return pile_write_compound(out, id, items);
  }
  bool plain(Id id, const Bytes& b) { return pile_write_plain(out, id, b); }

  // Colour comes before scale here, so that scale can default to 1; Raster::text takes them the
  // other way round.
  void text(Raster& r, const std::string& s, int x, int y, uint8_t c, int scale = 1) {
    r.text(font, s, x, y, scale, c);
  }
  void centred(Raster& r, const std::string& s, int cx, int y, uint8_t c, int scale = 1) {
    // Halving the width rounds down, so a text 7 pixels wide centred on 320 starts at 317.
    r.text(font, s, cx - Raster::text_width(font, s, scale) / 2, y, scale, c);
  }
  int height(int scale = 1) const { return font.height * scale; }
};

// A border one pixel thick, lying inside the box. The right and bottom edges are exclusive, hence
// the - 1 on those two sides.
void frame(Raster& r, int l, int t, int rr, int b, uint8_t c) {
  r.rect(l, t, rr, t + 1, c);
  r.rect(l, b - 1, rr, b, c);
  r.rect(l, t, l + 1, b, c);
  r.rect(rr - 1, t, rr, b, c);
}

// A button face w x h with its label: normal, disabled or pressed.
Raster button(Art& a, int w, int h, const std::string& label, int look) {
  // look is 0 for normal, 1 for disabled and 2 for pressed. Disabled changes only the label's
  // colour; pressed changes the face, the shading and the label's place.
  const uint8_t face = look == 2 ? kPressed : kFace, ink = look == 1 ? kGrey : kInk;
  Raster r(w, h, face);
  frame(r, 0, 0, w, h, kInk);
  if (look == 2) {
    // Pressed, the shade lies along the top and left inside the frame; otherwise it lies along the
    // bottom and right, which makes the face look raised.
    r.rect(1, 1, w - 1, 2, kShade);
    r.rect(1, 1, 2, h - 1, kShade);
  } else {
    r.rect(1, h - 2, w - 1, h - 1, kShade);
    r.rect(w - 2, 1, w - 1, h - 1, kShade);
  }
  // The label moves one pixel right and down with the pressed face.
  const int off = look == 2 ? 1 : 0;
  a.centred(r, label, w / 2 + off, (h - a.height()) / 2 + off, ink);
  return r;
}

// ---------------------------------------------------------------------------
// The logbook page

constexpr int kTop = 60, kRowH = 32, kRows = 10, kTotalH = 18;
// Left edges of the six columns, then the right edge of the last one: column c runs from kCols[c]
// to kCols[c + 1].
const int kCols[7] = {20, 80, 180, 240, 370, 550, 620};
const char* const kHeads[6] = {"Date", "Aircraft", "Reg.", "Location", "Remarks", "Time"};
// The position in this list is the button's item number in 6202, 6203 and 6204, and also its place
// along the row.
const char* const kButtons[8] = {"Erase", "Replay", "Done", "Comment", "Erase tape", "Fly again", "Back", "Next"};
// Eight buttons 76 apart fill the row: the last starts at 20 + 7 * 76 = 552 and ends at 622,
// inside the 640 pixels.
constexpr int kButtonY = 442, kButtonH = 34, kButtonW = 70, kButtonGap = 76, kButtonX = 20;

int line_top(int line) { return line < kRows ? kTop + kRowH * line : kTop + kRowH * kRows + 2 + kTotalH * (line - kRows); }
int line_bottom(int line) { return line < kRows ? line_top(line) + kRowH : line_top(line) + kTotalH; }

// The ruling and the field rectangles are both worked out from kCols, line_top and line_bottom, so
// a change there moves the drawing and the fields together. The year, arrow and page number boxes
// are partly or wholly literal and must be moved by hand.
bool logbook_page(Art& a) {
  Raster bg(640, 480, kPaper);
  a.text(bg, "PILOT'S LOGBOOK", 20, 10, kInk, 2);
  a.text(bg, "Page", 520, 16, kInk);
  // The ruling: heads, rows, totals.
  bg.rect(kCols[0], 30, kCols[6], 31, kInk);
  for (int c = 0; c < 6; c++) a.centred(bg, kHeads[c], (kCols[c] + kCols[c + 1]) / 2, 35, kInk);
  a.text(bg, "Year", kCols[0] + 2, 49, kGrey);
  // Fourteen rules for thirteen lines. Rules 0..9 are the rows' tops, rule 10 closes the last row
  // at 380, and rules 11..13 are the bottoms of the totals at 400, 418 and 436. The start of the
  // totals at 382 gets no rule of its own.
  for (int line = 0; line <= 13; line++) {
    const int y = line <= kRows ? (line == kRows ? line_bottom(kRows - 1) : line_top(line)) : line_top(line - 1) + kTotalH;
    bg.rect(kCols[0], y, kCols[6], y + 1, line == 0 || line == kRows ? kInk : kRule);
  }
  // The column lines stop at the last row. The line at column 4, left of the remarks, has the
  // margin's red.
  for (int c = 0; c <= 6; c++) bg.rect(kCols[c], 30, kCols[c] + 1, line_bottom(kRows - 1), c == 4 ? kMargin : kRule);
  // Among the totals only the time column keeps its two edges, leaving room to its left for the
  // labels.
  bg.rect(kCols[5], line_top(kRows), kCols[5] + 1, line_bottom(kRows + 2), kRule);
  bg.rect(kCols[6], line_top(kRows), kCols[6] + 1, line_bottom(kRows + 2), kRule);
  const char* const totals[3] = {"Page total", "Brought forward", "Total to date"};
  // Right-aligned: each label ends 6 pixels before the time column, at x 544, whatever its width.
  for (int k = 0; k < 3; k++)
    a.text(bg, totals[k], kCols[5] - 6 - Raster::text_width(a.font, totals[k], 1),
           line_top(kRows + k) + (kTotalH - a.height()) / 2, kInk);

  // The order fixes the item numbers in 6201: 0..5 the columns, 6 the year, 7..19 the thirteen
  // lines, 20 the arrow and 21 the page number. Insert nothing in the middle without renumbering
  // the users.
  std::vector<Art::Box> r;
  for (int c = 0; c < 6; c++) r.push_back({kCols[c], kTop, kCols[c + 1], line_bottom(kRows - 1)});
  r.push_back({kCols[0] + 26, 46, kCols[1], 59});  // the year
  for (int line = 0; line < 13; line++) r.push_back({kCols[0], line_top(line), kCols[6], line_bottom(line)});
  // Same place and size as the arrow picture, the third item of 6208, which is 16 x 40 at (624,
  // 196).
  r.push_back({624, 196, 640, 236});  // the next-page arrow
  r.push_back({556, 8, 620, 26});     // the page number

  std::vector<Raster> up, off, down;
  // All three vectors are filled before at() takes pointers into them, because a later push_back
  // could move the rasters and leave those pointers dangling.
  for (int b = 0; b < 8; b++) {
    up.push_back(button(a, kButtonW, kButtonH, kButtons[b], 0));
    off.push_back(button(a, kButtonW, kButtonH, kButtons[b], 1));
    down.push_back(button(a, kButtonW, kButtonH, kButtons[b], 2));
  }
  const auto at = [](const std::vector<Raster>& v) {
    std::vector<Art::Item> items;
    for (int b = 0; b < 8; b++) items.push_back({&v[size_t(b)], kButtonX + kButtonGap * b, kButtonY});
    return items;
  };
  // The icons: a tape, an award's rosette, the next-page arrow.
  Raster tape(16, 12, 0), award(14, 14, 0), arrow(16, 40, 0);
  // The tape's ink rectangle is painted first and the face one pixel inside it, which leaves a
  // one-pixel outline; the reels go on top.
  tape.rect(0, 1, 16, 11, kInk);
  tape.rect(1, 2, 15, 10, kFace);
  tape.disc(4.5, 6, 2.5, kInk);
  tape.disc(11.5, 6, 2.5, kInk);
  award.disc(7, 6, 6, kGold);
  award.disc(7, 6, 3, kSeal);
  // The ribbons start at y 9, within the gold disc, and are painted after it so that they show
  // over its lower part.
  award.polygon({{3, 9}, {6, 9}, {4, 14}}, kSeal);
  award.polygon({{8, 9}, {11, 9}, {10, 14}}, kSeal);
  arrow.polygon({{1, 2}, {15, 20}, {1, 38}}, kInk);
  // The question's buttons and the certificate button.
  Raster keep = button(a, 90, kButtonH, "Keep tape", 0), keep_off = button(a, 90, kButtonH, "Keep tape", 1),
         keep_down = button(a, 90, kButtonH, "Keep tape", 2);
  Raster drop = button(a, 90, kButtonH, "Delete tape", 0), drop_off = button(a, 90, kButtonH, "Delete tape", 1),
         drop_down = button(a, 90, kButtonH, "Delete tape", 2);
  Raster cert = button(a, kButtonW, kButtonH, "Certificate", 0), cert_down = button(a, kButtonW, kButtonH, "Certificate", 2);
  // The second button's place, x 96, where the certificate button stands in the row instead of
  // beside it.
  const int bx = kButtonX + kButtonGap;
  // The writes run in this order and stop at the first that fails. 6202, 6203 and 6204 hold the
  // normal, disabled and pressed looks with the same items at the same places, and 6216, 6217 and
  // 6218 do so for the two tape buttons. 6220 differs: its two items are the normal and pressed
  // looks of one button.
  return a.rects(6201, r) && a.pictures(6202, at(up)) && a.pictures(6203, at(off)) && a.pictures(6204, at(down)) &&
         a.pictures(6208, {{&tape, 0, 0}, {&award, 0, 0}, {&arrow, 624, 196}}) && a.picture(6215, bg) &&
         a.pictures(6216, {{&keep, 440, kButtonY}, {&drop, 540, kButtonY}}) &&
         a.pictures(6217, {{&keep_off, 440, kButtonY}, {&drop_off, 540, kButtonY}}) &&
         a.pictures(6218, {{&keep_down, 440, kButtonY}, {&drop_down, 540, kButtonY}}) &&
         a.rects(6219, {{20, 440, 430, 478}}) && a.pictures(6220, {{&cert, bx, kButtonY}, {&cert_down, bx, kButtonY}});
}

// ---------------------------------------------------------------------------
// The front page

bool front_page(Art& a) {
  Raster bg(640, 480, kPaper);
  frame(bg, 12, 12, 628, 468, kInk);
  frame(bg, 16, 16, 624, 464, kRule);
  a.centred(bg, "PILOT'S LOGBOOK", 320, 34, kInk, 2);
  // Only the first line has a printed label; the other three are blank rules.
  const char* const labels[4] = {"Name", "", "", ""};
  for (int k = 0; k < 4; k++) {
    const int y = 90 + 26 * k;
    if (*labels[k]) a.text(bg, labels[k], 60, y + 5, kInk);
    bg.rect(140, y + 20, 520, y + 21, kRule);
  }
  bg.rect(36, 210, 604, 211, kInk);
  // Item 0 is the page as a whole, 1..4 are the ruled lines and 5 is the large area under the
  // divider. Each line's box ends exactly where its rule is drawn, 20 pixels below its top, so the
  // rule stays outside the box.
  std::vector<Art::Box> r = {{20, 20, 620, 460}};
  for (int k = 0; k < 4; k++) r.push_back({140, 90 + 26 * k, 520, 90 + 26 * k + 20});
  r.push_back({40, 218, 600, 420});
  Raster up = button(a, 100, kButtonH, "Flights >", 0), off = button(a, 100, kButtonH, "Flights >", 1),
         down = button(a, 100, kButtonH, "Flights >", 2);
  return a.picture(6210, bg) && a.rects(6211, r) && a.pictures(6212, {{&up, 510, 424}}) &&
         a.pictures(6213, {{&off, 510, 424}}) && a.pictures(6214, {{&down, 510, 424}});
}

// ---------------------------------------------------------------------------
// The shelf: two shelves of 16 books, the arrows on the planks below them

constexpr int kBookW = 30, kBookGap = 35, kBookH = 150, kBookX = 42;
// Two tops, one for each shelf, so book numbers must stay within 0..31.
const int kShelfTop[2] = {40, 236};

// Books 0..15 stand on the upper shelf and 16..31 on the lower. Book 17 is column 1 of the lower
// shelf: x = 42 + 35 = 77, giving {77, 236, 107, 386}.
Art::Box book_box(int n) {
  const int x = kBookX + kBookGap * (n % 16), y = kShelfTop[n / 16];
  return {x, y, x + kBookW, y + kBookH};
}
// A box of 16 x 12, the size of the arrow raster in shelf(), centred under the 30-pixel book by
// margins of 7. Book 17's is {84, 392, 100, 404}, within the plank that runs from 386 to 410.
Art::Box arrow_box(int n) {
  const Art::Box b = book_box(n);
  return {b.l + 7, b.b + 6, b.l + 23, b.b + 18};
}

// Background, book rectangles and arrows all come from book_box, so the painted spines and the
// rectangles written for them agree.
bool shelf(Art& a) {
  Raster bg(640, 480, kWoodDark);
  bg.rect(20, 20, 620, 420, kWood);
  for (int s = 0; s < 2; s++) {
    const int plank = kShelfTop[s] + kBookH;
    bg.rect(20, plank, 620, plank + 24, kWoodDark);
    bg.rect(20, plank, 620, plank + 2, kLeather);
  }
  for (int n = 0; n < 32; n++) {
    const Art::Box b = book_box(n);
    const uint8_t c = uint8_t(kBooks + n);
    bg.rect(b.l, b.t, b.r, b.b, c);
    bg.rect(b.l, b.t + 8, b.r, b.t + 10, kGold);
    bg.rect(b.l, b.b - 10, b.r, b.b - 8, kGold);
    // Painted last, so that the dark edge also crosses the two gold bands.
    bg.rect(b.r - 1, b.t, b.r, b.b, kWoodDark);
  }
  a.centred(bg, "PILOTS' LOGBOOKS", 320, 3, kFace, 2);
  const char* const labels[3] = {"Leave", "Open", "Logbooks"};
  // Not in screen order: item 1, Open, stands at the right and item 2, Logbooks, in the middle.
  // Labels, pictures and rectangles share this index.
  const int xs[3] = {30, 520, 250};
  std::vector<Raster> up, down;
  for (int k = 0; k < 3; k++) {
    up.push_back(button(a, 90, kButtonH, labels[k], 0));
    down.push_back(button(a, 90, kButtonH, labels[k], 2));
  }
  // Items 0..31 are the books and 32..34 the buttons in the order of labels.
  std::vector<Art::Box> r;
  for (int n = 0; n < 32; n++) r.push_back(book_box(n));
  for (int k = 0; k < 3; k++) r.push_back({xs[k], 432, xs[k] + 90, 432 + kButtonH});
  std::vector<Art::Item> ups, downs;
  for (int k = 0; k < 3; k++) {
    ups.push_back({&up[size_t(k)], xs[k], 432});
    downs.push_back({&down[size_t(k)], xs[k], 432});
  }
  Raster arrow(16, 12, 0);
  // One raster serves all 32 items; only their positions differ.
  arrow.polygon({{8, 0}, {16, 12}, {0, 12}}, kGold);
  std::vector<Art::Item> arrows;
  std::vector<Art::Box> arrow_rects;
  for (int n = 0; n < 32; n++) {
    const Art::Box b = arrow_box(n);
    arrows.push_back({&arrow, b.l, b.t});
    arrow_rects.push_back(b);
  }
  // The shelf has a screen of its own.
  const Bytes mode = {20, 0, 0, 0, 0x80, 0x02, 0xE0, 0x01};
  return a.picture(1094, bg) && a.pictures(1095, ups) && a.pictures(1096, downs) && a.rects(1097, r) &&
         a.plain(1098, mode) && a.pictures(1099, arrows) && a.rects(1100, arrow_rects);
}

// ---------------------------------------------------------------------------
// Help pages: a text on a card

bool help_page(Art& a, Id id, int w, int h, const std::vector<std::string>& lines) {
  Raster r(w, h, kPaper);
  frame(r, 0, 0, w, h, kInk);
  frame(r, 4, 4, w - 4, h - 4, kRule);
  int y = 20;
  // The first line is the title, centred at double size; the rest start at x 20. Nothing is
  // wrapped or measured here, so a caller has to split its text to fit the card's width.
  for (size_t i = 0; i < lines.size(); i++) {
    if (i == 0)
      a.centred(r, lines[i], w / 2, y, kInk, 2);
    else
      a.text(r, lines[i], 20, y, kInk);
    y += i == 0 ? a.height(2) + 12 : a.height() + 4;
  }
  // Stands at a fixed distance from the bottom, whatever the number of lines, so the text must end
  // above h - 24.
  a.centred(r, "Press any key to go on.", w / 2, h - 24, kGrey);
  return a.picture(id, r);
}

// The shelf's page is 640 x 480 like the shelf itself; the other three are 320 x 400.
bool help_pages(Art& a) {
  return help_page(a, 6252, 320, 400,
                   {"THE MAP", "Click a place on the map to fly there.", "Esc goes back to the clubhouse."}) &&
         help_page(a, 6253, 640, 480,
                   {"THE LOGBOOK SHELF", "Every pilot has a logbook on the shelf.",
                    "Click a book to make its pilot the one who flies.",
                    "Click the pilot's book again, or double-click, to open it.",
                    "An empty book starts a new pilot's logbook.", "Leave goes back to the clubhouse."}) &&
         help_page(a, 6254, 320, 400,
                   {"LESSONS", "Choose a lesson to fly it", "with the instructor.", "Double-click to start at once."}) &&
         help_page(a, 6255, 320, 400,
                   {"AIRCRAFT", "Each stand holds one aircraft.", "Fly takes off with it;", "the thumbnails show the others."});
}

// ---------------------------------------------------------------------------
// Certificates

Raster certificate_card(Art& a, const std::string& title, uint8_t border) {
  // Three nested frames, inset by 10, 16 and 22 pixels. The middle one is gold and the other two
  // take the border colour, so a gold border makes all three alike.
  Raster r(640, 480, kPaper);
  for (int k = 0; k < 3; k++) frame(r, 10 + 6 * k, 10 + 6 * k, 630 - 6 * k, 470 - 6 * k, k == 1 ? uint8_t(kGold) : border);
  a.centred(r, title, 320, 60, kInk, 3);
  r.disc(540, 390, 40, kGold);
  r.disc(540, 390, 30, kSeal);
  return r;
}

// The ids are packed without gaps: 7571 and 7572 the lesson certificate, 7573..7579 the award
// cards, 7580..7586 their text boxes and 7587..7590 the diplomas. An eighth group would have its
// card land on 7580, the first group's boxes.
bool certificates(Art& a) {
  Raster lesson = certificate_card(a, "CERTIFICATE", kInk);
  a.centred(lesson, "This is to certify that", 320, 130, kInk);
  a.centred(lesson, "Date", 320, 428, kGrey);
  if (!a.picture(7571, lesson) || !a.rects(7572, {{80, 210, 560, 280}, {220, 396, 420, 424}, {120, 150, 520, 196}}))
    return false;
  // Group awards 0..6 and where their two texts go.
  const uint8_t borders[7] = {kInk, kLeather, kMargin, kRule, kGold, kSeal, kWoodDark};
  for (int g = 0; g < 7; g++) {
    Raster card = certificate_card(a, "AWARD", borders[g]);
    // Groups count from 0 in the ids and from 1 in the printed text: g = 0 is card 7573 and reads
    // "Group 1".
    a.centred(card, "Group " + std::to_string(g + 1) + " of the course completed", 320, 140, kInk);
    if (!a.picture(Id(7573 + g), card) || !a.rects(Id(7580 + g), {{120, 210, 520, 260}, {120, 300, 520, 350}}))
      return false;
  }
  // The diplomas reuse the first four border colours and have no rectangles of their own.
  for (int k = 0; k < 4; k++) {
    Raster card = certificate_card(a, "DIPLOMA", borders[k]);
    a.centred(card, "With the instructor's compliments", 320, 240, kInk, 2);
    if (!a.picture(Id(7587 + k), card)) return false;
  }
  return true;
}

bool write_logbook_art(ResFileNum out, const PanelArtPaths& paths) {
  Art a{out, load_font(paths.fonts + "/plain7.txt")};
  // Checked before anything is written, as every page needs the font. A failure further on leaves
  // the resources already written in the output.
  if (a.font.height == 0) return false;
  return logbook_page(a) && front_page(a) && shelf(a) && help_pages(a) && certificates(a);
}

// Constructed at program start, which ties the name "logbook" to its writer.
const PanelArt logbook_art("logbook", write_logbook_art);

}  // namespace
