/*
 * Turns course files into memory structures and back, one field at a fixed byte offset at a time,
 * so neither the machine's byte order nor struct padding matters. hoop_parse_course and
 * hoop_course_bytes handle a whole file and call the get and put pairs for its blocks. Each pair
 * must keep the same offsets, or a saved course reads back changed.
 */
#include "hoopfile.h"

#include <cstring>

namespace {

// The bytes are joined as unsigned values and made signed last, because shifting a set top bit
// into a signed int is not well defined.
int32_t get32(const uint8_t* b) { return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24); }
int16_t get16(const uint8_t* b) { return int16_t(uint16_t(b[0] | b[1] << 8)); }
void put32(int32_t v, uint8_t* b) {
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; i++) b[i] = uint8_t(u >> (8 * i));
}
void put16(int16_t v, uint8_t* b) {
  b[0] = uint8_t(uint16_t(v));
  b[1] = uint8_t(uint16_t(v) >> 8);
}
Fixpoint getf(const uint8_t* b) { return Fixpoint::from_raw(get32(b)); }
void putf(Fixpoint v, uint8_t* b) { put32(v.raw(), b); }

}  // namespace

// Splits and misses are interleaved in 20-byte rows, while names and codes follow as tables of
// their own. Run 2 has its splits at 40, its misses at 56, its name at 140 and its code at 208.
void hoop_get_records(const uint8_t* b, HoopRecords& r) {
  for (int k = 0; k < HOOP_RUNS; k++) {
    for (int s = 0; s < HOOP_SPLITS; s++) r.split[k][s] = getf(b + 20 * k + 4 * s);
    r.missed[k] = get32(b + 20 * k + 16);
    std::memcpy(r.name[k], b + 100 + 20 * k, HOOP_NAME);
    // A name of 20 characters keeps its first 19.
    r.name[k][HOOP_NAME - 1] = 0;
    r.code[k] = get32(b + 200 + 4 * k);
  }
}

void hoop_put_records(const HoopRecords& r, uint8_t* b) {
  for (int k = 0; k < HOOP_RUNS; k++) {
    for (int s = 0; s < HOOP_SPLITS; s++) putf(r.split[k][s], b + 20 * k + 4 * s);
    put32(r.missed[k], b + 20 * k + 16);
    std::memcpy(b + 100 + 20 * k, r.name[k], HOOP_NAME);
    b[100 + 20 * k + HOOP_NAME - 1] = 0;
    put32(r.code[k], b + 200 + 4 * k);
  }
}

void hoop_get_start(const uint8_t* b, MOVRA_hoop_record& s) {
  for (int i = 0; i < 8; i++) s.quat[i] = getf(b + 4 * i);
  for (int i = 0; i < 3; i++) s.pos[i] = getf(b + 32 + 4 * i);
  s.speed = getf(b + 44);
  s.repeat[0] = get16(b + 48);
  s.repeat[1] = get16(b + 50);
}

void hoop_put_start(const MOVRA_hoop_record& s, uint8_t* b) {
  for (int i = 0; i < 8; i++) putf(s.quat[i], b + 4 * i);
  for (int i = 0; i < 3; i++) putf(s.pos[i], b + 32 + 4 * i);
  putf(s.speed, b + 44);
  put16(s.repeat[0], b + 48);
  put16(s.repeat[1], b + 50);
}

void hoop_get_entry(const uint8_t* b, HoopEntry& e) {
  e.rec.kind = b[0];
  e.rec.size = b[1];
  e.rec.colour = b[2];
  e.rec.mark = b[3];
  e.rec.number = uint16_t(get16(b + 4));
  std::memcpy(e.rec.unused, b + 6, 6);
  // Bytes 12 to 15 are the pointer's place and are skipped; the caller makes the world object and
  // fills this in.
  e.rec.obj = nullptr;
  e.position = QVec3(getf(b + 16), getf(b + 20), getf(b + 24));
  for (int i = 0; i < 9; i++) e.orientation.m[i / 3][i % 3] = getf(b + 28 + 4 * i);
  e.cell_x = get16(b + 64);
  e.cell_y = get16(b + 66);
}

