#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "2d.h"
#include "axiscamera.h"
#include "canvasspy.h"
#include "frames.h"
#include "image.h"
#include "mesh.h"
#include "pelorobjs.h"

static_assert(!std::is_default_constructible_v<Mesh>, "the mesh is all static");

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint F(double v) { return R(static_cast<fix>(v * 65536.0)); }
QVec3 V(double x, double y, double z) { return QVec3(F(x), F(y), F(z)); }

// What reached the canvas table, and the objects drawn between.
struct Call {
  std::string entry;
  int colour;
  const uint8_t* clut;
  std::vector<grs_poly_vertex*> v;
};
std::vector<Call> calls;

void record(const char* entry, int colour, const grs_bitmap*, const uint8_t* clut, int n, grs_poly_vertex** vpl) {
  calls.push_back(Call{entry, colour, clut, std::vector<grs_poly_vertex*>(vpl, vpl + n)});
}
int draw_object(_PelorObj* o, _PelorObj*) {
  calls.push_back(Call{"obj" + std::to_string(reinterpret_cast<intptr_t>(o->user_data)), 0, nullptr, {}});
  return 0;
}

// The entries alone, with vertex counts: "lin_umap/3".
std::vector<std::string> entries() {
  std::vector<std::string> out;
  for (const Call& c : calls) out.push_back(c.v.empty() ? c.entry : c.entry + "/" + std::to_string(c.v.size()));
  return out;
}
using Names = std::vector<std::string>;

class MeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spy_.install(record);
    calls.clear();
    int quality[11] = {10, 1, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    Mesh::SetupDetail(quality);
    Mesh::doPerMap = 0;
    Mesh::perMapRadius = 0;
    if (!ObjSystemReady()) InitObjSystem(4, 4);
    SetObjViewer(V(1000, 1000, 100), IdentityMatrix33());
  }
  void TearDown() override {
    for (_PelorObj* o : objs_) DeleteObj(o);
    spy_.restore();
  }

  // An object over land point (x, y), drawn as "obj<id>".
  void object_at(double x, double y, int id) {
    const QVec3 p = land_to_physics(V(x, y, 0));
    objs_.push_back(CreateObj(&p, nullptr, F(0.5), reinterpret_cast<void*>(intptr_t(id)), OBJ_DRAWABLE, nullptr,
                              draw_object));
    ASSERT_NE(objs_.back(), nullptr);
  }

  // The level pass's part: facet flags from the vertices, no texture.
  static void fill_facets(bool planar, uint8_t colour = 7) {
    for (int k = 0; k < Mesh::totalNumFacet; k++) {
      MeshFacet& f = Mesh::facet[k];
      f.visible = f.top_left->inside & f.top_right->inside & f.bottom_left->inside & f.bottom_right->inside;
      f.border = f.visible && (f.top_left->shared | f.top_right->shared | f.bottom_left->shared | f.bottom_right->shared);
      f.planar = planar;
      f.noclip = 0;
      f.haze = nullptr;
      f.colour = colour;
      f.texture.texture = nullptr;
    }
  }

  static int column_of(const MeshFacet& f) { return int(&f - Mesh::facet) % Mesh::numFacet; }
  static int row_of(const MeshFacet& f) { return int(&f - Mesh::facet) / Mesh::numFacet; }
  // The grid vertex a recorded polygon vertex is, or -1 for a clipping vertex.
  static int vertex_index(const grs_poly_vertex* p) {
    for (int k = 0; k < Mesh::totalNumVertex; k++)
      if (Mesh::vertex[k].poly_vertex() == p) return k;
    return -1;
  }

  SpyCanvasTable spy_;
  std::vector<_PelorObj*> objs_;
};

// ------------------------------------------------------------ draw order

