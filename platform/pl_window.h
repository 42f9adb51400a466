// The main window and its message queue. The program has one window; its
// procedure gets the messages of pl_msg.h.
#pragma once
#include <cstdint>

#include "pl_msg.h"

typedef uintptr_t PlatWnd;  // 0: none
typedef intptr_t (*PlatWndProc)(PlatWnd wnd, uint32_t msg, uintptr_t wparam, intptr_t lparam);

struct PlatMsg {
  PlatWnd wnd;
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
  uint32_t time;  // tick count when the message was queued
};

enum { PLAT_SW_HIDE = 0, PLAT_SW_SHOW = 5, PLAT_SW_MINIMIZE = 6, PLAT_SW_RESTORE = 9 };

// Starts the chosen back end (once). False when it cannot run.
bool plat_init();
void plat_shutdown();

bool plat_register_class(const char* name, PlatWndProc proc);
// Sends WM_CREATE to the class's procedure before it returns; 0 on failure.
PlatWnd plat_create_window(const char* class_name, const char* title, int x, int y, int w, int h);
// Sends WM_DESTROY, then the window is gone.
void plat_destroy_window(PlatWnd wnd);
bool plat_window_exists(PlatWnd wnd);
void plat_show_window(PlatWnd wnd, int cmd);
bool plat_window_visible(PlatWnd wnd);
void plat_move_window(PlatWnd wnd, int x, int y, int w, int h);
void plat_set_fullscreen(PlatWnd wnd, bool on);
void plat_set_resizable(PlatWnd wnd, bool on);
void plat_get_client_size(PlatWnd wnd, int* w, int* h);
void plat_get_screen_size(int* w, int* h);
const char* plat_window_title(PlatWnd wnd);
void plat_invalidate(PlatWnd wnd);

PlatWnd plat_get_focus();
void plat_set_focus(PlatWnd wnd);
void plat_set_foreground_desktop();

bool plat_post_message(PlatWnd wnd, uint32_t msg, uintptr_t wparam, intptr_t lparam);
void plat_post_quit(int code);
intptr_t plat_send_message(PlatWnd wnd, uint32_t msg, uintptr_t wparam, intptr_t lparam);
// Looks at the queue (min = max = 0: any message); remove takes it out.
bool plat_peek_message(PlatMsg* msg, uint32_t min, uint32_t max, bool remove);
// Blocks until a message is queued; never spins.
void plat_wait_message();
intptr_t plat_dispatch_message(const PlatMsg* msg);
// Time of the message last taken out of the queue.
uint32_t plat_message_time();
intptr_t plat_def_window_proc(PlatWnd wnd, uint32_t msg, uintptr_t wparam, intptr_t lparam);
int plat_queue_length();

// The pointer, in screen coordinates, and the window's client origin.
void plat_get_cursor_pos(int* x, int* y);
bool plat_set_cursor_pos(int x, int y);
void plat_screen_to_client(PlatWnd wnd, int* x, int* y);
void plat_client_to_screen(PlatWnd wnd, int* x, int* y);
void plat_hide_cursor();
// Buttons held now: 1 left, 2 right, 4 middle.
int plat_mouse_buttons();

// The clipboard holds nothing the program puts there; emptying it is all
// the shell does. Headless, Print Screen (virtual key 0x2C) going down puts
// the system's copy of the screen there, as on the desktop.
void plat_clipboard_empty();
bool plat_clipboard_has_data();

void plat_beep();
int plat_beep_count();
