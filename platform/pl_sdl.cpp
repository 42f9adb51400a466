// The SDL2 back end: a real window, its events as window messages, and the
// frame shown through the palette, stretched over the client area. In full
// screen the client area is the largest 4:3 rectangle of the desktop, the
// shape of the screens every display mode was made for, centred between
// black bars: the picture keeps its proportions on a wider (or taller)
// desktop, and the pointer is measured from the picture's corner.
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pl_env.h"
#include "pl_internal.h"
#include "pl_keymap.h"

using namespace plat_internal;

namespace {

SDL_Window* gWindow = nullptr;
SDL_Renderer* gRenderer = nullptr;
SDL_Texture* gTexture = nullptr;
int gTexW = 0, gTexH = 0;
std::vector<uint32_t> gRgb;
bool gAltHeld = false;

// The pointer's own warps: SDL goes on reporting the pointer where it was
// until the warp's motion event comes through, and the motions before that
// one are stale. Meanwhile the pointer is where it was warped to, and those
// motions are swallowed. A warp the system never reports ends after a while.
bool gWarpPending = false;
int gWarpX = 0, gWarpY = 0;  // window coordinates
uint32_t gWarpTime = 0;
constexpr uint32_t kWarpPatience = 250;  // ms

bool warp_pending() {
  if (gWarpPending && SDL_GetTicks() - gWarpTime > kWarpPatience) gWarpPending = false;
  return gWarpPending;
}

// The pointer in window coordinates, a pending warp's target included.
void window_pointer(int* x, int* y) {
  if (warp_pending()) {
    *x = gWarpX;
    *y = gWarpY;
  } else {
    SDL_GetMouseState(x, y);
  }
}

// The client area within a window (or renderer output) of w x h.
SDL_Rect client_in(int w, int h) {
  if (!gWin.fullscreen || w <= 0 || h <= 0) return {0, 0, w, h};
  int cw = w, ch = h;
  if (int64_t(w) * 3 > int64_t(h) * 4)
    cw = int(int64_t(h) * 4 / 3);
  else
    ch = int(int64_t(w) * 3 / 4);
  return {(w - cw) / 2, (h - ch) / 2, cw, ch};
}

SDL_Rect client_area() {
  int w = 0, h = 0;
  if (gWindow) SDL_GetWindowSize(gWindow, &w, &h);
  return client_in(w, h);
}

// Window coordinates to client coordinates; in full screen a pointer over a
// bar is at the picture's nearest edge.
void to_client(int* x, int* y) {
  const SDL_Rect c = client_area();
  if (!gWin.fullscreen || c.w <= 0 || c.h <= 0) return;
  *x = SDL_clamp(*x - c.x, 0, c.w - 1);
  *y = SDL_clamp(*y - c.y, 0, c.h - 1);
}

intptr_t client_lparam(int x, int y) {
  to_client(&x, &y);
  return plat_make_lparam(x, y);
}

void key_event(const SDL_KeyboardEvent& k) {
  PlatKey pk = plat_key_from_usage((int)k.keysym.scancode);
  if (!pk.scan) return;
  bool up = k.type == SDL_KEYUP;
  if (pk.vk == 0x12) gAltHeld = !up;
  bool sys = gAltHeld || pk.vk == 0x12;
  uint32_t msg = sys ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
  queue_push(msg, pk.vk, plat_key_data(pk.scan, up, k.repeat != 0, gAltHeld));
}

uintptr_t mk_buttons(uint32_t state) {
  return (uintptr_t)((state & SDL_BUTTON_LMASK ? 0x1 : 0) | (state & SDL_BUTTON_RMASK ? 0x2 : 0) |
                     (state & SDL_BUTTON_MMASK ? 0x10 : 0));
}

void translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      queue_push(WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: queue_push(WM_ACTIVATEAPP, 1, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          gAltHeld = false;
          queue_push(WM_ACTIVATEAPP, 0, 0);
          break;
        case SDL_WINDOWEVENT_CLOSE: queue_push(WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_EXPOSED: queue_push(WM_PAINT, 0, 0); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          const SDL_Rect c = client_in(e.window.data1, e.window.data2);
          queue_push(WM_SIZE, 0, plat_make_lparam(c.w, c.h));
          queue_push(WM_PAINT, 0, 0);
          break;
        }
        case SDL_WINDOWEVENT_RESTORED: gWin.minimized = false; break;
        case SDL_WINDOWEVENT_MINIMIZED: gWin.minimized = true; break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key_event(e.key);
      break;
    case SDL_MOUSEMOTION:
      if (warp_pending()) {
        if (e.motion.x == gWarpX && e.motion.y == gWarpY) gWarpPending = false;
        break;
      }
      queue_push(WM_SETCURSOR, kMainWnd, plat_make_lparam(HTCLIENT, WM_MOUSEMOVE));
      queue_push(WM_MOUSEMOVE, mk_buttons(e.motion.state), client_lparam(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      uint32_t base = e.button.button == SDL_BUTTON_LEFT    ? (uint32_t)WM_LBUTTONDOWN
                      : e.button.button == SDL_BUTTON_RIGHT ? (uint32_t)WM_RBUTTONDOWN
                      : e.button.button == SDL_BUTTON_MIDDLE ? (uint32_t)WM_MBUTTONDOWN
                                                             : 0;
      if (!base) break;
      uint32_t msg = e.type == SDL_MOUSEBUTTONUP ? base + 1 : base;
      queue_push(msg, mk_buttons(SDL_GetMouseState(nullptr, nullptr)), client_lparam(e.button.x, e.button.y));
      break;
    }
    default:
      break;
  }
}

}  // namespace

namespace plat_internal {

bool sdl_init(const char** why) {
  *why = nullptr;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *why = SDL_GetError();
    return false;
  }
  // Without a display SDL falls back on a driver that shows nothing; that
  // is only a display when it was asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy")) && !(asked && !strcmp(asked, driver))) {
    *why = "SDL found no display, only its driver that shows nothing";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  PlatDisplayMode m;
  if (sdl_modes(&m, 1) == 0) {
    *why = "the display offers no mode of any size";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  return true;
}

void sdl_quit() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

bool sdl_create() {
  uint32_t flags = SDL_WINDOW_HIDDEN;
  int w = gWin.w > 0 ? gWin.w : 640, h = gWin.h > 0 ? gWin.h : 480;
  gWindow = SDL_CreateWindow(gWin.title.c_str(), gWin.x, gWin.y, w, h, flags);
  if (!gWindow) return false;
  // Frames are shown at the display's refresh unless VELIVAR_VSYNC=0.
  const char* vsync = plat_env("VELIVAR_VSYNC");
  const bool sync = !(vsync && vsync[0] == '0' && !vsync[1]);
  gRenderer = SDL_CreateRenderer(gWindow, -1, sync ? SDL_RENDERER_PRESENTVSYNC : 0);
  if (!gRenderer) gRenderer = SDL_CreateRenderer(gWindow, -1, SDL_RENDERER_SOFTWARE);
  return true;
}

void sdl_destroy() {
  if (gTexture) SDL_DestroyTexture(gTexture);
  if (gRenderer) SDL_DestroyRenderer(gRenderer);
  if (gWindow) SDL_DestroyWindow(gWindow);
  gTexture = nullptr;
  gRenderer = nullptr;
  gWindow = nullptr;
  gTexW = gTexH = 0;
}

void sdl_show(int cmd) {
  if (!gWindow) return;
  switch (cmd) {
    case PLAT_SW_HIDE: SDL_HideWindow(gWindow); break;
    case PLAT_SW_MINIMIZE: SDL_MinimizeWindow(gWindow); break;
    case PLAT_SW_RESTORE: SDL_RestoreWindow(gWindow); SDL_ShowWindow(gWindow); break;
    default: SDL_ShowWindow(gWindow); SDL_RaiseWindow(gWindow); break;
  }
}

void sdl_apply_geometry() {
  if (!gWindow) return;
  SDL_SetWindowSize(gWindow, gWin.w, gWin.h);
  SDL_SetWindowPosition(gWindow, gWin.x, gWin.y);
}

void sdl_apply_fullscreen() {
  if (gWindow) SDL_SetWindowFullscreen(gWindow, gWin.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void sdl_apply_resizable() {
  if (gWindow) SDL_SetWindowResizable(gWindow, gWin.resizable ? SDL_TRUE : SDL_FALSE);
}

void sdl_poll(bool wait) {
  SDL_Event e;
  if (wait) {
    // Sleeps in the event wait; the timeout only bounds it.
    if (SDL_WaitEventTimeout(&e, 250)) translate(e);
  }
  while (SDL_PollEvent(&e)) translate(e);
}

void sdl_client_size(int* w, int* h) {
  const SDL_Rect c = client_area();
  *w = c.w;
  *h = c.h;
}

void sdl_screen_size(int* w, int* h) {
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(0, &m) == 0) {
    *w = m.w;
    *h = m.h;
  }
}

// The client area's corner on the screen.
void sdl_window_pos(int* x, int* y) {
  if (!gWindow) return;
  SDL_GetWindowPosition(gWindow, x, y);
  const SDL_Rect c = client_area();
  *x += c.x;
  *y += c.y;
}

bool sdl_has_focus() { return gWindow && SDL_GetKeyboardFocus() == gWindow; }

// Focus within our own application only: with a single window there is
// nothing to move it to, and taking it from another program is not ours to do.
void sdl_set_focus() {}

void sdl_release_grab() {
  if (gWindow) SDL_SetWindowGrab(gWindow, SDL_FALSE);
}

void sdl_cursor(int* x, int* y) {
  window_pointer(x, y);
  to_client(x, y);
}

bool sdl_warp(int x, int y) {
  if (!gWindow) return false;
  const SDL_Rect c = client_area();
  int at_x, at_y;
  window_pointer(&at_x, &at_y);
  // Already there: no warp, so no motion to wait for.
  if (at_x == c.x + x && at_y == c.y + y) return true;
  SDL_WarpMouseInWindow(gWindow, c.x + x, c.y + y);
  gWarpPending = true;
  gWarpX = c.x + x;
  gWarpY = c.y + y;
  gWarpTime = SDL_GetTicks();
  return true;
}

void sdl_hide_cursor() { SDL_ShowCursor(SDL_DISABLE); }

int sdl_buttons() {
  uint32_t s = SDL_GetMouseState(nullptr, nullptr);
  return (s & SDL_BUTTON_LMASK ? 1 : 0) | (s & SDL_BUTTON_RMASK ? 2 : 0) | (s & SDL_BUTTON_MMASK ? 4 : 0);
}

void sdl_present(const PlatSurface* s, const uint8_t* palette) {
  if (!gRenderer) return;
  if (!gTexture || gTexW != s->w || gTexH != s->h) {
    if (gTexture) SDL_DestroyTexture(gTexture);
    gTexture = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
    gTexW = s->w;
    gTexH = s->h;
    if (!gTexture) return;
  }
  uint32_t lut[256];
  for (int i = 0; i < 256; i++)
    lut[i] = 0xFF000000u | ((uint32_t)palette[3 * i] << 16) | ((uint32_t)palette[3 * i + 1] << 8) | palette[3 * i + 2];
  void* pix;
  int pitch;
  if (SDL_LockTexture(gTexture, nullptr, &pix, &pitch) != 0) return;
  for (int y = 0; y < s->h; y++) {
    const uint8_t* src = s->pixels + (size_t)y * (size_t)s->pitch;
    uint32_t* dst = (uint32_t*)((uint8_t*)pix + (size_t)y * (size_t)pitch);
    for (int x = 0; x < s->w; x++) dst[x] = lut[src[x]];
  }
  SDL_UnlockTexture(gTexture);
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(gRenderer, &w, &h) != 0) SDL_GetWindowSize(gWindow, &w, &h);
  const SDL_Rect to = client_in(w, h);
  SDL_SetRenderDrawColor(gRenderer, 0, 0, 0, 255);  // the bars
  SDL_RenderClear(gRenderer);
  SDL_RenderCopy(gRenderer, gTexture, nullptr, &to);
  SDL_RenderPresent(gRenderer);
}

int sdl_modes(PlatDisplayMode* out, int max) {
  // Some drivers list a mode of no size; nothing can be shown on it.
  int n = SDL_GetNumDisplayModes(0), k = 0;
  SDL_DisplayMode m;
  for (int i = 0; i < n && k < max; i++)
    if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w > 0 && m.h > 0)
      out[k++] = {m.w, m.h, (int)SDL_BITSPERPIXEL(m.format)};
  // No list: the desktop's own mode is still one to show a frame on.
  if (k == 0 && max > 0 && SDL_GetDesktopDisplayMode(0, &m) == 0 && m.w > 0 && m.h > 0)
    out[k++] = {m.w, m.h, (int)SDL_BITSPERPIXEL(m.format)};
  return k;
}

int sdl_message_box(const char* text, const char* caption, const char* const* buttons, int nbuttons,
                    int escape, bool error) {
  std::vector<SDL_MessageBoxButtonData> b;
  for (int i = 0; i < nbuttons; i++) {
    uint32_t f = 0;
    if (i == 0) f |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (i == escape) f |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    b.push_back({f, i, buttons[i]});
  }
  SDL_MessageBoxData d = {};
  d.flags = error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  d.window = gWindow;
  d.title = caption;
  d.message = text;
  d.numbuttons = nbuttons;
  d.buttons = b.data();
  int hit = -1;
  if (SDL_ShowMessageBox(&d, &hit) != 0) return -1;
  return hit < 0 ? escape : hit;  // closed by the window's close box
}

}  // namespace plat_internal
