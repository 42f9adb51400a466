// Keyboard layer start and stop: the window system owns the keyboard.
#include "kb.h"

namespace {
bool kb_started;
}

int kb_startup()
{
    return 0;
}

int kb_shutdown()
{
    kb_started = false;
    return 0;
}
