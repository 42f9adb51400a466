// The ghost and its models, the deck the plain functions choose, and the
// tow plane: its tape flown onto the ghost, the rope pulling the glider
// toward it over the flight model, and the release at the tape's end.
#include <cstring>
#include <memory>

#include "aircraftstate.h"
#include "flightinfo.h"
#include "flugbau.h"
#include "forces.h"
#include "gameserv.h"
#include "ghost.h"
#include "models.h"
#include "movra.h"
#include "pelorobjs.h"
#include "physics.h"
#include "resets.h"
#include "tapetest.h"
#include "tow.h"

namespace {

class Ghost : public TapeTest {
 protected:
  void SetUp() override {
    TapeTest::SetUp();
    screen_ = std::make_unique<TestScreen>(20);
    uint8_t pal[768];
    for (int i = 0; i < 768; i++) pal[i] = uint8_t(i / 3);
    gr_set_pal(0, 256, pal);
    ASSERT_EQ(gr_init_ipal(), 0);
    ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/modelres.res", ROM_READ), 0);
    model_init();
    make_objects();
    ghost_init();
    ASSERT_NE(ghost_obj, nullptr);
  }
  void TearDown() override {
    ghost_punt();
    model_term();
    gr_free_ipal();
    screen_.reset();
    TapeTest::TearDown();
  }
  // The flight deck at the location, made at clock 0.
  Recording& flight_deck(int place = 0, int plane = 4) {
    delete recording;
    recording = new Recording(R(0), 20000, place, plane);
    recording->snapshot(R(0));
    return *recording;
  }
  static unsigned locks(int plane) { return RESDESC(Id(GHOST_MODEL + plane))->lock; }
  static void write_tow_tape(const char* name, double seconds, int plane = 1);

