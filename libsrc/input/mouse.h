// Mouse layer: the event queue filled by the shell, the callbacks run for
// every event, the pointer position and buttons, and the pointer velocity.
#pragma once

#include <cstdint>

// Laid out as the shell fills it: no gaps, 16 bytes.
struct __attribute__((packed)) _qzMouseEvent {
    int16_t x;
    int16_t y;
    uint8_t type;
    uint32_t timestamp;
    uint8_t buttons;
    uint8_t pad[6];
};
static_assert(sizeof(_qzMouseEvent) == 16, "_qzMouseEvent is 16 bytes");

// Event types.
inline constexpr uint8_t MOUSE_MOTION = 0x01;
inline constexpr uint8_t MOUSE_LDOWN = 0x02;
inline constexpr uint8_t MOUSE_LUP = 0x04;
inline constexpr uint8_t MOUSE_RDOWN = 0x08;
inline constexpr uint8_t MOUSE_RUP = 0x10;
inline constexpr uint8_t MOUSE_CDOWN = 0x20;
inline constexpr uint8_t MOUSE_CUP = 0x40;

// Button numbers for MouseCheckButton; the buttons byte holds 1 << number.
inline constexpr int MOUSE_LBUTTON = 0;
inline constexpr int MOUSE_RBUTTON = 1;
inline constexpr int MOUSE_CBUTTON = 2;

// Result codes.
inline constexpr int MOUSE_OK = 0;
inline constexpr int MOUSE_NOT_STARTED = 1;
inline constexpr int MOUSE_EMPTY = 1;      // MousePeekEvent
inline constexpr int MOUSE_DROPPED = 2;    // MousePushEvent: the oldest event was lost
inline constexpr int MOUSE_NONE = 2;       // MouseNextEvent on an empty queue
inline constexpr int MOUSE_NO_SLOT = 3;    // MouseAddHandler: all 16 in use
inline constexpr int MOUSE_BAD_SLOT = 4;   // MouseRemoveHandler
inline constexpr int MOUSE_CLAMPED = 4;    // MouseSetVelocity

inline constexpr int MOUSE_QUEUE_SIZE = 32;
inline constexpr int MOUSE_HANDLERS = 16;

// Flags byte: bit 0 set makes MousePutXY queue a motion event.
inline constexpr uint8_t MOUSE_FLAG_QUEUE_MOTION = 0x01;

typedef void (*MouseCallfunc)(_qzMouseEvent* ev, void* data);
typedef uint32_t (*MouseTimeSource)();

// What the layer needs of the shell; whoever owns the window installs these.
// get_state answers 1 when it filled the position and buttons (window
// focused), else 0; set_pos answers non-zero when the pointer moved.
typedef int (*MouseShellGetState)(int32_t* x, int32_t* y, int32_t* buttons);
typedef int (*MouseShellSetPos)(int32_t x, int32_t y);
void MouseSetShellHooks(MouseShellGetState get_state, MouseShellSetPos set_pos);

extern int16_t mouseInstantX;
extern int16_t mouseInstantY;
extern int mouseQueueOut;

int MouseInit(int16_t width, int16_t height);
int MouseShutdown();
int MouseSetScreen(int16_t width, int16_t height);
int MouseGetXY(int16_t* x, int16_t* y);
int MousePutXY(int16_t x, int16_t y);
int MouseSetTimeSource(MouseTimeSource source);
uint32_t MouseGetTime();
int MouseCheckButton(int button, uint8_t* flag);

int MousePeekEvent(_qzMouseEvent* ev);
int MouseNextEvent(_qzMouseEvent* ev);
int MouseFlushEvents();
int MousePushEvent(_qzMouseEvent ev);

int MouseAddHandler(MouseCallfunc routine, void* data, int* slot);
int MouseRemoveHandler(int slot);

int MouseConstrainXY(int16_t left, int16_t top, int16_t right, int16_t bottom);
int MouseGetBounds(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom);

// Velocity in 16.16 pixels per time unit.
int MouseSetVelocity(int32_t vx, int32_t vy);
int MouseAddVelocity(int32_t dx, int32_t dy);
int MouseGetVelocity(int32_t* vx, int32_t* vy);
int MouseSetVelocityRange(int32_t xl, int32_t yl, int32_t xh, int32_t yh);

// The flags byte (the UI's motion polling clears bit 0).
uint8_t MouseGetFlags();
void MouseSetFlags(uint8_t flags);
