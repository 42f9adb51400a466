// World objects, the terrain mesh and the physics terrain query over one
// loaded land: an object put on the ground at a physics position is listed
// in the mesh facet that lies over the land point the physics query reads,
// and that facet's surface is the physics ground there.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "frames.h"
#include "image.h"
#include "imagecoord.h"
#include "landfix.h"
#include "land.h"
#include "matrix33.h"
#include "mesh.h"
#include "pelorobjs.h"
#include "physworld.h"
#include "res.h"
#include "resimage.h"
#include "tile.h"
#include "transform.h"
#include "vessafix.h"

namespace {

// The fixture land: 2 x 1 data tiles (a map of 4 x 2 with its mirrored
// views), heights that slope unequally in x and y with a ripple, so that no
// mirror, flip or neighbouring facet reads the same surface.
int h(int i, int j, int t) { return 2 * i + j + 40 * t + (i * j) % 5; }
constexpr fix kBase = 20 << 16;
constexpr fix kScale = 0x18000;  // 1.5 units per index

const Bytes& catalogue_bytes() {
  static Bytes bytes = [] {
    Land b(ImageCoOrd(2, 1));
    b.height_base = Fixpoint::from_raw(kBase);
    b.height_scale = Fixpoint::from_raw(kScale);
    for (int t = 0; t < 2; t++) {
      ByteImage* heights = image_of(64, 64, [t](unsigned i, unsigned j) { return h(int(i), int(j), t); });
      ByteImage* tex = new ByteImage(256, 256);
      tex->fill(static_cast<unsigned char>(10 + t));
      tex->palette = &cube();
      b.tiles[t] = new DataTile(b, heights, tex, nullptr, 0, 0);
      b.num_tiles++;
    }
    return catalogue_of(b);
  }();
  return bytes;
}

// The land points the physics query reads, caught on their way to the land.
std::vector<QVec3> read_points;
LandHeightQuery land_height = nullptr;
Fixpoint reading_height(const QVec3& p) {
  read_points.push_back(p);
  return land_height(p);
}

double D(Fixpoint f) { return f.raw() / 65536.0; }
Fixpoint F(double v) { return Fixpoint::from_double(v); }

class ObjLandTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    const Bytes& b = catalogue_bytes();
    write_file("cat00.res", b);
    const int f = ResOpenResFile("cat00.res", ROM_READ);
    ASSERT_GE(f, 0);
    ResImage::set_catresfileid(f);
    ASSERT_FALSE(ObjSystemReady());
    land_ = std::make_unique<Land>(f, nullptr);
    ASSERT_TRUE(ObjSystemReady());  // the land's map
    physics_set_land(land_.get());
    land_height = world_land_height;
    world_land_height = reading_height;
    int quality[11] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    Mesh::SetupDetail(quality);
  }
  void TearDown() override {
    physics_set_land(nullptr);
    land_.reset();
    ResImage::set_catresfileid(-1);
    ScratchTest::TearDown();
  }

  // The mesh of level L around the eye, without a hole, its vertices lifted
  // by their height indices as the level pass lifts them. The view is the
  // identity, so each vertex's point is its world position.
  void setup_level(int L, const QVec3& eye) {
    const int q = 6;
    const ImageCoOrd e(eye.x.raw() >> 16, eye.y.raw() >> 16);
    const ImageCoOrd origin(((e.x >> L) - q) << L, ((e.y >> L) - q) << L);
    const IdentityTransform view;
    Mesh::SetupLevel(ImageCoOrd(q, q), origin, ImageCoOrd(0, 0), q, 0, L);
    Mesh::SetupGrid(view, e, ImageCoOrd(0, 0), 0, land_->height_base, 0, 0);
    const QVec3 up = view.transform_vector(QVec3(F(0), F(0), land_->height_scale));
    for (int k = 0; k < Mesh::totalNumVertex; k++) {
      MeshVertex& v = Mesh::vertex[k];
      v.height_index = land_->height_index_at(ImageCoOrd(v.x, v.y), L);
      v.point += up * Fixpoint::from_int(v.height_index);
    }
    for (int k = 0; k < Mesh::totalNumFacet; k++) {
      MeshFacet& f = Mesh::facet[k];
      f.visible = 1;
      f.border = 0;
      f.planar = f.top_left->height_index + f.bottom_right->height_index ==
                 f.top_right->height_index + f.bottom_left->height_index;
    }
  }

  std::unique_ptr<Land> land_;
};

// Where an object was listed: the facet and, for a facet of two lists, the
// half (1: T1, holding top_left; 2: T2).
struct Listed {
  const MeshFacet* facet;
  int half;
};

// Walks the lists in the order the facets take them when drawn.
std::vector<Listed> listings_of(const _PelorObj* obj, int& lists_taken) {
  std::vector<Listed> out;
  lists_taken = 0;
  RewindFacetObjs();
  Mesh::visit_regions(Mesh::RenderDirection(6), [&](MeshFacet& f, Mesh::RenderDirection) {
    const int n = f.planar ? 1 : 2;
    const bool t2 = f.t2_first();
    for (int k = 0; k < n; k++) {
      lists_taken++;
      for (_PelorObj* o = NextFacetObjs(); o; o = o->link)
        if (o == obj) out.push_back(Listed{&f, f.planar ? 0 : (k == 0) == t2 ? 2 : 1});
    }
  });
  return out;
}

