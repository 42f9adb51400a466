// The logbook's screens on the test display with the sample pile's art: the
// post-flight screen and its answers, the tape question, comment editing,
// the front page, the shelf, the help pages and the certificates.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "2d.h"
#include "certif.h"
#include "qzrand.h"
#include "certscr.h"
#include "config.h"
#include "wsshell.h"
#include "event.h"
#include "cursors.h"
#include "font.h"
#include "helpref.h"
#include "helpscr.h"
#include "logdraw.h"
#include "logfront.h"
#include "logpagestest.h"
#include "logrects.h"
#include "mouse.h"
#include "pelor.h"
#include "pelortext.h"
#include "prefs.h"
#include "shelf.h"

namespace {

constexpr fbocode kAfterFlight{0, 3, 0};

uint8_t pixel(int x, int y) { return grd_screen_canvas->bm.bits[y * grd_screen_canvas->bm.row + x]; }

// Pixels of r in colour c (the logbook's ink).
int inked(const Rect& r, uint8_t c = 1) {
  int n = 0;
  for (int y = r.top; y < r.bottom; y++)
    for (int x = r.left; x < r.right; x++) n += pixel(x, y) == c;
  return n;
}

// The page's text pixels (ink not in the background picture) outside every
// rectangle of 6201 (and of the outline rows): none.
int ink_outside_rects(const grs_bitmap& bg, const std::vector<Rect>& buttons) {
  std::vector<Rect> rects;
  for (int i = 0; i < RefItemCount(LOG_RECTS); i++) rects.push_back(log_rect(LOG_RECTS, i));
  int n = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      if (pixel(x, y) == bg.bits[y * bg.row + x]) continue;
      bool in = false;
      for (const Rect& r : rects) in |= rect_holds(r, x, y);
      // The buttons and the arrow stand outside the rectangles.
      for (const Rect& r : buttons) in |= rect_holds(r, x, y);
      n += !in;
    }
  return n;
}

class PostFlight : public LogScreenTest {};

// The answers: Space leaves with the code given, fly again answers the same
// flight again, a replay the playback of the row's flight.
TEST_F(PostFlight, TheScreensAnswerIsWhatTheFlightLoopDoesNext) {
  make_log(0, "Ann", 5);
  use_pilot(0);
  const int last = flight_indices().back();
  const fbocode done = post_mortem(kAfterFlight, true, {{nullptr, {}, {0x39}}});
  EXPECT_EQ(steps_run(), 1);
  EXPECT_EQ(fbocode_pack(done), fbocode_pack(kAfterFlight));
  EXPECT_EQ(plog_loopmode.state, PLOG_FLOWN) << "no tape: no question";
  const fbocode again = post_mortem(kAfterFlight, true, {{nullptr, click(button_rect(LOG_FLY_AGAIN)), {}}});
  EXPECT_EQ(fbocode_pack(again), fbocode_pack(fbocode{0xFF, 0xFF, 0}));
  // After a playback (not logged) the page has no fly-again button; the
  // flight with a tape replays.
  make_tape(last);
  uint8_t mask = 0;
  const fbocode replay =
      post_mortem(kAfterFlight, false,
                  {{[&](PilotLogDisplay* d) { mask = d->button_mask(); }, click(button_rect(LOG_REPLAY)), {}}});
  EXPECT_EQ(mask & (1 << LOG_FLY_AGAIN), 0);
  EXPECT_NE(mask & (1 << LOG_REPLAY), 0);
  EXPECT_EQ(fbocode_pack(replay), fbocode_pack(fbocode{4, uint8_t(last), 2}));
  EXPECT_EQ(playback_pelor_number, last);
  // A screen run over the page that answers 0xDEADBEEF leaves with the code.
  const fbocode back = post_mortem(kAfterFlight, true, {{nullptr, {}, {}, int32_t(0xDEADBEEF)}});
  EXPECT_EQ(fbocode_pack(back), fbocode_pack(kAfterFlight));
  EXPECT_EQ(PilotLog::_default_log, nullptr) << "the log is closed on the way out";
}

