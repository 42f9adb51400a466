/*
 * Builds the tables of four surfaces: fuselage, wing, horizontal tail and fin. Each is laid out as
 * six vortices in geometry; for each sideslip angle their mutual influence is computed, the BC
 * matrix inverted, and the results turned into 16.16 and copied to the surface's own tables. The
 * working arrays are shared, so a surface's lever arms and tables must be finished before the next
 * layout is made, and two compiles must not run at once.
 */
#include "aerotab.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "dbg.h"
#include "flugbau.h"

namespace {

// Working arrays of one surface. A vortex: bound segment (x1, y1)-(x2, y2),
// pressure point (cpx, cpy), boundary-condition point (bcx, bcy).
enum { X1, Y1, X2, Y2, CPX, CPY, BCX, BCY };
float geometry[6][8];
float coupling_geometry[3][3];  // {x, y, h}
float BC[7][7], CP[7][7];       // 1-based
float temp_couplings[3][6];

// The last compiled set, and the scratch for couplings nobody reads.
Fixpoint BC_beta[AERO_ENTRIES][6][6], CP_beta[AERO_ENTRIES][6][6];
Fixpoint flow_couplings[AERO_ENTRIES][3][6];
// Takes the couplings of the wing and the fin. They are still range-checked in solve_entries(), so
// one that does not fit stops the compile.
Fixpoint Null[AERO_ENTRIES][3][6];

constexpr float pi_4 = 0.7853982f;
constexpr float deg = 0.01745f;

// v × 65536 truncated toward zero, refusing what 16.16 cannot hold (and
// NaN) instead of converting it undefined.
bool to_fix(float v, Fixpoint& out) {
  // A float times 65536 is exact in double. 1.5 gives 98304; 32768 gives 2147483648 and is
  // refused, and out is then left alone.
  const double d = static_cast<double>(v) * 65536.0;
  if (!(d > -2147483649.0 && d < 2147483648.0))
    return false;
  out = Fixpoint::from_raw(static_cast<fix>(d));
  return true;
}

// Where a compile failed, for the message.
struct Failure {
  std::string& err;
  const char* surface;
  bool fail(const char* what, int entry, int i, int j, float v) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s %s, entry %d [%d][%d]: %g is outside 16.16", surface, what, entry, i,
                  j, static_cast<double>(v));
    err = buf;
    return false;
  }
  bool lever(const char* what, int i, float v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s %s %d: %g is outside 16.16", surface, what, i, static_cast<double>(v));
    err = buf;
    return false;
  }
  bool singular(int entry) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s influence matrix is singular, entry %d", surface, entry);
    err = buf;
    return false;
  }
};

// height runs along x in three rows, length along y in two halves. With height 3, length 4 and cp
// 0.25, the second half of the middle row spans y 2 to 4 at x 1, with its pressure point at (1.25,
// 3).
void make_2x3_strip(float length, float height, float cp, float bc) {
  const float d = height / 3;
  for (int row = 0; row < 3; ++row) {
    const float x = row * d;
    for (int half = 0; half < 2; ++half) {
      float* g = geometry[row * 2 + half];
      g[X1] = x;
      g[Y1] = half ? 0.5f * length : 0;
      g[X2] = x;
      g[Y2] = half ? length : 0.5f * length;
      g[CPX] = cp * d + x;
      g[CPY] = half ? 0.75f * length : 0.25f * length;
      g[BCX] = bc * d + x;
      g[BCY] = g[CPY];
    }
  }
  const float points[3][3] = {{0.5f * height, 0.5f * length, -1},
                              {0.5f * length, 0.5f * height, -2},
                              {0.5f * length, 0.5f * height, -3}};
  std::copy(&points[0][0], &points[0][0] + 9, &coupling_geometry[0][0]);
}

