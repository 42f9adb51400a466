// A started 3D library drawing into a 320 x 200 flat8 canvas whose 2D
// polygon, texture-map and line routines are replaced by recorders that
// also fill what they get (flat, in one colour) so that pictures can be
// written. Also a small assembler for hand-made models.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "2d.h"
#include "g3fixture.h"
#include "g3interp.h"
#include "g3light.h"
#include "g3poly.h"

// Apart from the other fixtures of this binary.
namespace mfx {

// One recorded call. The vertices are copied by value and the fill state is taken at the time of
// the call, so a test can still read them after the library has reused its points or restored its
// fill settings.
struct Drawn {
  int slot;  // canvas-table slot; -6 for a wire-polygon line
  int color;
  int fill_type;
  intptr_t fill_parm;
  grs_bitmap* bm;
  std::vector<grs_poly_vertex> v;
};

// An inline function with a local static gives every source file of the binary the same list.
// SetUp empties it, and a test that draws several pictures has to clear it between them.
inline std::vector<Drawn>& drawn() {
  static std::vector<Drawn> d;
  return d;
}

constexpr int kW = 320, kH = 200;

inline uint8_t* pixels() {
  static uint8_t p[kW * kH];
  return p;
}

// Clips to the canvas, so callers may pass any coordinates. Just the low byte of the colour is
// stored, and 0 cannot be told from the cleared background.
inline void put_pixel(int x, int y, int c) {
  if (x >= 0 && x < kW && y >= 0 && y < kH) pixels()[y * kW + x] = static_cast<uint8_t>(c);
}

// Pixel centres inside the convex polygon, either winding.
inline void fill_convex(const std::vector<grs_poly_vertex>& v, int c) {
  const size_t n = v.size();
  if (n < 3) return;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      // Tests the pixel centre against each edge by the sign of a cross product. A centre with no
      // mix of signs is inside, which works for both windings. A centre exactly on an edge counts
      // for neither sign and is painted.
      int pos = 0, neg = 0;
      for (size_t k = 0; k < n; k++) {
        const grs_poly_vertex& a = v[k];
        const grs_poly_vertex& b = v[(k + 1) % n];
        const double cr = (b.x - a.x) / 65536.0 * (y + 0.5 - a.y / 65536.0) -
                          (b.y - a.y) / 65536.0 * (x + 0.5 - a.x / 65536.0);
        if (cr > 0) pos++;
        if (cr < 0) neg++;
      }
      if (pos == 0 || neg == 0) put_pixel(x, y, c);
    }
}

// With a lookup-table fill, the picture must show the colour after the table, as a lit face would
// look. The record keeps the untranslated colour, so tests can still identify faces by it.
inline int shown(int color) {
  const grs_canvas* c = grd_canvas;
  if (c && c->gc.fill_type == FILL_CLUT && c->gc.fill_parm)
    return reinterpret_cast<const uint8_t*>(c->gc.fill_parm)[color & 0xFF];
  return color;
}

inline void record(int slot, int color, grs_bitmap* bm, int n, grs_poly_vertex** vpl) {
  Drawn d{slot, color, grd_canvas->gc.fill_type, grd_canvas->gc.fill_parm, bm, {}};
  for (int k = 0; k < n; k++) d.v.push_back(*vpl[k]);
  drawn().push_back(d);
}

// The slot is a template argument because the table's function signature carries no slot number;
// each instantiation is a separate function that knows which entry it stands in.
template <int Slot>
int spy_poly(int color, int n, grs_poly_vertex** vpl) {
  record(Slot, color, nullptr, n, vpl);
  fill_convex(drawn().back().v, shown(color));
  return 0;
}

template <int Slot>
int spy_map(grs_bitmap* bm, int n, grs_poly_vertex** vpl) {
  record(Slot, 0, bm, n, vpl);
  // Textures are drawn flat in their first texel, or in colour 1 when the bitmap has no pixels.
  fill_convex(drawn().back().v, bm->bits ? bm->bits[0] : 1);
  return 0;
}

inline int spy_line(int color, intptr_t, grs_poly_vertex* a, grs_poly_vertex* b) {
  grs_poly_vertex* ab[2] = {a, b};
  record(-6, color, nullptr, 2, ab);
  const double x0 = a->x / 65536.0, y0 = a->y / 65536.0, x1 = b->x / 65536.0, y1 = b->y / 65536.0;
  // One step more than the longer extent keeps neighbouring samples less than a pixel apart, and
  // keeps the divisor at least 1 for a line of zero length.
  const int steps = 1 + static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0)));
  for (int k = 0; k <= steps; k++)
    put_pixel(static_cast<int>(x0 + (x1 - x0) * k / steps), static_cast<int>(y0 + (y1 - y0) * k / steps),
              color);
  return 0;
}

class G3Draw : public G3 {
 protected:
  grs_canvas canvas{};
  grs_canvas_table spy{};
  grs_line_vector lines{};
  grs_line_vector* saved_lines = nullptr;

