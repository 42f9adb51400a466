// A lesson flown through the program, headless on a script: lesson 0
// started with its lesson code through the flight set-up (the lesson
// program's front end answers it), in the 2D panel cockpit where the
// instructor's notepad shows. The introduction is on the notepad; a
// first-time pilot then sees the demonstration; the attempt that follows is
// flown by the flight model with the keys: a bank held off level
// draws the correction and its edge arrow (preference 25 is on by
// default), and after the quit key the lesson's remark is in the pilot
// log once. Without sound the instructor's timing is the frames'.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "2d.h"
#include "gametest.h"
#include "grio.h"
#include "png_read.h"
#include "res.h"

namespace {

const std::string kPile = " pile_path=" VELIVAR_GENPILE " lang_path=" VELIVAR_ENGPILE;

constexpr int kArrowArt = 1118;  // six edge arrows a graphics mode
constexpr int kMode640 = 2;

struct LessonProgram : GameTest {
  std::string out;
  int run(const std::string& script) {
    write_file("gshell.ini", "[DebugOptions]\nDisableSound=1\n");
    write_file("input.txt", script);
    const std::string cmd = std::string("VELIVAR_VIDEO=headless VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. ") +
                            "VELIVAR_FRAME_MS=10 SDL_AUDIODRIVER=dummy timeout 240 " + LESSON_EXE + kPile +
                            " >out.txt 2>&1";
    const int status = system(cmd.c_str());
    out = read_file("out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Whether edge arrow k of the 640 x 480 mode is drawn in the shot with its
// left edge within x0..x1 and its top within y0..y1: every opaque pixel
// of the arrow where it belongs.
bool shows_arrow(const PngImage& shot, int k, int x0, int x1, int y0, int y1) {
  GrioFrame a;
  if (!grio_get_frame(MKREF(kArrowArt, unsigned(6 * kMode640 + k)), &a)) return false;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      bool same = x >= 0 && y >= 0 && x + a.bm.w <= shot.w && y + a.bm.h <= shot.h;
      int inked = 0;
      for (int v = 0; same && v < a.bm.h; v++)
        for (int u = 0; same && u < a.bm.w; u++) {
          const uint8_t p = a.bm.bits[size_t(v) * a.bm.row + size_t(u)];
          if (p == 0) continue;
          same = shot.at(x + u, y + v) == p;
          inked++;
        }
      if (same && inked > 0) return true;
    }
  return false;
}

// Pixels of a shot's rows y0..y1 (columns x0..x1) unlike their row's most
// common colour: the ink of text on the paper or the sky behind it.
int ink(const PngImage& shot, int x0, int x1, int y0, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; y++) {
    std::map<uint8_t, int> count;
    for (int x = x0; x <= x1; x++) count[shot.at(x, y)]++;
    const auto common = std::max_element(count.begin(), count.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    n += (x1 - x0 + 1) - common->second;
  }
  return n;
}

// Each run leaves the game through the front end's next visit: q ends the
// flight, Space the logbook page after it, and the farewell pictures want
// keys too.
std::string quit_at(int frame) {
  std::string s;
  for (int k = 0; k < 8; k++)
    s += std::to_string(frame + 40 * k) + " press 0x10\n" + std::to_string(frame + 40 * k + 20) + " press 0x39\n";
  return s;
}

TEST_F(LessonProgram, LessonZeroIsTaughtWithItsCorrectionsNotepadAndRemark) {
  // F5 thrice: from the half-screen cockpit to the 2D panel, where the
  // notepad stands at the bottom right. The demonstration takes the first
  // 32 s; the attempt then starts from the tape's last state.
  const std::string script =
      "20 press 0x3F\n40 press 0x3F\n70 press 0x3F\n90 capture intro\n"
      "3290 capture level\n3300 key 0x4B down\n3500 capture bank\n3505 key 0x4B up\n3800 capture notepad\n" +
      quit_at(3810);
  ASSERT_EQ(run(script), 1) << out;
  const PngImage intro = png_read8("intro.png"), level = png_read8("level.png"), bank = png_read8("bank.png"),
                 pad = png_read8("notepad.png");
  ASSERT_EQ(intro.error + level.error + bank.error + pad.error, "");
  ASSERT_EQ(bank.w, 640);
  ASSERT_EQ(bank.h, 480);
  ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/cokres.res", ROM_READ), 0);

  // Banked to the left, the correction is the roll back: the arrow at the
  // right edge a third of the way down the comment area (the world's
  // window), not drawn while the wings were still level.
  GrioFrame right;
  ASSERT_TRUE(grio_get_frame(MKREF(kArrowArt, unsigned(6 * kMode640 + 2)), &right));
  const int rx = 640 - 1 - right.bm.w;
  EXPECT_TRUE(shows_arrow(bank, 2, rx - 2, rx + 2, 80, 110));
  EXPECT_FALSE(shows_arrow(level, 2, rx - 2, rx + 2, 80, 110));
  // The correction's words on the top row of the comment area.
  EXPECT_GT(ink(bank, 5, 200, 1, 10), 40);

  // The notepad at the bottom right: the introduction written on it from
  // the start, and later the reminder to settle into level flight, which
  // the attempt's crooked start brings, in its place.
  EXPECT_GT(ink(intro, 490, 630, 418, 428), 30);
  EXPECT_GT(ink(pad, 490, 630, 418, 428), 30);
  int changed = 0;
  for (int y = 410; y < 470; y++)
    for (int x = 490; x < 630; x++) changed += intro.at(x, y) != pad.at(x, y);
  EXPECT_GT(changed, 100);

  // The lesson's remark, written once at the flight's end, names it.
  const std::string log = read_file("logs/pilot000.log");
  const std::string title = "Straight and level";
  const size_t at = log.find(title);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(log.find(title, at + 1), std::string::npos);
}

}  // namespace
