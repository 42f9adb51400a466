/*
 * Loads one location from its catalogue, holds its colour tables, land, sky picture and places,
 * and writes such a catalogue. The loading constructor opens the file, lets missing_piece look for
 * gaps and only then builds the parts, in an order where later ones read earlier ones. The writing
 * constructor takes finished pieces, without a file or a sky ramp, and write_res stores them. The
 * colour tables are statics that the drawing code reads, so the destructor nulls them after
 * freeing.
 */
#include "world.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dbg.h"
#include "fix.h"
#include "image.h"
#include "land.h"
#include "palette.h"
#include "res.h"
#include "resimage.h"
#include "tile.h"

Palette* World::palette = nullptr;
HazeTable* World::haze_table = nullptr;
ShadeTable* World::shade_tables[4] = {};
unsigned char* World::sky_ramp = nullptr;
int* World::sky_runs = nullptr;
World::WindowHook World::window_hook = nullptr;
// Column and row offsets in whole lands. cloud_pass takes the second set once a land is over 4
// tiles either way. With an object origin of 0 and a land 4 across, 7 becomes 7 * 4 * 256 = 7168
// world units.
const int World::cloud_positions[2][cloud_count][2] = {{{0, 0}, {7, -4}, {-4, 5}}, {{0, 0}, {2, -2}, {-2, 3}}};

namespace {

constexpr Fixpoint kShadeFactors[4] = {Fixpoint::from_raw(0xF000), Fixpoint::from_raw(0xE000),
                                       Fixpoint::from_raw(0xC000), Fixpoint::from_raw(0x8000)};

void fatal(const std::string& text) {
  DbgStreamSeverity(dbg_stream, DSEV_ERROR, 1) << text << "\n";
  DbgStreamFlush(dbg_stream, DSEV_ERROR);
}

bool plain_is(int id, int type, uint32_t size) { return ResType(Id(id)) == type && ResSize(Id(id)) == size; }

bool picture_is(int id, unsigned w, unsigned h) {
  unsigned pw, ph;
  return ResImage::read_size(id, pw, ph) && pw == w && ph == h;
}

// What the catalogue in the open files lacks for a flight, "" when nothing:
// every table, record and picture the world, its land, its tiles and the
// texture cache will read, checked before anything is built from them.
std::string missing_piece() {
  if (!plain_is(Palette::res_id, Palette::res_type, Palette::bytes))
    return "palette==NULL in World::World: no palette (resource 2048, type 48, 768 bytes)";
  if (!plain_is(HazeTable::res_id, HazeTable::res_type, HazeTable::bytes))
    return "no haze table (resource 2049, type 49, 65,792 bytes)";
  if (!picture_is(World::sky_res_id, World::sky_side, World::sky_side))
    return "no 256 x 256 sky-layer picture (resource 2054)";
  if (!plain_is(WorldPlaces::res_id, WorldPlaces::res_type, WorldPlaces::bytes))
    return "no places (resource 2055, type 55, 312 bytes)";
  LandHeader header;
  if (Land::read_header(&header) != 0) return "no land header (resource 2056, type 51, 20 to 24 bytes)";
  // The 64-bit product keeps huge sides from wrapping into the allowed range; past this check the
  // int product below fits.
  if (header.across < 1 || header.down < 1 || int64_t(header.across) * header.down > Land::max_tiles)
    return "a land of " + std::to_string(header.across) + " x " + std::to_string(header.down) +
           " data tiles (1 to 100 allowed)";
  // A count of 256 or more is the land's own fatal error.
  const int details = header.num_detail_textures;
  const unsigned detail_side = Land::detail_texture_side;
  for (int i = 0; i >= 0 && i < details && i < 256; i++)
    if (!picture_is(Land::first_detail_texture_id + i, detail_side, detail_side))
      return "no " + std::to_string(detail_side) + " x " + std::to_string(detail_side) + " detail texture " +
             std::to_string(i) + " (resource " + std::to_string(Land::first_detail_texture_id + i) + ")";
  const int tiles = header.across * header.down;
  for (int t = 0; t < tiles; t++) {
    const std::string tile = "tile " + std::to_string(t) + ": ";
    for (int i = 0; i < Tile::height_image_count; i++) {
      const unsigned side = unsigned(64 >> i);
      if (!picture_is(DataTile::height_id(t, i), side, side))
        return tile + "no " + std::to_string(side) + " x " + std::to_string(side) + " height image " +
               std::to_string(i) + " (resource " + std::to_string(DataTile::height_id(t, i)) + ")";
    }
    for (int level = 0; level < Tile::levels; level++) {
      // The side halves per level: level 1 is 128 x 128, so exactly 16384 bytes. Packed or
      // compound resources are refused even when type and size match.
      const uint32_t side = uint32_t(256 >> level);
      if (!plain_is(DataTile::texture_id(t, level), ResImage::raw_type, side * side) ||
          (ResFlags(Id(DataTile::texture_id(t, level))) & (RDF_LZW | RDF_COMPOUND)))
        return tile + "no uncompressed texture level " + std::to_string(level) + " (resource " +
               std::to_string(DataTile::texture_id(t, level)) + ", type 53, " + std::to_string(side * side) +
               " bytes)";
    }
    DataTileInfo info;
    if (info.read_res(DataTile::info_id(t)) == 0 && info.bytes[1] &&
        !picture_is(DataTile::detail_map_id(t), Tile::detail_map_side, Tile::detail_map_side))
      return tile + "no 64 x 64 detail map (resource " + std::to_string(DataTile::detail_map_id(t)) + ")";
  }
  return "";
}

}  // namespace

