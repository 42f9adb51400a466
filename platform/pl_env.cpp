/*
 * Reads environment values, with empty counted as unset, and keeps the back end choice in
 * gBackend: -1 means undecided, and the first plat_backend() call settles it, so later changes to
 * the environment go unseen.
 */
#include "pl_env.h"

#include <cstdlib>
#include <cstring>

namespace {
int gBackend = -1;
}

const char* plat_env(const char* name) {
  const char* v = getenv(name);
  return (v && *v) ? v : nullptr;
}

PlatBackend plat_backend() {
  if (gBackend < 0) {
    const char* v = plat_env("VELIVAR_VIDEO");
    if (v && strcmp(v, "headless") == 0)
      gBackend = PLAT_BACKEND_HEADLESS;
    else if (v && strcmp(v, "sdl") == 0)
      gBackend = PLAT_BACKEND_SDL;
    else  // no choice made: a window only where there is a display
      gBackend = (plat_env("DISPLAY") || plat_env("WAYLAND_DISPLAY")) ? PLAT_BACKEND_SDL : PLAT_BACKEND_HEADLESS;
  }
  return (PlatBackend)gBackend;
}

void plat_force_backend(PlatBackend b) { gBackend = b; }
