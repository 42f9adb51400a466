#include "mesh.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "dbg.h"
#include "pelorobjs.h"

int MeshVertex::current_cache = 0;

namespace {

void fatal(const char* text) {
  DbgStreamSeverity(dbg_stream, DSEV_ERROR, 1) << text;
  DbgStreamFlush(dbg_stream, DSEV_ERROR);
}

// A 16.16 value times 2^s, wrapping.
Fixpoint shifted(Fixpoint f, int s) { return Fixpoint::from_raw(static_cast<fix>(static_cast<uint32_t>(f.raw()) << s)); }
QVec3 shifted(const QVec3& v, int s) { return QVec3(shifted(v.x, s), shifted(v.y, s), shifted(v.z, s)); }
// Whole world units to 16.16, wrapping.
Fixpoint whole(int v) { return shifted(Fixpoint::from_raw(v), 16); }

int window_ok(int window) {
  if (window >= 0 && window < MeshVertex::Cache::WINDOWS) return 1;
  DbgError(1, "[Mesh: window %d of %d]\n", window, MeshVertex::Cache::WINDOWS);
  return 0;
}

// Where the edge pairs drawn from the far end stop: the eye's column (or
// row) rounded down to even, but never below pair 2, since the corners own
// facets 0 and 1 (an eye in column 0 or 1 would else draw a pair over a
// corner, with a fan to the side edge's middle vertex).
int transition_stop(int eye) { return std::max(eye & ~1, 2); }

// The transition zone's edge pairs, in the one order that drawing them and
// collecting their objects share (each after its four corners): the top and
// bottom pair at column c from either end in to the eye's column, then the
// left and right pair at row j likewise.
template <class TopBottom, class LeftRight>
void walk_transition_edges(TopBottom top_bottom, LeftRight left_right) {
  const int n = Mesh::numFacet;
  const int ex = transition_stop(Mesh::region[1][1].x), ey = transition_stop(Mesh::region[1][1].y);
  for (int c = 2; c < ex; c += 2) top_bottom(c);
  for (int c = n - 4; c >= ex; c -= 2) top_bottom(c);
  for (int j = 2; j < ey; j += 2) left_right(j);
  for (int j = n - 4; j >= ey; j -= 2) left_right(j);
}

uint32_t status_word(const CameraVertex::Status& s) {
  return uint32_t(s.in_front) | uint32_t(s.on_screen) << 8 | uint32_t(s.off_bottom) << 16 | uint32_t(s.off) << 24;
}

}  // namespace

// Regions are numbered 0..8 row by row from the north-west quadrant; 4 is the
// eye facet.
const uint8_t Mesh::draw_order[8][9][2] = {
    {{8, 4}, {6, 6}, {2, 2}, {0, 0}, {7, 10}, {5, 9}, {3, 11}, {1, 8}, {4, 12}},
    {{6, 5}, {8, 3}, {0, 7}, {2, 1}, {7, 10}, {3, 11}, {5, 9}, {1, 8}, {4, 12}},
    {{6, 6}, {0, 0}, {8, 4}, {2, 2}, {3, 11}, {7, 10}, {1, 8}, {5, 9}, {4, 12}},
    {{0, 7}, {6, 5}, {2, 1}, {8, 3}, {3, 11}, {1, 8}, {7, 10}, {5, 9}, {4, 12}},
    {{0, 0}, {2, 2}, {6, 6}, {8, 4}, {1, 8}, {3, 11}, {5, 9}, {7, 10}, {4, 12}},
    {{2, 1}, {0, 7}, {8, 3}, {6, 5}, {1, 8}, {5, 9}, {3, 11}, {7, 10}, {4, 12}},
    {{2, 2}, {8, 4}, {0, 0}, {6, 6}, {5, 9}, {1, 8}, {7, 10}, {3, 11}, {4, 12}},
    {{8, 3}, {2, 1}, {6, 5}, {0, 7}, {5, 9}, {7, 10}, {1, 8}, {3, 11}, {4, 12}},
};

