/*
 * Formats debug messages and sends them to stderr, a log file and the text screen, as the bits in
 * gDest say. Messages enter through _WriteLog, _CriticalStr or ShellAssertTrap and go to the
 * installed routine gRtn, by default DefDbgMessageRtn, which builds one line and writes it to the
 * chosen places. DebugLogStartup reads the settings from a profile, and the setters change the
 * same file-level state later. The last part turns window messages, rectangles and points into
 * text held in static buffers, which the next call to the same function overwrites.
 */
#include "wsshared.h"

#include <strings.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mprintf.h"
#include "pl_clock.h"
#include "pl_msgbox.h"
#include "pl_profile.h"

namespace {

uint32_t gDest = 0;
char* gLogName = nullptr;
FILE* gLogFile = nullptr;
bool gStamp = false;
// Marks whether gFirstStamp is set, since 0 is a valid tick count.
bool gStampStarted = false;
uint32_t gFirstStamp = 0, gPrevStamp = 0;
DbgMessageRtn gRtn = DefDbgMessageRtn;
void to_text_screen(const char* text) { mprint(text); }
DbgScreenRtn gScreen = to_text_screen;
bool gInReport = false;

// Leaves gDest alone, so each caller has to settle the file bit itself.
void forget_file() {
  if (gLogFile) fclose(gLogFile);
  gLogFile = nullptr;
  free(gLogName);
  gLogName = nullptr;
}

// The program's own path with its extension replaced by ".log".
std::string default_log_name() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminator, so the string is built from the returned length; a failed read
  // falls back to a fixed name.
  std::string p = n > 0 ? std::string(path, (size_t)n) : std::string("velivar");
  size_t slash = p.rfind('/'), dot = p.rfind('.');
  // Only a dot after the last slash starts an extension: /opt/v1.2/game becomes
  // /opt/v1.2/game.log, while /opt/game.bin becomes /opt/game.log.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.erase(dot);
  return p + ".log";
}

}  // namespace

void DebugLogStartup() {
  char name[261];
  std::string def = default_log_name();
  uint32_t dest = (uint32_t)plat_profile_get_int("DebugOptions", "LogDestinations", 0, "gshell.ini") & 7u;
  plat_profile_get_string("DebugOptions", "LogFile", def.c_str(), name, sizeof name, "gshell.ini");
  gStamp = plat_profile_get_int("DebugOptions", "LogTimeStamp", 0, "gshell.ini") != 0;
  gDest = dest;
  if (dest & LOG_TO_FILE) DebugSetLogFile(name);
}

void SetLogDestinations(uint32_t destinations, const char* file) {
  // Set before the call below, which then adjusts the file bit; asking for a file with a null name
  // ends with that bit cleared.
  gDest = destinations;
  DebugSetLogFile((destinations & LOG_TO_FILE) ? file : nullptr);
}

void DebugSetLogFile(const char* name) {
  // The same name keeps the current log going; passing on would remove the file and lose its
  // lines. Case is ignored in the comparison.
  if (name && gLogName && strcasecmp(name, gLogName) == 0) return;
  forget_file();
  if (name && strcasecmp(name, "con:") == 0) {
    // This name sends the log to the text screen and leaves no file name, so nothing is opened.
    gDest |= LOG_TO_SCREEN;
    return;
  }
  if (name) {
    gDest |= LOG_TO_FILE;
    gLogName = strdup(name);
    // The file itself is made by the first message that needs it, so a run without messages leaves
    // none.
    remove(name);  // each run starts a new log
  } else {
    gDest &= ~LOG_TO_FILE;
  }
}

DbgMessageRtn DebugSetMessageRtn(DbgMessageRtn rtn) {
  DbgMessageRtn old = gRtn;
  gRtn = rtn;
  return old;
}

void DebugSetScreenRtn(DbgScreenRtn rtn) { gScreen = rtn ? rtn : to_text_screen; }
uint32_t DebugLogDestinations() { return gDest; }
const char* DebugLogFileName() { return gLogName; }

void DebugLogReset() {
  forget_file();
  gDest = 0;
  gStamp = gStampStarted = false;
  gFirstStamp = gPrevStamp = 0;
  gRtn = DefDbgMessageRtn;
  gScreen = to_text_screen;
  gInReport = false;
}

