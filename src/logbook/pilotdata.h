// The pilot's personal data (the log's type-130 entry), as the front page
// shows it and the instructor reads the birthday from it.
#pragma once

#include "logrec.h"

// Reads the entry of the log in use, making an empty one first when the
// log has none; an empty record when there is no log.
void read_pilot_data(PilotData& data);
// Writes it, making the entry when missing.
void write_pilot_data(const PilotData& data);
