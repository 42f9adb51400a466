// The setters whose effect lies in the libraries below the game: the flight
// model's limits, gyro terms and wind, and the 3D library's texture maps.
#include "3d.h"
#include "air.h"
#include "airplane.h"
#include "flightstep.h"
#include "gear.h"
#include "prefs.h"

const Fixpoint wind_speeds[5] = {Fixpoint::from_int(0), Fixpoint::from_int(5), Fixpoint::from_int(10),
                                 Fixpoint::from_int(15), Fixpoint::from_int(20)};

void model_detail_pref(uint16_t v) {
  if (v == 0 || v == 1)
    g3_set_tmaps_linear();
  else if (v == 2)
    g3_reset_tmaps();
}

// The thermals read their preference themselves.
void thermals_pref(uint16_t) {}
void mouse_mode_pref(uint16_t) {}
void macro_speed_pref(uint16_t) {}
// The cameras read preference 27 themselves.
void crash_cam_pref(uint16_t) {}

void plane_str_pref(uint16_t v) {
  MOVRA_crash_mode = v;
  if (v == 0) {
    MOVRA_load_limit = Fixpoint::from_int(10);
    MOVRA_speed_limit = Fixpoint::from_int(260);
  } else if (v == 1) {
    MOVRA_load_limit = Fixpoint::from_int(20);
    MOVRA_speed_limit = Fixpoint::from_int(300);
  }
}

void flight_model_pref(uint16_t v) { MOVRA_gyro_terms = v == 0 ? 0 : 1; }

void pref_wind_vector(uint16_t direction, uint16_t strength, Fixpoint mph[2]) {
  // A damaged entry's values would index past the tables.
  if (direction > 7) direction = pref_funcs[Pref::wind_direction].def;
  if (strength > 4) strength = pref_funcs[Pref::wind_strength].def;
  const Fixpoint a = Fixpoint::from_raw(fix_sqrt(fix_from_int(2))) / Fixpoint::from_int(2);
  const Fixpoint one = Fixpoint::from_int(1), zero = Fixpoint::from_int(0);
  const Fixpoint dirs[8][2] = {{zero, one}, {a, a},     {one, zero}, {a, -a},
                               {zero, -one}, {-a, -a}, {-one, zero}, {-a, a}};
  const Fixpoint speed = wind_speeds[4 - strength];
  mph[0] = dirs[direction][0] * speed;
  mph[1] = dirs[direction][1] * speed;
}

void wind_pref(uint16_t) {
  Fixpoint mph[2];
  pref_wind_vector(get_pref(Pref::wind_direction), get_pref(Pref::wind_strength), mph);
  set_global_wind_mph(mph);
}

const int pref_cockpits[5] = {2, 1, 0, 3, 5};
const int pref_cockpit_kinds[5] = {2, 1, 0, 0, 1};

uint16_t pref_cockpit_rule(uint16_t v, bool lesson34) {
  if (lesson34) {
    set_pref_func(Pref::inside_cockpit, 2, false);
    return 2;
  }
  // A damaged entry's value would index past the table.
  const uint16_t known = v < 5 ? v : pref_funcs[Pref::cockpit].def;
  if (pref_cockpits[known] != 5) set_pref_func(Pref::inside_cockpit, v, false);
  return v;
}

const fix haze_values[5] = {0, 3, 6, 13, 19};

void pref_haze_terms(uint16_t v, fix& density, fix& square) {
  density = haze_values[v % 5];
  square = fix_mul(density * 256, density * 256);
}