// ------------------------------------------------------------------ sizing

void Mesh::SetupDetail(int* quality) {
  int q = 10;
  for (int l = 2; l <= 8; l++)
    if (quality[l] > q) q = quality[l];
  const int nv = (2 * q + 1) * (2 * q + 1);
  if (nv > curNumAllocedVertices) {
    delete[] vertex;
    delete[] vertexRow;
    vertex = new (std::nothrow) MeshVertex[nv];
    vertexRow = new (std::nothrow) MeshVertex*[2 * q + 1];
    if (!vertex || !vertexRow) {
      fatal("Mesh::SetQuality: Can't allocate vertices!\n");
      return;
    }
    curNumAllocedVertices = nv;
    // No cache entry of the old array may be taken for this one's.
    gridSerial += 2;
  }
  const int nf = (2 * q) * (2 * q);
  if (nf > curNumAllocedFacets) {
    delete[] facet;
    delete[] facetRow;
    facet = new (std::nothrow) MeshFacet[nf];
    facetRow = new (std::nothrow) MeshFacet*[2 * q];
    if (!facet || !facetRow) {
      fatal("Mesh::SetQuality: Can't allocate facets!\n");
      return;
    }
    curNumAllocedFacets = nf;
  }
}

// ----------------------------------------------------------------- set-up

void Mesh::SetupLevel(const ImageCoOrd& eye_cell, const ImageCoOrd& origin, const ImageCoOrd& inner_origin, int q,
                      int inner_q, int l) {
  facetSize = 1 << l;
  meshOrigin = origin;
  level = l;
  meshSize = q;
  numVertex = 2 * q + 1;
  numFacet = 2 * q;
  totalNumVertex = numVertex * numVertex;
  totalNumFacet = numFacet * numFacet;
  assert(totalNumVertex <= curNumAllocedVertices && totalNumFacet <= curNumAllocedFacets);

  const int hx = (inner_origin.x - origin.x) >> l, hy = (inner_origin.y - origin.y) >> l;
  excludeRegExt = ImageExtent(hx, hy, inner_q, inner_q);

  for (int j = 0; j < numVertex; j++) vertexRow[j] = vertex + j * numVertex;
  for (int j = 0; j < numFacet; j++) {
    facetRow[j] = facet + j * numFacet;
    for (int i = 0; i < numFacet; i++) {
      MeshFacet& f = facetRow[j][i];
      f.top_left = &vertexRow[j][i];
      f.top_right = &vertexRow[j][i + 1];
      f.bottom_left = &vertexRow[j + 1][i];
      f.bottom_right = &vertexRow[j + 1][i + 1];
    }
  }

  const int bx = eye_cell.x, by = eye_cell.y, n = numFacet;
  const int cx[3] = {0, bx, bx + 1}, cw[3] = {bx, 1, n - bx - 1};
  const int ry[3] = {0, by, by + 1}, rh[3] = {by, 1, n - by - 1};
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) region[r][c] = ImageExtent(cx[c], ry[r], cw[c], rh[r]);
}

