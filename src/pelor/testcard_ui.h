// The UI toolkit on the test card: buttons, the toolkit's own cursor and a
// hotkey, so the toolkit can be seen working in the window.
#pragma once

#include <cstdint>

// After the mode is set and the mouse layer started.
void TestcardUiStart();
// A cooked key the card took from the keyboard ring.
void TestcardUiKey(uint16_t cooked);
// Once a frame in place of draining the mouse queue.
void TestcardUiPump();
// Around the card's own drawing of the frame.
void TestcardUiBeginDraw();
void TestcardUiEndDraw();
