// The clubhouse's objects as models in cube units (z up, standing on their
// origin): the logbook, the doors, the options console, the radio, the
// game machine, the aircraft stands, the ceiling fan and the furniture;
// their texture lists and textures, drawn in the model palette.
#pragma once

#include <cstdint>
#include <vector>

#include "skins.h"

namespace pilemodels {

enum : int {
  FRONT_LOGBOOK = 6830,
  FRONT_EXIT_DOOR = 6831,
  FRONT_CONSOLE = 6832,
  FRONT_RADIO = 6833,
  FRONT_GAME_MACHINE = 6834,
  FRONT_SECOND_DOOR = 6835,
  // Stands an aircraft can stand on, by location.
  FRONT_PEDESTAL = 6836,
  FRONT_LOW_TABLE = 6837,
  FRONT_CRATE = 6838,
  FRONT_DRUM = 6839,
  FRONT_TYRES = 6840,
  FRONT_PLINTH = 6841,
  FRONT_PLANT = 6842,
  FRONT_BENCH = 6843,
  FRONT_FAN = 6844,  // hangs from its origin; parameter word 0 turns the blades
  FRONT_CABINET = 6845,
  FRONT_WINDSOCK = 6846,
  FRONT_PROPELLER = 6847,
  FRONT_BOARD_FRAME = 6848,
  FRONT_GLOBE = 6849,
  FRONT_RUG = 6850,
  FRONT_FIRST = 6830,
  FRONT_LAST = 6850,
};
// The top of each stand, where its aircraft stands.
constexpr double FRONT_STAND_HEIGHT = 0.22;
constexpr int FRONT_TEXTURE_FIRST = 7100, FRONT_TEXTURE_LAST = 7143;
constexpr int FRONT_MACHINE_SCREEN = 7115;  // 64 x 64

struct FrontModel {
  int id;
  Bytes model;
  std::vector<int> textures;  // the model's list (id + 100), in vtext_tab order
};
std::vector<FrontModel> front_models();
// Textures 7100..7143; font_dir: the pile's font sources (the signs).
std::vector<Texture> front_texture_resources(const std::string& font_dir);

}  // namespace pilemodels
