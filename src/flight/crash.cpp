/*
 * Replaces the crashed aircraft with a set of box-shaped rigid bodies and moves them over the
 * terrain. make_crash_happen samples the aircraft's last state, frees its slot and gives each
 * piece a body through make_dirac_frame, which installs dirac_frame_idof as its derivative
 * function. That function treats the box corners as damped springs against the ground. Once per
 * frame dframe_crash_rad condenses the bodies into the centre and radius for the cameras. The
 * rotation helpers share crash_matrix, so it must be rebuilt before they serve another body.
 */
#include "crash.h"

#include "breakobj.h"
#include "dirac.h"
#include "flightinfo.h"
#include "forces.h"
#include "gear.h"
#include "physics.h"
#include "physserv.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
constexpr Fixpoint one = R(0x10000);
constexpr Fixpoint min_half = R(0x4CCC);  // the thinnest a piece's box may be

// The rotation (body to world) of the body last evaluated, or of the
// aircraft at the crash start.
Fixpoint crash_matrix[3][3];

Fixpoint fabs(Fixpoint v) { return v.val < 0 ? -v : v; }
Fixpoint clamp(Fixpoint v, Fixpoint lim) { return v > lim ? lim : (v < -lim ? -lim : v); }

void build_matrix(const Fixpoint (*q)[3]) { MOVRA_quaternion_matrix(q[3][0], q[4][0], q[5][0], q[6][0], crash_matrix); }

}  // namespace

void dframe_globalize(Fixpoint& x, Fixpoint& y, Fixpoint& z) { MOVRA_matrix_apply(crash_matrix, x, y, z); }
void dframe_localize(Fixpoint& x, Fixpoint& y, Fixpoint& z) { MOVRA_matrix_apply_transposed(crash_matrix, x, y, z); }

int make_dirac_frame(Fixpoint state[7][2], Fixpoint* size) {
  int b = 0;
  while (b < MOVRA_BODIES && S[b][0][0].val != MOVRA_EMPTY)
    ++b;
  if (b == MOVRA_BODIES)
    return -1;
  // Both arrays get the state because dirac_frame_idof reads A and writes its accelerations to S.
  for (int c = 0; c < 7; ++c)
    for (int j = 0; j < 2; ++j)
      S[b][c][j] = A[b][c][j] = state[c][j];
  for (int c = 7; c < MOVRA_COORDS; ++c)
    S[b][c][0] = S[b][c][1] = R(MOVRA_EMPTY);

  Fixpoint* p = I[b];
  const Fixpoint x = size[0], y = size[1], z = size[2];
  const Fixpoint corners[4][3] = {{x, y, -z}, {-x, y, -z}, {-x, -y, -z}, {x, -y, -z}};
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 3; ++j)
      p[3 * k + j] = corners[k][j];
  Fixpoint smallest = x < y ? x : y;
  if (z < smallest)
    smallest = z;
  // A smallest half-extent of 0.3 gives 0.6 here: corner tests start once the centre is that close
  // to the ground.
  p[12] = smallest + min_half;
  // Every piece gets the same inverse mass, 0.0125 (80 units), and inverse inertias of 0.02,
  // whatever its size.
  p[20] = R(0x333);
  p[21] = p[22] = p[23] = R(0x51E);
  p[24] = F(7);
  p[25] = R(0x2666);
  p[30] = F(MOVRA_KIND_PIECE);

  for (int c = 0; c <= 6; ++c)
    equation_of_motion[b][c] = null_function;
  idof_functions[b] = dirac_frame_idof;
  // Ends the run of live bodies that dframe_crash_rad walks. Slots must therefore be filled in
  // ascending order, since filling a gap would wipe the body after it.
  if (b + 1 < MOVRA_BODIES)
    S[b + 1][0][0] = R(MOVRA_EMPTY);
  return b;
}

