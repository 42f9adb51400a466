#include "worldgen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "palette.h"
#include "qzrand.h"

namespace worldgen {
namespace {

// --- random numbers and noise ------------------------------------------------------

float frand() { return float(qz_rand()) / float(QZ_RAND_MAX); }
int irand(int lo, int hi) { return lo + int(uint32_t(qz_rand()) % uint32_t(hi - lo + 1)); }

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float smoothstep(float e0, float e1, float v) {
  const float t = clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Value noise: random lattice values one cell apart, blended smoothly.
class Noise {
 public:
  Noise(float cell, int width, int height)
      : inv_cell_(1.0f / cell), nx_(int(float(width) / cell) + 3), ny_(int(float(height) / cell) + 3),
        v_(size_t(nx_) * ny_) {
    for (float& x : v_) x = frand();
  }
  float at(float x, float y) const {
    float fx = x * inv_cell_, fy = y * inv_cell_;
    int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    fx -= float(ix);
    fy -= float(iy);
    ix = std::clamp(ix, 0, nx_ - 2);
    iy = std::clamp(iy, 0, ny_ - 2);
    const float sx = fx * fx * fx * (fx * (fx * 6 - 15) + 10), sy = fy * fy * fy * (fy * (fy * 6 - 15) + 10);
    const float* r0 = &v_[size_t(iy) * nx_ + ix];
    const float* r1 = r0 + nx_;
    return lerp(lerp(r0[0], r0[1], sx), lerp(r1[0], r1[1], sx), sy);
  }

 private:
  float inv_cell_;
  int nx_, ny_;
  std::vector<float> v_;
};

// Octaves of value noise, each half the cell and half the weight of the one
// before; 0..1.
class Fbm {
 public:
  Fbm(float cell, int octaves, int width, int height) {
    for (int i = 0; i < octaves; i++, cell *= 0.5f) octaves_.emplace_back(cell, width, height);
  }
  float at(float x, float y) const {
    float sum = 0, weight = 0, w = 1;
    for (const Noise& n : octaves_) {
      sum += w * n.at(x, y);
      weight += w;
      w *= 0.5f;
    }
    return sum / weight;
  }

 private:
  std::vector<Noise> octaves_;
};

// A cheap per-texel jitter, keyed by a seed taken from the generator.
float hash01(uint32_t seed, int x, int y) {
  uint32_t h = seed ^ (uint32_t(x) * 0x9E3779B1u) ^ (uint32_t(y) * 0x85EBCA77u);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return float(h & 0xFFFF) / 65535.0f;
}

// --- the palette -----------------------------------------------------------------

struct RGB {
  float r, g, b;
};

// Terrain ramps, light to dark, at the same indices in every palette.
struct Ramp {
  int first, count;
  int at(float t) const { return first + int(clamp01(t) * float(count - 1) + 0.5f); }
};
constexpr Ramp kGrass{terrain_first, 10}, kForest{74, 8}, kWheat{82, 6}, kGreenCrop{88, 6}, kPlough{94, 6},
    kStubble{100, 5}, kRapeseed{105, 4}, kWater{109, 6}, kSand{115, 4}, kRock{119, 6}, kAsphalt{125, 4},
    kMarking{129, 2}, kRoof{131, 3};
constexpr Ramp kCrops[5] = {kWheat, kGreenCrop, kPlough, kStubble, kRapeseed};
static_assert(kRoof.first + kRoof.count == terrain_end);
constexpr int kSkyFirst = 156, kSkyCount = 10;  // (200, 230, 255) down to (167, 197, 255)
constexpr int kSkyTop = kSkyFirst + kSkyCount - 1;
constexpr int kHaze = 166;
constexpr RGB kHazeColour{197, 227, 255};  // the engine's haze colour
constexpr int kCloudFirst = 167, kCloudCount = 4;  // white first

void put(unsigned char* rgb, int i, RGB c) {
  rgb[3 * i] = static_cast<unsigned char>(std::clamp(int(c.r + 0.5f), 0, 255));
  rgb[3 * i + 1] = static_cast<unsigned char>(std::clamp(int(c.g + 0.5f), 0, 255));
  rgb[3 * i + 2] = static_cast<unsigned char>(std::clamp(int(c.b + 0.5f), 0, 255));
}
RGB get(const unsigned char* rgb, int i) { return {float(rgb[3 * i]), float(rgb[3 * i + 1]), float(rgb[3 * i + 2])}; }
RGB mix(RGB a, RGB b, float t) { return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t)}; }
RGB scale(RGB a, float k) { return {a.r * k, a.g * k, a.b * k}; }

// Shades from light to dark around the base colour.
void put_ramp(unsigned char* rgb, Ramp r, RGB base) {
  for (int i = 0; i < r.count; i++) {
    const float k = r.count == 1 ? 1.0f : 1.25f - 0.6f * float(i) / float(r.count - 1);
    put(rgb, r.first + i, scale(base, k));
  }
}

// A ramp between two colours, inclusive.
void put_span(unsigned char* rgb, int first, int count, RGB from, RGB to) {
  for (int i = 0; i < count; i++) put(rgb, first + i, mix(from, to, count == 1 ? 0 : float(i) / float(count - 1)));
}

// The overlays' fixed entries: hoop ramps, arrows, texts, needles, the
// neutral ramp the cockpit art is mapped through, fast window and sun.
void put_fixed(unsigned char* rgb) {
  put(rgb, 0, {0, 0, 0});
  // 1..10: whites and greys (hoops "other", arrow A); 3 white text, 7
  // screen text, 8 tow string.
  const float whites[10] = {255, 235, 255, 205, 190, 175, 228, 150, 125, 105};
  for (int i = 0; i < 10; i++) put(rgb, 1 + i, {whites[i], whites[i], whites[i]});
  // 11..20: arrow B, titles, checkpoint hoops: yellow to orange.
  put_span(rgb, 11, 10, {255, 240, 90}, {170, 80, 10});
  // 21..30: arrow C, kind-1 hoops: greens; 23 a title, 27 split text.
  put_span(rgb, 21, 10, {175, 255, 165}, {25, 95, 25});
  put(rgb, 31, {24, 24, 28});
  // 32..47 cool greys and 48..63 warm grey-browns, light to dark.
  put_span(rgb, 32, 16, {232, 232, 236}, {36, 36, 40});
  put_span(rgb, 48, 16, {218, 208, 190}, {34, 28, 22});
  // 152..155: hoops still to fly.
  put_span(rgb, 152, 4, {255, 72, 50}, {150, 24, 18});
  put(rgb, colour_fast_window, {96, 138, 208});
  const RGB sun[8] = {{255, 255, 255}, {255, 255, 235}, {255, 252, 210}, {255, 246, 180},
                      {255, 236, 150}, {255, 224, 118}, {255, 208, 86},  {252, 190, 60}};
  for (int i = 0; i < 8; i++) put(rgb, colour_sun_first + i, sun[i]);
}

// Entries no ramp or overlay claims: the haze fills them.
bool free_entry(int i) {
  return (i >= terrain_end && i < colour_hoops_to_fly) || (i >= kCloudFirst + kCloudCount && i < colour_fast_window);
}

// Colour c seen through haze row r (the engine's haze rows, in floating point).
RGB haze_target(RGB c, int r) {
  const float e = std::exp(-3.0f * float(r) / 256.0f);
  return mix(kHazeColour, c, e);
}

float distance2(RGB a, RGB b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// The free entries hold the terrain colours faded toward the haze, so that
// every haze row finds a near neighbour of the colour it fades from. Each free
// entry in turn takes the faded terrain colour farthest from every entry so
// far, which bounds the worst fade; a few rounds of moving each free entry to
// the middle of the faded colours it is nearest to then bring the common
// fades closer.
void put_faded_terrain(unsigned char* rgb) {
  constexpr int rounds = 5;
  std::vector<RGB> faded;
  for (int c = terrain_first; c < terrain_end; c++)
    for (int r = 0; r < HazeTable::row_count; r++) faded.push_back(haze_target(get(rgb, c), r));
  std::vector<float> nearest(faded.size(), 1e30f);
  auto cover = [&](int entry) {
    const RGB e = get(rgb, entry);
    for (size_t i = 0; i < faded.size(); i++) nearest[i] = std::min(nearest[i], distance2(faded[i], e));
  };
  for (int i = 0; i < 256; i++)
    if (!free_entry(i)) cover(i);
  for (int i = 0; i < 256; i++) {
    if (!free_entry(i)) continue;
    put(rgb, i, faded[size_t(std::max_element(nearest.begin(), nearest.end()) - nearest.begin())]);
    cover(i);
  }
  for (int round = 0; round < rounds; round++) {
    RGB sum[256] = {};
    int count[256] = {};
    for (const RGB& f : faded) {
      int best = 0;
      float best_d = distance2(f, get(rgb, 0));
      for (int i = 1; i < 256; i++) {
        const float d = distance2(f, get(rgb, i));
        if (d < best_d) {
          best_d = d;
          best = i;
        }
      }
      sum[best] = {sum[best].r + f.r, sum[best].g + f.g, sum[best].b + f.b};
      count[best]++;
    }
    for (int i = 0; i < 256; i++)
      if (free_entry(i) && count[i]) put(rgb, i, scale(sum[i], 1.0f / float(count[i])));
  }
}

}  // namespace

uint32_t location_seed(int location) { return 0x7E110000u + 7919u * uint32_t(location); }

void make_palette(int location, unsigned char rgb[768]) {
  memset(rgb, 0, 768);
  put_fixed(rgb);
  qz_srand(location_seed(location) ^ 0xC0C0u);
  // Each location its own season: lusher or drier greens, its own crops.
  const float lush = frand(), dry = 1 - lush;
  auto vary = [](RGB c, float amount) {
    return RGB{c.r * (1 + amount * (frand() - 0.5f)), c.g * (1 + amount * (frand() - 0.5f)),
               c.b * (1 + amount * (frand() - 0.5f))};
  };
  const RGB grass = vary(mix({96, 150, 58}, {140, 150, 76}, dry * 0.7f), 0.12f);
  put_ramp(rgb, kGrass, grass);
  put_ramp(rgb, kForest, vary(mix({40, 78, 34}, {56, 80, 40}, dry * 0.5f), 0.1f));
  put_ramp(rgb, kWheat, vary({206, 182, 104}, 0.1f));
  put_ramp(rgb, kGreenCrop, vary(mix({110, 168, 62}, {130, 160, 70}, dry), 0.12f));
  put_ramp(rgb, kPlough, vary({128, 96, 66}, 0.12f));
  put_ramp(rgb, kStubble, vary({184, 170, 126}, 0.1f));
  put_ramp(rgb, kRapeseed, vary(mix({222, 206, 60}, {196, 186, 110}, dry), 0.08f));
  put_ramp(rgb, kWater, vary({58, 100, 140}, 0.1f));
  put_ramp(rgb, kSand, vary({196, 180, 138}, 0.06f));
  put_ramp(rgb, kRock, vary({128, 118, 104}, 0.08f));
  put_span(rgb, kAsphalt.first, kAsphalt.count, {122, 122, 124}, {62, 62, 66});
  put_span(rgb, kMarking.first, kMarking.count, {246, 246, 240}, {214, 214, 206});
  put_ramp(rgb, kRoof, vary({150, 60, 46}, 0.1f));
  for (int i = 0; i < kSkyCount; i++) {
    const int d = (33 * i + (kSkyCount - 1) / 2) / (kSkyCount - 1);
    put(rgb, kSkyFirst + i, {float(200 - d), float(230 - d), 255});
  }
  put(rgb, kHaze, kHazeColour);
  put_span(rgb, kCloudFirst, kCloudCount, {255, 255, 255}, {196, 206, 222});

  put_faded_terrain(rgb);
}

// --- terrain ----------------------------------------------------------------------

namespace {

// Farmland: the data area cut into rectangles of random widths and depths,
// each a field of one crop, ploughed along one direction, some with hedges.
struct Fields {
  std::vector<int> xs, ys;  // cut positions, ascending, first 0
  struct Field {
    int crop, along_x;
    float tone;
    bool hedge_west, hedge_north, track_west;
  };
  std::vector<Field> cells;

