/*
 * Runs the game's window: creates it, pumps its messages, turns input into handler calls and
 * scales mouse positions between client area and display mode. A message taken by PumpMessages
 * goes first to ShellPreTranslate, which may swallow it, then through the platform's dispatch to
 * ShellWindowProcedure, which finds the shell in gShell and hands over to ShellWndProc. There the
 * handler sees it before the shell's own switch, and the display device after that. The
 * constructor must have set gShell before Init, because the window handle is stored through it.
 */
#include "wsshell.h"

#include <cstdlib>
#include <cstring>

#include "mouse.h"
#include "pl_clock.h"
#include "wsddraw.h"
#include "wsshared.h"
#include "wswing.h"

int32_t gShellQuitSeen = 0;

namespace {

cWinShell* gShell = nullptr;  // the one the window procedure talks to

// The mouse layer takes plain functions, so these two forward to the current shell and answer 0
// when there is none.
int mouse_get_state(int32_t* x, int32_t* y, int32_t* buttons) {
  return gShell ? gShell->GetMouseState(x, y, buttons) : 0;
}
int mouse_set_pos(int32_t x, int32_t y) { return gShell ? gShell->SetMousePos(x, y) : 0; }

bool is_key_msg(uint32_t m) { return m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_SYSKEYUP; }
bool is_key_down(uint32_t m) { return m == WM_KEYDOWN || m == WM_SYSKEYDOWN; }

}  // namespace

cWinShell* ShellGetInstance() { return gShell; }

cWinShell::cWinShell(int kind, ShellInstance instance) {
  m_hInstance = instance;
  m_ClockStart = plat_tick_count();
  m_ClockFactor = 100;
  m_bActive = 1;
  gShell = this;
  MouseSetShellHooks(mouse_get_state, mouse_set_pos);
  // Another kind leaves the shell without a device, which is why the methods test m_pDevice before
  // using it.
  if (kind == 0)
    m_pDevice = new cDirectDrawDisplayDevice(this);
  else if (kind == 1)
    m_pDevice = new cWinGDisplayDevice(this);
}

cWinShell::~cWinShell() {
  delete m_pDevice;
  m_pDevice = nullptr;
  free(m_pszClassName);
  free(m_pszTitle);
  if (plat_window_exists(m_hWnd)) plat_destroy_window(m_hWnd);
  // Only the current shell clears the pointer and the hooks, so deleting an older one leaves a
  // newer one connected.
  if (gShell == this) {
    gShell = nullptr;
    MouseSetShellHooks(nullptr, nullptr);
  }
}

int cWinShell::Init(cEventHandler* handler, const char* class_name, const char* title) {
  m_pHandler = handler;
  free(m_pszClassName);
  free(m_pszTitle);
  m_pszClassName = strdup(class_name ? class_name : "");
  m_pszTitle = strdup(title ? title : "");
  if (!plat_register_class(m_pszClassName, ShellWindowProcedure)) return 0;
  int sw, sh;
  plat_get_screen_size(&sw, &sh);
  // The handle is not taken from the return value: ShellWindowProcedure stores it in m_hWnd on
  // WM_CREATE, and the test below tells whether that happened.
  plat_create_window(m_pszClassName, m_pszTitle, 0, 0, sw, sh);
  if (!m_hWnd) {
    _CriticalStr(nullptr, __FILE__, __LINE__);
    return 0;
  }
  // Hidden until the display device sets a mode.
  plat_show_window(m_hWnd, PLAT_SW_HIDE);
  PumpMessages();
  return 1;
}

// Restarts the clock at 0. The factor is ticks per 100 ms: a rate of 280 gives 28, so after 500 ms
// GetTime answers 500 * 28 / 100 = 140. The division drops the last digit of the rate, and a rate
// from 0 to 9 keeps the time at 0.
void cWinShell::SetTimerRate(int ticks_per_second) {
  m_ClockStart = plat_tick_count();
  m_ClockFactor = (uint32_t)(ticks_per_second / 10);
}

uint32_t cWinShell::GetTime() {
  uint32_t ms = plat_tick_count() - m_ClockStart;
  return (uint32_t)(ms * m_ClockFactor) / 100u;
}

void cWinShell::BeginFrame() {
  // The focus is asked for first, since GetMouseState and SetMousePos answer 0 without it.
  if (m_hWnd && plat_get_focus() != m_hWnd) plat_set_focus(m_hWnd);
  PumpMessages();
  if (m_pDevice) m_pDevice->BeginFrame();
}

void cWinShell::EndFrame() {
  if (m_pDevice) m_pDevice->EndFrame();
  PumpMessages();
}

