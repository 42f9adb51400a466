// The clubhouse renderer: the view drawn off screen and copied into the
// hidden one of the front-end screen's two pages, which is then shown; the
// three fixed colours; the location's panorama behind everything; the
// building's walls, floors and ceilings drawn far to near over a 5 x 5 grid
// of cells, with the objects of each cell after its walls.
#pragma once

#include <cstdint>

#include "3d.h"
#include "fbobuild.h"
#include "grs.h"

// The screen and its two layouts: the view and the map rectangle (left,
// top, right, bottom).
constexpr int FBO_SCREEN_W = 320, FBO_SCREEN_H = 400;
struct FboScreenLayout {
  short view[4];
  short map[4];
};
extern const FboScreenLayout SL_320400_smallscreen;  // view mode 0
extern const FboScreenLayout SL_320400_fullscreen;   // view mode 1

extern uint8_t fbo_viewmode;
extern int visible_screen;
extern grs_canvas* screen_canvas[2];
extern grs_canvas* view_canvas[2];
extern grs_canvas* map_canvas[2];
extern grs_canvas* off_screen_view_canvas;
extern int viewx, viewy;
extern uint8_t canvases_allocated;

extern uint8_t fbocol_black, fbocol_red, fbocol_white;

// The panorama: a full turn of the location's landscape, in the engine's
// scratch buffer.
extern grs_bitmap terrain_bitmap;
constexpr int FBO_PANORAMA_RES = 10300;  // + 2 x location; its palette one more
// The horizontal field of view (about 70 degrees).
constexpr fixang FBO_FOV = 0x31C7;

// A pipe wall: one building wall in plan, with what each frame's clip
// makes of it.
struct PipeWall {
  grs_bitmap* bitmap;     // the building wall's texture
  fix x1, y1, x2, y2;     // ends in plan
  fix cx1, cy1, cx2, cy2; // the ends of the part left after clipping
  // Directions of the ends seen from the viewer (16-bit angles unwrapped
  // about the heading); the visible range, which faces the viewer when its
  // start is at least its end.
  int32_t angle1, angle2;
  int32_t range_start, range_end;
  fix dist1, dist2;
  uint8_t face;
  fix t1, t2;  // the range's ends as fractions of the wall
};

// Plan ends of the side faces 0..3 from the cube's origin: [face][end][x, y].
extern const fix wall_offset[4][2][2];

constexpr int PIPE_MAX_WALLS = 40;
constexpr int PIPE_GRID = 5;
constexpr int PIPE_CELL_WALLS = 6;
struct PipeCell {
  int count;
  PipeWall* walls[PIPE_CELL_WALLS];
};

namespace fbopipe {
extern PipeWall walls[PIPE_MAX_WALLS];
extern int n_walls;
extern PipeCell _map[PIPE_GRID][PIPE_GRID];  // by whole x, then y
}  // namespace fbopipe

// Frees any canvases and builds them for view mode 0 (the view framed on
// the screen) or 1 (the whole screen).
void fbo_setup_canvases(uint8_t mode);
void fbo_shutdown_canvases();
// The off-screen view into the hidden page's view rectangle, which is shown.
void page_flip();
void focus_view();
// The visible page's screen canvas (flag 1) or the hidden one's (flag 0).
void focus_screen(int flag);
// Where texts over the view go: the off-screen view in view mode 1, else
// the hidden page's screen canvas.
void focus_text_canvas();
// The palette's nearest entries (among 1..255) to black, red and white.
void fbocol_setup(const uint8_t* palette);
// The panorama of location 0..10, translated to the current palette.
void load_terrain_bitmap(int location);

void pipe_init();
void pipe_add_cube(FboCube* cube);
PipeWall* pipe_new_wall();
// One frame's view into the off-screen canvas.
void pipe_render();
// The panorama across the view for a heading and a field of view.
void draw_outside(fixang heading, fixang fov);
