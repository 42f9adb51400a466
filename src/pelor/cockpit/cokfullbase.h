// The full-screen cockpit as the base of the 3D cockpit: the world over the
// whole screen and, while the full-screen-dials preference is on, four
// dials drawn over it each frame with see-through backgrounds.
#pragma once

#include <cstdint>

#include "cokpit.h"
#include "dials.h"
#include "grio.h"

// The dial pictures (a compound picture of frame items, the palette record
// on item 0) and where they lie in the world window (rectangle items):
// base + 4 x aircraft type + resolution index. Item k of both is the dial
// of FullScreenDial k.
constexpr int COKPITFS_PICTURE_BASE = 10131;
constexpr int COKPITFS_RECT_BASE = 10191;
enum FullScreenDial { FS_AIRSPEED, FS_ALTIMETER, FS_GMETER, FS_FIFTH, FS_DIALS };

// Bit 0 of the full-screen options preference: the full-screen views draw
// their dials.
extern uint8_t cokpit_fullscreen_dials;

// The four pictures, locked for the cockpit's life.
struct FullScreenPictures {
  Id id;
  GrioFrame frame[FS_DIALS];
  // Locks items 1, 2, 0 and 3; a missing or short one is fatal, naming it.
  explicit FullScreenPictures(Id id);
  ImageCoOrd size(int dial) const { return ImageCoOrd(frame[dial].bm.w, frame[dial].bm.h); }
};

class CokpitFullScreen : public Cokpit, public CentredWorldView {
 public:
  int graphics_mode;
  int resolution;  // 0..3
  FullScreenPictures pictures;
  grs_bitmap scratch;  // the widest by the highest picture
  // Over the world window's own canvas; page 1's a copy of page 0's.
  grs_canvas dial_canvas[FS_DIALS][2];
  Altimeter altimeter;
  GMeter gmeter;
  AirspeedMeter airspeed;
  FrameRateMeter fifth;

  CokpitFullScreen(int graphics_mode, grs_screen* screen, WorldScene* world, int fuzz, int aircraft,
                   Overlay* overlay, void (*callback)());
  ~CokpitFullScreen() override;

  void frame_end() override;
  // Recomposed whole with shorter needles, colour 0 showing the world.
  void dial_render(bool fast);
  Dial& dial(FullScreenDial d);

  Window* get_judge_comment_window() override { return window; }
  void render_cokpit_stuff() override {
    if (cokpit_fullscreen_dials) dial_render(false);
  }
  using Cokpit::render;
  using CentredWorldView::render;
};