void Mesh::SetupGrid(const Transform& view, const ImageCoOrd& eye, const ImageCoOrd& outer_origin, int outer_q,
                     Fixpoint height_base, int has_hole, int previous) {
  MeshVertex::current_cache = 1 - MeshVertex::current_cache;
  gridSerial++;

  transformed_unit_x = view.column(0);
  transformed_unit_y = view.column(1);
  transformed_unit_z = view.column(2);
  transformed_step_x = shifted(transformed_unit_x, level);
  transformed_step_y = -shifted(transformed_unit_y, level);

  const int n = numFacet, g = facetSize, h = g >> 1;
  QVec3 row_start = view.transform_point(QVec3(whole(meshOrigin.x), -whole(meshOrigin.y), height_base));
  for (int j = 0; j <= n; j++) {
    MeshVertex* row = vertexRow[j];
    QVec3 p = row_start;
    const int y = meshOrigin.y + j * g;
    const int64_t dy = int64_t(y) + h - eye.y;
    for (int i = 0; i <= n; i++) {
      MeshVertex& v = row[i];
      v.point = p;
      v.x = meshOrigin.x + i * g;
      v.y = y;
      v.inside = 1;
      v.shared = 0;
      v.cached = 0;
      v.source = nullptr;
      const int64_t dx = int64_t(v.x) + h - eye.x;
      v.dist = static_cast<int>(static_cast<uint32_t>(dx * dx + dy * dy));
      p += transformed_step_x;
    }
    row_start += transformed_step_y;
  }

  const QVec3* corner[2][2] = {{&vertexRow[0][0].point, &vertexRow[0][n].point},
                               {&vertexRow[n][0].point, &vertexRow[n][n].point}};
  for (int k = 0; k < 2; k++)
    for (int j = 0; j < 2; j++)
      for (int i = 0; i < 2; i++) bounding_box[k][j][i] = *corner[j][i];

  if (has_hole) {
    const ImageExtent& e = excludeRegExt;
    // Where the finer square touches this one's edge, the hole would take
    // the inner corners of the border facets there, and the transition zone
    // would draw those facets from what no grid of this frame wrote. They
    // stay, so that the whole border meets the coarser level; the finer
    // level, drawn after, covers them.
    for (int j = std::max(e.y + 1, 2); j <= std::min(e.bottom, n - 2); j++)
      for (int i = std::max(e.x + 1, 2); i <= std::min(e.right, n - 2); i++) vertexRow[j][i].inside = 0;
    for (int j = e.y; j <= e.bottom + 1; j++) vertexRow[j][e.x].cached = vertexRow[j][e.right + 1].cached = 1;
    for (int i = e.x + 1; i <= e.right; i++) vertexRow[e.y][i].cached = vertexRow[e.bottom + 1][i].cached = 1;
  }

  if (previous) {
    // This grid's corner in the coarser level's facets; the coarser ring
    // stands in the same array at its own indices, its cache slot intact.
    const int cx = (meshOrigin.x - outer_origin.x) >> (level + 1);
    const int cy = (meshOrigin.y - outer_origin.y) >> (level + 1);
    const int stride = 2 * outer_q + 1, q = meshSize;
    auto share = [&](MeshVertex& v, int column, int row) {
      v.shared = 1;
      assert(column >= 0 && row >= 0 && column < stride && row < stride);
      v.source = vertex + row * stride + column;
    };
    for (int i = 0; i <= n; i += 2) {
      share(vertexRow[0][i], cx + i / 2, cy);
      share(vertexRow[n][i], cx + i / 2, cy + q);
      share(vertexRow[i][0], cx, cy + i / 2);
      share(vertexRow[i][n], cx + q, cy + i / 2);
    }
  }
}

// ------------------------------------------------------------ bounding box

void Mesh::EstimateBoundingBox(const Transform& view, Fixpoint base, const QVec3& low, const QVec3& high) {
  const int s = numFacet * facetSize;
  const Fixpoint zero = Fixpoint::from_raw(0);
  const QVec3 c0 = view.transform_point(QVec3(whole(meshOrigin.x), -whole(meshOrigin.y), base));
  const QVec3 ex = view.transform_vector(QVec3(whole(s), zero, zero));
  const QVec3 ey = view.transform_vector(QVec3(zero, -whole(s), zero));
  const QVec3 c[2][2] = {{c0, c0 + ex}, {c0 + ey, c0 + ex + ey}};
  for (int j = 0; j < 2; j++)
    for (int i = 0; i < 2; i++) {
      bounding_box[0][j][i] = c[j][i] + low;
      bounding_box[1][j][i] = c[j][i] + high;
    }
}

void Mesh::add_heights_to_bounding_box(const QVec3& low, const QVec3& high) {
  for (int j = 0; j < 2; j++)
    for (int i = 0; i < 2; i++) {
      bounding_box[0][j][i] += low;
      bounding_box[1][j][i] += high;
    }
}