World::World(const char* name, PaletteCallback palette_callback, TileCallback tile_callback) {
  if (name) {
    resfile = ResOpenResFile(name, ROM_READ);
    ResImage::set_catresfileid(resfile);
  }
  if (resfile < 0) {
    ResImage::set_catresfileid(-1);
    fatal(std::string("No .res for reading: ") + (name ? name : "(no name)"));
    return;
  }
  // A catalogue that would leave a flight on unset places or without a
  // table the frame reads is refused before anything is built from it.
  const std::string missing = missing_piece();
  if (!missing.empty()) {
    // Resetting resfile after the close keeps the destructor from closing the file a second time.
    ResCloseResFile(resfile);
    resfile = -1;
    ResImage::set_catresfileid(-1);
    fatal(std::string("World::World(): catalogue ") + name + " refused: " + missing);
    return;
  }

  palette = Palette::read_res();
  if (!palette) {
    fatal("palette==NULL in World::World");
    return;
  }
  if (palette_callback) palette_callback(palette->data());
  haze_table = HazeTable::read_res();
  for (int i = 0; i < 4; i++) shade_tables[i] = ShadeTable::read_res(i);

  // Needs the palette, and must come before the sky picture is reworked, which reads the ramp's
  // last entry.
  make_sky_ramp();
  land = new Land(resfile, tile_callback);
  sky_layer = ResImage::read_byteimage(sky_res_id);
  // Pixels in the ramp's last colour, with which sky_pass fills a window that looks up with no
  // horizon ahead, become index 0.
  if (sky_layer) {
    const unsigned char clear = sky_ramp[255];
    for (unsigned i = 0; i < sky_layer->size; i++)
      if (sky_layer->data[i] == clear) sky_layer->data[i] = 0;
  }
  places.read_res();
}

void World::make_sky_ramp() {
  sky_ramp = static_cast<unsigned char*>(malloc(256));
  const Fixpoint f255 = Fixpoint::from_int(255), f33 = Fixpoint::from_int(33);
  for (int i = 0; i < 256; i++) {
    // Red and green fall by up to 33 while blue stays put: entry 0 asks for (200, 230, 255), entry
    // 51 for about (193.4, 223.4, 255), entry 255 for (167, 197, 255). Neighbours can land on the
    // same palette index, which forms the runs.
    const Fixpoint d = f33 * (Fixpoint::from_int(i) / f255);
    sky_ramp[i] = palette->nearest_index(Fixpoint::from_int(200) - d, Fixpoint::from_int(230) - d,
                                         Fixpoint::from_int(255));
  }
  // A ramp of 5 5 5 and then 9 to the end has 2 runs and is stored as 2, 0, 3. A colour that
  // returns later starts a new run. sky_pass overwrites the first start, sky_runs[1], for the
  // window it draws.
  int runs = 1;
  for (int i = 1; i < 256; i++)
    if (sky_ramp[i] != sky_ramp[i - 1]) runs++;
  sky_runs = static_cast<int*>(malloc(sizeof(int) * size_t(runs + 1)));
  sky_runs[0] = runs;
  sky_runs[1] = 0;
  for (int i = 1, k = 2; i < 256; i++)
    if (sky_ramp[i] != sky_ramp[i - 1]) sky_runs[k++] = i;
  for (grs_poly_vertex*& e : edge_points) e = static_cast<grs_poly_vertex*>(calloc(size_t(runs), sizeof(grs_poly_vertex)));
}

