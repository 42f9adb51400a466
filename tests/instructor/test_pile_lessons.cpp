// The sample pile's lessons, as a flight finds them in the game folder the
// build writes: the flight's instructor loads the compiled "lessres.res"
// and the titles; the tables are the scripts'; the comment texts and the
// edge arrows are there.
#include <cstring>

#include "grio.h"
#include "instr_fixture.h"
#include "lessons.h"
#include "pelorstr.h"

namespace {

class PileLessons : public InstructorTest {
 protected:
  void SetUp() override {
    InstructorTest::SetUp();
    ResAddSearchPath(VELIVAR_GENPILE);
    ResAddSearchPath(VELIVAR_ENGPILE);
    init_strings();
    ASSERT_GE(string_res_file, 0);
  }
};

TEST_F(PileLessons, TheFlightsInstructorLoadsTheCompiledLessons) {
  std::vector<LessonScript> scripts;
  std::string error;
  ASSERT_TRUE(lesson_read_folder(PILE_LESSONS, &scripts, &error)) << error;
  in = std::make_unique<Instructor>(Fixpoint::from_raw(0), view);
  const LessonTables& t = in->lesson->tables;
  for (int id : lesson_table_ids) {
    const std::vector<int32_t> want = lesson_table(scripts, id);
    for (int l = 0; l < LESSONS; l++)
      for (int s = 0; s < (id == 654 || id == 655 ? 1 : LESSON_STEPS); s++) {
        const int32_t w = want[size_t(id == 654 || id == 655 ? l : l * LESSON_STEPS + s)];
        int32_t got = 0;
        switch (id) {
          case 650: got = t.opcode[l][s]; break;
          case 651: got = t.integer[l][s]; break;
          case 652: got = t.fixed[l][s].raw(); break;
          case 653: got = t.byte[l][s]; break;
          case 654: got = t.min_altitude[l]; break;
          case 655: got = t.last_step[l]; break;
          case 657: got = t.weight[l][s].raw(); break;
          default: got = t.segment[l][s]; break;
        }
        ASSERT_EQ(got, w) << id << " lesson " << l << " step " << s;
      }
  }
  for (int l = 0; l < LESSONS; l++) EXPECT_EQ(in->lesson->title[l], scripts[size_t(l)].title);
  // A lesson set on it starts its script.
  in->set_lesson(4);
  in->lesson_title();
  EXPECT_STREQ(in->title, "Inside loop");
}

TEST_F(PileLessons, TheCommentTextsAreThere) {
  Comment_string c;
  for (int r = 0; r < Comment_string::rows; r++)
    for (int k = 0; k < Comment_string::choices; k++) {
      if (!c.fragment[r][k] || k == Comment_string::free_text) continue;
      EXPECT_GT(strlen(c.fragment[r][k]->echo()), 0u) << "row " << r << " choice " << k;
    }
  EXPECT_GT(strlen(c.variable[7]->echo()), 0u);
  EXPECT_GT(strlen(get_temp_string(Instructor::abort_text)), 0u);
}

// Six arrows a video mode, growing with it, the palette item long enough.
TEST_F(PileLessons, TheEdgeArrows) {
  ASSERT_GE(ResOpenResFile("cokres.res", ROM_READ), 0);
  ASSERT_EQ(RefItemCount(Comment_string::arrow_art), 24);
  ASSERT_TRUE(RefLockItem(MKREF(Comment_string::arrow_art, 0)));
  EXPECT_GE(RefItemSize(MKREF(Comment_string::arrow_art, 0)), 768u);
  ResUnlockData(Comment_string::arrow_art);
  int last_w = 0;
  for (int mode = 0; mode < 4; mode++)
    for (int k = 0; k < 6; k++) {
      GrioFrame f;
      ASSERT_TRUE(grio_get_frame(MKREF(Comment_string::arrow_art, unsigned(6 * mode + k)), &f));
      EXPECT_TRUE(f.bm.flags & BMF_TRANS);
      EXPECT_GE(f.bm.w, last_w);
      EXPECT_GT(f.bm.w, 0);
      // Colour 0 around it, the arrow inside.
      EXPECT_EQ(f.bm.bits[0], 0);
      EXPECT_NE(f.bm.bits[size_t(f.bm.h / 2) * f.bm.row + size_t(f.bm.w / 2)], 0) << mode << " " << k;
      if (k == 5) last_w = f.bm.w;
    }
}

}  // namespace
