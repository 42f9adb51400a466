// Plays damaged flight tapes: either the input itself, or one of the
// sample pile's tapes (a demonstration flight, a tow-plane tape, the sample
// pilot's logged flight; the input's second byte chooses) with the input's
// (3-byte position, value) pairs written over it. Each is played through
// the deck's per-frame snapshot as the game plays it: onto the player's
// aircraft to the end, incrementally as a lesson demonstration, at each
// speed of the recorder keys forward to the end and back to the start, and
// onto a ghost with its end callback; and its header is read as the
// logbook reads a logged flight's. Nothing may fault or hang; the tape is
// never written.
// links: tapes
// pile: tapepile
// seeds: genpile/super.3 genpile/towplane.3 record/rec1.7
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "aircraftstate.h"
#include "crash.h"
#include "flightvars.h"
#include "fuzzfile.h"
#include "land.h"
#include "movra.h"
#include "palette.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "physics.h"
#include "physserv.h"
#include "recording.h"
#include "tapeloop.h"
#include "tapes.h"
#include "world.h"
#include "wrldload.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const char* const kBases[] = {VELIVAR_GENPILE "/super.3", VELIVAR_GENPILE "/towplane.3",
                              VELIVAR_GAME_DIR "/record/rec1.7"};
constexpr int kBaseCount = 3;
// The sample pilot's number and the flight whose tape the logbook reads.
constexpr int kLog = 7, kFlight = 1;
const char* const kTape = "t.rec";
const char* const kLogged = "record/rec1.7";

// Clock steps of one playback at most: a damaged tape may say it lasts
// for hours.
constexpr int kMaxSteps = 3000;
constexpr double kStep = 0.1;

Bytes bases[kBaseCount];
HeadlessPhysics physics;
_PelorObj* aircraft = nullptr;
_PelorObj* ghost = nullptr;
int callbacks = 0;

long size_of(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 ? long(st.st_size) : -1;
}

bool start() {
  for (int k = 0; k < kBaseCount; k++) bases[k] = read_whole(kBases[k]);
  char dir[] = "/tmp/fuzztapeXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0 || !std::filesystem::create_directory("record")) abort();
  ResStartup();
  DatapathAdd(&pelorDatapath, "record/");
  set_physics_services(&physics);
  tapes_install();
  // A world of 3 x 2 data tiles, so that paths wrap round its edges.
  WorldPlaces places;
  unsigned char rgb[768];
  for (int i = 0; i < 768; i++) rgb[i] = uint8_t(i / 3);
  wrldload_world = new World(new Land(ImageCoOrd(3, 2)), nullptr, places, Palette(rgb));
  InitObjSystem(6, 4);
  aircraft = CreateObj(nullptr, nullptr, Fixpoint::from_int(4), nullptr, OBJ_DRAWABLE | OBJ_UPDATABLE, nullptr,
                       nullptr);
  ghost = CreateObj(nullptr, nullptr, Fixpoint::from_int(4), nullptr, OBJ_DRAWABLE | OBJ_UPDATABLE, nullptr,
                    nullptr);
  physics.aircraft = aircraft;
  return true;
}

unsigned char count_callback() {
  callbacks++;
  return 1;
}

// The flight's state before each playback: level at 800 m, no crash.
void fresh_flight() {
  MOVRA_reset_globals();
  tape_loop = tape_loop_defaults();
  recorder_z_offset = Fixpoint::from_raw(0);
  crd_incrash = 0;
  hoops_running = 0;
  aircraft_position = QVec3(Fixpoint::from_int(10), Fixpoint::from_int(-10), Fixpoint::from_int(800));
  aircraft_velocity = QVec3(Fixpoint::from_int(-50), Fixpoint::from_raw(0), Fixpoint::from_raw(0));
  aircraft_orientation = IdentityMatrix33();
  physics.calls.clear();
}

// Snapshots from clock `clock` on in steps of 0.1 s until the deck stops,
// reaches the tape's end or, played backward, its least time; the clock
// where it ended.
double run(Recording& deck, double clock) {
  for (int i = 0; i < kMaxSteps && deck.get_playback_status() == TAPE_PLAYING; i++) {
    clock += kStep;
    deck.snapshot(Fixpoint::from_double(clock));
    if (deck.end_of_tape() || deck.tape_time() <= TAPE_MIN_TIME) break;
  }
  return clock;
}

// A deck at clock 0 with the tape in, playing (onto obj when given).
Recording* deck_playing(_PelorObj* obj = nullptr, bool incremental = false) {
  fresh_flight();
  Recording* deck = new Recording(Fixpoint::from_raw(0), 20000, 0, 0);
  recording = deck;
  deck->snapshot(Fixpoint::from_raw(0));
  deck->set_playback_tape(kTape);
  if (incremental) deck->incremental_on();
  if (obj)
    deck->play(obj, count_callback);
  else
    deck->play();
  return deck;
}

void done(Recording* deck) {
  if (recording == deck) recording = nullptr;
  delete deck;
}

void playbacks() {
  // The replay of a logged flight, and a lesson's demonstration.
  for (bool incremental : {false, true}) {
    Recording* deck = deck_playing(nullptr, incremental);
    guarded([&] { run(*deck, 0); });
    done(deck);
  }
  // The recorder's speeds, 1 to 64 each way: forward to the end, then
  // back to the start.
  for (int speed = 1; speed <= 64; speed *= 2) {
    Recording* deck = deck_playing();
    guarded([&] {
      deck->set_speed(Fixpoint::from_int(speed));
      double clock = run(*deck, 0);
      deck->set_speed(Fixpoint::from_int(-speed));
      // Off the end-of-tape step first, then back.
      clock += kStep;
      deck->snapshot(Fixpoint::from_double(clock));
      run(*deck, clock);
    });
    done(deck);
  }
  // The ghost, which stops at the tape's end.
  Recording* deck = deck_playing(ghost);
  guarded([&] { run(*deck, 0); });
  done(deck);
  // The logbook's look at a logged flight's tape.
  guarded([] {
    int where = -1, which = -1;
    get_where_which_from_recording(kLog, kFlight, where, which);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  (void)started;
  if (size < 2) return 0;
  const Bytes file = input_file(data, size, bases[data[1] % kBaseCount], 3);
  put(kTape, file);
  put(kLogged, file);
  playbacks();
  if (size_of(kTape) != long(file.size()) || size_of(kLogged) != long(file.size())) abort();
  SetExitHook(nullptr);
  SetExitMessage(nullptr);
  return 0;
}
