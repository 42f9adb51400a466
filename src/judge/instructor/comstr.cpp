/*
 * Turns numbered comments into text and edge arrows on a canvas. The setters store a choice, a
 * free text or a signed value per row; the canvas overload of output later picks the rows by
 * arrow_mode and passes each to the private output, which gets the text from its ComStr. A
 * resource text stays locked while it is the chosen one, because the pointer kept in last points
 * into it. prep_arrows has to run after arrow and before drawing, or the edge arrows show old
 * values.
 */
#include "comstr.h"

#include <cstring>

#include "dbg.h"
#include "grio.h"
#include "pelorglob.h"
#include "pelortext.h"
#include "prefs.h"
#include "qzrand.h"

namespace {

// The text of an item that ends within itself, else an empty text.
const char* item_text(Ref r, const void* item) {
  // Without a zero byte inside the item's own size, drawing the text would read on past the
  // resource.
  if (!item || !memchr(item, 0, RefItemSize(r))) return "";
  return static_cast<const char*>(item);
}

constexpr int kPaletteBytes = 768;

// The vocabulary: row, choice and item of string resource 550.
struct Word {
  int8_t row, choice;
  uint8_t item;
};
// {0, 2, 3} makes choice 2 of row 0 show item 3. A choice with no entry has no fragment and draws
// nothing; row 1 has no entries, so it shows free text only.
constexpr Word kVocabulary[] = {
    {0, 2, 3},    {0, 3, 4},    {0, 4, 5},    {0, 5, 6},    {0, 6, 7},    {0, 7, 8},    {0, 8, 10},
    {0, 9, 11},   {0, 10, 12},  {0, 11, 13},  {0, 12, 14},  {0, 13, 15},  {0, 14, 16},  {0, 15, 9},
    {0, 16, 17},  {0, 17, 18},  {0, 18, 20},  {0, 19, 21},  {0, 20, 0},   {0, 21, 23},  {0, 22, 24},
    {0, 23, 25},  {0, 24, 26},  {0, 25, 27},  {0, 26, 29},  {0, 28, 30},  {0, 29, 32},  {0, 30, 33},
    {0, 31, 28},  {0, 32, 35},  {0, 33, 34},  {0, 34, 36},  {0, 35, 37},  {0, 36, 49},  {0, 37, 46},
    {2, 8, 53},   {2, 9, 54},   {3, 19, 98},  {3, 20, 88},  {3, 21, 89},  {3, 22, 90},  {3, 23, 91},
    {3, 40, 117}, {4, 1, 38},   {4, 2, 39},   {4, 3, 40},   {4, 4, 41},   {4, 5, 42},   {4, 6, 43},
    {4, 7, 44},   {4, 8, 45},   {5, 4, 108},  {5, 5, 109},  {5, 8, 113},  {5, 9, 114},  {5, 10, 115},
    {5, 11, 116}, {5, 13, 118}, {5, 20, 88},  {5, 21, 89},  {5, 22, 90},  {5, 23, 91},
};

constexpr int kAbortVariable = 7;

}  // namespace

// A ComStrVar has chosen 0 but a zero ref[0], so the second test keeps it from unlocking a
// resource it never locked.
ComStr::~ComStr() {
  if (chosen >= 0 && ref[chosen]) ResUnlockData(REFID(ref[chosen]));
}

int ComStr::add(int r) {
  if (nrefs >= max_refs) return 0;
  ref[nrefs++] = Ref(r);
  return 1;
}

// Gives up the previous lock before taking a new one, so a fragment holds at most one. A pointer
// from an earlier call must not be used after this.
const char* ComStr::echo() {
  if (nrefs == 0) return last;
  if (chosen >= 0) ResUnlockData(REFID(ref[chosen]));
  chosen = -1;
  const int r = qz_rand() % nrefs;
  void* item = RefLockItem(ref[r]);
  // A failed lock leaves chosen at -1, so neither the next echo nor the destructor unlocks
  // something that was not locked; the text is then empty.
  if (item) chosen = r;
  last = item_text(ref[r], item);
  return last;
}

const char* ComStr::echo_last() { return last; }

