// The game screen: the display's one or two pages, the frame count and the
// page protocol (frame_start before drawing, frame_end to show the page
// drawn), an overlay laid over every window, and PCX dumps of the page on
// show. GameScreenWithWindows divides it into at most eight windows
// (window.h).
#pragma once

#include "fixpp.h"
#include "grs.h"
#include "imagecoord.h"

class Palette;
class Window;

// A bitmap laid over the screen at a screen position.
class Overlay {
 public:
  grs_bitmap* bitmap;  // not owned
  short x, y;

  Overlay(grs_bitmap* bm, short ax, short ay) : bitmap(bm), x(ax), y(ay) {}

  // Onto canvas, whose top-left corner is at origin on the screen. The
  // position is worked out in 16 bits and never scaled; only the size is.
  void draw(grs_canvas* canvas, const ImageCoOrd& origin, Fixpoint sx, Fixpoint sy) const;
};

class GameScreen {
 public:
  int visible_page;  // on the display during this frame
  int drawing_page;  // drawn into during this frame
  grs_screen* screen;
  grs_canvas* page_canvas[2];  // both page 0's canvas when single buffered
  int width, height;
  Fixpoint aspect;
  int frame_count;
  int double_buffered;
  Palette* palette;  // for dumps; not owned
  Overlay* overlay;  // not owned
  int dump_counter;
  void (*callback)();

  // Double buffered only when asked and the mode has a second page; an
  // aspect of 0 is the display's.
  GameScreen(grs_screen* screen, Palette* palette, Overlay* overlay, void (*callback)(), int double_buffer,
             const Fixpoint& aspect);
  GameScreen(const GameScreen&) = delete;
  GameScreen& operator=(const GameScreen&) = delete;
  virtual ~GameScreen();

  virtual void frame_start();
  // frame_end_hook, then shows the page just drawn.
  virtual void frame_end();
  virtual void frame_end_hook() {}
  virtual void ticktock_fast();
  virtual void dump_screen();
  // The extent of the visible page as the next free "dump%04d.pcx" in the
  // working folder. Without a palette it is fatal; a file that cannot be
  // written is a warning and the game goes on.
  virtual void dump(const ImageExtent& extent);
  // Colour 0 into page 0 (0), page 1 (1) or both, page 0 first (other
  // values); single buffered, page 0 whatever which is. The page filled last
  // stays current.
  virtual void clear_pages(int which);
};

class GameScreenWithWindows : public GameScreen {
 public:
  static constexpr int MAX_WINDOWS = 8;

  int window_count;
  Window* windows[MAX_WINDOWS];  // owned

  // Both pages start cleared to colour 0.
  GameScreenWithWindows(grs_screen* screen, Palette* palette, Overlay* overlay, void (*callback)(), int double_buffer,
                        const Fixpoint& aspect);
  // Windows go last first.
  ~GameScreenWithWindows() override;

  // The window's index; a ninth window is fatal.
  int AddWindow(Window* w);
  // The window replaced is left to the caller; an index outside the list
  // is fatal.
  void ReplaceWindow(int index, Window* w);

  void frame_start() override;
  void frame_end() override;
};

// A canvas about to be freed stops being the current one.
void vessa_forget_canvas(grs_canvas* c);

// Writes the canvas's pixels with the palette to the next "dump%04d.pcx"
// in the working folder that does not exist, starting at *counter, which
// then passes the name taken. The name written, or "" with a warning when
// the file could not be written (nothing is left behind then).
const char* vessa_dump_canvas(const grs_canvas* canvas, const Palette* palette, int* counter);

// The page on display of the 2D library's current screen with the
// display's palette, as the next free "dump%04d.pcx" (the shell's Print Screen
// command). The name written, or "" (with a warning when a file failed).
const char* vessa_dump_screen();
