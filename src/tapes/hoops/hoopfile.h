// A hoop course file as it lies on the disk: the five best runs, the
// course header, the start state and the hoops, little-endian without
// padding, read and written field by field. Pointer fields are written as
// 0 and never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fixpp.h"
#include "matrix33.h"
#include "qvec3.h"
#include "resets.h"

constexpr int HOOP_RUNS = 5;
constexpr int HOOP_SPLITS = 4;
constexpr int HOOP_NAME = 20;  // 19 characters and the end
constexpr int HOOP_MAX = 256;  // the pointer array's entries

constexpr size_t HOOP_RECORDS_SIZE = 220;
constexpr size_t HOOP_HEADER_SIZE = 36;
constexpr size_t HOOP_START_SIZE = 52;
constexpr size_t HOOP_FIXED_SIZE = HOOP_RECORDS_SIZE + HOOP_HEADER_SIZE + HOOP_START_SIZE;  // 308
constexpr size_t HOOP_ENTRY_SIZE = 68;  // record 16, position 12, orientation 36, cell 4

// The records block: the five best runs, best first; a finish time
// (split 3) of 0 marks an empty entry.
struct HoopRecords {
  Fixpoint split[HOOP_RUNS][HOOP_SPLITS];
  int32_t missed[HOOP_RUNS];
  char name[HOOP_RUNS][HOOP_NAME];
  int32_t code[HOOP_RUNS];  // 6 + 16 x aircraft type
};

// Hoop kinds.
enum : uint8_t {
  HOOP_PLAIN = 1,
  HOOP_SPECIAL = 2,  // skipping it costs 4 s more
  HOOP_SPLIT0 = 3,
  HOOP_SPLIT1 = 4,
  HOOP_SPLIT2 = 5,
  HOOP_START = 6,
  HOOP_FINISH = 7,
};
constexpr uint8_t HOOP_KIND_MASK = 0x3F;
constexpr uint8_t HOOP_PULSING = 0x40;
// Marks.
enum : uint8_t { HOOP_UNFLOWN = 0, HOOP_PASSED = 32, HOOP_MISSED = 64 };

struct _PelorObj;

// One hoop's 16-byte record; in memory it also holds its world object.
struct HoopRecord {
  uint8_t kind;  // bits 0..5 the kind, bit 6 pulsing, bit 7 kept
  uint8_t size;
  uint8_t colour;
  uint8_t mark;
  uint16_t number;
  uint8_t unused[6];
  _PelorObj* obj;  // 0 in the file
};

// One hoop as stored: its record, the object's position (world units in
// its cell), orientation and grid cell.
struct HoopEntry {
  HoopRecord rec;
  QVec3 position;
  Matrix33 orientation;
  int16_t cell_x, cell_y;
};

// The course header's stored bytes beyond the count and the two pointers.
struct HoopHeaderRest {
  uint8_t bytes[26];
};

// A course file in memory.
struct HoopCourseFile {
  HoopRecords records;
  int16_t count;
  HoopHeaderRest rest;
  MOVRA_hoop_record start;
  std::vector<HoopEntry> hoops;
};

void hoop_get_records(const uint8_t* b, HoopRecords& r);
void hoop_put_records(const HoopRecords& r, uint8_t* b);
void hoop_get_start(const uint8_t* b, MOVRA_hoop_record& s);
void hoop_put_start(const MOVRA_hoop_record& s, uint8_t* b);
void hoop_get_entry(const uint8_t* b, HoopEntry& e);
void hoop_put_entry(const HoopEntry& e, uint8_t* b);

// The kind byte a retyping gives hoop i of n: the start first, the
// finish last, the three checkpoints at a quarter, half and three
// quarters (the third only before the finish); a course of fewer than 4
// hoops has neither start nor finish. A special hoop keeps its kind, and
// bits 6 and 7 are kept.
uint8_t hoop_typed_kind(int i, int n, uint8_t kind);

// The hoop count of a course header, or -1 when it is outside 0..256 or
// the file's size does not hold that many hoops.
int hoop_file_count(const uint8_t* header, long file_size);

// Whether a stored orientation can be drawn: a hoop's axes, not always
// quite square nor of unit length, but no entry beyond 2 either way. Larger
// ones make the drawing's transforms overflow.
bool hoop_orientation_sound(const Matrix33& m);

// The whole file; parsing refuses a file whose count does not fit it.
std::vector<uint8_t> hoop_course_bytes(const HoopCourseFile& c);
bool hoop_parse_course(const std::vector<uint8_t>& bytes, HoopCourseFile& c);
