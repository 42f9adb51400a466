// The recorder display: a small video recorder drawn over the flight view
// while a logged flight is replayed, with six lamps and a time counter,
// driven by keys (play and pause, faster back and forward, rewind, eject).
// It always works on the flight deck `recording`.
#pragma once

#include <cstdint>

#include "2d.h"
#include "fixpp.h"

// 0 record (never entered), 1 play, 2 off.
extern signed char vcr_mode;
// Lamp states per mode, read when the mode is entered: 0 lit, 1 unlit, 2
// not drawn (mode 2 draws none). Lamps: 0 record, 1 play, 2 back, 3
// forward, 4 rewind, 5 eject.
constexpr int VCR_LAMPS = 6;
extern const signed char orig_vcr_bstate[2][VCR_LAMPS];
extern signed char vcr_bstate[VCR_LAMPS];
// The states last drawn; -1 not yet drawn.
extern signed char old_bstate[VCR_LAMPS];
// Lamp i at (vcr_x[i % 2], vcr_y[i / 2]) from the display's corner, in
// 320x200 coordinates.
extern const short vcr_x[2], vcr_y[3];
// The speed last chosen.
extern Fixpoint vcr_speed;
// Artwork per graphics mode index: item 0 the background, 1..6 the lamps
// lit, 7..12 unlit, 13 the picture after a crash; 7546 item 0 carries the
// artwork's palette.
constexpr int VCR_PALETTE_ART = 7546;
extern const unsigned short vcr_bases[4];
extern const unsigned short led_fonts[4];
struct VcrPoint {
  short x, y;
};
// The counter box per graphics mode index, in that mode's pixels from the
// display's top.
extern const VcrPoint vcr_counter_ul[4], vcr_counter_lr[4];
extern const short vcr_upper_y[4];
// The artwork's palette to the screen's.
extern uint8_t vcr_clut[256];
// Calls left that redraw the whole display; the end-of-tape flag last seen.
extern uint8_t draw_level;
extern unsigned char last_end;

// At the start of each flight: the colour table (an identity table, said
// once, when 7546 has no palette) and the lamps of the current mode.
void init_vcr();
// At the end of each flight: the background let go, the display off.
void shutdown_vcr();
// Once a frame after the cockpit.
void draw_vcr(grs_canvas* canvas);
// Replays flight `flight` of the current pilot's log on the flight deck,
// unpaused.
void vcr_play(int flight);
// Everything drawn again on the next two calls.
void force_vcr_draw();
// The counter's text of a tape time: "h:mm:ss".
void vcr_counter_text(Fixpoint t, char* out, int size);

// Key actions of the flight context (cooked key, context, data): true
// when they acted. record_onoff never does; record_speed's data is the
// direction, -1 back or 1 forward.
bool record_onoff(uint16_t key, uint32_t context, void* data);
bool play_startstop(uint16_t key, uint32_t context, void* data);
bool record_speed(uint16_t key, uint32_t context, void* data);
bool recording_rewind(uint16_t key, uint32_t context, void* data);
bool vcr_eject(uint16_t key, uint32_t context, void* data);
inline void* vcr_direction(int d) { return reinterpret_cast<void*>(intptr_t(d)); }

// Unused by the game: a mode change with its lamps (false when the mode
// stays), the mode stepped 0, 1, 2, 0 without them, and the lamps of the
// current mode taken afresh.
bool set_vcr_mode(signed char mode);
void vcr_mode_func();
void init_vcr_buttons();
