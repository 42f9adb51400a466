#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "2d.h"
#include "axiscamera.h"
#include "canvasspy.h"
#include "image.h"
#include "renderer.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr fix Fr(double v) { return static_cast<fix>(v * 65536.0); }
constexpr Fixpoint F(double v) { return R(Fr(v)); }
QVec3 V(double x, double y, double z) { return QVec3(F(x), F(y), F(z)); }

// What the renderer handed to the canvas table.
struct Call {
  const char* entry;
  int colour;
  const grs_bitmap* bm;
  const uint8_t* clut;
  std::vector<grs_poly_vertex> v;
};
std::vector<Call> calls;

void record(const char* entry, int colour, const grs_bitmap* bm, const uint8_t* clut, int n, grs_poly_vertex** vpl) {
  Call c{entry, colour, bm, clut, {}};
  for (int i = 0; i < n; ++i) c.v.push_back(*vpl[i]);
  calls.push_back(c);
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spy_.install(record);
    calls.clear();
  }
  void TearDown() override { spy_.restore(); }

  // A vertex at a camera-space point, tested and projected.
  RendererVertex* vertex(const QVec3& p, double u = 0, double v = 0) {
    verts_.emplace_back(new RendererVertex{});
    RendererVertex* cv = verts_.back().get();
    cv->point = p;
    cv->u = F(u);
    cv->v = F(v);
    cam_.project_if_in_front(*cv);
    return cv;
  }
  RendererPolygon polygon(std::initializer_list<RendererVertex*> vs, uint8_t colour = 9) {
    RendererPolygon p{};
    p.colour = colour;
    for (RendererVertex* v : vs) p.vertices[p.count++] = v;
    return p;
  }
  static int pool_count() { return VertexPool::pool().count; }

  MinusXAxisCamera cam_{ImageCoOrd(640, 480), F(1.5), F(1), IdentityTransform()};
  Renderer renderer_{cam_};
  std::vector<std::unique_ptr<RendererVertex>> verts_;
  SpyCanvasTable spy_;
};

bool same_vertex(const grs_poly_vertex& a, const grs_poly_vertex& b) {
  return a.x == b.x && a.y == b.y && a.u == b.u && a.v == b.v && a.w == b.w;
}

TEST_F(RendererTest, WhollyVisibleGoesStraightToTheUnclippedEntry) {
  RendererVertex* a = vertex(V(-10, -2, 2), 0, 0);
  RendererVertex* b = vertex(V(-10, 2, 2), 64, 0);
  RendererVertex* c = vertex(V(-10, 2, -2), 64, 64);
  RendererVertex* d = vertex(V(-10, -2, -2), 0, 64);
  const RendererPolygon p = polygon({a, b, c, d});
  RendererPolygon before = p;
  const RendererVertex saved = *a;
  const int pool = pool_count();
  renderer_.pipeline_projected(p);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_STREQ(calls[0].entry, "upoly");
  EXPECT_EQ(calls[0].colour, 9);
  ASSERT_EQ(calls[0].v.size(), 4u);
  EXPECT_TRUE(same_vertex(calls[0].v[0], *a->poly_vertex()));
  EXPECT_EQ(0, std::memcmp(&before, &p, sizeof p));
  EXPECT_EQ(0, std::memcmp(&saved, a, sizeof saved));
  EXPECT_EQ(pool_count(), pool);
}

TEST_F(RendererTest, RejectsWithoutTakingFromThePool) {
  const int pool = pool_count();
  // All in front and all off the left edge.
  renderer_.pipeline_projected(
      polygon({vertex(V(-10, -20, 2)), vertex(V(-10, -15, 2)), vertex(V(-10, -15, -2)), vertex(V(-10, -20, -2))}));
  // All behind the hither plane.
  renderer_.pipeline_projected(
      polygon({vertex(V(-0.5, -2, 2)), vertex(V(3, 2, 2)), vertex(V(3, 2, -2)), vertex(V(-1, -2, -2))}));
  // All below the bottom.
  renderer_.pipeline_projected(polygon({vertex(V(-10, -2, -20)), vertex(V(-10, 2, -20)), vertex(V(-10, 2, -30))}));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(pool_count(), pool);
}

