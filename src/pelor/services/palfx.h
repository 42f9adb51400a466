// Palette effects over the world palette: the sun's white-out glare, the
// g-force grey-out and black-out, and the display gamma. The palette is
// rebuilt and sent only when one of them changed.
#pragma once

#include <cstdint>

#include "fixpp.h"

extern Fixpoint palfx_sun;    // 0..1 toward white
extern Fixpoint palfx_bw;     // toward each colour's grey
extern Fixpoint palfx_gray;   // toward dark grey
extern Fixpoint palfx_gamma;  // 1.0 at start
// Preference 8 (g-force effects); 1 at start.
extern uint8_t gray_out_enabled;
// The values last applied; -1 forces a rebuild.
extern Fixpoint last_sun, last_bw, last_gray, last_gamma;
extern uint8_t fx_pal[768];

// The next do_palfx rebuilds; the white-out, grey-out and black-out go.
void palfx_reset();
// Per frame, and after pause and view changes.
void do_palfx();
void do_white_out(Fixpoint level);
// The g-force effect: with black above 0 black-out, else grey-out by level;
// nothing while gray_out_enabled is off.
void do_gray_out(Fixpoint level, Fixpoint black);