  Fields(int width, int height) {
    for (int x = 0; x < width; x += irand(36, 100)) xs.push_back(x);
    for (int y = 0; y < height; y += irand(36, 100)) ys.push_back(y);
    cells.resize(xs.size() * ys.size());
    for (Field& f : cells) {
      f.crop = irand(0, 99);
      f.crop = f.crop < 30 ? 0 : f.crop < 55 ? 1 : f.crop < 75 ? 2 : f.crop < 92 ? 3 : 4;
      f.along_x = irand(0, 1);
      f.tone = frand() * 0.3f - 0.15f;
      f.hedge_west = irand(0, 99) < 35;
      f.hedge_north = irand(0, 99) < 35;
      f.track_west = irand(0, 99) < 12;
    }
  }
  // Cell and position within it.
  const Field& at(int x, int y, int& dx, int& dy) const {
    const size_t i = size_t(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin()) - 1;
    const size_t j = size_t(std::upper_bound(ys.begin(), ys.end(), y) - ys.begin()) - 1;
    dx = x - xs[i];
    dy = y - ys[j];
    return cells[j * xs.size() + i];
  }
};

// Distance outside a rectangle (0 inside).
float outside(const Rect& r, float x, float y) {
  const float dx = std::max({float(r.x0) - x, 0.0f, x - float(r.x1)});
  const float dy = std::max({float(r.y0) - y, 0.0f, y - float(r.y1)});
  return std::sqrt(dx * dx + dy * dy);
}

enum Material { kGrassland, kFarm, kWood, kLake, kShore, kStone, kAirfieldGrass, kRunway, kApron, kHangar };

class Generator {
 public:
  Generator(int location, int smallp, Plan& plan)
      : plan_(plan),
        w_(plan.width),
        h_(plan.height),
        hills_(320, 4, w_, h_),
        hill_mask_(720, 2, w_, h_),
        plain_(512, 2, w_, h_),
        wet_(440, 2, w_, h_),
        wood_(150, 3, w_, h_),
        detail_(24, 2, w_, h_),
        canopy_(5, w_, h_),
        fields_(w_, h_) {
    jitter_seed_ = uint32_t(qz_rand()) << 15 | uint32_t(qz_rand());
    hill_amp_ = (smallp ? 35.0f : 70.0f) + frand() * (smallp ? 30.0f : 110.0f);
    plain_level_ = 16.0f + frand() * 10.0f;
    water_level_ = plain_level_ - 5.0f;
    wet_cut_ = 0.27f + frand() * 0.07f;
    wood_cut_ = 0.61f + frand() * 0.05f;
    (void)location;
    place_airfield(smallp);
  }