void DefDbgMessageRtn(const char* text, const char* file, int line) {
  if (!(gDest & 7u)) return;
  if (!text) text = "";
  const char* base = file ? file : "";
  // Names may come with either separator; the part after the last counts.
  for (const char* p = base; *p; p++)
    if (*p == '\\' || *p == '/') base = p + 1;

  char buf[2048];
  if (!gStamp) {
    // The name is right-aligned in 12 columns and the line number in 4, so main.cpp, 42 and hi
    // give four spaces, then main.cpp(  42): hi. Text beyond the buffer is cut.
    snprintf(buf, sizeof buf, "%12s(%4u): %s\n", base, (unsigned)line, text);
  } else {
    uint32_t now = plat_tick_count();
    if (!gStampStarted) {
      gStampStarted = true;
      gFirstStamp = now;
    }
    // The two figures are ticks since the first message and since the previous one: messages at
    // 5000, 5030 and 5100 give 100 and 70 on the third. Unsigned subtraction keeps the differences
    // right when the tick count wraps.
    snprintf(buf, sizeof buf, "%12s(%4u): %-80s [%7u, %7u]\n", base, (unsigned)line, text,
             (unsigned)(now - gFirstStamp), (unsigned)(now - gPrevStamp));
    gPrevStamp = now;
  }

  if (gDest & LOG_TO_DEBUGGER) fputs(buf, stderr);
  if ((gDest & LOG_TO_FILE) && gLogName) {
    if (!gLogFile) gLogFile = fopen(gLogName, "w");
    if (!gLogFile) {
      // A file that can't be opened is given up until a new name is set, so later messages don't
      // try it again; the other destinations still get this one.
      free(gLogName);
      gLogName = nullptr;
      gDest &= ~LOG_TO_FILE;
    } else {
      fputs(buf, gLogFile);
      // Flushing each line leaves it in the file even if the program crashes next.
      fflush(gLogFile);
    }
  }
  if (gDest & LOG_TO_SCREEN) {
    // The first colon normally follows the line number, so the screen shows the text without file
    // and line.
    const char* colon = strchr(buf, ':');
    if (colon) {
      char shown[80];
      size_t n = strcspn(colon + 1, "\n");
      // 78 characters plus newline and terminator fill the 80 bytes of shown. With stamps on, the
      // text is padded to 80 columns, so the stamp falls past this cut.
      if (n > 78) n = 78;
      memcpy(shown, colon + 1, n);
      shown[n] = '\n';
      shown[n + 1] = 0;
      gScreen(shown);
    }
  }
}

void _WriteLog(const char* text, const char* file, int line) {
  // The routine gets a private copy of up to 1023 characters, so a text held in cFmtStr::sz isn't
  // lost if the routine formats another.
  char copy[1024];
  snprintf(copy, sizeof copy, "%s", text ? text : "");
  if (gRtn) gRtn(copy, file, line);
}

void _CriticalStr(const char* text, const char* file, int line) {
  // A routine that itself reports a critical error would recurse without end; the nested report is
  // dropped instead.
  if (gInReport) return;
  gInReport = true;
  if (!file) file = "Unknown";
  if (gRtn) {
    char copy[1024];
    // Two messages go out, a fixed headline and then the text or a stock sentence, both with the
    // same file and line. Unlike ShellAssertTrap, this returns to the caller.
    gRtn("Assertion Failure!", file, line);
    snprintf(copy, sizeof copy, "%s", text ? text : "An invalid state was detected. Please report the file and line.");
    gRtn(copy, file, line);
  }
  plat_beep();
  plat_beep();
  gInReport = false;
}

void ShellAssertTrap(const char* text, const char* file, int line) {
  char buf[512];
  snprintf(buf, sizeof buf, "%s  File: %s line: %d", text ? text : "", file ? file : "", line);
  // Logged before the box, so the message is recorded even if the program is ended while the box
  // waits.
  if (gRtn) gRtn(buf, file, line);
  // No debugger to break into: the answer only decides nothing here.
  plat_message_box(buf, "Assertion Failed: Trap?", PLAT_MB_YESNO | PLAT_MB_ICONERROR | PLAT_MB_SYSTEMMODAL);
  exit(1);
}

