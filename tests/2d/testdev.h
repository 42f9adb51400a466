// A display device for the 2D library's tests: page memory of its own,
// a second page in modes 1 and 2, a pitch the test chooses, and counters.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "2d.h"
#include "wsdisp.h"

class TestDisplayDevice : public cWinDispDevice {
 public:
  TestDisplayDevice() : cWinDispDevice(nullptr) {}
  ~TestDisplayDevice() override { DeleteModeOps(); }

  std::vector<int16_t> modes = {0, 1, 2, 12, 14, 20, 22, 46, 60};
  int pitch_override = -1;  // -1: the width
  bool refuse_modes = false;
  bool fail_init = false;
  int flips = 0, closes = 0, palette_sets = 0;
  int last_pal_start = -1, last_pal_count = -1;
  std::vector<uint8_t> page0, page1;
  // Told of every palette change before it is made.
  std::function<void(int start, int count, const uint8_t *rgb)> on_set_palette;

  void GetInfo(_grs_sys_info *info) override {
    memset(info, 0, sizeof *info);
    size_t n = 0;
    for (int16_t m : modes) info->modes[n++] = m;
    info->modes[n] = -1;
  }
  DispResult Close() override {
    closes++;
    return cWinDispDevice::Close();
  }
  int SetPalette(int start, int count, const uint8_t *rgb) override {
    palette_sets++;
    if (on_set_palette) on_set_palette(start, count, rgb);
    last_pal_start = start;
    last_pal_count = count;
    return cWinDispDevice::SetPalette(start, count, rgb);
  }

 protected:
  class Ops : public cModeOperations {
   public:
    explicit Ops(TestDisplayDevice *d) : d_(d) {}
    bool DoLock(grs_drvcap *cap) override {
      cap->vbase = d_->page0.data();
      cap->vbase2 = d_->page1.empty() ? nullptr : d_->page1.data();
      return true;
    }
    bool DoUnlock() override { return true; }
    int DoPageFlip() override {
      d_->flips++;
      return 1;
    }

   private:
    TestDisplayDevice *d_;
  };

  bool DoInit(int) override { return !fail_init; }
  bool DoClose() override {
    DeleteModeOps();
    return true;
  }
  cModeOperations *DoSetMode(const sDispModeProperties &p, int, grs_drvcap *cap) override {
    if (refuse_modes) return nullptr;
    const int pitch = pitch_override >= 0 ? pitch_override : p.width * ((p.bits + 7) / 8);
    const size_t size = static_cast<size_t>(p.width * ((p.bits + 7) / 8)) * p.height;
    page0.assign(size, 0);
    page1.clear();
    if (p.mode == 1 || p.mode == 2) page1.assign(size, 0);
    cap->w = static_cast<int16_t>(p.width);
    cap->h = static_cast<int16_t>(p.height);
    cap->pitch = pitch;
    cap->vbase = page0.data();
    cap->vbase2 = page1.empty() ? nullptr : page1.data();
    return new Ops(this);
  }
};

// The 2D library's pointers into a test's screen, canvases and pages: the
// current canvas with the tables chosen for it, the screen's two canvases and
// the device record. Put back after the test, so that no later one in the
// same process sizes a frame from, or draws on, memory this one freed.
struct Saved2dState {
  grs_canvas* canvas = grd_canvas;
  grs_canvas* screen_canvas = grd_screen_canvas;
  grs_canvas* visible_canvas = grd_visible_canvas;
  grs_canvas_table* canvas_table = grd_canvas_table;
  grs_canvas_table* driver_canvas_table = grd_driver_canvas_table;
  grs_line_vector* uline_fill_table = grd_uline_fill_table;
  grs_line_vector* uline_fill_vector = grd_uline_fill_vector;
  grs_function_table* function_fill_table = grd_function_fill_table;
  grs_function_row* function_table = grd_function_table;
  grs_drvcap cap = *grd_cap;

  void restore() const {
    grd_canvas = canvas;
    grd_screen_canvas = screen_canvas;
    grd_visible_canvas = visible_canvas;
    grd_canvas_table = canvas_table;
    grd_driver_canvas_table = driver_canvas_table;
    grd_uline_fill_table = uline_fill_table;
    grd_uline_fill_vector = uline_fill_vector;
    grd_function_fill_table = function_fill_table;
    grd_function_table = function_table;
    *grd_cap = cap;
  }
};