  std::unique_ptr<TestScreen> screen_;
};

TEST_F(Ghost, TheGhostIsAHiddenObjectUntilEnabled) {
  EXPECT_EQ(ghost_obj->flags & 0xC000, 0xC000);
  EXPECT_EQ(ghost_shown, 0);
  EXPECT_EQ(ghost_obj->size, R(0x40000 / 3));  // 4.0 physics units
  EXPECT_FALSE(ghost_disable());
  EXPECT_EQ(RenderGhost(ghost_obj, nullptr), 0);
  EXPECT_TRUE(UpdateGhost(ghost_obj));
}

TEST_F(Ghost, ASecondEnableIsRefusedAndKeepsTheFirstModel) {
  write_straight_tape("g.rec", 1000, 10, 0.25, 2);
  Recording& d = flight_deck();
  d.set_playback_tape("g.rec");
  EXPECT_TRUE(ghost_enable(get_recorded_plane_id()));
  EXPECT_EQ(ghost_model_plane, 2);
  EXPECT_NE(model_get(GHOST_MODEL + 2), nullptr);
  EXPECT_EQ(d.get_playback_status(), TAPE_PLAYING);
  EXPECT_EQ(d.played_object(), ghost_obj);
  EXPECT_FALSE(ghost_enable(3));
  EXPECT_EQ(ghost_model_plane, 2);
  EXPECT_EQ(model_get(GHOST_MODEL + 3), nullptr);

  // Hidden and shown again with the same aircraft: nothing is loaded.
  const unsigned held = locks(2);
  EXPECT_TRUE(ghost_disable());
  EXPECT_EQ(ghost_obj->flags & 0xC000, 0);
  EXPECT_EQ(d.get_playback_status(), TAPE_STOPPED);
  EXPECT_TRUE(ghost_enable(2));
  EXPECT_EQ(locks(2), held);
  EXPECT_EQ(ghost_obj->flags & 0xC000, 0xC000);

  // Another aircraft: the old model goes.
  ghost_disable();
  EXPECT_TRUE(ghost_enable(0));
  EXPECT_EQ(model_get(GHOST_MODEL + 2), nullptr);
  EXPECT_NE(model_get(GHOST_MODEL), nullptr);

  ghost_punt();
  EXPECT_EQ(ghost_obj, nullptr);
  EXPECT_EQ(ghost_model_plane, -1);
  EXPECT_EQ(model_get(GHOST_MODEL), nullptr);
}

TEST_F(Ghost, APlaneOutsideTheFiveIsRefused) {
  flight_deck();
  for (int plane : {-1, 5, 6815}) {
    EXPECT_FALSE(ghost_enable(plane)) << plane;
    EXPECT_EQ(ghost_shown, 0);
    EXPECT_EQ(ghost_model_plane, -1);
  }
}

TEST_F(Ghost, ThePlainFunctionsActOnTheGhostDeckWhenThereIsOne) {
  write_straight_tape("g.rec", 1000, 10, 0.25, 3);
  Recording& d = flight_deck();
  EXPECT_EQ(chosen_deck(), &d);
  GhostRecording = new Recording(R(0), 20000, 0, 1);
  EXPECT_EQ(chosen_deck(), GhostRecording);
  insert_playback_tape("g.rec");
  EXPECT_FALSE(d.has_playback_tape());
  EXPECT_EQ(get_recorded_plane_id(), 3);
  EXPECT_TRUE(playback_done());
  start_playback(ghost_obj);
  EXPECT_FALSE(playback_done());
  force_playback_timestamp(F(4));
  GhostRecording->snapshot(R(0));
  EXPECT_EQ(GhostRecording->get_playback_time(), F(4));
  stop_playback();
  EXPECT_TRUE(playback_done());

  insert_new_recording_tape("hoopcur.rec");
  start_recording();
  EXPECT_EQ(GhostRecording->get_recording_status(), TAPE_RUNNING);
  force_recording_timestamp(F(2));
  EXPECT_EQ(GhostRecording->get_recording_time(), F(2));
  stop_recording();
  force_save();
  EXPECT_FALSE(GhostRecording->has_playback_tape());
  EXPECT_EQ(size_of("hoopcur.rec"), 18 + 4008);

  set_hoop_playback_z(25);
  EXPECT_TRUE(GhostRecording->incremental());
  EXPECT_FALSE(d.incremental());
}

// A straight tow-plane tape along -x at 34 m/s, climbing at 3 m/s, from
// 45 m ahead of the glider, for `seconds`.
void Ghost::write_tow_tape(const char* name, double seconds, int plane) {
  std::vector<Block> blocks;
  int i = 0;
  for (double t = 0; t <= seconds + 1e-9; t += 0.2, i++) {
    if (i % 40 == 0) {
      blocks.emplace_back();
      blocks.back().events.push_back({t});
    }
    blocks.back().samples.push_back({t, V(1000 - 45 - 34 * t, -500, 503 + 3 * t), V(-34, 0, 3), IdentityMatrix33(), 2200});
  }
  write_tape(name, blocks, 0, plane);
}

class TowPlane : public Ghost {
 protected:
  // The glider level at 500 m along -x at 30 m/s, on tow as the flight
  // set-up leaves it: the tow tape started, then the rope made.
  void start_tow(Fixpoint now = R(0)) {
    FlugZeugBau(Grob103A);
    Fixpoint start[6][2] = {{F(1000), D(-30)}, {F(-500), R(0)}, {F(500), R(0)},
                            {R(0), R(0)}, {R(0), R(0)}, {R(0), R(0)}};
    MOVRA_reset_airplane_state(start);
    throttle_setting = F(128);
    flight_deck(0, 4);
    start_tow_plane_recording(now);
    CreateRope();
    MOVRA_toe_plane = F(100);
    MOVRA_tow_release = 0;
  }
  // One frame of 1966 raw as the frame loop runs it: a release is
  // handled, the deck's snapshot, the physics, the objects.
  void frame() {
    if (MOVRA_tow_release == 100) {
      DeleteRope();
      MOVRA_tow_release = 101;
    }
    now += R(1966);
    recording->snapshot(now);
    soliton_lite(R(1966));
    flugbau_update_info(&fbd_info);
    UpdateAllObjs(0);
  }
  static QVec3 glider() { return QVec3(S[0][0][0], S[0][1][0], S[0][2][0]); }
  double rope_length() const { return dbl((recording->played_position() - glider()).length()); }

