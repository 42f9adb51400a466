#include "skins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "panelrects.h"
#include "qzbytes.h"
#include "pileraster.h"

namespace pilemodels {

// Per aircraft: fuselage, wing, tail. Extra red and white, Decathlon
// yellow and blue, Pitts white with red, SU31 blue and yellow, glider white.
const Rgb kModelColours[VC_COUNT] = {
    {200, 30, 30},   {235, 235, 230}, {200, 30, 30},    // Extra300S
    {235, 190, 40},  {235, 190, 40},  {40, 70, 170},    // Decathlon
    {240, 240, 235}, {200, 30, 30},   {240, 240, 235},  // Pitts
    {40, 70, 170},   {240, 200, 40},  {40, 70, 170},    // SU31
    {245, 245, 245}, {245, 245, 245}, {245, 245, 245},  // glider
    {130, 130, 135},                                    // grey
    {20, 20, 20},                                       // black
    {90, 130, 170},                                     // canopy
    {170, 200, 230},                                    // ghost
    {250, 0, 0},                                        // right wing tip
    {0, 200, 40},                                       // left wing tip
    {180, 180, 190},                                    // metal
    {45, 45, 50},                                       // coaming
    {95, 95, 100},                                      // interior
    {60, 60, 60},    {80, 80, 80},    {100, 100, 100}, {120, 120, 120},
    {140, 140, 140}, {160, 160, 160}, {180, 180, 180}, {200, 200, 200},
};

Bytes vcolor_resource() {
  Bytes b(4, 0);
  PutLE16(&b[0], VC_COUNT);
  PutLE16(&b[2], 4);
  auto word = [&](unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  for (const Rgb& c : kModelColours) {
    word(c.r);
    word(c.g);
    word(c.b);
  }
  word(0xFFFF);
  word(0);
  word(0);
  return b;
}

AircraftTextures aircraft_textures(int a) {
  static const int kBlock[5] = {7000, 7013, 7026, 7041, 7050};
  AircraftTextures t{};
  t.panel = kPanelTexture[a];
  int next = kBlock[a];
  auto take = [&] {
    if (next == t.panel) next++;
    return next++;
  };
  for (int& id : t.exterior) id = take();
  t.side = take();
  return t;
}

namespace {

// The model palette: black, then ramps of 16 from dark to light.
enum Ramp { GREY = 1, RED = 16, BLUE = 32, YELLOW = 48, GREEN = 64, ORANGE = 80, STEEL = 96 };
const Rgb kRampTop[] = {{255, 255, 255}, {255, 60, 50}, {80, 120, 255}, {255, 225, 60},
                        {60, 230, 80},   {255, 150, 40}, {200, 210, 225}};

uint8_t shade(int ramp, int level) {  // level 0..15
  if (ramp == GREY) return static_cast<uint8_t>(level == 0 ? 1 : level);
  return static_cast<uint8_t>(ramp + level);
}

// The main colour and the stripe colour of each aircraft's skins.
struct Scheme {
  Rgb base, stripe;
};
Scheme scheme(int a) {
  switch (a) {
    case 0: return {kModelColours[0], {245, 245, 240}};
    case 1: return {kModelColours[3], kModelColours[5]};
    case 2: return {kModelColours[6], kModelColours[7]};
    case 3: return {kModelColours[9], kModelColours[10]};
    default: return {kModelColours[12], {255, 150, 40}};
  }
}

const char* kRegistration[5] = {"VL-EXA", "VL-DEC", "VL-PIT", "VL-SUA", "VL-GLD"};

}  // namespace

// The palette colour nearest to a model colour, among the ramps.
uint8_t nearest(const Bytes& pal, Rgb c) {
  int best = 1;
  long best_d = -1;
  for (int i = 1; i < 256; i++) {
    const long dr = pal[3 * i] - c.r, dg = pal[3 * i + 1] - c.g, db = pal[3 * i + 2] - c.b;
    const long d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) best_d = d, best = i;
  }
  return static_cast<uint8_t>(best);
}

Bytes bitmap(const Raster& r) {
  auto log2 = [](int v) {
    int l = 0;
    while ((1 << l) < v) l++;
    if ((1 << l) != v) throw std::logic_error("textures are powers of two");
    return l;
  };
  Bytes b(16 + r.pixels().size(), 0);
  b[4] = 2;  // flat 8-bit
  PutLE16(&b[8], static_cast<uint16_t>(r.width()));
  PutLE16(&b[10], static_cast<uint16_t>(r.height()));
  PutLE16(&b[12], static_cast<uint16_t>(r.width()));
  b[14] = static_cast<uint8_t>(log2(r.width()));
  b[15] = static_cast<uint8_t>(log2(r.height()));
  std::copy(r.pixels().begin(), r.pixels().end(), b.begin() + 16);
  return b;
}


Bytes model_palette() {
  Bytes p(768, 0);
  for (int level = 0; level < 16; level++) {
    const int g = 17 * level;
    if (level > 0) p[3 * level] = p[3 * level + 1] = p[3 * level + 2] = static_cast<uint8_t>(g);
  }
  const int ramps[] = {RED, BLUE, YELLOW, GREEN, ORANGE, STEEL};
  for (int k = 0; k < 6; k++) {
    const Rgb top = kRampTop[k + 1];
    for (int level = 0; level < 16; level++) {
      const int i = ramps[k] + level;
      const double f = (level + 1) / 16.0;
      p[3 * i] = static_cast<uint8_t>(top.r * f);
      p[3 * i + 1] = static_cast<uint8_t>(top.g * f);
      p[3 * i + 2] = static_cast<uint8_t>(top.b * f);
    }
  }
  // The model colours themselves, so that the skins take them exactly.
  for (int k = 0; k < VC_COUNT; k++) {
    const int i = 128 + k;
    p[3 * i] = kModelColours[k].r;
    p[3 * i + 1] = kModelColours[k].g;
    p[3 * i + 2] = kModelColours[k].b;
  }
  return p;
}

std::vector<Texture> aircraft_texture_resources(int a, const std::string& font_dir) {
  const Bytes pal = model_palette();
  const AircraftTextures ids = aircraft_textures(a);
  const Scheme s = scheme(a);
  const uint8_t base = nearest(pal, s.base), stripe = nearest(pal, s.stripe);
  const uint8_t dark = shade(GREY, 3), white = shade(GREY, 15), black = 0;
  std::vector<Texture> out;

  // Fuselage sides: the base colour with two stripes along the length.
  Raster fus(32, 64, base);
  fus.rect(0, 8, 32, 16, stripe);
  fus.rect(0, 22, 32, 26, stripe);
  out.push_back({ids.exterior[TEX_FUSELAGE], bitmap(fus)});

  // Wings: bands across the chord near the tips and a stripe along the span.
  Raster wing(64, 64, base);
  for (int x = 0; x < 64; x += 16) wing.rect(x, 0, x + 5, 64, stripe);
  wing.rect(0, 40, 64, 46, stripe);
  out.push_back({ids.exterior[TEX_WING], bitmap(wing)});

  // Tail: a diagonal band.
  Raster tail(32, 32, base);
  for (int k = 0; k < 32; k++) tail.rect(k, 31 - k - 5, k + 1, 31 - k + 5, stripe);
  out.push_back({ids.exterior[TEX_TAIL], bitmap(tail)});

  // The registration on the fin, letters of the pile's own font.
  const FontSource font = load_font(font_dir + "/plain7.txt");
  if (font.height == 0) throw std::runtime_error("no font for the registration letters in " + font_dir);
  Raster reg(64, 16, white);
  const std::string text = kRegistration[a];
  const int tw = Raster::text_width(font, text, 1);
  reg.text(font, text, std::max(0, (64 - tw) / 2), (16 - font.height) / 2, 1, black);
  out.push_back({ids.exterior[TEX_REGISTRATION], bitmap(reg)});

  // Cockpit sides: a dark grey weave.
  Raster side(32, 32, dark);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++)
      if ((x + y) % 4 == 0) side.set(x, y, shade(GREY, 5));
  out.push_back({ids.side, bitmap(side)});