// After a flight with a tape: the question, then the page with fly again;
// keeping keeps the tape and its icon, deleting deletes both.
TEST_F(PostFlight, TheTapeQuestionKeepsOrDeletesTheTape) {
  make_log(0, "Ann", 5);
  use_pilot(0);
  const int last = flight_indices().back();
  const Rect keep = frame_rect(LogFrames().get(MKREF(LOG_QUESTION_PICTURES, 0)));
  const Rect drop = frame_rect(LogFrames().get(MKREF(LOG_QUESTION_PICTURES, 1)));
  for (int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    make_tape(last);
    uint8_t asked = 0, state = 0, mask = 0, icon = 0;
    int unlike_keep = -1;
    const auto shows_keep = [&]() {
      LogFrames frames;
      const FrameDesc* fd = frames.get(MKREF(LOG_QUESTION_PICTURES, 0));
      int n = 0;
      for (int y = 0; y < fd->bm.h; y++)
        for (int x = 0; x < fd->bm.w; x++) n += pixel(keep.left + x, keep.top + y) != fd->bm.bits[y * fd->bm.row + x];
      return n;
    };
    post_mortem(kAfterFlight, true,
                {{[&](PilotLogDisplay*) {
                    asked = plog_loopmode.state;
                    unlike_keep = shows_keep();
                  },
                  click(answer ? drop : keep),
                  {}},
                 {[&](PilotLogDisplay* d) {
                    state = plog_loopmode.state;
                    mask = d->button_mask();
                    icon = d->shown().has_tape[d->shown().selected];
                  },
                  {},
                  {0x39}}});
    EXPECT_EQ(steps_run(), 2);
    EXPECT_EQ(asked, PLOG_QUESTION);
    EXPECT_EQ(unlike_keep, 0) << "the keep button as drawn";
    EXPECT_EQ(state, PLOG_FLOWN);
    EXPECT_NE(mask & (1 << LOG_FLY_AGAIN), 0);
    EXPECT_EQ(icon, answer == 0);
    EXPECT_EQ(tape_exists(last), answer == 0);
  }
}

// The comment button edits the selected row's comment: keys edit it, Enter
// ends it and the log has the new text.
TEST_F(PostFlight, EditingACommentWritesTheRecordBack) {
  make_log(0, "Ann", 3);
  use_pilot(0);
  const int last = flight_indices().back();
  PilotLog* log = pilotlog_open();
  _plogloopmode mode{};
  mode.state = PLOG_FLOWN;
  log_gui_style.font = lock_font(LOG_FONT);
  TheGUIstyle = &log_gui_style;
  {
    PilotLogDisplay d(log, &mode, last);
    d.setup();
    d.press_button(LOG_EDIT_COMMENT, 0x02);
    EXPECT_TRUE(d.editing());
    for (uint16_t key : {0x108, 0x108, 0x173, 0x10D}) {  // Backspace twice, s, Enter
      uiEvent ev = uiMakeCookedEvent(Point{320, 440}, key);
      uiDispatchEvent(&ev);
    }
    EXPECT_FALSE(d.editing());
    EXPECT_STREQ(d.shown().record[d.shown().selected].comment, "Flights");
    d.cleanup();
  }
  unlock_font(LOG_FONT);
  log_gui_style.font = nullptr;
  PilotLogEntry e;
  ASSERT_TRUE(log->read_entry(e, last));
  EXPECT_STREQ(flight_of(e).comment, "Flights");
  pilotlog_close();
}

// The sample pile's page: the page on screen is the picture with texts only
// inside the layout's rectangles; the flight's row shows its date and
// duration in the logbook's ink.
TEST_F(PostFlight, TextsStayInsideTheirRectangles) {
  make_log(0, "Ann", 12);
  use_pilot(0);
  post_mortem(kAfterFlight, true, {{nullptr, {}, {0x49}}, {nullptr, {}, {0x39}}});
  ASSERT_TRUE(panel_load_background(MKREF(LOG_BACKGROUND, 0)));
  const grs_bitmap& bg = panel_background()->bm;
  std::vector<Rect> buttons;
  for (int b = 0; b < LOG_BUTTONS; b++) buttons.push_back(button_rect(b));
  buttons.push_back(log_rect(LOG_RECTS, LOG_ARROW_RECT));
  EXPECT_EQ(ink_outside_rects(bg, buttons), 0);
  // Page 1 after Page Up: row 0 is flight 1 (1 March 1997), 1:01.
  Rect date = log_rect(LOG_RECTS, 0), row0 = log_rect(LOG_RECTS, LOG_FIRST_LINE);
  date.top = row0.top;
  date.bottom = row0.bottom;
  EXPECT_GT(inked(date), 10);
  Rect page = log_rect(LOG_RECTS, LOG_PAGE_FIELD);
  EXPECT_GT(inked(page), 4);
}

class FrontPage : public LogScreenTest {};