  Fixpoint now = R(0);
};

TEST_F(TowPlane, TheGliderClimbsBehindTheTowPlaneAndIsReleasedAtTheTapesEnd) {
  write_tow_tape("towplane.0", 30);
  start_tow();
  EXPECT_EQ(ghost_shown, 1);
  EXPECT_EQ(ghost_model_plane, 1);
  EXPECT_EQ(recording->played_object(), ghost_obj);
  // The first snapshot already stands the tow plane at its first place.
  QVec3 tow;
  GetObjPos(ghost_obj, tow);
  EXPECT_NEAR(dbl(tow.x), 1000 - 45 - 34 * 0.25, 0.1);
  int released = -1;
  for (int f = 0; f < 35 * 33 && released < 0; ++f) {
    frame();
    if (MOVRA_tow_release != 0) {
      released = f;
      // The tow plane and the rope go in the same frame.
      EXPECT_EQ(ghost_shown, 0);
      EXPECT_EQ(rope_there, 0);
      EXPECT_EQ(recording->get_playback_status(), TAPE_STOPPED);
      break;
    }
    ASSERT_EQ(ghost_shown, 1) << f;
    ASSERT_EQ(rope_there, 1) << f;
    ASSERT_LT(rope_length(), 60) << f;
    if (f > 8 * 33) {
      ASSERT_NEAR(dbl(S[0][0][1]), -34, 2) << "frame " << f;
    }
  }
  // Released at the tape's end (29.75 s of clock: it starts at 0.25).
  EXPECT_NEAR(released * 1966 / 65536.0, 29.75, 0.1);
  // It climbed with the tow plane, some 90 m.
  EXPECT_GT(dbl(S[0][2][0]), 550);
  EXPECT_EQ(physics.count("sfx 1221"), 1);
  // Released, no more pull and no tow plane for the rope.
  QVec3 p, v;
  EXPECT_FALSE(physics_services().tow_tape(p, v));
  frame();
  EXPECT_EQ(MOVRA_tow_release, 101);
}

TEST_F(TowPlane, TheTowPlanesPlaceReachesTheFlightModelThroughTheGamesServices) {
  write_tow_tape("towplane.0", 10);
  start_tow();
  now = F(2);
  recording->snapshot(now);
  QVec3 p, v;
  ASSERT_TRUE(pelor_physics().tow_tape(p, v));
  EXPECT_NEAR(dbl(p.x), 1000 - 45 - 34 * 2.25, 1e-2);
  EXPECT_NEAR(dbl(p.z), 503 + 3 * 2.25, 1e-2);
  EXPECT_NEAR(dbl(v.x), -34, 1e-3);
  EXPECT_EQ(p, recording->played_position());
  // Not while another tape plays onto the player.
  write_straight_tape("t.rec", 1000, 10);
  ghost_disable();
  recording->set_playback_tape("t.rec");
  recording->play();
  recording->snapshot(F(3));
  EXPECT_FALSE(pelor_physics().tow_tape(p, v));
}

TEST_F(TowPlane, WithoutATowTapeTheGliderIsReleasedInTheFirstFrame) {
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"no tape", [] {}},
      {"a tape of one sample", [] { write_tow_tape("towplane.0", 0); }},
      {"a tape without blocks", [] { write_tape("towplane.0", {}, 0, 1); }},
      {"a tape of no aircraft", [] {
         std::vector<Block> b(1);
         b[0].samples = {{0, V(0, 0, 0)}, {10, V(0, 0, 0)}};
         b[0].events = {{0}};
         write_tape("towplane.0", b, 0, 1);
         std::vector<uint8_t> bytes = bytes_of("towplane.0");
         bytes[5] = 0xFF;  // plane -1
         GameTest::write_file("towplane.0", std::string(bytes.begin(), bytes.end()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("towplane.0");
    c.make();
    messages.clear();
    physics.calls.clear();
    start_tow();
    EXPECT_EQ(rope_there, 1);
    EXPECT_EQ(ghost_shown, 0);
    frame();
    EXPECT_EQ(rope_there, 0);
    EXPECT_EQ(MOVRA_tow_release, 100);
    frame();
    EXPECT_EQ(MOVRA_tow_release, 101);
    int said = 0;
    for (const std::string& m : messages) said += m.find("tow-plane") != std::string::npos;
    EXPECT_EQ(said, 1);
    EXPECT_EQ(physics.count("sfx 1221"), 1);
  }
}

}  // namespace