int Mesh::bounding_box_visible(const Camera& camera) {
  int inside[4] = {0, 0, 0, 0}, in_front = 0;
  for (int k = 0; k < 8; k++) {
    const QVec3& p = bounding_box[k >> 2][(k >> 1) & 1][k & 1];
    int flags[4];
    camera.inside_side_planes(p, flags);
    if (flags[0] && flags[1] && flags[2] && flags[3]) return 1;
    for (int s = 0; s < 4; s++) inside[s] |= flags[s] != 0;
    if (!in_front) in_front = camera.test_in_front(p);
  }
  return inside[0] && inside[1] && inside[2] && inside[3] && in_front;
}

// -------------------------------------------------------------- projection

namespace {

// A shared vertex copies the coarser level's projection for the window when
// the coarser grid, set up just before this one, stored it; otherwise (that
// window did not draw the coarser level) it is projected here, never taken
// from an entry of an earlier frame. A vertex on the hole's ring keeps what
// it holds for the finer level either way: where the finer square touches
// this one's edge, a ring vertex is also a shared one.
void project_vertex(MeshVertex& v, const Camera& camera, int window, int fresh) {
  const int cur = MeshVertex::current_cache;
  if (v.shared && fresh)
    v.load(v.source->cache.entry[MeshVertex::Cache::index(window, 1 - cur)]);
  else
    camera.project_if_in_front(v);
  if (v.cached) v.store(v.cache.entry[MeshVertex::Cache::index(window, cur)]);
}

int coarser_fresh(int window) { return Mesh::cacheGrid[window][1 - MeshVertex::current_cache] == Mesh::gridSerial - 1; }

}  // namespace

int Mesh::project(const Camera& camera, int window) {
  if (!window_ok(window)) return 0;
  const int fresh = coarser_fresh(window);
  uint32_t any = 0;
  for (int k = 0; k < totalNumVertex; k++) {
    MeshVertex& v = vertex[k];
    if (!v.inside) continue;
    project_vertex(v, camera, window, fresh);
    any |= status_word(v.status);
  }
  cacheGrid[window][MeshVertex::current_cache] = gridSerial;
  haveProjected = 1;
  return static_cast<int>(any);
}

void Mesh::ProjectPerim(const Camera& camera, int window) {
  if (!window_ok(window)) return;
  const int fresh = coarser_fresh(window), n = numFacet;
  for (int i = 0; i <= n; i++) project_vertex(vertexRow[0][i], camera, window, fresh);
  for (int j = 1; j < n; j++) {
    project_vertex(vertexRow[j][0], camera, window, fresh);
    project_vertex(vertexRow[j][n], camera, window, fresh);
  }
  for (int i = 0; i <= n; i++) project_vertex(vertexRow[n][i], camera, window, fresh);
  // The hole's ring is not projected here, so the window's slot still does
  // not count as this grid's.
}

Mesh::RenderDirection Mesh::RenderDirectionFor(const QVec2& v) {
  const Fixpoint ax = v.x < Fixpoint::from_raw(0) ? -v.x : v.x;
  const Fixpoint ay = v.y < Fixpoint::from_raw(0) ? -v.y : v.y;
  const Fixpoint zero = Fixpoint::from_raw(0);
  int d;
  if (v.y >= ax)
    d = v.x > zero ? 1 : 0;
  else if (v.x >= ay)
    d = v.y > zero ? 2 : 3;
  else if (v.y <= -ax)
    d = v.x > zero ? 4 : 5;
  else
    d = v.y > zero ? 7 : 6;
  return static_cast<RenderDirection>(d);
}

// ------------------------------------------------------------------ render

_PelorObj* Mesh::next_objs() {
  listsConsumed++;
  return NextFacetObjs();
}

void Mesh::render_objs(_PelorObj* chain) {
  if (chain) RenderObjList(chain);
}

