/*
 * Sets the hoop course hooks to defaults under which no course loads, both at static
 * initialisation and on reset.
 */
#include "hoophooks.h"

namespace {

void nothing() {}
bool no_course(int, int, int) { return false; }
// Despite the name, 1 means the run goes on; 0 would report it over.
int run_over(grs_canvas*) { return 1; }
int leave(fbocode&) { return 2; }
void no_entry(int, int) {}

}  // namespace

HoopHooks hoop_hooks;

void reset_hoop_hooks() {
  HoopHooks& h = hoop_hooks;
  h.startup = h.shutdown = nothing;
  h.flight_start = no_course;
  h.frame = run_over;
  h.summary = leave;
  h.log_summary = no_entry;
}

namespace {
struct HoopHooksAtLoad {
  HoopHooksAtLoad() { reset_hoop_hooks(); }
} hoop_hooks_at_load;
}  // namespace