TEST_F(RendererTest, HitherClipMakesAQuadWithInterpolatedUV) {
  // c is behind the eye; the edges to it cross the hither plane (x = -1).
  RendererVertex* a = vertex(V(-5, -0.6, -0.5), 0, 0);
  RendererVertex* b = vertex(V(-5, 0.6, -0.5), 64, 0);
  RendererVertex* c = vertex(V(3, 0, -0.5), 32, 64);
  ASSERT_EQ(c->status.in_front, 0);
  renderer_.pipeline_projected(polygon({a, b, c}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_STREQ(calls[0].entry, "upoly");
  ASSERT_EQ(calls[0].v.size(), 4u);
  EXPECT_TRUE(same_vertex(calls[0].v[0], *a->poly_vertex()));
  EXPECT_TRUE(same_vertex(calls[0].v[1], *b->poly_vertex()));
  // The crossings are halfway (t = 4/8), exactly on the hither plane, which
  // the strict in-front test alone would call behind: they are drawn.
  for (int k : {2, 3}) {
    const grs_poly_vertex& n = calls[0].v[k];
    const RendererVertex* end = k == 2 ? b : a;
    const double t = 0.5;
    EXPECT_NEAR(n.u, end->u.raw() + t * (Fr(32) - end->u.raw()), 4) << k;
    EXPECT_NEAR(n.v, end->v.raw() + t * Fr(64), 4) << k;
    EXPECT_NEAR(n.w, Fr(360), 400) << k;  // depth 1
  }
}

// Side planes cut the hither plane's crossings again: a crossing next to a
// vertex the hither clip left a raw unit short of hither is just as short.
// The polygon is still drawn, and a triangle's vertices are all projected.
TEST_F(RendererTest, SideCrossingsNextToHitherCrossingsAreDrawn) {
  // Two corners behind the eye, one low off the bottom: the part in view
  // covers about two thirds of the screen.
  RendererVertex* a = vertex(V(1.635559, 3.849136, -2.236404), 0, 0);
  RendererVertex* b = vertex(V(0.587921, -0.140701, 4.220779), 100, 0);
  RendererVertex* c = vertex(V(-5.046463, -3.613403, 3.120987), 100, 100);
  RendererVertex* d = vertex(V(-3.998825, 0.376434, -3.336197), 0, 100);
  renderer_.pipeline_projected(polygon({a, b, c, d}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_STREQ(calls[0].entry, "upoly");
  EXPECT_GE(calls[0].v.size(), 5u);
  for (const grs_poly_vertex& q : calls[0].v) {
    EXPECT_TRUE(q.x >= 0 && q.x <= Fr(640) && q.y >= 0 && q.y <= Fr(480)) << q.x << " " << q.y;
    EXPECT_GT(q.w, 0);
  }

  calls.clear();
  RendererTriangle t{};
  t.vertices[0] = vertex(QVec3(R(-47270), R(285879), R(1207281)));  // behind
  t.vertices[1] = vertex(QVec3(R(206197), R(-26183), R(-658652)));  // behind
  t.vertices[2] = vertex(QVec3(R(-566495), R(-26018), R(-109115)));
  renderer_.pipeline_projected(t);
  ASSERT_FALSE(calls.empty());
  for (const Call& k : calls)
    for (const grs_poly_vertex& q : k.v) {
      // Not snapped, so within rounding of the rectangle.
      EXPECT_TRUE(q.x >= -Fr(1) && q.x <= Fr(641) && q.y >= -Fr(1) && q.y <= Fr(481)) << q.x << " " << q.y;
      EXPECT_GT(q.w, 0);
    }
}

TEST_F(RendererTest, TriangleBecomesTwoTrianglesThroughTheClippingEntry) {
  RendererVertex* a = vertex(V(-5, -0.6, -0.5), 0, 0);
  RendererVertex* b = vertex(V(-5, 0.6, -0.5), 64, 0);
  RendererVertex* c = vertex(V(3, 0, -0.5), 32, 64);
  const int pool = pool_count();
  RendererTriangle t{};
  t.colour = 5;
  t.vertices[0] = a;
  t.vertices[1] = b;
  t.vertices[2] = c;
  renderer_.pipeline_projected(t);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_STREQ(calls[0].entry, "poly");  // triangles are not snapped
  EXPECT_STREQ(calls[1].entry, "poly");
  EXPECT_EQ(pool_count(), pool);  // the triangle clipper keeps its vertices itself
  // Mask 3 (c outside): (a, b, X) then (b, Y, X), X on c-a and Y on c-b.
  const grs_poly_vertex& X = calls[0].v[2];
  const grs_poly_vertex& Y = calls[1].v[1];
  EXPECT_TRUE(same_vertex(calls[0].v[0], *a->poly_vertex()));
  EXPECT_TRUE(same_vertex(calls[1].v[0], *b->poly_vertex()));
  EXPECT_TRUE(same_vertex(calls[1].v[2], X));
  EXPECT_NEAR(X.u, Fr(16), 4);
  EXPECT_NEAR(Y.u, Fr(48), 4);
  EXPECT_NEAR(X.v, Fr(32), 4);
  EXPECT_NEAR(Y.v, Fr(32), 4);
}

// Two quads side by side sharing the edge s0-s1, which crosses the right
// plane: the vertex made on it is the same to the bit whichever quad is
// clipped first and whichever way round the edge is listed.
TEST_F(RendererTest, SharedEdgeIsBitIdentical) {
  RendererVertex* s0 = vertex(V(-10, 5, 3), 10, 20);
  RendererVertex* s1 = vertex(V(-14, 20, 3), 30, 40);
  RendererVertex* l0 = vertex(V(-10, 5, -3), 10, 60);
  RendererVertex* l1 = vertex(V(-14, 20, -3), 30, 80);
  RendererVertex* r0 = vertex(V(-10, 5, 9), 10, 0);
  RendererVertex* r1 = vertex(V(-14, 20, 9), 30, 0);
  auto crossing = [&](const Call& c) {
    // The new vertex on the shared edge: the one at the right edge with
    // y between the two ends' rows and v between theirs.
    for (const grs_poly_vertex& v : c.v)
      if (v.x == Fr(640) && v.v > Fr(20) && v.v < Fr(40)) return v;
    ADD_FAILURE() << "no crossing";
    return grs_poly_vertex{};
  };
  renderer_.pipeline_projected(polygon({s0, s1, l1, l0}));
  renderer_.pipeline_projected(polygon({r0, r1, s1, s0}));
  renderer_.pipeline_projected(polygon({s1, s0, r0, r1}));  // the other quad first, edge the other way
  renderer_.pipeline_projected(polygon({l0, s0, s1, l1}));
  ASSERT_EQ(calls.size(), 4u);
  const grs_poly_vertex first = crossing(calls[0]);
  for (int k = 1; k < 4; ++k) {
    const grs_poly_vertex other = crossing(calls[k]);
    EXPECT_EQ(0, std::memcmp(&first, &other, sizeof first)) << k;
  }
}

// An end behind the camera keeps whatever screen position an earlier
// projection left in it; where such an edge crosses the hither plane does
// not depend on it, nor on which way round the edge is listed.
TEST_F(RendererTest, HitherCrossingIgnoresTheScreenPositionOfTheEndBehind) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> across(-30, 30), ahead(1.5, 40), behind(-30, 0.9);
  cam_.set_shift(0);  // hither 1.0
  for (int trial = 0; trial < 200; ++trial) {
    RendererVertex* a = vertex(V(-ahead(rng), across(rng), across(rng)), across(rng), across(rng));
    RendererVertex* b = vertex(V(-behind(rng), across(rng), across(rng)), across(rng), across(rng));
    ASSERT_TRUE(a->status.in_front);
    ASSERT_FALSE(b->status.in_front);
    const Fixpoint da = cam_.plane_distance(a->point, Camera::PLANE_HITHER);
    const Fixpoint db = cam_.plane_distance(b->point, Camera::PLANE_HITHER);
    RendererVertex first{}, out{};
    for (int k = 0; k < 4; ++k) {
      // Left of a, right of it, and the other way round.
      b->x = a->x + F(k % 2 ? 500 : -500);
      if (k < 2)
        renderer_.clip(Camera::PLANE_HITHER, *b, db, *a, da, out);
      else
        renderer_.clip(Camera::PLANE_HITHER, *a, da, *b, db, out);
      if (k == 0) first = out;
      SCOPED_TRACE(::testing::Message() << "trial " << trial << " case " << k);
      EXPECT_EQ(out.point, first.point);
      EXPECT_EQ(out.u.raw(), first.u.raw());
      EXPECT_EQ(out.v.raw(), first.v.raw());
      EXPECT_EQ(out.x.raw(), first.x.raw());
      EXPECT_EQ(out.y.raw(), first.y.raw());
    }
  }
}

// A crossing of the top or bottom edge made between two vertices on the
// left or right edge (themselves made on that plane) lies on that edge
// too, even where an end is too far out for the 2D clipper's crossing.
TEST_F(RendererTest, ACutAlongAWindowEdgeStaysOnIt) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> depth(200, 3000), row(20, 460), near_depth(0.3, 2);
  cam_.set_shift(-2);  // far points project coarsely
  for (int trial = 0; trial < 200; ++trial) {
    for (int plane : {Camera::PLANE_LEFT, Camera::PLANE_RIGHT}) {
      const double x = plane == Camera::PLANE_LEFT ? 0 : 640;
      // One end on screen, the other close to the eye and far above, both
      // on the window's edge as clipping makes them.
      RendererVertex s{}, e{};
      cam_.unproject(SubPixelImageCoOrd(F(x), F(row(rng))), F(depth(rng)), s.point);
      cam_.unproject(SubPixelImageCoOrd(F(x), F(-30000)), F(near_depth(rng)), e.point);
      s.status.in_front = e.status.in_front = 1;
      cam_.project_on_plane(s, plane);
      cam_.project_on_plane(e, plane);
      ASSERT_EQ(s.x.raw(), e.x.raw());
      RendererVertex out{};
      renderer_.clip(Camera::PLANE_TOP, s, renderer_.distance(s, Camera::PLANE_TOP), e,
                     renderer_.distance(e, Camera::PLANE_TOP), out);
      EXPECT_EQ(out.x.raw(), s.x.raw()) << "trial " << trial << " plane " << plane;
      EXPECT_EQ(out.y.raw(), 0);
    }
  }
}

TEST_F(RendererTest, OnThePlaneStaysAndBetweenTwoOnThePlaneIsRemoved) {
  // Plane 2 (right) of the main camera at depth 8 is y = 8 / 1.125 = 7.111...
  // Use depth 9 where it is y = 8: b and d on it, c beyond it.
  RendererVertex* a = vertex(V(-9, 0, 1));
  RendererVertex* b = vertex(V(-9, 8, 1));
  RendererVertex* c = vertex(V(-9, 12, 0));
  RendererVertex* d = vertex(V(-9, 8, -1));
  ASSERT_EQ(cam_.plane_distance(b->point, 2).raw(), 0);
  const int pool = pool_count();
  renderer_.pipeline_projected(polygon({a, b, c, d}));
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].v.size(), 3u);
  EXPECT_EQ(pool_count(), pool);
  EXPECT_EQ(calls[0].v[1].x, Fr(640));  // b, x = 640.0 is off right: moved to right + 1
  EXPECT_EQ(calls[0].v[2].y, d->y.raw());
}

