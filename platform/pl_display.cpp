/*
 * Makes one-byte-per-pixel surfaces, lists display modes and keeps a copy of the last presented
 * picture with its palette. plat_present draws through SDL unless headless, then stores the copy,
 * which plat_capture_png writes out later without needing the surface. A capture before the first
 * present fails. Presents that do not end a frame replace the copy but leave the frame count and
 * the clock alone.
 */
#include "pl_display.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pl_clock.h"
#include "pl_env.h"
#include "pl_internal.h"
#include "pl_png.h"

using namespace plat_internal;

namespace {

int gFrames = 0;
std::vector<uint8_t> gLast;  // the last presented picture, packed rows
int gLastW = 0, gLastH = 0;
uint8_t gLastPal[768];

}  // namespace

PlatSurface* plat_surface_create(int w, int h, PlatDDResult* result) {
  PlatDDResult dummy;
  PlatDDResult& r = result ? *result : dummy;
  r = DD_OK;
  if (w <= 0 || h <= 0) {
    r = DDERR_INVALIDPARAMS;
    return nullptr;
  }
  if (w > 8192 || h > 8192) {
    r = w > 8192 ? DDERR_TOOBIGWIDTH : DDERR_TOOBIGHEIGHT;
    return nullptr;
  }
  // Set ahead of both allocations, so either failure reports it.
  r = DDERR_OUTOFMEMORY;
  PlatSurface* s = (PlatSurface*)calloc(1, sizeof(PlatSurface));
  if (!s) return nullptr;
  s->w = w;
  s->h = h;
  // Rounds rows up to a multiple of 8 bytes: a width of 13 gives 20 & ~7 = 16.
  s->pitch = (w + 7) & ~7;
  s->pixels = (uint8_t*)calloc((size_t)s->pitch * (size_t)h, 1);
  if (!s->pixels) {
    free(s);
    return nullptr;
  }
  r = DD_OK;
  return s;
}

void plat_surface_destroy(PlatSurface* s) {
  if (!s) return;
  free(s->pixels);
  free(s);
}

void plat_surface_fill(PlatSurface* s, uint8_t colour) {
  if (s) memset(s->pixels, colour, (size_t)s->pitch * (size_t)s->h);
}

int plat_display_modes(PlatDisplayMode* out, int max) {
  if (plat_init() && !is_headless()) return sdl_modes(out, max);
  // The headless screen offers a few 8-bit modes, one of them doubled.
  static const PlatDisplayMode kModes[] = {{640, 480, 8}, {800, 600, 8}, {1024, 768, 8}, {640, 400, 8}, {320, 200, 8}};
  int n = 0;
  for (const PlatDisplayMode& m : kModes)
    if (n < max) out[n++] = m;
  return n;
}

void plat_present(PlatWnd wnd, const PlatSurface* s, const uint8_t* palette, bool frame_end) {
  if (!s || !palette || !plat_window_exists(wnd)) return;
  if (!is_headless()) sdl_present(s, palette);
  gLastW = s->w;
  gLastH = s->h;
  gLast.resize((size_t)s->w * (size_t)s->h);
  // Row by row, because the copy has no padding: at width 13 its row 2 starts at 26, the surface's
  // at 32.
  for (int y = 0; y < s->h; y++) memcpy(&gLast[(size_t)y * (size_t)s->w], s->pixels + (size_t)y * (size_t)s->pitch, (size_t)s->w);
  memcpy(gLastPal, palette, 768);
  if (frame_end) {
    gFrames++;
    plat_clock_frame();
  }
}

int plat_frames_presented() { return gFrames; }

bool plat_capture_png(const char* path, std::string* why) {
  if (gLast.empty()) {
    if (why) *why = "no frame shown yet";
    return false;
  }
  return plat_write_png8(path, gLastW, gLastH, gLast.data(), gLastW, gLastPal, why);
}

void plat_capture_path(const char* name, char* out, int outsz) {
  const char* dir = plat_env("VELIVAR_CAPTURE");
  std::string p = dir ? std::string(dir) + "/" + name : std::string(name);
  // A path too long for outsz is cut off but still terminated.
  snprintf(out, (size_t)outsz, "%s", p.c_str());
}
