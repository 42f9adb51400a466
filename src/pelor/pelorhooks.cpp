/*
 * Fills the hook table with harmless routines from the start, so the top level can call a hook
 * without testing for null.
 */
#include "pelorhooks.h"

namespace {

bool no_log() { return false; }
void nothing() {}
int32_t no_crashes() { return 0; }
// Without FBO_QUIT this kind 0 answer would keep outer_loop visiting the front end for ever.
fbocode leave(int location) { return fbocode{0, uint8_t(location), FBO_QUIT}; }
void no_picture(int) {}
bool no_tape(int, int*, int*) { return false; }

constexpr PelorHooks kDefaults = {no_log, no_log, nothing, nothing, no_crashes,
                                  leave,  nothing, nothing, no_picture, no_tape};

}  // namespace

PelorHooks pelor_hooks = kDefaults;

void reset_pelor_hooks() { pelor_hooks = kDefaults; }
