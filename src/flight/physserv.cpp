/*
 * Holds the service object that the flight model calls through, and implements the headless one
 * that is used until another is installed. Its terrain is a tilted plane and its world answers
 * come from public fields that the caller fills in beforehand. Most of the action calls append a
 * text line to calls, which count() searches afterwards. The crash start and finish are a pair:
 * they share crd_incrash, breakObjs and numBreakObjs, and the finish does its work only after a
 * start has raised the flag.
 */
#include "physserv.h"

#include <cstdio>

#include "breakobj.h"
#include "dirac.h"
#include "flugbau.h"
#include "pelorobjs.h"
#include "physics.h"
#include "tow.h"

namespace {

HeadlessPhysics headless;
PhysicsServices* current = &headless;

std::string raw(Fixpoint v) { return std::to_string(v.val); }

}  // namespace

PhysicsServices& physics_services() { return *current; }

// The pointer is kept without ownership, so s must outlive its time in use. Passing the answer
// back in later restores the earlier services.
PhysicsServices* set_physics_services(PhysicsServices* s) {
  PhysicsServices* was = current;
  current = s ? s : &headless;
  return was;
}

// With base 100, slope_x 0.5 and slope_y 0, the point x = 20 lies at height 110.
Fixpoint HeadlessPhysics::terrain_height(Fixpoint x, Fixpoint y) { return base + slope_x * x + slope_y * y; }

Fixpoint HeadlessPhysics::terrain_normal(const QVec3&, QVec3& normal) {
  // This is the gradient of z - slope_x x - slope_y y, so it is the same at every point and stands
  // square to the plane.
  normal = QVec3(-slope_x, -slope_y, Fixpoint::from_int(1));
  return Fixpoint::from_int(1);
}

int HeadlessPhysics::do_crash() {
  note("crash");
  // The rope goes before the flag is tested, so a repeated crash call still releases it and is
  // still noted.
  DeleteRope();
  if (crd_incrash)
    return 0;
  // The count goes in as the array's capacity; the loop below relies on it coming back as the
  // number of pieces filled.
  numBreakObjs = MAX_BREAK_OBJS;
  const int answer = break3dObj(breakObjs, &numBreakObjs, MOVRA_plane);
  for (int i = 0; i < numBreakObjs; ++i) {
    break_piece& p = breakObjs[i];
    // The pieces take the map repeat last given to set_aircraft_repeat, so they start in the
    // aircraft's copy of the map.
    p.obj = SetupDirac(p.size, p.model, p.reference, repeat_x, repeat_y, 1);
  }
  crd_incrash = 1;
  crash_switch_time = clock + 100;
  audio_play_sfx(1224);
  crash_focus = -2;
  return answer;
}

bool HeadlessPhysics::finish_crash(bool rebuild) {
  note("finish");
  if (!crd_incrash)
    return false;
  // The objects must go before numBreakObjs is zeroed, because that count bounds this loop.
  for (int i = 0; i < numBreakObjs; ++i) {
    DeleteObj(breakObjs[i].obj);
    breakObjs[i].obj = nullptr;
  }
  numBreakObjs = 0;
  crd_incrash = 0;
  crash_switch_time = 0;
  // The rebuild comes last, when the flag is down and the piece list is already empty.
  if (rebuild)
    FlugZeugBau(MOVRA_plane);
  return true;
}

int HeadlessPhysics::crash_model_count(int type) {
  return type >= 0 && type < 5 ? static_cast<int>(crash_items[type].size()) : 0;
}

bool HeadlessPhysics::crash_model_item(int type, int i, const uint8_t*& data, size_t& size) {
  // An unknown type counts 0 items, so this test also keeps crash_items from being indexed out of
  // range.
  if (i < 0 || i >= crash_model_count(type))
    return false;
  const std::vector<uint8_t>& item = crash_items[type][static_cast<size_t>(i)];
  // The caller gets a pointer into the stored vector, valid until that item is changed or removed.
  data = item.data();
  size = item.size();
  return true;
}

_PelorObj* HeadlessPhysics::setup_shadow_object(_PelorObj*, const void*) {
  note("shadow");
  return nullptr;
}

void HeadlessPhysics::draw_break_piece(int reference, const void*, const QVec3&, const Matrix33&,
                                       const QVec3& light) {
  last_light = light;
  note("piece " + std::to_string(reference));
}

void HeadlessPhysics::draw_line(const QVec3& a, const QVec3& b, int colour) {
  lines.push_back(Line{a, b, colour});
  note("line " + std::to_string(colour));
}

