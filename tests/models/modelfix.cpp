/*
 * Builds model-file resources byte by byte and points the 2D and 3D libraries at a canvas in
 * memory, so that a test can look at what was drawn pixel by pixel. A test fills the two resource
 * maps and has them written and reopened, or opens the built pile's file instead; it then starts
 * drawing, may move the eye, and reads colours back. The libraries keep global state: starting to
 * draw replaces the flat8 function table and the current screen, and TearDown puts both back.
 */
#include "modelfix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dbg.h"
#include "dprop.h"
#include "ltable.h"
#include "models.h"
#include "pileres.h"
#include "qzbytes.h"

namespace {
void put16(Bytes& b, size_t at, unsigned v) { PutLE16(&b[at], static_cast<uint16_t>(v)); }
void put32(Bytes& b, size_t at, uint32_t v) { PutLE32(&b[at], v); }
// Rounds to the nearest 16.16 value: 1.5 becomes 98304. The input must lie within about -32768 to
// 32768 to fit.
fix fx(double v) { return static_cast<fix>(std::lround(v * 65536.0)); }
}  // namespace

// Row bytes equal the width, so the pixels must come packed, w * h of them without padding; the
// size is not checked.
Bytes bitmap_resource(int w, int h, int wlog, int hlog, const Bytes& pixels, int type, int flags) {
  Bytes b(16 + pixels.size(), 0);
  b[4] = static_cast<uint8_t>(type);
  put16(b, 6, static_cast<unsigned>(flags));
  put16(b, 8, static_cast<unsigned>(w));
  put16(b, 10, static_cast<unsigned>(h));
  put16(b, 12, static_cast<unsigned>(w));
  b[14] = static_cast<uint8_t>(wlog);
  b[15] = static_cast<uint8_t>(hlog);
  std::copy(pixels.begin(), pixels.end(), b.begin() + 16);
  return b;
}

Bytes test_palette() {
  Bytes p(768, 0);
  for (int i = 1; i < 256; i++) {
    // Index bits 7-5 give red, 4-2 green and 1-0 blue: 101 gives 3, 1 and 1, so the colour (108,
    // 36, 85).
    p[3 * i] = static_cast<uint8_t>(((i >> 5) & 7) * 36);
    p[3 * i + 1] = static_cast<uint8_t>(((i >> 2) & 7) * 36);
    p[3 * i + 2] = static_cast<uint8_t>((i & 3) * 85);
  }
  return p;
}

Bytes prop_record(int blades, double scale, double sweep_base, double radius, const std::vector<double>& thresholds,
                  uint8_t triangle_pixel, uint8_t quad_pixel) {
  Bytes b(176, 0);
  put32(b, 0, static_cast<uint32_t>(blades));
  put32(b, 4, static_cast<uint32_t>(fx(scale)));
  put32(b, 8, static_cast<uint32_t>(fx(sweep_base)));
  put32(b, 12, static_cast<uint32_t>(fx(radius)));
  // Missing thresholds are written as 0 and those past the 32nd are dropped.
  for (size_t i = 0; i < 32; i++) put32(b, 16 + 4 * i, static_cast<uint32_t>(fx(i < thresholds.size() ? thresholds[i] : 0)));
  // Two bitmap headers fill bytes 144 to 175; their 1024-pixel blocks follow in the same order,
  // making 2224 bytes in all.
  for (size_t at : {size_t(144), size_t(160)}) {
    b[at + 4] = BMT_TLUC8;
    put16(b, at + 6, BMF_TRANS);
    put16(b, at + 8, 32);
    put16(b, at + 10, 32);
    put16(b, at + 12, 32);
    b[at + 14] = b[at + 15] = 5;
  }
  b.insert(b.end(), 1024, triangle_pixel);
  b.insert(b.end(), 1024, quad_pixel);
  return b;
}

void ModelTest::SetUp() {
  ScratchTest::SetUp();
  palette = test_palette();
  // The inverse table is made from the palette in force, so the palette is set first.
  gr_set_pal(0, 256, palette.data());
  ASSERT_EQ(gr_init_ipal(), 0);
  use_aircraft = 0;
  sim_paused = 0;
  prop_record_set(nullptr, 0);
}

