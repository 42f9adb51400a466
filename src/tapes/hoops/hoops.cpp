/*
 * Keeps one hoop course in memory and runs the race over it. Loading fills the records, the start
 * state and the hoop array and makes the world objects. Each frame aircraft_hoop_physics compares
 * the aircraft with its place in the last frame and hands passed hoops to hit_hoop, which charges
 * penalties and calls hoop_deal for the clock and splits. A finish goes through hoop_course_fin
 * into the records, and hoop_recording_closeshop saves them with the tape. These steps share
 * curHoopR, curHoopD and hoopCptr, so loading any course, even for its records alone, drops the
 * present one.
 */
#include "hoops.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "2d.h"
#include "aircraft.h"
#include "arrow.h"
#include "audio.h"
#include "datapath.h"
#include "dbg.h"
#include "fbocode.h"
#include "ghost.h"
#include "inputvars.h"
#include "loopserv.h"
#include "mprintf.h"
#include "logfiles.h"
#include "notepad.h"
#include "objhgt.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "pilotlog.h"
#include "prefs.h"
#include "qzpath.h"
#include "qzsprintf.h"
#include "recording.h"

const Fixpoint start_speed[5] = {Fixpoint::from_int(82), Fixpoint::from_int(71), Fixpoint::from_int(82),
                                 Fixpoint::from_int(82), Fixpoint::from_int(60)};

HoopCourse curHoopC;
HoopCourse* hoopCptr = nullptr;
MOVRA_hoop_record hoopHCS;
HoopRecords curHoopD;
HoopRecords* hoopRec = &curHoopD;
HoopRun curHoopR;
HoopRun* hoopRun = &curHoopR;
int hoop_current_course = -1;
char hoop_file_name[256] = "";
// Penalty seconds gathered for the next penalty line; hit_hoop clears it once they are shown.
int hoop_pending = 0;
int hoop_missed_total = 0;
Fixpoint hoop_arrow_timer;
// How long before the present frame the hoop's plane was crossed, in seconds; clock starts and
// splits are moved back by it.
Fixpoint hoop_crossing;
int hoop_last_hit = -1;
char hoop_split_line[HOOP_LINE] = "", hoop_penalty_line[HOOP_LINE] = "";
uint8_t hoop_message_flag = 0;
Fixpoint hoop_message_time;
uint8_t hoop_ghost_available = 0;
HoopLogData curLogDat;
int hoop_table_group = -1;

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);
constexpr Fixpoint kOne = Fixpoint::from_int(1);
constexpr Fixpoint kLift = Fixpoint::from_raw(0x800000);  // 128.0
constexpr Fixpoint kHoopObjectSize = Fixpoint::from_raw(0x200000);  // 32.0
constexpr Fixpoint kMessageTime = Fixpoint::from_raw(0x30000);   // 3 s
constexpr Fixpoint kArrowTime = Fixpoint::from_raw(0xC000);      // 0.75 s
constexpr Fixpoint kPulsePeriod = Fixpoint::from_int(4);
constexpr Fixpoint kPulseIdle = Fixpoint::from_raw(0x2000);      // 0.125 s
constexpr int kStartOffset = 300;
constexpr int kCollect = 16;
constexpr uint16_t kHoopFlags = 0x8000;
constexpr int kLetterG = 6;
constexpr int kPlaceTexts = 15, kUnplaced = 21;

// The last frame: the aircraft's place and grid cell, as an object.
_PelorObj lframe;
bool lframe_set = false;
Fixpoint lframe_time;

// The panels' table of the group shown.
HoopCourseRow table[16];
// The hoop count the last records read found.
int records_count = 0;

Fixpoint secs(int s) { return Fixpoint::from_int(s); }

const char* text(int item, char* buf, int size) { return get_string(MKREF(HOOP_TEXTS, unsigned(item)), buf, size); }

void append(char* out, int size, const char* s) {
  const size_t n = std::strlen(out);
  // A full buffer is left as it is and a text too long for the rest is cut, so out stays
  // terminated. It must hold a string already, even an empty one.
  if (n + 1 >= size_t(size)) return;
  std::snprintf(out + n, size_t(size) - n, "%s", s);
}
void append_text(char* out, int size, int item) {
  char t[HOOP_LINE];
  append(out, size, text(item, t, sizeof t));
}
void append_time(char* out, int size, Fixpoint t) {
  char s[16];
  hoop_time_string(t, s, sizeof s);
  append(out, size, s);
}

bool running_clock() { return curHoopR.running && curHoopR.start != HOOP_NO_START; }

// The aircraft bits of a record code, -1 outside the five aircraft.
int record_plane(int32_t code) {
  // Undoes the 6 + 16 x aircraft packing: 54 gives 3. An empty record's code 0 gives aircraft 0,
  // not -1, so this alone does not tell whether there is a record.
  const int p = (code >> 4) & 7;
  return p <= 4 ? p : -1;
}

bool read_file(const char* name, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return false;
  out.clear();
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The course file along the data path: under genpile as the game names
// it, or by its own name in the path's folders.
bool find_course(int course, char* out, size_t size) {
  char name[32], full[40];
  hoop_fname_munge(name, course);
  std::snprintf(full, sizeof full, "genpile/%s", name);
  return DatapathFind(&pelorDatapath, full, out, size) || DatapathFind(&pelorDatapath, name, out, size);
}

// Replaces name with bytes through a temporary file; nothing when name
// cannot be written.
void replace_whole(const char* name, const std::vector<uint8_t>& bytes) {
  if (::access(name, F_OK) == 0 && ::access(name, W_OK) != 0) return;
  const std::string temp = temp_name_of(name);
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return;
  // Buffered bytes may fail to reach the disk as late as fclose, so both results count. The old
  // file is touched only after the temporary one is complete.
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::remove(temp.c_str());
    loop_services().disk_full();
    return;
  }
  replace_log_file(temp.c_str(), name);
}

