// The cockpit: the flight's one screen object, at once a world-view layout
// and a Cokpit. Each kind derives from a WorldView layout and from Cokpit,
// which share the one virtual GameScreenWithWindows; the most-derived class
// builds it. Cokpit adds a window over the whole screen, the screen layout
// of the aircraft and resolution, the aircraft type, and the operations
// through which the frame loop moves the pilot's head and the judge and the
// instructor find where to draw.
#pragma once

#include <cstdint>

#include "gamescreen.h"
#include "imagecoord.h"
#include "matrix33.h"
#include "qvec3.h"
#include "worldview.h"

struct grs_canvas;
struct grs_screen;
class Window;

// The ten rectangles of a cockpit's screen. On the 2D panel: e0 forward
// window, e1 side window along -y, e2 side window along +y, e3 airspeed,
// e4 g-meter, e5 altimeter, e6 vertical speed, e7 fifth dial (tachometer;
// the glider's second vertical speed), e8 judge window, e9 sequence window.
// Every kind draws the notepad over e9.
class Layout {
 public:
  ImageExtent e0, e1, e2, e3, e4, e5, e6, e7, e8, e9;

  Layout() = default;  // unset
  Layout(const ImageExtent& a0, const ImageExtent& a1, const ImageExtent& a2, const ImageExtent& a3,
         const ImageExtent& a4, const ImageExtent& a5, const ImageExtent& a6, const ImageExtent& a7,
         const ImageExtent& a8, const ImageExtent& a9)
      : e0(a0), e1(a1), e2(a2), e3(a3), e4(a4), e5(a5), e6(a6), e7(a7), e8(a8), e9(a9) {}
};

// Layout resources: base + 4 x aircraft type + resolution index, 11 items
// of four signed 16-bit values (left, top, right, bottom; right and bottom
// exclusive).
constexpr int COKPIT_LAYOUT_BASE = 10151;
constexpr int COKPIT_LAYOUT_ITEMS = 11;
constexpr int COKPIT_GLIDER = 4;

// Resolution index of a 2D graphics mode: 0 for 320x200 (modes 0, 1, 12),
// 2 for 640x480 (20), 3 for 1024x768 (22), 1 (320x400) for any other.
int cokpit_resolution_index(int graphics_mode);

// Which layout item gives extent e0..e9 for an aircraft type: the glider
// swaps the roles of items 6, 7 and 8.
int cokpit_layout_item(int extent, int aircraft);

// Drawn on the page being drawn once the windows have put their pictures
// on it, before it shows: what lies over the world's windows (the
// recorder display). Null none.
extern void (*cokpit_over_windows)(grs_canvas* page);

class Cokpit : public virtual GameScreenWithWindows {
 public:
  void frame_end_hook() override;
  Window* cokpit_window;  // over the whole screen; the screen owns it
  Layout layout;
  int aircraft;  // 0..4

  virtual int do_head_motion() const { return 0; }
  virtual void set_head(const QVec3& position, const Matrix33& orientation) {
    (void)position;
    (void)orientation;
  }
  virtual Window* get_judge_window() { return nullptr; }
  virtual Window* get_sequence_window() { return nullptr; }
  virtual Window* get_judge_comment_window() { return nullptr; }
  virtual void render_cokpit_stuff() {}
  // The windows are the screen's to destroy.
  ~Cokpit() override = default;
  virtual void render() {}

  // The page being drawn and the page on display of each window; null
  // without the window.
  grs_canvas* get_judge_draw_canvas();
  grs_canvas* get_judge_show_canvas();
  grs_canvas* get_sequence_draw_canvas();
  grs_canvas* get_sequence_show_canvas();
  grs_canvas* get_judge_comment_draw_canvas();
  grs_canvas* get_judge_comment_show_canvas();

  // The layout of aircraft type at a 2D graphics mode, from "cokres.res".
  // A missing resource or item is fatal, naming both.
  static Layout which_layout(int graphics_mode, int aircraft);
  // Item item of a resource of such rectangles as an extent; fatal the
  // same way.
  static ImageExtent read_rect(int id, int item);

  // What the cockpit kinds with dials share. The resolution index by
  // their own table, which gives what the layouts' does.
  static int get_resolution(int graphics_mode) { return cokpit_resolution_index(graphics_mode); }
  // width x height bytes from the 2D library's allocator, for a dial's
  // backdrop or the scratch bitmap the needles are composed in; fatal when
  // there are none.
  static uint8_t* _make_bitmap(int width, int height);
  // sub over the extent of parent. An extent that does not lie on the
  // parent would draw outside it: fatal, and sub is left empty.
  static void init_sub_canvas_extent(grs_canvas* sub, grs_canvas* parent, const ImageExtent& extent);

 protected:
  // Only as the base of a cockpit kind, whose constructor builds the
  // shared screen first (so the screen arguments here are not used).
  Cokpit(grs_screen* screen, const Layout& layout, int aircraft, Overlay* overlay, void (*callback)());
};
