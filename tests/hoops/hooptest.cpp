/*
 * Builds a fresh hoop game for each test and flies the aircraft through it one step at a time.
 * SetUp has to come first; lay_course then makes a world if there is none and places the hoops,
 * and step or fly_to drives aircraft_hoop_physics. A flight's place and time live in x_ and t_,
 * which fly_to carries on from call to call until lay_course resets them.
 */
#include "hooptest.h"

#include "aircraft.h"
#include "inputvars.h"
#include "notepad.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "pelorstr.h"
#include "prefs.h"

std::vector<std::string> HoopTest::hoop_texts() {
  std::vector<std::string> t(47);
  t[0] = "Finished in ";
  t[1] = " over ";
  t[2] = " hoops, missed ";
  t[3] = "Not finished.";
  t[4] = "Took";
  t[5] = "Missed ";
  t[6] = ", penalty ";
  t[7] = "Left: ";
  t[8] = " hoops";
  t[9] = "\n";
  t[10] = "\n";
  t[14] = "Split ";
  t[15] = " Record ";
  for (int p = 1; p <= 5; p++) t[size_t(15 + p)] = " place " + std::to_string(p);
  t[21] = " Not placed";
  t[39] = "%s: %d %s, %d %s.";
  t[40] = "Best:";
  t[41] = "Best time: ";
  t[42] = "No run finished.";
  t[43] = "finish";
  t[44] = "finishes";
  t[45] = "run";
  t[46] = "runs";
  return t;
}

void HoopTest::SetUp() {
  TapeTest::SetUp();
  ResPile().strings(Id(HOOP_TEXTS), hoop_texts()).strings(Id(HOOP_NAMES), {"Course A", "Course B"}).open("strings.res");
  sim_C_time = 0;
  use_aircraft = 0;
  pref_set_defaults(&prefs.e);
  set_pref_store(&prefs);
  use_prefs(&prefs.e);
  set_pref_func(Pref::ghost_plane, 0, false);
  hoop_startup();
}

void HoopTest::TearDown() {
  hoop_shutdown();
  aircraft_obj = nullptr;
  prefs_forget();
  TapeTest::TearDown();
}

void HoopTest::lay_course(int n, const std::vector<int>& special) {
  if (!ObjSystemReady()) make_world(4, 4);
  aircraft_obj = aircraft;
  hoop_startup();
  // Made from nothing: a level start.
  hoopHCS = MOVRA_hoop_record{};
  // Only the first element is 1, which makes the quaternion the identity, in line with the level
  // start.
  hoopHCS.quat[0] = F(1);
  x_ = 1051.3;
  t_ = 0;
  const Matrix33 facing = IdentityMatrix33();
  for (int i = 0; i < n; i++) {
    HoopRecord* r = hoop_get_next();
    ASSERT_NE(r, nullptr);
    r->size = 20;
    for (int s : special)
      if (s == i) r->kind = HOOP_SPECIAL;
    const QVec3 p = V(hoop_x(i), 0, 800);
    r->obj = CreateObj(&p, &facing, F(32), r, 0x8000, nullptr, RenderAHoop);
    ASSERT_NE(r->obj, nullptr);
  }
  type_hoops();
}

void HoopTest::step(double x, double y, double t) {
  // The clock is in 65536ths of a second. Rounding from the absolute time, 0.05 s to 3277, keeps
  // errors from adding up.
  sim_C_time = int64_t(std::llround(t * 65536));
  MoveObj(aircraft, V(x, y, z_));
  aircraft_hoop_physics(nullptr);
}

void HoopTest::fly_to(double x1, double y) {
  // The loop leaves x_ and t_ at the first step not yet flown, so the next call repeats none.
  for (; x_ >= x1; x_ -= 2.5, t_ += 0.05) step(x_, y, t_);
}
