// The guidance arrow: a small solid 3D arrow, one world object, that floats
// 2 units ahead of the pilot's eyes and points where to fly. The instructor
// gives it a fixed direction (mode 2); a hoop course has it aim at the next
// hoop, and without a run under way it spins (mode 1). It shows in every
// view that renders the world.
#pragma once

#include <cstdint>

#include "fix.h"
#include "matrix33.h"
#include "qvec3.h"

struct _PelorObj;

enum : uint8_t { ARROW_OFF = 0, ARROW_AIM = 1, ARROW_FIXED = 2 };

// The arrow's data record, given to its object.
struct Arrow {
  QVec3 target_position;        // the hoop course's, not read here
  QVec3 offset;                 // origin of the fixed direction's turn
  Matrix33 target_orientation;  // the hoop course's, not read here
  _PelorObj* target;            // aimed at in mode 1
  fixang pitch, bank, heading;  // mode 2
  uint8_t mode;                 // 0 off, 2 fixed direction, other values aim or spin
  uint8_t colour_base;          // 0 the standard colours, else a palette index

  // The fixed direction in whole degrees (each x 182 into 16 bits, so
  // wrapping a turn); mode 2. Visibility is left as it is.
  static void draw(int heading, int pitch, int bank);
};
extern Arrow arrowData;

// The arrow's object, or null.
extern _PelorObj* local_arrow;
// 1: the next drawing is the solid arrow, 0 the outline.
extern uint8_t filled_arrow;
// The spin animation's three angles (16.16; the low 16 bits turn the arrow).
extern Fixpoint arrow_spin[3];
// Whether a hoop course run is under way (its course has hoops and its run
// record's running flag is set); the hoop courses fill it. Default: never.
extern bool (*arrow_course_running)();

// At flight set-up: the object, hidden and not updated; mode and colour
// base 0.
void arrow_init();
// Mode := mode, updated and shown; the record for the caller's target
// fields (null, nothing done, without the object).
Arrow* arrow_enable(uint8_t mode);
// The mode it had; mode 0, hidden and not updated (0 without the object).
int arrow_disable();
// At teardown: the object goes.
void arrow_punt();

// The object's callbacks: 2 units ahead of the aircraft object, raised by
// the pilot's head height (answers 1; 0 in mode 0); the arrow in its frame
// for the mode (answers 0).
bool UpdateArrow(_PelorObj* obj);
int RenderArrow(_PelorObj* obj, _PelorObj* other);
// The arrow's frame for its mode and the shape in it.
void draw_arrow(Arrow* data, _PelorObj* obj);

// The aiming frame's orientation during a run: the arrow's tip (its -x
// axis) toward the target, or within 24 units of it toward the point
// (24 - distance) beyond it against the target's first axis. Straight ahead
// (the arrow's own first axis) when there is no target, it is too far, or
// the shifted offset has less than 1.0 along that axis.
Matrix33 arrow_aiming_matrix(const _PelorObj* target, const _PelorObj* arrow);

// The shape: sizes a (centre line and half thickness), b (half the head's
// span), c (tip to the head's base), the colours and x of the shaft's end;
// solid or outline by filled_arrow. gen_new_arrow gives the twelve
// vertices from the dimensions d, l, s, k, r, e.
void draw_rectpyr(fix a, fix b, fix c, int colour_a, int colour_b, int colour_c, fix end);
struct g3s_vector;
void gen_new_arrow(fix d, fix l, fix s, fix k, fix r, fix e, g3s_vector out[12]);

// Preference 25 (instructor arrows), outside the front end: 0 hides the
// arrow, else it shows the fixed direction.
void ins_arrows_pref(uint16_t v);
