// Damaged copies of a sample-pile tape (location 3's demonstration flight):
// cut at several lengths, a block's counters past its slots, header and
// sample fields at their extremes. Each is played as the game plays tapes
// (a replay to the end, a lesson's incremental demonstration, and at the
// fastest recorder speed to the end and back) and is either refused with a
// warning naming it or played to a sound end: the aircraft always inside
// the world's repeat, every playback ending, the tape never changed.
#include <climits>
#include <filesystem>
#include <functional>
#include <string>

#include "aircraftstate.h"
#include "pelorglob.h"
#include "qzbytes.h"
#include "tapetest.h"

namespace {

const std::string kTape = std::string(VELIVAR_GENPILE) + "/super.3";

size_t block(int n) { return TAPE_HEADER_BYTES + TAPE_BLOCK_BYTES * size_t(n); }
size_t slot(int n, int i) { return block(n) + TAPE_SLOT_BYTES * size_t(i); }
size_t first_status(int n) { return block(n) + TAPE_SLOTS * TAPE_SLOT_BYTES; }
size_t last_sample(int n) { return first_status(n) + 4; }

void put32(std::vector<uint8_t>& b, size_t at, int64_t v) { PutLE32(&b[at], uint32_t(v)); }

// What a damaged tape must come to.
enum Outcome {
  kRefused,  // a warning naming it; plays nothing
  kCut,      // a warning naming it; plays to the end of its last whole block
  kStopsAt,  // plays up to a damaged block, which a warning names, and stops
  kSound,    // plays to a sound end
};

struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> damage;
  Outcome outcome;
};

class DamagedPileTape : public TapeTest {
 protected:
  void SetUp() override {
    TapeTest::SetUp();
    make_world(3, 2);
    good = bytes_of(kTape);
    ASSERT_EQ(good.size(), block(13));
  }

  // A deck playing the tape from clock 0 onto the player's aircraft, level
  // at 800 m.
  Recording& deck(bool incremental) {
    delete recording;
    place_aircraft(V(10, -10, 800), V(-50, 0, 0));
    recording = new Recording(R(0), 20000, 0, 0);
    recording->snapshot(R(0));
    recording->set_playback_tape("bad.rec");
    if (incremental) recording->incremental_on();
    recording->play();
    return *recording;
  }

  // Snapshots every 0.1 s from clock on until the deck stops, reaches the
  // tape's end or, played backward, its least time, the played position
  // checked at each; the steps taken.
  int play_out(Recording& d, double& clock) {
    int steps = 0;
    const double X = 3 * 1536.0, Y = 2 * 1536.0;
    for (; steps < 3000 && d.get_playback_status() == TAPE_PLAYING; steps++) {
      clock += 0.1;
      d.snapshot(D(clock));
      const QVec3& p = d.played_position();
      EXPECT_TRUE(dbl(p.x) >= 0 && dbl(p.x) <= X && dbl(p.y) >= -Y && dbl(p.y) <= 0)
          << dbl(p.x) << " " << dbl(p.y) << " at " << clock;
      if (d.end_of_tape() || d.tape_time() <= TAPE_MIN_TIME) break;
    }
    EXPECT_LT(steps, 3000) << "the playback never ended";
    return steps;
  }

  std::vector<uint8_t> good;
};

