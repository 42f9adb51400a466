/*
 * Runs the program's single window and its message queue, through the sdl_ functions or, headless,
 * purely from memory. Window state lives in gWin, the headless pointer and activation in gHead.
 * Messages enter gQueue mostly by queue_push(), leave through plat_peek_message() and reach the
 * window procedure by plat_dispatch_message(); creating, destroying and sending call the procedure
 * directly. A class must be registered before the window is created, and both steps start the back
 * end if it is not running.
 */
#include "pl_window.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <string>

#include "pl_clock.h"
#include "pl_env.h"
#include "pl_internal.h"
#include "pl_script.h"
#include "pl_sound.h"

namespace plat_internal {
Win gWin;
Headless gHead;
}  // namespace plat_internal

using namespace plat_internal;

namespace {

std::deque<PlatMsg> gQueue;
bool gInitDone = false, gInitOk = false;
std::string gClassName;
PlatWndProc gClassProc = nullptr;
int gBeeps = 0;
uint32_t gMsgTime = 0;

// Gathers input before the queue is read. With a real window the script is released without
// waiting, so wait reaches only sdl_poll().
void pull(bool wait) {
  if (!gInitOk) return;
  if (is_headless()) {
    script_release(wait);
  } else {
    // A script drives the real window too (checks on a virtual display).
    if (plat_script_pending() > 0) script_release(false);
    sdl_poll(wait);
  }
}

// Only 0, 0 means no filter: 0, 5 is the plain range 0 to 5. WM_QUIT is filtered like the rest.
bool in_range(uint32_t m, uint32_t min, uint32_t max) { return (min == 0 && max == 0) || (m >= min && m <= max); }

}  // namespace

namespace plat_internal {

bool is_headless() { return plat_backend() == PLAT_BACKEND_HEADLESS; }

// Stamps each message with the main window and the current tick. A second WM_PAINT is dropped, so
// the pending one keeps its place and time.
void queue_push(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (msg == WM_PAINT) {  // one pending paint is enough
    for (const PlatMsg& m : gQueue)
      if (m.message == WM_PAINT) return;
  }
  gQueue.push_back({kMainWnd, msg, wparam, lparam, plat_tick_count()});
}

}  // namespace plat_internal

// A failed sdl_init() switches to the headless back end instead of failing the start, so later
// code must ask is_headless() afresh and not remember an earlier answer.
bool plat_init() {
  if (gInitDone) return gInitOk;
  // Set before the work, so a nested or repeated call returns at once instead of starting again.
  gInitDone = true;
  const char* why = nullptr;
  if (!is_headless() && !sdl_init(&why)) {
    // No display after all: run headless rather than not at all.
    plat_force_backend(PLAT_BACKEND_HEADLESS);
    fprintf(stderr, "velivar: no display could be opened (%s); running without a window\n",
            why && *why ? why : "unknown reason");
  } else if (is_headless() && !plat_env("VELIVAR_VIDEO")) {
    fprintf(stderr, "velivar: no display; running without a window\n");
  }
  if (const char* f = plat_env("VELIVAR_INPUT")) plat_script_load_file(f);
  gInitOk = true;
  return true;
}

// The window goes first: its procedure still gets WM_DESTROY, and sdl_destroy() runs before
// sdl_quit(). Clearing both flags lets plat_init() start again; the registered class is kept.
void plat_shutdown() {
  if (gWin.exists) plat_destroy_window(kMainWnd);
  if (gInitOk && !is_headless()) sdl_quit();
  gQueue.clear();
  gInitDone = gInitOk = false;
}

bool plat_register_class(const char* name, PlatWndProc proc) {
  if (!name || !*name || !proc || !plat_init()) return false;
  gClassName = name;
  gClassProc = proc;
  return true;
}

PlatWnd plat_create_window(const char* class_name, const char* title, int x, int y, int w, int h) {
  if (!plat_init() || !class_name || gClassName.empty() || strcasecmp(class_name, gClassName.c_str()) != 0)
    return 0;
  if (gWin.exists) return 0;  // one window per program
  // Starts from defaults, so nothing of an earlier window, such as fullscreen or minimized,
  // carries over.
  gWin = Win();
  gWin.title = title ? title : "";
  gWin.x = x;
  gWin.y = y;
  gWin.w = w;
  gWin.h = h;
  gWin.proc = gClassProc;
  if (!is_headless() && !sdl_create()) return 0;
  // Set before WM_CREATE, so the procedure can already use the calls that test for a window.
  gWin.exists = true;
  gWin.proc(kMainWnd, WM_CREATE, 0, 0);
  return kMainWnd;
}