TEST_F(RendererTest, SnapsOntoTheRectangleEdges) {
  // Beyond the top edge: moved onto it. Half a pixel into the last column
  // or the last row is off screen by the pixel test but inside the
  // rectangle, whose edges are x = right + 1 and y = bottom + 1: it stays,
  // as its neighbours drawn without the renderer have it.
  RendererVertex* a = vertex(V(-10, 0, 0));
  RendererVertex* b = vertex(V(-360, 319.5, 0));
  RendererVertex* c = vertex(V(-360, 100, 240.25));  // a quarter pixel above the top row
  RendererVertex* d = vertex(V(-360, 100, -239.5));  // half a pixel into the last row
  ASSERT_EQ(b->x.raw(), Fr(639.5));
  ASSERT_LT(c->y.raw(), 0);
  ASSERT_EQ(d->y.raw(), Fr(479.5));
  ASSERT_FALSE(b->status.on_screen);
  ASSERT_FALSE(d->status.on_screen);
  ASSERT_GE(cam_.plane_distance(b->point, 2).raw(), 0);
  ASSERT_GE(cam_.plane_distance(d->point, 3).raw(), 0);
  renderer_.pipeline_projected(polygon({a, b, c}));
  renderer_.pipeline_projected(polygon({a, d, b}));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_STREQ(calls[0].entry, "upoly");
  EXPECT_EQ(calls[0].v[1].x, Fr(639.5));
  EXPECT_EQ(calls[0].v[2].y, 0);
  EXPECT_EQ(calls[1].v[1].y, Fr(479.5));
  EXPECT_EQ(calls[1].v[2].x, Fr(639.5));
}

