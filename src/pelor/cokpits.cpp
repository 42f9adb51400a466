// The cockpit of each view mode: the instrument panel in modes 0 and 4,
// the 3D cockpit in mode 2. The full-screen and half-screen cockpits fly
// with the whole-screen view until they exist.
#include "cokpit.h"
#include "cokpit2d.h"
#include "cokpit3d.h"
#include "flightloop.h"
#include "models.h"
#include "world.h"

namespace {

// The panel's side-window models, by id.
void side_model_load(long id) { model_load(int(id)); }
void side_model_unload(long id) { model_unload(int(id)); }
void side_model_draw(long id) { model_draw_scale_one(int(id)); }

}  // namespace

CokpitBuilt build_cokpit(int mode, int graphics_mode, grs_screen* screen, World* w, int fuzz, int aircraft,
                         Overlay* overlay, void (*callback)()) {
  if (mode < 0 || mode > 5) return CokpitBuilt{};
  if (mode == 0 || mode == 4) {
    auto* c = new Cokpit2D(graphics_mode, screen, w, fuzz, aircraft, overlay, callback, side_model_load,
                           side_model_unload, side_model_draw);
    return CokpitBuilt{c, c};
  }
  if (mode == 2) {
    auto* c = new Cokpit3D(graphics_mode, screen, w, fuzz, aircraft, overlay, callback);
    return CokpitBuilt{c, c};
  }
  auto* c = new CokpitStandIn(graphics_mode, screen, w, fuzz, aircraft, overlay, callback);
  return CokpitBuilt{c, c};
}
