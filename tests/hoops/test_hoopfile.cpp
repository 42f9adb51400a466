// The course file read and written field by field, the names of a course's
// files, the refusal of counts the course cannot hold, and the lift of a
// loaded course over the ground.
#include <unistd.h>

#include <filesystem>

#include "aircraft.h"
#include "hooptest.h"
#include "pelorglob.h"
#include "prefs.h"
#include "pelorobjs.h"
#include "recording.h"

namespace {

// A course file of n hoops whose bytes tell their fields apart.
HoopCourseFile sample_course(int n) {
  HoopCourseFile c{};
  for (int r = 0; r < HOOP_RUNS; r++) {
    // The run goes in the upper half and the split in the lower: run 1's split 1 is 0x20001,
    // stored as 01 00 02 00, so swapped indices would show.
    for (int s = 0; s < HOOP_SPLITS; s++) c.records.split[r][s] = R(0x10000 * (r + 1) + s);
    c.records.missed[r] = r + 7;
    std::snprintf(c.records.name[r], HOOP_NAME, "Pilot %d", r);
    c.records.code[r] = 6 + 16 * r;
  }
  for (int i = 0; i < 26; i++) c.rest.bytes[i] = uint8_t(0xA0 + i);
  for (int i = 0; i < 8; i++) c.start.quat[i] = R(0x1000 * (i + 1));
  c.start.speed = F(3);
  for (int i = 0; i < n; i++) {
    HoopEntry e{};
    e.rec.kind = uint8_t(0x41 + i % 7);
    e.rec.size = uint8_t(10 + i);
    e.rec.colour = uint8_t(20 + i);
    e.rec.mark = HOOP_PASSED;
    e.rec.number = uint16_t(100 + i);
    e.position = V(100 + i, 200 + i, -20 + i);
    e.orientation = IdentityMatrix33();
    // Hoop 1 gets cell (1, -1) and hoop 4 gets (0, -1), so a negative cell is covered as well.
    e.cell_x = int16_t(i % 2);
    e.cell_y = int16_t(-(i % 3));
    c.hoops.push_back(e);
  }
  c.count = int16_t(n);
  return c;
}

// Replaces the whole file, making its folder first. A failed ASSERT_NE leaves only this helper,
// not the test that called it.
void write_bytes(const std::string& name, const std::vector<uint8_t>& b) {
  std::filesystem::create_directories(std::filesystem::path(name).parent_path());
  FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

class HoopFile : public HoopTest {};

}  // namespace

TEST_F(HoopFile, TheFileIsLaidOutFieldByFieldWithPointersAsZero) {
  std::vector<uint8_t> b = hoop_course_bytes(sample_course(2));
  // The fixed 308 bytes are 220 of records, 36 of header and 52 of start state; each hoop adds 68.
  ASSERT_EQ(b.size(), 308u + 2 * 68);
  // Records: run 1's second split, its missed hoops, name and code.
  EXPECT_EQ(b[20 + 4], 0x01);
  EXPECT_EQ(b[20 + 6], 0x02);
  // A run takes 20 bytes: four splits of 4, then its missed count. Run 1 therefore starts at 20,
  // and its count, 1 + 7, is at 36.
  EXPECT_EQ(b[20 + 16], 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[120])), "Pilot 1");
  EXPECT_EQ(b[204], 22);
  // Header: the count, two zero pointers, the rest as held.
  EXPECT_EQ(b[220], 2);
  EXPECT_EQ(b[221], 0);
  for (int i = 222; i < 230; i++) EXPECT_EQ(b[size_t(i)], 0) << i;
  EXPECT_EQ(b[230], 0xA0);
  // Start state: the first value, the speed.
  EXPECT_EQ(b[256 + 1], 0x10);
  // The speed lies 44 bytes into the start state. As 16.16 fixed point, low byte first, 3 is 00 00
  // 03 00, so its whole part is the third byte.
  EXPECT_EQ(b[256 + 46], 3);
  // Hoop 1: kind, size, colour, mark, number, zero object, position y,
  // an orientation element, the cells.
  const size_t h = 308 + 68;
  EXPECT_EQ(b[h], 0x42);
  EXPECT_EQ(b[h + 1], 11);
  EXPECT_EQ(b[h + 2], 21);
  EXPECT_EQ(b[h + 3], HOOP_PASSED);
  EXPECT_EQ(b[h + 4], 101);
  for (size_t i = 12; i < 16; i++) EXPECT_EQ(b[h + i], 0);
  // Position starts at 16, y is 4 further on, and 2 more reach the low byte of its whole part: 200
  // + 1.
  EXPECT_EQ(b[h + 16 + 4 + 2], 201);
  EXPECT_EQ(b[h + 28 + 2], 1);  // element (0, 0) is 1.0
  EXPECT_EQ(b[h + 64], 1);
  // The low byte of cell y, -1.
  EXPECT_EQ(b[h + 66], 0xFF);

  // Junk in the pointer slots is not read, and reads back as written.
  b[222] = b[226] = 0x55;
  b[h + 13] = 0x77;
  HoopCourseFile c;
  ASSERT_TRUE(hoop_parse_course(b, c));
  const std::vector<uint8_t> again = hoop_course_bytes(c);
  EXPECT_EQ(again[222], 0);
  EXPECT_EQ(again[h + 13], 0);
  // The writer puts zeros in the pointer slots whatever the parsed bytes held, so the junk has to
  // be cleared here before the two files can be compared whole.
  b[222] = b[226] = 0;
  b[h + 13] = 0;
  EXPECT_EQ(again, b);
}

