/*
 * Draws the sun into the sky and, after the scene, a lens flare and a wash of the palette toward
 * white. init_flare supplies the palette copy from which both the sun's and the flare's tables are
 * built; init_sun loads the picture, without which neither sun nor flare is drawn. Each frame
 * setup_sun_fx records the view, canvas and elapsed time, then render_sun_fx measures how directly
 * and how unhidden the sun is seen, draws the flare and passes on the white-out. Both passes use
 * sun_rect, so they place the sun alike for the same camera and canvas height.
 */
#include "sun.h"

#include <algorithm>
#include <cstring>

#include "2d.h"
#include "camera.h"
#include "grio.h"
#include "palfx.h"
#include "raster.h"
#include "res.h"
#include "shape.h"
#include "world.h"

namespace {

constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
constexpr Fixpoint kZero = R(0);
constexpr Fixpoint kOne = Fixpoint::from_int(1);
// The flare shows from a cosine of 0.7 (about 45 degrees) on.
constexpr Fixpoint kFlareCosine = R(45875);
constexpr Fixpoint kFlareBase = R(43712);  // u is 0.1 at the cosine 0.7
constexpr Fixpoint kGlare = R(52428);      // 0.8
// Projections beyond this many pixels are no place to draw.
constexpr fix kScreenLimit = 9999 * FIX_UNIT;
// The white-out halves its distance to the glare every 1/30 s of
// simulated time.
constexpr int64_t kStepsPerSecond = 30;
constexpr int kMostSteps = 64;  // converged long before

// An own copy, because white_table still builds from it during the flight, long after init_flare
// has returned.
uint8_t flare_fx_pal[768];
// Each element's white table and the opacity it was built for (-1: none);
// a steady view builds none again.
struct FlareTable {
  fix opacity = -1;
  uint8_t table[256];
};
FlareTable flare_tables[FLARE_DISCS + FLARE_RINGS];

// The discs take the first slots and the rings those after them, in draw_flare's order, so an
// element finds its own table again next frame.
uint8_t* white_table(int element, Fixpoint opacity) {
  FlareTable& t = flare_tables[element];
  if (t.opacity != opacity.raw()) {
    gr_init_simple_translucency_table(t.table, opacity.raw(), 0xFFFFFFFFu, flare_fx_pal);
    t.opacity = opacity.raw();
  }
  return t.table;
}
// Whether a lock on SUN_RES is held here; shutdown_sun gives back only that one.
bool sun_locked = false;
// Simulated time not yet taken by the white-out, in 1/30 s x 65536.
int64_t white_out_pending = 0;

struct SunRect {
  short x, y, w, h;
};

// The sun's rectangle on a canvas of height h through the camera, centred
// on the projected point.
SunRect sun_rect(const SubPixelImageCoOrd& at, int h, const Camera& camera) {
  // With sun_fov 7864 (0.12), a canvas 200 high at zoom 1 gives 23.99, cut to 23 pixels.
  const Fixpoint height = Fixpoint::from_int(h) * sun_fov * camera.zoom;
  const Fixpoint width = height * camera.aspect;
  const Fixpoint two = Fixpoint::from_int(2);
  return {short((at.x - width / two).raw() >> 16), short((at.y - height / two).raw() >> 16),
          short(width.raw() >> 16), short(height.raw() >> 16)};
}

// Must pass before sun_rect or draw_flare, which cut positions to 16-bit pixels.
bool on_screen(const SubPixelImageCoOrd& s) {
  return s.x.raw() >= -kScreenLimit && s.x.raw() <= kScreenLimit && s.y.raw() >= -kScreenLimit &&
         s.y.raw() <= kScreenLimit;
}

// The white-out moves toward target by halving its distance once per
// whole step of the simulated time gathered since the last move.
void white_out_toward(Fixpoint target) {
  // A frame of 0.05 s adds about 1.5 steps: one is taken here and the half stays pending. Steps
  // beyond the cap are dropped, not carried over.
  const int steps = int(std::min<int64_t>(white_out_pending >> 16, kMostSteps));
  white_out_pending &= 0xFFFF;
  for (int i = 0; i < steps; i++)
    white_out_degree = R(fix((int64_t{white_out_degree.raw()} + target.raw()) / 2));
}

void point_sun_colours(bool on) {
  for (int t = 0; t < SUN_COLOURS; t++) grd_tluc8_list[SUN_COLOUR_FIRST + t] = on ? cloud_t8tab[t] : nullptr;
}

// The fill colour is 0, so each element's table is put in translucency entry 0 just before it is
// drawn; entry, colour and fill type are restored at the end. Position 0 is the sun and 1 the
// view's centre, so 1.67 lies past the centre and -0.5 on the sun's far side.
void draw_flare(const SubPixelImageCoOrd& at, Fixpoint dx, Fixpoint dy, Fixpoint unit, Fixpoint w) {
  const int32_t fill = grd_canvas->gc.fill_type, colour = grd_canvas->gc.fcolor;
  uint8_t* const entry0 = grd_tluc8_list[0];
  gr_set_fill_type(FILL_BLEND);
  grd_canvas->gc.fcolor = 0;
  int element = 0;
  for (const flare_element& e : flare_discs) {
    grd_tluc8_list[0] = white_table(element++, std::min(w, e.intensity));
    const Fixpoint x = at.x + e.position * dx, y = at.y + e.position * dy;
    grd_canvas_table->fix_disk(x.raw(), y.raw(), (e.size * unit).raw());
  }
  for (const flare_element& e : flare_rings) {
    grd_tluc8_list[0] = white_table(element++, std::min(w, e.intensity));
    const Fixpoint x = at.x + e.position * dx, y = at.y + e.position * dy;
    gen_int_ring(short(x.raw() >> 16), short(y.raw() >> 16), short((e.size * unit).raw() >> 16),
                 short((e.inner_size * unit).raw() >> 16));
  }
  grd_tluc8_list[0] = entry0;
  grd_canvas->gc.fcolor = colour;
  gr_set_fill_type(fill);
}

}  // namespace

