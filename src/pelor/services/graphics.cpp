/*
 * Switches the 2D library between modes and screen sizes while carrying the palette and light
 * table across. A switch frees the old screen, sets the mode, restores the palette, then allocates
 * and installs the new screen. The size in force is remembered in screen_w and screen_h for the
 * next call's comparison.
 */
#include "graphics.h"

#include "2d.h"
#include "cursors.h"
#include "dbg.h"

int terrain_graphics_mode = 20;
const int graph_modes[4] = {0, 2, 20, 22};
uint8_t lowResModeOK = 0, medResModeOK = 0, linearModeOK = 0;

namespace {

// The size the current screen was asked for: a two-page screen's bitmap
// has the height of one page.
short screen_w = 0, screen_h = 0;

bool two_pages(int mode) { return mode == 1 || mode == 2; }

}  // namespace

// Mirrors the substitutions in set_graphics_mode_wh: with lowResModeOK set and grd_mode at 12,
// asking for mode 0 answers false, because the switch would end in 12 again.
bool GraphicsModeDifferent(int mode) {
  if (mode == grd_mode) return false;
  if (lowResModeOK && grd_mode == 12 && mode == 0) return false;
  if (medResModeOK && grd_mode == 14 && mode == 2) return false;
  return true;
}

void set_graphics_mode_wh(int mode, int w, int h) {
  // The next screen draws on the first page, whichever the last one showed.
  if (grd_screen && grd_device_table && grd_device_table->set_focus) grd_device_table->set_focus(0, 0);
  // The remembered size is the resolved one, so a request with -1 does not match it and goes
  // through the full switch.
  if (grd_screen && mode == grd_mode && w == screen_w && h == screen_h) return;
  uint8_t* ltab = nullptr;
  if (grd_screen) {
    // The light table pointer is held by the screen, so it must be taken before the screen is
    // freed.
    ltab = grd_screen->ltab;
    gr_free_screen(grd_screen);
    grd_screen = nullptr;
  }
  if (mode == 0 && lowResModeOK) mode = 12;
  if (mode == 2 && medResModeOK) mode = 14;
  uint8_t pal[768];
  // The palette is read before the mode change and written back after it, so the change does not
  // lose the colours.
  gr_get_pal(0, 256, pal);
  const bool linear = mode >= 0 && mode < GRD_MODES && (grd_mode_info[mode].flags & 2) && linearModeOK;
  if (const int err = gr_set_mode(mode, linear ? 3 : 1))
    DbgError(1, "Can't set screen mode %d (%dx%d) errcode %d\n", mode, w, h, err);
  gr_set_pal(0, 256, pal);
  // The mode must be set by now, since grd_cap supplies the new mode's size.
  if (w == -1) w = grd_cap->w;
  if (h == -1) h = two_pages(mode) ? 2 * grd_cap->h : grd_cap->h;
  grs_screen* s = gr_alloc_screen(short(w), short(h));
  // When two pages cannot be had, one page is tried: for a mode 200 high, 400 first and then 200.
  // The retry also changes h, so screen_h records the height really obtained.
  if (!s && h == 2 * grd_cap->h) s = gr_alloc_screen(short(w), short(h = grd_cap->h));
  if (!s) DbgError(1, "Can't make screen for mode %d\n", mode);
  gr_set_screen(s);
  s->ltab = ltab;
  screen_w = short(w);
  screen_h = short(h);
  CursorSetScreen(Point{-1, -1});
}
