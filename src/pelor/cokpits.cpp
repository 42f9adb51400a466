// The cockpit of each view mode. Until the panel, full-screen, half-screen
// and 3D cockpits exist, every mode flies with the whole-screen view.
#include "cokpit.h"
#include "flightloop.h"
#include "world.h"

CokpitBuilt build_cokpit(int mode, int graphics_mode, grs_screen* screen, World* w, int fuzz, int aircraft,
                         Overlay* overlay, void (*callback)()) {
  if (mode < 0 || mode > 5) return CokpitBuilt{};
  auto* c = new CokpitStandIn(graphics_mode, screen, w, fuzz, aircraft, overlay, callback);
  return CokpitBuilt{c, c};
}