TEST_F(DamagedPileTape, EachIsRefusedOrPlayedToASoundEnd) {
  const Damage table[] = {
      {"cut to nothing", [](auto& b) { b.clear(); }, kRefused},
      {"cut inside the header", [](auto& b) { b.resize(10); }, kRefused},
      {"the header alone", [](auto& b) { b.resize(TAPE_HEADER_BYTES); }, kSound},
      {"cut inside block 0", [](auto& b) { b.resize(block(0) + 2000); }, kCut},
      {"cut inside block 6", [](auto& b) { b.resize(block(6) + 1000); }, kCut},
      {"the last byte missing", [](auto& b) { b.pop_back(); }, kCut},
      {"version 0", [](auto& b) { b[0] = 0; }, kRefused},
      {"version -1", [](auto& b) { b[0] = 0xFF; }, kRefused},
      {"place 11", [](auto& b) { put32(b, 1, 11); }, kRefused},
      {"place at its least", [](auto& b) { put32(b, 1, INT_MIN); }, kRefused},
      {"plane 5", [](auto& b) { put32(b, 5, 5); }, kRefused},
      {"plane at its most", [](auto& b) { put32(b, 5, INT_MAX); }, kRefused},
      {"extents at their extremes", [](auto& b) { put32(b, 9, INT_MIN), put32(b, 13, INT_MAX); }, kSound},
      {"block 4's last sample past the slots", [](auto& b) { put32(b, last_sample(4), 50); }, kStopsAt},
      {"block 0's first event past the slots", [](auto& b) { put32(b, first_status(0), 51); }, kStopsAt},
      {"block 9's first event at its least", [](auto& b) { put32(b, first_status(9), INT_MIN); }, kStopsAt},
      {"block 9's last sample at its most", [](auto& b) { put32(b, last_sample(9), INT_MAX); }, kStopsAt},
      {"block 2 emptied", [](auto& b) { put32(b, last_sample(2), -1), put32(b, first_status(2), 50); }, kSound},
      {"a sample's time at its most", [](auto& b) { put32(b, slot(3, 10), INT_MAX); }, kSound},
      {"a sample's time at its least", [](auto& b) { put32(b, slot(3, 10), INT_MIN); }, kSound},
      {"a sample's position at the extremes",
       [](auto& b) { put32(b, slot(5, 3) + 4, INT_MIN), put32(b, slot(5, 3) + 8, INT_MAX), put32(b, slot(5, 3) + 12, INT_MAX); },
       kSound},
      {"a sample's axes and speed at their most",
       [](auto& b) {
         for (size_t k = 16; k < 76; k += 4) put32(b, slot(7, 20) + k, INT_MAX);
       },
       kSound},
      {"block 1's samples all at time 0",
       [](auto& b) {
         for (int i = 0; i < TAPE_SLOTS; i++)
           if (int32_t(GetLE32(&b[last_sample(1)])) >= i) put32(b, slot(1, i), 0);
       },
       kSound},
      {"an event's repeat cells at the extremes",
       [](auto& b) { put32(b, slot(0, 49) + 4, INT_MAX), put32(b, slot(0, 49) + 8, INT_MIN); }, kSound},
      {"an event of no kind", [](auto& b) { b[slot(2, 49) + 13] = 127; }, kSound},
      {"a crash event", [](auto& b) { b[slot(2, 49) + 13] = RSC_CRASH; }, kSound},
      {"a view event at the extremes",
       [](auto& b) {
         b[slot(1, 49) + 13] = RSC_VIEW;
         put32(b, slot(1, 49) + 14, INT_MIN), put32(b, slot(1, 49) + 22, INT_MAX);
       },
       kSound},
      {"the first event after every sample", [](auto& b) { put32(b, slot(0, 49), INT_MAX); }, kSound},
  };
  for (const Damage& c : table) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    write_file("bad.rec", std::string(bad.begin(), bad.end()));
    for (int run = 0; run < 3; run++) {
      messages.clear();
      Recording& d = deck(run == 1);
      double clock = 0;
      int steps = 0;
      if (run < 2) {
        steps = play_out(d, clock);
      } else {
        d.set_speed(F(64));
        steps = play_out(d, clock);
        d.set_speed(F(-64));
        clock += 0.1;
        d.snapshot(D(clock));
        steps += play_out(d, clock);
      }
      const bool named = reported("Tape bad.rec");
      switch (c.outcome) {
        case kRefused:
          EXPECT_TRUE(reported("Tape bad.rec refused: its header is damaged")) << run;
          EXPECT_FALSE(d.has_playback_tape());
          EXPECT_EQ(steps, 0);
          EXPECT_EQ(aircraft_position, V(10, -10, 800));
          break;
        case kCut:
          EXPECT_TRUE(reported("Tape bad.rec is cut inside block")) << run;
          EXPECT_TRUE(d.has_playback_tape());
          break;
        case kStopsAt:
          EXPECT_TRUE(reported("is damaged")) << run;
          EXPECT_FALSE(d.has_playback_tape());
          EXPECT_EQ(d.get_playback_status(), TAPE_STOPPED);
          break;
        case kSound:
          EXPECT_FALSE(named) << run << ": " << (messages.empty() ? "" : messages[0]);
          break;
      }
    }
    EXPECT_EQ(bytes_of("bad.rec"), bad);
  }
}

// The logbook reads a logged flight's place and aircraft from its tape's
// header: a damaged header gives none.
TEST_F(DamagedPileTape, TheLogbookFindsNoPlaceInADamagedHeader) {
  std::filesystem::create_directory("record");
  DatapathAdd(&pelorDatapath, "record/");
  for (int cut : {0, 10, 17}) {
    std::vector<uint8_t> bad(good.begin(), good.begin() + cut);
    write_file("record/rec1.7", std::string(bad.begin(), bad.end()));
    int where = -5, which = -5;
    EXPECT_FALSE(get_where_which_from_recording(7, 1, where, which)) << cut;
    EXPECT_EQ(where, -5);
    EXPECT_EQ(which, -5);
  }
  write_file("record/rec1.7", std::string(good.begin(), good.end()));
  int where = -5, which = -5;
  EXPECT_TRUE(get_where_which_from_recording(7, 1, where, which));
  EXPECT_EQ(where, 3);
}

}  // namespace
