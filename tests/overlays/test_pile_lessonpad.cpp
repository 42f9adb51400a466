// The lessons' own texts of the sample pile on the instructor's notepad:
// at 640x480, the flight's usual mode, each fits the pad below the text's
// origin in the font the pad writes it with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "2d.h"
#include "cokpit.h"
#include "font.h"
#include "graphics.h"
#include "notepad.h"
#include "overfix.h"
#include "pelorglob.h"

namespace {

class PileLessonPad : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ), 0);
    ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ), 0);
    ASSERT_GE(ResOpenResFile(VELIVAR_ENGPILE "/strings.res", ROM_READ), 0);
  }
};

}  // namespace

TEST_F(PileLessonPad, EveryLessonTextFitsThePadAt640x480) {
  constexpr int kMode = 2;
  const Layout layout = Cokpit::which_layout(graph_modes[kMode], 0);
  const int font_id = alt_instruct_fonts[kMode];  // the pad's own font mode
  void* data = ResLockData(Id(font_id));
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(gr_font_valid(data, ResSize(Id(font_id))));
  grs_font* font = static_cast<grs_font*>(data);
  const short width = short(layout.e9.width - np_text_loc_x[kMode]);
  const int room = layout.e9.height - np_text_loc_y[kMode];
  int texts = 0;
  for (Id id = 566; id <= 598; id++) {
    const int n = RefItemCount(id);
    for (int i = 0; i < n; i++) {
      const Ref ref = MKREF(id, unsigned(i));
      const char* text = static_cast<const char*>(RefLockItem(ref));
      ASSERT_NE(text, nullptr) << id << ":" << i;
      const std::string said = text;
      ResUnlockData(id);
      char wrapped[NOTEPAD_TEXT] = "";
      strncpy(wrapped, said.c_str(), sizeof wrapped - 1);
      if (!wrapped[0]) continue;
      texts++;
      gr_font_string_wrap(font, wrapped, width);
      EXPECT_LE(gr_font_string_height(font, wrapped), room) << id << ":" << i << " " << said;
    }
  }
  ResUnlockData(Id(font_id));
  EXPECT_GT(texts, 900);
}
