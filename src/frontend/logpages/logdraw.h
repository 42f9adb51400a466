// What the logbook's screens draw with: their layout rectangles, texts
// placed in a rectangle and clipped to it, the panel's background painted
// back over a rectangle, and the picture items of their buttons and icons.
#pragma once

#include <cstdint>
#include <vector>

#include "gadgets.h"
#include "grs.h"
#include "rect.h"
#include "res.h"

// Item of a rectangle resource; an empty rectangle when it is missing.
Rect log_rect(Id id, int item);
// r shrunk by d on every side.
Rect inset(const Rect& r, int d);
bool rect_holds(const Rect& r, int x, int y);

enum LogAlign { LOG_CENTRE, LOG_RIGHT, LOG_LEFT };
// The text in the font and colour, centred vertically and placed across
// by align, clipped to r, on the current canvas.
void log_text(grs_font* f, int color, const char* text, const Rect& r, LogAlign align);
// The panel's background over r on the screen.
void log_clear(const Rect& r);

// Picture items held for a screen's life: each decoded frame is kept until
// release.
class LogFrames {
 public:
  ~LogFrames() { release(); }
  // The item's frame; null, with a warning, when it is missing.
  const FrameDesc* get(Ref ref);
  void release();

 private:
  struct Held {
    Ref ref;
    FrameDesc fd;
  };
  std::vector<Held*> held_;
};
// The frame's rectangle on the screen: its anchor is where it stands.
Rect frame_rect(const FrameDesc* fd);
// The frame drawn at its anchor on the current canvas.
void draw_frame(const FrameDesc* fd);
