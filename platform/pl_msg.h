// Window messages as the shell and the devices see them: the numbers of the
// system the program was written for, so traces and tables read the same.
#pragma once
#include <cstdint>

enum : uint32_t {
  WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014, WM_ACTIVATEAPP = 0x001C,
  WM_SETCURSOR = 0x0020, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_KEYLAST = 0x0108,
  WM_COMMAND = 0x0111, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
  WM_MBUTTONDBLCLK = 0x0209, WM_QUERYNEWPALETTE = 0x030F, WM_PALETTECHANGED = 0x0311,
  WM_USER = 0x0400,
};
constexpr uint32_t WM_KEYFIRST = WM_KEYDOWN;

// Virtual keys the shell looks at.
enum : uint32_t {
  VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_SNAPSHOT = 0x2C,
  VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
};

constexpr uint32_t HTCLIENT = 1;

// Key data of a key message: repeat count in bits 0-15, scan code in 16-23,
// Alt held in 29, previous state in 30, released in 31.
inline intptr_t plat_key_data(uint8_t scan, bool up, bool repeat, bool alt) {
  uint32_t d = 1u | ((uint32_t)scan << 16);
  if (alt) d |= 1u << 29;
  if (up || repeat) d |= 1u << 30;
  if (up) d |= 1u << 31;
  return (intptr_t)d;
}
inline intptr_t plat_make_lparam(int lo, int hi) {
  return (intptr_t)(((uint32_t)(uint16_t)hi << 16) | (uint16_t)lo);
}