void Mesh::render(const Renderer& r, int window, RenderDirection direction, int is_finest, int previous) {
  haveProjected = 0;
  if (!window_ok(window)) return;
  if (!bounding_box_visible(r.camera)) {
    RenderObjsInMesh(is_finest);
    return;
  }
  const int any = project(r.camera, window);
  if (!(any & 0xFF)) {
    RenderObjsInMesh(is_finest);
    return;
  }
  CollectObjects(direction, previous);
  RewindFacetObjs();
  listsConsumed = 0;
  if (!is_finest) {
    const int l = level;
    CullFacetObjs((excludeRegExt.x << l) + vertex[0].x, (excludeRegExt.y << l) + vertex[0].y,
                  excludeRegExt.width << l);
  }
  if (previous) render_transition_zone(r, direction);
  if (direction >= 0 && direction <= 7)
    for (const auto& step : draw_order[direction])
      render_subregion(r, static_cast<RenderDirection>(step[1]), region_at(step[0]));
  assert(listsConsumed == listsCollected && "a facet took more or fewer object lists than were made for it");
}

void Mesh::render_subregion(const Renderer& r, RenderDirection code, const ImageExtent& e) {
  visit_region(code, e, [&r](MeshFacet& f, RenderDirection c) { f.do_render(r, c); });
}

void Mesh::render_transition_zone(const Renderer& r, RenderDirection) {
  const int n = numFacet;
  auto F = [](int j, int i) -> MeshFacet& { return facetRow[j][i]; };
  MeshFacet::render_transition_top_left(r, F(1, 0), F(0, 0), F(0, 1));
  MeshFacet::render_transition_top_right(r, F(0, n - 2), F(0, n - 1), F(1, n - 1));
  MeshFacet::render_transition_bottom_left(r, F(n - 1, 1), F(n - 1, 0), F(n - 2, 0));
  MeshFacet::render_transition_bottom_right(r, F(n - 2, n - 1), F(n - 1, n - 1), F(n - 1, n - 2));
  walk_transition_edges(
      [&](int c) {
        MeshFacet::render_transition_top(r, F(0, c), F(0, c + 1));
        MeshFacet::render_transition_bottom(r, F(n - 1, c), F(n - 1, c + 1));
      },
      [&](int j) {
        MeshFacet::render_transition_left(r, F(j, 0), F(j + 1, 0));
        MeshFacet::render_transition_right(r, F(j, n - 1), F(j + 1, n - 1));
      });
}

// ------------------------------------------------------- object collection

void Mesh::CollectObjects(RenderDirection direction, int previous) {
  listsCollected = 0;
  if (previous) ProcessObjsInTransition();
  if (direction >= 0 && direction <= 7)
    for (const auto& step : draw_order[direction])
      ProcessObjsInRegion(static_cast<RenderDirection>(step[1]), region_at(step[0]));
}

void Mesh::ProcessObjsInRegion(RenderDirection code, const ImageExtent& e) {
  visit_region(code, e, [](MeshFacet& f, RenderDirection) {
    CollectFacetObjs(f.top_left->x, f.top_left->y, f.planar);
    listsCollected += f.planar ? 1 : 2;
  });
}

namespace {

void range(int x, int y, int piece) {
  CollectFacetObjsRange(x, y, piece);
  Mesh::listsCollected++;
}

// The eye relative to a vertex, 16.16 land units.
void eye_offset(int x, int y, int64_t& dx, int64_t& dy) {
  const QVec3& eye = GetObjViewer();
  dx = int64_t(eye.x.raw()) - (int64_t(x) << 16);
  dy = int64_t(eye.y.raw()) - (int64_t(y) << 16);
}

}  // namespace

// The corners' last two pieces are collected in the order their triangles
// are drawn (the leg facet a, then b), so each list follows its own triangle.
void Mesh::ProcessTopLeft(int x, int y) {
  int64_t dx, dy;
  eye_offset(x, y, dx, dy);
  const int s = facetSize;
  if (dx < dy)
    range(x, y, 4), range(x, y, 6);
  else
    range(x, y, 6), range(x, y, 4);
  range(x, y + s, 1);
  range(x + s, y, 1);
}

