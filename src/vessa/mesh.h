// The terrain mesh: the square grid of one terrain level, set up afresh for
// each level of each frame around the eye, with the hole where the next finer
// level lies, the projected border handed over from the coarser level, the
// level's visibility test, and the painter's order (far to near, in nine
// regions around the eye facet) in which its facets and their world objects
// are drawn. A facet draws itself flat, linearly or in perspective; the
// facets of the outer border are stitched to the coarser level by fans.
//
// The level pass fills heights, textures, haze and the facet flags between
// SetupGrid and render.
#pragma once

#include <cstdint>

#include "camera.h"
#include "imagecoord.h"
#include "qvec3.h"
#include "renderer.h"
#include "transform.h"

class Tile;
class MeshFacet;
struct _PelorObj;

// A grid corner. It is a CameraVertex (so a renderer vertex) in place: the
// cameras project it and the 2D library reads its first five fields.
struct MeshVertex : CameraVertex {
  // The projection of a vertex for one window, kept between levels.
  struct Cache {
    struct Vertex {
      QVec3 point;
      Fixpoint x, y, w;
      CameraVertex::Status status;
      Vertex() {}  // unset
    };
    static constexpr int WINDOWS = 4;  // a world render draws at most 4
    static constexpr int SLOTS = 2;
    Vertex entry[WINDOWS * SLOTS];  // entry 2w + s: window w, slot s

    static int index(int window, int slot) { return 2 * window + slot; }
  };

  int x, y;        // land position, whole world units
  uint8_t inside;  // 0 inside the hole
  uint8_t shared;  // on the outer border: projection and height from the coarser level
  uint8_t cached;  // on the ring around the hole: projection kept for the finer level
  Tile* tile;      // filled by the level pass
  ImageCoOrd tile_position;
  int height_index;
  int dist;  // squared distance, eye to the centre of the facet it is top_left of
  Cache cache;
  MeshVertex* source;  // shared: the coarser level's vertex whose cache it copies

  MeshVertex() {}  // unset; SetupGrid writes every field but the cache

  void store(Cache::Vertex& c) const {
    c.point = point;
    c.x = x_screen();
    c.y = y_screen();
    c.w = w;
    c.status = status;
  }
  void load(const Cache::Vertex& c) {
    point = c.point;
    CameraVertex::x = c.x;
    CameraVertex::y = c.y;
    w = c.w;
    status = c.status;
  }
  Fixpoint x_screen() const { return CameraVertex::x; }
  Fixpoint y_screen() const { return CameraVertex::y; }

  // The slot the current level writes; the other holds the previous level's.
  static int current_cache;
};

// All static: one mesh serves one level of one window at a time, and it
// cannot be constructed.
class Mesh {
 public:
  Mesh() = delete;

  // View directions 0..7; the same values and 8..12 name a region's order.
  enum RenderDirection : int {
    ROWS_UP_COLUMNS_UP = 0,
    ROWS_UP_COLUMNS_DOWN = 1,
    COLUMNS_DOWN_ROWS_UP = 2,
    COLUMNS_DOWN_ROWS_DOWN = 3,
    ROWS_DOWN_COLUMNS_DOWN = 4,
    ROWS_DOWN_COLUMNS_UP = 5,
    COLUMNS_UP_ROWS_DOWN = 6,
    COLUMNS_UP_ROWS_UP = 7,
    COLUMN_ROWS_UP = 8,
    ROW_COLUMNS_DOWN = 9,
    COLUMN_ROWS_DOWN = 10,
    ROW_COLUMNS_UP = 11,
    SINGLE_FACET = 12,
  };

  // The grid of the current level.
  static inline MeshVertex* vertex = nullptr;
  static inline MeshVertex** vertexRow = nullptr;
  static inline MeshFacet* facet = nullptr;
  static inline MeshFacet** facetRow = nullptr;
  static inline int curNumAllocedVertices = 0;
  static inline int curNumAllocedFacets = 0;
  static inline int meshSize = 0;  // q
  static inline int numVertex = 0;  // 2q + 1
  static inline int totalNumVertex = 0;
  static inline int numFacet = 0;  // 2q
  static inline int totalNumFacet = 0;
  static inline int level = 0;
  static inline int facetSize = 1;  // 2^level
  static inline ImageCoOrd meshOrigin{0, 0};
  static inline ImageExtent excludeRegExt{0, 0, 0, 0};  // the hole, in facets
  static inline ImageExtent region[3][3]{};            // around the eye facet
  static inline QVec3 transformed_unit_x{}, transformed_unit_y{}, transformed_unit_z{};
  static inline QVec3 transformed_step_x{}, transformed_step_y{};
  static inline QVec3 bounding_box[2][2][2]{};  // [low, high][north, south row][west, east column]
  static inline int doPerMap = 0;
  static inline int perMapRadius = 0;
  static inline int haveProjected = 0;

