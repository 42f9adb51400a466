/*
 * Defines the state shared by the services, the flight and the screens with its values at start,
 * and picks the disk-full message for the current language.
 */
#include "pelorglob.h"

cWinShell* gpGameShell = nullptr;
Datapath pelorDatapath = {};
int which_lang = 0;

// The order must follow the numbers of which_lang, since the language is used directly as the
// index.
const char* const space_message[PELOR_LANGUAGES] = {
    "Velivar has run out of disk space.  Please free up additional disk space and restart Velivar.\n",
    "Il n'y plus assez d'espace sur votre disque dur pour Velivar.  Veuillez faire plus de place et relancer "
    "Velivar.\n",
    "Der festplatte ist voll. Machen Sie mehr platz auf der festplatte und bitte fangen Sie nochmal mit Velivar "
    "an.\n",
    "Velivar ha esaurito lo spazio su disco.  Prego libera ulteriore spazio su disco e riavvia Velivar.\n",
    "Velivar ha agotado el espacio del disco. Libera espacio de disco extra y vuelve a empezar el vuelo.\n",
};

const char* pelor_space_message() {
  // The range test keeps a bad language, such as -1 or 5, from reading outside the table.
  return space_message[which_lang >= 0 && which_lang < PELOR_LANGUAGES ? which_lang : 0];
}

uint8_t in_fbo = 0;
int cur_vid_mode = 0;
int curPelorMode = 6;
uint8_t sortie_running = 0;
int use_aircraft = 0;
uint8_t game_paused = 0;
uint8_t hoops_running = 0;
uint8_t still_playing_game = 1;
uint8_t just_fly_mode = 0;

uint8_t cash_suspend_capacitor = 0;
