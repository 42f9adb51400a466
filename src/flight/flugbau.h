// Aircraft types and their parameter sets. The five aircraft differ only in
// numbers: one family of flat globals describes the airframe, and
// FlugZeugBau fills it for a type, derives what follows from it and builds
// body 0. Every later part of the flight model reads these globals directly.
//
// Body axes: x along the fuselage toward the tail (the nose at negative x),
// y across the wings, z up. Lengths in metres.
#pragma once

#include "fixpp.h"

enum MOVRA_aircraft_type {
  Extra300S = 0,
  Decathlon = 1,
  Pitts = 2,
  SU31 = 3,
  Grob103A = 4,
};
constexpr int MOVRA_NUM_TYPES = 5;

// Geometry of the lifting surfaces: floats, read only by the table compiler.
extern float fuselage_length, fuselage_height, f_cm_offset;
extern float wing_span, wing_root, wing_tip, w_cm_offset;
extern float htail_span, htail_chord, ht_cm_offset;
extern float vtail_cm_offset;
extern float cp_frac, bc_frac;

// Ground-contact geometry (read through mechanical_structure).
extern Fixpoint tail_wheel_offset, tail_wheel_height;
extern Fixpoint main_wheel_offset, main_wheel_width, main_wheel_height;
extern Fixpoint spinner_location, tail_location, tail_height;
extern Fixpoint canopy_apex, canopy_height, wing_length, wing_height;
// Propeller: radius, its inverse, the blade pitch at hub and tip and their
// difference (the last four derived by every setter), blade lift and drag.
extern Fixpoint Radius, one_by_r, pitch_o, pitch_f, pitch_delta;
extern Fixpoint lift_efficency, drag_efficency;
// Mass, inertia, engine and gravity: the parameter block of make_airplane.
extern Fixpoint weight, Ia, Ib, Ig, wheel, engine_I, engine_delta, throttle_energy, gravity;
// Control gains, tail-wheel steering and the pilot's eye position.
extern Fixpoint elevator_gear, aileron_gear, rudder_gear, tailwheel_oversteer;
extern Fixpoint lambda_h, omega_h;
// Aerodynamic tuning.
extern Fixpoint surface_viscosity_factor, boundary_plane;
extern Fixpoint wing_fairing_goodness, tail_fairing_goodness, wing_beta_factor;
extern Fixpoint htail_aoi, htail_long_blow, vtail_long_blow;
extern Fixpoint engine_beta_coupling, gyro_scale;

extern int MOVRA_plane;                        // the type last built
extern Fixpoint MOVRA_plane_stress[MOVRA_NUM_TYPES][3];  // {+g, -g, knots IAS}
// The eight contact points {x, y, z, kind}; kind is a whole Fixpoint:
// 2 tail wheel, 1 main wheel (or the glider's skid), 0 a hard point.
extern Fixpoint mechanical_structure[8][4];
extern Fixpoint MOVRA_sailplane_aoi, MOVRA_db_fac;
extern Fixpoint sin_htail_aoi, cos_htail_aoi;
extern Fixpoint blood_level;                   // the pilot's, reset by every build
extern Fixpoint MOVRA_toe_plane;               // tow state
extern int MOVRA_tow_release;

// Builds aircraft type 0..4: the Extra300S values, then the type's own,
// then the derived values and body 0. Any other type is fatal.
void FlugZeugBau(int type);
void flugzeugbau_set_dependant_constants(int type);
void set_Extra300S_parameters();
void set_Decathlon_parameters();
void set_Pitts_parameters();
void set_SU31_parameters();
void set_Grob103A_parameters();

// Structural strength factor f: 1.8 with the strong airframe (crash mode 1),
// 1.5 otherwise; 1.6 and 1.3 for the SU31.
Fixpoint MOVRA_strength_factor(int type, int crash_mode);
// The structural test's limits for a type: f × positive g, f × negative g
// and 0.86 × f × knots, multiplied in that order. A zero limit stays zero
// (the test is skipped).
void MOVRA_stress_limits(int type, int crash_mode, Fixpoint out[3]);
