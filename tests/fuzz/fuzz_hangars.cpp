// Reads damaged hangar files: "logs/hangar.dat" either the input itself or
// a file the game made (hangars of eleven locations, replacements bought
// in some) with the input's (2-byte position, value) pairs written over
// it. The registration of every aircraft at every location to 12 is looked
// up as a flight's start does, and a replacement bought after a crash at
// a location of the input's choosing. Every registration must be a
// terminated text; the file grows only by the hangars of the locations
// asked for, and no copy is left behind.
// links: logbook
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "fuzzfile.h"
#include "hangars.h"
#include "logfiles.h"
#include "qzrand.h"
#include "res.h"

namespace {

typedef std::vector<uint8_t> Bytes;

constexpr int kLocations = 13;  // asked for: 0..12
constexpr long kAsked = 4 + kLocations * 100;

Bytes base;

long size_of(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 ? long(st.st_size) : -1;
}

void make_base() {
  char dir[] = "/tmp/fuzzhangXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  ResStartup();
  qz_srand(1);
  check_and_create_hangars();
  AircraftID id;
  for (int l = 0; l < 11; l++) lookup_aircraft_id(l, 0, id);
  for (int l : {0, 3, 3, 10}) buy_new_plane(l, l % 5);
  base = read_whole(HANGAR_FILE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (base.empty()) make_base();
  if (size < 2) return 0;
  const Bytes file = input_file(data, size, base, 2);
  put(HANGAR_FILE, file);
  const long before = size_of(HANGAR_FILE);
  SetExitHook(throw_fatal);
  try {
    check_and_create_hangars();
    for (int l = -1; l < kLocations; l++)
      for (int a = -1; a <= HANGAR_SLOTS; a++) {
        AircraftID id;
        memset(&id, 'x', sizeof id);
        lookup_aircraft_id(l, a, id);
        if (!memchr(id.id, 0, sizeof id.id)) abort();
      }
    buy_new_plane(data[1] % kLocations, (data[1] / kLocations) % HANGAR_SLOTS);
  } catch (const Fatal&) {
    abort();  // nothing here ends the program
  }
  if (size_of(HANGAR_FILE) != (before > kAsked ? before : kAsked)) abort();
  if (size_of(temp_name_of(HANGAR_FILE).c_str()) >= 0) abort();
  SetExitHook(nullptr);
  SetExitMessage(nullptr);
  return 0;
}