  void run() {
    make_heights();
    paint();
    make_places();
  }

 private:
  // The airfield goes where the land is lowest in hills and farthest from water.
  void place_airfield(int smallp) {
    const int length = smallp ? 300 : 320;
    int best_x = w_ / 2, best_y = h_ / 2;
    float best = 1e9f;
    for (int k = 0; k < (smallp ? 4 : 16); k++) {
      const int cx = smallp ? w_ / 2 + irand(-16, 16) : irand(length / 2 + 160, w_ - length / 2 - 160);
      const int cy = smallp ? irand(160, h_ - 160) : irand(200, h_ - 200);
      const float score = hill_mask_.at(float(cx), float(cy)) - 0.5f * wet_.at(float(cx), float(cy));
      if (score < best) {
        best = score;
        best_x = cx;
        best_y = cy;
      }
    }
    plan_.runway = {best_x - length / 2, best_y - 6, best_x + length / 2, best_y + 6};
    apron_ = {best_x - 48, best_y - 34, best_x + 40, best_y - 16};
    hangar_ = {best_x - 30, best_y - 46, best_x - 2, best_y - 34};
    plan_.airfield = {plan_.runway.x0 - 40, best_y - 56, plan_.runway.x1 + 40, best_y + 40};
    plan_.field_level = int(std::lround(plain_level_ + 8.0f * plain_.at(float(best_x), float(best_y))));
  }

