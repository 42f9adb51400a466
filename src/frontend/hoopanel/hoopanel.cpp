/*
 * Runs the hoop course panels as modes of the loop machine: a selection table, a preview of one
 * course and a summary after a run. Selection and summary share one mode object, told apart by its
 * summary flag, and one button set in which the unwanted buttons are hidden. Text is drawn into
 * the loaded background picture before that goes to the screen, so a change sets redraw and the
 * update callback loads a fresh picture. A row click leads to the preview, whose back button
 * returns to the selection; ghost and aircraft choices are stored when a panel's buttons are
 * cleaned up.
 */
#include "hoopanel.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "2d.h"
#include "dbg.h"
#include "font.h"
#include "graphics.h"
#include "grs.h"
#include "hoopkeys.h"
#include "hoops.h"
#include "loopmode.h"
#include "pelorglob.h"
#include "pelorinput.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "prefs.h"
#include "vessabuf.h"

namespace {

// Keys are compared as whole codes, so space with any other modifier bit set is not taken.
constexpr uint16_t kSpace = 0x120, kShiftSpace = 0x1120;
constexpr int kAircraft = 5, kGroups = 4, kCourses = 16;
// Mouse bits a hoop action takes: the release of a press or of a double
// press (the click notice that follows would act twice).
constexpr uint16_t kReleaseBits = 0x82;

// -1 means no key handler is installed, as is the case during the summary.
int key_handler_id = -1;
// The group tabs' pictures as made, so the chosen tab can show highlighted.
const FrameDesc* tab_frames[kGroups];
// Index of each group's tab in the current button list, -1 when the set has none.
// hoopotron_setup_buttons fills it anew each time.
int tab_button[kGroups] = {-1, -1, -1, -1};

template <class Mode>
Mode make_mode(panel2_callback setup_bg, panel2_callback setup_buttons, panel2_callback update,
               panel2_callback cleanup_buttons, loopmode_func enter, loopmode_func exit) {
  // Value-initialised, so whatever is not set below, such as the group, the scroll position and
  // the toggle pointers, starts at zero or null.
  Mode m{};
  m.flags = LOOPMODE_UI;
  m.enter = enter;
  m.loop = Panel2_loop;
  m.exit = exit;
  m.frame.mode = 2;
  m.frame.w = 320;
  m.frame.h = 400;
  m.setup_bg = setup_bg;
  m.setup_buttons = setup_buttons;
  m.update = update;
  m.cleanup_buttons = cleanup_buttons;
  m.first_button = PANEL_POINTER_CENTRE;
  return m;
}

// Runs the machine when none runs; else the mode is pushed and runs in it.
int32_t push_and_run(_panel2mode* m) {
  // Asked before the push, because afterwards the pushed mode could itself count as the current
  // one.
  const bool running = loopmode_current() != nullptr;
  loopmode_push(m);
  // The loop already running will drive the new mode, so this returns at once with an FBO_NONE
  // code. The course chosen later comes out as that loop's value, not from here.
  if (running) return fbocode_pack(fbocode{FBO_NONE, FBO_NONE, 0});
  int32_t value = 0;
  loopmode_go(&value);
  return value;
}

// An index outside 0..50 gives an empty rectangle, for which draw_in draws nothing.
Rect field_rect(int field) {
  Rect r{0, 0, 0, 0};
  Rect all[HOOP_FIELD_NAME + 1];
  load_res_rects(HOOP_FIELDS, all, HOOP_FIELD_NAME + 1);
  if (field >= 0 && field <= HOOP_FIELD_NAME) r = all[field];
  return r;
}

// Text clipped into r, on the current canvas in the panels' ink.
void draw_in(const Rect& r, const char* s, grs_font* font, bool right) {
  if (!font || !s || !s[0] || r.right <= r.left) return;
  // The old clip is put back at the end; otherwise later drawing on this canvas would stay
  // confined to r.
  const grs_clip clip = grd_canvas->gc.clip;
  gr_set_cliprect(r.left, r.top, r.right, r.bottom);
  grd_canvas->gc.fcolor = HOOP_INK;
  // One pixel is kept free at the aligned side: in a field from 100 to 140 a right-aligned text 12
  // wide starts at 127, a left-aligned one at 101.
  const int x = right ? r.right - gr_font_string_width(font, s) - 1 : r.left + 1;
  // Centred in height, but a text taller than the field starts at its top and loses its lower
  // part: top 20, bottom 30 and height 14 give 18, which is raised to 20.
  const int y = r.top + (r.bottom - r.top - gr_font_string_height(font, s)) / 2;
  grd_canvas_table->string(font, s, short(x), short(y < r.top ? r.top : y));
  grd_canvas->gc.clip = clip;
}

// The font the table is drawn in, locked while a drawing lasts.
grs_font* table_font = nullptr;

// The aircraft sits in bits 4 to 6 of a record's code: 0x30 gives 3. The field can hold up to 7
// but there are five aircraft, so 5 to 7 give -1 and the caller leaves the name blank.
int record_plane(int32_t code) {
  const int p = (code >> 4) & 7;
  return p < kAircraft ? p : -1;
}

// The background's bitmap as a canvas, pushed while drawing into it.
struct BackgroundCanvas {
  // While an object of this type lives, grd_canvas is the background picture. Its scope must end
  // before the picture is drawn to the screen.
  grs_canvas c{};
  bool ok = false;
  BackgroundCanvas() {
    // Without a background ok stays false; callers must test it, and the destructor then pops
    // nothing.
    const FrameDesc* bg = panel_bg ? panel_background() : nullptr;
    if (!bg) return;
    gr_init_canvas(&c, bg->bm.bits, BMT_FLAT8, bg->bm.w, bg->bm.h);
    gr_push_canvas(&c);
    ok = true;
  }
  ~BackgroundCanvas() {
    if (!ok) return;
    // Popped before it is closed, so the current canvas never refers to a closed one.
    gr_pop_canvas();
    gr_close_canvas(&c);
  }
};

void draw_summary_rows() {
  Fixpoint finish;
  int missed = 0, hoops = 0, entries = 0;
  // The place counts from 1, matching r + 1 below, so place 2 marks the second row as "2 <". A
  // place outside the table marks no row. The other results are not used here.
  const int place = hoop_get_lfinish(finish, missed, hoops, entries);
  for (int r = 0; r < HOOP_RUNS; r++) {
    char course[16], time[16] = "", miss[12] = "", aircraft[32] = "";
    std::snprintf(course, sizeof course, "%d%s", r + 1, place == r + 1 ? " <" : "");
    // A zero in the fourth split marks an empty slot: the row then shows its number and nothing
    // else.
    const bool filled = curHoopD.split[r][3] != Fixpoint::from_raw(0);
    if (filled) {
      hoop_time_string(curHoopD.split[r][3], time, sizeof time);
      std::snprintf(miss, sizeof miss, "%d", int(curHoopD.missed[r]));
      const int p = record_plane(curHoopD.code[r]);
      if (p >= 0) get_string(MKREF(HOOP_TEXTS, unsigned(HOOP_TEXT_AIRCRAFT + p)), aircraft, sizeof aircraft);
    }
    hoopotron_draw_line(r, course, filled ? curHoopD.name[r] : "", aircraft, time, miss);
  }
  char line[HOOP_LINE];
  hoop_result_line(line, sizeof line);
  // One row is left blank under the runs: with five of them in rows 0 to 4, the result line goes
  // to row 6, fields 24 to 27.
  const int row = HOOP_RUNS + 1;
  Rect r = field_rect(HOOP_FIELDS_A_ROW * row);
  // The line is stretched over all four fields of its row, since it is one text and not columns.
  r.right = field_rect(HOOP_FIELDS_A_ROW * row + 3).right;
  draw_in(r, line, table_font, false);
}

void draw_selection_rows(const HoopLoopMode* m) {
  for (int r = 0; r < HOOP_TABLE_ROWS; r++) {
    // Scrolled far down, the table reaches past the last course; rows for which there is no entry
    // stay as the bare picture.
    const HoopCourseRow* row = hoop_get_cinfo(m->first_line + r);
    if (!row) continue;
    hoopotron_draw_line(r, row->name, row->pilot, row->aircraft, row->time, row->missed);
  }
}

// The chosen group's tab shows its highlighted picture.
void mark_group_tab(HoopLoopMode* m) {
  _ButtonList* list = m->buttons;
  if (!list) return;
  // Each tab is set on every call, so the one chosen before gets its plain picture back from
  // tab_frames. A tab without a highlighted picture keeps its plain one.
  for (int g = 0; g < kGroups; g++) {
    const int b = tab_button[g];
    if (b < 0 || b >= list->count) continue;
    ButtonDisplay& d = list->displays[b];
    d.first.frame = g == m->group && d.second.frame ? d.second.frame : tab_frames[g];
  }
}

// Only the look is removed. The button keeps its rectangle and its action, so the table rows still
// work when hidden, and the event handler has to test the summary flag itself.
void hide(_ButtonList* list, int b) {
  if (list && b >= 0 && b < list->count) list->displays[b].kind = BD_NONE;
}

}  // namespace

