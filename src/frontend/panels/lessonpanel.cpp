// The lesson pages and the map of the locations.
#include <cstring>
#include <vector>

#include "blit.h"
#include "dbg.h"
#include "grs.h"
#include "instructor.h"
#include "loopmode.h"
#include "panels.h"
#include "pelor.h"
#include "pelorhooks.h"
#include "qzbytes.h"

int player_exp[PANEL_LESSONS];
const int exp_table[4] = {0, 1, 1, 2};
const int fbo_map_page[MAP_LOCATIONS] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0};

namespace {

_panel2mode data_panel(panel2_callback setup_buttons, panel2_callback cleanup_buttons) {
  _panel2mode m{};
  panel_mode_320x400(&m);
  m.setup_bg = lesson_setup_background;
  m.setup_buttons = setup_buttons;
  m.cleanup_bg = lesson_cleanup_background;
  m.cleanup_buttons = cleanup_buttons;
  m.first_button = PANEL_POINTER_CENTRE;
  return m;
}

void open(_panel2mode* d) {
  const bool running = loopmode_current() != nullptr;
  loopmode_push(d);
  if (!running) loopmode_go(nullptr);
}

// The map panel's table is its own copy: what a visit changes in it is
// gone with the visit.
std::vector<uint8_t> map_actions;
// The map's button displays point into this vector, so it gets its full size before the first
// pointer is taken and is not resized while the list lives.
std::vector<FrameDesc> map_here_frames;
bool map_here_locked = false;

}  // namespace

_panel2mode _lesson_panel = data_panel(lesson_whiteboard_setup_buttons, lesson_cleanup_buttons);
_panel2mode _map_panel = data_panel(map_setup_buttons, map_cleanup_buttons);

// Does the work of open() itself, because the pilot's experience has to be in player_exp before
// loopmode_go starts the panel that draws badges from it.
void lesson_go() {
  int page = 0, lesson = 0;
  get_lesson_pref(page, lesson);
  const unsigned base = unsigned(page) * LESSON_PAGE_STEP;
  if (base < ID_MIN) {
    DbgWarning("Lesson page %d has no panel\n", page);
    return;
  }
  _lesson_panel.bg_id = uint16_t(base);
  // The last visit may have left a button's index or the page turn's setting here; this value lets
  // the set-up choose a lesson again.
  _lesson_panel.first_button = PANEL_POINTER_CENTRE;
  const bool running = loopmode_current() != nullptr;
  loopmode_push(&_lesson_panel);
  pelor_hooks.create_initial_logfile();
  read_instructor_experience(player_exp);
  if (!running) loopmode_go(nullptr);
}

void map_go() {
  // A location outside 0..10 shows the map page of location 0.
  const int where = location >= 0 && location < MAP_LOCATIONS ? location : 0;
  // Locations 5 and 9 are on page 1, base 1080 + 7 = 1087; the others use 1080.
  _map_panel.bg_id = uint16_t(MAP_BASE + 7 * fbo_map_page[where]);
  _map_panel.help = MAP_HELP;
  open(&_map_panel);
}

void lesson_select(_panel2mode* d, fbocode code, bool confirmed) {
  // The inverse of lesson_go's product: base 60 is page 10. Other panels can make lesson
  // selections too, and their base ids are no lesson pages, so they leave the preference alone.
  if (d == &_lesson_panel) set_lesson_pref(d->cur_bg_id / LESSON_PAGE_STEP, code.arg);
  // A confirmed choice needs nothing more, since the caller then leaves the panel with the code.
  if (!confirmed) groundschool_go(code.arg);
}

