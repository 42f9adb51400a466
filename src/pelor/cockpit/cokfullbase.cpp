/*
 * Lays four see-through dials over a world view that fills the screen. The constructor locks the
 * dial pictures, maps them to the current palette and lends their pixels to the dials as
 * backdrops, so the locks must last as long as the dials. In a frame, dial_render passes the dials
 * one shared scratch bitmap in turn and draws them on canvases cut from the world window's own
 * canvas. The destructor gives the locks back and drops the resource when nobody else holds it.
 */
#include "cokfullbase.h"

#include <initializer_list>

#include "2d.h"
#include "cokbits.h"
#include "dbg.h"
#include "sun.h"
#include "window.h"

uint8_t cokpit_fullscreen_dials = 0;

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);
// 0xD000 out of 0x10000 is 0.8125, so the needles get 13/16 of their usual scale.
constexpr Fixpoint kShortNeedles = Fixpoint::from_raw(0xD000);

}  // namespace

// Each item read adds a lock on the whole resource, four in all, which the cockpit's destructor
// gives back. An item that is too short gives up its own lock before the error.
FullScreenPictures::FullScreenPictures(Id picture_id) : id(picture_id), frame{} {
  for (int item : {FS_ALTIMETER, FS_GMETER, FS_AIRSPEED, FS_FIFTH}) {
    const Ref ref = MKREF(id, item);
    uint8_t* p = static_cast<uint8_t*>(RefLockItem(ref));
    if (!p || !grio_read_frame(p, RefItemSize(ref), &frame[item])) {
      if (p) ResUnlockData(id);
      DbgError(1, "Full-screen dial picture %d has no item %d!\n", int(id), item);
      return;
    }
  }
}

CokpitFullScreen::CokpitFullScreen(int mode, grs_screen* screen, WorldScene* world, int fuzz, int a,
                                   Overlay* overlay, void (*callback)())
    : GameScreenWithWindows(screen, world ? world->screen_palette() : nullptr, overlay, callback, 1, kZero),
      Cokpit(screen, which_layout(mode, a), a, overlay, callback),
      CentredWorldView(screen, world, fuzz, GameScreen::width, GameScreen::height, overlay, callback),
      graphics_mode(mode),
      resolution(cokpit_resolution_index(mode)),
      pictures(Id(COKPITFS_PICTURE_BASE + 4 * a + resolution)),
      scratch{},
      altimeter(pictures.size(FS_ALTIMETER), a),
      gmeter(pictures.size(FS_GMETER), a),
      airspeed(pictures.size(FS_AIRSPEED), a),
      fifth(pictures.size(FS_FIFTH), a) {
  // The pictures to the current palette, in place, through item 0's record.
  grio_preload_and_clut_compound_image_res(pictures.id);
  // The backdrop shares the locked picture's pixels and does not own them, which is why the
  // destructor frees only the scratch bitmap.
  for (FullScreenDial d : {FS_AIRSPEED, FS_GMETER, FS_ALTIMETER, FS_FIFTH}) dial(d).backdrop = pictures.frame[d].bm;

  grs_canvas* world_canvas = window->canvas();
  const Id rects = Id(COKPITFS_RECT_BASE + 4 * a + resolution);
  for (FullScreenDial d : {FS_AIRSPEED, FS_GMETER, FS_ALTIMETER, FS_FIFTH}) {
    init_sub_canvas_extent(&dial_canvas[d][0], world_canvas, read_layout_rect(rects, d));
    dial_canvas[d][1] = dial_canvas[d][0];
  }
  ImageCoOrd sizes[FS_DIALS];
  for (int d = 0; d < FS_DIALS; d++) sizes[d] = pictures.size(d);
  const ImageCoOrd most = largest_size(sizes, FS_DIALS);
  make_flat_bitmap(&scratch, most.x, most.y);
}

CokpitFullScreen::~CokpitFullScreen() {
  for (auto& both : dial_canvas) {
    vessa_forget_canvas(&both[0]);
    vessa_forget_canvas(&both[1]);
    // Page 1's canvas is a plain copy of page 0's, so only one of the pair is closed.
    gr_close_canvas(&both[0]);
  }
  // The four items' locks and the preload's; gone from the cache, so the
  // next cockpit maps fresh pixels.
  for (int k = 0; k <= FS_DIALS; k++) ResUnlockData(pictures.id);
  if (ResIdValid(pictures.id) && gResDesc[pictures.id].lock == 0) ResDropData(pictures.id);
  free_bitmap_pixels(&scratch);
}

Dial& CokpitFullScreen::dial(FullScreenDial d) {
  switch (d) {
    case FS_AIRSPEED: return airspeed;
    case FS_ALTIMETER: return altimeter;
    case FS_GMETER: return gmeter;
    default: return fifth;
  }
}

void CokpitFullScreen::frame_end() {
  render_sun_fx();
  GameScreenWithWindows::frame_end();
}

void CokpitFullScreen::dial_render(bool fast) {
  const int page = fast ? visible_page : drawing_page;
  // The scale is shared by all hands, so it must go back to 1 afterwards, or the dials of the 3D
  // interior would get short needles too.
  Hand::scale = kShortNeedles;
  for (FullScreenDial d : {FS_AIRSPEED, FS_GMETER, FS_ALTIMETER, FS_FIFTH})
    dial(d).render(&dial_canvas[d][page], scratch, page, fast, 1, 1);
  Hand::scale = Fixpoint::from_int(1);
}
