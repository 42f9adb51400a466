// The game's state that its services, the flight and the screens share:
// the shell, the data path and language, and where the program is (front
// end or flight, the video-mode index, the view mode, pause).
#pragma once

#include <cstdint>

#include "datapath.h"

class cWinShell;

extern cWinShell* gpGameShell;
// The game's data-file search path; start-up fills it.
extern Datapath pelorDatapath;
// 0 English, 1 French, 2 German, 3 Italian, 4 Spanish.
extern int which_lang;
constexpr int PELOR_LANGUAGES = 5;

// The disk-full message per language, and the current language's (English
// for a language out of range).
extern const char* const space_message[PELOR_LANGUAGES];
const char* pelor_space_message();

// 1 while the front end runs, 0 in flight.
extern uint8_t in_fbo;
// The flight's video-mode index 0..3 (320x200, 320x400, 640x480, 1024x768).
extern int cur_vid_mode;
// The view mode 0..5; 6 while no cockpit has been built.
extern int curPelorMode;
// 1 while a sortie runs: preference setters do their flight work only then.
extern uint8_t sortie_running;
// The aircraft type 0..4 of the flight (preference 18).
extern int use_aircraft;
// Nothing moves while it is set.
extern uint8_t game_paused;
// 1 while a hoop course runs: the flight's set-up sets it, the recorder
// and the course read it.
extern uint8_t hoops_running;
// The outer loop runs while it is set (1 at start); the end-flight
// operation with the quit request and the quit keys and buttons clear it.
extern uint8_t still_playing_game;
// Set by the superfly switch: no banner, no loading screen, straight into
// free flight.
extern uint8_t just_fly_mode;

// The texture cache's suspend flag; the frame loop sets it, the cache as
// built never reads it.
extern uint8_t cash_suspend_capacitor;