HoopLoopMode _hoop_loopmode = make_mode<HoopLoopMode>(hoop_setup_bg, hoop_select_setup_buttons, hoopotron_update,
                                                      hoopotron_cleanup_buttons, hoopy_p2_enter, hoopy_p2_exit);
// The preview has no update callback, as its picture does not change while it is up, and it enters
// and leaves by the general panel functions.
PrehoopLoopMode _prehoop_loopmode = make_mode<PrehoopLoopMode>(prehoop_setup_bg, prehoop_setup_buttons, nullptr,
                                                               prehoop_cleanup_buttons, Panel2_enter, Panel2_exit);

int16_t hoopy_p2_enter(_loopmode* lm) {
  HoopLoopMode* m = static_cast<HoopLoopMode*>(lm);
  // The selection needs its group set up before the panel is entered, because the table is drawn
  // from hoop_get_cinfo. The summary draws from curHoopD and skips this.
  if (!m->summary) {
    hoop_setup_grp(-1);
    hoop_startup();
    hoop_setup_grp(m->group);
  }
  return Panel2_enter(lm);
}

int16_t hoopy_p2_exit(_loopmode* lm) {
  const HoopLoopMode* m = static_cast<HoopLoopMode*>(lm);
  clear_movekeys();
  // Pairs with hoop_startup on entry under the same test, so summary must not change while the
  // mode is up.
  if (!m->summary) hoop_shutdown();
  return Panel2_exit(lm);
}

