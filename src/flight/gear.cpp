/*
 * Works out the ground's push on the aircraft, point by point, as a spring with damping and
 * friction. airplane_mechanicals first fills mech_matrix from the working attitude, and
 * mech_globalize and mech_localize depend on that. For a point in contact it takes the depth and
 * the velocity, forms the force, brings it into body axes, adjusts friction by the kind of point
 * and adds to the force and torque sums.
 */
#include "gear.h"

#include "flugbau.h"
#include "forces.h"
#include "movra.h"
#include "physics.h"
#include "physserv.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
Fixpoint F(int whole) { return Fixpoint::from_int(whole); }

Fixpoint mech_matrix[3][3];

Fixpoint fabs(Fixpoint v) { return v.val < 0 ? -v : v; }
Fixpoint clamp(Fixpoint v, Fixpoint lim) { return v > lim ? lim : (v < -lim ? -lim : v); }

}  // namespace

void mech_globalize(Fixpoint& x, Fixpoint& y, Fixpoint& z) { MOVRA_matrix_apply(mech_matrix, x, y, z); }
void mech_localize(Fixpoint& x, Fixpoint& y, Fixpoint& z) { MOVRA_matrix_apply_transposed(mech_matrix, x, y, z); }

void airplane_mechanicals(int b, Fixpoint force[3], Fixpoint torque[3]) {
  for (int i = 0; i < 3; ++i)
    force[i] = torque[i] = R(0);
  MOVRA_quaternion_matrix(A[b][3][0], A[b][4][0], A[b][5][0], A[b][6][0], mech_matrix);

  Fixpoint s, c;
  MOVRA_sincos(tailwheel_oversteer * control_angle, s, c);
  // Cleared before the height test below, so an aircraft well above the ground keeps no old
  // contact markers.
  for (int k = 0; k < 8; ++k)
    powder_puff[k][3] = R(0);

  PhysicsServices& world = physics_services();
  const Fixpoint X = A[b][0][0], Y = A[b][1][0];
  Fixpoint Z = A[b][2][0];
  const Fixpoint ground = world.terrain_height(X, Y);
  const Fixpoint dz = Z - ground;
  if (dz >= F(2) * tail_wheel_offset)
    return;
  if (dz < R(-0x8000)) {  // deep under the ground: put it back on it
    // S is changed along with A because the corrector starts from S. Sinking at 5 m/s becomes
    // rising at about 0.5.
    Z = A[b][2][0] = S[b][2][0] = ground;
    A[b][2][1] = A[b][2][1] * R(-0x1999);
    S[b][2][1] = S[b][2][1] * R(-0x1999);
  }

  const Fixpoint wheel = I[b][25];
  const Fixpoint tenth_torque = R(0x1999), nine_tenths = R(0xe666);
  for (int k = 0; k < 8; ++k) {
    counter = k;
    const Fixpoint rx = mechanical_structure[k][0], ry = mechanical_structure[k][1],
                   rz = mechanical_structure[k][2];
    const int kind = mechanical_structure[k][3].val >> 16;

    Fixpoint px = rx, py = ry, pz = rz;
    mech_globalize(px, py, pz);
    px += X;
    py += Y;
    pz += Z;
    const Fixpoint g = world.terrain_height(px, py);
    if (!(pz < g + wheel))
      continue;

    // The load limit is tested before the depth is capped at 10 radii; after the cap, a limit of
    // 20 could not be exceeded.
    Fixpoint d = fabs(wheel - pz + g);
    if (d > MOVRA_load_limit * wheel)
      do_me_do_me = 1;
    if (d > F(10) * wheel)
      d = F(10) * wheel;

    // The point's velocity: the body's turn about the point, then the body's own.
    Fixpoint vx = alpha_dot * rz - gamma_dot * ry, vy = gamma_dot * rx - beta_dot * rz,
             vz = beta_dot * ry - alpha_dot * rx;
    mech_globalize(vx, vy, vz);
    const Fixpoint lim = F(20);
    vx = clamp(vx + A[b][0][1], lim);
    vy = clamp(vy + A[b][1][1], lim);
    vz = clamp(vz + A[b][2][1], lim);

    // A point 0.1 deep and sinking at 1 m/s gets 80 + 80 = 160.
    const Fixpoint N = F(800) * d - F(80) * vz;
    Fixpoint nx = R(0), ny = R(0), nz = F(1);
    mech_localize(nx, ny, nz);
    Fixpoint fx = F(-15) * vx, fy = F(-15) * vy, fz = F(-15) * vz;
    mech_localize(fx, fy, fz);

    if (kind == 2) {
      // With the wheel centred s is 0, so it rolls without drag and its sideways grip is doubled.
      fx = fx * (F(2) * s);
      fy = fy * (F(2) * c);
    } else if (kind == 1) {
      // A kind 1 point at an index other than 1 or 2 counts as braked. In level flight attitude, a
      // braked wheel moving forward at 0.5 m/s has fx 7.5, raised to 37.5; at 2 m/s it stays 30.
      const bool free_rolling = (k == 1 && !key_rbrake) || (k == 2 && !key_lbrake);
      if (free_rolling) {
        fx = fx * R(0x3333);
        fy = fy * F(4);
      } else if (fx < F(10)) {
        fx = fx * F(5);
        fy = fy * F(5);
      }
    }

    const Fixpoint cx = N * nx + fx, cy = N * ny + fy, cz = N * nz + fz;
    force[0] += cx;
    force[1] += cy;
    force[2] += cz;
    torque[0] += nine_tenths * (ry * cz - rz * cy);
    torque[1] += nine_tenths * (rz * cx - rx * cz);
    torque[2] += nine_tenths * (rx * cy - ry * cx);
    if (MOVRA_toe_plane.val > 0 && kind == 1)
      for (int i = 0; i < 3; ++i)
        torque[i] = torque[i] * tenth_torque;

    auto mark = [&](int marker) {
      powder_puff[k][0] = px;
      powder_puff[k][1] = py;
      powder_puff[k][2] = g + R(0x3333);
      powder_puff[k][3] = F(marker);
    };
    if (fabs(vx) > F(1) || fabs(vy) > F(1))
      mark(-1000);
    if (do_me_do_me == 1)
      mark(-2000);

    if (k == 3) {  // the spinner struck: the engine stops at once
      throttle_setting = R(0);
      A[b][11][1] = S[b][11][1] = R(0);
      motion[3] = 0;
      PELOR_current_throttle = 0;
    }
  }
}