// Every visible non-border facet once; a facet between another and the eye
// (on its side in both axes) comes after it; the eye facet comes last.
TEST_F(MeshTest, RegionsVisitEveryVisibleFacetOnceFarToNear) {
  const IdentityTransform view;
  struct Level {
    int q, hole_x, hole_y, inner_q, previous;
  };
  const Level levels[] = {{3, 0, 0, 0, 0}, {5, 2, 3, 3, 0}, {5, 1, 1, 4, 1}, {4, 0, 0, 0, 1}};
  for (const Level& lv : levels) {
    const int n = 2 * lv.q, L = 3;
    for (int by = 0; by < n; by++)
      for (int bx = 0; bx < n; bx++) {
        const ImageCoOrd origin(-64, 32);
        const ImageCoOrd inner(origin.x + (lv.hole_x << L), origin.y + (lv.hole_y << L));
        Mesh::SetupLevel(ImageCoOrd(bx, by), origin, lv.inner_q ? inner : ImageCoOrd(0, 0), lv.q, lv.inner_q, L);
        // The coarser grid has its corner one coarse facet before this one's.
        const ImageCoOrd outer(origin.x - (2 << L), origin.y - (2 << L));
        Mesh::SetupGrid(view, ImageCoOrd(0, 0), outer, lv.q + 1, F(0), lv.inner_q > 0, lv.previous);
        fill_facets(true);
        for (int d = 0; d < 8; d++) {
          SCOPED_TRACE(::testing::Message() << "q " << lv.q << " hole " << lv.inner_q << " previous " << lv.previous
                                            << " eye " << bx << "," << by << " direction " << d);
          std::vector<int> order, pos(Mesh::totalNumFacet, -1);
          Mesh::visit_regions(static_cast<Mesh::RenderDirection>(d), [&](MeshFacet& f, Mesh::RenderDirection) {
            const int k = int(&f - Mesh::facet);
            EXPECT_EQ(pos[k], -1) << "visited twice";
            pos[k] = int(order.size());
            order.push_back(k);
          });
          const int visits = int(order.size());
          int expected = 0;
          for (int k = 0; k < Mesh::totalNumFacet; k++) {
            const MeshFacet& f = Mesh::facet[k];
            const int i = column_of(f), j = row_of(f);
            const bool in_hole = lv.inner_q && i >= lv.hole_x && i < lv.hole_x + lv.inner_q && j >= lv.hole_y &&
                                 j < lv.hole_y + lv.inner_q;
            const bool on_border = lv.previous && (i == 0 || j == 0 || i == n - 1 || j == n - 1);
            ASSERT_EQ(bool(f.visible), !in_hole);
            ASSERT_EQ(bool(f.border), !in_hole && on_border);
            if (in_hole || on_border) {
              EXPECT_EQ(pos[k], -1);
              continue;
            }
            expected++;
            EXPECT_NE(pos[k], -1) << "facet " << i << "," << j << " not visited";
          }
          EXPECT_EQ(visits, expected);
          for (int pa = 0; pa < visits; pa++)
            for (int pb = 0; pb < visits; pb++) {
              const int a = order[pa], b = order[pb];
              if (a == b) continue;
              const int ai = a % n, aj = a / n, bi = b % n, bj = b / n;
              const bool between = std::min(ai, bx) <= bi && bi <= std::max(ai, bx) && std::min(aj, by) <= bj &&
                                   bj <= std::max(aj, by);
              if (between) {
                ASSERT_LT(pa, pb) << ai << "," << aj << " drawn after " << bi << "," << bj;
              }
            }
          const int eye = by * n + bx;
          if (pos[eye] >= 0) {
            EXPECT_EQ(pos[eye], visits - 1);
          }
        }
      }
  }
}

TEST(MeshDirection, FromTheHitherNormal) {
  struct Case {
    double x, y;
    int d;
  } cases[] = {{-1, 0, 6}, {1, 0, 3}, {0.5, 1, 1}, {-0.5, 1, 0}, {0, 1, 0}, {1, 0.5, 2}, {1, -0.5, 3},
               {0.5, -1, 4}, {-0.5, -1, 5}, {-1, 0.5, 7}, {-1, -0.5, 6}, {1, 1, 1}, {-1, -1, 5}};
  for (const Case& c : cases)
    EXPECT_EQ(Mesh::RenderDirectionFor(QVec2(F(c.x), F(c.y))), c.d) << c.x << "," << c.y;
}

TEST_F(MeshTest, FinestLevelHidesAndCachesNothing) {
  Mesh::SetupLevel(ImageCoOrd(3, 3), ImageCoOrd(8, 8), ImageCoOrd(0, 0), 3, 0, 2);
  Mesh::SetupGrid(IdentityTransform(), ImageCoOrd(21, 22), ImageCoOrd(0, 0), 0, F(0), 0, 0);
  for (int k = 0; k < Mesh::totalNumVertex; k++) {
    const MeshVertex& v = Mesh::vertex[k];
    EXPECT_EQ(v.inside, 1);
    EXPECT_EQ(v.cached, 0);
    EXPECT_EQ(v.shared, 0);
  }
  // Distance to the centre of the facet a vertex is the top left of.
  const MeshVertex& v = Mesh::vertex_at(2, 1);
  EXPECT_EQ(v.x, 16);
  EXPECT_EQ(v.y, 12);
  EXPECT_EQ(v.dist, (16 + 2 - 21) * (16 + 2 - 21) + (12 + 2 - 22) * (12 + 2 - 22));
}

// ------------------------------------------------------------ projection

// Looking straight down from (ex, ey) land at height h: world up is the
// camera's -x, east its y (right), north its z (up).
Transform look_down(double ex, double ey, double h) {
  return Transform(F(0), F(0), F(1), F(-h), F(1), F(0), F(0), F(-ex), F(0), F(1), F(0), F(ey));
}

// A tilted, turned view, so that a point found by stepping differs in its low
// bits from one transformed directly.
Transform tilted(double ex, double ey, double h) {
  const double a = 0.3, b = 0.9;  // heading and pitch
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  // Rows: camera x (back), y (right), z (up) in world axes.
  const double r[3][3] = {{-ca * cb, -sa * cb, sb}, {sa, -ca, 0}, {ca * sb, sa * sb, cb}};
  const double p[3] = {ex, -ey, h};
  double t[3];
  for (int i = 0; i < 3; i++) t[i] = -(r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2]);
  return Transform(F(r[0][0]), F(r[0][1]), F(r[0][2]), F(t[0]), F(r[1][0]), F(r[1][1]), F(r[1][2]), F(t[1]),
                   F(r[2][0]), F(r[2][1]), F(r[2][2]), F(t[2]));
}

struct Fields {
  QVec3 point;
  fix x, y, w;
  uint32_t status;
};
Fields fields(const CameraVertex& v) {
  uint32_t s;
  std::memcpy(&s, &v.status, 4);
  return Fields{v.point, v.x.raw(), v.y.raw(), v.w.raw(), s};
}
void expect_same(const Fields& a, const Fields& b) {
  EXPECT_EQ(a.point, b.point);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.w, b.w);
  EXPECT_EQ(a.status, b.status);
}