int cWinShell::PumpMessages() {
  // The display lock is given up while messages are handled; RestoreLock later gets the same depth
  // back.
  int depth = m_pDevice ? m_pDevice->BreakLock() : 0;
  PlatMsg msg;
  for (;;) {
    bool waiting = plat_peek_message(&msg, 0, 0, false);
    // While active, the loop ends as soon as the queue is empty. While inactive it stays here, and
    // the caller's frame loop with it. Once gShellQuitSeen is set, later calls leave at this point
    // without dispatching.
    if ((m_bActive && !waiting) || gShellQuitSeen) break;
    if (!waiting) {
      // Inactive: sleep until something arrives; the game stands still.
      plat_wait_message();
      continue;
    }
    // The peek above only looked; this one removes the message.
    plat_peek_message(&msg, 0, 0, true);
    if (msg.message == WM_QUIT) {
      gShellQuitSeen = 1;
      if (m_bQuitting) return 0;  // Quit's own pump: the process is already ending
      if (!m_bQuitAnswersZero) exit(1);
      break;
    }
    if (!ShellPreTranslate(this, &msg)) plat_dispatch_message(&msg);
  }
  if (m_pDevice) m_pDevice->RestoreLock(depth);
  return gShellQuitSeen && m_bQuitAnswersZero ? 0 : 1;
}

void cWinShell::PeekMessages() {
  int depth = m_pDevice ? m_pDevice->BreakLock() : 0;
  plat_peek_message(nullptr, 0, 0, false);
  if (m_pDevice) m_pDevice->RestoreLock(depth);
}

// Dropping the handler first keeps messages still queued from reaching the game. The pump then
// runs until the posted quit message turns up; m_bQuitting makes it answer 0 there, which ends the
// empty loop. If the quit message was seen earlier, only the window is left to destroy.
void cWinShell::Quit() {
  m_pHandler = nullptr;
  if (!gShellQuitSeen && plat_window_exists(m_hWnd)) {
    m_bQuitting = true;
    plat_post_quit(0);
    while (PumpMessages()) {
    }
    m_bQuitting = false;
  }
  if (plat_window_exists(m_hWnd)) plat_destroy_window(m_hWnd);
}

cWinDispDevice* cWinShell::GetDisplayDevice() { return m_pDevice; }

void cWinShell::GetOSInfo(ShellOSInfo* info) {
  info->hWnd = m_hWnd;
  info->hInstance = m_hInstance;
  info->hInstance2 = m_hInstance;
}

namespace {

// Client area to display mode and back; unscaled without a size to scale by.
void client_to_mode(cWinShell* s, int32_t* x, int32_t* y) {
  cWinDispDevice* d = s->GetDisplayDevice();
  int cw, ch;
  plat_get_client_size(s->GetWindow(), &cw, &ch);
  // For example, x 400 in a client area 800 wide becomes 400 * 320 / 800 = 160 in a mode 320 wide.
  if (!d || cw == 0 || ch == 0) return;
  *x = *x * d->ModeProperties().width / cw;
  *y = *y * d->ModeProperties().height / ch;
}

}  // namespace

// Without the focus it answers 0 and leaves the outputs untouched; a null output is skipped.
int cWinShell::GetMouseState(int32_t* x, int32_t* y, int32_t* buttons) {
  if (!m_pDevice || !m_hWnd || plat_get_focus() != m_hWnd) return 0;
  int px, py;
  plat_get_cursor_pos(&px, &py);
  plat_screen_to_client(m_hWnd, &px, &py);
  int32_t mx = px, my = py;
  client_to_mode(this, &mx, &my);
  if (x) *x = mx;
  if (y) *y = my;
  if (buttons) *buttons = plat_mouse_buttons();
  return 1;
}

int cWinShell::SetMousePos(int32_t x, int32_t y) {
  if (!m_pDevice) return 0;
  int mw = m_pDevice->ModeProperties().width, mh = m_pDevice->ModeProperties().height;
  int cw, ch;
  plat_get_client_size(m_hWnd, &cw, &ch);
  int px = x, py = y;
  // The reverse of client_to_mode: x 160 in a mode 320 wide becomes 400 in a client area 800 wide.
  // A mode without a size leaves the position unscaled.
  if (mw != 0 && mh != 0) {
    px = x * cw / mw;
    py = y * ch / mh;
  }
  if (!m_hWnd || plat_get_focus() != m_hWnd) return 0;
  plat_client_to_screen(m_hWnd, &px, &py);
  return plat_set_cursor_pos(px, py) ? 1 : 0;
}

int ShellMakeMouseEvent(cWinShell* shell, uint32_t msg, uintptr_t, intptr_t lparam, _qzMouseEvent* ev) {
  // Indexed by the distance from WM_MOUSEMOVE. The zeros fall on the double-click messages, whose
  // events therefore carry type 0.
  static const uint8_t kType[10] = {0x01, 0x02, 0x04, 0, 0x08, 0x10, 0, 0x20, 0x40, 0};
  memset(ev, 0, sizeof *ev);
  int32_t x = (uint16_t)((uint32_t)lparam & 0xFFFF), y = (uint16_t)((uint32_t)lparam >> 16);
  client_to_mode(shell, &x, &y);
  ev->x = (int16_t)x;
  ev->y = (int16_t)y;
  if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) ev->type = kType[msg - WM_MOUSEMOVE];
  // GetTime's formula applied to the time of the message, so a stamp is on the same scale however
  // long the message waited in the queue.
  ev->timestamp = (uint32_t)((plat_message_time() - shell->ClockStart()) * shell->ClockFactor()) / 100u;
  // Only a press names its button; moves and releases carry 0.
  ev->buttons = msg == WM_LBUTTONDOWN ? 1 : msg == WM_RBUTTONDOWN ? 2 : msg == WM_MBUTTONDOWN ? 4 : 0;
  return 1;
}

