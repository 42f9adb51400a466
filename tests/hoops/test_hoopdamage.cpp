// Damaged copies of a sample-pile course (course 0): cut at several lengths,
// the count past the end or outside the pointer array, fields at their
// extremes. Each is loaded as the game loads a course, and is either
// refused with a warning naming the file or loaded to a sound course that a
// short flight through its first hoops and the drawing of every hoop take
// without fault; the file keeps its size and all but its records block.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>

#include "3d.h"
#include "aircraft.h"
#include "flightvars.h"
#include "inputvars.h"
#include "hooptest.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "qzbytes.h"

namespace {

const std::string kCourse = std::string(VELIVAR_GENPILE) + "/hoop000.dat";
const char* const kBad = "c/hoop000.dat";

size_t header(size_t k) { return HOOP_RECORDS_SIZE + k; }
size_t entry(int i, size_t k) { return HOOP_FIXED_SIZE + HOOP_ENTRY_SIZE * size_t(i) + k; }
void put16(std::vector<uint8_t>& b, size_t at, int v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void put32(std::vector<uint8_t>& b, size_t at, int64_t v) { PutLE32(&b[at], uint32_t(v)); }

struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> damage;
  bool refused;
};

class DamagedPileCourse : public HoopTest {
 protected:
  void SetUp() override {
    HoopTest::SetUp();
    ASSERT_EQ(g3_init(700, 1, 3, 2), 700);
    make_world(8, 8);
    aircraft_obj = aircraft;
    std::filesystem::create_directory("c");
    DatapathAdd(&pelorDatapath, "c/");
    good = bytes_of(kCourse);
    count = int(good[header(0)] | good[header(1)] << 8);
    ASSERT_EQ(good.size(), entry(count, 0));
  }
  void TearDown() override {
    hoops_running = 0;
    DatapathFree(&pelorDatapath);
    g3_shutdown();
    HoopTest::TearDown();
  }

  // The run started, the aircraft moved from the start's place through
  // the first three hoops a step every 0.05 s, then each hoop drawn on a
  // small canvas from the aircraft's place. The canvas is cut from a larger
  // bitmap whose band around it must stay as it was.
  void fly_and_draw() {
    hoops_running = 1;
    hoop_course_start();
    const int n = hoopCptr ? hoopCptr->count : 0;
    QVec3 from, to;
    GetObjPos(aircraft, from);
    for (int h = 0; h < 3 && h < n; h++) {
      const _PelorObj* o = hoop_rec(h)->obj;
      if (!o) continue;
      GetObjPos(o, to);
      for (int k = 1; k <= 10; k++) {
        MoveObj(aircraft, from + D(0.1 * k) * (to - from));
        sim_C_time += 0xCCC;
        aircraft_hoop_physics(nullptr);
      }
      from = to;
    }
    constexpr int kW = 64, kH = 48, kBand = 48;
    constexpr uint8_t kUntouched = 0xEE;
    MemCanvas whole(kW + 2 * kBand, kH + 2 * kBand);
    std::fill(whole.pixels.begin(), whole.pixels.end(), kUntouched);
    grs_canvas c;
    gr_init_sub_canvas(&whole.canvas, &c, kBand, kBand, kW, kH);
    gr_set_canvas(&c);
    g3_start_frame_size(kW, kH, FIX_UNIT);
    const g3s_vector at = {aircraft->x.raw(), aircraft->y.raw(), aircraft->z.raw()};
    const g3s_angles angles = {0, 0, 0};
    g3_set_view_angles(FIX_UNIT, &at, &angles, 0);
    for (int h = 0; h < n; h++)
      if (_PelorObj* o = hoop_rec(h)->obj) RenderAHoop(o, nullptr);
    g3_end_frame();
    gr_set_canvas(&whole.canvas);
    gr_close_canvas(&c);
    int band_written = 0;
    for (int y = 0; y < whole.h; y++)
      for (int x = 0; x < whole.w; x++) {
        const bool inside = x >= kBand && x < kBand + kW && y >= kBand && y < kBand + kH;
        band_written += !inside && whole.at(x, y) != kUntouched;
      }
    EXPECT_EQ(band_written, 0);
    hoop_course_stop();
    hoops_running = 0;
  }