// The front page: the name in its field, the preferences in two columns,
// the second starting at the top of the rectangle's right half.
TEST_F(FrontPage, ThePreferencesBreakIntoASecondColumn) {
  make_log(0, "Amelia Watt", 2);
  use_pilot(0);
  PilotLog log;
  log.load_prefs();
  ASSERT_EQ(lf_enter(setup_front_page_loop()), 0);
  const Rect name = log_rect(LF_RECTS, 1), prefs = log_rect(LF_RECTS, 5);
  EXPECT_GT(inked(name), 20);
  const int mid = prefs.left + (prefs.right - prefs.left) / 2;
  grs_font* f = lock_font(LOG_FONT);
  const int h = gr_font_string_height(f, "X");
  unlock_font(LOG_FONT);
  EXPECT_GT(inked(Rect{short(mid), prefs.top, prefs.right, short(prefs.top + h)}), 10) << "the second column's top";
  EXPECT_GT(inked(Rect{prefs.left, prefs.top, short(mid), short(prefs.top + h)}), 10) << "the title";
  ASSERT_TRUE(panel_load_background(MKREF(LF_BACKGROUND, 0)));
  const grs_bitmap& bg = panel_background()->bm;
  int outside = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      if (pixel(x, y) == bg.bits[y * bg.row + x]) continue;
      bool in = rect_holds(frame_rect(LogFrames().get(MKREF(LF_BUTTON_PICTURES, 0))), x, y);
      for (int i = 1; i <= 5; i++) in |= rect_holds(log_rect(LF_RECTS, i), x, y);
      outside += !in;
    }
  EXPECT_EQ(outside, 0);
  lf_exit(&lf_mode);
}

// The shelf runs as the game runs it; its per-pass update plays the
// test's part (a pass each) before the shelf's own.
std::function<void(int)> shelf_script;
int shelf_pass = 0;
void scripted_update(_panel2mode* d) {
  if (shelf_script) shelf_script(shelf_pass++);
  shelf_update(d);
}

class Shelf : public LogScreenTest {
 protected:
  void SetUp() override {
    LogScreenTest::SetUp();
    make_log(0, "Ann", 1);
    make_log(1, "Bob", 2);
    make_log(5, "A pilot whose name is far too long for one spine", 3, 2);
    use_pilot(0);
    CfgSetValue("log_shelf_help", CFG_INT, CfgInt(1));
    shelf_pass = 0;
    shelf_panel.update = scripted_update;
  }
  void TearDown() override {
    shelf_panel.update = shelf_update;
    shelf_script = nullptr;
    LogScreenTest::TearDown();
  }
  // The shelf from the front end's call, the script's passes run in it.
  void run(std::function<void(int)> script) {
    shelf_script = std::move(script);
    EXPECT_TRUE(shelf_panel_go(0, 0, nullptr));
  }
  static void press(int button, uint16_t action) {
    uiEvent ev{};
    gadg_set(&ev, GADG_LIST, action);
    gadg_set_value(&ev, button);
    shelf_button_handler(&ev, shelf_panel.buttons, &shelf_panel);
  }
  static void leave() { press(shelf_panel.count - 3, 0x02); }
  // Pixels of a rectangle unlike the background.
  static int changed(const Rect& r) {
    const grs_bitmap& bg = panel_background()->bm;
    int n = 0;
    for (int y = r.top; y < r.bottom; y++)
      for (int x = r.left; x < r.right; x++) n += pixel(x, y) != bg.bits[y * bg.row + x];
    return n;
  }
  static int arrow_at(int slot) { return changed(log_rect(SHELF_ARROW_RECTS, slot)); }
  static int spine_ink(int slot) { return changed(log_rect(SHELF_RECTS, slot)); }
};

