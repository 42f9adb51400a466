#include "dialart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "2d.h"
#include "dialdrv.h"
#include "layouts.h"
#include "pileraster.h"
#include "pileres.h"
#include "qzbytes.h"

namespace {

constexpr int kHalfPicture = 10091, kHalfPalette = 10111, kHalfRects = 10171;
constexpr int kFullPictures = 10131, kFullRects = 10191;
constexpr size_t kFrameHeader = 28;
constexpr double kPi = 3.14159265358979323846;

// The art's colours are the flight palette's fixed entries: greys of the
// neutral ramp for the faces, and a ramp of one hue per aircraft.
constexpr uint8_t kFace = 46, kRim = 41, kTick = 32, kMinor = 38, kLabel = 34;
constexpr uint8_t kBezel = 60, kCoaming = 62, kHighlight = 50;
struct Hue {
  uint8_t light, body, dark;
};
// Extra red, Decathlon yellow, Pitts green, SU31 blue, the glider white.
constexpr Hue kHues[LAYOUT_AIRCRAFT] = {{152, 153, 155}, {12, 14, 18}, {22, 25, 29}, {36, 247, 44}, {32, 33, 38}};
const char* const kNames[LAYOUT_AIRCRAFT] = {"EXTRA 300S", "DECATHLON", "PITTS", "SU31", "GROB 103A"};
constexpr int kGlider = DIAL_GLIDER;

// The entries the art takes from the flight palette.
bool art_entry(int i) { return i < 64 || (i >= 152 && i <= 155) || i == 247; }

Bytes art_palette(const uint8_t* world) {
  Bytes p(768, 0);
  for (int i = 0; i < 256; i++)
    if (art_entry(i)) std::copy(world + 3 * i, world + 3 * i + 3, p.begin() + 3 * i);
  return p;
}

enum Kind { VSI, AIRSPEED, ALTIMETER, GMETER, FIFTH };
// The half-screen rectangles' items, and the full-screen pictures' and
// rectangles' items.
constexpr Kind kHalfItems[5] = {VSI, AIRSPEED, ALTIMETER, GMETER, FIFTH};
constexpr Kind kFullItems[4] = {AIRSPEED, ALTIMETER, GMETER, FIFTH};

// Drawn for 640 x 480: five dials across the panel, clear of the
// notepad's corner below them; four dials in the screen's corners.
LayoutRect half_design(Kind k) {
  static constexpr int kLeft[5] = {270, 20, 145, 395, 520};  // by kind
  return {kLeft[k], 256, kLeft[k] + 100, 356};
}
LayoutRect full_design(Kind k) {
  switch (k) {
    case AIRSPEED: return {8, 8, 112, 112};
    case ALTIMETER: return {528, 8, 632, 112};
    case GMETER: return {8, 368, 112, 472};
    default: return {528, 368, 632, 472};
  }
}

// --- what a face shows, by the dial drivers' own rules

struct Marks {
  double from, to, step;
};
Marks marks_of(Kind k, int aircraft) {
  switch (k) {
    case ALTIMETER: return {0, 900, 100};  // the long needle; the short one's every 1,000 ft fall on them too
    case AIRSPEED: {
      const airspeed_dial_parms& p = dial_lists[aircraft];
      return {p.minimum.to_double(), p.maximum.to_double(), p.step.to_double()};
    }
    case GMETER: return {-5, 10, 1};
    case VSI: return {-20, 20, 5};
    default: return aircraft == kGlider ? Marks{-10, 10, 2} : Marks{500, 4000, 500};
  }
}

// Where the needle points for a value, in turns from straight up,
// clockwise: the airspeed through the game's own table and lookup, the
// rest by the drivers' formulas.
double needle_turns(Kind k, int aircraft, double v) {
  switch (k) {
    case ALTIMETER: return v / 1000;
    case AIRSPEED: {
      const airspeed_dial_parms& p = dial_lists[aircraft];
      const Fixpoint knots = Fixpoint::from_double(v / p.scale.to_double());
      return gen_dial_driver(knots, &p, dial_interp_vals[aircraft]).to_double() / 100;
    }
    case GMETER: return std::clamp(v, -10.0, 10.0) * 3080 / 65536;
    case VSI: return (std::clamp(v, -20.0, 20.0) - 10) / 40;
    default:
      if (aircraft == kGlider) return (std::clamp(v, -10.0, 10.0) - 6) / 24;
      return (std::clamp(v * 52428 / 65536, 200.0, 3500.0) - 1900) / 4900;
  }
}

std::string label_of(Kind k, int aircraft, double v) {
  const int n = int(std::lround(v));
  switch (k) {
    case ALTIMETER: return std::to_string(n / 100);
    case VSI: return std::to_string(std::abs(n));
    case FIFTH: return std::to_string(aircraft == kGlider ? std::abs(n) : n / 100);
    default: return std::to_string(n);
  }
}

const char* title_of(Kind k, int aircraft) {
  switch (k) {
    case AIRSPEED: return aircraft == 3 ? "KM/H" : "KNOTS";
    case ALTIMETER: return "ALT";
    case GMETER: return "G";
    case VSI: return "VSI";
    default: return aircraft == kGlider ? "VARIO" : "RPM";
  }
}

// --- drawing a face

// How a face is drawn: its ticks' band of radii (fractions of the half
// sizes) and whether it lets the world through.
struct Style {
  double inner, outer;
  bool see_through;
};
constexpr Style kHalfStyle{0.80, 0.96, false};
constexpr Style kFullStyle{0.63, 0.79, true};

struct Box {
  int x0, y0, x1, y1;  // exclusive ends
  bool meets(const Box& b) const { return x0 < b.x1 + 1 && b.x0 < x1 + 1 && y0 < b.y1 + 1 && b.y0 < y1 + 1; }
};

// A dial of w x h at (x0, y0) of the raster. Its centre is the needles'
// (the exact half sizes); radii are fractions of the half sizes, so a face
// on a screen of tall pixels is as oval as the needles' sweep.
class Face {
 public:
  Face(Raster& r, int x0, int y0, int w, int h) : r_(r), x0_(x0), y0_(y0), w_(w), h_(h) {}