  float hilliness(float x, float y) const { return smoothstep(0.40f, 0.66f, hill_mask_.at(x, y)); }
  // 1 inside the airfield, 0 from 96 units away.
  float airfield_weight(float x, float y) const { return 1 - smoothstep(0, 96, outside(plan_.airfield, x, y)); }
  // How much of a lake lies here: 1 in open water.
  float lakeness(float x, float y, float m) const {
    const float keep_dry = smoothstep(60, 200, outside(plan_.airfield, x, y));
    return smoothstep(wet_cut_, wet_cut_ - 0.07f, wet_.at(x, y)) * (1 - clamp01(m * 3)) * keep_dry;
  }

  float height_at(float x, float y) const {
    const float m = hilliness(x, y);
    const float n = hills_.at(x, y);
    float h = plain_level_ + 8 * plain_.at(x, y) + m * hill_amp_ * smoothstep(0.25f, 0.85f, n);
    h = lerp(h, water_level_, lakeness(x, y, m));
    return lerp(h, float(plan_.field_level), airfield_weight(x, y));
  }

  void make_heights() {
    const int gw = w_ / height_step, gh = h_ / height_step;
    plan_.heights.resize(size_t(gw) * gh);
    std::vector<float> exact(plan_.heights.size());
    for (int j = 0; j < gh; j++)
      for (int i = 0; i < gw; i++) {
        const float h = height_at(float(i * height_step), float(j * height_step));
        exact[size_t(j) * gw + i] = h;
        plan_.heights[size_t(j) * gw + i] = static_cast<uint8_t>(std::clamp(int(std::lround(h)), 0, 255));
      }
    // Light from the south-east, high, per height sample; from the heights
    // before rounding, so the whole steps leave no contour bands.
    auto at = [&](int i, int j) { return exact[size_t(j) * gw + i]; };
    light_.resize(plan_.heights.size());
    const float lx = 0.5f, ly = 0.5f, lz = 0.7071f;
    for (int j = 0; j < gh; j++)
      for (int i = 0; i < gw; i++) {
        const int i0 = std::max(i - 1, 0), i1 = std::min(i + 1, gw - 1);
        const int j0 = std::max(j - 1, 0), j1 = std::min(j + 1, gh - 1);
        const float dx = (at(i1, j) - at(i0, j)) / float(height_step * (i1 - i0));
        const float dy = (at(i, j1) - at(i, j0)) / float(height_step * (j1 - j0));
        const float len = std::sqrt(dx * dx + dy * dy + 1);
        light_[size_t(j) * gw + i] = (-dx * lx - dy * ly + lz) / len;
      }
  }

