/*
 * Draws the aircraft's interior as a 3D model whose instruments move, by rendering the dials into
 * the pixels of the model's texture. The constructor locks the texture, saves each painted face as
 * a backdrop and lays a canvas over it. In a frame, set_head stores the view, then draw_interior
 * updates the faces and draws the model, and the full-screen dials go on top if they are switched
 * on. The texture pointer tells whether the live instruments were set up; while it is null, the
 * interior is drawn without them. The destructor paints the original faces back.
 */
#include "cokpit3d.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

#include "2d.h"
#include "3d.h"
#include "aircraftstate.h"
#include "dbg.h"
#include "models.h"
#include "grio.h"
#include "prefs.h"
#include "res.h"
#include "sun.h"
#include "window.h"

const int cokpit3d_texture[5] = {7005, 7018, 7030, 7045, 7052};
// Items for the fifth dial, altimeter, g-meter, airspeed, vertical speed.
const int cokpit3d_rect_item[5][C3_DIALS] = {
    {4, 0, 2, 1, 3}, {4, 3, 1, 0, 2}, {3, 1, 2, 0, 4}, {0, 3, 2, 1, 4}, {1, 2, 4, 0, 3}};

const Fixpoint Cokpit3D::cokpit_zoom = Fixpoint::from_raw(0x18000);

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);
// The eye sits this far behind and above the head (aircraft axes).
constexpr Fixpoint kEyeBack = Fixpoint::from_raw(0x3333), kEyeUp = Fixpoint::from_raw(0x3333);

ImageCoOrd size_of(const ImageExtent& e) { return ImageCoOrd(e.width, e.height); }

g3s_vector g3_of(const QVec3& v) { return {v.x.raw(), v.y.raw(), v.z.raw()}; }

std::array<ImageExtent, C3_DIALS> read_rects(int a) {
  std::array<ImageExtent, C3_DIALS> r;
  r.fill(ImageExtent(0, 0, 0, 0));
  if (a < 0 || a >= 5) return r;  // refused already
  for (int d = 0; d < C3_DIALS; d++) r[d] = Cokpit::read_rect(COKPIT3D_RECT_BASE + a, cokpit3d_rect_item[a][d]);
  return r;
}

// The far edges may touch the bitmap's, but an empty rectangle fails, unlike in
// init_sub_canvas_extent.
bool inside(const ImageExtent& e, const grs_bitmap& bm) {
  return e.x >= 0 && e.y >= 0 && e.width > 0 && e.height > 0 && e.x + e.width <= bm.w && e.y + e.height <= bm.h;
}

}  // namespace

// The object's lifetime is one 3D frame: it opens here and the destructor closes it. The view is
// set inside that frame, and the caller makes the canvas current beforehand.
Icky3DRenderer::Icky3DRenderer(MinusXAxisCamera& camera, grs_canvas* c) : canvas(c) {
  g3_start_frame();
  // The camera's axes (ahead along -x, right along +y) onto the y-axis
  // camera's (right x, ahead y, up z).
  const Fixpoint one = Fixpoint::from_int(1);
  // Ahead (-1, 0, 0) becomes (0, 1, 0), right (0, 1, 0) becomes (1, 0, 0), and up stays as it is.
  const Matrix33 turn(QVec3(kZero, -one, kZero), QVec3(one, kZero, kZero), QVec3(kZero, kZero, one));
  setup_from_y_axis_camera_transform(turn * (*camera.top), camera.zoom);
}

Icky3DRenderer::~Icky3DRenderer() { g3_end_frame(); }

void Icky3DRenderer::setup_from_y_axis_camera_transform(const Transform& view, const Fixpoint& zoom) {
  // The view transform takes points into the eye's axes, while the 3D library is given the eye's
  // own position and orientation, hence the inverse.
  const Transform eye = view.inverse();
  const Matrix33& m = eye.R;
  const g3s_matrix g = {m.m[0][0].raw(), m.m[0][1].raw(), m.m[0][2].raw(), m.m[1][0].raw(), m.m[1][1].raw(),
                        m.m[1][2].raw(), m.m[2][0].raw(), m.m[2][1].raw(), m.m[2][2].raw()};
  const g3s_vector pos = g3_of(eye.t);
  // The library gets the reciprocal of the zoom: 0x18000, which is 1.5, becomes 0xAAAA, about two
  // thirds.
  g3_set_view_matrix(fix_div(FIX_UNIT, zoom.raw()), &pos, &g);
}