// WM_DESTROY is sent while the window still exists, so the procedure can query it, and a quit it
// posts survives the clearing of the queue.
void plat_destroy_window(PlatWnd wnd) {
  if (wnd != kMainWnd || !gWin.exists) return;
  gWin.proc(kMainWnd, WM_DESTROY, 0, 0);
  if (!is_headless()) sdl_destroy();
  gWin.exists = false;
  // Messages for a window that is gone are dropped; the quit stays.
  for (auto it = gQueue.begin(); it != gQueue.end();) it = it->message == WM_QUIT ? it + 1 : gQueue.erase(it);
}

bool plat_window_exists(PlatWnd wnd) { return wnd == kMainWnd && gWin.exists; }

void plat_show_window(PlatWnd wnd, int cmd) {
  if (!plat_window_exists(wnd)) return;
  // Read before the switch changes the flags that plat_get_focus() looks at.
  bool was_focused = plat_get_focus() == kMainWnd;
  switch (cmd) {
    case PLAT_SW_HIDE: gWin.visible = false; break;
    case PLAT_SW_MINIMIZE: gWin.minimized = true; break;
    case PLAT_SW_RESTORE: gWin.minimized = false; gWin.visible = true; break;
    default: gWin.visible = true; break;
  }
  if (!is_headless()) {
    sdl_show(cmd);
    return;
  }
  // Headless: showing activates, minimising deactivates, as on the desktop.
  if (cmd == PLAT_SW_MINIMIZE && gHead.active) {
    gHead.active = false;
    queue_push(WM_ACTIVATEAPP, 0, 0);
  } else if ((cmd == PLAT_SW_SHOW || cmd == PLAT_SW_RESTORE) && !was_focused) {
    gHead.active = true;
    queue_push(WM_ACTIVATEAPP, 1, 0);
  }
  if (gWin.visible) queue_push(WM_PAINT, 0, 0);
}

bool plat_window_visible(PlatWnd wnd) { return plat_window_exists(wnd) && gWin.visible; }

void plat_move_window(PlatWnd wnd, int x, int y, int w, int h) {
  if (!plat_window_exists(wnd)) return;
  gWin.x = x;
  gWin.y = y;
  gWin.w = w;
  gWin.h = h;
  if (!is_headless()) sdl_apply_geometry();
}

void plat_set_fullscreen(PlatWnd wnd, bool on) {
  if (!plat_window_exists(wnd)) return;
  gWin.fullscreen = on;
  if (!is_headless()) sdl_apply_fullscreen();
}

void plat_set_resizable(PlatWnd wnd, bool on) {
  if (!plat_window_exists(wnd)) return;
  gWin.resizable = on;
  if (!is_headless()) sdl_apply_resizable();
}

// Gives 0 by 0 without a window. A headless 320 by 200 window made fullscreen reports the screen's
// 640 by 480.
void plat_get_client_size(PlatWnd wnd, int* w, int* h) {
  int cw = 0, ch = 0;
  if (plat_window_exists(wnd)) {
    if (is_headless()) {
      if (gWin.fullscreen)
        plat_get_screen_size(&cw, &ch);
      else
        cw = gWin.w, ch = gWin.h;
    } else {
      sdl_client_size(&cw, &ch);
    }
  }
  if (w) *w = cw;
  if (h) *h = ch;
}

void plat_get_screen_size(int* w, int* h) {
  int sw = 640, sh = 480;  // the headless screen
  if (plat_init() && !is_headless()) sdl_screen_size(&sw, &sh);
  if (w) *w = sw;
  if (h) *h = sh;
}

// The pointer leads into gWin.title, so it must not be kept past the next window's creation.
const char* plat_window_title(PlatWnd wnd) { return plat_window_exists(wnd) ? gWin.title.c_str() : ""; }

void plat_invalidate(PlatWnd wnd) {
  if (plat_window_exists(wnd)) queue_push(WM_PAINT, 0, 0);
}

PlatWnd plat_get_focus() {
  if (!gWin.exists || !gWin.visible || gWin.minimized) return 0;
  if (is_headless()) return gHead.active ? kMainWnd : 0;
  return sdl_has_focus() ? kMainWnd : 0;
}

