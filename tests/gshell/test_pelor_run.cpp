// The program itself, run headless on a script from a scratch folder that
// reaches the build's game folder by pile_path and lang_path: with the
// testcard switch the test card follows the title banner; it follows the
// pointer and closes on Esc with the shell's exit code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../platform/png_read.h"
#include "scratch_dir.h"

#ifdef PELOR_EXE
namespace {

// The game's words that reach the sample pile.
const std::string kPile = " pile_path=" VELIVAR_GENPILE " lang_path=" VELIVAR_ENGPILE;

int run_pelor(const std::string& script, const char* video = "VELIVAR_VIDEO=headless") {
  ScratchDir::write("input.txt", script);
  std::string cmd = std::string(video) + " VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. " +
                    "VELIVAR_FRAME_MS=10 " + PELOR_EXE + " +testcard where=3" + kPile + " >out.txt 2>&1";
  int status = system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The title banner is the first frame, the card the next.
const std::string kToCard = "";

TEST(PelorRun, TestCardClosesOnEsc) {
  struct Case {
    const char* gshell_ini;  // null: the full-screen device
    int move_x, move_y;      // client coordinates of the scripted pointer
    int card_x, card_y;      // where the card must draw it
  } cases[] = {
      {nullptr, 200, 150, 200, 150},
      {"[GenShell]\nShellKind=1\n", 693 / 2, 530 / 2, 693 / 2 * 640 / 693, 240},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    if (c.gshell_ini) ScratchDir::write("gshell.ini", c.gshell_ini);
    std::string script = kToCard + "4 press 0x1E\n5 move " + std::to_string(c.move_x) + " " +
                         std::to_string(c.move_y) + "\n7 capture card\n8 press 0x01\n";
    EXPECT_EQ(run_pelor(script), 1) << ScratchDir::read("out.txt");
    PngImage img = png_read8("card.png");
    ASSERT_EQ(img.error, "");
    ASSERT_EQ(img.w, 640);
    ASSERT_EQ(img.h, 480);
    EXPECT_EQ(img.at(0, 0), 63);      // the border
    EXPECT_EQ(img.at(639, 479), 63);
    EXPECT_EQ(img.at(64 + 5 * 32 + 2, 24 + 2), 5);  // a palette swatch
    EXPECT_EQ(img.at(c.card_x, c.card_y), 255) << "pointer";
    EXPECT_EQ(img.palette[3 * 63], 255);
    EXPECT_EQ(img.palette[3 * 255 + 2], 255);
    EXPECT_EQ(img.palette[3 * 255], 0);
  }
}

// The real back end on SDL's display-less driver: the window fills the
// screen, the frame is stretched onto it, and the pointer maps back.
TEST(PelorRun, SdlBackEnd) {
  ScratchDir dir;
  ScratchDir::write("qz.ini", "[Velivar]\nNoPerformanceReminder=1\n");
  EXPECT_EQ(run_pelor(kToCard + "4 move 100 200\n6 capture card\n7 press 0x01\n",
                      "VELIVAR_VIDEO=sdl SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy"),
            1)
      << ScratchDir::read("out.txt");
  PngImage img = png_read8("card.png");
  ASSERT_EQ(img.error, "");
  EXPECT_GE(img.w, 640);
  EXPECT_EQ(img.at(0, 0), 63);
  EXPECT_EQ(img.at(100, 200), 255) << "pointer";
}

// SDL asked for where there is no display: SDL's driver that shows nothing
// (and its mode of no size) is refused, and the run goes on headless, saying so.
TEST(PelorRun, SdlWithoutADisplayRunsHeadless) {
  ScratchDir dir;
  ScratchDir::write("qz.ini", "[Velivar]\nNoPerformanceReminder=1\n");
  EXPECT_EQ(run_pelor(kToCard + "4 capture card\n5 press 0x01\n",
                      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER VELIVAR_VIDEO=sdl "
                      "SDL_AUDIODRIVER=dummy"),
            1);
  EXPECT_NE(ScratchDir::read("out.txt").find("running without a window"), std::string::npos)
      << ScratchDir::read("out.txt");
  PngImage img = png_read8("card.png");
  ASSERT_EQ(img.error, "");
  EXPECT_EQ(img.w, 640);
  EXPECT_EQ(img.at(0, 0), 63);
}

// The whole program on a real X display (a virtual one): from a fresh game
// folder the reminder comes first and takes the script's answer, then the
// game starts, T shows the card, which takes keys and the pointer,
// captures and closes on Esc.
TEST(PelorRun, ScriptedRunUnderXvfb) {
  if (system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  ScratchDir dir;
  ScratchDir::write("input.txt",
                    "0 answer check\n" + kToCard +
                        "4 capture before\n5 press 0x1E\n6 press 0x2E\n7 move 100 120\n"
                        "10 capture after\n11 press 0x01\n");
  std::string cmd = std::string("env -u VELIVAR_VIDEO VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. ") +
                    "VELIVAR_FRAME_MS=10 SDL_AUDIODRIVER=dummy timeout 120 " +
                    "xvfb-run -a -s '-screen 0 800x600x24' " + PELOR_EXE + " +testcard" + kPile + " >out.txt 2>&1";
  int status = system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << ScratchDir::read("out.txt");
  EXPECT_EQ(ScratchDir::read("out.txt").find("running without a window"), std::string::npos)
      << "not on the display";
  // The reminder was answered with its tick.
  EXPECT_NE(ScratchDir::read("qz.ini").find("NoPerformanceReminder=1"), std::string::npos);
  PngImage before = png_read8("before.png"), after = png_read8("after.png");
  ASSERT_EQ(before.error, "");
  ASSERT_EQ(after.error, "");
  // The full-screen window covers the virtual screen; the card is
  // stretched over it.
  ASSERT_EQ(after.w, 800);
  ASSERT_EQ(after.h, 600);
  EXPECT_EQ(after.at(0, 0), 63);
  EXPECT_EQ(after.at(799, 599), 63);
  // The key line (card rows 360..374) changed with the keys.
  int changed = 0;
  for (int y = 360 * 600 / 480; y < 375 * 600 / 480; y++)
    for (int x = 64 * 800 / 640; x < 300 * 800 / 640; x++) changed += before.at(x, y) != after.at(x, y);
  EXPECT_GT(changed, 20);
}

// The screen of a virtual display as Xvfb keeps it in its -fbdir file (an
// XWD picture of 32-bit pixels).
struct XScreen {
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
  uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(w) + size_t(x)]; }
};

bool read_xscreen(const std::string& path, XScreen* out) {
  const std::string d = ScratchDir::read(path.c_str());
  auto field = [&](int i) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(d.data()) + 4 * i;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  };
  if (d.size() < 100 || field(11) != 32) return false;
  const uint32_t w = field(4), h = field(5), pitch = field(12), start = field(0) + 12 * field(19);
  if (w == 0 || h == 0 || w > 4096 || h > 4096 || d.size() < start + size_t(pitch) * h) return false;
  out->w = int(w);
  out->h = int(h);
  out->rgb.resize(size_t(w) * h);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(d.data()) + start + y * pitch + 4 * x;
      out->rgb[size_t(y) * w + x] = (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]) & 0xFFFFFF;
    }
  return true;
}

