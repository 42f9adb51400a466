// The virtual cockpit (view mode 2): the eye at the pilot's head, and over
// the world the aircraft's interior as a lit 3D model seen from the head.
// Its five instruments are live inside the model: the dials draw their
// needles straight into the interior's texture where the instrument faces
// lie, before the model is drawn; the untouched faces go back when the
// cockpit goes, so the outside view shows clean instruments.
#pragma once

#include <array>

#include "axiscamera.h"
#include "cokfull.h"

// Dial rectangles in texture pixels (rectangle items): base + aircraft.
constexpr int COKPIT3D_RECT_BASE = 10040;
// The interior models: detailed with the model-detail preference on,
// else plain; base + aircraft.
constexpr int COKPIT3D_DETAILED_MODELS = 6805;
constexpr int COKPIT3D_PLAIN_MODELS = 6825;
// The interior texture of each aircraft, and which rectangle item holds
// each of its dials.
enum Cokpit3DRect { C3_FIFTH, C3_ALTIMETER, C3_GMETER, C3_AIRSPEED, C3_VSI, C3_DIALS };
extern const int cokpit3d_texture[5];
extern const int cokpit3d_rect_item[5][C3_DIALS];

// Sets up the 3D library's view from an axis camera: its axes turned into
// the 3D library's (x right, y ahead, z up).
class Icky3DRenderer {
 public:
  grs_canvas* canvas;

  // A 3D frame on the current canvas, seen as the camera sees.
  Icky3DRenderer(MinusXAxisCamera& camera, grs_canvas* canvas);
  ~Icky3DRenderer();
  Icky3DRenderer(const Icky3DRenderer&) = delete;
  Icky3DRenderer& operator=(const Icky3DRenderer&) = delete;

  // view maps points to a y-axis camera's axes.
  static void setup_from_y_axis_camera_transform(const Transform& view, const Fixpoint& zoom);
};

class Cokpit3D : public CokpitFullScreen {
 public:
  static const Fixpoint cokpit_zoom;  // 1.5

  Matrix33 head_orientation;  // as set_head gave it last
  QVec3 head_position;        // aircraft axes
  grs_bitmap scratch3d;       // the widest by the highest dial
  uint8_t* texture;           // the locked interior texture, or null
  grs_bitmap texture_bm;      // over its pixels
  // In the order fifth dial, altimeter, g-meter, airspeed, vertical speed.
  std::array<ImageExtent, C3_DIALS> rects;
  grs_canvas dial_canvases[C3_DIALS];  // sub-canvases of the texture, by Cokpit3DRect
  Altimeter altimeter3d;
  GMeter gmeter3d;
  AirspeedMeter airspeed3d;
  VSIMeter vsi3d;
  FrameRateMeter fifth3d;

  // An aircraft type outside 0..4 is fatal before anything is read.
  Cokpit3D(int graphics_mode, grs_screen* screen, WorldScene* world, int fuzz, int aircraft, Overlay* overlay,
           void (*callback)());
  ~Cokpit3D() override;

  int do_head_motion() const override { return 1; }
  void set_head(const QVec3& position, const Matrix33& orientation) override;
  // The interior, then the full-screen dials when they are on.
  void render_cokpit_stuff() override;
  // The needles into the texture, when there is one.
  void dial_render();
  Dial& dial3d(Cokpit3DRect d);
  // The interior model drawn now: by the model-detail preference.
  int interior_model() const;

 private:
  // The screen, once the aircraft type is known to be 0..4.
  static grs_screen* checked(grs_screen* screen, int aircraft);
  void draw_interior();
};
