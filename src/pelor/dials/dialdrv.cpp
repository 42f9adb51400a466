/*
 * Turns flight read-outs into needle angles in three steps: a limited reading becomes turns, turns
 * become radians, and radians become a 16-bit angle. The g extremes, the lagged vertical speed and
 * the last full-frame angles are kept in globals, so every dial of the same needle type shares
 * them, and a call can change what the next one returns.
 */
#include "dialdrv.h"

#include <algorithm>

#include "movra.h"
#include "readout.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint F(int whole) { return Fixpoint::from_int(whole); }

// A decimal as the tables write it, times 65536 with the fraction dropped,
// worked out exactly from its digits.
consteval Fixpoint operator""_dec(const char* s) {
  // 2.7 gives digits 27 and scale 10, so 27 * 65536 / 10 = 176947 with the fraction dropped.
  int64_t digits = 0, scale = 1;
  bool fraction = false;
  for (; *s; ++s) {
    if (*s == '.') {
      fraction = true;
      continue;
    }
    digits = digits * 10 + (*s - '0');
    if (fraction) scale *= 10;
  }
  return R(static_cast<fix>(digits * 65536 / scale));
}

Fixpoint clamp(Fixpoint v, Fixpoint lo, Fixpoint hi) { return std::clamp(v, lo, hi); }

}  // namespace

const airspeed_dial_parms dial_lists[DIAL_AIRCRAFT] = {
    {F(0), F(259), F(20), F(1)},    // Extra300S
    {F(0), F(200), F(20), F(1)},    // Decathlon
    {F(0), F(249), F(20), F(1)},    // Pitts
    {F(0), F(449), F(50), R(0x1D999)},  // SU31: knots x 1.85
    {F(0), F(159), F(20), F(1)},    // Grob103A
};

// Zeros ending a row are padding that the scale's maximum must keep out of use. The second row
// stops at 200, exactly entry 10, so the 0 after it gets no weight.
const Fixpoint dial_interp_vals[DIAL_AIRCRAFT][DIAL_INTERP_STEPS] = {
    {0_dec, 2.7_dec, 5.5_dec, 11.6_dec, 21_dec, 30.9_dec, 40.3_dec, 50.6_dec, 60.6_dec, 70.1_dec,
     79.06_dec, 87.04_dec, 94.4_dec, 100_dec},
    {0_dec, 3_dec, 6.1_dec, 11.6_dec, 21.46_dec, 31.88_dec, 42.9_dec, 53.7_dec, 64.7_dec, 75.7_dec,
     85.78_dec, 0_dec, 0_dec, 0_dec},
    {0_dec, 3_dec, 6_dec, 11.7_dec, 18_dec, 24.75_dec, 34.5_dec, 43.5_dec, 55.2_dec, 64.25_dec,
     73.25_dec, 80.25_dec, 88.75_dec, 98.25_dec},
    {3.11_dec, 9_dec, 15_dec, 26.62_dec, 37.72_dec, 49.52_dec, 61.31_dec, 72.83_dec, 84.5_dec, 96_dec,
     0_dec, 0_dec, 0_dec, 0_dec},
    {0_dec, 11.8_dec, 36.21_dec, 61.9_dec, 81.7_dec, 96.7_dec, 110.775_dec, 120.26_dec, 136.35_dec,
     0_dec, 0_dec, 0_dec, 0_dec, 0_dec},
};

Fixpoint last_dial_values[DIAL_TYPES];
Fixpoint gmeter_highest, gmeter_lowest;
Fixpoint VSI_position;

// For the first aircraft at 50 knots, i is 2 and f is 10, so the result is 5.5 + 6.1 * 10 / 20 =
// 8.55 hundredths of a turn.
Fixpoint gen_dial_driver(Fixpoint value, const airspeed_dial_parms* parms, const Fixpoint* table) {
  const Fixpoint v = clamp(value * parms->scale, parms->minimum, parms->maximum);
  // The scales' maxima keep the segment inside the row; the clamp holds any
  // other scale to the row's last segment too.
  const int i = std::clamp(fix_int((v / parms->step).val), 0, DIAL_INTERP_STEPS - 2);
  const Fixpoint f = v - F(i) * parms->step;
  return table[i] + (table[i + 1] - table[i]) * f / parms->step;
}

// Any of the three g types updates both extremes. At 3080/65536 of a turn per g, the limit of 10 g
// ends at 0.47 of a turn, so the needle never passes the bottom.
Fixpoint gmeter_do(int, int type) {
  const Fixpoint g = clamp(G_meter(), F(-10), F(10));
  gmeter_highest = std::max(gmeter_highest, g);
  gmeter_lowest = std::min(gmeter_lowest, g);
  const Fixpoint shown = type == DIAL_G_HIGHEST ? gmeter_highest : type == DIAL_G_LOWEST ? gmeter_lowest : g;
  return shown * R(3080);
}

void phd_reset_gmeter() { gmeter_highest = gmeter_lowest = clamp(G_meter(), F(-10), F(10)); }

uint16_t phd_dial_value(int aircraft, int type, bool fast) {
  if (type < 0 || type >= DIAL_TYPES) return 0;
  Fixpoint t = F(0);  // turns
  switch (type) {
    case DIAL_ALTITUDE:
      t = altitude_feet() / F(1000);
      break;
    case DIAL_ALTITUDE_HIGH:
      t = altitude_feet() / F(10000);
      break;
    case DIAL_AIRSPEED:
      if (aircraft >= 0 && aircraft < DIAL_AIRCRAFT)
        t = gen_dial_driver(indicated_airspeed_kts(), &dial_lists[aircraft], dial_interp_vals[aircraft]) / F(100);
      break;
    case DIAL_G:
    case DIAL_G_HIGHEST:
    case DIAL_G_LOWEST:
      t = gmeter_do(aircraft, type);
      break;
    case DIAL_VSI: {
      // The lag follows the flight model's own step, call by call.
      const Fixpoint s = VSI_position + F(4) * MOVRA_global_timestamp * (vertical_speed_kts() - VSI_position);
      // Fast calls advance the lag too. Zero gives a quarter turn back, pointing left, while +20
      // and -20 give 0.25 and -0.75, the same place on the right.
      VSI_position = clamp(s, F(-20), F(20));
      t = (VSI_position - F(10)) / F(40);
      break;
    }
    case DIAL_FIFTH:
      if (aircraft == DIAL_GLIDER) {
        const Fixpoint v = clamp(vertical_speed_kts(), F(-10), F(10));
        t = (v - F(6)) / F(24);
      } else {
        // The limits apply after the factor of about 0.8; a scaled 1900 points straight up.
        const Fixpoint r = clamp(engine_RPM() * R(52428), F(200), F(3500));
        t = (r - F(1900)) / F(4900);
      }
      break;
  }
  // Kept unwrapped, so that averaging works across the top: 0.99 and 1.01 turns give 1.00, where
  // wrapped angles would give about half a turn.
  Fixpoint r = t * Fixpoint::two_pi;
  if (fast)
    r = (last_dial_values[type] + r) / F(2);
  else
    last_dial_values[type] = r;
  return fixang_from_radians(r);
}