void hoop_put_entry(const HoopEntry& e, uint8_t* b) {
  b[0] = e.rec.kind;
  b[1] = e.rec.size;
  b[2] = e.rec.colour;
  b[3] = e.rec.mark;
  put16(int16_t(e.rec.number), b + 4);
  std::memcpy(b + 6, e.rec.unused, 6);
  put32(0, b + 12);
  putf(e.position.x, b + 16);
  putf(e.position.y, b + 20);
  putf(e.position.z, b + 24);
  for (int i = 0; i < 9; i++) putf(e.orientation.m[i / 3][i % 3], b + 28 + 4 * i);
  put16(e.cell_x, b + 64);
  put16(e.cell_y, b + 66);
}

// For n = 10 the start is 0, the checkpoints 2, 5 and 7 and the finish 9. For n = 4 the third
// checkpoint would be 3, but the finish is tested first and wins. A special hoop in one of these
// places leaves that role unfilled. Kind 0xC1 at i = 0 becomes 0xC6.
uint8_t hoop_typed_kind(int i, int n, uint8_t kind) {
  if ((kind & HOOP_KIND_MASK) == HOOP_SPECIAL) return kind;
  uint8_t k = HOOP_PLAIN;
  if (n >= 4) {
    if (i == 0)
      k = HOOP_START;
    else if (i == n - 1)
      k = HOOP_FINISH;
    else if (i == n / 4)
      k = HOOP_SPLIT0;
    else if (i == n / 2)
      k = HOOP_SPLIT1;
    else if (i == 3 * n / 4)
      k = HOOP_SPLIT2;
  }
  return uint8_t((kind & ~HOOP_KIND_MASK) | k);
}

int hoop_file_count(const uint8_t* header, long file_size) {
  const int n = get16(header);
  // The range comes first because a negative count turned into size_t below would become huge. A
  // file longer than its hoops need is accepted.
  if (n < 0 || n > HOOP_MAX) return -1;
  if (file_size < long(HOOP_FIXED_SIZE + HOOP_ENTRY_SIZE * size_t(n))) return -1;
  return n;
}

bool hoop_orientation_sound(const Matrix33& m) {
  const Fixpoint most = Fixpoint::from_int(2), least = Fixpoint::from_int(-2);
  for (const auto& row : m.m)
    for (const Fixpoint& e : row)
      if (e > most || e < least) return false;
  return true;
}

std::vector<uint8_t> hoop_course_bytes(const HoopCourseFile& c) {
  // The zero fill supplies the header's two pointer fields, bytes 2 to 9, which nothing below
  // writes. The stored count comes from the hoops vector, so c.count need not be set.
  std::vector<uint8_t> b(HOOP_FIXED_SIZE + HOOP_ENTRY_SIZE * c.hoops.size(), 0);
  hoop_put_records(c.records, b.data());
  uint8_t* h = b.data() + HOOP_RECORDS_SIZE;
  put16(int16_t(c.hoops.size()), h);
  std::memcpy(h + 10, c.rest.bytes, sizeof c.rest.bytes);
  hoop_put_start(c.start, h + HOOP_HEADER_SIZE);
  for (size_t i = 0; i < c.hoops.size(); i++) hoop_put_entry(c.hoops[i], b.data() + HOOP_FIXED_SIZE + HOOP_ENTRY_SIZE * i);
  return b;
}

bool hoop_parse_course(const std::vector<uint8_t>& b, HoopCourseFile& c) {
  // The size must be known to cover the fixed blocks before the count is read from them. Both
  // refusals come before the first write to c, so a refused file leaves it unchanged.
  if (b.size() < HOOP_FIXED_SIZE) return false;
  const uint8_t* h = b.data() + HOOP_RECORDS_SIZE;
  const int n = hoop_file_count(h, long(b.size()));
  if (n < 0) return false;
  hoop_get_records(b.data(), c.records);
  c.count = int16_t(n);
  std::memcpy(c.rest.bytes, h + 10, sizeof c.rest.bytes);
  hoop_get_start(h + HOOP_HEADER_SIZE, c.start);
  c.hoops.assign(size_t(n), HoopEntry{});
  for (int i = 0; i < n; i++) hoop_get_entry(b.data() + HOOP_FIXED_SIZE + HOOP_ENTRY_SIZE * size_t(i), c.hoops[size_t(i)]);
  return true;
}