// Three strips of width span / 3.25, each with a front and a back vortex, cover about 0.923 of
// span. e(m) is the x of the back row at strip edge m. cp and bc move only the front row's points;
// the back row uses fixed fractions of root.
void make_wing(float span, float root, float tip, float cp, float bc) {
  const float k = (root - tip) / span;
  const float w = span / 3.25f;
  auto e = [&](int m) { return 0.5f * root - k * m * w; };
  for (int n = 0; n < 3; ++n) {
    const float mid = (n + 0.5f) * w;
    float* front = geometry[n];
    front[X1] = 0;
    front[Y1] = n * w;
    front[X2] = 0;
    front[Y2] = (n + 1) * w;
    front[CPX] = cp * 0.5f * (e(n) + e(n + 1));
    front[CPY] = mid;
    front[BCX] = bc * 0.5f * (e(n) + e(n + 1));
    front[BCY] = mid;
    float* back = geometry[n + 3];
    back[X1] = e(n);
    back[Y1] = n * w;
    back[X2] = e(n + 1);
    back[Y2] = (n + 1) * w;
    back[CPX] = 0.5625f * root - k * mid;
    back[CPY] = mid;
    back[BCX] = 0.6875f * root - k * mid;
    back[BCY] = mid;
  }
  for (int i = 0; i < 3; ++i) {
    coupling_geometry[i][0] = 0.2f * root;
    coupling_geometry[i][1] = 0.5f * span;
    coupling_geometry[i][2] = static_cast<float>(i + 1);
  }
}

// The layout is in fixed numbers, independent of any span; cp and bc shift only the points' x. The
// columns must keep the enum's order, as the array is copied whole.
void make_tail(float cp, float bc) {
  const float t[6][8] = {
      {0, 0, 0, 0.5f, 0.25f * cp, 0.25f, 0.25f * bc, 0.25f},
      {0.25f, 0, 0.25f, 0.5f, 0.25f * (cp + 1), 0.25f, 0.25f * (bc + 1), 0.25f},
      {0.5f, 0.5f, 0.75f, 1, 0.125f * cp + 0.625f, 0.75f, 0.125f * bc + 0.625f, 0.75f},
      {0.75f, 0.5f, 0.75f, 1, cp + 0.75f, 0.75f, bc + 0.75f, 0.75f},
      {0.5f, 0, 0.5f, 0.5f, 0.25f * (cp + 2), 0.25f, 0.25f * (bc + 2), 0.25f},
      {0.75f, 0, 0.75f, 0.5f, 1.5f * cp + 0.75f, 0.25f, 1.5f * bc + 0.75f, 0.25f},
  };
  std::copy(&t[0][0], &t[0][0] + 48, &geometry[0][0]);
  for (int i = 0; i < 3; ++i) {
    coupling_geometry[i][0] = 1;
    coupling_geometry[i][1] = 1;
    coupling_geometry[i][2] = static_cast<float>(i + 1);
  }
}

// Turns the points instead of the flow, since vortex() takes the trailing legs to run along x. Row
// i is the point that feels the effect, column j the vortex causing it. Only three coupling points
// exist, hence the test on i.
void make_matricies(float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  auto tx = [&](float x, float y) { return c * x + s * y; };
  auto ty = [&](float x, float y) { return c * y - s * x; };
  for (int i = 0; i < 6; ++i) {
    const float* gi = geometry[i];
    const float bx = tx(gi[BCX], gi[BCY]), by = ty(gi[BCX], gi[BCY]);
    const float px = tx(gi[CPX], gi[CPY]), py = ty(gi[CPX], gi[CPY]);
    for (int j = 0; j < 6; ++j) {
      const float* gj = geometry[j];
      const float x1 = tx(gj[X1], gj[Y1]), y1 = ty(gj[X1], gj[Y1]);
      const float x2 = tx(gj[X2], gj[Y2]), y2 = ty(gj[X2], gj[Y2]);
      BC[i + 1][j + 1] = vortex(x1, y1, x2, y2, bx, by);
      CP[i + 1][j + 1] = vortex(x1, y1, x2, y2, px, py);
      if (i < 3) {
        const float* cg = coupling_geometry[i];
        temp_couplings[i][j] = zwash(x1, y1, x2, y2, cg[2], tx(cg[0], cg[1]), ty(cg[0], cg[1]));
      }
    }
  }
}

// Solves one sideslip angle into entries first..last of the last set.
bool solve_entries(float angle, int first, int last, Failure& f) {
  make_matricies(angle);
  if (!invert(BC))
    return f.singular(first);
  for (int n = first; n <= last; ++n) {
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) {
        if (!to_fix(BC[i + 1][j + 1], BC_beta[n][i][j]))
          return f.fail("BC", n, i, j, BC[i + 1][j + 1]);
        if (!to_fix(CP[i + 1][j + 1], CP_beta[n][i][j]))
          return f.fail("CP", n, i, j, CP[i + 1][j + 1]);
      }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 6; ++j)
        if (!to_fix(temp_couplings[i][j], flow_couplings[n][i][j]))
          return f.fail("coupling", n, i, j, temp_couplings[i][j]);
  }
  return true;
}

