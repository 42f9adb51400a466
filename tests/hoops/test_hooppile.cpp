// The sample pile's courses: sixteen files that load, typed as a retyping
// types them, with empty records; the log entry's format takes its five
// arguments; and course 0's start places the aircraft just behind its
// start hoop, where flying on passes it.
#include <filesystem>

#include "aircraft.h"
#include "hooptest.h"
#include "pelorglob.h"
#include "pelorobjs.h"
#include "grio.h"
#include "pelorstr.h"
#include "inputvars.h"
#include "movra.h"
#include "physics.h"

namespace {

class HoopPile : public HoopTest {};

}  // namespace

TEST_F(HoopPile, SixteenCoursesOfEightTo24TypedHoopsWithEmptyRecords) {
  make_world(8, 8);
  DatapathAdd(&pelorDatapath, VELIVAR_GENPILE "/");
  for (int group = 0; group < 4; group++)
    for (int index = 0; index < 4; index++) {
      const int course = group * 64 + index;
      ASSERT_TRUE(hoop_load_course(course)) << course;
      const int n = hoopCptr->count;
      EXPECT_GE(n, 8);
      EXPECT_LE(n, 24);
      for (int i = 0; i < n; i++) {
        const HoopRecord* r = hoop_rec(i);
        EXPECT_EQ(r->kind, hoop_typed_kind(i, n, r->kind)) << course << " " << i;
        EXPECT_EQ(r->number, i);
        EXPECT_EQ(r->obj->repeat_x, 0);
        EXPECT_EQ(r->obj->repeat_y, 0);
        EXPECT_GE(r->obj->x, F(64));
        EXPECT_LE(r->obj->x, F(960));
        EXPECT_GE(r->obj->y, F(64));
        EXPECT_LE(r->obj->y, F(960));
      }
      for (int r = 0; r < HOOP_RUNS; r++) EXPECT_EQ(curHoopD.split[r][3], R(0));
      const bool tape = std::filesystem::exists(get_hoop_record_file(6));
      EXPECT_EQ(tape, index == group) << course;
    }
  DatapathFree(&pelorDatapath);
}

TEST_F(HoopPile, TheLogFormatTakesItsFiveArguments) {
  ASSERT_GE(ResOpenResFile(VELIVAR_ENGPILE "/strings.res", ROM_READ), 0);
  char f[128];
  get_string(MKREF(HOOP_TEXTS, 39), f, sizeof f);
  EXPECT_TRUE(hoop_format_fits(f)) << f;
}

TEST_F(HoopPile, Course0StartsTheAircraftJustBehindItsStartHoop) {
  make_world(8, 8);
  aircraft_obj = aircraft;
  DatapathAdd(&pelorDatapath, VELIVAR_GENPILE "/");
  ASSERT_TRUE(hoop_load_course(0));
  hoops_running = 1;
  hoop_course_start();
  // The aircraft where the start put it (a first frame without time), then
  // on along its speed, a step every 0.05 s for a second.
  const QVec3 p(S[0][0][0], S[0][1][0], S[0][2][0]), v(S[0][0][1], S[0][1][1], S[0][2][1]);
  for (int k = 0; k <= 20; k++) {
    MoveObj(aircraft, p + D(0.05 * k) * v);
    sim_C_time = int64_t(k) * 0xCCC;
    aircraft_hoop_physics(nullptr);
  }
  EXPECT_EQ(hoop_rec(0)->mark, HOOP_PASSED);
  EXPECT_GT(curHoopR.start, R(0)) << "the crossing a moment after the start";
  EXPECT_NE(curHoopR.start, HOOP_NO_START) << "the clock runs";
  hoops_running = 0;
  DatapathFree(&pelorDatapath);
}

TEST_F(HoopPile, ThePanelsHaveTheirBackgroundsAndFieldRectangles) {
  ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ), 0);
  for (Id id : {Id(6250), Id(6251)}) {
    GrioFrame pic;
    ASSERT_TRUE(grio_get_frame(MKREF(id, 0), &pic)) << id;
    EXPECT_EQ(pic.bm.w, 320);
    EXPECT_EQ(pic.bm.h, 400);
    uint8_t rgb[768];
    EXPECT_TRUE(grio_compound_palette(id, rgb)) << id;
  }
  // 12 rows of four fields, the description area, the title, the name.
  ASSERT_EQ(RefItemCount(6268), 12 * 4 + 3);
  for (int i = 0; i < RefItemCount(6268); i++) {
    const uint8_t* r = static_cast<const uint8_t*>(RefLockItem(MKREF(6268, unsigned(i))));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(RefItemSize(MKREF(6268, unsigned(i))), 8u);
    const int x0 = r[0] | r[1] << 8, y0 = r[2] | r[3] << 8, x1 = r[4] | r[5] << 8, y1 = r[6] | r[7] << 8;
    EXPECT_LT(x0, x1);
    EXPECT_LT(y0, y1);
    EXPECT_LE(x1, 320);
    EXPECT_LE(y1, 400);
    ResUnlockData(6268);
  }
}
