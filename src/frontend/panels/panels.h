// The front end's data-driven screens: the lesson pages with a badge per
// lesson for the pilot's results, the map of the locations, the aircraft
// information panel (the player's door to every activity from an aircraft
// stand) and ground school, which plays a lesson's teaching movie in
// segments. Each opener pushes its screen over the running loop mode, or
// runs the machine itself when none runs.
#pragma once

#include <cstdint>

#include "movie.h"
#include "paneldat.h"

inline constexpr int PANEL_LESSONS = 35;

// ---------------------------------------------------------------------------
// Lesson and map panels

extern _panel2mode _lesson_panel;
extern _panel2mode _map_panel;

inline constexpr int LESSON_PAGE_STEP = 6;  // page p has base p x 6
// The badges: items 0..2 (never scored below 80 / scored / 80 or more).
inline constexpr Id LESSON_BADGES = 1119;
inline constexpr Ref LESSON_HELP = Ref(6254) << 16;
inline constexpr Ref MAP_HELP = Ref(6252) << 16;
inline constexpr Id MAP_BASE = 1080;       // + 7 x the location's map page
inline constexpr Id MAP_HERE = 6;          // B + 6: the current location's pictures
inline constexpr int MAP_LOCATIONS = 11;

// Each lesson's level from the pilot's experience: -1 never scored, 0
// below 65, 1 from 65, 2 from 80.
extern int player_exp[PANEL_LESSONS];
// Level + 1 to the badge item.
extern const int exp_table[4];
extern const int fbo_map_page[MAP_LOCATIONS];

// The page and lesson of preference 17. A page whose base would be a
// reserved resource id opens nothing.
void lesson_go();
void map_go();
void lesson_select(_panel2mode* d, fbocode code, bool confirmed);
void lesson_whiteboard_setup_buttons(_panel2mode* d);
void map_setup_buttons(_panel2mode* d);
void map_cleanup_buttons(_panel2mode* d);

// ---------------------------------------------------------------------------
// Aircraft information

struct PlanefoMode : _panel2mode {
  int32_t aircraft;
};
extern PlanefoMode _planefo;

inline constexpr Id PLANEFO_BACKGROUND = 1101;  // + aircraft, item 0
inline constexpr Id PLANEFO_BASE = 1106;
inline constexpr Ref PLANEFO_HELP = Ref(6255) << 16;
inline constexpr int PLANEFO_AIRCRAFT = 5;

// Aircraft 0..4; over a running aircraft panel, that panel again.
void planefo_go(int aircraft);
// Not confirmed: the panel is left and the new aircraft's pushed over
// what the leaving put back.
void planefo_select(_panel2mode* d, fbocode code, bool confirmed);
void planefo_setup_bg(_panel2mode* d);
void planefo_setup_buttons(_panel2mode* d);

// ---------------------------------------------------------------------------
// Ground school

struct GndskulMode : _panel2mode {
  int32_t lesson;
  _ButtonGadg* button;  // over the whole screen, drawing nothing: clicks on the movie
  Rect replay;          // a click here after the first pause starts the movie again
  uint8_t phase;        // pause entries passed
  Movie* movie;
  uint8_t* movie_buffer;
  int32_t segments;
  const uint8_t* pause_entry;  // current 16-bit count of the pause list
  const uint8_t* pause_end;
  uint16_t countdown;  // segments still to play before the next pause
  uint32_t last_step;  // sys_timer when the last segment ended
  uint8_t segment_done;
};
extern GndskulMode _gndskul;

inline constexpr const char* GNDSKUL_FILE = "grschool.res";
inline constexpr Id GNDSKUL_BASE = 1112;
inline constexpr Id GNDSKUL_MOVIES = 1600;   // + lesson
inline constexpr Id GNDSKUL_PAUSES = 1635;   // + lesson
inline constexpr Id GNDSKUL_REPLAY = 1670;   // item: the lesson
inline constexpr Id GNDSKUL_LOADING = 1514;  // + lesson, item 0: the next flight's loading picture
inline constexpr uint32_t GNDSKUL_BUFFER = 262144;
inline constexpr uint32_t GNDSKUL_BLOCK = 8192;
inline constexpr uint32_t GNDSKUL_WAIT = 840;  // timer ticks (three seconds) between segments
inline constexpr int GNDSKUL_LOOPING = 34;     // the lesson whose movie starts again at its end
inline constexpr char GNDSKUL_NO_BUFFER[] = "Not enough space for movie buffer\n";
inline constexpr char GNDSKUL_NO_MOVIE[] = "Not enough memory for ground school movie.\n";

// Lessons 0..34.
void groundschool_go(int lesson);
void gndskul_setup_bg(_panel2mode* d);
void gndskul_cleanup_bg(_panel2mode* d);
void gndskul_setup_buttons(_panel2mode* d);
void gndskul_cleanup_buttons(_panel2mode* d);
void gndskul_update(_panel2mode* d);
// Plays up to and including the movie's next picture, a frame at a time.
void gndskul_play_segment(GndskulMode* g);
void gndskul_vid_cb(Movie* m, int code);
bool gndskul_button_handler(uiEvent* ev, Region* reg, void* data);
void gndskul_restart_movie(GndskulMode* g);

// The panels' hooks: the aircraft panel at the stands, the data-driven
// actions in the panel system, the select functions.
void install_panels();
