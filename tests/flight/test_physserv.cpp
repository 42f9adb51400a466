#include <gtest/gtest.h>

#include <string>

#include "dbg.h"
#include "physserv.h"
#include "physworld.h"

namespace {

Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
Fixpoint F(int whole) { return Fixpoint::from_int(whole); }

std::string last_message;
int keep_message(int, const char* text) {
  last_message = text;
  return 1;
}

// A land tilted in its own y (south): height = 5 + y/4 world units.
QVec3 asked;
Fixpoint tilted_height(const QVec3& p) {
  asked = p;
  return F(5) + p.y * R(0x4000);
}
Fixpoint tilted_normal(const QVec3& p, QVec3& n) {
  asked = p;
  n = QVec3(F(0), R(-0x4000), F(1));
  return F(4);
}

}  // namespace

TEST(PhysicsServices, HeadlessTerrainAndRecords) {
  HeadlessPhysics h;
  h.base = F(100);
  h.slope_x = R(0x8000);
  EXPECT_EQ(h.terrain_height(F(10), F(30)).val, 105 << 16);
  QVec3 n;
  EXPECT_EQ(h.terrain_normal(QVec3(F(0), F(0), F(0)), n).val, 1 << 16);
  EXPECT_EQ(n.x.val, -0x8000);
  EXPECT_EQ(n.z.val, 1 << 16);

  PhysicsServices* was = set_physics_services(&h);
  physics_services().audio_do_creak(1, R(0x6666));
  physics_services().do_gray_out(0x10000, 0x7ff0);
  physics_services().audio_play_sfx(1221);
  EXPECT_EQ(h.count("creak"), 1);
  EXPECT_EQ(h.calls[0], "creak 1 26214");
  EXPECT_EQ(h.last_black.val, 0x7ff0);
  EXPECT_EQ(h.count("sfx"), 1);
  EXPECT_EQ(set_physics_services(nullptr), &h);
  // The headless default stands in again: flat at 0.
  EXPECT_NE(&physics_services(), &h);
  EXPECT_EQ(physics_services().terrain_height(F(7), F(7)).val, 0);
  set_physics_services(was);
}

// The physics point (x, y) is the land point (x/3, -y/3), and heights come
// back times 3.
TEST(PhysicsServices, WorldTerrainThroughTheFrames) {
  world_land_height = tilted_height;
  world_land_normal = tilted_normal;
  WorldPhysics w;
  EXPECT_EQ(w.terrain_height(F(30), F(-60)).val, 3 * ((5 << 16) + (20 << 16) / 4));
  EXPECT_EQ(asked.x.val, 10 << 16);
  EXPECT_EQ(asked.y.val, 20 << 16);
  EXPECT_EQ(terrain_function_for_physics(F(3), F(12)).val, 3 * ((5 << 16) - (1 << 16)));
  QVec3 n;
  EXPECT_EQ(w.terrain_normal(QVec3(F(30), F(-60), F(0)), n).val, 4 << 16);
  EXPECT_EQ(n.y.val, 0x4000);  // the land's south slope faces north in physics
  EXPECT_EQ(n.z.val, 1 << 16);

  physics_set_land(nullptr);  // the world unloaded
  EXPECT_EQ(world_land_height, nullptr);
  EXPECT_EQ(world_land_normal, nullptr);
  DbgMessageHook old = DbgGetMessageHook();
  DbgSetMessageHook(keep_message);
  last_message.clear();
  EXPECT_EQ(terrain_function_for_physics(F(3), F(3)).val, 0);
  EXPECT_NE(last_message.find("[Fatal error: Queried terrain on NULL world]"), std::string::npos);
  DbgSetMessageHook(old);
}
