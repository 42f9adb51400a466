// Windows of a game screen. A plain Window draws straight into the page
// being drawn; the others draw into an off-screen canvas from the scratch
// block (vessabuf.h) and copy, double or texture-map it onto the screen at
// the end of the frame. BitmapWindow is a virtual base, so each class has
// one own canvas; its most-derived class builds it.
#pragma once

#include "gamescreen.h"
#include "grs.h"
#include "imagecoord.h"

class Window {
 public:
  grs_canvas* page_canvas[2];  // on the screen's pages; one and the same when single buffered
  GameScreen* screen;          // not owned
  int visible;  // only visible windows take part in frames and are rendered
  int fast;     // the world draws the flat two-colour view into it
  ImageCoOrd origin;

  // The rectangle must lie on the screen.
  Window(GameScreen* screen, const ImageExtent& rect);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  // Where the world renders.
  virtual grs_canvas* canvas();
  // The width and height of canvas(), written into out.
  virtual ImageCoOrd& size(ImageCoOrd& out);
  virtual grs_canvas* visible_canvas();
  virtual ImageCoOrd& visible_size(ImageCoOrd& out);
  virtual void frame_start() {}
  virtual void frame_end(Overlay* overlay);
  // Fills the page canvases.
  virtual void clear(int colour);

 protected:
  // For virtual bases built by a most-derived class: no canvases yet.
  Window() : page_canvas{nullptr, nullptr}, screen(nullptr), visible(0), fast(0), origin(0, 0) {}
  void init(GameScreen* screen, const ImageExtent& rect);
};

// Draws into the page on display, so drawing shows at once.
class FrontPageWindow : public Window {
 public:
  FrontPageWindow(GameScreen* screen, const ImageExtent& rect) : Window(screen, rect) {}
  grs_canvas* canvas() override;
};

// Renders into an own flat8 canvas; at the end of a frame the overlay goes
// onto it and, while window_copy_enabled, it is copied onto the page.
class BitmapWindow : public Window {
 public:
  grs_canvas* bitmap_canvas;  // own, from the scratch block

  BitmapWindow(GameScreen* screen, const ImageExtent& rect);
  // An own canvas of the given size instead of the rectangle's.
  BitmapWindow(GameScreen* screen, const ImageExtent& rect, const ImageCoOrd& own_size);
  ~BitmapWindow() override;

  grs_canvas* canvas() override;
  void frame_end(Overlay* overlay) override;

 protected:
  BitmapWindow() : bitmap_canvas(nullptr) {}
  // The own canvas onto the window's place on the page.
  void copy_to_page();
};

// The own canvas is retyped to the display device's bitmap type and copied
// every frame with the device's entry.
class DeviceBitmapWindow : public BitmapWindow {
 public:
  DeviceBitmapWindow(GameScreen* screen, const ImageExtent& rect);
  void frame_end(Overlay* overlay) override;
};

// Renders half as wide as it shows: the own canvas is doubled across onto
// the page from the window's corner.
class HalfWidthWindow : public BitmapWindow {
 public:
  HalfWidthWindow(GameScreen* screen, const ImageExtent& rect) : BitmapWindow(screen, rect) {}
  void frame_end(Overlay* overlay) override;
};

// Renders at half the width and height and shows doubled both ways.
class HalfSizeWindow : public BitmapWindow {
 public:
  HalfSizeWindow(GameScreen* screen, const ImageExtent& rect);
  void frame_end(Overlay* overlay) override;
};

// Keeps a picture, stretched to the own canvas, drawn over each frame where
// it is not colour 0.
class PictureWindow : public virtual BitmapWindow {
 public:
  grs_bitmap* picture;  // owned with its pixels, or null

  PictureWindow(GameScreen* screen, const ImageExtent& rect, grs_bitmap* source);
  ~PictureWindow() override;

  void frame_end(Overlay* overlay) override;
  void set_picture(grs_bitmap* source);
  void release_picture();
  void draw_picture();

 protected:
  PictureWindow(grs_bitmap* source);  // for a most-derived class that builds the base
};

// Renders into the own canvas at full size, or, from the frame after
// set_fast(1), into a half-size canvas that is doubled into the own one at
// the frame's end. A frame is always rendered and shown at one resolution.
class FastBitmapWindow : public virtual BitmapWindow {
 public:
  grs_canvas* half_canvas;
  int requested;
  int active;

  FastBitmapWindow(GameScreen* screen, const ImageExtent& rect);
  ~FastBitmapWindow() override;

  grs_canvas* canvas() override;
  void set_fast(int f) { requested = f; }
  int fast() const { return requested; }
  void frame_start() override { active = requested; }
  void frame_end(Overlay* overlay) override;
  // The half-size picture doubled into the own canvas; ends the active mode.
  void double_into_full();

 protected:
  FastBitmapWindow();  // for a most-derived class that builds the base
};

// Maps the own canvas onto a quadrilateral of the page: linearly, or in
// perspective (with the wall mapper when both sides are upright). The
// overlay is not drawn.
class MappedWindow : public virtual BitmapWindow {
 public:
  grs_poly_vertex vertex[4];  // top-left, top-right, bottom-right, bottom-left
  grs_poly_vertex* vertex_list[4];
  int mapped;
  int upright;

  // corners, 16.16 pixels of the window's place on the page: top-left x, y;
  // top-right x, y; bottom-left x, y; bottom-right x, y.
  MappedWindow(GameScreen* screen, const ImageExtent& rect, const int corners[8], int mapped);

  void frame_end(Overlay* overlay) override;
  void clear(int colour) override;
  void set_quad(const int corners[8], int mapped);
  // Onto the page being drawn (nonzero) or the page on display.
  void draw(int onto_drawing_page);

 protected:
  MappedWindow(const int corners[8], int mapped);  // for a most-derived class that builds the base
};

class MappedPictureWindow : public PictureWindow, public MappedWindow {
 public:
  MappedPictureWindow(GameScreen* screen, const ImageExtent& rect, const int corners[8], int mapped,
                      grs_bitmap* source);
  void frame_end(Overlay* overlay) override;
  void clear(int colour) override { MappedWindow::clear(colour); }
};

class MappedFastWindow : public FastBitmapWindow, public MappedWindow {
 public:
  MappedFastWindow(GameScreen* screen, const ImageExtent& rect, const int corners[8], int mapped);
  grs_canvas* canvas() override { return FastBitmapWindow::canvas(); }
  void frame_start() override { FastBitmapWindow::frame_start(); }
  void frame_end(Overlay* overlay) override;
  void clear(int colour) override { MappedWindow::clear(colour); }
};