// first_line is not reset, so the selection opens where it was last scrolled to; only a change of
// group by a tab returns it to the top.
int32_t hoop_panel_start(int group, int index) {
  HoopLoopMode& m = _hoop_loopmode;
  // Keeps the group within 0..3, the range of the tabs: 5 becomes 1.
  m.group = group & 3;
  m.index = index;
  m.title = HOOP_SELECT_TITLE;
  m.bg_id = HOOP_SELECT_BASE;
  m.summary = 0;
  m.answer = 0;
  m.answered = 0;
  return push_and_run(&m);
}

int32_t hoop_panel_go() { return hoop_panel_start(0, 0); }

int32_t prehoop_panel_start(int group, int index) {
  // The course is stored as the preference when its preview opens, whether or not it is then
  // flown.
  set_hoop_pref(group, index);
  PrehoopLoopMode& m = _prehoop_loopmode;
  m.group = group & 3;
  m.index = index;
  m.background = HOOP_PREVIEW_BG;
  m.bg_id = HOOP_PREVIEW_BASE;
  return push_and_run(&m);
}

void hoop_preview_hack(_panel2mode* d, const uint8_t*, uint16_t bits) {
  if (d != &_prehoop_loopmode || !(bits & kReleaseBits)) return;
  loopmode_exit(0);
  // The preview's mode is a static object, so its group and index can still be read after the
  // exit.
  hoop_panel_start(_prehoop_loopmode.group, _prehoop_loopmode.index);
}