  // The instrument panel: a dark face with the five dials where the cockpit
  // draws its needles, each a black face in a grey rim, with ticks.
  Raster panel(kPanelW, kPanelH, shade(GREY, 4));
  panel.rect(0, 0, kPanelW, 4, shade(GREY, 2));
  for (const PanelRect& r : kDialPlace) {
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double rad = (r.right - r.left) / 2.0;
    panel.disc(cx, cy, rad, shade(GREY, 9));
    panel.disc(cx, cy, rad - 2, black);
    for (int k = 0; k < 12; k++) {
      const double ang = k * 3.14159265358979 / 6;
      panel.line(cx + (rad - 6) * std::sin(ang), cy - (rad - 6) * std::cos(ang), cx + (rad - 3) * std::sin(ang),
                 cy - (rad - 3) * std::cos(ang), white);
    }
  }
  out.push_back({ids.panel, bitmap(panel)});
  return out;
}

namespace {

constexpr double kPropRadius[4] = {1.0, 0.95, 0.9, 1.2};
constexpr int kBlades[4] = {3, 2, 3, 3};  // two blades on the Decathlon

uint32_t fix_of(double v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0))); }

// Translucency index of a disc texel at rho (blade radii from the hub):
// 1..32 in from the tip (the blades weigh more near the hub), 33..48 at
// the tip, 0 (nothing) beyond the disc.
uint8_t disc_index(double rho) {
  if (rho > 1.0) return 0;
  if (rho > 0.85) return static_cast<uint8_t>(33 + std::min(15, static_cast<int>((rho - 0.85) / 0.15 * 16)));
  return static_cast<uint8_t>(1 + std::min(31, static_cast<int>((0.85 - rho) / 0.85 * 32)));
}

void put_header(Bytes& b, size_t at) {
  b[at + 4] = 5;  // translucency bitmap
  PutLE16(&b[at + 6], 1);  // index 0 not drawn
  PutLE16(&b[at + 8], 32);
  PutLE16(&b[at + 10], 32);
  PutLE16(&b[at + 12], 32);
  b[at + 14] = b[at + 15] = 5;
}

}  // namespace

double prop_radius(int a) { return kPropRadius[a]; }

Bytes prop_resource(int a) {
  Bytes b(176, 0);
  PutLE32(&b[0], static_cast<uint32_t>(kBlades[a]));
  PutLE32(&b[4], fix_of(kPropRadius[a]));
  PutLE32(&b[8], fix_of(0.03));
  PutLE32(&b[12], fix_of(1.0));
  // Rising thresholds of sweep speed, from an idle's up to a turn a frame.
  for (int i = 0; i < 32; i++) PutLE32(&b[16 + 4 * i], fix_of(0.03 * std::pow(1.12, i)));
  put_header(b, 144);
  put_header(b, 160);
  // The triangle runs from the hub (u 0) out to the blade's end (u 1).
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) b.push_back(disc_index((x + 0.5) / 32));
  // The square's corner (0, 0) is the hub.
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) b.push_back(disc_index(std::hypot(x + 0.5, y + 0.5) / 32));
  return b;
}

}  // namespace pilemodels
