// The rigid-body engine: up to twenty bodies of twelve coordinates, each
// coordinate {value, rate, acceleration} in 16.16, stepped together by a
// two-evaluation predictor-corrector. Other subsystems index S directly.
//
// Body 0, the aircraft: 0-2 position (Z up) and velocity; 3-6 the attitude
// quaternion e0..e3 (body to world); 7-8 the pilot's head offsets (body y,
// z); 9-10 head pitch and yaw; 11 the shaft angle, its rate the engine
// speed (never negative).
#pragma once

#include <cstdint>

#include "fixpp.h"

constexpr int MOVRA_BODIES = 20;
constexpr int MOVRA_COORDS = 12;
// A coordinate (or, at coordinate 0, a body slot) holding this value is
// empty; any greater value is live.
constexpr fix MOVRA_EMPTY = INT32_MIN;

typedef void (*MOVRA_function)(int body);

extern Fixpoint S[MOVRA_BODIES][MOVRA_COORDS][3];  // state: value, rate, acceleration
extern Fixpoint A[MOVRA_BODIES][MOVRA_COORDS][3];  // trial state read by the derivative functions
extern Fixpoint I[MOVRA_BODIES][31];               // parameters; entry 30 the kind
extern Fixpoint k[2][MOVRA_BODIES][MOVRA_COORDS];  // stage values of a step
extern MOVRA_function idof_functions[MOVRA_BODIES];
extern MOVRA_function equation_of_motion[MOVRA_BODIES][MOVRA_COORDS];  // never called
extern Fixpoint save[7][2];                        // body 0's last good coordinates 0..6
extern Fixpoint lagrange_multiplier;               // quaternion norm correction gain
extern Fixpoint MOVRA_global_timestamp;            // the step, then half of it
extern int MOVRA_global_do_crash;                  // 100 after an integration failure

// Body kinds in I[b][30].
constexpr int MOVRA_KIND_EMPTY = 0;
constexpr int MOVRA_KIND_AIRCRAFT = 3;
constexpr int MOVRA_KIND_PIECE = 4;

// Empties every slot of S, A and I (function tables untouched).
void MOVRA_initialize();
// Advances every live body by dt seconds.
void soliton_lite(Fixpoint dt);
// Restores the aircraft's last good attitude, rates held to ±5 rad/s.
void phoenix_crash();
// Gives the aircraft at least 0.5 rad/s of pitch and 0.1 of yaw.
void fudge_spin();
// Removes a live body and closes the gap: 0, or -1 when it was not live.
int MOVRA_kill(int body);
void null_function(int body);

inline bool MOVRA_live(Fixpoint v) { return v.val > MOVRA_EMPTY; }

// Body rates from a body's quaternion values and rates (coordinates 3..6 of
// S[b] or A[b]): roll beta about x, pitch alpha about y, yaw gamma about z.
void MOVRA_body_rates(const Fixpoint (*coord)[3], Fixpoint& beta, Fixpoint& alpha, Fixpoint& gamma);
// Rebuilds the quaternion rates from body rates: q' = q (0, beta, alpha, gamma) / 2.
void MOVRA_set_quaternion_rates(Fixpoint (*coord)[3], Fixpoint beta, Fixpoint alpha, Fixpoint gamma);
// The attitude's accelerations into out[3..6][2] from the quaternion values
// and rates of q, the body rates and the angular accelerations about x, y
// and z: q'' = (q' (0, rates) + q (0, accelerations)) / 2, in one fixed
// order of terms.
void MOVRA_quaternion_accelerations(const Fixpoint (*q)[3], Fixpoint (*out)[3], Fixpoint beta, Fixpoint alpha,
                                    Fixpoint gamma, Fixpoint beta_acc, Fixpoint alpha_acc, Fixpoint gamma_acc);

// The rotation matrix (body to world) of the quaternion e0..e3, row by row:
// diagonal e0²+e1²−e2²−e3² and its kin; off the diagonal 2 × (the sum of
// two products), the sum formed first.
void MOVRA_quaternion_matrix(Fixpoint e0, Fixpoint e1, Fixpoint e2, Fixpoint e3, Fixpoint m[3][3]);
// (x, y, z) = m (x, y, z) in place, the inputs read before any output.
void MOVRA_matrix_apply(const Fixpoint m[3][3], Fixpoint& x, Fixpoint& y, Fixpoint& z);
// The same with the transpose of m (world to body).
void MOVRA_matrix_apply_transposed(const Fixpoint m[3][3], Fixpoint& x, Fixpoint& y, Fixpoint& z);
// Sine and cosine of an angle in radians, through the fix table (the angle
// times 1/(2 pi), low 16 bits).
void MOVRA_sincos(Fixpoint radians, Fixpoint& s, Fixpoint& c);

// A body-axis vector of body b into world axes in place, by the attitude
// quaternion in S.
void render_localize(Fixpoint& x, Fixpoint& y, Fixpoint& z, int body);
