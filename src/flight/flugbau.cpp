/*
 * Turns an aircraft type number into the globals the flight model runs on. FlugZeugBau copies that
 * type's column from the parameter tables, then derives the tail angle's sine and cosine and the
 * contact points, and hands a starting state to make_airplane. The order matters, since the
 * derived values read the copied ones. The stress functions at the end scale the type's load and
 * speed limits for the crash tests.
 */
#include "flugbau.h"

#include "airplane.h"
#include "dbg.h"

namespace {

// One parameter row: the global and its value per type (raw 16.16 for the
// Fixpoint rows). Rows marked kept_by_glider are left at the Extra300S
// values by the glider's setter.
struct FloatRow {
  float* var;
  // Columns are indexed by the type number, so their order must match the aircraft constants.
  float v[MOVRA_NUM_TYPES];
};
struct FixRow {
  Fixpoint* var;
  fix v[MOVRA_NUM_TYPES];
  // In the rows marked true the glider's column is never read, so editing it has no effect; the
  // Extra300S column has to change instead.
  bool kept_by_glider;
};

// Plain floating-point values, stored as written, unlike the raw 16.16 numbers of fix_rows.
const FloatRow float_rows[] = {
    {&fuselage_length, {3, 2, 2, 3, 1}},
    {&fuselage_height, {1, 1, 1, 1, 0.5f}},
    {&f_cm_offset, {0.2f, -1.5f, -1, 0.2f, 0.2f}},
    {&wing_span, {3, 5, 4, 3, 6}},
    {&wing_root, {1, 1.6f, 1.4f, 1, 1}},
    {&wing_tip, {0.8f, 1.4f, 1.3f, 0.8f, 0.4f}},
    {&w_cm_offset, {1.5f, 0.5f, 0.44f, 1.5f, 0}},
    {&htail_span, {3, 3.1f, 3.1f, 3, 3.5f}},
    {&htail_chord, {1, 1.2f, 1.2f, 1, 1}},
    {&ht_cm_offset, {-4, -4, -4.5f, -4, -4}},
    {&vtail_cm_offset, {5, 4, 4, 5, 6}},
    {&cp_frac, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f}},
    {&bc_frac, {0.4f, 0.4f, 0.4f, 0.4f, 0.4f}},
};

