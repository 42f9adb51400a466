// The renderer: canvases and pages, the fixed colours, the panorama and the
// walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "2d.h"
#include "clubfix.h"
#include "fbobuild.h"
#include "fbopipe.h"
#include "modelbuild.h"
#include "vessabuf.h"

namespace {

using Pipe = ClubTest;

ResPile with_walls_pile() {
  ResPile p;
  p.plain(5049, flat_bitmap(6, 7));
  return p;
}

// A panorama whose pixels hold their column, in the scratch buffer.
void column_panorama(int w, int h) {
  uint8_t* px = static_cast<uint8_t*>(vessa_temp_buf());
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) px[y * w + x] = uint8_t(x);
  gr_init_bitmap(&terrain_bitmap, px, BMT_FLAT8, 0, short(w), short(h));
  vessabuf_signature = 0;
}

std::vector<uint8_t> view_pixels() {
  const grs_bitmap& bm = off_screen_view_canvas->bm;
  std::vector<uint8_t> v;
  for (int y = 0; y < bm.h; y++) v.insert(v.end(), bm.bits + y * bm.row, bm.bits + y * bm.row + bm.w);
  return v;
}

void fill_view(uint8_t c) {
  grs_bitmap& bm = off_screen_view_canvas->bm;
  for (int y = 0; y < bm.h; y++) std::memset(bm.bits + y * bm.row, c, size_t(bm.w));
}

// The panorama drawn twice over different backgrounds: a pixel the same in
// both was written.
std::vector<uint8_t> outside(fixang heading, fixang fov, bool* whole) {
  fill_view(0);
  draw_outside(heading, fov);
  const std::vector<uint8_t> a = view_pixels();
  fill_view(255);
  draw_outside(heading, fov);
  *whole = a == view_pixels();
  return a;
}