TEST_F(HoopFile, ANameOfTwentyCharactersKeepsNineteenAndItsEnd) {
  std::vector<uint8_t> b = hoop_course_bytes(sample_course(0));
  // Fills all 20 bytes of run 0's name and leaves no terminator. hoop_get_records has to end the
  // name itself, or making a string of it below would run past the array.
  for (int i = 0; i < 20; i++) b[100 + size_t(i)] = 'x';
  HoopRecords r;
  hoop_get_records(b.data(), r);
  EXPECT_EQ(std::string(r.name[0]), std::string(19, 'x'));
}

TEST_F(HoopFile, CoursesAreNamedByTheirOctalDigits) {
  struct Case {
    int course;
    const char* name;
  } cases[] = {{0, "hoop000.dat"}, {70, "hoop106.dat"}, {255, "hoop377.dat"}, {511, "hoop777.dat"}};
  // 70 is 1 * 64 + 0 * 8 + 6, hence 106; 511 is 777, the most that three octal digits hold.
  for (const Case& k : cases) {
    char name[16];
    hoop_fname_munge(name, k.course);
    EXPECT_STREQ(name, k.name);
  }
  make_world(4, 4);
  write_bytes("genpile/hoop000.dat", hoop_course_bytes(sample_course(3)));
  write_bytes("genpile/hoop377.dat", hoop_course_bytes(sample_course(5)));
  ASSERT_TRUE(hoop_load_course(0));
  EXPECT_EQ(hoopCptr->count, 3);
  EXPECT_EQ(hoop_current_course, 0);
  EXPECT_STREQ(get_hoop_record_file(6), "genpile/hoop000G.rec");
  ASSERT_TRUE(hoop_load_course(255));
  EXPECT_EQ(hoopCptr->count, 5);
  EXPECT_EQ(hoop_current_course, 255);
  EXPECT_STREQ(hoop_file_name, "genpile/hoop377.dat");
  // Loading takes the stored number and the cell.
  EXPECT_EQ(hoop_rec(4)->number, 104);
  EXPECT_EQ(hoop_rec(4)->obj->repeat_y, -1);
  EXPECT_EQ(hoop_rec(4)->obj->user_data, hoop_rec(4));
  // One object is the world's own and five are the new hoops. Had course 0's three stayed, the
  // count would be 9.
  EXPECT_EQ(ObjCount(), 1 + 5);
  // The old course is cleared even though the new one can't be opened, yet hoopCptr stays set, so
  // its count can still be read after a failed load.
  EXPECT_FALSE(hoop_load_course(1)) << "no file";
  EXPECT_EQ(ObjCount(), 1) << "the last course's hoops went";
  EXPECT_NE(hoopCptr, nullptr);
}

TEST_F(HoopFile, CountsTheArrayOrTheFileCannotHoldAreRefused) {
  make_world(4, 4);
  // 257 is one more than the array holds, and 256 just fits. Three hoops in 511 bytes lack the
  // last byte, and 200 bytes end inside the records.
  struct Case {
    int count;
    long size;  // bytes of the file; 0: as the count needs
    bool loads;
  } cases[] = {{257, 0, false}, {-1, 308, false}, {3, 308 + 68 * 3 - 1, false}, {0, 0, true}, {256, 0, true},
               {2, 200, false}};
  for (const Case& k : cases) {
    std::vector<uint8_t> b = hoop_course_bytes(sample_course(k.count > 0 ? k.count : 0));
    // The count is patched in after the file is built, so it can disagree with the hoops that
    // follow: -1 becomes FF FF over a file with none.
    b[220] = uint8_t(k.count & 0xFF);
    b[221] = uint8_t((k.count >> 8) & 0xFF);
    if (k.size) b.resize(size_t(k.size));
    write_bytes("genpile/hoop000.dat", b);
    EXPECT_EQ(hoop_load_course(0), k.loads) << k.count << " " << b.size();
    EXPECT_EQ(hoopCptr->count, k.loads ? std::max(k.count, 0) : 0) << k.count;
  }
}