// Coarse level 3 (12 facets of 8 from (0, 0)) with its hole at facet (3, 3)
// of side 3, and the finer level 2 (6 facets of 4) filling it.
class TwoLevels : public MeshTest {
 protected:
  void coarse(const Transform& view, int window, bool draw) {
    Mesh::SetupLevel(ImageCoOrd(4, 4), ImageCoOrd(0, 0), ImageCoOrd(24, 24), 6, 3, 3);
    Mesh::SetupGrid(view, eye_, ImageCoOrd(0, 0), 0, F(0), 1, 0);
    fill_facets(true);
    cam_[window].set_shift(1);
    if (draw) {
      BeginObjPass(window, 3);
      Mesh::render(*renderer_[window], window, Mesh::RenderDirection(6), 0, 0);
      EndObjPass();
    }
    for (int i = 0; i <= 3; i++) {
      ring_[i] = fields(Mesh::vertex_at(3 + i, 3));
      ring_[4 + i] = fields(Mesh::vertex_at(3, 3 + i));
    }
  }
  void finer(const Transform& view, int window) {
    Mesh::SetupLevel(ImageCoOrd(3, 3), ImageCoOrd(24, 24), ImageCoOrd(0, 0), 3, 0, 2);
    Mesh::SetupGrid(view, eye_, ImageCoOrd(0, 0), 6, F(0), 0, 1);
    fill_facets(true);
    cam_[window].set_shift(-2);
    BeginObjPass(window, 2);
    Mesh::render(*renderer_[window], window, Mesh::RenderDirection(6), 1, 1);
    EndObjPass();
  }

  ImageCoOrd eye_{36, 36};
  MinusXAxisCamera cam_[2] = {{ImageCoOrd(640, 480), F(1.5), F(1), IdentityTransform()},
                              {ImageCoOrd(320, 200), F(1.0), F(1), IdentityTransform()}};
  std::unique_ptr<Renderer> renderer_[2] = {std::make_unique<Renderer>(cam_[0]), std::make_unique<Renderer>(cam_[1])};
  Fields ring_[8];  // the hole's top row and left column of corners
};

TEST_F(TwoLevels, FinerCornerIsTheCoarserHoleCornerBitForBit) {
  const Transform view = tilted(36, 36, 60);
  coarse(view, 0, true);
  ASSERT_TRUE(Mesh::haveProjected);
  finer(view, 0);
  ASSERT_TRUE(Mesh::haveProjected);
  for (int i = 0; i <= 3; i++) {
    SCOPED_TRACE(i);
    expect_same(fields(Mesh::vertex_at(2 * i, 0)), ring_[i]);
    expect_same(fields(Mesh::vertex_at(0, 2 * i)), ring_[4 + i]);
  }
  // Projected afresh at this level, the corner would not match: the copy is
  // what makes the levels meet.
  CameraVertex own{};
  own.point = view.transform_point(QVec3(F(24), F(-24), F(0)));
  cam_[0].project_if_in_front(own);
  EXPECT_FALSE(own.point == ring_[0].point && own.w.raw() == ring_[0].w);
}

TEST_F(TwoLevels, AWindowThatDidNotProjectTheCoarserLevelProjectsItself) {
  const Transform view = tilted(36, 36, 60);
  // An earlier frame left its projections in window 1's slots.
  coarse(view, 1, true);
  finer(view, 1);
  for (int k = 0; k < Mesh::curNumAllocedVertices; k++)
    for (auto& e : Mesh::vertex[k].cache.entry) std::memset(static_cast<void*>(&e), 0x5A, sizeof e);
  coarse(view, 0, true);  // this frame: only window 0 draws the coarse level
  finer(view, 1);
  for (int i = 0; i <= 6; i += 2) {
    const MeshVertex& v = Mesh::vertex_at(i, 0);
    CameraVertex own{};
    own.point = v.point;
    cam_[1].project_if_in_front(own);
    SCOPED_TRACE(i);
    expect_same(fields(v), fields(own));
  }
}

// Level 4 (12 facets of 16 from (-32, -32)) around level 3 (12 facets of 8
// from (0, 0)), whose hole, the finer level 2 (6 facets of 4 from (0, 24)),
// touches its west edge: column 0 of level 3 is at once its shared border
// and its hole's ring, from row 3 to row 6.
class TouchingHole : public MeshTest {
 protected:
  void outer() {
    Mesh::SetupLevel(ImageCoOrd(2, 4), ImageCoOrd(-32, -32), ImageCoOrd(0, 0), 6, 6, 4);
    Mesh::SetupGrid(view_, eye_, ImageCoOrd(0, 0), 0, F(0), 1, 0);
    fill_facets(true);
    draw(4, 0, 0);
  }
  void middle() {
    Mesh::SetupLevel(ImageCoOrd(1, 4), ImageCoOrd(0, 0), ImageCoOrd(0, 24), 6, 3, 3);
    Mesh::SetupGrid(view_, eye_, ImageCoOrd(-32, -32), 6, F(0), 1, 1);
    fill_facets(true);
  }
  void finest() {
    Mesh::SetupLevel(ImageCoOrd(3, 3), ImageCoOrd(0, 24), ImageCoOrd(0, 0), 3, 0, 2);
    Mesh::SetupGrid(view_, eye_, ImageCoOrd(0, 0), 6, F(0), 0, 1);
    fill_facets(true);
    draw(2, 1, 1);
  }
  void draw(int L, int finest, int previous) {
    cam_.set_shift(L == 2 ? -2 : L - 2);
    BeginObjPass(0, L);
    Mesh::render(renderer_, 0, Mesh::RenderDirection(6), finest, previous);
    EndObjPass();
    ASSERT_TRUE(Mesh::haveProjected);
  }

