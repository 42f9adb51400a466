// Every module global of the flight model is defined here, with its load
// value, so that the values at program load and after MOVRA_reset_globals
// come from one list.
#include "flightvars.h"

#include <algorithm>
#include <cstring>

#include "aerotab.h"
#include "air.h"
#include "airplane.h"
#include "autopilot.h"
#include "breakobj.h"
#include "crash.h"
#include "flightinfo.h"
#include "flightstep.h"
#include "flugbau.h"
#include "forces.h"
#include "gear.h"
#include "pilot.h"
#include "propeller.h"
#include "movra.h"
#include "physics.h"
#include "readout.h"
#include "resets.h"
#include "slew.h"
#include "thermals.h"
#include "tow.h"

// Scalars with a load value: X(type, name, load).
#define FLIGHT_FIX(X)                                                             \
  X(Fixpoint, tail_wheel_offset, 0) X(Fixpoint, tail_wheel_height, 0)             \
  X(Fixpoint, main_wheel_offset, 0) X(Fixpoint, main_wheel_width, 0)              \
  X(Fixpoint, main_wheel_height, 0) X(Fixpoint, spinner_location, 0)              \
  X(Fixpoint, tail_location, 0) X(Fixpoint, tail_height, 0)                       \
  X(Fixpoint, canopy_apex, 0) X(Fixpoint, canopy_height, 0)                       \
  X(Fixpoint, wing_length, 0) X(Fixpoint, wing_height, 0)                         \
  X(Fixpoint, Radius, 0) X(Fixpoint, one_by_r, 0) X(Fixpoint, pitch_o, 0)         \
  X(Fixpoint, pitch_f, 0) X(Fixpoint, pitch_delta, 0)                             \
  X(Fixpoint, lift_efficency, 0) X(Fixpoint, drag_efficency, 0)                   \
  X(Fixpoint, weight, 0) X(Fixpoint, Ia, 0) X(Fixpoint, Ib, 0) X(Fixpoint, Ig, 0) \
  X(Fixpoint, wheel, 0) X(Fixpoint, engine_I, 0) X(Fixpoint, engine_delta, 0)     \
  X(Fixpoint, throttle_energy, 0) X(Fixpoint, gravity, 0)                         \
  X(Fixpoint, elevator_gear, 0) X(Fixpoint, aileron_gear, 0)                      \
  X(Fixpoint, rudder_gear, 0) X(Fixpoint, tailwheel_oversteer, 0)                 \
  X(Fixpoint, lambda_h, 0) X(Fixpoint, omega_h, 0)                                \
  X(Fixpoint, surface_viscosity_factor, 0) X(Fixpoint, boundary_plane, 0)         \
  X(Fixpoint, wing_fairing_goodness, 0) X(Fixpoint, tail_fairing_goodness, 0)     \
  X(Fixpoint, wing_beta_factor, 0) X(Fixpoint, htail_aoi, 0)                      \
  X(Fixpoint, htail_long_blow, 0) X(Fixpoint, vtail_long_blow, 0)                 \
  X(Fixpoint, engine_beta_coupling, 0)                                            \
  X(Fixpoint, gyro_scale, 0xb333)          /* 0.7 until the first build */       \
  X(Fixpoint, MOVRA_sailplane_aoi, 0x3333) /* 0.2 */                             \
  X(Fixpoint, MOVRA_db_fac, 0x9999)        /* 0.6 */                             \
  X(Fixpoint, sin_htail_aoi, 0) X(Fixpoint, cos_htail_aoi, 0)                     \
  X(Fixpoint, blood_level, 0) X(Fixpoint, MOVRA_toe_plane, 0)                     \
  X(Fixpoint, lagrange_multiplier, 0xa0000) X(Fixpoint, MOVRA_global_timestamp, 0)    \
  X(Fixpoint, T_X, 0) X(Fixpoint, T_Y, 0) X(Fixpoint, T_Z, 0)                     \
  X(Fixpoint, T_alpha_temp, 0) X(Fixpoint, T_beta_temp, 0)                        \
  X(Fixpoint, T_gamma_temp, 0) X(Fixpoint, Vl_X, 0) X(Fixpoint, Vl_Y, 0)          \
  X(Fixpoint, Vl_Z, 0) X(Fixpoint, G_load, 0) X(Fixpoint, beta_dot, 0)            \
  X(Fixpoint, alpha_dot, 0) X(Fixpoint, gamma_dot, 0) X(Fixpoint, prop_drag, 0)   \
  X(Fixpoint, omega_engine, 0) X(Fixpoint, prop_factor, 0)                        \
  X(Fixpoint, vector_constant, 0x13333)    /* 1.2 */                             \
  X(Fixpoint, vector_constant_o, 0x13333)  /* 1.2 */                             \
  X(Fixpoint, throttle_setting, 0) X(Fixpoint, offsetx, 0) X(Fixpoint, offsety, 0) \
  X(Fixpoint, control_angle, 0)                                                   \
  X(Fixpoint, MOVRA_engine_idle, 0x50000)  /* 5.0 */                             \
  X(Fixpoint, field_elevation, 0)                                                 \
  X(Fixpoint, F_X, 0) X(Fixpoint, F_Y, 0) X(Fixpoint, F_Z, 0) X(Fixpoint, T_A, 0)  \
  X(Fixpoint, T_B, 0) X(Fixpoint, T_G, 0) X(Fixpoint, alpha_engine, 0)             \
  X(Fixpoint, MOVRA_load_limit, 0xa0000)   /* 10 */                              \
  X(Fixpoint, pilot_pitch_control, 0) X(Fixpoint, pilot_yaw_control, 0)           \
  X(Fixpoint, hm_scale_fac, 0x83)                                                 \
  X(Fixpoint, autopilot_target_height, 0) X(Fixpoint, autopilot_return_value, 0)  \
  X(Fixpoint, yaw_rate, 0) X(Fixpoint, pitch_rate, 0) X(Fixpoint, roll_rate, 0)   \
  X(Fixpoint, velocity, 0)                                                        \
  X(Fixpoint, ke, 0) X(Fixpoint, ka, 0) X(Fixpoint, kr, 0)                        \
  X(Fixpoint, dke, 0) X(Fixpoint, dka, 0) X(Fixpoint, dkr, 0)                     \
  X(Fixpoint, t_elevator, 0) X(Fixpoint, t_aileron, 0) X(Fixpoint, t_rudder, 0)   \
  X(Fixpoint, MOVRA_speed_limit, 0x1040000) /* 260 */                            \
  X(Fixpoint, sin_aileron, 0) X(Fixpoint, cos_aileron, 0x10000)                   \
  X(Fixpoint, sin_elevator, 0) X(Fixpoint, cos_elevator, 0x10000)                 \
  X(Fixpoint, sin_rudder, 0) X(Fixpoint, cos_rudder, 0x10000)                     \
  X(Fixpoint, viscosity, 0x7d08000)        /* 2000.5 */                          \
  X(Fixpoint, fuselage_alpha, 0) X(Fixpoint, fuselage_beta, 0)                    \
  X(Fixpoint, htail_alpha, 0) X(Fixpoint, htail_beta, 0) X(Fixpoint, vtail_alpha, 0) \
  X(Fixpoint, vtail_beta, 0) X(Fixpoint, wing_alpha, 0) X(Fixpoint, wing_beta, 0) \
  X(Fixpoint, tow_radius, 0x70000)         /* 7.0 */                            \
  X(Fixpoint, crash_radius, 0)                                                    \
  X(Fixpoint, lsimulation_time_step, 0x2000) /* 0.125 */

