// Damaged copies of the sample pile's tour of location 3, each played in
// the pile's clubhouse as the front end plays it: a key for every wait,
// the clock stepped to each record as it falls due, the view drawn at
// every frame from wherever the tour put the viewer, with the gaze, its
// highlight and the help line. Each either ends at its last whole record, is over at once,
// or (a record due beyond any wait) holds until Esc; none faults or hangs,
// and the file is never written. The format has no counts or offsets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "2d.h"
#include "clubfix.h"
#include "fbobuild.h"
#include "fbohooks.h"
#include "fbomain.h"
#include "fbomove.h"
#include "fboobj.h"
#include "fbopipe.h"
#include "kampf.h"
#include "kb.h"
#include "loopmode.h"
#include "mouse.h"
#include "pelorhooks.h"
#include "pelorinput.h"
#include "qzbytes.h"

namespace {

constexpr int kLocation = 3;
constexpr uint32_t kMostStep = SYS_TIMER_RATE;  // a second
constexpr uint32_t kWaitStep = SYS_TIMER_RATE / 10;

enum class End { kLastRecord, kAtOnce, kEsc };

struct Damage {
  const char* name;
  std::function<void(Bytes&)> apply;
  End end;
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

size_t records(const Bytes& b) { return b.size() / KAMPF_RECORD_BYTES; }
uint8_t* record(Bytes& b, size_t k) { return b.data() + k * KAMPF_RECORD_BYTES; }

void position(Bytes& b, size_t k, int32_t x, int32_t y, int32_t z) {
  PutLE32(record(b, k) + 5, uint32_t(x));
  PutLE32(record(b, k) + 9, uint32_t(y));
  PutLE32(record(b, k) + 13, uint32_t(z));
}

void cut(Bytes& b, size_t n) { b.resize(n); }

const Damage kDamages[] = {
    {"empty", [](Bytes& b) { cut(b, 0); }, End::kAtOnce},
    {"one byte", [](Bytes& b) { cut(b, 1); }, End::kAtOnce},
    {"a record less a byte", [](Bytes& b) { cut(b, KAMPF_RECORD_BYTES - 1); }, End::kAtOnce},
    {"one record", [](Bytes& b) { cut(b, KAMPF_RECORD_BYTES); }, End::kLastRecord},
    {"one record and a byte", [](Bytes& b) { cut(b, KAMPF_RECORD_BYTES + 1); }, End::kLastRecord},
    {"cut inside the middle record", [](Bytes& b) { cut(b, records(b) / 2 * KAMPF_RECORD_BYTES + 11); },
     End::kLastRecord},
    {"its last byte missing", [](Bytes& b) { cut(b, b.size() - 1); }, End::kLastRecord},
    {"the first position far off", [](Bytes& b) { position(b, 0, INT32_MAX, INT32_MIN, INT32_MAX); },
     End::kLastRecord},
    {"a middle position far off", [](Bytes& b) { position(b, records(b) / 2, INT32_MIN, INT32_MAX, INT32_MIN); },
     End::kLastRecord},
    {"the last position far off", [](Bytes& b) { position(b, records(b) - 1, INT32_MIN, INT32_MIN, INT32_MIN); },
     End::kLastRecord},
    {"positions on the grid's edges",
     [](Bytes& b) {
       const int32_t edges[][3] = {{0, 0, 0}, {5 << 16, 5 << 16, 1 << 16}, {-1, -1, -1}, {(5 << 16) - 1, 0, 0},
                                   {0, 5 << 16, 0}, {-(1 << 16), 2 << 16, 0}, {2 << 16, 6 << 16, 0}};
       for (size_t k = 0; k < records(b); k++) {
         const int32_t* e = edges[k % std::size(edges)];
         position(b, k, e[0], e[1], e[2]);
       }
     },
     End::kLastRecord},
    {"standing in walls' corners",
     [](Bytes& b) {
       for (size_t k = 0; k < records(b); k++)
         position(b, k, int32_t(k % 6) << 16, int32_t(k / 6 % 6) << 16, k & 1 ? 1 << 16 : 0);
     },
     End::kLastRecord},
    {"standing in the objects",
     [](Bytes& b) {
       for (size_t k = 0; k < records(b); k++) {
         const g3s_vector& at = objects[k % size_t(num_fbo_objects)].position;
         position(b, k, at.x, at.y, at.z);
       }
     },
     End::kLastRecord},
    {"every position far off",
     [](Bytes& b) {
       for (size_t k = 0; k < records(b); k++) {
         const int32_t v = k & 1 ? INT32_MAX : INT32_MIN;
         position(b, k, v, k & 2 ? v : -v, k & 4 ? 0 : v);
       }
     },
     End::kLastRecord},
    {"orientations at their extremes",
     [](Bytes& b) {
       const uint16_t angles[] = {0x4000, 0x8000, 0xC000, 0xFFFF, 0x7FFF};
       for (size_t k = 0; k < records(b); k++) {
         PutLE16(record(b, k) + 17, angles[k % 5]);
         PutLE16(record(b, k) + 19, angles[(k + 1) % 5]);
         PutLE16(record(b, k) + 21, angles[(k + 2) % 5]);
       }
     },
     End::kLastRecord},
    {"unknown kinds",
     [](Bytes& b) {
       record(b, 1)[0] = 3;
       record(b, records(b) / 2)[0] = 0xFF;
       record(b, records(b) - 1)[0] = 0x80;
     },
     End::kLastRecord},
    {"every record a wait",
     [](Bytes& b) {
       for (size_t k = 0; k < records(b); k++) record(b, k)[0] = KAMPF_WAIT;
     },
     End::kLastRecord},
    {"every record a line",
     [](Bytes& b) {
       for (size_t k = 0; k < records(b); k++) record(b, k)[0] = KAMPF_STRING;
     },
     End::kLastRecord},
    {"every time 0", [](Bytes& b) {
       for (size_t k = 0; k < records(b); k++) PutLE32(record(b, k) + 1, 0);
     },
     End::kLastRecord},
    {"a huge time", [](Bytes& b) { PutLE32(record(b, records(b) / 2) + 1, 0xFFFFFFFF); }, End::kEsc},
    {"the last time huge", [](Bytes& b) { PutLE32(record(b, records(b) - 1) + 1, 0x80000000); }, End::kEsc},
};

int logbook_checks = 0;

class DamagedTour : public PileFront, public ::testing::WithParamInterface<Damage> {
 protected:
  void SetUp() override {
    PileFront::SetUp();
    // The lines and the help line's font.
    strings_ = ResOpenResFile(VELIVAR_ENGPILE "/strings.res", ROM_READ);
    fonts_ = ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ);
    ASSERT_GE(strings_, 0);
    ASSERT_GE(fonts_, 0);
    clock_ = std::make_unique<TestClock>();
    static int started = input_startup();
    (void)started;
    // No key held from a test before: the Esc below is Esc.
    KbQueueFlush();
    kb_mod_state = 0;
    MouseFlushEvents();
    reset_pelor_hooks();
    logbook_checks = 0;
    pelor_hooks.create_initial_logfile = [] {
      logbook_checks++;
      return true;
    };
    reset_fbo_hooks();
    fbo_hooks.flugenkampf = flugenkampf;
    fbo_hooks.kampf_recording = kampf_recording;
    fbo_hooks.flugenstring = flugenstring;
    fbo_hooks.kampf_waiting = kampf_is_waiting;
    visit(kLocation);
    fbo_setup_canvases(0);
    fbohelp_reset();
    reset_selection();
    fbo_loopmode_record.location = kLocation;
    fbo_loopmode->flags = LOOPMODE_UI;
  }
  void TearDown() override {
    flugenkampf_stop();
    reset_selection();
    reset_fbo_hooks();
    clock_.reset();
    if (fonts_ >= 0) ResCloseResFile(fonts_);
    if (strings_ >= 0) ResCloseResFile(strings_);
    PileFront::TearDown();
  }

