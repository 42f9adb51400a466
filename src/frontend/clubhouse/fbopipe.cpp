#include "fbopipe.h"

#include <algorithm>
#include <cstring>

#include "2d.h"
#include "audio.h"
#include "dbg.h"
#include "fboobj.h"
#include "g3poly.h"
#include "g3tmap.h"
#include "grio.h"
#include "vessabuf.h"

const FboScreenLayout SL_320400_smallscreen = {{62, 29, 262, 229}, {62, 229, 262, 429}};
const FboScreenLayout SL_320400_fullscreen = {{0, 0, 320, 400}, {62, 229, 262, 429}};

uint8_t fbo_viewmode = 0;
int visible_screen = 0;
grs_canvas* screen_canvas[2] = {nullptr, nullptr};
grs_canvas* view_canvas[2] = {nullptr, nullptr};
grs_canvas* map_canvas[2] = {nullptr, nullptr};
grs_canvas* off_screen_view_canvas = nullptr;
int viewx = 0, viewy = 0;
uint8_t canvases_allocated = 0;

uint8_t fbocol_black = 0, fbocol_red = 0, fbocol_white = 0;

grs_bitmap terrain_bitmap;

const fix wall_offset[4][2][2] = {
    {{0, FIX_UNIT}, {FIX_UNIT, FIX_UNIT}},
    {{FIX_UNIT, 0}, {0, 0}},
    {{FIX_UNIT, FIX_UNIT}, {FIX_UNIT, 0}},
    {{0, 0}, {0, FIX_UNIT}},
};

namespace fbopipe {
PipeWall walls[PIPE_MAX_WALLS];
int n_walls = 0;
PipeCell _map[PIPE_GRID][PIPE_GRID];
}  // namespace fbopipe

using fbopipe::_map;
using fbopipe::n_walls;
using fbopipe::walls;

