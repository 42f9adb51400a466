// The program's random numbers: 15 bits (0..32,767) from one seedable
// generator, so that runs repeat.
#pragma once
#include <cstdint>

constexpr int QZ_RAND_MAX = 32767;

void qz_srand(uint32_t seed);  // the start is as after qz_srand(1)
int qz_rand();
