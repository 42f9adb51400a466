// Damaged copies of the sample pile's "cokres.res": cut at several
// lengths, a layout's item count or an item's offset past its body, an
// item too short for a rectangle, rectangles at their extremes. A layout
// that cannot be read is fatal naming the layout and the item; every
// other layout reads as the pile has it, and a damaged rectangle as it is
// stored (signed, right and bottom exclusive).
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "cokfix.h"
#include "cokpit.h"
#include "res.h"
#include "resbytes.h"

namespace {

const char* const kCokres = VELIVAR_GENPILE "/cokres.res";
constexpr int kModes[] = {1, 2, 20, 22};  // one of each resolution
const ImageExtent Layout::*const kExtents[10] = {&Layout::e0, &Layout::e1, &Layout::e2, &Layout::e3, &Layout::e4,
                                                 &Layout::e5, &Layout::e6, &Layout::e7, &Layout::e8, &Layout::e9};

struct Damage {
  const char* what;
  std::function<void(ResBytes&)> damage;
  int layout;  // the layout damaged, 0 for all (or none)
  int refused;  // the item a refusal names, -1 when read
};

class DamagedPileLayouts : public CokpitTest {
 protected:
  // Every layout, or the fatal message its reading ended with.
  std::vector<std::string> read_all(std::vector<Layout>& out) {
    std::vector<std::string> fatal;
    out.clear();
    for (int a = 0; a < 5; a++)
      for (int mode : kModes) {
        Layout l;
        fatal.push_back(fatal_message([&] { l = Cokpit::which_layout(mode, a); }));
        out.push_back(l);
      }
    return fatal;
  }
};

TEST_F(DamagedPileLayouts, EachIsFatalNamingTheLayoutOrReadAsStored) {
  const ResBytes good = ResBytes::read(kCokres);
  good.write("cokres.res");
  int f = ResOpenResFile("cokres.res", ROM_READ);
  ASSERT_GE(f, 0);
  std::vector<Layout> want;
  for (const std::string& m : read_all(want)) ASSERT_EQ(m, "");
  ResCloseResFile(f);

  const Damage table[] = {
      {"cut to nothing", [](ResBytes& r) { r.b.clear(); }, 0, 4},
      {"cut inside the header", [](ResBytes& r) { r.b.resize(64); }, 0, 4},
      {"the last byte missing", [](ResBytes& r) { r.b.pop_back(); }, 0, 4},
      {"10153's item count past its body", [](ResBytes& r) { r.put16(r.body(10153), 0xFFFF); }, 10153, 4},
      {"10160's item 0 past its body", [](ResBytes& r) { r.put32(r.item_offset(10160, 0), 0xFFFFFF00u); }, 10160, 4},
      {"10151's item 6 four bytes long",
       [](ResBytes& r) { r.put32(r.item_offset(10151, 7), r.get32(r.item_offset(10151, 6)) + 4); }, 10151, 6},
      {"10166 no longer compound", [](ResBytes& r) { r.b[r.entry(10166) + 5] &= uint8_t(~0x02); }, 10166, 4},
      {"a rectangle at the extremes",
       [](ResBytes& r) {
         const size_t at = r.item(10152, 3);
         r.put16(at, 0x8000), r.put16(at + 2, 0x8000), r.put16(at + 4, 0x7FFF), r.put16(at + 6, 0x7FFF);
       },
       10152, -1},
      {"a rectangle turned inside out",
       [](ResBytes& r) {
         const size_t at = r.item(10170, 9);
         r.put16(at, 300), r.put16(at + 2, 200), r.put16(at + 4, 10), r.put16(at + 6, 20);
       },
       10170, -1},
      {"the recorder's art cut short", [](ResBytes& r) { r.put16(r.body(7547), 0xFFFF); }, 0, -1},
  };
  for (const Damage& c : table) {
    SCOPED_TRACE(c.what);
    ResBytes bad = good;
    c.damage(bad);
    bad.write("cokres.res");
    f = ResOpenResFile("cokres.res", ROM_READ);
    std::vector<Layout> got;
    const std::vector<std::string> fatal = read_all(got);
    for (int a = 0, k = 0; a < 5; a++)
      for (int mode : kModes) {
        const int id = COKPIT_LAYOUT_BASE + 4 * a + cokpit_resolution_index(mode);
        const bool damaged = c.layout == 0 || c.layout == id;
        if (damaged && c.refused >= 0) {
          EXPECT_EQ(fatal[size_t(k)], "ERROR: Cockpit layout " + std::to_string(id) + " has no item " +
                                          std::to_string(c.refused) + "!\n");
        } else {
          ASSERT_EQ(fatal[size_t(k)], "") << id;
          for (int e = 0; e < 10; e++) {
            const ImageExtent& x = got[size_t(k)].*kExtents[e];
            if (!damaged) {
              EXPECT_EQ(x, want[size_t(k)].*kExtents[e]) << id << " e" << e;
              continue;
            }
            // As stored.
            const size_t at = bad.item(id, cokpit_layout_item(e, a));
            auto s16 = [&](size_t o) { return int(int16_t(bad.b[at + o] | bad.b[at + o + 1] << 8)); };
            EXPECT_EQ(x, ImageExtent(s16(0), s16(2), s16(4) - s16(0), s16(6) - s16(2))) << id << " e" << e;
          }
        }
        k++;
      }
    if (f >= 0) ResCloseResFile(f);
  }
}

}  // namespace