QVec3 sun_vec(Fixpoint::from_int(-8), Fixpoint::from_int(6), Fixpoint::from_int(6));
QVec3 sun_vec_unit(kZero, kZero, kZero);
Fixpoint sun_fov = R(7864);
grs_bitmap sun_bm{};
uint8_t sun_fx_enabled = 1;
Camera* sun_fx_camera = nullptr;
grs_canvas* sun_fx_canvas = nullptr;
Fixpoint white_out_degree = kZero;
uint8_t cloud_t8tab[SUN_COLOURS][256];
flare_element flare_discs[FLARE_DISCS], flare_rings[FLARE_RINGS];
Fixpoint sun_fx_glare = kZero, sun_fx_visible = kOne;

void init_flare(const unsigned char* palette) {
  if (palette) std::memcpy(flare_fx_pal, palette, sizeof flare_fx_pal);
  // Tables built from an earlier palette would be stale; -1 matches no opacity in use, so
  // white_table rebuilds each at its next use.
  for (FlareTable& t : flare_tables) t.opacity = -1;
  flare_discs[0] = {R(1310), kZero, R(21845), R(0x4000)};
  flare_discs[1] = {R(983), kZero, R(109226), R(0x4000)};
  flare_discs[2] = {R(524), kZero, R(-0x8000), R(0xA000)};
  // Zero size and opacity: draw_flare still visits this element and its table slot.
  flare_discs[3] = {kZero, kZero, kZero, kZero};
  flare_rings[0] = {R(9175), R(8912), R(0x18000), R(0x4000)};
  flare_rings[1] = {R(4587), R(2621), R(52428), R(0x4000)};
  init_cloud_translucency();
}

void init_cloud_translucency() {
  if (!grd_ipal) return;
  // Eight bits to five, rounded up: 200 gives 25, and 255 is capped at 31.
  auto five = [](int v) { return std::min((v + 7) / 8, 31); };
  for (int t = 0; t < SUN_COLOURS; t++) {
    const uint8_t* F = flare_fx_pal + 3 * (SUN_COLOUR_FIRST + t);
    // The sun colour's weight in 64ths, from 10 for the first to 38 for the last.
    const int w = 10 + 4 * t;
    for (int k = 0; k < 256; k++) {
      const uint8_t* P = flare_fx_pal + 3 * k;
      // Dividing by 512 takes off the weight (64) and three bits (8). The sun colour's own level
      // is the floor: with F 200 and w 10, a backdrop of 255 gives 30, while one of 0 gives 3 and
      // is raised to 25. Blue ignores the backdrop.
      const int r = std::max((w * F[0] + (64 - w) * P[0]) / 512, five(F[0]));
      const int g = std::max((w * F[1] + (64 - w) * P[1]) / 512, five(F[1]));
      const int b = five(F[2]);
      cloud_t8tab[t][k] = grd_ipal[b * 1024 + g * 32 + r];
    }
  }
}

void init_sun() {
  white_out_degree = kZero;
  white_out_pending = 0;
  const Fixpoint len = sun_vec.length();
  sun_vec_unit = len == kZero ? sun_vec : QVec3(sun_vec.x / len, sun_vec.y / len, sun_vec.z / len);
  World::window_hook = render_bitmap_sun;
  if (sun_locked) return;  // its pixels are prepared already
  // Comparing the lock count before and after shows whether the preload took a lock, even if it
  // reports failure, so shutdown_sun can release it.
  const unsigned locks = ResIdValid(SUN_RES) ? RESDESC(SUN_RES)->lock : 0;
  const bool prepared = grio_preload_and_clut_compound_image_res(SUN_RES);
  sun_locked = ResIdValid(SUN_RES) && RESDESC(SUN_RES)->lock > locks;
  GrioFrame f;
  if (!prepared || !grio_get_frame(MKREF(SUN_RES, 0), &f) || f.bm.w <= 0 || f.bm.h <= 0) {
    // No sun in the sky, and none to look at.
    shutdown_sun();
    World::window_hook = render_bitmap_sun;
    return;
  }
  sun_bm = f.bm;
  // Taken by value: the loop overwrites this very pixel, and a reference would turn to 0 after the
  // first replacement.
  const uint8_t background = sun_bm.bits[0];
  for (int y = 0; y < sun_bm.h; y++) {
    uint8_t* row = sun_bm.bits + size_t(y) * sun_bm.row;
    std::replace(row, row + sun_bm.w, background, uint8_t(0));
  }
  sun_bm.flags |= BMF_TRANS;
}

