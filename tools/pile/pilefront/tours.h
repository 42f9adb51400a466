// The guided tours, "fborecNN.raw" (NN: the location in decimal), one per
// location, written with the game's own tour record writer: the viewer put
// before the welcome board, a stop there for each greeting, then a walk
// to each of the other objects with a stop before each.
#pragma once

#include <string>

#include "frontpile.h"

namespace frontpile {

// Greetings seen before the walk: locations 0..3 read 602:1..4 from item
// L + 1 on, locations 4..10 602:18..20 from 18, 19 and 20.
int tour_greetings(int location);
// The location's tour written from its building's bytes into folder.
bool write_tour(const std::string& folder, int location, const Bytes& building);

}  // namespace frontpile
