// Shared between the platform's own files; nothing outside platform/ sees it.
#pragma once
#include <cstdint>
#include <string>

#include "pl_display.h"
#include "pl_window.h"

namespace plat_internal {

struct Win {
  bool exists = false, visible = false, minimized = false, fullscreen = false, resizable = false;
  int x = 0, y = 0, w = 0, h = 0;
  std::string title;
  PlatWndProc proc = nullptr;
};
extern Win gWin;
constexpr PlatWnd kMainWnd = 1;

void queue_push(uint32_t msg, uintptr_t wparam, intptr_t lparam);
bool is_headless();

// SDL back end (pl_sdl.cpp).
// False, with the reason, when SDL has no display to show a window on.
bool sdl_init(const char** why);
void sdl_quit();
bool sdl_create();
void sdl_destroy();
void sdl_show(int cmd);
void sdl_apply_geometry();
void sdl_apply_fullscreen();
void sdl_apply_resizable();
void sdl_poll(bool wait);
void sdl_client_size(int* w, int* h);
void sdl_screen_size(int* w, int* h);
void sdl_window_pos(int* x, int* y);
bool sdl_has_focus();
void sdl_set_focus();
void sdl_release_grab();
void sdl_cursor(int* x, int* y);  // client coordinates
bool sdl_warp(int x, int y);
void sdl_hide_cursor();
int sdl_buttons();
void sdl_present(const PlatSurface* s, const uint8_t* palette);
int sdl_modes(PlatDisplayMode* out, int max);
// Answers the index of the button hit, -1 when no box could be shown;
// Return picks button 0, Esc (or closing the box) the button `escape`.
int sdl_message_box(const char* text, const char* caption, const char* const* buttons, int nbuttons,
                    int escape, bool error);

// Headless back end (pl_headless.cpp).
struct Headless {
  bool active = true;
  int cx = 0, cy = 0;  // pointer, client coordinates
  int buttons = 0;
  bool clipboard = false;
};
extern Headless gHead;
// Queues the scripted events that are due; waiting makes the next ones due.
void script_release(bool waiting);
// The first scripted box answer that is due; false when there is none.
enum BoxAnswer { ANSWER_OK, ANSWER_YES, ANSWER_NO, ANSWER_CHECK };
bool script_take_answer(BoxAnswer* answer);
void headless_frame_presented();

}  // namespace plat_internal