  ImageCoOrd eye_{12, 36};
  Transform view_ = tilted(12, 36, 150);
  MinusXAxisCamera cam_{ImageCoOrd(640, 480), F(1.5), F(1), IdentityTransform()};
  Renderer renderer_{cam_};
};

TEST_F(TouchingHole, ARingVertexOnTheSharedBorderKeepsWhatItCopied) {
  // An earlier frame left other values in every slot.
  for (int k = 0; k < Mesh::curNumAllocedVertices; k++)
    for (auto& e : Mesh::vertex[k].cache.entry) std::memset(static_cast<void*>(&e), 0x5A, sizeof e);
  cam_.set_view(ImageCoOrd(640, 480), F(1.5), F(1), view_);
  outer();
  middle();
  ASSERT_TRUE(Mesh::vertex_at(0, 4).shared && Mesh::vertex_at(0, 4).cached);
  draw(3, 0, 1);
  Fields border[4];
  for (int i = 0; i <= 3; i++) border[i] = fields(Mesh::vertex_at(0, 3 + i));
  finest();
  // The finer level's west border is the middle level's, as drawn this frame.
  for (int i = 0; i <= 3; i++) {
    SCOPED_TRACE(i);
    expect_same(fields(Mesh::vertex_at(0, 2 * i)), border[i]);
  }
}

TEST_F(TouchingHole, TheBorderFacetsStayWholeAndTheFansUseOnlyThisGrid) {
  cam_.set_view(ImageCoOrd(640, 480), F(1.5), F(1), view_);
  outer();
  // Vertices an earlier level left on screen.
  for (int k = 0; k < Mesh::curNumAllocedVertices; k++) {
    Mesh::vertex[k].status.in_front = Mesh::vertex[k].status.on_screen = 1;
    Mesh::vertex[k].status.off_bottom = Mesh::vertex[k].status.off = 0;
  }
  middle();
  const int n = Mesh::numFacet;
  for (int i = 0; i < n; i++) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Mesh::facet_at(i, 0).visible);
    EXPECT_TRUE(Mesh::facet_at(i, n - 1).visible);
    EXPECT_TRUE(Mesh::facet_at(0, i).visible);
    EXPECT_TRUE(Mesh::facet_at(n - 1, i).visible);
  }
  // What lies inside the hole beyond the border facets is still hidden.
  for (int j = 4; j <= 5; j++) EXPECT_FALSE(Mesh::vertex_at(2, j).inside) << j;
  EXPECT_FALSE(Mesh::facet_at(1, 4).visible);
  calls.clear();
  draw(3, 0, 1);
  ASSERT_FALSE(calls.empty());
  for (const Call& c : calls)
    for (const grs_poly_vertex* p : c.v) {
      const int k = vertex_index(p);
      if (k >= 0) {
        EXPECT_TRUE(Mesh::vertex[k].inside) << k % (n + 1) << "," << k / (n + 1);
      }
    }
}

