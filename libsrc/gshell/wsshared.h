// The shell's own diagnostics: the debug log, the message routine every
// shell message passes through, and the assertion report.
#pragma once
#include <cstdint>

#include "pl_window.h"

typedef void (*DbgMessageRtn)(const char* text, const char* file, int line);

enum : uint32_t { LOG_TO_FILE = 1, LOG_TO_SCREEN = 2, LOG_TO_DEBUGGER = 4 };

// Reads gshell.ini [DebugOptions]; the program calls it once before the
// shell's entry.
void DebugLogStartup();
void SetLogDestinations(uint32_t destinations, const char* file);
void DebugSetLogFile(const char* name);
DbgMessageRtn DebugSetMessageRtn(DbgMessageRtn rtn);
void DefDbgMessageRtn(const char* text, const char* file, int line);
void _WriteLog(const char* text, const char* file, int line);
// The assertion report: the caller goes on afterwards.
void _CriticalStr(const char* text, const char* file, int line);
// The trap report; ends the process. (Named apart from the C library's own
// assertion routine.)
[[noreturn]] void ShellAssertTrap(const char* text, const char* file, int line);

uint32_t DebugLogDestinations();
const char* DebugLogFileName();  // null when none
// Where the log's text-screen lines go: the debug text screen unless
// replaced (null puts it back).
typedef void (*DbgScreenRtn)(const char* text);
void DebugSetScreenRtn(DbgScreenRtn rtn);
// For tests: back to the state before DebugLogStartup.
void DebugLogReset();

#define ShellCritical(text) _CriticalStr((text), __FILE__, __LINE__)
#define ShellLog(text) _WriteLog((text), __FILE__, __LINE__)

// A formatted text in one static buffer of 1,024 bytes.
class cFmtStr {
 public:
  static char sz[1024];
  cFmtStr(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  operator const char*() const { return sz; }
};

struct ShellRect {
  int32_t left, top, right, bottom;
};
struct ShellPoint {
  int32_t x, y;
};

// Trace texts; each answers a static buffer.
const char* DebugStrWinMsg(PlatWnd wnd, uint32_t msg, uintptr_t wparam, intptr_t lparam);
const char* _DebugStrWinRect(const char* label, const ShellRect* r);
const char* _DebugStrWinPt(const char* label, const ShellPoint* p);
