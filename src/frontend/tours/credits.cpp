/*
 * Shows a row of full-screen pictures as a loop mode. Entering it rewinds to the first picture and
 * starts that picture's clock. Each pass of the loop then waits or moves on, and the step past the
 * last picture ends the mode.
 */
#include "credits.h"

#include "audio.h"
#include "event.h"
#include "graphics.h"
#include "panel.h"

CreditsLoopmode gCreditsLoopmode = [] {
  CreditsLoopmode m{};
  m.flags = LOOPMODE_UI;
  m.enter = credits_loopmode_enter;
  m.loop = credits_loopmode_loop;
  m.exit = credits_loopmode_exit;
  m.pictures[0] = MKREF(7592, 0);
  m.pictures[1] = MKREF(7593, 0);
  m.pictures[2] = MKREF(7591, 0);
  return m;
}();

int credits_page = 0;
GameTime credits_shown = 0;

namespace {

constexpr int kMode = 20, kWidth = 640, kHeight = 480;

void show(_loopmode* m) {
  const Ref picture = static_cast<CreditsLoopmode*>(m)->pictures[credits_page];
  if (panel_load_background(picture)) panel_draw_background();
}

}  // namespace

int16_t credits_loopmode_enter(_loopmode* m) {
  set_graphics_mode_wh(kMode, kWidth, kHeight);
  credits_page = 0;
  credits_shown = sys_timer_seconds();
  show(m);
  audio_fbo_call_me_often();
  return 0;
}

int16_t credits_loopmode_loop(_loopmode* m) {
  audio_fbo_call_me_often();
  // A clock that has stepped back gives a negative difference, which turns into a huge unsigned
  // one and counts as timed out.
  const bool timed_out = uint64_t(sys_timer_seconds() - credits_shown) >= uint64_t(CREDITS_PAGE_TIME);
  if (!timed_out && !uiCheckInput()) return 0;
  if (++credits_page >= CREDITS_PAGES) {
    loopmode_exit(0);
    return 0;
  }
  credits_shown = sys_timer_seconds();
  show(m);
  return 0;
}

int16_t credits_loopmode_exit(_loopmode*) { return 0; }

void credits_go() { loopmode_push(&gCreditsLoopmode); }