// An answer of 1 swallows the message: the pump then does not dispatch it.
int ShellPreTranslate(cWinShell* shell, const PlatMsg* msg) {
  cWinDispDevice* dev = shell->GetDisplayDevice();
  cWinDispDevice::cModeOperations* ops = dev ? dev->ModeOps() : nullptr;
  // The mode hears of the switch here, before dispatch; the 0 lets the message go on to
  // ShellWndProc, which clears m_bActive.
  if (msg->message == WM_ACTIVATEAPP && msg->wparam == 0) {
    if (ops) ops->OnTaskSwitch(0);
    return 0;
  }
  // Press and release are both swallowed, but only the press switches away to the desktop.
  if (is_key_msg(msg->message) && msg->wparam == VK_PAUSE) {
    if (is_key_down(msg->message)) {
      if (ops) ops->OnTaskSwitch(0);
      plat_set_foreground_desktop();
      plat_show_window(shell->GetWindow(), PLAT_SW_MINIMIZE);
    }
    return 1;
  }
  // Acts on the release; the posted command comes back through the handler's OnCommand.
  if (is_key_msg(msg->message) && msg->wparam == VK_SNAPSHOT) {
    if (!is_key_down(msg->message)) {
      plat_clipboard_empty();  // the system's copy of the screen is not wanted
      plat_post_message(shell->GetWindow(), WM_COMMAND, SHELL_CMD_PRINT_SCREEN, 0);
    }
    return 1;
  }
  return 0;
}

intptr_t ShellWndProc(cWinShell* s, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (s->m_bActive && s->m_pHandler) {
    if (is_key_msg(msg)) {

      if (wparam != VK_NUMLOCK && wparam != VK_SCROLL) {
        kbs_event ev;
        // Bits 16 to 23 hold the scan code and bit 31 is set on release. The Alt release posted
        // below thus arrives as code 0x38 with down 0.
        ev.code = (uint8_t)(((uint32_t)lparam >> 16) & 0xFF);
        ev.down = ((uint32_t)lparam & 0x80000000u) ? 0 : 1;
        s->m_pHandler->OnKey(&ev);
      }
    } else if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) {
      _qzMouseEvent ev;
      ShellMakeMouseEvent(s, msg, wparam, lparam, &ev);
      s->m_pHandler->OnMouse(&ev);
    } else if (msg == WM_COMMAND) {
      s->m_pHandler->OnCommand((unsigned)wparam);
    }
  }

  switch (msg) {
    case WM_DESTROY:
      plat_post_quit(0);
      break;
    case WM_ACTIVATEAPP:
      s->m_bActive = (int32_t)wparam;
      if (wparam) {
        PlatMsg dropped;
        plat_peek_message(&dropped, WM_KEYFIRST, WM_KEYLAST, true);
        // Keys let go while another program had the keyboard sent no release here, so Alt, Ctrl
        // and Shift would seem held. The releases are posted rather than sent, so they are handled
        // with m_bActive already set and reach OnKey.
        plat_post_message(s->m_hWnd, WM_SYSKEYUP, VK_MENU, (intptr_t)((0x38u << 16) | 0x80000001u));
        plat_post_message(s->m_hWnd, WM_KEYUP, VK_CONTROL, (intptr_t)((0x1Du << 16) | 0x80000001u));
        plat_post_message(s->m_hWnd, WM_KEYUP, VK_SHIFT, (intptr_t)((0x2Au << 16) | 0x80000001u));
        if (s->m_pDevice && s->m_pDevice->ModeOps()) s->m_pDevice->ModeOps()->OnTaskSwitch(1);
      }
      break;
    case WM_SETCURSOR:
      // Hidden over the client area only; on the frame the message goes on to the default
      // handling.
      if (((uint32_t)lparam & 0xFFFF) == HTCLIENT) {
        plat_hide_cursor();
        return 1;
      }
      break;
    case WM_COMMAND:
      if (wparam == SHELL_CMD_CLOSE) plat_post_message(s->m_hWnd, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
  intptr_t result = 0;
  // A 0 from the device means it has dealt with the message and result is the answer.
  if (s->m_pDevice && s->m_pDevice->WndProc(msg, wparam, lparam, &result) == 0) return result;
  return plat_def_window_proc(s->m_hWnd, msg, wparam, lparam);
}

intptr_t ShellWindowProcedure(PlatWnd wnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  cWinShell* s = gShell;
  if (s && msg == WM_CREATE) {
    s->m_hWnd = wnd;
    return 1;
  }
  // Messages that come before WM_CREATE find no stored handle, and those after the shell is gone
  // find no object.
  if (!s || !s->m_hWnd) return plat_def_window_proc(wnd, msg, wparam, lparam);
  return ShellWndProc(s, msg, wparam, lparam);
}