// Clearing the bitmap matters as much as the unlock: null bits make both drawing passes skip
// pixels that may be gone. A second call does no harm.
void shutdown_sun() {
  if (sun_locked) {
    ResUnlockData(SUN_RES);
    ResDropData(SUN_RES);
    sun_locked = false;
  }
  sun_bm = grs_bitmap{};
}

void render_bitmap_sun(Camera& camera) {
  if (!sun_bm.bits || !grd_canvas) return;
  camera.set_shift(0);
  const QVec3 v = camera.top->transform_vector(sun_vec);
  if (!camera.test_in_front(v)) return;
  const SubPixelImageCoOrd at = camera.project(v);
  if (!on_screen(at)) return;
  const SunRect r = sun_rect(at, grd_canvas->bm.h, camera);
  // The entries are set only around this one call and go back to null, not to earlier values.
  point_sun_colours(true);
  gr_inv_tluc8_scale_bitmap(&sun_bm, r.x, r.y, r.w, r.h);
  point_sun_colours(false);
}

// Keeps pointers only, so camera and canvas must outlive the following render_sun_fx.
void setup_sun_fx(Camera& camera, grs_canvas* canvas, Fixpoint dt) {
  sun_fx_camera = &camera;
  sun_fx_canvas = canvas;
  if (dt > kZero) white_out_pending += int64_t{dt.raw()} * kStepsPerSecond;
}

// Each path hands the white-out on exactly once. Switched off, it is cleared at once; with the sun
// merely out of view, it fades by the usual steps.
void render_sun_fx() {
  sun_fx_glare = kZero;
  sun_fx_visible = kOne;
  if (!sun_fx_enabled) {
    white_out_degree = kZero;
    white_out_pending = 0;
    do_white_out(white_out_degree);
    return;
  }
  Camera* camera = sun_fx_camera;
  if (!camera || !sun_fx_canvas || !sun_bm.bits) {
    white_out_toward(kZero);
    do_white_out(white_out_degree);
    return;
  }
  camera->set_shift(0);
  const QVec3 v = camera->top->transform_vector(sun_vec);
  if (!camera->test_in_front(v)) {
    white_out_toward(kZero);
    do_white_out(white_out_degree);
    return;
  }
  const SubPixelImageCoOrd at = camera->project(v);
  const Fixpoint len = v.length();
  // The view looks along -x. Dividing by the length lets sun_vec have any size, and the cap
  // catches rounding above 1.
  const Fixpoint c = len == kZero ? kZero : std::min(-v.x / len, kOne);
  if (c < kFlareCosine) {
    white_out_toward(kZero);
    do_white_out(white_out_degree);
    return;
  }
  const Fixpoint u = (c - kFlareBase) * Fixpoint::from_int(3);
  // The flare's opacity grows with u squared, the glare with its fourth power: at cosine 0.8, u is
  // about 0.4, w 0.16 and the glare 0.02; straight at the sun they near 1 and 0.8.
  Fixpoint w = u * u;
  Fixpoint glare = kGlare * (w * w);
  if (on_screen(at)) {
    grs_canvas* canvas = sun_fx_canvas;
    const int h = canvas->bm.h;
    const SunRect r = sun_rect(at, h, *camera);
    const int display_h = grd_cap && grd_cap->h > 0 ? grd_cap->h : h;
    // 320 x the canvas's share of the display's height, in 64 bits: 320 x
    // 200 is past 16.16.
    const Fixpoint unit = R(fix(int64_t{320} * h * camera->zoom.raw() / display_h)) * camera->aspect;
    const grs_clip& k = canvas->gc.clip;
    const Fixpoint cx = R(fix((int64_t{k.left} + k.right) / 2)), cy = R(fix((int64_t{k.top} + k.bot) / 2));
    const Fixpoint dx = cx - at.x, dy = cy - at.y;
    gr_push_canvas(canvas);
    // Measured before draw_flare changes the canvas. A result outside 0 to 1 is ignored, and the
    // sun then counts as fully seen.
    const Fixpoint visible = R(gr_scale_check_occlusion(&sun_bm, r.x, r.y, r.w, r.h));
    if (visible >= kZero && visible <= kOne) {
      sun_fx_visible = visible;
      glare = glare * visible;
      w = w * visible;
    }
    if (w > kZero) draw_flare(at, dx, dy, unit, w);
    gr_pop_canvas();
  }
  sun_fx_glare = glare;
  white_out_toward(glare);
  do_white_out(white_out_degree);
}

void sunfx_pref(uint16_t value) { sun_fx_enabled = value != 0; }
