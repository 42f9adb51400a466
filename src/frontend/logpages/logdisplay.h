// The logbook display: the current pilot's flights ten to a page in time
// order, with the page's total, the time brought forward and the total to
// date. From it a recorded flight is replayed, an award's certificate
// shown again, the front page reached by paging back from the first page,
// and a comment edited. After every flight it is the post-flight screen:
// it opens on the flight just flown, asks whether to keep that flight's
// tape when it has one, offers to fly again, and answers what the flight
// loop does next.
#pragma once

#include <cstdint>

#include "fbocode.h"
#include "gadgets.h"
#include "logdraw.h"
#include "logrec.h"
#include "loopmode.h"
#include "panel.h"
#include "pilotlog.h"

// Screen states.
enum : uint8_t {
  PLOG_OPENED = 0,    // from the front end, the shelf or a key
  PLOG_QUESTION = 1,  // after a flight whose tape exists: keep it or not
  PLOG_FLOWN = 2,     // after a flight: the page and the fly-again button
  PLOG_ANSWERED = 3,  // the question was answered; rebuilt as PLOG_FLOWN
};

class PilotLogDisplay;

struct _plogloopmode : _loopmode {
  PilotLogDisplay* display;  // null none
  _loopmode* nested;         // run over the screen next, null none
  uint8_t state;
  fbocode code;              // answered when the screen is left normally
  uint32_t saved_context;    // the hotkey context before the screen
};
extern _plogloopmode plog_loopmode;

constexpr int LOG_ROWS = 10;
constexpr int LOG_PAGE_ENTRIES = LOG_ROWS + 1;  // and the look-ahead row
constexpr int LOG_BUTTONS = 8;

// Layout and pictures.
enum : Id {
  LOG_BUTTON_PICTURES = 6202,  // items 0..7: each button where it stands
  LOG_BUTTON_DISABLED = 6203,
  LOG_BUTTON_PRESSED = 6204,
  LOG_ICONS = 6208,            // 0 a tape, 1 an award, 2 the next-page arrow
  LOG_BACKGROUND = 6215,
  LOG_QUESTION_PICTURES = 6216,  // items 0 keep, 1 delete
  LOG_QUESTION_DISABLED = 6217,
  LOG_QUESTION_PRESSED = 6218,
  LOG_QUESTION_RECT = 6219,
  LOG_CERT_BUTTON = 6220,      // items 0 and 1: button 1 on an award row
};
constexpr Id LOG_STRINGS = 599;  // item 4 the question, 5 the preferences' title
constexpr Id GAME_NAMES = 556;   // items 0..4 the aircraft, 5 + location the places
// Items of LOG_RECTS.
enum {
  LOG_DATE_COLUMN = 0,
  LOG_AIRCRAFT_COLUMN = 1,
  LOG_REGISTRATION_COLUMN = 2,
  LOG_LOCATION_COLUMN = 3,
  LOG_DURATION_COLUMN = 5,
  LOG_YEAR_FIELD = 6,
  LOG_TOTAL_LINES = 17,  // page total, brought forward, to date
  LOG_ARROW_RECT = 20,
  LOG_PAGE_FIELD = 21,
};

// The buttons.
enum {
  LOG_ERASE_FLIGHT = 0,
  LOG_REPLAY = 1,
  LOG_DONE = 2,
  LOG_EDIT_COMMENT = 3,
  LOG_ERASE_TAPE = 4,
  LOG_FLY_AGAIN = 5,
  LOG_PREVIOUS = 6,
  LOG_NEXT = 7,
};

// A page: rows 0..9 and the look-ahead row.
struct LogPage {
  int32_t index[LOG_PAGE_ENTRIES];  // -1 empty
  FlightRecord record[LOG_PAGE_ENTRIES];
  uint8_t has_tape[LOG_PAGE_ENTRIES];
  int32_t selected;
  int32_t page;
};

enum LogDirection { LOG_BACKWARD, LOG_FORWARD };