// Scalars that are not Fixpoint. The load is pasted as it stands, so 1 means one here, where in
// FLIGHT_FIX it would be 1/65536. Each load has to work both as an initialiser and on the right of
// an assignment, as the function name given to airplane_forces does. Notes inside these lists must
// use the slash-star form: the backslashes join the lines before comments are removed, and a
// double slash would swallow the rest of the list.
#define FLIGHT_PLAIN(X)                                                                   \
  X(float, fuselage_length, 0) X(float, fuselage_height, 0) X(float, f_cm_offset, 0)      \
  X(float, wing_span, 0) X(float, wing_root, 0) X(float, wing_tip, 0)                     \
  X(float, w_cm_offset, 0) X(float, htail_span, 0) X(float, htail_chord, 0)               \
  X(float, ht_cm_offset, 0) X(float, vtail_cm_offset, 0) X(float, cp_frac, 0)             \
  X(float, bc_frac, 0)                                                                    \
  X(int, MOVRA_plane, 0) X(int, MOVRA_tow_release, 0)                                    \
  X(int, MOVRA_global_do_crash, 0) X(unsigned char, crd_incrash, 0)                     \
  X(int, MOVRA_gyro_terms, 1) X(MOVRA_function, airplane_forces, Extra_300S_idof)     \
  X(int, do_me_do_me, 0) X(int, counter, 0) X(unsigned char, rope_there, 0)                     \
  X(short, therm_count, 0) X(int, minRelObj, 0) X(int, numBreakObjs, 0)        \
  X(int, MOVRA_crash_mode, 0)                                                     \
  X(unsigned char, set_trim, 0) X(int, thermal_tluc_tab, 0)