void clear_course_memory() {
  curHoopC.count = 0;
  curHoopC.array = nullptr;
  curHoopC.start = nullptr;
  std::memset(&curHoopC.rest, 0, sizeof curHoopC.rest);
}

void attach_empty() {
  // The old hoops must be freed before clear_course_memory sets the array pointer to null, or they
  // could no longer be reached.
  hoop_clearout();
  hoopCptr = &curHoopC;
  clear_course_memory();
}

// The hoop object for a record at a stored place.
_PelorObj* make_hoop_object(HoopRecord* rec, const HoopEntry& e) {
  QVec3 p;
  // Stored places are in the object's world units while CreateObj takes physics units, hence the
  // conversion; hoop_save_course reads x, y and z straight from the object.
  get_C_land_to_phys(p, e.position);
  _PelorObj* obj = CreateObj(&p, &e.orientation, kHoopObjectSize, rec, kHoopFlags, nullptr, RenderAHoop);
  if (obj) {
    obj->repeat_x = e.cell_x;
    obj->repeat_y = e.cell_y;
    // Its grid references follow its cell.
    RefreshObjRefs(obj);
  }
  return obj;
}

void height_adjustment() {
  if (!hoopCptr || hoopCptr->count == 0) {
    recorder_z_offset = kZero;
    return;
  }
  Fixpoint a = kZero;
  for (int i = 0; i < hoopCptr->count; i++) {
    _PelorObj* o = hoop_rec(i)->obj;
    if (!o) continue;
    const Fixpoint d = TerrainHgtAtObj(o) - o->z;
    // The first hoop sets a even when its d is negative. A course saved after lifting therefore
    // loads with a = -128 and a lift of 0, and does not climb with each save.
    if (i == 0 || d > a) a = d;
  }
  // One lift for the whole course keeps its shape and leaves the hoop nearest the ground, or
  // deepest in it, 128 above the terrain. If that hoop is 20 under the ground, a is 20 and the
  // course rises by 148.
  const Fixpoint lift = a + kLift;
  for (int i = 0; i < hoopCptr->count; i++)
    if (_PelorObj* o = hoop_rec(i)->obj) o->z = o->z + lift;
  recorder_z_offset = lift * Fixpoint::from_int(3);
}

bool load(int course, bool hoops) {
  // The present course is gone from here on, whether or not the new one loads.
  attach_empty();
  char found[256];
  if (!find_course(course, found, sizeof found)) return false;
  std::vector<uint8_t> bytes;
  if (!read_file(found, bytes)) return false;
  hoop_current_course = course;
  std::snprintf(hoop_file_name, sizeof hoop_file_name, "%s", found);
  if (bytes.size() < HOOP_FIXED_SIZE) {
    DbgWarning("Hoop course %s is cut short\n", found);
    return false;
  }
  hoop_get_records(bytes.data(), curHoopD);
  const uint8_t* header = bytes.data() + HOOP_RECORDS_SIZE;
  // A count the pointer array or the file cannot hold is no course.
  const int n = hoop_file_count(header, long(bytes.size()));
  if (n < 0) {
    DbgWarning("Hoop course %s holds no course\n", found);
    return false;
  }
  std::memcpy(curHoopC.rest.bytes, header + 10, sizeof curHoopC.rest.bytes);
  hoop_get_start(header + HOOP_HEADER_SIZE, hoopHCS);
  curHoopC.start = &hoopHCS;
  records_count = n;
  if (!hoops) return true;
  // All hoops are read and checked before the first world object is made, so a damaged hoop does
  // not leave half a course in the world.
  std::vector<HoopEntry> entries(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) {
    hoop_get_entry(bytes.data() + HOOP_FIXED_SIZE + HOOP_ENTRY_SIZE * size_t(i), entries[size_t(i)]);
    if (!hoop_orientation_sound(entries[size_t(i)].orientation)) {
      DbgWarning("Hoop course %s: hoop %d is damaged\n", found, i);
      attach_empty();
      return false;
    }
  }
  for (const HoopEntry& e : entries) {
    // The stored record then overwrites the fresh one, number included, and brings a null obj, so
    // the object has to be attached after the copy.
    HoopRecord* rec = hoop_get_next();
    if (!rec) return false;
    *rec = e.rec;
    rec->obj = make_hoop_object(rec, e);
  }
  height_adjustment();
  return true;
}

}  // namespace

Fixpoint hoop_clock() { return Fixpoint::from_raw(fix(sim_C_time)); }

HoopRecord* hoop_rec(int hoop) {
  if (!hoopCptr || !hoopCptr->array || hoop < 0 || hoop >= hoopCptr->count) return nullptr;
  return hoopCptr->array[hoop];
}

// ---------------------------------------------------------------- course life

void hoop_startup() {
  hoop_clearout();
  // hoop_clearout needs the old pointer to find what to free, so the pointer is set after it.
  hoopCptr = &curHoopC;
  clear_course_memory();
}

void hoop_reset() { hoop_startup(); }

void hoop_shutdown() {
  hoop_clearout();
  hoopCptr = nullptr;
}

void hoop_clearout() {
  if (hoopCptr && hoopCptr->count) {
    for (int i = 0; i < hoopCptr->count; i++) {
      HoopRecord* r = hoopCptr->array[i];
      // The object goes before its record because RenderAHoop reads the record through the
      // object's user data.
      if (r->obj) DeleteObj(r->obj);
      delete r;
    }
    delete[] hoopCptr->array;
    hoopCptr->count = 0;
    hoopCptr->array = nullptr;
    hoopCptr->start = nullptr;
  } else if (hoopCptr && hoopCptr->array) {
    delete[] hoopCptr->array;
    hoopCptr->array = nullptr;
  }
  curHoopR.running = 0;
  std::memset(&curHoopD, 0, sizeof curHoopD);
  hoop_current_course = -1;
  // With an empty name hoop_write_records does nothing, so the zeroed records cannot overwrite a
  // course file.
  hoop_file_name[0] = 0;
}

