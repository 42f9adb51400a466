#include "cokfull.h"

#include <algorithm>

#include "dbg.h"
#include "grio.h"
#include "res.h"
#include "sun.h"
#include "window.h"

uint8_t cokpit_fullscreen_dials = 0;

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);
constexpr Fixpoint kOne = Fixpoint::from_int(1);
// The full-screen needles are drawn shorter.
constexpr Fixpoint kFullScreenScale = Fixpoint::from_raw(0xD000);

// The picture item of each dial slot: altimeter, g-meter, airspeed, fifth.
constexpr int kItems[COKPIT_FULL_DIALS] = {1, 2, 0, 3};
enum { ALTIMETER, GMETER, AIRSPEED, FIFTH };

// Locks the dial slots' items in slot order and reads their headers; the
// pixels stay in the locked resource. Counts the locks taken.
std::array<grs_bitmap, COKPIT_FULL_DIALS> lock_pictures(int id, int& locked) {
  std::array<grs_bitmap, COKPIT_FULL_DIALS> out;
  for (int k = 0; k < COKPIT_FULL_DIALS; k++) {
    out[k] = grs_bitmap{};
    const Ref ref = MKREF(Id(id), kItems[k]);
    uint8_t* item = static_cast<uint8_t*>(RefLockItem(ref));
    GrioFrame f;
    if (item) locked++;
    if (!item || !grio_read_frame(item, RefItemSize(ref), &f)) {
      DbgError(1, "Cockpit dial pictures %d have no item %d!\n", id, kItems[k]);
      continue;
    }
    out[k] = f.bm;
  }
  return out;
}

std::array<ImageCoOrd, COKPIT_FULL_DIALS> sizes_of(const std::array<grs_bitmap, COKPIT_FULL_DIALS>& pictures) {
  std::array<ImageCoOrd, COKPIT_FULL_DIALS> s;
  for (int k = 0; k < COKPIT_FULL_DIALS; k++) s[k] = ImageCoOrd(pictures[k].w, pictures[k].h);
  return s;
}

}  // namespace

CokpitFullScreen::CokpitFullScreen(int mode, grs_screen* screen, WorldScene* world, int fuzz, int aircraft_in,
                                   Overlay* overlay, void (*callback)())
    : GameScreenWithWindows(screen, world ? world->screen_palette() : nullptr, overlay, callback, 1, kZero),
      CentredWorldView(screen, world, fuzz, GameScreen::width, GameScreen::height, overlay, callback),
      Cokpit(screen, which_layout(mode, aircraft_in), aircraft_in, overlay, callback),
      graphics_mode(mode),
      resolution(get_resolution(mode)),
      aircraft_type(aircraft_in),
      pictures(lock_pictures(pictures_id(), locks_)),
      sizes(sizes_of(pictures)),
      altimeter(sizes[ALTIMETER], aircraft_in),
      gmeter(sizes[GMETER], aircraft_in),
      airspeed(sizes[AIRSPEED], aircraft_in),
      fifth(sizes[FIFTH], aircraft_in) {
  const int id = pictures_id();

  // The pictures' colours to the world's palette, in place: the pixels
  // are the locked items'.
  const unsigned locks = ResIdValid(Id(id)) ? RESDESC(Id(id))->lock : 0;
  grio_preload_and_clut_compound_image_res(Id(id));
  preload_locked_ = ResIdValid(Id(id)) && RESDESC(Id(id))->lock > locks;

  Dial* const dials[COKPIT_FULL_DIALS] = {&altimeter, &gmeter, &airspeed, &fifth};
  for (int k = 0; k < COKPIT_FULL_DIALS; k++) dials[k]->backdrop = pictures[k];

  // Both pages draw into the world's own canvas, which the window copies
  // onto the page at the frame's end.
  grs_canvas* world_canvas = CentredWorldView::window->canvas();
  for (int k : {AIRSPEED, GMETER, ALTIMETER, FIFTH}) {
    const ImageExtent place = read_rect(COKPIT_FULL_RECTS + 4 * aircraft_type + resolution, kItems[k]);
    init_sub_canvas_extent(&canvases[k][0], world_canvas, place);
    canvases[k][1] = canvases[k][0];
  }

  int w = 0, h = 0;
  for (const ImageCoOrd& s : sizes) {
    w = std::max(w, s.x);
    h = std::max(h, s.y);
  }
  gr_init_bitmap(&scratch, _make_bitmap(w, h), BMT_FLAT8, 0, short(w), short(h));
}

CokpitFullScreen::~CokpitFullScreen() {
  for (auto& pages : canvases)
    for (grs_canvas& c : pages) {
      vessa_forget_canvas(&c);
      gr_close_canvas(&c);
    }
  // The items' locks and the colour mapping's: the next cockpit reads the
  // pictures afresh.
  const Id id = Id(pictures_id());
  for (int k = 0; k < locks_ + (preload_locked_ ? 1 : 0); k++) ResUnlockData(id);
  ResDropData(id);
  gr_free(scratch.bits);
}

void CokpitFullScreen::frame_end() {
  render_sun_fx();
  GameScreenWithWindows::frame_end();
}

void CokpitFullScreen::render_cokpit_stuff() {
  if (cokpit_fullscreen_dials) dial_render(false);
}

void CokpitFullScreen::dial_render(bool fast) {
  const int page = fast ? visible_page : drawing_page;
  Hand::scale = kFullScreenScale;
  airspeed.render(&canvases[AIRSPEED][page], scratch, page, fast, 1, 1);
  gmeter.render(&canvases[GMETER][page], scratch, page, fast, 1, 1);
  altimeter.render(&canvases[ALTIMETER][page], scratch, page, fast, 1, 1);
  fifth.render(&canvases[FIFTH][page], scratch, page, fast, 1, 1);
  Hand::scale = kOne;
}
