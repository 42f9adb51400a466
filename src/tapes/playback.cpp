// The playing side of the deck: tape time from the clock, the block and
// sample searches, the replay of events, interpolation across the world's
// edge, and the played object (and for the player's aircraft the physics)
// moved to the result.
#include "recording.h"

#include <algorithm>
#include <cstdio>

#include "aircraftstate.h"
#include "chasecam.h"
#include "crash.h"
#include "dbg.h"
#include "fix.h"
#include "forces.h"
#include "matrix33.h"
#include "movra.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "physics.h"
#include "physserv.h"
#include "prefs.h"
#include "readout.h"
#include "resets.h"
#include "tapeloop.h"
#include "vectools.h"

namespace {

constexpr Fixpoint ZERO = Fixpoint::from_raw(0);
constexpr Fixpoint ONE = Fixpoint::from_int(1);
// The sample whose heading an incremental playback turns onto the aircraft.
constexpr Fixpoint INCREMENTAL_AT = Fixpoint::from_raw(0x4CCC);
constexpr Fixpoint MIN_HEADING = Fixpoint::from_raw(0x1999);  // x^2 + y^2
// Lesson 3's demonstration flies at the place's height less this.
constexpr Fixpoint LESSON3_DEPTH = Fixpoint::from_raw(0x273B851);
constexpr int LESSON3 = 3;
constexpr Fixpoint GRAVITY = Fixpoint::from_raw(0x9CCCC);
constexpr Fixpoint ENGINE_RATIO = Fixpoint::from_raw(0x97D70);  // engine_RPM / omega_engine
constexpr int GLIDER = 4;
// Samples fill a block's slots from 0 up to last_sample, events from the last slot down to
// first_status, so a lower event index means a later event.
constexpr int FIRST_EVENT = TAPE_SLOTS - 1;  // the earliest event of a block
constexpr int THROTTLE_COORD = 11;

// Event slots are read through get_sample too, so the searches rely on the time lying at the same
// place in an event and in a sample.
Fixpoint slot_time(const RecordingEntry& b, int i) {
  RPosition p;
  get_sample(b.slot[std::clamp(i, 0, TAPE_SLOTS - 1)], p);
  return p.time;
}
// A block's first and last sample times, and its earliest and latest event
// times; every index is held inside the slots, whatever the counters say.
Fixpoint first_sample_time(const RecordingEntry& b) { return slot_time(b, 0); }
Fixpoint last_sample_time(const RecordingEntry& b) { return slot_time(b, b.last_sample); }
Fixpoint earliest_event_time(const RecordingEntry& b) { return slot_time(b, FIRST_EVENT); }
Fixpoint latest_event_time(const RecordingEntry& b) { return slot_time(b, b.first_status); }

Fixpoint fabs_fix(Fixpoint v) { return v < ZERO ? -v : v; }

Fixpoint dot(const QVec3& a, const QVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

QVec3 column(const Matrix33& m, int j) { return QVec3(m.m[0][j], m.m[1][j], m.m[2][j]); }

// The heading of a horizontal vector, measured from +y toward +x.
Fixpoint heading(Fixpoint x, Fixpoint y) { return vt_fixang_to_radians(fix_atan2(x.val, y.val)); }

// Brings v into low..low + extent by whole extents.
Fixpoint wrap_into(Fixpoint v, Fixpoint low, Fixpoint extent) {
  // Without a positive extent the loops below would never end, so v is returned as it is.
  if (extent <= ZERO) return v;
  while (v < low) v += extent;
  while (v > low + extent) v -= extent;
  // Both ends count as inside: with low 0 and extent 100, 250 comes down to 50, while 100 stays
  // 100.
  return v;
}

}  // namespace

// Tape time is not counted up frame by frame but derived from the clock, so a jump in time or a
// new speed must also move playback_base_, as set_speed does.
Fixpoint Recording::tape_time() const {
  const Fixpoint t = (now_ - playback_base_) * speed_;
  return t < TAPE_MIN_TIME ? TAPE_MIN_TIME : t;
}

bool Recording::played_is_player() const { return played_obj_ == physics_services().aircraft_object(); }

// ---------------------------------------------------------------- transport

void Recording::rewind() {
  // The clock base is not touched here; tape time follows the rewound playback_time_ only once
  // set_speed has run, which play does.
  sample_index_ = 0;
  event_index_ = FIRST_EVENT;
  current_playback_block_ = 0;
  playback_time_ = TAPE_QUARTER;
  sample_interval_ = TAPE_REWOUND_INTERVAL;
  if (crd_incrash) {
    tape_loop.finish_crash(true);
    check_pref(Pref::cockpit);
    check_pref(Pref::camera);
  }
}

void Recording::play() {
  playback_status_ = TAPE_PLAYING;
  // While hoops are running the offset set elsewhere is kept; set_state adds it to each played
  // height.
  if (!hoops_running) recorder_z_offset = ZERO;
  if (tape_loop.lesson() == LESSON3)
    recorder_z_offset = Fixpoint::from_int(tape_world_base_altitude()) - LESSON3_DEPTH;
  callback_ = nullptr;
  // The loop branch in stop needs a tape, so play and stop cannot call each other without end
  // here.
  if (!playback_tape_) {
    stop();
    return;
  }
  // Besides the speed this sets the clock base anew, so playing goes on from playback_time_
  // however long the deck stood still.
  set_speed(ONE);
  if (incremental_) setup_incremental();
  played_obj_ = physics_services().aircraft_object();
}

// The object is set after the plain play, which would otherwise replace it with the player's
// aircraft; the callback below follows the same order, because play clears it.
void Recording::play(_PelorObj* obj) {
  play();
  played_obj_ = obj;
}

void Recording::play(_PelorObj* obj, TapeCallback cb) {
  play(obj);
  callback_ = cb;
}

// Ending a tape that flew the player's aircraft hands the last played position, velocity and
// attitude to the physics as its start state, so flight continues from there. During a crash this
// is left out.
void Recording::stop() {
  if (playback_status_ == TAPE_PLAYING && played_is_player() && !crd_incrash) {
    Fixpoint start[6][2] = {};
    for (int i = 0; i < 3; i++) {
      start[i][0] = i == 0 ? aircraft_position.x : i == 1 ? aircraft_position.y : aircraft_position.z;
      start[i][1] = i == 0 ? aircraft_velocity.x : i == 1 ? aircraft_velocity.y : aircraft_velocity.z;
    }
    Fixpoint ax = ZERO, ay = ZERO, az = ZERO;
    get_euler_angles(aircraft_orientation, ax, ay, az);
    // The first two angles change places: row 3 takes ay and row 4 ax. The second column of the
    // angle rows stays zero.
    start[3][0] = ay;
    start[4][0] = ax;
    start[5][0] = az;
    MOVRA_reset_airplane_state(start);
  }
  playback_status_ = TAPE_STOPPED;
  // A looping deck is playing again when stop returns, so callers cannot take the stopped status
  // for granted.
  if (loop_on_stop_ && playback_tape_) {
    rewind();
    play();
  }
}

void Recording::set_speed(Fixpoint s) {
  // Zero would be a divisor below; such a call leaves the old speed in force.
  if (s == ZERO) return;
  speed_ = s;
  // The base is chosen so that tape_time gives playback_time_ at this moment. At time 10, speed 2
  // and clock 100 the base is 95: (100 - 95) * 2 is 10, and a second later 12. A negative speed
  // runs back from the same point.
  playback_base_ = now_ - playback_time_ / s;
}

Fixpoint Recording::get_speed() { return speed_; }

void Recording::set_playback_time(Fixpoint t) {
  playback_time_ = t;
  // Setting the same speed again moves the clock base; without it the next step would carry on
  // from the old time.
  set_speed(speed_);
}

// ---------------------------------------------------------------- tapes

int Recording::get_playback_plane() { return playback_tape_ ? playback_header_.plane : -1; }

int Recording::get_playback_place() { return playback_tape_ ? playback_header_.place : -1; }

// Block numbers below 0 are turned away before the buffers are compared, so -1 marks an empty
// buffer.
void Recording::clear_playback_buffers() { buffer_block_[0] = buffer_block_[1] = -1; }

void Recording::eject_playback_tape() {
  playback_tape_.reset();
  clear_playback_buffers();
}

int Recording::set_playback_tape(const char* name) {
  eject_playback_tape();
  auto tape = std::make_unique<TapeFile>(&pelorDatapath, name, RF_READ_ONLY);
  if (!tape->ok()) return 0;
  playback_header_ = tape->header();
  playback_name_ = name;
  if (tape->length() >= TapeFile::H && tape_header_valid(playback_header_)) {
    // A file that ends inside a block is still accepted, with a warning only.
    if ((tape->length() - TapeFile::H) % TapeFile::E)
      DbgWarning("Tape %s is cut inside block %d: played to there\n", name, tape->entry_count());
    playback_tape_ = std::move(tape);
  } else {
    DbgWarning("Tape %s refused: its header is damaged\n", name);
  }
  rewind();
  incremental_ = 0;
  return 1;
}

int Recording::load(int lesson) {
  if (lesson >= TAPE_LESSONS) DbgError(1, "RECORDING::load Could not open lesson%d.\n", lesson);
  if (lesson < 0) DbgError(1, "YO! Lesson number %d won't work, now will it?", lesson);
  // The range is tested again so that a bad number goes no further even if DbgError returns.
  if (lesson < 0 || lesson >= TAPE_LESSONS) return 0;
  char name[TAPE_NAME_MAX];
  get_demo_name(lesson, name);
  set_playback_tape(name);
  rewind();
  // This must follow set_playback_tape, which clears the flag.
  incremental_ = 1;
  return 1;
}

// Position and velocity are those on the tape's own course, before the height offset, a lesson's
// turn and the final wrap; set_state keeps the moved ones in played_position_ and
// played_velocity_.
void Recording::get_physics_data(QVec3& position, QVec3& velocity, QVec3& acceleration) const {
  position = interpolated_.position;
  velocity = interpolated_.velocity;
  acceleration = acceleration_;
}

// ---------------------------------------------------------------- blocks

RecordingEntry* Recording::load_playback_block(int n) {
  if (!playback_tape_ || n < 0 || n >= playback_tape_->entry_count()) return nullptr;
  // The buffer whose block lies farther from n is reused.
  const int da = std::abs(n - buffer_block_[0]), db = std::abs(n - buffer_block_[1]);
  // With blocks 3 and 4 held and 5 wanted, the distances are 2 and 1, so block 3 gives way and 4
  // stays for stepping back. On a tie the first buffer is reused.
  const int k = da < db ? 1 : 0;
  RecordingEntry* b = block_area(1 + k);
  if (!playback_tape_->recread(*b, n) || !b->valid()) {
    // A damaged block: the tape is no tape.
    DbgWarning("Tape %s refused: block %d is damaged\n", playback_name_.c_str(), n);
    // The failed read may have overwritten a buffer still labelled with its old block; ejecting
    // clears both labels.
    eject_playback_tape();
    return nullptr;
  }
  buffer_block_[k] = n;
  current_playback_block_ = n;
  return b;
}

// The pointer is good only until a later load reuses its buffer, so take the block again after
// anything that may load another.
RecordingEntry* Recording::get_playback_block(int n) {
  if (n < 0) return nullptr;
  for (int k = 0; k < 2; k++)
    if (buffer_block_[k] == n && playback_tape_) return block_area(1 + k);
  return load_playback_block(n);
}

// Finds the block in force at t, starting from n and leaving the found number in n. The two
// functions choose whether sample or event times are compared. Null means that t lies before the
// tape or that no block could be had.
RecordingEntry* Recording::search_blocks(int& n, Fixpoint t, Fixpoint (*first)(const RecordingEntry&),
                                        Fixpoint (*last)(const RecordingEntry&)) {
  if (!playback_tape_) return nullptr;
  n = std::clamp(n, 0, std::max(playback_tape_->entry_count() - 1, 0));
  RecordingEntry* b = get_playback_block(n);
  if (!b) return nullptr;
  if (t < first(*b)) {
    // Back while t is before the block; before the tape, none.
    while (b && t < first(*b)) b = get_playback_block(--n);
    return b;
  }
  // On while the block ends by t; the last block when no next one.
  bool stepped = false;
  while (last(*b) <= t) {
    RecordingEntry* next = get_playback_block(n + 1);
    // The block is asked for again because a damaged next block ejects the tape, and then this
    // gives null instead of a stale buffer.
    if (!next) return get_playback_block(n);
    b = next;
    n++;
    stepped = true;
  }
  // A time between two blocks belongs to the earlier one: if one ends at 9 and the next begins at
  // 11, t = 10 steps on and then back. For samples, the pair then spans the gap.
  if (stepped && first(*b) > t) b = get_playback_block(--n);
  return b;
}

RecordingEntry* Recording::get_playback_block(Fixpoint& t) {
  int n = current_playback_block_;
  RecordingEntry* b = search_blocks(n, t, first_sample_time, last_sample_time);
  // Loading a block also moves current_playback_block_, even when the search only looked ahead, so
  // the found number is written back; find_playback_sample counts on it for the following block.
  if (b) current_playback_block_ = n;
  return b;
}

RecordingEntry* Recording::get_playback_status_block(Fixpoint& t) {
  // Events keep their own place, since the event in force may lie in another block than the
  // sample.
  int n = event_block_;
  RecordingEntry* b = search_blocks(n, t, earliest_event_time, latest_event_time);
  if (b) event_block_ = n;
  return b;
}

// ---------------------------------------------------------------- searches

int Recording::find_playback_sample(Fixpoint& t, RPosition** a, RPosition** b) {
  end_of_tape_ = 0;
  if (!playback_tape_ || t < ZERO) return 0;
  RecordingEntry* blk = get_playback_block(t);
  // Before the first sample the tape's first two samples serve, and t is moved up to the first
  // one's time.
  if (!blk) {
    end_of_tape_ = 1;
    blk = get_playback_block(0);
    if (!blk || blk->last_sample < 1) return 0;
    get_sample(blk->slot[0], current_sample_);
    get_sample(blk->slot[1], next_sample_);
    *a = &current_sample_;
    *b = &next_sample_;
    t = current_sample_.time;
    return 1;
  }
  const int last = blk->last_sample;
  if (last < 0) return 0;
  // The search starts at the last index, cut to this block's range, and ends on the last sample
  // not after t. With samples at 0, 1 and 2 and t = 1.5, it climbs from 0 to index 2 and falls
  // back to 1.
  int i = std::min(sample_index_, last);
  while (i < last && slot_time(*blk, i) < t) i++;
  while (i > 0 && slot_time(*blk, i) > t) i--;
  if (slot_time(*blk, i) > t) return 0;
  get_sample(blk->slot[i], current_sample_);
  sample_index_ = i;
  *a = &current_sample_;
  if (i < last) {
    get_sample(blk->slot[i + 1], next_sample_);
    *b = &next_sample_;
    return 1;
  }
  // The pair may span two blocks. The current sample was copied out before, because this fetch may
  // reuse the buffer blk points into.
  RecordingEntry* next = get_playback_block(current_playback_block_ + 1);
  if (next && next->last_sample >= 0) {
    get_sample(next->slot[0], next_sample_);
    *b = &next_sample_;
    return 1;
  }
  // The tape's last sample.
  end_of_tape_ = 1;
  *b = &current_sample_;
  if (callback_) callback_();
  // The player's own tape is held at its last sample, with t set back to it. In the other cases 0
  // makes set_state stop the deck, which starts a looping tape over.
  if (!incremental_ && played_is_player() && !loop_on_stop_) {
    t = current_sample_.time;
    return 1;
  }
  return 0;
}

RStatusChange* Recording::find_playback_status_sample(Fixpoint& t) {
  if (!playback_tape_) set_playback_tape("record.tst");
  if (t < ZERO) return nullptr;
  RecordingEntry* blk = get_playback_status_block(t);
  if (!blk) {
    blk = get_playback_block(0);
    if (!blk || blk->first_status > FIRST_EVENT) return nullptr;
    event_block_ = 0;
    event_index_ = blk->first_status;
    get_status(blk->slot[event_index_], event_);
    return &event_;
  }
  // Time rises as the index falls. With events at slots 9, 8 and 7 for times 1, 3 and 6, t = 4
  // ends on slot 8.
  const int first = blk->first_status;
  int i = std::clamp(event_index_, first, TAPE_SLOTS);
  // Up to the last event not after t, as the block search finds its block:
  // the cell the recorder writes with a sample is then in force at that
  // sample's own time, which the edge correction asks for.
  while (i > first && slot_time(*blk, i - 1) <= t) i--;
  while (i <= FIRST_EVENT && slot_time(*blk, i) > t) i++;
  if (i > FIRST_EVENT) return nullptr;
  event_index_ = i;
  get_status(blk->slot[i], event_);
  return &event_;
}

int Recording::scan_through_status(int n, int i, Fixpoint t) {
  RecordingEntry* blk = get_playback_block(n);
  if (!blk || i < blk->first_status || i > FIRST_EVENT) return 0;
  int handled = 0;
  while (blk && playback_status_ == TAPE_PLAYING) {
    if (i < blk->first_status) {
      // This block's events are done: the next block's from its earliest.
      blk = get_playback_block(++n);
      i = FIRST_EVENT;
      continue;
    }
    RStatusChange e;
    get_status(blk->slot[i], e);
    // An event stamped exactly t waits for a later step.
    if (e.time >= t) break;
    handle_event(e);
    handled++;
    // The event may have moved the buffers: take the block again.
    blk = get_playback_block(n);
    i--;
  }
  return handled;
}

int Recording::handle_event(RStatusChange& e) {
  switch (e.kind) {
    case RSC_STATE:
      // Nothing to do here: set_state reads the cell and smoke from the event in force.
      return 0;
    case RSC_VOICE:
      break;
    case RSC_CRASH: {
      // Asked before stop, because a looping stop plays again and makes the player's aircraft the
      // played object.
      const bool player = played_is_player();
      stop();
      if (player) make_crash_happen();
      break;
    }
    case RSC_VIEW:
      // Recorded view changes are followed only in incremental playback; a code of -1 leaves that
      // setting alone.
      if (!incremental_) break;
      if (e.view_mode() != -1 && e.view_mode() != curPelorMode) tape_loop.set_view_mode(e.view_mode());
      if (e.camera_model() != -1 && chase_loop.flight_chase)
        ChasePlaneModel::switch_to_model(*chase_loop.flight_chase, ModelType(e.camera_model()));
      break;
    case RSC_HEAD:
      tape_loop.head_turn(e.look_code());
      break;
    default:
      break;
  }
  return 1;
}

// Interpolates across the world's edge by moving the smaller coordinate one extent up. With extent
// 100, p1 = 98, p2 = 2 and three quarters of the time gone, p2 becomes 102 and the result 101
// comes back as 1. The two times must differ.
Fixpoint Recording::block_fix(Fixpoint p1, Fixpoint p2, Fixpoint t1, Fixpoint t2, Fixpoint t, int extent) {
  const Fixpoint f = (t - t1) / (t2 - t1);
  const Fixpoint e = Fixpoint::from_int(extent);
  if (p1 < p2)
    p1 += e;
  else
    p2 += e;
  Fixpoint r = p1 + (p2 - p1) * f;
  if (r > e) r -= e;
  return r;
}

// ---------------------------------------------------------------- the step

int Recording::set_state() {
  Fixpoint t = tape_time();
  // Events come before the movement, since a crash event can stop the tape and the step must then
  // leave the object alone.
  scan_through_status(event_block_, event_index_, t);
  if (playback_status_ != TAPE_PLAYING) return 0;

  RStatusChange* e = find_playback_status_sample(t);
  RPosition *a = nullptr, *b = nullptr;
  if (!find_playback_sample(t, &a, &b)) {
    stop();
    return 0;
  }
  RPosition out;
  weighted_average(a, b, t, &out);

  int X, Y;
  tape_world_extents(X, Y);
  // So large a gap between neighbouring samples is taken as a crossing of the edge; a plain
  // average would put the object in the middle of the world.
  if (fabs_fix(a->position.x - b->position.x) > TAPE_WRAP_GAP && X > 0) {
    out.position.x = block_fix(a->position.x, b->position.x, a->time, b->time, t, X);
    // Nearer than half a world to b means the edge is already crossed, so the repeat cell must
    // come from b's time. With X = 100 and b at 2, a result of 1 takes b's cell and 99 keeps the
    // earlier one.
    if (fabs_fix(out.position.x - b->position.x) < Fixpoint::from_int(X / 2)) {
      Fixpoint tb = b->time;
      e = find_playback_status_sample(tb);
    }
  }
  if (fabs_fix(a->position.y - b->position.y) > TAPE_WRAP_GAP && Y > 0) {
    // World y runs from -Y to 0, so it is negated for block_fix, which works from 0 up, and
    // negated back.
    out.position.y = -block_fix(-a->position.y, -b->position.y, a->time, b->time, t, Y);
    if (fabs_fix(out.position.y - b->position.y) < Fixpoint::from_int(Y / 2)) {
      Fixpoint tb = b->time;
      e = find_playback_status_sample(tb);
    }
  }
  if (!e) {
    stop();
    return 0;
  }

  const bool player = played_is_player();
  // Smoke is off while the tape runs backward.
  if (player && !incremental_) tape_loop.set_smoke(speed_ > ZERO ? e->smoke : 0);
  if (played_obj_) {
    played_obj_->repeat_x = int16_t(e->cell_x);
    played_obj_->repeat_y = int16_t(e->cell_y);
  }

  QVec3 p = out.position;
  p.z += recorder_z_offset;
  Matrix33 M(-out.nose, out.second, out.third);
  QVec3 v = out.velocity;
  if (incremental_) {
    const ZRotationMatrix33 R(incremental_angle_);
    // The tape's reference sample is moved to the origin, turned there and set down where the
    // aircraft was when play began, apart from any height offset.
    p = R * (p + offset1_) + offset2_;
    M = R * M;
    v = R * v;
  }
  interpolated_ = out;
  // Wrapped only now, because the turn and shift can carry the point out of the world.
  p.x = wrap_into(p.x, ZERO, Fixpoint::from_int(X));
  p.y = wrap_into(p.y, Fixpoint::from_int(-Y), Fixpoint::from_int(Y));
  played_position_ = p;
  played_velocity_ = v;

  if (player) {
    // At the held last sample both times are equal; the former acceleration stays and no division
    // by zero occurs.
    if (b->time != a->time) {
      const Fixpoint dt = b->time - a->time;
      const QVec3 dv = b->velocity - a->velocity;
      acceleration_ = QVec3(dv.x / dt, dv.y / dt, dv.z / dt);
    }
    const Fixpoint pv[3] = {p.x, p.y, p.z}, vv[3] = {v.x, v.y, v.z};
    const Fixpoint av[3] = {acceleration_.x, acceleration_.y, acceleration_.z};
    for (int c = 0; c < 3; c++) {
      S[0][c][0] = pv[c];
      S[0][c][1] = vv[c];
      S[0][c][2] = av[c];
    }
    aircraft_position = p;
    aircraft_velocity = v;
    aircraft_orientation = M;
    // Column 0 of the orientation is the reversed nose, so the minus sign makes speed along the
    // nose positive.
    Vl_X = -dot(column(M, 0), v);
    // The sample's own vector is used, not M: the acceleration is also in the tape's unturned
    // axes.
    G_load = a->third.x * acceleration_.x + a->third.y * acceleration_.y + a->third.z * (acceleration_.z + GRAVITY);
    if (plane_ == GLIDER) {
      throttle_setting = out.engine;
    } else {
      omega_engine = out.engine / ENGINE_RATIO;
      S[0][THROTTLE_COORD][1] = omega_engine;
    }
    offsetx = out.aileron;
    offsety = out.elevator;
    control_angle = out.rudder;
  }
  if (played_obj_) {
    MoveObj(played_obj_, p);
    played_obj_->orientation = M;
  }
  // Kept so that a later set_speed or play goes on from this point, including any change the
  // sample search made to t.
  playback_time_ = t;
  return player ? 1 : 0;
}

// Works out the shift and turn that let a lesson tape start from the aircraft's present place and
// heading. It needs aircraft_position and aircraft_orientation as they are before the first step
// overwrites them.
int Recording::setup_incremental() {
  Fixpoint t = INCREMENTAL_AT;
  RPosition *a = nullptr, *b = nullptr;
  if (!find_playback_sample(t, &a, &b)) return 0;
  const RPosition s = *a;
  offset1_ = -s.position;
  offset2_ = aircraft_position;
  const QVec3 nose = -column(aircraft_orientation, 0);
  const auto too_steep = [](const QVec3& v) { return v.x * v.x + v.y * v.y < MIN_HEADING; };
  // A nearly vertical nose has too little horizontal part to give a usable heading.
  if (too_steep(nose) || too_steep(s.nose)) return 0;
  // Tape heading less aircraft heading: a tape nose along +x and an aircraft nose along +y give a
  // quarter turn.
  incremental_angle_ = heading(s.nose.x, s.nose.y) - heading(nose.x, nose.y);
  return 1;
}

void play_demo_tape(Recording& deck, int location) {
  deck.set_loop_on_stop(true);
  deck.rewind();
  char name[TAPE_NAME_MAX];
  // The place becomes a single character, so only 0 to 9 give a digit: 3 makes super.3.
  snprintf(name, sizeof name, "super.%c", char('0' + location));
  deck.set_playback_tape(name);
  deck.play();
}

void toggle_demo_tape(Recording& deck) {
  if (deck.loop_on_stop()) {
    // The flag must be cleared first, or stop would rewind and play the tape again.
    deck.set_loop_on_stop(false);
    deck.stop();
    return;
  }
  play_demo_tape(deck, deck.place());
}
