// The on-screen line: one timed text, a resource string or a literal one,
// near the top of the flight's main window or of the front end's view.
#pragma once

#include <cstdint>

#include "2d.h"
#include "fixpp.h"
#include "res.h"

constexpr int ONSCREEN_TEXT = 512;

// Ticks of the game clock; a finish time of 0 means no end.
extern uint32_t onscreen_start_time, onscreen_finish_time;
extern Ref onscreen_ref;  // 0 none
extern char onscreen_buf[ONSCREEN_TEXT];
// The text last drawn while paused.
extern char last_s[ONSCREEN_TEXT];
// Box erasures left.
extern int onscreen_draw_count;

// From now for t seconds (0: until cleared). A resource text goes before a
// literal one; a literal text is copied, cut to 511 characters.
void start_onscreen_text_ref(Ref ref, Fixpoint t);
void start_onscreen_text_str(const char* s, Fixpoint t);
void onscreen_clear();
// Per frame on the given canvas; true when it drew.
bool check_onscreen_text(grs_canvas* canvas);
