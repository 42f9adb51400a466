// The sample pile's tapes and recorder art, read as the game reads them:
// the tow-plane and demonstration tapes of every location, the sample
// pilot's log and tapes, the recorder display drawn from cokres.res in
// every graphics mode, a glider towed aloft at location 3 over the flight
// model, and a sample pilot's flight replayed.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "aircraftstate.h"
#include "config.h"
#include "flightinfo.h"
#include "flightstep.h"
#include "flugbau.h"
#include "forces.h"
#include "ghost.h"
#include "land.h"
#include "logrec.h"
#include "models.h"
#include "movra.h"
#include "onscreen.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "palette.h"
#include "pelortext.h"
#include "physics.h"
#include "physworld.h"
#include "pilotlog.h"
#include "recorder.h"
#include "resets.h"
#include "tapeloop.h"
#include "tapetest.h"
#include "test_png.h"
#include "tow.h"
#include "vcr.h"
#include "vcrart.h"
#include "world.h"
#include "wrldload.h"

namespace {

namespace fs = std::filesystem;

const std::string kGame = fs::path(VELIVAR_GENPILE).parent_path().string();
const std::string kGenpile = VELIVAR_GENPILE;

// A location's world as a flight has it, the tapes' extents from it.
class PileTest : public TapeTest {
 protected:
  void load_world(int location) {
    const std::string name = kGenpile + "/" + world_catalogue_name(location, 0);
    world = new World(name.c_str(), nullptr, nullptr);
    wrldload_world = world;
    physics_set_land(world->land);
  }
  // The 2D library on the loaded world's palette, and the recorder's art
  // and fonts.
  void open_recorder_art() {
    screen_ = std::make_unique<TestScreen>(20);
    gr_set_pal(0, 256, World::palette->data());
    ASSERT_EQ(gr_init_ipal(), 0);
    ASSERT_GE(ResOpenResFile((kGenpile + "/cokres.res").c_str(), ROM_READ), 0);
    ASSERT_GE(ResOpenResFile((kGenpile + "/panel4.res").c_str(), ROM_READ), 0);
  }
  void unload_world() {
    physics_set_land(nullptr);
    wrldload_world = nullptr;
    delete world;
    world = nullptr;
  }
  void TearDown() override {
    if (screen_) gr_free_ipal();
    screen_.reset();
    physics_set_land(nullptr);
    TapeTest::TearDown();
  }
  std::unique_ptr<TestScreen> screen_;
  double terrain(double x, double y) const {
    const double X = world->land->across * 1536.0, Y = world->land->down * 1536.0;
    const double lx = std::fmod(std::fmod(x, X) + X, X) / 3, ly = std::fmod(std::fmod(-y, Y) + Y, Y) / 3;
    Fixpoint h = R(0);
    world->land->height_at(h, QVec3(D(lx), D(ly), R(0)));
    return 3 * dbl(h);
  }
  // Place i as the game starts a flight there, physics units.
  QVec3 place(int i) const {
    const QVec3 p = world->place_position(static_cast<signed char>(i));
    return QVec3(D(3 * (dbl(p.x) + 0.5)), D(3 * (dbl(p.y) - 0.5)), p.z * F(3));
  }
  double field() const { return world->places[12].data.y; }
};

// A tape's samples in absolute physics units: the repeat the events give
// each sample taken back out.
std::vector<QVec3> absolute(const TapeContents& c, double X, double Y) {
  std::vector<QVec3> out;
  size_t e = 0;
  for (const RPosition& s : c.samples) {
    while (e + 1 < c.events.size() && c.events[e + 1].time <= s.time) e++;
    const RStatusChange& ev = c.events[e];
    out.push_back(QVec3(D(dbl(s.position.x) + ev.cell_x * X), D(dbl(s.position.y) - ev.cell_y * Y), s.position.z));
  }
  return out;
}

TEST_F(PileTest, TowPlanesTakeOffAheadOfPlaceOneAndClimb) {
  for (int l = 0; l < 11; l++) {
    SCOPED_TRACE(l);
    load_world(l);
    char name[64];
    snprintf(name, sizeof name, "%s/towplane.%d", kGenpile.c_str(), l);
    const TapeContents c = read_tape(name);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.header.version, 1);
    EXPECT_EQ(c.header.place, l);
    EXPECT_EQ(c.header.plane, 1);
    const double X = world->land->across * 1536.0, Y = world->land->down * 1536.0;
    EXPECT_EQ(c.header.extent_x, int(X));
    ASSERT_GT(c.samples.size(), 800u);
    EXPECT_EQ(c.samples.front().time, R(0));
    EXPECT_NEAR(dbl(c.samples.back().time), 180, 0.2);
    // Every sample inside its repeat, and the path continuous across
    // repeats.
    const std::vector<QVec3> p = absolute(c, X, Y);
    for (size_t i = 0; i < c.samples.size(); i++) {
      const QVec3& s = c.samples[i].position;
      ASSERT_GE(dbl(s.x), 0);
      ASSERT_LE(dbl(s.x), X);
      ASSERT_LE(dbl(s.y), 0);
      ASSERT_GE(dbl(s.y), -Y);
      if (i) {
        ASSERT_LT(dbl((p[i] - p[i - 1]).length()), 8) << i;
      }
    }
    // 100 m ahead of place 1 along its heading, on the runway.
    const QVec3 p1 = place(1), d = world->place_direction(1);
    EXPECT_NEAR(dbl(p[0].x), dbl(p1.x) + 100 * dbl(d.x), 0.5);
    EXPECT_NEAR(dbl(p[0].y), dbl(p1.y) + 100 * dbl(d.y), 0.5);
    for (size_t i = 0; i < c.samples.size(); i++) {
      const RPosition& s = c.samples[i];
      const double t = dbl(s.time), z = dbl(p[i].z), ground = terrain(dbl(p[i].x), dbl(p[i].y));
      if (t <= 25) {
        ASSERT_NEAR(z, ground + 1, 0.6) << t;  // rolling
        ASSERT_NEAR(std::hypot(dbl(s.velocity.x), dbl(s.velocity.y)), 30 * t / 25, 0.1) << t;
      } else if (t >= 28) {
        ASSERT_NEAR(dbl(s.velocity.z), 3, 0.05) << t;  // climbing 3 m/s
        ASSERT_GT(z - ground, 0.5 * (z - field())) << t;  // clear of the hills
      }
    }
    unload_world();
  }
}