bool HeadlessPhysics::land_tiles(int& dw, int& dh, int& mw, int& mh) {
  dw = data_w;
  dh = data_h;
  mw = map_w;
  mh = map_h;
  return has_world;
}

bool HeadlessPhysics::world_place(int i, CataloguePlace& out) {
  if (!has_world || i < 0 || i >= static_cast<int>(places.size()))
    return false;
  out = places[static_cast<size_t>(i)];
  return true;
}

void HeadlessPhysics::eye(QVec3& pos, Matrix33& orientation) {
  pos = eye_pos;
  orientation = IdentityMatrix33();
}

void HeadlessPhysics::block_relativize(const QVec3& ref, QVec3& pos) {
  if (repeat.val <= 0)
    return;
  // With a repeat of 1000, ref 900 and pos 100, the difference is -800, below -500, so pos becomes
  // 1100. One repeat is the largest move, and a distance of exactly half stays as it is.
  const int64_t half = repeat.val / 2;
  auto toward = [&](Fixpoint r, Fixpoint& v) {
    // The difference is taken in 64 bits because two raw 32-bit values can lie further apart than
    // 32 bits can hold.
    const int64_t d = int64_t(v.val) - r.val;
    if (d > half)
      v -= repeat;
    else if (d < -half)
      v += repeat;
  };
  toward(ref.x, pos.x);
  toward(ref.y, pos.y);
}

void HeadlessPhysics::particles_update(int sys, Fixpoint) { note("update " + std::to_string(sys)); }

int HeadlessPhysics::particles_tluctab_add(int32_t, int32_t, int32_t) {
  note("tluc");
  return 7;
}

int HeadlessPhysics::particles_source(int sys, Fixpoint, const QVec3&, const QVec3&, const QVec3&, int, int,
                                      Fixpoint, Fixpoint, Fixpoint, Fixpoint, int) {
  note("source " + std::to_string(sys));
  return 0;
}

void HeadlessPhysics::particles_set_repeat(int sys, int x, int y) {
  note("tiles " + std::to_string(sys) + " " + std::to_string(x) + " " + std::to_string(y));
}

int HeadlessPhysics::particles_render(int sys, Camera&, const QVec3&, int) {
  note("render " + std::to_string(sys));
  return particles_drawn;
}

void HeadlessPhysics::audio_do_creak(int which, Fixpoint level) {
  note("creak " + std::to_string(which) + " " + raw(level));
}

void HeadlessPhysics::audio_play_sfx(int id) { note("sfx " + std::to_string(id)); }

void HeadlessPhysics::do_gray_out(long grey, long black) {
  last_grey = Fixpoint::from_raw(static_cast<fix>(grey));
  last_black = Fixpoint::from_raw(static_cast<fix>(black));
  note("grayout " + std::to_string(grey) + " " + std::to_string(black));
}

uint16_t HeadlessPhysics::get_pref(int which) { return which >= 0 && which <= 36 ? prefs[which] : 0; }

bool HeadlessPhysics::tow_tape(QVec3& pos, QVec3& vel) {
  if (!tape_playing)
    return false;
  pos = tape_pos;
  vel = tape_vel;
  return true;
}

void HeadlessPhysics::set_aircraft_repeat(int16_t x, int16_t y) {
  repeat_x = x;
  repeat_y = y;
  note("repeat " + std::to_string(x) + " " + std::to_string(y));
}

void HeadlessPhysics::get_aircraft_repeat(int16_t& x, int16_t& y) {
  x = repeat_x;
  y = repeat_y;
}

int HeadlessPhysics::particles_init(int n, Fixpoint, Fixpoint, const QVec3&, int) {
  note("particles " + std::to_string(n));
  // Handles start at 1, since 0 means no system, and a freed handle is not given out again.
  return next_handle_++;
}

void HeadlessPhysics::particles_free(int sys) { note("free " + std::to_string(sys)); }

void HeadlessPhysics::hotkey_add(uint16_t key, uint32_t context, HotkeyFunc, void*) {
  // The longest code, 0xffff, needs six characters and the terminator, so eight bytes are enough.
  char code[8];
  std::snprintf(code, sizeof code, "%#x", key);
  note(std::string("hotkey ") + code + " " + std::to_string(context));
}

int HeadlessPhysics::count(const std::string& word) const {
  int n = 0;
  for (const std::string& c : calls)
    if (c.compare(0, word.size(), word) == 0 && (c.size() == word.size() || c[word.size()] == ' '))
      ++n;
  return n;
}
