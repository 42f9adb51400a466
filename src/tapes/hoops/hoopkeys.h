// The hoop course's keys, the run's restart and the summary after a run,
// and the course's hooks into the flight.
#pragma once

#include <cstdint>

#include "fbocode.h"

// Run keys (action 2: a run on stops, else a new run starts) and the
// course editor's actions 17..26, which no key reaches.
bool hoop_keyfunc(uint16_t key, uint32_t context, void* action);
void hoop_reinit(int plane);
// After a run: 0 flown again (the run restarted), 1 a new flight (code
// may name another course), 2 leave.
int hoop_summary(fbocode& code);
// The editor's hoop sizes: the one selected and the one taken.
extern int hoop_edit_size, hoop_taken_size;

// The panels the summary runs. summary_panel answers 0 fly again, 1
// another course, 2 leave, or -1 when there is no panel (leave, the
// screen untouched); selection_panel answers the chosen fbocode;
// restore_screen puts the flight's palette and graphics mode back after a
// panel showed.
struct HoopPanels {
  int (*summary_panel)(int group, int index);
  fbocode (*selection_panel)(int group, int index);
  void (*restore_screen)(const uint8_t* palette);
};
extern HoopPanels hoop_panels;

// Fills the flight's hoop hooks and the run key.
void hoops_install();
