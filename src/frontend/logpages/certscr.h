// The certificates: after a flight every award it earned is shown as a
// full-screen certificate with the pilot's name and the date, and the
// logbook display shows an award row's certificate again.
#pragma once

#include <cstdint>

#include "logrec.h"
#include "loopmode.h"
#include "panel.h"
#include "res.h"

enum : Id {
  CERT_LESSON_PICTURE = 7571,  // kind 0, with its rectangles 7572
  CERT_LESSON_RECTS = 7572,    // 0 the wording, 1 the date, 2 the name
  CERT_GROUP_PICTURES = 7573,  // kind 1: + group, rectangles at 7580 + group
  CERT_GROUP_RECTS = 7580,
  CERT_OTHER_PICTURES = 7587,  // kind 2: + number, no text
};
constexpr Id CERT_WORDING = 562;  // item: the lesson
constexpr int CERT_LESSON_FONT = 920;
constexpr int CERT_GROUPS = 8;
extern const uint16_t award_fonts[CERT_GROUPS];
extern const uint8_t aw_data[CERT_GROUPS][2];  // 1 the date, 2 the name, 0 nothing

struct CertMode : _loopmode {
  int number;  // the lesson or the group
  int kind;    // 0 lesson, 1 group, 2 the third kind
  PanelFrame slab;
  const char* date;
  char name[LOG_NAME_SIZE];
};
extern CertMode clm;
extern char cert_date[16];
extern Fixpoint save_cert_vols[4];

// "day/month/year" of the start in local time, the year in two digits.
void cert_date_text(int32_t start, char* out, int size);
// The certificate mode for the award; null, with a debug line, when the
// award cannot be shown (a kind above 2, a group outside the tables, a
// missing picture).
_loopmode* setup_cert_loop(const FlightRecord* award);
// Shows the queued awards one after the other and empties the queue.
void show_new_awards();

int16_t cert_lm_enter(_loopmode* m);
int16_t cert_lm_loop(_loopmode* m);
int16_t cert_lm_exit(_loopmode* m);