TEST_F(HoopFile, TheEditorRefusesThe257thHoop) {
  // Numbers start at 0, so the 256th hoop is number 255. The call after it returns null and must
  // leave the count as it was.
  for (int i = 0; i < HOOP_MAX; i++) ASSERT_NE(hoop_get_next(), nullptr);
  EXPECT_EQ(hoop_rec(255)->number, 255);
  EXPECT_EQ(hoop_get_next(), nullptr);
  EXPECT_EQ(hoopCptr->count, HOOP_MAX);
}

TEST_F(HoopFile, ACourseIsLiftedSoItsLowestHoopIs128OverTheGround) {
  make_world(4, 4);
  // Flat ground at 0: the lowest hoop 20 under it lifts the course 148.
  HoopCourseFile c = sample_course(3);
  c.hoops[0].position.z = F(40);
  c.hoops[1].position.z = F(-20);
  c.hoops[2].position.z = F(5);
  write_bytes("genpile/hoop000.dat", hoop_course_bytes(c));
  ASSERT_TRUE(hoop_load_course(0));
  // The whole course moves by the same 148, so the hoops keep their heights relative to each
  // other: 40 becomes 188 and 5 becomes 153.
  EXPECT_EQ(hoop_rec(0)->obj->z, F(188));
  EXPECT_EQ(hoop_rec(1)->obj->z, F(128));
  EXPECT_EQ(hoop_rec(2)->obj->z, F(153));
  // The recorder counts three units to each one of the course's heights, so a lift of 148 is 444
  // to it.
  EXPECT_EQ(recorder_z_offset, F(3 * 148));
  write_bytes("genpile/hoop000.dat", hoop_course_bytes(sample_course(0)));
  ASSERT_TRUE(hoop_load_course(0));
  EXPECT_EQ(recorder_z_offset, F(0)) << "no hoops, no offset";
}

TEST_F(HoopFile, AFirstPlaceKeepsItsTapeAsTheBestRunAndItsRecord) {
  make_world(4, 4);
  aircraft_obj = aircraft;
  // Four hoops along -x at 128 over the flat ground, so the course keeps
  // its height.
  HoopCourseFile c = sample_course(4);
  for (int i = 0; i < 4; i++) {
    HoopEntry& e = c.hoops[size_t(i)];
    // Drops the sample's marks, colours and sizes; the sample marks each hoop as passed already.
    e.rec = HoopRecord{};
    e.rec.size = 20;
    e.rec.number = uint16_t(i);
    e.rec.kind = hoop_typed_kind(i, 4, 0);
    // A file position is a third of the units step flies in: hoop 0, stored at x 1000 / 3 and
    // height 128, is met at x 1000 with z_ at 384.
    e.position = V(hoop_x(i) / 3, 0, 128);
    e.cell_x = e.cell_y = 0;
  }
  // With the sample's times gone from the records, the run below takes first place.
  c.records = HoopRecords{};
  write_bytes("genpile/hoop000.dat", hoop_course_bytes(c));
  ASSERT_TRUE(hoop_load_course(0));
  ASSERT_EQ(recorder_z_offset, F(0));
  GhostRecording = new Recording(R(0), 20000, 0, 2);
  hoops_running = 1;
  use_aircraft = 2;
  z_ = 384;
  hoop_course_start();
  // The last hoop is at x 700, so flying on to 650 finishes the run.
  fly_to(650, 0);
  ASSERT_EQ(curHoopR.place, 1);
  EXPECT_EQ(curHoopR.tape_open, 1);
  // The finish shows for 3 s; then the tape closes.
  for (int k = 0; k < 70 && curHoopR.tape_open; k++) step(600, 0, t_ + 0.05 * k);
  EXPECT_EQ(curHoopR.tape_open, 0);
  const std::vector<uint8_t> best = bytes_of("genpile/hoop000G.rec"), run = bytes_of(HOOP_RUN_TAPE);
  EXPECT_GT(best.size(), 0u);
  EXPECT_EQ(best, run);
  const std::vector<uint8_t> file = bytes_of("genpile/hoop000.dat");
  HoopRecords r;
  hoop_get_records(file.data(), r);
  EXPECT_EQ(r.split[0][3], curHoopR.split[3]);
  // The aircraft number sits above the low four bits, so aircraft 2 is stored as 38.
  EXPECT_EQ(r.code[0], 6 + 16 * 2);
  EXPECT_FALSE(std::filesystem::exists("genpile/hoop000.dat.tmp"));
  EXPECT_FALSE(std::filesystem::exists("genpile/hoop000G.rec.tmp"));
  hoops_running = 0;
}