  float light(int x, int y) const {
    const int gw = w_ / height_step, gh = h_ / height_step;
    const float fx = float(x) / height_step, fy = float(y) / height_step;
    const int i = std::min(int(fx), gw - 2), j = std::min(int(fy), gh - 2);
    const float tx = fx - float(i), ty = fy - float(j);
    const float* r0 = &light_[size_t(j) * gw + i];
    const float* r1 = r0 + gw;
    return lerp(lerp(r0[0], r0[1], tx), lerp(r1[0], r1[1], tx), ty);
  }

  Material material(int x, int y, float& lake) const {
    const float fx = float(x), fy = float(y);
    lake = 0;
    if (plan_.runway.contains(x, y)) return kRunway;
    if (hangar_.contains(x, y)) return kHangar;
    if (apron_.contains(x, y)) return kApron;
    if (plan_.airfield.contains(x, y)) return kAirfieldGrass;
    const float m = hilliness(fx, fy);
    lake = lakeness(fx, fy, m);
    if (lake > 0.72f) return kLake;
    if (lake > 0.6f) return kShore;
    const float hgt = height_at(fx, fy);
    if (m > 0.5f && hgt > plain_level_ + 0.6f * hill_amp_) return kStone;
    const float near_field = outside(plan_.airfield, fx, fy);
    if (near_field > 24 && wood_.at(fx, fy) + 0.12f * m > wood_cut_) return kWood;
    if (m > 0.3f) return kGrassland;
    return kFarm;
  }

