/*
 * Builds each object as a small textured solid in a function of its own, and paints the bitmaps
 * that the faces show. An object function gathers boxes, prisms and pictures into parts, joins
 * them across splitting planes and returns the built bytes with the texture list. Faces refer to
 * textures by position in that list, so both must come from the same Build. The bitmaps are drawn
 * apart from the models, from fills, seeded noise and font text, and meet them only through the
 * shared texture ids.
 */
#include "frontobjects.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "modelbuild.h"

namespace pilemodels {
namespace {

using modelbuild::Model;
using modelbuild::Paint;
using modelbuild::UV;
using modelbuild::Vec;

constexpr double kPi = 3.14159265358979323846;

// The textures by name.
enum : int {
  T_WOOD_LIGHT = 7100,
  T_WOOD_DARK,
  T_WOOD_RED,
  T_PLANKS,
  T_STEEL,
  T_DARK_METAL,
  T_BRASS,
  T_GREEN_METAL,
  T_LEATHER,
  T_BLUE_FABRIC,
  T_FELT,
  T_GREY_FABRIC,
  T_BOOK_COVER,
  T_PAGES,
  T_EXIT_DOOR,
  T_MACHINE_SCREEN,  // 7115
  T_RADIO_FRONT,
  T_CONSOLE_SCREEN,
  T_KEYS,
  T_STONE,
  T_LEAVES,
  T_RUG,
  T_GLOBE,
  T_GLASS,
  T_DRUM,
  T_TYRE,
  T_SOCK,
  T_BLADE,
  T_DOOR_PANELS,
  T_BRICK,
  T_GOLD,
  T_TERRACOTTA,
  T_SOIL,
  T_CHROME,
  T_MARBLE,
  T_MAP,
  T_RUBBER,
  T_WHITE_PAINT,
  T_YELLOW_PAINT,
  T_BLUE_PAINT,
  T_RED_PAINT,
  T_LABEL,
  T_HAZARD,
  T_CUSHION,  // 7143
};
// The names count up from 7100, so one inserted or removed before the last shifts each id after
// it. Checking the sixteenth name and the last against the header stops the build when that
// happens.
static_assert(T_MACHINE_SCREEN == FRONT_MACHINE_SCREEN && T_CUSHION == FRONT_TEXTURE_LAST);

// A model and the textures its faces take, listed in the order they are
// first asked for.
struct Build {
  Model m;
  std::vector<int> textures;
  // The paint carries the id's position in the list, not the id: the first texture asked for gets
  // 0, the next new one 1, and a repeat gets its old position back. Reordering the list afterwards
  // would put the wrong pictures on the faces. Only the id is compared, so the same texture with
  // another ru or rv shares the entry.
  Paint tex(int id, double ru = 1, double rv = 1) {
    for (size_t k = 0; k < textures.size(); k++)
      if (textures[k] == id) return Paint::texture(int(k), ru, rv);
    textures.push_back(id);
    return Paint::texture(int(textures.size() - 1), ru, rv);
  }
};

Vec mid(Vec a, Vec b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}; }
// Pairs with mid to turn two corners into the centre and half sizes that box takes. The lower
// corner goes first, or the sizes turn negative. From z 0.4 to 0.66, mid gives 0.53 and half gives
// 0.13.
Vec half(Vec a, Vec b) { return {(b.x - a.x) / 2, (b.y - a.y) / 2, (b.z - a.z) / 2}; }

// A box between two corners.
void block(Model& m, Vec lo, Vec hi, Paint p) { m.box(mid(lo, hi), half(lo, hi), p); }

// An upright n-sided prism on (x, y) from z0 to z1.
void column(Model& m, double x, double y, double r, double z0, double z1, int n, Paint side, Paint caps) {
  std::vector<Vec> bottom, top;
  for (int k = 0; k < n; k++) {
    // The half step turns the prism so that a flat side, not a corner, faces +x: with n = 8 the
    // first corners are at 22.5 and 67.5 degrees. r reaches to the corners, so the flats lie
    // nearer the axis, at about 0.092 for r = 0.1.
    const double a = 2 * kPi * (k + 0.5) / n;
    bottom.push_back({x + r * std::cos(a), y + r * std::sin(a), z0});
    top.push_back({x + r * std::cos(a), y + r * std::sin(a), z1});
  }
  m.face(bottom, {0, 0, -1}, caps);
  m.face(top, {0, 0, 1}, caps);
  for (int k = 0; k < n; k++) {
    // The last side closes the ring: with n = 8, side 7 joins corner 7 to corner 0, while its u
    // still runs on from 7/8 to 1.
    const int j = (k + 1) % n;
    const double a = 2 * kPi * (k + 1.0) / n;
    // The whole texture once around; each side its share.
    const double u0 = double(k) / n, u1 = double(k + 1) / n;
    m.face({top[k], top[j], bottom[j], bottom[k]}, {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}},
           {std::cos(a - kPi / n), std::sin(a - kPi / n), 0}, side);
  }
}