void dirac_frame_idof(int b) {
  // Clears the marks of all eight puffs, so body 0 has to be evaluated before the other pieces set
  // theirs.
  if (b == 0)
    for (int k = 0; k < 8; ++k)
      powder_puff[k][3] = R(0);

  const Fixpoint(*a)[3] = A[b];
  const Fixpoint* p = I[b];
  build_matrix(a);
  Fixpoint wx, wy, wz;
  MOVRA_body_rates(a, wx, wy, wz);

  Fixpoint fx = R(0), fy = R(0), fz = R(0);
  Fixpoint tx = R(0), ty = R(0), tz = R(0);

  PhysicsServices& world = physics_services();
  const Fixpoint h0 = world.terrain_height(a[0][0], a[1][0]);
  const Fixpoint d = a[2][0] - h0;
  if (d < p[12]) {
    // Corrects A as well as S, because the corner positions below are computed from A.
    if (d < R(-0x8000)) {  // the centre deep under the ground: put it back on it
      A[b][2][0] = S[b][2][0] = h0;
      A[b][2][1] = S[b][2][1] = R(0);
    }
    // With the 0.15 skin the depth is capped at 1.35, which holds the spring force to about 1080
    // per corner.
    const Fixpoint skin = p[25], deepest = F(9) * skin, lim = F(20);
    bool hit_played = false;
    for (int k = 0; k < 8; ++k) {
      // Corners 4 to 7 reuse the stored four with z negated: k = 5 is corner 1 on the upper face.
      const Fixpoint* corner = &p[3 * (k & 3)];
      const Fixpoint cx = corner[0], cy = corner[1], cz = k < 4 ? corner[2] : -corner[2];

      Fixpoint px = cx, py = cy, pz = cz;
      dframe_globalize(px, py, pz);
      px += a[0][0];
      py += a[1][0];
      pz += a[2][0];
      const Fixpoint hc = world.terrain_height(px, py);
      if (pz > hc + skin)
        continue;

      Fixpoint pen = fabs(hc + skin - pz);
      if (pen > deepest) {
        if (!hit_played)
          world.play_crash_piece_hit();
        hit_played = true;
        pen = deepest;
      }

      // The corner's velocity is spin cross arm in body axes, turned to world axes and added to
      // the body's own. The clamp to 20 m/s keeps the damping forces bounded.
      Fixpoint qx = wy * cz - wz * cy, qy = wz * cx - wx * cz, qz = wx * cy - wy * cx;
      dframe_globalize(qx, qy, qz);
      qx = clamp(qx + a[0][1], lim);
      qy = clamp(qy + a[1][1], lim);
      qz = clamp(qz + a[2][1], lim);

      // A spring of 800 per metre and a damper. A piece lying level on four corners rests at a
      // depth of 0.175, since 4 * 800 * 0.175 * 0.0125 balances its gravity of 7; the corners are
      // then 0.025 m below ground.
      const Fixpoint fn = F(800) * pen - F(80) * qz;
      // The push is along world up, whatever the slope, and is turned into body axes because
      // forces and torques are summed there.
      Fixpoint nx = R(0), ny = R(0), nz = one;
      dframe_localize(nx, ny, nz);
      Fixpoint ux = F(-75) * qx, uy = F(-75) * qy, uz = F(-15) * qz;
      dframe_localize(ux, uy, uz);

      const Fixpoint gx = fn * nx + ux, gy = fn * ny + uy, gz = fn * nz + uz;
      fx += gx;
      fy += gy;
      fz += gz;
      const Fixpoint lever = R(0xE666);
      tx += lever * (cy * gz - cz * gy);
      ty += lever * (cz * gx - cx * gz);
      tz += lever * (cx * gy - cy * gx);

      // Only corner 3 raises dust, so a piece has at most one puff, and only while that corner
      // moves sideways faster than 1 m/s.
      if (k == 3 && b < 8 && (fabs(qx) > one || fabs(qy) > one)) {
        powder_puff[b][0] = px;
        powder_puff[b][1] = py;
        powder_puff[b][2] = hc + R(0x3333);
        powder_puff[b][3] = F(-1000);
      }
    }
  }

  // The summed force goes to world axes for the position equations; the torque stays in body axes,
  // where the inertias apply.
  dframe_globalize(fx, fy, fz);
  Fixpoint(*s)[3] = S[b];
  const Fixpoint drag = R(0x1999);
  s[0][2] = p[20] * (fx - drag * s[0][1]);
  s[1][2] = p[20] * (fy - drag * s[1][1]);
  s[2][2] = p[20] * (fz - drag * s[2][1]) - p[24];

  const Fixpoint spin_drag = R(0xCCC);
  const Fixpoint ax = (tx - spin_drag * wx) * p[22];
  const Fixpoint ay = (ty - spin_drag * wy) * p[21];
  const Fixpoint az = (tz - spin_drag * wz) * p[23];
  MOVRA_quaternion_accelerations(a, s, wx, wy, wz, ax, ay, az);
}

