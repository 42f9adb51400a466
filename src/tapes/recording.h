// The tape deck: one Recording records the player's aircraft onto one tape
// and at the same time plays another onto any world object (the player's
// aircraft, the ghost, the tow plane), interpolating between the samples
// around the tape time and across the world's wrap-around. Played onto the
// player's aircraft it also writes the physics state, so instruments,
// sound, cameras and judging see the replayed flight.
//
// A flight has the deck `recording` (every flight) and, on a hoop course,
// `GhostRecording`; the frame loop snapshots the ghost deck first, then the
// flight deck, once a frame with the simulation clock.
//
// The block buffers start zeroed: event slots keep their last 18 bytes
// from whatever the buffer held before, which is never heap garbage. Every
// block a player loads is checked (-1 <= last sample < first status <= 50)
// and so is the header (version 1, place 0..10, plane 0..4); a tape failing
// either is no tape, with a warning naming it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fixpp.h"
#include "qvec3.h"
#include "tape.h"
#include "tapepos.h"

struct _PelorObj;

// The end-of-tape callback of a played tape.
typedef unsigned char (*TapeCallback)();

// Recording and playback states.
enum : int { TAPE_RUNNING = 0, TAPE_PLAYING = 1, TAPE_STOPPED = 2 };

// 0.25 s: a new deck's sample interval and the tape time a rewind starts at.
constexpr Fixpoint TAPE_QUARTER = Fixpoint::from_raw(0x4000);
// 0.2 s: the sample interval from the first rewind on.
constexpr Fixpoint TAPE_REWOUND_INTERVAL = Fixpoint::from_raw(0x3333);
// The orientation's second column moved this far takes a sample at once.
constexpr Fixpoint TAPE_TURN = Fixpoint::from_raw(0x4CCC);
// Samples further apart than this in x or y lie on either side of the
// world's edge.
constexpr Fixpoint TAPE_WRAP_GAP = Fixpoint::from_raw(0x640000);
// A tape time is never below this.
constexpr Fixpoint TAPE_MIN_TIME = Fixpoint::from_raw(65);
constexpr int TAPE_LESSONS = 35;

class Recording {
 public:
  // unused: every caller passes 20000. A block area that cannot be had is
  // fatal.
  Recording(Fixpoint now, long unused, int place, int plane);
  virtual ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // ---- playback (the deck's virtual operations, in their slot order)
  // Back to tape time 0.25 s; the sample interval becomes 0.2 s. In a
  // crash the crash ends with the aircraft rebuilt, and the cockpit and
  // camera preferences are applied again.
  virtual void rewind();
  // Plays onto the player's aircraft (no tape: stops at once).
  virtual void play();
  virtual void play(_PelorObj* obj);
  virtual void play(_PelorObj* obj, TapeCallback callback);
  // Stops; a replay of the player's aircraft hands it back to the physics
  // at its replayed state. A looping deck starts again.
  virtual void stop();
  // The recording step; 1.
  virtual int get_state();
  // The playback step: 1 when it moved the player's aircraft.
  virtual int set_state();
  // Tape seconds per clock second; 0 is ignored. The tape time goes on
  // from the last step.
  virtual void set_speed(Fixpoint s);
  virtual Fixpoint get_speed();

  // The per-frame entry: records while recording, plays while playing. 0
  // when the tape moved the player's aircraft (it does not fly live this
  // frame), else 1.
  int snapshot(Fixpoint now);

  // ---- recording side
  // Inserts a new tape (made, or emptied, along the game's data path; one
  // that cannot be made ends the program). An inserted tape is closed
  // first, its buffered block written. 1.
  int set_recording_tape(const char* name);
  // A lesson demonstration tape: "demo.0N" or "demo.NN" (lessons 0..34;
  // others are fatal, as is a tape that cannot be made).
  int set_recording_tape(int lesson);
  // Outside a hoop course nothing after a recorded crash; the z offset is
  // then 0. Inserts "record.tst" when no tape is in, goes on from the
  // recording time and takes a sample at once.
  void start_recording();
  // A last step, then stopped; the tape stays in.
  void stop_recording();
  // Writes an event (time, smoke and grid cell of now); 0 when not
  // recording, or for a view event outside incremental mode.
  int add_status(const RStatusChange& e);
  void add_voice_event(int id);
  // Recording time 0; the buffered block written and the tape closed.
  void eject_recording_tape();
  // Both tapes out, the last recorded block written.
  void eject_tapes();
  int get_recording_status() const { return recording_status_; }
  void set_recording_time(Fixpoint t) { recording_time_ = t; }
  Fixpoint get_recording_time() const { return recording_time_; }
  bool crashed() const { return crashed_ != 0; }

