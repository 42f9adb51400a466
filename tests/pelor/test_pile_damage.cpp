// Damaged copies of the sample pile's "strings.res": cut at several
// lengths, its directory's count past the end, a string resource's item
// count or an item's offset past its body, items unterminated or empty, a
// format from data given other conversions. Either the game refuses the
// file (fatal, as a missing one is) or every text is read soundly:
// terminated inside the caller's buffer or inside its item, the damaged
// resource's texts empty or cut, every other text as the pile has it, and
// a text used as a format only formatted when it takes the arguments given.
#include <climits>
#include <cstring>
#include <functional>
#include <map>

#include "gametest.h"
#include "pelorstr.h"
#include "qzsprintf.h"
#include "resbytes.h"

namespace {

const std::string kStrings = std::string(VELIVAR_ENGPILE) + "/strings.res";
const int kIds[] = {550, 554, 555, 556, 557, 563, 600, 604, 605, 606, 7450};

struct Damage {
  const char* what;
  int id;  // the resource damaged, 0 for the whole file
  std::function<void(ResBytes&)> damage;
  bool refused;
  bool rewritten = false;  // the damaged resource's texts are other texts
};

class DamagedPileStrings : public GameTest {
 protected:
  // Every text of the pile's string resources (and two past each), read
  // from the file as it now is, each checked for staying inside its buffer
  // and its item.
  std::map<Ref, std::string> texts() {
    std::map<Ref, std::string> out;
    for (int id : kIds) {
      const int n = RefItemCount(Id(id));
      for (int k = 0; k < (n > 0 ? n : 0) + 2; k++) {
        const Ref ref = MKREF(Id(id), unsigned(k));
        const char* in_place = get_temp_string(ref);
        EXPECT_NE(in_place, nullptr);
        if (!in_place) continue;
        if (*in_place) {
          EXPECT_TRUE(memchr(in_place, 0, RefItemSize(ref))) << id << ":" << k;
        }
        // A copy takes the item's bytes up to its end, terminated even
        // where the item is not.
        const char* item = static_cast<const char*>(RefGetItem(ref));
        const std::string bytes = item ? std::string(item, strnlen(item, RefItemSize(ref))) : in_place;
        for (int length : {1, 4, 300}) {
          char buffer[300];
          memset(buffer, 'x', sizeof buffer);
          const char* s = get_string(ref, buffer, length);
          if (!s) continue;
          EXPECT_EQ(s, buffer);
          EXPECT_TRUE(memchr(buffer, 0, size_t(length))) << id << ":" << k;
          EXPECT_EQ(bytes.substr(0, size_t(length - 1)), buffer) << id << ":" << k;
        }
        char printed[16];
        qz_snprintf(printed, sizeof printed, "%S", int(ref));
        EXPECT_EQ(std::string(in_place).substr(0, sizeof printed - 1), printed);
        // As a format from data: formatted when it takes two numbers, else
        // shown as it stands; inside the buffer either way.
        char formatted[16];
        memset(formatted, 'x', sizeof formatted);
        qz_checked_snprintf(formatted, sizeof formatted, in_place, "dd", 7, 8);
        EXPECT_TRUE(memchr(formatted, 0, sizeof formatted)) << id << ":" << k;
        if (!qz_format_takes(in_place, "dd")) {
          EXPECT_EQ(std::string(in_place).substr(0, sizeof formatted - 1), formatted);
        }
        out[ref] = in_place;
      }
    }
    return out;
  }
};

TEST_F(DamagedPileStrings, EachIsRefusedOrReadInsideItsItems) {
  const ResBytes good = ResBytes::read(kStrings);
  good.write("strings.res");
  init_strings();
  ASSERT_GE(string_res_file, 0);
  const std::map<Ref, std::string> want = texts();
  ASSERT_GT(want.size(), 100u);
  shutdown_strings();

  const Damage table[] = {
      {"cut to nothing", 0, [](ResBytes& f) { f.b.clear(); }, true},
      {"cut inside the header", 0, [](ResBytes& f) { f.b.resize(60); }, true},
      {"cut inside resource 606", 0, [](ResBytes& f) { f.b.resize(f.body(606) + 100); }, true},
      {"the last byte missing", 0, [](ResBytes& f) { f.b.pop_back(); }, true},
      {"the directory's count past the end", 0, [](ResBytes& f) { f.put16(f.directory(), 0xFFFF); }, true},
      {"556's item count past its body", 556, [](ResBytes& f) { f.put16(f.body(556), 0xFFFF); }, false},
      {"550's item 3 past its body", 550, [](ResBytes& f) { f.put32(f.item_offset(550, 3), 0xFFFFFFFF); }, false},
      {"the end of 606's last item past its body", 606,
       [](ResBytes& f) {
         const size_t t = f.body(606);
         f.put32(f.item_offset(606, f.b[t] | f.b[t + 1] << 8), 0x7FFFFFFF);
       },
       false},
      {"606's items out of order", 606,
       [](ResBytes& f) {
         const uint32_t a = f.get32(f.item_offset(606, 2)), b = f.get32(f.item_offset(606, 5));
         f.put32(f.item_offset(606, 2), b), f.put32(f.item_offset(606, 5), a);
       },
       false},
      {"563's last text unterminated", 563,
       [](ResBytes& f) {
         const size_t t = f.body(563);
         const int n = f.b[t] | f.b[t + 1] << 8;
         f.b[f.item(563, n) - 1] = 'x';
       },
       false},
      {"every text of 554 unterminated", 554,
       [](ResBytes& f) {
         const size_t t = f.body(554);
         const int n = f.b[t] | f.b[t + 1] << 8;
         for (size_t at = f.item(554, 0); at < f.item(554, n); at++) f.b[at] = 'x';
       },
       false},
      {"555 without items", 555, [](ResBytes& f) { f.put16(f.body(555), 0); }, false},
      {"550's texts all empty", 550,
       [](ResBytes& f) {
         const size_t t = f.body(550);
         const int n = f.b[t] | f.b[t + 1] << 8;
         for (int k = 1; k <= n; k++) f.put32(f.item_offset(550, k), f.get32(f.item_offset(550, 0)));
       },
       false},
      {"7450 no longer compound", 7450, [](ResBytes& f) { f.b[f.entry(7450) + 5] &= uint8_t(~0x02); }, false},
      {"605's formats given other conversions", 605,
       [](ResBytes& f) {
         const size_t t = f.body(605);
         const int n = f.b[t] | f.b[t + 1] << 8;
         for (int k = 0; k < n; k++) {
           const char* swap = "%n%s%S%p%99999d";
           for (size_t at = f.item(605, k), j = 0; at + 1 < f.item(605, k + 1) && swap[j]; at++, j++)
             f.b[at] = uint8_t(swap[j]);
         }
       },
       false, true},
  };
  for (const Damage& c : table) {
    SCOPED_TRACE(c.what);
    ResBytes bad = good;
    c.damage(bad);
    bad.write("strings.res");
    const std::string fatal = fatal_message(init_strings);
    if (c.refused) {
      EXPECT_EQ(fatal, "ERROR: Could not open string file!");
      EXPECT_LT(string_res_file, 0);
      continue;
    }
    ASSERT_EQ(fatal, "");
    ASSERT_GE(string_res_file, 0);
    for (const auto& [ref, text] : texts()) {
      const auto w = want.find(ref);
      const std::string original = w == want.end() ? "" : w->second;
      if (int(REFID(ref)) != c.id) {
        EXPECT_EQ(original, text) << REFID(ref) << ":" << REFINDEX(ref);
      } else if (!c.rewritten) {
        EXPECT_EQ(original.substr(0, text.size()), text) << REFID(ref) << ":" << REFINDEX(ref);
      }
    }
    shutdown_strings();
    EXPECT_EQ(ResBytes::read("strings.res").b, bad.b);
  }
}

}  // namespace