bool hoop_load_course(int course) { return load(course, true); }
bool hoop_load_records(int course) { return load(course, false); }

HoopRecord* hoop_get_next() {
  if (!hoopCptr || hoopCptr->count >= HOOP_MAX) return nullptr;
  // The array is allocated once at full size, so adding hoops never moves it.
  if (!hoopCptr->array) hoopCptr->array = new HoopRecord*[HOOP_MAX]();
  HoopRecord* r = new HoopRecord{};
  r->number = uint16_t(hoopCptr->count);
  hoopCptr->array[hoopCptr->count++] = r;
  return r;
}

void hoop_delete(int hoop) {
  HoopRecord* r = hoop_rec(hoop);
  if (!r) return;
  if (r->obj) DeleteObj(r->obj);
  delete r;
  for (int i = hoop; i + 1 < hoopCptr->count; i++) {
    hoopCptr->array[i] = hoopCptr->array[i + 1];
    // Drawing looks up a hoop's radius and lit tetrahedron by its number, so the number has to
    // follow the hoop to its new index.
    hoopCptr->array[i]->number = uint16_t(i);
  }
  hoopCptr->count--;
}

bool hoop_save_course(int course) {
  if (!hoopCptr) return false;
  char name[32], full[48];
  hoop_fname_munge(name, course);
  std::snprintf(full, sizeof full, "genpile/%s", name);
  char path[QZ_PATH_MAX];
  if (!qz_resolve_path(full, path, sizeof path)) return false;
  hoop_current_course = course;
  HoopCourseFile c;
  c.records = curHoopD;
  c.rest = hoopCptr->rest;
  c.start = hoopHCS;
  for (int i = 0; i < hoopCptr->count; i++) {
    HoopEntry e{};
    e.rec = *hoop_rec(i);
    if (_PelorObj* o = e.rec.obj) {
      e.position = QVec3(o->x, o->y, o->z);
      e.orientation = o->orientation;
      e.cell_x = o->repeat_x;
      e.cell_y = o->repeat_y;
    }
    c.hoops.push_back(e);
  }
  const std::vector<uint8_t> bytes = hoop_course_bytes(c);
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) loop_services().disk_full();
  return true;
}

// Stores the aircraft's present state in hoopHCS, the block hoop_save_course writes as the start
// state.
void hoop_save_state() {
  if (hoopCptr) hoopCptr->start = &hoopHCS;
  MOVRA_save_initial_hoop_orientation(&hoopHCS);
  const Fixpoint* q = hoopHCS.quat;
  mprintf("EHCS is %x %x, %x %x\n        %x %x, %x %x\n", q[0].raw(), q[1].raw(), q[2].raw(), q[3].raw(),
            q[4].raw(), q[5].raw(), q[6].raw(), q[7].raw());
}

void hoop_fname_munge(char* name, int course) {
  // The name holds the low nine bits of the course in octal, so the first digit is the group:
  // course 70, group 1 and index 6, gives hoop106.dat. That is 11 characters and the end, so name
  // needs 12 bytes.
  std::snprintf(name, 12, "hoop%c%c%c.dat", '0' + ((course >> 6) & 7), '0' + ((course >> 3) & 7), '0' + (course & 7));
}

void hoop_write_records() {
  if (!hoop_file_name[0]) return;
  std::vector<uint8_t> bytes;
  // The file is read again and just its records block replaced, so the hoops keep their stored
  // heights and not the lifted ones in memory.
  if (!read_file(hoop_file_name, bytes) || bytes.size() < HOOP_RECORDS_SIZE) return;
  hoop_put_records(curHoopD, bytes.data());
  replace_whole(hoop_file_name, bytes);
}

const char* get_hoop_record_file(int letter) {
  static char name[sizeof hoop_file_name + 2];
  const size_t n = std::strlen(hoop_file_name);
  if (n < 4) {
    name[0] = 0;
    return name;
  }
  // Cuts the four characters of .dat and adds the letter: hoop106.dat with letter 6 gives
  // hoop106G.rec. The buffer is static, so the next call overwrites the answer.
  std::snprintf(name, sizeof name, "%.*s%c.rec", int(n - 4), hoop_file_name, 'A' + letter);
  return name;
}

// ---------------------------------------------------------------- the run

void hoop_course_start() {
  // An earlier run has to be closed while curHoopR still holds its place and open tape; the memset
  // below would lose both.
  hoop_course_stop();
  set_pref_func(Pref::cockpit, get_pref(Pref::inside_cockpit), false);
  std::memset(&curHoopR, 0, sizeof curHoopR);
  curHoopR.running = 1;
  curHoopR.start = HOOP_NO_START;
  curHoopR.place = -1;
  curHoopR.letter = kLetterG;
  if (hoopCptr)
    for (int i = 0; i < hoopCptr->count; i++) hoop_rec(i)->mark = HOOP_UNFLOWN;
  arrow_enable(ARROW_AIM);
  hoop_arrow_timer = kZero;
  hoop_arrow_deal(1);
  hoop_pre_plane();
  // The aircraft has just been moved. With its old place kept, the jump could look like a flight
  // through a hoop.
  hoop_set_lframe(nullptr);
  hoop_split_line[0] = hoop_penalty_line[0] = 0;
  hoop_message_flag = 0;
  hoop_message_time = kZero;
  notepad_clear();
  notepad_set_font_mode(2);
  hoop_pending = hoop_missed_total = 0;
  insert_new_recording_tape(HOOP_RUN_TAPE);
  hoop_ghost_available = 0;
  // Empty records pass the aircraft test as aircraft 0, so it is has_playback_tape that decides
  // whether there is a ghost. The ghost itself appears when the clock starts.
  if (get_pref(Pref::ghost_plane) && hoop_file_name[0] && record_plane(curHoopD.code[0]) >= 0) {
    insert_playback_tape(get_hoop_record_file(kLetterG));
    Recording* deck = chosen_deck();
    if (deck && deck->has_playback_tape()) hoop_ghost_available = 1;
  }
}

