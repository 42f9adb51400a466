// The sample pile's front end: the clubhouse palette with its inverse and
// lighting tables, the wall textures, the title and the frame round the
// view (terr4.res); the empty layres.res; the vector font
// (fontres.res); for each location its building, the text pages of its
// notice boards and its panorama with the panorama's palette (the location
// file, "fboNNres.res" with the location in two octal digits).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frontpile {

typedef std::vector<uint8_t> Bytes;

constexpr int kLocations = 11;
// terr4.res
constexpr int kPaletteRes = 155, kInverseRes = 160, kLightingRes = 6700;  // + 2L
// The front end's screens: the title and its palette, the frame round the
// view and its palette; the view's hole in the frame and the help strip's
// top row.
constexpr int kTitlePaletteRes = 290, kTitleRes = 291, kFramePaletteRes = 292, kFrameRes = 293;
constexpr int kViewLeft = 62, kViewTop = 29, kViewRight = 262, kViewBottom = 229, kHelpTop = 250;
// Wall textures: kind k of variant v is 5000 + 7v + k, stored only at
// + 49 (the front end always takes that set).
constexpr int kWallFirst = 5000, kWallStored = 49, kWallVariants = 7;
enum WallKind { WALL_PLASTER, WALL_WINDOW, WALL_PANEL, WALL_FLOOR, WALL_CEILING, WALL_DOOR, WALL_WIDE_WINDOW, WALL_KINDS };
constexpr int wall_id(int variant, int kind) { return kWallFirst + WALL_KINDS * variant + kind; }
// The location file's resources: the panorama 10300 + 2L and its palette
// 10301 + 2L, the boards' texts 10400 + 4L + board.
constexpr int kPanoramaRes = 10300, kTextRes = 10400;
constexpr int kPanoramaW = 1024, kPanoramaH = 160;
// Rows of the panorama above the horizon.
constexpr int kHorizon = 80;

// The objects by their index in the building's list (the front end's
// roles).
enum Object {
  OBJ_WELCOME, OBJ_LESSONS, OBJ_NOTES,  // the three boards
  OBJ_LOGBOOK,
  OBJ_AIRCRAFT,  // 4..8: aircraft 0..4 on their stands
  OBJ_EXIT = 9,
  OBJ_OPTIONS,
  OBJ_RADIO,
  OBJ_GAME_MACHINE,
  OBJ_SECOND_DOOR,
  OBJ_STANDS,  // 14..18: the stands of aircraft 0..4
  OBJ_FAN = 19,
  OBJ_COUNT
};

// The clubhouse palette: 0 black, 1..10 and 11..20 the text pages' ramps
// from ink to page (highlighted, normal), then ramps of colours.
Bytes front_palette();
// Entry of the palette nearest to a colour, among 1..255.
uint8_t front_colour(const Bytes& palette, int r, int g, int b);
// The 5:5:5 inverse of a palette, as the 2D library builds its own.
Bytes inverse_palette(const Bytes& palette);
// The walls' texture resources by id (16-byte header and 64 x 64 pixels
// of the clubhouse palette; windows' panes are colour 0).
struct Resource {
  int id;
  Bytes bytes;
};
std::vector<Resource> wall_textures(const Bytes& palette);

// The title (640 x 480) and the frame (320 x 400): block pictures, each
// with its palette.
Bytes title_palette();
Bytes title_picture();
Bytes frame_palette();
Bytes frame_picture();

// The font: its glyphs in the lettering's order, resource 150's bytes.
Bytes font_resource();

// Location L's building (resource 20) and its text pages; aircraft
// extents come from the model file's headers (body axes, metres): the
// lowest z and the larger horizontal half-extent of aircraft a.
struct AircraftSize {
  double bottom, reach;
};
Bytes building(int location, const AircraftSize (&aircraft)[5]);
std::vector<Resource> text_pages(int location, const std::string& name);
// The panorama: a bitmap resource in the location's palette, and that
// palette.
Bytes panorama(int location);
Bytes panorama_palette(int location);

}  // namespace frontpile
