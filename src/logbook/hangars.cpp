/*
 * Reads and writes the aircraft registrations of each location, ten slots to a record. A lookup
 * first tries the file read-only and goes on to change_hangars only when the record is not there.
 * Changes run as a function on a temporary copy, which then takes the file's place, so the read
 * handle is closed before the swap begins.
 */
#include "hangars.h"

#include <cstring>
#include <string>

#include "logfiles.h"
#include "loopserv.h"
#include "pelorglob.h"
#include "qzbytes.h"
#include "qzrand.h"

int32_t crash_count = 0;

namespace {

using HangarFile = RecordFile<uint32_t, HangarRecord>;

// There is no upper limit on location here, since lookup_aircraft_id grows the file to reach it.
bool valid(int location, int aircraft) { return location >= 0 && aircraft >= 0 && aircraft < HANGAR_SLOTS; }

void new_hangar(HangarRecord& h) {
  for (HangarSlot& s : h.slot) {
    randomize_aircraft_id(s.id);
    s.bought = 0;
  }
}

// Runs change on a copy of the file (made with its header when there is
// none), which then replaces it.
template <class F>
bool change_hangars(F change) {
  make_logs_folder();
  const std::string temp = temp_name_of(HANGAR_FILE);
  if (log_file_exists(HANGAR_FILE)) {
    // A file that does not read stays as it is.
    if (!copy_file(HANGAR_FILE, temp.c_str())) return false;
  } else {
    // Lives only in this branch, so the new file is closed before it is opened again for the
    // change.
    HangarFile made(HANGAR_HEADER, &pelorDatapath, temp.c_str());
    if (!made.ok()) return false;
  }
  {
    HangarFile f(&pelorDatapath, temp.c_str());
    if (!f.ok()) return false;
    change(f);
  }
  // f has gone out of scope by now, so the copy is closed before it is flushed and renamed.
  return replace_log_file(temp.c_str(), HANGAR_FILE);
}

}  // namespace

void RecordCodec<HangarRecord>::put(const HangarRecord& h, uint8_t* b) {
  for (int i = 0; i < HANGAR_SLOTS; i++) {
    // Slot i takes ten bytes, six of registration and four of count: slot 3 starts at byte 30 and
    // its count at 36.
    put_text(h.slot[i].id.id, b + 10 * i, sizeof h.slot[i].id.id);
    PutLE32(b + 10 * i + 6, h.slot[i].bought);
  }
}

void RecordCodec<HangarRecord>::get(const uint8_t* b, HangarRecord& h) {
  for (int i = 0; i < HANGAR_SLOTS; i++) {
    get_text(b + 10 * i, h.slot[i].id.id, sizeof h.slot[i].id.id);
    h.slot[i].bought = GetLE32(b + 10 * i + 6);
  }
}

Hangars::Hangars() : RecordFile(&pelorDatapath, HANGAR_FILE) {}
Hangars::~Hangars() = default;

void randomize_aircraft_id(AircraftID& id) {
  // Three digits leave two places for letters, as in 482KD; five digits leave none.
  const int digits = qz_rand() % 3 + 3;
  int i = 0;
  for (; i < digits; i++) id.id[i] = char('0' + qz_rand() % 10);
  for (; i < 5; i++) id.id[i] = char('A' + qz_rand() % 26);
  id.id[5] = 0;
}

void check_and_create_hangars() {
  // The empty change is enough, because change_hangars makes the header itself when the file is
  // missing.
  if (!log_file_exists(HANGAR_FILE)) change_hangars([](HangarFile&) {});
}

bool lookup_aircraft_id(int location, int aircraft, AircraftID& id) {
  memset(&id, 0, sizeof id);
  if (!valid(location, aircraft)) return false;
  HangarRecord h;
  {
    HangarFile f(&pelorDatapath, HANGAR_FILE, RF_READ_ONLY);
    if (f.ok() && location < f.entry_count() && f.recread(h, location)) {
      id = h.slot[aircraft].id;
      return true;
    }
  }
  bool found = false;
  change_hangars([&](HangarFile& f) {
    // With two hangars stored and location 4 asked for, this adds hangars 2, 3 and 4, each with
    // its own fresh registrations.
    for (int i = f.entry_count(); i <= location; i++) {
      new_hangar(h);
      f.recwrite(h, i);
    }
    found = f.recread(h, location);
  });
  if (found) id = h.slot[aircraft].id;
  return found;
}

void buy_new_plane(int location, int aircraft) {
  if (!valid(location, aircraft)) return;
  change_hangars([&](HangarFile& f) {
    HangarRecord h;
    f.recread(h, location);
    randomize_aircraft_id(h.slot[aircraft].id);
    h.slot[aircraft].bought++;
    f.recwrite(h, location);
  });
  crash_count++;
}
