// The options panel's art: its palette (480), the background with the tab
// column (482, a block picture), the pointer and tab marker (484), the
// button pictures, one 70 x 100 item per value (485..490), and the tab
// titles (491). Every picture is drawn in the panel's own palette, which
// keeps entry 255 white for the game's texts.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "panelart.h"
#include "pileraster.h"
#include "pileres.h"

namespace {

// Palette roles.
enum : uint8_t {
  // Entry 0 is never given a colour, so black parts use C_BLACK instead: a 0 in the pointer or
  // marker would be a hole.
  C_CLEAR = 0,  // see-through in the pointer and marker
  C_BLACK = 1,
  C_FACE = 2,        // the panel
  C_FACE_LIGHT = 3,
  C_FACE_DARK = 4,
  C_TAB = 5,         // the tab column's slots
  C_TAB_EDGE = 6,
  C_BOX = 7,         // a button's face
  C_BOX_LIGHT = 8,
  C_BOX_DARK = 9,
  C_BAR = 10,        // a value's gauge
  C_BAR_BACK = 11,
  C_MARK = 12,       // the tab marker
  C_MARK_EDGE = 13,
  C_TITLE = 14,      // a tab title's face
  C_SKY = 16,        // 16..47: a ramp for the title pictures
  // A length, not an entry: the ramp ends at 16 + 32 - 1 = 47, and entries used for anything else
  // must stay out of 16..47.
  C_SKY_COUNT = 32,
  C_TEXT = 255,      // the game's texts
};

constexpr int kButtonW = 70, kButtonH = 100;
constexpr int kScreenW = 320, kScreenH = 400;

Bytes options_palette() {
  // 256 entries of three bytes each. Entries that get no colour below stay black.
  std::vector<uint8_t> pal(768, 0);
  palette_set(pal, C_BLACK, {8, 8, 12});
  palette_set(pal, C_FACE, {38, 52, 84});
  palette_set(pal, C_FACE_LIGHT, {92, 110, 150});
  palette_set(pal, C_FACE_DARK, {16, 22, 40});
  palette_set(pal, C_TAB, {56, 72, 112});
  palette_set(pal, C_TAB_EDGE, {120, 138, 178});
  palette_set(pal, C_BOX, {28, 34, 44});
  palette_set(pal, C_BOX_LIGHT, {150, 160, 176});
  palette_set(pal, C_BOX_DARK, {10, 12, 18});
  palette_set(pal, C_BAR, {96, 200, 96});
  palette_set(pal, C_BAR_BACK, {40, 60, 40});
  palette_set(pal, C_MARK, {250, 190, 40});
  palette_set(pal, C_MARK_EDGE, {120, 70, 10});
  palette_set(pal, C_TITLE, {24, 30, 56});
  // Runs from (30, 50, 110) at t = 0 to (90, 140, 230) at t = 1. title_items steps through these
  // entries by number, so they have to stay consecutive.
  palette_ramp(pal, C_SKY, C_SKY_COUNT, [](double t) { return Rgb{30 + 60 * t, 50 + 90 * t, 110 + 120 * t}; });
  palette_set(pal, C_TEXT, {255, 255, 255});
  return Bytes(pal.begin(), pal.end());
}

// x1 and y1 lie one past the last pixel, as in rect. The dark edges are drawn last and so take the
// top right and bottom left corners, which both colours reach.
void bevel(Raster& r, int x0, int y0, int x1, int y1, uint8_t light, uint8_t dark) {
  r.rect(x0, y0, x1, y0 + 1, light);
  r.rect(x0, y0, x0 + 1, y1, light);
  r.rect(x0, y1 - 1, x1, y1, dark);
  r.rect(x1 - 1, y0, x1, y1, dark);
}

// Words broken into lines no wider than width.
std::vector<std::string> wrapped(const FontSource& f, const std::string& s, int width) {
  std::vector<std::string> lines;
  std::string line, word;
  auto flush_word = [&] {
    // Two spaces in a row, or one at either end, bring an empty word here; dropping it keeps stray
    // spaces out of the lines.
    if (word.empty()) return;
    const std::string longer = line.empty() ? word : line + " " + word;
    // A word is moved down only if the line already holds something. One that is wider than width
    // by itself therefore gets a line of its own, uncut, and no empty line comes before it.
    if (!line.empty() && Raster::text_width(f, longer, 1) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    word.clear();
  };
  for (char c : s) {
    if (c == ' ')
      flush_word();
    else
      word += c;
  }
  // The last word has no space after it to flush it, and the line being built is still unsaved; an
  // empty text gives no lines.
  flush_word();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// cx is the middle of the text, y is passed on unchanged. The halving rounds down: a text 11 wide
// about 35 starts at 30.
void centred(Raster& r, const FontSource& f, const std::string& s, int cx, int y, int scale, uint8_t c) {
  r.text(f, s, cx - Raster::text_width(f, s, scale) / 2, y, scale, c);
}

// One value's picture: the setting's name at the top, the value's text in
// the middle, and a gauge of where the value lies among the values.
Bytes value_item(const FontSource& f, const std::string& name, const std::string& value, int v, int values) {
  Raster r(kButtonW, kButtonH, C_BOX);
  bevel(r, 0, 0, kButtonW, kButtonH, C_BOX_LIGHT, C_BOX_DARK);
  centred(r, f, name, kButtonW / 2, 6, 1, C_BOX_LIGHT);
  // Leaves 4 pixels free at each side, clear of the bevel.
  const std::vector<std::string> lines = wrapped(f, value, kButtonW - 8);
  // Centres the block of lines about row 44, counting 2 rows of spacing to each line. With a font
  // 7 high, two lines take 18 rows, so they start at 35 and 44.
  int y = 44 - int(lines.size()) * (f.height + 2) / 2;
  for (const std::string& line : lines) {
    centred(r, f, line, kButtonW / 2, y, 1, C_TEXT);
    y += f.height + 2;
  }
  // A setting with a single value has no place among others to show, so it gets no gauge.
  if (values > 1) {
    r.rect(8, 78, kButtonW - 8, 90, C_BAR_BACK);
    // Counting v + 1 gives the first value a visible piece and lets the last fill the gauge. The
    // width is 54, so with five values v = 0 ends at 8 + 54 / 5 = 18 and v = 4 at 62, the right
    // end. Multiplying before dividing keeps the fraction; v must stay below values.
    const int filled = 8 + (kButtonW - 16) * (v + 1) / values;
    r.rect(8, 78, filled, 90, C_BAR);
  }
  return pile_frame_item(r.width(), r.height(), r.pixels());
}

// A two-part button's fixed picture: the name and a loudspeaker.
Bytes speaker_item(const FontSource& f, const std::string& name) {
  Raster r(kButtonW, kButtonH, C_BOX);
  bevel(r, 0, 0, kButtonW, kButtonH, C_BOX_LIGHT, C_BOX_DARK);
  centred(r, f, name, kButtonW / 2, 6, 1, C_BOX_LIGHT);
  r.rect(18, 42, 30, 62, C_TEXT);
  // The cone's narrow side is the box's right edge, x = 30 from 42 to 62, so the two join without
  // a gap.
  r.polygon({{30, 42}, {46, 28}, {46, 76}, {30, 62}}, C_TEXT);
  // The rings are centred on the middle of the cone's mouth, row 52, and drawn after it, so they
  // show on top wherever they cross it.
  for (int k = 0; k < 2; k++) r.ring(46, 52, 8 + 7 * k, 10 + 7 * k, C_BAR);
  return pile_frame_item(r.width(), r.height(), r.pixels());
}

// Stands at item numbers that no setting claims, so that the items after a gap keep their places.
Bytes blank_item() {
  Raster r(kButtonW, kButtonH, C_BOX);
  bevel(r, 0, 0, kButtonW, kButtonH, C_BOX_LIGHT, C_BOX_DARK);
  return pile_frame_item(r.width(), r.height(), r.pixels());
}

// A setting's pictures, at the items from `first` on.
struct Setting {
  // The values take items first to first + values.size() - 1. Two settings in one table must not
  // overlap, as the later one would replace the other's pictures.
  unsigned first;
  const char* name;
  // The order counts twice: it gives each value its item number and its length of gauge.
  std::vector<const char*> values;
};

std::vector<Bytes> setting_items(const FontSource& f, const std::vector<Setting>& settings) {
  unsigned count = 0;
  // The highest end of any setting, not the sum of the values, because a table may have gaps.
  // kFlying ends with Arrows at 34 + 2, so it makes 36 items.
  for (const Setting& s : settings) count = std::max(count, s.first + unsigned(s.values.size()));
  std::vector<Bytes> items(count);
  for (const Setting& s : settings)
    for (size_t v = 0; v < s.values.size(); v++)
      items[s.first + v] = value_item(f, s.name, s.values[v], int(v), int(s.values.size()));
  // An item still empty here belongs to no setting. In kFlying these are 15..18, 21..24 and 27.
  for (Bytes& item : items)
    if (item.empty()) item = blank_item();
  return items;
}

const std::vector<Setting> kGraphics = {
    {0, "Detail", {"Lowest", "Low", "Medium", "High", "Highest"}},
    {5, "Quality", {"Fastest", "Fast", "Balanced", "Best", "Custom"}},
    {10, "Haze", {"None", "Light", "Medium", "Thick", "Heavy"}},
    {15, "Clouds", {"Off", "On"}},
    {17, "Blending", {"Off", "On"}},
    {19, "Models", {"Low", "Medium", "High"}},
    {22, "G-force", {"Off", "On"}},
    {24, "Sun", {"Off", "On"}},
};
const std::vector<Setting> kViews = {
    {0, "Screen", {"320 x 200", "320 x 400", "640 x 480", "1024 x 768"}},
    {4, "Cockpit", {"3D cockpit", "Full screen", "Panel", "Half screen", "Outside"}},
    {9, "Camera", {"Wingman", "Orbit", "Fly-by", "Fixed", "Random cut", "Follow", "Fair-ground"}},
    {16, "Full view", {"Plain", "Dials", "Notepad", "Dials and notepad"}},
    {20, "Head-set", {"Off", "Mouse", "On"}},
};
// The item numbers skip on purpose of place, not order: setting_items fills the gaps with blanks.
// The gauge follows the place in the list, so "20 mph" has the shortest bar and "Calm" the full
// one.
const std::vector<Setting> kFlying = {
    {0, "Thermals", {"Off", "On"}},
    {2, "Wind from", {"South", "South-west", "West", "North-west", "North", "North-east", "East", "South-east"}},
    {10, "Wind", {"20 mph", "15 mph", "10 mph", "5 mph", "Calm"}},
    {19, "Recorder", {"Off", "Recording"}},
    {25, "Airframe", {"Strong", "Real"}},
    {28, "Crash view", {"Off", "On"}},
    {30, "Model", {"Simple", "Full"}},
    {32, "Clubhouse", {"Plain", "Sharp"}},
    {34, "Arrows", {"Off", "On"}},
};
// "On" comes first for the joystick itself, at item 0, where the other tables' switches begin with
// "Off".
const std::vector<Setting> kJoystick = {
    {0, "Joystick", {"On", "Off"}},
    {2, "Type", {"2 buttons", "4 buttons", "4 and hat"}},
    {5, "Calibrate", {"Ready", "Running"}},
    {7, "Dead zone", {"Small", "Medium", "Large"}},
};

std::vector<Bytes> volume_items(const FontSource& f) {
  // Items 0..2 are the channels' fixed pictures. One set of levels follows them, not one for each
  // channel, so level v is item 3 + v: "Off" is 3 and "Full" is 8.
  std::vector<Bytes> items = {speaker_item(f, "Master"), speaker_item(f, "Voice"), speaker_item(f, "Engine")};
  static const char* const kLevels[6] = {"Off", "Very low", "Low", "Medium", "High", "Full"};
  for (int v = 0; v < 6; v++) items.push_back(value_item(f, "Volume", kLevels[v], v, 6));
  return items;
}

Bytes quit_item(const FontSource& f) {
  Raster r(kButtonW, kButtonH, C_BOX);
  bevel(r, 0, 0, kButtonW, kButtonH, C_BOX_LIGHT, C_BOX_DARK);
  // The larger disc goes first; the smaller one on top leaves a rim 4 pixels wide.
  r.disc(35, 44, 22, C_MARK_EDGE);
  r.disc(35, 44, 18, C_MARK);
  centred(r, f, "Quit", 35, 41, 1, C_BLACK);
  centred(r, f, "Leave", 35, 78, 1, C_TEXT);
  return pile_frame_item(r.width(), r.height(), r.pixels());
}

// The tab titles, each over a sky ramp.
std::vector<Bytes> title_items(const FontSource& f) {
  // A title's place here is its item number in 491.
  static const char* const kTitles[8] = {"Back", "Logbook", "Quit", "Graphics", "Views", "Sound", "Flying", "Joystick"};
  constexpr int w = 64, h = 96;
  std::vector<Bytes> items;
  for (const char* title : kTitles) {
    Raster r(w, h, C_TITLE);
    // Each ramp entry covers 96 / 32 = 3 rows: rows 0..2 get entry 16 and rows 93..95 get entry
    // 47. A height or count that doesn't divide evenly would still stay within the ramp.
    for (int y = 0; y < h; y++) r.rect(0, y, w, y + 1, uint8_t(C_SKY + y * C_SKY_COUNT / h));
    bevel(r, 0, 0, w, h, C_FACE_LIGHT, C_FACE_DARK);
    const int tw = Raster::text_width(f, title, 1);
    r.text(f, title, (w - tw) / 2, h / 2 - f.height / 2, 1, C_TEXT);
    items.push_back(pile_frame_item(w, h, r.pixels()));
  }
  return items;
}

// The page: a face for the buttons on the left, the title's place at the
// top right and the eight tab slots below it.
Bytes background_item() {
  Raster r(kScreenW, kScreenH, C_FACE);
  bevel(r, 0, 0, 222, kScreenH, C_FACE_LIGHT, C_FACE_DARK);
  r.rect(238, 0, 320, 113, C_FACE_DARK);
  for (int t = 0; t < 8; t++) {
    const int top = 151 + 32 * t;
    // The slots are 29 rows high at a step of 32, which leaves 3 rows of the panel's face between
    // neighbours: the first covers 152..180, the second starts at 184.
    r.rect(228, top + 1, 319, top + 30, C_TAB);
    bevel(r, 228, top + 1, 319, top + 30, C_TAB_EDGE, C_FACE_DARK);
  }
  return pile_frame_item(r.width(), r.height(), r.pixels());
}

// The pointer (an arrow, its tip the hot spot) and the tab marker (a
// pointing triangle), see-through around them.
Bytes pointer_item() {
  // X is the outline, o the fill, and any other character is see-through. Every row needs 10
  // characters, since the loop below reads that many without looking for the string's end; the
  // height follows from the number of rows.
  static const char* const kRows[] = {
      "X.........", "XX........", "XoX.......", "XooX......", "XoooX.....", "XooooX....", "XoooooX...",
      "XooooooX..", "XoooooooX.", "XooooXXXXX", "XoXooX....", "XX.XooX...", "X...XooX..", "....XXXX..",
  };
  const int w = 10, h = int(sizeof kRows / sizeof *kRows);
  std::vector<uint8_t> px;
  for (const char* row : kRows)
    for (int x = 0; x < w; x++) px.push_back(row[x] == 'X' ? C_BLACK : row[x] == 'o' ? C_TEXT : C_CLEAR);
  return pile_frame_item(w, h, px);
}

Bytes marker_item() {
  Raster r(14, 28, C_CLEAR);
  // The edge triangle is drawn first and the smaller one inside it, so a border is left on all
  // sides. The tip points right.
  r.polygon({{0, 2}, {13, 14}, {0, 26}}, C_MARK_EDGE);
  r.polygon({{1, 5}, {10, 14}, {1, 23}}, C_MARK);
  return pile_frame_item(r.width(), r.height(), r.pixels());
}

bool write_options_art(ResFileNum out, const PanelArtPaths& paths) {
  const FontSource f = load_font(paths.fonts + "/plain7.txt");
  // Checked before anything is written. write_panel_art catches the exception, prints its message
  // and returns false.
  if (f.height == 0) throw std::runtime_error("no font plain7.txt in " + paths.fonts);
  // The chain stops at the first write that fails, leaving the later resources unwritten, and each
  // picture is drawn only when its turn comes. In 484 the pointer is item 0 and the marker item 1.
  return pile_write_plain(out, 480, options_palette()) &&
         pile_write_plain(out, 482, background_item(), 0, RDF_LZW) &&
         pile_write_compound(out, 484, {pointer_item(), marker_item()}) &&
         pile_write_compound(out, 485, setting_items(f, kGraphics), 0, RDF_LZW) &&
         pile_write_compound(out, 486, setting_items(f, kViews), 0, RDF_LZW) &&
         pile_write_compound(out, 487, volume_items(f), 0, RDF_LZW) &&
         pile_write_compound(out, 488, setting_items(f, kFlying), 0, RDF_LZW) &&
         pile_write_compound(out, 489, {quit_item(f)}) &&
         pile_write_compound(out, 490, setting_items(f, kJoystick), 0, RDF_LZW) &&
         pile_write_compound(out, 491, title_items(f), 0, RDF_LZW);
}

// Nothing refers to this object by name; its constructor does the work, adding the writer to the
// list that write_panel_art runs. Only the pointer to the name is kept, which a literal satisfies.
// Drawing waits for that call, when the setting tables above have been built.
const PanelArt options_art("options", write_options_art);

}  // namespace
