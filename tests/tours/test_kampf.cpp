// The guided tour on a file of a few records: no file, the first line and
// the prompt until a key, the front end's keys off meanwhile, Esc and
// Alt+x, the end of the file, times counted from the key that ended a
// wait, and files cut short or holding unknown kinds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "event.h"
#include "fbobuild.h"
#include "fbocode.h"
#include "fbomain.h"
#include "gametest.h"
#include "kampf.h"
#include "kb.h"
#include "loopmode.h"
#include "mouse.h"
#include "pelorhooks.h"
#include "pelorinput.h"

namespace {

int logbook_checks = 0;

g3s_vector at(int i) { return {fix(0x10000 * (i + 1)), fix(0x8000 * (i + 1)), 0x8CCD}; }

KampfRecord rec(uint8_t kind, uint32_t ticks, int place) {
  return KampfRecord{kind, ticks, at(place), {0, 0, fixang(0x1000 * place)}};
}

class TourTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    clock_ = std::make_unique<TestClock>();
    ticks_ = 1000;
    clock_->set_ticks(ticks_);
    static int started = input_startup();
    (void)started;
    KbQueueFlush();
    MouseFlushEvents();
    ASSERT_GE(ResPile().strings(KAMPF_STRINGS, {"wait", "l1", "l2", "l3", "l4", "l5", "l6"}).open("s.res"), 0);
    reset_pelor_hooks();
    logbook_checks = 0;
    pelor_hooks.create_initial_logfile = [] {
      logbook_checks++;
      return true;
    };
    fbo_loopmode_record.location = 3;
    fbo_loopmode->flags = LOOPMODE_UI;
    viewer_position = {0x7777, 0x7777, 0x7777};
    viewer_orientation = {};
  }
  void TearDown() override {
    flugenkampf_stop();
    clock_.reset();
    GameTest::TearDown();
  }
  static void write_tour(const std::vector<KampfRecord>& recs, size_t cut = 0, const char* name = "fborec03.raw") {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (const KampfRecord& r : recs) ASSERT_TRUE(kampf_record_write(fd, r));
    if (cut) {
      const std::vector<uint8_t> part(cut, 0x11);
      ASSERT_EQ(::write(fd, part.data(), cut), ssize_t(cut));
    }
    ::close(fd);
  }
  void advance(uint32_t ticks) {
    ticks_ += ticks;
    clock_->set_ticks(ticks_);
  }
  static void key(uint8_t scan) {
    KbQueuePush(kbs_event{scan, 1});
    KbQueuePush(kbs_event{scan, 0});
  }
  static bool viewer_at(int place) {
    const g3s_vector p = at(place);
    return viewer_position.x == p.x && viewer_position.y == p.y && viewer_position.z == p.z &&
           viewer_orientation.rot_z == fixang(0x1000 * place);
  }
  std::unique_ptr<TestClock> clock_;
  uint32_t ticks_ = 0;
};

// The records field by field: 23 bytes, little-endian, unaligned.
TEST_F(TourTest, RecordsAreTwentyThreeBytesFieldByField) {
  const KampfRecord r{2, 0x01020304, {fix(0x11223344), fix(-2), fix(0x10000)}, {0xA1B2, 0x0102, 0xFFFF}};
  uint8_t b[KAMPF_RECORD_BYTES];
  kampf_record_pack(r, b);
  const uint8_t want[KAMPF_RECORD_BYTES] = {2,    4,    3,    2,    1,    0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF,
                                            0xFF, 0,    0,    1,    0,    0xB2, 0xA1, 2,    1,    0xFF, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(b, b + sizeof b), std::vector<uint8_t>(want, want + sizeof want));
  const KampfRecord back = kampf_record_unpack(b);
  EXPECT_EQ(back.kind, 2);
  EXPECT_EQ(back.time, 0x01020304u);
  EXPECT_EQ(back.position.y, -2);
  EXPECT_EQ(back.orientation.rot_x, 0xA1B2);
  EXPECT_EQ(back.orientation.rot_z, 0xFFFF);
  char name[32];
  kampf_file_name(8, name, sizeof name);
  EXPECT_STREQ(name, "fborec08.raw");
}

// Without a tour file the tour key starts nothing.
TEST_F(TourTest, WithoutAFileTheTourKeyChangesNothing) {
  EXPECT_TRUE(flugenkampf_hkey(0x68, 2, reinterpret_cast<void*>(1)));
  EXPECT_FALSE(flugenkampf());
  EXPECT_EQ(flugenstring(), 0u);
  EXPECT_EQ(fbo_loopmode->flags & LOOPMODE_UI, LOOPMODE_UI);
  EXPECT_EQ(viewer_position.x, 0x7777);
  EXPECT_EQ(logbook_checks, 0);
}