  uint8_t paint_texel(int x, int y) const {
    float lake;
    const Material mat = material(x, y, lake);
    const float shade = clamp01(0.45f - (light(x, y) - 0.7071f) * 3.0f);
    const float jitter = hash01(jitter_seed_, x, y) - 0.5f;
    switch (mat) {
      case kRunway:
        return runway_texel(x, y, jitter);
      case kApron:
        return uint8_t(kAsphalt.at(0.1f + 0.15f * jitter));
      case kHangar:
        return uint8_t(kRoof.at(((x - hangar_.x0) % 4 == 0 ? 0.7f : 0.3f) + 0.2f * jitter));
      case kAirfieldGrass: {
        const int stripe = ((x - plan_.airfield.x0) / 12) & 1;
        return uint8_t(kGrass.at(0.2f + 0.18f * float(stripe) + 0.12f * jitter));
      }
      case kLake:
        return uint8_t(kWater.at(0.35f + 0.4f * (lake - 0.72f) + 0.25f * jitter));
      case kShore:
        return uint8_t(kSand.at(0.3f + 0.4f * jitter));
      case kStone:
        return uint8_t(kRock.at(shade + 0.3f * (detail_.at(float(x), float(y)) - 0.5f) + 0.2f * jitter));
      case kWood: {
        const float c = canopy_.at(float(x), float(y));
        return uint8_t(kForest.at(0.25f * shade + 0.9f * c * c + 0.15f * jitter));
      }
      case kGrassland:
        return uint8_t(kGrass.at(shade + 0.35f * (detail_.at(float(x), float(y)) - 0.5f) + 0.15f * jitter));
      case kFarm:
        break;
    }
    int dx, dy;
    const Fields::Field& f = fields_.at(x, y, dx, dy);
    if (f.track_west && dx < 2) return uint8_t(kSand.at(0.5f + 0.4f * jitter));
    if ((f.hedge_west && dx < 2) || (f.hedge_north && dy < 2)) {
      const float c = canopy_.at(float(x), float(y));
      return uint8_t(kForest.at(0.3f + 0.7f * c + 0.1f * jitter));
    }
    const int row = f.along_x ? dy : dx;
    const float furrow = (row % 3 == 0) ? 0.16f : 0.0f;
    return uint8_t(kCrops[f.crop].at(shade + f.tone + furrow + 0.12f * jitter));
  }

  // Asphalt with edge lines, threshold bars, aiming marks and a dashed
  // centre line; the runway lies along x.
  uint8_t runway_texel(int x, int y, float jitter) const {
    const Rect& r = plan_.runway;
    const int along = std::min(x - r.x0, r.x1 - 1 - x);  // from the nearer end
    const int across = y - r.y0;                          // 0..11
    const int width = r.y1 - r.y0;
    const uint8_t asphalt = uint8_t(kAsphalt.at(0.55f + 0.3f * jitter));
    const uint8_t paint = uint8_t(kMarking.at(0.5f + jitter));
    if (across == 0 || across == width - 1) return paint;
    if (along >= 3 && along < 15 && across >= 2 && across < width - 2 && across % 2 == 0) return paint;
    if (along >= 50 && along < 66 && (across == 2 || across == 3 || across == width - 3 || across == width - 4))
      return paint;
    if (along >= 20 && (across == width / 2 - 1 || across == width / 2) && (along - 20) % 20 < 10) return paint;
    return asphalt;
  }