TEST_F(RendererTest, DroppedBelowThreeVerticesStopsClipping) {
  // a on the hither plane stays; b, behind, has no neighbour strictly in
  // front and goes, which leaves two vertices: dropped, nothing taken.
  RendererVertex* a = vertex(V(-1, 0, 0));  // exactly on the hither plane
  RendererVertex* b = vertex(V(2, 1, 0));
  RendererVertex* c = vertex(V(2, -1, 0));
  const int pool = pool_count();
  renderer_.pipeline_projected(polygon({a, b, c}));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(pool_count(), pool);
}

TEST_F(RendererTest, RoutingTable) {
  std::vector<unsigned char>* pixels = new std::vector<unsigned char>(64 * 64, 3);
  Texture tex(new ByteImage(64, 64, pixels->data()), 0);
  uint8_t clut[256];
  for (int i = 0; i < 256; ++i) clut[i] = static_cast<uint8_t>(255 - i);
  struct Case {
    bool textured, perspective, with_clut, on_screen;
    const char* entry;
    int colour;
  };
  const Case cases[] = {
      {false, false, false, true, "upoly", 9},        {false, true, false, false, "poly", 9},
      {false, false, true, true, "upoly", 255 - 9},   {false, true, true, false, "poly", 255 - 9},
      {true, false, false, true, "lin_umap", 0},      {true, false, false, false, "lin_map", 0},
      {true, false, true, true, "clut_lin_umap", 0},  {true, false, true, false, "clut_lin_map", 0},
      {true, true, false, true, "per_umap", 0},       {true, true, false, false, "per_map", 0},
      {true, true, true, true, "clut_per_umap", 0},   {true, true, true, false, "clut_per_map", 0},
  };
  for (const Case& c : cases) {
    calls.clear();
    RendererPolygon p = polygon({vertex(V(-10, -2, 2), 0, 0), vertex(V(-10, 2, 2), 63, 0),
                                 vertex(V(-10, 2, -2), 63, 63), vertex(V(-10, -2, -2), 0, 63)});
    p.texture = c.textured ? &tex : nullptr;
    p.perspective = c.perspective;
    p.clut = c.with_clut ? clut : nullptr;
    p.render(c.on_screen);
    // A triangle takes the same entries.
    RendererTriangle t{p.texture, p.clut, p.colour, p.perspective, {p.vertices[0], p.vertices[1], p.vertices[2]}};
    t.render(c.on_screen);
    ASSERT_EQ(calls.size(), 2u) << c.entry;
    EXPECT_STREQ(calls[1].entry, c.entry);
    EXPECT_EQ(calls[1].v.size(), 3u);
    EXPECT_EQ(calls[0].v.size(), 4u);
    EXPECT_STREQ(calls[0].entry, c.entry);
    EXPECT_EQ(calls[0].colour, c.colour) << c.entry;
    EXPECT_EQ(calls[0].bm, c.textured ? &tex.bitmap : nullptr) << c.entry;
    EXPECT_EQ(calls[0].clut, c.textured && c.with_clut ? clut : nullptr) << c.entry;
  }
  delete pixels;
}

TEST_F(RendererTest, PoolIsARingOf64) {
  VertexPool& pool = VertexPool::pool();
  RendererVertex* first = pool.take();
  for (int i = 0; i < 63; ++i) {
    RendererVertex* v = pool.take();
    EXPECT_NE(v, first) << i;
  }
  EXPECT_EQ(pool.take(), first);  // the 65th
}

}  // namespace