TEST_F(Pipe, LookingAlongThePanoramasSeamDrawsBothEndsWithoutAGap) {
  start_drawing(1);
  column_panorama(256, 32);
  const struct {
    const char* what;
    fixang heading;
    bool across_seam;
  } cases[] = {
      {"heading 0 looks at the seam", 0x0000, true},
      {"just right of it", 0xFF00, true},
      {"a quarter turn away", 0x4000, false},
      {"three quarters", 0xC000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool whole = false;
    const std::vector<uint8_t> v = outside(c.heading, FBO_FOV, &whole);
    EXPECT_TRUE(whole);
    bool saw_end = false, saw_start = false;
    for (int x = 0; x < viewx; x++) {
      saw_end |= v[x] == 255;
      saw_start |= v[x] == 0;
      if (x > 0) {
        // Columns run on by at most one texel per pixel, over the seam too.
        const int step = (v[x] - v[x - 1] + 256) % 256;
        EXPECT_LE(step, 1) << x;
      }
      for (int y = 1; y < viewy; y++) ASSERT_EQ(v[y * viewx + x], v[x]);  // at full height
    }
    EXPECT_EQ(saw_end && saw_start, c.across_seam);
    // The view's middle looks at the heading: the panorama's column
    // -heading (as a fraction of a turn).
    const int middle = (0x10000 - c.heading) % 0x10000 * 256 / 0x10000;
    EXPECT_LE(std::abs((v[viewx / 2] - middle + 384) % 256 - 128), 1);
  }
  // The widest field, all but a whole turn, wraps once and is whole.
  bool whole = false;
  const std::vector<uint8_t> v = outside(0x4000, 0xFFFF, &whole);
  EXPECT_TRUE(whole);
  EXPECT_EQ(v[0], 64);
  EXPECT_EQ(v[viewx - 1], 63);
}

TEST_F(Pipe, PageFlipPutsTheViewWhereTheViewModeHasIt) {
  const struct {
    int mode;
    int x0, y0, w, h;
  } cases[] = {{0, 62, 29, 200, 200}, {1, 0, 0, 320, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    start_drawing(c.mode);
    EXPECT_EQ(viewx, c.w);
    EXPECT_EQ(viewy, c.h);
    ASSERT_EQ(grd_pages, 2);
    EXPECT_EQ(off_screen_view_canvas->bm.w, c.w);
    fill_view(5);
    const int flips = screen->device->flips;
    page_flip();
    // Drawn into the hidden page (page 1), which is shown.
    EXPECT_EQ(visible_screen, 1);
    EXPECT_EQ(screen->device->flips, flips + 1);
    const std::vector<uint8_t>& page = screen->device->page1;
    int inside = 0, outside_view = 0;
    for (int y = 0; y < FBO_SCREEN_H; y++)
      for (int x = 0; x < FBO_SCREEN_W; x++) {
        const bool in = x >= c.x0 && x < c.x0 + c.w && y >= c.y0 && y < c.y0 + c.h;
        const uint8_t p = page[size_t(y) * FBO_SCREEN_W + x];
        (in ? inside : outside_view) += in ? p == 5 : p != 0;
      }
    EXPECT_EQ(inside, c.w * c.h);
    EXPECT_EQ(outside_view, 0);
    EXPECT_EQ(std::count(screen->device->page0.begin(), screen->device->page0.end(), 5), 0);
    // The next flip draws into page 0 and shows it again.
    page_flip();
    EXPECT_EQ(visible_screen, 0);
    EXPECT_EQ(std::count(screen->device->page0.begin(), screen->device->page0.end(), 5), c.w * c.h);
    fbo_shutdown_canvases();
    screen.reset();
  }
}

// Freeing the canvases leaves none of them current, whichever was: a
// canvas pushed and popped afterwards makes the current one current again.
TEST_F(Pipe, NoFreedCanvasStaysCurrent) {
  start_drawing(0);
  for (int k = 0; k < 4; k++) {
    SCOPED_TRACE(k);
    fbo_setup_canvases(0);
    grs_canvas* const c[4] = {off_screen_view_canvas, view_canvas[1], screen_canvas[0], map_canvas[1]};
    gr_set_canvas(c[k]);
    fbo_shutdown_canvases();
    EXPECT_EQ(grd_canvas, grd_screen_canvas);
  }
  fbo_setup_canvases(0);
  grs_canvas* other = gr_alloc_canvas(BMT_FLAT8, 8, 8);
  gr_set_canvas(other);
  fbo_shutdown_canvases();
  EXPECT_EQ(grd_canvas, other);
  gr_set_canvas(grd_screen_canvas);
  gr_free_canvas(other);
}

TEST_F(Pipe, TheThreeColoursNeverComeFromIndexZero) {
  const struct {
    uint8_t zero[3];
  } cases[] = {{{0, 0, 0}}, {{255, 0, 0}}, {{255, 255, 255}}};
  for (const auto& c : cases) {
    Bytes pal(768);
    for (int i = 0; i < 256; i++) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = uint8_t(60 + i / 4);
    std::memcpy(pal.data(), c.zero, 3);
    pal[3 * 200] = 250;  // a reddish entry
    pal[3 * 201] = pal[3 * 201 + 1] = pal[3 * 201 + 2] = 240;
    fbocol_setup(pal.data());
    EXPECT_EQ(fbocol_black, 1);
    EXPECT_EQ(fbocol_red, 200);
    EXPECT_EQ(fbocol_white, 201);
  }
  // Ties go to the lowest index.
  Bytes same(768, 0);
  fbocol_setup(same.data());
  EXPECT_EQ(fbocol_black, 1);
  EXPECT_EQ(fbocol_white, 1);
}

uint8_t gradient(int x, int) { return uint8_t(100 + x / 4); }

// A wall partly hidden by a nearer one is narrowed by the clip, but drawn
// whole with its whole texture: where the two pictures with and without
// the nearer wall differ, the nearer wall's own colour shows.
TEST_F(Pipe, ANarrowedWallsTextureIsNotSqueezed) {
  ResPile p;
  p.plain(5049, square_bitmap(6, gradient)).plain(5050, flat_bitmap(6, 200));
  BuildingSpec b;
  b.x = 1.5;
  b.y = 0.3;
  b.z = 0.5;
  b.heading = 0xE000;  // toward (1, 1)
  const CubeSpec far_wall = cube_at(3, 2, {0}, 5000), near_wall = cube_at(2, 0, {0}, 5001);
  std::vector<uint8_t> pictures[2];
  for (int both : {1, 0}) {
    b.cubes = {far_wall};
    if (both) b.cubes.push_back(near_wall);
    open_location(b, p);
    start_drawing(1);
    ASSERT_EQ(read_fatal(), "");
    terrain_bitmap = grs_bitmap{};
    fill_view(9);
    pipe_render();
    const PipeWall& j = fbopipe::walls[0];
    EXPECT_GT(j.range_start, j.range_end);
    EXPECT_EQ(j.t1, 0);
    if (both) {
      EXPECT_GT(j.t2, 0);  // narrowed
      EXPECT_LT(j.t2, FIX_UNIT);
    } else {
      EXPECT_EQ(j.t2, FIX_UNIT);
    }
    pictures[both] = view_pixels();
    close_location();
    fbo_shutdown_canvases();
    screen.reset();
  }
  const std::vector<uint8_t>&with = pictures[1], &without = pictures[0];
  int covered = 0, far_seen = 0;
  for (size_t i = 0; i < with.size(); i++) {
    if (with[i] != without[i]) {
      covered++;
      EXPECT_EQ(with[i], 200) << i % 320 << "," << i / 320;
    }
    far_seen += with[i] >= 100 && with[i] < 116;
  }
  EXPECT_GT(covered, 1000);
  EXPECT_GT(far_seen, 1000);
}

// Walls without a texture are not drawn; the floor and the ceiling face
// the viewer inside a cube, the side walls from inside only.
TEST_F(Pipe, WallsFaceIntoTheirCubeAndNeedATexture) {
  ResPile p;
  p.plain(5049, flat_bitmap(6, 30)).plain(5050, flat_bitmap(6, 31)).plain(5051, flat_bitmap(6, 32));
  BuildingSpec b;
  CubeSpec c = cube_at(1, 1, {5, 4, 0, 1}, 5000);
  c.walls[1].texture = 5001;
  c.walls[2].texture = 5002;
  c.walls[3].texture = 5099;  // the south wall's texture is not there
  // Behind the south wall, the cube to the south's north side: seen from
  // behind.
  b.cubes = {c, cube_at(1, 0, {0}, 5002)};
  open_location(b, p);
  start_drawing(1);
  ASSERT_EQ(read_fatal(), "");
  terrain_bitmap = grs_bitmap{};
  const struct {
    const char* what;
    double y;
    fixang pitch, heading;
    int colour;
  } cases[] = {
      {"down at the floor", 1.1, 0xEAAB, 0, 30},
      {"up at the ceiling", 1.1, 0x1555, 0, 31},
      {"ahead at the north wall", 1.1, 0, 0, 32},
      {"south: no wall, and the next one from behind", 1.9, 0, 0x8000, 9},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    viewer_position = {fx(1.5), fx(k.y), fx(0.5)};
    viewer_orientation = {k.pitch, 0, k.heading};
    fill_view(9);
    pipe_render();
    EXPECT_EQ(view_pixels()[size_t(viewy / 2) * size_t(viewx) + size_t(viewx / 2)], k.colour);
  }
}

// The panorama comes from the location file through the scratch buffer;
// the buffer is read again only when it holds something else.
TEST_F(Pipe, ThePanoramaIsLoadedOnceIntoTheScratchBuffer) {
  ResPile p;
  Bytes pal(768, 0);
  p.plain(10306, square_bitmap(5, [](int x, int) { return uint8_t(x); })).plain(10307, pal);
  ASSERT_GE(p.open("fbo03res.res"), 0);
  vessabuf_signature = 1;
  load_terrain_bitmap(3);
  EXPECT_EQ(vessabuf_signature, 10306);
  ASSERT_EQ(terrain_bitmap.w, 32);
  EXPECT_EQ(terrain_bitmap.bits[5], 5);
  terrain_bitmap.bits[5] = 77;
  load_terrain_bitmap(3);
  EXPECT_EQ(terrain_bitmap.bits[5], 77);  // used as it was
  vessabuf_signature = 1;                  // a canvas took the buffer
  load_terrain_bitmap(3);
  EXPECT_EQ(terrain_bitmap.bits[5], 5);
  for (int location : {-1, 4, 11}) {
    SCOPED_TRACE(location);
    EXPECT_NE(fatal_message([&] { load_terrain_bitmap(location); }).find("Can't load fbo bg " + std::to_string(location)),
              std::string::npos);
  }
}

TEST_F(Pipe, APanoramaTooBigForTheScratchBufferIsRefused) {
  ResPile p;
  p.plain(10300, bitmap_bytes(1024, 376, Bytes(1024 * 376, 1)));  // 16 bytes over
  ASSERT_GE(p.open("fbo00res.res"), 0);
  vessabuf_signature = 1;
  EXPECT_NE(fatal_message([] { load_terrain_bitmap(0); }).find("Can't load fbo bg 0\n"), std::string::npos);
  EXPECT_NE(vessabuf_signature, 10300);
}

// Model 6821 is hidden by the reader: never drawn, even in full view,
// where another model shows.
TEST_F(Pipe, HiddenModelsAreNeverDrawn) {
  ResPile models;
  models.compound(6821, {modelbuild::box_model({0.3, 0.3, 0.3}, 77)});
  models.compound(6830, {modelbuild::box_model({0.3, 0.3, 0.3}, 78)});
  ASSERT_GE(models.open("modelres.res"), 0);
  BuildingSpec b;
  b.x = 1.5;
  b.y = 1.1;
  b.z = 0.5;
  b.cubes = {cube_at(1, 1, {5}, 5000)};
  for (int id : {6821, 6830}) {
    SCOPED_TRACE(id);
    b.objects = {ObjectSpec{FBO_MODEL, id, 1.5, 1.8, 0.5}};
    open_location(b, with_walls_pile());
    start_drawing(1);
    ASSERT_EQ(read_fatal(), "");
    terrain_bitmap = grs_bitmap{};
    fill_view(9);
    pipe_render();
    const std::vector<uint8_t> with = view_pixels();
    const int n = num_fbo_objects;
    num_fbo_objects = 0;
    fill_view(9);
    pipe_render();
    num_fbo_objects = n;
    const std::vector<uint8_t> without = view_pixels();
    long differ = 0;
    for (size_t i = 0; i < with.size(); i++) differ += with[i] != without[i];
    if (id == 6821)
      EXPECT_EQ(differ, 0);
    else
      EXPECT_GT(differ, 1000);
    close_location();
    fbo_shutdown_canvases();
    screen.reset();
  }
}

}  // namespace
