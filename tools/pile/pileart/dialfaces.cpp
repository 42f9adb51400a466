#include "dialfaces.h"

#include <cmath>

#include "dialdrv.h"

namespace {

constexpr double kPi = 3.14159265358979;

// The drivers' scales, as turns of the needle.
double g_turns(double g) { return g * 3080 / 65536; }
double vsi_turns(double knots) { return (knots - 10) / 40; }
double rpm_turns(double rpm) { return (rpm * 52428 / 65536 - 1900) / 4900; }
double vario_turns(double knots) { return (knots - 6) / 24; }

std::string number(double v) { return std::to_string(static_cast<long>(std::lround(v))); }

}  // namespace

std::vector<FaceMark> face_marks(FaceKind kind, int a) {
  std::vector<FaceMark> m;
  switch (kind) {
    case FaceKind::AIRSPEED: {
      // Step i of the scale is entry i of the aircraft's table, in
      // hundredths of a turn.
      const airspeed_dial_parms& p = dial_lists[a];
      const double step = p.step.to_double(), top = p.maximum.to_double();
      for (int i = 0; i < DIAL_INTERP_STEPS && i * step <= top; i++)
        m.push_back({dial_interp_vals[a][i].to_double() / 100, i % 2 == 0 ? number(i * step) : ""});
      break;
    }
    case FaceKind::ALTIMETER:
      for (int i = 0; i < 10; i++) m.push_back({i / 10.0, number(i)});
      break;
    case FaceKind::GMETER:
      for (int g = -5; g <= 10; g++) m.push_back({g_turns(g), g % 5 == 0 || g == 1 ? number(g) : ""});
      break;
    case FaceKind::VSI:
      for (int v = -20; v <= 20; v += 5) m.push_back({vsi_turns(v), v % 10 == 0 && v != -20 ? number(std::abs(v)) : ""});
      break;
    case FaceKind::FIFTH:
      if (a == DIAL_GLIDER) {
        for (int v = -10; v <= 10; v += 2) m.push_back({vario_turns(v), v % 4 == 0 ? number(v) : ""});
      } else {
        for (int rpm = 500; rpm <= 4000; rpm += 500) m.push_back({rpm_turns(rpm), rpm % 1000 == 0 ? number(rpm / 1000) : ""});
      }
      break;
  }
  return m;
}

std::string face_title(FaceKind kind, int a) {
  switch (kind) {
    case FaceKind::AIRSPEED: return dial_lists[a].scale.raw() == 0x10000 ? "KTS" : "KM/H";
    case FaceKind::ALTIMETER: return "FT";
    case FaceKind::GMETER: return "G";
    case FaceKind::VSI: return "VS";
    case FaceKind::FIFTH: return a == DIAL_GLIDER ? "VARIO" : "RPM";
  }
  return "";
}

void paint_dial_face(Raster& r, int x, int y, int w, int h, FaceKind kind, int a, const FaceStyle& s,
                     const FontSource& font) {
  const double cx = w / 2.0, cy = h / 2.0;
  // The ellipse and its rim, pixel centres inside.
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      const double dx = (i + 0.5 - cx) / cx, dy = (j + 0.5 - cy) / cy, d = std::sqrt(dx * dx + dy * dy);
      if (d <= 1.0) r.set(x + i, y + j, d > 1.0 - 2.5 / std::min(cx, cy) ? s.rim : s.face);
    }
  const std::vector<FaceMark> marks = face_marks(kind, a);
  // Each tick along the needle's own line: the needle's tip sits at
  // (w / 2, h / 2) plus its length times the half sizes.
  for (const FaceMark& m : marks) {
    const double t = 2 * kPi * m.turns, sn = std::sin(t), cs = std::cos(t);
    for (double rho = s.inner; rho <= s.outer + 1e-9; rho += 0.01) {
      const long px = std::lround(cx + rho * sn * cx), py = std::lround(cy - rho * cs * cy);
      if (px >= 0 && px < w && py >= 0 && py < h) r.set(x + int(px), y + int(py), s.tick);
    }
  }
  // Labels and title only where they can be read.
  if (h < 72 || font.height == 0) return;
  // Where the scale crowds, a label that would touch one already written
  // is left out.
  struct Box {
    int x0, y0, x1, y1;
  };
  std::vector<Box> placed;
  for (const FaceMark& m : marks) {
    if (m.label.empty()) continue;
    const double t = 2 * kPi * m.turns;
    const int tw = Raster::text_width(font, m.label, 1);
    const int lx = int(std::lround(cx + s.label_at * std::sin(t) * cx - tw / 2.0));
    const int ly = int(std::lround(cy - s.label_at * std::cos(t) * cy - font.height / 2.0));
    const Box b{lx - 1, ly - 1, lx + tw + 1, ly + font.height + 1};
    bool clear = true;
    for (const Box& o : placed) clear = clear && (b.x1 <= o.x0 || o.x1 <= b.x0 || b.y1 <= o.y0 || o.y1 <= b.y0);
    if (!clear) continue;
    placed.push_back(b);
    r.text(font, m.label, x + lx, y + ly, 1, s.label);
  }
  const std::string title = face_title(kind, a);
  const int tw = Raster::text_width(font, title, 1);
  r.text(font, title, x + int(cx) - tw / 2, y + int(cy + cy * 0.22), 1, s.label);
}
