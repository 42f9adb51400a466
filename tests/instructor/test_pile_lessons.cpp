// The sample pile's lessons, as a flight finds them in the game folder the
// build writes: the flight's instructor loads the compiled "lessres.res"
// and the titles; the tables are the scripts'; the comment texts are
// there.
#include <cstring>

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

}  // namespace