void Mesh::ProcessTopRight(int x, int y) {
  int64_t dx, dy;
  eye_offset(x, y, dx, dy);
  const int s = facetSize;
  if (dx + dy >= 0)
    range(x, y, 4), range(x, y, 7);
  else
    range(x, y, 7), range(x, y, 4);
  range(x, y + s, 2);
  range(x - s, y, 2);
}

void Mesh::ProcessBottomLeft(int x, int y) {
  int64_t dx, dy;
  eye_offset(x, y, dx, dy);
  const int s = facetSize;
  if (dx + dy >= 0)
    range(x, y, 6), range(x, y, 5);
  else
    range(x, y, 5), range(x, y, 6);
  range(x, y - s, 3);
  range(x + s, y, 3);
}

void Mesh::ProcessBottomRight(int x, int y) {
  int64_t dx, dy;
  eye_offset(x, y, dx, dy);
  const int s = facetSize;
  if (dx < dy)
    range(x, y, 7), range(x, y, 5);
  else
    range(x, y, 5), range(x, y, 7);
  range(x, y - s, 0);
  range(x - s, y, 0);
}

void Mesh::ProcessTop(int x, int y) {
  const int s = facetSize;
  range(x, y, 4), range(x - s, y, 2), range(x + s, y, 1);
}

void Mesh::ProcessBottom(int x, int y) {
  const int s = facetSize;
  range(x, y, 5), range(x - s, y, 0), range(x + s, y, 3);
}

void Mesh::ProcessLeft(int x, int y) {
  const int s = facetSize;
  range(x, y, 6), range(x, y - s, 3), range(x, y + s, 1);
}

void Mesh::ProcessRight(int x, int y) {
  const int s = facetSize;
  range(x, y, 7), range(x, y - s, 0), range(x, y + s, 2);
}

void Mesh::ProcessObjsInTransition() {
  const int n = numFacet;
  auto F = [](int j, int i) -> MeshFacet& { return facetRow[j][i]; };
  ProcessTopLeft(F(0, 0).bottom_right->x, F(0, 0).bottom_right->y);
  ProcessTopRight(F(0, n - 1).bottom_left->x, F(0, n - 1).bottom_left->y);
  ProcessBottomLeft(F(n - 1, 0).top_right->x, F(n - 1, 0).top_right->y);
  ProcessBottomRight(F(n - 1, n - 1).top_left->x, F(n - 1, n - 1).top_left->y);
  walk_transition_edges(
      [&](int c) {
        ProcessTop(F(0, c).bottom_right->x, F(0, c).bottom_right->y);
        ProcessBottom(F(n - 1, c).top_right->x, F(n - 1, c).top_right->y);
      },
      [&](int j) {
        ProcessLeft(F(j, 0).bottom_right->x, F(j, 0).bottom_right->y);
        ProcessRight(F(j, n - 1).bottom_left->x, F(j, n - 1).bottom_left->y);
      });
}

// ------------------------------------------------------ objects, no terrain

void Mesh::RenderObjsInMesh(int is_finest) {
  for (int k = 0; k < totalNumFacet; k++)
    if (facet[k].visible) CollectFacetObjs(facet[k].top_left->x, facet[k].top_left->y, 1);
  RewindFacetObjs();
  if (!is_finest) {
    const int l = level;
    CullFacetObjs((excludeRegExt.x << l) + vertex[0].x, (excludeRegExt.y << l) + vertex[0].y,
                  excludeRegExt.width << l);
  }
  RenderAllFacetObjs();
}

void Mesh::RenderObjsInWholeMesh(ImageCoOrd origin) {
  const int g = facetSize, side = numFacet << level;
  for (int y = origin.y; y < origin.y + side; y += g)
    for (int x = origin.x; x < origin.x + side; x += g) CollectFacetObjs(x, y, 1);
  RewindFacetObjs();
  MarkAllObjsListed(level);
  RenderAllFacetObjs();
}