// Full screen on a desktop wider than 4:3 (a virtual screen of 1280 x 720):
// the card keeps its shape between black bars, and the pointer the script
// puts on the picture is drawn where the script put it.
TEST(PelorRun, FullScreenKeepsThePicturesProportions) {
  if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  ScratchDir dir;
  ScratchDir::write("qz.ini", "[Velivar]\nNoPerformanceReminder=1\n");
  ScratchDir::write("input.txt", kToCard + "4 move 100 200\n");
  ASSERT_EQ(system("Xvfb -displayfd 3 -screen 0 1280x720x24 -fbdir . -nolisten tcp 3>display.txt >xvfb.log 2>&1 & "
                   "echo $! >xvfb.pid"),
            0);
  std::string display;
  for (int i = 0; i < 200 && display.find('\n') == std::string::npos; i++) {
    usleep(50000);
    display = ScratchDir::read("display.txt");
  }
  const pid_t xvfb = pid_t(atoi(ScratchDir::read("xvfb.pid").c_str()));
  ASSERT_NE(display.find('\n'), std::string::npos) << ScratchDir::read("xvfb.log");
  display.resize(display.find('\n'));
  const std::string run = "env -u VELIVAR_VIDEO DISPLAY=:" + display +
                          " VELIVAR_INPUT=input.txt VELIVAR_FRAME_MS=10 SDL_AUDIODRIVER=dummy " + PELOR_EXE + " +testcard" + kPile +
                          " >out.txt 2>&1 & echo $! >pelor.pid";
  ASSERT_EQ(system(run.c_str()), 0);
  const pid_t pelor = pid_t(atoi(ScratchDir::read("pelor.pid").c_str()));
  // Until the card is up (its white border at the top), then a while for
  // the pointer to be drawn on it: the script's (100, 200) of the 960 x 720
  // picture is the card's (66, 133), 160 columns in from the screen's edge.
  XScreen screen;
  auto card_up = [&] {
    return read_xscreen("Xvfb_screen0", &screen) && screen.w == 1280 && screen.at(640, 0) == 0xFFFFFF;
  };
  bool shown = false;
  for (int i = 0; i < 600 && !shown; i++) {
    usleep(50000);
    shown = card_up();
  }
  const auto pointer = [&] { return screen.at(160 + 66 * 3 / 2, 201); };
  for (int i = 0; i < 40 && shown && pointer() != 0x0000FF; i++) {
    usleep(50000);
    card_up();
  }
  if (pelor > 0) kill(pelor, SIGTERM);
  usleep(200000);
  if (xvfb > 0) kill(xvfb, SIGTERM);
  ASSERT_TRUE(shown) << ScratchDir::read("out.txt");
  EXPECT_EQ(pointer(), 0x0000FFu);
  // 640 x 480 over 960 x 720 in the middle: bars of 160 columns either side,
  // the card's white border at the picture's edges.
  for (int x = 0; x < 160; x++) {
    EXPECT_EQ(screen.at(x, 360), 0u) << x;
    EXPECT_EQ(screen.at(1279 - x, 360), 0u) << 1279 - x;
  }
  EXPECT_EQ(screen.at(160, 360), 0xFFFFFFu);
  EXPECT_EQ(screen.at(1119, 360), 0xFFFFFFu);
  EXPECT_EQ(screen.at(640, 719), 0xFFFFFFu);
}

