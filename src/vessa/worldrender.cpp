// A frame of the world: the sky gradient, the cloud squares and the window
// hook per window, the flat view of fast windows, then the terrain pass.
#include <algorithm>
#include <cmath>

#include "2d.h"
#include "camera.h"
#include "dbg.h"
#include "fastvessa.h"
#include "fix.h"
#include "image.h"
#include "land.h"
#include "pelorobjs.h"
#include "renderer.h"
#include "tmap.h"
#include "window.h"
#include "world.h"

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);

Fixpoint fx(int i) { return Fixpoint::from_int(i); }

Fixpoint abs_of(Fixpoint v) { return v.raw() < 0 ? -v : v; }

enum Edge { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };

// A run's line across the window: where it meets each edge, when it does.
struct Crossing {
  bool on[4];
  Fixpoint at[4];  // y on the left and right edges, x on the top and bottom ones
};

// The frame's terrain square as a window's camera sees it: its outline at
// the land's lowest height, clipped to the view pyramid and projected, each
// edge marked when it runs along the window's edge rather than the square's.
struct GroundOutline {
  static constexpr int MAX = 16;
  int n = 0;
  double x[MAX], y[MAX];  // pixels
  bool along_window[MAX];  // edge k runs from vertex k to vertex k + 1

  GroundOutline(const Camera& camera, const World::TerrainReach& reach);
  // Whether the window point lies within the outline.
  bool covers(double px, double py) const;
};

GroundOutline::GroundOutline(const Camera& camera, const World::TerrainReach& reach) {
  struct Corner {
    QVec3 p;
    int plane;  // the clip plane it was made on, -1 for the square's own corners
    bool along;  // the edge from it to the next one lies on a clip plane
  };
  Corner poly[MAX], next[MAX];
  int count = 4;
  const int cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
  for (int k = 0; k < 4; k++) {
    // Land (x, y) is world (x, -y).
    const QVec3 world(fx(reach.x + cx[k] * reach.side), -fx(reach.y + cy[k] * reach.side), reach.base);
    poly[k] = Corner{camera.top->transform_point(world), -1, false};
  }
  const int planes[5] = {Camera::PLANE_HITHER, Camera::PLANE_TOP, Camera::PLANE_LEFT, Camera::PLANE_RIGHT,
                         Camera::PLANE_BOTTOM};
  for (int plane : planes) {
    int m = 0;
    for (int k = 0; k < count && m + 2 <= MAX; k++) {
      const Corner& a = poly[k];
      const Corner& b = poly[(k + 1) % count];
      const double da = camera.plane_distance(a.p, plane).raw(), db = camera.plane_distance(b.p, plane).raw();
      auto cut = [&] {
        const double t = da / (da - db);
        auto at = [t](Fixpoint u, Fixpoint v) {
          return Fixpoint::from_raw(fix(u.raw() + t * (double(v.raw()) - u.raw())));
        };
        return QVec3(at(a.p.x, b.p.x), at(a.p.y, b.p.y), at(a.p.z, b.p.z));
      };
      if (da >= 0) {
        next[m++] = Corner{a.p, a.plane, a.along};
        // Leaving: the outline runs along the plane to where it comes back.
        if (db < 0) next[m++] = Corner{cut(), plane, plane != Camera::PLANE_HITHER};
      } else if (db >= 0) {
        next[m++] = Corner{cut(), plane, a.along};
      }
    }
    count = m;
    std::copy(next, next + m, poly);
    if (count < 3) return;
  }
  for (int k = 0; k < count; k++) {
    CameraVertex v{};
    v.point = poly[k].p;
    if (poly[k].plane >= Camera::PLANE_TOP && poly[k].plane <= Camera::PLANE_BOTTOM)
      camera.project_on_plane(v, poly[k].plane);
    else
      camera.project(v);
    x[k] = v.x.raw() / 65536.0;
    y[k] = v.y.raw() / 65536.0;
    along_window[k] = poly[k].along;
  }
  n = count;
}

bool GroundOutline::covers(double px, double py) const {
  if (n < 3) return false;
  double area = 0;
  for (int k = 0; k < n; k++) area += x[k] * y[(k + 1) % n] - x[(k + 1) % n] * y[k];
  if (std::fabs(area) < 1e-6) return false;  // seen edge on
  // Only the square's own edges can leave a window point outside.
  for (int k = 0; k < n; k++) {
    if (along_window[k]) continue;
    const int j = (k + 1) % n;
    const double cross = (x[j] - x[k]) * (py - y[k]) - (y[j] - y[k]) * (px - x[k]);
    if (cross * area < 0) return false;
  }
  return true;
}

}  // namespace