void hoop_course_fin() {
  // A split 3 of zero means the finish was not reached; such a run keeps place -1 and does not
  // touch the records.
  if (curHoopR.split[3] != kZero) {
    curHoopR.letter = kLetterG;
    curHoopR.place = int8_t(hoop_times_update(curHoopR.split[3]));
    append_text(hoop_split_line, sizeof hoop_split_line,
                curHoopR.place > 0 ? kPlaceTexts + curHoopR.place : kUnplaced);
  }
  curHoopR.running = 0;
  // Recording goes on after the finish. aircraft_hoop_physics closes the tape when the finish
  // message has run out, or hoop_course_stop does so earlier.
  curHoopR.tape_open = 1;
  arrow_disable();
  arrowData.colour_base = 0;
}

void hoop_course_stop() {
  if (curHoopR.running) hoop_course_fin();
  if (curHoopR.tape_open) hoop_recording_closeshop();
}

void hoop_recording_closeshop() {
  if (hoop_ghost_available) ghost_disable();
  // The tape must be stopped and saved before it is looked up below, since the file is then copied
  // or deleted.
  stop_recording();
  force_save();
  notepad_clear();
  notepad_set_font_mode(0);
  char run[QZ_PATH_MAX];
  const bool have_run = DatapathFind(&pelorDatapath, HOOP_RUN_TAPE, run, sizeof run);
  if (curHoopR.place > 0) {
    // hoop_times_update put the run into the table without its code; this fills it in before the
    // records are written. Aircraft 3 gives 54.
    curHoopD.code[curHoopR.place - 1] = 6 + 16 * use_aircraft;
    if (curHoopR.place == 1 && have_run) {
      std::vector<uint8_t> tape;
      const char* best = get_hoop_record_file(curHoopR.letter);
      // A new best tape replaces the old whole; a course that cannot be
      // written keeps its old one.
      if (::access(hoop_file_name, W_OK) == 0 && best[0] && read_file(run, tape)) replace_whole(best, tape);
    }
    hoop_write_records();
  } else if (have_run) {
    del_file(run);
  }
  hoop_log_update(false);
  curHoopR.tape_open = 0;
}

int aircraft_hoop_physics(grs_canvas* canvas) {
  // The hoop checks need the place from the frame before, so the last frame is updated after them.
  // In the other order no change of side would be seen.
  hoop_physics(aircraft_obj);
  hoop_set_lframe(aircraft_obj);
  if (curHoopR.running || (curHoopR.split[3] != kZero && hoop_message_time != kZero))
    hoop_show_time(canvas);
  else if (curHoopR.tape_open)
    hoop_recording_closeshop();
  return curHoopR.running || curHoopR.tape_open ? 1 : 0;
}

Fixpoint _hoop_pick_a_side(const _PelorObj* hoop, const _PelorObj* at, bool* ok) {
  QVec3 d;
  *ok = GetObjOffset(hoop, at, d) != nullptr;
  if (!*ok) return kZero;
  const Matrix33& m = hoop->orientation;
  // The offset is projected on the hoop's x axis, the one through the ring, as the tetrahedra are
  // turned around x. The sign tells the side: a pass goes from positive to negative.
  return d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0];
}

bool _hoop_check(int hoop, _PelorObj* aircraft) {
  HoopRecord* r = hoop_rec(hoop);
  if (!r || !r->obj || !aircraft) return false;
  QVec3 d;
  if (!GetObjOffset(r->obj, aircraft, d)) return false;
  // The aircraft must be within 2.5 radii of the centre: 160 for a radius of 64. Raw 64-bit values
  // are used because the squares would overflow the fixed-point type.
  const int64_t lim = int64_t(hoop_get_rad(hoop).raw()) * 5 / 2;
  const int64_t c[3] = {d.x.raw(), d.y.raw(), d.z.raw()};
  int64_t sq = 0;
  for (int64_t v : c) {
    if (v > lim || -v > lim) return false;
    sq += v * v;
  }
  if (sq >= lim * lim) return false;
  bool ok;
  const Fixpoint s = _hoop_pick_a_side(r->obj, aircraft, &ok);
  if (!ok || s >= kZero) return false;
  // Without a last frame there is no earlier side to compare, so being near and on the far side is
  // enough, and hoop_crossing keeps its value.
  if (!lframe_set) return true;
  const Fixpoint s0 = _hoop_pick_a_side(r->obj, &lframe, &ok);
  if (!ok || s0 <= kZero) return false;
  // Assumes even speed between the two frames. With s0 = 3, s = -1 and frames 0.04 s apart, the
  // plane was crossed 0.01 s ago. The signs checked above keep the divisor positive.
  hoop_crossing = s * (lframe_time - hoop_clock()) / (s0 - s);
  return true;
}

bool _hoop_mcheck(int hoop, _PelorObj* aircraft) {
  HoopRecord* r = hoop_rec(hoop);
  if (!r || !r->obj || !aircraft) return false;
  bool ok;
  const Fixpoint s = _hoop_pick_a_side(r->obj, aircraft, &ok);
  // Any place on the far side counts, at any distance and without regard to the last frame.
  // hoop_physics therefore asks this only about the next hoop, and only when no hoop was hit.
  return ok && s < kZero;
}