// Level 4, 8 facets of 16 from (0, 0): 128 units a side.
TEST_F(MeshTest, LevelBoxTest) {
  struct Case {
    const char* name;
    Transform view;
    int want;
  } cases[] = {
      {"seen from above", look_down(64, 64, 300), 1},
      {"eye low over its middle: every corner off screen", look_down(64, 64, 2), 1},
      {"eye under the ground looking down", look_down(64, 64, -50), 0},
      {"far to the east", look_down(2000, 64, 300), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MinusXAxisCamera cam(ImageCoOrd(640, 480), F(1.5), F(1), c.view);
    Mesh::SetupLevel(ImageCoOrd(4, 4), ImageCoOrd(0, 0), ImageCoOrd(0, 0), 4, 0, 4);
    Mesh::EstimateBoundingBox(c.view, F(0), V(0, 0, 0), V(0, 0, 0));
    EXPECT_EQ(Mesh::bounding_box_visible(cam), c.want);
  }
}

// A level whose box no window sees draws its objects and no terrain, and
// does not count as projected.
TEST_F(MeshTest, UnseenLevelDrawsOnlyItsObjects) {
  const Transform view = look_down(64, 64, -50);
  MinusXAxisCamera cam(ImageCoOrd(640, 480), F(1.5), F(1), view);
  Renderer r(cam);
  object_at(40, 40, 1);
  SetObjViewer(V(64, 64, -50), IdentityMatrix33());
  Mesh::SetupLevel(ImageCoOrd(4, 4), ImageCoOrd(0, 0), ImageCoOrd(0, 0), 4, 0, 4);
  Mesh::SetupGrid(view, ImageCoOrd(64, 64), ImageCoOrd(0, 0), 0, F(0), 0, 0);
  fill_facets(false);
  BeginObjPass(0, 4);
  Mesh::render(r, 0, Mesh::RenderDirection(6), 1, 0);
  EndObjPass();
  EXPECT_EQ(Mesh::haveProjected, 0);
  EXPECT_EQ(entries(), (Names{"obj1"}));
}

// ------------------------------------------------------------ transitions

// The transition zone of an 18-facet level: every outer facet is covered,
// no fan touches a fine vertex in the middle of a coarse edge, and the
// edge pairs run from both ends towards the eye's column.
TEST_F(MeshTest, TransitionZoneCoversTheBorderWithoutItsMiddleVertices) {
  for (int bx : {0, 7, 17}) {
    SCOPED_TRACE(bx);
    const int q = 9, n = 18, L = 2;
    const Transform view = look_down(36, 36, 120);
    MinusXAxisCamera cam(ImageCoOrd(640, 480), F(1.5), F(1), view);
    Renderer r(cam);
    Mesh::SetupLevel(ImageCoOrd(bx, 9), ImageCoOrd(0, 0), ImageCoOrd(0, 0), q, 0, L);
    Mesh::SetupGrid(view, ImageCoOrd(36, 36), ImageCoOrd(-8, -8), 10, F(0), 0, 1);
    fill_facets(true);
    for (int k = 0; k < Mesh::totalNumVertex; k++) cam.project_if_in_front(Mesh::vertex[k]);
    for (int k = 0; k < Mesh::totalNumVertex; k++) ASSERT_TRUE(Mesh::vertex[k].status.on_screen);
    BeginObjPass(0, L);
    Mesh::listsCollected = 0;
    Mesh::ProcessObjsInTransition();
    EXPECT_EQ(Mesh::listsCollected, 4 * 4 + 4 * 7 * 3);
    RewindFacetObjs();
    Mesh::listsConsumed = 0;
    calls.clear();
    Mesh::render_transition_zone(r, Mesh::RenderDirection(6));
    EXPECT_EQ(Mesh::listsConsumed, Mesh::listsCollected);
    ASSERT_EQ(calls.size(), size_t(4 * 4 + 4 * 7 * 3));
    long area2 = 0;  // twice the area, in facets
    std::multiset<int> top_bases;
    std::vector<int> top_order;
    for (const Call& c : calls) {
      ASSERT_EQ(c.v.size(), 3u);
      int vi[3], vj[3];
      for (int k = 0; k < 3; k++) {
        const int idx = vertex_index(c.v[k]);
        ASSERT_GE(idx, 0);
        vi[k] = idx % (n + 1), vj[k] = idx / (n + 1);
        const bool on_edge = vi[k] == 0 || vj[k] == 0 || vi[k] == n || vj[k] == n;
        EXPECT_FALSE(on_edge && (vi[k] + vj[k]) % 2) << "odd border vertex " << vi[k] << "," << vj[k];
      }
      // Clockwise on screen, x east and y south.
      const long cross = long(vi[1] - vi[0]) * (vj[2] - vj[0]) - long(vj[1] - vj[0]) * (vi[2] - vi[0]);
      EXPECT_GT(cross, 0);
      area2 += cross;
      // A fan over the top edge: two corners on row 0 two apart.
      int on_top[3], m = 0;
      for (int k = 0; k < 3; k++)
        if (vj[k] == 0) on_top[m++] = vi[k];
      if (m == 2 && std::abs(on_top[0] - on_top[1]) == 2) {
        const int base = std::min(on_top[0], on_top[1]);
        top_bases.insert(base);
        if (base >= 2 && base <= n - 4) top_order.push_back(base);
      }
    }
    EXPECT_EQ(area2, 2L * (4 * n - 4));
    for (int c = 0; c < n; c += 2) EXPECT_EQ(top_bases.count(c), 1u) << c;
    std::vector<int> want;
    const int ex = std::max(bx & ~1, 2);  // pairs 0 and n - 2 belong to the corners
    for (int c = 2; c < ex; c += 2) want.push_back(c);
    for (int c = n - 4; c >= ex; c -= 2) want.push_back(c);
    EXPECT_EQ(top_order, want);
  }
}

// Each corner's leg triangles (a's, then b's) are followed by the objects
// standing on them, not by each other's.
TEST_F(MeshTest, CornerLegTrianglesDrawTheirOwnObjects) {
  const int L = 6, n = 6, s = 64;
  const Transform view = look_down(192, 192, 600);
  MinusXAxisCamera cam(ImageCoOrd(640, 480), F(1.5), F(1), view);
  Renderer r(cam);
  Mesh::SetupLevel(ImageCoOrd(3, 3), ImageCoOrd(0, 0), ImageCoOrd(0, 0), 3, 0, L);
  Mesh::SetupGrid(view, ImageCoOrd(192, 192), ImageCoOrd(-128, -128), 5, F(0), 0, 1);
  fill_facets(true);
  for (int k = 0; k < Mesh::totalNumVertex; k++) cam.project_if_in_front(Mesh::vertex[k]);
  // For each corner: a point on a's leg triangle and one on b's.
  struct Corner {
    int a_col, a_row, b_col, b_row;
    double ax, ay, bx, by;
  } corners[] = {
      {0, 1, 1, 0, 0.75, 1.75, 1.75, 0.75},                  // top left: lower right halves
      {n - 2, 0, n - 1, 1, n - 1.75, 0.75, n - 0.75, 1.75},  // top right: lower left halves
      {1, n - 1, 0, n - 2, 1.75, n - 0.75, 0.75, n - 1.75},  // bottom left: upper right halves
      {n - 1, n - 2, n - 2, n - 1, n - 0.75, n - 1.75, n - 1.75, n - 0.75},  // bottom right: upper left
  };
  int id = 0;
  for (const Corner& c : corners) {
    object_at(c.ax * s, c.ay * s, ++id);
    object_at(c.bx * s, c.by * s, ++id);
  }
  SetObjViewer(V(190, 195, 600), IdentityMatrix33());
  BeginObjPass(0, L);
  Mesh::listsCollected = 0;
  Mesh::ProcessObjsInTransition();
  RewindFacetObjs();
  calls.clear();
  Mesh::render_transition_zone(r, Mesh::RenderDirection(6));
  EndObjPass();
  // The objects follow triangles lying in their facets.
  id = 0;
  for (const Corner& c : corners) {
    for (int leg = 0; leg < 2; leg++) {
      const std::string name = "obj" + std::to_string(++id);
      const int col = leg ? c.b_col : c.a_col, row = leg ? c.b_row : c.a_row;
      SCOPED_TRACE(name);
      auto at = std::find_if(calls.begin(), calls.end(), [&](const Call& k) { return k.entry == name; });
      ASSERT_NE(at, calls.end());
      ASSERT_NE(at, calls.begin());
      const Call& tri = *(at - 1);
      ASSERT_EQ(tri.v.size(), 3u);
      for (const grs_poly_vertex* p : tri.v) {
        const int idx = vertex_index(p), vi = idx % (n + 1), vj = idx / (n + 1);
        EXPECT_TRUE(vi >= col && vi <= col + 1 && vj >= row && vj <= row + 1) << vi << "," << vj;
      }
    }
  }
}

// ------------------------------------------------------------ one facet

class FacetTest : public MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    Mesh::facetSize = 4;
    for (auto& v : v_) {
      v.x = v.y = 0;
      v.dist = 100;
      v.u = v.v = F(0);
    }
    v_[1].x = v_[3].x = 4;
    v_[2].y = v_[3].y = 4;
    f_.top_left = &v_[0], f_.top_right = &v_[1], f_.bottom_left = &v_[2], f_.bottom_right = &v_[3];
    f_.visible = 1, f_.border = 0, f_.planar = 0, f_.noclip = 0;
    f_.haze = nullptr;
    f_.colour = 5;
    f_.texture.texture = nullptr;
    const SubPixelImageCoOrd corners[4] = {{F(0), F(0)}, {F(63), F(0)}, {F(0), F(63)}, {F(63), F(63)}};
    std::copy(corners, corners + 4, f_.texture.corner);
    for (auto& h : haze_) h = 0;
    haze_[5] = 99;
  }
  // Corners at camera-space points (top left, top right, bottom left,
  // bottom right), projected.
  void place(const QVec3* p) {
    for (int k = 0; k < 4; k++) {
      v_[k].point = p[k];
      cam_.project_if_in_front(v_[k]);
    }
  }
  int corner_of(const grs_poly_vertex* p) {
    for (int k = 0; k < 4; k++)
      if (v_[k].poly_vertex() == p) return k;
    return -1;
  }

  MinusXAxisCamera cam_{ImageCoOrd(640, 480), F(1.5), F(1), IdentityTransform()};
  Renderer renderer_{cam_};
  MeshVertex v_[4];
  MeshFacet f_;
  uint8_t haze_[256];
  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(64 * 64, 3);
  Texture tex_{new ByteImage(64, 64, pixels_.data()), 0};
};