int world_altitude_band(Fixpoint h) {
  static const int limits[] = {32, 64, 128, 256, 512, 768, 1536};
  int b = 2;
  for (int limit : limits) {
    if (h.raw() < fix_from_int(limit)) return b;
    b++;
  }
  return 9;
}

void world_rewrite_quality(int quality[11], int band) {
  int q = std::max(10, quality[0]);
  for (int i = 2; i <= 7; i++) q = std::max(q, quality[i]);
  quality[8] = std::min(q, quality[0] + (band - 1) / 3);
  quality[9] = quality[1] + ((quality[8] + 3) >> 1);
  quality[10] = quality[1] + ((quality[9] + 3) >> 1);
}

int world_coarsest_level(Fixpoint h) {
  if (h.raw() < fix_from_int(32)) return 8;
  if (h.raw() < fix_from_int(256)) return 9;
  return 10;
}

void World::render(GameScreen* screen, const QVec3& eye, const Matrix33& orientation, const Transform& view,
                   int nwindow, Window** windows, Renderer** renderers) {
  if (nwindow > 4) {
    DbgStreamSeverity(dbg_stream, DSEV_ERROR, 1) << "World::render called with nwindow>4\n";
    DbgStreamFlush(dbg_stream, DSEV_ERROR);
    return;
  }
  gr_set_per_detail_level(2);

  Fixpoint ground;
  land->height_at(ground, QVec3(eye.x, -eye.y, kZero));
  const Fixpoint h = eye.z - ground;
  const int band = world_altitude_band(h);
  world_rewrite_quality(land->quality, band);
  const int lo = std::max(band, land->min_level);
  const int hi = world_coarsest_level(h);

  // The sky reaches down to where the coarsest level's square ends.
  ImageCoOrd origin[11], cell[11];
  land->place_frame_levels(eye, orientation, lo, hi, origin, cell);
  const TerrainReach reach{origin[hi].x, origin[hi].y, (2 * land->quality[hi]) << hi, land->height_base};

  for (int i = 0; i < nwindow; i++) {
    Window* w = windows[i];
    if (!w || !w->visible || w->fast) continue;
    // The renderers hold the view's own cameras, which the passes re-aim.
    Camera& camera = const_cast<Camera&>(renderers[i]->camera);
    sky_pass(w->canvas(), eye, orientation, camera, &reach);
    if (clouds) cloud_pass(w->canvas(), view, *renderers[i]);
    if (window_hook) window_hook(camera);
  }
  for (int i = 0; i < nwindow; i++) {
    Window* w = windows[i];
    if (!w || !w->visible || !w->fast) continue;
    fastvessa(w->canvas(), orientation, const_cast<Camera&>(renderers[i]->camera));
  }
  SetObjViewer(QVec3(eye.x, -eye.y, eye.z), orientation);
  land->render(screen, eye, orientation, view, nwindow, windows, renderers, h, lo, hi);
}

