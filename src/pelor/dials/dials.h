// The cockpits' instruments: dials with one to three needles over a
// backdrop picture. A render recomposes only the box around each needle's
// old (on that page) and new outline, backdrop then needles, in a scratch
// bitmap, and copies that box into the dial's canvas.
#pragma once

#include <cstdint>

#include "2d.h"
#include "fixpp.h"
#include "imagecoord.h"

class Dial;

// A needle's two polygons, in dial pixels (16.16).
struct HandOutline {
  grs_poly_vertex head[5];  // head[2] is the tip, head[1] and head[3] the shoulders
  grs_poly_vertex tail[4];  // tail[0] and tail[3] are the far corners
};

// A needle: its angle as a fraction of a turn (0 up, clockwise) and the
// angle last drawn on each page.
class Hand {
 public:
  Hand(Dial* dial, Fixpoint length);
  // Draws the needle at its value (or the page's history) or, without draw,
  // only grows the dial's update extent by its outline.
  virtual void do_hand(bool use_history, bool draw, int page) = 0;
  virtual ~Hand() = default;

  void calc_update_extent(int page);
  // Draws the current value with the length times Hand::scale.
  void draw(int page);
  void update_history(int page) { history[page] = value; }

  uint16_t value = 0;
  uint16_t history[2] = {0, 0};  // page 0, page 1
  int head_colour = 0;           // 0: the shape's default
  Fixpoint length;               // fraction of the needle radius
  Dial* dial;

  // Every needle's drawn length is multiplied by it (the full-screen
  // cockpit draws shorter needles).
  static Fixpoint scale;

 protected:
  // Head first, then tail, or the five extent points without drawing.
  void finish(const HandOutline& o, int head, int tail, bool draw);
  uint16_t angle(bool use_history, int page) const { return use_history ? history[page] : value; }
};

// A slim needle: pointed head on a tail of the same width.
class GruuvyHand : public Hand {
 public:
  GruuvyHand(Dial* dial, Fixpoint length, Fixpoint split);
  void do_hand(bool use_history, bool draw, int page) override;
  void outline(uint16_t angle, HandOutline& out) const;

  Fixpoint split;       // where head meets tail, as a fraction of the tip
  int tail_colour = 0;  // 0: the default
};

// A broad needle: a wide head on a tail that flares at its end.
class SnaftyHand : public Hand {
 public:
  SnaftyHand(Dial* dial, Fixpoint length, Fixpoint split);
  void do_hand(bool use_history, bool draw, int page) override;
  void outline(uint16_t angle, HandOutline& out) const;

  Fixpoint split;
  int tail_colour = 0;
};

// Default needle colours (world palette).
inline constexpr int HAND_GRUUVY_HEAD = 53;
inline constexpr int HAND_SNAFTY_HEAD = 56;
inline constexpr int HAND_TAIL = 58;

class Dial {
 public:
  // number: the aircraft type, handed to the dial drivers.
  Dial(const ImageCoOrd& size, int number);
  virtual ~Dial() = default;
  // Needle values from the drivers, then the hands in drawing order. The
  // canvas is the dial's own; page 0 or 1; full recomposes the whole dial;
  // transparent lets colour 0 leave the canvas as it was.
  virtual void render(grs_canvas* canvas, grs_bitmap& scratch, int page, bool fast, int full,
                      int transparent) = 0;

  void render_hands(grs_canvas* canvas, int page, int full, int transparent, grs_bitmap& scratch, Hand& a);
  void render_hands(grs_canvas* canvas, int page, int full, int transparent, grs_bitmap& scratch, Hand& a,
                    Hand& b);
  void render_hands(grs_canvas* canvas, int page, int full, int transparent, grs_bitmap& scratch, Hand& a,
                    Hand& b, Hand& c);
  // Makes the canvas current and draws the whole backdrop into it.
  void background_render(grs_canvas* canvas);
  void add_update_extent(int x, int y);

  struct Extent {
    int min_x, min_y, max_x, max_y;  // inclusive
  };

  int number;
  int width, height;
  int centre_x, centre_y;
  Extent update_extent;
  grs_bitmap backdrop{};  // the empty instrument; its owner fills it

 private:
  void render_hand_list(grs_canvas* canvas, int page, int full, int transparent, grs_bitmap& scratch,
                        Hand* const* hands, int count);
};

class Altimeter : public Dial {
 public:
  Altimeter(const ImageCoOrd& size, int number);
  void render(grs_canvas* canvas, grs_bitmap& scratch, int page, bool fast, int full, int transparent) override;

  GruuvyHand thousands;      // hand 0: a turn per 1,000 ft
  SnaftyHand ten_thousands;  // hand 1: a turn per 10,000 ft
};

class AirspeedMeter : public Dial {
 public:
  AirspeedMeter(const ImageCoOrd& size, int number);
  void render(grs_canvas* canvas, grs_bitmap& scratch, int page, bool fast, int full, int transparent) override;

  GruuvyHand hand;
};

class GMeter : public Dial {
 public:
  GMeter(const ImageCoOrd& size, int number);
  void render(grs_canvas* canvas, grs_bitmap& scratch, int page, bool fast, int full, int transparent) override;

  GruuvyHand current;  // hand 0, drawn on top
  GruuvyHand highest;  // hand 1
  GruuvyHand lowest;   // hand 2
};

class VSIMeter : public Dial {
 public:
  VSIMeter(const ImageCoOrd& size, int number);
  void render(grs_canvas* canvas, grs_bitmap& scratch, int page, bool fast, int full, int transparent) override;

  GruuvyHand hand;
};

// The fifth dial: the tachometer, or the glider's variometer.
class FrameRateMeter : public Dial {
 public:
  FrameRateMeter(const ImageCoOrd& size, int number);
  void render(grs_canvas* canvas, grs_bitmap& scratch, int page, bool fast, int full, int transparent) override;

  GruuvyHand hand;
};
