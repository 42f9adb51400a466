// A visit to the clubhouse: fbo opens the location's files, shows a banner
// while loading, reads the building and runs the front end's loop mode
// until the player chooses something, then tears it all down and answers
// the choice. In the loop mode the player walks, the object looked at is
// highlighted and named in the help line, and a click or a key acts on it:
// the logbook, an aircraft's panel or its flight, the options, the exit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "3d.h"
#include "fbobuild.h"
#include "fbocode.h"
#include "gadgets.h"
#include "loopmode.h"
#include "res.h"

// The front end's loop-mode record.
struct FboLoopmode : _loopmode {
  int32_t location;
  int32_t gazed;    // the object looked at this frame, -1 none
  int32_t pressed;  // the object looked at when the left button last went down
  uint8_t left_button;
  FboBuilding* building;
  _ButtonGadg* click_region;  // over the whole view, drawing nothing; the mode's own
  // The UI's joystick-pointer speeds, kept while the joystick walks.
  int32_t joystick_speed[2];
};
extern FboLoopmode fbo_loopmode_record;
extern _loopmode* const fbo_loopmode;

constexpr int FBO_LOCATIONS = 11;
// Visits so far, less one: 0 during the first.
extern int fbo_visit;
// The location of the visit begun last (-1 before the first).
extern int fbo_where;
// The viewer where each location's last visit ended (z 0: none).
extern g3s_vector fbo_saved_position[FBO_LOCATIONS];
extern g3s_angles fbo_saved_orientation[FBO_LOCATIONS];
// The highlighted object and its sub-item (-1 none).
extern int fbo_selection, fbo_selection_sub;
// The sidestep key is held.
extern uint8_t fbo_sidestep_onoff;

// Entering the front end needs this much memory free; without it the log
// is saved and the process ends with FBO_PROBE_EXIT.
constexpr size_t FBO_PROBE_BYTES = 204800;
constexpr int FBO_PROBE_EXIT = 43;

// Resources of a visit.
enum : Id {
  FBO_PALETTE = 155,
  FBO_INVERSE = 160,
  FBO_TITLE_PALETTE = 290,
  FBO_TITLE = 291,
  FBO_FRAME_PALETTE = 292,
  FBO_FRAME = 293,
  FBO_BANNER = 1501,  // + location mod 12
  FBO_LIGHTING = 6700,  // + 2 x location
  FBO_HELP_STRINGS = 601,  // item: the object
  FBO_TOUR_STRINGS = 602,  // item 0: the key prompt
};
constexpr int FBO_HELP_FONT = 920, FBO_TOUR_FONT = 919;
// The help strip: the screen below this row (view mode 0).
constexpr int FBO_HELP_TOP = 250;

// The visit at location 0..10; any other answers no choice at once.
fbocode fbo(int location);
fbocode fbo_mainloop(int location, FboBuilding* building);
// The location file: nothing when name is the open one's; else the open
// one is closed and, with a name, name opened (fatal when it cannot be).
void fbo_open(const char* name);
void fbo_close();
// "fboNNres.res" with the location in two octal digits, into out.
void fbo_location_file(int location, char* out, size_t size);

int16_t fbo_loopmode_enter(_loopmode* mode);
int16_t fbo_loopmode_loop(_loopmode* mode);
int16_t fbo_loopmode_exit(_loopmode* mode);

// The view's button gadget's events: a press remembers the object looked
// at, a click (flag 0) or double click (flag 1) acts on it.
bool fbo_button_handler(uiEvent* ev, Region* reg, void* data);
void fbo_button_handler_meat(int flag);
// An object's action by its index; 1 when it opened a logbook screen.
int fbo_button_handler_meat_aux(int object, int flag);

// Highlights the object looked at (its sub-item from render_method).
void update_selection(int object);
void reset_selection();
// Now and then a blip from the game machine when the viewer is near it.
void game_machine_sounds();

// A full-screen block picture and its palette, shown.
void draw_screen(Id picture, Id palette);
// A picture of "demo.res" at 640 x 480 until a key, button or held
// joystick button.
void draw_extra_banner(int picture);

// The front end's keys, in context 2.
void install_fbo_hotkeys();
bool fbo_panel_func(uint16_t key, uint32_t context, void* data);
// F1: view mode 0 (framed) or 1 (whole screen), kept as preference 32.
bool center_border_func(uint16_t key, uint32_t context, void* data);

// The help line under the view: the object's help, or the tour's text.
void fbohelp_do(int gazed);
void fbohelp_grab_background();
void fbohelp_dump_background();
void fbohelp_reset();