void World::sky_pass(grs_canvas* canvas, const QVec3& eye, const Matrix33& orientation, Camera& camera,
                     const TerrainReach* reach) {
  gr_set_canvas(canvas);
  const QVec3 D = orientation * camera.clip_planes[Camera::PLANE_HITHER];
  const Fixpoint four = fx(4);
  const QVec3 p1 = camera.top->transform_vector(QVec3(four * D.x, four * D.y, kZero));
  const QVec3 p2 = camera.top->transform_vector(QVec3(four * D.x, four * D.y, Fixpoint::from_raw(0x2000)));
  camera.set_shift(-1);
  int in1, in2, on;
  SubPixelImageCoOrd A, B;
  camera.project_if_in_front(p1, in1, on, A);
  camera.project_if_in_front(p2, in2, on, B);
  const int W = canvas->bm.w, H = canvas->bm.h;
  const double corner_px[4][2] = {{0, 0}, {double(W), 0}, {double(W), double(H)}, {0, double(H)}};
  if (!in1 || !in2) {
    if ((four * D.z).raw() > 0) {
      grd_canvas_table->clear(sky_ramp[255]);
    } else if (reach) {
      // Looking down past where the terrain ends: the lowest colour.
      const GroundOutline ground(camera, *reach);
      for (const auto& c : corner_px)
        if (!ground.covers(c[0], c[1])) {
          grd_canvas_table->clear(sky_ramp[0]);
          break;
        }
    }
    return;
  }

  // The horizon's normal on the screen, in eighths of a pixel, vertical
  // distances stretched by the aspect.
  Fixpoint dx = B.x - A.x, dy = (B.y - A.y) * camera.aspect;
  const Fixpoint hundred = fx(100);
  if (abs_of(dx).raw() > hundred.raw() || abs_of(dy).raw() > hundred.raw()) {
    dx = dx / hundred;
    dy = dy / hundred;
  }
  const Fixpoint l = Fixpoint::from_raw(fix_sqrt((dx * dx + dy * dy).raw()));
  const Fixpoint ux = dx / l, uy = dy / l;
  const Fixpoint nx = fx(8) * ux, ny = fx(8) * camera.aspect * uy;
  const Fixpoint c0 = -(nx * A.x + ny * A.y);

  const Fixpoint fW = fx(W), fH = fx(H);
  const bool level = abs_of(nx).raw() < 655, upright = abs_of(ny).raw() < 655;
  // t at a window point in pixels, as the bands' lines measure it.
  auto t_px = [&](double x, double y) {
    return ((level ? 0.0 : nx.raw() * x) + (upright ? 0.0 : ny.raw() * y) + c0.raw()) / FIX_UNIT;
  };

  // The lowest colour reaches down to where the terrain mesh ends; never
  // above the horizon (an eye below height 0 would turn the start positive,
  // out of the ramp and of the runs' order).
  int start;
  if (eye.z.raw() > fix_from_int(1000))
    start = -4000;
  else
    start = std::min(0, -((eye.z * fx(15)) / fx(2 * land->quality[10] + 1)).raw() / FIX_UNIT);
  if (reach) {
    // Down to the lowest point of the window that no terrain covers, and
    // two pixels more, with nothing beyond the window's lowest corner.
    const GroundOutline ground(camera, *reach);
    double lowest = 0, window_lowest = 0;
    for (const auto& c : corner_px) {
      const double t = t_px(c[0], c[1]);
      window_lowest = std::min(window_lowest, t);
      if (!ground.covers(c[0], c[1])) lowest = std::min(lowest, t);
    }
    for (int k = 0; k < ground.n; k++)
      if (!ground.along_window[k]) {
        const int j = (k + 1) % ground.n;
        lowest = std::min({lowest, t_px(ground.x[k], ground.y[k]), t_px(ground.x[j], ground.y[j])});
      }
    if (lowest < 0) start = std::min(start, int(std::floor(std::max({lowest, window_lowest, -32000.0}) - 16)));
  }
  sky_runs[1] = start;

  const int runs = sky_runs[0];
  int first_crossing = -1, last_crossing = -1;
  for (int r = 0; r < runs; r++) {
    const Fixpoint kc = fx(sky_runs[1 + r]) - c0;
    Fixpoint at[4];
    bool use[4] = {false, false, false, false};
    if (level) {
      at[LEFT] = at[RIGHT] = kc / ny;
      use[LEFT] = use[RIGHT] = true;
    } else if (upright) {
      at[TOP] = at[BOTTOM] = kc / nx;
      use[TOP] = use[BOTTOM] = true;
    } else {
      at[LEFT] = kc / ny;
      at[TOP] = kc / nx;
      at[RIGHT] = (kc - nx * fW) / ny;
      at[BOTTOM] = (kc - ny * fH) / nx;
      use[0] = use[1] = use[2] = use[3] = true;
    }
    bool any = false;
    for (int e = 0; e < 4; e++) {
      const Fixpoint limit = (e == LEFT || e == RIGHT) ? fH : fW;
      grs_poly_vertex& p = edge_points[e][r];
      // Unused entries hold x = -1 so the walk passes them by.
      p.x = -1;
      if (!use[e] || at[e].raw() < 0 || at[e].raw() > limit.raw()) continue;
      p.x = (e == LEFT) ? 0 : (e == RIGHT) ? fW.raw() : at[e].raw();
      p.y = (e == TOP) ? 0 : (e == BOTTOM) ? fH.raw() : at[e].raw();
      any = true;
    }
    if (any) {
      if (first_crossing < 0) first_crossing = r;
      last_crossing = r;
    }
  }

  if (first_crossing < 0) {
    const int t = c0.raw() / FIX_UNIT;
    grd_canvas_table->clear(sky_ramp[std::clamp(t, 0, 255)]);
    return;
  }

  // t at a corner, with the normal the crossings used.
  auto t_at = [&](Fixpoint x, Fixpoint y) {
    return (level ? kZero : nx * x) + (upright ? kZero : ny * y) + c0;
  };
  const Fixpoint corner_x[4] = {kZero, fW, fW, kZero}, corner_y[4] = {kZero, kZero, fH, fH};
  // Clockwise from the top left: the top edge, the right, the bottom, the
  // left, each with its crossings in the walking direction.
  const Edge walk[4] = {TOP, RIGHT, BOTTOM, LEFT};

  // One band between the lines of two runs (-1: no line on that side),
  // as the window's corners and the lines' edge points met walking round.
  auto band = [&](int lower, int upper, int colour_run) {
    grs_poly_vertex v[12];
    grs_poly_vertex* vp[12];
    int n = 0;
    for (int c = 0; c < 4; c++) {
      const Fixpoint t = t_at(corner_x[c], corner_y[c]);
      if ((lower < 0 || t.raw() >= fix_from_int(sky_runs[1 + lower])) &&
          (upper < 0 || t.raw() < fix_from_int(sky_runs[1 + upper]))) {
        v[n] = grs_poly_vertex{};
        v[n].x = corner_x[c].raw();
        v[n].y = corner_y[c].raw();
        n++;
      }
      const Edge e = walk[c];
      const grs_poly_vertex* pts[2] = {nullptr, nullptr};
      if (lower >= 0 && edge_points[e][lower].x >= 0) pts[0] = &edge_points[e][lower];
      if (upper >= 0 && edge_points[e][upper].x >= 0) pts[1] = &edge_points[e][upper];
      if (pts[0] && pts[1]) {
        // The top and right edges are walked towards larger coordinates,
        // the bottom and left ones towards smaller.
        const bool along_x = e == TOP || e == BOTTOM, ascending = e == TOP || e == RIGHT;
        const fix a = along_x ? pts[0]->x : pts[0]->y, b = along_x ? pts[1]->x : pts[1]->y;
        if ((a > b) == ascending) std::swap(pts[0], pts[1]);
      }
      for (const grs_poly_vertex* p : pts)
        if (p) v[n++] = *p;
    }
    if (n < 3) return;
    for (int i = 0; i < n; i++) vp[i] = &v[i];
    grd_canvas_table->upoly(sky_ramp[std::max(sky_runs[1 + colour_run], 0)], n, vp);
  };
  if (first_crossing > 0) band(-1, first_crossing, first_crossing - 1);
  for (int r = first_crossing; r <= last_crossing; r++) band(r, r < last_crossing ? r + 1 : -1, r);
}