void hoop_physics(_PelorObj* aircraft) {
  if (!hoopCptr || hoopCptr->count == 0) return;
  const int count = hoopCptr->count;
  int hit[kCollect];
  int n = 0;
  // During a run the search begins at first, not next: a hoop whose plane went by outside the ring
  // can still be flown until a later one is hit. At most 16 hits are taken in a frame.
  for (int i = curHoopR.running ? curHoopR.first : 0; i < count && n < kCollect; i++)
    if (hoop_rec(i)->mark == HOOP_UNFLOWN && _hoop_check(i, aircraft)) hit[n++] = i;
  hoop_arrow_deal(0);
  if (!curHoopR.running) {
    hoop_last_hit = n ? hit[0] : -1;
    return;
  }
  if (n == 0) {
    hoop_last_hit = -1;
    const int next = curHoopR.next;
    if (next >= count || !_hoop_mcheck(next, aircraft)) return;
    hoop_crossing = kZero;
    hoop_message_flag = 1;
    if (audio_running) audio_play_sfx(HOOP_SOUND_MISS);
    // Only the arrow and the lit hoop move on. first stays, so for a hoop in the middle the
    // penalty waits until hit_hoop finds it skipped.
    curHoopR.next++;
    if (next == 0) {
      // Passing beside the start still starts the clock, with a penalty of 1 s that the next hit
      // takes off the start time.
      hoop_start_the_clock();
      hoop_pending += 1;
      hoop_missed_total += 1;
      curHoopR.first = 1;
      curHoopR.missed++;
      hoop_arrow_deal(-1);
      return;
    }
    if (next != count - 1) {
      hoop_arrow_deal(-1);
      return;
    }
    // Passing beside the last hoop costs 5 s, and the hoop is then handled as a hit so that the
    // run can end.
    hoop_pending += 5;
    hoop_missed_total += 1;
    curHoopR.missed++;
    hit[n++] = next;
  } else if (audio_running) {
    audio_play_sfx(HOOP_SOUND_PASS);
  }
  const int first = hit[0];
  std::sort(hit, hit + n, [](int a, int b) { return a > b; });
  for (int i = 0; i < n; i++) hit_hoop(hit[i]);
  hoop_last_hit = hit[0];
  hoop_arrow_deal(-1);
  if ((hoop_rec(first)->kind & HOOP_KIND_MASK) == HOOP_FINISH) hoop_course_fin();
}

void hit_hoop(int h) {
  // Penalties are charged by moving the start time back, so the running clock and later splits
  // include them. This line charges what hoop_physics left pending; the loop below charges its
  // own.
  curHoopR.start = curHoopR.start - secs(hoop_pending);
  int d = hoop_missed_total + 1;
  // Each further skipped hoop costs a second more. With no earlier misses, skipping two plain
  // hoops costs 1 + 2 = 3 s.
  for (int i = curHoopR.first; i < h; i++) {
    if ((hoop_rec(i)->kind & HOOP_KIND_MASK) == HOOP_SPECIAL) d += 4;
    curHoopR.start = curHoopR.start - secs(d);
    hoop_pending += d;
    hoop_deal(i, HOOP_MISSED);
    curHoopR.missed++;
    d++;
  }
  hoop_deal(h, HOOP_PASSED);
  curHoopR.first = curHoopR.next = int16_t(h + 1);
  // This comes after hoop_deal, which clears the penalty line when it writes a split; written
  // earlier, the penalty would be lost.
  if (hoop_pending > 0) {
    char t[HOOP_LINE];
    hoop_penalty_line[0] = 0;
    append_text(hoop_penalty_line, HOOP_LINE, 5);
    std::snprintf(t, sizeof t, "%d", int(curHoopR.missed));
    append(hoop_penalty_line, HOOP_LINE, t);
    append_text(hoop_penalty_line, HOOP_LINE, 6);
    append_time(hoop_penalty_line, HOOP_LINE, secs(hoop_pending));
    hoop_pending = 0;
    // With no message showing, the old split line is removed and a new 3 s period begins. After a
    // fresh split the time is already set and both lines show together.
    if (hoop_message_time == kZero) {
      hoop_split_line[0] = 0;
      hoop_message_time = hoop_clock();
    }
  }
  hoop_message_flag = 1;
}

void hoop_deal(int hoop, int mark) {
  HoopRecord* r = hoop_rec(hoop);
  if (!r) return;
  r->mark = uint8_t(mark);
  const int kind = r->kind & HOOP_KIND_MASK;
  // The mark makes no difference here: a skipped start hoop also starts the clock.
  if (kind == HOOP_START) {
    hoop_start_the_clock();
    return;
  }
  if (kind < HOOP_SPLIT0 || kind == HOOP_START || kind > HOOP_FINISH) return;
  const int split = kind == HOOP_FINISH ? 3 : kind - HOOP_SPLIT0;
  // The time at the crossing, not at the frame: with the clock at 50.00, a start of 20.00 and a
  // crossing 0.01 s ago, the split is 29.99. A skipped checkpoint gets its split when a later hoop
  // is hit.
  curHoopR.split[split] = hoop_clock() - curHoopR.start - hoop_crossing;
  hoop_split_line[0] = 0;
  append_text(hoop_split_line, HOOP_LINE, 14);
  append_time(hoop_split_line, HOOP_LINE, curHoopR.split[split]);
  append_text(hoop_split_line, HOOP_LINE, 15);
  append_time(hoop_split_line, HOOP_LINE, curHoopD.split[0][split]);
  hoop_penalty_line[0] = 0;
  hoop_message_flag = 1;
  hoop_message_time = hoop_clock();
}

void hoop_start_the_clock() {
  // Penalties move start but not start_copy, which keeps the true beginning for the pulsing hoops.
  curHoopR.start = curHoopR.start_copy = hoop_clock() - hoop_crossing;
  start_recording();
  // Both tapes are set to the time already gone since the crossing, so the recording and the ghost
  // agree with the clock.
  force_recording_timestamp(hoop_crossing);
  if (hoop_ghost_available) {
    ghost_enable(record_plane(curHoopD.code[0]));
    force_playback_timestamp(hoop_crossing);
  }
}