// Hands the screen straight back so that the check can sit in the first base initialiser, ahead of
// the table lookups in the later ones.
grs_screen* Cokpit3D::checked(grs_screen* screen, int a) {
  if (a < 0 || a >= 5) DbgError(1, "Cokpit3D(): bad airplane number\n");
  return screen;
}

Cokpit3D::Cokpit3D(int mode, grs_screen* screen, WorldScene* world, int fuzz, int a, Overlay* overlay,
                   void (*callback)())
    // The aircraft type indexes the tables: checked before anything is
    // built or read.
    : GameScreenWithWindows(checked(screen, a), world ? world->screen_palette() : nullptr, overlay,
                            callback, 1, kZero),
      CokpitFullScreen(mode, screen, world, fuzz, a, overlay, callback),
      head_orientation(IdentityMatrix33()),
      head_position(kZero, kZero, kZero),
      scratch3d{},
      texture(nullptr),
      texture_bm{},
      rects(read_rects(a)),
      dial_canvases{},
      altimeter3d(size_of(rects[C3_ALTIMETER]), a),
      gmeter3d(size_of(rects[C3_GMETER]), a),
      airspeed3d(size_of(rects[C3_AIRSPEED]), a),
      vsi3d(size_of(rects[C3_VSI]), a),
      fifth3d(size_of(rects[C3_FIFTH]), a) {
  if (a < 0 || a >= 5) return;
  const Id id = Id(cokpit3d_texture[a]);
  uint8_t* data = static_cast<uint8_t*>(ResLockData(id));
  if (!data) return;  // the interior without live instruments
  // It is all five faces or none: one rectangle off the texture, or a texture that is not flat
  // 8-bit, leaves the interior without live instruments.
  bool fits = grio_hew_bitmap(&texture_bm, data, ResSize(id)) && texture_bm.type == BMT_FLAT8;
  for (const ImageExtent& r : rects) fits = fits && inside(r, texture_bm);
  if (!fits) {
    DbgWarning("Cokpit3D(): the instruments do not fit texture %d\n", int(id));
    ResUnlockData(id);
    // The bitmap is cleared because its pixels are no longer locked. The texture pointer is still
    // null here, so dial_render and the destructor do nothing.
    texture_bm = grs_bitmap{};
    return;
  }
  texture = data;

  grs_canvas whole;
  gr_make_canvas(&texture_bm, &whole);
  // get_bitmap reads from the current canvas, so the texture is made current for the copying and
  // the previous canvas comes back with the pop. The faces must be copied before any dial is
  // rendered, or a needle would become part of its backdrop.
  gr_push_canvas(&whole);
  // Each backdrop is the face as painted.
  for (Cokpit3DRect d : {C3_AIRSPEED, C3_GMETER, C3_ALTIMETER, C3_VSI, C3_FIFTH}) {
    const ImageExtent& r = rects[d];
    grs_bitmap& b = dial3d(d).backdrop;
    gr_init_bitmap(&b, _make_bitmap(r.width, r.height), BMT_FLAT8, 0, short(r.width), short(r.height));
    std::memset(b.bits, 0, size_t(r.width) * size_t(r.height));
    grd_canvas_table->get_bitmap[2 * BMT_FLAT8 + 1](&b, short(r.x), short(r.y));
  }
  int w = 0, h = 0;
  for (int d = 0; d < C3_DIALS; d++) {
    init_sub_canvas_extent(&dial_canvases[d], &whole, rects[d]);
    w = std::max(w, rects[d].width);
    h = std::max(h, rects[d].height);
  }
  gr_pop_canvas();
  gr_init_bitmap(&scratch3d, _make_bitmap(w, h), BMT_FLAT8, 0, short(w), short(h));
  vessa_forget_canvas(&whole);
  gr_close_canvas(&whole);
}

