// The instrument panel (view modes 0 and 4): the aircraft's panel picture
// over the whole screen, the forward and two side world windows, five
// live dials, the judge's window and the sequence window. The dials are
// drawn into the page being drawn once a frame, and once more straight
// onto the page on display during the terrain pass, so the needles move
// twice a frame however long the world takes.
#pragma once

#include "cokpit.h"
#include "dials.h"

// The panel picture (a block picture) and the palette it was drawn in:
// base + 4 x aircraft type + resolution index.
constexpr int COKPIT2D_PICTURE_BASE = 10051;
constexpr int COKPIT2D_PALETTE_BASE = 10071;

class Cokpit2D : public Cokpit, public TripleWorldView {
 public:
  // The dials in the order of their canvases and of every render.
  enum Which { VSI, ALTIMETER, GMETER, AIRSPEED, FIFTH, DIALS };

  int tick_count;                 // ticktock_fast calls since the frame started
  grs_canvas dial_canvas[DIALS][2];  // over each dial's extent on page 0 and page 1
  Altimeter altimeter;
  GMeter gmeter;
  AirspeedMeter airspeed;
  VSIMeter vsi;
  FrameRateMeter fifth;
  Window* judge_window;     // over e8
  Window* sequence_window;  // over e9
  grs_bitmap scratch;       // the widest by the highest dial

  // The side windows' model calls load, unload and draw a model by id; no
  // side model is given, so none is loaded or drawn.
  Cokpit2D(int graphics_mode, grs_screen* screen, WorldScene* world, int fuzz, int aircraft, Overlay* overlay,
           void (*callback)(), ModelCall load, ModelCall unload, ModelCall draw);
  ~Cokpit2D() override;

  void frame_start() override;
  void frame_end() override;
  // The idle callback; at the frame's fourth call the dials once more,
  // fast, on the page on display.
  void ticktock_fast() override;
  // Onto the page on display when fast, else the page being drawn.
  void render_dials(bool fast);
  Dial& dial(Which w);

  Window* get_judge_window() override { return judge_window; }
  Window* get_sequence_window() override { return sequence_window; }
  Window* get_judge_comment_window() override { return main; }
  void render_cokpit_stuff() override { render_dials(false); }
  void render() override {}
  using TripleWorldView::render;
};
