// Integer rectangles and points. Right and bottom are exclusive: a rectangle
// covers x from left to right - 1 and y from top to bottom - 1.
#pragma once
#include <cstdint>

struct Point {
  short x, y;
};

struct Rect {
  short left, top, right, bottom;

  Point ul() const { return Point{left, top}; }
  Point lr() const { return Point{right, bottom}; }
};

// A point travelling as one 32-bit value: x in the low half, y in the high.
inline uint32_t PointToLong(Point p) { return uint32_t(uint16_t(p.x)) | uint32_t(uint16_t(p.y)) << 16; }
inline Point PointFromLong(uint32_t v) { return Point{short(int16_t(uint16_t(v))), short(int16_t(uint16_t(v >> 16)))}; }

// Clip-code bits of RectClipCode.
enum {
  RECT_CLIP_LEFT = 1,
  RECT_CLIP_RIGHT = 2,
  RECT_CLIP_TOP = 4,
  RECT_CLIP_BOTTOM = 8,
};

bool RectTestSect(const Rect* a, const Rect* b);
// 1 with *out the common part, or 0 (out untouched) when they do not overlap.
int RectSect(const Rect* a, const Rect* b, Rect* out);
void RectUnion(const Rect* a, const Rect* b, Rect* out);
// True when b lies within a; edges may coincide.
bool RectEncloses(const Rect* a, const Rect* b);
bool RectTestPt(const Rect* r, Point p);
void RectMove(Rect* r, Point delta);
void RectOffsettedRect(const Rect* r, Point delta, Rect* out);
int RectClipCode(const Rect* r, Point p);