TEST_F(PileTest, DemonstrationFlightsLastTwoMinutesFromOverPlaceZero) {
  for (int l = 0; l < 11; l++) {
    SCOPED_TRACE(l);
    load_world(l);
    const std::string name = kGenpile + "/super." + char('0' + l);
    const TapeContents c = read_tape(name.c_str());
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.header.place, l);
    EXPECT_TRUE(tape_header_valid(c.header));
    EXPECT_NEAR(dbl(c.samples.back().time), 120, 0.3);
    const double X = world->land->across * 1536.0, Y = world->land->down * 1536.0;
    const std::vector<QVec3> p = absolute(c, X, Y);
    const QVec3 p0 = place(0);
    EXPECT_NEAR(dbl(p[0].x), dbl(p0.x), 0.5);
    EXPECT_NEAR(dbl(p[0].y), dbl(p0.y), 0.5);
    for (const QVec3& q : p) ASSERT_GT(dbl(q.z) - terrain(dbl(q.x), dbl(q.y)), 140);
    int smoky = 0;
    for (const RStatusChange& e : c.events) smoky += e.smoke;
    EXPECT_GT(smoky, 0);
    unload_world();
  }
}

class SamplePilot : public PileTest {
 protected:
  void SetUp() override {
    PileTest::SetUp();
    CfgStartup();
    fs::create_directories("logs");
    fs::copy(kGame + "/logs/pilot007.log", "logs/pilot007.log");
    fs::copy(kGame + "/record", "record");
    DatapathAdd(&pelorDatapath, "record/");
  }
  void TearDown() override {
    CfgShutdown();
    PileTest::TearDown();
  }
};