void lesson_whiteboard_setup_buttons(_panel2mode* d) {
  lesson_setup_buttons(d);
  const FrameDesc* bg = panel_bg ? panel_background() : nullptr;
  grs_canvas board{};
  if (bg) gr_init_canvas(&board, bg->bm.bits, BMT_FLAT8, bg->bm.w, bg->bm.h);
  const bool badges = ResInUse(LESSON_BADGES) && ResIsCompound(LESSON_BADGES) && ResLockData(LESSON_BADGES);
  const _ButtonList* list = d->buttons;
  for (int i = 0; list && i < list->count; i++) {
    const uint8_t* a = panel_action(d, i);
    // Only lesson selections get a badge; the last test also keeps a[2] within player_exp.
    if (!a || a[0] != PANEL_ACT_SELECT || a[1] != 1 || a[2] >= PANEL_LESSONS) continue;
    const int level = player_exp[a[2]];
    // A level outside -1..2 counts as never scored. Level 1 gives index 2 and so badge item 1, the
    // same badge as level 0.
    const Ref badge = MKREF(LESSON_BADGES, unsigned(exp_table[(level < -1 || level > 2 ? -1 : level) + 1]));
    FrameDesc fd;
    const uint8_t* item = badges ? static_cast<const uint8_t*>(RefGetItem(badge)) : nullptr;
    if (item && FrameDescDecode(&fd, item, RefItemSize(badge))) {
      const Rect& r = list->rects[i];
      // Drawn into the background's own pixels as well as on the screen, so the badges are still
      // there when the background is drawn again below.
      for (grs_canvas* c : {bg ? &board : nullptr, grd_screen_canvas}) {
        if (!c) continue;
        gr_push_canvas(c);
        CursorHide(nullptr);
        grs_bitmap bm = fd.bm;
        gri_bitmap_slot(&bm, r.right, r.top, true);
        CursorShow(nullptr);
        gr_pop_canvas();
      }
    }
    // The pointer starts on the first lesson below level 2: with levels 2, 2, 1 that is the third.
    // After a page turn first_button is PANEL_POINTER_STAYS, and no lesson is chosen.
    if (d->first_button == PANEL_POINTER_CENTRE && level != 2) d->first_button = i;
  }
  if (badges) ResUnlockData(LESSON_BADGES);
  if (bg) panel_draw_background();
  d->help = d->bg_id != 0 ? LESSON_HELP : 0;
  if (bg) gr_close_canvas(&board);
}

void map_setup_buttons(_panel2mode* d) {
  lesson_setup_buttons(d);
  const Id b = Id(d->cur_bg_id);
  const int n = panel_action_count(d);
  // Copied while the resource is still locked; without a table n is 0 and the copy is empty.
  map_actions.assign(static_cast<const uint8_t*>(d->panel_data),
                     static_cast<const uint8_t*>(d->panel_data) + PANEL_ACTION_SIZE * size_t(n));
  // The locked table stays as stored; the panel works on its copy.
  if (d->panel_data) ResUnlockData(Id(b + PANEL_ACTIONS));
  d->panel_data = map_actions.empty() ? nullptr : map_actions.data();

  const Id here = Id(b + MAP_HERE);
  map_here_locked = ResInUse(here) && ResIsCompound(here) && ResLockData(here);
  _ButtonList* list = d->buttons;
  const int count = list ? list->count : 0;
  map_here_frames.assign(size_t(count), FrameDesc{});
  for (int i = 0; i < count && i < n; i++) {
    uint8_t* a = &map_actions[PANEL_ACTION_SIZE * size_t(i)];
    // Undoes a mark stored in the table before the present location gets its own. At location 2 a
    // stored 3, 3, 4 becomes the selection 2, 0, 4 again, while 2, 0, 2 becomes 3, 3, 2, whose
    // click only redraws the buttons.
    if (a[0] == PANEL_ACT_REDRAW && a[1] == 3) a[0] = PANEL_ACT_SELECT, a[1] = 0;
    if (a[0] == PANEL_ACT_BACK) d->first_button = i;
    if (a[0] == PANEL_ACT_SELECT && a[1] == 0 && a[2] == location) {
      a[0] = PANEL_ACT_REDRAW;
      a[1] = 3;
      const Ref ref = MKREF(here, unsigned(i));
      const uint8_t* item = map_here_locked ? static_cast<const uint8_t*>(RefGetItem(ref)) : nullptr;
      // If the special picture cannot be read, the button keeps its ordinary looks.
      if (item && FrameDescDecode(&map_here_frames[size_t(i)], item, RefItemSize(ref))) {
        list->displays[i].first.frame = &map_here_frames[size_t(i)];
        list->displays[i].second.frame = &map_here_frames[size_t(i)];
      }
    }
  }
}

void map_cleanup_buttons(_panel2mode* d) {
  const Id b = Id(d->cur_bg_id);
  // Only forgotten, not unlocked: set-up already let go of the resource, and this points into
  // map_actions. That is why lesson_cleanup_buttons does not serve here.
  d->panel_data = nullptr;
  map_actions.clear();
  // The list goes first, since its displays still point at map_here_frames and the pictures locked
  // behind them.
  unlock_res_bm_button_list(d->buttons, Id(b + PANEL_PICTURES), Id(b + PANEL_RECTS), Id(b + PANEL_HILITES));
  if (map_here_locked) ResUnlockData(Id(b + MAP_HERE));
  map_here_locked = false;
  map_here_frames.clear();
}
