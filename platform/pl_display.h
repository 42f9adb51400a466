// Display surfaces: 8-bit frames with a pitch, shown through a 256-entry
// palette, stretched over the window's client area (SDL) or kept in memory
// for captures (headless).
#pragma once
#include <cstdint>

#include "pl_window.h"

struct PlatSurface {
  int w, h, pitch;
  uint8_t* pixels;
};

PlatSurface* plat_surface_create(int w, int h);
void plat_surface_destroy(PlatSurface* s);
void plat_surface_fill(PlatSurface* s, uint8_t colour);

struct PlatDisplayMode {
  int w, h, bits;
};
// The display modes the screen offers; answers how many were written.
int plat_display_modes(PlatDisplayMode* out, int max);

// Shows the surface over the whole client area through the palette
// (256 RGB triples). frame_end counts a finished frame (captures, clock).
void plat_present(PlatWnd wnd, const PlatSurface* s, const uint8_t* palette, bool frame_end);
int plat_frames_presented();
// Writes the last presented picture as PNG; false when none or on failure.
bool plat_capture_png(const char* path);
// The capture folder (VELIVAR_CAPTURE, else the working folder) joined
// with the name.
void plat_capture_path(const char* name, char* out, int outsz);