  void set_ticks(uint32_t t) {
    ticks_ = t;
    clock_->set_ticks(t);
  }
  // The ticks until the record read ahead is due, from one to a second.
  static uint32_t step_to_next() {
    const GameTime since = sys_timer_seconds() - kampf_start;
    const GameTime due = game_time_of_ticks(kampf_next.time);
    if (since < 0 || since > due) return 1;
    const uint64_t ticks = uint64_t(due - since) * SYS_TIMER_RATE / 65536 + 1;
    return ticks > kMostStep ? kMostStep : uint32_t(ticks);
  }
  static void press(uint8_t scan) {
    KbQueuePush(kbs_event{scan, 1});
    KbQueuePush(kbs_event{scan, 0});
  }
  // Whether the viewer stands within the clubhouse's cells, floor to
  // ceiling.
  static bool inside() {
    const g3s_vector& p = viewer_position;
    const fix edge = fix_from_int(PIPE_GRID);
    return p.x >= 0 && p.x <= edge && p.y >= 0 && p.y <= edge && p.z >= 0 && p.z <= FIX_UNIT;
  }
  // The clubhouse's frame of what the tour shows.
  static void draw() {
    const int gazed = fbo_gaze();
    update_selection(gazed);
    pipe_render();
    fbohelp_do(gazed);
    page_flip();
  }

