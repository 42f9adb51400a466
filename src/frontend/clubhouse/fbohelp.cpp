// The help line: what the object looked at is (or what the tour says),
// wrapped and centred, white with a black outline; in view mode 0 in the
// strip under the view, where each page keeps what it shows and is not
// written again while that stays the same.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "2d.h"
#include "fbohooks.h"
#include "fbomain.h"
#include "fbopipe.h"
#include "font.h"
#include "pelorstr.h"

namespace {

constexpr int kTextChars = 512;
constexpr int kMargin = 4, kStripMargin = 84;
constexpr int kTopRow = 15;

// The screen below the help strip's top, as the frame drew it.
std::vector<uint8_t> strip_pixels;
grs_bitmap strip{};
bool strip_kept = false;
// What each page's strip shows: an object, a tour string's reference, -1.
int32_t shown[2] = {-1, -1};

// The font, locked while it draws; null when it is missing.
struct LockedFont {
  explicit LockedFont(int id) : id_(Id(id)) {
    void* data = ResLockData(id_);
    if (data && gr_font_valid(data, ResSize(id_)))
      font = static_cast<grs_font*>(data);
    else if (data)
      ResUnlockData(id_);
  }
  ~LockedFont() {
    if (font) ResUnlockData(id_);
  }
  LockedFont(const LockedFont&) = delete;
  LockedFont& operator=(const LockedFont&) = delete;
  grs_font* font = nullptr;

 private:
  Id id_;
};

void outlined(grs_font* font, const char* text, int x, int y) {
  grd_canvas->gc.fcolor = fbocol_black;
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++)
      if (dx || dy) grd_canvas_table->string(font, text, short(x + dx), short(y + dy));
  grd_canvas->gc.fcolor = fbocol_white;
  grd_canvas_table->string(font, text, short(x), short(y));
}

}  // namespace

void fbohelp_grab_background() {
  fbohelp_dump_background();
  if (fbo_viewmode != 0 || !grd_canvas) return;
  const grs_bitmap& page = grd_canvas->bm;
  const int h = page.h - FBO_HELP_TOP;
  if (h <= 0 || page.w <= 0) return;
  strip_pixels.resize(size_t(page.w) * size_t(h));
  for (int y = 0; y < h; y++)
    std::copy(page.bits + size_t(FBO_HELP_TOP + y) * page.row, page.bits + size_t(FBO_HELP_TOP + y) * page.row + page.w,
              strip_pixels.begin() + ptrdiff_t(y) * page.w);
  gr_init_bitmap(&strip, strip_pixels.data(), BMT_FLAT8, 0, page.w, short(h));
  strip_kept = true;
}

void fbohelp_dump_background() {
  strip_kept = false;
  strip = grs_bitmap{};
  std::vector<uint8_t>().swap(strip_pixels);
}

void fbohelp_reset() { shown[0] = shown[1] = -1; }

void fbohelp_do(int gazed) {
  int32_t what = gazed;
  Ref tour_string = 0;
  if (fbo_hooks.flugenkampf()) {
    tour_string = fbo_hooks.flugenstring();
    what = tour_string ? int32_t(tour_string) : -1;
  }
  if (fbo_viewmode == 0) {
    int32_t& page = shown[1 - visible_screen];
    if (page == what) return;
    page = what;
  }
  focus_text_canvas();
  int margin = kMargin;
  if (fbo_viewmode == 0) {
    if (strip_kept) grd_canvas_table->bitmap[2 * strip.type + 1](&strip, 0, FBO_HELP_TOP);
    margin = kStripMargin;
  }
  if (what == -1) return;
  if (!tour_string && (what >= num_fbo_objects || !objects[what].selectable)) return;

  char text[kTextChars] = "";
  int font_id = FBO_HELP_FONT;
  if (tour_string) {
    font_id = FBO_TOUR_FONT;
    if (!get_string(tour_string, text, sizeof text)) text[0] = 0;
    if (fbo_hooks.kampf_waiting()) {
      const char* prompt = get_temp_string(MKREF(FBO_TOUR_STRINGS, 0));
      const size_t n = std::strlen(text);
      std::snprintf(text + n, sizeof text - n, " %s", prompt);
    }
  } else {
    if (!get_string(MKREF(FBO_HELP_STRINGS, unsigned(what)), text, sizeof text)) text[0] = 0;
  }
  const LockedFont f(font_id);
  if (!f.font || !text[0]) return;
  const int width = grd_canvas->bm.w - margin - kMargin;
  gr_font_string_wrap(f.font, text, short(width));
  short w = 0, h = 0;
  gr_font_string_size(f.font, text, &w, &h);
  const int x = margin + (width - w) / 2;
  int y = kTopRow;
  if (tour_string || fbo_viewmode == 0) y = FBO_HELP_TOP + (grd_canvas->bm.h - FBO_HELP_TOP - h) / 2;
  outlined(f.font, text, x, y);
}
