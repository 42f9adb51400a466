// The program: the game with the folders above filling its hooks.
#include "pelorhooks.h"

int main(int argc, char** argv) {
  install_game_hooks();
  return pelor_program(argc, argv);
}