TEST_F(Shelf, SavedLogsStandAtTheirSlotsAndTheArrowAtTheCurrentPilot) {
  const auto saved = std::filesystem::last_write_time("logs/pilot005.log");
  const std::string bytes = read_file("logs/pilot005.log");
  std::vector<int> named, ink;
  int arrow0 = 0, arrow1 = 0;
  size_t columns1 = 0, columns5 = 0;
  run([&](int pass) {
    if (pass > 0) return;
    CursorHide(nullptr);
    for (int b = 0; b < SHELF_BOOKS; b++) {
      if (shelf_panel.names[b]) named.push_back(b);
      ink.push_back(spine_ink(b) > 20);
    }
    arrow0 = arrow_at(0);
    arrow1 = arrow_at(1);
    // The long name wraps onto more rotated lines than the short one.
    const grs_bitmap& bg = panel_background()->bm;
    for (int b : {1, 5}) {
      std::set<int> columns;
      const Rect r = log_rect(SHELF_RECTS, b);
      for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++)
          if (pixel(x, y) != bg.bits[y * bg.row + x]) columns.insert(x - r.left);
      (b == 1 ? columns1 : columns5) = columns.size();
    }
    CursorShow(nullptr);
    leave();
  });
  EXPECT_EQ(named, (std::vector<int>{0, 1, 5}));
  std::vector<int> inked_books;
  for (int b = 0; b < int(ink.size()); b++)
    if (ink[size_t(b)]) inked_books.push_back(b);
  EXPECT_EQ(inked_books, named);
  EXPECT_GT(arrow0, 10);
  EXPECT_EQ(arrow1, 0);
  EXPECT_GT(columns5, columns1 + 4);
  EXPECT_EQ(read_file("logs/pilot005.log"), bytes) << "the names are only read";
  EXPECT_EQ(std::filesystem::last_write_time("logs/pilot005.log"), saved);
}

// A click on another pilot's book moves the arrow and loads that pilot's
// preferences; a click on an empty book makes that pilot's log, so the
// book bears its name; a double click on another named book also opens
// the logbook.
TEST_F(Shelf, ChoosingABookMakesItsPilotCurrent) {
  make_tape(7);  // pilot 0's
  CfgSetValue("logfile", CFG_INT, CfgInt(3));
  make_tape(7);  // a stray tape of pilot 3, who has no log
  CfgSetValue("logfile", CFG_INT, CfgInt(0));
  int lognum = -1, camera = -1, arrow0 = -1, arrow5 = -1, ink3 = -1;
  bool made = false, gone = false;
  std::string name3;
  bool opened = false;
  std::vector<Step> steps = {{[&](PilotLogDisplay* d) { opened = d != nullptr; }, {}, {0x39}}};
  run([&](int pass) {
    if (pass == 0) {
      press(5, 0x02);
      lognum = PilotLog::get_default_lognum();
      camera = get_pref(Pref::camera);
      arrow0 = arrow_at(0);
      arrow5 = arrow_at(5);
    } else if (pass == 1) {
      press(3, 0x02);
      made = std::filesystem::exists("logs/pilot003.log");
      gone = !tape_exists(7);
      name3 = shelf_panel.names[3] ? shelf_panel.names[3] : "";
      ink3 = spine_ink(3);
    } else if (pass == 2) {
      drive(steps);
      press(1, 0x80);  // the second press of a double click on Bob's book
    }
  });
  EXPECT_EQ(lognum, 5);
  EXPECT_EQ(camera, 2);
  EXPECT_EQ(arrow0, 0);
  EXPECT_GT(arrow5, 10);
  EXPECT_TRUE(made);
  EXPECT_TRUE(gone);
  EXPECT_EQ(name3, "Pilot 3");
  EXPECT_GT(ink3, 20);
  EXPECT_TRUE(opened);
  EXPECT_EQ(PilotLog::get_default_lognum(), 1);
  CfgSetValue("logfile", CFG_INT, CfgInt(0));
  EXPECT_TRUE(tape_exists(7)) << "another pilot's tape stays";
}

// A text turned by a quarter, a half and three quarters lies where the
// unturned text's pixels go under that turn, clockwise, its colour 0 left
// out.
TEST_F(Shelf, TurnedTextIsTheTextTurned) {
  grs_font* f = lock_font(LOG_FONT);
  ASSERT_NE(f, nullptr);
  short w = 0, h = 0;
  gr_font_string_size(f, "Log 7", &w, &h);
  const auto drawn = [&](int rotation) {
    gr_push_canvas(grd_screen_canvas);
    grd_canvas_table->clear(9);
    grd_canvas->gc.font = f;
    grd_canvas->gc.fcolor = 3;
    gr_rstring(rotation, "Log 7", 100, 100);
    gr_pop_canvas();
    std::set<std::pair<int, int>> at;
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++) {
        EXPECT_TRUE(pixel(x, y) == 9 || pixel(x, y) == 3);
        if (pixel(x, y) == 3) at.insert({x - 100, y - 100});
      }
    return at;
  };
  const std::set<std::pair<int, int>> plain = drawn(0);
  ASSERT_GT(plain.size(), 20u);
  for (int rotation = 1; rotation < 4; rotation++) {
    std::set<std::pair<int, int>> turned;
    for (auto [x, y] : plain) {
      if (rotation == 1) turned.insert({h - 1 - y, x});
      if (rotation == 2) turned.insert({w - 1 - x, h - 1 - y});
      if (rotation == 3) turned.insert({y, w - 1 - x});
    }
    EXPECT_EQ(drawn(rotation), turned) << rotation;
  }
  unlock_font(LOG_FONT);
}

