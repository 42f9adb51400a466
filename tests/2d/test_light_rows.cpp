// One light-row rule for every lit family: a level's whole part taken
// modulo the table's rows (dithered: modulo its 64 levels, plus 64 on the
// odd phase), so that no level reads past the 32 KB table.
#include <functional>
#include <string>
#include <vector>

#include "mapfix.h"
#include "poly.h"

namespace {

class LightRows : public MapTest {
 protected:
  static constexpr int TEXEL = 5;
  // What a pixel shows when lit through row `level`: ltab[row * 256 + c].
  static int shade(int level, int c = TEXEL) {
    return (static_cast<int>(gri_ltab_row(level)) * 3 + c) & 0xFF;
  }
  // The square (2, 2) .. (40, 34) with every corner at `level`; w falls
  // from the bottom to the top so the perspective set-up scans it (it is
  // big enough not to be drawn linearly).
  vlist square(int level, bool perspective) {
    const fix far = perspective ? fx(0.25) : fx(1), near = fx(1), i = static_cast<fix>(static_cast<uint32_t>(level) << 16);
    return vlist{{fx(2), fx(2), 0, 0, far, i},
                 {fx(40), fx(2), fx(4), 0, far, i},
                 {fx(40), fx(34), fx(16), fx(16), near, i},
                 {fx(2), fx(34), 0, fx(16), near, i}};
  }
};

TEST_F(LightRows, EveryFamilyTakesTheLevelModuloTheRows) {
  texture flat(16, 16, [](int, int) { return TEXEL; });
  texture holes(16, 16, [](int u, int) { return u == 3 ? 0 : TEXEL; });
  holes.bm.flags |= BMF_TRANS;
  struct family {
    const char *name;
    bool dither, perspective;
    fix clut_lit_tol;  // 0: every level drawn as it is; else through one light row
    std::function<void(vlist &)> draw;
  };
  const family families[] = {
      {"shaded polygon", false, false, 0, [](vlist &p) { temp_spoly(TEXEL, p.n(), p.list()); }},
      {"dithered shaded polygon", true, false, 0,
       [](vlist &p) { temp_spoly(TEXEL, p.n(), p.list()); }},
      {"true-linear lit", false, false, 0,
       [&](vlist &p) { temp_lit_lin_umap(&flat.bm, p.n(), p.list()); }},
      {"true-linear dithered", true, false, 0,
       [&](vlist &p) { temp_lit_lin_umap(&flat.bm, p.n(), p.list()); }},
      {"one light row as a clut", false, false, 2 * 65536,
       [&](vlist &p) { temp_lit_lin_umap(&flat.bm, p.n(), p.list()); }},
      {"transparent lit linear", false, false, 0,
       [&](vlist &p) { temp_lit_lin_umap(&holes.bm, p.n(), p.list()); }},
      {"perspective lit", false, true, 0,
       [&](vlist &p) { temp_lit_per_umap(&flat.bm, p.n(), p.list()); }},
      {"perspective dithered", true, true, 0,
       [&](vlist &p) { temp_lit_per_umap(&flat.bm, p.n(), p.list()); }},
  };
  for (const family &f : families)
    for (int level : {200, -3, 300, 127, 40}) {
      clear();
      gr_set_clut_lit_tol(f.clut_lit_tol);
      if (f.dither) gr_enable_dither();
      vlist p = square(level, f.perspective);
      f.draw(p);
      gr_disable_dither();
      gr_set_clut_lit_tol(2 * 65536);
      const std::string what = std::string(f.name) + " at level " + std::to_string(level);
      int drawn_px = 0;
      for (int y = 2; y < 34; y++)
        for (int x = 2; x < 40; x++) {
          if (px(x, y) == BG) continue;  // the transparent column
          drawn_px++;
          // Dithering has 64 levels and reads the row 64 on at odd x + y.
          const int want = f.dither ? shade((level & 63) + ((x + y) & 1) * 64) : shade(level);
          ASSERT_EQ(px(x, y), want) << what << " at " << x << "," << y;
        }
      EXPECT_GE(drawn_px, 38 * 32 / 2) << what;
      EXPECT_TRUE(frame_intact()) << what;
    }
}

}  // namespace
