// The half-screen cockpit (view mode 3, the default view): the world in
// the top half of the screen, the aircraft's panel picture with five live
// dials in the rest. The panel is drawn once onto both pages; the dials
// recompose only their needles' boxes, once a frame on the page being
// drawn and once more, mid-way through the terrain pass, on the page on
// display.
#pragma once

#include <array>

#include "cokpit.h"
#include "dials.h"

// + 4 x aircraft + resolution index. The panel picture (a block picture
// at its place on the screen) and the 768-byte palette it was drawn in;
// the dials' rectangles in the layouts' form: items 0 vertical speed, 1
// airspeed, 2 altimeter, 3 g-meter, 4 fifth dial.
constexpr int COKPIT_HALF_PICTURE = 10091;
constexpr int COKPIT_HALF_PALETTE = 10111;
constexpr int COKPIT_HALF_RECTS = 10171;
constexpr int COKPIT_HALF_DIALS = 5;

class CokpitHalfScreen : public SizedWorldView, public Cokpit {
 public:
  CokpitHalfScreen(int graphics_mode, grs_screen* screen, WorldScene* world, int fuzz, int aircraft,
                   Overlay* overlay, void (*callback)());
  ~CokpitHalfScreen() override;

  void frame_start() override;
  // The idle callback; the fourth call of a frame also redraws the dials
  // fast on the page on display.
  void ticktock_fast() override;
  // The sun's flare over the world, then the pages.
  void frame_end() override;
  Window* get_judge_comment_window() override { return SizedWorldView::window; }
  void render_cokpit_stuff() override { render_dials(false); }
  void render() override {}
  using SizedWorldView::render;

  // Vertical speed, altimeter, g-meter, airspeed and fifth dial, each
  // recomposing its needles' box: on the page on display when fast, else
  // on the page being drawn.
  void render_dials(bool fast);

  int tick_count = 0;  // ticktock_fast calls since the frame started
  int resolution;
  // Vertical speed, altimeter, g-meter, airspeed, fifth dial, over page 0
  // and page 1 of the whole-screen window.
  grs_canvas canvases[COKPIT_HALF_DIALS][2];
  // Altimeter, g-meter, airspeed, vertical speed, fifth dial (items 2, 3,
  // 1, 0, 4).
  std::array<ImageExtent, COKPIT_HALF_DIALS> rects;
  Altimeter altimeter;
  GMeter gmeter;
  AirspeedMeter airspeed;
  VSIMeter vsi;
  FrameRateMeter fifth;
  grs_bitmap scratch{};
};
