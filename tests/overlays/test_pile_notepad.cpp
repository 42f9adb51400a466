// The sample pile's notepad pictures, read as the game reads them: one per
// aircraft and video mode, the size of the layout's notepad rectangle,
// paper under the text's origin, and over a location's palette a light
// yellow pad on which colour 58 reads dark. The 640x480 pad with a text
// goes to test-images/pile_notepad.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "2d.h"
#include "cokpit.h"
#include "graphics.h"
#include "grio.h"
#include "notepad.h"
#include "overfix.h"
#include "palette.h"
#include "pelorglob.h"
#include "test_png.h"

namespace {

class PileNotepad : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    StartScreen(true);
    ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ), 0);
    ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ), 0);
  }
  void TearDown() override {
    use_aircraft = 0;
    OverlayTest::TearDown();
  }
  static int luminance(const uint8_t* rgb) { return (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000; }
};

}  // namespace

TEST_F(PileNotepad, EachAircraftAndModeHasAPadTheSizeOfItsNotepadRectangle) {
  for (int a = 0; a < 5; a++)
    for (int v = 0; v < 4; v++) {
      const std::string where = "aircraft " + std::to_string(a) + " video mode " + std::to_string(v);
      use_aircraft = a;
      cur_vid_mode = v;
      const Layout l = Cokpit::which_layout(graph_modes[v], a);
      GrioFrame f;
      ASSERT_TRUE(grio_get_frame(MKREF(Id(notepad_art[a] + v), 0), &f)) << where;
      EXPECT_EQ(f.bm.w, l.e9.width) << where;
      EXPECT_EQ(f.bm.h, l.e9.height) << where;
      EXPECT_EQ(notepad_width(), l.e9.width) << where;
      EXPECT_NE(f.palette, 0u) << where;
      // Plain paper where the text starts, and room for a few lines.
      const int x = np_text_loc_x[v], y = np_text_loc_y[v];
      EXPECT_EQ(f.bm.bits[y * f.bm.row + x], f.bm.bits[(y + 1) * f.bm.row + x + 4]) << where;
      EXPECT_LT(y, f.bm.h / 2) << where;
      EXPECT_LT(x, f.bm.w / 8) << where;
    }
}

TEST_F(PileNotepad, OverALocationsPaletteTheTextReadsDarkOnALightYellowPad) {
  const ResFileNum cat = ResOpenResFile(VELIVAR_GENPILE "/cat03bg.res", ROM_READ);
  ASSERT_GE(cat, 0);
  std::unique_ptr<Palette> world(Palette::read_res());
  ResCloseResFile(cat);
  ASSERT_TRUE(world);
  gr_set_pal(0, 256, world->data());
  ASSERT_EQ(gr_init_ipal(), 0);
  cur_vid_mode = 2;
  Notepad pad;
  pad.reset_clut();
  pad.write("Hold the wings level and the nose on the horizon.");
  const Layout l = Cokpit::which_layout(20, 0);
  MemCanvas c(l.e9.width, l.e9.height);
  pad.draw_text(&c.canvas, false);
  const uint8_t* paper = world->data() + 3 * c.at(np_text_loc_x[2] + 40, np_text_loc_y[2] - 2);
  const uint8_t* ink = world->data() + 3 * NOTEPAD_TEXT_COLOUR;
  EXPECT_GT(luminance(paper), 150);
  EXPECT_GT(paper[0], paper[2] + 40) << "yellow";
  EXPECT_GT(paper[1], paper[2] + 40) << "yellow";
  EXPECT_GT(luminance(paper) - luminance(ink), 100);
  int text = 0;
  for (uint8_t p : c.pixels) text += p == NOTEPAD_TEXT_COLOUR;
  EXPECT_GT(text, 100);
  EXPECT_TRUE(write_canvas_png("pile_notepad", &c.canvas, world->data()));
}
