// World views: a game screen whose windows each show the world through a
// camera with its own renderer, re-set every frame from the eye. A layout is
// a subclass that builds its windows and cameras in its constructor; the
// cockpits derive from TripleWorldView, CentredWorldView and
// SizedWorldView.
#pragma once

#include "axiscamera.h"
#include "gamescreen.h"
#include "matrix33.h"
#include "qvec3.h"
#include "renderer.h"
#include "transform.h"
#include "window.h"

class Palette;

// What a world view asks of the world it shows. The World implements it;
// tests put a recording stand-in in its place.
class WorldScene {
 public:
  virtual ~WorldScene() = default;
  // The palette the screen dumps with (World::palette).
  virtual Palette* screen_palette() const = 0;
  // Called by the layouts with a window width and the fuzz flag.
  virtual void set_view_scale(int a, int b) = 0;
  // One frame into the visible windows: windows[i] through renderers[i]'s
  // camera, which the view has just re-set when the window is visible.
  virtual void render(GameScreen* screen, const QVec3& eye, const Matrix33& orientation, const Transform& view,
                      int nwindow, Window** windows, Renderer** renderers) = 0;
};

class WorldView : public virtual GameScreenWithWindows {
 public:
  static constexpr int MAX_CAMERAS = 8;

  WorldScene* world;  // not owned
  int fuzz;           // terrain textures one level coarser
  int first_window;   // camera i draws into window first_window + i
  int camera_count;
  Camera* cameras[MAX_CAMERAS];      // owned
  Renderer* renderers[MAX_CAMERAS];  // owned, renderer i on camera i
  Fixpoint view_zoom;                // 1.5, for every camera at every frame

  // Builds the screen part (double buffered, the display's aspect, the
  // world's palette) when it is the most-derived class; a layout builds it
  // with its own arguments.
  WorldView(grs_screen* screen, WorldScene* world, int fuzz, Overlay* overlay, void (*callback)());
  ~WorldView() override;

  // Once a frame between frame_start and frame_end.
  virtual void render(const QVec3& eye, const Matrix33& orientation);
  // The window of camera 0, or null without cameras.
  virtual Window* main_window();
  virtual void set_side_windows_full(int) {}
  virtual int side_windows_full() { return 0; }
  virtual void toggle_side_models() {}
  virtual void set_main_fast(int) {}
  virtual int main_fast() { return 0; }
  virtual void resize_by(int, int) {}
  virtual void set_size(int, int) {}

  // The camera's index; a ninth is fatal.
  int add_camera(Camera* camera);
  Fixpoint zoom() const { return view_zoom; }
  void set_zoom(const Fixpoint& z) { view_zoom = z; }

 protected:
  // A MinusXAxisCamera of the window's size at the view's zoom.
  Camera* forward_camera(Window* w);
};

// A forward view and two side views (along -y and +y) with their own side
// models.
class TripleWorldView : public WorldView {
 public:
  typedef void (*ModelCall)(long);

  FastBitmapWindow* main;  // the three are owned by the screen
  FastBitmapWindow* left;
  FastBitmapWindow* right;
  int show_models;
  long model_a, model_b;
  ModelCall load_model, unload_model, draw_model;

  TripleWorldView(grs_screen* screen, WorldScene* world, int fuzz, const ImageExtent& main_rect,
                  const ImageExtent& left_rect, const ImageExtent& right_rect, long model_a, long model_b, ModelCall load, ModelCall unload,
                  ModelCall draw, Overlay* overlay, void (*callback)());
  ~TripleWorldView() override;

  // full 0: both side windows take the flat fast view.
  void set_side_windows_full(int full) override;
  int side_windows_full() override;
  void toggle_side_models() override { show_models = 1 - show_models; }
  void set_main_fast(int f) override { main->set_fast(f); }
  int main_fast() override { return main->fast(); }
  // The side models drawn into the side windows through the 3D library.
  void draw_side_models(const Matrix33& orientation);
};

// One forward view of a given size in the middle of the screen, at least
// 60 x 50 and at most the screen.
class CentredWorldView : public WorldView {
 public:
  static constexpr int MIN_WIDTH = 60, MIN_HEIGHT = 50;

  FastBitmapWindow* window;
  int width, height;  // the window's, after clamping
  int camera_index;

  CentredWorldView(grs_screen* screen, WorldScene* world, int fuzz, int width, int height, Overlay* overlay,
                   void (*callback)());

  void set_main_fast(int f) override { window->set_fast(f); }
  int main_fast() override { return window->fast(); }
  void resize_by(int dw, int dh) override;
  void set_size(int w, int h) override;

 private:
  void clamp();
  FastBitmapWindow* centred_window();
  void rebuild();
};

// One forward view of a given size at the top left.
class SizedWorldView : public WorldView {
 public:
  FastBitmapWindow* window;

  SizedWorldView(grs_screen* screen, WorldScene* world, int fuzz, const ImageCoOrd& size, Overlay* overlay,
                 void (*callback)());
};

// Layouts nothing builds: one window over the screen each.

// A plain window over the whole screen; fatal on a single-buffered screen.
class PageFlipWorldView : public WorldView {
 public:
  PageFlipWorldView(grs_screen* screen, WorldScene* world, int fuzz, Overlay* overlay, void (*callback)());
};

class DeviceWorldView : public WorldView {
 public:
  DeviceWorldView(grs_screen* screen, WorldScene* world, int fuzz, Overlay* overlay, void (*callback)());
};

// Rendered at half the width and doubled across; the screen's aspect is half
// the display's.
class HalfWidthWorldView : public WorldView {
 public:
  HalfWidthWorldView(grs_screen* screen, WorldScene* world, int fuzz, Overlay* overlay, void (*callback)());
};

class HalfSizeWorldView : public WorldView {
 public:
  HalfSizeWorldView(grs_screen* screen, WorldScene* world, int fuzz, Overlay* overlay, void (*callback)());
};

// Single buffered, drawn on the page on display.
class FrontPageWorldView : public WorldView {
 public:
  FrontPageWorldView(grs_screen* screen, WorldScene* world, int fuzz, Overlay* overlay, void (*callback)());
};

// Single buffered, a half-size window at the top, a quarter of the width in.
class InsetWorldView : public WorldView {
 public:
  InsetWorldView(grs_screen* screen, WorldScene* world, int fuzz, Overlay* overlay, void (*callback)());
};

// Thirty-two strips side by side would need 32 windows and cameras; a screen
// holds eight, so construction is refused with the reason.
class PanoramaWorldView : public WorldView {
 public:
  static constexpr int STRIPS = 32;
  PanoramaWorldView(grs_screen* screen, WorldScene* world, int fuzz, Overlay* overlay, void (*callback)());
};