namespace {

constexpr int kLocations = 11;
constexpr fix kHalfTurn = 0x8000, kFullTurn = 0x10000;

bool side_wall(const PipeWall& w) { return w.face < 4; }
bool faces_viewer(const PipeWall& w) { return w.range_start >= w.range_end; }

// The nearest of entries 1..255 by the squared distance, the lowest on a
// tie; entry 0 is never chosen.
uint8_t find_fitting_color_pal(const uint8_t* rgb, const uint8_t* palette) {
  int best = 1;
  long best_d = -1;
  for (int i = 1; i < 256; i++) {
    const long dr = long(palette[3 * i]) - rgb[0], dg = long(palette[3 * i + 1]) - rgb[1],
               db = long(palette[3 * i + 2]) - rgb[2];
    const long d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return uint8_t(best);
}

// A sub-canvas of a rectangle kept within its parent: the map rectangle
// reaches below the 400 rows of the screen, and a canvas over rows that
// are not there could be written past the page.
grs_canvas* sub_canvas(grs_canvas* parent, const short* rect) {
  const short l = std::clamp<short>(rect[0], 0, parent->bm.w), t = std::clamp<short>(rect[1], 0, parent->bm.h);
  const short r = std::clamp<short>(rect[2], l, parent->bm.w), b = std::clamp<short>(rect[3], t, parent->bm.h);
  return gr_alloc_sub_canvas(parent, l, t, short(r - l), short(b - t));
}

void show_page(int page) {
  if (grd_device_table && grd_device_table->set_focus && grd_cap)
    grd_device_table->set_focus(0, short(page * grd_cap->h));
}

// Panorama columns [a, b) (16.16) across the view's columns [x0, x1), at
// full height: each view pixel takes the texel its left edge falls in.
void scale_columns(fix a, fix b, int x0, int x1) {
  const grs_bitmap& pan = terrain_bitmap;
  grs_bitmap& dst = off_screen_view_canvas->bm;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, int(dst.w));
  const int n = x1 - x0;
  if (n <= 0) return;
  static int column[FBO_SCREEN_W * 4];
  static int row[FBO_SCREEN_H * 4];
  const int cols = std::min(n, int(sizeof column / sizeof *column));
  const int64_t span = int64_t(b) - a;
  for (int i = 0; i < cols; i++) {
    const int c = int((a + span * i / n) >> 16);
    column[i] = std::clamp(c, 0, pan.w - 1);
  }
  const int rows = std::min(int(dst.h), int(sizeof row / sizeof *row));
  for (int y = 0; y < rows; y++) row[y] = int(int64_t(y) * pan.h / dst.h);
  for (int y = 0; y < rows; y++) {
    const uint8_t* src = pan.bits + size_t(row[y]) * pan.row;
    uint8_t* out = dst.bits + size_t(y) * dst.row + x0;
    for (int i = 0; i < cols; i++) out[i] = src[column[i]];
  }
}

// The 16-bit direction of a point seen from the viewer, unwrapped about the
// heading.
int32_t unwrapped_angle(fix x, fix y, int32_t heading) {
  int32_t a = fix_atan2(fix_sub_wrap(y, viewer_position.y), fix_sub_wrap(x, viewer_position.x));
  if (a - heading > kHalfTurn) a -= kFullTurn;
  return a;
}

void transform_walls() {
  const int32_t heading = viewer_orientation.rot_z;
  for (int i = 0; i < n_walls; i++) {
    PipeWall& w = walls[i];
    if (!side_wall(w)) continue;
    w.angle1 = unwrapped_angle(w.x1, w.y1, heading);
    w.angle2 = unwrapped_angle(w.x2, w.y2, heading);
    w.dist1 = fix_safe_pyth_dist(w.x1 - viewer_position.x, w.y1 - viewer_position.y);
    w.dist2 = fix_safe_pyth_dist(w.x2 - viewer_position.x, w.y2 - viewer_position.y);
    w.range_start = w.angle1;
    w.range_end = w.angle2;
  }
}

// Whether (x, y) lies strictly on the positive side of i's line.
bool positive_side(const PipeWall& i, fix x, fix y) {
  return int64_t(x - i.x1) * (i.y2 - i.y1) > int64_t(y - i.y1) * (i.x2 - i.x1);
}

bool within(int32_t v, const PipeWall& j) { return v <= j.range_start && v >= j.range_end; }

// Every facing side wall narrows the ranges of the facing walls before it
// that are not wholly on its far side; a wall keeps one interval.
void clip_walls() {
  for (int a = 1; a < n_walls; a++) {
    const PipeWall& i = walls[a];
    if (!side_wall(i) || !faces_viewer(i)) continue;
    for (int b = 0; b < a; b++) {
      PipeWall& j = walls[b];
      if (!faces_viewer(j)) continue;
      if (positive_side(i, j.x1, j.y1) && positive_side(i, j.x2, j.y2)) continue;
      if (within(i.range_start, j)) j.range_end = i.range_start;
      if (within(i.range_end, j)) j.range_start = i.range_end;
    }
  }
}

void new_ends() {
  for (int k = 0; k < n_walls; k++) {
    PipeWall& w = walls[k];
    const fix span = w.angle2 - w.angle1;
    w.t1 = fix_div(w.range_start - w.angle1, span);
    w.t2 = fix_div(w.range_end - w.angle1, span);
    const fix dx = w.x2 - w.x1, dy = w.y2 - w.y1;  // one unit long
    w.cx1 = w.x1 + fix_mul(w.t1, dx);
    w.cy1 = w.y1 + fix_mul(w.t1, dy);
    w.cx2 = w.x1 + fix_mul(w.t2, dx);
    w.cy2 = w.y1 + fix_mul(w.t2, dy);
  }
}

// A wall is drawn whole with its whole texture: the far-to-near order hides
// what nearer walls cover, and the texture is never squeezed.
void draw_wall(const PipeWall& w) {
  if (!w.bitmap || !w.bitmap->bits) return;
  g3s_vector v[4];
  static const int16_t kU[4] = {0, 256, 256, 0}, kV[4] = {0, 0, 256, 256};
  if (side_wall(w)) {
    v[0] = {w.x1, w.y1, FIX_UNIT};
    v[1] = {w.x2, w.y2, FIX_UNIT};
    v[2] = {w.x2, w.y2, 0};
    v[3] = {w.x1, w.y1, 0};
  } else {
    const fix z = w.face == 5 ? 0 : FIX_UNIT;
    const g3s_vector floor[4] = {
        {w.x1, w.y1 + FIX_UNIT, z}, {w.x2, w.y2 + FIX_UNIT, z}, {w.x2, w.y2, z}, {w.x1, w.y1, z}};
    if (w.face == 5) {
      std::copy(floor, floor + 4, v);
    } else {
      // Turned to face down.
      v[0] = floor[1];
      v[1] = floor[0];
      v[2] = floor[3];
      v[3] = floor[2];
    }
  }
  g3s_point* p[4];
  const uint32_t codes = g3_transform_list(v, p, 4);
  if (!p[0]) return;
  if ((codes >> 8) == 0 && g3_check_poly_facing(p[0], p[1], p[2])) {
    for (int k = 0; k < 4; k++) {
      p[k]->u = kU[k];
      p[k]->v = kV[k];
    }
    g3_draw_per_tmap(4, p, w.bitmap);
  }
  g3_free_list(4, p);
}

void draw_cell(int x, int y) {
  audio_fbo_call_me_often();
  audio_call_me_often();
  const PipeCell& c = _map[x][y];
  for (int k = 0; k < c.count; k++) draw_wall(*c.walls[k]);
  draw_some_objects(fix_from_int(x), fix_from_int(y));
}

// Far to near about the viewer's cell: 0 .. c - 1, then 4 down to c + 1,
// then c.
int painter_order(int c, int* out) {
  int n = 0;
  for (int k = 0; k < c && k < PIPE_GRID; k++) out[n++] = k;
  for (int k = PIPE_GRID - 1; k > c && k >= 0; k--) out[n++] = k;
  if (c >= 0 && c < PIPE_GRID) out[n++] = c;
  return n;
}

void draw_grid() {
  int cols[PIPE_GRID], rows[PIPE_GRID];
  const int nc = painter_order(fix_int(viewer_position.x), cols);
  const int nr = painter_order(fix_int(viewer_position.y), rows);
  for (int i = 0; i < nc; i++)
    for (int j = 0; j < nr; j++) draw_cell(cols[i], rows[j]);
}

}  // namespace

