// The drawing steps the gadgets share: the context's hooks and a look drawn
// over part of its rectangle.
#pragma once

#include "gadgets.h"

void gui_context_setup(const Rect* r);
void gui_context_clear(const Rect* r);
void gui_context_done();

// A rectangle of the gadget's parent space on the screen.
Rect gadget_abs_rect(Region* g, const Rect* r);

// Clips the current canvas to r, never past its own pixels; false, with
// nothing changed, when no part of r is on the canvas.
struct GuiClip {
  grs_clip clip;
  grs_stencil* mask;
};
bool gui_clip_to(const Rect* r, GuiClip* saved, Rect* clip);
void gui_clip_restore(const GuiClip* saved);

// The look placed by the whole rectangle `place` but drawn only inside
// `area` (both absolute): a part exposed again matches the whole drawing.
void buttondisplay_draw_part(_ButtonGadg* g, const ButtonDisplay* d, const Rect* place, const Rect* area);

// A gadget's look drawn as its expose does: cursor hidden, the context's
// set-up and clear (unless the look keeps the background), the look, done.
void gadget_draw_look(_ButtonGadg* g, const ButtonDisplay* d, const Rect* place, const Rect* area);
