/*
 * Runs the logbook page as a loop mode. log_loopmode_enter opens the log and creates a
 * PilotLogDisplay, whose handlers turn keys, clicks and buttons into changes of built_, the page
 * wanted. update compares built_ with shown_, the page on screen, repaints what differs and copies
 * the one to the other. Certificates and the front page are only scheduled in the mode's nested
 * field; log_loopmode_loop takes the logbook off the screen, runs them and sets it up again. After
 * a logged flight the same mode first asks a question if the flight has a tape.
 */
#include "logdisplay.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "2d.h"
#include "audio.h"
#include "blit.h"
#include "certscr.h"
#include "cursors.h"
#include "datapath.h"
#include "fbomain.h"
#include "font.h"
#include "hotkey.h"
#include "hotkeys.h"
#include "logfront.h"
#include "logrects.h"
#include "mouse.h"
#include "pelor.h"
#include "pelorglob.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "recording.h"

_plogloopmode plog_loopmode = {
    {LOOPMODE_UI, log_loopmode_enter, log_loopmode_loop, log_loopmode_exit}, nullptr, nullptr, PLOG_OPENED,
    fbocode{FBO_NONE, FBO_NONE, 0}, 0};

namespace {

constexpr int kRows = LOG_ROWS, kEntries = LOG_PAGE_ENTRIES;
constexpr uint16_t kLeftDown = 0x02, kDouble = 0x80, kClick = 0x400;
constexpr int kFivePages = 5;
// A nested screen hands this back to ask for the front end; 0 means return to the logbook, and
// log_loopmode_loop takes any other value as leaving the game.
constexpr int32_t kBackToFrontEnd = int32_t(0xDEADBEEF);
constexpr int kLongFlight = 11 * 3600;  // from here on a duration shows hours and minutes only
constexpr int32_t kFieldOption = 0x1000;
constexpr int kAircraftTypes = 5, kLocations = 11;
constexpr int kLocationNames = 5;  // item of the first location's name in GAME_NAMES

GUIstyle* saved_style = nullptr;

bool in(const uint16_t* codes, size_t n, uint16_t key) {
  for (size_t i = 0; i < n; i++)
    if (codes[i] == key) return true;
  return false;
}
template <size_t N>
bool in(const uint16_t (&codes)[N], uint16_t key) {
  return in(codes, N, key);
}

const uint16_t kDoneKeys[] = {0x11B, 0x111B, 0x120, 0x1120};
const uint16_t kQuitKeys[] = {0x578, 0x558};
const uint16_t kOptionsKeys[] = {0x56F};
const uint16_t kPageUp[] = {0x949, 0x2949};
const uint16_t kFiveBack[] = {0x1949, 0x3949};
const uint16_t kPageDown[] = {0x951, 0x2951};
const uint16_t kFiveOn[] = {0x1951, 0x3951};
const uint16_t kUp[] = {0x948, 0x2948, 0x1948, 0x3948};
const uint16_t kDown[] = {0x950, 0x2950, 0x1950, 0x3950};
const uint16_t kHome[] = {0x2947};
const uint16_t kEnd[] = {0x294F, 0x394F};
const uint16_t kInsert[] = {0x952, 0x1952, 0x2952, 0x3952};
const uint16_t kAltDelete[] = {0xD53, 0x1D53, 0x2D53, 0x3D53};
const uint16_t kPrintScreen[] = {0x2937, 0x3937};

Rect field_rect(int row, int column) {
  // The inset by 1 leaves a border around the fields, where outline_row draws and clears the
  // selection without touching the text.
  const Rect c = log_rect(LOG_RECTS, column), l = log_rect(LOG_RECTS, LOG_FIRST_LINE + row);
  return inset(Rect{c.left, l.top, c.right, l.bottom}, 1);
}

Rect row_rect(int row) {
  const Rect first = log_rect(LOG_RECTS, LOG_DATE_COLUMN), last = log_rect(LOG_RECTS, LOG_DURATION_COLUMN);
  const Rect l = log_rect(LOG_RECTS, LOG_FIRST_LINE + row);
  return Rect{first.left, l.top, last.right, l.bottom};
}

const char* aircraft_name(int a) { return a >= 0 && a < kAircraftTypes ? get_temp_string(MKREF(GAME_NAMES, a)) : ""; }
// Aircraft names take items 0 to 4 and locations follow, so location 3 is item 8; a number out of
// range gives an empty text instead of a wrong item.
const char* location_name(int l) {
  return l >= 0 && l < kLocations ? get_temp_string(MKREF(GAME_NAMES, kLocationNames + l)) : "";
}

bool key_handler(uiEvent* ev, Region*, void* data) {
  if (ev->type != UI_EVENT_KBD_COOKED) return false;
  auto* d = static_cast<PilotLogDisplay*>(data);
  // While a comment is being edited the keys go to its field alone, so the paging and quit keys do
  // not reach take_key.
  if (d->editing()) return d->edit_key(ev);
  return d->take_key(ev->cooked());
}

bool mouse_handler(uiEvent* ev, Region*, void* data) {
  if (ev->type != UI_EVENT_MOUSE || !(ev->action() & kLeftDown)) return false;
  auto* d = static_cast<PilotLogDisplay*>(data);
  // A click picks a row only if it holds an entry; the arrow keys go through select_row directly
  // and can land on an empty row.
  for (int row = 0; row < kRows; row++)
    if (d->shown().index[row] >= 0 && rect_holds(row_rect(row), ev->x, ev->y)) {
      d->select_row(row);
      return true;
    }
  return false;
}

bool button_handler(uiEvent* ev, Region*, void* data) {
  if (ev->type != UI_EVENT_GADGET || gadg_kind(ev) != GADG_LIST) return false;
  static_cast<PilotLogDisplay*>(data)->press_button(gadg_value(ev), gadg_action(ev));
  return true;
}

bool arrow_handler(uiEvent* ev, Region*, void* data) {
  if (ev->type != UI_EVENT_GADGET || gadg_kind(ev) != GADG_BUTTON) return false;
  // Passing it on as LOG_NEXT gives the arrow the same mask test and the same one or five page
  // steps as the button.
  static_cast<PilotLogDisplay*>(data)->press_button(LOG_NEXT, gadg_action(ev));
  return true;
}

bool question_handler(uiEvent* ev, Region*, void*) {
  if (ev->type != UI_EVENT_GADGET || gadg_kind(ev) != GADG_LIST || !(gadg_action(ev) & kLeftDown)) return false;
  const int answer = gadg_value(ev);
  if (answer != 0 && answer != 1) return true;
  PilotLogDisplay* d = plog_loopmode.display;
  // The constructor selects the row of the flight that log_loopmode_enter passes in, when it finds
  // it. The log number and index given here are the pair that log_flight_has_tape builds the
  // tape's name from.
  if (answer == 1 && d) {
    const int row = d->shown().selected;
    if (d->shown().index[row] >= 0) delete_log_rec(PilotLog::get_default_lognum(), d->shown().index[row]);
  }
  // Switching the mode to itself rebuilds the page: log_loopmode_exit sees PLOG_ANSWERED and keeps
  // nested, cleanup turns the state into PLOG_FLOWN, and entering again makes a new display with
  // the ordinary buttons.
  plog_loopmode.state = PLOG_ANSWERED;
  loopmode_switch(&plog_loopmode);
  return true;
}

bool field_handler(uiEvent* ev, Region*, void* data) {
  if (ev->type != UI_EVENT_GADGET || gadg_kind(ev) != GADG_TEXT) return false;
  static_cast<PilotLogDisplay*>(data)->end_edit();
  return true;
}

ButtonDisplay frame_look(const FrameDesc* up, const FrameDesc* down) {
  ButtonDisplay d{};
  d.kind = up ? BD_FRAME : BD_NOTHING;
  d.first.frame = up;
  d.second.frame = down;
  d.flags = BD_LEFT | BD_TOP;
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------
// Texts

void log_duration_text(int32_t s, char* out, int size) {
  // Zero reads as two dashes; 5025 seconds give 1:23:45, and from 39600 seconds on the seconds are
  // dropped, so 39600 gives 11:00.
  if (s == 0)
    snprintf(out, size_t(size), "--");
  else if (s < kLongFlight)
    snprintf(out, size_t(size), "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  else
    snprintf(out, size_t(size), "%d:%02d", s / 3600, s / 60 % 60);
}

void log_total_text(int32_t s, char* out, int size) {
  // Totals leave the seconds out, and they are cut, not rounded: 59 seconds give 0:00, while only
  // an exact zero gives the dashes.
  if (s == 0)
    snprintf(out, size_t(size), "--");
  else
    snprintf(out, size_t(size), "%d:%02d", s / 3600, s / 60 % 60);
}

void log_date_text(int32_t start, char* out, int size) {
  const time_t t = start;
  tm local{};
  localtime_r(&t, &local);
  snprintf(out, size_t(size), "%d/%d", local.tm_mday, local.tm_mon + 1);
}

void log_year_text(int32_t start, char* out, int size) {
  const time_t t = start;
  tm local{};
  localtime_r(&t, &local);
  snprintf(out, size_t(size), "%02d", (local.tm_year + 1900) % 100);
}

bool log_flight_has_tape(int index) {
  // An index outside 0 to 0xFFFFF has no tape, so the -1 of a missing flight may be passed in.
  if (index < 0 || index > 0xFFFFF) return false;
  char name[TAPE_NAME_MAX], found[DATAPATH_NAME_MAX];
  get_log_rec_name(PilotLog::get_default_lognum(), index, name);
  return DatapathFind(&pelorDatapath, name, found, sizeof found);
}

// ---------------------------------------------------------------------------
// The display

PilotLogDisplay::PilotLogDisplay(PilotLog* log, _plogloopmode* mode, int flight) : log_(log), mode_(mode) {
  count = 0;
  int32_t total = 0;
  if (log_ && log_->ok())
    for (int t = 1; t <= LOG_LAST_FLIGHT_TYPE; t++) {
      count += log_->header().count[t];
      total += log_->header().seconds[t];
    }
  page_seconds = 0;
  for (int i = 0; i < kEntries; i++) built_.index[i] = -1;
  built_.selected = 0;
  // Ten to a page, rounded up: 23 entries open on page 3, and an empty log still shows page 1.
  built_.page = (count + 9) / 10;
  if (built_.page < 1) built_.page = 1;
  const int current = log_ && log_->ok() ? log_->current_flight() : -1;
  FlightRecord f{};
  brought_forward = total;
  if (current >= 0 && read_flight(current, f)) {
    // The current flight's own time is taken off here because compute_records takes off only the
    // rows before its start. With 23 entries it walks (23 - 1) % 10 = 2 steps back, so the last
    // page starts at the twenty-first entry and holds three rows.
    brought_forward = total - f.duration;
    compute_records(current, LOG_BACKWARD, count > 0 ? (count - 1) % 10 : 0);
  } else {
    compute_records(-1, LOG_BACKWARD, 0);
  }
  // The flight's page, searched back from the last.
  const auto row_of = [&]() {
    for (int r = 0; r < kRows; r++)
      if (flight >= 0 && built_.index[r] == flight) return r;
    return -1;
  };
  int row = row_of();
  // Paging back is limited to count / 10 + 1 turns, 3 for 23 entries, so links that run in a
  // circle cannot keep it going; passing false keeps it from scheduling the front page. A flight
  // that is not found leaves the earliest page reached, with row 0 selected.
  for (int pages = count / 10 + 1; row < 0 && flight >= 0 && pages-- > 0 && previous_page(false);) row = row_of();
  built_.selected = row >= 0 ? row : 0;
  shown_ = built_;
}

PilotLogDisplay::~PilotLogDisplay() { destroy_gadgets(); }

// A null log or a bad index is turned away before the entry is read. On false f keeps its old
// contents, and compute_records takes the false as the end of the chain.
bool PilotLogDisplay::read_flight(int index, FlightRecord& f) {
  PilotLogEntry e;
  if (!log_ || !log_->valid_index(index) || !log_->read_entry(e, index) || !is_flight_type(e.type)) return false;
  f = flight_of(e);
  return true;
}

// Fills built_ from the linked flights, starting at start itself or up to steps flights earlier,
// and keeps brought_forward equal to the time before the first row. Going forward, the page being
// left is added to it. Going backward, rows ahead of start are subtracted: with 5000 seconds
// brought forward and ten earlier flights of 300 each, it becomes 2000 and page_seconds becomes
// 3000. Entries past the visible rows are filled too, so next_page knows where to go on.
void PilotLogDisplay::compute_records(int start, LogDirection direction, int steps) {
  int at = start;
  FlightRecord f{};
  const int bound = log_ && log_->ok() ? log_->entry_count() : 0;
  if (direction == LOG_BACKWARD) {
    for (int k = 0; k < steps && k < bound && read_flight(at, f); k++) {
      if (!log_->valid_index(f.prev_flight)) break;
      at = f.prev_flight;
    }
  } else {
    brought_forward += page_seconds;
  }
  page_seconds = 0;
  bool before_start = direction == LOG_BACKWARD;
  int row = 0;
  for (int walked = 0; row < kEntries && walked <= bound && read_flight(at, f); walked++, row++) {
    built_.index[row] = at;
    built_.record[row] = f;
    built_.has_tape[row] = log_flight_has_tape(at);
    // Cleared before the subtraction below, because start's own time is already left out of
    // brought_forward.
    if (at == start) before_start = false;
    // An entry past the visible rows belongs to the next page and does not count here.
    if (row < kRows) page_seconds += f.duration;
    if (before_start) brought_forward -= f.duration;
    at = f.next_flight;
  }
  for (; row < kEntries; row++) {
    built_.index[row] = -1;
    built_.record[row] = FlightRecord{};
    built_.has_tape[row] = 0;
  }
}

bool PilotLogDisplay::previous_page(bool single) {
  // Nothing comes before this page. A single step then schedules the front page, which
  // log_loopmode_loop opens when it next runs; jumps of several pages just stop here. The empty
  // page is tested first, so a null log_ is not reached.
  if (built_.index[0] < 0 || !log_->valid_index(built_.record[0].prev_flight)) {
    if (single) mode_->nested = setup_front_page_loop();
    return false;
  }
  compute_records(built_.index[0], LOG_BACKWARD, 10);
  built_.page--;
  return true;
}

bool PilotLogDisplay::next_page() {
  if (built_.index[kRows] < 0) return false;
  compute_records(built_.index[kRows], LOG_FORWARD, 0);
  built_.page++;
  return true;
}

void PilotLogDisplay::select_row(int row) {
  begin_action();
  // Adding kRows keeps the result in range for a negative row too; with ten rows, 9 + 11 wraps to
  // 0 and 0 + 9 gives 9, one row up from the top.
  built_.selected = ((row % kRows) + kRows) % kRows;
  update(false);
}

void PilotLogDisplay::press_button(int button, uint16_t action) {
  // A button whose mask bit is clear does nothing, and this holds for its key as well, since
  // take_key sends those through here.
  if (button < 0 || button >= LOG_BUTTONS || !(mask_ & (1 << button))) return;
  const LogPage& p = shown_;
  const int row = p.selected;
  if (button < LOG_PREVIOUS && !(action & kLeftDown)) return;
  switch (button) {
    case LOG_REPLAY:
      if (p.index[row] < 0) return;
      if (p.record[row].type == LOG_AWARD) {
        mode_->nested = setup_cert_loop(&p.record[row]);
      } else if (p.has_tape[row]) {
        // The code has room for the low eight bits only, index 300 would arrive as 44, so the full
        // index goes into playback_pelor_number before the unwind.
        playback_pelor_number = p.index[row];
        loopmode_unwind(fbocode_pack(fbocode{4, uint8_t(p.index[row]), 2}));
      }
      return;
    case LOG_DONE:
      loopmode_unwind_to(fbo_loopmode, fbocode_pack(mode_->code));
      return;
    case LOG_EDIT_COMMENT:
      edit_comment();
      return;
    case LOG_FLY_AGAIN:
      loopmode_unwind(fbocode_pack(fbocode{FBO_NONE, FBO_NONE, 0}));
      return;
    case LOG_PREVIOUS:
    case LOG_NEXT: {
      // Double is tested first, so an action with both bits set moves five pages, not one. Five
      // pages do not count as a single step and so stop at the first page without opening the
      // front page.
      const int steps = (action & kDouble) ? kFivePages : (action & kClick) ? 1 : 0;
      if (!steps) return;
      begin_action();
      for (int k = 0; k < steps; k++)
        if (!(button == LOG_NEXT ? next_page() : previous_page(steps == 1))) break;
      update(false);
      return;
    }
    default:  // erasing a flight or a tape: no way back from one click
      return;
  }
}

bool PilotLogDisplay::take_key(uint16_t key) {
  // More turns than there are pages, 4 for 23 entries on 3 pages; the loop ends early when there
  // is no further page. Even an empty log gives 2, so Home does not pass as a single step and does
  // not open the front page.
  const int pages = count / 10 + 2;
  const auto paging = [&](bool next, int steps) {
    begin_action();
    for (int k = 0; k < steps; k++)
      if (!(next ? next_page() : previous_page(steps == 1))) break;
    update(false);
  };
  if (in(kDoneKeys, key))
    press_button(LOG_DONE, kLeftDown);
  else if (in(kQuitKeys, key))
    exit_game_from_logbook();
  else if (in(kOptionsKeys, key))
    fbo_panel_func(key, HotkeyContext, nullptr);
  else if (in(kPageUp, key))
    paging(false, 1);
  else if (in(kFiveBack, key))
    paging(false, kFivePages);
  else if (in(kPageDown, key))
    paging(true, 1);
  else if (in(kFiveOn, key))
    paging(true, kFivePages);
  else if (in(kUp, key))
    select_row(shown_.selected + 9);
  else if (in(kDown, key))
    select_row(shown_.selected + 11);
  else if (in(kHome, key))
    paging(false, pages);
  else if (in(kEnd, key))
    paging(true, pages);
  else if (in(kInsert, key))
    press_button(LOG_EDIT_COMMENT, kLeftDown);
  else if (in(kAltDelete, key))
    press_button(LOG_ERASE_FLIGHT, kLeftDown);
  else if (in(kPrintScreen, key))
    screen_dump_func(key, HotkeyContext, nullptr);
  else
    return false;
  return true;
}

void PilotLogDisplay::edit_comment() {
  const int row = shown_.selected;
  if (editing() || shown_.index[row] < 0 || !field_made_[row]) return;
  edit_row_ = row;
  fields_[row].flags |= TG_ACTIVE;
  fields_[row].cursor = fields_[row].length = int32_t(strlen(comments_[row]));
  RegionExpose(&fields_[row], fields_[row].r);
}

bool PilotLogDisplay::edit_key(uiEvent* ev) {
  _TextGadg* f = &fields_[edit_row_];
  return textgadg_process_keybd(ev, f, f);
}

void PilotLogDisplay::end_edit() {
  if (!editing()) return;
  const int row = edit_row_;
  edit_row_ = -1;
  fields_[row].flags &= uint8_t(~TG_ACTIVE);
  FlightRecord f;
  // The record is read again from the log and only its comment replaced, so the other fields are
  // written back as stored. comments_ is the buffer given to the field; a longer text is cut to
  // leave the final zero. shown_ is changed as well, since setup and the next comparison start
  // from it.
  if (read_flight(shown_.index[row], f)) {
    memset(f.comment, 0, sizeof f.comment);
    strncpy(f.comment, comments_[row], sizeof f.comment - 1);
    PilotLogEntry e = entry_of(f);
    log_->write_entry(e, shown_.index[row]);
    shown_.record[row] = f;
  }
  RegionExpose(&fields_[row], fields_[row].r);
}

void PilotLogDisplay::compute_mask() {
  mask_ = 0;
  const uint8_t state = mode_->state;
  // In the question state the mask stays 0: its two buttons have their own handler, which does not
  // look at the mask.
  if (state != PLOG_OPENED && state != PLOG_FLOWN) return;
  mask_ = uint8_t(1 << LOG_DONE | 1 << LOG_PREVIOUS | 1 << LOG_NEXT);
  if (state == PLOG_FLOWN) mask_ |= uint8_t(1 << LOG_FLY_AGAIN);
  const int row = built_.selected;
  if (built_.index[row] < 0) return;
  if (built_.record[row].type == LOG_AWARD) {
    mask_ |= uint8_t(1 << LOG_REPLAY);
    return;
  }
  mask_ |= uint8_t(1 << LOG_EDIT_COMMENT);
  if (built_.has_tape[row]) mask_ |= uint8_t(1 << LOG_REPLAY);
}

void PilotLogDisplay::apply_mask() {
  // The question's two buttons keep their own looks.
  if (!buttons_made_ || (mode_->state != PLOG_OPENED && mode_->state != PLOG_FLOWN)) return;
  const int row = built_.selected;
  const bool award = built_.index[row] >= 0 && built_.record[row].type == LOG_AWARD;
  // Nothing is exposed when the pictures would come out the same; clearing mask_drawn_ forces the
  // next call through.
  if (mask_drawn_ && mask_ == shown_mask_ && award == shown_award_) return;
  for (int b = 0; b < LOG_BUTTONS; b++) {
    const bool on = mask_ & (1 << b);
    const FrameDesc* up = frames_.get(MKREF(on ? LOG_BUTTON_PICTURES : LOG_BUTTON_DISABLED, b));
    // A disabled button gets one picture for both looks, so pressing it shows no change.
    const FrameDesc* down = on ? frames_.get(MKREF(LOG_BUTTON_PRESSED, b)) : up;
    if (b == LOG_REPLAY && award) {
      up = frames_.get(MKREF(LOG_CERT_BUTTON, 0));
      down = frames_.get(MKREF(LOG_CERT_BUTTON, 1));
    }
    displays_[b] = frame_look(up, down);
  }
  shown_mask_ = mask_;
  shown_award_ = award;
  mask_drawn_ = true;
  RegionExpose(&buttons_, buttons_.r);
}

void PilotLogDisplay::make_buttons() {
  int made = 0;
  for (int b = 0; b < LOG_BUTTONS; b++) {
    rects_[b] = frame_rect(frames_.get(MKREF(LOG_BUTTON_PICTURES, b)));
    displays_[b] = frame_look(nullptr, nullptr);
    made += rects_[b].right > rects_[b].left;
  }
  if (!made) return;
  if (ButtonListInit(&panel_root, &buttons_, 1, LOG_BUTTONS, rects_, displays_) == 0) {
    uiInstallHandler(&buttons_, UI_EVENT_GADGET, button_handler, this, nullptr);
    buttons_made_ = true;
  } else {
    // buttons_made_ stays false here, so destroy_gadgets does not destroy the list a second time.
    ButtonListDestroy(&buttons_);
  }
  mask_drawn_ = false;
  // The arrow beside the page: the next-page button's twin.
  const Rect ar = log_rect(LOG_RECTS, LOG_ARROW_RECT);
  if (ar.right > ar.left) {
    const ButtonDisplay none = frame_look(nullptr, nullptr);
    if (ButtonGadgInit(&panel_root, &arrow_, &ar, 1, &none) == 0) {
      uiInstallHandler(&arrow_, UI_EVENT_GADGET, arrow_handler, this, nullptr);
      arrow_made_ = true;
    } else {
      ButtonGadgDestroy(&arrow_);
    }
  }
  arrow_shown_ = false;
}

void PilotLogDisplay::make_question() {
  int made = 0;
  for (int b = 0; b < 2; b++) {
    const FrameDesc* up = frames_.get(MKREF(LOG_QUESTION_PICTURES, b));
    rects_[b] = frame_rect(up);
    displays_[b] = frame_look(up, frames_.get(MKREF(LOG_QUESTION_PRESSED, b)));
    made += up != nullptr;
  }
  if (made < 2) return;
  if (ButtonListInit(&panel_root, &buttons_, 1, 2, rects_, displays_) == 0) {
    uiInstallHandler(&buttons_, UI_EVENT_GADGET, question_handler, this, nullptr);
    buttons_made_ = true;
  } else {
    ButtonListDestroy(&buttons_);
  }
}

void PilotLogDisplay::make_fields() {
  for (int row = 0; row < kRows; row++) set_comment_field(row, true);
}

void PilotLogDisplay::destroy_gadgets() {
  // The flags let this run twice, from cleanup and again from the destructor, with nothing
  // destroyed a second time.
  for (int row = 0; row < kRows; row++)
    if (field_made_[row]) {
      TextGadgDestroy(&fields_[row]);
      field_made_[row] = false;
    }
  if (buttons_made_) ButtonListDestroy(&buttons_);
  if (arrow_made_) ButtonGadgDestroy(&arrow_);
  buttons_made_ = arrow_made_ = false;
}

// The row's comment field, narrowed by the icon when the row has one; made
// again when the icon comes or goes.
void PilotLogDisplay::set_comment_field(int row, bool full) {
  const LogPage& n = built_;
  const bool award = n.index[row] >= 0 && n.record[row].type == LOG_AWARD;
  const bool icon = n.index[row] >= 0 && (award || n.has_tape[row]);
  const FrameDesc* picture = icon ? frames_.get(MKREF(LOG_ICONS, award ? 1 : 0)) : nullptr;
  Rect r = field_rect(row, LOG_COMMENT_COLUMN);
  // Text and look are judged apart: a new comment alone reuses the field's rectangle, while a
  // change of icon, of empty against filled, or of flight against award clears the cell and makes
  // the field again.
  const bool text_same = strcmp(comments_[row], n.index[row] >= 0 ? n.record[row].comment : "") == 0;
  const bool look_same = field_made_[row] && field_icon_[row] == icon &&
                         (shown_.index[row] < 0) == (n.index[row] < 0) &&
                         (shown_.record[row].type == LOG_AWARD) == award;
  if (!full && text_same && look_same) return;
  if (full || !look_same) {
    log_clear(r);
    if (picture) {
      const int w = picture->bm.w, h = picture->bm.h;
      grs_bitmap bm = picture->bm;
      // Centred vertically: an icon 12 high in a cell 20 high sits 4 below its top. The field then
      // begins one pixel to the right of the icon.
      const Rect at{r.left, short(r.top + (r.bottom - r.top - h) / 2), short(r.left + w), short(r.bottom)};
      CursorHide(&at);
      gr_push_canvas(grd_screen_canvas);
      gri_bitmap_slot(&bm, at.left, at.top, true);
      gr_pop_canvas();
      CursorShow(&at);
      r.left = short(r.left + w + 1);
    }
  } else if (field_made_[row]) {
    r = *fields_[row].r;
  }
  memset(comments_[row], 0, sizeof comments_[row]);
  if (n.index[row] >= 0) strncpy(comments_[row], n.record[row].comment, sizeof comments_[row] - 1);
  if (field_made_[row] && (full || !look_same)) {
    TextGadgDestroy(&fields_[row]);
    field_made_[row] = false;
  }
  if (!field_made_[row] && r.right > r.left && r.bottom > r.top) {
    if (TextGadgInit(&panel_root, &fields_[row], &r, 1, comments_[row], int(sizeof comments_[row]), kFieldOption) ==
        0) {
      uiInstallHandler(&fields_[row], UI_EVENT_GADGET, field_handler, this, nullptr);
      field_made_[row] = true;
    } else {
      TextGadgDestroy(&fields_[row]);
    }
  }
  field_icon_[row] = icon;
  if (field_made_[row]) {
    fields_[row].cursor = fields_[row].length = int32_t(strlen(comments_[row]));
    RegionExpose(&fields_[row], fields_[row].r);
  }
}

void PilotLogDisplay::outline_row(int row, bool on) {
  const Rect r = row_rect(row);
  if (r.right <= r.left) return;
  if (on) {
    CursorHide(&r);
    gr_push_canvas(grd_screen_canvas);
    grd_canvas->gc.fcolor = TheGUIstyle ? TheGUIstyle->frame_color : 1;
    grd_canvas_table->box(r.left, r.top, r.right, r.bottom);
    gr_pop_canvas();
    CursorShow(&r);
    return;
  }
  // Rubbing out clears four strips one pixel wide, so the row's text stays and needs no repaint.
  log_clear(Rect{r.left, r.top, r.right, short(r.top + 1)});
  log_clear(Rect{r.left, short(r.bottom - 1), r.right, r.bottom});
  log_clear(Rect{r.left, r.top, short(r.left + 1), r.bottom});
  log_clear(Rect{short(r.right - 1), r.top, r.right, r.bottom});
}

void PilotLogDisplay::row_field(int row, int column, const char* now, const char* before, bool full) {
  // Texts are compared, not records, so two flights on the same day leave the date cell unpainted.
  if (!full && strcmp(now, before) == 0) return;
  const Rect r = column == LOG_YEAR_FIELD ? inset(log_rect(LOG_RECTS, LOG_YEAR_FIELD), 1) : field_rect(row, column);
  log_clear(r);
  gr_push_canvas(grd_screen_canvas);
  log_text(font_, log_gui_style.text_color, now, r, LOG_CENTRE);
  gr_pop_canvas();
}

void PilotLogDisplay::update_row(int row, bool full) {
  const LogPage &n = built_, &o = shown_;
  const bool was = o.index[row] >= 0, is = n.index[row] >= 0;
  // The outline of the row that lost the selection goes first; the new one is drawn at the end,
  // around the finished row.
  if (!full && o.selected == row && n.selected != row) outline_row(row, false);
  char a[32] = "", b[32] = "";
  // Date, and for row 0 the year.
  if (is) log_date_text(n.record[row].start, a, sizeof a);
  if (was) log_date_text(o.record[row].start, b, sizeof b);
  row_field(row, LOG_DATE_COLUMN, a, b, full);
  if (row == 0) {
    a[0] = b[0] = 0;
    if (is) log_year_text(n.record[0].start, a, sizeof a);
    if (was) log_year_text(o.record[0].start, b, sizeof b);
    row_field(0, LOG_YEAR_FIELD, a, b, full);
  }
  row_field(row, LOG_AIRCRAFT_COLUMN, is ? aircraft_name(n.record[row].aircraft) : "",
            was ? aircraft_name(o.record[row].aircraft) : "", full);
  char ra[8] = "", rb[8] = "";
  if (is) memcpy(ra, n.record[row].registration.id, sizeof n.record[row].registration.id);
  if (was) memcpy(rb, o.record[row].registration.id, sizeof o.record[row].registration.id);
  row_field(row, LOG_REGISTRATION_COLUMN, ra, rb, full);
  row_field(row, LOG_LOCATION_COLUMN, is ? location_name(n.record[row].location) : "",
            was ? location_name(o.record[row].location) : "", full);
  set_comment_field(row, full);
  a[0] = b[0] = 0;
  if (is) log_duration_text(n.record[row].duration, a, sizeof a);
  if (was) log_duration_text(o.record[row].duration, b, sizeof b);
  row_field(row, LOG_DURATION_COLUMN, a, b, full);
  if (n.selected == row && (full || o.selected != row)) outline_row(row, true);
}

void PilotLogDisplay::draw_question() {
  char text[512];
  get_string(MKREF(LOG_STRINGS, 4), text, sizeof text);
  const Rect r = log_rect(LOG_QUESTION_RECT, 0);
  if (!font_ || r.right <= r.left) return;
  gr_font_string_wrap(font_, text, short(r.right - r.left));
  gr_push_canvas(grd_screen_canvas);
  log_text(font_, log_gui_style.text_color, text, r, LOG_CENTRE);
  gr_pop_canvas();
}

void PilotLogDisplay::draw_totals() {
  const int32_t values[3] = {page_seconds, brought_forward, page_seconds + brought_forward};
  const Rect column = log_rect(LOG_RECTS, LOG_DURATION_COLUMN);
  gr_push_canvas(grd_screen_canvas);
  for (int k = 0; k < 3; k++) {
    const Rect line = log_rect(LOG_RECTS, LOG_TOTAL_LINES + k);
    const Rect r = inset(Rect{column.left, line.top, column.right, line.bottom}, 1);
    char text[32];
    log_total_text(values[k], text, sizeof text);
    log_clear(r);
    log_text(font_, log_gui_style.text_color, text, r, LOG_RIGHT);
  }
  gr_pop_canvas();
  shown_totals_[0] = page_seconds;
  shown_totals_[1] = brought_forward;
}

void PilotLogDisplay::update(bool full) {
  if (!grd_screen_canvas) {
    compute_mask();
    shown_ = built_;
    return;
  }
  if (full) {
    if (panel_bg) {
      panel_draw_background();
    } else {
      gr_push_canvas(grd_screen_canvas);
      grd_canvas_table->clear(0);
      gr_pop_canvas();
    }
    if (mode_->state == PLOG_QUESTION) draw_question();
  }
  // n is the page wanted and o the one on screen; the steps below compare the two, so shown_ may
  // be set only at the end.
  const LogPage &n = built_, &o = shown_;
  bool changed = full || n.selected != o.selected || n.page != o.page;
  for (int i = 0; i < kEntries && !changed; i++)
    changed = n.index[i] != o.index[i] || n.has_tape[i] != o.has_tape[i];
  for (int row = 0; row < kRows; row++) update_row(row, full);
  if (mode_->state != PLOG_QUESTION && changed && arrow_made_) {
    const bool on = n.index[kRows] >= 0;
    if (full || on != arrow_shown_) {
      arrow_.display = frame_look(on ? frames_.get(MKREF(LOG_ICONS, 2)) : nullptr, nullptr);
      arrow_shown_ = on;
      RegionExpose(&arrow_, arrow_.r);
    }
  }
  compute_mask();
  // The background was just painted over the buttons, so even an unchanged mask must be drawn
  // again.
  if (full) mask_drawn_ = false;
  apply_mask();
  if (full && buttons_made_ && mode_->state == PLOG_QUESTION) RegionExpose(&buttons_, buttons_.r);
  if (changed || shown_totals_[0] != page_seconds || shown_totals_[1] != brought_forward) draw_totals();
  if (full || n.page != o.page) {
    char a[16], b[16];
    snprintf(a, sizeof a, "%d", n.page);
    snprintf(b, sizeof b, "%d", o.page);
    const Rect r = inset(log_rect(LOG_RECTS, LOG_PAGE_FIELD), 1);
    log_clear(r);
    gr_push_canvas(grd_screen_canvas);
    log_text(font_, log_gui_style.text_color, a, r, LOG_CENTRE);
    gr_pop_canvas();
  }
  shown_ = built_;
}

void PilotLogDisplay::setup() {
  font_ = log_gui_style.font;
  frame_ = PanelFrame{};
  frame_.mode = 20;
  frame_.w = 640;
  frame_.h = 480;
  panel_setup_mode(&frame_);
  // The icons and the row's outline go straight onto the screen: clipped to
  // the screen itself, whatever clipping was left on it (after a flight the
  // loading message's box).
  gr_push_canvas(grd_screen_canvas);
  gr_set_cliprect(0, 0, grd_canvas->bm.w, grd_canvas->bm.h);
  gr_pop_canvas();
  CursorHide(nullptr);
  panel_setup_gui(&frame_);
  panel_load_background(MKREF(LOG_BACKGROUND, 0));
  panel2_setup_cursor(MKREF(PANEL_CURSOR_ID, 0), &panel_cursor);
  panel_setup_slab(&frame_, &panel_cursor);
  // After a nested screen the display is still the same object, so the page and row from before
  // come back.
  built_ = shown_;
  make_fields();
  const uint8_t state = mode_->state;
  if (state == PLOG_OPENED || state == PLOG_FLOWN) {
    make_buttons();
    uiInstallHandler(&panel_root, UI_EVENT_KBD_COOKED, key_handler, this, nullptr);
    uiInstallHandler(&panel_root, UI_EVENT_MOUSE, mouse_handler, this, nullptr);
    handlers_ = true;
  } else if (state == PLOG_QUESTION) {
    make_question();
  }
  if (buttons_made_) {
    const Rect& r = *buttons_.r;
    MousePutXY(int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2));
  }
  update(true);
  CursorShow(nullptr);
}

void PilotLogDisplay::cleanup() {
  // Comes before destroy_gadgets, because it still needs the field, and it stores the comment in
  // the log.
  end_edit();
  CursorHide(nullptr);
  destroy_gadgets();
  if (mode_->state == PLOG_ANSWERED) mode_->state = PLOG_FLOWN;
  panel_cleanup_slab(&frame_);
  panel_cleanup_gui(&frame_);
  panel_cleanup_mode(&frame_);
  frames_.release();
  handlers_ = false;
  CursorShow(nullptr);
}

// ---------------------------------------------------------------------------
// The loop mode

int16_t log_loopmode_enter(_loopmode* m) {
  auto* lm = static_cast<_plogloopmode*>(m);
  saved_style = TheGUIstyle;
  TheGUIstyle = &log_gui_style;
  log_gui_style.font = lock_font(LOG_FONT);
  PilotLog* log = pilotlog_open();
  int flight = log && log->ok() ? log->current_flight() : -1;
  lm->saved_context = HotkeyContext;
  HotkeyContext = 0;
  if (lm->state == PLOG_QUESTION) {
    PilotLogEntry e;
    // The current entry may be an award; the question is about the flight it belongs to.
    if (log && log->read_entry(e, flight) && e.type == LOG_AWARD) flight = flight_of(e).award_flight();
    // Without a tape there is nothing to ask, and the page opens with the ordinary buttons. This
    // must be settled before setup, which reads the state.
    if (!log_flight_has_tape(flight)) lm->state = PLOG_FLOWN;
  }
  if (!lm->display) lm->display = new PilotLogDisplay(log, lm, flight);
  lm->display->setup();
  return 0;
}

int16_t log_loopmode_loop(_loopmode* m) {
  auto* lm = static_cast<_plogloopmode*>(m);
  if (in_fbo) audio_fbo_call_me_often();
  audio_call_me_often();
  if (_loopmode* nested = lm->nested) {
    lm->nested = nullptr;
    // The display object stays and keeps its page; only its screen, gadgets and frames are given
    // up while the other screen runs.
    if (lm->display) lm->display->cleanup();
    loopmode_push(nested);
    int32_t out = 0;
    loopmode_go(&out);
    if (out == 0) {
      if (lm->display) lm->display->setup();
    } else if (out == kBackToFrontEnd) {
      loopmode_unwind_to(fbo_loopmode, fbocode_pack(lm->code));
    } else {
      exit_game_from_logbook();
    }
  }
  return 0;
}

int16_t log_loopmode_exit(_loopmode* m) {
  auto* lm = static_cast<_plogloopmode*>(m);
  // A screen scheduled but not run (the page was left in the same pass)
  // does not wait for the next opening; a rebuild keeps it.
  if (lm->state != PLOG_ANSWERED) lm->nested = nullptr;
  if (lm->display) {
    // Goes before pilotlog_close, since ending an edit writes the comment to the log.
    lm->display->cleanup();
    delete lm->display;
    lm->display = nullptr;
  }
  pilotlog_close();
  HotkeyContext = lm->saved_context;
  if (log_gui_style.font) unlock_font(LOG_FONT);
  log_gui_style.font = nullptr;
  TheGUIstyle = saved_style;
  return 0;
}

void PilotLogDisplay_go() {
  if (PilotLog::create_initial_logfile()) return;
  plog_loopmode.state = PLOG_OPENED;
  plog_loopmode.code = fbocode{FBO_NONE, FBO_NONE, 0};
  // Inside a running loop the pushed mode is left to that loop; otherwise one is started here, and
  // this call lasts until the logbook is left.
  const bool running = loopmode_current() != nullptr;
  loopmode_push(&plog_loopmode);
  if (!running) loopmode_go(nullptr);
}

bool pilotlog_hkey_func(uint16_t, uint32_t, void*) {
  PilotLogDisplay_go();
  return true;
}

fbocode PilotLogDisplay_post_mortem(fbocode code, bool logged) {
  plog_loopmode.state = logged ? PLOG_QUESTION : PLOG_OPENED;
  plog_loopmode.code = code;
  const bool running = loopmode_current() != nullptr;
  loopmode_push(&plog_loopmode);
  // With a loop already running the caller gets its own code back at once; otherwise out starts as
  // that code and is handed to loopmode_go for the value the page is left with, such as the replay
  // code.
  if (running) return code;
  int32_t out = fbocode_pack(code);
  loopmode_go(&out);
  return fbocode_unpack(out);
}

void exit_game_from_logbook() {
  // The front end has its own quit function; outside it the game is told to stop and the modes are
  // unwound to the front end.
  if (in_fbo) {
    fbo_quit_func(0, HotkeyContext, nullptr);
    return;
  }
  still_playing_game = 0;
  loopmode_unwind_to(fbo_loopmode, fbocode_pack(plog_loopmode.code));
}
