/*
 * Paints a window in two flat colours divided by the horizon. ComputeHorizon projects a point on
 * the horizon and one just above it, and IntersectBoxAndLine cuts the window's border with the
 * resulting line. fastvessa then either clears the canvas to one colour or has fill_halves draw a
 * polygon on each side. The order of the two border points carries the meaning: clockwise from the
 * first to the second is sky. Colours are file-wide state, zero until fastvessa_set_colors is
 * called.
 */
#include "fastvessa.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "2d.h"

namespace {

unsigned char sky_colour = 0, ground_colour = 0;

// Entry x + 1 holds entry x, for x = -1..255: the rounded-up base-2
// logarithm from 2 on, 0 for -1, 0 and 1.
constexpr std::array<uint8_t, 257> make_log2_table() {
  std::array<uint8_t, 257> t{};
  for (int x = 2; x <= 255; ++x) {
    // Finds the smallest k with 2^k >= x, so 4 gives 2 and 5 gives 3.
    int k = 0;
    while ((1 << k) < x) ++k;
    t[x + 1] = static_cast<uint8_t>(k);
  }
  return t;
}
constexpr std::array<uint8_t, 257> kLog2Table = make_log2_table();
constexpr int log2_table(int x) { return kLog2Table[x + 1]; }

uint32_t magnitude(Fixpoint v) {
  // Negating as unsigned keeps the most negative raw value defined; it becomes 0x80000000.
  const uint32_t r = static_cast<uint32_t>(v.raw());
  return v.raw() < 0 ? 0u - r : r;
}

Fixpoint clamp(Fixpoint v, Fixpoint hi) {
  if (v.raw() < 0) return Fixpoint::from_raw(0);
  return v.raw() > hi.raw() ? hi : v;
}

// The clipping flat-polygon entry with 3, 4 or 5 vertices.
void fill(int colour, const SubPixelImageCoOrd* pts, int n) {
  // Five is the most fill_halves can need: two end points and three corners. Fields other than x
  // and y stay zero.
  grs_poly_vertex v[5] = {};
  grs_poly_vertex* vpl[5];
  for (int i = 0; i < n; ++i) {
    v[i].x = pts[i].x.raw();
    v[i].y = pts[i].y.raw();
    vpl[i] = &v[i];
  }
  grd_driver_canvas_table->poly(colour, n, vpl);
}

// The order is clockwise on screen; fill_halves steps through it with (e + 1) % 4 and uses it to
// index the corners.
enum Edge { TOP, RIGHT, BOTTOM, LEFT };

// Exact comparison works because the points arrive as whole pixels and a border point has a
// coordinate of exactly 0, w or h.
bool on_edge(const SubPixelImageCoOrd& p, Edge e, int w, int h) {
  switch (e) {
    case TOP:
      return p.y.raw() == 0;
    case RIGHT:
      return p.x.raw() == fix_from_int(w);
    case BOTTOM:
      return p.y.raw() == fix_from_int(h);
    default:
      return p.x.raw() == 0;
  }
}

// Fills the part from a clockwise round to b in colour_a, the rest in
// colour_b, when a and b lie on one of the known pairs of edges.
bool fill_halves(const SubPixelImageCoOrd& a, const SubPixelImageCoOrd& b, int colour_a, int colour_b, int w,
                 int h) {
  // Each pair of different edges appears in one order only, so the caller must retry with the
  // points swapped.
  static constexpr Edge kPairs[6][2] = {{TOP, RIGHT},   {BOTTOM, RIGHT}, {LEFT, BOTTOM},
                                        {LEFT, TOP},    {LEFT, RIGHT},   {TOP, BOTTOM}};
  // The corner at the clockwise end of each edge.
  const SubPixelImageCoOrd corner[4] = {
      {Fixpoint::from_int(w), Fixpoint::from_int(0)},   // end of top
      {Fixpoint::from_int(w), Fixpoint::from_int(h)},   // end of right
      {Fixpoint::from_int(0), Fixpoint::from_int(h)},   // end of bottom
      {Fixpoint::from_int(0), Fixpoint::from_int(0)}};  // end of left
  for (const auto& pair : kPairs) {
    const Edge ea = pair[0], eb = pair[1];
    // A corner lies on two edges at once; the first matching pair in the table decides.
    if (!on_edge(a, ea, w, h) || !on_edge(b, eb, w, h)) continue;
    SubPixelImageCoOrd first[5], second[5];
    int n1 = 0, n2 = 0;
    first[n1++] = a;
    // Collects the corners passed clockwise. From left to right this adds (0, 0) and (w, 0),
    // making a quadrilateral; from top to right it adds only (w, 0), and the other polygon gets
    // the remaining three corners.
    for (int e = ea; e != eb; e = (e + 1) % 4) first[n1++] = corner[e];
    first[n1++] = b;
    second[n2++] = b;
    for (int e = eb; e != ea; e = (e + 1) % 4) second[n2++] = corner[e];
    second[n2++] = a;
    fill(colour_a, first, n1);
    fill(colour_b, second, n2);
    return true;
  }
  return false;
}

}  // namespace

