/*
 * Steps the bodies through time and supplies the quaternion and matrix arithmetic for it.
 * soliton_lite copies the state S to the trial state A, has evaluate call each body's force
 * function, moves A a full step ahead, evaluates again and corrects S from both results. In S the
 * second index is the coordinate, with 3 to 6 the attitude quaternion, and the third picks value,
 * rate or acceleration. Loops stop at the first empty slot, so live bodies must sit in an unbroken
 * run from 0.
 */
#include "movra.h"

#include "flugbau.h"
#include "physics.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint half = R(0x8000);
constexpr Fixpoint two = R(0x20000);
constexpr Fixpoint one = R(0x10000);

bool live_body(int b) { return b < MOVRA_BODIES && MOVRA_live(S[b][0][0]); }

// Number of live coordinates of a body: up to the first empty one.
int live_coords(int b) {
  int c = 0;
  while (c < MOVRA_COORDS && S[b][c][0].val != MOVRA_EMPTY)
    ++c;
  return c;
}

Fixpoint norm2(int b) {
  Fixpoint n = R(0);
  for (int i = 3; i <= 6; ++i)
    n += S[b][i][0] * S[b][i][0];
  return n;
}

bool beyond(Fixpoint v, Fixpoint lim) { return v > lim || v < -lim; }

Fixpoint clamp(Fixpoint v, Fixpoint lim) { return v > lim ? lim : (v < -lim ? -lim : v); }

void empty_slot(int b) {
  for (int c = 0; c < MOVRA_COORDS; ++c)
    for (int j = 0; j < 3; ++j)
      S[b][c][j] = A[b][c][j] = R(MOVRA_EMPTY);
  for (int j = 0; j < 30; ++j)
    I[b][j] = R(MOVRA_EMPTY);
  I[b][30] = R(MOVRA_KIND_EMPTY);
}

void evaluate(int stage, Fixpoint h) {
  for (int b = 0; live_body(b); ++b) {
    // The force function's accelerations are read from S[b][c][2]; k keeps them times h, as
    // changes of velocity.
    idof_functions[b](b);
    const int n = live_coords(b);
    for (int c = 0; c < n; ++c)
      k[stage][b][c] = h * S[b][c][2];
  }
}

// The aircraft's attitude checks after a corrector; false when the step
// must end at once.
bool check_attitude() {
  Fixpoint beta, alpha, gamma;
  MOVRA_body_rates(S[0], beta, alpha, gamma);
  if (beyond(alpha, Fixpoint::from_int(MOVRA_plane == Grob103A ? 10 : 20))) {
    phoenix_crash();
    MOVRA_global_do_crash = 100;
    return false;
  }
  Fixpoint err = one - norm2(0);
  // Only an attitude whose squared length is within about 0.01 of 1 is saved, as the one
  // phoenix_crash goes back to.
  if (!beyond(err, R(654)))  // |1 - N| < 655 raw
    for (int c = 0; c < 7; ++c) {
      save[c][0] = S[0][c][0];
      save[c][1] = S[0][c][1];
    }
  // Runs until the squared length is within about 0.05 of 1. At 0.9 the gain is about 1, so each
  // rate grows by its own component, and the component then moves by 0.01 of that rate. After 101
  // corrections it gives up.
  for (int passes = 0; beyond(err, R(3276)); ++passes) {
    if (passes == 101) {
      phoenix_crash();
      MOVRA_global_do_crash = 100;
      break;
    }
    const Fixpoint gain = Fixpoint::from_int(10) * err;
    for (int i = 3; i <= 6; ++i) {
      S[0][i][1] += gain * S[0][i][0];
      S[0][i][0] += R(655) * S[0][i][1];
    }
    err = one - norm2(0);
  }
  return true;
}

}  // namespace

// Undoes MOVRA_set_quaternion_rates for a unit quaternion; otherwise the rates come back scaled by
// its squared length. At e0 = 1 with the rest 0 they are twice d1, d2 and d3.
void MOVRA_body_rates(const Fixpoint (*q)[3], Fixpoint& beta, Fixpoint& alpha, Fixpoint& gamma) {
  const Fixpoint e0 = q[3][0], e1 = q[4][0], e2 = q[5][0], e3 = q[6][0];
  const Fixpoint d0 = q[3][1], d1 = q[4][1], d2 = q[5][1], d3 = q[6][1];
  beta = two * (e0 * d1 + e3 * d2 - e2 * d3 - e1 * d0);
  alpha = two * (e0 * d2 - e2 * d0 + e1 * d3 - e3 * d1);
  gamma = two * (e0 * d3 - e3 * d0 + e2 * d1 - e1 * d2);
}