// A picture on a plane facing +y at y, from x0 to x1 and z0 up to z1: seen
// from its front (from +y) x1 is on the left, so its top left is at (x1, z1).
void front_picture(Model& m, double x0, double x1, double z0, double z1, double y, Paint p) {
  // Corners and texture points are matched by position, so the two lists must be changed together.
  m.face({{x0, y, z1}, {x1, y, z1}, {x1, y, z0}, {x0, y, z0}}, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {0, 1, 0}, p);
}

// body with a picture just in front of its face at y (facing +y).
Model with_front(const Model& body, double y, const Model& picture) {
  Model m;
  // Callers give the picture the same y as the face it covers, so the two are coplanar and it is
  // the split, not a gap, that tells them apart. The picture goes first, being the part on the
  // side the normal points to.
  m.split({0, 1, 0}, {0, y + 0.001, 0}, picture, body);
  return m;
}

// Parts stacked: what stands on the plane at height z, over what is below.
Model stacked(double z, const Model& above, const Model& below) {
  Model m;
  // Callers pass the height where the lower part ends and the upper one begins, so neither part
  // crosses the plane. Moving a part's top or bottom means moving z with it.
  m.split({0, 0, 1}, {0, 0, z}, above, below);
  return m;
}

FrontModel logbook() {
  Build b;
  Model lectern, book;
  block(lectern, {-0.15, -0.12, 0}, {0.15, 0.12, 0.45}, b.tex(T_WOOD_DARK));
  block(book, {-0.11, -0.08, 0.45}, {0.11, 0.08, 0.49}, b.tex(T_BOOK_COVER));
  // The open pages float 0.002 above the cover's top at 0.49 and stop 0.01 short of its edges,
  // leaving a rim of cover. The top of the texture is at the +y edge.
  book.face({{-0.1, -0.07, 0.492}, {0.1, -0.07, 0.492}, {0.1, 0.07, 0.492}, {-0.1, 0.07, 0.492}},
            {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {0, 0, 1}, b.tex(T_PAGES));
  b.m = stacked(0.45, book, lectern);
  return {FRONT_LOGBOOK, b.m.build(), b.textures};
}

// Both doors share this shape and differ only in id and panel texture. The origin is at the middle
// of the threshold, and the posts and lintel leave an opening 0.5 wide and 0.85 high, which the
// leaf fills exactly.
FrontModel door(int id, int panel) {
  Build b;
  Model frame, leaf, picture;
  const Paint wood = b.tex(T_WOOD_DARK);
  block(frame, {-0.3, -0.03, 0}, {-0.25, 0.03, 0.9}, wood);
  block(frame, {0.25, -0.03, 0}, {0.3, 0.03, 0.9}, wood);
  block(frame, {-0.3, -0.03, 0.85}, {0.3, 0.03, 0.9}, wood);
  block(leaf, {-0.25, -0.02, 0}, {0.25, 0.02, 0.85}, b.tex(panel));
  // Asking for panel again adds nothing to the list: the wood stays at 0 and the panel at 1, for
  // the leaf and the picture alike.
  front_picture(picture, -0.24, 0.24, 0.01, 0.84, 0.02, b.tex(panel));
  Model parts;
  parts.add(frame);
  parts.add(leaf);
  b.m = with_front(parts, 0.02, picture);
  return {id, b.m.build(), b.textures};
}

FrontModel console() {
  Build b;
  Model desk, monitor, front;
  block(desk, {-0.25, -0.15, 0}, {0.25, 0.15, 0.4}, b.tex(T_DARK_METAL));
  block(monitor, {-0.16, -0.1, 0.4}, {0.16, -0.04, 0.66}, b.tex(T_STEEL));
  front_picture(front, -0.14, 0.14, 0.43, 0.64, -0.04, b.tex(T_CONSOLE_SCREEN));
  // The keys lie 0.002 above the desk top. They can share a part with the screen because they span
  // y -0.02 to 0.12, wholly on the +y side of the monitor's front at -0.04.
  front.face({{-0.2, -0.02, 0.402}, {0.2, -0.02, 0.402}, {0.2, 0.12, 0.402}, {-0.2, 0.12, 0.402}},
             {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {0, 0, 1}, b.tex(T_KEYS));
  // The monitor and its screen are joined first, then set on the desk as one part, so the plane at
  // 0.4 has the whole upper half on one side.
  b.m = stacked(0.4, with_front(monitor, -0.04, front), desk);
  return {FRONT_CONSOLE, b.m.build(), b.textures};
}

FrontModel radio() {
  Build b;
  Model table, set, front;
  block(table, {-0.15, -0.12, 0}, {0.15, 0.12, 0.4}, b.tex(T_WOOD_RED));
  block(set, {-0.11, -0.06, 0.4}, {0.11, 0.06, 0.54}, b.tex(T_WOOD_LIGHT));
  front_picture(front, -0.1, 0.1, 0.41, 0.53, 0.06, b.tex(T_RADIO_FRONT));
  // The same nesting as the console: the set with its front first, then the table under both.
  b.m = stacked(0.4, with_front(set, 0.06, front), table);
  return {FRONT_RADIO, b.m.build(), b.textures};
}

FrontModel game_machine() {
  Build b;
  Model cabinet, screen, marquee;
  block(cabinet, {-0.17, -0.15, 0}, {0.17, 0.15, 0.82}, b.tex(T_BLUE_PAINT));
  // The screen low enough that a player looking down at the machine sees
  // all of it, the fighters' health bars along its top too.
  front_picture(screen, -0.14, 0.14, 0.3, 0.58, 0.15, b.tex(T_MACHINE_SCREEN));
  // The three pictures share one plane and one part, so their heights must not overlap: the hazard
  // strip ends at 0.26, the screen spans 0.3 to 0.58 and the label starts at 0.64.
  front_picture(screen, -0.15, 0.15, 0.64, 0.74, 0.15, b.tex(T_LABEL));
  front_picture(screen, -0.12, 0.12, 0.2, 0.26, 0.15, b.tex(T_HAZARD));
  b.m = with_front(cabinet, 0.15, screen);
  return {FRONT_GAME_MACHINE, b.m.build(), b.textures};
}

FrontModel stand_column(int id, int texture, int sides, double r) {
  Build b;
  // The top comes from the shared stand height, so an aircraft can be placed at the same z on any
  // of the stands.
  column(b.m, 0, 0, r, 0, FRONT_STAND_HEIGHT, sides, b.tex(texture), b.tex(texture));
  return {id, b.m.build(), b.textures};
}

FrontModel stand_box(int id, int texture, double hx, double hy) {
  Build b;
  block(b.m, {-hx, -hy, 0}, {hx, hy, FRONT_STAND_HEIGHT}, b.tex(texture));
  return {id, b.m.build(), b.textures};
}

FrontModel plant() {
  Build b;
  Model pot, leaves;
  column(pot, 0, 0, 0.1, 0, 0.2, 8, b.tex(T_TERRACOTTA), b.tex(T_SOIL));
  block(leaves, {-0.14, -0.14, 0.2}, {0.14, 0.14, 0.55}, b.tex(T_LEAVES));
  // The leaves are one box, wider than the pot, so they overhang it; the split works because they
  // begin exactly at the pot's rim, 0.2.
  b.m = stacked(0.2, leaves, pot);
  return {FRONT_PLANT, b.m.build(), b.textures};
}

FrontModel bench() {
  Build b;
  Model seat, legs;
  block(seat, {-0.35, -0.1, 0.2}, {0.35, 0.1, 0.25}, b.tex(T_WOOD_LIGHT));
  block(legs, {-0.3, -0.08, 0}, {-0.25, 0.08, 0.2}, b.tex(T_DARK_METAL));
  block(legs, {0.25, -0.08, 0}, {0.3, 0.08, 0.2}, b.tex(T_DARK_METAL));
  // Both legs go into one part below the seat: they end at 0.2, where the seat begins.
  b.m = stacked(0.2, seat, legs);
  return {FRONT_BENCH, b.m.build(), b.textures};
}

// This one is built downwards: the origin is at the top of the rod and the heights are negative.
FrontModel fan() {
  Build b;
  Model rod, blades;
  block(rod, {-0.015, -0.015, -0.12}, {0.015, 0.015, 0}, b.tex(T_BRASS));
  block(rod, {-0.05, -0.05, -0.145}, {0.05, 0.05, -0.12}, b.tex(T_BRASS));
  // Four blades flat below the hub, turned about z by parameter word 0.
  const Paint blade = b.tex(T_BLADE);
  // Each blade starts at the edge of the hub, 0.05 from the axis, and reaches out to 0.3. The hub
  // box closes the square in the middle.
  block(blades, {0.05, -0.04, -0.17}, {0.3, 0.04, -0.155}, blade);
  block(blades, {-0.3, -0.04, -0.17}, {-0.05, 0.04, -0.155}, blade);
  block(blades, {-0.04, 0.05, -0.17}, {0.04, 0.3, -0.155}, blade);
  block(blades, {-0.04, -0.3, -0.17}, {0.04, -0.05, -0.155}, blade);
  block(blades, {-0.05, -0.05, -0.17}, {0.05, 0.05, -0.155}, b.tex(T_BRASS));
  Model turning;
  turning.moving(0, false, {0, 0, -0.16}, {0, 0, 1}, {0, 1, 0}, blades);
  // The plane passes through the gap between the mount's underside at -0.145 and the blades' top
  // at -0.155. Turning about z keeps the blades' heights, so they stay below it at any angle.
  b.m = stacked(-0.15, rod, turning);
  Model::Header h;
  // The blades read parameter word 0, so the header has to declare one word.
  h.parameters = 1;
  return {FRONT_FAN, b.m.build(Model::Axes::BUILDER, h), b.textures};
}

FrontModel cabinet() {
  Build b;
  Model body, glass;
  block(body, {-0.25, -0.12, 0}, {0.25, 0.12, 0.9}, b.tex(T_WOOD_DARK));
  front_picture(glass, -0.21, 0.21, 0.1, 0.85, 0.12, b.tex(T_GLASS));
  b.m = with_front(body, 0.12, glass);
  return {FRONT_CABINET, b.m.build(), b.textures};
}

FrontModel windsock() {
  Build b;
  Model pole, sock;
  block(pole, {-0.01, -0.01, 0}, {0.01, 0.01, 0.8}, b.tex(T_WHITE_PAINT));
  block(sock, {0.01, -0.04, 0.66}, {0.3, 0.04, 0.76}, b.tex(T_SOCK, 3, 1));
  // The sock hangs beside the pole, not above it, so the split is across x, at 0.01 where the
  // pole's side meets the sock's end.
  b.m.split({1, 0, 0}, {0.01, 0, 0}, sock, pole);
  return {FRONT_WINDSOCK, b.m.build(), b.textures};
}

FrontModel propeller() {
  Build b;
  Model plinth, blade;
  block(plinth, {-0.08, -0.08, 0}, {0.08, 0.08, 0.3}, b.tex(T_MARBLE));
  block(blade, {-0.03, -0.03, 0.3}, {0.03, 0.03, 0.75}, b.tex(T_BLADE));
  b.m = stacked(0.3, blade, plinth);
  return {FRONT_PROPELLER, b.m.build(), b.textures};
}

FrontModel board_frame() {
  Build b;
  // Unlike the standing objects, the frame is centred on its origin in x and z. Its front lies on
  // y = 0 and its thickness runs back to -0.01.
  block(b.m, {-0.33, -0.01, -0.26}, {0.33, 0.0, 0.26}, b.tex(T_WOOD_DARK));
  return {FRONT_BOARD_FRAME, b.m.build(), b.textures};
}

FrontModel globe() {
  Build b;
  Model foot, ball;
  column(foot, 0, 0, 0.05, 0, 0.3, 6, b.tex(T_BRASS), b.tex(T_BRASS));
  // The ball is a ten-sided prism, so the map goes once around its sides and is used again on both
  // caps.
  column(ball, 0, 0, 0.13, 0.3, 0.52, 10, b.tex(T_GLOBE), b.tex(T_GLOBE));
  b.m = stacked(0.3, ball, foot);
  return {FRONT_GLOBE, b.m.build(), b.textures};
}

FrontModel rug() {
  Build b;
  // A single face without thickness, raised 0.003 to keep it out of the plane z = 0 on which the
  // standing objects rest.
  b.m.face({{-0.4, -0.25, 0.003}, {0.4, -0.25, 0.003}, {0.4, 0.25, 0.003}, {-0.4, 0.25, 0.003}},
           {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {0, 0, 1}, b.tex(T_RUG));
  return {FRONT_RUG, b.m.build(), b.textures};
}

// --- textures -------------------------------------------------------------------

struct Pal {
  // Fetched once per Pal, so one Pal is passed to all the drawing helpers. c maps a colour to its
  // nearest palette entry, and its casts to a byte would wrap values outside 0..255.
  Bytes p = model_palette();
  uint8_t c(int r, int g, int b) const { return nearest(p, Rgb{uint8_t(r), uint8_t(g), uint8_t(b)}); }
  // A colour darkened or lightened by k (1 as it is).
  uint8_t shaded(Rgb c0, double k) const {
    // Clamping before c keeps a bright colour from wrapping to a dark one: 250 at k = 1.1 becomes
    // 255, not 19. The fraction is cut off.
    auto f = [k](int v) { return std::clamp(int(v * k), 0, 255); };
    return c(f(c0.r), f(c0.g), f(c0.b));
  }
};

// A repeatable hash of (x, y, seed) to 0..1.
double noise(int x, int y, int seed) {
  // Unsigned arithmetic wraps by definition, so the same inputs give the same bits on any platform
  // and the textures come out alike in each run.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // The low 16 bits are divided by 65535, so both 0 and 1 can come out.
  return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

Raster grain(const Pal& pal, int n, Rgb base, bool planks, int seed) {
  Raster r(n, n);
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      // The inner sine bends the streaks from row to row, and the seed shifts its phase so that
      // two woods do not line up.
      const double wave = std::sin((x + 3 * std::sin(y * 0.3 + seed)) * 1.3) * 0.08;
      // k stays between 0.77 and 1.03. Halving x and dividing y by 6 makes the noise hold over
      // patches 2 wide and 6 high, drawn out along the grain.
      double k = 0.85 + wave + 0.1 * noise(x / 2, y / 6, seed);
      // Planks get a half-bright seam at each quarter of the height, rows 0, 8, 16 and 24 when n
      // is 32. n must be at least 4 here, or the remainder divides by zero.
      if (planks && (y % (n / 4) == 0)) k = 0.5;
      r.set(x, y, pal.shaded(base, k));
    }
  return r;
}

// The brightness factor runs from 1 - amount to 1 + amount, so 0.2 gives 0.8 to 1.2 and the base
// colour stays the middle value.
Raster speckle(const Pal& pal, int n, Rgb base, double amount, int seed) {
  Raster r(n, n);
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) r.set(x, y, pal.shaded(base, 1 - amount + 2 * amount * noise(x, y, seed)));
  return r;
}

// The top left cell takes b. The pattern repeats without a seam when n is a multiple of twice the
// cell, as 32 is for cells of 2, 4 and 8.
Raster checks(const Pal& pal, int n, Rgb a, Rgb b, int cell) {
  Raster r(n, n);
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) r.set(x, y, ((x / cell + y / cell) & 1) ? pal.shaded(a, 1) : pal.shaded(b, 1));
  return r;
}

// The first stripe is b. Diagonal stripes join up across tile edges too when n is a multiple of
// twice the width: with 32 and 4, x + y = 32 gives stripe 8, even like stripe 0.
Raster stripes(const Pal& pal, int n, Rgb a, Rgb b, int width, bool diagonal) {
  Raster r(n, n);
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) r.set(x, y, (((diagonal ? x + y : x) / width) & 1) ? pal.shaded(a, 1) : pal.shaded(b, 1));
  return r;
}

