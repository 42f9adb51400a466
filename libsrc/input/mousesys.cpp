// The mouse layer. The window system owns the pointer: the position is read
// from and written to it through the shell's hooks.
#include "mouse.h"

#include <chrono>
#include <cstdlib>
#include <limits>

namespace {

// A null routine marks a free slot. Slots below mouse_handler_count may be free, so that the
// numbers given out stay valid.
struct MouseHandlerSlot {
    MouseCallfunc routine;
    void* data;
};

// Milliseconds cut to 32 bits wrap after about 49.7 days; apply_velocity works on differences,
// which survive that.
uint32_t default_time()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool mouse_started;
_qzMouseEvent mouse_queue[MOUSE_QUEUE_SIZE];
// Next slot to write. Equal to mouseQueueOut means empty, so the 32 slots hold at most 31 events.
int mouse_queue_in;
MouseHandlerSlot mouse_handlers[MOUSE_HANDLERS];
int mouse_handler_count;
uint16_t mouse_buttons;
int16_t mouse_screen_w;
int16_t mouse_screen_h;
int mouse_xshift;
int mouse_yshift;
uint8_t mouse_flags = 0xFF;
MouseTimeSource mouse_time = default_time;
MouseShellGetState shell_get_state;
MouseShellSetPos shell_set_pos;

int32_t mouse_vel_x, mouse_vel_y;
int32_t mouse_vel_xl = std::numeric_limits<int32_t>::min();
int32_t mouse_vel_yl = std::numeric_limits<int32_t>::min();
int32_t mouse_vel_xh = std::numeric_limits<int32_t>::max();
int32_t mouse_vel_yh = std::numeric_limits<int32_t>::max();
int32_t mouse_frac_x, mouse_frac_y;
uint32_t mouse_last_time;

int16_t clamp16(int64_t v)
{
    if (v < std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    if (v > std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return int16_t(v);
}

// Whole pixels of one axis' movement; the fraction is carried with the
// same sign as the movement.
int64_t velocity_step(int32_t vel, int32_t dt, int32_t* frac)
{
    // The magnitude is shifted, not the signed value, so both directions round towards zero. At
    // 0x18000, or 1.5 pixels per unit, two steps of one unit move 1 pixel with 0x8000 carried,
    // then 2 pixels with nothing carried.
    int64_t f = int64_t(vel) * dt + *frac;
    int64_t sign = f < 0 ? -1 : 1;
    int64_t mag = f < 0 ? -f : f;
    *frac = int32_t(sign * (mag & 0xFFFF));
    return sign * (mag >> 16);
}

// Moves the pointer by velocity times the time since the last call. It runs only when MouseGetXY
// is called or a caller polls an empty queue, so nothing moves between such calls.
void apply_velocity()
{
    uint32_t t = mouse_time();
    // Updating the time at zero velocity keeps the idle time before this call out of later
    // movement.
    if (t == mouse_last_time || (mouse_vel_x == 0 && mouse_vel_y == 0)) {
        mouse_last_time = t;
        return;
    }
    int32_t dt = int32_t(t - mouse_last_time);
    int64_t mx = velocity_step(mouse_vel_x, dt, &mouse_frac_x);
    int64_t my = velocity_step(mouse_vel_y, dt, &mouse_frac_y);
    // Summed in 64 bits and clamped, since a plain cast would wrap: 30000 + 5000 gives 32767.
    MousePutXY(clamp16(mouseInstantX + mx), clamp16(mouseInstantY + my));
    mouse_last_time = t;
}

int32_t clamp_range(int64_t v, int32_t lo, int32_t hi, bool* clamped)
{
    if (v < lo) {
        *clamped = true;
        return lo;
    }
    if (v > hi) {
        *clamped = true;
        return hi;
    }
    return int32_t(v);
}

int set_velocity(int64_t vx, int64_t vy)
{
    // One flag serves both axes: if either is clamped the answer is MOUSE_CLAMPED, yet both values
    // are stored.
    bool clamped = false;
    mouse_vel_x = clamp_range(vx, mouse_vel_xl, mouse_vel_xh, &clamped);
    mouse_vel_y = clamp_range(vy, mouse_vel_yl, mouse_vel_yh, &clamped);
    return clamped ? MOUSE_CLAMPED : MOUSE_OK;
}

void shutdown_at_exit()
{
    MouseShutdown();
}

}  // namespace

int16_t mouseInstantX;
int16_t mouseInstantY;
int mouseQueueOut;

void MouseSetShellHooks(MouseShellGetState get_state, MouseShellSetPos set_pos)
{
    shell_get_state = get_state;
    shell_set_pos = set_pos;
}

int MouseInit(int16_t width, int16_t height)
{
    static bool exit_registered;
    // Set before MouseSetScreen, whose MousePutXY does nothing until the layer has started.
    // Handlers and queue are cleared before that call too, so the motion event it may queue
    // reaches no callback and is the first in the queue.
    mouse_started = true;
    for (MouseHandlerSlot& s : mouse_handlers)
        s = {nullptr, nullptr};
    mouse_handler_count = 0;
    mouse_queue_in = mouseQueueOut = 0;
    mouseInstantX = int16_t(width / 2);
    mouseInstantY = int16_t(height / 2);
    mouse_buttons = 0;
    MouseSetScreen(width, height);
    if (!exit_registered) {
        exit_registered = true;
        std::atexit(shutdown_at_exit);
    }
    return MOUSE_OK;
}

int MouseShutdown()
{
    return MOUSE_OK;
}

int MouseSetScreen(int16_t width, int16_t height)
{
    mouse_screen_w = width;
    mouse_screen_h = height;
    mouse_xshift = mouse_yshift = 0;
    MousePutXY(mouseInstantX, mouseInstantY);
    return MOUSE_OK;
}

int MouseGetXY(int16_t* x, int16_t* y)
{
    if (!mouse_started)
        return MOUSE_NOT_STARTED;
    // Velocity is applied and passed to the shell before the shell's position is read, or the read
    // would miss the move. If the shell answers 0, the last known position and buttons stand.
    apply_velocity();
    int32_t sx = 0, sy = 0, sb = 0;
    if (shell_get_state && shell_get_state(&sx, &sy, &sb)) {
        mouseInstantX = int16_t(sx);
        mouseInstantY = int16_t(sy);
        mouse_buttons = uint16_t(sb);
    }
    *x = mouseInstantX;
    *y = mouseInstantY;
    return MOUSE_OK;
}

int MousePutXY(int16_t x, int16_t y)
{
    if (!mouse_started)
        return MOUSE_NOT_STARTED;
    mouseInstantX = int16_t(x >> mouse_xshift);
    mouseInstantY = int16_t(y >> mouse_yshift);
    if (shell_set_pos)
        shell_set_pos(int32_t(mouseInstantX) << mouse_xshift, int32_t(mouseInstantY) << mouse_yshift);
    if (mouse_flags & MOUSE_FLAG_QUEUE_MOTION) {
        _qzMouseEvent ev{};
        ev.x = mouseInstantX;
        ev.y = mouseInstantY;
        ev.type = MOUSE_MOTION;
        ev.timestamp = mouse_time();
        ev.buttons = uint8_t(mouse_buttons);
        MousePushEvent(ev);
    }
    return MOUSE_OK;
}

int MouseSetTimeSource(MouseTimeSource source)
{
    // A null source would be called on the next event; keep the clock.
    mouse_time = source ? source : default_time;
    return MOUSE_OK;
}

uint32_t MouseGetTime()
{
    return mouse_time();
}

int MouseCheckButton(int button, uint8_t* flag)
{
    if (!mouse_started)
        return MOUSE_NOT_STARTED;
    *flag = (button >= 0 && button < 16) ? uint8_t((mouse_buttons >> button) & 1) : 0;
    return MOUSE_OK;
}

int MousePeekEvent(_qzMouseEvent* ev)
{
    // Applying velocity may queue a motion event through MousePutXY, so emptiness is tested again.
    // While events wait, velocity is left alone here.
    if (mouse_queue_in == mouseQueueOut)
        apply_velocity();
    if (mouse_queue_in == mouseQueueOut)
        return MOUSE_EMPTY;
    *ev = mouse_queue[mouseQueueOut];
    return MOUSE_OK;
}

int MouseNextEvent(_qzMouseEvent* ev)
{
    if (mouse_queue_in == mouseQueueOut)
        apply_velocity();
    if (mouse_queue_in == mouseQueueOut)
        return MOUSE_NONE;
    *ev = mouse_queue[mouseQueueOut];
    mouseQueueOut = (mouseQueueOut + 1) % MOUSE_QUEUE_SIZE;
    return MOUSE_OK;
}

int MouseFlushEvents()
{
    mouseQueueOut = mouse_queue_in;
    return MOUSE_OK;
}

int MousePushEvent(_qzMouseEvent ev)
{
    int result = MOUSE_OK;
    // Kept because mouse_queue_in moves on before the callbacks run. They get the queued event
    // itself, so a change they make can be seen by MouseNextEvent.
    int slot = mouse_queue_in;
    mouse_queue[slot] = ev;
    mouse_queue_in = (mouse_queue_in + 1) % MOUSE_QUEUE_SIZE;
    // The new event is already stored, so a full ring gives up its oldest: with in at 5 and out at
    // 6, in becomes 6 and out 7.
    if (mouse_queue_in == mouseQueueOut) {
        mouseQueueOut = (mouseQueueOut + 1) % MOUSE_QUEUE_SIZE;
        result = MOUSE_DROPPED;
    }
    // Position and buttons follow the event when it is pushed, not when it is read.
    mouseInstantX = ev.x;
    mouseInstantY = ev.y;
    mouse_buttons = ev.buttons;
    // The count is read each time round: a callback may add or remove one.
    for (int i = 0; i < mouse_handler_count; i++)
        if (mouse_handlers[i].routine)
            mouse_handlers[i].routine(&mouse_queue[slot], mouse_handlers[i].data);
    return result;
}

int MouseAddHandler(MouseCallfunc routine, void* data, int* slot)
{
    int i = 0;
    // The lowest free slot is reused before the count grows.
    while (i < mouse_handler_count && mouse_handlers[i].routine)
        i++;
    if (i == mouse_handler_count) {
        if (mouse_handler_count == MOUSE_HANDLERS)
            return MOUSE_NO_SLOT;
        mouse_handler_count++;
    }
    mouse_handlers[i] = {routine, data};
    *slot = i;
    return MOUSE_OK;
}

int MouseRemoveHandler(int slot)
{
    if (slot < 0 || slot >= mouse_handler_count)
        return MOUSE_BAD_SLOT;
    mouse_handlers[slot].routine = nullptr;
    // Only free slots at the end are trimmed. With slots 0 to 2 in use, removing 1 leaves the
    // count at 3, and removing 2 then brings it to 1.
    while (mouse_handler_count > 0 && !mouse_handlers[mouse_handler_count - 1].routine)
        mouse_handler_count--;
    return MOUSE_OK;
}

int MouseConstrainXY(int16_t, int16_t, int16_t, int16_t)
{
    return mouse_started ? MOUSE_OK : MOUSE_NOT_STARTED;
}

int MouseGetBounds(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom)
{
    *left = 0;
    *top = 0;
    *right = mouse_screen_w;
    *bottom = mouse_screen_h;
    return MOUSE_OK;
}

int MouseSetVelocity(int32_t vx, int32_t vy)
{
    return set_velocity(vx, vy);
}

int MouseAddVelocity(int32_t dx, int32_t dy)
{
    // Summed wide so that a push past the 32-bit range clamps, not wraps.
    return set_velocity(int64_t(mouse_vel_x) + dx, int64_t(mouse_vel_y) + dy);
}

int MouseGetVelocity(int32_t* vx, int32_t* vy)
{
    *vx = mouse_vel_x;
    *vy = mouse_vel_y;
    return MOUSE_OK;
}

int MouseSetVelocityRange(int32_t xl, int32_t yl, int32_t xh, int32_t yh)
{
    // The current velocity is not clamped here; the new limits apply from the next
    // MouseSetVelocity or MouseAddVelocity.
    mouse_vel_xl = xl;
    mouse_vel_yl = yl;
    mouse_vel_xh = xh;
    mouse_vel_yh = yh;
    return MOUSE_OK;
}

uint8_t MouseGetFlags()
{
    return mouse_flags;
}

void MouseSetFlags(uint8_t flags)
{
    mouse_flags = flags;
}