void MOVRA_set_quaternion_rates(Fixpoint (*q)[3], Fixpoint beta, Fixpoint alpha, Fixpoint gamma) {
  const Fixpoint e0 = q[3][0], e1 = q[4][0], e2 = q[5][0], e3 = q[6][0];
  q[3][1] = -half * (e1 * beta + e2 * alpha + e3 * gamma);
  q[4][1] = half * (e0 * beta + e2 * gamma - e3 * alpha);
  q[5][1] = half * (e0 * alpha + e3 * beta - e1 * gamma);
  q[6][1] = half * (e0 * gamma + e1 * alpha - e2 * beta);
}

// The time derivative of MOVRA_set_quaternion_rates by the product rule: the quaternion with the
// angular accelerations, plus its rates with the body rates.
void MOVRA_quaternion_accelerations(const Fixpoint (*a)[3], Fixpoint (*s)[3], Fixpoint be, Fixpoint al, Fixpoint ga,
                                    Fixpoint tb, Fixpoint ta, Fixpoint tg) {
  const Fixpoint e0 = a[3][0], e1 = a[4][0], e2 = a[5][0], e3 = a[6][0];
  const Fixpoint d0 = a[3][1], d1 = a[4][1], d2 = a[5][1], d3 = a[6][1];
  s[3][2] = -half * (e1 * tb + e2 * ta + e3 * tg + d1 * be + d2 * al + d3 * ga);
  s[4][2] = half * (e0 * tb + e2 * tg - e3 * ta + d0 * be + d2 * ga - d3 * al);
  s[5][2] = half * (e0 * ta + e3 * tb - e1 * tg + d0 * al + d3 * be - d1 * ga);
  s[6][2] = half * (e1 * ta - e2 * tb + e0 * tg + d0 * ga + d1 * al - d2 * be);
}

void null_function(int) {}

void MOVRA_initialize() {
  for (int b = 0; b < MOVRA_BODIES; ++b)
    empty_slot(b);
}

void soliton_lite(Fixpoint h) {
  MOVRA_global_timestamp = h;
  if (MOVRA_global_do_crash)
    return;
  for (int b = 0; live_body(b); ++b) {
    const int n = live_coords(b);
    for (int c = 0; c < n; ++c) {
      A[b][c][0] = S[b][c][0];
      A[b][c][1] = S[b][c][1];
    }
  }
  MOVRA_global_timestamp = h * half;

  evaluate(0, h);
  for (int b = 0; live_body(b); ++b) {
    const int n = live_coords(b);
    for (int c = 0; c < n; ++c) {
      A[b][c][0] = S[b][c][0] + h * S[b][c][1];
      A[b][c][1] = S[b][c][1] + k[0][b][c];
    }
  }
  evaluate(1, h);

  const Fixpoint half_h = half * h;
  for (int b = 0; live_body(b); ++b) {
    // Taken before the loop, which changes the components it is made from. With a positive
    // multiplier it pushes a short quaternion outward and a long one inward.
    const Fixpoint lambda = lagrange_multiplier * (one - norm2(b));
    const int n = live_coords(b);
    for (int c = 0; c < n; ++c) {
      const Fixpoint corr = c >= 3 && c <= 6 ? lambda * S[b][c][0] : R(0);
      // The value goes first because it needs the old rate. From 0 at 10 m/s, with h = 0.1 and a
      // steady 2 m/s², k is 0.2 and the results are 1.01 and 10.2.
      S[b][c][0] += h * (S[b][c][1] + corr) + half_h * k[0][b][c];
      S[b][c][1] += half * (k[0][b][c] + k[1][b][c]);
      if (c == 11 && S[b][c][1].val < 0)
        S[b][c][1] = R(0);
    }
    if (!crd_incrash && !check_attitude())
      return;
  }
}