void make_crash_happen() {
  // A crash request during a crash (the playback replays crash events
  // without asking) would free the first piece's slot and spawn a second
  // wreck whose bodies no scene object follows.
  if (crd_incrash)
    return;
  physics_services().do_crash();

  Fixpoint(*s)[3] = S[0];
  auto norm_error = [s] {
    Fixpoint n = R(0);
    for (int i = 3; i <= 6; ++i)
      n += s[i][0] * s[i][0];
    return one - n;
  };
  Fixpoint err = norm_error();
  // Pulls the quaternion's squared length to within 0.05 of 1 before the pieces inherit it. A
  // squared length of 0.9 gives lambda 1.5, which lengthens the rate along q, and 0.01 of the rate
  // is then added to q. After 101 passes without success it calls phoenix_crash and goes on.
  for (int passes = 0; fabs(err) > R(0xCCC); ++passes) {
    if (passes == 101) {
      phoenix_crash();
      break;
    }
    const Fixpoint lambda = F(15) * clamp(err, F(2));
    for (int i = 3; i <= 6; ++i) {
      s[i][1] += lambda * s[i][0];
      s[i][0] += R(0x28F) * s[i][1];
    }
    err = norm_error();
  }

  // Copied before slot 0 is emptied below, because the first piece takes over that slot and
  // overwrites s.
  Fixpoint last[7][2];
  for (int c = 0; c < 7; ++c) {
    last[c][0] = s[c][0];
    last[c][1] = s[c][1];
  }
  build_matrix(s);
  G_load = R(0);
  Fixpoint wx, wy, wz;
  MOVRA_body_rates(s, wx, wy, wz);
  s[0][0] = s[0][1] = s[1][0] = R(MOVRA_EMPTY);

  for (int i = 0; i < numBreakObjs && i < MAX_BREAK_OBJS; ++i) {
    const break_piece& piece = breakObjs[i];
    Fixpoint rx = piece.offset[0], ry = piece.offset[1], rz = piece.offset[2];
    // Taken while r is still in body axes, like the spin. With wz = 2 and an offset of 3 along x,
    // the piece gains 6 m/s along y.
    Fixpoint vx = wy * rz - wz * ry, vy = wz * rx - wx * rz, vz = wx * ry - wy * rx;
    dframe_globalize(rx, ry, rz);
    dframe_globalize(vx, vy, vz);
    Fixpoint half[3];
    for (int j = 0; j < 3; ++j)
      half[j] = piece.half[j] < min_half ? min_half : piece.half[j];
    Fixpoint state[7][2];
    const Fixpoint r[3] = {rx, ry, rz}, v[3] = {vx, vy, vz};
    for (int c = 0; c < 3; ++c) {
      state[c][0] = last[c][0] + r[c];
      state[c][1] = last[c][1] + v[c];
    }
    for (int c = 3; c < 7; ++c) {
      state[c][0] = last[c][0];
      state[c][1] = last[c][1];
    }
    // Filling from slot 0 upward puts piece i in body i, the number its reference carries.
    make_dirac_frame(state, half);
  }

  crash_radius = F(50);
  Vl_X = Vl_Y = Vl_Z = G_load = R(0);
  global_crash_offset = QVec3(S[0][0][0], S[0][1][0], S[0][2][0]);
}

void dframe_crash_rad() {
  PhysicsServices& world = physics_services();
  const Fixpoint thirty_two = F(32), sixteen = F(16);
  QVec3 sum(R(0), R(0), R(0));
  int n = 0;
  for (; n < MOVRA_BODIES && MOVRA_live(S[n][0][0]); ++n) {
    relobj[n] = QVec3(S[n][0][0], S[n][1][0], S[n][2][0]);
    world.block_relativize(relobj[0], relobj[n]);
    // Summed at 1/32 scale: twenty pieces at 10000 m would add up to 200000, past the 16.16 limit
    // of 32768, but here reach only 6250.
    sum += QVec3(relobj[n].x / thirty_two, relobj[n].y / thirty_two, relobj[n].z / thirty_two);
  }
  // No piece (a crash model that gave none): nothing to centre on, and the
  // cameras keep what they had.
  if (n == 0)
    return;
  const Fixpoint count = F(n);
  const QVec3 centroid(sum.x / count * thirty_two, sum.y / count * thirty_two, sum.z / count * thirty_two);

  crash_radius = R(0);
  Fixpoint nearest = F(400);
  for (int i = 0; i < n; ++i) {
    const QVec3 d = centroid - relobj[i];
    const Fixpoint r = QVec3(d.x / sixteen, d.y / sixteen, d.z / sixteen).length();
    if (r > crash_radius)
      crash_radius = r;
    if (r < nearest) {
      nearest = r;
      minRelObj = i;
    }
  }
  // The distances are in sixteenths, so 16 times the root is 4 times the root in metres: 100 m is
  // held as 6.25, whose root 2.5 gives 40.
  crash_radius = sixteen * R(fix_sqrt(crash_radius.val));
  global_crash_offset = centroid - relobj[0];

  dirac_frame f;
  get_crash_object_state(0, f);
  normalise_matrix(f.orientation, R(0x1999));
  global_crash_zero_off = f.orientation * crd_crash_off;
}
