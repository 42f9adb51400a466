// Screen-side coordinates: whole pixels, rectangles, 16.16 sub-pixel positions, a
// texture with its four corner texel positions, and the 2x2 matrix the image
// resampling applies to offsets.
#pragma once

#include <iosfwd>

#include "fixpp.h"

class Texture;

// A pixel position, or a size in pixels (width, height).
class ImageCoOrd {
 public:
  int x, y;

  ImageCoOrd() = default;  // unset
  constexpr ImageCoOrd(int ax, int ay) : x(ax), y(ay) {}
  friend constexpr bool operator==(const ImageCoOrd& a, const ImageCoOrd& b) { return a.x == b.x && a.y == b.y; }

  std::istream& read(std::istream& is);         // two ints
  std::ostream& write(std::ostream& os) const;  // "x y"
};

// A rectangle of pixels: its corner, its size, and its last column and row
// (x + width - 1, y + height - 1).
class ImageExtent {
 public:
  int x, y, width, height, right, bottom;

  ImageExtent() = default;  // unset
  constexpr ImageExtent(int ax, int ay, int w, int h)
      : x(ax), y(ay), width(w), height(h), right(ax + w - 1), bottom(ay + h - 1) {}
  friend constexpr bool operator==(const ImageExtent& a, const ImageExtent& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.right == b.right &&
           a.bottom == b.bottom;
  }
};

// A screen position in 16.16 pixels (the whole part is the column or row),
// or a texel position.
class SubPixelImageCoOrd {
 public:
  Fixpoint x, y;

  SubPixelImageCoOrd() = default;  // unset
  constexpr SubPixelImageCoOrd(Fixpoint ax, Fixpoint ay) : x(ax), y(ay) {}
  friend constexpr bool operator==(const SubPixelImageCoOrd& a, const SubPixelImageCoOrd& b) {
    return a.x == b.x && a.y == b.y;
  }

  std::istream& read(std::istream& is);         // two numbers, truncated
  std::ostream& write(std::ostream& os) const;  // "x y" as doubles
};

// A texture and the texel positions of the four corners of what it covers.
class TextureHandle {
 public:
  Texture* texture;
  SubPixelImageCoOrd corner[4];

  TextureHandle() = default;  // unset
};

// Acts on an offset (dx, dy) as (m0 dx + m1 dy, m2 dx + m3 dy).
class ImageTransformMatrix {
 public:
  Fixpoint m0, m1, m2, m3;

  ImageTransformMatrix() = default;  // unset
  constexpr ImageTransformMatrix(Fixpoint a0, Fixpoint a1, Fixpoint a2, Fixpoint a3)
      : m0(a0), m1(a1), m2(a2), m3(a3) {}
};