const QVec3 kOnScreen[4] = {V(-10, -2, 2), V(-10, 2, 2), V(-10, -2, -2), V(-10, 2, -2)};
const QVec3 kPartOff[4] = {V(-10, 2, 2), V(-10, 12, 2), V(-10, 2, -2), V(-10, 12, -2)};
const QVec3 kOffLeft[4] = {V(-10, -30, 2), V(-10, -25, 2), V(-10, -30, -2), V(-10, -25, -2)};
const QVec3 kOneBehind[4] = {V(3, -2, 2), V(-10, 2, 2), V(-10, -2, -2), V(-10, 2, -2)};
const QVec3 kBehind[4] = {V(3, -2, 2), V(3, 2, 2), V(3, -2, -2), V(3, 2, -2)};

TEST_F(FacetTest, PathSelection) {
  struct Case {
    const char* name;
    const QVec3* points;
    bool textured, haze, planar;
    int per_map, dist;  // doPerMap, top_left's distance (radius 500)
    Names want;
  } cases[] = {
      {"flat quad", kOnScreen, false, false, true, 0, 100, {"upoly/4"}},
      {"flat hazed triangles", kOnScreen, false, true, false, 0, 100, {"upoly/3", "upoly/3"}},
      {"flat clipped", kPartOff, false, false, true, 0, 100, {"poly/4"}},
      {"linear on screen", kOnScreen, true, false, false, 0, 100, {"lin_umap/3", "lin_umap/3"}},
      {"linear planar still two triangles", kOnScreen, true, false, true, 1, 500, {"lin_umap/3", "lin_umap/3"}},
      {"linear hazed", kOnScreen, true, true, false, 0, 100, {"clut_lin_umap/3", "clut_lin_umap/3"}},
      {"linear clipped", kPartOff, true, false, false, 0, 100, {"lin_map/3", "lin_map/3"}},
      {"linear clipped hazed", kPartOff, true, true, true, 0, 100, {"clut_lin_map/3", "clut_lin_map/3"}},
      {"perspective quad", kOnScreen, true, false, true, 1, 499, {"per_umap/4"}},
      {"perspective hazed quad", kOnScreen, true, true, true, 1, 499, {"clut_per_umap/4"}},
      {"perspective triangles", kOnScreen, true, false, false, 1, 0, {"per_umap/3", "per_umap/3"}},
      {"perspective flat", kOnScreen, false, false, true, 1, 0, {"upoly/4"}},
      {"all off one side", kOffLeft, true, false, false, 0, 100, {}},
      {"all off one side, perspective", kOffLeft, true, false, false, 1, 0, {}},
      {"all behind", kBehind, true, false, false, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place(c.points);
    f_.texture.texture = c.textured ? &tex_ : nullptr;
    f_.haze = c.haze ? haze_ : nullptr;
    f_.planar = c.planar;
    Mesh::doPerMap = c.per_map;
    Mesh::perMapRadius = 500;
    v_[0].dist = c.dist;
    BeginObjPass(0, 2);
    CollectFacetObjs(0, 0, c.planar);
    RewindFacetObjs();
    Mesh::listsConsumed = 0;
    calls.clear();
    f_.do_render(renderer_, Mesh::RenderDirection(0));
    EXPECT_EQ(entries(), c.want);
    EXPECT_EQ(Mesh::listsConsumed, c.planar ? 1 : 2);
    for (const Call& k : calls) {
      if (c.haze && !c.textured) {
        EXPECT_EQ(k.colour, 99);
      }
      if (c.haze && c.textured) {
        EXPECT_EQ(k.clut, haze_);
      }
      for (const grs_poly_vertex* p : k.v) EXPECT_GE(corner_of(p), 0) << "a vertex the facet does not own";
    }
    if (c.textured && !calls.empty()) {
      EXPECT_EQ(v_[3].u, F(63));
      EXPECT_EQ(v_[3].v, F(63));
    }
    EndObjPass();
  }
}

TEST_F(FacetTest, PartlyBehindOrPerspectiveClippedGoesThroughTheRenderer) {
  for (const QVec3* points : {kOneBehind, kPartOff}) {
    place(points);
    f_.texture.texture = &tex_;
    f_.planar = 1;
    Mesh::doPerMap = 1;
    Mesh::perMapRadius = 500;
    v_[0].dist = 0;
    BeginObjPass(0, 2);
    CollectFacetObjs(0, 0, 1);
    RewindFacetObjs();
    calls.clear();
    f_.do_render(renderer_, Mesh::RenderDirection(0));
    // The renderer clipped it: a vertex made by clipping, perspective kept.
    ASSERT_FALSE(calls.empty());
    bool made = false;
    for (const Call& k : calls) {
      EXPECT_NE(k.entry.find("per_"), std::string::npos) << k.entry;
      for (const grs_poly_vertex* p : k.v) made |= corner_of(p) < 0;
    }
    EXPECT_TRUE(made);
    EndObjPass();
  }
}

// Just beyond the hither plane and far to the left, a corner lies more
// than 8192 pixels out, where the 2D library's clipping draws nothing: the
// linear facet goes through the renderer instead, flat or textured.
TEST_F(FacetTest, ACornerBeyondThe2DClippersReachGoesThroughTheRenderer) {
  const QVec3 far_out[4] = {V(-1.2, -40, 0.5), V(-10, 2, 2), V(-10, -2, -2), V(-10, 2, -2)};
  for (bool textured : {false, true})
    for (bool planar : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "textured " << textured << " planar " << planar);
      place(far_out);
      ASSERT_TRUE(v_[0].status.in_front);
      ASSERT_LT(v_[0].x_screen().raw(), -0x20000000);
      f_.texture.texture = textured ? &tex_ : nullptr;
      f_.planar = planar;
      Mesh::doPerMap = 0;
      BeginObjPass(0, 2);
      CollectFacetObjs(0, 0, planar);
      RewindFacetObjs();
      Mesh::listsConsumed = 0;
      calls.clear();
      f_.do_render(renderer_, Mesh::RenderDirection(0));
      EXPECT_EQ(Mesh::listsConsumed, planar ? 1 : 2);
      ASSERT_FALSE(calls.empty());
      bool made = false;
      for (const Call& k : calls) {
        EXPECT_EQ(k.entry.find("per_"), std::string::npos) << k.entry;
        for (const grs_poly_vertex* p : k.v) {
          made |= corner_of(p) < 0;
          EXPECT_GT(p->x, -0x20000000);
        }
      }
      EXPECT_TRUE(made);
      EndObjPass();
    }
}

