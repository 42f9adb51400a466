// The terrain pass: the mesh levels from coarse to fine around the eye,
// each filled with heights, textures and haze and drawn by every window
// that sees it, with the world objects facet by facet.
#include <algorithm>

#include "2d.h"
#include "gamescreen.h"
#include "image.h"
#include "imagecoord.h"
#include "land.h"
#include "matrix33.h"
#include "mesh.h"
#include "palette.h"
#include "pelorobjs.h"
#include "renderer.h"
#include "tile.h"
#include "transform.h"
#include "window.h"
#include "world.h"

namespace {

// Sizes the per-window arrays in render, which cuts nwindow down to this before it indexes them.
constexpr int kMaxWindows = 4;

// C++ remainders take the sign of a, so a negative one is lifted by m: floormod(-1, 8) is 7. Cells
// left of or above the origin thus wrap to the far side of the map. m must be positive.
int floormod(int a, int m) {
  const int r = a % m;
  return r < 0 ? r + m : r;
}

int clamp8(int v) { return std::clamp(v, 0, 8); }

bool takes_part(Window* w) { return w && w->visible && !w->fast; }

// The renderers hold the view's own cameras, which each level re-aims.
Camera& camera_of(Renderer* r) { return const_cast<Camera&>(r->camera); }

}  // namespace

// Spans the whole height table, entries 0 to 255, because this level's own heights are not looked
// up until setup_level_grid; the box is only good for a first rejection.
void Land::estimate_bounding_box(const Transform& view) {
  Mesh::EstimateBoundingBox(view, height_base, height_vectors[0], height_vectors[255]);
}

namespace {

// The eye's land position, whole world units.
ImageCoOrd land_eye_cell(const QVec3& eye) { return ImageCoOrd(eye.x.raw() >> 16, (-eye.y).raw() >> 16); }

}  // namespace

// The view looks along -x, so forward is minus the first column; y is negated once more because
// land rows grow as world y falls, as in land_eye_cell.
void Land::place_frame_levels(const QVec3& eye, const Matrix33& orientation, int lo, int hi, ImageCoOrd origin[11],
                              ImageCoOrd eye_cell[11]) const {
  // The main camera's forward direction in the land frame.
  const QVec3 land_forward(-orientation.m[0][0], orientation.m[1][0], -orientation.m[2][0]);
  place_levels(origin, eye_cell, land_eye_cell(eye), land_forward, quality, lo, hi);
}

