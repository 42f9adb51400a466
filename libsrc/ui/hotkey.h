// Hotkeys: cooked key codes bound to callbacks, live by context mask.
#pragma once

#include <cstdint>

#include "array.h"

// True when the callback took the key.
typedef bool (*hotkey_callback)(uint16_t key, uint32_t context, void* data);

struct HotkeyEntry {
  uint32_t context;
  hotkey_callback func;
  void* data;
  char* help;  // the registry's own copy, or null
  int next;    // older binding, -1 ends
};

// The key leads the element: the table hashes and compares it there.
struct HotkeyKey {
  uint16_t key;
  Array entries;
  int newest;  // -1: none
};

// Which bindings are live; the program writes it directly.
extern uint32_t HotkeyContext;

int HotkeyInit(int table_size);
int HotkeyAdd(uint16_t key, uint32_t context, hotkey_callback func, void* data);
int HotkeyAddHelp(uint16_t key, uint32_t context, hotkey_callback func, void* data,
                  const char* help);
// 0 when a binding took the key, 6 when none did.
int HotkeyDispatch(uint16_t key);
// The help text of the first binding left with no context, else null.
const char* HotkeyRemove(uint16_t key, uint32_t context, hotkey_callback func);
int HotkeyDelete(uint16_t key, uint32_t context, hotkey_callback func);
void HotkeyShutdown();
// The key's record (null when it has none), for inspection.
HotkeyKey* HotkeyLookup(uint16_t key);
