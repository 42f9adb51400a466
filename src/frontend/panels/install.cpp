/*
 * Hooks the lesson, aircraft and action functions into the panel system.
 */
#include "fbohooks.h"
#include "panels.h"

void install_panels() {
  select_funcs[1] = lesson_select;
  select_funcs[2] = planefo_select;
  parse_panel_data_hook = parse_panel_data;
  fbo_hooks.planefo_go = planefo_go;
}
