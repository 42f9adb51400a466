// The fighting game on the game machine's screen: two stick figures drawn
// every frame into the machine screen's texture (resource 7115), so the
// fight is seen on the machine's model. While nobody plays the computer
// fights itself; the player takes the left figure with the move keys, and
// 300 steps without a key give it back to the computer. The game steps 30
// times a second of game time whatever the frame rate; its timers and its
// one key a step count those steps.
#pragma once

#include <cstdint>
#include <vector>

#include "grs.h"
#include "pelortimer.h"
#include "res.h"

enum : Id { PHITE_SCREEN = 7115, PHITE_PALETTE = 10000, PHITE_SPRITES = 10001 };
constexpr int PHITE_STEPS_PER_SECOND = 30;

enum PhiteState : uint8_t { PHITE_OFF = 0, PHITE_NEW_BOUT = 1, PHITE_ATTRACT = 2, PHITE_PLAYER = 3 };

// The moves by number; each is a list of frames ended by a sprite of 255.
enum PhiteMove : uint8_t {
  PHITE_IDLE,
  PHITE_AI_IDLE0,
  PHITE_AI_IDLE1,
  PHITE_AI_IDLE2,
  PHITE_AI_IDLE3,
  PHITE_MOVE_LEFT,
  PHITE_MOVE_RIGHT,
  PHITE_BLOCK,
  PHITE_JUMP_UP,
  PHITE_PUNCH,
  PHITE_KICK,
  PHITE_JUMP_PUNCH,
  PHITE_JUMP_KICK,
  PHITE_MOVES
};
struct PhiteFrame {
  int8_t dx, dy;   // dx is added to the left figure's x, taken from the right one's
  uint8_t left, right;  // sprites: item left, item 3 + right of the sprite set
  uint8_t attack;
  uint8_t vulnerable;  // 5 normal, 0 fully covered
};
constexpr uint8_t PHITE_END = 255;
extern const PhiteFrame* const move[PHITE_MOVES];

// Where the figures keep to, and the health bars (row 3; ends exclusive).
constexpr int PHITE_X_MIN = 4, PHITE_X_MAX = 33, PHITE_Y_MIN = 8, PHITE_Y_MAX = 25, PHITE_GROUND = 24;
constexpr int PHITE_BAR_ROW = 3;
constexpr int PHITE_BAR[2][2] = {{3, 26}, {37, 60}};

struct PhiteGuy {
  int pose, posecount;
  int ouch;  // stunned steps left
  int x, y;
  int health;  // 0..100
};

struct PhiteGame {
  uint8_t state;
  int timer;
  uint8_t engaged;
  uint8_t key_allowed;
  uint8_t half;  // the figures move on every second step
  std::vector<uint8_t> background;
  grs_bitmap* screen;  // the machine screen's texture
  PhiteGuy guys[2];
  uint8_t red, white;
  GameTime origin;  // game time of step 0
  int64_t steps;    // steps run since then
};
extern PhiteGame phite;

// Once a visit: the machine screen, the sprites in the front end's colours
// (palette: its 256 RGB triples), the bar colours; the game is off when the
// screen, the sprites or their palette is missing.
void phite_prepare(const uint8_t* palette, int location);
void phite_over();
// A front-end frame: the steps due by the clock, then the drawing.
void phite_tick();
// One step of the game.
void phite_step();
// The step's parts: the moves (on every second step) and the contact.
void phite_move_guys();
void phite_contact();
void phite_draw();
// A move key 1..9.
void phite_process_key(int key);
bool phite_hotkey(uint16_t key, uint32_t context, void* data);
void reset_guys();
