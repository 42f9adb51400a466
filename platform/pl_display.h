// Display surfaces: 8-bit frames with a pitch, shown through a 256-entry
// palette, stretched over the window's client area (SDL) or kept in memory
// for captures (headless).
#pragma once
#include <cstdint>
#include <string>

#include "pl_window.h"

// Results of the display layer: DD_OK, or why a display step failed. The
// values are ours; only the names follow the display devices' reports.
#define PLAT_DD_RESULTS(X) \
  X(DD_OK) X(DDERR_ALREADYINITIALIZED) X(DDERR_BLTFASTCANTCLIP) X(DDERR_CANNOTATTACHSURFACE) \
  X(DDERR_CANNOTDETACHSURFACE) X(DDERR_CANTCREATEDC) X(DDERR_CANTDUPLICATE) \
  X(DDERR_CLIPPERISUSINGHWND) X(DDERR_COLORKEYNOTSET) X(DDERR_CURRENTLYNOTAVAIL) \
  X(DDERR_DIRECTDRAWALREADYCREATED) X(DDERR_EXCEPTION) X(DDERR_EXCLUSIVEMODEALREADYSET) \
  X(DDERR_HEIGHTALIGN) X(DDERR_HWNDALREADYSET) X(DDERR_HWNDSUBCLASSED) X(DDERR_IMPLICITLYCREATED) \
  X(DDERR_INCOMPATIBLEPRIMARY) X(DDERR_INVALIDCAPS) X(DDERR_INVALIDCLIPLIST) \
  X(DDERR_INVALIDDIRECTDRAWGUID) X(DDERR_INVALIDMODE) X(DDERR_INVALIDOBJECT) X(DDERR_INVALIDPARAMS) \
  X(DDERR_INVALIDPIXELFORMAT) X(DDERR_INVALIDPOSITION) X(DDERR_INVALIDRECT) X(DDERR_LOCKEDSURFACES) \
  X(DDERR_NO3D) X(DDERR_NOALPHAHW) X(DDERR_NOBLTHW) X(DDERR_NOCLIPLIST) X(DDERR_NOCLIPPERATTACHED) \
  X(DDERR_NOCOLORCONVHW) X(DDERR_NOCOLORKEY) X(DDERR_NOCOLORKEYHW) X(DDERR_NOCOOPERATIVELEVELSET) \
  X(DDERR_NODC) X(DDERR_NODDROPSHW) X(DDERR_NODIRECTDRAWHW) X(DDERR_NODIRECTDRAWSUPPORT) \
  X(DDERR_NOEMULATION) X(DDERR_NOEXCLUSIVEMODE) X(DDERR_NOFLIPHW) X(DDERR_NOGDI) X(DDERR_NOHWND) \
  X(DDERR_NOMIRRORHW) X(DDERR_NOOVERLAYDEST) X(DDERR_NOOVERLAYHW) X(DDERR_NOPALETTEATTACHED) \
  X(DDERR_NOPALETTEHW) X(DDERR_NORASTEROPHW) X(DDERR_NOROTATIONHW) X(DDERR_NOSTRETCHHW) \
  X(DDERR_NOT4BITCOLOR) X(DDERR_NOT4BITCOLORINDEX) X(DDERR_NOT8BITCOLOR) \
  X(DDERR_NOTAOVERLAYSURFACE) X(DDERR_NOTEXTUREHW) X(DDERR_NOTFLIPPABLE) X(DDERR_NOTFOUND) \
  X(DDERR_NOTLOCKED) X(DDERR_NOTPALETTIZED) X(DDERR_NOVSYNCHW) X(DDERR_NOZBUFFERHW) \
  X(DDERR_NOZOVERLAYHW) X(DDERR_OUTOFCAPS) X(DDERR_OUTOFMEMORY) X(DDERR_OUTOFVIDEOMEMORY) \
  X(DDERR_OVERLAYCANTCLIP) X(DDERR_OVERLAYCOLORKEYONLYONEACTIVE) X(DDERR_OVERLAYNOTVISIBLE) \
  X(DDERR_PALETTEBUSY) X(DDERR_PRIMARYSURFACEALREADYEXISTS) X(DDERR_REGIONTOOSMALL) \
  X(DDERR_SURFACEALREADYATTACHED) X(DDERR_SURFACEALREADYDEPENDENT) X(DDERR_SURFACEBUSY) \
  X(DDERR_SURFACEISOBSCURED) X(DDERR_SURFACELOST) X(DDERR_SURFACENOTATTACHED) X(DDERR_TOOBIGHEIGHT) \
  X(DDERR_TOOBIGSIZE) X(DDERR_TOOBIGWIDTH) X(DDERR_UNSUPPORTEDFORMAT) X(DDERR_UNSUPPORTEDMASK) \
  X(DDERR_UNSUPPORTEDMODE) X(DDERR_VERTICALBLANKINPROGRESS) X(DDERR_WASSTILLDRAWING) \
  X(DDERR_WRONGMODE) X(DDERR_XALIGN)
enum PlatDDResult : int32_t {
#define PLAT_DD_ENUM(n) n,
  PLAT_DD_RESULTS(PLAT_DD_ENUM)
#undef PLAT_DD_ENUM
  PLAT_DD_RESULT_COUNT
};

struct PlatSurface {
  int w, h, pitch;
  uint8_t* pixels;
};

// Null on failure, with the reason in *result when it is given.
PlatSurface* plat_surface_create(int w, int h, PlatDDResult* result = nullptr);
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
// Writes the last presented picture as PNG; false when none or on failure,
// and then *why (when given) says which.
bool plat_capture_png(const char* path, std::string* why = nullptr);
// The capture folder (VELIVAR_CAPTURE, else the working folder) joined
// with the name.
void plat_capture_path(const char* name, char* out, int outsz);
