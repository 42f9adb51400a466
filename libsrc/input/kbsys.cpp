// The raw key ring and the hardware routines, which have nothing to drive here.
#include "kb.h"

namespace {

constexpr int KB_RING_SIZE = 64;
constexpr kbs_event kEmpty = {KBC_NONE, 0};

kbs_event kb_ring[KB_RING_SIZE];
int kb_head;  // next to take
int kb_tail;  // next free

}  // namespace

kbs_event kbLastEvent = kEmpty;

int KbQueuePush(kbs_event ev)
{
    int next = (kb_tail + 1) % KB_RING_SIZE;
    if (next == kb_head)
        return 0;
    kb_ring[kb_tail] = ev;
    kb_tail = next;
    return 1;
}

kbs_event KbQueuePeek()
{
    if (kb_head == kb_tail)
        return kEmpty;
    kbLastEvent = kb_ring[kb_head];
    return kbLastEvent;
}

kbs_event KbQueuePop()
{
    if (kb_head == kb_tail)
        return kEmpty;
    kbLastEvent = kb_ring[kb_head];
    kb_head = (kb_head + 1) % KB_RING_SIZE;
    return kbLastEvent;
}

void KbQueueFlush()
{
    kb_head = kb_tail = 0;
}

void kb_flush()
{
    KbQueueFlush();
}

bool KbKeyHeld(uint8_t)
{
    return false;
}

void KbSetKeyMode(uint8_t, int, KbKeyModeHandler)
{
}

void KbReadPrepare()
{
}

int KbSetLeds()
{
    return -1;
}
