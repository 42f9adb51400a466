/*
 * Checks rectangle and point helpers on 16-bit coordinates, mostly where edges touch or coincide.
 * Left and top belong to a rectangle while right and bottom lie just outside it, and the point,
 * clip and intersection cases all rest on that rule. The remaining tests cover union, moving, and
 * packing a point into 32 bits.
 */
#include <gtest/gtest.h>

#include "rect.h"

namespace {

// Holds the pixels 0 to 9 each way; 10 is already outside.
const Rect R10{0, 0, 10, 10};

struct PtCase {
  short x, y;
  bool inside;
  int code;
};

TEST(Rect, PointTestAndClipCodeAtTheEdges) {
  // The clip code adds 1 for left of the rectangle, 2 for right, 4 for above and 8 for below, so
  // (-1, 20) gives 1 + 8 = 9.
  const PtCase cases[] = {
      {0, 0, true, 0},     {9, 9, true, 0},
      {10, 5, false, 2},   {5, 10, false, 8},
      {-1, 5, false, 1},   {5, -1, false, 4},
      {-1, 20, false, 9},  {10, 10, false, 10},
      {-1, -1, false, 5},
  };
  for (const PtCase& c : cases) {
    Point p{c.x, c.y};
    EXPECT_EQ(RectTestPt(&R10, p), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(RectClipCode(&R10, p), c.code) << c.x << "," << c.y;
  }
}

struct SectCase {
  Rect b;
  int overlap;
  Rect common;
};

TEST(Rect, IntersectionAndTouchingEdges) {
  const SectCase cases[] = {
      {{10, 0, 20, 10}, 0, {}},            // touching on the right
      {{0, 10, 10, 20}, 0, {}},            // touching below
      {{-5, -5, 0, 0}, 0, {}},             // touching at a corner
      {{9, 9, 20, 20}, 1, {9, 9, 10, 10}}, // one pixel in common
      {{2, 3, 4, 5}, 1, {2, 3, 4, 5}},     // inside
      {{-5, 2, 15, 4}, 1, {0, 2, 10, 4}},  // across
  };
  for (const SectCase& c : cases) {
    // No expected result contains -7, so a write to the output shows even when there is no
    // overlap.
    Rect out{-7, -7, -7, -7};
    EXPECT_EQ(RectTestSect(&R10, &c.b), c.overlap != 0);
    EXPECT_EQ(RectSect(&R10, &c.b, &out), c.overlap);
    if (c.overlap) {
      EXPECT_EQ(out.left, c.common.left);
      EXPECT_EQ(out.top, c.common.top);
      EXPECT_EQ(out.right, c.common.right);
      EXPECT_EQ(out.bottom, c.common.bottom);
    } else {
      EXPECT_EQ(out.left, -7);  // untouched
    }
  }
}

TEST(Rect, UnionEnclosesAndMoves) {
  Rect a{0, 0, 10, 10}, b{5, -3, 20, 4}, u;
  RectUnion(&a, &b, &u);
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.top, -3);
  EXPECT_EQ(u.right, 20);
  EXPECT_EQ(u.bottom, 10);
  EXPECT_TRUE(RectEncloses(&u, &a));
  EXPECT_TRUE(RectEncloses(&a, &a));  // coinciding edges
  EXPECT_FALSE(RectEncloses(&a, &u));

  // Union into one of its own arguments.
  RectUnion(&a, &b, &a);
  // The target is also a source here, so no edge of a may be overwritten before it has been
  // compared with b's.
  EXPECT_EQ(a.top, -3);
  EXPECT_EQ(a.right, 20);

  Rect m{1, 2, 3, 4}, o;
  RectOffsettedRect(&m, Point{10, -2}, &o);
  EXPECT_EQ(o.left, 11);
  EXPECT_EQ(o.top, 0);
  EXPECT_EQ(o.right, 13);
  EXPECT_EQ(o.bottom, 2);
  EXPECT_EQ(m.left, 1);  // the source stays
  RectMove(&m, Point{-1, -2});
  EXPECT_EQ(m.left, 0);
  EXPECT_EQ(m.top, 0);
  EXPECT_EQ(m.right, 2);
  EXPECT_EQ(m.bottom, 2);
}

TEST(Rect, PointAsOneLong) {
  Point p{-2, 300};
  uint32_t v = PointToLong(p);
  // y fills the high half and x the low: 300 is 0x012C and -2 is 0xFFFE. Unless x is cut to 16
  // bits first, its sign would spill into y.
  EXPECT_EQ(v, 0x012CFFFEu);
  Point q = PointFromLong(v);
  EXPECT_EQ(q.x, -2);
  EXPECT_EQ(q.y, 300);
}

}  // namespace
