/*
 * Searches the pilot's help entries for a page reference and, when asked, stores a missing one in
 * the first free place or in a new entry.
 */
#include "helpref.h"

#include "pilotlog.h"
#include "qzbytes.h"

bool check_help_ref(uint32_t ref, bool mark) {
  DefaultPilotLog log;
  if (!log->ok()) return false;
  PilotLogEntry e;
  int i = log->first_record(LOG_HELP_SEEN);
  // The step count stops the walk even if the links form a ring.
  for (int steps = log->entry_count(); i != -1 && steps-- > 0; i = log->next_record(i)) {
    if (!log->read_entry(e, i)) break;
    for (int k = 0; k < HELP_REFS_PER_ENTRY; k++) {
      uint8_t* place = e.data + 4 * k;
      const uint32_t held = GetLE32(place);
      if (held == ref) return true;
      // Places fill from the front, so a zero ends the search.
      if (held == 0) {
        if (mark) {
          PutLE32(place, ref);
          log->write_entry(e, i);
        }
        return false;
      }
    }
  }
  if (mark) {
    PilotLogEntry fresh{};
    PutLE32(fresh.data, ref);
    log->make_record(LOG_HELP_SEEN, fresh);
  }
  return false;
}
