// The shell: the program's entry, its window, message pump and clock.
#pragma once
#include <cstdint>

#include "evhandler.h"
#include "pl_window.h"
#include "wsdisp.h"

typedef void* ShellInstance;  // the program's module instance

struct ShellOSInfo {
  PlatWnd hWnd;
  ShellInstance hInstance;
  ShellInstance hInstance2;
};

enum : uint32_t { SHELL_CMD_CLOSE = 1101, SHELL_CMD_PRINT_SCREEN = 1102 };

class cWinShell {
 public:
  cWinShell(int kind, ShellInstance instance);

  virtual int Init(cEventHandler* handler, const char* class_name, const char* title);
  virtual void SetTimerRate(int ticks_per_second);
  virtual uint32_t GetTime();
  virtual void BeginFrame();
  // 1; 0 from the quit message on when the game takes quitting itself
  // (SetQuitAnswersZero), else the quit message ends the process.
  virtual int PumpMessages();
  virtual void PeekMessages();
  virtual void EndFrame();
  virtual void Quit();
  virtual cWinDispDevice* GetDisplayDevice();
  virtual void GetOSInfo(ShellOSInfo* info);
  virtual int GetMouseState(int32_t* x, int32_t* y, int32_t* buttons);
  virtual int SetMousePos(int32_t x, int32_t y);
  virtual ~cWinShell();

  PlatWnd GetWindow() const { return m_hWnd; }
  const char* GetClassName() const { return m_pszClassName; }
  const char* GetTitle() const { return m_pszTitle; }
  bool IsActive() const { return m_bActive != 0; }
  // On: the pump answers 0 once the quit message came, instead of ending
  // the process, so that the game leaves through its own exit.
  void SetQuitAnswersZero(bool on) { m_bQuitAnswersZero = on; }
  bool QuitAnswersZero() const { return m_bQuitAnswersZero; }
  cEventHandler* GetHandler() const { return m_pHandler; }
  uint32_t ClockStart() const { return m_ClockStart; }
  uint32_t ClockFactor() const { return m_ClockFactor; }

 private:
  friend intptr_t ShellWndProc(cWinShell*, uint32_t, uintptr_t, intptr_t);
  friend int ShellPreTranslate(cWinShell*, const PlatMsg*);
  friend intptr_t ShellWindowProcedure(PlatWnd, uint32_t, uintptr_t, intptr_t);

  cWinDispDevice* m_pDevice = nullptr;
  cEventHandler* m_pHandler = nullptr;
  ShellInstance m_hInstance = nullptr;
  PlatWnd m_hWnd = 0;
  int32_t m_Unused = 0;
  char* m_pszClassName = nullptr;
  char* m_pszTitle = nullptr;
  uint32_t m_ClockStart = 0;
  uint32_t m_ClockFactor = 100;
  int32_t m_bActive = 1;
  bool m_bQuitting = false;  // Quit's own pump takes the quit message quietly
  bool m_bQuitAnswersZero = false;
};

// The process's entry; answers the exit code (0 or 1).
int ShellWinMain(ShellInstance instance, ShellInstance prev, const char* cmd_tail, int show);
cWinShell* ShellCreate(const char* cmd_tail, ShellInstance instance);
cWinShell* ShellGetInstance();
int ShellRunGame(cWinShell* shell, const char* cmd_tail);
int MakeCodeWritable();
void ShellDelete();

// Splits the command tail at runs of blanks after an empty first word:
// at most 31 words in all. The words point into buf.
constexpr int SHELL_MAX_ARGS = 31;
int ShellSplitCommandTail(const char* tail, char* buf, int bufsz, char** argv);

intptr_t ShellWndProc(cWinShell* shell, uint32_t msg, uintptr_t wparam, intptr_t lparam);
int ShellPreTranslate(cWinShell* shell, const PlatMsg* msg);
int ShellMakeMouseEvent(cWinShell* shell, uint32_t msg, uintptr_t wparam, intptr_t lparam, _qzMouseEvent* ev);
// The procedure registered with the window class.
intptr_t ShellWindowProcedure(PlatWnd wnd, uint32_t msg, uintptr_t wparam, intptr_t lparam);

extern int32_t gShellQuitSeen;

// Memory probe of the entry: size and allocator (tests replace them).
extern uint32_t gShellMemoryProbeSize;
typedef void* (*ShellProbeAlloc)(uint32_t size);
void ShellSetProbeAllocator(ShellProbeAlloc alloc);

// The game's entry, supplied by the program.
int GameMain(int argc, char** argv);
