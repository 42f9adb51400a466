/*
 * Builds and removes the surroundings of the effects' tests. Much of this is library globals, so
 * SetUp keeps the services, flat 8-bit table and capabilities it replaces, and TearDown puts them
 * back once what was built on them is released. Disc calls reach fx_discs through a copied canvas
 * table with its disc entry swapped. The random generator starts from one seed, so counts that
 * hang on chance repeat from run to run.
 */
#include "fxfix.h"

#include <cmath>
#include <cstring>

#include "ltable.h"
#include "pelorobjs.h"
#include "qzrand.h"
#include "transform.h"

std::vector<DiscCall> fx_discs;

namespace {

bool draw_spied = true;
grt_fix_circle real_disk = nullptr;

int spy_disk(fix x, fix y, fix r) {
  const int colour = grd_canvas->gc.fcolor;
  // The table is read at the moment of the call, since the same list entry may hold another table
  // for the next disc. The mask keeps the index within the 256 entries.
  fx_discs.push_back({x, y, r, colour, grd_canvas->gc.fill_type, grd_tluc8_list[colour & 255]});
  return draw_spied && real_disk ? real_disk(x, y, r) : 0;
}

}  // namespace

// Rounds to the nearest step: 1/30 x 65536 = 2184.53 becomes 2185.
fix fx(double v) { return fix(std::lround(v * 65536.0)); }
double dbl(Fixpoint v) { return v.raw() / 65536.0; }
QVec3 vec(double x, double y, double z) {
  return QVec3(Fixpoint::from_raw(fx(x)), Fixpoint::from_raw(fx(y)), Fixpoint::from_raw(fx(z)));
}

Bytes fx_palette() {
  Bytes p(768, 0);
  // The index is read as 3, 3 and 2 bits: 247 gives 7 x 36 = 252, 5 x 36 = 180 and 3 x 85 = 255.
  for (int i = 1; i < 248; i++) {
    p[3 * i] = uint8_t(((i >> 5) & 7) * 36);
    p[3 * i + 1] = uint8_t(((i >> 2) & 7) * 36);
    p[3 * i + 2] = uint8_t((i & 3) * 85);
  }
  const uint8_t sun[8][3] = {{255, 255, 255}, {255, 255, 235}, {255, 252, 210}, {255, 246, 180},
                             {255, 236, 150}, {255, 224, 118}, {255, 208, 86},  {252, 190, 60}};
  for (int t = 0; t < 8; t++) std::memcpy(&p[3 * (248 + t)], sun[t], 3);
  return p;
}

void FxTest::SetUp() {
  GameTest::SetUp();
  saved_services_ = set_physics_services(&physics);
  physics.has_world = true;
  physics.data_w = physics.data_h = 1;
  physics.map_w = physics.map_h = FX_MAP_TILES;
  InitObjSystem(FX_MAP_TILES, FX_MAP_TILES);
  saved_flat8_ = grd_function_table_list[BMT_FLAT8];
  grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  saved_cap_ = *grd_cap;
  grd_cap->w = 320;
  grd_cap->h = 200;
  grd_cap->aspect = FIX_UNIT;
  palette = fx_palette();
  gr_set_pal(0, 256, palette.data());
  ASSERT_EQ(gr_init_ipal(), 0);
  make_lighting_table_from_pal(palette.data());
  std::fill(grd_tluc8_list, grd_tluc8_list + 256, nullptr);
  qz_srand(1);
  fx_discs.clear();
}

void FxTest::TearDown() {
  if (saved_table_) {
    grd_canvas_table_list[BMT_FLAT8] = saved_table_;
    if (grd_canvas) gr_set_canvas(grd_canvas);
  }
  saved_table_ = nullptr;
  std::fill(grd_tluc8_list, grd_tluc8_list + 256, nullptr);
  int ox, oy;
  GetObjOrigin(ox, oy);
  ShiftObjOrigin(-ox, -oy);
  FreeObjSystem();
  gr_free_ipal();
  *grd_cap = saved_cap_;
  grd_function_table_list[BMT_FLAT8] = saved_flat8_;
  set_physics_services(saved_services_);
  GameTest::TearDown();
}

void FxTest::spy_discs(bool draw) {
  draw_spied = draw;
  // Saved on the first call only: a second save would take the spy's table for the real one, and
  // spy_disk would then call itself without end. Later calls just change draw_spied.
  if (!saved_table_) {
    saved_table_ = grd_canvas_table_list[BMT_FLAT8];
    table_ = *saved_table_;
    real_disk = table_.fix_disk;
    table_.fix_disk = spy_disk;
    grd_canvas_table_list[BMT_FLAT8] = &table_;
  }
  if (grd_canvas) gr_set_canvas(grd_canvas);
}

MinusXAxisCamera FxTest::camera_at(const QVec3& eye, const Matrix33& orientation, double zoom) {
  return MinusXAxisCamera(ImageCoOrd(320, 200), Fixpoint::from_raw(fx(zoom)), Fixpoint::from_int(1),
                          Transform(orientation, eye).inverse());
}