//                        Extra300S  Decathlon  Pitts     SU31      Grob103A
const FixRow fix_rows[] = {
    {&tail_wheel_offset,   {0x43645,  0x56666,  0x43645,  0x3c51e,  0x479db}, false},
    {&tail_wheel_height,   {0x2666,   0xa666,   0x2666,   0x6666,   0x3333}, false},
    {&main_wheel_offset,   {-0x5687,  -0x774b,  -0x5687,  -0xa8f5,  0x1999}, false},
    {&main_wheel_width,    {0x10ccc,  0x18000,  0x14ccc,  0x18000,  0}, false},
    {&main_wheel_height,   {0x13ae1,  0x1b1eb,  0x1547a,  0x14ccc,  0xe666}, false},
    {&spinner_location,    {0x28000,  0x21999,  0x28000,  0x28000,  0x3170a}, false},
    {&tail_location,       {0x28000,  0x28000,  0x28000,  0x38000,  0x48000}, false},
    {&tail_height,         {0x18000,  0x10000,  0x18000,  0x10000,  0x16666}, false},
    {&canopy_apex,         {0xcccc,   0xcccc,   0xcccc,   0xcccc,   0x8000}, false},
    {&canopy_height,       {0x10000,  0x10000,  0x10000,  0x10000,  0x8000}, false},
    {&wing_length,         {0x3b333,  0x4e666,  0x3b333,  0x3c7ae,  0x8bf3b}, false},
    {&wing_height,         {0,        0x9333,   0,        0,        0xcccc}, false},
    {&Radius,              {0x8000,   0x8000,   0x8000,   0x8000,   0x8000}, false},
    {&lift_efficency,      {0x378000, 0x238000, 0x328000, 0x378000, 0}, false},
    {&drag_efficency,      {0x1e0000, 0xa1999,  0xf1999,  0x1e0000, 0}, false},
    {&weight,              {0x500000, 0x500000, 0x500000, 0x500000, 0x500000}, false},
    {&Ia,                  {0x51e,    0x51e,    0x51e,    0x51e,    0x28f}, false},
    {&Ib,                  {0xa3d,    0x3d7,    0x312,    0xa3d,    0x147}, false},
    {&Ig,                  {0x28f,    0x106,    0x106,    0x28f,    0x83}, false},
    {&wheel,               {0x2666,   0x2666,   0x2666,   0x2666,   0x2666}, false},
    {&engine_I,            {0x6666,   0x6666,   0x6666,   0x6666,   0x6666}, false},
    {&engine_delta,        {0x40000,  0x28000,  0x28000,  0x40000,  0x28000}, false},
    {&throttle_energy,     {0xa0000,  0x70000,  0x70000,  0xa0000,  0x70000}, false},
    {&gravity,             {0xa0000,  0xa0000,  0xa0000,  0xa0000,  0xa0000}, false},
    {&elevator_gear,       {0xd8,     0x147,    0x126,    0xd8,     0x168}, false},
    {&aileron_gear,        {-0x75,    -0x4e,    -0x68,    -0x68,    -0x41}, false},
    {&rudder_gear,         {-0xa3,    -0xb0,    -0xc4,    -0xd8,    -0x106}, false},
    {&tailwheel_oversteer, {0x30000,  0x30000,  0x30000,  0x30000,  0}, false},
    {&lambda_h,            {0x5999,   0xa666,   0x6e14,   0x8000,   0x8000}, false},
    {&omega_h,             {-0x4ccc,  -0x1999,  -0x3d70,  -0x4ccc,  -0x3851}, false},
    {&surface_viscosity_factor, {0x6666, 0xb333, 0xb333,  0x6666,   0x4000}, false},
    {&boundary_plane,      {0x18000,  0x18000,  0x18000,  0x18000,  0x48000}, false},
    {&wing_fairing_goodness, {0x9999, 0x20000,  0x20000,  0x10000,  0x9999}, true},
    {&tail_fairing_goodness, {0,      0,        0,        0,        0}, false},
    {&wing_beta_factor,    {0x10000,  0x10000,  0x10000,  0x10000,  0x10000}, true},
    {&htail_aoi,           {-0x51e,   -0x51e,   -0x51e,   -0x51e,   0}, false},
    {&htail_long_blow,     {0x11eb,   0x11eb,   0xccc,    0x11eb,   0x11eb}, true},
    {&vtail_long_blow,     {0x11eb,   0xccc,    0xccc,    0x11eb,   0x11eb}, true},
    {&engine_beta_coupling, {0xa3d,   0xccc,    0x7ae,    0x147a,   0xa3d}, true},
    {&gyro_scale,          {0x9999,   0x3333,   0x6666,   0xb333,   0x9999}, true},
};

// Both are written as raw bits, and half_pi (102937) is not exactly half of Pi (205883). Deriving
// one from the other would slightly change the results.
constexpr Fixpoint Pi = Fixpoint::from_raw(0x3243b);
constexpr Fixpoint half_pi = Fixpoint::from_raw(0x19219);

void set_parameters(int type) {
  for (const FloatRow& r : float_rows)
    *r.var = r.v[type];
  // Raw values such as elevator_gear's 0xd8 are 216 / 65536, about 0.0033 rad for each unit of
  // stick.
  for (const FixRow& r : fix_rows)
    if (!(type == Grob103A && r.kept_by_glider))
      *r.var = Fixpoint::from_raw(r.v[type]);
  // Needs the Radius just copied, which must not be zero: 0.5 gives 2. The pitch angles below are
  // 60 and 36 degrees, leaving a pitch_delta of 24, held in radians.
  one_by_r = Fixpoint::from_int(1) / Radius;
  pitch_o = Pi / Fixpoint::from_int(3);
  pitch_f = Pi / Fixpoint::from_int(5);
  pitch_delta = pitch_o - pitch_f;
}

void set_contact(int row, Fixpoint x, Fixpoint y, Fixpoint z, int kind) {
  mechanical_structure[row][0] = x;
  mechanical_structure[row][1] = y;
  mechanical_structure[row][2] = z;
  mechanical_structure[row][3] = Fixpoint::from_int(kind);
}

}  // namespace

void set_Extra300S_parameters() { set_parameters(Extra300S); }
void set_Decathlon_parameters() { set_parameters(Decathlon); }
void set_Pitts_parameters() { set_parameters(Pitts); }
void set_SU31_parameters() { set_parameters(SU31); }

// Relies on the Extra300S values already being in place. Called straight after another aircraft's
// setter, it would keep that aircraft's values in the kept_by_glider rows.
void set_Grob103A_parameters() {
  set_parameters(Grob103A);
  MOVRA_sailplane_aoi = Fixpoint::from_raw(0x3333);
}

