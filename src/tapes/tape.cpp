/*
 * Moves the tape's header, blocks, samples and events between their structs and fixed byte
 * layouts. The helpers at the top advance a cursor passed by reference, so in the sample functions
 * the order of the calls is the layout; the header, block and event functions use explicit
 * offsets. The record codec passes a block's slots through as raw bytes, which take on meaning
 * only in the sample and event functions. Each put and its get must change together.
 */
#include "tape.h"

#include <cstring>

#include "qzbytes.h"

namespace {

void put_fix(uint8_t*& b, Fixpoint v) {
  PutLE32(b, uint32_t(v.val));
  b += 4;
}

Fixpoint get_fix(const uint8_t*& b) {
  const Fixpoint v = Fixpoint::from_raw(GetLE32s(b));
  b += 4;
  return v;
}

void put_vec(uint8_t*& b, const QVec3& v) {
  put_fix(b, v.x);
  put_fix(b, v.y);
  put_fix(b, v.z);
}

QVec3 get_vec(const uint8_t*& b) {
  // Declarators are evaluated left to right, so the cursor yields x, then y, then z. Passing the
  // three calls straight to the constructor would leave their order unspecified and could swap
  // components.
  const Fixpoint x = get_fix(b), y = get_fix(b), z = get_fix(b);
  return QVec3(x, y, z);
}

// Offsets of the kind data inside RStatusChange::data (slot offset - 14).
constexpr size_t KIND_AT = 14;
// The speech id and the view mode share bytes 0..3 of data, so the event's kind decides which one
// is there.
constexpr size_t SPEECH_AT = 14 - KIND_AT;
constexpr size_t VIEW_AT = 14 - KIND_AT;
constexpr size_t MODEL_AT = 22 - KIND_AT;
// 52 - 14 = 38, so the look code takes bytes 38 and 39 of the 48 in data.
constexpr size_t LOOK_AT = 52 - KIND_AT;

}  // namespace

void RecordCodec<RecordingHeader>::put(const RecordingHeader& h, uint8_t* b) {
  // The one-byte version puts the following integers at odd offsets (1, 5, 9, 13), which a plain
  // copy of the padded struct would not match.
  b[0] = uint8_t(h.version);
  PutLE32(b + 1, uint32_t(h.place));
  PutLE32(b + 5, uint32_t(h.plane));
  PutLE32(b + 9, uint32_t(h.extent_x));
  PutLE32(b + 13, uint32_t(h.extent_y));
  b[17] = h.zero;
}

void RecordCodec<RecordingHeader>::get(const uint8_t* b, RecordingHeader& h) {
  h.version = int8_t(b[0]);
  h.place = GetLE32s(b + 1);
  h.plane = GetLE32s(b + 5);
  h.extent_x = GetLE32s(b + 9);
  h.extent_y = GetLE32s(b + 13);
  h.zero = b[17];
}

void RecordCodec<RecordingEntry>::put(const RecordingEntry& e, uint8_t* b) {
  memcpy(b, e.slot, sizeof e.slot);
  // The slots take 50 * 80 = 4000 bytes, so the counters lie at 4000 and 4004.
  PutLE32(b + sizeof e.slot, uint32_t(e.first_status));
  PutLE32(b + sizeof e.slot + 4, uint32_t(e.last_sample));
}

void RecordCodec<RecordingEntry>::get(const uint8_t* b, RecordingEntry& e) {
  memcpy(e.slot, b, sizeof e.slot);
  e.first_status = GetLE32s(b + sizeof e.slot);
  e.last_sample = GetLE32s(b + sizeof e.slot + 4);
}

bool tape_header_valid(const RecordingHeader& h) {
  return h.version == TAPE_VERSION && h.place >= 0 && h.place < TAPE_PLACES && h.plane >= 0 && h.plane < TAPE_PLANES;
}

int32_t RStatusChange::speech_id() const { return GetLE32s(data + SPEECH_AT); }
void RStatusChange::set_speech_id(int32_t id) { PutLE32(data + SPEECH_AT, uint32_t(id)); }
int32_t RStatusChange::view_mode() const { return GetLE32s(data + VIEW_AT); }
int32_t RStatusChange::camera_model() const { return GetLE32s(data + MODEL_AT); }
void RStatusChange::set_view(int32_t mode, int32_t model) {
  PutLE32(data + VIEW_AT, uint32_t(mode));
  PutLE32(data + MODEL_AT, uint32_t(model));
}
int16_t RStatusChange::look_code() const { return GetLE16s(data + LOOK_AT); }
void RStatusChange::set_look_code(int16_t look) { PutLE16(data + LOOK_AT, uint16_t(look)); }

void put_sample(const RPosition& p, uint8_t* slot) {
  // One time, five vectors of three and four controls make 20 values of 4 bytes, exactly the 80 of
  // a slot; another field would run into the next slot.
  uint8_t* b = slot;
  put_fix(b, p.time);
  put_vec(b, p.position);
  put_vec(b, p.second);
  put_vec(b, p.nose);
  put_vec(b, p.third);
  put_vec(b, p.velocity);
  put_fix(b, p.elevator);
  put_fix(b, p.aileron);
  put_fix(b, p.rudder);
  put_fix(b, p.engine);
}

void get_sample(const uint8_t* slot, RPosition& p) {
  const uint8_t* b = slot;
  p.time = get_fix(b);
  p.position = get_vec(b);
  p.second = get_vec(b);
  p.nose = get_vec(b);
  p.third = get_vec(b);
  p.velocity = get_vec(b);
  p.elevator = get_fix(b);
  p.aileron = get_fix(b);
  p.rudder = get_fix(b);
  p.engine = get_fix(b);
}

void put_status(const RStatusChange& e, uint8_t* slot) {
  PutLE32(slot, uint32_t(e.time.val));
  PutLE32(slot + 4, uint32_t(e.cell_x));
  PutLE32(slot + 8, uint32_t(e.cell_y));
  slot[12] = e.smoke;
  slot[13] = uint8_t(e.kind);
  // The accessors already keep data in tape byte order, so it is copied unchanged.
  memcpy(slot + KIND_AT, e.data, sizeof e.data);
}

void get_status(const uint8_t* slot, RStatusChange& e) {
  e.time = Fixpoint::from_raw(GetLE32s(slot));
  e.cell_x = GetLE32s(slot + 4);
  e.cell_y = GetLE32s(slot + 8);
  e.smoke = slot[12];
  e.kind = int8_t(slot[13]);
  memcpy(e.data, slot + KIND_AT, sizeof e.data);
}

std::ostream& operator<<(std::ostream& os, RecordingHeader& h) { return os << "HEader!  Where = " << h.place; }

std::ostream& operator<<(std::ostream& os, RecordingEntry&) { return os << "REntry!"; }