std::vector<Texture> textures(const std::string& font_dir) {
  const Pal pal;
  const FontSource font = load_font(font_dir + "/plain7.txt");
  const Rgb oak{190, 140, 80}, walnut{110, 70, 40}, cherry{160, 70, 50}, pine{200, 170, 110};
  // Keyed by id, so the drawing order below does not matter and the result comes out in ascending
  // order. emplace keeps the first raster if an id is given twice.
  std::map<int, Raster> t;
  t.emplace(T_WOOD_LIGHT, grain(pal, 32, pine, false, 1));
  t.emplace(T_WOOD_DARK, grain(pal, 32, walnut, false, 2));
  t.emplace(T_WOOD_RED, grain(pal, 32, cherry, false, 3));
  t.emplace(T_PLANKS, grain(pal, 32, oak, true, 4));
  t.emplace(T_STEEL, speckle(pal, 32, {170, 175, 185}, 0.06, 5));
  t.emplace(T_DARK_METAL, speckle(pal, 32, {70, 75, 85}, 0.08, 6));
  t.emplace(T_BRASS, speckle(pal, 32, {200, 160, 60}, 0.08, 7));
  t.emplace(T_GREEN_METAL, speckle(pal, 32, {60, 120, 70}, 0.06, 8));
  t.emplace(T_LEATHER, speckle(pal, 32, {140, 40, 30}, 0.15, 9));
  t.emplace(T_BLUE_FABRIC, checks(pal, 32, {50, 70, 150}, {70, 90, 170}, 2));
  t.emplace(T_FELT, speckle(pal, 32, {40, 130, 60}, 0.1, 10));
  t.emplace(T_GREY_FABRIC, checks(pal, 32, {120, 120, 120}, {140, 140, 140}, 2));
  {
    Raster r(32, 32, pal.c(150, 30, 30));
    r.rect(0, 10, 32, 14, pal.c(220, 180, 60));
    // Drawn after the gold band, so the dark strip crosses over it.
    r.rect(3, 0, 5, 32, pal.c(110, 20, 20));
    t.emplace(T_BOOK_COVER, r);
  }
  {
    Raster r(32, 32, pal.c(235, 225, 200));
    for (int y = 4; y < 30; y += 3) r.rect(3, y, 29, y + 1, pal.c(120, 120, 140));
    // Drawn after the text lines, so the fold cuts them into two pages.
    r.rect(15, 0, 17, 32, pal.c(180, 170, 150));
    t.emplace(T_PAGES, r);
  }
  {
    Raster r(64, 64, pal.c(40, 120, 60));
    r.rect(4, 4, 60, 60, pal.c(50, 140, 70));
    r.rect(8, 6, 56, 22, pal.c(240, 240, 240));
    // The width is measured first so that the word can be centred: 20 pixels wide, it would start
    // at 32 - 10 = 22.
    const int w = Raster::text_width(font, "EXIT", 1);
    r.text(font, "EXIT", 32 - w / 2, 10, 1, pal.c(200, 30, 30));
    r.rect(48, 34, 54, 38, pal.c(220, 200, 80));
    t.emplace(T_EXIT_DOOR, r);
  }
  {
    // The game machine's screen, 64 x 64 so the fighters (12 x 16, their
    // tops at rows 8..25 and x 4..33 of either) and the health bars on row 3
    // stay on it: a floor under their feet and the title below; the game
    // draws the fighters.
    Raster r(64, 64, pal.c(10, 10, 30));
    r.rect(0, 40, 64, 64, pal.c(60, 40, 20));
    const int w = Raster::text_width(font, "FIGHT!", 1);
    r.text(font, "FIGHT!", 32 - w / 2, 50, 1, pal.c(255, 220, 60));
    t.emplace(T_MACHINE_SCREEN, r);
  }
  {
    Raster r(32, 32, pal.c(90, 60, 30));
    for (int y = 4; y < 28; y += 3) r.rect(3, y, 18, y + 1, pal.c(40, 25, 15));
    r.disc(25, 14, 4.5, pal.c(230, 220, 180));
    r.line(25, 14, 27, 11, pal.c(200, 30, 30));
    t.emplace(T_RADIO_FRONT, r);
  }
  {
    Raster r(32, 32, pal.c(20, 40, 120));
    // The first line is yellow and the other three pale blue, like a menu with one entry picked
    // out. They start at rows 6, 12, 18 and 24.
    for (int k = 0; k < 4; k++) r.rect(4, 6 + 6 * k, 28, 9 + 6 * k, pal.c(k ? 150 : 255, k ? 190 : 230, k ? 255 : 80));
    t.emplace(T_CONSOLE_SCREEN, r);
  }
  t.emplace(T_KEYS, checks(pal, 32, {30, 30, 30}, {200, 200, 200}, 4));
  t.emplace(T_STONE, speckle(pal, 32, {150, 145, 135}, 0.2, 11));
  {
    Raster r = speckle(pal, 32, {50, 140, 50}, 0.35, 12);
    // The second argument keeps the x and y draws apart; with the same one for both, the discs
    // would line up on the diagonal.
    for (int k = 0; k < 12; k++) r.disc(noise(k, 1, 13) * 32, noise(k, 2, 13) * 32, 2, pal.c(30, 90, 30));
    t.emplace(T_LEAVES, r);
  }
  {
    Raster r(32, 32, pal.c(150, 40, 40));
    r.rect(3, 3, 29, 29, pal.c(200, 160, 80));
    r.rect(7, 7, 25, 25, pal.c(60, 60, 130));
    r.rect(12, 12, 20, 20, pal.c(200, 160, 80));
    t.emplace(T_RUG, r);
  }
  {
    Raster r = speckle(pal, 32, {50, 90, 180}, 0.1, 14);
    // Centres fall on rows 6 to 26 and radii on 3 to 6, so the land stays between rows 0 and 32
    // and is not cut at the top or bottom.
    for (int k = 0; k < 5; k++) r.disc(noise(k, 3, 15) * 32, 6 + noise(k, 4, 15) * 20, 3 + 3 * noise(k, 5, 15), pal.c(80, 160, 60));
    t.emplace(T_GLOBE, r);
  }
  {
    Raster r(32, 32, pal.c(150, 200, 220));
    for (int k = 0; k < 32; k += 8) r.line(k, 0, k + 8, 32, pal.c(230, 240, 250));
    r.rect(0, 15, 32, 16, pal.c(110, 70, 40));
    r.disc(10, 10, 3, pal.c(230, 190, 60));
    r.disc(22, 24, 3, pal.c(200, 200, 210));
    t.emplace(T_GLASS, r);
  }
  // Stripes of 16 on a 32-wide texture that goes once around the drum: one half is grey, the other
  // blue.
  t.emplace(T_DRUM, stripes(pal, 32, {40, 90, 170}, {200, 200, 200}, 16, false));
  t.emplace(T_TYRE, speckle(pal, 32, {30, 30, 32}, 0.2, 16));
  t.emplace(T_SOCK, stripes(pal, 32, {255, 140, 30}, {245, 245, 245}, 8, false));
  t.emplace(T_BLADE, grain(pal, 32, {170, 120, 70}, false, 17));
  {
    Raster r = grain(pal, 64, {150, 100, 55}, false, 18);
    // Each pass draws the top and bottom bars of one panel, the second 30 rows lower, which leaves
    // room for the knob at row 34.
    for (int k = 0; k < 2; k++) {
      r.rect(8, 6 + 30 * k, 56, 8 + 30 * k, pal.c(90, 60, 30));
      r.rect(8, 26 + 30 * k, 56, 28 + 30 * k, pal.c(90, 60, 30));
    }
    r.disc(50, 34, 2, pal.c(220, 200, 80));
    t.emplace(T_DOOR_PANELS, r);
  }
  {
    Raster r(32, 32, pal.c(170, 170, 160));
    for (int row = 0; row < 4; row++)
      for (int k = 0; k < 3; k++) {
        // Odd rows are shifted by half a brick. Bricks start at x -5, 7 and 19 in even rows and at
        // 1, 13 and 25 in odd ones, so some run past the texture's edge. The gaps show the mortar
        // fill.
        const int x = k * 12 + (row & 1) * 6 - 6;
        r.rect(x + 1, row * 8 + 1, x + 11, row * 8 + 7, pal.shaded({160, 70, 50}, 0.9 + 0.2 * noise(k, row, 19)));
      }
    t.emplace(T_BRICK, r);
  }
  t.emplace(T_GOLD, speckle(pal, 32, {230, 190, 50}, 0.12, 20));
  t.emplace(T_TERRACOTTA, speckle(pal, 32, {190, 100, 60}, 0.08, 21));
  t.emplace(T_SOIL, speckle(pal, 32, {80, 55, 35}, 0.25, 22));
  t.emplace(T_CHROME, stripes(pal, 32, {220, 225, 235}, {160, 165, 175}, 4, true));
  t.emplace(T_MARBLE, speckle(pal, 32, {225, 220, 210}, 0.08, 23));
  {
    Raster r = speckle(pal, 32, {225, 210, 170}, 0.05, 24);
    r.line(4, 20, 28, 8, pal.c(60, 60, 160));
    r.disc(14, 14, 3, pal.c(100, 160, 80));
    t.emplace(T_MAP, r);
  }
  t.emplace(T_RUBBER, speckle(pal, 32, {25, 25, 25}, 0.1, 25));
  t.emplace(T_WHITE_PAINT, speckle(pal, 32, {235, 235, 230}, 0.03, 26));
  t.emplace(T_YELLOW_PAINT, speckle(pal, 32, {240, 210, 60}, 0.04, 27));
  t.emplace(T_BLUE_PAINT, speckle(pal, 32, {50, 80, 170}, 0.04, 28));
  t.emplace(T_RED_PAINT, speckle(pal, 32, {190, 40, 35}, 0.04, 29));
  {
    Raster r(32, 32, pal.c(20, 20, 20));
    const int w = Raster::text_width(font, "PLAY", 1);
    r.text(font, "PLAY", 16 - w / 2, 12, 1, pal.c(255, 220, 60));
    t.emplace(T_LABEL, r);
  }
  t.emplace(T_HAZARD, stripes(pal, 32, {240, 200, 40}, {20, 20, 20}, 4, true));
  t.emplace(T_CUSHION, checks(pal, 32, {170, 50, 60}, {150, 40, 50}, 8));
  // 44 entries are expected, 7100 to 7143. An id drawn twice also ends up here, since its second
  // raster is dropped and the count falls short.
  if (t.size() != size_t(FRONT_TEXTURE_LAST - FRONT_TEXTURE_FIRST + 1)) throw std::logic_error("a texture missing");
  std::vector<Texture> out;
  for (const auto& [id, r] : t) out.push_back({id, bitmap(r)});
  return out;
}

}  // namespace

std::vector<FrontModel> front_models() {
  // Listed in ascending id order, 6830 to 6850, with each function setting its own id. A new model
  // needs an entry here as well as its id.
  std::vector<FrontModel> m = {
      logbook(),
      door(FRONT_EXIT_DOOR, T_EXIT_DOOR),
      console(),
      radio(),
      game_machine(),
      door(FRONT_SECOND_DOOR, T_DOOR_PANELS),
      stand_column(FRONT_PEDESTAL, T_MARBLE, 8, 0.1),
      stand_box(FRONT_LOW_TABLE, T_WOOD_LIGHT, 0.14, 0.14),
      stand_box(FRONT_CRATE, T_PLANKS, 0.12, 0.12),
      stand_column(FRONT_DRUM, T_DRUM, 8, 0.11),
      stand_column(FRONT_TYRES, T_TYRE, 10, 0.13),
      stand_box(FRONT_PLINTH, T_STONE, 0.11, 0.11),
      plant(),
      bench(),
      fan(),
      cabinet(),
      windsock(),
      propeller(),
      board_frame(),
      globe(),
      rug(),
  };
  return m;
}

std::vector<Texture> front_texture_resources(const std::string& font_dir) { return textures(font_dir); }

}  // namespace pilemodels
