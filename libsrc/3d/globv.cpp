// The library's shared state.
#include "3d.h"

#include <array>
#include <cmath>

g3s_view_state g3d_view_state;

g3s_light_state g3d_light_state = {
    .light_flags = 0,
    .light_table = nullptr,
    .ltab_shift = 4,       // 16 rows per 1.0 of light
    .ltab_max = 0x17FFF,   // a 24-row table at 16 rows per 1.0
    .ambient = 0,
    .diffuse_weight = 0,
    .specular_weight = 0,
    .specular_threshold = 0,
    .light_source = {},
    .local_light_position = {},
    .light_vector = {},
    .view_vector = {},
    .ldotv = 0,
    .ldotn = 0,
    .vdotn = 0,
};

namespace {
constexpr std::array<uint8_t, 256> make_bit_length() {
  std::array<uint8_t, 256> t{};
  for (int k = 1; k < 256; k++) {
    int n = 0;
    for (int b = k; b; b >>= 1) n++;
    t[k] = static_cast<uint8_t>(n);
  }
  return t;
}
}  // namespace

constexpr std::array<uint8_t, 256> g3d_bit_length = make_bit_length();

void g3_set_ltab_size(int rows_per_unit) {
  // A light value has 8 fraction bits of row, so more than 256 rows per
  // 1.0 cannot be told apart: the shift stops at 0 instead of wrapping.
  int halvings = 0;
  for (int n = rows_per_unit; n > 1 && halvings < 8; n /= 2) halvings++;
  g3d_light_state.ltab_shift = static_cast<uint8_t>(8 - halvings);
}

void g3_set_ltab_max(int rows) {
  const int32_t per_unit = static_cast<int32_t>(std::ldexp(1.0, 8 - int(g3d_light_state.ltab_shift)));
  const int32_t scaled = static_cast<int32_t>(static_cast<uint32_t>(rows) * 65536u);
  g3d_light_state.ltab_max = static_cast<uint32_t>(scaled / (per_unit > 0 ? per_unit : 1) - 1);
}