  double radial(int x, int y) const {
    const double dx = (x - w_ / 2.0) / (w_ / 2.0), dy = (y - h_ / 2.0) / (h_ / 2.0);
    return std::sqrt(dx * dx + dy * dy);
  }
  // Every pixel of the dial whose radius lies in from..to.
  void band(double from, double to, uint8_t c) {
    for (int y = 0; y < h_; y++)
      for (int x = 0; x < w_; x++)
        if (radial(x, y) >= from && radial(x, y) < to) r_.set(x0_ + x, y0_ + y, c);
  }
  // A radial mark from radius from to to at a needle position (turns), the
  // pixels where the needle's line crosses those radii.
  void tick(double turns, double from, double to, uint8_t c, int width) {
    const double a = 2 * kPi * turns, s = std::sin(a), k = std::cos(a);
    const double step = 0.4 / std::max(w_, h_);
    for (double rho = from; rho <= to + 1e-9; rho += step)
      for (int j = 0; j < width; j++) {
        const double off = width == 1 ? 0 : j - (width - 1) / 2.0;
        const double x = w_ / 2.0 + rho * s * w_ / 2.0 + off * k, y = h_ / 2.0 - rho * k * h_ / 2.0 + off * s;
        r_.set(x0_ + int(std::lround(x)), y0_ + int(std::lround(y)), c);
      }
  }
  // Text centred on a radius at a needle position, or false where it would
  // cover another or leave the face.
  bool label(const FontSource& font, const std::string& text, int scale, double turns, double rho,
             std::vector<Box>& taken, uint8_t c, int outline) {
    const int tw = Raster::text_width(font, text, scale) - scale, th = font.height * scale;
    const double a = 2 * kPi * turns, s = std::sin(a), k = std::cos(a);
    // Back toward the centre by the box's reach along the needle.
    const double reach = std::fabs(s) * tw / 2.0 + std::fabs(k) * th / 2.0 + 2;
    const double r_px = std::hypot(s * w_ / 2.0, k * h_ / 2.0);
    const double at = rho - reach / r_px;
    if (at < 0.2) return false;
    const int x = int(std::lround(w_ / 2.0 + at * s * w_ / 2.0 - tw / 2.0));
    const int y = int(std::lround(h_ / 2.0 - at * k * h_ / 2.0 - th / 2.0));
    return text_at(font, text, scale, x, y, taken, c, outline);
  }
  bool text_at(const FontSource& font, const std::string& text, int scale, int x, int y, std::vector<Box>& taken,
               uint8_t c, int outline) {
    const int tw = Raster::text_width(font, text, scale) - scale, th = font.height * scale;
    const Box b{x, y, x + tw, y + th};
    if (b.x0 < 1 || b.y0 < 1 || b.x1 > w_ - 1 || b.y1 > h_ - 1) return false;
    for (const Box& t : taken)
      if (t.meets(b)) return false;
    taken.push_back(b);
    if (outline)
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
          if (dx || dy) r_.text(font, text, x0_ + x + dx, y0_ + y + dy, scale, uint8_t(outline));
    r_.text(font, text, x0_ + x, y0_ + y, scale, c);
    return true;
  }
  int w() const { return w_; }
  int h() const { return h_; }