  std::unique_ptr<TestClock> clock_;
  uint32_t ticks_ = 0;
  int strings_ = -1, fonts_ = -1;
};

TEST_P(DamagedTour, EndsSoundly) {
  const Damage& d = GetParam();
  const std::string pile = read_file(VELIVAR_GENPILE "/fborec03.raw");
  Bytes file(pile.begin(), pile.end());
  ASSERT_GT(records(file), 20u);
  d.apply(file);
  char name[32];
  kampf_file_name(kLocation, name, sizeof name);
  write_file(name, std::string(file.begin(), file.end()));

  set_ticks(1000);
  flugenkampf_start();
  if (d.end == End::kAtOnce) {
    EXPECT_FALSE(flugenkampf());
    EXPECT_EQ(logbook_checks, 1);
  } else {
    ASSERT_TRUE(flugenkampf());
    EXPECT_EQ(logbook_checks, 0);
  }
  // A record takes a frame (a wait up to four); the frames past those are
  // the tour holding.
  const size_t most = 5 * records(file) + 50;
  bool left = !inside();
  for (size_t frame = 0; flugenkampf() && frame < most; frame++) {
    if (kampf_is_waiting()) {
      press(0x39);
      set_ticks(ticks_ + kWaitStep);
    } else {
      set_ticks(ticks_ + step_to_next());
    }
    flugenkampf_next();
    left = left || !inside();
    draw();
  }
  EXPECT_FALSE(left) << "the viewer left the clubhouse";
  if (d.end == End::kEsc) {
    ASSERT_TRUE(flugenkampf());
    EXPECT_FALSE(kampf_is_waiting());
    draw();
    press(0x01);
    flugenkampf_next();
  }
  EXPECT_EQ(logbook_checks, 1);
  EXPECT_FALSE(flugenkampf());
  EXPECT_EQ(fbo_loopmode->flags & LOOPMODE_UI, LOOPMODE_UI);
  if (d.end == End::kLastRecord) {
    // Where the last record puts the viewer, in the clubhouse.
    const KampfRecord last = kampf_record_unpack(record(file, records(file) - 1));
    const fix edge = fix_from_int(PIPE_GRID);
    EXPECT_EQ(viewer_position.x, std::clamp(last.position.x, 0, edge));
    EXPECT_EQ(viewer_position.y, std::clamp(last.position.y, 0, edge));
    EXPECT_EQ(viewer_position.z, std::clamp(last.position.z, 0, FIX_UNIT));
  }
  draw();
  EXPECT_EQ(read_file(name), std::string(file.begin(), file.end()));
}

// Places 32767 cubes off along y, where the renderer's sums wrapped and
// walls (found by the tours' fuzz target) or a text page were drawn
// outside a small view. The tour keeps the viewer in the clubhouse, at
// the nearest point.
TEST_F(DamagedTour, FarOffPlacesAreTakenToTheNearestPointOfTheClubhouse) {
  const KampfRecord far[] = {{KAMPF_POSITION, 0, {108689, -2147283542, 36045}, {55706, 0, 58727}},
                             {KAMPF_POSITION, 0, {108689, -2147319808, 36045}, {55706, 0, 295}}};
  char name[32];
  kampf_file_name(kLocation, name, sizeof name);
  for (const KampfRecord& r : far) {
    SCOPED_TRACE(r.position.y);
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(kampf_record_write(fd, r));
    ::close(fd);
    flugenkampf_start();
    ASSERT_TRUE(flugenkampf());
    EXPECT_EQ(viewer_position.x, 108689);
    EXPECT_EQ(viewer_position.y, 0);
    EXPECT_EQ(viewer_position.z, 36045);
    EXPECT_EQ(viewer_orientation.rot_x, r.orientation.rot_x);
    EXPECT_EQ(viewer_orientation.rot_z, r.orientation.rot_z);
    // The view as the fuzz target draws it, 80 x 60, with its height
    // again above and below as a guard that nothing may write.
    constexpr int kW = 80, kH = 60, kGuard = kH * kW;
    Bytes pixels(size_t(kW * kH + 2 * kGuard), 0xAB);
    grs_canvas small;
    gr_init_canvas(&small, pixels.data() + kGuard, BMT_FLAT8, kW, kH);
    grs_canvas* const view = off_screen_view_canvas;
    const int w = viewx, h = viewy;
    off_screen_view_canvas = &small;
    viewx = kW;
    viewy = kH;
    pipe_render();
    off_screen_view_canvas = view;
    viewx = w;
    viewy = h;
    gr_set_canvas(view);
    gr_close_canvas(&small);
    EXPECT_EQ(std::count(pixels.begin(), pixels.begin() + kGuard, 0xAB), kGuard);
    EXPECT_EQ(std::count(pixels.end() - kGuard, pixels.end(), 0xAB), kGuard);
    flugenkampf_stop();
  }
}

INSTANTIATE_TEST_SUITE_P(PileTour, DamagedTour, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& i) {
                           std::string n;
                           for (const char* c = i.param.name; *c; c++)
                             n += std::isalnum(uint8_t(*c)) ? *c : '_';
                           return n;
                         });

}  // namespace