void World::cloud_pass(grs_canvas* canvas, const Transform& view, const Renderer& renderer) {
  gr_set_canvas(canvas);
  // The picture stays the world's.
  Texture layer(sky_layer, 1);
  const int(*positions)[2] = cloud_positions[(land->map_across > 4 || land->map_down > 4) ? 1 : 0];
  int ox, oy;
  GetObjOrigin(ox, oy);
  const Fixpoint side = fx(4096), top = Fixpoint::from_raw(0xFFFFFF);  // 255.99998
  const Fixpoint height = fx(3000);
  for (int i = 0; i < cloud_count; i++) {
    const Fixpoint X = fx((positions[i][0] - ox) * land->map_across * 256);
    const Fixpoint Y = fx(-((positions[i][1] - oy) * land->map_down * 256));
    const QVec3 corner[4] = {QVec3(X, Y, height), QVec3(X, Y - side, height), QVec3(X + side, Y - side, height),
                             QVec3(X + side, Y, height)};
    const Fixpoint u[4] = {kZero, kZero, top, top}, v[4] = {kZero, top, top, kZero};
    RendererVertex vertex[4];
    RendererPolygon poly;
    poly.texture = &layer;
    poly.clut = nullptr;
    poly.colour = 0;
    poly.perspective = 1;
    poly.count = 4;
    for (int k = 0; k < 4; k++) {
      QVec3 p = view.transform_point(corner[k]);
      p = QVec3(Fixpoint::from_raw(p.x.raw() >> 4), Fixpoint::from_raw(p.y.raw() >> 4),
                Fixpoint::from_raw(p.z.raw() >> 4));
      vertex[k].point = p;
      vertex[k].u = u[k];
      vertex[k].v = v[k];
      renderer.camera.project_if_in_front(vertex[k]);
      poly.vertices[k] = &vertex[k];
    }
    renderer.pipeline_projected(poly);
  }
  layer.image = nullptr;
}
