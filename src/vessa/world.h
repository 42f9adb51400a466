// One location: its colour tables, its land, its sky-layer picture and its
// thirteen places, loaded from (or written to) the location's world
// catalogue. One world exists at a time: the colour tables are statics.
//
// Catalogue resources: 2048 palette, 2049 haze rows, 2050..2053 shade tables,
// 2054 sky-layer picture (256 x 256), 2055 places, 2056 land header, 2057..
// detail textures, 2312 + 19 t.. the data tiles.
#pragma once
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "fixpp.h"
#include "grs.h"
#include "qvec3.h"
#include "worldview.h"

class ByteImage;
class Camera;
class HazeTable;
class Land;
class Palette;
class ShadeTable;

// The large catalogue's size code, beside "sm" for the small one.
constexpr char world_large_size_code[] = "bg";
constexpr char world_small_size_code[] = "sm";
// "cat" + two location digits + size code + ".res", e.g. "cat03bg.res".
std::string world_catalogue_name(int location, int smallp);

// A start place (24 bytes stored, little-endian). Places 2..11 keep a
// thermal's size and strength in the heading words; place 12 keeps whole
// metres in its row and y words.
class WorldPlace {
 public:
  static constexpr int bytes = 24;

  struct PlaceData {
    int32_t column = 0;  // tile column and row
    int32_t row = 0;
    int32_t x = 0;  // world units within the tile, 0..255
    int32_t y = 0;
    Fixpoint heading_x = Fixpoint::from_raw(0);
    Fixpoint heading_y = Fixpoint::from_raw(0);

    // "row column  x y  hx hy", the headings as decimals.
    std::ostream& write(std::ostream& os) const;
    std::istream& read(std::istream& is);
  };

  std::ostream& write(std::ostream& os) const { return data.write(os); }
  std::istream& read(std::istream& is) { return data.read(is); }

  void pack(unsigned char* out) const;
  void unpack(const unsigned char* in);

  PlaceData data;
};

class WorldPlaces {
 public:
  static constexpr int count = 13;
  static constexpr int res_id = 2055;
  static constexpr int res_type = 55;
  static constexpr int bytes = count * WorldPlace::bytes;  // 312

  // 0, or -4 when resource 2055 is not 312 bytes of type 55 or cannot be
  // read (the places are then left as they were).
  short read_res();
  // 0, or -2.
  short write_res(int file) const;

  // One place a line.
  std::ostream& write(std::ostream& os) const;
  std::istream& read(std::istream& is);

  WorldPlace& operator[](int i) { return places[i]; }
  const WorldPlace& operator[](int i) const { return places[i]; }

  WorldPlace places[count];
};

class World : public WorldScene {
 public:
  static constexpr int sky_side = 256;
  static constexpr int sky_res_id = 2054;

  typedef void (*PaletteCallback)(const unsigned char* rgb);
  typedef void (*TileCallback)(const void* tile);
  typedef void (*WindowHook)(Camera& camera);

  // Loads the named catalogue. A catalogue that cannot be opened, or lacks
  // its palette, haze table, land header, places or a 256 x 256 sky-layer
  // picture, is refused: a fatal error naming the catalogue and the piece.
  World(const char* name, PaletteCallback palette_callback, TileCallback tile_callback);
  // For writing: takes the land and the picture, copies the places and the
  // palette, builds the haze and shade tables.
  World(Land* land, ByteImage* sky, const WorldPlaces& places, const Palette& palette);
  ~World() override;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The catalogue in this world's resource order: 0, -1 when the file cannot
  // be made, or the first failing writer's result.
  short write_res(const char* name);

  // 16.16 world position of place i on the ground.
  QVec3 place_position(signed char i);
  // The unit world heading of place i; (hx, -hy, 0) as it is when zero.
  QVec3 place_direction(signed char i) const;
  void set_view_scale(int a, int b) override;
  Palette* screen_palette() const override { return palette; }

  // One frame into at most 4 windows (more is fatal): per visible window
  // that is not fast the sky, the clouds when they are on and the window
  // hook; the fast windows' flat view; then the terrain with its objects.
  void render(GameScreen* screen, const QVec3& eye, const Matrix33& orientation, const Transform& view,
              int nwindow, Window** windows, Renderer** renderers) override;
  // Where the frame's terrain ends: the coarsest level's square (its corner
  // as a land position and its side, whole world units) at the lowest
  // height the land has.
  struct TerrainReach {
    int x, y, side;
    Fixpoint base;
  };
  // The sky gradient of one window above the horizon, down to where the
  // lowest sky run starts: never above the horizon, and with a reach, down
  // to wherever the window shows no terrain. Leaves the camera's shift at -1.
  void sky_pass(grs_canvas* canvas, const QVec3& eye, const Matrix33& orientation, Camera& camera,
                const TerrainReach* reach = nullptr);
  // The cloud squares at height 3000.0 through the renderer's camera.
  void cloud_pass(grs_canvas* canvas, const Transform& view, const Renderer& renderer);

  // Static colour tables of the one world.
  static Palette* palette;
  static HazeTable* haze_table;
  static ShadeTable* shade_tables[4];
  static unsigned char* sky_ramp;  // 256 entries
  // Count c, then c run starts (the first 0).
  static int* sky_runs;
  static WindowHook window_hook;
  static constexpr int cloud_count = 3;
  static const int cloud_positions[2][cloud_count][2];

  // One polygon vertex per sky run on each window edge (left, top, right,
  // bottom).
  grs_poly_vertex* edge_points[4] = {};
  Land* land = nullptr;
  ByteImage* sky_layer = nullptr;
  WorldPlaces places;
  unsigned char clouds = 0;
  unsigned char clouds_shown = 0;  // toggled with the cloud key; not read here
  int resfile = -1;

 private:
  void make_sky_ramp();
};

// The altitude band of an eye h world units over the terrain: 2 below 32,
// 3 below 64, .. 8 below 1536, else 9.
int world_altitude_band(Fixpoint h);
// Rewrites quality[8..10] for the band.
void world_rewrite_quality(int quality[11], int band);
// The coarsest level drawn: 8 below 32, 9 below 256, else 10.
int world_coarsest_level(Fixpoint h);
