#include "qzrand.h"

namespace {
uint32_t rand_state = 1;
}

void qz_srand(uint32_t seed) { rand_state = seed; }

int qz_rand() {
  // The classic linear congruential step; the top bits are the good ones.
  rand_state = rand_state * 1103515245u + 12345u;
  return int((rand_state >> 16) & 0x7FFF);
}