  // Which grid wrote each window's cache slots: a shared vertex copies its
  // source's entry only when the coarser grid of this frame stored it.
  static inline uint32_t gridSerial = 1;  // slots never written hold 0
  static inline uint32_t cacheGrid[MeshVertex::Cache::WINDOWS][MeshVertex::Cache::SLOTS]{};
  // Object lists made for the facets and taken by their drawing.
  static inline int listsCollected = 0;
  static inline int listsConsumed = 0;

  // Grows the arrays for the land's 11-entry quality table.
  static void SetupDetail(int* quality);
  static void SetupLevel(const ImageCoOrd& eye_cell, const ImageCoOrd& origin, const ImageCoOrd& inner_origin, int q,
                         int inner_q, int level);
  // eye: the eye's land position, whole world units; outer origin and q are
  // the next coarser level's.
  static void SetupGrid(const Transform& view, const ImageCoOrd& eye, const ImageCoOrd& outer_origin, int outer_q,
                        Fixpoint height_base, int has_hole, int previous);
  static void EstimateBoundingBox(const Transform& view, Fixpoint base, const QVec3& low, const QVec3& high);
  static void add_heights_to_bounding_box(const QVec3& low, const QVec3& high);
  static int bounding_box_visible(const Camera& camera);

  // Draws the level in window 0..3, its objects facet by facet.
  static void render(const Renderer& r, int window, RenderDirection direction, int is_finest, int previous);
  // The projection step of render alone: the OR of the vertices' statuses.
  static int project(const Camera& camera, int window);
  // Projects the grid's outer border (every vertex of it) for a window.
  static void ProjectPerim(const Camera& camera, int window);
  static RenderDirection RenderDirectionFor(const QVec2& v);

  // The level's objects without terrain.
  static void RenderObjsInMesh(int is_finest);
  static void RenderObjsInWholeMesh(ImageCoOrd origin);

  static void render_transition_zone(const Renderer& r, RenderDirection direction);
  static void render_subregion(const Renderer& r, RenderDirection code, const ImageExtent& e);
  static void CollectObjects(RenderDirection direction, int previous);
  static void ProcessObjsInRegion(RenderDirection code, const ImageExtent& e);
  static void ProcessObjsInTransition();
  static void ProcessTopLeft(int x, int y);
  static void ProcessTopRight(int x, int y);
  static void ProcessBottomLeft(int x, int y);
  static void ProcessBottomRight(int x, int y);
  static void ProcessTop(int x, int y);
  static void ProcessBottom(int x, int y);
  static void ProcessLeft(int x, int y);
  static void ProcessRight(int x, int y);

  // Region k of the order tables: region[k / 3][k % 3].
  static const ImageExtent& region_at(int k) { return region[k / 3][k % 3]; }
  // Table 1: for each view direction, nine (region, order code) pairs.
  static const uint8_t draw_order[8][9][2];

  // Calls f(facet, code) for each visible, non-border facet of a region in
  // the code's order.
  template <class F>
  static void visit_region(RenderDirection code, const ImageExtent& e, F&& f);
  // The nine regions in the direction's order; nothing outside 0..7.
  template <class F>
  static void visit_regions(RenderDirection direction, F&& f);

  // Facet lists are taken and drawn here, so both sides can be counted.
  static _PelorObj* next_objs();
  static void render_objs(_PelorObj* chain);

  static MeshVertex& vertex_at(int column, int row) { return vertexRow[row][column]; }
  static MeshFacet& facet_at(int column, int row);
};

// One square of the grid, with the texture corners t0..t3 of top_left,
// top_right, bottom_left and bottom_right.
class MeshFacet {
 public:
  uint8_t visible;  // all four corners inside
  uint8_t border;   // some corner shared: drawn by the transition zone
  uint8_t planar;   // one quad and one object list, else two triangles and two lists
  uint8_t noclip;   // all four corners on screen (do_render's)
  uint8_t* haze;    // 256-byte row of the haze table, or null
  uint8_t colour;   // flat colour when there is no texture
  TextureHandle texture;
  MeshVertex* top_left;
  MeshVertex* top_right;
  MeshVertex* bottom_left;
  MeshVertex* bottom_right;

  MeshFacet() {}  // unset but for the texture handle
  virtual ~MeshFacet() {}
  virtual void render_flat() const;
  virtual void render_textured(int perspective) const;
  virtual void render_the_hard_way(const Renderer& r, int perspective) const;

