// The recording side: the tape's size as blocks fill, what a block holds,
// the sampling rule, a crash, the tape names and the deletions.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "aircraftstate.h"
#include "forces.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "physics.h"
#include "qzbytes.h"
#include "tapeloop.h"
#include "tapetest.h"

namespace {

// Records short flights under a controlled clock, then reads the tape back, as raw bytes or
// through read_tape(), and compares it with what was flown. start() opens the tape, which writes
// the header, and takes the first sample and event at once; run() then steps the clock, changing
// the aircraft through its callback before each snapshot. Samples fill a block from slot 0 up and
// events from slot 49 down, and a block reaches the file when the next one is needed, or on eject
// or deletion of the deck. The later tests cover the names, folder and deletion of logged flights'
// tapes.
class Record : public TapeTest {
 protected:
  // A deck recording tape `name` from clock 0.
  Recording& start(const char* name = "t.rec", int place = 3, int plane = 2) {
    recording = new Recording(R(0), 20000, place, plane);
    recording->set_recording_tape(name);
    recording->start_recording();
    return *recording;
  }
  // Deleting the deck writes out its unfinished block, so tests read the tape after this. The
  // pointer is cleared because the fixture and later code use the same global.
  void finish() {
    delete recording;
    recording = nullptr;
  }
};

// Clock steps that divide the two sample intervals exactly.
constexpr double kQuarterStep = 1024 / 65536.0;  // 0x4000 / 16
// 0x3333 is 13107, which is 51 * 257, so 51 steps land exactly on a sample time. With a step that
// didn't divide the interval, samples would come late by a part of a step and the exact
// comparisons would fail.
constexpr double kFifthStep = 257 / 65536.0;     // 0x3333 / 51

std::vector<double> sample_times(const TapeContents& c) {
  std::vector<double> t;
  for (const RPosition& p : c.samples) t.push_back(dbl(p.time));
  return t;
}

TEST_F(Record, ANewTapeHoldsTheHeaderUntilItsFirstBlockIsFull) {
  make_world(5, 4);
  Recording& d = start("t.rec", 3, 2);
  EXPECT_EQ(size_of("t.rec"), 18);
  const std::vector<uint8_t> h = bytes_of("t.rec");
  EXPECT_EQ(h[0], 1);
  EXPECT_EQ(GetLE32(&h[1]), 3u);
  EXPECT_EQ(GetLE32(&h[5]), 2u);
  EXPECT_EQ(GetLE32(&h[9]), 5u * 1536);
  EXPECT_EQ(GetLE32(&h[13]), 4u * 1536);
  EXPECT_EQ(h[17], 0);
  // 49 samples and the block's one event fill it; the 50th sample starts
  // the next block.
  run(d, kQuarterStep, 48 * 0.25, kQuarterStep);
  // At 12 s the block holds samples 0 to 48 and its event in slot 49, all 50 slots, yet nothing is
  // written. The sample at 12.25 s finds no room and sends the block to the file.
  EXPECT_EQ(size_of("t.rec"), 18);
  run(d, 48 * 0.25 + kQuarterStep, 49 * 0.25, kQuarterStep);
  EXPECT_EQ(size_of("t.rec"), 18 + 4008);
  finish();
  // The second block holds one sample and one event but takes the full 4008 bytes, as blocks are
  // of fixed size.
  EXPECT_EQ(size_of("t.rec"), 18 + 2 * 4008);

  const TapeContents c = read_tape("t.rec");
  ASSERT_EQ(c.blocks.size(), 2u);
  EXPECT_EQ(c.blocks[0].last_sample, 48);
  EXPECT_EQ(c.blocks[0].first_status, 49);
  RPosition first;
  RStatusChange event;
  get_sample(c.blocks[0].slot[0], first);
  get_status(c.blocks[0].slot[49], event);
  EXPECT_EQ(first.time, R(0));
  EXPECT_EQ(event.time, first.time);
  EXPECT_EQ(event.kind, RSC_STATE);
  // The next block's first sample is followed by its own event.
  EXPECT_EQ(c.blocks[1].last_sample, 0);
  EXPECT_EQ(c.blocks[1].first_status, 49);
  get_sample(c.blocks[1].slot[0], first);
  get_status(c.blocks[1].slot[49], event);
  EXPECT_EQ(dbl(first.time), 49 * 0.25);
  EXPECT_EQ(event.time, first.time);
}

TEST_F(Record, ASampleStoresTheAircraftFieldByField) {
  make_objects();
  aircraft->repeat_x = -2;
  aircraft->repeat_y = 7;
  // These values are sums of powers of two, which 16.16 fixed point holds exactly, so the bytes
  // can be compared without a tolerance.
  aircraft_position = V(10.5, -20.25, 300);
  aircraft_velocity = V(-40, 3, 1.5);
  aircraft_orientation = Matrix33(V(0, 0, -1), V(0, 1, 0), V(1, 0, 0));  // nose up
  offsety = D(0.125);
  offsetx = D(-0.25);
  control_angle = D(0.5);
  recorder_z_offset = D(100);
  hoops_running = 1;  // keeps the offset
  tape_loop.set_smoke(1);
  Recording& d = start("t.rec", 0, 1);
  // Ejecting writes the block although recording was never stopped. It holds the one sample that
  // start_recording() took.
  d.eject_recording_tape();
  const std::vector<uint8_t> b = bytes_of("t.rec");
  ASSERT_EQ(b.size(), 18u + 4008);
  const uint8_t* s = &b[18];
  // Reads the 32-bit fixed-point field at a byte offset within slot 0.
  const auto at = [&](int off) { return dbl(R(GetLE32s(s + off))); };
  EXPECT_EQ(at(0), 0);
  EXPECT_EQ(at(4), 10.5);
  EXPECT_EQ(at(8), -20.25);
  // The offset of 100 is taken off on recording and added back on playing, so 300 is stored as
  // 200.
  EXPECT_EQ(at(12), 200);  // z less the offset
  // The second column, the first negated, the third.
  EXPECT_EQ(at(16), 0);
  EXPECT_EQ(at(20), 1);
  EXPECT_EQ(at(24), 0);
  EXPECT_EQ(at(28), 0);
  EXPECT_EQ(at(32), 0);
  EXPECT_EQ(at(36), 1);
  EXPECT_EQ(at(40), 1);
  EXPECT_EQ(at(52), -40);
  EXPECT_EQ(at(56), 3);
  EXPECT_EQ(at(60), 1.5);
  EXPECT_EQ(at(64), 0.125);
  EXPECT_EQ(at(68), -0.25);
  EXPECT_EQ(at(72), 0.5);
  // The event in slot 49: time, grid cell, smoke, kind.
  const uint8_t* e = &b[18 + 49 * 80];
  EXPECT_EQ(GetLE32s(e), 0);
  EXPECT_EQ(GetLE32s(e + 4), -2);
  EXPECT_EQ(GetLE32s(e + 8), 7);
  EXPECT_EQ(e[12], 1);
  EXPECT_EQ(e[13], 0);
  EXPECT_EQ(GetLE32(&b[18 + 4000]), 49u);
  EXPECT_EQ(GetLE32(&b[18 + 4004]), 0u);
}

TEST_F(Record, TheEngineIsTheGlidersThrottle) {
  omega_engine = D(100);
  throttle_setting = D(-50);
  // Both aircraft use the same tape field: plane 4 stores its throttle as it is, while plane 0's
  // engine speed of 100 is stored as 949. The replay test in the playback tests turns 949 back
  // into 100.
  for (int plane : {0, 4}) {
    Recording& d = start("t.rec", 0, plane);
    d.eject_recording_tape();
    finish();
    const TapeContents c = read_tape("t.rec");
    ASSERT_EQ(c.samples.size(), 1u);
    EXPECT_NEAR(dbl(c.samples[0].engine), plane == 4 ? -50 : 949, 0.1) << plane;
  }
}

TEST_F(Record, StraightFlightSamplesEveryQuarterSecondThenEveryFifth) {
  Recording& d = start();
  run(d, kQuarterStep, 5, kQuarterStep);
  d.stop_recording();
  d.eject_recording_tape();
  TapeContents c = read_tape("t.rec");
  std::vector<double> t = sample_times(c);
  // The sample at 0 and one for each of the 20 quarter seconds up to 5 s.
  ASSERT_EQ(t.size(), 21u);
  for (size_t i = 1; i < t.size(); i++) EXPECT_DOUBLE_EQ(t[i] - t[i - 1], 0.25) << i;
  finish();

  // After a rewind the same deck samples every 0x3333.
  Recording& e = start("u.rec");
  e.rewind();
  EXPECT_EQ(e.sample_interval(), R(0x3333));
  // 51 * 20 steps make twenty intervals, so the count is again 21. The differences are compared as
  // raw values because 0x3333 is slightly less than a fifth of a second.
  run(e, kFifthStep, 51 * 20 * kFifthStep, kFifthStep);
  e.eject_recording_tape();
  c = read_tape("u.rec");
  ASSERT_EQ(c.samples.size(), 21u);
  for (size_t i = 1; i < c.samples.size(); i++) EXPECT_EQ((c.samples[i].time - c.samples[i - 1].time).val, 0x3333);
}

TEST_F(Record, ATurnOfPointThreeTakesASampleAtOnce) {
  Recording& d = start();
  // 0.302 rad of roll moves the second column by 0.3008; 0.29 more moves
  // it by 0.289 only.
  run(d, kQuarterStep, 2, kQuarterStep, [](double t) {
    if (t >= 1.0625) roll_aircraft(0.302);
    if (t >= 1.4375) roll_aircraft(0.302 + 0.29);
  });
  d.eject_recording_tape();
  const std::vector<double> t = sample_times(read_tape("t.rec"));
  // The roll at 1.0625 passes the 0.3 limit and is sampled at once, and the quarter seconds then
  // count from there: 1.3125, 1.5625, 1.8125. The roll at 1.4375 is measured against the sample at
  // 1.3125 and stays under the limit, so it adds none.
  EXPECT_EQ(t, (std::vector<double>{0, 0.25, 0.5, 0.75, 1, 1.0625, 1.3125, 1.5625, 1.8125}));
}

TEST_F(Record, ASmokeSwitchOrAGridCellChangeWritesAnEvent) {
  make_objects();
  Recording& d = start();
  run(d, kQuarterStep, 2, kQuarterStep, [this](double t) {
    // Comparing doubles for equality works here because each clock value is a multiple of 1/64.
    // The change is made before the deck's snapshot, so the event bears this same time.
    if (t == 0.5) tape_loop.set_smoke(1);
    if (t == 1.25) aircraft->repeat_x = 1;
  });
  d.eject_recording_tape();
  const TapeContents c = read_tape("t.rec");
  // The first of the three is the event each block opens with. Neither change repeats on later
  // steps, since the deck writes an event when the state differs from the last one stored.
  ASSERT_EQ(c.events.size(), 3u);
  EXPECT_EQ(dbl(c.events[1].time), 0.5);
  EXPECT_EQ(c.events[1].smoke, 1);
  EXPECT_EQ(c.events[1].cell_x, 0);
  EXPECT_EQ(dbl(c.events[2].time), 1.25);
  EXPECT_EQ(c.events[2].cell_x, 1);
}

TEST_F(Record, ACrashStoresOneLastSampleAndOneCrashEventThenStops) {
  Recording& d = start();
  run(d, kQuarterStep, 3, kQuarterStep, [](double t) {
    // The flag is first set at 1.109375, the first step past 1.1, but the last sample and the
    // crash event wait for the next regular sample time, 1.25. The flag stays set until 3 s, which
    // shows that they are written once.
    if (t >= 1.1) crd_incrash = 1;
  });
  EXPECT_EQ(d.get_recording_status(), TAPE_STOPPED);
  EXPECT_TRUE(d.crashed());
  d.eject_recording_tape();
  const TapeContents c = read_tape("t.rec");
  EXPECT_EQ(sample_times(c), (std::vector<double>{0, 0.25, 0.5, 0.75, 1, 1.25}));
  int crashes = 0;
  for (const RStatusChange& e : c.events) crashes += e.kind == RSC_CRASH;
  EXPECT_EQ(crashes, 1);
  EXPECT_EQ(c.events.back().kind, RSC_CRASH);
  EXPECT_EQ(dbl(c.events.back().time), 1.25);

  // Outside a hoop course the deck records nothing more.
  crd_incrash = 0;
  d.set_recording_tape("u.rec");
  d.start_recording();
  // The deck remembers the crash in crashed() even after crd_incrash is cleared, so
  // start_recording() leaves it stopped. The new tape keeps its 18-byte header and gets no block.
  EXPECT_EQ(d.get_recording_status(), TAPE_STOPPED);
  run(d, 4, 5, kQuarterStep);
  d.eject_recording_tape();
  EXPECT_EQ(size_of("u.rec"), 18);
}

TEST_F(Record, ARecordingGoesOnFromItsTapeTimeAndWithoutATapeUsesTheTestTape) {
  recording = new Recording(R(0), 20000, 0, 0);
  Recording& d = *recording;
  // Ten seconds pass before recording starts, and the first sample still has time 0: the tape time
  // advances during recording and not with the clock as such.
  d.snapshot(D(10));
  d.start_recording();
  EXPECT_EQ(size_of("record.tst"), 18);
  run(d, 10 + kQuarterStep, 11, kQuarterStep);
  d.stop_recording();
  d.snapshot(D(20));
  d.start_recording();
  run(d, 20 + kQuarterStep, 20.5, kQuarterStep);
  d.eject_recording_tape();
  // The nine seconds between stop and the second start leave no gap. Recording resumes at tape
  // time 1, and half a second more gives 1.25 and 1.5.
  EXPECT_EQ(sample_times(read_tape("record.tst")), (std::vector<double>{0, 0.25, 0.5, 0.75, 1, 1.25, 1.5}));
}

TEST_F(Record, TheSameFlightMakesTheSameBytesWhateverTheHeapHeld) {
  const auto fly = [this](const char* name) {
    // Aircraft and smoke are put back before each flight, as the first one leaves them changed and
    // the second tape would then differ for that reason alone.
    place_aircraft(V(0, 0, 800), V(-50, 0, 0));
    tape_loop.set_smoke(0);
    Recording& d = start(name);
    run(d, kQuarterStep, 30, kQuarterStep, [](double t) {
      // A roll of 0.2 rad/s turns the aircraft by 0.05 rad between samples, under the limit for an
      // early one. The smoke adds events by going on for one second in every seven.
      roll_aircraft(t * 0.2);
      tape_loop.set_smoke(int(t) % 7 == 0);
    });
    finish();
  };
  fly("a.rec");
  // Leave the heap full of a pattern where the next deck's blocks may go.
  std::vector<void*> junk;
  for (int i = 0; i < 64; i++) {
    // 12024 bytes is three blocks of 4008. Freed blocks of that size are likely to be handed out
    // again, with 0xA5 still in them.
    void* p = std::malloc(12024);
    std::memset(p, 0xA5, 12024);
    junk.push_back(p);
  }
  for (void* p : junk) std::free(p);
  fly("b.rec");
  const std::vector<uint8_t> a = bytes_of("a.rec"), b = bytes_of("b.rec");
  // The flight must span at least three blocks, so that full blocks, a change of block and the
  // last partly filled one are all compared.
  ASSERT_GE(a.size(), 18u + 3 * 4008);
  EXPECT_EQ(a, b);
  // The first block's event slots end in zeros, never in heap bytes.
  const TapeContents c = read_tape("a.rec");
  for (int i = c.blocks[0].first_status; i < TAPE_SLOTS; i++)
    for (size_t k = TAPE_STATUS_BYTES; k < TAPE_SLOT_BYTES; k++) ASSERT_EQ(c.blocks[0].slot[i][k], 0) << i;
}

TEST_F(Record, AViewEventOnlyInIncrementalMode) {
  Recording& d = start();
  RStatusChange view;
  view.kind = RSC_VIEW;
  view.set_view(2, 5);
  // Refused with 0 since the deck isn't incremental yet; after stop_recording() the same event is
  // refused again. Neither attempt leaves anything on the tape, so just three events are counted
  // below.
  EXPECT_EQ(d.add_status(view), 0);
  d.incremental_on();
  EXPECT_EQ(d.add_status(view), 1);
  d.add_voice_event(77);
  d.stop_recording();
  EXPECT_EQ(d.add_status(view), 0);
  d.eject_recording_tape();
  const TapeContents c = read_tape("t.rec");
  ASSERT_EQ(c.events.size(), 3u);
  EXPECT_EQ(c.events[1].kind, RSC_VIEW);
  EXPECT_EQ(c.events[1].view_mode(), 2);
  EXPECT_EQ(c.events[1].camera_model(), 5);
  EXPECT_EQ(c.events[2].kind, RSC_VOICE);
  EXPECT_EQ(c.events[2].speech_id(), 77);
}

TEST_F(Record, TapeNames) {
  char name[TAPE_NAME_MAX];
  get_log_rec_name(3, 26, name);
  // Both numbers are written in hexadecimal: flight 26 is 1a, and log 999 is 3e7. Flight -1 gives
  // '*', a pattern for all flights of a log, whereas the lesson names use two decimal digits.
  EXPECT_STREQ(name, "rec1a.3");
  get_log_rec_name(3, -1, name);
  EXPECT_STREQ(name, "rec*.3");
  get_log_rec_name(999, 0xFFFFF, name);
  EXPECT_STREQ(name, "recfffff.3e7");
  get_log_rec_target(7, 2, name);
  EXPECT_STREQ(name, "record/rec2.7");
  get_demo_name(3, name);
  EXPECT_STREQ(name, "demo.03");
  get_demo_name(34, name);
  EXPECT_STREQ(name, "demo.34");
  struct Bad {
    int log, flight;
    const char* message;
  };
  // The first numbers outside the ranges: logs run from 0 to 999 and flights up to 0xFFFFF, or
  // 1048575.
  for (const Bad& b : {Bad{1000, 0, "Bad log/flight number!  1000  0"}, Bad{-1, 0, "Bad log/flight number!  -1  0"},
                       Bad{0, 0x100000, "Bad log/flight number!  0  1048576"}}) {
    EXPECT_EQ(fatal_message([&] { get_log_rec_name(b.log, b.flight, name); }), std::string("ERROR: ") + b.message);
  }
  EXPECT_EQ(fatal_message([&] { get_demo_name(-2, name); }), "ERROR: YO! Lesson number -2 won't work, now will it?");
  Recording d(R(0), 20000, 0, 0);
  EXPECT_EQ(fatal_message([&] { d.set_recording_tape(35); }), "ERROR: RECORDING::load Could not open lesson35.\n");
  // Setting a recording tape by lesson number creates the file at once, with its header, before
  // any recording starts.
  d.set_recording_tape(12);
  EXPECT_EQ(size_of("demo.12"), 18);
}

TEST_F(Record, TheRecordFolderIsMadeWhenMissing) {
  EXPECT_TRUE(make_record_folder());
  EXPECT_TRUE(std::filesystem::is_directory("record"));
  EXPECT_TRUE(make_record_folder());
  // remove() works on the folder because it is still empty. A plain file then takes its name, so
  // the folder can't be made and the failure must be reported.
  std::filesystem::remove("record");
  std::ofstream("record") << "a file in its way";
  EXPECT_FALSE(make_record_folder());
  EXPECT_TRUE(reported("record"));
}

TEST_F(Record, DeletingALoggedFlightsTape) {
  std::filesystem::create_directory("record");
  // The tape is looked up along the data path, so the folder has to be on it before anything can
  // be deleted.
  DatapathAdd(&pelorDatapath, "record/");
  std::ofstream("record/rec1a.3") << "x";
  std::ofstream("record/rec1a.4") << "x";
  delete_log_rec(3, 26);
  // Flight 27 would be rec1b.3, which doesn't exist: deleting it passes quietly and leaves the
  // other files alone.
  delete_log_rec(3, 27);
  EXPECT_FALSE(std::filesystem::exists("record/rec1a.3"));
  EXPECT_TRUE(std::filesystem::exists("record/rec1a.4"));
}

TEST_F(Record, DeletingAllOfALogsTapesTouchesNothingElse) {
  // Without a record folder nothing goes, not even names that match.
  std::ofstream("rec1.3") << "x";
  delete_all_log_recs(3);
  EXPECT_TRUE(std::filesystem::exists("rec1.3"));

  std::filesystem::create_directory("record");
  // Names that match are "rec", one or more hexadecimal digits, a dot and the log number, in
  // either case of letters.
  const std::vector<std::string> doomed = {"rec1.3", "rec1a.3", "recfffff.3", "REC2.3"};
  // Each name misses in one way: another log (33 or 4), characters before or after, no flight
  // digits, or a g, which is no hexadecimal digit.
  const std::vector<std::string> kept = {"rec1.33", "rec1.3x", "xrec1.3", "rec.3", "rec1g.3", "rec1.4", "record.tst",
                                         "rec1.3.bak"};
  for (const std::string& f : doomed) std::ofstream("record/" + f) << "x";
  for (const std::string& f : kept) std::ofstream("record/" + f) << "x";
  // The name matches but it is a folder, and deletion is for files.
  std::filesystem::create_directory("record/rec5.3");
  const std::string here = std::filesystem::current_path().string();
  delete_all_log_recs(3);
  // The working folder must be the same afterwards, since the relative paths used here and
  // elsewhere depend on it.
  EXPECT_EQ(std::filesystem::current_path().string(), here);
  for (const std::string& f : doomed) EXPECT_FALSE(std::filesystem::exists("record/" + f)) << f;
  for (const std::string& f : kept) EXPECT_TRUE(std::filesystem::exists("record/" + f)) << f;
  EXPECT_TRUE(std::filesystem::exists("record/rec5.3"));
  EXPECT_TRUE(std::filesystem::exists("rec1.3"));
  EXPECT_NE(fatal_message([] { delete_all_log_recs(1000); }), "");
}

TEST_F(Record, WhereAndWhichComeFromTheFlightsTape) {
  DatapathAdd(&pelorDatapath, "record/");
  std::filesystem::create_directory("record");
  int where = 77, which = 88;
  EXPECT_FALSE(get_where_which_from_recording(2, 5, where, which));
  // On failure neither output is touched, so a caller's earlier values survive. 77 and 88 are
  // values a valid header couldn't give.
  EXPECT_EQ(where, 77);
  EXPECT_EQ(which, 88);
  // A header without blocks is enough, as the place and aircraft are read from it alone. The name
  // is that of log 2, flight 5.
  write_tape("record/rec5.2", {}, 9, 4);
  EXPECT_TRUE(get_where_which_from_recording(2, 5, where, which));
  EXPECT_EQ(where, 9);
  EXPECT_EQ(which, 4);
  // A header out of range is no tape.
  write_tape("record/rec6.2", {}, 11, 4);
  EXPECT_FALSE(get_where_which_from_recording(2, 6, where, which));
  // Place 11 is one past the last valid place, so the call fails and the 9 from the earlier
  // success remains.
  EXPECT_EQ(where, 9);
}

}  // namespace