void hoopotron_change_group(_panel2mode* d, const uint8_t* action, uint16_t bits) {
  if (d != &_hoop_loopmode || _hoop_loopmode.summary || !(bits & kReleaseBits)) return;
  const int g = action[2];
  // Pressing the tab already chosen does nothing, so the scroll position survives.
  if (g >= kGroups || g == _hoop_loopmode.group) return;
  _hoop_loopmode.group = g;
  _hoop_loopmode.redraw = 1;
  _hoop_loopmode.first_line = 0;
  // Only the rows are exchanged here. The drawing waits for hoopotron_update, which finds redraw
  // set and the new rows in place.
  hoop_setup_grp(g);
}

// ---------------------------------------------------------------------------
// Drawing

void hoop_setup_bg(_panel2mode* d) {
  // The table is drawn into the picture: a fresh copy each time.
  vessabuf_signature = 0;
  if (!panel_load_background(HOOP_SELECT_BG)) return;
  // The text goes into the picture first, then the picture to the screen.
  hoopotron_draw_callback(d);
  panel_draw_background();
}

void hoopotron_draw_callback(_panel2mode* d) {
  const HoopLoopMode* m = static_cast<HoopLoopMode*>(d);
  BackgroundCanvas canvas;
  if (!canvas.ok) return;
  // Shared with the drawing helpers, which draw nothing while it is null. It is cleared after the
  // unlock so that no one uses a font no longer locked; the unlock must repeat the same choice of
  // font.
  table_font = lock_font(d->font ? d->font : PANEL_FONT);
  char title[128] = "";
  get_string(m->title, title, sizeof title);
  if (m->summary) {
    char name[64] = "";
    hoop_build_name(name, sizeof name, m->group, m->index);
    const size_t n = std::strlen(title);
    // Appended behind the title within what is left of the buffer: after a title of 7 characters,
    // 121 bytes remain.
    if (name[0]) std::snprintf(title + n, sizeof title - n, ": %s", name);
  }
  draw_hoop_field_string(title, HOOP_FIELD_TITLE, false);
  if (m->summary)
    draw_summary_rows();
  else
    draw_selection_rows(m);
  if (table_font) unlock_font(d->font ? d->font : PANEL_FONT);
  table_font = nullptr;
}

// Shortens the name step by step and rebuilds the whole text each time, so the aircraft stays to
// the end. "Ace Two-Six" becomes "Ace Two", then "Ace", "Ac", "A" and at last nothing. Each pass
// removes at least one character, so the loop ends.
void hoop_pilot_field(char* out, int size, const char* pilot, const char* aircraft, const grs_font* font, int width) {
  char name[HOOP_NAME + 1];
  std::snprintf(name, sizeof name, "%s", pilot);
  for (;;) {
    // A record without a pilot holds no run: no aircraft either.
    if (aircraft && aircraft[0] && name[0])
      std::snprintf(out, size_t(size), "%s (%s)", name, aircraft);
    else
      std::snprintf(out, size_t(size), "%s", name);
    // Without a font nothing can be measured and the text is left at full length.
    if (!font || !name[0] || gr_font_string_width(font, out) <= width) return;
    // The name loses its last word (at a blank or a dash), or a letter
    // when it is one word.
    char* cut = nullptr;
    // The search starts at the second character, so a cut at a word never empties the name. The
    // last blank or dash found wins.
    for (char* p = name + 1; *p; p++)
      if (*p == ' ' || *p == '-') cut = p;
    if (cut)
      *cut = 0;
    else
      name[std::strlen(name) - 1] = 0;
    // A blank or dash left at the end goes as well.
    for (size_t n = std::strlen(name); n && (name[n - 1] == ' ' || name[n - 1] == '-'); n--) name[n - 1] = 0;
  }
}