  // Draws a visible, non-border facet (the direction is not used).
  void do_render(const Renderer& r, Mesh::RenderDirection direction);
  // Brings the corners to the other's texture size and takes its texture.
  void do_equalize_texture_level_with(const MeshFacet& other);

  // c is the corner facet, a and b its neighbours along the border.
  static void render_transition_top_left(const Renderer& r, MeshFacet& a, MeshFacet& c, MeshFacet& b);
  static void render_transition_top_right(const Renderer& r, MeshFacet& a, MeshFacet& c, MeshFacet& b);
  static void render_transition_bottom_left(const Renderer& r, MeshFacet& a, MeshFacet& c, MeshFacet& b);
  static void render_transition_bottom_right(const Renderer& r, MeshFacet& a, MeshFacet& c, MeshFacet& b);
  // A pair of border facets, A the one with the smaller column or row.
  static void render_transition_top(const Renderer& r, MeshFacet& A, MeshFacet& B);
  static void render_transition_bottom(const Renderer& r, MeshFacet& A, MeshFacet& B);
  static void render_transition_left(const Renderer& r, MeshFacet& A, MeshFacet& B);
  static void render_transition_right(const Renderer& r, MeshFacet& A, MeshFacet& B);

  // Corner 0..3: top_left, top_right, bottom_left, bottom_right.
  MeshVertex* corner(int k) const {
    MeshVertex* const c[4] = {top_left, top_right, bottom_left, bottom_right};
    return c[k];
  }
  // The eye lies on T1's side of the diagonal: T2 is drawn (and its list
  // taken) first.
  bool t2_first() const;
  int perspective() const;
  void copy_texture_corners() const;
};

inline MeshFacet& Mesh::facet_at(int column, int row) { return facetRow[row][column]; }

template <class F>
void Mesh::visit_region(RenderDirection code, const ImageExtent& e, F&& f) {
  if (e.width <= 0 || e.height <= 0) return;
  auto at = [&](int i, int j) {
    MeshFacet& m = facetRow[j][i];
    if (m.visible && !m.border) f(m, code);
  };
  switch (code) {
    case ROWS_UP_COLUMNS_UP:
      for (int j = e.y; j <= e.bottom; j++)
        for (int i = e.x; i <= e.right; i++) at(i, j);
      break;
    case ROWS_UP_COLUMNS_DOWN:
      for (int j = e.y; j <= e.bottom; j++)
        for (int i = e.right; i >= e.x; i--) at(i, j);
      break;
    case COLUMNS_DOWN_ROWS_UP:
      for (int i = e.right; i >= e.x; i--)
        for (int j = e.y; j <= e.bottom; j++) at(i, j);
      break;
    case COLUMNS_DOWN_ROWS_DOWN:
      for (int i = e.right; i >= e.x; i--)
        for (int j = e.bottom; j >= e.y; j--) at(i, j);
      break;
    case ROWS_DOWN_COLUMNS_DOWN:
      for (int j = e.bottom; j >= e.y; j--)
        for (int i = e.right; i >= e.x; i--) at(i, j);
      break;
    case ROWS_DOWN_COLUMNS_UP:
      for (int j = e.bottom; j >= e.y; j--)
        for (int i = e.x; i <= e.right; i++) at(i, j);
      break;
    case COLUMNS_UP_ROWS_DOWN:
      for (int i = e.x; i <= e.right; i++)
        for (int j = e.bottom; j >= e.y; j--) at(i, j);
      break;
    case COLUMNS_UP_ROWS_UP:
      for (int i = e.x; i <= e.right; i++)
        for (int j = e.y; j <= e.bottom; j++) at(i, j);
      break;
    case COLUMN_ROWS_UP:
      for (int j = e.y; j <= e.bottom; j++) at(e.x, j);
      break;
    case ROW_COLUMNS_DOWN:
      for (int i = e.right; i >= e.x; i--) at(i, e.y);
      break;
    case COLUMN_ROWS_DOWN:
      for (int j = e.bottom; j >= e.y; j--) at(e.x, j);
      break;
    case ROW_COLUMNS_UP:
      for (int i = e.x; i <= e.right; i++) at(i, e.y);
      break;
    case SINGLE_FACET:
      at(e.x, e.y);
      break;
  }
}

template <class F>
void Mesh::visit_regions(RenderDirection direction, F&& f) {
  if (direction < 0 || direction > 7) return;
  for (const auto& step : draw_order[direction])
    visit_region(static_cast<RenderDirection>(step[1]), region_at(step[0]), f);
}