void fbo_shutdown_canvases() {
  if (!canvases_allocated) return;
  // The current canvas is never one about to be freed: whoever pushes and
  // pops a canvas next would make it current again.
  bool current = grd_canvas == off_screen_view_canvas;
  for (int p = 0; p < 2; p++)
    current = current || grd_canvas == map_canvas[p] || grd_canvas == view_canvas[p] || grd_canvas == screen_canvas[p];
  if (current && grd_screen_canvas)
    gr_set_canvas(grd_screen_canvas);
  else if (current)
    grd_canvas = nullptr;
  for (int p = 0; p < 2; p++) {
    if (map_canvas[p]) gr_free_sub_canvas(map_canvas[p]);
    if (view_canvas[p]) gr_free_sub_canvas(view_canvas[p]);
    if (screen_canvas[p]) gr_free_sub_canvas(screen_canvas[p]);
    map_canvas[p] = view_canvas[p] = screen_canvas[p] = nullptr;
  }
  if (off_screen_view_canvas) gr_free_canvas(off_screen_view_canvas);
  off_screen_view_canvas = nullptr;
  canvases_allocated = 0;
}

void fbo_setup_canvases(uint8_t mode) {
  fbo_viewmode = mode;
  fbo_shutdown_canvases();
  const FboScreenLayout& l = mode ? SL_320400_fullscreen : SL_320400_smallscreen;
  viewx = l.view[2] - l.view[0];
  viewy = l.view[3] - l.view[1];
  grs_canvas* pages[2] = {grd_screen_canvas, grd_pages >= 2 ? grd_visible_canvas : grd_screen_canvas};
  for (int p = 0; p < 2; p++) {
    screen_canvas[p] = gr_alloc_sub_canvas(pages[p], 0, 0, pages[p]->bm.w, pages[p]->bm.h);
    view_canvas[p] = sub_canvas(screen_canvas[p], l.view);
    map_canvas[p] = sub_canvas(screen_canvas[p], l.map);
  }
  gr_set_canvas(screen_canvas[0]);
  show_page(visible_screen);
  off_screen_view_canvas = gr_alloc_canvas(BMT_FLAT8, short(viewx), short(viewy));
  canvases_allocated = 1;
}

void page_flip() {
  gr_push_canvas(view_canvas[1 - visible_screen]);
  grs_bitmap* bm = &off_screen_view_canvas->bm;
  grd_canvas_table->bitmap[2 * bm->type + 1](bm, 0, 0);
  gr_pop_canvas();
  visible_screen ^= 1;
  show_page(visible_screen);
}

void focus_view() { gr_set_canvas(off_screen_view_canvas); }

void focus_screen(int flag) { gr_set_canvas(screen_canvas[flag ? visible_screen : 1 - visible_screen]); }

void focus_text_canvas() {
  if (fbo_viewmode == 1)
    focus_view();
  else
    focus_screen(0);
}

void fbocol_setup(const uint8_t* palette) {
  static const uint8_t kBlack[3] = {0, 0, 0}, kRed[3] = {255, 0, 0}, kWhite[3] = {255, 255, 255};
  fbocol_black = find_fitting_color_pal(kBlack, palette);
  fbocol_red = find_fitting_color_pal(kRed, palette);
  fbocol_white = find_fitting_color_pal(kWhite, palette);
}

