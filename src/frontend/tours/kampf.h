// Guided tours: a recorded walk through the clubhouse replayed with the
// tour's lines in the help strip. The tour file of a location,
// "fborec%02d.raw" (the location in decimal), is a run of 23-byte records
// read and written field by field, little-endian: kind (0 a position, 1
// the next line, 2 the next line and wait for a key), the time since the
// tour clock was last restarted in clock ticks (280 a second), the
// viewer's x, y, z (16.16; a place outside the clubhouse's cells, floor
// to ceiling, is taken to the nearest point inside) and pitch, bank,
// heading (16-bit angles). The tour clock restarts at the start and when
// a wait ends, so times count from the last pause. While a tour plays the front end's UI pump (and so
// its keys and clicks) is off and the keys are read here: any key or
// button ends a wait, Esc stops the tour, Alt+x leaves the game.
#pragma once

#include <cstddef>
#include <cstdint>

#include "3d.h"
#include "pelortimer.h"
#include "res.h"

constexpr size_t KAMPF_RECORD_BYTES = 23;
enum : uint8_t { KAMPF_POSITION = 0, KAMPF_STRING = 1, KAMPF_WAIT = 2 };

struct KampfRecord {
  uint8_t kind;
  uint32_t time;  // ticks
  g3s_vector position;
  g3s_angles orientation;  // pitch, bank, heading
};

void kampf_record_pack(const KampfRecord& r, uint8_t* out);
KampfRecord kampf_record_unpack(const uint8_t* in);
// One record to or from a file descriptor: the writer of the tour
// recording and of the sample tours. Reading answers false at the end of
// the file and for a record cut short.
bool kampf_record_write(int fd, const KampfRecord& r);
bool kampf_record_read(int fd, KampfRecord* r);
// "fborec%02d.raw" of the location.
void kampf_file_name(int location, char* out, size_t size);

// The tour's string resource: item 0 is the prompt shown while it waits.
constexpr Id KAMPF_STRINGS = 602;
// The first line of each location's tour.
extern const Ref kampf_fbo_strings[11];

// Tour state.
extern int kampf_file;              // the open tour file, -1 none
extern uint8_t kampf_playback_flag;  // 1 playing, 0 recording
extern GameTime kampf_start;         // when the tour clock was restarted
extern uint8_t kampf_show_string;
extern Ref kampf_string;
extern uint8_t kampf_waiting;
extern KampfRecord kampf_next;  // read ahead, or being written

void flugenkampf_start();
// Opens the current location's tour for playing (1) or recording (0).
void kampf_secret_start(int playback);
void flugenkampf_stop();
bool flugenkampf();
bool kampf_recording();
// The line shown now (0 none, also for an item past the resource's end).
Ref flugenstring();
bool kampf_is_waiting();
// A front-end frame of an open tour.
void flugenkampf_next();
void kampf_playback();
void kampf_next_string();
void kampf_wait();
void kampf_keyfunc(uint16_t cooked);
void kampf_resume();
void kampf_do_next();
void kampf_punch_record(int kind);

// The tour key's data: wait here, show the next line; any other value
// stops the open tour or starts one with its low byte as the playback flag.
constexpr intptr_t KAMPF_HKEY_WAIT = 0xFECA, KAMPF_HKEY_NEXT_STRING = 0xFEEDBAC;
bool flugenkampf_hkey(uint16_t key, uint32_t context, void* data);
