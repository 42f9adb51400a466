// The default handler: hands window input to the keyboard and mouse layers.
#include "defehand.h"

int cDefaultEventHandler::OnKey(const kbs_event* ev)
{
    return KbQueuePush(*ev) & 0xFF;
}

void cDefaultEventHandler::OnMouse(const _qzMouseEvent* ev)
{
    MousePushEvent(*ev);
}

void cDefaultEventHandler::OnCommand(unsigned)
{
}

cDefaultEventHandler* GetDefaultEventHandler()
{
    static cDefaultEventHandler handler;
    return &handler;
}
