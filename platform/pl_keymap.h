// Physical keys (USB HID usage numbers, which is also how the SDL back end
// names them) to PC scan codes of set 1 without the extended bit, and the
// virtual key of the same key; Print Screen is the extended 0x37 (0xB7) and
// Pause 0x7F, neither with a virtual key. Layout-independent by
// construction.
#pragma once
#include <cstdint>

struct PlatKey {
  uint8_t scan;  // 0: not mapped
  uint8_t vk;
};

PlatKey plat_key_from_usage(int usage);
// The virtual key of a set-1 code (the first key with that code).
uint8_t plat_vk_from_scan(uint8_t scan);