void plat_set_focus(PlatWnd wnd) {
  if (plat_window_exists(wnd) && !is_headless()) sdl_set_focus();
}

void plat_set_foreground_desktop() {
  if (!plat_window_exists(kMainWnd)) return;
  // The desktop takes the foreground: we give up the focus. SDL cannot
  // raise another program's window; it can let go of our grab.
  if (!is_headless()) {
    sdl_release_grab();
  } else if (gHead.active) {
    gHead.active = false;
    queue_push(WM_ACTIVATEAPP, 0, 0);
  }
}

bool plat_post_message(PlatWnd wnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (!plat_window_exists(wnd)) return false;
  queue_push(msg, wparam, lparam);
  return true;
}

// Skips queue_push() to carry window 0: it can be posted with no window, and
// plat_dispatch_message() ignores it.
void plat_post_quit(int code) { gQueue.push_back({0, WM_QUIT, (uintptr_t)code, 0, plat_tick_count()}); }

intptr_t plat_send_message(PlatWnd wnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (!plat_window_exists(wnd)) return 0;
  return gWin.proc(wnd, msg, wparam, lparam);
}

bool plat_peek_message(PlatMsg* msg, uint32_t min, uint32_t max, bool remove) {
  pull(false);
  for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
    if (!in_range(it->message, min, max)) continue;
    if (msg) *msg = *it;
    if (remove) {
      // Noted before the erase, which makes the iterator invalid.
      gMsgTime = it->time;
      gQueue.erase(it);
    }
    return true;
  }
  return false;
}

// A pull may end with nothing queued, so the queue is tested again after each wait.
void plat_wait_message() {
  pull(false);
  while (gQueue.empty()) pull(true);
}

intptr_t plat_dispatch_message(const PlatMsg* msg) {
  if (!msg || !plat_window_exists(msg->wnd)) return 0;
  return gWin.proc(msg->wnd, msg->message, msg->wparam, msg->lparam);
}

intptr_t plat_def_window_proc(PlatWnd wnd, uint32_t msg, uintptr_t, intptr_t) {
  if (msg == WM_CLOSE) plat_destroy_window(wnd);
  return 0;
}

uint32_t plat_message_time() { return gMsgTime; }

int plat_queue_length() { return (int)gQueue.size(); }

// The position is first taken in client coordinates: a headless (10, 20) in a window at (100, 50)
// comes out as (110, 70).
void plat_get_cursor_pos(int* x, int* y) {
  int cx = gHead.cx, cy = gHead.cy;
  if (gInitOk && !is_headless()) sdl_cursor(&cx, &cy);
  plat_client_to_screen(kMainWnd, &cx, &cy);
  if (x) *x = cx;
  if (y) *y = cy;
}

bool plat_set_cursor_pos(int x, int y) {
  if (!gWin.exists) return false;
  plat_screen_to_client(kMainWnd, &x, &y);
  if (!is_headless()) return sdl_warp(x, y);
  gHead.cx = x;
  gHead.cy = y;
  return true;
}

// The window's client corner on the screen; (0, 0) without a window or in headless fullscreen,
// where both coordinate systems coincide.
static void origin(int* ox, int* oy) {
  *ox = *oy = 0;
  if (!gWin.exists) return;
  if (is_headless()) {
    if (!gWin.fullscreen) *ox = gWin.x, *oy = gWin.y;
  } else {
    sdl_window_pos(ox, oy);
  }
}

void plat_screen_to_client(PlatWnd, int* x, int* y) {
  int ox, oy;
  origin(&ox, &oy);
  *x -= ox;
  *y -= oy;
}

void plat_client_to_screen(PlatWnd, int* x, int* y) {
  int ox, oy;
  origin(&ox, &oy);
  *x += ox;
  *y += oy;
}

void plat_hide_cursor() {
  if (gInitOk && !is_headless()) sdl_hide_cursor();
}

int plat_mouse_buttons() {
  if (gInitOk && !is_headless()) return sdl_buttons();
  return gHead.buttons;
}

void plat_clipboard_empty() { gHead.clipboard = false; }
bool plat_clipboard_has_data() { return gHead.clipboard; }

void plat_beep() {
  // Counted first, so silent beeps count too.
  gBeeps++;
  if (plat_snd_beep()) return;
  // No mixer open: the terminal's bell, where there is a terminal to hear.
  if (isatty(2)) fputs("\a", stderr);
}
int plat_beep_count() { return gBeeps; }