 private:
  Raster& r_;
  int x0_, y0_, w_, h_;
};

void draw_face(Raster& r, const LayoutRect& at, Kind kind, int aircraft, const Style& st, const FontSource& font) {
  Face f(r, at.left, at.top, at.right - at.left, at.bottom - at.top);
  const int half = std::min(f.w(), f.h()) / 2;
  if (st.see_through) {
    // A dark ring under the ticks; the world shows through the middle.
    f.band(st.inner - 0.05, 0.97, kFace);
  } else {
    f.band(0, 0.97, kFace);
  }
  f.band(0.97, 1.0001, kRim);

  const Marks m = marks_of(kind, aircraft);
  const int width = half >= 40 ? 2 : 1;
  if (kind != GMETER)
    for (double v = m.from + m.step / 2; v < m.to; v += m.step)
      f.tick(needle_turns(kind, aircraft, v), st.inner + (st.outer - st.inner) / 2, st.outer, kMinor, 1);
  for (double v = m.from; v <= m.to + 1e-9; v += m.step) f.tick(needle_turns(kind, aircraft, v), st.inner, st.outer, kTick, width);

  // Numbers and the title only where they can be read.
  if (half < 30) return;
  const int scale = half >= 70 ? 2 : 1;
  const uint8_t outline = st.see_through ? kFace : 0;
  std::vector<Box> taken;
  // The hub under the needles' tails.
  const int hub = std::max(2, half / 12);
  taken.push_back({f.w() / 2 - hub, f.h() / 2 - hub, f.w() / 2 + hub, f.h() / 2 + hub});
  for (double v = m.from; v <= m.to + 1e-9; v += m.step)
    // Every other g: the marks stand close.
    if (kind != GMETER || std::lround(v) % 2 == 0)
      f.label(font, label_of(kind, aircraft, v), scale, needle_turns(kind, aircraft, v), st.inner - 0.02, taken, kLabel,
            outline);
  if (!st.see_through) {
    const std::string t = title_of(kind, aircraft);
    const int tw = Raster::text_width(font, t, scale) - scale;
    // Just under the hub, else just over it.
    const int th = font.height * scale;
    if (!f.text_at(font, t, scale, f.w() / 2 - tw / 2, f.h() / 2 + hub + 2, taken, kLabel, 0))
      f.text_at(font, t, scale, f.w() / 2 - tw / 2, f.h() / 2 - hub - 2 - th, taken, kLabel, 0);
  }
}

// A bezel around a face.
void draw_bezel(Raster& panel, const LayoutRect& r) {
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
  for (int y = r.top - int(ry); y < r.bottom + int(ry); y++)
    for (int x = r.left - int(rx); x < r.right + int(rx); x++) {
      const double d = std::hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry);
      if (d >= 1.0 && d < 1.07) panel.set(x, y, d < 1.03 ? kBezel : kHighlight);
    }
}

// --- the resources

// A frame header: the bitmap, its place, the palette record's offset.
Bytes frame_header(int w, int h, int x, int y, uint32_t palette) {
  Bytes b(kFrameHeader, 0);
  grs_bitmap bm;
  gr_init_bitmap(&bm, nullptr, BMT_FLAT8, 0, short(w), short(h));
  gr_write_bitmap_header(&bm, b.data());
  PutLE16(&b[16], uint16_t(int16_t(x)));
  PutLE16(&b[18], uint16_t(int16_t(y)));
  PutLE32(&b[24], palette);
  return b;
}