void ModelTest::TearDown() {
  model_term();
  prop_record_set(nullptr, 0);
  // Tests that never started drawing have no saved table or screen to put back.
  if (drawing_) {
    g3_shutdown();
    gr_disable_dither();
    grd_function_table_list[BMT_FLAT8] = saved_table_;
    grd_screen = saved_screen_;
    grd_canvas = nullptr;
    g3d_light_state.light_flags = 0;
    g3d_light_state.light_table = nullptr;
  }
  gr_free_ipal();
  ScratchTest::TearDown();
}

void ModelTest::write_models() {
  const ResFileNum f = ResOpenResFile("modelres.res", ROM_CREATE);
  ASSERT_GE(f, 0);
  for (auto& [id, bytes] : plain) ASSERT_TRUE(pile_write_plain(f, Id(id), bytes)) << id;
  for (auto& [id, items] : compound) ASSERT_TRUE(pile_write_compound(f, Id(id), items)) << id;
  // Closed before reopening, so the reader finds a finished file.
  ASSERT_EQ(ResCloseResFile(f), 0);
  file_ = ResOpenResFile("modelres.res", ROM_READ);
  ASSERT_GE(file_, 0);
}

void ModelTest::open_pile_models() {
  file_ = ResOpenResFile(VELIVAR_GENPILE "/modelres.res", ROM_READ);
  ASSERT_GE(file_, 0);
}

void ModelTest::start_drawing(double distance, uint8_t background, int w, int h) {
  W = w;
  H = h;
  saved_table_ = grd_function_table_list[BMT_FLAT8];
  saved_screen_ = grd_screen;
  // Set before the first assertion, so TearDown also undoes a start that failed halfway.
  drawing_ = true;
  ASSERT_EQ(gri_init(), 0);
  grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  // The canvas points into this vector, which must not be resized while drawing goes on.
  pixels_.assign(W * H, background);
  gr_init_canvas(&canvas_, pixels_.data(), BMT_FLAT8, W, H);
  gr_set_canvas(&canvas_);
  std::memset(static_cast<void*>(&screen_), 0, sizeof screen_);
  grd_screen = &screen_;
  make_lighting_table_from_pal(palette.data());
  ASSERT_EQ(g3_init(700, 1, 3, 2), 700);
  g3_start_frame_size(W, H, FIX_UNIT);
  const double eye[3] = {0, -distance, 0}, ahead[3] = {0, 1, 0}, up[3] = {0, 0, 1};
  look(eye, ahead, up);
}

void ModelTest::look(const double eye[3], const double forward[3], const double up[3], double zoom) {
  // The view matrix's rows are the eye's right, up and forward.
  const double f[3] = {forward[0], forward[1], forward[2]};
  // Right is forward x up, and the true up is right x forward: (0,1,0) and (0,0,1) give right
  // (1,0,0). The given up may lean, but must not be parallel to forward, or the lengths divided by
  // below are zero.
  const double r[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
  const double u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
  auto n = [](const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
  const double nr = n(r), nu = n(u), nf = n(f);
  // In the library's storage the columns are the world's axes seen by the eye.
  const g3s_matrix m = {fx(r[0] / nr), fx(f[0] / nf), fx(u[0] / nu), fx(r[1] / nr), fx(f[1] / nf),
                        fx(u[1] / nu), fx(r[2] / nr), fx(f[2] / nf), fx(u[2] / nu)};
  const g3s_vector e = {fx(eye[0]), fx(eye[1]), fx(eye[2])};
  g3_set_view_matrix(fx(zoom), &e, &m);
}

int ModelTest::pixel_at(double x, double y, double z) {
  const g3s_vector v = {fx(x), fx(y), fx(z)};
  g3s_point* p = g3_transform_point(&v);
  if (!p) return -1;
  int result = -1;
  if (g3_project_point(p)) {
    // The shift rounds down, so -0.5 becomes -1 and is rejected instead of landing in column 0.
    const int sx = p->sx >> 16, sy = p->sy >> 16;
    if (sx >= 0 && sx < W && sy >= 0 && sy < H) result = pixel(sx, sy);
  }
  // Reached whether or not the projection worked, so the point goes back to the library either
  // way.
  g3_free_point(p);
  return result;
}

// Counts over the whole canvas, untouched background included if it has this colour.
int ModelTest::count(uint8_t colour) const {
  int n = 0;
  for (uint8_t p : pixels_) n += p == colour;
  return n;
}