// The tour opens on its first record showing the location's first line
// and waits: no record moves the viewer until a key; the front end's keys
// are not pumped meanwhile (the keys are read here and dropped); the
// tour plays on after a key, and at the end the logbook check runs once
// and the front end's keys come back.
TEST_F(TourTest, ATourWaitsForAKeyThenPlaysToItsEnd) {
  write_tour({rec(0, 0, 0), rec(0, 28, 1), rec(1, 56, 2), rec(0, 84, 3)});
  flugenkampf_hkey(0x68, 2, reinterpret_cast<void*>(1));
  ASSERT_TRUE(flugenkampf());
  EXPECT_FALSE(kampf_recording());
  EXPECT_TRUE(viewer_at(0));
  EXPECT_EQ(flugenstring(), MKREF(KAMPF_STRINGS, 4));
  EXPECT_TRUE(kampf_is_waiting());
  EXPECT_EQ(fbo_loopmode->flags & LOOPMODE_UI, 0);
  for (int i = 0; i < 20; i++) {
    advance(100);
    flugenkampf_next();
  }
  EXPECT_TRUE(viewer_at(0));
  EXPECT_TRUE(kampf_is_waiting());
  // A front-end key during the tour goes nowhere: it is read and dropped.
  KbQueuePush(kbs_event{0x30, 1});  // b, down
  flugenkampf_next();
  EXPECT_EQ(KbQueuePop().code, KBC_NONE);
  EXPECT_FALSE(kampf_is_waiting());
  EXPECT_EQ(flugenstring(), 0u);
  advance(30);
  flugenkampf_next();
  EXPECT_TRUE(viewer_at(1));
  advance(28);
  flugenkampf_next();
  EXPECT_TRUE(viewer_at(2));
  EXPECT_EQ(flugenstring(), MKREF(KAMPF_STRINGS, 5));
  EXPECT_EQ(logbook_checks, 0);
  advance(28);
  flugenkampf_next();
  EXPECT_TRUE(viewer_at(3));
  EXPECT_FALSE(flugenkampf());
  EXPECT_EQ(logbook_checks, 1);
  EXPECT_EQ(fbo_loopmode->flags & LOOPMODE_UI, LOOPMODE_UI);
  advance(1000);
  flugenkampf_next();
  EXPECT_EQ(logbook_checks, 1);
}

// A mouse button ends a wait as a key does.
TEST_F(TourTest, AButtonEndsAWait) {
  write_tour({rec(0, 0, 0), rec(0, 10, 1), rec(0, 20, 2)});
  flugenkampf_start();
  _qzMouseEvent ev{};
  ev.type = MOUSE_LDOWN;
  ev.buttons = 1;
  MousePushEvent(ev);
  flugenkampf_next();
  EXPECT_FALSE(kampf_is_waiting());
  advance(15);
  flugenkampf_next();
  EXPECT_TRUE(viewer_at(1));
}

// After a kind-2 stop the times count from the key that ended it, however
// long the stop lasted.
TEST_F(TourTest, TimesAfterAStopCountFromTheKey) {
  write_tour({rec(0, 0, 0), rec(2, 10, 1), rec(0, 28, 2), rec(0, 56, 3)});
  flugenkampf_start();
  key(0x39);
  flugenkampf_next();
  advance(11);
  flugenkampf_next();
  EXPECT_TRUE(viewer_at(1));
  EXPECT_TRUE(kampf_is_waiting());
  EXPECT_EQ(flugenstring(), MKREF(KAMPF_STRINGS, 5));
  advance(5000);
  flugenkampf_next();
  EXPECT_TRUE(viewer_at(1));
  key(0x39);
  flugenkampf_next();
  EXPECT_FALSE(kampf_is_waiting());
  advance(20);
  flugenkampf_next();
  EXPECT_TRUE(viewer_at(1));
  advance(10);
  flugenkampf_next();
  EXPECT_TRUE(viewer_at(2));
  advance(20);
  flugenkampf_next();
  EXPECT_TRUE(viewer_at(2));
  advance(10);
  flugenkampf_next();
  EXPECT_TRUE(viewer_at(3));
}

// Esc stops the tour and gives the front end its keys back, with the
// logbook check the tour's end makes (so a first visit's settings have a
// log to go to); Alt+x leaves the game through the running loop mode.
TEST_F(TourTest, EscStopsTheTourAndAltXLeavesTheGame) {
  write_tour({rec(0, 0, 0), rec(0, 28, 1), rec(0, 56, 2)});
  flugenkampf_start();
  KbQueuePush(kbs_event{0x01, 1});
  flugenkampf_next();
  EXPECT_FALSE(flugenkampf());
  EXPECT_EQ(fbo_loopmode->flags & LOOPMODE_UI, LOOPMODE_UI);
  EXPECT_EQ(logbook_checks, 1);

  static bool alt_down;
  alt_down = false;
  static _loopmode touring{};
  touring.flags = 0;
  touring.loop = [](_loopmode*) -> int16_t {
    if (!alt_down) {
      alt_down = true;
      flugenkampf_start();
      KbQueuePush(kbs_event{0x38, 1});  // Alt
      KbQueuePush(kbs_event{0x2D, 1});  // x
    }
    if (flugenkampf()) flugenkampf_next();
    return 0;
  };
  loopmode_switch(&touring);
  int32_t out = 0;
  loopmode_go(&out);
  KbQueuePush(kbs_event{0x38, 0});
  EXPECT_EQ(fbocode_unpack(out).flags, FBO_LEAVE_GAME.flags);
  EXPECT_EQ(fbocode_unpack(out).kind, 0xFF);
}