void ComStr::StuffSound(int s) {
  if (nsounds >= max_sounds) {
    DbgWarning("Trying to stuff too many sounds!");
    return;
  }
  sound[nsounds++] = s;
}

ComStrVar::ComStrVar() {
  strcpy(buffer, "COMSTRVAR not set?");
  nrefs = 1;
  chosen = 0;
}

// 159 characters and the terminator just fill the buffer. A null text also leaves it unchanged.
int ComStrVar::add(const char* text) {
  if (text && strlen(text) < size) strcpy(buffer, text);
  return 1;
}

Comment_string::Comment_string() {
  for (int r = 0; r < rows; r++) {
    choice[r] = shown_choice[r] = -1;
    good[r] = 1;
    value[r] = 0;
  }
  for (Fixpoint& a : arrow_vector) a = Fixpoint::from_raw(0);
  define_text();
  // The identity table is filled in first because both a missing item and one under 768 bytes
  // leave it as the result.
  for (int i = 0; i < 256; i++) clut[i] = uint8_t(i);
  // Read afresh at every flight; without the item the table stays neutral.
  const Ref palette = MKREF(arrow_art, 0);
  const uint8_t* rgb = static_cast<const uint8_t*>(RefLockItem(palette));
  if (!rgb) return;
  if (RefItemSize(palette) >= kPaletteBytes) grio_make_clut(rgb, clut, false);
  ResUnlockData(arrow_art);
}

void Comment_string::define_text() {
  for (const Word& w : kVocabulary) {
    fragment[w.row][w.choice] = std::make_unique<ComStr>();
    fragment[w.row][w.choice]->add(int(MKREF(strings, w.item)));
  }
  // set_variable casts this column to ComStrVar without a check, so no other kind of fragment may
  // be put here.
  for (int r = 0; r < rows; r++) fragment[r][free_text] = std::make_unique<ComStrVar>();
  variable[kAbortVariable] = std::make_unique<ComStr>();
  variable[kAbortVariable]->add(int(MKREF(abort_strings, 0)));
}

void Comment_string::init(Fixpoint t, int title, int text) {
  title_colour = title;
  text_colour = text;
  init(t);
}

// Row values, arrow_vector and multiline_n carry over; clear_arrows resets the values and
// clear_comments resets multiline_n.
void Comment_string::init(Fixpoint t) {
  for (int r = 0; r < rows; r++) {
    choice[r] = shown_choice[r] = -1;
    good[r] = 1;
  }
  now = t;
  arrow_mode = default_arrow_mode;
}

bool Comment_string::set_choice(int row, int c, unsigned char is_good) {
  if (row < 0 || row >= rows || c < -1 || c >= choices) return false;
  choice[row] = c;
  // Choices -1 and 0 count as good whatever the caller says. shown_choice stays as it was, which
  // lets output notice the change.
  good[row] = is_good || c < 1;
  return true;
}

// A text that add turns down still selects the free text, so the row shows the buffer's earlier
// content.
void Comment_string::set_variable(int row, const char* text, unsigned char is_good) {
  if (row < 0 || row >= rows) return;
  static_cast<ComStrVar*>(fragment[row][free_text].get())->add(text);
  set_choice(row, free_text, is_good);
}

// shown_choice is kept: a row cleared from 5 and set to 5 again repeats the same wording instead
// of drawing a new one.
void Comment_string::clear_comments() {
  multiline_n = -1;
  for (int r = rows - 1; r >= 0; r--) choice[r] = -1;
}

void Comment_string::clear_all() {
  clear_comments();
  clear_arrows();
}

void Comment_string::clear_arrows() {
  for (int& v : value) v = 0;
}

void Comment_string::arrow(ROWS row, int v) {
  if (row >= 0 && row < rows) value[row] = v;
}

// While multiline_n is not -1, arrow mode 4 draws row 5 alone. The rows are blanked here, so row 5
// needs its choice set after this call.
void Comment_string::multiline(int n) {
  if (n < 0 || n >= variables) return;
  previous_multiline = multiline_n;
  for (int& c : choice) c = -1;
  multiline_n = n;
}