void append(Bytes& to, const std::vector<uint8_t>& more) { to.insert(to.end(), more.begin(), more.end()); }

bool write_half_screen(ResFileNum out, int a, int res, const Bytes& palette, const FontSource& font) {
  int w, h;
  layout_screen_size(res, w, h);
  const int top = h / 2;
  const Hue& hue = kHues[a];
  Raster panel(w, h - top, hue.body);
  // The coaming along the top, lit on its lower edge.
  const int edge = std::max(1, (h - top) / 60);
  panel.rect(0, 0, w, 2 * edge, kCoaming);
  panel.rect(0, 2 * edge, w, 3 * edge, hue.light);
  panel.rect(0, panel.height() - edge, w, panel.height(), hue.dark);

  std::vector<Bytes> rects;
  for (Kind k : kHalfItems) {
    LayoutRect r = layout_scaled(half_design(k), res);
    rects.push_back(layout_rect_item(r));
    r.top -= top;
    r.bottom -= top;
    draw_bezel(panel, r);
    draw_face(panel, r, k, a, kHalfStyle, font);
  }
  if (panel.height() >= 150) panel.text(font, kNames[a], 2 * edge + 4, panel.height() - 4 * edge - font.height, 1, hue.dark);

  Bytes picture = frame_header(w, h - top, 0, top, 0);
  append(picture, panel.pixels());
  const int id = 4 * a + res;
  return pile_write_plain(out, Id(kHalfPicture + id), picture, 0, RDF_LZW) &&
         pile_write_plain(out, Id(kHalfPalette + id), palette) && pile_write_compound(out, Id(kHalfRects + id), rects);
}

bool write_full_screen(ResFileNum out, int a, int res, const Bytes& palette, const FontSource& font) {
  std::vector<Bytes> items, rects;
  for (Kind k : kFullItems) {
    const LayoutRect r = layout_scaled(full_design(k), res);
    rects.push_back(layout_rect_item(r));
    const int w = r.right - r.left, h = r.bottom - r.top;
    Raster face(w, h, 0);
    draw_face(face, {0, 0, w, h}, k, a, kFullStyle, font);
    // Item 0 carries the palette record, after its pixels.
    const uint32_t record = items.empty() ? uint32_t(RefTableSize(4) + kFrameHeader + size_t(w) * h) : 0;
    Bytes item = frame_header(w, h, r.left, r.top, record);
    append(item, face.pixels());
    if (items.empty()) {
      Bytes rec(4);
      PutLE16(&rec[0], 0);
      PutLE16(&rec[2], 256);
      append(rec, palette);
      append(item, rec);
    }
    items.push_back(item);
  }
  const int id = 4 * a + res;
  return pile_write_compound(out, Id(kFullPictures + id), items, 0, RDF_LZW) &&
         pile_write_compound(out, Id(kFullRects + id), rects);
}

}  // namespace

bool write_cockpit_dials(ResFileNum out, const uint8_t* world_palette, const std::string& font_dir) {
  const FontSource font = load_font(font_dir + "/plain7.txt");
  if (font.height == 0) return false;
  const Bytes palette = art_palette(world_palette);
  for (int a = 0; a < LAYOUT_AIRCRAFT; a++)
    for (int r = 0; r < LAYOUT_RESOLUTIONS; r++)
      if (!write_half_screen(out, a, r, palette, font) || !write_full_screen(out, a, r, palette, font)) return false;
  return true;
}

void draw_panel_dial(Raster& r, const LayoutRect& at, DialFace face, int aircraft, const FontSource& font) {
  draw_bezel(r, at);
  draw_face(r, at, Kind(int(face)), aircraft, kHalfStyle, font);
}

std::vector<uint8_t> cockpit_art_palette(const uint8_t* world_palette) { return art_palette(world_palette); }

CockpitHue cockpit_hue(int aircraft) {
  const Hue& h = kHues[aircraft];
  return {h.light, h.body, h.dark};
}

uint8_t cockpit_coaming() { return kCoaming; }
