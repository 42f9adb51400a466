/*
 * Keeps the one current PhysicsServices pointer and implements the headless services it starts
 * with. Their answers come from public fields that a test sets beforehand, and requests for an
 * action leave a text line in calls for count() to search. Plain queries, such as terrain,
 * preferences and the tape, leave none.
 */
#include "physserv.h"

#include <cstdio>

namespace {

HeadlessPhysics headless;
PhysicsServices* current = &headless;

std::string raw(Fixpoint v) { return std::to_string(v.val); }

}  // namespace

PhysicsServices& physics_services() { return *current; }

PhysicsServices* set_physics_services(PhysicsServices* s) {
  PhysicsServices* was = current;
  current = s ? s : &headless;
  return was;
}

Fixpoint HeadlessPhysics::terrain_height(Fixpoint x, Fixpoint y) { return base + slope_x * x + slope_y * y; }

Fixpoint HeadlessPhysics::terrain_normal(const QVec3&, QVec3& normal) {
  // The plane's gradient gives the normal, the same at every point: slope_x 0.5 and slope_y 0 give
  // (-0.5, 0, 1).
  normal = QVec3(-slope_x, -slope_y, Fixpoint::from_int(1));
  return Fixpoint::from_int(1);
}

int HeadlessPhysics::do_crash() {
  note("crash");
  return crash_answer;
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
  // Without a tape pos and vel are left untouched.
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

int HeadlessPhysics::create_object(const QVec3*, Fixpoint size, void*, uint16_t flags) {
  note("object " + raw(size) + " " + std::to_string(flags));
  // Objects and particle systems draw on one counter, which starts at 1 because handle 0 means
  // none.
  return next_handle_++;
}

void HeadlessPhysics::delete_object(int obj) { note("delete " + std::to_string(obj)); }

int HeadlessPhysics::particles_init(int n, Fixpoint, Fixpoint, const QVec3&, int) {
  note("particles " + std::to_string(n));
  return next_handle_++;
}

void HeadlessPhysics::particles_free(int sys) { note("free " + std::to_string(sys)); }

void HeadlessPhysics::hotkey_add(uint16_t key, uint32_t context, HotkeyFunc, void*) {
  char code[8];
  std::snprintf(code, sizeof code, "%#x", key);
  note(std::string("hotkey ") + code + " " + std::to_string(context));
}

int HeadlessPhysics::count(const std::string& word) const {
  int n = 0;
  // The match must end at a blank or the line's end: "sfx 1" counts "sfx 1" but not "sfx 12".
  for (const std::string& c : calls)
    if (c.compare(0, word.size(), word) == 0 && (c.size() == word.size() || c[word.size()] == ' '))
      ++n;
  return n;
}
