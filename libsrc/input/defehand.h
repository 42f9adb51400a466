// The input library's handler: keys into the keyboard ring, mouse events
// into the mouse queue.
#pragma once

#include "evhandler.h"

class cDefaultEventHandler : public cEventHandler {
public:
    int OnKey(const kbs_event* ev) override;
    void OnMouse(const _qzMouseEvent* ev) override;
    void OnCommand(unsigned command) override;
};

cDefaultEventHandler* GetDefaultEventHandler();
