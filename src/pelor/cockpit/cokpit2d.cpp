/*
 * Runs an instrument panel that is painted once on both pages and afterwards redrawn only where
 * its dials lie. The constructor paints the picture, copies the part under each dial as that
 * dial's backdrop, and then adds the judge and sequence windows. In a frame, frame_start clears
 * the tick count, render_cokpit_stuff draws the dials on the page being drawn, and the fourth
 * ticktock_fast draws them on the page on display. Both ways go through render_dials and share one
 * scratch bitmap.
 */
#include "cokpit2d.h"

#include <algorithm>
#include <initializer_list>

#include "2d.h"
#include "grio.h"
#include "sun.h"
#include "window.h"

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0), kOne = Fixpoint::from_raw(FIX_UNIT);
constexpr int kPaletteBytes = 768;

ImageCoOrd size_of(const ImageExtent& e) { return ImageCoOrd(e.width, e.height); }

}  // namespace

Cokpit2D::Cokpit2D(int graphics_mode, grs_screen* screen, WorldScene* world, int fuzz, int a, Overlay* overlay,
                   void (*callback)(), ModelCall load, ModelCall unload, ModelCall draw)
    : GameScreenWithWindows(screen, world ? world->screen_palette() : nullptr, overlay, callback, 1, kZero),
      Cokpit(screen, which_layout(graphics_mode, a), a, overlay, callback),
      TripleWorldView(screen, world, fuzz, layout.e0, layout.e1, layout.e2, 0, 0, load, unload, draw, overlay,
                      callback),
      tick_count(0),
      altimeter(size_of(layout.e5), a),
      gmeter(size_of(layout.e4), a),
      airspeed(size_of(layout.e3), a),
      vsi(size_of(layout.e6), a),
      fifth(size_of(layout.e7), a),
      judge_window(nullptr),
      sequence_window(nullptr),
      scratch{} {
  const int res = get_resolution(graphics_mode);
  // Must keep the order of Which, since the same index picks the extent here, the canvas in
  // dial_canvas and the dial in dial().
  const ImageExtent* const extent[DIALS] = {&layout.e6, &layout.e5, &layout.e4, &layout.e3, &layout.e7};

  // The picture is drawn under a black palette, so it is not seen coming.
  uint8_t saved[kPaletteBytes];
  gr_get_pal(0, 256, saved);
  const uint8_t black[kPaletteBytes] = {};
  gr_set_pal(0, 256, black);

  for (int page = 0; page < 2; page++)
    for (int d = 0; d < DIALS; d++)
      init_sub_canvas_extent(&dial_canvas[d][page], cokpit_window->page_canvas[page], *extent[d]);

  // Page 1, then page 0, which stays current.
  for (int page = 1; page >= 0; page--) {
    grs_canvas* c = cokpit_window->page_canvas[page];
    gr_set_canvas(c);
    grio_draw_clut_background(Id(COKPIT2D_PICTURE_BASE + 4 * a + res), Id(COKPIT2D_PALETTE_BASE + 4 * a + res),
                              false);
    // The overlay goes on before the backdrops are copied, so it is part of them and a redrawn
    // dial does not wipe it out.
    if (overlay) overlay->draw(c, ImageCoOrd(0, 0), kOne, kOne);
  }
  gr_set_pal(0, 256, saved);

  // Each backdrop is the picture under its dial.
  int w = 0, h = 0;
  for (Which d : {AIRSPEED, GMETER, ALTIMETER, VSI, FIFTH}) {
    const ImageExtent& e = *extent[d];
    Dial& dl = dial(d);
    gr_init_bitmap(&dl.backdrop, _make_bitmap(e.width, e.height), BMT_FLAT8, 0, short(e.width), short(e.height));
    // This reads from the current canvas, which is page 0 with the finished panel, so it has to
    // come after the drawing loop and before any dial is rendered.
    grd_canvas_table->get_bitmap[2 * BMT_FLAT8 + 1](&dl.backdrop, short(e.x), short(e.y));
    w = std::max(w, e.width);
    h = std::max(h, e.height);
  }
  // The scratch bitmap takes the largest width and the largest height separately: dials of 80 x 60
  // and 64 x 72 need 80 x 72.
  gr_init_bitmap(&scratch, _make_bitmap(w, h), BMT_FLAT8, 0, short(w), short(h));

  // Once added, the windows belong to the screen, so the destructor leaves them alone.
  judge_window = new Window(this, layout.e8);
  AddWindow(judge_window);
  sequence_window = new Window(this, layout.e9);
  AddWindow(sequence_window);
}

Cokpit2D::~Cokpit2D() {
  for (auto& both : dial_canvas)
    for (grs_canvas& c : both) {
      vessa_forget_canvas(&c);
      gr_close_canvas(&c);
    }
  // Unlike the full-screen cockpit's, these backdrops are allocated by the constructor and must be
  // freed here.
  for (Which d : {VSI, ALTIMETER, GMETER, AIRSPEED, FIFTH}) gr_free(dial(d).backdrop.bits);
  gr_free(scratch.bits);
}

Dial& Cokpit2D::dial(Which w) {
  switch (w) {
    case VSI: return vsi;
    case ALTIMETER: return altimeter;
    case GMETER: return gmeter;
    case AIRSPEED: return airspeed;
    default: return fifth;
  }
}

void Cokpit2D::frame_start() {
  GameScreenWithWindows::frame_start();
  tick_count = 0;
}

void Cokpit2D::ticktock_fast() {
  GameScreen::ticktock_fast();
  // The count is compared before it goes up, so calls 1 to 3 see 0 to 2 and the fourth sees 3.
  // Later calls see larger numbers, and a frame with fewer than four calls gets no fast redraw.
  if (tick_count++ == 3) render_dials(true);
}

void Cokpit2D::frame_end() {
  // The flare must be on the page before the base class ends the frame.
  render_sun_fx();
  GameScreenWithWindows::frame_end();
}

void Cokpit2D::render_dials(bool fast) {
  const int page = fast ? visible_page : drawing_page;
  for (Which d : {VSI, ALTIMETER, GMETER, AIRSPEED, FIFTH})
    dial(d).render(&dial_canvas[d][page], scratch, page, fast, 0, 0);
}