// Tables that are zero at load.
#define FLIGHT_ZERO_TABLES(X)                                                       \
  X(Fixpoint, mechanical_structure, [8][4])                                         \
  X(Fixpoint, fuselage_BC, [AERO_ENTRIES][6][6])                                    \
  X(Fixpoint, fuselage_CP, [AERO_ENTRIES][6][6])                                    \
  X(Fixpoint, fuselage_flow, [AERO_ENTRIES][3][6]) X(Fixpoint, l_fuselage, [6])     \
  X(Fixpoint, wing_BC, [AERO_ENTRIES][6][6]) X(Fixpoint, wing_CP, [AERO_ENTRIES][6][6]) \
  X(Fixpoint, l_wing, [6]) X(Fixpoint, s_wing, [6])                                 \
  X(Fixpoint, htail_BC, [AERO_ENTRIES][6][6])                                       \
  X(Fixpoint, htail_CP, [AERO_ENTRIES][6][6])                                       \
  X(Fixpoint, htail_flow, [AERO_ENTRIES][3][6])                                     \
  X(Fixpoint, l_htail, [6]) X(Fixpoint, s_htail, [6])                               \
  X(Fixpoint, vtail_BC, [AERO_ENTRIES][6][6])                                       \
  X(Fixpoint, vtail_CP, [AERO_ENTRIES][6][6])                                       \
  X(Fixpoint, l_vtail, [6]) X(Fixpoint, h_vtail, [6])                              \
  X(Fixpoint, k, [2][MOVRA_BODIES][MOVRA_COORDS]) X(Fixpoint, save, [7][2])      \
  X(Fixpoint, MOVRA_hoop_quat, [4]) X(Fixpoint, powder_puff, [8][4])             \
  X(_PelorObj*, RopeSegs, [8])                                                     \
  X(Fixpoint, global_wind, [2]) X(Fixpoint, Thermals, [MAX_THERMALS][5])           \
  X(Fixpoint, autopilot_quat, [4]) X(flight_info_block, fbd_info, )                \
  X(Fixpoint, Vht_X, [6]) X(Fixpoint, Vht_Z, [6]) X(Fixpoint, Vt_X, [6])           \
  X(Fixpoint, Vt_Y, [6]) X(Fixpoint, Vt_Z, [6]) X(Fixpoint, Vw_X, [6])             \
  X(Fixpoint, Vw_Z, [6]) X(Fixpoint, fuselage_coupling, [6]) X(Fixpoint, tail_coupling, [6]) \
  X(QVec3, global_crash_offset, ) X(QVec3, global_crash_zero_off, )               \
  X(QVec3, relobj, [MOVRA_BODIES]) X(QVec3, crd_crash_off, )                      \
  X(break_piece, breakObjs, [MAX_BREAK_OBJS])                                     \
  X(thermalData, tDatArr, [MAX_THERMALS]) X(QVec3, tm_vel, )

// {+g, -g, knots of indicated airspeed} per type; never changed by the model.
static constexpr fix plane_stress_load[MOVRA_NUM_TYPES][3] = {
    {0xa0000, -0xa0000, 0xe60000},   // Extra300S 10, -10, 230
    {0x60000, -0x50000, 0xb40000},   // Decathlon 6, -5, 180
    {0x60000, -0x40000, 0xd20000},   // Pitts 6, -4, 210
    {0xc0000, -0xc0000, 0xedd67c},   // SU31 12, -12, 237.838
    {0x68000, -0x54ccc, 0x870000},   // Grob103A 6.5, -5.3, 135
};

