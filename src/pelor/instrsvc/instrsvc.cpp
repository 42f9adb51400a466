/*
 * Gives the instructor a table in which each entry can be called at once, with no null checks and
 * no flight loop behind it. The live table starts as a copy of the constant defaults, and a reset
 * copies them back over whatever was installed.
 */
#include "instrsvc.h"

#include "audio.h"
#include "world.h"
#include "wrldload.h"

namespace {

void nothing() {}
void no_text(Ref) {}
bool no_tape() { return false; }
void no_text_of(const char*) {}
bool no() { return false; }
int none() { return 0; }
void no_arrow(int) {}
bool going() { return true; }
void no_lesson(int) {}

// Reads the world at each call, so the answer follows a load or unload.
int world_reference_height() {
  return wrldload_world ? wrldload_world->places[WorldPlaces::count - 1].data.y : 0;
}

const InstructorServices defaults = {
    .notepad_create = nothing,
    .notepad_write = no_text,
    .trail_restart = nothing,
    .end_flight = nothing,
    .tape_playing = no_tape,
    .stop_playback = nothing,
    .reference_height = world_reference_height,
    .speech_play = instructor_play,
    .speech_stop = instructor_stop,
    .speech_talking = instructor_is_talking,
    .notepad_text = no_text_of,
    .notepad_up = no,
    .notepad_width = none,
    .arrow_enable = no_arrow,
    .arrow_disable = nothing,
    .flight_going = going,
    .demo_load = no_lesson,
    .demo_incremental_off = nothing,
    .demo_play = nothing,
};

}  // namespace

InstructorServices instructor_services = defaults;

void reset_instructor_services() { instructor_services = defaults; }