// Puts back the last saved attitude with its rates, then limits each body rate to ±5. The position
// stays as it is.
void phoenix_crash() {
  for (int c = 3; c <= 6; ++c) {
    S[0][c][0] = save[c][0];
    S[0][c][1] = save[c][1];
  }
  Fixpoint beta, alpha, gamma;
  MOVRA_body_rates(S[0], beta, alpha, gamma);
  const Fixpoint lim = Fixpoint::from_int(5);
  MOVRA_set_quaternion_rates(S[0], clamp(beta, lim), clamp(alpha, lim), clamp(gamma, lim));
}

void fudge_spin() {
  Fixpoint beta, alpha, gamma;
  MOVRA_body_rates(S[0], beta, alpha, gamma);
  // An alpha of 0.2 becomes 0.5 and -0.2 becomes -0.5; zero counts as positive. Roll is left as it
  // was.
  if (!beyond(alpha, R(0x7fff)))  // |alpha| < 0.5
    alpha = alpha.val < 0 ? -R(0x8000) : R(0x8000);
  if (!beyond(gamma, R(6552)))  // |gamma| < 6553 raw
    gamma = gamma.val < 0 ? -R(6553) : R(6553);
  MOVRA_set_quaternion_rates(S[0], beta, alpha, gamma);
}

// Closes the gap by moving the later bodies down one slot, so an index held for one of them is
// then one too high. An empty or out-of-range slot gives -1 and changes nothing.
int MOVRA_kill(int b) {
  if (b < 0 || b >= MOVRA_BODIES || !MOVRA_live(S[b][0][0]))
    return -1;
  for (int j = b + 1; j < MOVRA_BODIES; ++j) {
    for (int c = 0; c < MOVRA_COORDS; ++c)
      for (int x = 0; x < 3; ++x) {
        S[j - 1][c][x] = S[j][c][x];
        A[j - 1][c][x] = A[j][c][x];
      }
    for (int x = 0; x < 31; ++x)
      I[j - 1][x] = I[j][x];
  }
  empty_slot(MOVRA_BODIES - 1);
  return 0;
}

void MOVRA_quaternion_matrix(Fixpoint e0, Fixpoint e1, Fixpoint e2, Fixpoint e3, Fixpoint m[3][3]) {
  const Fixpoint a = e0 * e0, b = e1 * e1, c = e2 * e2, d = e3 * e3;
  m[0][0] = a + b - c - d;
  m[0][1] = two * (e1 * e2 - e0 * e3);
  m[0][2] = two * (e1 * e3 + e0 * e2);
  m[1][0] = two * (e1 * e2 + e0 * e3);
  m[1][1] = a - b + c - d;
  m[1][2] = two * (e2 * e3 - e0 * e1);
  m[2][0] = two * (e1 * e3 - e0 * e2);
  m[2][1] = two * (e2 * e3 + e0 * e1);
  m[2][2] = a - b - c + d;
}

void MOVRA_matrix_apply(const Fixpoint m[3][3], Fixpoint& x, Fixpoint& y, Fixpoint& z) {
  const Fixpoint u = x, v = y, w = z;
  x = m[0][0] * u + m[0][1] * v + m[0][2] * w;
  y = m[1][0] * u + m[1][1] * v + m[1][2] * w;
  z = m[2][0] * u + m[2][1] * v + m[2][2] * w;
}

// For a unit quaternion's matrix the transpose is the inverse, so this takes world axes to body
// axes.
void MOVRA_matrix_apply_transposed(const Fixpoint m[3][3], Fixpoint& x, Fixpoint& y, Fixpoint& z) {
  const Fixpoint u = x, v = y, w = z;
  x = m[0][0] * u + m[1][0] * v + m[2][0] * w;
  y = m[0][1] * u + m[1][1] * v + m[2][1] * w;
  z = m[0][2] * u + m[1][2] * v + m[2][2] * w;
}

void MOVRA_sincos(Fixpoint radians, Fixpoint& s, Fixpoint& c) {
  fix sv, cv;
  fix_sincos(fixang_from_radians(radians), &sv, &cv);
  s = R(sv);
  c = R(cv);
}

// Goes from body to world axes, whatever the name suggests, using the attitude in S rather than
// the trial one.
void render_localize(Fixpoint& x, Fixpoint& y, Fixpoint& z, int b) {
  Fixpoint m[3][3];
  MOVRA_quaternion_matrix(S[b][3][0], S[b][4][0], S[b][5][0], S[b][6][0], m);
  MOVRA_matrix_apply(m, x, y, z);
}
