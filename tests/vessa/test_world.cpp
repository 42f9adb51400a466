/*
 * Builds a small world from formulas, writes it to a resource catalogue and loads it back,
 * checking tables, tiles, sky and places against the same formulas. The catalogue's bytes are made
 * once and kept in memory; each WorldTest starts from a whole copy, which helpers then damage one
 * resource at a time. A refused load must give a message and leave no palette or open file behind.
 * The world's tables are static pointers that go null with the world, so tests copy what they need
 * before deleting it. The last tests cover the text form of places and catalogue names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "image.h"
#include "imagecoord.h"
#include "land.h"
#include "landfix.h"
#include "palette.h"
#include "qzbytes.h"
#include "res.h"
#include "resimage.h"
#include "tile.h"
#include "vessafix.h"
#include "world.h"

namespace {

// The fixture world: 3 x 2 data tiles; tile 5 (column 2, row 1) is level at
// height index 55, the others slope; the 3-3-2 palette.
constexpr int kAcross = 3, kDown = 2;
// Sloping tiles stay below the mask: the largest value in a 64 x 64 image is 63 + 2 * 63 + 7 * 4 =
// 217.
int h(int i, int j, int t) { return t == 5 ? 55 : (i + 2 * j + 7 * t) & 255; }
// Within a row x is only XORed with a constant, so each of the 256 indices occurs once per row and
// a shifted or swapped row shows up.
int texel(int x, int y, int t) { return (x ^ (y * 3) ^ (t * 17)) & 255; }
// Each 16 x 16 block has its own index: (35, 20) gives 2 + 1 * 16 = 18. All 256 indices therefore
// occur, each on 256 pixels.
int sky_pixel(int x, int y) { return (x / 16 + y / 16 * 16) & 255; }

WorldPlaces fixture_places() {
  WorldPlaces p;
  for (int i = 0; i < WorldPlaces::count; i++) {
    WorldPlace::PlaceData& d = p[i].data;
    d.column = i % kAcross;
    d.row = i % kDown;
    d.x = 10 + i;
    d.y = 20 + 2 * i;
    d.heading_x = Fixpoint::from_int(i);
    // A raw step of 0x8000 is one half, so place 1 has heading_y -0.5 and the decimal text form is
    // exact for every place.
    d.heading_y = Fixpoint::from_raw(-0x8000 * i);
  }
  // Place 0 lies on tile 2 + 1 * 3 = 5, the level one, and its heading (3, 4) has length 5, which
  // keeps the expected position and direction easy to work out.
  p[0].data = {2, 1, 10, 20, Fixpoint::from_int(3), Fixpoint::from_int(4)};
  return p;
}

// A world in its building form (the caller deletes it).
World* build_world() {
  Land* land = new Land(ImageCoOrd(kAcross, kDown));
  // Base 0 and scale 1 make a height index equal to the height itself, so index 55 reads back as
  // 55.
  land->height_base = Fixpoint::from_int(0);
  land->height_scale = Fixpoint::from_int(1);
  for (int t = 0; t < kAcross * kDown; t++) {
    ByteImage* heights = image_of(64, 64, [t](unsigned i, unsigned j) { return h(int(i), int(j), t); });
    ByteImage* tex = image_of(256, 256, [t](unsigned x, unsigned y) { return texel(int(x), int(y), t); });
    tex->palette = &cube();
    // Tiles are stored row by row, and num_tiles runs along with t; the formulas and resource ids
    // rely on that order.
    land->tiles[land->num_tiles++] = new DataTile(*land, heights, tex, nullptr, 0, 0);
  }
  ByteImage* sky = image_of(256, 256, [](unsigned x, unsigned y) { return sky_pixel(int(x), int(y)); });
  return new World(land, sky, fixture_places(), cube());
}

// The fixture catalogue's bytes, written once.
const Bytes& catalogue_bytes() {
  // The static runs the build at the first call only. The world is deleted before the bytes are
  // returned, so its static tables are gone when a test begins.
  static Bytes bytes = [] {
    std::unique_ptr<World> w(build_world());
    EXPECT_EQ(w->write_res("fixture.res"), 0);
    return read_file("fixture.res");
  }();
  return bytes;
}

// Edits of the catalogue file: a resource taken out, or put in again with
// other bytes.
void kill(const char* name, int id) {
  // In these helpers a failed ASSERT leaves only the helper; the calling test goes on.
  const int f = ResOpenResFile(name, ROM_MODIFY, true);
  ASSERT_GE(f, 0);
  ResKill(Id(id));
  ASSERT_EQ(ResCloseResFile(f), 0);
}

void replace(const char* name, int id, const Bytes& body, int type, uint8_t flags = 0) {
  const int f = ResOpenResFile(name, ROM_MODIFY, true);
  ASSERT_GE(f, 0);
  // The old resource goes first, so that the id is free for the new one.
  ResKill(Id(id));
  // An empty body still gets a block of one byte, while the resource is made with size 0.
  void* block = ResMalloc(body.size() ? body.size() : 1);
  memcpy(block, body.data(), body.size());
  ASSERT_TRUE(ResMake(Id(id), block, uint32_t(body.size()), uint8_t(type), f, flags));
  // Writing goes by id, so it has to come before the entry is deleted.
  ASSERT_GT(ResWrite(Id(id)), 0);
  ResDeleteEntry(Id(id));
  ASSERT_EQ(ResCloseResFile(f), 0);
}

void replace_picture(const char* name, int id, unsigned w, unsigned hgt) {
  const int f = ResOpenResFile(name, ROM_MODIFY, true);
  ASSERT_GE(f, 0);
  ResKill(Id(id));
  // ResImage::write takes no file argument; the catalogue id set here tells it where to write. It
  // returns to -1 before the file is closed, so that it never names a closed file.
  ResImage::set_catresfileid(f);
  ByteImage img(w, hgt);
  img.fill(9);
  ASSERT_EQ(ResImage::write(&img, id, 1), 0);
  ResImage::set_catresfileid(-1);
  ASSERT_EQ(ResCloseResFile(f), 0);
}

// The fixture's land header with n detail textures.
Bytes land_header(int n) {
  // Across is at offset 0, down at 4 and the number of detail textures at 8; the scale at 16 is
  // 1.0, raw 65536. The remaining bytes stay zero.
  Bytes b(LandHeader::bytes, 0);
  PutLE32(b.data(), kAcross);
  PutLE32(b.data() + 4, kDown);
  PutLE32(b.data() + 8, uint32_t(n));
  PutLE32(b.data() + 16, uint32_t(Fixpoint::from_int(1).raw()));
  return b;
}

// One detail texture of the given size, named by the header.
void with_detail_texture(unsigned w, unsigned hgt) {
  // The header must name one detail texture, or the picture's size would not be looked at.
  replace("cat.res", 2056, land_header(1), 51);
  replace_picture("cat.res", Land::first_detail_texture_id, w, hgt);
}

class WorldTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // Each test gets its own whole file, so damage done by one cannot reach the next.
    write_file("cat.res", catalogue_bytes());
  }
};

TEST_F(WorldTest, LoadsOrRefusesDamagedCatalogues) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* refusal;  // part of the message; null: loads
  };
  // Several sizes sit right beside the accepted one: a palette is 256 * 3 = 768 bytes, the places
  // are 13 * 24 = 312, and texture level 3 is 32 * 32 = 1024. The compressed level 0 has its full
  // 256 * 256 = 65536 bytes, so only the flag can refuse it. An absent detail texture matters only
  // when the header names it, which is why the whole catalogue loads without one.
  const Case cases[] = {
      {"whole", [] {}, nullptr},
      {"no palette", [] { kill("cat.res", 2048); }, "palette==NULL in World::World"},
      {"short palette", [] { replace("cat.res", 2048, Bytes(767, 1), 48); }, "palette==NULL in World::World"},
      {"no haze table", [] { kill("cat.res", 2049); }, "no haze table"},
      {"haze of another type", [] { replace("cat.res", 2049, Bytes(65792, 1), 50); }, "no haze table"},
      {"no sky picture", [] { kill("cat.res", 2054); }, "sky-layer picture"},
      {"128 x 128 sky", [] { replace_picture("cat.res", 2054, 128, 128); }, "sky-layer picture"},
      {"no places", [] { kill("cat.res", 2055); }, "no places"},
      {"311 bytes of places", [] { replace("cat.res", 2055, Bytes(311, 0), 55); }, "no places"},
      {"313 bytes of places", [] { replace("cat.res", 2055, Bytes(313, 0), 55); }, "no places"},
      {"no land header", [] { kill("cat.res", 2056); }, "no land header"},
      {"28-byte land header", [] { replace("cat.res", 2056, Bytes(28, 1), 51); }, "no land header"},
      {"land of no tiles", [] { replace("cat.res", 2056, Bytes(20, 0), 51); }, "a land of 0 x 0"},
      {"tile 4 without height image 1", [] { kill("cat.res", DataTile::height_id(4, 1)); },
       "tile 4: no 32 x 32 height image 1"},
      {"height image of another size", [] { replace_picture("cat.res", DataTile::height_id(2, 0), 64, 32); },
       "tile 2: no 64 x 64 height image 0"},
      {"tile 5 without level 8", [] { kill("cat.res", DataTile::texture_id(5, 8)); },
       "tile 5: no uncompressed texture level 8"},
      {"short level 3", [] { replace("cat.res", DataTile::texture_id(0, 3), Bytes(1023, 1), 53); },
       "tile 0: no uncompressed texture level 3"},
      {"compressed level 0", [] { replace("cat.res", DataTile::texture_id(1, 0), Bytes(65536, 1), 53, RDF_LZW); },
       "tile 1: no uncompressed texture level 0"},
      {"a 16 x 16 detail texture", [] { with_detail_texture(16, 16); }, nullptr},
      {"a detail texture named but absent",
       [] { replace("cat.res", 2056, land_header(1), 51); },
       "no 16 x 16 detail texture 0 (resource 2057)"},
      {"an 8 x 8 detail texture", [] { with_detail_texture(8, 8); }, "no 16 x 16 detail texture 0"},
      {"a 32 x 32 detail texture", [] { with_detail_texture(32, 32); }, "no 16 x 16 detail texture 0"},
      {"a 16 x 32 detail texture", [] { with_detail_texture(16, 32); }, "no 16 x 16 detail texture 0"},
      {"detail map named but absent", [] { replace("cat.res", DataTile::info_id(3), {0, 1, 0, 0}, 54); },
       "tile 3: no 64 x 64 detail map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undo the damage of the previous case.
    write_file("cat.res", catalogue_bytes());
    c.damage();
    std::unique_ptr<World> w;
    // w is assigned only if the constructor completes, so a refusal leaves it null; an empty
    // message means that nothing fatal happened.
    const std::string message = fatal_message([&] { w.reset(new World("cat.res", nullptr, nullptr)); });
    if (!c.refusal) {
      EXPECT_EQ(message, "");
      ASSERT_TRUE(w);
      EXPECT_TRUE(World::palette && World::haze_table && w->land && w->sky_layer);
      continue;
    }
    EXPECT_FALSE(w);
    EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
    EXPECT_NE(message.find("cat.res"), std::string::npos) << message;
    // Refused before anything was built or kept open.
    EXPECT_EQ(World::palette, nullptr);
    EXPECT_EQ(catresfileid, -1);
    EXPECT_EQ(ResOpenResFile("cat.res", ROM_READ), 0);  // the first slot is free again
    // Free the slot again, or the next case would not find slot 0 open.
    ResCloseResFile(0);
  }
  EXPECT_NE(fatal_message([] { World w("absent.res", nullptr, nullptr); }).find("No .res for reading"),
            std::string::npos);
}

TEST_F(WorldTest, AMissingShadeTableIsNull) {
  // Tables 0 to 3 have consecutive ids from 2050, so 2052 is index 2. Unlike the palette or haze
  // table, a missing one does not stop the load; users of shade_tables must expect null.
  kill("cat.res", 2052);
  World w("cat.res", nullptr, nullptr);
  EXPECT_TRUE(World::shade_tables[0] && World::shade_tables[1] && World::shade_tables[3]);
  EXPECT_EQ(World::shade_tables[2], nullptr);
}

TEST_F(WorldTest, WriteThenReadReproducesEveryTable) {
  std::unique_ptr<World> built(build_world());
  // These are copies, not pointers: deleting the built world below takes the static tables with
  // it.
  const Palette palette(*World::palette);
  const HazeTable haze(*World::haze_table);
  unsigned char shades[4][256];
  for (int i = 0; i < 4; i++) memcpy(shades[i], World::shade_tables[i]->table, 256);
  const WorldPlaces places = built->places;
  ASSERT_EQ(built->write_res("trip.res"), 0);
  built.reset();
  EXPECT_EQ(World::palette, nullptr);

  std::vector<const void*> tiles;
  // The callbacks are lambdas without captures, passed as plain functions. They can reach static
  // variables but not the test's locals, hence the static pointer to tiles.
  static std::vector<const void*>* seen;
  seen = &tiles;
  static const unsigned char* handed;
  // Cleared by assignment, since a static's initialiser would run only once in a process.
  handed = nullptr;
  World w("trip.res", [](const unsigned char* rgb) { handed = rgb; }, [](const void* t) { seen->push_back(t); });
  // The callback receives the world's own palette bytes, not a copy.
  EXPECT_EQ(handed, World::palette->data());
  EXPECT_EQ(memcmp(World::palette->data(), palette.data(), 768), 0);
  EXPECT_EQ(memcmp(World::haze_table->rows, haze.rows, sizeof haze.rows), 0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(memcmp(World::shade_tables[i]->table, shades[i], 256), 0) << i;
  for (int i = 0; i < WorldPlaces::count; i++) EXPECT_EQ(memcmp(&w.places[i].data, &places[i].data, 24), 0) << i;

  ASSERT_TRUE(w.land);
  EXPECT_EQ(w.land->across, kAcross);
  EXPECT_EQ(w.land->down, kDown);
  EXPECT_EQ(tiles.size(), size_t(kAcross * kDown));
  for (int t = 0; t < kAcross * kDown; t++) {
    const ByteImage* img = w.land->tiles[t]->height_images[0];
    for (unsigned j = 0; j < 64; j++)
      for (unsigned i = 0; i < 64; i++) ASSERT_EQ(img->at(i, j), h(int(i), int(j), t)) << t;
    // The finest level is read into a fresh texture by its id and compared with the formula that
    // filled the built tile.
    Texture level0(new ByteImage(256, 256), 0);
    ResImage::read(level0, DataTile::texture_id(t, 0));
    for (unsigned y = 0; y < 256; y++)
      for (unsigned x = 0; x < 256; x++) ASSERT_EQ(level0.image->at(x, y), texel(int(x), int(y), t)) << t;
  }

  // The sky ramp from the palette, cut into runs; the clear colour of the
  // sky picture is see-through.
  const auto ramp_colour = [&](int i) {
    // The colour runs from (200, 230, 255) at 0 to (167, 197, 255) at 255. Dividing before
    // multiplying carries the quotient's rounding into the product, so the order is part of the
    // expected value.
    const Fixpoint d = Fixpoint::from_int(33) * (Fixpoint::from_int(i) / Fixpoint::from_int(255));
    return palette.nearest_index(Fixpoint::from_int(200) - d, Fixpoint::from_int(230) - d, Fixpoint::from_int(255));
  };
  int runs = 0;
  for (int i = 0; i < 256; i++) {
    EXPECT_EQ(World::sky_ramp[i], ramp_colour(i)) << i;
    if (i == 0 || World::sky_ramp[i] != World::sky_ramp[i - 1]) {
      // Entry 0 of sky_runs holds the number of runs and the starts follow from entry 1, so the
      // first run, at 0, is in sky_runs[1].
      EXPECT_EQ(World::sky_runs[1 + runs], i);
      runs++;
    }
  }
  EXPECT_EQ(World::sky_runs[0], runs);
  // The last ramp colour is the clear one: pixels with that index become 0 on loading, and the
  // others keep their index.
  const int clear = World::sky_ramp[255];
  int cleared = 0;
  for (unsigned y = 0; y < 256; y++)
    for (unsigned x = 0; x < 256; x++) {
      const int p = sky_pixel(int(x), int(y));
      EXPECT_EQ(w.sky_layer->at(x, y), p == clear ? 0 : p);
      cleared += p == clear;
    }
  // Guards against a loop that never met the clear colour; every index occurs in the sky, so some
  // pixels must have been cleared.
  EXPECT_GT(cleared, 0);
}

TEST_F(WorldTest, PlacePositionAndDirection) {
  World w("cat.res", nullptr, nullptr);
  // Column 2, row 1, (10, 20): land point (522, 276) on the level tile.
  const QVec3 p = w.place_position(0);
  // 2 * 256 + 10 = 522 and 1 * 256 + 20 = 276; the y of a place is negated in the world, and the
  // heading's y below likewise.
  EXPECT_EQ(p, QVec3(Fixpoint::from_int(522), Fixpoint::from_int(-276), Fixpoint::from_int(55)));
  const QVec3 d = w.place_direction(0);  // heading (3, 4)
  EXPECT_EQ(d, QVec3(Fixpoint::from_int(3) / Fixpoint::from_int(5), -(Fixpoint::from_int(4) / Fixpoint::from_int(5)),
                     Fixpoint::from_raw(0)));
  // 0.6 * 65536 = 39321.6 and 0.8 * 65536 = 52428.8 lose their fractions before the sign of y is
  // turned.
  EXPECT_EQ(d.x.raw(), 39321);
  EXPECT_EQ(d.y.raw(), -52428);
  // A zero heading comes back as it is; (2, -1) is scaled to unit length.
  w.places[1].data.heading_x = w.places[1].data.heading_y = Fixpoint::from_raw(0);
  EXPECT_EQ(w.place_direction(1), QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)));
  // Heading (0, -2) has length 2, so the world's y is -(-2 / 2) = 1.
  w.places[2].data.heading_x = Fixpoint::from_int(0);
  w.places[2].data.heading_y = Fixpoint::from_int(-2);
  EXPECT_EQ(w.place_direction(2), QVec3(Fixpoint::from_raw(0), Fixpoint::from_int(1), Fixpoint::from_raw(0)));
  // One past the last of the 13 places, then one before the first.
  EXPECT_NE(fatal_message([&] { w.place_position(13); }), "");
  EXPECT_NE(fatal_message([&] { w.place_direction(-1); }), "");

  w.set_view_scale(640, 0);
  EXPECT_EQ(w.land->texture_bias, 0 + 1 - 9);
}

TEST_F(WorldTest, WriteReportsAFileItCannotMake) {
  std::unique_ptr<World> w(build_world());
  // An unwritable path is answered with -1 and no fatal message, and the catalogue id must not
  // stay set.
  EXPECT_EQ(w->write_res("no/such/folder/cat.res"), -1);
  EXPECT_EQ(catresfileid, -1);
}

TEST(WorldPlaceText, RowFirstThenColumnAndHeadingsAsDecimals) {
  WorldPlaces p = fixture_places();
  std::ostringstream out;
  p.write(out);
  std::istringstream lines(out.str());
  std::string first;
  std::getline(lines, first);
  // Column is stored first but row is written first: place 0 has column 2 and row 1.
  EXPECT_EQ(first, "1 2  10 20  3 4");
  std::getline(lines, first);
  EXPECT_EQ(first, "1 1  11 22  1 -0.5");
  WorldPlaces back;
  std::istringstream in(out.str());
  back.read(in);
  for (int i = 0; i < WorldPlaces::count; i++) EXPECT_EQ(memcmp(&back[i].data, &p[i].data, 24), 0) << i;
  // Headings read as trunc(d * 65536).
  WorldPlace q;
  // The row and column lie outside the fixture's 3 x 2 land, yet are read as they stand. -0.8 *
  // 65536 = -52428.8 is cut towards zero, to -52428.
  std::istringstream one("7 3  200 100  0.6 -0.8");
  q.read(one);
  EXPECT_EQ(q.data.row, 7);
  EXPECT_EQ(q.data.column, 3);
  EXPECT_EQ(q.data.x, 200);
  EXPECT_EQ(q.data.y, 100);
  EXPECT_EQ(q.data.heading_x.raw(), 39321);
  EXPECT_EQ(q.data.heading_y.raw(), -52428);
}

TEST(WorldCatalogueName, LocationDigitsAndSizeCode) {
  // The location is padded to two digits; a second argument of 1 gives sm and 0 gives bg.
  EXPECT_EQ(world_catalogue_name(3, 1), "cat03sm.res");
  EXPECT_EQ(world_catalogue_name(3, 0), "cat03bg.res");
  EXPECT_EQ(world_catalogue_name(10, 0), "cat10bg.res");
  EXPECT_EQ(world_catalogue_name(0, 1), "cat00sm.res");
}

}  // namespace