void hoop_set_lframe(_PelorObj* aircraft) {
  hoop_crossing = aircraft ? hoop_crossing : kZero;
  lframe_set = aircraft != nullptr;
  if (!aircraft) return;
  lframe.x = aircraft->x;
  lframe.y = aircraft->y;
  lframe.z = aircraft->z;
  lframe.repeat_x = aircraft->repeat_x;
  lframe.repeat_y = aircraft->repeat_y;
  lframe_time = hoop_clock();
}

Fixpoint hoop_get_rad(int hoop) {
  const HoopRecord* r = hoop_rec(hoop);
  if (!r) return kOne;
  Fixpoint rad = Fixpoint::from_int(r->size);
  if (r->kind & HOOP_PULSING) {
    Fixpoint c = Fixpoint::from_raw(fix(hoop * 1024));
    // start_copy is used because a penalty moves start, which would make the pulsing rings jump in
    // size. The hoop's index shifts its phase by 1/64 s, and before the start the time stands
    // still.
    c = c + (running_clock() ? hoop_clock() - curHoopR.start_copy : kPulseIdle);
    fix m = c.raw() % kPulsePeriod.raw();
    if (m < 0) m += kPulsePeriod.raw();
    // The factor rises from 0 to 2 in two seconds and falls back in two. A size of 64 gives 96 at
    // 1.5 s and 64 at 3 s. Drawing and _hoop_check both use this radius, so they pulse together.
    const Fixpoint w = Fixpoint::from_raw(m < 0x20000 ? m : kPulsePeriod.raw() - m);
    rad = rad * w;
  }
  return rad < kOne ? kOne : rad;
}

int hoop_get_hot_tri(int hoop) {
  if (hoop != curHoopR.next) return -1;
  const fix quarters = hoop_clock().raw() >> 14;
  // The light moves one tetrahedron down every quarter second and comes round in 1.5 s: quarter 7
  // lights number 4. Adding 6 keeps the answer in 0..5 for a negative clock.
  return 5 - int(((quarters % 6) + 6) % 6);
}

void color_hoops() {
  if (!hoopCptr) return;
  for (int i = 0; i < hoopCptr->count; i++) {
    HoopRecord* r = hoop_rec(i);
    const int kind = r->kind & HOOP_KIND_MASK;
    if (curHoopR.running && r->mark) {
      r->colour = r->mark == HOOP_PASSED ? 51 : r->mark == HOOP_MISSED ? 55 : 152;
    } else if (kind > HOOP_SPECIAL) {
      r->colour = 14;
    } else {
      int c = kind == HOOP_PLAIN ? 21 : 1;
      // Unflown hoops change shade with their distance from the next one, one step per three hoops
      // and at most four. With next = 5, plain hoop 12 gets 21 + 2 = 23.
      if (curHoopR.running) c += std::min(std::abs(i - curHoopR.next) / 3, 4);
      r->colour = uint8_t(c);
    }
  }
}

void type_hoops() {
  if (!hoopCptr) return;
  for (int i = 0; i < hoopCptr->count; i++) hoop_rec(i)->kind = hoop_typed_kind(i, hoopCptr->count, hoop_rec(i)->kind);
}

void hoop_arrow_deal(int how) {
  // Zero is the per-frame call that switches the arrow off after 0.75 s. Other values aim it at
  // the next hoop and recolour the course, so they are needed after next changes. Past the last
  // hoop the old target stays.
  if (how) {
    if (HoopRecord* r = hoop_rec(curHoopR.next)) {
      arrowData.target = r->obj;
      if (r->obj) {
        GetObjPos(r->obj, arrowData.target_position);
        arrowData.target_orientation = r->obj->orientation;
      }
    }
    color_hoops();
    hoop_arrow_timer = hoop_clock();
    arrowData.colour_base = how == 1 ? 11 : 1;
    return;
  }
  if (hoop_clock() - hoop_arrow_timer >= kArrowTime) {
    hoop_arrow_mode(false);
    hoop_arrow_timer = kZero;
  }
}

void hoop_arrow_mode(bool on) { arrowData.mode = on ? ARROW_AIM : ARROW_OFF; }

void hoop_pre_plane() {
  HoopRecord* r = hoop_rec(0);
  if (!r || !r->obj) return;
  const _PelorObj* o = r->obj;
  QVec3 p;
  get_C_land_to_phys(p, QVec3(o->x, o->y, o->z));
  const Fixpoint k = Fixpoint::from_int(kStartOffset);
  hoopHCS.pos[0] = p.x + k * o->orientation.m[0][2];
  hoopHCS.pos[1] = p.y + k * o->orientation.m[1][2];
  hoopHCS.pos[2] = p.z + k * o->orientation.m[2][2];
  // The speed table has five entries, so any other aircraft type uses the first.
  hoopHCS.speed = start_speed[use_aircraft >= 0 && use_aircraft <= 4 ? use_aircraft : 0];
  hoopHCS.repeat[0] = o->repeat_x;
  hoopHCS.repeat[1] = o->repeat_y;
  MOVRA_reset_airplane_state_for_first_hoop(&hoopHCS);
}

// ---------------------------------------------------------------- texts

void hoop_time_string(Fixpoint t, char* out, int size) {
  const fix raw = t.raw() < 0 ? 0 : t.raw();
  const int whole = raw >> 16;
  // Hundredths are cut, not rounded, so a time just under a minute shows 0:59.99 and not 60
  // seconds.
  const int hundredths = int((int64_t(raw & 0xFFFF) * 100) >> 16);
  const int h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
  if (h)
    std::snprintf(out, size_t(size), "%d:%02d:%02d.%02d", h, m, s, hundredths);
  else
    std::snprintf(out, size_t(size), "%d:%02d.%02d", m, s, hundredths);
}

