// The cockpit of each view mode. The modes whose cockpit kind is not built
// yet fly with the whole-screen view.
#include "cokfull.h"
#include "cokhalf.h"
#include "cokpit.h"
#include "flightloop.h"
#include "world.h"

CokpitBuilt build_cokpit(int mode, int graphics_mode, grs_screen* screen, World* w, int fuzz, int aircraft,
                         Overlay* overlay, void (*callback)()) {
  switch (mode) {
    case PELOR_MODE_FULL:
    case PELOR_MODE_FULL_OUTSIDE: {
      auto* c = new CokpitFullScreen(graphics_mode, screen, w, fuzz, aircraft, overlay, callback);
      return CokpitBuilt{c, c};
    }
    case PELOR_MODE_HALF: {
      auto* c = new CokpitHalfScreen(graphics_mode, screen, w, fuzz, aircraft, overlay, callback);
      return CokpitBuilt{c, c};
    }
    case PELOR_MODE_PANEL:
    case PELOR_MODE_3D:
    case PELOR_MODE_PANEL_OUTSIDE: {
      auto* c = new CokpitStandIn(graphics_mode, screen, w, fuzz, aircraft, overlay, callback);
      return CokpitBuilt{c, c};
    }
    default:
      return CokpitBuilt{};
  }
}