// Mesh holds one level at a time in static state, so each level is set up, tested and drawn in all
// windows before the next finer one replaces it.
void Land::render(GameScreen* screen, const QVec3& eye, const Matrix33& orientation, const Transform& view,
                  int nwindow, Window** windows, Renderer** renderers, Fixpoint altitude, int lo, int hi) {
  setup_height_table(view);
  Mesh::perMapRadius = per_map_radius;

  const QVec3 forward(-orientation.m[0][0], -orientation.m[1][0], -orientation.m[2][0]);
  const ImageCoOrd eye_cell = land_eye_cell(eye);
  ImageCoOrd origin[11], cell[11];
  place_frame_levels(eye, orientation, lo, hi, origin, cell);

  nwindow = std::min(nwindow, kMaxWindows);
  int previous = 0;
  for (int L = hi; L >= lo; L--) {
    if (screen) screen->ticktock_fast();
    // The finer level's square becomes the hole in this one; the finest level has no hole and
    // passes zeros.
    const ImageCoOrd inner = L > lo ? origin[L - 1] : ImageCoOrd(0, 0);
    Mesh::SetupLevel(cell[L], origin[L], inner, quality[L], L > lo ? quality[L - 1] : 0, L);

    // The finest level gets -2 whatever its number: with lo = 3, levels 5, 4 and 3 get 3, 2 and
    // -2. This precedes the box test, which reads the same cameras.
    const int s = L == lo ? -2 : L - 2;
    for (int w = 0; w < nwindow; w++)
      if (takes_part(windows[w])) camera_of(renderers[w]).set_shift(s);
    estimate_bounding_box(view);

    int visible[kMaxWindows] = {};
    int any = 0;
    for (int w = 0; w < nwindow; w++)
      if (takes_part(windows[w])) any |= visible[w] = Mesh::bounding_box_visible(renderers[w]->camera);

    if (!any) {
      // Looking down, a finer level may still show; looking up, nothing
      // finer can.
      if (L > lo && forward.z.raw() < 0) continue;
      // No further level will be drawn, so each window draws the objects of this level's full
      // square, hole included, without terrain.
      for (int w = 0; w < nwindow; w++) {
        if (!takes_part(windows[w])) continue;
        gr_set_canvas(windows[w]->canvas());
        BeginObjPass(w, L);
        Mesh::RenderObjsInWholeMesh(origin[L]);
        EndObjPass();
      }
      return;
    }

    Mesh::doPerMap = land_per_map(altitude, L, lo, origin[lo], quality[lo], eye_cell, per_map_radius);
    setup_level_grid(view, eye_cell, L < hi ? origin[L + 1] : ImageCoOrd(0, 0), L < hi ? quality[L + 1] : 0, L,
                     L != lo, previous);

    int projected[kMaxWindows] = {};
    for (int w = 0; w < nwindow; w++) {
      if (!takes_part(windows[w])) continue;
      gr_set_canvas(windows[w]->canvas());
      BeginObjPass(w, L);
      if (visible[w]) {
        const QVec3& n = renderers[w]->camera.clip_planes[Camera::PLANE_HITHER];
        Mesh::render(*renderers[w], w, Mesh::RenderDirectionFor(QVec2(n.x, n.y)), L == lo, previous);
        projected[w] = Mesh::haveProjected;
      } else {
        // The terrain is out of this window's view, but the objects standing on its facets still
        // get their pass.
        Mesh::RenderObjsInMesh(L == lo);
      }
      EndObjPass();
    }

    // One grid serves all windows, so whether the next level shares its edge with this one is a
    // single answer for all of them.
    previous = nwindow == 1 ? projected[0] : (projected[0] && projected[1] && projected[2]);
    // If only some of three windows projected the level, the others get its outer edge projected,
    // and the next level can be set up as sharing for all three.
    if (nwindow == 3 && !previous && (projected[0] || projected[1] || projected[2])) {
      for (int k = 0; k < 3; k++)
        if (!projected[k]) Mesh::ProjectPerim(renderers[k]->camera, k);
      previous = 1;
    }
  }
}