void hoop_notepad_write_text() {
  char t[NOTEPAD_TEXT] = "";
  if (curHoopR.running && hoopCptr) {
    char n[16];
    append_text(t, sizeof t, 7);
    std::snprintf(n, sizeof n, "%d", hoopCptr->count - curHoopR.next);
    append(t, sizeof t, n);
    append_text(t, sizeof t, 8);
    append_text(t, sizeof t, 9);
  }
  if (hoop_message_time != kZero && hoop_split_line[0]) {
    append_text(t, sizeof t, 10);
    char split[HOOP_LINE];
    std::snprintf(split, sizeof split, "%s", hoop_split_line);
    // Up to four single spaces become line breaks to fit the split line to the notepad; spaces
    // standing in groups are kept. This works on a copy because hoop_show_time draws the original.
    int breaks = 0;
    const size_t n = std::strlen(split);
    for (size_t i = 0; i < n && breaks < 4; i++)
      if (split[i] == ' ' && (i == 0 || split[i - 1] != ' ') && split[i + 1] != ' ') {
        split[i] = '\n';
        breaks++;
      }
    append(t, sizeof t, split);
  }
  notepad_write_text(t);
}

void hoop_show_time(grs_canvas* canvas) {
  const Fixpoint now = hoop_clock();
  // Without a canvas nothing is drawn, but the message must still time out, since
  // aircraft_hoop_physics waits for that before closing the tape.
  if (canvas) gr_push_canvas(canvas);
  const int line = base_to_mode_y(9);
  if (hoop_message_time != kZero) {
    if (now - hoop_message_time < kMessageTime) {
      if (canvas) {
        if (!notepad_visible() && hoop_split_line[0]) {
          grd_canvas->gc.fcolor = 27;
          text_string(hoop_split_line, base_to_mode_x(4), base_to_mode_y(4) + line);
        }
        if (hoop_penalty_line[0]) {
          grd_canvas->gc.fcolor = 7;
          text_string(hoop_penalty_line, base_to_mode_x(4), base_to_mode_y(4) + 2 * line);
        }
      }
    } else {
      hoop_message_time = kZero;
    }
  }
  if (curHoopR.running && canvas) {
    char t[16];
    hoop_time_string(curHoopR.start == HOOP_NO_START ? kZero : now - curHoopR.start, t, sizeof t);
    grd_canvas->gc.fcolor = 7;
    text_string(t, -base_to_mode_x(4), base_to_mode_y(4));
  }
  if (canvas) gr_pop_canvas();
  if (notepad_visible() && hoop_message_flag) {
    hoop_notepad_write_text();
    hoop_message_flag = 0;
  }
}

// ---------------------------------------------------------------- records

int hoop_times_update(Fixpoint t) {
  for (int r = 0; r < HOOP_RUNS; r++) {
    const Fixpoint f = curHoopD.split[r][3];
    // An empty entry or a time not better than t gives up its place, so an equal time goes ahead
    // of the older one. With 60 and 70 stored, 65 takes place 2 and 70 moves to 3.
    if (f != kZero && f < t) continue;
    // Copying from the bottom up keeps each row until it has been moved; the fifth run drops out.
    for (int k = HOOP_RUNS - 1; k > r; k--) {
      std::memcpy(curHoopD.split[k], curHoopD.split[k - 1], sizeof curHoopD.split[k]);
      curHoopD.missed[k] = curHoopD.missed[k - 1];
      std::memcpy(curHoopD.name[k], curHoopD.name[k - 1], HOOP_NAME);
      curHoopD.code[k] = curHoopD.code[k - 1];
    }
    std::memcpy(curHoopD.split[r], curHoopR.split, sizeof curHoopD.split[r]);
    curHoopD.missed[r] = curHoopR.missed;
    signed char name[HOOP_NAME];
    get_pilot_name(name, HOOP_NAME);
    std::memcpy(curHoopD.name[r], name, HOOP_NAME);
    return r + 1;
  }
  return -1;
}

void hoop_log_update(bool clear) {
  if (clear) {
    std::memset(&curLogDat, 0, sizeof curLogDat);
    return;
  }
  // The aircraft is taken from the first run logged since the counters were cleared.
  if (curLogDat.runs++ == 0) curLogDat.aircraft = uint8_t(use_aircraft);
  const Fixpoint finish = curHoopR.split[3];
  if (finish != kZero) {
    curLogDat.finished++;
    if (curLogDat.best_finish == kZero || finish < curLogDat.best_finish) curLogDat.best_finish = finish;
  }
  if (curHoopR.place > 0 && (curLogDat.best_place == 0 || curHoopR.place < curLogDat.best_place))
    curLogDat.best_place = uint8_t(curHoopR.place);
}

bool hoop_format_fits(const char* f) { return qz_format_takes(f, "sdsds"); }

void hoop_summary_text(int group, int index, char* out, int size) {
  char name[64], fmt[HOOP_LINE], a[HOOP_LINE], b[HOOP_LINE], line[HOOP_LINE];
  hoop_build_name(name, sizeof name, group, index);
  text(39, fmt, sizeof fmt);
  text(curLogDat.finished == 1 ? 43 : 44, a, sizeof a);
  text(curLogDat.runs == 1 ? 45 : 46, b, sizeof b);
  // The format comes from the string resources, so its conversions are checked against the five
  // arguments first. One that does not match is shown as plain text.
  if (hoop_format_fits(fmt)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(line, sizeof line, fmt, name, int(curLogDat.finished), a, int(curLogDat.runs), b);
#pragma GCC diagnostic pop
  } else {
    std::snprintf(line, sizeof line, "%s", fmt);
  }
  out[0] = 0;
  append(out, size, line);
  append(out, size, " ");
  if (curLogDat.best_place) {
    append_text(out, size, 40);
    append_text(out, size, kPlaceTexts + curLogDat.best_place);
    append(out, size, " ");
    append_time(out, size, curLogDat.best_finish);
  } else if (curLogDat.best_finish != kZero) {
    append_text(out, size, 41);
    append_time(out, size, curLogDat.best_finish);
  } else {
    append_text(out, size, 42);
  }
}