void fastvessa_set_colors(unsigned char sky, unsigned char ground) {
  sky_colour = sky;
  ground_colour = ground;
}

int IntLog2(unsigned int a) {
  // Picks the highest nonzero byte, so x is 1..255, or 0 when a is 0; the table's extra entry for
  // -1 serves that case.
  const int s = a >= (1u << 24) ? 24 : a >= (1u << 16) ? 16 : a >= (1u << 8) ? 8 : 0;
  const int x = static_cast<int>(a >> s);
  // The values differ only when x is one more than a power of two, and only then do the lower bits
  // count. 1536 has x = 6 and gives 8 + 3 = 11; 513 has x = 2 and a low bit set, giving 8 + 1 + 1
  // = 10.
  if (log2_table(x) == log2_table(x - 1)) return s + log2_table(x);
  return s + log2_table(x) + ((a & ((1u << s) - 1)) != 0);
}

int ComputeDotSign(Fixpoint ax, Fixpoint ay, Fixpoint bx, Fixpoint by, Fixpoint nx, Fixpoint ny) {
  int m = 0;
  for (Fixpoint v : {ax, ay, bx, by, nx, ny}) m = std::max(m, IntLog2(magnitude(v)));
  if (m > 22) {
    // One shift for all six values scales both factors alike, so the sign is kept apart from the
    // low bits lost. A largest value of 640.0 measures 26 bits, so everything shifts by 4 and it
    // becomes 40.0.
    const int k = m - 22;
    for (Fixpoint* v : {&ax, &ay, &bx, &by, &nx, &ny}) *v = Fixpoint::from_raw(v->raw() >> k);
  }
  const Fixpoint d = (ay - by) * ny + (ax - bx) * nx;
  // Zero counts as positive, so a corner exactly on the line belongs to the normal's side.
  return d.raw() >= 0 ? 1 : -1;
}

int IntersectBoxAndLine(const SubPixelImageCoOrd& box, const SubPixelImageCoOrd& q, SubPixelImageCoOrd& n,
                        SubPixelImageCoOrd* first, SubPixelImageCoOrd* second) {
  constexpr uint32_t kLong = 0x800000;  // 128.0
  if (magnitude(n.x) > kLong || magnitude(n.y) > kLong)
    n = SubPixelImageCoOrd(Fixpoint::from_raw(n.x.raw() >> 7), Fixpoint::from_raw(n.y.raw() >> 7));
  const Fixpoint zero = Fixpoint::from_raw(0), W = box.x, H = box.y;
  const int s00 = ComputeDotSign(zero, zero, q.x, q.y, n.x, n.y);
  const int sW0 = ComputeDotSign(W, zero, q.x, q.y, n.x, n.y);
  const int s0H = ComputeDotSign(zero, H, q.x, q.y, n.x, n.y);
  const int sWH = ComputeDotSign(W, H, q.x, q.y, n.x, n.y);
  // Each sign is +1 or -1, so a sum of 4 or -4 means that all four corners lie on one side.
  if (s00 + sW0 + s0H + sWH == 4) {
    *first = *second = SubPixelImageCoOrd(zero, zero);
    return 1;
  }
  if (s00 + sW0 + s0H + sWH == -4) {
    *first = *second = box;
    return -1;
  }
  SubPixelImageCoOrd p[2];
  int found = 0;
  // Corners sharing an edge get opposite signs only if the normal has a component along that edge,
  // which is the divisor here, so it is nonzero. The clamp keeps rounding from moving the crossing
  // off the box.
  if (sW0 == -s00) p[found++] = SubPixelImageCoOrd(clamp(q.x + q.y * (n.y / n.x), W), zero);
  if (sWH == -sW0) p[found++] = SubPixelImageCoOrd(W, clamp(q.y + (q.x - W) * (n.x / n.y), H));
  if (sWH == -s0H && found < 2) p[found++] = SubPixelImageCoOrd(clamp(q.x + (q.y - H) * (n.y / n.x), W), H);
  if (s0H == -s00 && found < 2) p[found++] = SubPixelImageCoOrd(zero, clamp(q.y + q.x * (n.x / n.y), H));
  if (found < 2) p[1] = p[0];  // two sign changes always give two; kept defined
  // Crossings within one pixel give no usable edge pair. This path returns 1 or -1 and leaves
  // first and second unwritten.
  if ((p[0].x.raw() >> 16) == (p[1].x.raw() >> 16) && (p[0].y.raw() >> 16) == (p[1].y.raw() >> 16)) {
    // Only a corner touched: the side of the centre.
    return ComputeDotSign(Fixpoint::from_raw(W.raw() / 2), Fixpoint::from_raw(H.raw() / 2), p[0].x, p[0].y, n.x,
                          n.y);
  }
  // Orders the crossings so that the normal's side is clockwise from first to second. With a 640 x
  // 480 box, point (320, 240) and normal (0, -1), p[0] is (640, 240) and p[1] is (0, 240); c is
  // 640, so first becomes the left point and the way round passes over the top.
  const Fixpoint c = (p[1].x - p[0].x) * n.y - (p[1].y - p[0].y) * n.x;
  if (c.raw() > 0) {
    *first = p[1];
    *second = p[0];
  } else {
    *first = p[0];
    *second = p[1];
  }
  return 0;
}

