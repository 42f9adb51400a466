/*
 * Only the mouse is started, its success reported as 1 or 0.
 */
#include "input_standin.h"

#include "mouse.h"

int input_startup() { return MouseInit(320, 200) == MOUSE_OK ? 1 : 0; }
void input_init() {}
void input_shutdown() {}
void headset_startup() {}
void headset_shutdown() {}