// Objects on the far half show before the near half is drawn over them;
// moving the eye across the diagonal swaps triangles and lists together.
TEST_F(FacetTest, EyeAcrossTheDiagonalSwapsTrianglesAndTheirLists) {
  Mesh::facetSize = 64;
  v_[1].x = v_[3].x = 64;
  v_[2].y = v_[3].y = 64;
  object_at(12, 12, 1);  // on T1 (top left half)
  object_at(52, 52, 2);  // on T2
  place(kOnScreen);
  for (const bool linear : {true, false}) {
    f_.texture.texture = linear ? &tex_ : nullptr;
    struct Eye {
      double x, y;
      Names want;
    } eyes[] = {
        {100, 100, {"t1", "obj1", "t2", "obj2"}},  // beyond T2: T2 is near, last
        {63, 1, {"t1", "obj1", "t2", "obj2"}},     // on the diagonal: T1 first
        {63, 0.5, {"t2", "obj2", "t1", "obj1"}},
        {10, 10, {"t2", "obj2", "t1", "obj1"}},
        {-50, 30, {"t2", "obj2", "t1", "obj1"}},
    };
    for (const Eye& e : eyes) {
      SCOPED_TRACE(::testing::Message() << e.x << "," << e.y << (linear ? " textured" : " flat"));
      SetObjViewer(V(e.x, e.y, 50), IdentityMatrix33());
      BeginObjPass(0, 6);
      CollectFacetObjs(0, 0, 0);
      RewindFacetObjs();
      calls.clear();
      f_.do_render(renderer_, Mesh::RenderDirection(0));
      Names got;
      for (const Call& c : calls) {
        if (c.v.empty()) {
          got.push_back(c.entry);
          continue;
        }
        // T1 is the triangle holding top_left.
        const bool t1 = std::any_of(c.v.begin(), c.v.end(), [&](auto* p) { return corner_of(p) == 0; });
        got.push_back(t1 ? "t1" : "t2");
      }
      EXPECT_EQ(got, e.want);
      EndObjPass();
    }
  }
}