TEST_F(SamplePilot, FiveFlightsOfDifferentKindsEachWithItsTape) {
  EXPECT_EQ(fatal_message([] { PilotLog::check_for_corruption("logs/pilot007.log"); }), "");
  char name[64];
  ASSERT_GT(read_log_name(7, name, sizeof name), 0);
  EXPECT_STREQ(name, "Sample Pilot");
  PilotLog log(&pelorDatapath, "logs/pilot007.log");
  ASSERT_TRUE(log.ok());
  // Back from the current flight to the first, in time order.
  std::vector<FlightRecord> flights;
  std::vector<int> index;
  for (int i = log.current_flight(); i != -1;) {
    PilotLogEntry e;
    ASSERT_TRUE(log.read_entry(e, i));
    flights.insert(flights.begin(), flight_of(e));
    index.insert(index.begin(), i);
    i = prev_flight_of(e);
    ASSERT_LE(flights.size(), 5u);
  }
  ASSERT_EQ(flights.size(), 5u);
  std::vector<int> types, planes, places;
  for (size_t k = 0; k < 5; k++) {
    const FlightRecord& f = flights[k];
    SCOPED_TRACE(k);
    if (k) {
      EXPECT_GT(f.start, flights[k - 1].start);
    }
    types.push_back(f.type);
    planes.push_back(f.aircraft);
    places.push_back(f.location);
    EXPECT_GT(f.duration, 10);
    char tape[TAPE_NAME_MAX];
    get_log_rec_name(7, index[k], tape);
    int where = -1, which = -1;
    ASSERT_TRUE(get_where_which_from_recording(7, index[k], where, which));
    EXPECT_EQ(where, f.location);
    EXPECT_EQ(which, f.aircraft);
    const TapeContents c = read_tape((std::string("record/") + tape).c_str());
    EXPECT_NEAR(dbl(c.samples.back().time), f.duration, 1.0);
    const bool crashed = c.events.back().kind == RSC_CRASH;
    EXPECT_EQ(crashed, k == 4);
    if (f.type == LOG_LESSON) {
      EXPECT_LT(f.lesson(), 35);
    }
  }
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types.front(), LOG_LESSON);
  EXPECT_EQ(types.back(), LOG_FREE_FLIGHT);
  std::sort(planes.begin(), planes.end());
  EXPECT_EQ(planes, (std::vector<int>{0, 1, 2, 3, 4}));
  std::sort(places.begin(), places.end());
  EXPECT_GE(std::unique(places.begin(), places.end()) - places.begin(), 3);
}

// The replay of a logged flight: the aircraft follows the tape's samples,
// and the recorder display shows with its counter moving.
TEST_F(SamplePilot, AReplayFollowsTheTapeAndTheCounterMoves) {
  CfgSetValue("logfile", CFG_INT, CfgInt(7));
  load_world(3);
  ASSERT_NO_FATAL_FAILURE(open_recorder_art());
  const TapeContents c = read_tape("record/rec2.7");
  ASSERT_FALSE(c.samples.empty());
  recording = new Recording(R(0), 20000, 3, 0);
  recording->snapshot(R(0));
  cur_vid_mode = 2;
  curPelorMode = 0;
  init_vcr();
  vcr_play(2);
  ASSERT_EQ(recording->get_playback_status(), TAPE_PLAYING);
  MemCanvas canvas(640, 480);
  std::vector<uint8_t> counter_before;
  const auto counter = [&] {
    std::vector<uint8_t> px;
    for (int y = 370 + 7; y < 370 + 27; y++)
      for (int x = 7; x < 96; x++) px.push_back(canvas.at(x, y));
    return px;
  };
  // At each sample's time the aircraft is where the sample is.
  int checked = 0;
  for (size_t i = 1; i < c.samples.size(); i += 7) {
    const Fixpoint t = c.samples[i].time - R(0x4000);
    if (t < R(0)) continue;
    ASSERT_EQ(recording->snapshot(t), 0);
    EXPECT_EQ(recording->get_playback_time(), c.samples[i].time);
    EXPECT_NEAR(dbl(aircraft_position.x), dbl(c.samples[i].position.x), 1e-3);
    EXPECT_NEAR(dbl(aircraft_position.y), dbl(c.samples[i].position.y), 1e-3);
    EXPECT_NEAR(dbl(aircraft_position.z), dbl(c.samples[i].position.z), 1e-3);
    EXPECT_NEAR(dbl(col(aircraft_orientation, 1).z), dbl(c.samples[i].second.z), 2e-3);
    draw_vcr(&canvas.canvas);
    if (checked == 0) counter_before = counter();
    checked++;
  }
  EXPECT_GT(checked, 20);
  EXPECT_NE(counter(), counter_before);
  write_canvas_png("vcr-replay-640x480", &canvas.canvas);
}