// The first opening shows the shelf's help page and notes it; later ones
// do not.
TEST_F(Shelf, TheHelpPageShowsTheFirstTimeOnly) {
  CfgDeleteKey("log_shelf_help");
  int help_pixel = -1;
  run([&](int pass) {
    if (pass == 0) help_pixel = pixel(1, 1);
    leave();
  });
  EXPECT_TRUE(CfgKeyExists("log_shelf_help"));
  EXPECT_TRUE(check_help_ref(SHELF_HELP, false));
}

class HelpPages : public LogScreenTest {};

TEST_F(HelpPages, APageShowsTheFirstTimeAndWithForce) {
  make_log(0, "Ann", 1);
  use_pilot(0);
  const Ref page = MKREF(6252, 0);
  EXPECT_EQ(do_help_screen(page, false), 0);
  EXPECT_EQ(pixel(0, 0), 1) << "the page's frame at the top left";
  EXPECT_EQ(do_help_screen(page, false), 6);
  EXPECT_EQ(do_help_screen(page, true), 0);
  EXPECT_EQ(do_help_screen(MKREF(6253, 0), true), 0);
  EXPECT_TRUE(check_help_ref(MKREF(6253, 0), false)) << "a forced page is recorded";
  DefaultPilotLog log;
  EXPECT_EQ(log->header().count[LOG_HELP_SEEN], 1);
}

TEST_F(HelpPages, TheSixtySecondPageMakesASecondEntry) {
  make_log(0, "Ann", 1);
  use_pilot(0);
  for (uint32_t k = 1; k <= 61; k++) EXPECT_FALSE(check_help_ref(k, true));
  {
    DefaultPilotLog log;
    EXPECT_EQ(log->header().count[LOG_HELP_SEEN], 1);
  }
  EXPECT_FALSE(check_help_ref(62, true));
  EXPECT_FALSE(check_help_ref(63, false));
  for (uint32_t k : {1u, 61u, 62u}) EXPECT_TRUE(check_help_ref(k, false)) << k;
  DefaultPilotLog log;
  EXPECT_EQ(log->header().count[LOG_HELP_SEEN], 2);
}

TEST_F(HelpPages, WithoutAPilotLogNothingIsSeenOrRecorded) {
  ASSERT_FALSE(std::filesystem::exists(WORKING_LOG));
  EXPECT_FALSE(check_help_ref(MKREF(6252, 0), true));
  EXPECT_FALSE(check_help_ref(MKREF(6252, 0), true));
  EXPECT_FALSE(std::filesystem::exists(WORKING_LOG));
}

class Certificates : public LogScreenTest {
 protected:
  static FlightRecord award(int number, int kind) {
    FlightRecord f{};
    f.type = LOG_AWARD;
    f.start = 857520000 + 12 * 3600;  // 5 March 1997, noon UTC
    f.specific[0] = uint8_t(number);
    f.specific[2] = uint8_t(kind);
    return f;
  }
};

// Which awards have a certificate: a kind above 2, a group outside the
// tables or without its picture has none.
TEST_F(Certificates, AnAwardWithoutACertificateIsSkipped) {
  make_log(0, "Ann", 1);
  use_pilot(0);
  struct Case {
    int number, kind;
    bool shown;
  } cases[] = {{5, 0, true},  {0, 1, true},  {4, 1, true},  {6, 1, true},  {7, 1, false},
               {3, 2, true},  {4, 2, false}, {0, 3, false}, {9, 1, false}};
  for (const Case& c : cases) {
    const FlightRecord a = award(c.number, c.kind);
    EXPECT_EQ(setup_cert_loop(&a) != nullptr, c.shown) << c.number << " " << c.kind;
  }
  const FlightRecord a = award(5, 0);
  setup_cert_loop(&a);
  EXPECT_STREQ(cert_date, "5/3/97");
}