// ------------------------------------------------------------ equalising

TEST_F(FacetTest, EqualisingAcrossOneLevel) {
  std::vector<uint8_t> small(32 * 32, 4);
  Texture coarse(new ByteImage(32, 32, small.data()), 0);
  MeshFacet other = f_;
  other.texture.texture = &coarse;
  struct Case {
    Texture *mine, *theirs;
    double factor;
    Texture* after;
  } cases[] = {{&tex_, &coarse, 0.5, &coarse}, {&coarse, &tex_, 2.0, &tex_}, {&tex_, &tex_, 1.0, &tex_}};
  for (const Case& c : cases) {
    MeshFacet a = f_;
    a.texture.texture = c.mine;
    a.texture.corner[1] = SubPixelImageCoOrd(F(40), F(-6));
    other.texture.texture = c.theirs;
    a.do_equalize_texture_level_with(other);
    EXPECT_EQ(a.texture.texture, c.after);
    EXPECT_EQ(a.texture.corner[1].x, F(40 * c.factor));
    EXPECT_EQ(a.texture.corner[1].y, F(-6 * c.factor));  // arithmetic shift
    EXPECT_EQ(a.texture.corner[3].x, F(63 * c.factor));
  }
}

TEST_F(FacetTest, AnEdgePairDrawsTheFinerFacetWithTheCoarserTexture) {
  std::vector<uint8_t> small(32 * 32, 4);
  Texture coarse(new ByteImage(32, 32, small.data()), 0);
  // A pair along the top edge: A at columns 0..1, B at 1..2, all on screen.
  MeshVertex w[6];
  const QVec3 pts[6] = {V(-10, -4, 2), V(-10, 0, 2), V(-10, 4, 2), V(-10, -4, -2), V(-10, 0, -2), V(-10, 4, -2)};
  for (int k = 0; k < 6; k++) {
    w[k].point = pts[k];
    w[k].x = 4 * (k % 3), w[k].y = 4 * (k / 3), w[k].dist = 0;
    cam_.project_if_in_front(w[k]);
  }
  MeshFacet A = f_, B = f_;
  A.top_left = &w[0], A.top_right = &w[1], A.bottom_left = &w[3], A.bottom_right = &w[4];
  B.top_left = &w[1], B.top_right = &w[2], B.bottom_left = &w[4], B.bottom_right = &w[5];
  A.texture.texture = &tex_;  // 64 across: the finer choice
  B.texture.texture = &coarse;
  for (int k = 0; k < 4; k++) B.texture.corner[k] = SubPixelImageCoOrd(F(10), F(10));
  BeginObjPass(0, 2);
  Mesh::listsConsumed = 0;
  MeshFacet::render_transition_top(renderer_, A, B);
  EXPECT_EQ(Mesh::listsConsumed, 3);
  EXPECT_EQ(A.texture.texture, &coarse);
  EXPECT_EQ(A.texture.corner[3].x, F(31.5));
  EXPECT_EQ(entries(), (Names{"lin_umap/3", "lin_umap/3", "lin_umap/3"}));
  // A's bottom left is in its own T2 only: its corner halved.
  EXPECT_EQ(w[3].v, F(31.5));
  EXPECT_EQ(w[0].u, F(0));
}

// ------------------------------------------------------------ whole level

// Two levels drawn as the pass draws them, with objects on the coarse
// level's fans and facets: every list made is taken.
TEST_F(TwoLevels, ListsMadeAndTakenMatchOverAWholeLevel) {
  const Transform view = look_down(36, 36, 150);
  SetObjViewer(V(36.5, 35.5, 150), IdentityMatrix33());
  for (int k = 0; k < 12; k++) object_at(3 + 7.7 * k, 90 - 7.3 * k, k);
  coarse(view, 0, true);
  const int coarse_lists = Mesh::listsCollected;
  finer(view, 0);
  // The coarse level: facets outside the hole, one list each (planar).
  EXPECT_EQ(coarse_lists, 12 * 12 - 9);
  // The finer one: its fans, then 4 x 4 inner facets.
  EXPECT_EQ(Mesh::listsCollected, 4 * 4 + 4 * 1 * 3 + 16);
  EXPECT_EQ(Mesh::listsConsumed, Mesh::listsCollected);
  std::set<std::string> drawn;
  for (const Call& c : calls)
    if (c.v.empty()) drawn.insert(c.entry);
  EXPECT_FALSE(drawn.empty());
}

}  // namespace
