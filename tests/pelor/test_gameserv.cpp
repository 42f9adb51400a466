// The game's services below it: the flight model's terrain and clock, and
// world loading's files and full disk.
#include <filesystem>

#include "exitmsg.h"
#include "gameserv.h"
#include "gametest.h"
#include "pelorglob.h"
#include "pl_clock.h"

namespace {

class Services : public GameTest {
 protected:
  // The services and the land hook are globals that outlive the test, so they are taken out here,
  // before the base fixture clears the rest.
  void TearDown() override {
    set_physics_services(nullptr);
    set_loop_services(nullptr);
    world_land_height = nullptr;
    GameTest::TearDown();
  }
};

Fixpoint land_point_x, land_point_y;
// Notes the point it was asked about, and adds x to the height so that the answer depends on the
// converted point.
Fixpoint slope(const QVec3& p) {
  land_point_x = p.x;
  land_point_y = p.y;
  return Fixpoint::from_int(5) + p.x;
}

// Both conversions use a factor of 3, with y changing sign: 30 / 3 = 10 and -60 / -3 = 20. The
// slope then gives 5 + 10 = 15, which comes back as 15 x 3 = 45.
TEST_F(Services, TheFlightModelAsksTheLoadedWorld) {
  install_game_services();
  EXPECT_EQ(&physics_services(), &pelor_physics());
  world_land_height = slope;
  // Physics (30, -60) is land (10, 20); heights come back in metres.
  EXPECT_EQ(physics_services().terrain_height(Fixpoint::from_int(30), Fixpoint::from_int(-60)).raw(), 45 << 16);
  EXPECT_EQ(land_point_x.raw(), 10 << 16);
  EXPECT_EQ(land_point_y.raw(), 20 << 16);
  plat_clock_set(123456);
  EXPECT_EQ(physics_services().clock_ms(), 123456u);
}

// engpile does not exist here, so the search has to go on to the second folder of the path; the
// name found includes that folder.
TEST_F(Services, FilesAreFoundAlongTheGamesPath) {
  install_game_services();
  std::filesystem::create_directories("genpile");
  write_file("genpile/cat03bg.res", "x");
  DatapathAdd(&pelorDatapath, "engpile+genpile");
  std::string found;
  EXPECT_TRUE(loop_services().find_data_file("cat03bg.res", found));
  EXPECT_EQ(found, "genpile/cat03bg.res");
  EXPECT_FALSE(loop_services().find_data_file("cat04bg.res", found));
}

int exit_code = 0;

// Language 7 has no message of its own and falls back to message 0. The hook returns, so disk_full
// comes back and the loop can try the next language.
TEST_F(Services, AFullDiskEndsWithTheLanguagesMessage) {
  install_game_services();
  struct Case {
    int lang;
    const char* want;
  } cases[] = {{0, space_message[0]}, {2, space_message[2]}, {4, space_message[4]}, {7, space_message[0]}};
  for (const Case& c : cases) {
    which_lang = c.lang;
    exit_code = 0;
    SetExitHook([](int code) { exit_code = code; });
    loop_services().disk_full();
    EXPECT_EQ(exit_code, 1);
    EXPECT_STREQ(GetExitMessage(), c.want) << c.lang;
  }
  SetExitHook(nullptr);
  SetExitMessage(nullptr);
  EXPECT_NE(std::string(space_message[0]).find("Velivar has run out of disk space."), std::string::npos);
}

}  // namespace