// Print Screen writes the page on display as the next free dump, which
// another program reads as the frame the platform captured.
TEST(PelorRun, PrintScreenDumpsTheScreen) {
  if (system("command -v pcxtoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm is not installed";
  ScratchDir dir;
  ScratchDir::write("dump0000.pcx", "an earlier dump");
  EXPECT_EQ(run_pelor(kToCard + "4 press 0x1E\n5 key 0x37 down 0x2C\n5 key 0x37 up 0x2C\n5 capture card\n7 press 0x01\n"),
            1)
      << ScratchDir::read("out.txt");
  EXPECT_EQ(ScratchDir::read("dump0000.pcx"), "an earlier dump");
  ASSERT_EQ(system("pcxtoppm dump0001.pcx > dump.ppm 2>netpbm.log"), 0) << ScratchDir::read("out.txt");
  PngImage card = png_read8("card.png");
  ASSERT_EQ(card.error, "");
  const std::string ppm = ScratchDir::read("dump.ppm");
  const std::string head = "P6\n640 480\n255\n";
  ASSERT_EQ(ppm.substr(0, head.size()), head);
  ASSERT_EQ(ppm.size(), head.size() + 640 * 480 * 3);
  int differ = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++)
      for (int k = 0; k < 3; k++)
        differ += uint8_t(ppm[head.size() + 3 * (y * 640 + x) + k]) != card.palette[3 * card.at(x, y) + k];
  EXPECT_EQ(differ, 0);
}

// A capture that cannot be written says why: before the first frame, and
// where its file cannot be made.
TEST(PelorRun, SaysWhyACaptureWasNotWritten) {
  ScratchDir dir;
  ASSERT_EQ(system("mkdir -p card.png.tmp"), 0);
  EXPECT_EQ(run_pelor("0 capture early\n3 capture card\n4 press 0x01\n"), 1) << ScratchDir::read("out.txt");
  const std::string out = ScratchDir::read("out.txt");
  EXPECT_NE(out.find("velivar: cannot capture ./early.png: no frame shown yet"), std::string::npos) << out;
  EXPECT_NE(out.find("velivar: cannot capture ./card.png: cannot create ./card.png.tmp: Is a directory"),
            std::string::npos)
      << out;
}

TEST(PelorRun, ClosingTheWindowEndsWithOne) {
  ScratchDir dir;
  EXPECT_EQ(run_pelor("3 close\n"), 1);
  EXPECT_NE(ScratchDir::read("out.txt").find("Thanks for playing Velivar"), std::string::npos)
      << ScratchDir::read("out.txt");
}

}  // namespace
#endif