TEST_F(HoopFile, ARecordOfAnAircraftOutsideTheFiveGivesNoGhost) {
  make_world(4, 4);
  // SetUp turns the ghost off, so it has to be turned on here. The tape written below is there for
  // each case, which leaves the record's code alone to decide.
  set_pref_func(Pref::ghost_plane, 1, false);
  std::filesystem::create_directories("genpile");
  write_straight_tape("genpile/hoop000G.rec", 1000, 10);
  GhostRecording = new Recording(R(0), 20000, 0, 0);
  struct Case {
    int32_t code;
    bool ghost;
  } cases[] = {{6 + 16 * 2, true}, {6 + 16 * 4, true}, {6 + 16 * 5, false}, {6 + 16 * 7, false}, {0, true}};
  // The code divided by 16 gives the aircraft: 2, 4 and 0 are among the five, while 5 and 7 lie
  // outside.
  for (const Case& k : cases) {
    HoopCourseFile c = sample_course(2);
    c.records.code[0] = k.code;
    write_bytes("genpile/hoop000.dat", hoop_course_bytes(c));
    ASSERT_TRUE(hoop_load_course(0));
    hoop_course_start();
    EXPECT_EQ(hoop_ghost_available, k.ghost) << k.code;
    hoop_course_stop();
  }
  // The table's row shows no aircraft for it either.
  hoop_setup_grp(0);
  EXPECT_STREQ(hoop_get_cinfo(0)->aircraft, "") << "code 0: aircraft 0, whose name is not in the test's texts";
  EXPECT_EQ(hoop_get_cinfo(0)->hoops, 2);
  EXPECT_EQ(hoop_get_cinfo(1)->hoops, -1) << "no file";
}

TEST_F(HoopFile, RecordsAreWrittenBackWholeAndNotIntoAReadOnlyCourse) {
  make_world(4, 4);
  const std::vector<uint8_t> original = hoop_course_bytes(sample_course(2));
  write_bytes("genpile/hoop000.dat", original);
  ASSERT_TRUE(hoop_load_course(0));
  curHoopD.missed[4] = 99;
  hoop_write_records();
  std::vector<uint8_t> now = bytes_of("genpile/hoop000.dat");
  ASSERT_EQ(now.size(), original.size());
  // Run 4's missed count: 4 * 20 + 16 is 96.
  EXPECT_EQ(now[96], 99);
  EXPECT_TRUE(std::equal(now.begin() + 220, now.end(), original.begin() + 220)) << "only the records change";
  EXPECT_FALSE(std::filesystem::exists("genpile/hoop000.dat.tmp"));

  std::filesystem::permissions("genpile/hoop000.dat", std::filesystem::perms::owner_read);
  curHoopD.missed[4] = 55;
  hoop_write_records();
  // Write permission comes back before the check, so the scratch file isn't left read-only.
  std::filesystem::permissions("genpile/hoop000.dat", std::filesystem::perms::owner_all);
  // Root may write whatever the permission bits say, so the refusal can be tested only as another
  // user.
  if (::geteuid() != 0) {
    EXPECT_EQ(bytes_of("genpile/hoop000.dat")[96], 99) << "a read-only course keeps its records";
  }
}

// A stored orientation is drawn when its entries lie within 2 either way:
// rotations, and the pile's axes that are not quite square; entries beyond
// are refused.
TEST(HoopOrientation, EntriesBeyondTwoAreRefused) {
  EXPECT_TRUE(hoop_orientation_sound(IdentityMatrix33()));
  EXPECT_TRUE(hoop_orientation_sound(XRotationMatrix33(D(0.7))));
  EXPECT_TRUE(hoop_orientation_sound(ZRotationMatrix33(D(-2.5))));
  Matrix33 m = IdentityMatrix33();
  // The third axis becomes (0.0995, 0, 0.995), still about 1 long but leaning towards the first:
  // their dot product is 0.0995 instead of 0.
  m.m[0][2] = D(0.0995);
  m.m[2][2] = D(0.995);
  EXPECT_TRUE(hoop_orientation_sound(m));
  // Exactly 2 and -2 are still accepted; the limit includes both ends.
  m.m[1][1] = F(2);
  m.m[2][0] = F(-2);
  EXPECT_TRUE(hoop_orientation_sound(m));
  // 0x20001 is 2 + 1/65536, the smallest step over the limit.
  m.m[1][1] = R(0x20001);
  EXPECT_FALSE(hoop_orientation_sound(m));
  // Puts the first entry back in range, so the refusal below can come only from the negative one.
  m.m[1][1] = F(1);
  m.m[2][0] = R(-0x20001);
  EXPECT_FALSE(hoop_orientation_sound(m));
  for (auto& row : m.m)
    for (Fixpoint& e : row) e = R(0x7FFFFFFF);
  EXPECT_FALSE(hoop_orientation_sound(m));
}
