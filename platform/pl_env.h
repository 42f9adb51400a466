// Settings of our own, read from the environment (never the system's):
//   VELIVAR_VIDEO=sdl|headless  back end; headless where there is no display
//   VELIVAR_FRAME_MS=n          fixed frame clock: the clock moves n ms per
//                               presented frame and never by itself
//   VELIVAR_INPUT=file          scripted input events (pl_script.h)
//   VELIVAR_CAPTURE=folder      where the script's frame captures go
#pragma once

enum PlatBackend { PLAT_BACKEND_SDL = 0, PLAT_BACKEND_HEADLESS = 1 };

PlatBackend plat_backend();
// Tests choose the back end before the first window; later calls are ignored.
void plat_force_backend(PlatBackend b);
// The environment value, or null when unset or empty.
const char* plat_env(const char* name);
