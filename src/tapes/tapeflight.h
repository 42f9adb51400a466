// The recorder's part of a flight: its decks made and ended with the
// flight, the ghost and the recorder display with the sortie, through the
// flight loop's hooks.
#pragma once

#include <cstdint>

// Fills the flight hooks' tape entries with the recorder's.
void tapes_install_flight_hooks();
