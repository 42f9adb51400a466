// Reads damaged string files: "strings.res" either the input itself or the
// sample pile's with the input's (2-byte position, value) pairs written
// over it. It is opened as the game opens it, and every text the pile's
// string resources hold (and a few items past each) is taken every way
// the game takes texts: copied into buffers of several lengths, in place,
// printed through %S into short buffers, used as a format with each of the
// argument lists the game's formats from data are given, drawn in the text
// font and wrapped, shown on the on-screen line; the preferences' names
// and values, the instructor's comment fragments and abort text, and the
// crash remark joined to a logbook comment. A file that does not open ends
// through the fatal route (caught here); nothing may fault, and no text
// may reach past its buffer or its item.
// links: instructor logbook pelorprefs
// pile: textpile fontpile
// seeds: engpile/strings.res
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "2d.h"
#include "certif.h"
#include "comstr.h"
#include "fuzzfile.h"
#include "instructor.h"
#include "onscreen.h"
#include "pelorglob.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "prefs.h"
#include "qzsprintf.h"
#include "res.h"

namespace {

typedef std::vector<uint8_t> Bytes;

constexpr int kPastItems = 3;
constexpr int kW = 160, kH = 100;

Bytes base;
struct Strings {
  Id id;
  int items;
};
std::vector<Strings> resources;
uint8_t pixels[kW * kH];
grs_canvas canvas;

bool start() {
  base = read_whole(VELIVAR_ENGPILE "/strings.res");
  char dir[] = "/tmp/fuzzstrXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  ResStartup();
  ResSetMemoryCap(64u << 20);
  // The string resources the pile holds, and how many texts each.
  const int f = ResOpenResFile(VELIVAR_ENGPILE "/strings.res", ROM_READ);
  if (f < 0) abort();
  for (Id id = ID_MIN; id <= resDescMax; id++)
    if (ResIdValid(id) && ResIsCompound(id)) resources.push_back({id, RefItemCount(id)});
  ResCloseResFile(f);
  if (resources.empty()) abort();
  // The text font, from the pile.
  if (ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ) < 0) abort();
  if (!grd_function_table_list[BMT_FLAT8]) grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  gr_init_canvas(&canvas, pixels, BMT_FLAT8, kW, kH);
  gr_set_canvas(&canvas);
  cur_vid_mode = 0;
  init_message();
  text_init();
  if (!textfont) abort();
  return true;
}

// A text the game takes in place must end inside its item, or be the
// empty text.
void check_in_place(Ref ref, const char* s) {
  if (!s) abort();
  if (!*s) return;
  const void* item = RefGetItem(ref);
  if (s != item || !memchr(s, 0, RefItemSize(ref))) abort();
}

void every_text() {
  char buffer[256];
  for (const Strings& r : resources)
    for (int k = 0; k < r.items + kPastItems; k++) {
      const Ref ref = MKREF(r.id, unsigned(k));
      for (int length : {1, 2, 7, 40, 256}) {
        memset(buffer, 'x', sizeof buffer);
        const char* s = get_string(ref, buffer, length);
        if (s && (s != buffer || !memchr(buffer, 0, size_t(length)))) abort();
      }
      const char* in_place = get_string(ref, nullptr, 0);
      check_in_place(ref, in_place);
      const char* temp = get_temp_string(ref);
      check_in_place(ref, temp);
      for (size_t length : {size_t(1), size_t(5), size_t(64)})
        if (qz_snprintf(buffer, length, "[%S|%S]", int(ref), int(MKREF(r.id, unsigned(k + 1)))) >= 0 &&
            !memchr(buffer, 0, length))
          abort();
      // As a format from data, with every argument list the game gives one.
      const char* text = "a remark";
      for (int form = 0; form < 7; form++) {
        switch (form) {
          case 0: qz_checked_snprintf(buffer, 48, temp, ""); break;
          case 1: qz_checked_snprintf(buffer, 48, temp, "s", text); break;
          case 2: qz_checked_snprintf(buffer, 48, temp, "d", -12); break;
          case 3: qz_checked_snprintf(buffer, 48, temp, "dd", 12, 345); break;
          case 4: qz_checked_snprintf(buffer, 48, temp, "ds", 12, text); break;
          case 5: qz_checked_snprintf(buffer, 48, temp, "sdd", text, 12, 345); break;
          default: qz_checked_snprintf(buffer, 48, temp, "ddd", 12, 345, 6789); break;
        }
        if (!memchr(buffer, 0, 48)) abort();
      }
      text_string(temp, k % 7 - 3, (k * 13) % kH - 10);
      show_font_message_wrap(temp, 2, 3, 60);
      start_onscreen_text_ref(ref, Fixpoint::from_raw(0));
      check_onscreen_text(&canvas);
      onscreen_clear();
    }
  for (int n = 0; n < PREF_COUNT + 2; n++) {
    char text[64];
    get_pref_string(n, text, sizeof text);
    if (!memchr(text, 0, sizeof text)) abort();
  }
  Comment_string comments;
  for (auto& row : comments.fragment)
    for (auto& f : row)
      if (f) f->echo(), f->echo_last();
  for (auto& v : comments.variable)
    if (v) v->echo();
  check_in_place(Instructor::abort_text, get_temp_string(Instructor::abort_text));
  for (int length : {1, 8, 40, 128}) {
    char comment[128];
    memset(comment, 'c', sizeof comment);
    comment[length / 2] = 0;
    add_insult(comment, length, 0, 0);
    if (!memchr(comment, 0, size_t(length))) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  (void)started;
  if (size < 1) return 0;
  put("strings.res", input_file(data, size, base, 2));
  bool open = false;
  guarded([&] {
    init_strings();
    open = string_res_file >= 0;
  });
  if (open) guarded(every_text);
  shutdown_strings();
  qz_set_string_hook(nullptr);
  SetExitHook(nullptr);
  SetExitMessage(nullptr);
  return 0;
}
