// The crash: the aircraft breaks into the pieces of its crash model, which
// the flight model flies as bodies of their own; the engine stops, the
// crash sounds, the crash camera follows 100 ms later; and the end of it,
// with or without a new aircraft.
#include <vector>

#include "aircraft.h"
#include "arrow.h"
#include "notepad.h"
#include "audio.h"
#include "autopilot.h"
#include "breakobj.h"
#include "dirac.h"
#include "flighthooks.h"
#include "flightloop.h"
#include "flugbau.h"
#include "models.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "pelortimer.h"
#include "physics.h"
#include "qzrand.h"
#include "res.h"
#include "tow.h"

const int crash_piece_sounds[CRASH_PIECE_SOUNDS] = {1222, 1225, 1226, 1228, 1229, 1227, 1230, 1231, 1232, 1233};

namespace {

constexpr uint32_t kCameraDelayMs = 100;
constexpr int kMaxCrashSounds = 3;
// The crash models locked while their pieces fly.
std::vector<Id> locked_models;

}  // namespace

int doCrash() {
  DeleteRope();
  if (crd_incrash) return 0;
  numBreakObjs = MAX_BREAK_OBJS;
  const int answer = break3dObj(breakObjs, &numBreakObjs, use_aircraft);
  const int16_t rx = aircraft_obj ? aircraft_obj->repeat_x : 0, ry = aircraft_obj ? aircraft_obj->repeat_y : 0;
  for (int i = 0; i < numBreakObjs; i++) {
    break_piece& p = breakObjs[i];
    p.obj = SetupDirac(p.size, p.model, p.reference, rx, ry, 1);
  }
  if (aircraft_obj) HideAircraft(aircraft_obj);
  crd_incrash = 1;
  // 0 stands for "none due": a due time that wraps to it is moved on by 1.
  crashSwitchTime = pelor_tick_count() + kCameraDelayMs;
  if (crashSwitchTime == 0) crashSwitchTime = 1;
  arrow_disable();
  if (flight_instructor && instructing) flight_instructor->wreck();
  kill_autopilot();
  audio_engine_off();
  audio_play_sfx(SFX_CRASH);
  notepad_clear();
  crashFocus = -2;
  return answer;
}

bool finishCrash(bool rebuild) {
  if (!crd_incrash) return false;
  for (int i = 0; i < numBreakObjs; i++) {
    _PelorObj* obj = breakObjs[i].obj;
    if (!obj) continue;
    if (auto* rec = static_cast<dirac_piece*>(obj->user_data); rec && rec->shadow) {
      DeleteObj(rec->shadow);
      rec->shadow = nullptr;
    }
    DeleteObj(obj);
    breakObjs[i].obj = nullptr;
  }
  numBreakObjs = 0;
  crd_incrash = 0;
  for (Id id : locked_models) ResUnlockData(id);
  locked_models.clear();
  if (aircraft_obj) ShowAircraft(aircraft_obj);
  hkey_look = 0;
  crashSwitchTime = 0;
  if (rebuild) {
    FlugZeugBau(use_aircraft);
    audio_engine_on();
    audio_wind_on();
    if (flight_instructor && instructing) {
      flight_instructor->resume();
      arrow_enable(1);
    }
  }
  return true;
}

int crash_piece_count(int type) {
  if (type < 0 || type > 4) return 0;
  const int n = RefItemCount(Id(CRASH_MODEL_RES + type));
  return n > 0 ? n : 0;  // a missing resource has none
}

bool crash_piece_item(int type, int i, const uint8_t*& data, size_t& size) {
  if (type < 0 || type > 4 || i < 0 || i >= crash_piece_count(type)) return false;
  const Id id = Id(CRASH_MODEL_RES + type);
  const Ref ref = MKREF(id, i);
  void* item = RefLockItem(ref);
  if (!item) return false;
  locked_models.push_back(id);
  data = static_cast<const uint8_t*>(item);
  size = RefItemSize(ref);
  return true;
}

void play_crash_piece_hit() {
  Fixpoint rate = Fixpoint::from_int(1);
  if ((qz_rand() & 15) < 10) rate = rate + Fixpoint::from_raw(3328 * (qz_rand() & 15));
  if (audio_count_class(AUDIO_CLASS_CRASH) >= kMaxCrashSounds) return;
  audio_play_rate(uint16_t(crash_piece_sounds[qz_rand() % CRASH_PIECE_SOUNDS]), rate, AUDIO_CLASS_CRASH);
}