// A file cut inside a record ends after its whole records; an unknown kind
// only moves the viewer; a line past the string resource's end shows
// nothing.
TEST_F(TourTest, CutFilesUnknownKindsAndLinesPastTheEnd) {
  write_tour({rec(0, 0, 0), rec(7, 10, 1), rec(1, 20, 2), rec(1, 30, 3), rec(1, 40, 4)}, 11);
  fbo_loopmode_record.location = 5;  // its first line is 602:19, past the test's seven
  char name[32];
  kampf_file_name(5, name, sizeof name);
  ASSERT_EQ(std::rename("fborec03.raw", name), 0);
  flugenkampf_start();
  ASSERT_TRUE(flugenkampf());
  EXPECT_EQ(flugenstring(), 0u);
  EXPECT_TRUE(kampf_is_waiting());
  key(0x39);
  flugenkampf_next();
  advance(15);
  flugenkampf_next();
  EXPECT_TRUE(viewer_at(1));
  EXPECT_EQ(flugenstring(), 0u);
  EXPECT_EQ(kampf_string, MKREF(KAMPF_STRINGS, 19));
  advance(100);
  flugenkampf_next();
  EXPECT_TRUE(viewer_at(4));
  EXPECT_FALSE(flugenkampf());
  EXPECT_EQ(logbook_checks, 1);
  // A file without one whole record is a tour over at once.
  write_tour({}, 22, name);
  flugenkampf_start();
  EXPECT_FALSE(flugenkampf());
  EXPECT_EQ(logbook_checks, 2);
  EXPECT_EQ(fbo_loopmode->flags & LOOPMODE_UI, LOOPMODE_UI);
}

// A tour of more lines than item 0xFFFF of the tour's strings shows
// nothing at its stops, never the items of the resource after them.
TEST_F(TourTest, LinesPastTheLastItemShowNothing) {
  ASSERT_GE(ResPile().strings(KAMPF_STRINGS + 1, {"another resource's line"}).open("t.res"), 0);
  // From 602:4 the lines and the stop bring the count to item 0x10000.
  std::vector<KampfRecord> recs(1, rec(0, 0, 0));
  recs.resize(1 + 0x10000 - 4 - 1, rec(KAMPF_STRING, 0, 1));
  recs.push_back(rec(KAMPF_WAIT, 0, 2));
  recs.push_back(rec(0, 0, 3));
  write_tour(recs);
  flugenkampf_start();
  key(0x39);
  flugenkampf_next();
  advance(1);
  flugenkampf_next();
  EXPECT_TRUE(viewer_at(2));
  ASSERT_TRUE(kampf_is_waiting());
  EXPECT_EQ(kampf_string, MKREF(KAMPF_STRINGS + 1, 0));
  EXPECT_EQ(flugenstring(), 0u);
  key(0x39);
  flugenkampf_next();
  advance(1);
  flugenkampf_next();
  EXPECT_TRUE(viewer_at(3));
  EXPECT_FALSE(flugenkampf());
}

// The tour key's data values: wait here, the next line, and any other
// starting a tour when none is open and stopping the open one.
TEST_F(TourTest, TheTourKeysDataValues) {
  write_tour({rec(0, 0, 0), rec(0, 28, 1)});
  void* const play = reinterpret_cast<void*>(1);
  flugenkampf_hkey(0, 2, play);
  ASSERT_TRUE(flugenkampf());
  key(0x39);
  flugenkampf_next();
  EXPECT_EQ(flugenstring(), 0u);
  flugenkampf_hkey(0, 2, reinterpret_cast<void*>(KAMPF_HKEY_NEXT_STRING));
  EXPECT_EQ(flugenstring(), MKREF(KAMPF_STRINGS, 5));
  flugenkampf_hkey(0, 2, reinterpret_cast<void*>(KAMPF_HKEY_WAIT));
  EXPECT_EQ(flugenstring(), MKREF(KAMPF_STRINGS, 6));
  EXPECT_TRUE(kampf_is_waiting());
  flugenkampf_hkey(0, 2, play);
  EXPECT_FALSE(flugenkampf());
  EXPECT_EQ(logbook_checks, 0);
}

}  // namespace