// Every mode: the background at the display's place, each lamp in its
// well, the counter's digits in its window.
TEST_F(PileTest, TheRecorderArtSitsWhereTheGameDrawsIt) {
  load_world(3);
  ASSERT_NO_FATAL_FAILURE(open_recorder_art());
  write_straight_tape("t.rec", 1000, 10);
  const int sizes[4][2] = {{320, 200}, {320, 400}, {640, 480}, {1024, 768}};
  for (int r = 0; r < 4; r++) {
    SCOPED_TRACE(r);
    cur_vid_mode = r;
    curPelorMode = 0;
    delete recording;
    recording = new Recording(R(0), 20000, 0, 0);
    recording->snapshot(R(0));
    recording->set_playback_tape("t.rec");
    recording->play();
    init_vcr();
    set_vcr_mode(1);
    play_startstop(0, 0, nullptr);
    recording->snapshot(F(3700));  // the counter shows 1:01:40 held at the tape's end
    MemCanvas canvas(sizes[r][0], sizes[r][1]);
    draw_vcr(&canvas.canvas);
    char name[32];
    snprintf(name, sizeof name, "vcr-art-%d", r);
    write_canvas_png(name, &canvas.canvas);
    const int top = vcr_upper_y[r];
    EXPECT_EQ(top, base_to_mode_y(154));
    EXPECT_EQ(canvas.at(1, top + vcrart::height(r) / 2), vcr_clut[vcrart::kBody]);
    EXPECT_EQ(canvas.at(1, top - 1), 0);
    // Each lamp drawn just inside its well: the well's rim on every side,
    // the lamp's face inside, the body beyond the outer rims.
    for (int i = 1; i < 6; i++) {
      const int x = base_to_mode_x(vcr_x[i % 2]), y = base_to_mode_y(154 + vcr_y[i / 2]);
      const int w = vcrart::lamp_w(r), h = vcrart::lamp_h(r);
      const int xc = x + w / 2, yc = y + h / 2;
      EXPECT_EQ(canvas.at(x - 1, yc), vcr_clut[vcrart::kWell]) << i;
      EXPECT_EQ(canvas.at(x + w, yc), vcr_clut[vcrart::kWell]) << i;
      EXPECT_EQ(canvas.at(xc, y - 1), vcr_clut[vcrart::kWell]) << i;
      EXPECT_EQ(canvas.at(xc, y + h), vcr_clut[vcrart::kWell]) << i;
      EXPECT_NE(canvas.at(x + 1, y + 1), vcr_clut[vcrart::kWell]) << i;  // the lamp's face
      EXPECT_EQ(canvas.at(i % 2 ? x + w + 1 : x - 2, yc), vcr_clut[vcrart::kBody]) << i;
    }
    // The LED colours only inside the counter window, and some of them.
    int lit = 0, outside = 0;
    const VcrPoint ul = vcr_counter_ul[r], lr = vcr_counter_lr[r];
    const auto in_lamp = [&](int x, int y) {
      for (int i = 0; i < 6; i++) {
        const int lx = base_to_mode_x(vcr_x[i % 2]), ly = base_to_mode_y(154 + vcr_y[i / 2]);
        if (x >= lx && x < lx + vcrart::lamp_w(r) && y >= ly && y < ly + vcrart::lamp_h(r)) return true;
      }
      return false;
    };
    for (int y = top; y < sizes[r][1]; y++)
      for (int x = 0; x < vcrart::width(r); x++) {
        if (in_lamp(x, y)) continue;
        const uint8_t v = canvas.at(x, y);
        const bool led = v == vcr_clut[vcrart::kLedLit];
        const bool inside = x >= ul.x - 1 && x <= lr.x && y >= top + ul.y - 1 && y <= top + lr.y;
        lit += led && inside;
        outside += led && !inside;
      }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(outside, 0);
  }
}

