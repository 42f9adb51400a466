// What the shell calls for window input; the game implements it.
#pragma once

#include "kb.h"
#include "mouse.h"

class cEventHandler {
public:
    virtual int OnKey(const kbs_event* ev) = 0;
    virtual void OnMouse(const _qzMouseEvent* ev) = 0;
    virtual void OnCommand(unsigned command) = 0;
    virtual ~cEventHandler() = default;
};
