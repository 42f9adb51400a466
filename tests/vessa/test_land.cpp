/*
 * Checks a small terrain of mirrored tiles end to end: loading, height, normal and texture
 * lookups, wrapping, detail settings, coarse textures and the refusal of bad data. One catalogue
 * is built in memory and written as cat00.res before each test, which can open it as a Land and
 * compare answers with values worked out from h() or from the data tiles' images. The 2 x 1 data
 * tiles appear as a 4 x 2 map whose east half and second row are mirrored views, so expectations
 * pick a data tile and flip coordinates. The link hooks, the spy and the catalogue file id are
 * process-wide, so the fixture resets them around each test. That file id must be set before
 * images are written, since ResImage::write takes no file argument.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "2d.h"
#include "image.h"
#include "imagecoord.h"
#include "land.h"
#include "landfix.h"
#include "landlinks.h"
#include "pelorobjs.h"
#include "qzbytes.h"
#include "res.h"
#include "resimage.h"
#include "tile.h"
#include "vessafix.h"

namespace {

// The fixture land: 2 x 1 data tiles (a map of 4 x 2), heights h(i, j) of
// image 0, one detail texture, a detail map on tile 1 (1 on its west half).
constexpr int32_t kBase = 100 << 16;
// In 16.16 fixed point this is 4660 / 65536, about 0.071 units per height step. It is no round
// fraction, so products lose low bits and the tests can tell one order of rounding from another.
constexpr int32_t kScale = 0x1234;
// The different factors for i and j make a swapped or mirrored lookup show up: h(2, 0, 1) is 6 +
// 40 = 46, while h(0, 2, 1) is 10 + 40 = 50. The mask keeps the value in a byte.
int h(int i, int j, int t) { return (i * 3 + j * 5 + 40 * t) & 255; }
// Constant over 8 x 8 blocks; the 37 * t term sets the two tiles apart.
int texel(int x, int y, int t) { return ((x / 8) * 16 + y / 8 + 37 * t) & 255; }

// The catalogue file, written once through the building forms.
const Bytes& catalogue_bytes() {
  // The function-local static is built on the first call and reused by later tests, so the bytes
  // are the same in each of them.
  static Bytes bytes = [] {
    Land b(ImageCoOrd(2, 1));
    b.height_base = Fixpoint::from_raw(kBase);
    b.height_scale = Fixpoint::from_raw(kScale);
    ByteImage* detail_tex = new ByteImage(16, 16);
    detail_tex->fill(77);
    b.detail_textures[0] = new Texture(detail_tex, 0);
    b.num_detail_textures = 1;
    for (int t = 0; t < 2; t++) {
      ByteImage* heights = image_of(64, 64, [t](unsigned i, unsigned j) { return h(int(i), int(j), t); });
      ByteImage* tex = image_of(256, 256, [t](unsigned x, unsigned y) { return texel(int(x), int(y), t); });
      tex->palette = &cube();
      ByteImage* detail = nullptr;
      // The detail map has one pixel per 4 x 4 units, so i < 32 covers x below 128. Pixel values
      // count from 1: 1 names detail texture 0, and 0 means no detail.
      if (t == 1) detail = image_of(64, 64, [](unsigned i, unsigned) { return i < 32 ? 1 : 0; });
      b.tiles[t] = new DataTile(b, heights, tex, detail, 0, 0);
      b.num_tiles++;
    }
    return catalogue_of(b);
  }();
  return bytes;
}

// Lives at namespace scope because the hook that fills it is a lambda without captures. It keeps
// the pointer it was given, not a copy, so a test can check that the hook got the land's own
// quality array.
struct Spy {
  int meshes = 0;
  int* quality = nullptr;
} spy;

// Fixture that writes the catalogue to a scratch file and owns the textures that tests hang on a
// land's tiles. It sets the global hooks up after the base class and takes them down before it.
class LandTest : public ScratchTest {
 public:
  void SetUp() override {
    ScratchTest::SetUp();
    spy = Spy{};
    land_links.mesh_setup_detail = [](int* q) { spy.meshes++, spy.quality = q; };
    const Bytes& b = catalogue_bytes();
    write_file("cat00.res", b);
  }
  void TearDown() override {
    // A land declared in a test body is gone by now, so the textures outlive the tiles that point
    // at them.
    for (Texture* t : loaded_) delete t;
    land_links = LandLinks{};
    catresfileid = -1;
    ScratchTest::TearDown();
  }
  // Opens a catalogue and builds a land from it; the caller owns the result. EXPECT is used since
  // ASSERT needs a function returning void. The callback records the pointers it is handed in the
  // static seen, which a lambda without captures can reach.
  std::unique_ptr<Land> open(const char* name = "cat00.res") {
    const int f = ResOpenResFile(name, ROM_READ);
    EXPECT_GE(f, 0);
    ResImage::set_catresfileid(f);
    return std::make_unique<Land>(f, [](const void* t) { seen.push_back(t); });
  }
  // Loads texture level L of data tile t from the catalogue, as the cache would.
  void load(Land& land, int t, int level) {
    const unsigned side = 256u >> level;
    Texture* tex = new Texture(new ByteImage(side, side), 0);
    ResImage::read(*tex, DataTile::texture_id(t, level));
    land.tiles[t]->texture_levels[level] = tex;
    loaded_.push_back(tex);
  }
  // A file holding one resource.
  static void extra(const char* name, Id id, const Bytes& body, uint8_t type) {
    const int f = ResOpenResFile(name, ROM_CREATE);
    ASSERT_GE(f, 0);
    // An empty body still asks for one byte, so the allocation size is not zero.
    void* block = ResMalloc(body.size() ? body.size() : 1);
    memcpy(block, body.data(), body.size());
    ASSERT_TRUE(ResMake(id, block, uint32_t(body.size()), type, f, 0));
    ASSERT_GT(ResWrite(id), 0);
    ASSERT_EQ(ResCloseResFile(f), 0);
    ASSERT_GE(ResOpenResFile(name, ROM_READ), 0);
  }
  // Pointers collect here across tests in the same process, so a test that compares the list must
  // clear it first.
  static std::vector<const void*> seen;

 private:
  std::vector<Texture*> loaded_;
};
std::vector<const void*> LandTest::seen;

TEST_F(LandTest, LoadsTheMapOfDataTilesAndTheirViews) {
  seen.clear();
  // A precondition: the checks below credit the land with starting the object system, which means
  // nothing if it was already running.
  ASSERT_FALSE(ObjSystemReady());
  {
    // The inner block ends the land's life before the last check, which expects its destructor to
    // have shut the object system down.
    auto land = open();
    EXPECT_EQ(land->num_tiles, 2);
    EXPECT_EQ(land->map_across, 4);
    EXPECT_EQ(land->map_down, 2);
    EXPECT_EQ(land->height_base.raw(), kBase);
    EXPECT_EQ(land->height_scale.raw(), kScale);
    EXPECT_EQ(land->texture_bias, -6);
    EXPECT_EQ(seen, (std::vector<const void*>{land->tiles[0], land->tiles[1]}));
    EXPECT_TRUE(ObjSystemReady());  // started with the map's size

    // Columns 2 and 3 mirror columns 1 and 0, so the data tile is col for col < 2 and 3 - col
    // otherwise. Row 1 repeats that order with a north-south flip, which together with the
    // east-west flip gives the half turn.
    struct Case {
      int row, col, tile;
      char view;  // d data, e east-west, n north-south, r half turn
    } cases[] = {{0, 0, 0, 'd'}, {0, 1, 1, 'd'}, {0, 2, 1, 'e'}, {0, 3, 0, 'e'},
                 {1, 0, 0, 'n'}, {1, 1, 1, 'n'}, {1, 2, 1, 'r'}, {1, 3, 0, 'r'}};
    for (const Case& c : cases) {
      Tile* t = land->map[c.row][c.col];
      DataTile* data = land->tiles[c.tile];
      switch (c.view) {
        case 'd': EXPECT_EQ(t, data); break;
        case 'e': EXPECT_EQ(dynamic_cast<ReflectEastWestTile*>(t)->tile, data); break;
        case 'n': EXPECT_EQ(dynamic_cast<ReflectNorthSouthTile*>(t)->tile, data); break;
        case 'r': EXPECT_EQ(dynamic_cast<Rotate180Tile*>(t)->tile, data); break;
      }
    }
    ASSERT_EQ(land->num_detail_textures, 1);
    EXPECT_EQ(land->detail_textures[0]->image->data[0], 77);
    EXPECT_EQ(land->tiles[0]->detail_map, nullptr);
    ASSERT_NE(land->tiles[1]->detail_map, nullptr);
    // Loading a land brings in no texture levels: the nine slots point at the shared default
    // texture until something replaces them.
    for (int level = 0; level < 9; level++) EXPECT_EQ(land->tiles[0]->texture_levels[level], &default_texture());

  }
  EXPECT_FALSE(ObjSystemReady());
}

TEST_F(LandTest, HeightIndicesThroughEveryViewAndTheWrap) {
  auto land = open();
  // The expected index from the data tiles' images, mirrored by hand.
  auto want = [&](int x, int y, int level) {
    // The shift rounds down, and the second modulo brings negative remainders back into range. For
    // x = -1, x >> 8 is -1, -1 % 4 is -1, and adding 4 gives column 3.
    const int col = ((x >> 8) % 4 + 4) % 4, row = ((y >> 8) % 2 + 2) % 2;
    int lx = x & 255, ly = y & 255;
    // Mirroring happens on full-resolution coordinates, before the shift by level. Column 3 with
    // lx = 255 thus becomes lx = 0 of tile 0.
    if (col >= 2) lx = 255 - lx;
    if (row >= 1) ly = 255 - ly;
    const int t = col < 2 ? col : 3 - col;
    // Level 2 is image 0, 64 pixels for 256 units, and level 8 is image 6, a single pixel.
    return int(land->tiles[t]->height_images[level - 2]->at(unsigned(lx >> level), unsigned(ly >> level)));
  };
  EXPECT_EQ(land->height_index_at(ImageCoOrd(3 * 256 + 255, 0), 2), h(0, 0, 0));  // east-west view of tile 0
  EXPECT_EQ(land->height_index_at(ImageCoOrd(-1, 0), 2), h(0, 0, 0));            // wraps to x 1023
  // x = 265 is column 1 with lx = 9, so pixel 9 >> 2 = 2; y = 511 is row 1 with ly = 255, mirrored
  // to 0.
  EXPECT_EQ(land->height_index_at(ImageCoOrd(256 + 9, 256 + 255), 2), h(2, 0, 1));  // north-south view of tile 1
  EXPECT_EQ(land->height_index_at(ImageCoOrd(2 * 256 + 255, 256 + 255), 2), h(0, 0, 1));  // half turn of tile 1
  // Level 9 would be image 7, past the last one, and is answered from the single pixel of image 6.
  EXPECT_EQ(land->height_index_at(ImageCoOrd(0, 0), 9), land->tiles[0]->height_images[6]->data[0]);
  // The values sit on both sides of tile and map edges. x = -1025 lies more than one map width
  // below zero: -1025 >> 8 is -5, which still reduces to column 3.
  for (int level : {2, 3, 5, 8})
    for (int x : {0, 7, 255, 256, 300, 511, 512, 700, 1023, 1024, -1, -300, -1025})
      for (int y : {0, 13, 255, 256, 400, 511, 512, -1, -256, -257})
        ASSERT_EQ(land->height_index_at(ImageCoOrd(x, y), level), want(x, y, level))
            << x << "," << y << " level " << level;
}

TEST_F(LandTest, TextureCornersForLoadedAndDefaultLevelsAndDetail) {
  auto land = open();
  load(*land, 0, 3);
  const Fixpoint t256 = Tile::texture_size, zero = Fixpoint::from_raw(0);
  // Corners run 0 (u0, v0), 1 (u1, v0), 2 (u0, v1), 3 (u1, v1), so checking corners 0 and 3 covers
  // both ends of both axes.
  auto handle = [&](Fixpoint u0, Fixpoint v0, Fixpoint u1, Fixpoint v1) {
    TextureHandle hd;
    hd.texture = nullptr;
    hd.corner[0] = SubPixelImageCoOrd(u0, v0);
    hd.corner[1] = SubPixelImageCoOrd(u1, v0);
    hd.corner[2] = SubPixelImageCoOrd(u0, v1);
    hd.corner[3] = SubPixelImageCoOrd(u1, v1);
    return hd;
  };
  TextureHandle a = handle(zero, zero, t256, t256);
  land->tiles[0]->texture_at(a, 3, 1);
  EXPECT_EQ(a.texture, land->tiles[0]->texture_levels[3]);
  // The 256 units of a tile span 256 >> 3 = 32 texels at level 3.
  EXPECT_EQ(a.corner[3].x.raw(), 32 << 16);
  EXPECT_EQ(a.corner[3].y.raw(), 32 << 16);
  TextureHandle d = handle(zero, zero, t256, t256);
  land->tiles[0]->texture_at(d, 4, 1);
  EXPECT_EQ(d.texture, &default_texture());
  // Level 4 is not loaded, so the corners are scaled to the default texture instead: 256 units
  // become 2 texels.
  EXPECT_EQ(d.corner[3].x.raw(), 2 << 16);
  // Through the east-west view the corners are mirrored first.
  TextureHandle e = handle(zero, zero, t256, t256);
  land->map[0][3]->texture_at(e, 3, 0);
  EXPECT_EQ(e.texture, land->tiles[0]->texture_levels[3]);
  // The mirror is 0xFFFFFF - u, one raw step short of 256. u = 0 lands just under 32 texels, and u
  // = 256 gives -1, which stays -1 after the shift.
  EXPECT_EQ(e.corner[0].x.raw(), 0xFFFFFF >> 3);
  EXPECT_EQ(e.corner[3].x.raw(), (0xFFFFFF - 0x1000000) >> 3);
  EXPECT_EQ(e.corner[0].y.raw(), 0);

  // Tile 1's detail map names detail texture 0 on its west half.
  const Fixpoint four = Fixpoint::from_int(4), u = Fixpoint::from_int(40), v = Fixpoint::from_int(8);
  // A 4 x 4 facet starting at (40, 8) falls on detail pixel (10, 2), which holds 1. The facet is
  // then stretched over the whole 16 x 16 detail texture, hence corners at 0 and 16.
  TextureHandle det = handle(u, v, u + four, v + four);
  land->tiles[1]->texture_at(det, 0, 1);
  EXPECT_EQ(det.texture, land->detail_textures[0]);
  EXPECT_EQ(det.corner[0].x.raw(), 0);
  EXPECT_EQ(det.corner[3].x.raw(), 16 << 16);
  EXPECT_EQ(det.corner[3].y.raw(), 16 << 16);
  TextureHandle off = handle(u, v, u + four, v + four);
  // The last argument turns detail off, and level 0 then falls back to the default texture because
  // it isn't loaded.
  land->tiles[1]->texture_at(off, 0, 0);
  EXPECT_EQ(off.texture, &default_texture());
  // 200 / 4 is pixel 50, on the half of the detail map that holds 0.
  const Fixpoint east = Fixpoint::from_int(200);
  TextureHandle plain = handle(east, v, east + four, v + four);
  land->tiles[1]->texture_at(plain, 0, 1);
  EXPECT_EQ(plain.texture, &default_texture());
  // Through the east-west view of tile 1, x = 200 on the map is 55 on the data tile.
  TextureHandle viewed = handle(east, v, east + four, v + four);
  land->map[0][2]->texture_at(viewed, 0, 1);
  EXPECT_EQ(viewed.texture, land->detail_textures[0]);

  // Starting from -1 shows that the query writes the flag, since neither answer is -1.
  int on_detail = -1;
  Fixpoint height;
  land->height_and_surface_at(height, QVec3(Fixpoint::from_int(256 + 40), v, zero), &on_detail);
  EXPECT_EQ(on_detail, 1);
  land->height_and_surface_at(height, QVec3(Fixpoint::from_int(256 + 200), v, zero), &on_detail);
  EXPECT_EQ(on_detail, 0);
}

// The surface query's square reaches 4 units past the point, so through a
// mirrored view it can start a little before the data tile's edge: the
// detail lookup stays on the map's edge pixel.
TEST_F(LandTest, SurfaceQueryAtTheMirrorEdgeReadsTheDetailMapsEdge) {
  auto land = open();
  const Fixpoint zero = Fixpoint::from_raw(0);
  Fixpoint height;
  // Map column 2 is tile 1 mirrored east-west: x = 767 is the data tile's
  // x = 0, on the detail map's west half; map row 1 mirrors it north-south.
  for (int y : {0, 3, 255, 511}) {
    // For x = 767 the square runs from 255 to 259 within the map tile. Mirrored, that is just
    // under 1 down to just under -3, which would be detail pixel -1 if the lookup did not stay on
    // the edge.
    int on_detail = -1;
    land->height_and_surface_at(height, QVec3(Fixpoint::from_int(767), Fixpoint::from_int(y), zero), &on_detail);
    EXPECT_EQ(on_detail, 1) << y;
  }
  // The east edge of the data tile, seen from its own side, has no detail.
  int on_detail = -1;
  land->height_and_surface_at(height, QVec3(Fixpoint::from_int(512), Fixpoint::from_int(0), zero), &on_detail);
  EXPECT_EQ(on_detail, 0);
}

TEST_F(LandTest, UsageBitsAreTheDataTilesThroughEveryView) {
  auto land = open();
  DataTile* t0 = land->tiles[0];
  land->map[1][3]->touch(0);  // half turn of tile 0
  EXPECT_EQ(t0->usage, 1);
  land->map[0][3]->touch(5);
  land->map[1][0]->touch(8);  // sets nothing
  // touch(0) set bit 0 and touch(5) set bit 5, through two different views, giving 0x01 | 0x20 =
  // 0x21. Level 8 has no bit.
  EXPECT_EQ(land->map[1][0]->get_usage_stats(), 0x21);
  land->map[1][0]->clear_usage_stats();
  EXPECT_EQ(t0->usage, 0);
  EXPECT_EQ(land->tiles[1]->usage, 0);
  EXPECT_EQ(land->map[0][2]->generalised_colour_index(), 1);  // the default checker's first texel
  load(*land, 1, 8);
  // The colour index comes from the first texel of level 8, so loading that level changes the
  // answer seen through the view.
  EXPECT_EQ(land->map[0][2]->generalised_colour_index(), land->tiles[1]->texture_levels[8]->image->data[0]);
}

TEST_F(LandTest, TextureBitmapsOfTheViewsAreMirrored) {
  auto land = open();
  // A 3 x 2 level in place of tile 0's level 7.
  unsigned char s[6] = {1, 2, 3, 4, 5, 6};
  Texture odd(new ByteImage(3, 2, s), 0);
  land->tiles[0]->texture_levels[7] = &odd;
  struct Case {
    int col, row;
    Bytes want;
  } cases[] = {{0, 0, {1, 2, 3, 4, 5, 6}},
               {3, 0, {3, 2, 1, 6, 5, 4}},
               {0, 1, {4, 5, 6, 1, 2, 3}},
               {3, 1, {6, 5, 4, 3, 2, 1}}};
  for (const Case& c : cases) {
    unsigned char out_bits[16] = {};
    grs_bitmap out;
    out.bits = out_bits;
    land->map[c.row][c.col]->GetTextureBitmap(7, &out);
    // The copy goes into the caller's buffer and leaves the bits pointer alone; the size and row
    // stride are filled in by the call.
    EXPECT_EQ(out.bits, out_bits);
    EXPECT_EQ(out.w, 3);
    EXPECT_EQ(out.h, 2);
    EXPECT_EQ(out.row, 3);
    EXPECT_EQ(Bytes(out_bits, out_bits + 6), c.want) << c.col << "," << c.row;
  }
  // odd is a local declared after land and so destroyed before it; putting the default back keeps
  // the land's destructor from meeting a dangling pointer.
  land->tiles[0]->texture_levels[7] = &default_texture();
}

TEST_F(LandTest, HeightsArePlanarOverTheGridTriangles) {
  auto land = open();
  land->set_detail(2);
  ASSERT_EQ(land->min_level, 2);
  // Equals kBase + kScale * h exactly. For (2, 1) on tile 0, h is 11, so the height is 51260 raw
  // above the base.
  auto z = [](int i, int j, int t) { return kBase + int32_t((int64_t(kScale) * (h(i, j, t) << 16)) >> 16); };
  auto at = [&](int32_t x, int32_t y) {
    Fixpoint out;
    land->height_at(out, QVec3(Fixpoint::from_raw(x), Fixpoint::from_raw(y), Fixpoint::from_raw(0)));
    return out.raw();
  };
  // Grid vertices give the stored heights exactly.
  for (int i : {0, 1, 5, 63})
    for (int j : {0, 2, 63}) ASSERT_EQ(at(i * 4 << 16, j * 4 << 16), z(i, j, 0)) << i << "," << j;
  EXPECT_EQ(at((256 + 8) << 16, 12 << 16), z(2, 3, 1));

  // Near and far triangle of the cell at (8, 4), written out: the diagonal
  // itself (fx + fy = 4.0) is on the far side.
  auto fixmul = [](int64_t a, int64_t b) { return int32_t((a * b) >> 16); };
  const int32_t z00 = z(2, 1, 0), z10 = z(3, 1, 0), z01 = z(2, 2, 0), z11 = z(3, 2, 0);
  // The near triangle starts from the corner z00 and adds the slope along each axis. fx >> 2 turns
  // an offset within the 4-unit cell into a fraction: 0x10000 becomes 0x4000, a quarter.
  auto near = [&](int32_t fx, int32_t fy) { return z00 + fixmul(fx >> 2, z10 - z00) + fixmul(fy >> 2, z01 - z00); };
  // The far triangle works back from the opposite corner z11, so its fractions are the distances
  // to the far edges.
  auto far = [&](int32_t fx, int32_t fy) {
    return z11 + fixmul((0x40000 - fx) >> 2, z01 - z11) + fixmul((0x40000 - fy) >> 2, z10 - z11);
  };
  // 0x18000 + 0x28000 is exactly 4.0 and counts as far; one raw step less in fy makes it near.
  struct Case {
    int32_t fx, fy;
    bool far_side;
  } cases[] = {{0x10000, 0x10000, false}, {0x18000, 0x28000, true}, {0x18000, 0x27FFF, false},
               {0x3FFFF, 0x3FFFF, true},  {0x0, 0x3FFFF, false},     {0x40000 - 0x1357, 0x1357, true}};
  for (const Case& c : cases)
    EXPECT_EQ(at((8 << 16) + c.fx, (4 << 16) + c.fy), c.far_side ? far(c.fx, c.fy) : near(c.fx, c.fy))
        << c.fx << "," << c.fy;
  // The fixture's scale makes the two triangles' formulas differ on the diagonal.
  EXPECT_NE(far(0x40000 - 0x1357, 0x1357), near(0x40000 - 0x1357, 0x1357));

  // x = -1 is x = 1023 of the map, and y wraps the same way.
  EXPECT_EQ(at(-0x8000, 0x30000), at((1024 << 16) - 0x8000, 0x30000));
  EXPECT_EQ(at(0x50000, -0x1234), at(0x50000, (512 << 16) - 0x1234));

  // Setting 1 samples the grid of level 6: (64, 0) is pixel (1, 0) of image
  // 4, and (32, 0) lies half-way to it from pixel (0, 0).
  land->set_detail(1);
  const ByteImage* img4 = land->tiles[0]->height_images[4];
  const int32_t za = kBase + int32_t((int64_t(kScale) * (img4->at(0, 0) << 16)) >> 16);
  const int32_t zb = kBase + int32_t((int64_t(kScale) * (img4->at(1, 0) << 16)) >> 16);
  EXPECT_EQ(at(64 << 16, 0), zb);
  // 32 of 64 units is the fraction 0x8000, and with fy = 0 the point is on the near side.
  EXPECT_EQ(at(32 << 16, 0), za + fixmul(0x8000, zb - za));
}

TEST_F(LandTest, NormalsOfBothTriangles) {
  auto land = open();
  land->set_detail(3);
  // Leaves out the base height, which cancels in the differences a normal is made of.
  auto zs = [](int i, int j) { return int32_t((int64_t(kScale) * (h(i, j, 0) << 16)) >> 16); };
  QVec3 n;
  // The point (9, 4.5) is at (1, 0.5) in the cell at (8, 4), on the near side. The normal is not
  // scaled to unit length: x and y are height drops across one cell, and z is the cell size 4,
  // which is also returned.
  const Fixpoint g = land->normal_at(QVec3(Fixpoint::from_raw(0x90000), Fixpoint::from_raw(0x48000), Fixpoint::from_raw(0)), n);
  EXPECT_EQ(g.raw(), 4 << 16);
  EXPECT_EQ(n.x.raw(), zs(2, 1) - zs(3, 1));
  EXPECT_EQ(n.y.raw(), zs(2, 1) - zs(2, 2));
  EXPECT_EQ(n.z.raw(), 4 << 16);
  // (11, 7) is at (3, 3) in the same cell, so the far side's edges through z11 are used.
  land->normal_at(QVec3(Fixpoint::from_raw(0xB0000), Fixpoint::from_raw(0x70000), Fixpoint::from_raw(0)), n);
  EXPECT_EQ(n.x.raw(), zs(2, 2) - zs(3, 2));
  EXPECT_EQ(n.y.raw(), zs(3, 1) - zs(3, 2));
}

TEST_F(LandTest, WrapPositionTakesOneStepPerAxis) {
  auto land = open();  // 1024 x 512 world units
  // The result packs the step taken on x into the high 16 bits and on y into the low 16: 1 past
  // the upper edge, 0xFFFF, that is -1, below zero. From x = 2048 one step leaves 1024, still
  // outside the map, so a position further away is not brought in by one call.
  struct Case {
    double x, y, to_x, to_y;
    uint32_t result;
  } cases[] = {
      {-10, 5, 1014, 5, 0xFFFF0000u},   {1024.5, -3, 0.5, 509, 0x0001FFFFu}, {5, 5, 5, 5, 0},
      {2048, 0, 1024, 0, 0x00010000u}, {1023.99, 511.5, 1023.99, 511.5, 0}, {3, 512, 3, 0, 1},
  };
  for (const Case& c : cases) {
    QVec3 p(Fixpoint::from_double(c.x), Fixpoint::from_double(c.y), Fixpoint::from_int(7));
    EXPECT_EQ(uint32_t(land->wrap_position(p)), c.result) << c.x << "," << c.y;
    EXPECT_EQ(p.x, Fixpoint::from_double(c.to_x));
    EXPECT_EQ(p.y, Fixpoint::from_double(c.to_y));
    EXPECT_EQ(p.z.raw(), 7 << 16);
  }
}

TEST_F(LandTest, DetailSettingsAndTextureBias) {
  auto land = open();
  // Entry 0 equals entry 8 in each of these tables. Setting 1 differs from the rest in min_level
  // as well: 6 against 2, a grid of 64 units instead of 4.
  struct Case {
    int setting;
    int quality[9];
    int radius, min_level;
  } cases[] = {
      {1, {4, 1, 3, 3, 3, 3, 3, 3, 4}, 8500, 6}, {2, {5, 1, 3, 4, 4, 4, 5, 5, 5}, 500, 2},
      {3, {6, 1, 5, 5, 5, 5, 5, 5, 6}, 800, 2},  {4, {8, 2, 4, 5, 7, 7, 7, 7, 8}, 1000, 2},
      {5, {8, 2, 5, 7, 7, 7, 7, 7, 8}, 1000, 2}, {6, {10, 2, 8, 8, 7, 7, 6, 6, 10}, 1200, 2},
  };
  for (const Case& c : cases) {
    land->set_detail(Land::DetailSetting(c.setting));
    EXPECT_EQ(std::vector<int>(land->quality, land->quality + 9), std::vector<int>(c.quality, c.quality + 9));
    EXPECT_EQ(land->per_map_radius, c.radius);
    EXPECT_EQ(land->min_level, c.min_level);
    EXPECT_EQ(land->detail_setting, c.setting);
    EXPECT_EQ(spy.quality, land->quality);
  }
  EXPECT_EQ(spy.meshes, 6);
  // The setting number is stored and the hook still runs, though the quality table and radius stay
  // as they were.
  land->set_detail(7);  // keeps setting 6's table
  EXPECT_EQ(land->detail_setting, 7);
  EXPECT_EQ(land->quality[2], 8);
  EXPECT_EQ(land->per_map_radius, 1200);
  EXPECT_EQ(spy.meshes, 7);
  const int table[9] = {0, 0, 9, 9, 9, 9, 9, 9, 11};
  land->set_detail_table(table, 42, 3);
  // The first two entries of the given table are replaced: entry 0 takes the value of entry 8, and
  // entry 1 becomes 2.
  EXPECT_EQ(land->quality[0], 11);
  EXPECT_EQ(land->quality[1], 2);
  EXPECT_EQ(land->min_level, 3);
  EXPECT_EQ(spy.meshes, 8);

  // The wanted values equal b + 1 minus the whole part of log2(a), with a = 0 treated like 1. For
  // a = 640 that is -6 + 1 - 9 = -14; 1023 and 1024 straddle a power of two.
  struct Bias {
    int a, b, want;
  } biases[] = {{1, 0, 1}, {0, 2, 3}, {640, -6, -14}, {1024, 0, -9}, {1023, 0, -8}};
  for (const Bias& b : biases) {
    land->set_texture_bias(b.a, b.b);
    EXPECT_EQ(land->texture_bias, b.want) << b.a;
  }
}

TEST_F(LandTest, DetailMapPresenceFollowsTheInfoRecord) {
  auto land = open();
  Bytes ones(64 * 64, 1);
  // Tile 0's info says no detail map, though one exists now.
  {
    const int f = ResOpenResFile("more.res", ROM_CREATE, true);
    // Image writes go to the file set here, so the id is switched before the first write and again
    // once the file is reopened for reading.
    ResImage::set_catresfileid(f);
    ByteImage map(64, 64, ones.data());
    ResImage::write(&map, DataTile::detail_map_id(0), 1);
    // Tile 5: images and a detail map but no info record.
    for (int i = 0; i < 7; i++) {
      ByteImage img(64u >> i, 64u >> i);
      img.fill(3);
      ResImage::write(&img, DataTile::height_id(5, i), 1);
    }
    ResImage::write(&map, DataTile::detail_map_id(5), 1);
    ResCloseResFile(f);
    ResImage::set_catresfileid(ResOpenResFile("more.res", ROM_READ));
  }
  std::unique_ptr<DataTile> t0(DataTile::read(*land, 0, 0));
  EXPECT_EQ(t0->detail_map, nullptr);
  std::unique_ptr<DataTile> t5(DataTile::read(*land, 0, 5));
  EXPECT_EQ(t5->detail_map, nullptr);
  // Level 8 reads the last image, a single pixel holding 3, which shows that the tile's heights
  // loaded without an info record.
  EXPECT_EQ(t5->height_index_at(ImageCoOrd(255, 255), 8), 3);
  std::unique_ptr<DataTile> t1(DataTile::read(*land, 0, 1));
  EXPECT_NE(t1->detail_map, nullptr);
}

TEST_F(LandTest, RefusesTilesWhoseLookupsWouldLeaveTheirImages) {
  auto land = open();
  // Writes a full tile in which two things vary: the size of height image 0 and one detail pixel.
  // It leaves the file open as the current catalogue.
  auto write_tile = [](const char* name, int t, unsigned side0, int detail_value) {
    const int f = ResOpenResFile(name, ROM_CREATE, true);
    ResImage::set_catresfileid(f);
    for (int i = 0; i < 7; i++) {
      ByteImage img(i == 0 ? side0 : 64u >> i, i == 0 ? side0 : 64u >> i);
      img.fill(1);
      ResImage::write(&img, DataTile::height_id(t, i), 1);
    }
    DataTileInfo info;
    // Marks the detail map as present; without it the map would be passed over and tile 7 would be
    // accepted.
    info.bytes[1] = 1;
    info.write_res(f, DataTile::info_id(t));
    ByteImage map(64, 64);
    map.fill(0);
    // The value sits in the last pixel, so a check that stops early would miss it. As values count
    // from 1, 1 is the highest that a land with one detail texture accepts.
    map.at(63, 63) = static_cast<unsigned char>(detail_value);
    ResImage::write(&map, DataTile::detail_map_id(t), 1);
    ResCloseResFile(f);
    ResImage::set_catresfileid(ResOpenResFile(name, ROM_READ));
  };
  write_tile("t6.res", 6, 32, 0);
  write_tile("t7.res", 7, 64, 2);  // the land has one detail texture
  write_tile("t8.res", 8, 64, 1);
  EXPECT_EQ(fatal_message([&] { delete DataTile::read(*land, 0, 6); }),
            "ERROR: DataTile: tile 6 height image 0 is 32x32, not 64x64\n");
  EXPECT_EQ(fatal_message([&] { delete DataTile::read(*land, 0, 7); }),
            "ERROR: DataTile: tile 7 detail map names detail texture 2 of 1\n");
  EXPECT_EQ(fatal_message([&] { delete DataTile::read(*land, 0, 8); }), "");
}

// The detail path maps a facet onto 16 x 16 texels; a detail texture of
// another size is refused, as the tiles' images are.
TEST_F(LandTest, RefusesDetailTexturesOfAnotherSize) {
  struct Case {
    unsigned w, h;
    std::string message;
  } cases[] = {
      {16, 16, ""},
      {8, 8, "ERROR: Land::Land(): detail texture 0 is 8x8, not 16x16\n"},
      {32, 32, "ERROR: Land::Land(): detail texture 0 is 32x32, not 16x16\n"},
      {16, 8, "ERROR: Land::Land(): detail texture 0 is 16x8, not 16x16\n"},
      {20, 20, "ERROR: Land::Land(): detail texture 0 is 20x20, not 16x16\n"},
  };
  for (const Case& c : cases) {
    // Restarting the resource system drops the files of the previous case, so their detail texture
    // cannot be found again.
    ResShutdown();
    ResStartup();
    const int cat = ResOpenResFile("cat00.res", ROM_READ);
    ASSERT_GE(cat, 0);
    // The file opened later wins the clash of ids.
    const int f = ResOpenResFile("detail.res", ROM_CREATE, true);
    ASSERT_GE(f, 0);
    ResImage::set_catresfileid(f);
    ByteImage img(c.w, c.h);
    img.fill(5);
    ASSERT_EQ(ResImage::write(&img, Land::first_detail_texture_id, 1), 0);
    ResCloseResFile(f);
    ASSERT_GE(ResOpenResFile("detail.res", ROM_READ), 0);
    ResImage::set_catresfileid(cat);
    // Declared outside the lambda so that an accepted land can be inspected afterwards; for a
    // refused one it stays null.
    std::unique_ptr<Land> land;
    EXPECT_EQ(fatal_message([&] { land = std::make_unique<Land>(cat, nullptr); }), c.message) << c.w << "x" << c.h;
    if (land) {
      EXPECT_EQ(land->detail_textures[0]->image->data[0], 5);
    }
    land.reset();
    if (ObjSystemReady()) FreeObjSystem();  // a refused land never ran its destructor
  }
}

TEST_F(LandTest, RefusesMalformedHeaders) {
  // Bytes that are not set stay 0xAB. A size below 20 gets no fields, since they would not fit.
  auto header = [](int32_t across, int32_t down, int32_t n, size_t size) {
    Bytes b(size, 0xAB);
    if (size >= 20) {
      PutLE32(b.data(), uint32_t(across));
      PutLE32(b.data() + 4, uint32_t(down));
      PutLE32(b.data() + 8, uint32_t(n));
    }
    return b;
  };
  const std::string no_header = "ERROR: Land::Land(): no land header (res 2056: type 51, 20..24 bytes)\n";
  // The limit applies to the number of tiles, but the sides need checks of their own. -4 x -4
  // multiplies to a plausible 16, and 65536 x 65536 is 2^32, which is 0 in 32 bits.
  struct Case {
    const char* name;
    Bytes body;
    uint8_t type;
    std::string message;
  } cases[] = {
      {"19 bytes", header(1, 1, 0, 19), 51, no_header},
      {"25 bytes", header(1, 1, 0, 25), 51, no_header},
      {"type 50", header(1, 1, 0, 20), 50, no_header},
      {"no tiles across", header(0, 1, 0, 20), 51, "ERROR: Land::Land(): a land of 0 x 1 tiles (1 to 100 tiles)\n"},
      {"no tiles down", header(3, 0, 0, 24), 51, "ERROR: Land::Land(): a land of 3 x 0 tiles (1 to 100 tiles)\n"},
      {"negative", header(-4, -4, 0, 20), 51, "ERROR: Land::Land(): a land of -4 x -4 tiles (1 to 100 tiles)\n"},
      {"101 tiles", header(101, 1, 0, 20), 51, "ERROR: Land::Land(): a land of 101 x 1 tiles (1 to 100 tiles)\n"},
      {"11 x 10", header(11, 10, 0, 20), 51, "ERROR: Land::Land(): a land of 11 x 10 tiles (1 to 100 tiles)\n"},
      {"wraps to 0", header(65536, 65536, 0, 20), 51,
       "ERROR: Land::Land(): a land of 65536 x 65536 tiles (1 to 100 tiles)\n"},
      {"256 detail textures", header(1, 1, 256, 20), 51, "ERROR: Too many detail textures: 256\n"},
      {"negative detail count", header(1, 1, -1, 20), 51, "ERROR: Land::Land(): -1 detail textures\n"},
  };
  for (const Case& c : cases) {
    ResShutdown();
    ResStartup();
    extra("h.res", LandHeader::res_id, c.body, c.type);
    EXPECT_EQ(fatal_message([&] { Land land(0, nullptr); }), c.message) << c.name;
    // A refused header must be caught before the land starts the object system, as no destructor
    // runs after a failed construction.
    EXPECT_FALSE(ObjSystemReady()) << c.name;
  }
  // With no resource file open, a missing header gives the same message as one of the wrong type
  // or size.
  ResShutdown();
  ResStartup();
  EXPECT_EQ(fatal_message([&] { Land land(0, nullptr); }), no_header);

  // 24 bytes are taken; the first 20 count.
  extra("h.res", LandHeader::res_id, header(3, 2, 5, 24), 51);
  LandHeader got;
  ASSERT_EQ(Land::read_header(&got), 0);
  EXPECT_EQ(got.across, 3);
  EXPECT_EQ(got.down, 2);
  EXPECT_EQ(got.num_detail_textures, 5);
  // The header helper leaves bytes 12 to 15 at 0xAB, so this shows that the base height is read
  // from that offset.
  EXPECT_EQ(got.height_base.raw(), int32_t(0xABABABAB));
}

TEST_F(LandTest, CoarseLevelsAreTheQuadrantsOfTheNextLevel) {
  ASSERT_EQ(gri_init(), 0);  // the 2D library draws once started
  auto land = open();
  // Level 3 of the coarse set is put together from level 4 of the tiles, so levels 4 to 8 are
  // enough and level 3 is not loaded.
  for (int t = 0; t < 2; t++)
    for (int level = 4; level <= 8; level++) load(*land, t, level);
  EXPECT_EQ(land->coarse_texture(3, 0, 0), nullptr);
  // Static storage keeps the canvas valid after the test, because the 2D library's current canvas
  // pointer still refers to it.
  static uint8_t screen_bits[8 * 8];
  static grs_canvas screen;
  gr_init_canvas(&screen, screen_bits, BMT_FLAT8, 8, 8);
  gr_set_canvas(&screen);
  land->make_coarse_levels();
  // Building the levels must leave the caller's canvas current.
  EXPECT_EQ(grd_canvas, &screen);
  for (int i = 3; i <= 8; i++)
    for (int k = 0; k < 2; k++) {
      Texture* c = land->coarse_texture(i, 0, k);
      ASSERT_NE(c, nullptr);
      const unsigned side = 256u >> i;
      ASSERT_EQ(c->image->width, side);
      ASSERT_EQ(c->bitmap.w, int(side));
      // One texel cannot be split into quadrants, so the last level takes the texel of the
      // north-west tile of its 2 x 2 block.
      if (i == 8) {
        // map[0][2k]: tile 0 itself, or the east-west view of tile 1.
        EXPECT_EQ(c->image->data[0], land->tiles[k == 0 ? 0 : 1]->texture_levels[8]->image->data[0]);
        continue;
      }
      const unsigned half = side / 2;
      for (unsigned qy = 0; qy < 2; qy++)
        for (unsigned qx = 0; qx < 2; qx++) {
          // Entry k covers map columns 2k and 2k + 1 and both rows. For k = 1 those are columns 2
          // and 3, the mirrored views of tiles 1 and 0.
          const unsigned col = 2 * k + qx;
          const int t = col < 2 ? int(col) : int(3 - col);
          const bool flip_x = col >= 2, flip_y = qy >= 1;
          // Level i + 1 has half the side of level i, so each quadrant is a plain copy without
          // resampling: at i = 3, four 16 x 16 images fill 32 x 32.
          const ByteImage* src = land->tiles[t]->texture_levels[i + 1]->image;
          for (unsigned y = 0; y < half; y++)
            for (unsigned x = 0; x < half; x++)
              ASSERT_EQ(c->image->at(qx * half + x, qy * half + y),
                        src->at(flip_x ? half - 1 - x : x, flip_y ? half - 1 - y : y))
                  << "level " << i << " entry " << k << " quadrant " << qx << "," << qy << " at " << x << "," << y;
        }
    }
  land->free_coarse_levels();
  EXPECT_EQ(land->coarse_texture(5, 0, 1), nullptr);
}

TEST_F(LandTest, HeaderAndHeightRange) {
  auto land = open();
  Fixpoint lo, hi;
  land->height_range(lo, hi);
  EXPECT_EQ(lo.raw(), kBase);  // h(0, 0, 0) = 0
  // The top byte value does occur: h(0, 51, 0) is 5 * 51 = 255.
  EXPECT_EQ(hi.raw(), kBase + int32_t((int64_t(kScale) * (255 << 16)) >> 16));
  const int f = ResOpenResFile("hdr.res", ROM_CREATE, true);
  EXPECT_EQ(land->write_header(f), 0);
  ResCloseResFile(f);
  const Bytes b = read_file("hdr.res");
  ASSERT_GE(b.size(), 148u);
  // The 20 header bytes start at offset 128: 2 across, 1 down and 1 detail texture, then the base
  // and the scale, little-endian. 100 << 16 is stored as 0, 0, 100, 0 and 0x1234 as 0x34, 0x12, 0,
  // 0.
  EXPECT_EQ(Bytes(b.begin() + 128, b.begin() + 148),
            (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 100, 0, 0x34, 0x12, 0, 0}));
  EXPECT_EQ(land->write_header(9), -2);
}

}  // namespace
