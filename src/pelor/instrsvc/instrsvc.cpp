#include "instrsvc.h"

#include "audio.h"
#include "world.h"
#include "wrldload.h"

namespace {

void nothing() {}
void no_text(Ref) {}
bool no_tape() { return false; }

int world_reference_height() {
  return wrldload_world ? wrldload_world->places[WorldPlaces::count - 1].data.y : 0;
}

const InstructorServices defaults = {nothing, no_text,         nothing,          nothing,
                                     no_tape, nothing,         world_reference_height,
                                     instructor_play,  instructor_stop, instructor_is_talking};

}  // namespace

InstructorServices instructor_services = defaults;

void reset_instructor_services() { instructor_services = defaults; }