// A lesson certificate bears its wording, the date and the name; groups 4,
// 6 and 7 have no font and show the background alone.
TEST_F(Certificates, TheCertificateShowsItsTexts) {
  make_log(0, "Amelia Watt", 1);
  use_pilot(0);
  pilotlog_open();
  struct Case {
    int number, kind;
    bool texts;
  } cases[] = {{5, 0, true}, {1, 1, true}, {4, 1, false}, {6, 1, false}, {2, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " " << c.kind);
    const FlightRecord a = award(c.number, c.kind);
    _loopmode* m = setup_cert_loop(&a);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(clm.name, "Amelia Watt");
    ASSERT_EQ(cert_lm_enter(m), 0);
    const Id pic = Id(c.kind == 0 ? 7571 : c.kind == 1 ? 7573 + c.number : 7587 + c.number);
    ASSERT_TRUE(panel_load_background(MKREF(pic, 0)));
    const grs_bitmap& bg = panel_background()->bm;
    int differ = 0;
    CursorHide(nullptr);
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++) differ += pixel(x, y) != bg.bits[y * bg.row + x];
    CursorShow(nullptr);
    if (c.texts)
      EXPECT_GT(differ, 100);
    else
      EXPECT_EQ(differ, 0);
    cert_lm_exit(m);
  }
  pilotlog_close();
}

// A shell whose every message pump clicks the mouse in the middle of the
// screen, noting the certificate on show.
class ClickingShell : public cWinShell {
 public:
  ClickingShell() : cWinShell(2, nullptr) {}
  void BeginFrame() override {}
  void EndFrame() override {}
  int PumpMessages() override {
    if (shown.empty() || shown.back() != clm.number) shown.push_back(clm.number);
    for (uint8_t type : {MOUSE_LDOWN, MOUSE_LUP}) {
      _qzMouseEvent ev{};
      ev.x = 320;
      ev.y = 240;
      ev.type = type;
      ev.buttons = type == MOUSE_LDOWN ? 1 : 0;
      MousePushEvent(ev);
    }
    return 1;
  }
  std::vector<int> shown;
};

// Three awards of a flight are shown one after the other, a click each; a
// fourth was never queued; the certificate's sound plays once.
TEST_F(Certificates, TheAwardsOfAFlightAreShownInTurn) {
  make_log(0, "Ann", 1);
  use_pilot(0);
  certif_clear_showlist();
  {
    DefaultPilotLog log;
    for (int lesson : {4, 5, 6, 7}) {
      const int index = log->start_flight(LOG_AWARD, 0, 0);
      log->end_flight();
      FlightRecord a;
      log->read_current(a);
      a.set_award_code(uint32_t(lesson));
      log->write_current(a);
      certif_add_to_showlist(index);
    }
  }
  certif_sfx = 1244;
  ClickingShell shell;
  gpGameShell = &shell;
  clm.number = -1;
  show_new_awards();
  gpGameShell = nullptr;
  EXPECT_EQ(shell.shown, (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(certif_showlist_count(), 0);
  EXPECT_EQ(certif_sfx, 0);
  EXPECT_EQ(loopmode_current(), nullptr);
}

// The crash remark on the sample pile's texts, fitted to the logbook's
// comment field: a short comment gets a remark that fits the row when
// wrapped; one that fills the row already gets only the joining text.
TEST_F(Certificates, TheCrashRemarkFitsTheCommentField) {
  grs_font* f = lock_font(LOG_FONT);
  ASSERT_NE(f, nullptr);
  const Rect column = log_rect(LOG_RECTS, LOG_COMMENT_COLUMN), row = log_rect(LOG_RECTS, LOG_FIRST_LINE);
  const auto height = [&](std::string s) {
    gr_font_string_wrap(f, s.data(), short(column.right - column.left - 43));
    return int(gr_font_string_height(f, s.c_str()));
  };
  std::set<std::string> remarks;
  for (int k = 0; k < 30; k++) {
    char text[128] = "Free flight";
    add_insult(text, 128, -1, -1);
    EXPECT_EQ(std::string(text).rfind("Free flight ", 0), 0u) << text;
    EXPECT_LE(height(text), row.bottom - row.top) << text;
    remarks.insert(text);
  }
  EXPECT_GT(remarks.size(), 3u) << "remarks drawn at random";
  std::string full;
  for (int k = 0; k < 12; k++) full += "word ";
  full += "end";
  ASSERT_GE(full.size(), 60u);
  ASSERT_GT(height(full + " Oops."), row.bottom - row.top);
  char text[128];
  strcpy(text, full.c_str());
  add_insult(text, 128, -1, -1);
  EXPECT_EQ(std::string(text), full + " ");
  unlock_font(LOG_FONT);
}

}  // namespace
