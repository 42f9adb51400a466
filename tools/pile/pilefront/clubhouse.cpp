// The clubhouse every location has: three by three cubes (cells 1..3 of the
// grid) with floors, ceilings and outer walls, windows on every side, and
// the objects by their roles, each standing inside one cell so that the
// renderer's order of cells hides them rightly.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

#include "fbobuild.h"
#include "frontobjects.h"
#include "frontpile.h"
#include "nutxt.h"
#include "qzbytes.h"

namespace frontpile {
namespace {

using namespace pilemodels;

struct Writer {
  Bytes b;
  void u8(int v) { b.push_back(uint8_t(v)); }
  void s16(int v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  }
  void s32(int32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  }
  void fixed(double v) { s32(int32_t(std::lround(v * 65536.0))); }
};

// Faces of a cube.
enum { NORTH = 0, SOUTH = 1, EAST = 2, WEST = 3, CEILING = 4, FLOOR = 5 };

struct Wall {
  int face, kind;
};

// The outer walls of the nine cubes, by cell: what each side shows.
std::vector<Wall> walls_of(int x, int y) {
  std::vector<Wall> w = {{FLOOR, WALL_FLOOR}, {CEILING, WALL_CEILING}};
  static const std::map<std::pair<int, int>, std::vector<Wall>> kSides = {
      {{1, 1}, {{WEST, WALL_WINDOW}, {SOUTH, WALL_WIDE_WINDOW}}},
      {{2, 1}, {{SOUTH, WALL_DOOR}}},
      {{3, 1}, {{EAST, WALL_PANEL}, {SOUTH, WALL_DOOR}}},
      {{1, 2}, {{WEST, WALL_PLASTER}}},
      {{3, 2}, {{EAST, WALL_PLASTER}}},
      {{1, 3}, {{WEST, WALL_PANEL}, {NORTH, WALL_WINDOW}}},
      {{2, 3}, {{NORTH, WALL_PLASTER}}},
      {{3, 3}, {{EAST, WALL_WINDOW}, {NORTH, WALL_WIDE_WINDOW}}},
  };
  const auto it = kSides.find({x, y});
  if (it != kSides.end()) w.insert(w.end(), it->second.begin(), it->second.end());
  return w;
}

bool is_window(int kind) { return kind == WALL_WINDOW || kind == WALL_WIDE_WINDOW; }

struct Placed {
  int16_t kind;
  int32_t id;
  double x, y, z;
  uint16_t heading;
  uint8_t placement, lit, linear, selectable, spin;
  double scale;
};

// The stands' style by location.
const int kStandModels[kLocations] = {FRONT_PEDESTAL, FRONT_LOW_TABLE, FRONT_CRATE,    FRONT_DRUM,
                                      FRONT_TYRES,    FRONT_PLINTH,    FRONT_PEDESTAL, FRONT_CRATE,
                                      FRONT_LOW_TABLE, FRONT_DRUM,     FRONT_PLINTH};

// Where the aircraft stand: the middle of their cells. The cells of the
// three boards are left free in the middle, where Tab puts the viewer
// before a board (half a cube from the wall it hangs on).
const double kAircraftAt[5][2] = {{1.5, 1.5}, {1.5, 3.5}, {2.5, 2.5}, {3.5, 1.5}, {3.5, 3.5}};
// Scale of the aircraft: a tenth, or less where that would reach out of
// their cell (the glider's span), since the renderer draws an object only
// in its own cell's turn.
constexpr double kAircraftScale = 0x1999 / 65536.0, kAircraftReach = 0.45;

std::vector<Placed> objects_of(int location, const AircraftSize (&aircraft)[5]) {
  const double board_z = 0.62;
  std::vector<Placed> o(OBJ_COUNT);
  o[OBJ_WELCOME] = {FBO_TEXT, kTextRes + 4 * location + 0, 2.5, 3.96, board_z, 0xC000, 0, 0, 0, 1, 0, 0};
  o[OBJ_LESSONS] = {FBO_TEXT, kTextRes + 4 * location + 1, 1.04, 2.5, board_z, 0x0000, 0, 0, 0, 1, 0, 0};
  o[OBJ_NOTES] = {FBO_TEXT, kTextRes + 4 * location + 2, 3.96, 2.5, board_z, 0x4000, 0, 0, 0, 1, 0, 0};
  // Beside the boards, clear of the way from each board's middle to it.
  o[OBJ_LOGBOOK] = {FBO_MODEL, FRONT_LOGBOOK, 1.35, 2.2, 0, 0x0000, 0, 1, 0, 1, 0, 0};
  for (int a = 0; a < 5; a++) {
    const double scale = std::min(kAircraftScale, kAircraftReach / aircraft[a].reach);
    const double x = kAircraftAt[a][0], y = kAircraftAt[a][1];
    // Nose to the south, toward the door the player comes in by.
    o[OBJ_AIRCRAFT + a] = {FBO_MODEL, 6800 + a, x, y, FRONT_STAND_HEIGHT - aircraft[a].bottom * scale, 0x4000,
                           0, 1, 0, 1, 1, scale};
    o[OBJ_STANDS + a] = {FBO_MODEL, kStandModels[location], x, y, 0, 0, FBO_BEHIND, 1, 1, 0, 0, 0};
  }
  o[OBJ_EXIT] = {FBO_MODEL, FRONT_EXIT_DOOR, 2.5, 1.03, 0, 0x0000, 0, 1, 0, 1, 0, 0};
  o[OBJ_OPTIONS] = {FBO_MODEL, FRONT_CONSOLE, 3.72, 2.2, 0, 0x0000, 0, 1, 0, 1, 0, 0};
  o[OBJ_RADIO] = {FBO_MODEL, FRONT_RADIO, 1.16, 2.85, 0, 0xC000, 0, 1, 0, 1, 0, 0};
  o[OBJ_GAME_MACHINE] = {FBO_MODEL, FRONT_GAME_MACHINE, 1.78, 2.78, 0, 0xA000, 0, 1, 0, 1, 0, 0};
  o[OBJ_SECOND_DOOR] = {FBO_MODEL, FRONT_SECOND_DOOR, 3.45, 1.03, 0, 0x0000, 0, 1, 0, 1, 0, 0};
  // The fan hangs from the ceiling; it is shaded, not lit.
  o[OBJ_FAN] = {FBO_MODEL, FRONT_FAN, 2.45, 2.55, 1.0, 0, 0, 0, 0, 0, 0, 0};
  return o;
}

// A line of a board: its height, and a width scale that keeps it within
// nine tenths of the page and letters no wider than they are tall.
struct Line {
  double height;
  std::string text;
};

// The font's glyphs as the lettering measures them: width, points, lines.
struct Measure {
  double width;
  int points, lines;
};
std::map<char, Measure> glyph_measures() {
  const Bytes font = font_resource();
  std::map<char, Measure> m;
  size_t at = 0;
  for (const char* c = font_characters; *c; c++) {
    const int p = font[at], l = font[at + 1];
    double w = 0;
    for (int i = 0; i < p; i++) {
      float x;
      const uint32_t bits = GetLE32(&font[at + 11 + 8 * size_t(i)]);
      std::memcpy(&x, &bits, 4);
      w = std::max(w, double(x));
    }
    m[*c] = {w, p, l};
    at += 11 + 8 * size_t(p) + 2 * size_t(l);
  }
  m[' '] = {0.9, 1, 0};
  return m;
}

// Points and lines the pages of a building take in the lettering's shared
// lists, which hold 899 of each.
struct Budget {
  int points = 0, lines = 0;
};

Bytes page(const std::vector<Line>& lines, Budget* budget) {
  static const std::map<char, Measure> measures = glyph_measures();
  Writer w;
  w.s16(0);
  for (const Line& l : lines) {
    double across = 0;
    for (char c : l.text) {
      const auto it = measures.find(c);
      if (it == measures.end()) throw std::logic_error(std::string("no glyph for '") + c + "' in " + l.text);
      across += it->second.width + 0x3000 / 65536.0;
      budget->points += it->second.points;
      budget->lines += it->second.lines;
    }
    const double scale = std::min(l.height * 0.8, 0.9 / across);
    w.fixed(scale);
    w.fixed(l.height);
    for (char c : l.text) w.u8(c);
    w.u8(0);
  }
  w.s32(-1);
  return w.b;
}

const char* const kNotes[kLocations] = {
    "A long grass strip.", "Sea breeze, cliffs west.", "Lesson 3 starts here.", "Land long, stop short.",
    "Thermals over fields.", "A door out the back.",   "Smooth morning air.",  "Turn early in the glen.",
    "Cool air by the lake.", "Mind the old bridge.",   "Ridges for gliding.",
};

}  // namespace

Bytes building(int location, const AircraftSize (&aircraft)[5]) {
  Writer w;
  // The viewer's start: inside the door, looking north into the room.
  w.fixed(2.5);
  w.fixed(1.45);
  w.fixed(0.55);
  w.s16(0);
  w.s16(0);
  w.s16(0);
  w.s16(9);
  const int variant = location % kWallVariants;
  for (int y = 1; y <= 3; y++)
    for (int x = 1; x <= 3; x++) {
      const std::vector<Wall> walls = walls_of(x, y);
      w.s32(x);
      w.s32(y);
      w.s32(0);
      w.s16(int(walls.size()));
      for (const Wall& wall : walls) {
        w.s16(wall.face);
        w.s16(is_window(wall.kind) ? 1 : 0);
        w.s16(wall_id(variant, wall.kind));
      }
      w.s16(0);  // no cube objects: the list below holds them all
    }
  w.fixed(0.62);  // paper
  w.fixed(0.46);
  for (const Placed& o : objects_of(location, aircraft)) {
    w.s16(o.kind);
    w.u8(o.placement);
    w.s32(o.id);
    w.u8(0);
    w.fixed(o.x);
    w.fixed(o.y);
    w.fixed(o.z);
    w.s16(o.heading);
    w.u8(o.lit);
    w.u8(o.linear);
    w.u8(0);
    w.u8(o.selectable);
    w.u8(o.spin);
    w.fixed(o.scale);
  }
  // Twenty objects: the list ends without its marker.
  return w.b;
}

std::vector<Resource> text_pages(int location, const std::string& name) {
  const int base = kTextRes + 4 * location;
  Budget budget;
  std::vector<Resource> pages = {
      {base + 0, page({{0.2, "Welcome to"}, {0.26, name}}, &budget)},
      {base + 1, page({{0.22, "Lessons"}, {0.16, "Click a plane,"}, {0.16, "then Lessons."}}, &budget)},
      {base + 2, page({{0.24, name}, {0.16, kNotes[location]}}, &budget)},
  };
  if (budget.points > 899 || budget.lines > 899)
    throw std::logic_error("the boards of location " + std::to_string(location) + " take " +
                           std::to_string(budget.points) + " points and " + std::to_string(budget.lines) + " lines");
  return pages;
}

}  // namespace frontpile
