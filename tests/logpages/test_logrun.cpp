// The logbook's screens in the program itself, headless on a script, on the
// sample pile: after a free flight the logbook page shows its new row; from
// the clubhouse's logbook object the shelf (its help page the first time),
// the sample pilot's logbook page, a certificate and the front page.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "grio.h"
#include "logdisplay.h"
#include "logfront.h"
#include "logpagestest.h"
#include "logrects.h"
#include "png_read.h"
#include "res.h"

namespace {

const std::string kPile = " pile_path=" VELIVAR_GENPILE " lang_path=" VELIVAR_ENGPILE;
// A fresh game folder's first visit plays the guided tour; these runs skip it.
const std::string kNoTour = " fbo_movie_played=0";

class LogRun : public LogPagesTest {
 protected:
  std::string out;
  int run(const std::string& script, const std::string& words) {
    write_file("input.txt", script);
    const std::string cmd = std::string("VELIVAR_VIDEO=headless VELIVAR_INPUT=input.txt VELIVAR_CAPTURE=. ") +
                            "VELIVAR_FRAME_MS=10 SDL_AUDIODRIVER=dummy timeout 120 " PELOR_EXE " " + words +
                            kPile + kNoTour + " >out.txt 2>&1";
    const int status = system(cmd.c_str());
    out = read_file("out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Space and q every 40 frames from frame on: out of the logbook page,
  // then out of the game, the farewell pictures closed.
  static std::string leave_from(int frame) {
    std::string s;
    for (int k = 0; k < 20; k++)
      s += std::to_string(frame + 40 * k) + " press 0x39\n" + std::to_string(frame + 40 * k + 1) + " press 0x10\n";
    return s;
  }
  static std::string click(int frame, int x, int y) {
    return std::to_string(frame) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(frame + 1) + " button left down\n" + std::to_string(frame + 2) + " button left up\n";
  }
  // The pointer's colours, pure black and white, which the art never uses.
  static bool pointer_colour(const PngImage& shot, uint8_t p) {
    const uint8_t* c = &shot.palette[3 * p];
    return (c[0] == 0 && c[1] == 0 && c[2] == 0) || (c[0] == 255 && c[1] == 255 && c[2] == 255);
  }
  // The capture is picture id's item 0 in its own colours wherever it lies
  // outside the rectangles (texts and buttons stand only inside them), but
  // for the pointer.
  static int outside(const PngImage& shot, Id picture, const std::vector<Rect>& rects) {
    GrioFrame pic;
    if (!grio_get_frame(MKREF(picture, 0), &pic) || shot.w != pic.bm.w || shot.h != pic.bm.h) return -1;
    int n = 0;
    for (int y = 0; y < shot.h; y++)
      for (int x = 0; x < shot.w; x++) {
        bool in = false;
        for (const Rect& r : rects) in |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        n += !in && shot.at(x, y) != pic.bm.bits[y * pic.bm.row + x] && !pointer_colour(shot, shot.at(x, y));
      }
    return n;
  }
  static std::vector<Rect> rects_of(Id id) {
    std::vector<Rect> v;
    for (int i = 0; i < RefItemCount(id); i++) {
      Rect r;
      read_rect_item(MKREF(id, i), &r);
      v.push_back(r);
    }
    return v;
  }
  // Frames of items of a picture resource, where they stand.
  static void add_frames(std::vector<Rect>& v, Id id) {
    for (int i = 0; i < RefItemCount(id); i++) {
      GrioFrame f;
      if (grio_get_frame(MKREF(id, i), &f)) v.push_back(Rect{f.x, f.y, short(f.x + f.bm.w), short(f.y + f.bm.h)});
    }
  }
  // Pixels of r in the colour (the logbook's ink as a rule).
  static int ink(const PngImage& shot, const Rect& r, uint8_t colour = 1) {
    int n = 0;
    for (int y = r.top; y < r.bottom; y++)
      for (int x = r.left; x < r.right; x++) n += shot.at(x, y) == colour;
    return n;
  }
  void open_pile() {
    ResAddSearchPath(VELIVAR_GENPILE);
    ASSERT_GE(ResOpenResFile("panel4.res", ROM_READ), 0);
  }
};

// q ends the free flight; the post-flight page shows the logbook's page in
// its own colours with the flight in row 0; Space goes back to the
// clubhouse, where q leaves.
TEST_F(LogRun, AFreeFlightEndsOnItsLogbookRow) {
  ASSERT_EQ(run("15 press 0x10\n40 capture page\n" + leave_from(50), "+fly"), 1) << out;
  EXPECT_TRUE(std::filesystem::exists("logs/pilot000.log"));
  const PngImage page = png_read8("page.png");
  ASSERT_EQ(page.error, "");
  open_pile();
  uint8_t rgb[768];
  ASSERT_TRUE(grio_compound_palette(LOG_BACKGROUND, rgb));
  EXPECT_EQ(page.palette, std::vector<uint8_t>(rgb, rgb + 768));
  std::vector<Rect> inside = rects_of(LOG_RECTS);
  add_frames(inside, LOG_BUTTON_PICTURES);
  inside.push_back(Rect{320, 459, 336, 475});  // the pointer, put at the buttons' centre
  EXPECT_EQ(outside(page, LOG_BACKGROUND, inside), 0);
  // Row 0 has the flight's date, aircraft and place; row 1 is empty.
  for (int column : {0, 1, 3}) {
    const Rect c = log_rect(LOG_RECTS, column), r0 = log_rect(LOG_RECTS, LOG_FIRST_LINE),
               r1 = log_rect(LOG_RECTS, LOG_FIRST_LINE + 1);
    EXPECT_GT(ink(page, Rect{short(c.left + 1), short(r0.top + 1), short(c.right - 1), short(r0.bottom - 1)}), 10)
        << column;
    EXPECT_EQ(ink(page, Rect{short(c.left + 1), short(r1.top + 1), short(c.right - 1), short(r1.bottom - 1)}), 0)
        << column;
  }
}

// The sample pilot (number 7, with an award added): b in the clubhouse
// opens the shelf, its help page first; a click on the pilot's book opens
// the logbook on the award, whose certificate the replay button shows; Page
// Up from the first page shows the front page; Esc goes back to the
// clubhouse.
TEST_F(LogRun, TheShelfTheSamplePilotsPagesAndACertificate) {
  std::filesystem::create_directories("logs");
  std::filesystem::copy(VELIVAR_GAME_DIR "/logs/pilot007.log", "logs/pilot007.log");
  for (const auto& tape : std::filesystem::directory_iterator(VELIVAR_GAME_DIR "/record"))
    std::filesystem::copy_file(tape.path(), "record" / tape.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  {
    PilotLog log(&pelorDatapath, "logs/pilot007.log");
    ASSERT_TRUE(log.ok());
    ASSERT_GE(log.start_flight(LOG_AWARD, 1, 1), 0);
    log.end_flight();
    FlightRecord a;
    log.read_current(a);
    a.start = 857520000 + 12 * 3600;  // 5 March 1997
    a.set_award_code(5);              // lesson 5's certificate
    snprintf(a.comment, sizeof a.comment, "Aileron roll mastered");
    log.write_current(a);
  }
  const std::string script = "5 press 0x39\n20 press 0x30\n30 capture help\n35 press 0x39\n45 capture shelf\n" +
                             click(50, 302, 115) + "70 capture page\n" + click(75, 131, 459) +
                             "95 capture cert\n" + click(100, 320, 240) + "115 capture again\n"
                             "120 press 0x49\n135 capture front\n140 press 0x01\n160 capture club\n" +
                             leave_from(170);
  ASSERT_EQ(run(script, "logfile=7"), 1) << out;
  std::map<std::string, PngImage> shot;
  for (const char* n : {"help", "shelf", "page", "cert", "again", "front", "club"}) {
    shot[n] = png_read8((std::string(n) + ".png").c_str());
    ASSERT_EQ(shot[n].error, "") << n;
    EXPECT_EQ(shot[n].h, n == std::string("club") ? 400 : 480) << n;
  }
  open_pile();
  // The help page, then the shelf with the sample pilot's book named and
  // marked.
  EXPECT_EQ(outside(shot["help"], 6253, {}), 0);
  std::vector<Rect> books = rects_of(1097), arrows = rects_of(1100);
  EXPECT_GT(outside(shot["shelf"], 1094, {}), 0);
  std::vector<Rect> marked = {books[7], arrows[7], books[size_t(books.size() - 3)], books[size_t(books.size() - 2)],
                              books[size_t(books.size() - 1)]};
  EXPECT_EQ(outside(shot["shelf"], 1094, marked), 0);
  // The logbook page: texts in their rectangles only.
  std::vector<Rect> inside = rects_of(LOG_RECTS);
  add_frames(inside, LOG_BUTTON_PICTURES);
  EXPECT_EQ(outside(shot["page"], LOG_BACKGROUND, inside), 0);
  EXPECT_EQ(outside(shot["again"], LOG_BACKGROUND, inside), 0);
  EXPECT_GT(ink(shot["page"], log_rect(LOG_RECTS, LOG_FIRST_LINE + 5)), 10) << "the award's row";
  // The sample flights' tapes put their icon, a face of colour 8, before
  // the comment.
  const Rect comment = log_rect(LOG_RECTS, LOG_COMMENT_COLUMN), row0 = log_rect(LOG_RECTS, LOG_FIRST_LINE);
  EXPECT_GT(ink(shot["page"], Rect{short(comment.left + 1), row0.top, short(comment.left + 17), row0.bottom}, 8), 40);
  // The certificate: its wording, date and name in its rectangles.
  std::vector<Rect> cert = rects_of(7572);
  EXPECT_EQ(outside(shot["cert"], 7571, cert), 0);
  for (const Rect& r : rects_of(7572)) EXPECT_GT(ink(shot["cert"], r), 10);
  // The front page: the name and the preferences in their rectangles.
  std::vector<Rect> front = rects_of(LF_RECTS);
  front.erase(front.begin());  // item 0 is the whole page
  add_frames(front, LF_BUTTON_PICTURES);
  EXPECT_EQ(outside(shot["front"], LF_BACKGROUND, front), 0);
  EXPECT_GT(ink(shot["front"], log_rect(LF_RECTS, 1)), 20);
  EXPECT_GT(ink(shot["front"], log_rect(LF_RECTS, 5)), 200);
}

// A replay of the sample pilot's first flight from its logbook page: the
// recorder's keys act on it. Two f's wind it faster than the frames go, p
// holds it (the counter stands still), e ejects.
TEST_F(LogRun, TheRecordersKeysActInAReplay) {
  const std::string game = VELIVAR_GAME_DIR;
  ASSERT_EQ(system(("mkdir -p logs record && cp " + game + "/logs/pilot007.log logs/ && cp " + game +
                    "/record/rec*.7 record/")
                       .c_str()),
            0);
  const std::string script = "5 press 0x39\n20 press 0x30\n35 press 0x39\n" + click(50, 302, 115) +
                             click(75, 131, 459) +
                             "200 capture play\n210 press 0x21\n230 press 0x21\n300 capture fast\n"
                             "310 press 0x19\n330 capture held\n400 capture still\n410 press 0x12\n" +
                             leave_from(460);
  ASSERT_EQ(run(script, "logfile=7"), 1) << out;
  std::map<std::string, PngImage> shot;
  for (const char* n : {"play", "fast", "held", "still"}) {
    shot[n] = png_read8((std::string(n) + ".png").c_str());
    ASSERT_EQ(shot[n].error, "") << n;
  }
  // The counter, in the display's window over the half-screen view's world.
  auto counter = [](const PngImage& p) {
    std::vector<uint8_t> px;
    for (int y = 137; y < 157; y++)
      for (int x = 7; x < 96; x++) px.push_back(p.at(x, y));
    return px;
  };
  EXPECT_NE(counter(shot["play"]), counter(shot["fast"]));
  EXPECT_EQ(counter(shot["held"]), counter(shot["still"])) << "paused";
  EXPECT_NE(shot["held"].pixels, shot["play"].pixels);
}

}  // namespace