void hoopotron_draw_line(int row, const char* course, const char* pilot, const char* aircraft, const char* time,
                         const char* missed) {
  if (row < 0 || row >= HOOP_TABLE_ROWS) return;
  // Row 2 has fields 8 to 11: course, pilot with aircraft, time, hoops missed.
  const int f = HOOP_FIELDS_A_ROW * row;
  draw_hoop_field_string(course, f, false);
  const Rect r = field_rect(f + 1);
  char who[96];
  // The 2 pixels are the margins draw_in keeps, one on each side, so a text that fits here is not
  // clipped there.
  hoop_pilot_field(who, sizeof who, pilot, aircraft, table_font, r.right - r.left - 2);
  draw_hoop_field_string(who, f + 1, false);
  draw_hoop_field_string(time, f + 2, false);
  draw_hoop_field_string(missed, f + 3, true);
}

void draw_hoop_field_string(const char* s, int field, bool right) {
  draw_in(field_rect(field), s, table_font, right);
}

void hoopotron_update(_panel2mode* d) {
  HoopLoopMode* m = static_cast<HoopLoopMode*>(d);
  // Runs on every update, so without a pending change it must cost nothing.
  if (!m->redraw) return;
  m->redraw = 0;
  hoop_setup_bg(d);
  mark_group_tab(m);
  // The new background has covered the buttons, so the whole root region is exposed to have them
  // drawn again.
  RegionExpose(&panel_root, panel_root.r);
}

// ---------------------------------------------------------------------------
// Buttons

bool hoop_scroll(HoopLoopMode* m, int step) {
  // The result is held within 0..11 before the comparison: from 10 a step of 3 ends at 11, and
  // from 0 a step of -1 changes nothing, returns false and causes no redraw.
  int first = m->first_line + step;
  if (first < 0) first = 0;
  if (first > HOOP_LAST_FIRST_LINE) first = HOOP_LAST_FIRST_LINE;
  if (first == m->first_line) return false;
  m->first_line = first;
  m->redraw = 1;
  return true;
}

void hoopotron_setup_buttons(_panel2mode* d) {
  HoopLoopMode* m = static_cast<HoopLoopMode*>(d);
  const Id b = Id(d->cur_bg_id);
  lock_res_bm_button_list(&panel_root, d->buttons, 0, Id(b + PANEL_PICTURES), Id(b + PANEL_RECTS),
                          Id(b + PANEL_HILITES));
  uiInstallHandler(d->buttons, UI_EVENT_GADGET, hoopotron_button_handler, d, nullptr);
  // A set without an actions resource gets null, so its buttons have no data to act on.
  d->panel_data = ResInUse(Id(b + PANEL_ACTIONS)) ? ResLockData(Id(b + PANEL_ACTIONS)) : nullptr;
  _ButtonList* list = d->buttons;
  const int n = panel_action_count(d);
  // Indices from an earlier button set would point at the wrong buttons.
  for (int g = 0; g < kGroups; g++) tab_button[g] = -1;
  for (int i = 0; list && i < list->count && i < n; i++) {
    const uint8_t* a = panel_action(d, i);
    const bool tab = a[0] == PANEL_ACT_HACK && a[1] == 0 && a[2] < kGroups;
    if (tab) {
      tab_button[a[2]] = i;
      // The plain picture must be kept before mark_group_tab below overwrites it with the
      // highlighted one.
      tab_frames[a[2]] = list->displays[i].first.frame;
    }
    // The summary shows its table and its answers; the selection its
    // groups, scrolling and rows, and of the answers only leaving.
    const bool table = tab || a[0] == HOOP_ACT_SCROLL || a[0] == HOOP_ACT_ROW;
    // Reads as a choice between two tests: the summary hides tabs, scroll buttons and rows, while
    // the selection hides answers 0 and 1 and keeps 2.
    if (m->summary ? table : a[0] == HOOP_ACT_ANSWER && a[1] != 2) hide(list, i);
    // A row is the table seen through it.
    if (a[0] == HOOP_ACT_ROW) hide(list, i);
  }
  mark_group_tab(m);
  setup_ghost_n_plane_hoop_btn(d, &m->options);
}

void hoop_select_setup_buttons(_panel2mode* d) {
  const HoopLoopMode* m = static_cast<HoopLoopMode*>(d);
  hoopotron_setup_buttons(d);
  // Only the selection takes the space key. The id is kept for the clean-up.
  if (!m->summary) uiInstallHandler(&panel_root, UI_EVENT_KBD_COOKED, hoopotron_key_handler, d, &key_handler_id);
}