// Loads are raw 16.16 bits, so gyro_scale's 0xb333 is 45875 / 65536 = 0.7. from_raw is constexpr,
// which lets these values be in place before any start-up code runs. The semicolon belongs to the
// macro, since the list entries have none.
#define DEFINE_FIX(type, name, load) type name = Fixpoint::from_raw(load);
#define DEFINE_PLAIN(type, name, load) type name = load;
// dims is pasted after the name, so an empty one, as for fbd_info or tm_vel, defines a single
// object instead of an array. There is no initialiser because static storage is zeroed before
// start-up code runs.
#define DEFINE_TABLE(type, name, dims) type name dims;
// Expanding the lists here makes the one definition of each global. The module headers are
// included above so that the compiler compares a definition with its extern declaration and
// rejects a type that differs. A name may stand in one list only, once, or it would be defined
// twice. A new global added to a list is also picked up by MOVRA_reset_globals, with no second
// place to edit.
FLIGHT_FIX(DEFINE_FIX)
FLIGHT_PLAIN(DEFINE_PLAIN)
FLIGHT_ZERO_TABLES(DEFINE_TABLE)

// The body tables start empty (not zero, which would count as live), and
// every slot's functions do nothing until a body is made there.
Fixpoint S[MOVRA_BODIES][MOVRA_COORDS][3], A[MOVRA_BODIES][MOVRA_COORDS][3];
Fixpoint I[MOVRA_BODIES][31];
// Until empty_bodies has run these entries are null pointers from static zeroing. Afterwards they
// hold a real function, so a slot without a body can be called without a test.
MOVRA_function idof_functions[MOVRA_BODIES];
MOVRA_function equation_of_motion[MOVRA_BODIES][MOVRA_COORDS];
// Shared by program load and MOVRA_reset_globals, so that both leave the body slots in the same
// state. MOVRA_initialize writes the empty marker; the two fills below then take care of the
// function tables.
static void empty_bodies() {
  MOVRA_initialize();
  std::fill_n(idof_functions, MOVRA_BODIES, null_function);
  // The two-dimensional table is filled as one run from its first element, bodies times
  // coordinates long, which works because the rows lie next to each other in memory.
  std::fill_n(&equation_of_motion[0][0], MOVRA_BODIES * MOVRA_COORDS, null_function);
}
// The comma expression calls empty_bodies for its effect and then yields true; nothing reads the
// variable. It has to stay below the tables it fills, because initialisers within one source file
// run from top to bottom. Across source files that order is not fixed, so the start-up
// initialisers of other modules must not count on the body tables being empty yet.
[[maybe_unused]] static const bool bodies_empty_at_load = (empty_bodies(), true);

// The writable copy that MOVRA_stress_limits reads; rows follow the type numbers, Extra300S being
// 0 and Grob103A 4. The rows are written out one by one, so a further aircraft type needs its own
// STRESS_ROW here as well as a row in plane_stress_load. Without it the limits would arrive only
// with the first MOVRA_reset_globals, whose loop runs over every type.
Fixpoint MOVRA_plane_stress[MOVRA_NUM_TYPES][3] = {
#define STRESS_ROW(t) \
  {Fixpoint::from_raw(plane_stress_load[t][0]), Fixpoint::from_raw(plane_stress_load[t][1]), \
   Fixpoint::from_raw(plane_stress_load[t][2])}
    STRESS_ROW(0), STRESS_ROW(1), STRESS_ROW(2), STRESS_ROW(3), STRESS_ROW(4),
#undef STRESS_ROW
};

// Puts back load values and does not build an aircraft: weight, the control gears and the contact
// points are zero afterwards, and FlugZeugBau must run before flight. The physics services are not
// in the lists, so this code does not restore them.
void MOVRA_reset_globals() {
// The same lists are expanded again with assigning macros, so these work only inside a function,
// while the DEFINE ones work at file level.
#define RESET_FIX(type, name, load) name = Fixpoint::from_raw(load);
#define RESET_PLAIN(type, name, load) name = load;
// Here name is the real array and not a pointer, so sizeof covers all its dimensions, and the same
// line serves single objects. Clearing raw bytes suits only plain data, which any type added to
// that list must be. For RopeSegs it clears the pointers and does not touch the objects they point
// to.
#define RESET_TABLE(type, name, dims) std::memset(&name, 0, sizeof name);
  // The entries are constants that do not depend on each other, so the order of the lists is free.
  // The loop after them undoes any change made to the working copy of the stress limits.
  FLIGHT_FIX(RESET_FIX)
  FLIGHT_PLAIN(RESET_PLAIN)
  FLIGHT_ZERO_TABLES(RESET_TABLE)
  for (int t = 0; t < MOVRA_NUM_TYPES; ++t)
    for (int j = 0; j < 3; ++j)
      MOVRA_plane_stress[t][j] = Fixpoint::from_raw(plane_stress_load[t][j]);
  // S and A are not in the lists because zero would count as a live body, so they need the marker
  // written again.
  empty_bodies();
}