class PilotLogDisplay {
 public:
  // Opened on the flight with that index, or the last page when it is not
  // a flight of the log.
  PilotLogDisplay(PilotLog* log, _plogloopmode* mode, int flight);
  ~PilotLogDisplay();
  PilotLogDisplay(const PilotLogDisplay&) = delete;
  PilotLogDisplay& operator=(const PilotLogDisplay&) = delete;

  void setup();
  void cleanup();
  void update(bool full);
  void update_row(int row, bool full);
  // Fills the page being built from start: backward, first walking up to
  // count flights back.
  void compute_records(int start, LogDirection direction, int count);

  // The steps from the page being built (which starts as the one shown);
  // false when there is no page that way. A single step back from the
  // first page schedules the front page.
  bool previous_page(bool single);
  bool next_page();
  void select_row(int row);
  // A button as its click would press it (with the click's action bits).
  void press_button(int button, uint16_t action);
  // Cooked key codes as the screen takes them; false when not its key.
  bool take_key(uint16_t cooked);
  // Comment editing on the selected row; its end writes the record back.
  void edit_comment();
  void end_edit();
  // A key while editing goes to the field (Enter ends the editing).
  bool edit_key(uiEvent* ev);
  bool editing() const { return edit_row_ >= 0; }

  uint8_t button_mask() const { return mask_; }
  const LogPage& shown() const { return shown_; }
  LogPage& built() { return built_; }

  int32_t count;            // flight entries of the log
  int32_t brought_forward;  // seconds of the flights before the page
  int32_t page_seconds;

 private:
  void compute_mask();
  void apply_mask();
  void make_buttons();
  void make_question();
  void make_fields();
  void destroy_gadgets();
  void draw_question();
  void draw_totals();
  void row_field(int row, int column, const char* now, const char* before, bool full);
  void set_comment_field(int row, bool full);
  void outline_row(int row, bool on);
  bool read_flight(int index, FlightRecord& f);
  void begin_action() { built_ = shown_; }

  PilotLog* log_;
  _plogloopmode* mode_;
  PanelFrame frame_{};
  _ButtonList buttons_{};
  bool buttons_made_ = false;
  _ButtonGadg arrow_{};
  bool arrow_made_ = false, arrow_shown_ = false;
  ButtonDisplay displays_[LOG_BUTTONS]{};
  Rect rects_[LOG_BUTTONS]{};
  uint8_t mask_ = 0, shown_mask_ = 0;
  bool mask_drawn_ = false, shown_award_ = false;
  LogPage shown_{}, built_{};
  int32_t shown_totals_[2] = {-1, -1};
  _TextGadg fields_[LOG_ROWS]{};
  bool field_made_[LOG_ROWS] = {};
  bool field_icon_[LOG_ROWS] = {};
  char comments_[LOG_ROWS][128] = {};
  int edit_row_ = -1;
  bool handlers_ = false;
  LogFrames frames_;
  grs_font* font_ = nullptr;
};

// The screen from the front end: nothing when the current pilot had no log.
void PilotLogDisplay_go();
bool pilotlog_hkey_func(uint16_t key, uint32_t context, void* data);
// The post-flight screen (logged: the flight was entered in the log).
fbocode PilotLogDisplay_post_mortem(fbocode code, bool logged);
// Leaves the game: through the front end's quit inside it, else the game
// is to end and the screen unwinds with its code.
void exit_game_from_logbook();

// The texts of the page: durations "h:mm:ss" below 11 hours and "h:mm"
// from 11 hours on, totals "h:mm", both "--" for 0; the date "day/month"
// in local time; the year field's two digits.
void log_duration_text(int32_t seconds, char* out, int size);
void log_total_text(int32_t seconds, char* out, int size);
void log_date_text(int32_t start, char* out, int size);
void log_year_text(int32_t start, char* out, int size);
// Whether the flight of that index of the current pilot has its tape.
bool log_flight_has_tape(int index);

int16_t log_loopmode_enter(_loopmode* m);
int16_t log_loopmode_loop(_loopmode* m);
int16_t log_loopmode_exit(_loopmode* m);
