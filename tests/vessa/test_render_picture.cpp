// A textured ground plane and a wall drawn through the renderer into a
// 640 x 480 canvas, with the near ground clipped at the hither plane and the
// sides; written to test-images/renderer-ground-and-wall.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "2d.h"
#include "axiscamera.h"
#include "image.h"
#include "renderer.h"
#include "test_png.h"
#include "tmap.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr fix Fr(double v) { return static_cast<fix>(v * 65536.0); }
constexpr Fixpoint F(double v) { return Fixpoint::from_raw(Fr(v)); }

Texture* checker(int a, int b, int cell) {
  ByteImage* img = new ByteImage(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) img->data[y * 64 + x] = static_cast<unsigned char>(((x / cell + y / cell) & 1) ? a : b);
  return new Texture(img, 0);
}

TEST(RendererPicture, GroundAndWall) {
  ASSERT_EQ(gri_init(), 0);
  std::vector<uint8_t> pixels(640 * 480, 0);
  grs_canvas canvas{};
  gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, 640, 480);
  gr_set_canvas(&canvas);

  std::unique_ptr<Texture> ground(checker(20, 21, 8)), wall(checker(40, 41, 16));
  // Eye 2 units above the ground, looking along -x; a little yaw so that
  // the grid's edges cross the side planes at odd places.
  const Transform view(ZRotationMatrix33(F(0.05)), QVec3(F(0), F(0), F(-2)));
  const MinusXAxisCamera cam(ImageCoOrd(640, 480), F(1.5), F(1), view);
  const Renderer renderer(cam);

  // The ground: 20 x 20 unit squares from behind the eye to 200 ahead, a
  // texture repeat each; shared vertices, as the mesh keeps them.
  constexpr int kCols = 41, kRows = 11;
  std::vector<RendererVertex> grid(kCols * kRows);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      RendererVertex& v = grid[r * kCols + c];
      v = RendererVertex{};
      v.point = cam.top->transform_point(QVec3(F(10 - 20.0 * r), F(-400 + 20.0 * c), F(0)));
      v.u = F(63.99 * (c & 1));
      v.v = F(63.99 * (r & 1));
      cam.project_if_in_front(v);
    }
  for (int r = 0; r + 1 < kRows; ++r)
    for (int c = 0; c + 1 < kCols; ++c) {
      RendererPolygon p{};
      p.texture = ground.get();
      p.perspective = 1;
      p.count = 4;
      // Clockwise on the screen, as the 2D library fills them.
      p.vertices[0] = &grid[r * kCols + c];
      p.vertices[1] = &grid[(r + 1) * kCols + c];
      p.vertices[2] = &grid[(r + 1) * kCols + c + 1];
      p.vertices[3] = &grid[r * kCols + c + 1];
      renderer.pipeline_projected(p);
    }

  // The wall: 40 units ahead, 40 wide, 12 high, through the full pipeline.
  RendererVertex w[4] = {};
  const double corners[4][4] = {{-20, 10, 0, 0}, {20, 10, 63.99, 0}, {20, -2, 63.99, 63.99}, {-20, -2, 0, 63.99}};
  RendererPolygon wp{};
  wp.texture = wall.get();
  wp.perspective = 1;
  wp.count = 4;
  for (int i = 0; i < 4; ++i) {
    w[i].point = QVec3(F(-40), F(corners[i][0]), F(corners[i][1]));
    w[i].u = F(corners[i][2]);
    w[i].v = F(corners[i][3]);
    wp.vertices[i] = &w[i];
  }
  renderer.pipeline(wp);

  uint8_t pal[768];
  for (int i = 0; i < 256; ++i) {
    pal[3 * i] = static_cast<uint8_t>(i == 20 ? 60 : i == 21 ? 120 : i == 40 ? 200 : i == 41 ? 150 : 30);
    pal[3 * i + 1] = static_cast<uint8_t>(i == 20 || i == 21 ? 160 : i == 40 || i == 41 ? 80 : 60);
    pal[3 * i + 2] = static_cast<uint8_t>(i >= 40 ? 40 : i >= 20 ? 50 : 200);
  }
  EXPECT_TRUE(write_canvas_png("renderer-ground-and-wall", &canvas, pal));

  // Below the far edge of the ground every pixel is ground or wall: no hole
  // at the bottom where the near squares cross the hither plane, no crack
  // along shared edges, nothing lost at the sides.
  int holes = 0;
  for (int y = 250; y < 480; ++y)
    for (int x = 0; x < 640; ++x) holes += pixels[y * 640 + x] == 0;
  EXPECT_EQ(holes, 0);
  // Above the horizon only the wall is drawn.
  int stray = 0, wall_pixels = 0;
  for (int y = 0; y < 236; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t p = pixels[y * 640 + x];
      if (p == 40 || p == 41) ++wall_pixels;
      else if (p != 0) ++stray;
    }
  EXPECT_EQ(stray, 0);
  EXPECT_GT(wall_pixels, 100 * 60);
  grd_canvas = nullptr;
}


