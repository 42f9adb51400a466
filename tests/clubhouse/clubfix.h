// Fixtures of the clubhouse tests: buildings, fonts, text pages and wall
// textures written as bytes in code, a location file made of them, and the
// 2D and 3D libraries on a two-page 320 x 400 test screen for drawing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "3d.h"
#include "gametest.h"

fix fx(double v);
double dbl(fix v);

// A building's records, as the location file stores them.
struct WallSpec {
  uint16_t face;
  uint16_t transparent;
  uint16_t texture;
};
struct CubeObjectSpec {
  uint16_t model;
  double x, y, z;
  int32_t heading;
};
struct CubeSpec {
  int32_t x, y, z;
  std::vector<WallSpec> walls;
  std::vector<CubeObjectSpec> objects;
  // Counts written in place of the lists' own, when set.
  int wall_count = -1000, object_count = -1000;
};
struct ObjectSpec {
  int16_t kind;
  int32_t id;
  double x, y, z;
  uint16_t heading = 0;
  uint8_t placement = 0, lit = 1, linear = 0, extra = 0, selectable = 1, spin = 0;
  double scale = 0;
};
struct BuildingSpec {
  double x = 2.5, y = 2.5, z = 0.5;
  uint16_t pitch = 0, bank = 0, heading = 0;
  std::vector<CubeSpec> cubes;
  int cube_count = -1000;  // written in place of the list's own, when set
  double paper_w = 0.5, paper_h = 0.4;
  std::vector<ObjectSpec> objects;
  bool marker = true;
  Bytes after;  // bytes past the end
};
Bytes building_bytes(const BuildingSpec& b);
// Where each stored field of the building begins.
std::vector<size_t> building_field_starts(const BuildingSpec& b);

// A cube at (x, y, 0) with walls on the faces given, all of texture tex.
CubeSpec cube_at(int x, int y, const std::vector<uint16_t>& faces, uint16_t tex = 5000);

// A glyph: points (x, y) and lines between point numbers.
struct GlyphSpec {
  std::vector<std::pair<float, float>> points;
  std::vector<std::pair<int, int>> lines;
};
Bytes font_bytes(const std::vector<GlyphSpec>& glyphs);
// A text resource's line: width scale, height, text.
struct TextLine {
  double width, height;
  std::string text;
};
Bytes text_bytes(const std::vector<TextLine>& lines, bool ended = true);

// A 2^wlog-sided square bitmap resource whose pixels fill() gives.
Bytes square_bitmap(int log, uint8_t (*fill)(int x, int y));
Bytes flat_bitmap(int log, uint8_t colour);

class ClubTest : public GameTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the location file with the building as resource 20 and the
  // other resources of pile, and opens it.
  void open_location(const BuildingSpec& b, ResPile pile = ResPile());
  // Closes it, and forgets the building read from it.
  void close_location();
  void open_font(const std::vector<GlyphSpec>& glyphs);
  // The message of the fatal error reading the building answers ("" none).
  std::string read_fatal();

  // The 2D library on a 320 x 400 screen of two pages, the 3D library, a
  // palette and its lighting table, the canvases of a view mode.
  void start_drawing(int mode);
  std::unique_ptr<TestScreen> screen;
  Bytes palette;

 private:
  int location_file_ = -1;
};

// The sample pile's clubhouse: its models, terr4.res and font open, the
// 2D library on a two-page 320 x 400 screen with the front end's palette,
// its inverse and, per visit, the location's building and lighting table.
class PileFront : public ClubTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens location's file (the one before closed) and reads its building.
  void visit(int location);
  void close_file();
  // The view from a place, looking along a heading.
  std::vector<uint8_t> view(double x, double y, double z, fixang heading, fixang pitch = 0, uint8_t fill = 0);
  // Where the view differs without object i (drawn as if its model or
  // page were not there).
  std::vector<int> object_pixels(int i, const std::function<std::vector<uint8_t>()>& draw);
  void picture(const char* name);

 private:
  int models_ = -1, terr4_ = -1, fbo_ = -1;
};
