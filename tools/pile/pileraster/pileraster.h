// Pictures drawn in code for the sample pile: an 8-bit raster with fills,
// discs, rings, lines and text in the pile's own fonts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fontgen.h"

class Raster {
 public:
  Raster(int w, int h, uint8_t fill = 0) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}

  int width() const { return w_; }
  int height() const { return h_; }
  const std::vector<uint8_t>& pixels() const { return px_; }
  uint8_t at(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
  void set(int x, int y, uint8_t c) {
    if (x >= 0 && x < w_ && y >= 0 && y < h_) px_[static_cast<size_t>(y) * w_ + x] = c;
  }

  // Right and bottom exclusive; clipped to the raster.
  void rect(int x0, int y0, int x1, int y1, uint8_t c);
  // Pixel centres within r of (cx, cy); a ring between r_in and r.
  void disc(double cx, double cy, double r, uint8_t c);
  void ring(double cx, double cy, double r_in, double r, uint8_t c);
  // A line a pixel wide.
  void line(double x0, double y0, double x1, double y1, uint8_t c);
  // Pixel centres inside the polygon (either winding).
  void polygon(const std::vector<std::pair<double, double>>& corners, uint8_t c);
  // Text in a font, each font pixel a scale x scale block; x, y its top left.
  // Answers the width drawn.
  int text(const FontSource& font, const std::string& s, int x, int y, int scale, uint8_t c);
  static int text_width(const FontSource& font, const std::string& s, int scale);

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

// A font's source file, parsed; an empty font (height 0) when it cannot be.
FontSource load_font(const std::string& path);

// Palettes of 256 RGB triples: entry i := (r, g, b), each rounded; and
// entries first .. first + count - 1 from colour(t) as t runs from 0 to 1.
struct Rgb {
  double r, g, b;
};
void palette_set(std::vector<uint8_t>& pal, int i, Rgb c);
void palette_ramp(std::vector<uint8_t>& pal, int first, int count, const std::function<Rgb(double)>& colour);