  // Recording blocks: block n into the buffer (n equal to the block count
  // starts a new block); 1, or 0 without a tape or past the end.
  int load_record_block(int n);
  // Writes the buffered block when it is block n and the tape can take it.
  int save_record_block(int n);
  RecordingEntry* get_recording_block();
  RecordingEntry* get_recording_block(int n);
  // The slot for the next sample or event, a full block written and the
  // next one begun first; fatal without a block.
  uint8_t* next_recording_sample();
  uint8_t* next_recording_status_sample();
  void clear_recording_buffers() { record_buffer_block_ = -1; }

  // ---- playback side
  void set_playback_time(Fixpoint t);
  Fixpoint get_playback_time() const { return playback_time_; }
  int get_playback_status() const { return playback_status_; }
  // The playback tape's header: -1 without a tape.
  int get_playback_plane();
  int get_playback_place();
  bool has_playback_tape() const { return playback_tape_ != nullptr; }
  // Opens a tape read-only along the game's data path (none when it does
  // not open or its header is refused), rewinds, incremental mode off. 1
  // when the file opened.
  int set_playback_tape(const char* name);
  // The lesson's demonstration tape, incremental (lessons 0..34; others
  // are fatal).
  int load(int lesson);
  void incremental_on() { incremental_ = 1; }
  void incremental_off() { incremental_ = 0; }
  bool incremental() const { return incremental_ != 0; }
  // Incremental mode with the turn and the two offsets given.
  void set_incremental(Fixpoint angle, const QVec3& offset1, const QVec3& offset2) {
    incremental_ = 1;
    incremental_angle_ = angle;
    offset1_ = offset1;
    offset2_ = offset2;
  }
  // Turns the tape's path onto the aircraft's position and heading; 0 when
  // either heading is too near the vertical (the angle stays).
  int setup_incremental();
  void eject_playback_tape();
  void clear_playback_buffers();
  void get_physics_data(QVec3& position, QVec3& velocity, QVec3& acceleration) const;

  // The searches of the playback step: block n (either buffer, else
  // loaded), the block holding tape time t, the samples either side of t,
  // the event in force at t, and the replay of the events before t.
  RecordingEntry* get_playback_block(int n);
  RecordingEntry* get_playback_block(Fixpoint& t);
  RecordingEntry* load_playback_block(int n);
  RecordingEntry* get_playback_status_block(Fixpoint& t);
  int find_playback_sample(Fixpoint& t, RPosition** a, RPosition** b);
  RStatusChange* find_playback_status_sample(Fixpoint& t);
  int scan_through_status(int block, int index, Fixpoint t);
  int handle_event(RStatusChange& e);
  // Interpolation of a coordinate that wrapped between two samples, in a
  // world repeating after extent.
  static Fixpoint block_fix(Fixpoint p1, Fixpoint p2, Fixpoint t1, Fixpoint t2, Fixpoint t, int extent);

  // The state the Parts name, for the recorder display, the ghost and the
  // tests.
  int place() const { return place_; }
  int plane() const { return plane_; }
  bool end_of_tape() const { return end_of_tape_ != 0; }
  // The demonstration flag: a stop rewinds and plays again.
  bool loop_on_stop() const { return loop_on_stop_ != 0; }
  void set_loop_on_stop(bool on) { loop_on_stop_ = on ? 1 : 0; }
  Fixpoint sample_interval() const { return sample_interval_; }
  _PelorObj* played_object() const { return played_obj_; }
  TapeCallback callback() const { return callback_; }
  void set_callback(TapeCallback cb) { callback_ = cb; }
  // The callback is run by the next snapshot (a tape that could not play
  // still owes its end).
  void owe_callback(TapeCallback cb) { owed_callback_ = cb; }
  const RPosition& interpolated() const { return interpolated_; }
  // Where the last step put the played object (physics units inside its
  // repeat) and how fast it moved.
  const QVec3& played_position() const { return played_position_; }
  const QVec3& played_velocity() const { return played_velocity_; }
  Fixpoint incremental_angle() const { return incremental_angle_; }
  Fixpoint now() const { return now_; }
  // The tape time of the clock now.
  Fixpoint tape_time() const;

