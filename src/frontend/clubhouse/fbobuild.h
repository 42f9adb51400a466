// The clubhouse of a location: resource 20 of its location file read into
// unit cubes of textured walls, the viewer's start, and the objects that
// stand in it (3D models and text pages). Positions are in cube units, one
// cube being 1.0 on a side, z up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "3d.h"
#include "grs.h"
#include "res.h"

constexpr int FBO_BUILDING_RES = 20;
constexpr int FBO_CUBE_SLOTS = 16;  // a building holds at most 15 cubes
constexpr int FBO_WALL_SLOTS = 6;   // a cube holds at most 5 walls
constexpr int FBO_FACES = 6;
constexpr int FBO_MAX_OBJECTS = 20;
// The wall textures not of the 256-colour set are their id + 49.
constexpr int FBO_NO256_OFFSET = 49;

// Object kinds; any other value stays in the table, neither loaded nor drawn.
enum : int16_t { FBO_HIDDEN = -1, FBO_MODEL = 0, FBO_TEXT = 1, FBO_END = 3 };
// Placement codes: pitched a quarter turn; drawn behind the rest of its cube.
enum : uint8_t { FBO_PITCHED = 4, FBO_BEHIND = 40 };

// Stored sizes: the header up to the cube count's end, a wall, a cube
// object, an object record.
constexpr size_t FBO_HEADER_BYTES = 20, FBO_WALL_BYTES = 6, FBO_CUBE_OBJECT_BYTES = 18,
                 FBO_OBJECT_BYTES = 31;

struct FboWall {
  uint8_t face;           // 0..5
  grs_bitmap bitmap;      // the texture in use; no pixels when none could be had
  Id asked;               // the texture the building names
  Id locked;              // the resource locked for it, 0 none
  g3s_vector corners[4];  // world coordinates, the face's drawing order
};

struct FboCube {
  int16_t wall_count;
  FboWall walls[FBO_WALL_SLOTS];
  uint8_t wall_flags;  // the bit of each wall's face
  int32_t origin[3];   // whole cube units
};

struct FboBuilding {
  int16_t cube_count;
  FboCube cubes[FBO_CUBE_SLOTS];
};

// An oriented box: its centre and three half-axis vectors.
struct FboBox {
  g3s_vector centre;
  g3s_vector axes[3];
};

struct TextStuff;

struct FboObject {
  int16_t kind;
  uint8_t placement;
  int32_t id;  // the model (kind 0) or text resource (kind 1)
  uint8_t reserved;
  g3s_vector position;
  fixang heading;
  uint8_t lit;         // the front end's lighting, else a fixed shade
  uint8_t linear;      // textures through the linear mapper
  uint8_t extra;       // drawn through cool_matrix
  uint8_t selectable;  // can be looked at and chosen
  uint8_t spin;        // turns while highlighted
  fix scale;           // 0: none
  // Text pages: the corners top left, top right, bottom right, bottom left,
  // and their lettering.
  g3s_vector corners[4];
  TextStuff* page;
  FboBox box;
  uint8_t highlighted;
};

// The viewer: position, and pitch (rot_x), bank (rot_y) and heading (rot_z).
extern g3s_vector viewer_position;
extern g3s_angles viewer_orientation;
extern fix paper_wid, paper_ht;
extern FboBuilding fbo_building;
extern FboObject objects[FBO_MAX_OBJECTS];
extern int num_fbo_objects;
extern uint8_t previous_no_256;
// The location file the building is read from, named when it is damaged.
extern const char* fbo_building_file;

// The unit cube: its corners, the corners of each face in drawing order,
// and each face's bit.
extern const g3s_vector canverts[8];
extern const uint8_t canfaces[FBO_FACES][4];
extern const uint8_t wall_flags_table[FBO_FACES];

// Where the reader stands in the building's bytes: every field is taken
// from within them, and a field past their end is fatal.
struct FboRead {
  const uint8_t* data;
  size_t size, at;
  int id;
  bool ok;
};

// The whole building (below): cubes and their walls, paper size, objects
// with their models and pages, the renderer's wall list and the objects'
// boxes. Format faults are fatal; null when the reading stopped.
FboBuilding* read_bsp_building(int id);
// One cube record (its cube objects are read and dropped).
FboCube* read_cube(FboCube* cube, FboRead* at);
// The object list from slot 0: up to 20 records or the end marker.
void read_bbs_objects(FboRead* at);
// Models loaded (id 0 when one cannot be) and text pages prepared.
int load_object_resources();
// Slot num_fbo_objects, counted; fatal when all 20 are in use.
FboObject* allocate_fbo_object();
void setup_for_text_object(FboObject* o, fix width, fix height);
// Facing 0..3 looks along (0, 1, 0), (0, -1, 0), (-1, 0, 0), (1, 0, 0).
void calc_text_polygon(FboObject* o, int facing, fix width, fix height);
// The wall texture of id (id + 49 with no_256 set, or when id cannot be
// had); *used the resource locked, 0 and no pixels when none.
bool maybe_grio_get_bitmap(Id id, grs_bitmap* bm, Id* used);
// Every wall takes its texture again once no_256 has changed.
void fbo_wall_res_change_maybe(FboBuilding* b);
// Releases the wall textures.
void destroy_bsp_building(FboBuilding* b);
