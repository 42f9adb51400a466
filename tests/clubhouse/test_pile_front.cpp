// The sample pile's clubhouse, read and drawn as the front end does: every
// location's building loads; location 3 is drawn from its start and from
// three more places, each view written to test-images/ for a person to
// look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "2d.h"
#include "clubfix.h"
#include "fbobuild.h"
#include "fboobj.h"
#include "fbopipe.h"
#include "ltable.h"
#include "qzbytes.h"
#include "models.h"
#include "nutxt.h"
#include "res.h"
#include "test_png.h"
#include "vessabuf.h"

namespace {

// Objects by their role in the sample buildings.
enum { WELCOME = 0, AIRCRAFT = 4, STANDS = 14 };

// terr4.res and fontres.res as the front end takes them.
TEST_F(PileFront, TheClubhousePaletteTablesWallsAndFont) {
  // Two ramps from ink to page: the highlighted one brighter.
  auto brightness = [&](int i) { return palette[3 * i] + palette[3 * i + 1] + palette[3 * i + 2]; };
  for (int i = 1; i < 10; i++) {
    EXPECT_LT(brightness(i), brightness(i + 1)) << i;
    EXPECT_LT(brightness(10 + i), brightness(11 + i)) << i;
  }
  EXPECT_GT(brightness(10), brightness(20));
  // The inverse palette is the 2D library's own for this palette.
  const std::vector<uint8_t> inverse(grd_ipal, grd_ipal + 32768);
  ASSERT_EQ(gr_recompute_ipal(), 0);
  EXPECT_TRUE(std::equal(inverse.begin(), inverse.end(), grd_ipal));
  // Every location's lighting table is the game's own over the palette.
  make_lighting_table_from_pal(palette.data());
  const std::vector<uint8_t> built(dither_lighting_table, dither_lighting_table + LIGHTING_TABLE_BYTES);
  for (int l = 0; l < 11; l++) {
    std::vector<uint8_t> stored(LIGHTING_TABLE_BYTES);
    ASSERT_EQ(ResSize(Id(6700 + 2 * l)), uint32_t(LIGHTING_TABLE_BYTES));
    ASSERT_NE(ResExtractData(Id(6700 + 2 * l), stored.data()), nullptr);
    EXPECT_EQ(stored, built) << l;
  }
  // Walls at id + 49 only, 64 x 64; the windows' panes colour 0, no other
  // texel 0.
  for (int id = 5000; id < 5049; id++) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(ResInUse(Id(id)));
    const uint8_t* w = static_cast<const uint8_t*>(ResLockData(Id(id + 49)));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetLE16(w + 8), 64);
    EXPECT_EQ(w[14], 6);
    const long panes = std::count(w + 16, w + 16 + 64 * 64, 0);
    const int kind = (id - 5000) % 7;
    if (kind == 1 || kind == 6)
      EXPECT_GT(panes, 500);
    else
      EXPECT_EQ(panes, 0);
    ResUnlockData(Id(id + 49));
  }
  // The font: every character has its glyph, within the buffer.
  EXPECT_LE(ResSize(NUTXT_FONT_RES), 16384u);
  for (const char* c = font_characters; *c; c++) {
    ASSERT_NE(alpha[uint8_t(*c)], nullptr) << *c;
    EXPECT_GT(alpha[uint8_t(*c)]->lines, 0) << *c;
  }
}

TEST_F(PileFront, EveryLocationsBuildingLoads) {
  fbo_setup_canvases(1);
  for (int location = 0; location < 11; location++) {
    SCOPED_TRACE(location);
    visit(location);
    EXPECT_EQ(fbo_building.cube_count, 9);
    EXPECT_EQ(fbopipe::n_walls, 30);
    for (int i = 0; i < fbopipe::n_walls; i++) {
      ASSERT_NE(fbopipe::walls[i].bitmap->bits, nullptr) << i;
      EXPECT_EQ(fbopipe::walls[i].bitmap->w, 64);
    }
    ASSERT_EQ(num_fbo_objects, 20);
    for (int i = 0; i < num_fbo_objects; i++) {
      SCOPED_TRACE(i);
      const FboObject& o = objects[i];
      if (i < 3) {
        ASSERT_EQ(o.kind, FBO_TEXT);
        ASSERT_NE(o.page, nullptr);
        EXPECT_GT(o.page->last_point - o.page->first_point, 40);
        EXPECT_LE(o.page->last_point - o.page->first_point, TM_NEAR_POINTS);
      } else {
        ASSERT_EQ(o.kind, FBO_MODEL);
        EXPECT_NE(o.id, 0) << "a model the pile has";
      }
      // Each object stands inside its cell, so the cells' order hides it
      // rightly: its box's corners lie within the cell of its position.
      const FboBox& b = o.box;
      for (int corner = 0; corner < 8; corner++) {
        fix x = b.centre.x, y = b.centre.y;
        for (int k = 0; k < 3; k++) {
          const fix sign = (corner >> k) & 1 ? 1 : -1;
          x += sign * b.axes[k].x;
          y += sign * b.axes[k].y;
        }
        const fix tolerance = 0x200;
        EXPECT_GE(x, fix_from_int(fix_int(o.position.x)) - tolerance);
        EXPECT_LE(x, fix_from_int(fix_int(o.position.x) + 1) + tolerance);
        EXPECT_GE(y, fix_from_int(fix_int(o.position.y)) - tolerance);
        EXPECT_LE(y, fix_from_int(fix_int(o.position.y) + 1) + tolerance);
      }
    }
    for (int a = 0; a < 5; a++) EXPECT_EQ(objects[AIRCRAFT + a].id, 6800 + a);
    load_terrain_bitmap(location);
    EXPECT_EQ(terrain_bitmap.w, 1024);
    EXPECT_EQ(terrain_bitmap.h, 160);
  }
}