// A services route for a glider flown over a loaded world: its terrain,
// the map's repeat, the tow plane from the recorder.
class WorldTow : public WorldPhysics {
 public:
  bool tow_tape(QVec3& pos, QVec3& vel) override { return recorder_seam().tow_tape(pos, vel); }
  void block_relativize(const QVec3& ref, QVec3& pos) override {
    const auto near = [](Fixpoint r, Fixpoint& p, Fixpoint extent) {
      if (extent == R(0)) return;
      const Fixpoint half = extent / F(2);
      if (p - r > half) p -= extent;
      if (r - p > half) p += extent;
    };
    near(ref.x, pos.x, X);
    near(ref.y, pos.y, Y);
  }
  void audio_play_sfx(int id) override { sounds.push_back(id); }
  _PelorObj* aircraft_object() override { return aircraft; }
  Fixpoint X = R(0), Y = R(0);
  _PelorObj* aircraft = nullptr;
  std::vector<int> sounds;
};

// The glider on aerotow from place 1 at location 3: it rolls, lifts off and
// climbs behind the tow plane on its rope, and is let go at the tape's end.
TEST_F(PileTest, TheGliderIsTowedAloftAtLocationThreeAndReleasedAtTheTapesEnd) {
  load_world(3);
  WorldTow services;
  services.X = F(world->land->across * 1536);
  services.Y = F(world->land->down * 1536);
  set_physics_services(&services);
  DatapathAdd(&pelorDatapath, (kGenpile + "/").c_str());
  TestScreen screen(20);
  ASSERT_GE(ResOpenResFile((kGenpile + "/modelres.res").c_str(), ROM_READ), 0);
  model_init();
  ghost_init();

  // The flight set-up's aerotow start: on the ground at place 1, the tow
  // tape started, then the rope.
  FlugZeugBau(Grob103A);
  const QVec3 p1 = place(1);
  Fixpoint start[6][2] = {{p1.x, R(0)}, {p1.y, R(0)}, {p1.z + D(0.2), R(0)}, {R(0), R(0)}, {R(0), R(0)},
                          {R(0), R(0)}};
  MOVRA_reset_airplane_state(start);
  reset_airplane_internals();
  throttle_setting = F(128);
  recording = new Recording(R(0), 20000, 3, 4);
  recording->snapshot(R(0));
  start_tow_plane_recording(R(0));
  ASSERT_EQ(ghost_shown, 1);
  CreateRope();
  MOVRA_toe_plane = F(100);
  MOVRA_tow_release = 0;

  Fixpoint now = R(0);
  const double field_z = dbl(p1.z);
  double highest = 0;
  int released = -1;
  double longest = 0;
  for (int f = 0; f < 190 * 60 && released < 0; f++) {
    if (MOVRA_tow_release == 100) {
      DeleteRope();
      MOVRA_tow_release = 101;
    }
    now += R(1092);  // 60 frames a second
    recording->snapshot(now);
    if (MOVRA_tow_release != 0) {
      released = f;
      EXPECT_EQ(ghost_shown, 0);
      EXPECT_EQ(rope_there, 0);
      break;
    }
    MOVRA_update(R(1092));
    flugbau_update_info(&fbd_info);
    UpdateAllObjs(0);
    ASSERT_EQ(crd_incrash, 0) << "frame " << f;
    QVec3 tow = recording->played_position(), glider(S[0][0][0], S[0][1][0], S[0][2][0]);
    services.block_relativize(glider, tow);
    longest = std::max(longest, dbl((tow - glider).length()));
    highest = std::max(highest, dbl(glider.z) - field_z);
  }
  EXPECT_NEAR(released / 60.0, 179.75, 0.2);
  // Off the ground and well up behind the tow plane, on its rope.
  EXPECT_GT(highest, 250);
  EXPECT_LT(longest, 150);
  EXPECT_EQ(std::count(services.sounds.begin(), services.sounds.end(), 1221), 1);
  ghost_punt();
  model_term();
}

}  // namespace
