/*
 * Draws a help page over the whole screen in the page's own palette, then keeps audio, frames and
 * window messages running until there is input or the shell quits. Afterwards the old palette goes
 * back before the panel's background and regions are redrawn in it.
 */
#include "helpscr.h"

#include <cstring>

#include "2d.h"
#include "audio.h"
#include "blit.h"
#include "cursors.h"
#include "event.h"
#include "grio.h"
#include "helpref.h"
#include "panel.h"
#include "panelgfx.h"
#include "pelorglob.h"
#include "shellframe.h"

namespace {

constexpr int16_t kNotShown = 6;

}  // namespace

int16_t do_help_screen(Ref page, bool force) {
  // Called even when force is set, so a forced page is marked as well.
  const bool seen = check_help_ref(page, true);
  if (!force && seen) return kNotShown;
  // The page in its own colours, the panel's put back after it.
  uint8_t before[768] = {}, own[768];
  if (grd_pal) memcpy(before, grd_pal, sizeof before);
  const bool coloured = grio_compound_palette(REFID(page), own);
  grs_bitmap bm;
  // A page that is not there is not waited for.
  if (!grd_screen_canvas || !lock_bitmap(page, &bm)) return kNotShown;
  CursorHide(nullptr);
  shell_begin_frame();
  gr_push_canvas(grd_screen_canvas);
  if (coloured) gr_set_pal(0, 256, own);
  gri_bitmap_slot(&bm, 0, 0, true);
  gr_pop_canvas();
  unlock_bitmap(page);
  shell_end_frame();
  CursorShow(nullptr);
  for (;;) {
    if (gShellQuitSeen || !gpGameShell || uiCheckInput()) break;
    if (in_fbo) audio_fbo_call_me_often();
    audio_call_me_often();
    shell_begin_frame();
    shell_end_frame();
    if (!shell_pump_messages()) break;
  }
  if (coloured) gr_set_pal(0, 256, before);
  if (panel_bg) panel_draw_background();
  if (_panel_slab_setup) RegionExpose(&panel_root, panel_root.r);
  // The key or click that ended the wait must not also act on the panel behind.
  uiFlushEvents();
  return 0;
}