Cokpit3D::~Cokpit3D() {
  if (!texture) return;
  // Puts the painted faces back while the canvases and backdrops still exist, so that no needles
  // stay behind in the texture if another holder keeps it in memory.
  for (Cokpit3DRect d : {C3_ALTIMETER, C3_AIRSPEED, C3_VSI, C3_FIFTH, C3_GMETER})
    dial3d(d).background_render(&dial_canvases[d]);
  for (grs_canvas& c : dial_canvases) {
    vessa_forget_canvas(&c);
    gr_close_canvas(&c);
  }
  for (int d = 0; d < C3_DIALS; d++) gr_free(dial3d(Cokpit3DRect(d)).backdrop.bits);
  gr_free(scratch3d.bits);
  const Id id = Id(cokpit3d_texture[aircraft]);
  ResUnlockData(id);
  // The resource is dropped only when its lock count is zero, as another holder may still be using
  // it.
  if (ResIdValid(id) && gResDesc[id].lock == 0) ResDropData(id);
}

Dial& Cokpit3D::dial3d(Cokpit3DRect d) {
  switch (d) {
    case C3_FIFTH: return fifth3d;
    case C3_ALTIMETER: return altimeter3d;
    case C3_GMETER: return gmeter3d;
    case C3_AIRSPEED: return airspeed3d;
    default: return vsi3d;
  }
}

void Cokpit3D::set_head(const QVec3& position, const Matrix33& orientation) {
  head_position = position;
  head_orientation = orientation;
}

int Cokpit3D::interior_model() const {
  // The preference is read at each call, so a change of model detail shows at the next drawing.
  return (get_pref(Pref::model_detail) ? COKPIT3D_DETAILED_MODELS : COKPIT3D_PLAIN_MODELS) + aircraft;
}

// Hides the base's dial_render(bool) and does not replace it: the base still calls its own for the
// full-screen dials. The page is always 0 because both screen pages are drawn from the one
// texture.
void Cokpit3D::dial_render() {
  if (!texture) return;
  for (Cokpit3DRect d : {C3_ALTIMETER, C3_AIRSPEED, C3_VSI, C3_FIFTH, C3_GMETER})
    dial3d(d).render(&dial_canvases[d], scratch3d, 0, false, 0, 0);
}

void Cokpit3D::render_cokpit_stuff() {
  // The interior comes first, as it would otherwise cover the full-screen dials.
  draw_interior();
  CokpitFullScreen::render_cokpit_stuff();
}

void Cokpit3D::draw_interior() {
  const int model = interior_model();
  grs_canvas* c = window->canvas();
  gr_set_canvas(c);
  // 0x3333 is about 0.2, and behind is +x because ahead is -x: a head at (1, 0, 1) puts the eye
  // near (1.2, 0, 1.2). The offset is not turned with the head.
  const QVec3 eye = head_position + QVec3(kEyeBack, kZero, kEyeUp);
  MinusXAxisCamera camera(ImageCoOrd(GameScreen::width, GameScreen::height), cokpit_zoom, GameScreen::aspect,
                          Transform(head_orientation, eye).inverse());
  Icky3DRenderer renderer(camera, c);
  // The faces must be up to date before the model is drawn, since the model takes them from the
  // texture.
  dial_render();
  // The sun in the aircraft's own axes.
  const g3s_vector light = g3_of(aircraft_orientation.transpose() * sun_vec_unit);
  model_cokpit_lighting_init(&light);
  const g3s_vector origin = {0, 0, 0};
  // The object is ended only if it was started. Lighting is switched off in either case, so that
  // it does not carry over to later drawing.
  if (g3_start_object(&origin)) {
    model_aircraft_draw(model);
    g3_end_object();
  }
  model_lighting_onoff(0);
}
