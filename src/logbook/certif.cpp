#include "certif.h"

#include <cstring>
#include <string>

#include "font.h"
#include "logrects.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "qzrand.h"
#include "qzsprintf.h"

int certif_sfx = 0;

namespace {

int showlist[CERTIF_SHOWLIST];
int showlist_count = 0;

constexpr Id kRemarks = 603;
constexpr Ref kJoin = 0x25d0004;  // string 605 item 4: takes the remark
constexpr int kShortComment = 60, kTries = 40;
// Fittings tried before only the joining text is added; the room kept in
// the comment column for the row's icon.
constexpr int kFitTries = 10, kIconRoom = 43;

// A random remark of at most room characters.
std::string insult_get(int room) {
  const int n = RefItemCount(kRemarks);
  std::string s = n > 0 ? get_temp_string(MKREF(kRemarks, unsigned(qz_rand() % n))) : "";
  if (n <= 0) s = "Oops.";
  if (room < 0) room = 0;
  if (int(s.size()) > room) s.resize(size_t(room));
  return s;
}

std::string joined(const char* remark) {
  char out[256];
  qz_checked_snprintf(out, sizeof out, get_temp_string(kJoin), "s", remark);
  return out;
}

}  // namespace

void certif_clear_showlist() { showlist_count = 0; }

void certif_add_to_showlist(int index) {
  if (showlist_count < CERTIF_SHOWLIST) showlist[showlist_count++] = index;
}

int certif_showlist_count() { return showlist_count; }

int certif_showlist_entry(int i) { return i >= 0 && i < showlist_count ? showlist[i] : -1; }

namespace {

// The comment's room in the logbook's row: its width and height in font
// LOG_FONT, -1 each taking the comment column less the row icon's room and
// the first row's height. False when the layout is not to be had.
bool comment_room(int& width, int& height) {
  Rect column, row;
  if (width == -1 && !read_rect_item(MKREF(LOG_RECTS, LOG_COMMENT_COLUMN), &column)) return false;
  if (height == -1 && !read_rect_item(MKREF(LOG_RECTS, LOG_FIRST_LINE), &row)) return false;
  if (width == -1) width = column.right - column.left - kIconRoom;
  if (height == -1) height = row.bottom - row.top;
  return width > 0 && height > 0;
}

// The height of text wrapped to width in the logbook's font; -1 without it.
int wrapped_height(std::string text, int width) {
  grs_font* f = lock_font(LOG_FONT);
  if (!f) return -1;
  gr_font_string_wrap(f, text.data(), short(width));
  const int h = gr_font_string_height(f, text.c_str());
  unlock_font(LOG_FONT);
  return h;
}

void add_insult_count(char* text, int max, int width, int height, int depth) {
  const int length = int(strnlen(text, size_t(max - 1)));
  text[length] = 0;
  const int join = int(strlen(get_temp_string(kJoin)));
  std::string remark = insult_get(max - length);
  for (int tries = 0; length < kShortComment && tries < kTries && join + length + int(remark.size()) >= max; tries++)
    remark = insult_get(max - length);
  std::string addition = joined(remark.c_str());
  if (length + int(addition.size()) >= max) addition = joined("");
  const size_t room = size_t(max - 1 - length);
  if (width != 0 && height != 0 && comment_room(width, height)) {
    const int h = wrapped_height(std::string(text) + addition, width);
    if (h > height) {
      if (length < kShortComment && depth < kFitTries) return add_insult_count(text, max, width, height, depth + 1);
      strncat(text, joined("").c_str(), room);
      return;
    }
  }
  strncat(text, addition.c_str(), room);
}

}  // namespace

void add_insult(char* text, int max, int width, int height) {
  if (!text || max <= 0) return;
  add_insult_count(text, max, width, height, 0);
}
