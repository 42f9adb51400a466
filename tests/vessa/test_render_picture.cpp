// A textured ground plane and a wall drawn through the renderer into a
// 640 x 480 canvas, with the near ground clipped at the hither plane and the
// sides; written to test-images/renderer-ground-and-wall.png.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "2d.h"
#include "axiscamera.h"
#include "image.h"
#include "renderer.h"
#include "test_png.h"

namespace {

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

}  // namespace
