// The deck's construction and tape handling, the recording side and the
// tape names.
#include "recording.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "aircraftstate.h"
#include "dbg.h"
#include "forces.h"
#include "land.h"
#include "logfiles.h"
#include "loopserv.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "physics.h"
#include "physserv.h"
#include "readout.h"
#include "tapeloop.h"
#include "world.h"
#include "wrldload.h"

Recording* recording = nullptr;
Recording* GhostRecording = nullptr;
Fixpoint recorder_z_offset = Fixpoint::from_raw(0);

namespace {

constexpr int MAX_LOG = 999;
// The longest name these limits allow is "recfffff.3e7": five hex digits of flight and three of
// log, since 999 is 3e7.
constexpr int MAX_FLIGHT = 0xFFFFF;
constexpr Fixpoint MINUS_ONE = Fixpoint::from_int(-1);
constexpr int RECORD_BUFFER = 0;
constexpr const char* RECORD_TEST_TAPE = "record.tst";
constexpr const char* RECORD_FOLDER = "record";

// A negative flight passes: get_log_rec_name turns it into the wildcard pattern, and
// delete_all_log_recs sends -1 to have only the log checked.
void check_log_flight(int log, int flight) {
  if (log < 0 || log > MAX_LOG || flight > MAX_FLIGHT) DbgError(1, "Bad log/flight number!  %d  %d", log, flight);
}

void check_lesson(int lesson) {
  if (lesson < 0) DbgError(1, "YO! Lesson number %d won't work, now will it?", lesson);
}

// The recorded object's grid cell: the player's aircraft object's repeat.
void aircraft_cell(int32_t& x, int32_t& y) {
  const _PelorObj* obj = physics_services().aircraft_object();
  x = obj ? obj->repeat_x : 0;
  y = obj ? obj->repeat_y : 0;
}

// The slot's time field.
void put_slot_time(uint8_t* slot, Fixpoint t) {
  RStatusChange e;
  get_status(slot, e);
  e.time = t;
  put_status(e, slot);
}

bool is_hex(const char* s, size_t n) {
  if (n == 0) return false;
  for (size_t i = 0; i < n; i++)
    if (!isxdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

}  // namespace

void tape_world_extents(int& x, int& y) {
  const Land* land = wrldload_world ? wrldload_world->land : nullptr;
  x = land ? land->across * TAPE_EXTENT_PER_TILE : 0;
  y = land ? land->down * TAPE_EXTENT_PER_TILE : 0;
}

int tape_world_base_altitude() { return wrldload_world ? wrldload_world->places[12].data.y : 0; }

Recording::Recording(Fixpoint now, long, int place, int plane) : place_(place), plane_(plane), now_(now) {
  blocks_.reset(new (std::nothrow) RecordingEntry[3]());
  if (!blocks_) DbgError(1, "Failed to malloc recorder memory!");
  stop();
  set_speed(Fixpoint::from_int(1));
  rewind();
  // Must follow rewind(), which sets the interval to 0.2 s; a new deck starts with 0.25 s.
  sample_interval_ = TAPE_QUARTER;
  // A zero axis lies a full unit from any real one, more than TAPE_TURN, so the deck's first
  // get_state takes a sample although no time has passed.
  last_axis_ = QVec3(Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0));
}

Recording::~Recording() {
  close_recording_tape();
  playback_tape_.reset();
}

int Recording::snapshot(Fixpoint now) {
  now_ = now;
  if (TapeCallback owed = owed_callback_) {
    // Cleared before it runs, so a callback that owes another one keeps it for the next snapshot.
    owed_callback_ = nullptr;
    owed();
  }
  // Recording goes first and so stores the aircraft as it stood before this frame's playback step
  // moves it.
  if (recording_status_ == TAPE_RUNNING) get_state();
  if (playback_status_ != TAPE_PLAYING) return 1;
  return set_state() == 1 && played_is_player() ? 0 : 1;
}

// ---------------------------------------------------------------- blocks

void Recording::save_current_block() {
  if (recording_tape_ && record_buffer_block_ == current_recording_block_) save_record_block(record_buffer_block_);
}

// With 3 blocks on the tape, n may be 0 to 2 (overwrite) or 3 (append); a larger n would leave a
// gap and is refused.
int Recording::save_record_block(int n) {
  if (!recording_tape_ || n != record_buffer_block_ || n < 0 || n > recording_tape_->entry_count()) return 0;
  return recording_tape_->recwrite(*block_area(RECORD_BUFFER), n) ? 1 : 0;
}

// Overwrites the buffer without saving it, so a caller must write an unsaved block first, as
// writable_block does.
int Recording::load_record_block(int n) {
  if (!recording_tape_ || n < 0) return 0;
  const int count = recording_tape_->entry_count();
  if (n > count) return 0;
  RecordingEntry& b = *block_area(RECORD_BUFFER);
  // A block read back that its counters do not fit starts afresh.
  if (n == count || !recording_tape_->recread(b, n) || !b.valid()) {
    b.last_sample = -1;
    b.first_status = TAPE_SLOTS;
    // Makes a status due at the next sample get_state takes, so the fresh block gets its own
    // event.
    last_status_.time = MINUS_ONE;
  }
  record_buffer_block_ = n;
  current_recording_block_ = n;
  return 1;
}

RecordingEntry* Recording::get_recording_block() { return get_recording_block(current_recording_block_); }

RecordingEntry* Recording::get_recording_block(int n) {
  if (record_buffer_block_ == n || load_record_block(n)) return block_area(RECORD_BUFFER);
  return nullptr;
}

// Samples fill a block's slots upwards from 0, events downwards from the top, and both share this
// one check for room. The full block is written before the next is asked for, because
// load_record_block accepts a number only up to the tape's count: with blocks 0 to 2 stored and
// block 3 full, block 4 can begin only once 3 is on the tape.
RecordingEntry* Recording::writable_block(const char* caller) {
  RecordingEntry* b = get_recording_block();
  if (b && b->full()) {
    save_record_block(current_recording_block_);
    b = get_recording_block(current_recording_block_ + 1);
    // The buffer is reused, so its top slot can still hold the previous block's first event; time
    // -1 marks it until this block's first event lands there.
    if (b) put_slot_time(b->slot[TAPE_SLOTS - 1], MINUS_ONE);
  }
  if (!b) DbgError(1, "Cannot get recording block in %s", caller);
  return b;
}

// The counter moves before the slot is filled (-1 becomes 0 in an empty block), so the caller has
// to fill the slot it gets.
uint8_t* Recording::next_recording_sample() {
  RecordingEntry* b = writable_block("RStatusChange * Recording::next_recording_sample()");
  return b ? b->slot[++b->last_sample] : nullptr;
}

uint8_t* Recording::next_recording_status_sample() {
  RecordingEntry* b = writable_block("RStatusChange * Recording::next_recording_status_sample()");
  return b ? b->slot[--b->first_status] : nullptr;
}

// ---------------------------------------------------------------- tapes

void Recording::close_recording_tape() {
  if (!recording_tape_) return;
  // Needs the tape and the buffer's block number, so it comes before both are dropped. Clearing
  // the number afterwards keeps the next tape's block 0 from being answered out of this tape's
  // buffer.
  save_current_block();
  recording_tape_.reset();
  clear_recording_buffers();
}

int Recording::set_recording_tape(const char* name) {
  close_recording_tape();
  RecordingHeader h;
  h.place = place_;
  h.plane = plane_;
  tape_world_extents(h.extent_x, h.extent_y);
  // A tape that cannot be made has ended the program there.
  recording_tape_ = std::make_unique<TapeFile>(h, &pelorDatapath, name);
  clear_recording_buffers();
  current_recording_block_ = 0;
  recording_time_ = Fixpoint::from_raw(0);
  return 1;
}

int Recording::set_recording_tape(int lesson) {
  if (lesson >= TAPE_LESSONS) DbgError(1, "RECORDING::load Could not open lesson%d.\n", lesson);
  check_lesson(lesson);
  if (lesson < 0 || lesson >= TAPE_LESSONS) return 0;
  char name[TAPE_NAME_MAX];
  get_demo_name(lesson, name);
  set_recording_tape(name);
  if (!recording_tape_ || !recording_tape_->ok()) DbgError(1, "Could not open %s", name);
  return 1;
}

void Recording::eject_recording_tape() {
  recording_time_ = Fixpoint::from_raw(0);
  close_recording_tape();
}

void Recording::eject_tapes() {
  eject_playback_tape();
  eject_recording_tape();
}

// ---------------------------------------------------------------- recording

void Recording::start_recording() {
  if (!hoops_running) {
    if (crashed_) return;
    recorder_z_offset = Fixpoint::from_raw(0);
  }
  recording_status_ = TAPE_RUNNING;
  if (!recording_tape_) set_recording_tape(RECORD_TEST_TAPE);
  // Lets tape time run on without the pause: stopped at 12 s and resumed at clock 100 s, the base
  // is 88 s and the next time is again 12 s. It follows the tape's insertion, which zeroes
  // recording_time_.
  recording_base_ = now_ - recording_time_;
  get_state();
}

void Recording::stop_recording() {
  if (recording_status_ == TAPE_RUNNING) get_state();
  recording_status_ = TAPE_STOPPED;
}

int Recording::get_state() {
  if (crd_incrash) crashed_ = 1;
  const Fixpoint t = now_ - recording_base_;
  const QVec3 axis(aircraft_orientation.m[0][1], aircraft_orientation.m[1][1], aircraft_orientation.m[2][1]);
  // A step is skipped only when both the time and the turn are small. A change of 0.3 in a unit
  // axis is about 17 degrees, so a fast turn is sampled between intervals.
  if (t - recording_time_ < sample_interval_ && (axis - last_axis_).length() < TAPE_TURN) return 1;

  recording_time_ = t;
  uint8_t* slot = next_recording_sample();
  if (!slot) return 1;
  const Matrix33& m = aircraft_orientation;
  RPosition s;
  s.time = t;
  s.position = aircraft_position;
  s.position.z -= recorder_z_offset;
  s.second = axis;
  s.nose = -QVec3(m.m[0][0], m.m[1][0], m.m[2][0]);
  s.third = QVec3(m.m[0][2], m.m[1][2], m.m[2][2]);
  s.velocity = aircraft_velocity;
  s.elevator = offsety;
  s.aileron = offsetx;
  s.rudder = control_angle;
  // What this field means depends on the plane, so a reader needs the plane number in the tape's
  // header to interpret it.
  s.engine = plane_ == 4 ? throttle_setting : engine_RPM();
  put_sample(s, slot);
  last_axis_ = axis;

  int32_t cx, cy;
  aircraft_cell(cx, cy);
  // Tested after the sample has its slot: if that began a new block, last_status_.time is now -1
  // and the block gets a status even though smoke and cell are unchanged.
  const bool due = last_status_.smoke != uint8_t(tape_loop.smoke()) || last_status_.cell_x != cx ||
                   last_status_.cell_y != cy || last_status_.time == MINUS_ONE || crd_incrash;
  if (!due) return 1;
  RStatusChange e;
  if (!crd_incrash) {
    add_status(e);
    return 1;
  }
  e.kind = RSC_CRASH;
  add_status(e);
  // Comes after add_status, which refuses events once the deck is stopped. stop_recording calls
  // get_state again, but recording_time_ and last_axis_ already match this step, so the inner call
  // returns at the interval test and does not recurse further.
  stop_recording();
  crashed_ = 1;
  return 1;
}

// Only the caller's kind and its own data are kept; time, smoke and cell are overwritten with the
// current ones.
int Recording::add_status(const RStatusChange& caller) {
  if (recording_status_ != TAPE_RUNNING) return 0;
  if (caller.kind == RSC_VIEW && !incremental_) return 0;
  const Fixpoint t = now_ - recording_base_;
  uint8_t* slot = next_recording_status_sample();
  if (!slot) return 0;
  RStatusChange e = caller;
  e.time = t;
  e.smoke = uint8_t(tape_loop.smoke());
  aircraft_cell(e.cell_x, e.cell_y);
  put_status(e, slot);
  // Set last because taking the slot may begin a new block and reset the time to -1; this event
  // then counts as that block's status.
  last_status_ = e;
  return 1;
}

void Recording::add_voice_event(int id) {
  RStatusChange e;
  e.kind = RSC_VOICE;
  e.set_speech_id(id);
  add_status(e);
}

// ---------------------------------------------------------------- names

void get_log_rec_name(int log, int flight, char* out) {
  check_log_flight(log, flight);
  if (flight < 0)
    snprintf(out, TAPE_NAME_MAX, "rec*.%x", unsigned(log));
  else
    snprintf(out, TAPE_NAME_MAX, "rec%x.%x", unsigned(flight), unsigned(log));
}

// Unlike the plain name, this needs TAPE_NAME_MAX + 8 bytes in out, to make room for "record/".
void get_log_rec_target(int log, int flight, char* out) {
  char name[TAPE_NAME_MAX];
  get_log_rec_name(log, flight, name);
  snprintf(out, TAPE_NAME_MAX + 8, "%s/%s", RECORD_FOLDER, name);
}

void delete_log_rec(int log, int flight) {
  char name[TAPE_NAME_MAX];
  get_log_rec_name(log, flight, name);
  char found[DATAPATH_NAME_MAX];
  if (DatapathFind(&pelorDatapath, name, found, sizeof found)) del_file(found);
}

// For log 10 the suffix is ".a": "rec1f.a" goes, "rec.a" stays for want of a flight number, and
// "rec1.1a" stays because the dot is part of the comparison. Letter case is ignored.
void delete_all_log_recs(int log) {
  check_log_flight(log, -1);
  char suffix[16];
  snprintf(suffix, sizeof suffix, ".%x", unsigned(log));
  const size_t tail = strlen(suffix);
  const std::string folder = game_path(RECORD_FOLDER);
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return;
  std::vector<std::filesystem::path> doomed;
  for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = item.path().filename().string();
    // "rec", the flight in hex, "." and the log in hex: nothing else.
    const char* s = file.c_str();
    if (file.size() <= 3 + tail || strncasecmp(s, "rec", 3) != 0) continue;
    if (strcasecmp(s + file.size() - tail, suffix) != 0 || !is_hex(s + 3, file.size() - 3 - tail)) continue;
    if (item.is_regular_file(ec)) doomed.push_back(item.path());
  }
  // Removed only after the listing ends, since whether an iterator sees changes made to its folder
  // meanwhile is unspecified. A file that cannot be removed is passed over.
  for (const auto& path : doomed) std::filesystem::remove(path, ec);
}

