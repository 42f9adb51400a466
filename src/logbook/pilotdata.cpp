/*
 * Loads and stores the pilot's personal lines through the first entry of their type in the log.
 */
#include "pilotdata.h"

#include <cstring>

#include "pilotlog.h"

void read_pilot_data(PilotData& data) {
  memset(&data, 0, sizeof data);
  DefaultPilotLog log;
  int i = log->first_record(LOG_PILOT_DATA);
  if (i < 0) i = log->make_record(LOG_PILOT_DATA);
  PilotLogEntry e;
  if (i >= 0 && log->read_entry(e, i)) data = pilot_data_of(e);
}

void write_pilot_data(const PilotData& data) {
  DefaultPilotLog log;
  // Zeroed so that a newly made entry has no stray bytes after the three lines.
  PilotLogEntry e{};
  const int i = log->first_record(LOG_PILOT_DATA);
  if (i >= 0 && log->read_entry(e, i)) {
    put_pilot_data(data, e);
    log->write_entry(e, i);
    return;
  }
  put_pilot_data(data, e);
  log->make_record(LOG_PILOT_DATA, e);
}