void load_terrain_bitmap(int location) {
  if (location < 0 || location >= kLocations) {
    DbgError(1, "Can't load fbo bg %d\n", location);
    return;
  }
  const Id image = Id(FBO_PANORAMA_RES + 2 * location);
  uint8_t* buf = static_cast<uint8_t*>(vessa_temp_buf());
  grs_bitmap bm{};
  if (vessabuf_signature == image) {
    // The scratch buffer still holds it, already translated.
    grio_hew_bitmap(&bm, buf, VESSABUF_SIZE);
  } else {
    uint8_t table[256];
    for (int i = 0; i < 256; i++) table[i] = uint8_t(i);
    grio_make_clut_res(Id(image + 1), table, false);
    const uint32_t size = ResSize(image);
    // A picture that does not fit the scratch buffer is refused, never
    // written past it.
    if (!ResInUse(image) || ResIsCompound(image) || size > VESSABUF_SIZE || !ResExtractData(image, buf) ||
        !grio_hew_bitmap(&bm, buf, size) || bm.w <= 0 || bm.h <= 0) {
      vessabuf_signature = 0;
      DbgError(1, "Can't load fbo bg %d\n", location);
      return;
    }
    for (int y = 0; y < bm.h; y++) grio_clut(table, bm.bits + size_t(y) * bm.row, size_t(bm.w));
    vessabuf_signature = image;
  }
  terrain_bitmap = bm;
}

void draw_outside(fixang heading, fixang fov) {
  const int64_t w = terrain_bitmap.w;
  if (w <= 0 || terrain_bitmap.h <= 0 || !terrain_bitmap.bits || viewx <= 0) return;
  const int64_t whole = w << 16;
  // Columns as 16.16: a fraction of a turn times the width.
  const int64_t c = int64_t(fixang(-heading)) * w;
  const int64_t half = int64_t(fov) * w / 2;
  int64_t left = c - half, right = c + half;
  if (left < 0 && right > whole) return;  // wider than the whole turn
  if (left < 0) {
    left += whole;
    right += whole;
  }
  if (right <= whole) {
    scale_columns(fix(left), fix(right), 0, viewx);
    return;
  }
  // Across the seam: its first part's scaled width, then the rest.
  const int split = int((whole - left) * viewx / (right - left));
  scale_columns(fix(left), fix(whole), 0, split);
  scale_columns(0, fix(right - whole), split, viewx);
}

void pipe_init() {
  n_walls = 0;
  std::memset(static_cast<void*>(walls), 0, sizeof walls);
  std::memset(static_cast<void*>(_map), 0, sizeof _map);
}

PipeWall* pipe_new_wall() {
  if (n_walls >= PIPE_MAX_WALLS) {
    DbgError(1, "Out of walls in pipe_new_wall()\n");
    return nullptr;
  }
  PipeWall* w = &walls[n_walls++];
  *w = PipeWall{};
  return w;
}

void pipe_add_cube(FboCube* cube) {
  const int cx = cube->origin[0], cy = cube->origin[1];
  if (cx < 0 || cx >= PIPE_GRID || cy < 0 || cy >= PIPE_GRID) {
    DbgError(1, "fbopipe:map(): bad xy %d %d\n", cx, cy);
    return;
  }
  PipeCell& cell = _map[cx][cy];
  const fix ox = fix_from_int(cx), oy = fix_from_int(cy);
  for (int k = 0; k < cube->wall_count; k++) {
    const FboWall& bw = cube->walls[k];
    // Cubes stacked on one cell share its six references.
    if (cell.count >= PIPE_CELL_WALLS) {
      DbgError(1, "fbopipe:map(): too many walls at %d %d\n", cx, cy);
      return;
    }
    PipeWall* w = pipe_new_wall();
    if (!w) return;
    w->bitmap = const_cast<grs_bitmap*>(&bw.bitmap);
    w->face = bw.face;
    if (bw.face < 4) {
      w->x1 = ox + wall_offset[bw.face][0][0];
      w->y1 = oy + wall_offset[bw.face][0][1];
      w->x2 = ox + wall_offset[bw.face][1][0];
      w->y2 = oy + wall_offset[bw.face][1][1];
    } else {
      w->x1 = ox;
      w->y1 = oy;
      w->x2 = ox + FIX_UNIT;
      w->y2 = oy;
    }
    cell.walls[cell.count++] = w;
  }
}

void pipe_render() {
  const fix zoom = g3_get_zoom('X', FBO_FOV, viewx, viewy);
  focus_view();
  g3_start_frame();
  g3_set_view_angles(zoom, &viewer_position, &viewer_orientation, G3_ORDER_ZXY);
  draw_outside(viewer_orientation.rot_z, FBO_FOV);
  transform_walls();
  clip_walls();
  new_ends();
  draw_grid();
  g3_end_frame();
}