 private:
  bool played_is_player() const;
  // From block n, the block whose span by the two times holds t (n left at
  // it); null when t lies before the tape.
  RecordingEntry* search_blocks(int& n, Fixpoint t, Fixpoint (*first)(const RecordingEntry&),
                                Fixpoint (*last)(const RecordingEntry&));
  RecordingEntry* block_area(int i) { return &blocks_[i]; }
  // Writes the buffered block when it is the current one and the tape can
  // take it.
  void save_current_block();
  void close_recording_tape();
  // The current recording block, a new one begun when it is full.
  RecordingEntry* writable_block(const char* caller);

  // Deck.
  int place_, plane_;
  uint8_t crashed_ = 0;
  // Playback.
  uint8_t end_of_tape_ = 0;
  uint8_t loop_on_stop_ = 0;
  Fixpoint playback_time_ = Fixpoint::from_raw(0);
  _PelorObj* played_obj_ = nullptr;
  int playback_status_ = TAPE_STOPPED;
  Fixpoint speed_ = Fixpoint::from_int(1);
  Fixpoint playback_base_ = Fixpoint::from_raw(0);
  int sample_index_ = 0;
  int event_index_ = TAPE_SLOTS - 1;
  int event_block_ = 0;
  int buffer_block_[2] = {-1, -1};  // playback buffers A and B
  RPosition current_sample_{};
  RPosition next_sample_{};  // the sample after it, as b
  RPosition interpolated_{};
  RStatusChange event_{};
  QVec3 acceleration_{Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)};
  TapeCallback callback_ = nullptr;
  TapeCallback owed_callback_ = nullptr;
  int current_playback_block_ = 0;
  int incremental_ = 0;
  Fixpoint incremental_angle_ = Fixpoint::from_raw(0);
  QVec3 offset1_{Fixpoint::from_raw(0), Fixpoint::from_raw(0), Fixpoint::from_raw(0)};
  QVec3 offset2_ = offset1_;
  QVec3 played_position_ = offset1_;
  QVec3 played_velocity_ = offset1_;
  // Recording.
  Fixpoint recording_time_ = Fixpoint::from_raw(0);
  std::unique_ptr<TapeFile> recording_tape_;
  std::unique_ptr<TapeFile> playback_tape_;
  RecordingHeader playback_header_;
  std::string playback_name_;  // for the messages about it
  int recording_status_ = TAPE_STOPPED;
  Fixpoint recording_base_ = Fixpoint::from_raw(0);
  int record_buffer_block_ = -1;
  // Block 0 records, 1 and 2 play; zeroed when made.
  std::unique_ptr<RecordingEntry[]> blocks_;
  QVec3 last_axis_ = offset1_;
  RStatusChange last_status_{};
  Fixpoint sample_interval_ = TAPE_QUARTER;
  Fixpoint now_;
  int current_recording_block_ = 0;
};

extern Recording* recording;
extern Recording* GhostRecording;
// Subtracted from z when recording, added when playing.
extern Fixpoint recorder_z_offset;

// Tape names. log is a pilot number 0..999, flight a flight's index in
// that log (0..0xFFFFF); anything else is fatal. A negative flight gives
// the pattern "rec*.<log>". out holds at least TAPE_NAME_MAX bytes.
constexpr int TAPE_NAME_MAX = 32;
void get_log_rec_name(int log, int flight, char* out);
void get_log_rec_target(int log, int flight, char* out);
void delete_log_rec(int log, int flight);
// Deletes every rec<hex>.<log in hex> in "record" (nothing else, and
// nothing when there is no such folder).
void delete_all_log_recs(int log);
// The logged flights' tapes live in the game folder's "record": made when
// missing; false when it cannot be had.
bool make_record_folder();
// "demo.0N", "demo.NN"; nothing for 100 and more; negative is fatal.
void get_demo_name(int lesson, char* out);
// The place and aircraft of a logged flight's tape; false (the outputs
// untouched) when it has none.
bool get_where_which_from_recording(int log, int flight, int& where, int& which);

// The looping demonstration flight of a location ("super." and the
// character '0' + location) played onto the player's aircraft: the flight
// set-up's `demo` start.
void play_demo_tape(Recording& deck, int location);
// The demonstration key: a looping deck stops looping and stops; any other
// starts the demonstration of the deck's location.
void toggle_demo_tape(Recording& deck);

// The loaded world's extents in physics units (0, 0 without a world).
void tape_world_extents(int& x, int& y);
// The loaded world's reference height in whole metres (0 without one).
int tape_world_base_altitude();
