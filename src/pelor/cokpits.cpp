// The cockpit of each view mode: the instrument panel in modes 0 and 4,
// the full-screen view in modes 1 and 5, the 3D cockpit in mode 2 and the
// half-screen view in mode 3.
#include "cokfull.h"
#include "cokhalf.h"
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
  switch (mode) {
    case PELOR_MODE_PANEL:
    case PELOR_MODE_PANEL_OUTSIDE: {
      auto* c = new Cokpit2D(graphics_mode, screen, w, fuzz, aircraft, overlay, callback, side_model_load,
                             side_model_unload, side_model_draw);
      return CokpitBuilt{c, c};
    }
    case PELOR_MODE_FULL:
    case PELOR_MODE_FULL_OUTSIDE: {
      auto* c = new CokpitFullScreen(graphics_mode, screen, w, fuzz, aircraft, overlay, callback);
      return CokpitBuilt{c, c};
    }
    case PELOR_MODE_3D: {
      auto* c = new Cokpit3D(graphics_mode, screen, w, fuzz, aircraft, overlay, callback);
      return CokpitBuilt{c, c};
    }
    case PELOR_MODE_HALF: {
      auto* c = new CokpitHalfScreen(graphics_mode, screen, w, fuzz, aircraft, overlay, callback);
      return CokpitBuilt{c, c};
    }
    default:
      return CokpitBuilt{};
  }
}
