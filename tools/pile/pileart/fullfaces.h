// The full-screen views' dials: pictures of the four faces (resources
// 10131 + 4 a + r, frame items 0 airspeed, 1 altimeter, 2 g-meter, 3 fifth
// dial, on colour 0, which the world shows through; the palette record on
// item 0) and where they lie on the screen (10191 + 4 a + r, one rectangle
// each, in the screen's corners). The ticks leave room for the shorter
// needles of these views.
#pragma once

#include <cstdint>
#include <vector>

#include "res.h"

constexpr int FULLFACES_PICTURE_BASE = 10131;
constexpr int FULLFACES_RECT_BASE = 10191;

struct FontSource;

// palette: the flight palette, whose fixed colours the faces are drawn in.
bool write_full_faces(ResFileNum out, const uint8_t* palette, const FontSource& font);
