// A started library drawing into a 640 x 480 flat8 canvas whose polygon
// slots, point slot and line vectors are spies recording every call.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "2d.h"
#include "g3clip.h"
#include "g3fixture.h"
#include "g3poly.h"

struct DrawCall {
  int slot;  // canvas slot, or 1000 + line kind (clip vector), 2000 + kind (unclipped)
  int color;
  intptr_t parm;
  std::vector<grs_poly_vertex> v;
};

inline std::vector<DrawCall>& draw_calls() {
  static std::vector<DrawCall> c;
  return c;
}

// What a spy polygon slot does besides recording (a rasteriser, say).
inline std::function<void(int slot, int color, int n, grs_poly_vertex** vpl)>& poly_hook() {
  static std::function<void(int, int, int, grs_poly_vertex**)> h;
  return h;
}

template <int Slot>
int spy_poly(int color, int n, grs_poly_vertex** vpl) {
  DrawCall c{Slot, color, 0, {}};
  for (int k = 0; k < n; k++) c.v.push_back(*vpl[k]);
  draw_calls().push_back(c);
  if (poly_hook()) poly_hook()(Slot, color, n, vpl);
  return 0;
}

template <int Tag>
int spy_line(int color, intptr_t parm, grs_poly_vertex* a, grs_poly_vertex* b) {
  draw_calls().push_back({Tag, color, parm, {*a, *b}});
  return 0;
}

inline int spy_point(short x, short y) {
  grs_poly_vertex v{};
  v.x = x;
  v.y = y;
  draw_calls().push_back({10, 0, 0, {v}});
  return 0;
}

class Draw3D : public G3 {
 public:
  static constexpr int W = 640, H = 480;

  void SetUp() override {
    G3::SetUp();
    pixels.assign(W * H, 0);
    saved_canvas = grd_canvas;
    saved_table = grd_driver_canvas_table;
    saved_clip = grd_line_clip_fill_vector;
    saved_uline = grd_uline_fill_vector;
    gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, W, H);
    gr_set_canvas(&canvas);
    canvas.gc.fcolor = 7;
    canvas.gc.fill_parm = 0x55;

    table = flat8_canvas_table;
    table.upoly = spy_poly<25>;
    table.poly = spy_poly<26>;
    table.uspoly = spy_poly<27>;
    table.spoly = spy_poly<28>;
    table.ucpoly = spy_poly<29>;
    table.cpoly = spy_poly<30>;
    table.utpoly = spy_poly<31>;
    table.tpoly = spy_poly<32>;
    table.ustpoly = spy_poly<33>;
    table.stpoly = spy_poly<34>;
    table.point = spy_point;
    grd_driver_canvas_table = &table;

    clip_vec = *grd_line_clip_fill_vector;
    clip_vec.sline = spy_line<1000 + GRL_SLINE>;
    clip_vec.wire_poly_line = spy_line<1000 + GRL_WIRE_POLY_LINE>;
    clip_vec.wire_poly_cline = spy_line<1000 + GRL_WIRE_POLY_CLINE>;
    grd_line_clip_fill_vector = &clip_vec;
    uline_vec = clip_vec;
    uline_vec.sline = spy_line<2000 + GRL_SLINE>;
    grd_uline_fill_vector = &uline_vec;

    draw_calls().clear();
    poly_hook() = nullptr;
    g3_poly_kind = G3_POLY_FLAT;
    shad_clip = 0;
    start(700, 1, 2, 3);
  }

  void TearDown() override {
    poly_hook() = nullptr;
    grd_canvas = saved_canvas;
    grd_driver_canvas_table = saved_table;
    grd_line_clip_fill_vector = saved_clip;
    grd_uline_fill_vector = saved_uline;
    shad_clip = 0;
    G3::TearDown();
  }

  // A pool point at a view-space position, with its codes, projected when
  // it can be.
  static g3s_point* pt(double x, double y, double z, bool projected = true) {
    g3s_point* p = g3_alloc_point();
    p->x = fx(x);
    p->y = fx(y);
    p->z = fx(z);
    p->flags = 0;
    p->u = p->v = 0;
    p->i = 0;
    p->uv_ref = nullptr;
    code_point(p);
    if (projected && p->z > 0) g3_project_point(p);
    return p;
  }

  std::vector<uint8_t> pixels;
  grs_canvas canvas{};
  grs_canvas_table table{};
  grs_line_vector clip_vec{}, uline_vec{};
  grs_canvas* saved_canvas = nullptr;
  grs_canvas_table* saved_table = nullptr;
  grs_line_vector* saved_clip = nullptr;
  grs_line_vector* saved_uline = nullptr;
};

// A convex polygon filled by the coverage rule: rows y with top <= y <
// bottom, pixels x with left <= x < right, each edge evaluated from its
// upper end so that an edge shared by two polygons gives both the same x.
inline void fill_convex(int w, int h, int n, grs_poly_vertex** vpl,
                        const std::function<void(int x, int y)>& plot) {
  double top = 1e30, bot = -1e30;
  for (int k = 0; k < n; k++) {
    top = std::min(top, vpl[k]->y / 65536.0);
    bot = std::max(bot, vpl[k]->y / 65536.0);
  }
  for (int y = std::max(0, int(std::ceil(top))); y < h && y < bot; y++) {
    double left = 1e30, right = -1e30;
    bool any = false;
    for (int k = 0; k < n; k++) {
      const grs_poly_vertex* a = vpl[k];
      const grs_poly_vertex* b = vpl[(k + 1) % n];
      if (a->y > b->y || (a->y == b->y && a->x > b->x)) std::swap(a, b);
      const double y0 = a->y / 65536.0, y1 = b->y / 65536.0;
      if (!(y0 <= y && y < y1)) continue;
      const double x0 = a->x / 65536.0, x1 = b->x / 65536.0;
      const double x = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
      left = std::min(left, x);
      right = std::max(right, x);
      any = true;
    }
    if (!any) continue;
    for (int x = std::max(0, int(std::ceil(left))); x < w && x < right; x++) plot(x, y);
  }
}
