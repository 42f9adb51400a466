// The game's side of the two seams below it: what the flight model asks of
// the game (physserv.h) and what world loading asks (loopserv.h).
#pragma once

#include <string>

#include "loopserv.h"
#include "physworld.h"

// The terrain of the loaded world (terrain_function_for_physics) and the
// g-force grey-out of the palette effects. Each later part of the game
// fills its own routes; until then a route does what the headless one
// does, without writing anything down.
class PelorPhysics : public WorldPhysics {
 public:
  void do_gray_out(long grey, long black) override;
  uint32_t clock_ms() override;
};

// Files along pelorDatapath; a full disk ends the program with the
// language's disk-full message.
class PelorLoop : public LoopServices {
 public:
  bool find_data_file(const char* name, std::string& found) override;
  void disk_full() override;
};

PelorPhysics& pelor_physics();
PelorLoop& pelor_loop();
// Makes both the services in use (MOVRA_init takes the physics one too).
void install_game_services();