World::World(Land* l, ByteImage* sky, const WorldPlaces& p, const Palette& pal) : land(l), sky_layer(sky), places(p) {
  palette = new Palette(pal);
  haze_table = new HazeTable(*palette);
  for (int i = 0; i < 4; i++) shade_tables[i] = new ShadeTable(*palette, kShadeFactors[i]);
}

// The land goes first, while the tables and its file are still there. Null pointers pass through
// free and delete, so a refused world can be destroyed too. A second living world would lose its
// tables here.
World::~World() {
  delete land;
  delete sky_layer;
  free(sky_ramp);
  sky_ramp = nullptr;
  free(sky_runs);
  sky_runs = nullptr;
  for (grs_poly_vertex*& e : edge_points) {
    free(e);
    e = nullptr;
  }
  for (int i = 3; i >= 0; i--) {
    delete shade_tables[i];
    shade_tables[i] = nullptr;
  }
  delete haze_table;
  haze_table = nullptr;
  delete palette;
  palette = nullptr;
  if (resfile >= 0) ResCloseResFile(resfile);
  resfile = -1;
  ResImage::set_catresfileid(-1);
}

short World::write_res(const char* name) {
  const int file = ResOpenResFile(name, ROM_CREATE, true);
  if (file < 0) return -1;
  ResImage::set_catresfileid(file);
  // Each step runs only while result is 0, so the first failure is kept and the rest are skipped.
  // A null shade table is left out without an error; the other missing pieces give -2. The file is
  // closed either way, and a failing close replaces only a 0.
  short result = palette ? palette->write_res(file) : -2;
  if (result == 0) result = haze_table ? haze_table->write_res(file) : -2;
  for (int i = 0; i < 4 && result == 0; i++)
    if (shade_tables[i]) result = shade_tables[i]->write_res(file, i);
  if (result == 0) result = land ? land->write_res(file) : -2;
  if (result == 0) result = sky_layer ? ResImage::write(sky_layer, sky_res_id, 1) : -2;
  if (result == 0) result = places.write_res(file);
  // A directory that did not reach the disk leaves no catalogue behind.
  if (ResCloseResFile(file) != 0 && result == 0) result = -2;
  ResImage::set_catresfileid(-1);
  return result;
}

QVec3 World::place_position(signed char i) {
  if (i < 0 || i >= WorldPlaces::count) {
    fatal("World::place_position(): no place " + std::to_string(int(i)));
    return QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0));
  }
  const WorldPlace::PlaceData& d = places[i].data;
  // Sums wrap as the 32-bit original's did.
  const Fixpoint a = Fixpoint::from_int(int32_t(uint32_t(d.column) * 256u + uint32_t(d.x)));
  // Column 3 with x 40 gives 808; row 2 with y 10 gives 522, returned as a world y of -522.
  const Fixpoint b = Fixpoint::from_int(int32_t(uint32_t(d.row) * 256u + uint32_t(d.y)));
  Fixpoint z = Fixpoint::from_raw(0);
  // The lookup takes land coordinates, where y grows with the row, so b keeps its sign here.
  // Without a land the height stays 0.
  if (land) land->height_at(z, QVec3(a, b, Fixpoint::from_raw(0)));
  return QVec3(a, -b, z);
}

QVec3 World::place_direction(signed char i) const {
  if (i < 0 || i >= WorldPlaces::count) {
    fatal("World::place_direction(): no place " + std::to_string(int(i)));
    return QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0));
  }
  const Fixpoint hx = places[i].data.heading_x, hy = places[i].data.heading_y;
  // Heading (3, 4) sums to 25, has length 5 and gives (0.6, -0.8, 0). The sum must stay below
  // 32768 to fit 16.16. It is also 0 for tiny headings whose squares vanish in 16.16; those go
  // back unscaled, which avoids dividing by 0.
  const Fixpoint sum = hx * hx + hy * hy;
  if (sum == Fixpoint::from_raw(0)) return QVec3(hx, -hy, Fixpoint::from_raw(0));
  const Fixpoint length = Fixpoint::from_raw(fix_sqrt(sum.raw()));
  return QVec3(hx / length, -hy / length, Fixpoint::from_raw(0));
}

void World::set_view_scale(int a, int b) {
  if (land) land->set_texture_bias(a, b);
}