void hoopotron_cleanup_buttons(_panel2mode* d) {
  HoopLoopMode* m = static_cast<HoopLoopMode*>(d);
  if (key_handler_id >= 0) uiRemoveHandler(&panel_root, key_handler_id);
  // Reset so that cleaning up after a summary, which installs no handler, does not remove an old
  // id.
  key_handler_id = -1;
  // The toggles were made with rectangles of the button list, so they go before the list is
  // cleaned up.
  clear_ghost_n_plane_hoop_btn(&m->options);
  lesson_cleanup_buttons(d);
}

bool hoopotron_button_handler(uiEvent* ev, Region*, void* data) {
  if (gadg_kind(ev) != GADG_LIST) return false;
  _panel2mode* d = static_cast<_panel2mode*>(data);
  const uint16_t bits = gadg_action(ev);
  const int button = gadg_value(ev);
  const uint8_t* a = panel_action(d, button);
  if (!a) return false;
  // Null for a panel other than the selection and summary, for which the scroll and row actions
  // then do nothing.
  HoopLoopMode* m = d == &_hoop_loopmode ? &_hoop_loopmode : nullptr;
  switch (a[0]) {
    case HOOP_ACT_SCROLL:
      if (m && !m->summary && (bits & kReleaseBits)) hoop_scroll(m, a[1] ? 1 : -1);
      return false;
    case HOOP_ACT_ROW:
      if (m && !m->summary && (bits & kReleaseBits) && m->first_line + a[1] < kCourses)
        prehoop_panel_start(m->group, m->first_line + a[1]);
      return false;
    case HOOP_ACT_ANSWER: {
      if (!(bits & kReleaseBits)) return false;
      if (m && m->summary && a[1] <= 2) {
        // Kept in the mode as well as passed to the unwind, because hoop_summary_panel reads it
        // from there once the loop has ended.
        m->answer = a[1];
        m->answered = 1;
        loopmode_unwind(a[1]);
      } else if (a[1] == 2) {
        // Outside the summary, leaving is an ordinary step back, so a back action is made up and
        // handed to the general panel code.
        static const uint8_t back[PANEL_ACTION_SIZE] = {PANEL_ACT_BACK, 0, 0, 0};
        parse_panel_data(d, back, bits);
      }
      return false;
    }
    case HOOP_ACT_OPTION:
      return false;
    default:
      parse_panel_data(d, a, bits);
      return false;
  }
}

bool hoopotron_key_handler(uiEvent* ev, Region*, void*) {
  if (ev->type != UI_EVENT_KBD_COOKED) return false;
  const uint16_t key = ev->cooked();
  if (key != kSpace && key != kShiftSpace) return false;
  // Ends the whole run with the last course's code, skipping the preview. The code becomes the
  // value hoop_panel_start returns when it started the machine.
  loopmode_unwind(fbocode_pack(hoop_last_course_code()));
  return true;
}

