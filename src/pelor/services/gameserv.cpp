#include "gameserv.h"

#include "exitmsg.h"
#include "palfx.h"
#include "pelorglob.h"
#include "pelortimer.h"

void PelorPhysics::do_gray_out(long grey, long black) {
  ::do_gray_out(Fixpoint::from_raw(fix(grey)), Fixpoint::from_raw(fix(black)));
}

uint32_t PelorPhysics::clock_ms() { return pelor_tick_count(); }

bool PelorLoop::find_data_file(const char* name, std::string& found) {
  char out[DATAPATH_NAME_MAX];
  if (!DatapathFind(&pelorDatapath, name, out, sizeof out)) return false;
  found = out;
  return true;
}

void PelorLoop::disk_full() { ExitWithMessage(1, pelor_space_message()); }

PelorPhysics& pelor_physics() {
  static PelorPhysics services;
  return services;
}

PelorLoop& pelor_loop() {
  static PelorLoop services;
  return services;
}

void install_game_services() {
  set_physics_services(&pelor_physics());
  set_loop_services(&pelor_loop());
}