// The facet's surface height (world units) over world point (x, y), in the
// triangle that holds it, from its corners' world positions.
double facet_height(const MeshFacet& f, double x, double y) {
  const double x0 = D(f.top_left->point.x), y0 = D(f.top_left->point.y), g = D(f.top_right->point.x) - x0;
  const double a = (x - x0) / g, b = (y0 - y) / g;  // east and south in the facet, 0..1
  const double z00 = D(f.top_left->point.z), z10 = D(f.top_right->point.z);
  const double z01 = D(f.bottom_left->point.z), z11 = D(f.bottom_right->point.z);
  if (a + b < 1) return z00 + a * (z10 - z00) + b * (z01 - z00);
  return z11 + (1 - a) * (z01 - z11) + (1 - b) * (z10 - z11);
}

TEST_F(ObjLandTest, ObjectOnTheGroundIsListedInTheFacetOverThePhysicsQuerysPoint) {
  struct Case {
    const char* name;
    double px, py;  // physics metres
    bool wrap;      // brought into the map (WrapObjPos), as a flight leaving it would be
  };
  const Case cases[] = {
      {"data tile 0", 300.9, -152.1, false},
      {"west of the edge between data tiles", 767.91, -385.2, false},
      {"east of the edge between data tiles", 768.05, -385.2, false},
      {"north of the edge with the north-south view", 1201.5, -767.94, false},
      {"east-west view", 2100.6, -391.8, false},
      {"half-turn view", 2701.2, -1202.7, false},
      {"north and west of the map origin", -31.5, 45.3, false},
      {"beyond the map's south-east corner, wrapped", 3090.6, -1545.9, true},
  };
  // Small enough to overlap no neighbouring facet from any of the points.
  const Fixpoint size = F(0.03);
  // The query interpolates over the grid of min_level; over the mesh level
  // of that grid the facet is the same surface but for the query's 16.16
  // rounding: its fractions along the two legs lose under a raw unit each,
  // so it misses by less than twice the facet's relief over 65536 (and its
  // products by a raw unit each). A few millimetres here, where a
  // neighbouring facet or a mirrored read misses by metres.
  auto bound_m = [](const MeshFacet& f) {
    double lo = 1e9, hi = -1e9;
    for (int k = 0; k < 4; k++) lo = std::min(lo, D(f.corner(k)->point.z)), hi = std::max(hi, D(f.corner(k)->point.z));
    return 3 * (2 * (hi - lo) + 4) / 65536.0;
  };
  struct Detail {
    int setting;  // 0: the land as loaded
    int min_level;
  };
  for (const Detail& d : {Detail{0, 2}, Detail{1, 6}}) {
    if (d.setting) land_->set_detail(Land::DetailSetting(d.setting));
    ASSERT_EQ(land_->min_level, d.min_level);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << ", min level " << d.min_level);
      read_points.clear();
      const Fixpoint ground = terrain_function_for_physics(F(c.px), F(c.py));
      ASSERT_EQ(read_points.size(), 1u);
      const double qx = D(read_points[0].x), qy = D(read_points[0].y);  // land
      const QVec3 at(F(c.px), F(c.py), ground);
      _PelorObj* o = CreateObj(&at, nullptr, size, nullptr, OBJ_DRAWABLE, nullptr, nullptr);
      ASSERT_NE(o, nullptr);
      if (c.wrap) {
        WrapObjPos(o);
        RefreshObjRefs(o);
        ASSERT_TRUE(o->repeat_x == 1 && o->repeat_y == 1);
      }
      QVec3 pos;
      GetObjPos(o, pos);
      const QVec3 w = physics_to_world(pos);  // the object in the mesh's frame
      const double wx = D(w.x), wy = D(w.y);
      // The stored point is the one the query read.
      EXPECT_NEAR(wx, qx, 1e-4);
      EXPECT_NEAR(wy, -qy, 1e-4);
      const QVec3 eye(F(qx + 3.7), F(qy - 2.2), F(D(w.z) + 40));
      SetObjViewer(eye, IdentityMatrix33());
      for (int L : {2, 3, 5, 6, 8}) {
        SCOPED_TRACE(::testing::Message() << "level " << L);
        setup_level(L, eye);
        BeginObjPass(0, L);
        Mesh::CollectObjects(Mesh::RenderDirection(6), 0);
        int taken = 0;
        const std::vector<Listed> listed = listings_of(o, taken);
        EXPECT_EQ(taken, Mesh::listsCollected);
        EndObjPass();
        ASSERT_EQ(listed.size(), 1u);
        const MeshFacet& f = *listed[0].facet;
        const int g = 1 << L;
        // Over the query's land point, by the mesh's land positions...
        EXPECT_TRUE(f.top_left->x <= qx && qx < f.top_left->x + g && f.top_left->y <= qy && qy < f.top_left->y + g)
            << "facet at " << f.top_left->x << "," << f.top_left->y << ", point " << qx << "," << qy;
        // ...and by its corners' world positions.
        EXPECT_TRUE(D(f.top_left->point.x) <= wx && wx < D(f.bottom_right->point.x) &&
                    D(f.bottom_right->point.y) < wy && wy <= D(f.top_left->point.y));
        const double a = (qx - f.top_left->x) / g, b = (qy - f.top_left->y) / g;
        if (listed[0].half) {
          EXPECT_EQ(listed[0].half, a + b < 1 ? 1 : 2) << "listed with the other triangle";
        }
        if (L == d.min_level) {
          EXPECT_NEAR(3 * facet_height(f, wx, wy), D(ground), bound_m(f));  // metres
        }
      }
      DeleteObj(o);
    }
  }
}

}  // namespace
