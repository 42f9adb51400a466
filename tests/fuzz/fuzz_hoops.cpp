// Loads damaged hoop courses as the game loads them: either the input
// itself, or one of the sample pile's courses (the input's second byte
// chooses) with the input's (2-byte position, value) pairs written over it.
// A course that loads is flown: the run started, the aircraft moved from
// the start's place through the first hoops frame by frame, each hoop
// drawn on a small canvas, the run stopped. Nothing may fault or hang; of
// the course file only a finished run's records block may be written.
// links: hoops
// pile: tapepile
// seeds: genpile/hoop000.dat genpile/hoop001.dat genpile/hoop101.dat
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "aircraft.h"
#include "aircraftstate.h"
#include "flightvars.h"
#include "fuzzfile.h"
#include "hoops.h"
#include "inputvars.h"
#include "land.h"
#include "movra.h"
#include "palette.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "physserv.h"
#include "prefs.h"
#include "recording.h"
#include "tapes.h"
#include "world.h"
#include "wrldload.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const char* const kBases[] = {VELIVAR_GENPILE "/hoop000.dat", VELIVAR_GENPILE "/hoop001.dat",
                              VELIVAR_GENPILE "/hoop101.dat"};
constexpr int kBaseCount = 3;
const char* const kCourse = "c/hoop000.dat";

struct MemoryPrefs : PrefStore {
  PreferencesLogEntry e{};
  bool read(PreferencesLogEntry& out) override {
    out = e;
    return true;
  }
  void write(const PreferencesLogEntry& in) override { e = in; }
};

Bytes bases[kBaseCount];
HeadlessPhysics physics;
MemoryPrefs prefs;
_PelorObj* aircraft = nullptr;
Bytes pixels(64 * 48);
grs_canvas canvas;

Bytes now(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

bool start() {
  for (int k = 0; k < kBaseCount; k++) bases[k] = read_whole(kBases[k]);
  char dir[] = "/tmp/fuzzhoopsXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0 || !std::filesystem::create_directory("c")) abort();
  ResStartup();
  DatapathAdd(&pelorDatapath, "c/");
  set_physics_services(&physics);
  tapes_install();
  pref_set_defaults(&prefs.e);
  set_pref_store(&prefs);
  use_prefs(&prefs.e);
  set_pref_func(Pref::ghost_plane, 0, false);
  // A world of 8 x 8 data tiles, as the pile's courses lie.
  WorldPlaces places;
  unsigned char rgb[768];
  for (int i = 0; i < 768; i++) rgb[i] = uint8_t(i / 3);
  wrldload_world = new World(new Land(ImageCoOrd(8, 8)), nullptr, places, Palette(rgb));
  InitObjSystem(16, 16);
  aircraft = CreateObj(nullptr, nullptr, Fixpoint::from_int(4), nullptr, OBJ_DRAWABLE | OBJ_UPDATABLE, nullptr,
                       nullptr);
  physics.aircraft = aircraft;
  aircraft_obj = aircraft;
  if (g3_init(700, 1, 3, 2) != 700) abort();
  if (!grd_function_table_list[BMT_FLAT8]) grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, 64, 48);
  hoop_startup();
  return true;
}

void fly_and_draw() {
  hoops_running = 1;
  hoop_course_start();
  const int n = hoopCptr ? hoopCptr->count : 0;
  QVec3 from, to;
  GetObjPos(aircraft, from);
  for (int h = 0; h < 3 && h < n; h++) {
    const _PelorObj* o = hoop_rec(h)->obj;
    if (!o) continue;
    GetObjPos(o, to);
    for (int k = 1; k <= 10; k++) {
      MoveObj(aircraft, from + Fixpoint::from_double(0.1 * k) * (to - from));
      sim_C_time += 0xCCC;
      aircraft_hoop_physics(nullptr);
    }
    from = to;
  }
  gr_set_canvas(&canvas);
  g3_start_frame_size(64, 48, FIX_UNIT);
  const g3s_vector at = {aircraft->x.raw(), aircraft->y.raw(), aircraft->z.raw()};
  const g3s_angles angles = {0, 0, 0};
  g3_set_view_angles(FIX_UNIT, &at, &angles, 0);
  for (int h = 0; h < n; h++)
    if (_PelorObj* o = hoop_rec(h)->obj) RenderAHoop(o, nullptr);
  g3_end_frame();
  hoop_course_stop();
  hoops_running = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  (void)started;
  if (size < 2) return 0;
  const Bytes file = input_file(data, size, bases[data[1] % kBaseCount], 2);
  put(kCourse, file);
  MOVRA_reset_globals();
  sim_C_time = 0;
  MoveObj(aircraft, QVec3());
  guarded([] {
    if (hoop_load_course(0)) fly_and_draw();
  });
  hoop_clearout();
  // A finished run writes its records into the file's records block; the
  // rest stays as it was.
  const Bytes after = now(kCourse);
  if (after.size() != file.size()) abort();
  if (file.size() > HOOP_RECORDS_SIZE && !std::equal(file.begin() + HOOP_RECORDS_SIZE, file.end(), after.begin() + HOOP_RECORDS_SIZE))
    abort();
  SetExitHook(nullptr);
  SetExitMessage(nullptr);
  return 0;
}
