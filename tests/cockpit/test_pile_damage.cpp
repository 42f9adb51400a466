// Damaged copies of the sample pile's "cokres.res": cut at several
// lengths, a layout's item count or an item's offset past its body, an
// item too short for a rectangle, rectangles at their extremes. A layout
// that cannot be read is fatal naming the layout and the item; every
// other layout reads as the pile has it, and a damaged rectangle as it is
// stored (signed, right and bottom exclusive). The half-screen and
// full-screen cockpits built over damaged dial rectangles either refuse
// them, fatal naming the rectangle, or draw their dials inside the screen.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "cokfix.h"
#include "cokfull.h"
#include "cokhalf.h"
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

// The dial rectangles of aircraft 1 at 640 x 480 (resolution 2): the
// half-screen cockpit's 10177 (items 0 vertical speed, 1 airspeed, 2
// altimeter, 3 g-meter, 4 fifth dial) and the full-screen's 10197 (0
// airspeed, 1 altimeter, 2 g-meter, 3 fifth dial).
constexpr int kHalfRects = 10171 + 4 + 2, kFullRects = 10191 + 4 + 2;

struct DialDamage {
  const char* what;
  int id;  // the rectangles damaged
  std::function<void(ResBytes&)> damage;
  const char* refusal;  // the start of the fatal message; null when built
};

void idle() {}

TEST_F(DamagedPileLayouts, DialRectanglesAreRefusedOrDrawnOnTheScreen) {
  StartScreen(20);
  std::vector<uint8_t> rgb(768);
  for (int i = 0; i < 768; i++) rgb[size_t(i)] = uint8_t(i / 3);
  gr_set_pal(0, 256, rgb.data());
  ASSERT_EQ(gr_init_ipal(), 0);
  SceneSpy scene;
  auto set = [](ResBytes& r, int id, int item, int l, int t, int rr, int b) {
    const size_t at = r.item(id, item);
    r.put16(at, uint32_t(l)), r.put16(at + 2, uint32_t(t)), r.put16(at + 4, uint32_t(rr)), r.put16(at + 6, uint32_t(b));
  };
  const DialDamage table[] = {
      {"none", 0, [](ResBytes&) {}, nullptr},
      {"the half-screen rectangles' count past their body", kHalfRects,
       [](ResBytes& r) { r.put16(r.body(kHalfRects), 0xFFFF); }, "ERROR: Cockpit layout 10177 has no item 2!"},
      {"the full-screen rectangles no longer compound", kFullRects,
       [](ResBytes& r) { r.b[r.entry(kFullRects) + 5] &= uint8_t(~0x02); }, "ERROR: Cockpit layout 10197 has no item"},
      {"a half-screen dial off the right of the screen", kHalfRects,
       [&](ResBytes& r) { set(r, kHalfRects, 4, 630, 300, 700, 340); }, "ERROR: Cockpit rectangle 630, 300, 70 x 40"},
      {"a half-screen dial above the screen", kHalfRects,
       [&](ResBytes& r) { set(r, kHalfRects, 0, 10, -40, 50, 10); }, "ERROR: Cockpit rectangle 10, -40, 40 x 50"},
      {"a full-screen dial turned inside out", kFullRects,
       [&](ResBytes& r) { set(r, kFullRects, 1, 300, 300, 200, 200); }, "ERROR: Cockpit rectangle 300, 300, -100 x -100"},
      {"a full-screen dial at the extremes", kFullRects,
       [&](ResBytes& r) { set(r, kFullRects, 2, 0x8000, 0x8000, 0x7FFF, 0x7FFF); }, "ERROR: Cockpit rectangle -32768"},
      {"a dial the size of the screen", kFullRects, [&](ResBytes& r) { set(r, kFullRects, 3, 0, 0, 640, 480); }, nullptr},
      {"an empty dial", kHalfRects, [&](ResBytes& r) { set(r, kHalfRects, 1, 100, 300, 100, 300); }, nullptr},
      // Dials too small for their hands: only the dial is redrawn (the
      // copies read past the backdrop and the scratch bitmap).
      {"a flat vertical speed dial", kHalfRects, [&](ResBytes& r) { set(r, kHalfRects, 0, 100, 300, 200, 300); },
       nullptr},
      {"a flat altimeter", kFullRects, [&](ResBytes& r) { set(r, kFullRects, 1, 200, 300, 300, 300); }, nullptr},
      {"a thin altimeter", kFullRects, [&](ResBytes& r) { set(r, kFullRects, 1, 200, 300, 201, 380); }, nullptr},
  };
  const ResBytes good = ResBytes::read(kCokres);
  for (const DialDamage& c : table) {
    SCOPED_TRACE(c.what);
    ResBytes bad = good;
    c.damage(bad);
    bad.write("cokres.res");
    const ResFileNum f = ResOpenResFile("cokres.res", ROM_READ);
    ASSERT_GE(f, 0);
    for (bool full : {false, true}) {
      cokpit_fullscreen_dials = full;
      const std::string fatal = fatal_message([&] {
        if (full) {
          CokpitFullScreen k(20, scr, &scene, 1, 1, nullptr, idle);
          k.dial_render(false);
          k.dial_render(true);
        } else {
          CokpitHalfScreen k(20, scr, &scene, 1, 1, nullptr, idle);
          k.render_dials(false);
          k.render_dials(true);
        }
      });
      const bool damaged = c.id == (full ? kFullRects : kHalfRects);
      if (damaged && c.refusal) {
        EXPECT_EQ(fatal.rfind(c.refusal, 0), 0u) << fatal;
      } else {
        EXPECT_EQ(fatal, "") << full;
      }
      for (unsigned id = ID_MIN; id <= resDescMax; id++)
        while (gResDesc[id].lock) ResUnlockData(Id(id));
    }
    cokpit_fullscreen_dials = 0;
    ResCloseResFile(f);
  }
  gr_free_ipal();
}

}  // namespace
