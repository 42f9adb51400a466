// The full-screen cockpit (view modes 1 and 5): the world over the whole
// screen and, while the full-screen dials are on, four see-through dials
// over it in the corners, recomposed whole every frame with shorter
// needles. No vertical speed dial, and no dial drawing during the terrain
// pass. It is also the base of the 3D cockpit.
#pragma once

#include <array>
#include <cstdint>

#include "cokpit.h"
#include "dials.h"

// The full-screen views draw their dials (preference 10 bit 0).
extern uint8_t cokpit_fullscreen_dials;

// + 4 x aircraft + resolution index. The dial pictures: a compound of
// frame items 0 airspeed, 1 altimeter, 2 g-meter, 3 fifth dial, with the
// palette record on item 0; colour 0 lets the world show through. Their
// places on the world's window: rectangles in the layouts' form, items in
// the same order.
constexpr int COKPIT_FULL_PICTURES = 10131;
constexpr int COKPIT_FULL_RECTS = 10191;
constexpr int COKPIT_FULL_DIALS = 4;

class CokpitFullScreen : public CentredWorldView, public Cokpit {
 public:
  CokpitFullScreen(int graphics_mode, grs_screen* screen, WorldScene* world, int fuzz, int aircraft,
                   Overlay* overlay, void (*callback)());
  ~CokpitFullScreen() override;

  // The sun's flare over the world, then the pages.
  void frame_end() override;
  Window* get_judge_comment_window() override { return CentredWorldView::window; }
  void render_cokpit_stuff() override;
  using Cokpit::render;
  using CentredWorldView::render;

  // The four dials onto the world's picture: on the page on display when
  // fast, else on the page being drawn (both are the one world canvas).
  void dial_render(bool fast);

  int graphics_mode;
  int resolution;
  int aircraft_type;

 private:
  // Counted as the pictures below are locked, so declared before them.
  int locks_ = 0;
  bool preload_locked_ = false;  // the colour mapping's own lock

 public:
  // Items 1, 2, 0 and 3: altimeter, g-meter, airspeed, fifth dial, over
  // the locked resource's pixels.
  std::array<grs_bitmap, COKPIT_FULL_DIALS> pictures;
  std::array<ImageCoOrd, COKPIT_FULL_DIALS> sizes;
  grs_bitmap scratch{};
  // Altimeter, g-meter, airspeed, fifth dial; page 1's a copy of page 0's.
  grs_canvas canvases[COKPIT_FULL_DIALS][2];
  Altimeter altimeter;
  GMeter gmeter;
  AirspeedMeter airspeed;
  FrameRateMeter fifth;

 private:
  int pictures_id() const { return COKPIT_FULL_PICTURES + 4 * aircraft_type + resolution; }
};