// One buffer serves every cFmtStr, so the text lasts only until the next one is constructed; use
// or copy it first.
char cFmtStr::sz[1024];

cFmtStr::cFmtStr(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(sz, sizeof sz, fmt, ap);
  va_end(ap);
}

namespace {

struct Name {
  uint32_t value;
  const char* name;
};

// The # operator takes the token unexpanded, so an entry prints as its name even if that name is a
// defined macro.
#define N(x, v) {v, #x}
// Lookup is by exact value, so range starts such as WM_USER match only themselves: 0x401 is
// printed as hex.
const Name kMsgs[] = {
    N(WM_NULL, 0x0), N(WM_CREATE, 0x1), N(WM_DESTROY, 0x2), N(WM_MOVE, 0x3), N(WM_SIZE, 0x5),
    N(WM_ACTIVATE, 0x6), N(WM_SETFOCUS, 0x7), N(WM_KILLFOCUS, 0x8), N(WM_ENABLE, 0xA),
    N(WM_SETREDRAW, 0xB), N(WM_SETTEXT, 0xC), N(WM_GETTEXT, 0xD), N(WM_GETTEXTLENGTH, 0xE),
    N(WM_PAINT, 0xF), N(WM_CLOSE, 0x10), N(WM_QUERYENDSESSION, 0x11), N(WM_QUIT, 0x12),
    N(WM_QUERYOPEN, 0x13), N(WM_ERASEBKGND, 0x14), N(WM_SYSCOLORCHANGE, 0x15), N(WM_ENDSESSION, 0x16),
    N(WM_SHOWWINDOW, 0x18), N(WM_WININICHANGE, 0x1A), N(WM_DEVMODECHANGE, 0x1B), N(WM_ACTIVATEAPP, 0x1C),
    N(WM_FONTCHANGE, 0x1D), N(WM_TIMECHANGE, 0x1E), N(WM_CANCELMODE, 0x1F), N(WM_SETCURSOR, 0x20),
    N(WM_MOUSEACTIVATE, 0x21), N(WM_CHILDACTIVATE, 0x22), N(WM_QUEUESYNC, 0x23), N(WM_GETMINMAXINFO, 0x24),
    N(WM_PAINTICON, 0x26), N(WM_ICONERASEBKGND, 0x27), N(WM_NEXTDLGCTL, 0x28), N(WM_SPOOLERSTATUS, 0x2A),
    N(WM_DRAWITEM, 0x2B), N(WM_MEASUREITEM, 0x2C), N(WM_DELETEITEM, 0x2D), N(WM_VKEYTOITEM, 0x2E),
    N(WM_CHARTOITEM, 0x2F), N(WM_SETFONT, 0x30), N(WM_GETFONT, 0x31), N(WM_SETHOTKEY, 0x32),
    N(WM_GETHOTKEY, 0x33), N(WM_QUERYDRAGICON, 0x37), N(WM_COMPAREITEM, 0x39), N(WM_COMPACTING, 0x41),
    N(WM_COMMNOTIFY, 0x44), N(WM_WINDOWPOSCHANGING, 0x46), N(WM_WINDOWPOSCHANGED, 0x47), N(WM_POWER, 0x48),
    N(WM_COPYDATA, 0x4A), N(WM_CANCELJOURNAL, 0x4B), N(WM_NOTIFY, 0x4E), N(WM_INPUTLANGCHANGEREQUEST, 0x50),
    N(WM_INPUTLANGCHANGE, 0x51), N(WM_TCARD, 0x52), N(WM_HELP, 0x53), N(WM_USERCHANGED, 0x54),
    N(WM_NOTIFYFORMAT, 0x55), N(WM_CONTEXTMENU, 0x7B), N(WM_STYLECHANGING, 0x7C), N(WM_STYLECHANGED, 0x7D),
    N(WM_DISPLAYCHANGE, 0x7E), N(WM_GETICON, 0x7F), N(WM_SETICON, 0x80), N(WM_NCCREATE, 0x81),
    N(WM_NCDESTROY, 0x82), N(WM_NCCALCSIZE, 0x83), N(WM_NCHITTEST, 0x84), N(WM_NCPAINT, 0x85),
    N(WM_NCACTIVATE, 0x86), N(WM_GETDLGCODE, 0x87), N(WM_SYNCPAINT, 0x88), N(WM_NCMOUSEMOVE, 0xA0), N(WM_NCLBUTTONDOWN, 0xA1),
    N(WM_NCLBUTTONUP, 0xA2), N(WM_NCLBUTTONDBLCLK, 0xA3), N(WM_NCRBUTTONDOWN, 0xA4), N(WM_NCRBUTTONUP, 0xA5),
    N(WM_NCRBUTTONDBLCLK, 0xA6), N(WM_NCMBUTTONDOWN, 0xA7), N(WM_NCMBUTTONUP, 0xA8),
    N(WM_NCMBUTTONDBLCLK, 0xA9), N(WM_KEYDOWN, 0x100), N(WM_KEYUP, 0x101), N(WM_CHAR, 0x102),
    N(WM_DEADCHAR, 0x103), N(WM_SYSKEYDOWN, 0x104), N(WM_SYSKEYUP, 0x105), N(WM_SYSCHAR, 0x106),
    N(WM_SYSDEADCHAR, 0x107), N(WM_KEYLAST, 0x108), N(WM_IME_STARTCOMPOSITION, 0x10D),
    N(WM_IME_ENDCOMPOSITION, 0x10E), N(WM_IME_COMPOSITION, 0x10F), N(WM_INITDIALOG, 0x110),
    N(WM_COMMAND, 0x111), N(WM_SYSCOMMAND, 0x112), N(WM_TIMER, 0x113), N(WM_HSCROLL, 0x114),
    N(WM_VSCROLL, 0x115), N(WM_INITMENU, 0x116), N(WM_INITMENUPOPUP, 0x117), N(WM_MENUSELECT, 0x11F),
    N(WM_MENUCHAR, 0x120), N(WM_ENTERIDLE, 0x121), N(WM_CTLCOLORMSGBOX, 0x132), N(WM_CTLCOLOREDIT, 0x133),
    N(WM_CTLCOLORLISTBOX, 0x134), N(WM_CTLCOLORBTN, 0x135), N(WM_CTLCOLORDLG, 0x136),
    N(WM_CTLCOLORSCROLLBAR, 0x137), N(WM_CTLCOLORSTATIC, 0x138), N(WM_MOUSEMOVE, 0x200),
    N(WM_LBUTTONDOWN, 0x201), N(WM_LBUTTONUP, 0x202), N(WM_LBUTTONDBLCLK, 0x203), N(WM_RBUTTONDOWN, 0x204),
    N(WM_RBUTTONUP, 0x205), N(WM_RBUTTONDBLCLK, 0x206), N(WM_MBUTTONDOWN, 0x207), N(WM_MBUTTONUP, 0x208),
    N(WM_MBUTTONDBLCLK, 0x209), N(WM_MOUSEWHEEL, 0x20A), N(WM_PARENTNOTIFY, 0x210), N(WM_ENTERMENULOOP, 0x211),
    N(WM_EXITMENULOOP, 0x212), N(WM_NEXTMENU, 0x213), N(WM_SIZING, 0x214), N(WM_CAPTURECHANGED, 0x215),
    N(WM_MOVING, 0x216), N(WM_POWERBROADCAST, 0x218), N(WM_DEVICECHANGE, 0x219), N(WM_MDICREATE, 0x220),
    N(WM_MDIDESTROY, 0x221), N(WM_MDIACTIVATE, 0x222), N(WM_MDIRESTORE, 0x223), N(WM_MDINEXT, 0x224),
    N(WM_MDIMAXIMIZE, 0x225), N(WM_MDITILE, 0x226), N(WM_MDICASCADE, 0x227), N(WM_MDIICONARRANGE, 0x228),
    N(WM_MDIGETACTIVE, 0x229), N(WM_MDISETMENU, 0x230), N(WM_ENTERSIZEMOVE, 0x231), N(WM_EXITSIZEMOVE, 0x232),
    N(WM_DROPFILES, 0x233), N(WM_MDIREFRESHMENU, 0x234), N(WM_IME_SETCONTEXT, 0x281), N(WM_IME_NOTIFY, 0x282),
    N(WM_IME_CONTROL, 0x283), N(WM_IME_COMPOSITIONFULL, 0x284), N(WM_IME_SELECT, 0x285), N(WM_IME_CHAR, 0x286),
    N(WM_IME_KEYDOWN, 0x290), N(WM_IME_KEYUP, 0x291), N(WM_CUT, 0x300), N(WM_COPY, 0x301), N(WM_PASTE, 0x302),
    N(WM_CLEAR, 0x303), N(WM_UNDO, 0x304), N(WM_RENDERFORMAT, 0x305), N(WM_RENDERALLFORMATS, 0x306),
    N(WM_DESTROYCLIPBOARD, 0x307), N(WM_DRAWCLIPBOARD, 0x308), N(WM_PAINTCLIPBOARD, 0x309),
    N(WM_VSCROLLCLIPBOARD, 0x30A), N(WM_SIZECLIPBOARD, 0x30B), N(WM_ASKCBFORMATNAME, 0x30C),
    N(WM_CHANGECBCHAIN, 0x30D), N(WM_HSCROLLCLIPBOARD, 0x30E), N(WM_QUERYNEWPALETTE, 0x30F),
    N(WM_PALETTEISCHANGING, 0x310), N(WM_PALETTECHANGED, 0x311), N(WM_HOTKEY, 0x312), N(WM_PRINT, 0x317),
    N(WM_PRINTCLIENT, 0x318), N(WM_HANDHELDFIRST, 0x358), N(WM_HANDHELDLAST, 0x35F), N(WM_AFXFIRST, 0x360),
    N(WM_AFXLAST, 0x37F), N(WM_PENWINFIRST, 0x380), N(WM_PENWINLAST, 0x38F), N(WM_USER, 0x400),
    N(WM_APP, 0x8000),
};

// Letter and digit keys have no entry, so 0x41 (A) comes out as hex.
const Name kKeys[] = {
    N(VK_LBUTTON, 0x01), N(VK_RBUTTON, 0x02), N(VK_CANCEL, 0x03), N(VK_MBUTTON, 0x04), N(VK_BACK, 0x08),
    N(VK_TAB, 0x09), N(VK_CLEAR, 0x0C), N(VK_RETURN, 0x0D), N(VK_SHIFT, 0x10), N(VK_CONTROL, 0x11),
    N(VK_MENU, 0x12), N(VK_PAUSE, 0x13), N(VK_CAPITAL, 0x14), N(VK_ESCAPE, 0x1B), N(VK_SPACE, 0x20),
    N(VK_PRIOR, 0x21), N(VK_NEXT, 0x22), N(VK_END, 0x23), N(VK_HOME, 0x24), N(VK_LEFT, 0x25), N(VK_UP, 0x26),
    N(VK_RIGHT, 0x27), N(VK_DOWN, 0x28), N(VK_SELECT, 0x29), N(VK_PRINT, 0x2A), N(VK_EXECUTE, 0x2B),
    N(VK_SNAPSHOT, 0x2C), N(VK_INSERT, 0x2D), N(VK_DELETE, 0x2E), N(VK_HELP, 0x2F), N(VK_LWIN, 0x5B),
    N(VK_RWIN, 0x5C), N(VK_APPS, 0x5D), N(VK_NUMPAD0, 0x60), N(VK_NUMPAD1, 0x61), N(VK_NUMPAD2, 0x62),
    N(VK_NUMPAD3, 0x63), N(VK_NUMPAD4, 0x64), N(VK_NUMPAD5, 0x65), N(VK_NUMPAD6, 0x66), N(VK_NUMPAD7, 0x67),
    N(VK_NUMPAD8, 0x68), N(VK_NUMPAD9, 0x69), N(VK_MULTIPLY, 0x6A), N(VK_ADD, 0x6B), N(VK_SEPARATOR, 0x6C),
    N(VK_SUBTRACT, 0x6D), N(VK_DECIMAL, 0x6E), N(VK_DIVIDE, 0x6F), N(VK_F1, 0x70), N(VK_F2, 0x71),
    N(VK_F3, 0x72), N(VK_F4, 0x73), N(VK_F5, 0x74), N(VK_F6, 0x75), N(VK_F7, 0x76), N(VK_F8, 0x77),
    N(VK_F9, 0x78), N(VK_F10, 0x79), N(VK_F11, 0x7A), N(VK_F12, 0x7B), N(VK_F13, 0x7C), N(VK_F14, 0x7D),
    N(VK_F15, 0x7E), N(VK_F16, 0x7F), N(VK_F17, 0x80), N(VK_F18, 0x81), N(VK_F19, 0x82), N(VK_F20, 0x83),
    N(VK_F21, 0x84), N(VK_F22, 0x85), N(VK_F23, 0x86), N(VK_F24, 0x87), N(VK_NUMLOCK, 0x90),
    N(VK_SCROLL, 0x91), N(VK_LSHIFT, 0xA0), N(VK_RSHIFT, 0xA1), N(VK_LCONTROL, 0xA2), N(VK_RCONTROL, 0xA3),
    N(VK_LMENU, 0xA4), N(VK_RMENU, 0xA5), N(VK_PROCESSKEY, 0xE5), N(VK_ATTN, 0xF6), N(VK_CRSEL, 0xF7),
    N(VK_EXSEL, 0xF8), N(VK_EREOF, 0xF9), N(VK_PLAY, 0xFA), N(VK_ZOOM, 0xFB), N(VK_NONAME, 0xFC),
    N(VK_PA1, 0xFD), N(VK_OEM_CLEAR, 0xFE),
};
#undef N

// A linear scan where the first match wins, so the tables need no order; null tells the caller to
// print the number.
const char* find(const Name* t, size_t n, uint32_t v) {
  for (size_t i = 0; i < n; i++)
    if (t[i].value == v) return t[i].name;
  return nullptr;
}

}  // namespace