void ComputeHorizon(const Matrix33& orientation, Camera& camera, int w, int h, int& x0, int& y0, int& x1,
                    int& y1) {
  // The viewing direction through orientation; dropping its z below gives a level heading, whose
  // projection lies on the horizon.
  const QVec3 v = orientation * camera.clip_planes[Camera::PLANE_HITHER];
  const Fixpoint four = Fixpoint::from_int(4);
  QVec3 a(four * v.x, four * v.y, Fixpoint::from_raw(0));
  QVec3 b(four * v.x, four * v.y, Fixpoint::from_raw(0x2000));  // 0.125 above
  a = camera.top->transform_vector(a);
  b = camera.top->transform_vector(b);
  camera.set_shift(-1);  // hither 0.5, so these short vectors are in front
  int in_a, in_b, on;
  SubPixelImageCoOrd P, Q;
  camera.project_if_in_front(a, in_a, on, P);
  camera.project_if_in_front(b, in_b, on, Q);
  // P and Q are not written for a point that is not in front, so the horizon is then given up and
  // the sign of v.z decides: looking up is all sky, level or down all ground.
  const bool all_sky_or_ground = !in_a || !in_b;
  int result;
  SubPixelImageCoOrd first, second;
  if (all_sky_or_ground) {
    result = (four * v.z).raw() > 0 ? 1 : -1;
  } else {
    // Runs from the horizon point towards the one above it, which makes result 1 mean sky.
    SubPixelImageCoOrd n(Q.x - P.x, (Q.y - P.y) * camera.aspect);
    result = IntersectBoxAndLine(SubPixelImageCoOrd(Fixpoint::from_int(w), Fixpoint::from_int(h)), P, n, &first,
                                 &second);
  }
  if (result == 1) {
    x0 = y0 = x1 = y1 = 0;
  } else if (result == -1) {
    x0 = x1 = w;
    y0 = y1 = h;
  } else {
    // The crossings differ in whole pixels here, so they cannot be mistaken for the all-sky or
    // all-ground values, which repeat one point.
    x0 = first.x.raw() >> 16;
    y0 = first.y.raw() >> 16;
    x1 = second.x.raw() >> 16;
    y1 = second.y.raw() >> 16;
  }
}

void fastvessa(grs_canvas* canvas, const Matrix33& orientation, Camera& camera) {
  // The box comes from the canvas but the projection from the camera's own centre and scales, so
  // the camera must have been set for this canvas size.
  const int w = canvas->bm.w, h = canvas->bm.h;
  int x0, y0, x1, y1;
  ComputeHorizon(orientation, camera, w, h, x0, y0, x1, y1);
  gr_push_canvas(canvas);
  if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
    grd_driver_canvas_table->clear(sky_colour);
  } else if (x0 == w && y0 == h && x1 == w && y1 == h) {
    grd_driver_canvas_table->clear(ground_colour);
  } else {
    // Tries sky clockwise from A to B; if the table lists the edges the other way round, swapping
    // both points and colours draws the same picture.
    const SubPixelImageCoOrd A(Fixpoint::from_int(x0), Fixpoint::from_int(y0));
    const SubPixelImageCoOrd B(Fixpoint::from_int(x1), Fixpoint::from_int(y1));
    // Both points on one edge: nothing is drawn.
    if (!fill_halves(A, B, sky_colour, ground_colour, w, h)) fill_halves(B, A, ground_colour, sky_colour, w, h);
  }
  gr_pop_canvas();
}
