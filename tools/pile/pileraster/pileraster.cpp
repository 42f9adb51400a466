/*
 * Draws shapes by writing colour indices into the raster's row-major byte buffer. Discs, rings,
 * lines and polygons go pixel by pixel through set, which drops points outside the raster, while
 * rect clips its bounds once and writes directly. Text finds each character's glyph and lays its
 * cells as rects, so it is clipped the same way. The palette functions share no state with the
 * raster and write into a byte vector that the caller has already sized.
 */
#include "pileraster.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

void Raster::rect(int x0, int y0, int x1, int y1, uint8_t c) {
  // Clipping first lets the loops index without a check. A rectangle wholly outside ends up empty:
  // on a width of 10, x from 12 to 15 becomes 12 to 10.
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w_), y1 = std::min(y1, h_);
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) px_[static_cast<size_t>(y) * w_ + x] = c;
}

void Raster::disc(double cx, double cy, double r, uint8_t c) { ring(cx, cy, -1, r, c); }

void Raster::ring(double cx, double cy, double r_in, double r, uint8_t c) {
  const int y0 = static_cast<int>(std::floor(cy - r)), y1 = static_cast<int>(std::ceil(cy + r));
  const int x0 = static_cast<int>(std::floor(cx - r)), x1 = static_cast<int>(std::ceil(cx + r));
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
      if (d <= r && d >= r_in) set(x, y, c);
    }
}

void Raster::line(double x0, double y0, double x1, double y1, uint8_t c) {
  // The extra step keeps n at least 1, so k / n is defined for a single point, and keeps steps
  // under a pixel: a run of 3 takes 4 steps of 0.75.
  const int n = static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
  for (int k = 0; k <= n; k++) {
    const double t = static_cast<double>(k) / n;
    set(static_cast<int>(std::floor(x0 + (x1 - x0) * t)), static_cast<int>(std::floor(y0 + (y1 - y0) * t)), c);
  }
}

void Raster::polygon(const std::vector<std::pair<double, double>>& v, uint8_t c) {
  if (v.size() < 3) return;
  double lo = v[0].second, hi = v[0].second;
  for (const auto& p : v) lo = std::min(lo, p.second), hi = std::max(hi, p.second);
  for (int y = std::max(0, static_cast<int>(std::floor(lo))); y < std::min(h_, static_cast<int>(std::ceil(hi)) + 1); y++) {
    const double py = y + 0.5;
    std::vector<double> xs;
    for (size_t k = 0; k < v.size(); k++) {
      const auto& a = v[k];
      const auto& b = v[(k + 1) % v.size()];
      // The half-open test counts a corner lying on the scanline once per passage, and a level
      // edge never passes it, so the division below cannot be by zero.
      if ((a.second <= py) != (b.second <= py))
        xs.push_back(a.first + (py - a.second) * (b.first - a.first) / (b.second - a.second));
    }
    std::sort(xs.begin(), xs.end());
    // Fills between pairs of crossings. Crossings at 2.0 and 5.0 fill pixels 2, 3 and 4.
    for (size_t k = 0; k + 1 < xs.size(); k += 2)
      for (int x = static_cast<int>(std::ceil(xs[k] - 0.5)); x + 0.5 < xs[k + 1]; x++) set(x, y, c);
  }
}

namespace {
const FontGlyph* glyph(const FontSource& f, char ch) {
  for (const FontGlyph& g : f.glyphs)
    if (g.code == static_cast<unsigned char>(ch)) return &g;
  return nullptr;
}
}  // namespace

int Raster::text_width(const FontSource& font, const std::string& s, int scale) {
  int w = 0;
  for (char ch : s)
    if (const FontGlyph* g = glyph(font, ch)) w += static_cast<int>(g->rows.empty() ? 0 : g->rows[0].size()) * scale;
  return w;
}

int Raster::text(const FontSource& font, const std::string& s, int x, int y, int scale, uint8_t c) {
  const int start = x;
  for (char ch : s) {
    const FontGlyph* g = glyph(font, ch);
    // An unknown character takes no room, just as in text_width.
    if (!g) continue;
    for (size_t j = 0; j < g->rows.size(); j++)
      for (size_t i = 0; i < g->rows[j].size(); i++)
        if (g->rows[j][i] != '.')
          rect(x + static_cast<int>(i) * scale, y + static_cast<int>(j) * scale, x + static_cast<int>(i + 1) * scale,
               y + static_cast<int>(j + 1) * scale, c);
    x += static_cast<int>(g->rows.empty() ? 0 : g->rows[0].size()) * scale;
  }
  return x - start;
}

FontSource load_font(const std::string& path) {
  FontSource f;
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string error;
  if (!in || !fontgen_parse(ss.str(), &f, &error)) return FontSource{};
  return f;
}

void palette_set(std::vector<uint8_t>& pal, int i, Rgb c) {
  pal[3 * static_cast<size_t>(i)] = static_cast<uint8_t>(std::lround(c.r));
  pal[3 * static_cast<size_t>(i) + 1] = static_cast<uint8_t>(std::lround(c.g));
  pal[3 * static_cast<size_t>(i) + 2] = static_cast<uint8_t>(std::lround(c.b));
}

void palette_ramp(std::vector<uint8_t>& pal, int first, int count, const std::function<Rgb(double)>& colour) {
  // A ramp of five takes t = 0, 0.25, 0.5, 0.75, 1; a ramp of one takes t = 0.
  for (int k = 0; k < count; k++) palette_set(pal, first + k, colour(count > 1 ? k / double(count - 1) : 0.0));
}
