// What a visit to the clubhouse asks of the screens and games built apart
// from it: the aircraft information panel, the logbook screens, the
// credits, the guided tour and the fighting game on the game machine. Each
// entry does nothing (no tour is open, nothing is shown) until the program
// fills it.
#pragma once

#include <cstdint>

#include "hotkey.h"
#include "res.h"

struct FboHooks {
  // Panels and screens, pushed over the front end's loop mode.
  void (*planefo_go)(int aircraft);
  // The logbook shelf (hotkey-shaped; data: the first book).
  hotkey_callback shelf_panel_go;
  void (*PilotLogDisplay_go)();
  void (*credits_go)();

  // The guided tour: a tour file is open; it is being recorded; the string
  // it shows (0 none); it waits for a key; start, stop and the frame's
  // step; its hotkey (data as registered).
  bool (*flugenkampf)();
  bool (*kampf_recording)();
  Ref (*flugenstring)();
  bool (*kampf_waiting)();
  void (*flugenkampf_start)();
  void (*flugenkampf_stop)();
  void (*flugenkampf_next)();
  hotkey_callback flugenkampf_hkey;

  // The fighting game: made for a visit (the front-end palette, the
  // location), its frame, its end, and its move keys (data: the move).
  void (*phite_prepare)(const uint8_t* palette, int location);
  void (*phite_tick)();
  void (*phite_over)();
  hotkey_callback phite_hotkey;
};

extern FboHooks fbo_hooks;
void reset_fbo_hooks();