// Tests size, not sign: -8 and 8 pass, -9 and 9 fail.
bool Comment_string::all_positive() const {
  for (int v : value)
    if (v < -8 || v > 8) return false;
  return true;
}

// Row 3 is negated: a value of 10 becomes -10 and brings up arrow 3, not arrow 4.
void Comment_string::prep_arrows(int) {
  arrow_vector[0] = Fixpoint::from_int(value[1]);
  arrow_vector[1] = Fixpoint::from_int(value[2]);
  arrow_vector[2] = Fixpoint::from_int(-value[3]);
}

void Comment_string::output(grs_canvas* canvas) {
  if (!canvas) return;
  // With no lesson pointer the preference alone decides.
  const bool arrows = get_pref(Pref::instructor_arrows) && !(lesson && (*lesson == 3 || *lesson == 34));
  const bool pad_left =
      (curPelorMode == 1 || curPelorMode == 2 || curPelorMode == 5) && (get_pref(Pref::fullscreen) & 1);
  const int x = pad_left ? 68 : 5;
  gr_push_canvas(canvas);
  if (arrow_mode == 4) {
    if (arrows) {
      const int w = canvas->bm.w, h = canvas->bm.h;
      const Fixpoint seven = Fixpoint::from_int(7);
      const Fixpoint ax = arrow_vector[0], ay = arrow_vector[1], az = arrow_vector[2];
      // The limits are strict: a value of 7 draws no arrow, 8 does. Opposite arrows test the same
      // component, so at most three appear together.
      if (ay < -seven) edge_arrow(0, w / 2, -1, w, h);
      if (ay > seven) edge_arrow(5, w / 2, 1, w, h);
      if (ax > seven) edge_arrow(1, 1, h / 3, w, h);
      if (ax < -seven) edge_arrow(2, -1, h / 3, w, h);
      if (az > seven) edge_arrow(4, -1, 2 * h / 3, w, h);
      if (az < -seven) edge_arrow(3, 1, 2 * h / 3, w, h);
    }
    output(5, x, 120);
    if (multiline_n == -1) {
      output(4, x, 96);
      output(0, x, 0);
      output(1, x, 24);
      output(2, x, 48);
      output(3, x, 72);
    }
  } else if (arrow_mode == 0) {
    output(4, x, 96);
    output(1, x, 24);
    output(2, x, 48);
    output(3, x, 72);
    // Rows 5 and 0 share the top line in this mode, and row 5 wins when it has a choice.
    output(choice[5] != -1 ? 5 : 0, x, 0);
  }
  gr_pop_canvas();
}

// Arrow k of the video mode's six; x or y of -1 stands for the far edge
// less the bitmap and one pixel.
void Comment_string::edge_arrow(int k, int x, int y, int w, int h) {
  if (cur_vid_mode < 0 || cur_vid_mode > 3) return;
  // Six items per video mode: mode 2 with arrow 5 is item 17, which needs an item count of at
  // least 18.
  const unsigned item = unsigned(6 * cur_vid_mode + k);
  if (RefItemCount(arrow_art) <= int(item)) return;
  GrioFrame f;
  if (!grio_get_frame(MKREF(arrow_art, item), &f)) return;
  if (x < 0) x = w - 1 - f.bm.w;
  if (y < 0) y = h - f.bm.h - 1;
  grd_canvas_table->bitmap[2 * f.bm.type + 1](&f.bm, short(x), short(y));
}

void Comment_string::output(int row, int x, int y) {
  const int c = choice[row];
  if (c < 0 || c >= choices || !fragment[row][c]) return;
  ComStr& f = *fragment[row][c];
  grd_canvas->gc.fcolor = good[row] && row != 0 ? title_colour : text_colour;
  const char* s;
  // Drawing repeats every frame, and echo picks at random, so it is called only when the choice
  // changes; otherwise a fragment with two texts would flicker between them. A free text reads its
  // buffer either way, so new words show at once.
  if (c == shown_choice[row]) {
    s = f.echo_last();
  } else {
    s = f.echo();
    shown_choice[row] = c;
  }
  // Vertical positions are halved here: the row passed as 96 is drawn at 48.
  show_font_message(s, x, y / 2);
}