void setup_ghost_n_plane_hoop_btn(_panel2mode* d, HoopOptions* o) {
  o->ghost = nullptr;
  o->plane = nullptr;
  o->ghost_value = get_pref(Pref::ghost_plane) ? 1 : 0;
  // An aircraft number outside 0..4 shows as 0, and 0 is then also what gets stored on clean-up if
  // the toggle exists.
  o->plane_value = use_aircraft >= 0 && use_aircraft < kAircraft ? use_aircraft : 0;
  const _ButtonList* list = d->buttons;
  const int n = panel_action_count(d);
  for (int k = 0; k < 7; k++) {
    // Labels 0 and 1 are the ghost's texts 47 and 48, labels 2 to 6 the aircraft's 31 to 35; k = 4
    // gives 33.
    const int text = k < 2 ? HOOP_TEXT_GHOST + k : HOOP_TEXT_AIRCRAFT + k - 2;
    get_string(MKREF(HOOP_TEXTS, unsigned(text)), o->labels[k], sizeof o->labels[k]);
    ButtonDisplay& look = k < 2 ? o->ghost_looks[k] : o->plane_looks[k - 2];
    look = ButtonDisplay{};
    look.kind = BD_TEXT;
    // The look points into the options' own labels, so the options must outlive the toggles.
    look.first.text = o->labels[k];
    look.flags = BD_OUTLINE;
  }
  for (int i = 0; list && i < list->count && i < n; i++) {
    const uint8_t* a = panel_action(d, i);
    if (a[0] != HOOP_ACT_OPTION || a[1] > 1) continue;
    _ButtonToggle*& t = a[1] == 0 ? o->ghost : o->plane;
    // The first button found for an option gets the toggle; further ones with the same action are
    // passed over.
    if (t) continue;
    t = new (std::nothrow) _ButtonToggle();
    // Each step runs only if the one before it succeeded. The toggle is tied to ghost_value or
    // plane_value, which clear_ghost_n_plane_hoop_btn reads back.
    const bool made = t && ButtonGadgInit(&panel_root, t, &list->rects[i], 1, nullptr) == 0 &&
                      ButtonToggleInit(t, a[1] == 0 ? 2 : kAircraft, a[1] == 0 ? &o->ghost_value : &o->plane_value,
                                       a[1] == 0 ? o->ghost_looks : o->plane_looks) == 0;
    if (!made) DbgError(1, HOOP_NO_GHOST_BUTTON);
  }
}

