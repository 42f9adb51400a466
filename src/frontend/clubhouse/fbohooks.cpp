#include "fbohooks.h"

namespace {

void no_panel(int) {}
void nothing() {}
bool no(uint16_t, uint32_t, void*) { return false; }
bool taken(uint16_t, uint32_t, void*) { return true; }
bool none() { return false; }
Ref no_string() { return 0; }
void no_game(const uint8_t*, int) {}

// The keys are the front end's own: taken whether or not anything acts.
constexpr FboHooks kDefaults = {no_panel, no,      nothing, nothing, none,   none,    no_string, none,
                                nothing,  nothing, nothing, taken,   no_game, nothing, nothing,  taken};

}  // namespace

FboHooks fbo_hooks = kDefaults;

void reset_fbo_hooks() { fbo_hooks = kDefaults; }
