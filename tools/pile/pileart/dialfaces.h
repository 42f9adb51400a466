// Instrument faces for the cockpit pictures, with a tick wherever the
// game's dial drivers put the needle for a value the face marks: the
// airspeed scale's steps (the SU31's in km/h), the altimeter's hundreds of
// feet, g from -5 to 10, vertical speed from -20 to 20 knots with 0 at
// nine o'clock, the tachometer in rpm and the glider's variometer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pileraster.h"

enum class FaceKind { AIRSPEED, ALTIMETER, GMETER, VSI, FIFTH };

// A marked value: its needle angle in turns (0 up, clockwise) and its
// label ("" for a tick alone).
struct FaceMark {
  double turns;
  std::string label;
};
std::vector<FaceMark> face_marks(FaceKind kind, int aircraft);
// The face's name under its centre.
std::string face_title(FaceKind kind, int aircraft);

struct FaceStyle {
  uint8_t face, rim, tick, label;
  // The ticks run over these fractions of the half width and half height;
  // the labels stand at label_at.
  double inner, outer, label_at;
};

// A face over x, y, w, h of the raster: an ellipse of the face colour in a
// rim, the ticks, and with room for them the labels and the title.
void paint_dial_face(Raster& r, int x, int y, int w, int h, FaceKind kind, int aircraft, const FaceStyle& style,
                     const FontSource& font);
