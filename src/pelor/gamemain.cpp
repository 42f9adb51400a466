#include <cstdio>

#include "2d.h"
#include "defehand.h"
#include "memall.h"
#include "pelor.h"
#include "scrdump.h"
#include "tmpalloc.h"

namespace {

cPelorEventHandler gHandler;
uint8_t gTempBuffer[TEMP_STACK_SIZE];
MemStack gTempStack;

}  // namespace

cPelorEventHandler::cPelorEventHandler() : m_pDefault(GetDefaultEventHandler()) {}

int cPelorEventHandler::OnKey(const kbs_event* ev) { return m_pDefault ? m_pDefault->OnKey(ev) : 0; }

void cPelorEventHandler::OnMouse(const _qzMouseEvent* ev) {
  if (m_pDefault) m_pDefault->OnMouse(ev);
}

void cPelorEventHandler::OnCommand(unsigned command) {
  // The shell's Print Screen command.
  if (command == 1102) scrdump();
  if (m_pDefault) m_pDefault->OnCommand(command);
}

int GameMain(int argc, char** argv) {
  (void)argc;
  (void)argv;
  gr_set_malloc(MemAlloc);
  gr_set_free(MemFree);
  gTempStack.base = gTempBuffer;
  gTempStack.size = sizeof gTempBuffer;
  MemStackInit(&gTempStack);
  TempMemInit(&gTempStack);

  gpGameShell = ShellGetInstance();
  if (!gpGameShell || !gpGameShell->Init(&gHandler, "pelor95", "Velivar for Windows 95")) return 0;
  if (gr_com_device_init(gpGameShell->GetDisplayDevice(), 16) != 0) return 0;
  if (RunWorldShow(gpGameShell)) return RunTestCard(gpGameShell);
  return 0;
}
