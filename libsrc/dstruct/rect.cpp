/*
 * Compares and combines rectangles with plain coordinate tests, keeping right and bottom exclusive
 * throughout. Results are built in a local before they are stored, so an output may be one of the
 * inputs.
 */
#include "rect.h"

#include <algorithm>

bool RectTestSect(const Rect* a, const Rect* b) {
  // Strict comparisons: spans 0 to 10 and 10 to 20 only touch and do not overlap.
  return a->top < b->bottom && b->top < a->bottom && a->left < b->right && b->left < a->right;
}

int RectSect(const Rect* a, const Rect* b, Rect* out) {
  if (!RectTestSect(a, b)) return 0;
  // Built apart first: out may be a or b.
  Rect r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  *out = r;
  return 1;
}

void RectUnion(const Rect* a, const Rect* b, Rect* out) {
  Rect r{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
         std::max(a->bottom, b->bottom)};
  *out = r;
}

bool RectEncloses(const Rect* a, const Rect* b) {
  return b->left >= a->left && b->top >= a->top && b->right <= a->right && b->bottom <= a->bottom;
}

bool RectTestPt(const Rect* r, Point p) {
  return p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

// Coordinates are 16-bit: a move wraps as the fields do.
static short add16(short a, short b) { return short(int16_t(uint16_t(uint16_t(a) + uint16_t(b)))); }

void RectMove(Rect* r, Point delta) {
  // Both edges wrap alike: 32767 moved by 1 becomes -32768.
  r->left = add16(r->left, delta.x);
  r->right = add16(r->right, delta.x);
  r->top = add16(r->top, delta.y);
  r->bottom = add16(r->bottom, delta.y);
}

void RectOffsettedRect(const Rect* r, Point delta, Rect* out) {
  Rect m = *r;
  RectMove(&m, delta);
  *out = m;
}

// Zero exactly when RectTestPt holds. For the rectangle 0, 0, 10, 10 the point (-1, 10) gives 1 +
// 8 = 9.
int RectClipCode(const Rect* r, Point p) {
  int code = 0;
  if (p.x < r->left) code |= RECT_CLIP_LEFT;
  if (p.x >= r->right) code |= RECT_CLIP_RIGHT;
  if (p.y < r->top) code |= RECT_CLIP_TOP;
  if (p.y >= r->bottom) code |= RECT_CLIP_BOTTOM;
  return code;
}
