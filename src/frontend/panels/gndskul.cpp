// Ground school: a lesson's teaching movie, played a picture (a segment)
// at a time. The pause list says how many segments follow one another by
// themselves, three seconds apart, before the movie waits for a click.
#include <algorithm>

#include "2d.h"
#include "dbg.h"
#include "exitmsg.h"
#include "loadscr.h"
#include "loopmode.h"
#include "memall.h"
#include "panels.h"
#include "pelortimer.h"
#include "qzbytes.h"
#include "shellframe.h"
#include "timer.h"
#include "wsshell.h"

namespace {

// Called right before every MovieStart and MovieService here, so both see a fresh time.
void movie_clock() {
  // The movie player keeps time by the real-time clock, which nothing else
  // drives here: it follows the shell's.
  tm_fix = int32_t(sys_timer_seconds());
}

GndskulMode make_gndskul() {
  GndskulMode m{};
  panel_mode_320x400(&m);
  m.setup_bg = gndskul_setup_bg;
  m.setup_buttons = gndskul_setup_buttons;
  m.update = gndskul_update;
  m.cleanup_bg = gndskul_cleanup_bg;
  m.cleanup_buttons = gndskul_cleanup_buttons;
  m.resfile = GNDSKUL_FILE;
  m.first_button = 1;
  return m;
}

// False also while no movie is open, so callers need no null check of their own.
bool playing(const GndskulMode* g) { return g->movie && g->movie->playing; }

// Whether set-up took the lock on the pause list, which a lesson may lack; clean-up lets go only
// of what was locked.
bool pauses_locked = false;

// The pause list's first entry, its end and the countdown it starts.
void first_pause(GndskulMode* g) {
  const Id id = Id(GNDSKUL_PAUSES + g->lesson);
  const uint8_t* list = ResInUse(id) ? static_cast<const uint8_t*>(ResGetData(id)) : nullptr;
  // Entries are two bytes, so an odd last byte is dropped: 7 bytes give 6, three entries.
  const uint32_t size = list ? ResSize(id) & ~1u : 0;
  g->pause_entry = list;
  g->pause_end = list ? list + size : nullptr;
  // Without a list the countdown is 0, and the movie waits for a click after each segment.
  g->countdown = list && size >= 2 ? GetLE16(list) : 0;
  g->phase = 0;
}

void clear_pages() {
  for (grs_canvas* c : {grd_screen_canvas, grd_pages >= 2 ? grd_visible_canvas : nullptr}) {
    if (!c) continue;
    gr_push_canvas(c);
    grd_canvas_table->clear(0);
    gr_pop_canvas();
  }
}

}  // namespace

GndskulMode _gndskul = make_gndskul();

// Lesson 35 would take 1600 + 35 = 1635 for its movie, which is lesson 0's pause list.
void groundschool_go(int lesson) {
  // The movies and pause lists of later lessons' ids are other lessons'.
  if (lesson < 0 || lesson >= PANEL_LESSONS) {
    DbgWarning("No ground school for lesson %d\n", lesson);
    return;
  }
  _gndskul.lesson = lesson;
  _gndskul.bg_id = GNDSKUL_BASE;
  // Asked before the push, so that it tells of a loop that was already there; only without one
  // does this call run the machine itself.
  const bool running = loopmode_current() != nullptr;
  loopmode_push(&_gndskul);
  if (!running) loopmode_go(nullptr);
}

void gndskul_setup_bg(_panel2mode* d) {
  GndskulMode* g = static_cast<GndskulMode*>(d);
  g->movie_buffer = static_cast<uint8_t*>(MemAlloc(GNDSKUL_BUFFER));
  if (!g->movie_buffer) {
    ExitWithMessage(1, GNDSKUL_NO_BUFFER);
    return;
  }
  clear_pages();
  const Id pauses = Id(GNDSKUL_PAUSES + g->lesson);
  // The lock is held until clean-up because pause_entry and pause_end point into the list's data.
  pauses_locked = ResInUse(pauses) && ResLockData(pauses);
  first_pause(g);
  g->replay = Rect{0, 0, 0, 0};
  const Ref replay = MKREF(GNDSKUL_REPLAY, unsigned(g->lesson));
  if (ResInUse(GNDSKUL_REPLAY) && ResIsCompound(GNDSKUL_REPLAY) && ResLockData(GNDSKUL_REPLAY)) {
    const uint8_t* r = static_cast<const uint8_t*>(RefGetItem(replay));
    // The rectangle is copied out, so this lock can end at once; an item under 8 bytes leaves it
    // empty.
    if (r && RefItemSize(replay) >= 8) g->replay = Rect{GetLE16s(r), GetLE16s(r + 2), GetLE16s(r + 4), GetLE16s(r + 6)};
    ResUnlockData(GNDSKUL_REPLAY);
  }
  g->segments = 0;
  g->movie = MovieOpenRes(Id(GNDSKUL_MOVIES + g->lesson), g->movie_buffer, GNDSKUL_BUFFER, GNDSKUL_BLOCK);
  if (!g->movie) {
    DbgError(1, GNDSKUL_NO_MOVIE);
    return;
  }
  g->movie->frame_callback = gndskul_vid_cb;
  g->movie->user_byte = 0;
  movie_clock();
  MovieStart(g->movie, grd_screen_canvas);
  // The first segment plays to its end inside set-up, before gndskul_update is first needed.
  gndskul_play_segment(g);
  set_loading_screen(MKREF(Id(GNDSKUL_LOADING + g->lesson), 0), 1);
}

