// The instructor's notepad: a picture of a pad for the aircraft and screen
// resolution with one text wrapped onto it. One shared pad, instruct_npad,
// made by the first instructor; the instructor, the lesson comments, the
// crash and the hoop courses write on it, and the frame loop draws it into
// the cockpit's notepad rectangle (e9). A change is drawn twice, once for
// each display page, and then left alone.
#pragma once

#include <cstdint>

#include "res.h"

struct grs_canvas;
struct grs_font;
class Cokpit;

constexpr int NOTEPAD_TEXT = 512;  // 511 characters and the end
constexpr int NOTEPAD_TEXT_COLOUR = 58;

class Notepad {
 public:
  char text[NOTEPAD_TEXT];
  uint8_t clut[256];       // the picture's colours in the current palette
  uint8_t clut_vid_mode;   // video mode the table was built for; 255 none
  uint8_t last_view_mode;  // view mode of the last draw; 255 none
  uint8_t redraw;          // draws still owed: 2 after any change
  uint8_t font_mode;       // 0 alternative fonts; 2 fitted to the notepad rectangle

  Notepad();

  // An empty page, drawn again.
  void new_page();
  // The text of a resource reference (string resource id << 16 | item);
  // 0 is ignored.
  void write(unsigned long ref);
  // A copy of the text; null is ignored.
  void write(const char* s);
  // The colour table for the current video mode, from the picture's
  // palette record.
  void reset_clut();
  // The picture at 0, 0 of the canvas through the colour table; nothing
  // for a null canvas.
  void clear(grs_canvas* canvas);
  // Picture and text; with only_if_needed nothing unless a draw is owed
  // (and on a display of one page only the last one owed).
  void draw_text(grs_canvas* canvas, bool only_if_needed);
};

// The pad, or null until the first instructor makes it (it then lives as
// long as the program).
extern Notepad* instruct_npad;
// Makes the pad when there is none yet; answers it.
Notepad* notepad_make();

// Picture resource of each aircraft (+ video mode, item 0); the fonts and
// the text's origin per video mode.
extern const int notepad_art[5];
extern const int instruct_fonts[4];
extern const int alt_instruct_fonts[4];
extern const int np_text_loc_x[4];
extern const int np_text_loc_y[4];

// The wrappers on instruct_npad; each does nothing (answers 0) without it.
void notepad_clear();
void notepad_write_text(const char* s);
// A text shows and preference 10 asks for the notepad over the full-screen
// views.
bool fs_notepad_up();
// The picture's width for the current aircraft and video mode (0 without
// one).
int notepad_width();
// Shown in the panel views, elsewhere as fs_notepad_up.
bool notepad_visible();
void notepad_set_font_mode(int mode);

// The frame's notepad: in the panel views every frame, with a full redraw
// when the view mode changed since its last draw; in the others only when
// preference 10 asks for it; into the cockpit's e9 on the page being drawn.
void notepad_frame(Cokpit* cokpit);
