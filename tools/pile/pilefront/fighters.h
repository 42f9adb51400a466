// The game machine's fighters (terr4.res): 10000, whose item 0 is the
// sprites' bare palette record, and 10001, the stick figures 12 x 16:
// items 0..2 the left figure standing, on guard and striking, facing
// right; items 3..5 the right one, facing left.
#pragma once

#include <vector>

#include "frontpile.h"

namespace frontpile {

constexpr int kFighterPaletteRes = 10000, kFighterRes = 10001;
constexpr int kFighterW = 12, kFighterH = 16, kFighterPoses = 3;

Bytes fighter_palette();
std::vector<Bytes> fighter_sprites();

}  // namespace frontpile
