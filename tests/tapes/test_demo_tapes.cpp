// The lessons' demonstration tapes of the sample pile, played as the
// instructor plays them: every lesson's tape is there, in the lesson's
// aircraft, and flown onto the aircraft by the game's deck (turned and
// moved onto it, lesson 3's where a lesson-3 flight begins) it runs the
// lesson's script through to its end in demonstration mode.
#include <cmath>
#include <filesystem>
#include <memory>

#include "aircraftstate.h"
#include "instrsvc.h"
#include "instructor.h"
#include "judgeview.h"
#include "land.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "pelorstr.h"
#include "physics.h"
#include "physworld.h"
#include "tapeloop.h"
#include "tapetest.h"
#include "world.h"
#include "wrldload.h"

namespace {

const std::string kGenpile = VELIVAR_GENPILE;

constexpr int kTakeoff = 3, kTakeoffLocation = 2;

int lesson_plane(int lesson) { return (lesson < 16 && lesson != 12 && lesson != 13) || lesson == 34 ? 1 : 2; }

int played_lesson = -1;

class DemoTapes : public TapeTest {
 protected:
  void SetUp() override {
    TapeTest::SetUp();
    ResAddSearchPath(VELIVAR_GENPILE);
    ResAddSearchPath(VELIVAR_ENGPILE);
    init_strings();
    ASSERT_GE(string_res_file, 0);
    DatapathAdd(&pelorDatapath, (kGenpile + "/").c_str());
    InstructorServices& s = instructor_services;
    s.tape_playing = [] { return recording && recording->get_playback_status() == TAPE_PLAYING; };
    s.stop_playback = [] { recording->stop(); };
    s.demo_load = [](int lesson) { recording->load(lesson); };
    s.demo_incremental_off = [] { recording->incremental_off(); };
    s.demo_play = [] { recording->play(); };
    tape_loop.lesson = [] { return played_lesson; };
  }
  void TearDown() override {
    in.reset();
    reset_instructor_services();
    physics_set_land(nullptr);
    TapeTest::TearDown();
  }
  void load_world(int location) {
    physics_set_land(nullptr);
    if (ObjSystemReady()) FreeObjSystem();
    delete world;
    const std::string name = kGenpile + "/" + world_catalogue_name(location, 0);
    world = new World(name.c_str(), nullptr, nullptr);
    wrldload_world = world;
    physics_set_land(world->land);
    InitObjSystem(2 * world->land->across, 2 * world->land->down);
    aircraft = CreateObj(nullptr, nullptr, F(4), nullptr, OBJ_DRAWABLE | OBJ_UPDATABLE, nullptr, nullptr);
    physics.aircraft = aircraft;
  }

  FrameView view;
  std::unique_ptr<Instructor> in;
};

TEST_F(DemoTapes, EachLessonsTapeIsThereInItsAircraft) {
  for (int l = 0; l < 35; l++) {
    SCOPED_TRACE(l);
    char name[32];
    snprintf(name, sizeof name, "/demo.%02d", l);
    const TapeContents c = read_tape((kGenpile + name).c_str());
    ASSERT_TRUE(c.ok);
    EXPECT_TRUE(tape_header_valid(c.header));
    EXPECT_EQ(c.header.plane, lesson_plane(l));
    EXPECT_EQ(c.header.place, l == kTakeoff ? kTakeoffLocation : 0);
    EXPECT_GT(dbl(c.samples.back().time), 15);
  }
}

// Demonstration flights, every lesson: the instructor loads its tape and
// plays it onto the aircraft, which stands level somewhere else and facing
// elsewhere (lesson 3's on its runway); the script follows what the tape
// flies and runs to its end without an abort, and the tape ends the
// demonstration (lesson 3's holds its last sample).
TEST_F(DemoTapes, EveryDemonstrationRunsItsScriptToTheEnd) {
  for (int l = 0; l < 35; l++) {
    SCOPED_TRACE(l);
    load_world(l == kTakeoff ? kTakeoffLocation : 5);
    played_lesson = l;
    delete recording;
    recording = new Recording(R(0), 20000, 5, lesson_plane(l));
    // High over the middle of the map, on a heading of its own; for lesson
    // 3 on the runway, where its flight starts.
    const double X = world->land->across * 1536.0, Y = world->land->down * 1536.0;
    aircraft_position = V(X / 3, -Y / 3, world->places[12].data.y + 1600);
    if (l == kTakeoff) {
      const QVec3 p = world->place_position(1);
      aircraft_position = QVec3(p.x * F(3), p.y * F(3), p.z * F(3) + F(1));
    }
    aircraft_orientation = ZRotationMatrix33(D(2.0));
    aircraft_velocity = QVec3(-aircraft_orientation.m[0][0] * F(50), -aircraft_orientation.m[1][0] * F(50), R(0));
    in = std::make_unique<Instructor>(R(0), view);
    in->set_lesson(l);
    const LessonTables& t = in->lesson->tables;
    const int last = t.last_step[l];
    bool aborted = false, finished = false, ended = false;
    int k = 0;
    for (; k < 1200 && !ended; k++) {
      const Fixpoint now = R(6554 * k);
      if (k > 0) recording->snapshot(now);
      const JudgeFrame f = flight_model_frame(aircraft_position, aircraft_orientation);
      view.frame = f;
      in->look(f.position, f.orientation, D(0.1));
      in->think();
      if (k == 0) in->set_part(istate::demo_start, now);
      in->comment(now);
      aborted |= in->state == istate::abort;
      if (in->lesson->step > last && in->lesson->step != Lesson::over) finished = true;
      ended = in->state != istate::demo_flight && k > 0;
      // Lesson 3's tape flies where the world is, and holds its last
      // sample: the script's end ends it.
      if (l == kTakeoff && finished) break;
    }
    EXPECT_FALSE(aborted) << "step " << in->lesson->step << " reason " << in->lesson->abort_code;
    // The level-flight game waits for targets the demonstration cannot know.
    if (l != 2) {
      EXPECT_TRUE(finished) << "step " << in->lesson->step << " of " << last;
    }
    if (l != kTakeoff) {
      EXPECT_TRUE(ended);
    } else {
      // Climbed away from the runway.
      EXPECT_GT(dbl(aircraft_position.z), world->places[12].data.y + 140);
    }
    in.reset();
  }
}

}  // namespace
