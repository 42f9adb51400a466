// Loads a model made of the input (raw, or a builder model with the input
// written over it) and, when the check takes it, draws it every way:
// lighting on and off, each fill mode, hot spots, a full instance stack.
// links: 3d modelbuild
#include <cstdint>
#include <cstring>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "g3fill.h"
#include "g3interp.h"
#include "modelbuild.h"

namespace {

constexpr int kW = 64, kH = 48;
uint8_t pixels[kW * kH];
uint8_t texels[8 * 8];
uint8_t light_table[G3_MODEL_LTAB_ROWS * 256];
uint8_t shadow_records[3 * G3_MODEL_MAX_POINTS];
uint8_t depth_map[65536];
grs_canvas canvas;
grs_bitmap tex;
std::vector<uint8_t> base[2];  // faces behind facing tests, and with their own lighting

void call(const uint8_t* data) {
  volatile uint8_t sink = 0;
  for (int k = 0; k < 12; k++) sink = sink ^ data[k];
}

bool start() {
  gr_init_canvas(&canvas, pixels, BMT_FLAT8, kW, kH);
  gr_set_canvas(&canvas);
  gr_init_bitmap(&tex, texels, BMT_FLAT8, 0, 8, 8);
  tex.wlog = tex.hlog = 3;
  for (auto& t : vtext_tab) t = &tex;
  for (auto& c : vcall_tab) c = call;
  g3_init(300, 1, 3, 2);
  g3d_light_state.light_table = light_table;
  g3d_light_state.diffuse_weight = FIX_UNIT / 2;
  g3d_light_state.ambient = FIX_UNIT / 4;
  g3d_light_state.light_source = {FIX_UNIT / 3, -FIX_UNIT / 2, FIX_UNIT / 2};
  modelbuild::Model m(true);
  m.box({0, 0, 0}, {1, 2, 0.5}, modelbuild::Paint::vcolor(2));
  m.wing({0, 0.5, 0}, 5, 1, 0.5, 0.1, modelbuild::Paint::texture(3, 2, 1));
  m.hot_spot(1, {0, 3, 0});
  base[0] = modelbuild::aircraft_model();
  base[1] = m.build();
  return true;
}

void draw(const g3s_model& model, const uint32_t* parms, int depth) {
  g3_start_frame_size(kW, kH, FIX_UNIT);
  const g3s_matrix id = {FIX_UNIT, 0, 0, 0, FIX_UNIT, 0, 0, 0, FIX_UNIT};
  const g3s_vector eye = {0, -6 * FIX_UNIT, FIX_UNIT};
  g3_set_view_matrix(FIX_UNIT, &eye, &id);
  // Start deep in the instance stack so that sub-objects run out of room.
  const g3s_vector at = {0, 0, 0};
  for (int k = 0; k < depth; k++) g3_start_object_z(&at, static_cast<fixang>(0x1234 * (k + 1)));
  g3_interpret_object(model, parms);
  g3_interpret_vhot(model, parms);
  for (int k = 0; k < depth; k++) g3_end_object();
  g3_end_frame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  (void)started;
  if (size < 1) return 0;
  std::vector<uint8_t> model;
  const uint8_t how = data[0];
  if (how & 1) {
    model.assign(data + 1, data + size);
  } else {
    // Pairs of (position, value) written over one of the builder's models.
    model = base[(how >> 1) & 1];
    for (size_t k = 1; k + 2 < size; k += 3) {
      const size_t at = (size_t{data[k]} | (size_t{data[k + 1]} << 8)) % model.size();
      model[at] = data[k + 2];
    }
  }
  g3s_model checked;
  if (g3_check_model(model.data(), model.size(), &checked) != 0) return 0;

  uint32_t parms[G3_MODEL_MAX_PARMS];
  for (int k = 0; k < G3_MODEL_MAX_PARMS; k++) parms[k] = static_cast<uint32_t>(k * 0x9E3779B9u);
  shad_data_ptr = shadow_records;
  shad_bits = depth_map;
  shad_size = sizeof depth_map;
  shad_wlog = 8;
  for (uint8_t flags : {uint8_t{0}, uint8_t{6}}) {
    g3d_light_state.light_flags = flags;
    shad_mode = flags ? 1 : 0;
    draw(checked, (how & 2) ? parms : nullptr, (how >> 2) & 7);
    for (int mode = 0; mode < G3_FILL_MODES; mode++) {
      g3_push_fill(mode);
      draw(checked, parms, 0);
      g3_pop_fill();
    }
  }
  return 0;
}
