// The aircraft information panel: an aircraft's picture and sheet with
// buttons to fly it, on pages of its own for the lessons, the locations
// and the hoop courses.
#include "dbg.h"
#include "loopmode.h"
#include "panels.h"

namespace {

void nothing(_panel2mode*) {}

PlanefoMode make_planefo() {
  PlanefoMode m{};
  // Resource B + 4 gives the screen; this is the one without it.
  panel_mode_320x400(&m);
  m.setup_bg = planefo_setup_bg;
  m.setup_buttons = planefo_setup_buttons;
  m.update = nothing;
  m.cleanup_bg = nothing;
  m.cleanup_buttons = lesson_cleanup_buttons;
  m.help = PLANEFO_HELP;
  m.first_button = PANEL_POINTER_STAYS;
  return m;
}

void push_planefo(int aircraft) {
  _planefo.aircraft = aircraft;
  _planefo.bg_id = PLANEFO_BASE;
  const bool running = loopmode_current() != nullptr;
  loopmode_push(&_planefo);
  if (!running) loopmode_go(nullptr);
}

}  // namespace

PlanefoMode _planefo = make_planefo();

void planefo_go(int aircraft) {
  if (aircraft < 0 || aircraft >= PLANEFO_AIRCRAFT) {
    DbgWarning("No aircraft panel for aircraft %d\n", aircraft);
    return;
  }
  if (loopmode_current() == &_planefo) {
    _planefo.aircraft = aircraft;
    _planefo.bg_id = PLANEFO_BASE;
    loopmode_switch(&_planefo);
    return;
  }
  push_planefo(aircraft);
}

void planefo_select(_panel2mode*, fbocode code, bool confirmed) {
  if (confirmed) return;
  if (code.arg >= PLANEFO_AIRCRAFT) {
    DbgWarning("No aircraft panel for aircraft %d\n", int(code.arg));
    return;
  }
  // The leaving takes the mode below off the stack; the push puts the
  // running panel there in its place.
  loopmode_exit(0);
  push_planefo(code.arg);
}

void planefo_setup_bg(_panel2mode* d) {
  const PlanefoMode* p = static_cast<PlanefoMode*>(d);
  if (panel_load_background(MKREF(Id(PLANEFO_BACKGROUND + p->aircraft), 0))) panel_draw_background();
}

void planefo_setup_buttons(_panel2mode* d) {
  const PlanefoMode* p = static_cast<PlanefoMode*>(d);
  lesson_setup_buttons(d);
  _ButtonList* list = d->buttons;
  const int n = panel_action_count(d);
  for (int i = 0; list && i < list->count && i < n; i++) {
    uint8_t* a = static_cast<uint8_t*>(d->panel_data) + PANEL_ACTION_SIZE * size_t(i);
    // Into the table as locked: every set-up writes the aircraft again.
    if (a[0] == PANEL_ACT_SELECT && a[1] == 2) {
      if (a[3] & PANEL_CHOSEN) a[2] = uint8_t(p->aircraft);
      if (a[3] == PANEL_CHOSEN) d->first_button = i;
    }
    // Its normal look is the background itself: only its highlight shows.
    if (a[0] == PANEL_ACT_HACK && panel_bg) {
      list->displays[i].first.frame = panel_background();
      list->displays[i].kind_flags |= BD_FRAME_ORIGIN;
    }
  }
}