bool make_big_array(Fixpoint (*bc_dest)[6][6], Fixpoint (*cp_dest)[6][6], Fixpoint (*flow_dest)[3][6],
                    Failure& f) {
  // Order matters: entries 0 to 4 take -20 degrees and 5 to 24 take +20, then the loop overwrites
  // 1 to 21. Entry n there holds 2 * (n - 11) degrees, so 11 is zero sideslip, while 0 and 22 to
  // 24 keep the end values.
  if (!solve_entries(-0.349f, 0, 4, f) || !solve_entries(20 * deg, 5, 24, f))
    return false;
  for (int i = -10; i <= 10; ++i)
    if (!solve_entries(static_cast<float>(i * 2) * deg, i + 11, i + 11, f))
      return false;
  // Copied only when every angle has succeeded, so a failing surface leaves its destination tables
  // as they were.
  std::copy(&BC_beta[0][0][0], &BC_beta[0][0][0] + AERO_ENTRIES * 36, &bc_dest[0][0][0]);
  std::copy(&CP_beta[0][0][0], &CP_beta[0][0][0] + AERO_ENTRIES * 36, &cp_dest[0][0][0]);
  std::copy(&flow_couplings[0][0][0], &flow_couplings[0][0][0] + AERO_ENTRIES * 18, &flow_dest[0][0][0]);
  return true;
}

bool lever(const char* what, int i, float v, Fixpoint& out, Failure& f) {
  return to_fix(v, out) || f.lever(what, i, v);
}

// Lever arms of a wing layout: each row of three from its first vortex's
// pressure point; span positions shifted inboard by shift.
bool wing_levers(float cm_offset, float shift, Fixpoint* l, Fixpoint* span, Failure& f) {
  for (int i = 0; i < 3; ++i) {
    if (!lever("lever arm", i, cm_offset - geometry[0][CPX], l[i], f) ||
        !lever("lever arm", i + 3, cm_offset - geometry[3][CPX], l[i + 3], f) ||
        !lever("span position", i, geometry[i][CPY] - shift, span[i], f))
      return false;
    span[i + 3] = span[i];
  }
  return true;
}

}  // namespace

// Influence at (x, y) of a bound segment with two legs trailing towards +x. For the segment (0,
// -1)-(0, 1) and the point (1, 0), both distances are 1.414, each end adds 2.414 and the scaled
// result is 3.79. y must differ from y1 and y2, since each leg divides by that distance.
float vortex(float x1, float y1, float x2, float y2, float x, float y) {
  const float r1 = std::sqrt((x - x1) * (x - x1) + (y - y1) * (y - y1));
  const float r2 = std::sqrt((x - x2) * (x - x2) + (y - y2) * (y - y2));
  const float c1 = (x - x1) * (y2 - y1), s1 = (y - y1) * (x2 - x1);
  const float c2 = (x - x2) * (y2 - y1), s2 = (y - y2) * (x2 - x1);
  // Both differences are equal in exact arithmetic, but rounding may bring just one to zero, and
  // either would divide by zero below.
  if (c1 == s1 || c2 == s2)  // on the line of the bound segment: the legs alone
    return pi_4 * ((1 + (x - x1) / r1) / (y - y1) - (1 + (x - x2) / r2) / (y - y2));
  return pi_4 * ((1 + (y2 - y1) * r1 / (c1 - s1)) / (y - y1) - (1 + (y2 - y1) * r2 / (c2 - s2)) / (y - y2));
}

// Takes the bound segment as lying straight across at x1, so x2 is left unnamed. Only the square
// of h enters: its sign does not matter, but it must not be 0, because the scaled form divides by
// it.
float zwash(float x1, float y1, float, float y2, float h, float x, float y) {
  const double pi_4d = 0.7853981852531433;
  const double dx = double(x) - x1, d1 = double(y1) - y, d2 = double(y2) - y, hh = double(h) * h;
  const double s1 = dx * dx + d1 * d1 + hh, s2 = dx * dx + d2 * d2 + hh;
  // S·h² + dx²·d², in the scaled form that keeps the small term's bits.
  const double q1 = s1 * hh * (1 + dx * dx * d1 * d1 / (s1 * hh));
  const double q2 = s2 * hh * (1 + dx * dx * d2 * d2 / (s2 * hh));
  return static_cast<float>(-pi_4d * (d1 / (d1 * d1 + hh) - d2 / (d2 * d2 + hh) + dx * d1 * (s1 + hh) / q1 -
                                      dx * d2 * (s2 + hh) / q2));
}