void FlugZeugBau(int type) {
  // Every table indexed by type (the structural limits, the crash models)
  // has rows for the five aircraft only.
  if (type < 0 || type >= MOVRA_NUM_TYPES) {
    DbgError(1, "FlugZeugBau(): bad aircraft type %d\n", type);
    // Nothing has been written yet, so the previous aircraft stays whole.
    return;
  }
  MOVRA_plane = type;
  blood_level = Fixpoint::from_raw(0);
  // Laid down first for every type: the glider keeps some of these values, and for type 0 the
  // switch has nothing to add.
  set_Extra300S_parameters();
  switch (type) {
    case Decathlon: set_Decathlon_parameters(); break;
    case Pitts: set_Pitts_parameters(); break;
    case SU31: set_SU31_parameters(); break;
    case Grob103A: set_Grob103A_parameters(); break;
    default: break;
  }
  flugzeugbau_set_dependant_constants(type);
}

void flugzeugbau_set_dependant_constants(int type) {
  // htail_aoi is in radians, -0.02 for the powered types; the glider's 0 gives sine 0 and cosine
  // 1.
  const fixang aoi = fixang_from_radians(htail_aoi);
  sin_htail_aoi = Fixpoint::from_raw(fix_sin(aoi));
  cos_htail_aoi = Fixpoint::from_raw(fix_cos(aoi));

  const Fixpoint zero = Fixpoint::from_raw(0);
  // Row order is fixed: hard_contact in the flight step takes rows 3 to 7 as airframe and leaves
  // out 0 to 2. x grows towards the tail and z upwards, hence the negated spinner position and
  // wheel heights.
  set_contact(0, tail_wheel_offset, zero, -tail_wheel_height, 2);
  set_contact(1, main_wheel_offset, main_wheel_width, -main_wheel_height, 1);
  // The glider's main_wheel_width is 0, so a second main wheel would fall on the first. Row 2
  // becomes a point at 0.1 - 2.308 = -2.208, ahead of the wheel.
  if (type == Grob103A)  // the glider's nose skid
    set_contact(2, main_wheel_offset - Fixpoint::from_raw(0x24ed9), zero, -main_wheel_height, 1);
  else
    set_contact(2, main_wheel_offset, -main_wheel_width, -main_wheel_height, 1);
  set_contact(3, -spinner_location, zero, zero, 0);
  set_contact(4, tail_location, zero, tail_height, 0);
  set_contact(5, canopy_apex, zero, canopy_height, 0);
  set_contact(6, zero, wing_length, wing_height, 0);
  set_contact(7, zero, -wing_length, wing_height, 0);

  // make_airplane takes these by position, so the order must not change. weight must not be zero;
  // 80 gives an inverse of 0.0125.
  Fixpoint params[10] = {weight, Fixpoint::from_int(1) / weight, Ia, Ib, Ig,
                         wheel, engine_I, engine_delta, throttle_energy, gravity};
  // Every type starts from this same state; MOVRA_reset_state can replace the position later but
  // leaves the rates and attitude.
  Fixpoint state[6][3] = {
      {Fixpoint::from_int(900), zero, zero},
      {Fixpoint::from_int(100), Fixpoint::from_int(-10), zero},
      {Fixpoint::from_int(800), zero, zero},
      {zero, zero, zero},
      {zero, zero, zero},
      {half_pi, zero, zero},
  };
  make_airplane(state, params);
}

Fixpoint MOVRA_strength_factor(int type, int crash_mode) {
  if (crash_mode == 1)
    return Fixpoint::from_raw(type == SU31 ? 0x19999 : 0x1CCCC);
  return Fixpoint::from_raw(type == SU31 ? 0x14CCC : 0x18000);
}

// type is used as an index without a check and must be 0 to 4, as FlugZeugBau ensures for
// MOVRA_plane. The negative g limit keeps its sign, which the crash test depends on.
void MOVRA_stress_limits(int type, int crash_mode, Fixpoint out[3]) {
  const Fixpoint f = MOVRA_strength_factor(type, crash_mode);
  out[0] = f * MOVRA_plane_stress[type][0];
  out[1] = f * MOVRA_plane_stress[type][1];
  // The speed limit takes a further 0.86: a normal Extra300S gets 0.86 * 1.5 * 230, about 297
  // knots.
  out[2] = Fixpoint::from_raw(0xDC28) * f * MOVRA_plane_stress[type][2];
}
