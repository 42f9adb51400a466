// The fast two-colour view of a window: sky above the computed horizon,
// ground below, instead of a terrain render.
#pragma once

#include "camera.h"
#include "grs.h"
#include "imagecoord.h"
#include "matrix33.h"

// The two colours every later fastvessa uses.
void fastvessa_set_colors(unsigned char sky, unsigned char ground);

// Draws the camera's two-colour view into the canvas; orientation is the
// frame's eye orientation. Leaves the camera's shift at -1.
void fastvessa(grs_canvas* canvas, const Matrix33& orientation, Camera& camera);

// The horizon across a w x h window as two border points in whole pixels,
// the sky on the clockwise side going from (x0, y0) to (x1, y1);
// (0, 0, 0, 0) when the window is all sky, (w, h, w, h) when all ground.
// Leaves the camera's shift at -1 (hither 0.5).
void ComputeHorizon(const Matrix33& orientation, Camera& camera, int w, int h, int& x0, int& y0, int& x1,
                    int& y1);

// The box from (0, 0) to its far corner against the line through point
// with the given normal: 1 when the box is wholly on the normal's side, -1
// wholly on the other, 0 when the line crosses it (first and second are
// then the crossings). A normal longer than 128.0 either way is scaled down
// by 128 in place.
int IntersectBoxAndLine(const SubPixelImageCoOrd& box, const SubPixelImageCoOrd& point, SubPixelImageCoOrd& normal,
                        SubPixelImageCoOrd* first, SubPixelImageCoOrd* second);

// +1 when (a - b) . n >= 0, else -1; large operands are scaled down first so
// that the 16.16 products cannot overflow.
int ComputeDotSign(Fixpoint ax, Fixpoint ay, Fixpoint bx, Fixpoint by, Fixpoint nx, Fixpoint ny);

// A magnitude in bits, never more than one away from the rounded-up
// logarithm: 0 for 0 and 1, 8 for 256..511, 10 for 513, 11 for 769.
int IntLog2(unsigned int a);
