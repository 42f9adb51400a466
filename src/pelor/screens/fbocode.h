// The front end's three-byte answer, and its place in a loop mode's exit
// value: kind in the lowest byte, then the argument, then the flags.
#pragma once

#include <cstdint>

struct fbocode {
  uint8_t kind;   // activity: 0 walk, 1 lesson, 2 free flight, 3 hoop course, 4 playback
  uint8_t arg;
  uint8_t flags;  // FBO_QUIT, ...
};

inline constexpr uint8_t FBO_NONE = 0xFF;  // no choice; after a flight: the same flight again
inline constexpr uint8_t FBO_QUIT = 0x01;  // leave the game

inline constexpr int32_t fbocode_pack(fbocode c) {
  return int32_t(uint32_t(c.kind) | uint32_t(c.arg) << 8 | uint32_t(c.flags) << 16);
}
inline constexpr fbocode fbocode_unpack(int32_t v) {
  const uint32_t u = uint32_t(v);
  return fbocode{uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16)};
}

// Leaving the game: {0xFF, 0xFF, 1}.
inline constexpr fbocode FBO_LEAVE_GAME{FBO_NONE, FBO_NONE, FBO_QUIT};