  std::vector<uint8_t> good;
  int count = 0;
};

TEST_F(DamagedPileCourse, EachIsRefusedWithItsNameOrLoadedToASoundCourse) {
  const int n = count;
  const Damage table[] = {
      {"cut to nothing", [](auto& b) { b.clear(); }, true},
      {"cut inside the records", [](auto& b) { b.resize(100); }, true},
      {"cut inside the header", [](auto& b) { b.resize(header(20)); }, true},
      {"cut after the start", [](auto& b) { b.resize(HOOP_FIXED_SIZE); }, true},
      {"cut inside hoop 3", [](auto& b) { b.resize(entry(3, 30)); }, true},
      {"the last byte missing", [](auto& b) { b.pop_back(); }, true},
      {"the count one past the end", [n](auto& b) { put16(b, header(0), n + 1); }, true},
      {"the count -1", [](auto& b) { put16(b, header(0), -1); }, true},
      {"the count 257", [](auto& b) { put16(b, header(0), 257); }, true},
      {"the count at its most", [](auto& b) { put16(b, header(0), 0x7FFF); }, true},
      {"the count 0", [](auto& b) { put16(b, header(0), 0); }, false},
      {"the count 1", [](auto& b) { put16(b, header(0), 1); }, false},
      {"the count 3", [](auto& b) { put16(b, header(0), 3); }, false},
      {"a hoop's position at the extremes",
       [](auto& b) { put32(b, entry(1, 16), INT_MIN), put32(b, entry(1, 20), INT_MAX), put32(b, entry(1, 24), INT_MAX); },
       false},
      {"every hoop at the same place",
       [n](auto& b) {
         for (int i = 1; i < n; i++) std::copy(&b[entry(0, 16)], &b[entry(0, 28)], &b[entry(i, 16)]);
       },
       false},
      {"a hoop's orientation at its most",
       [](auto& b) {
         for (size_t k = 28; k < 64; k += 4) put32(b, entry(0, k), INT_MAX);
       },
       true},
      {"a hoop's orientation all zero",
       [](auto& b) {
         for (size_t k = 28; k < 64; k += 4) put32(b, entry(2, k), 0);
       },
       false},
      {"a hoop's cell at the extremes", [](auto& b) { put16(b, entry(2, 64), -32768), put16(b, entry(2, 66), 32767); }, false},
      {"kinds, sizes, colours and marks at their most",
       [n](auto& b) {
         for (int i = 0; i < n; i++) b[entry(i, 0)] = b[entry(i, 1)] = b[entry(i, 2)] = b[entry(i, 3)] = 0xFF;
       },
       false},
      {"kinds and sizes 0",
       [n](auto& b) {
         for (int i = 0; i < n; i++) b[entry(i, 0)] = b[entry(i, 1)] = 0;
       },
       false},
      {"hoop numbers at their most",
       [n](auto& b) {
         for (int i = 0; i < n; i++) put16(b, entry(i, 4), 0xFFFF);
       },
       false},
      {"stored pointers set", [](auto& b) { put32(b, entry(0, 12), -1), put32(b, header(2), -1), put32(b, header(6), -1); }, false},
      {"the records at their extremes",
       [](auto& b) {
         for (size_t k = 0; k < HOOP_RECORDS_SIZE; k++) b[k] = 0xFF;
       },
       false},
      {"the records' names unterminated",
       [](auto& b) {
         for (size_t k = 100; k < 200; k++) b[k] = 'x';
         put32(b, 0, 0x7FFFFFFF);
       },
       false},
      {"the start at its most",
       [](auto& b) {
         for (size_t k = 0; k < HOOP_START_SIZE - 4; k += 4) put32(b, header(HOOP_HEADER_SIZE + k), INT_MAX);
         put16(b, header(HOOP_HEADER_SIZE + 48), 32767), put16(b, header(HOOP_HEADER_SIZE + 50), -32768);
       },
       false},
      {"the start all zero",
       [](auto& b) {
         for (size_t k = 0; k < HOOP_START_SIZE; k++) b[header(HOOP_HEADER_SIZE + k)] = 0;
       },
       false},
      {"trailing bytes", [](auto& b) { b.resize(b.size() + 50, 0xEE); }, false},
  };
  for (const Damage& c : table) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    write_file(kBad, std::string(bad.begin(), bad.end()));
    messages.clear();
    const bool loaded = hoop_load_course(0);
    if (c.refused) {
      EXPECT_FALSE(loaded);
      EXPECT_TRUE(reported(kBad)) << (messages.empty() ? "no message" : messages[0]);
      EXPECT_EQ(hoopCptr->count, 0);
    } else {
      ASSERT_TRUE(loaded);
      EXPECT_FALSE(reported(kBad)) << messages[0];
      fly_and_draw();
    }
    // A finished run may write its records block; nothing else changes.
    const std::vector<uint8_t> after = bytes_of(kBad);
    ASSERT_EQ(after.size(), bad.size());
    if (bad.size() > HOOP_RECORDS_SIZE) {
      EXPECT_TRUE(std::equal(bad.begin() + HOOP_RECORDS_SIZE, bad.end(), after.begin() + HOOP_RECORDS_SIZE));
    }
    hoop_clearout();
  }
}

// A course whose hoops have orientations of huge entries far from the aircraft,
// which the fuzzer found drawing outside its canvas: refused.
TEST_F(DamagedPileCourse, SkewedHoopsAreRefused) {
  const std::vector<uint8_t> bad = bytes_of(HOOPS_CRASH_DIR "/skewed-hoops.dat");
  write_file(kBad, std::string(bad.begin(), bad.end()));
  EXPECT_FALSE(hoop_load_course(0));
  EXPECT_TRUE(reported("Hoop course c/hoop000.dat: hoop 3 is damaged"));
  EXPECT_EQ(hoopCptr->count, 0);
  // The same hoops set upright load, fly and draw.
  std::vector<uint8_t> upright = bad;
  for (int i = 0; i < 8; i++)
    for (int k = 0; k < 9; k++) put32(upright, entry(i, 28 + 4 * size_t(k)), k % 4 == 0 ? 0x10000 : 0);
  write_file(kBad, std::string(upright.begin(), upright.end()));
  ASSERT_TRUE(hoop_load_course(0));
  fly_and_draw();
}

// Hoops set far off, some 15000 units before and behind the aircraft, whose
// faces the fuzzer found drawn outside the canvas: they load, fly and draw
// on the canvas alone.
TEST_F(DamagedPileCourse, FarOffHoopsDrawOnTheCanvasAlone) {
  const std::vector<uint8_t> far = bytes_of(HOOPS_CRASH_DIR "/far-hoops.dat");
  write_file(kBad, std::string(far.begin(), far.end()));
  ASSERT_TRUE(hoop_load_course(0));
  fly_and_draw();
}

}  // namespace
