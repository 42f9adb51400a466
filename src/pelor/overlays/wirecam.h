// The judge window's camera: a look-at transform for a camera looking
// along its +y axis with z up, and the projection of one point that says
// whether the result can be drawn.
#pragma once

#include <cstdint>

#include "camera.h"
#include "qvec3.h"
#include "transform.h"

// A screen position (16.16 pixels) and whether it is usable.
struct VQVec2 {
  Fixpoint x, y;
  uint8_t valid;
};

// World to camera space for an eye looking at target: target - eye maps to
// +y, the world's z (less its part along the view) to +z. A zero direction
// is used as it is; a vertical one gives a degenerate transform.
Transform position(const QVec3& eye, const QVec3& target);
// The point through the camera's current transform and projection: valid
// when it lies in front of the camera and both coordinates within
// +-10000.0.
VQVec2 camera_transform(const Camera& camera, const QVec3& p);