// Signed distance in pixels of (x, y) from edge k of the clockwise
// triangle t, positive inside.
double inside_by(const RendererVertex* const* t, int k, double x, double y) {
  const RendererVertex &a = *t[k], &b = *t[(k + 1) % 3];
  const double ax = a.x.raw() / 65536.0, ay = a.y.raw() / 65536.0;
  const double ex = b.x.raw() / 65536.0 - ax, ey = b.y.raw() / 65536.0 - ay;
  return ((x - ax) * ey - (y - ay) * ex) / -std::hypot(ex, ey);
}
double inside_by(const RendererVertex* const* t, double x, double y) {
  return std::min({inside_by(t, 0, x, y), inside_by(t, 1, x, y), inside_by(t, 2, x, y)});
}

TEST(RendererSharedEdges, AFacetTheRendererClipsMeetsOneThe2DLibraryClips) {
  // Two flat facets share an edge that leaves the screen at the right or
  // the bottom, or ends in the last column or row, or leaves near a corner
  // with its far end beyond both edges there (the 2D library cuts the left
  // and top edges before the right and bottom ones). One, wholly in front,
  // goes to the 2D library's clipping fill as the mesh draws such facets;
  // the renderer clips the other. Every pixel inside the pair is written.
  ASSERT_EQ(gri_init(), 0);
  std::vector<uint8_t> pixels(640 * 480);
  grs_canvas canvas{};
  gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, 640, 480);
  gr_set_canvas(&canvas);
  const MinusXAxisCamera cam(ImageCoOrd(640, 480), F(1.5), F(1), IdentityTransform());
  const Renderer renderer(cam);
  // A camera-space point at depth d that projects to screen (x, y).
  auto at = [&](double x, double y, double d) {
    RendererVertex v{};
    v.point = QVec3(F(-d), F((x - 320) * d / 360), F((240 - y) * d / 360));
    cam.project_if_in_front(v);
    return v;
  };
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> ur(0, 1);
  int cases = 0, unwritten = 0;
  for (int trial = 0; trial < 600; ++trial) {
    // The shared edge from p (on screen) to q: beyond the right edge, below
    // the bottom, in the last column or row, or beyond the bottom left or
    // the top right corner.
    const int kind = trial % 6;
    double px = 420 + 150 * ur(rng), py = 260 + 150 * ur(rng);
    double qx, qy;
    if (kind == 0) qx = 640 + 200 * ur(rng), qy = 100 + 300 * ur(rng);
    if (kind == 1) qx = 100 + 500 * ur(rng), qy = 480 + 200 * ur(rng);
    if (kind == 2) qx = 639 + ur(rng), qy = 100 + 300 * ur(rng);
    if (kind == 3) qx = 100 + 500 * ur(rng), qy = 479 + ur(rng);
    if (kind == 4) px = 10 + 150 * ur(rng), py = 380 + 90 * ur(rng), qx = -5 - 300 * ur(rng), qy = 485 + 200 * ur(rng);
    if (kind == 5) px = 480 + 150 * ur(rng), py = 10 + 90 * ur(rng), qx = 645 + 300 * ur(rng), qy = -5 - 200 * ur(rng);
    // The facets either side, the one on the left of p->q (seen down the
    // screen) through the 2D library, the other through the renderer.
    const double ex = qx - px, ey = qy - py, len = std::hypot(ex, ey);
    const double nx = ey / len, ny = -ex / len, m = 0.5 + ur(rng), side = 60 + 200 * ur(rng);
    RendererVertex p = at(px, py, 20 + 30 * ur(rng)), q = at(qx, qy, 20 + 30 * ur(rng));
    RendererVertex a = at(px + m * ex - side * nx, py + m * ey - side * ny, 30);
    RendererVertex b = at(px + m * ex + side * nx, py + m * ey + side * ny, 30);
    RendererVertex* left[3] = {&p, &q, &b};
    RendererVertex* right[3] = {&q, &p, &a};
    if (inside_by(left, px + 0.5 * ex + nx, py + 0.5 * ey + ny) < 0) std::swap(left[2], right[2]);
    const RendererVertex saved[2] = {p, q};
    auto draw = [&](uint8_t fill) {
      p = saved[0];
      q = saved[1];
      std::memset(pixels.data(), fill, pixels.size());
      grs_poly_vertex* v[3] = {left[0]->poly_vertex(), left[1]->poly_vertex(), left[2]->poly_vertex()};
      grd_driver_canvas_table->poly(7, 3, v);
      RendererPolygon r{};
      r.colour = 7;
      r.count = 3;
      for (int k = 0; k < 3; ++k) r.vertices[k] = right[k];
      renderer.pipeline_projected(r);
      return pixels;
    };
    const std::vector<uint8_t> dark = draw(0), light = draw(255);
    cases++;
    // The pixels within two of the shared edge, by rows or by columns.
    const RendererVertex &e0 = *left[0], &e1 = *left[1];
    const double x0 = e0.x.raw() / 65536.0, y0 = e0.y.raw() / 65536.0;
    const double dx = e1.x.raw() / 65536.0 - x0, dy = e1.y.raw() / 65536.0 - y0;
    const bool by_rows = std::fabs(dy) >= std::fabs(dx);
    for (int l = 0; l < (by_rows ? 480 : 640); ++l)
      for (int k = -2; k <= 2; ++k) {
        const int c = int(std::lround(by_rows ? x0 + (l - y0) * dx / dy : y0 + (l - x0) * dy / dx)) + k;
        const int x = by_rows ? c : l, y = by_rows ? l : c;
        if (x < 0 || x >= 640 || y < 0 || y >= 480) continue;
        const size_t i = size_t(y) * 640 + x;
        if (dark[i] == light[i]) continue;
        // Inside one of the pair, or on the shared edge (edge 0 of both)
        // clear of the other edges.
        const auto clear = [&](const RendererVertex* const* t) {
          return std::min(inside_by(t, 1, x, y), inside_by(t, 2, x, y)) > 0.01;
        };
        const bool in = inside_by(left, x, y) > 0.01 || inside_by(right, x, y) > 0.01 ||
                        (clear(left) && clear(right) && std::fabs(inside_by(left, 0, x, y)) < 0.01);
        if (in) {
          ADD_FAILURE() << "unwritten " << x << "," << y << ", trial " << trial;
          unwritten++;
        }
      }
    if (unwritten > 10) break;
  }
  EXPECT_EQ(cases, 600);
  grd_canvas = nullptr;
}