const char* DebugStrWinMsg(PlatWnd wnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  static char out[256];
  char m[32], w[64], l[128];
  const char* mn = find(kMsgs, sizeof kMsgs / sizeof *kMsgs, msg);
  if (mn)
    snprintf(m, sizeof m, "%s", mn);
  else
    snprintf(m, sizeof m, "0x%lx", (unsigned long)msg);
  uint32_t lp = (uint32_t)lparam;
  if (msg >= 0x100 && msg <= 0x108) {
    const char* kn = find(kKeys, sizeof kKeys / sizeof *kKeys, (uint32_t)wparam);
    if (kn)
      snprintf(w, sizeof w, "%s", kn);
    else
      snprintf(w, sizeof w, "0x%lx", (unsigned long)wparam);
    // The fields are unpacked from the bits: 0xC01E0001 gives tr 1, prev 1, cx 0, ext 0, scan 30
    // (0x1E) and repeat 1.
    snprintf(l, sizeof l, "0x%x (tr %d, prev %d, cx %d, ext %d, scan %d, repeat %d)", lp, (int)(lp >> 31 & 1),
             (int)(lp >> 30 & 1), (int)(lp >> 29 & 1), (int)(lp >> 24 & 1), (int)(lp >> 16 & 0xFF),
             (int)(lp & 0xFFFF));
  } else {
    snprintf(w, sizeof w, "0x%x", (unsigned)wparam);
    snprintf(l, sizeof l, "0x%x", lp);
  }
  snprintf(out, sizeof out, "0x%x, %s, %s, %s", (unsigned)wnd, m, w, l);
  return out;
}

// r must not be null. The buffer is separate from that of _DebugStrWinPt, so one of each fits in a
// single print, but two rectangles would show the same text.
const char* _DebugStrWinRect(const char* label, const ShellRect* r) {
  static char out[64];
  snprintf(out, sizeof out, "%s: %d,%d,%d,%d", label ? label : "", r->left, r->top, r->right, r->bottom);
  return out;
}

const char* _DebugStrWinPt(const char* label, const ShellPoint* p) {
  static char out[64];
  snprintf(out, sizeof out, "%s: %d,%d", label ? label : "", p->x, p->y);
  return out;
}
