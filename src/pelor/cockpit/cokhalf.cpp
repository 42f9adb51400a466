#include "cokhalf.h"

#include <algorithm>
#include <cstdint>

#include "grio.h"
#include "sun.h"
#include "window.h"

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);
constexpr Fixpoint kOne = Fixpoint::from_int(1);

enum { ALTIMETER, GMETER, AIRSPEED, VSI, FIFTH };
// The rectangle item of each slot of rects.
constexpr int kItems[COKPIT_HALF_DIALS] = {2, 3, 1, 0, 4};

std::array<ImageExtent, COKPIT_HALF_DIALS> read_rects(int id) {
  std::array<ImageExtent, COKPIT_HALF_DIALS> r;
  for (int k = 0; k < COKPIT_HALF_DIALS; k++) r[k] = Cokpit::read_rect(id, kItems[k]);
  return r;
}

ImageCoOrd size_of(const ImageExtent& e) { return ImageCoOrd(e.width, e.height); }

// The panel picture onto the current canvas, the overlay over it.
void draw_panel(grs_canvas* page, int picture, int palette, Overlay* overlay) {
  gr_set_canvas(page);
  grio_draw_clut_background(Id(picture), Id(palette), false);
  if (overlay) overlay->draw(page, ImageCoOrd(0, 0), kOne, kOne);
}

}  // namespace

CokpitHalfScreen::CokpitHalfScreen(int mode, grs_screen* screen, WorldScene* world, int fuzz, int aircraft_in,
                                   Overlay* overlay, void (*callback)())
    : GameScreenWithWindows(screen, world ? world->screen_palette() : nullptr, overlay, callback, 1, kZero),
      // The shared screen is built first: its size is the mode's.
      SizedWorldView(screen, world, fuzz, ImageCoOrd(GameScreen::width, GameScreen::height / 2), overlay, callback),
      Cokpit(screen, which_layout(mode, aircraft_in), aircraft_in, overlay, callback),
      resolution(get_resolution(mode)),
      rects(read_rects(COKPIT_HALF_RECTS + 4 * aircraft_in + get_resolution(mode))),
      altimeter(size_of(rects[ALTIMETER]), aircraft_in),
      gmeter(size_of(rects[GMETER]), aircraft_in),
      airspeed(size_of(rects[AIRSPEED]), aircraft_in),
      vsi(size_of(rects[VSI]), aircraft_in),
      fifth(size_of(rects[FIFTH]), aircraft_in) {
  const int art = 4 * aircraft_in + resolution;
  // The panel is drawn under a black palette, so that it is not seen
  // while it goes up.
  uint8_t saved[768];
  static const uint8_t black[768] = {};
  gr_get_pal(0, 256, saved);
  gr_set_pal(0, 256, black);

  // The canvases in render order: vertical speed, altimeter, g-meter,
  // airspeed, fifth dial; page 0 is the page on display now, page 1 the
  // one being drawn.
  const int order[COKPIT_HALF_DIALS] = {VSI, ALTIMETER, GMETER, AIRSPEED, FIFTH};
  grs_canvas* page[2] = {cokpit_window->visible_canvas(), cokpit_window->canvas()};
  for (int p = 0; p < 2; p++)
    for (int k = 0; k < COKPIT_HALF_DIALS; k++) init_sub_canvas_extent(&canvases[k][p], page[p], rects[order[k]]);

  draw_panel(page[1], COKPIT_HALF_PICTURE + art, COKPIT_HALF_PALETTE + art, overlay);
  draw_panel(page[0], COKPIT_HALF_PICTURE + art, COKPIT_HALF_PALETTE + art, overlay);
  gr_set_pal(0, 256, saved);

  // Each backdrop is the panel under its dial, from page 0.
  const int fill_order[COKPIT_HALF_DIALS] = {AIRSPEED, GMETER, ALTIMETER, VSI, FIFTH};
  Dial* const dials[COKPIT_HALF_DIALS] = {&altimeter, &gmeter, &airspeed, &vsi, &fifth};
  for (int k : fill_order) {
    Dial& d = *dials[k];
    gr_init_bitmap(&d.backdrop, _make_bitmap(d.width, d.height), BMT_FLAT8, 0, short(d.width), short(d.height));
    grd_canvas_table->get_bitmap[2 * BMT_FLAT8 + 1](&d.backdrop, short(rects[k].x), short(rects[k].y));
  }

  int w = 0, h = 0;
  for (const ImageExtent& r : rects) {
    w = std::max(w, r.width);
    h = std::max(h, r.height);
  }
  gr_init_bitmap(&scratch, _make_bitmap(w, h), BMT_FLAT8, 0, short(w), short(h));
}

CokpitHalfScreen::~CokpitHalfScreen() {
  for (auto& pages : canvases)
    for (grs_canvas& c : pages) {
      vessa_forget_canvas(&c);
      gr_close_canvas(&c);
    }
  for (Dial* d : {static_cast<Dial*>(&altimeter), static_cast<Dial*>(&gmeter), static_cast<Dial*>(&airspeed),
                  static_cast<Dial*>(&vsi), static_cast<Dial*>(&fifth)})
    gr_free(d->backdrop.bits);
  gr_free(scratch.bits);
}

void CokpitHalfScreen::frame_start() {
  GameScreenWithWindows::frame_start();
  tick_count = 0;
}

void CokpitHalfScreen::ticktock_fast() {
  GameScreen::ticktock_fast();
  if (tick_count++ == 3) render_dials(true);
}

void CokpitHalfScreen::frame_end() {
  render_sun_fx();
  GameScreenWithWindows::frame_end();
}

void CokpitHalfScreen::render_dials(bool fast) {
  const int page = fast ? visible_page : drawing_page;
  // Canvas slots are in this order already.
  vsi.render(&canvases[0][page], scratch, page, fast, 0, 0);
  altimeter.render(&canvases[1][page], scratch, page, fast, 0, 0);
  gmeter.render(&canvases[2][page], scratch, page, fast, 0, 0);
  airspeed.render(&canvases[3][page], scratch, page, fast, 0, 0);
  fifth.render(&canvases[4][page], scratch, page, fast, 0, 0);
}
