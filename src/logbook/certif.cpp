#include "certif.h"

#include <cstring>
#include <string>

#include "pelorstr.h"
#include "qzrand.h"
#include "qzsprintf.h"

int certif_sfx = 0;

namespace {

int showlist[CERTIF_SHOWLIST];
int showlist_count = 0;

constexpr Id kRemarks = 603;
constexpr Ref kJoin = 0x25d0004;  // string 605 item 4: takes the remark
constexpr int kShortComment = 60, kTries = 40;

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

void add_insult(char* text, int max, int, int) {
  if (!text || max <= 0) return;
  const int length = int(strnlen(text, size_t(max - 1)));
  text[length] = 0;
  const int join = int(strlen(get_temp_string(kJoin)));
  std::string remark = insult_get(max - length);
  for (int tries = 0; length < kShortComment && tries < kTries && join + length + int(remark.size()) >= max; tries++)
    remark = insult_get(max - length);
  std::string addition = joined(remark.c_str());
  if (length + int(addition.size()) >= max) addition = joined("");
  const size_t room = size_t(max - 1 - length);
  strncat(text, addition.c_str(), room);
}