// Runs once per level, before any window draws. SetupGrid must come first, since it sets the
// inside and shared flags and the flat positions that the height loop adds to; the facet loop then
// reads the finished vertices.
void Land::setup_level_grid(const Transform& view, const ImageCoOrd& eye_cell, const ImageCoOrd& coarser_origin,
                            int coarser_quality, int level, int has_hole, int previous) {
  Mesh::SetupGrid(view, eye_cell, coarser_origin, coarser_quality, height_base, has_hole, previous);
  const int L = level, g = 1 << L, n = Mesh::numFacet, nv = Mesh::numVertex;

  // Heights. A vertex shared with the coarser level takes that level's
  // height too, so both meet.
  int low = 255, high = 0;
  for (int j = 0; j < nv; j++) {
    const int y = Mesh::meshOrigin.y + j * g;
    // Tiles are 256 units wide and the shift rounds down, so the place within a tile stays in
    // 0..255: y = -3 lies in row -1, which wraps to the last row, at ty = 253.
    const int row = floormod(y >> 8, map_down), ty = y - 256 * (y >> 8);
    for (int i = 0; i < nv; i++) {
      MeshVertex& v = Mesh::vertex_at(i, j);
      if (!v.inside) continue;
      const int x = Mesh::meshOrigin.x + i * g;
      v.tile = map[row][floormod(x >> 8, map_across)];
      v.tile_position = ImageCoOrd(x - 256 * (x >> 8), ty);
      const int h = v.tile->height_index_at(v.tile_position, L + v.shared);
      v.height_index = h;
      v.point += height_vectors[h];
      low = std::min(low, h);
      high = std::max(high, h);
    }
  }
  // With no vertex inside, low is still 255 and high 0; entry 0 then serves for both.
  if (low > high) low = high = 0;
  // SetupGrid has reset the box to the flat square, so this replaces the estimate with the heights
  // really present, and Mesh::render tests the tighter box again.
  Mesh::add_heights_to_bounding_box(height_vectors[low], height_vectors[high]);

  const HazeTable* haze = World::haze_table;
  // One raw unit short of the facet's width, so the far corners stay off the next facet's first
  // texel: at L = 3 it is 0x7FFFF, just under 8.
  const fix d = fix(uint32_t(g) << 16) - 1;
  for (int j = 0; j < n; j++) {
    for (int i = 0; i < n; i++) {
      MeshFacet& f = Mesh::facet_at(i, j);
      MeshVertex* const c[4] = {f.top_left, f.top_right, f.bottom_left, f.bottom_right};
      // A facet touching the hole is skipped before its corners' tiles and heights are read, as
      // the loop above did not set them there.
      f.visible = c[0]->inside && c[1]->inside && c[2]->inside && c[3]->inside;
      if (!f.visible) continue;
      f.border = c[0]->shared || c[1]->shared || c[2]->shared || c[3]->shared;
      // Indices 10, 12, 14, 16 pass, since 10 + 16 = 12 + 14. The flag also decides whether Mesh
      // collects one object list for the facet or two.
      f.planar = c[0]->height_index + c[3]->height_index == c[1]->height_index + c[2]->height_index;
      const QVec3& p = c[0]->point;
      // Whole units in 64 bits: three squares of up to 32768 each would overflow an int.
      const int64_t px = p.x.raw() >> 16, py = p.y.raw() >> 16, pz = p.z.raw() >> 16;
      const int64_t r2 = px * px + py * py + pz * pz;
      const int e = land_distance_exponent(r2);

      Tile* tile = c[0]->tile;
      // From level 9 a facet is at least 512 units wide, a full 2 x 2 block, so its coordinates
      // start at the block's corner.
      const fix u = L >= 9 ? 0 : fix(c[0]->tile_position.x) << 16;
      const fix v = L >= 9 ? 0 : fix(c[0]->tile_position.y) << 16;
      TextureHandle& t = f.texture;
      t.corner[0] = SubPixelImageCoOrd(Fixpoint::from_raw(u), Fixpoint::from_raw(v));
      t.corner[1] = SubPixelImageCoOrd(Fixpoint::from_raw(u + d), Fixpoint::from_raw(v));
      t.corner[2] = SubPixelImageCoOrd(Fixpoint::from_raw(u), Fixpoint::from_raw(v + d));
      t.corner[3] = SubPixelImageCoOrd(Fixpoint::from_raw(u + d), Fixpoint::from_raw(v + d));
      t.texture = nullptr;

      const int chosen = clamp8(e + texture_bias);
      // Border facets change over one level early, taking the kind of texture the coarser level
      // uses inside: blocks at level 8, plain colour at level 9.
      if (L <= 7 || (L == 8 && !f.border)) {
        tile->touch(clamp8(e - 7));
        tile->texture_at(t, chosen, L == 2 && !f.border);
      } else if (L == 8 || (L == 9 && !f.border)) {
        // The pre-composed 2 x 2 tile blocks.
        const int m = std::max(chosen - 1, coarse_first);
        int bj, bk;
        if (L == 8) {
          const int row = floormod(c[0]->y >> 8, map_down), col = floormod(c[0]->x >> 8, map_across);
          bj = row >> 1;
          bk = col >> 1;
          // A level 8 facet covers one quarter of its block, so an odd column or row moves it by
          // 256: column 5 is the right half of block 2.
          if (col & 1)
            for (SubPixelImageCoOrd& k : t.corner) k.x = k.x + Fixpoint::from_int(256);
          if (row & 1)
            for (SubPixelImageCoOrd& k : t.corner) k.y = k.y + Fixpoint::from_int(256);
        } else {
          bj = floormod(c[0]->y >> 9, down);
          bk = floormod(c[0]->x >> 9, across);
        }
        t.texture = coarse_texture(m, bj, bk);
        for (SubPixelImageCoOrd& k : t.corner) {
          // Scales land units to texels: for m = 2 the 512 units of a block become 64.
          k.x = Fixpoint::from_raw(k.x.raw() >> (m + 1));
          k.y = Fixpoint::from_raw(k.y.raw() >> (m + 1));
        }
      }
      // Without a texture (or before the coarse levels are made) the
      // tile's own colour.
      if (!t.texture) f.colour = static_cast<uint8_t>(tile->generalised_colour_index());

      f.haze = nullptr;
      if (haze) {
        // The distance to the top left corner stands for the whole facet. A negative row means no
        // haze; otherwise the facet borrows a row that the haze table keeps.
        const int row = land_haze_row(r2, haze->density_squared);
        if (row >= 0) f.haze = const_cast<uint8_t*>(haze->rows[row]);
      }
    }
  }
}