void clear_ghost_n_plane_hoop_btn(HoopOptions* o) {
  if (o->ghost) {
    // The choice is stored only here and only if its toggle exists, so a panel without one leaves
    // the setting alone. The pointer is nulled after, which makes a second call harmless.
    set_pref_func(Pref::ghost_plane, uint16_t(o->ghost_value), false);
    ButtonToggleDestroy(o->ghost);
    delete o->ghost;
    o->ghost = nullptr;
  }
  if (o->plane) {
    use_aircraft = o->plane_value;
    ButtonToggleDestroy(o->plane);
    delete o->plane;
    o->plane = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Preview

void prehoop_setup_bg(_panel2mode* d) {
  const PrehoopLoopMode* m = static_cast<PrehoopLoopMode*>(d);
  vessabuf_signature = 0;
  if (!panel_load_background(m->background)) return;
  {
    // The block ends the canvas before panel_draw_background runs below.
    BackgroundCanvas canvas;
    if (canvas.ok) {
      // The rows may belong to another group when the preview is opened directly; the group is set
      // up only if it differs.
      if (hoop_table_group != m->group) hoop_setup_grp(m->group);
      const HoopCourseRow* row = hoop_get_cinfo(m->index);
      char text[1024] = "";
      // Each group has its own text resource, with the course as the item: group 2 reads from 560.
      get_string(MKREF(Id(HOOP_DESCRIPTIONS + m->group), unsigned(m->index)), text, sizeof text);
      if (grs_font* f = lock_font(HOOP_PREVIEW_FONT)) {
        const Rect r = field_rect(HOOP_FIELD_DESCRIPTION);
        // Wrapped to the field less 4 pixels, which leaves the 2 pixel margin used below on both
        // sides.
        gr_font_string_wrap(f, text, short(r.right - r.left - 4));
        const grs_clip clip = grd_canvas->gc.clip;
        gr_set_cliprect(r.left, r.top, r.right, r.bottom);
        grd_canvas->gc.fcolor = HOOP_PAPER_INK;
        grd_canvas_table->string(f, text, short(r.left + 2), short(r.top + 2));
        grd_canvas->gc.clip = clip;
        unlock_font(HOOP_PREVIEW_FONT);
      }
      table_font = lock_font(d->font ? d->font : PANEL_FONT);
      hoop_get_cdata(text, sizeof text, m->group, m->index);
      draw_hoop_field_string(text, HOOP_FIELD_TITLE, false);
      Rect name = field_rect(HOOP_FIELD_NAME);
      // The name field holds two lines: a field from 100 to 120 is split at 110, the course name
      // above and the number of hoops below.
      const int half = (name.top + name.bottom) / 2;
      Rect upper = name, lower = name;
      upper.bottom = short(half);
      lower.top = short(half);
      hoop_build_name(text, sizeof text, m->group, m->index);
      draw_in(upper, text, table_font, false);
      // A missing row or a negative count leaves the lower line empty.
      if (row && row->hoops >= 0) {
        char hoops[64];
        std::snprintf(hoops, sizeof hoops, "%d%s", row->hoops, get_temp_string(MKREF(HOOP_TEXTS, 8)));
        draw_in(lower, hoops, table_font, false);
      }
      if (table_font) unlock_font(d->font ? d->font : PANEL_FONT);
      table_font = nullptr;
    }
  }
  panel_draw_background();
}

void prehoop_setup_buttons(_panel2mode* d) {
  PrehoopLoopMode* m = static_cast<PrehoopLoopMode*>(d);
  lesson_setup_buttons(d);
  const _ButtonList* list = d->buttons;
  const int n = panel_action_count(d);
  for (int i = 0; list && i < list->count && i < n; i++) {
    uint8_t* a = static_cast<uint8_t*>(d->panel_data) + PANEL_ACTION_SIZE * size_t(i);
    // The fly button names the course shown, its group in flag bits 5, 6.
    if (a[0] == PANEL_ACT_SELECT && a[1] == 3) {
      a[2] = uint8_t(m->index);
      // Bits 5 and 6 are cleared before the group goes in, so a group left by an earlier preview
      // cannot mix with it: 0x81 with group 2 becomes 0xC1. The group was masked to 0..3 and
      // cannot spill into bit 7.
      a[3] = uint8_t((a[3] & ~0x60) | (m->group << 5));
      d->first_button = i;
    }
  }
  setup_ghost_n_plane_hoop_btn(d, &m->options);
}

void prehoop_cleanup_buttons(_panel2mode* d) {
  clear_ghost_n_plane_hoop_btn(&static_cast<PrehoopLoopMode*>(d)->options);
  lesson_cleanup_buttons(d);
}

// ---------------------------------------------------------------------------
// The summary's panels

int hoop_summary_panel(int group, int index) {
  HoopLoopMode& m = _hoop_loopmode;
  m.group = group & 3;
  m.index = index;
  m.title = HOOP_SUMMARY_TITLE;
  m.bg_id = HOOP_SELECT_BASE;
  m.summary = 1;
  m.answer = 0;
  // Needed beside answer, because 0 is a real answer (fly again) and could not be told from no
  // answer. Leaving without a button gives 2.
  m.answered = 0;
  m.redraw = 0;
  loopmode_switch(&m);
  int32_t value = 0;
  loopmode_go(&value);
  // Cleared only after the loop has ended, so the mode's exit still saw the summary and did not
  // call hoop_shutdown.
  m.summary = 0;
  // Left any other way (Esc goes back to the front end): leave.
  return m.answered ? m.answer : 2;
}

// When a machine is already running, this gives the FBO_NONE code at once instead of a course.
fbocode hoop_selection_panel(int group, int index) { return fbocode_unpack(hoop_panel_start(group, index)); }

void hoop_restore_screen(const uint8_t* palette) {
  // The flight's mode back; the frames after draw both pages again.
  if (GraphicsModeDifferent(terrain_graphics_mode)) set_graphics_mode_wh(terrain_graphics_mode, -1, -1);
  // All 256 colours are set after any mode change, and also when the mode was already right, since
  // the panels may have used other colours.
  gr_set_pal(0, 256, palette);
}

void install_hoop_panels() {
  // The slot number is byte 1 of a hack action, so it must agree with the button data: 0 for the
  // group tabs, 2 for the preview's back button.
  hack_funcs[0] = hoopotron_change_group;
  hack_funcs[2] = hoop_preview_hack;
  hoop_panels.summary_panel = hoop_summary_panel;
  hoop_panels.selection_panel = hoop_selection_panel;
  hoop_panels.restore_screen = hoop_restore_screen;
}