// Makes one level only, so the game folder must exist; a plain file of the same name makes mkdir
// fail and gives false.
bool make_record_folder() {
  const std::string path = game_path(RECORD_FOLDER);
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_directory(path, ec)) return true;
  if (path.empty() || mkdir(path.c_str(), 0777) != 0) {
    DbgWarning("Can't make the folder %s\n", RECORD_FOLDER);
    return false;
  }
  return true;
}

void get_demo_name(int lesson, char* out) {
  check_lesson(lesson);
  if (lesson >= 0 && lesson < 10)
    snprintf(out, TAPE_NAME_MAX, "demo.0%d", lesson);
  else if (lesson >= 10 && lesson < 100)
    snprintf(out, TAPE_NAME_MAX, "demo.%d", lesson);
}

bool get_where_which_from_recording(int log, int flight, int& where, int& which) {
  char name[TAPE_NAME_MAX];
  get_log_rec_name(log, flight, name);
  // A temporary deck reads the tape header, leaving the flight's own decks alone. Its zero place
  // and plane are placeholders; the results come from the tape, which closes when the deck goes
  // out of scope.
  Recording deck(Fixpoint::from_raw(0), 20000, 0, 0);
  deck.set_playback_tape(name);
  if (!deck.has_playback_tape()) return false;
  where = deck.get_playback_place();
  which = deck.get_playback_plane();
  return true;
}
