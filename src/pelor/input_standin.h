// Stand-in for the game's input until it lands: the mouse started, nothing
// else.
#pragma once

int input_startup();
void input_init();
void input_shutdown();
void headset_startup();
void headset_shutdown();