// Gauss-Jordan elimination in place over indices 1 to 6, picking the largest element left in the
// rows and columns not yet used. On false the matrix may be left half reduced.
bool invert(float a[7][7]) {
  int indxc[7], indxr[7], ipiv[7] = {};
  for (int pass = 1; pass <= 6; ++pass) {
    float big = 0;
    int irow = 0, icol = 0;
    for (int j = 1; j <= 6; ++j) {
      if (ipiv[j])
        continue;
      for (int k = 1; k <= 6; ++k)
        if (!ipiv[k] && std::fabs(a[j][k]) >= big) {  // a tie goes to the later element
          big = std::fabs(a[j][k]);
          irow = j;
          icol = k;
        }
    }
    // No candidate (all NaN) or a zero pivot: the system has no solution.
    if (icol == 0 || !(big > 0) || !std::isfinite(big))
      return false;
    ipiv[icol] = 1;
    if (irow != icol)
      for (int l = 1; l <= 6; ++l)
        std::swap(a[irow][l], a[icol][l]);
    indxr[pass] = irow;
    indxc[pass] = icol;
    const float pivot = a[icol][icol];
    // Puts in the identity's element before dividing, so the inverse grows in the same storage: a
    // pivot of 4 leaves 0.25 here.
    a[icol][icol] = 1;
    for (int l = 1; l <= 6; ++l)
      a[icol][l] /= pivot;
    for (int ll = 1; ll <= 6; ++ll) {
      if (ll == icol)
        continue;
      const float dum = a[ll][icol];
      a[ll][icol] = 0;
      for (int l = 1; l <= 6; ++l)
        a[ll][l] -= a[icol][l] * dum;
    }
  }
  // The row swaps made for the pivots are undone as column swaps, last one first.
  for (int l = 6; l >= 1; --l)
    if (indxr[l] != indxc[l])
      for (int k = 1; k <= 6; ++k)
        std::swap(a[k][indxr[l]], a[k][indxc[l]]);
  return true;
}

// Stops at the first failure with err filled. Surfaces already finished keep their new tables, and
// err is untouched on success.
bool compile_airplane_checked(std::string& err) {
  Failure fuselage{err, "fuselage"};
  make_2x3_strip(fuselage_length, fuselage_height, cp_frac, bc_frac);
  for (int i = 0; i < 3; ++i) {
    if (!lever("lever arm", i, f_cm_offset + geometry[i][CPX], l_fuselage[i], fuselage))
      return false;
    l_fuselage[i + 3] = l_fuselage[i];
  }
  if (!make_big_array(fuselage_BC, fuselage_CP, fuselage_flow, fuselage))
    return false;

  Failure wing{err, "wing"};
  make_wing(wing_span, wing_root, wing_tip, cp_frac, bc_frac);
  if (!wing_levers(w_cm_offset, 0, l_wing, s_wing, wing) || !make_big_array(wing_BC, wing_CP, Null, wing))
    return false;

  Failure htail{err, "horizontal tail"};
  make_wing(htail_span, htail_chord, htail_chord, cp_frac, bc_frac);
  // The shift is half the width of the three strips (1.5 / 3.25 of the span), so the span
  // positions come out centred: about -w, 0 and +w for strip width w.
  if (!wing_levers(ht_cm_offset, 0.4615402f * htail_span, l_htail, s_htail, htail) ||
      !make_big_array(htail_BC, htail_CP, htail_flow, htail))
    return false;

  Failure fin{err, "fin"};
  make_tail(cp_frac, bc_frac);
  for (int i = 0; i < 6; ++i)
    if (!lever("lever arm", i, geometry[i][CPX] + vtail_cm_offset, l_vtail[i], fin) ||
        !lever("height", i, geometry[i][CPY], h_vtail[i], fin))
      return false;
  return make_big_array(vtail_BC, vtail_CP, Null, fin);
}

void compile_airplane() {
  std::string err;
  if (!compile_airplane_checked(err))
    DbgError(1, "compile_airplane(): %s\n", err.c_str());
}
