// Scripted input (VELIVAR_INPUT): the headless back end's only input; with
// the SDL back end it comes on top of the real events. One event per line:
//   <frame> key <scan> down|up [vk] a key by set-1 code (0x1E or 30), with
//                                  the virtual key of the first key of that
//                                  code unless given; 0x80..0xDF are the
//                                  extended forms (Print Screen 0xB7),
//                                  Pause is 0x7F
//   <frame> press <scan>           down, then up
//   <frame> move <x> <y>           pointer to client x, y
//   <frame> button left|right|middle down|up
//   <frame> activate 0|1           the application loses or gets the focus
//   <frame> close                  the window's close box
//   <frame> capture <name>         the last frame to <capture folder>/<name>.png
//   <frame> answer ok|yes|no|check the next message box's answer (check: the
//                                  reminder's "don't show again" choice)
// <frame> is the count of frames presented when the event is due. '#'
// starts a comment. While a script is loaded, message boxes are never put
// on the screen: each takes the first answer that is due, in script order,
// or, with none due, its close answer (OK; No of a Yes/No box; the
// reminder's OK without the tick), so a scripted run never stops at a box. While the program waits for input (inactive), the next
// events are due at once; with none left the window is closed. The window
// also closes itself 3000 frames after the last scripted event (headless).
#pragma once

#include <cstddef>

// Adds the lines of a script; answers false on a line it cannot read (the
// lines before it stay): a number that does not fit 32 bits, or a NUL byte
// (the second form's text may hold one).
bool plat_script_load_text(const char* text);
bool plat_script_load_text(const char* text, size_t length);
bool plat_script_load_file(const char* path);
void plat_script_clear();
int plat_script_pending();
// Whether a script was loaded (its events may all be spent).
bool plat_script_loaded();
