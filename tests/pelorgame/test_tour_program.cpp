// The first run of a fresh game folder on the sample pile, played as a
// program: location 3's guided tour with its lines and the key prompt in
// the help strip at two stops (a q pressed while it walks does not leave), the fighting game moving on the game
// machine's screen at the tour's stop there, then the machine's credits:
// the three pictures in their order.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <utility>
#include <vector>
#include <string>

#include "2d.h"
#include "font.h"
#include "gametest.h"
#include "grio.h"
#include "png_read.h"
#include "res.h"

namespace {

const std::string kPile = " pile_path=" VELIVAR_GENPILE " lang_path=" VELIVAR_ENGPILE;

struct TourProgram : GameTest {
  std::string out;
  int run(const std::string& script) {
    write_file("input.txt", script);
    const std::string cmd = std::string("VELIVAR_VIDEO=headless VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. ") +
                            "VELIVAR_FRAME_MS=10 SDL_AUDIODRIVER=dummy timeout 120 " PELOR_EXE + kPile +
                            " >out.txt 2>&1";
    const int status = system(cmd.c_str());
    out = read_file("out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// The help strip as the front end writes a tour's line while it waits:
// the line and the prompt in font 919, wrapped to the strip right of its
// margin and centred in it, below row 250 of the 320 x 400 screen.
Bytes strip_ink(Ref line) {
  Bytes ink(320 * 400, 0);
  const int strings = ResOpenResFile(VELIVAR_ENGPILE "/strings.res", ROM_READ);
  const int panels = ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ);
  char text[512];
  std::snprintf(text, sizeof text, "%s %s", static_cast<const char*>(RefLockItem(line)),
                static_cast<const char*>(RefLockItem(MKREF(602, 0))));
  ResUnlockData(602);
  ResUnlockData(602);
  grs_font* font = static_cast<grs_font*>(ResLockData(919));
  if (font) {
    MemCanvas c(320, 400);
    const int width = 320 - 84 - 4;
    gr_font_string_wrap(font, text, short(width));
    short w = 0, h = 0;
    gr_font_string_size(font, text, &w, &h);
    grd_canvas->gc.fcolor = 1;
    grd_canvas_table->string(font, text, short(84 + (width - w) / 2), short(250 + (400 - 250 - h) / 2));
    ink = c.pixels;
    ResUnlockData(919);
  }
  ResCloseResFile(panels);
  ResCloseResFile(strings);
  return ink;
}

// A pixel of the 320 x 400 screen in a capture that shows it stretched.
uint8_t at(const PngImage& p, int x, int y) { return p.at(x * p.w / 320, y * p.h / 400); }

// The capture's help strip holds exactly that text in one colour.
void expect_line(const PngImage& shot, Ref line) {
  ASSERT_EQ(shot.error, "");
  ASSERT_EQ(shot.w * 400, shot.h * 320 * 2) << "the front end's screen, stretched";
  const Bytes ink = strip_ink(line);
  int inked = 0, white = -1, same = 0, others = 0;
  for (int y = 250; y < 400; y++)
    for (int x = 0; x < 320; x++) {
      if (!ink[size_t(y * 320 + x)]) continue;
      inked++;
      if (white < 0) white = at(shot, x, y);
      same += at(shot, x, y) == white;
    }
  for (int y = 250; y < 400; y++)
    for (int x = 0; x < 320; x++) others += !ink[size_t(y * 320 + x)] && at(shot, x, y) == white;
  EXPECT_GT(inked, 200);
  EXPECT_EQ(same, inked);
  EXPECT_EQ(others, 0);
}

// Rows of a part of the view (x0..x1, y0..y1) holding the two health bars
// across the machine's screen: thin lines (pixels whose colour is not 4
// rows above or below them), each of 18 to 34 pixels in one or two colours
// (health left and lost), starting 30 to 48 pixels apart, as the bars of 23
// texels start 34 of the screen's 64 texels apart.
int bar_rows(const PngImage& shot, int x0, int y0, int x1, int y1) {
  int rows = 0;
  x0 = std::max(x0, 62);
  x1 = std::min(x1, 261);
  for (int y = std::max(y0, 33); y <= std::min(y1, 225); y++) {
    std::vector<int> starts;  // of the thin lines of a bar's length
    int line = -1, colours = 0;
    uint8_t last = 0;
    for (int x = x0; x <= x1 + 1; x++) {
      const bool thin = x <= x1 && at(shot, x, y - 4) != at(shot, x, y) && at(shot, x, y + 4) != at(shot, x, y);
      if (thin && line >= 0 && at(shot, x, y) != last) colours++;
      if (thin && line < 0) {
        line = x;
        colours = 1;
      }
      if (!thin && line >= 0) {
        if (x - line >= 18 && x - line <= 34 && colours <= 2) starts.push_back(line);
        line = -1;
      }
      if (x <= x1) last = at(shot, x, y);
    }
    bool bars = false;
    for (int l : starts)
      for (int r : starts) bars = bars || (r - l >= 30 && r - l <= 48);
    rows += bars;
  }
  return rows;
}

bool shows_picture(const PngImage& shot, Id id) {
  const int f = ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ);
  GrioFrame pic;
  bool same = f >= 0 && grio_get_frame(MKREF(id, 0), &pic) && shot.w == 640 && shot.h == 480;
  for (int y = 0; same && y < pic.bm.h; y++)
    for (int x = 0; same && x < pic.bm.w; x++) same = pic.bm.bits[y * pic.bm.row + x] == shot.at(pic.x + x, pic.y + y);
  uint8_t rgb[768] = {};
  same = same && grio_compound_palette(id, rgb) && Bytes(rgb, rgb + 768) == shot.palette;
  if (f >= 0) ResCloseResFile(f);
  return same;
}

TEST_F(TourProgram, TheFirstRunToursTheClubhouseThenTheMachineShowsTheCredits) {
  std::string script =
      "5 press 0x39\n"
      "20 capture greeting\n25 press 0x39\n"       // the greeting at the welcome board
      "100 press 0x10\n"                           // walking: q does not leave during the tour
      "330 capture lessons\n335 press 0x39\n"      // the lessons board
      "540 press 0x39\n"                           // the radio
      "900 capture machine1\n920 capture machine2\n"  // the game machine, the view settled
      "930 press 0x01\n"                           // Esc: the tour ends there
      "932 key 0x48 down\n950 key 0x48 up\n"       // up to the machine
      "955 press 0x1C\n"                           // Enter on it: the credits
      "965 capture credits1\n970 press 0x39\n980 capture credits2\n985 press 0x39\n"
      "995 capture credits3\n1000 press 0x39\n1015 capture back\n";
  for (int k = 0; k < 20; k++) script += std::to_string(1040 + 40 * k) + " press 0x10\n";
  ASSERT_EQ(run(script), 1) << out;
  EXPECT_TRUE(out.find("Thanks for playing Velivar 1.0!\n") != std::string::npos) << out;

  expect_line(png_read8("greeting.png"), MKREF(602, 4));
  expect_line(png_read8("lessons.png"), MKREF(602, 5));

  // At the machine the viewer stands still while the tour waits: above the
  // floor only the machine's screen changes, as the fighters move.
  const PngImage m1 = png_read8("machine1.png"), m2 = png_read8("machine2.png");
  ASSERT_EQ(m1.error + m2.error, "");
  expect_line(m1, MKREF(602, 7));
  int x0 = 320, y0 = 400, x1 = -1, y1 = -1, changed = 0;
  for (int y = 0; y < 150; y++)
    for (int x = 0; x < 320; x++)
      if (at(m1, x, y) != at(m2, x, y)) {
        changed++;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  EXPECT_GT(changed, 10);
  EXPECT_LT(x1 - x0, 60);
  EXPECT_LT(y1 - y0, 80);
  // Along the top of the screen, above the fighters wherever they are.
  EXPECT_GE(bar_rows(m1, x0 - 40, y0 - 70, x1 + 40, y0), 1) << "the two health bars: thin lines side by side";
  EXPECT_EQ(bar_rows(png_read8("lessons.png"), x0 - 40, y0 - 70, x1 + 40, y0), 0) << "no bars in the same place before the lessons board";

  const Id order[] = {7592, 7593, 7591};
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    const PngImage c = png_read8(("credits" + std::to_string(i + 1) + ".png").c_str());
    ASSERT_EQ(c.error, "");
    EXPECT_TRUE(shows_picture(c, order[i]));
  }
  const PngImage back = png_read8("back.png");
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(back.w * 400, back.h * 640) << "the front end again";
}

}  // namespace