  void SetUp() override {
    G3::SetUp();
    std::memset(pixels(), 0, kW * kH);
    drawn().clear();
    gr_init_canvas(&canvas, pixels(), BMT_FLAT8, kW, kH);
    gr_set_canvas(&canvas);
    // Copied after gr_set_canvas, which selects the driver table; setting a canvas again later
    // would put the real routines back. Entries not replaced below keep their real functions.
    spy = *grd_driver_canvas_table;
    spy.upoly = spy_poly<25>;
    spy.poly = spy_poly<26>;
    spy.uspoly = spy_poly<27>;
    spy.spoly = spy_poly<28>;
    spy.wall_umap = spy_map<42>;
    spy.lit_wall_umap = spy_map<44>;
    spy.floor_umap = spy_map<48>;
    spy.lit_floor_umap = spy_map<50>;
    spy.lin_map[4] = spy_map<58>;
    spy.lit_lin_map[4] = spy_map<70>;
    spy.per_map[4] = spy_map<96>;
    spy.lit_per_map[4] = spy_map<108>;
    grd_driver_canvas_table = &spy;
    saved_lines = grd_line_clip_fill_vector;
    lines = *saved_lines;
    lines.wire_poly_line = spy_line;
    grd_line_clip_fill_vector = &lines;
    start();
    // start() has just set a 640 x 480 frame, so the frame must be set again to match this canvas.
    g3_start_frame_size(kW, kH, F1);
    g3d_light_state.light_flags = 0;
    g3_poly_kind = G3_POLY_FLAT;
  }
  void TearDown() override {
    grd_line_clip_fill_vector = saved_lines;
    // These tables are global and tests put addresses of local bitmaps and points in them, so they
    // must not outlive the test.
    for (auto& t : vtext_tab) t = nullptr;
    for (auto& c : vcall_tab) c = nullptr;
    for (auto& p : vpoint_tab) p = nullptr;
    g3d_light_state.light_flags = 0;
    g3d_light_state.light_table = nullptr;
    G3::TearDown();
  }
  // The eye at (0, -d, 0) looking along the game's y axis.
  static void look_from(double d, fix zoom = F1) {
    const g3s_matrix id = {F1, 0, 0, 0, F1, 0, 0, 0, F1};
    const g3s_vector eye = {0, fx(-d), 0};
    g3_set_view_matrix(zoom, &eye, &id);
  }
  static int count(int slot) {
    int n = 0;
    for (const Drawn& d : drawn()) n += d.slot == slot;
    return n;
  }
};

// Hand-made models: a header followed by code.
struct Code {
  // The bytes are little-endian, and each writer returns the object so that calls chain. Negative
  // values go out in two's complement: f(-1) is 0xFFFF0000, stored as 00 00 FF FF.
  std::vector<uint8_t> b;
  Code& u8(unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Code& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Code& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Code& f(double v) { return u32(static_cast<uint32_t>(fx(v))); }
  Code& vec(double x, double y, double z) { return f(x).f(y).f(z); }
  size_t size() const { return b.size(); }
};

// main: code starting at 94; hot: the hot-spot sequence behind it (or a
// lone opcode 0).
inline std::vector<uint8_t> make_model(int points, int parms, int lighting, const Code& main,
                                       const Code* hot = nullptr) {
  std::vector<uint8_t> m(G3_MODEL_HEADER_SIZE, 0);
  m[66] = static_cast<uint8_t>(points);
  m[67] = static_cast<uint8_t>(points >> 8);
  m[68] = static_cast<uint8_t>(parms);
  m[72] = static_cast<uint8_t>(lighting);
  const uint32_t main_at = G3_MODEL_HEADER_SIZE;
  // The hot-spot sequence follows directly: 58 bytes of main code put it at 94 + 58 = 152. Both
  // offsets are counted from the start of the block and stored low byte first.
  const uint32_t hot_at = main_at + static_cast<uint32_t>(main.size());
  for (int k = 0; k < 4; k++) {
    m[74 + k] = static_cast<uint8_t>(hot_at >> (8 * k));
    m[78 + k] = static_cast<uint8_t>(main_at >> (8 * k));
  }
  m.insert(m.end(), main.b.begin(), main.b.end());
  if (hot)
    m.insert(m.end(), hot->b.begin(), hot->b.end());
  else
    m.push_back(0), m.push_back(0);
  return m;
}

// The model as a loader hands it on: checked, as the interpreter takes it.
inline g3s_model checked(const std::vector<uint8_t>& m) {
  // The handle points into m's own bytes, so the vector must outlive it. If the check fails, the
  // test is marked failed and an empty handle is returned, which draws nothing.
  g3s_model h;
  EXPECT_EQ(g3_check_model(m.data(), m.size(), &h), 0);
  return h;
}

}  // namespace mfx

using mfx::checked;

using mfx::Code;
using mfx::drawn;
using mfx::Drawn;
using mfx::make_model;
using mfx::pixels;
using mfx::kW;
using mfx::kH;
using G3Draw = mfx::G3Draw;
