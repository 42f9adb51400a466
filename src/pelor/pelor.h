// The game's entry and its event handler.
#pragma once

#include "evhandler.h"
#include "pelorglob.h"
#include "wsshell.h"

class cPelorEventHandler : public cEventHandler {
 public:
  cPelorEventHandler();
  int OnKey(const kbs_event* ev) override;
  void OnMouse(const _qzMouseEvent* ev) override;
  void OnCommand(unsigned command) override;

 private:
  cEventHandler* m_pDefault;
};

// Until the game's own start-up exists: the default location's world from
// start place 0, turning slowly; answers 1 when T asks for the test card.
int RunWorldShow(cWinShell* shell);
// The test card.
int RunTestCard(cWinShell* shell);