TEST(RendererSharedEdges, AnEdgeLeavingNearACornerIsCutWhereThe2DLibraryCutsIt) {
  // From a frame: the shared edge p-c leaves the window through the bottom
  // 18 pixels from the left corner, and c lies beyond the left edge too.
  // The 2D library cuts the left edge first, then the bottom; so does the
  // renderer, and row 479 is whole across the edge.
  ASSERT_EQ(gri_init(), 0);
  std::vector<uint8_t> pixels(640 * 480, 0);
  grs_canvas canvas{};
  gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, 640, 480);
  gr_set_canvas(&canvas);
  MinusXAxisCamera cam(ImageCoOrd(640, 480), F(1.5), F(1), IdentityTransform());
  const Renderer renderer(cam);
  // A vertex at these raw screen coordinates, its point at depth 20.
  auto at = [&](fix x, fix y) {
    RendererVertex v{};
    cam.unproject(SubPixelImageCoOrd(R(x), R(y)), F(20), v.point);
    cam.project_if_in_front(v);
    v.x = R(x);
    v.y = R(y);
    const uint8_t bits = cam.off_x(v.x) | cam.off_top(v.y);
    v.status.off = bits;
    v.status.off_bottom = cam.off_bottom(v.y);
    v.status.on_screen = bits == 0 && !v.status.off_bottom;
    return v;
  };
  RendererVertex p = at(5808146, 31096703), c = at(-835090, 31615706), q = at(8040544, 28796657);
  RendererVertex x = at(479488, 33021620);
  grs_poly_vertex* outside[3] = {p.poly_vertex(), c.poly_vertex(), q.poly_vertex()};
  grd_driver_canvas_table->poly(7, 3, outside);
  RendererPolygon inside{};
  inside.colour = 9;
  inside.count = 3;
  inside.vertices[0] = &p, inside.vertices[1] = &x, inside.vertices[2] = &c;
  renderer.pipeline_projected(inside);
  for (int col = 0; col < 70; ++col) EXPECT_NE(pixels[479 * 640 + col], 0) << col;
  grd_canvas = nullptr;
}

