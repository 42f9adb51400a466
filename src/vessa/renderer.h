// The polygon renderer: takes convex polygons (and triangles) whose vertices
// a camera has placed in camera space and projected, accepts or rejects them
// whole from the vertices' status, clips them against the hither plane and
// the four side planes, snaps the clipped vertices onto the clip rectangle
// and hands them to the 2D library's fill or mapper that fits the texture,
// colour table and perspective flag.
#pragma once

#include <cstdint>

#include "camera.h"

class Texture;

// The renderer's vertex is the camera's; its first five fields are the 2D
// library's polygon vertex, handed over without copying.
typedef CameraVertex RendererVertex;

// Whether the 2D library's clipping entries take a projected vertex: they
// draw nothing of a polygon with a coordinate at or beyond +-8192.0.
inline bool in_2d_clip_range(const CameraVertex& v) {
  constexpr fix limit = 0x20000000;
  return v.x.raw() > -limit && v.x.raw() < limit && v.y.raw() > -limit && v.y.raw() < limit;
}

struct RendererPolygon {
  static constexpr int MAX_VERTICES = 12;

  Texture* texture;  // null: flat colour
  uint8_t* clut;     // 256-byte colour table, or null
  uint8_t colour;
  uint8_t perspective;  // nonzero: the perspective mapper
  int32_t count;
  RendererVertex* vertices[MAX_VERTICES];  // the caller's; never freed

  // OR and AND of the vertices' whole four-byte statuses.
  void compute_status(CameraVertex::Status& any, CameraVertex::Status& all) const;
  void remove_vertex(int i);
  // Entry i becomes a and a new entry i + 1 becomes b.
  void replace_vertex(int i, RendererVertex* a, RendererVertex* b);
  // Through the current canvas table: the unclipped entry when nonzero
  // (the polygon lies in the clip rectangle), else the clipping one.
  void render(int unclipped) const;
};

struct RendererTriangle {
  Texture* texture;
  uint8_t* clut;
  uint8_t colour;
  uint8_t perspective;
  RendererVertex* vertices[3];

  void render(int unclipped) const;
};

// The one ring of 64 vertices that clipping takes its new vertices from. It
// never fails and never frees: a vertex stays valid until 64 more have been
// taken.
struct VertexPool {
  static constexpr int SIZE = 64;

  int32_t count;
  RendererVertex* next;
  RendererVertex vertex[SIZE];

  RendererVertex* take();
  // Made, empty, on first use.
  static VertexPool& pool();
};

class Renderer {
 public:
  explicit Renderer(const Camera& c) : camera(c) {}

  // Transforms each vertex's point by the camera's current transform, in
  // place, then as pipeline_transformed.
  void pipeline(const RendererPolygon& poly) const;
  // Has the camera test and project each vertex, then as pipeline_projected.
  void pipeline_transformed(const RendererPolygon& poly) const;
  // The entry for projected polygons (at most 7 vertices). The caller's
  // polygon is never changed.
  void pipeline_projected(const RendererPolygon& poly) const;
  // Clips in place against one plane, then goes on with the next: the
  // hither plane, then the side planes in the order the 2D library's
  // clipping takes the window's edges (left, top, right, bottom), so that an
  // edge leaving the window through two of them is cut at the same points
  // by both.
  void clip_and_render(RendererPolygon& poly, int plane, int more) const;
  // The plane clipped after this one; -1 after the last.
  static int next_plane(int plane);
  void next_clip_and_render(RendererPolygon& poly, int plane, int more) const;
  // out = where the edge a-b crosses the plane, interpolated from the end
  // with the smaller screen x (from the smaller camera-space point when an
  // end is behind the camera), so a shared edge gives the same vertex
  // whichever polygon clips it and in whichever direction.
  void clip(int plane, const RendererVertex& a, Fixpoint da, const RendererVertex& b, Fixpoint db,
            RendererVertex& out) const;
  // A vertex's distance from a clip plane, positive on the visible side. For
  // the four side planes a projected vertex within the 2D clipper's range is
  // measured on the screen, as the 2D library's clipping decides, so that a
  // facet the renderer clips and one the 2D library clips agree about which
  // side of the window's edge a vertex they share lies on (the plane's own
  // distance can say otherwise by a fraction of a pixel); any other is the
  // camera's plane distance.
  Fixpoint distance(const RendererVertex& v, int plane) const;
  bool measured_on_screen(const RendererVertex& v, int plane) const;

  void pipeline(const RendererTriangle& tri) const;
  void pipeline_transformed(const RendererTriangle& tri) const;
  void pipeline_projected(const RendererTriangle& tri) const;
  void clip_and_render(const RendererTriangle& tri, int plane, int more) const;
  void next_clip_and_render(const RendererTriangle& tri, int plane, int more) const;

  const Camera& camera;
};
