// Fixtures of the model tests: a scratch folder holding a model file made
// in the test, a palette with its inverse, and a started 3D library drawing
// into a flat8 canvas through the 2D library's own fillers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "res.h"
#include "vessafix.h"

typedef std::vector<uint8_t> Bytes;

// A flat8 bitmap resource: the 16-byte header, then the pixels.
Bytes bitmap_resource(int w, int h, int wlog, int hlog, const Bytes& pixels, int type = BMT_FLAT8,
                      int flags = 0);
// 256 colours: 0 black, then a spread over the colour cube.
Bytes test_palette();
// A propeller record: blades, scale, sweep base, radius (all but the first
// 16.16), 32 thresholds and two textures of 32 x 32 translucency indices.
Bytes prop_record(int blades, double scale, double sweep_base, double radius, const std::vector<double>& thresholds,
                  uint8_t triangle_pixel, uint8_t quad_pixel);

class ModelTest : public ScratchTest {
 public:
  int W = 320, H = 200;

  void SetUp() override;
  void TearDown() override;

  // Resources of the model file: plain ones, and compounds of items.
  std::map<int, Bytes> plain;
  std::map<int, std::vector<Bytes>> compound;
  // Writes "modelres.res" from them and opens it for reading.
  void write_models();
  // The built pile's model file, opened for reading.
  void open_pile_models();

  // The canvas and the library, the eye at (0, -distance, 0) looking along +y
  // with the game's axes (x right, y ahead, z up).
  void start_drawing(double distance, uint8_t background, int w = 320, int h = 200);
  void look(const double eye[3], const double forward[3], const double up[3], double zoom = 1);
  uint8_t pixel(int x, int y) const { return pixels_[y * W + x]; }
  // The pixel where a point of the current frame lands; -1 off the canvas.
  int pixel_at(double x, double y, double z);
  int count(uint8_t colour) const;
  std::vector<uint8_t> pixels_;
  grs_canvas canvas_{};
  grs_screen screen_{};
  Bytes palette;

 private:
  bool drawing_ = false;
  grs_function_table* saved_table_ = nullptr;
  grs_screen* saved_screen_ = nullptr;
  int file_ = -1;
};