TEST(RendererSharedEdges, AVertexTheProjectionPutsInsideTheWindowIsInsideForTheClipping) {
  // Far away at the finest level's shift the projection is coarse: a point
  // a hair outside the top plane can project a few hundredths of a pixel
  // inside the window. A triangle from it to two points above the window
  // then covers a few pixels of row 0 for the 2D library, which the mesh
  // uses for the facets beside it; the renderer draws the same.
  ASSERT_EQ(gri_init(), 0);
  std::vector<uint8_t> mine(640 * 480), theirs(640 * 480);
  grs_canvas canvas{}, other{};
  gr_init_canvas(&canvas, mine.data(), BMT_FLAT8, 640, 480);
  gr_init_canvas(&other, theirs.data(), BMT_FLAT8, 640, 480);
  MinusXAxisCamera cam(ImageCoOrd(640, 480), F(1.5), F(1), IdentityTransform());
  cam.set_shift(-2);
  const Renderer renderer(cam);
  auto projected = [&](const QVec3& p) {
    RendererVertex v{};
    v.point = p;
    cam.project_if_in_front(v);
    return v;
  };
  int cases = 0;
  for (int k = 0; k < 4000 && cases < 20; ++k) {
    const double depth = 2500 + 37.0 * k, across = -600 + 0.31 * k;
    RendererVertex b = projected(QVec3(F(-depth), F(across), Fixpoint::from_raw(Fr(depth / 1.5) + (k % 61) - 30)));
    if (b.y.raw() < 0 || cam.plane_distance(b.point, Camera::PLANE_TOP).raw() >= 0) continue;
    // A shallow edge to a point a pixel above and 60 to the left, and one
    // to a point far above.
    RendererVertex a = projected(QVec3(F(-depth), F(across - depth * 60 / 360), F((depth + depth / 360) / 1.5)));
    RendererVertex t = projected(QVec3(F(-depth), F(across - depth / 360), F(depth / 1.5 + depth / 6)));
    ASSERT_TRUE(a.status.in_front && t.status.in_front && b.status.on_screen);
    std::fill(mine.begin(), mine.end(), 0);
    std::fill(theirs.begin(), theirs.end(), 0);
    RendererVertex saved[3] = {b, a, t};
    gr_set_canvas(&canvas);
    RendererPolygon poly{};
    poly.colour = 7;
    poly.count = 3;
    poly.vertices[0] = &b, poly.vertices[1] = &a, poly.vertices[2] = &t;
    renderer.pipeline_projected(poly);
    gr_set_canvas(&other);
    grs_poly_vertex* v[3] = {saved[0].poly_vertex(), saved[1].poly_vertex(), saved[2].poly_vertex()};
    grd_driver_canvas_table->poly(7, 3, v);
    const long drawn = std::count(theirs.begin(), theirs.end(), 7);
    if (drawn == 0) continue;  // no pixel's sample point in the sliver
    cases++;
    EXPECT_EQ(std::count(mine.begin(), mine.end(), 7), drawn) << k;
  }
  EXPECT_GE(cases, 5);
  grd_canvas = nullptr;
}

}  // namespace