  void paint() {
    plan_.texture.resize(size_t(w_) * h_);
    for (int y = 0; y < h_; y++)
      for (int x = 0; x < w_; x++) plan_.texture[size_t(y) * w_ + x] = paint_texel(x, y);
  }

  static WorldPlace place_at(int x, int y, int hx, int hy) {
    WorldPlace p;
    p.data.column = x / tile_side;
    p.data.row = y / tile_side;
    p.data.x = x % tile_side;
    p.data.y = y % tile_side;
    p.data.heading_x = Fixpoint::from_int(hx);
    p.data.heading_y = Fixpoint::from_int(hy);
    return p;
  }

  void make_places() {
    const Rect& r = plan_.runway;
    const int cy = (r.y0 + r.y1) / 2;
    // 0 at the west end heading east, 1 at the east end heading west: along
    // the runway either way, with its length ahead.
    plan_.places[0] = place_at(r.x0 + 16, cy, 1, 0);
    plan_.places[1] = place_at(r.x1 - 16, cy, -1, 0);
    // 2..11: thermals over land, away from the edges of the data tiles.
    for (int i = 2; i < 12; i++) {
      int x = 0, y = 0;
      for (int tries = 0; tries < 64; tries++) {
        x = irand(16, w_ - 17);
        y = irand(16, h_ - 17);
        float lake;
        const Material mat = material(x, y, lake);
        if (mat != kLake && mat != kShore && mat != kRunway) break;
      }
      WorldPlace p = place_at(x, y, 0, 0);
      p.data.heading_x = Fixpoint::from_int(irand(30, 60));  // size: lift within 5 x size m
      p.data.heading_y = Fixpoint::from_raw(0x20000 + int(frand() * 0x28000));  // strength 2..4.5 m/s
      plan_.places[i] = p;
    }
    // 12: the altimeter's datum offset and the reference height, whole metres
    // (three per height index): the field's height, so the altimeter reads
    // height above the lowest ground and the lessons count from the field.
    WorldPlace datum;
    datum.data.row = plan_.field_level * 3;
    datum.data.y = plan_.field_level * 3;
    plan_.places[12] = datum;
  }

  Plan& plan_;
  int w_, h_;
  Fbm hills_, hill_mask_, plain_, wet_, wood_, detail_;
  Noise canopy_;
  Fields fields_;
  uint32_t jitter_seed_ = 0;
  float hill_amp_ = 0, plain_level_ = 0, water_level_ = 0, wet_cut_ = 0, wood_cut_ = 0;
  Rect apron_{}, hangar_{};
  std::vector<float> light_;
};

// Cumulus puffs fading out toward the picture's edges; clear sky is the top
// sky colour, which the loader makes see-through.
void make_sky(Plan& plan) {
  const int side = World::sky_side;
  plan.sky.assign(size_t(side) * side, uint8_t(kSkyTop));
  Fbm clouds(64, 4, side, side);
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) {
      const float rx = (float(x) - 127.5f) / 128.0f, ry = (float(y) - 127.5f) / 128.0f;
      const float fade = clamp01(1.15f - (rx * rx + ry * ry));
      const float d = (clouds.at(float(x), float(y)) - 0.52f) * fade;
      if (d > 0.02f) {
        const int k = d > 0.12f ? 0 : d > 0.08f ? 1 : d > 0.05f ? 2 : 3;
        plan.sky[size_t(y) * side + x] = uint8_t(kCloudFirst + k);
      }
    }
}

}  // namespace

Plan make_plan(int location, int smallp) {
  Plan plan;
  plan.location = location;
  plan.smallp = smallp;
  plan.across = plan.down = smallp ? small_across : large_across;
  plan.width = plan.across * tile_side;
  plan.height = plan.down * tile_side;
  make_palette(location, plan.palette);
  qz_srand(location_seed(location) + (smallp ? 1u : 2u));
  Generator(location, smallp, plan).run();
  make_sky(plan);
  return plan;
}

}  // namespace worldgen