void gndskul_cleanup_bg(_panel2mode* d) {
  GndskulMode* g = static_cast<GndskulMode*>(d);
  // The movie was opened on movie_buffer, so it is closed before the buffer is freed.
  MovieClose(g->movie);
  g->movie = nullptr;
  MemFree(g->movie_buffer);
  g->movie_buffer = nullptr;
  const Id pauses = Id(GNDSKUL_PAUSES + g->lesson);
  if (pauses_locked) ResUnlockData(pauses);
  pauses_locked = false;
  g->pause_entry = g->pause_end = nullptr;
}

void gndskul_setup_buttons(_panel2mode* d) {
  GndskulMode* g = static_cast<GndskulMode*>(d);
  lesson_setup_buttons(d);
  // Byte 6 of the table, the second button's argument byte, receives the lesson. The count is 0
  // when no table is locked, so the test also keeps a null panel_data from being written.
  if (panel_action_count(d) > 1) static_cast<uint8_t*>(d->panel_data)[PANEL_ACTION_SIZE + 2] = uint8_t(g->lesson);
  g->button = new _ButtonGadg();
  ButtonDisplay none{};
  none.kind = BD_NONE;
  if (ButtonGadgInit(&panel_root, g->button, panel_root.r, -1, &none) == 0)
    uiInstallHandler(g->button, UI_EVENT_GADGET, gndskul_button_handler, g, nullptr);
  d->first_button = 1;
}

void gndskul_cleanup_buttons(_panel2mode* d) {
  GndskulMode* g = static_cast<GndskulMode*>(d);
  lesson_cleanup_buttons(d);
  if (g->button) {
    ButtonGadgDestroy(g->button);
    delete g->button;
  }
  g->button = nullptr;
}

// Runs its own frames and returns only when the segment ends, the movie stops or the window is
// closed. With the list 2, 1 the first two segments follow by themselves and the countdown reaches
// 0; a click plays the third, which loads the 1 and raises phase; the fourth follows by itself,
// and from then on each segment needs a click.
void gndskul_play_segment(GndskulMode* g) {
  if (playing(g)) {
    // Cleared before decoding begins, or the 1 left by the previous segment would end the loop
    // below at once.
    g->segment_done = 0;
    MovieDecodeNext(g->movie);
    // A closed window ends the game: the movie does not hold it up.
    while (playing(g) && !g->segment_done && !gShellQuitSeen) {
      shell_begin_frame();
      movie_clock();
      MovieService(g->movie);
      shell_end_frame();
    }
    if (g->countdown == 0) {
      // The last entry's pause is the last: then every segment waits.
      if (g->pause_entry && g->pause_entry + 2 < g->pause_end) {
        g->pause_entry += 2;
        g->countdown = GetLE16(g->pause_entry);
      }
      // Stops at 255: wrapping to 0 would switch off the replay rectangle, which needs a phase
      // above 0.
      if (g->phase < 0xFF) g->phase++;
    } else {
      g->countdown--;
    }
    g->segments++;
  }
  // Stamped even when nothing was playing, so after the movie's end a countdown still running
  // calls here once per wait and not on every update.
  g->last_step = sys_timer();
}

// Code 1 ends the wait in gndskul_play_segment through the global _gndskul, not through the movie
// passed in; the cursor hidden at code 0 comes back then.
void gndskul_vid_cb(Movie*, int code) {
  if (code == 0) CursorHide(nullptr);
  if (code == 1) {
    CursorShow(nullptr);
    _gndskul.segment_done = 1;
  }
}

void gndskul_update(_panel2mode* d) {
  GndskulMode* g = static_cast<GndskulMode*>(d);
  // The looping lesson returns before the countdown is looked at: here it is only started again
  // once its movie has ended.
  if (g->lesson == GNDSKUL_LOOPING) {
    if (!playing(g)) gndskul_restart_movie(g);
    return;
  }
  if (g->countdown != 0 && sys_timer() - g->last_step > GNDSKUL_WAIT) gndskul_play_segment(g);
}

bool gndskul_button_handler(uiEvent* ev, Region*, void* data) {
  GndskulMode* g = static_cast<GndskulMode*>(data);
  if (ev->type != UI_EVENT_GADGET || gadg_kind(ev) != GADG_BUTTON || !(gadg_action(ev) & 0x02)) return false;
  // Worked out before the segment plays: the click that ends the first pause raises phase from 0
  // to 1, and read afterwards it could count as a click on replay.
  const bool inside = g->phase > 0 && RectTestPt(&g->replay, Point{ev->x, ev->y});
  if (playing(g)) gndskul_play_segment(g);
  if (!playing(g) || inside || (g->lesson == GNDSKUL_LOOPING && g->segments == 4)) gndskul_restart_movie(g);
  return false;
}

// Plays no segment itself. Phase goes back to 0 with the pause list, so the replay rectangle is
// dead again until the first pause is passed.
void gndskul_restart_movie(GndskulMode* g) {
  first_pause(g);
  g->segments = 0;
  if (!g->movie) return;
  MovieRewind(g->movie);
  movie_clock();
  MovieStart(g->movie, grd_screen_canvas);
}