void hoop_log_summary(int group, int index) {
  hoop_current_course = group * 64 + index;
  {
    DefaultPilotLog log;
    FlightRecord f{};
    if (log.get() && log->read_current(f)) {
      hoop_summary_text(group, index, f.comment, 128);
      f.set_hoop_course(group * 64 + index);
      f.aircraft = curLogDat.aircraft;
      log->write_current(f);
    }
  }
  set_hoop_pref(group, index);
  // The counters are cleared last, because the summary text and the log entry are made from them.
  hoop_log_update(true);
}

// The preference packs a course by 256 per group, unlike course numbers with 64: group 2, index 5
// is 517 here but course 133. The two must not be mixed.
void set_hoop_pref(int group, int index) { set_pref_func(Pref::hoop_course, uint16_t(group * 256 + index), false); }

void get_hoop_pref(int& group, int& index) {
  const uint16_t v = get_pref(Pref::hoop_course);
  group = v >> 8;
  index = v & 0xFF;
}

void get_pilot_name(signed char* out, int length) {
  std::memset(out, 0, size_t(length));
  DefaultPilotLog log;
  if (!log.get() || !log->ok()) return;
  const char* name = log->header().name;
  // Stops one short of length; with the zero fill above, the name is terminated even when cut.
  // Without a usable pilot log it stays empty.
  for (int i = 0; i + 1 < length && i < LOG_NAME_SIZE && name[i]; i++) out[i] = static_cast<signed char>(name[i]);
}

// ---------------------------------------------------------------- panel data

void hoop_get_cdata(char* out, int size, int group, int index) {
  char g[64];
  get_string(MKREF(HOOP_TEXTS, unsigned(23 + group)), g, sizeof g);
  std::snprintf(out, size_t(size), "%s %d", g, index + 1);
}

void hoop_build_name(char* out, int size, int group, int index) {
  get_string(MKREF(HOOP_NAMES, unsigned(group * 16 + index)), out, size);
}

void hoop_current_name(char* out, int size) {
  const int c = hoop_current_course < 0 ? 0 : hoop_current_course;
  hoop_build_name(out, size, c >> 6, c & 63);
}

int hoop_get_lfinish(Fixpoint& finish, int& missed, int& hoops, int& entries) {
  // On this answer the output arguments are not set, so callers must test for 0xFE before reading
  // them.
  if (!hoopCptr) return 0xFE;
  finish = curHoopR.split[3];
  missed = curHoopR.missed;
  hoops = hoopCptr->count;
  entries = 0;
  for (int r = 0; r < HOOP_RUNS; r++)
    if (curHoopD.split[r][3] != kZero) entries++;
  return curHoopR.place;
}

void hoop_result_line(char* out, int size) {
  out[0] = 0;
  Fixpoint finish;
  int missed = 0, hoops = 0, entries = 0;
  const int place = hoop_get_lfinish(finish, missed, hoops, entries);
  if (place > 0 && place <= HOOP_RUNS) {
    append_text(out, size, 4);
    // Places 1 to 5 use texts 16 to 20. The upper limit in the test also keeps out 0xFE.
    append_text(out, size, kPlaceTexts + place);
  } else if (place != 0xFE && finish != kZero) {
    char n[16];
    append_text(out, size, 0);
    append_time(out, size, finish);
    append_text(out, size, 1);
    std::snprintf(n, sizeof n, "%d", hoops);
    append(out, size, n);
    append_text(out, size, 2);
    std::snprintf(n, sizeof n, "%d", missed);
    append(out, size, n);
  } else {
    append_text(out, size, 3);
  }
}

fbocode hoop_last_course_code() {
  int group, index;
  get_hoop_pref(group, index);
  return fbocode{3, uint8_t(index), uint8_t(group * 32 + 2)};
}

void hoop_setup_grp(int group) {
  hoop_table_group = group;
  std::memset(table, 0, sizeof table);
  if (group < 0 || group > 3) {
    hoop_table_group = -1;
    return;
  }
  for (int i = 0; i < 16; i++) {
    HoopCourseRow& row = table[i];
    hoop_build_name(row.name, sizeof row.name, group, i);
    // Each load replaces the course and the records in memory, so the row is copied out before the
    // next one. Filling the table therefore drops the course that was loaded before.
    if (!hoop_load_records(group * 64 + i)) {
      text(37, row.pilot, sizeof row.pilot);
      text(38, row.time, sizeof row.time);
      text(36, row.missed, sizeof row.missed);
      // A count of -1 marks a row whose course could not be loaded.
      row.hoops = -1;
      continue;
    }
    std::snprintf(row.pilot, sizeof row.pilot, "%s", curHoopD.name[0]);
    hoop_time_string(curHoopD.split[0][3], row.time, sizeof row.time);
    std::snprintf(row.missed, sizeof row.missed, "%d", int(curHoopD.missed[0]));
    const int p = record_plane(curHoopD.code[0]);
    if (p >= 0) text(31 + p, row.aircraft, sizeof row.aircraft);
    row.hoops = records_count;
  }
  hoop_clearout();
}

const HoopCourseRow* hoop_get_cinfo(int index) {
  if (hoop_table_group < 0 || index < 0 || index >= 16) return nullptr;
  // The row belongs to the static table and changes with the next hoop_setup_grp.
  return &table[index];
}