// Location 3 from its start: every pixel drawn; the panorama through the
// windows; the welcome board ahead in its normal colours.
TEST_F(PileFront, LocationThreeFromItsStart) {
  fbo_setup_canvases(1);
  visit(3);
  load_terrain_bitmap(3);
  const double sx = dbl(viewer_position.x), sy = dbl(viewer_position.y), sz = dbl(viewer_position.z);
  const fixang heading = viewer_orientation.rot_z;
  EXPECT_EQ(view(sx, sy, sz, heading, 0, 0), view(sx, sy, sz, heading, 0, 255)) << "a pixel left undrawn";
  picture("clubhouse_start");

  // The panorama in one colour: what changes is the panorama, seen through
  // the panes (the building is closed all round).
  const std::vector<uint8_t> normal = view(sx, sy, sz, heading);
  const grs_bitmap pan = terrain_bitmap;
  std::vector<uint8_t> flat(size_t(pan.row) * pan.h, TM_INK_HILITE);
  terrain_bitmap.bits = flat.data();
  const std::vector<uint8_t> plain = view(sx, sy, sz, heading);
  terrain_bitmap = pan;
  int outside = 0;
  std::set<int> columns;
  for (size_t k = 0; k < normal.size(); k++)
    if (plain[k] == TM_INK_HILITE) {
      outside++;
      columns.insert(int(k % size_t(viewx)));
    }
  EXPECT_GT(outside, viewx * viewy / 50);
  EXPECT_LT(outside, viewx * viewy / 2);
  EXPECT_GT(columns.size(), size_t(viewx / 4)) << "both windows ahead";

  // The welcome board, afar: its bitmap in the normal ramp.
  const std::vector<int> board = object_pixels(WELCOME, [&] { return view(sx, sy, sz, heading); });
  EXPECT_GT(board.size(), 1000u);
  for (int k : board) ASSERT_TRUE(normal[k] >= 11 && normal[k] <= 20) << int(normal[k]);
  int ink = 0;
  for (int k : board) ink += normal[k] < 17;
  EXPECT_GT(ink, 100) << "lettering on it";
}

// Each aircraft shows on its stand, seen from the free middle of the
// entrance's cell or of the welcome board's.
TEST_F(PileFront, EachAircraftStandsOnItsStand) {
  fbo_setup_canvases(1);
  visit(3);
  load_terrain_bitmap(3);
  const struct {
    double x, y;
    fixang heading;
  } from[5] = {{2.5, 1.5, 0x4000}, {2.5, 3.5, 0x4000}, {2.5, 1.5, 0}, {2.5, 1.5, 0xC000}, {2.5, 3.5, 0xC000}};
  for (int a = 0; a < 5; a++) {
    SCOPED_TRACE(a);
    auto draw = [&] { return view(from[a].x, from[a].y, 0.55, from[a].heading, 0xFE00); };
    draw();
    if (a == 0) picture("clubhouse_aircraft");
    const std::vector<int> plane = object_pixels(AIRCRAFT + a, draw);
    const std::vector<int> stand = object_pixels(STANDS + a, draw);
    EXPECT_GT(plane.size(), 60u);
    EXPECT_GT(stand.size(), 30u);
    // Some of the aircraft lies just above some of its stand.
    const std::set<int> stand_at(stand.begin(), stand.end());
    int touching = 0;
    for (int k : plane)
      for (int d = 1; d <= 3; d++) touching += stand_at.count(k + d * viewx) > 0;
    EXPECT_GT(touching, 0);
  }
}

// Two more places: facing the south-east corner in view mode 0, and up close
// to the welcome board, whose lines are drawn in colour 11 on colour 20.
TEST_F(PileFront, LocationThreeFromTwoMorePlaces) {
  fbo_setup_canvases(0);
  visit(3);
  load_terrain_bitmap(3);
  EXPECT_EQ(view(2.2, 3.2, 0.55, 0x9800, 0, 0), view(2.2, 3.2, 0.55, 0x9800, 0, 255));
  picture("clubhouse_small_view");
  page_flip();
  write_bitmap_png("clubhouse_screen_page", &screen_canvas[visible_screen]->bm, palette.data());

  fbo_setup_canvases(1);
  auto close = [&] { return view(2.5, 3.62, 0.62, 0x0000); };
  const std::vector<uint8_t> near = close();
  ASSERT_EQ(render_method(&objects[WELCOME]), -1);
  picture("clubhouse_board_close");
  const std::vector<int> board = object_pixels(WELCOME, close);
  ASSERT_GT(board.size(), size_t(viewx * viewy / 4));
  int lines = 0, page = 0, other = 0;
  for (int k : board) {
    if (near[k] == TM_INK)
      lines++;
    else if (near[k] == TM_PAGE)
      page++;
    else
      other++;
  }
  EXPECT_GT(lines, 500);
  EXPECT_GT(page, lines);
  EXPECT_EQ(other, 0);
  // Highlighted, the same page takes the other set.
  objects[WELCOME].highlighted = 1;
  const std::vector<uint8_t> lit = close();
  int hilite = 0;
  for (int k : board) hilite += lit[k] == TM_INK_HILITE || lit[k] == TM_PAGE_HILITE;
  EXPECT_EQ(hilite, int(board.size()));
}

}  // namespace
