// The aircraft information panel: backgrounds 1101..1105 (the aircraft
// from the side above its sheet), and its pages of buttons, each of base B
// with pictures B + 1, highlights B + 2, rectangles B + 3, the screen
// B + 4 and actions B + 5: the aircraft's own page 1106 (fly it, take off
// from the runway, the five aircraft, the other pages), three pages of
// twelve lessons (1120, 1126, 1132), the locations (1138) and the hoop
// courses (1144), each of them with a way back to 1106.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "g3interp.h"
#include "g3light.h"
#include "panelart.h"
#include "pileaircraft.h"
#include "pilebuttons.h"
#include "skins.h"  // the one-colour model's colour
#include "pileraster.h"
#include "pileres.h"
#include "piletext.h"

namespace {

constexpr int kW = 320, kH = 400;
constexpr Id kBackground = 1101, kOwnPage = 1106;
constexpr Id kLessonPages[3] = {1120, 1126, 1132};
constexpr Id kLocationPage = 1138, kHoopPage = 1144;
constexpr int kAircraft = 5, kLessonsPerPage = 12, kLocations = 11;
constexpr int kHoopGroups = 4, kHoopCourses = 4;

// The panel's colours.
constexpr uint8_t kSky = 1, kSkyCount = 48;     // top to horizon
constexpr uint8_t kGround = 60, kGroundCount = 8;
constexpr uint8_t kSheet = 70, kSheetLine = 71, kInk = 72, kWhite = 73, kShadow = 74;
constexpr uint8_t kFace = 80, kLight = 81, kDark = 82, kHiFace = 83, kHiText = 84;
constexpr uint8_t kCanopy = 90, kPaint = 100;  // kPaint + aircraft: the main colour
constexpr uint8_t kTrim = 110;                 // kTrim + aircraft
// The 3D picture's shades of the aircraft's main colour, darkest first.
constexpr uint8_t kShades = 128, kShadeCount = 16;

Bytes panel_palette() {
  Bytes p(768, 0);
  palette_ramp(p, kSky, kSkyCount, [](double t) { return Rgb{70 + 110 * t, 120 + 100 * t, 200 + 40 * t}; });
  palette_ramp(p, kGround, kGroundCount, [](double t) { return Rgb{50 + 40 * t, 100 + 50 * t, 40 + 20 * t}; });
  palette_set(p, kSheet, {214, 206, 184});
  palette_set(p, kSheetLine, {170, 160, 140});
  palette_set(p, kInk, {30, 30, 40});
  palette_set(p, kWhite, {250, 250, 250});
  palette_set(p, kShadow, {20, 30, 60});
  palette_set(p, kFace, {60, 70, 100});
  palette_set(p, kLight, {140, 150, 190});
  palette_set(p, kDark, {20, 25, 40});
  palette_set(p, kHiFace, {240, 200, 60});
  palette_set(p, kHiText, {20, 20, 20});
  palette_set(p, kCanopy, {40, 60, 80});
  const Rgb paint[kAircraft] = {{200, 40, 40}, {230, 200, 40}, {40, 80, 190}, {230, 230, 230}, {245, 245, 240}};
  const Rgb trim[kAircraft] = {{250, 250, 250}, {200, 40, 30}, {250, 250, 250}, {30, 60, 160}, {200, 30, 30}};
  for (int a = 0; a < kAircraft; a++) {
    palette_set(p, kPaint + a, paint[a]);
    palette_set(p, kTrim + a, trim[a]);
  }
  return p;
}

// The palette with aircraft a's shades.
Bytes aircraft_palette(int a) {
  Bytes p = panel_palette();
  palette_ramp(p, kShades, kShadeCount, [&](double t) {
    const double k = 0.2 + 0.8 * t;
    return Rgb{p[3 * (kPaint + a)] * k, p[3 * (kPaint + a) + 1] * k, p[3 * (kPaint + a) + 2] * k};
  });
  return p;
}

const PileButtonInk kButton{kFace, kLight, kDark, kWhite};
const PileButtonInk kButtonHi{kHiFace, kWhite, kDark, kHiText};

// Aircraft a from the side, nose to the left, centred on (cx, cy), s pixels
// a metre.
void side_view(Raster& r, int a, double cx, double cy, double s) {
  auto at = [&](double x, double y) { return std::pair<double, double>{cx + x * s, cy - y * s}; };
  const bool glider = a == 4, biplane = a == 2;
  const double len = glider ? 7.5 : 6.5, half = len / 2;
  const uint8_t paint = uint8_t(kPaint + a), trim = uint8_t(kTrim + a);
  // Fuselage, tapering to the tail.
  r.polygon({at(-half, 0.35), at(-half + 0.6, 0.6), at(half - 1.2, 0.3), at(half, 0.35), at(half, 0.1),
             at(half - 1.0, -0.1), at(-half + 0.6, -0.45), at(-half, -0.2)},
            paint);
  // The trim line, the fin and the tailplane.
  r.polygon({at(-half + 0.5, 0.05), at(half - 0.8, 0.1), at(half - 0.8, 0.0), at(-half + 0.5, -0.05)}, trim);
  r.polygon({at(half - 1.1, 0.3), at(half - 0.5, 1.3), at(half, 1.3), at(half, 0.3)}, paint);
  r.polygon({at(half - 0.9, 0.15), at(half, 0.2), at(half, 0.05), at(half - 0.9, 0.05)}, trim);
  // Canopy.
  r.polygon({at(-0.6, 0.55), at(-0.2, 0.95), at(0.6, 0.95), at(1.0, 0.5)}, kCanopy);
  // Wing seen edge on (two for the biplane), and the wheels.
  r.polygon({at(-1.8, 0.0), at(-0.4, 0.1), at(-0.2, -0.05), at(-1.8, -0.12)}, trim);
  if (biplane) r.polygon({at(-2.0, 1.2), at(-0.6, 1.3), at(-0.4, 1.15), at(-2.0, 1.08)}, trim);
  if (glider) {
    r.disc(at(-0.5, -0.55).first, at(-0.5, -0.55).second, 0.22 * s, kInk);
  } else {
    r.line(at(-1.6, -0.3).first, at(-1.6, -0.3).second, at(-1.9, -1.0).first, at(-1.9, -1.0).second, kInk);
    r.disc(at(-1.9, -1.1).first, at(-1.9, -1.1).second, 0.28 * s, kInk);
    r.disc(at(half - 0.2, -0.05).first, at(half - 0.2, -0.05).second, 0.12 * s, kInk);
    // The propeller disc's edge.
    r.rect(int(at(-half - 0.08, 0).first), int(at(0, 1.1).second), int(at(-half, 0).first) + 1,
           int(at(0, -0.9).second), kSheetLine);
  }
}

struct Sheet {
  const char* role;
  const char* span;
  const char* engine;
  const char* speed;
  const char* limits;
};
const Sheet kSheets[kAircraft] = {
    {"Two-seat aerobatic monoplane", "Span 8.0 m, length 7.0 m", "300 hp, three blades", "Never exceed 220 kt",
     "Load limits +10 / -10 g"},
    {"Two-seat trainer, high wing", "Span 10.5 m, length 7.0 m", "180 hp, two blades", "Never exceed 180 kt",
     "Load limits +6 / -5 g"},
    {"Single-seat biplane", "Span 5.3 m, length 5.7 m", "260 hp, two blades", "Never exceed 180 kt",
     "Load limits +6 / -5 g"},
    {"Single-seat competition monoplane", "Span 7.8 m, length 6.8 m", "360 hp, three blades", "Never exceed 240 kt",
     "Load limits +12 / -10 g"},
    {"Two-seat sailplane", "Span 17.5 m, length 8.2 m", "No engine: aerotow", "Never exceed 135 kt",
     "Load limits +5.3 / -2.65 g"},
};

// Aircraft a drawn by the 3D library, from the left and a little above and
// ahead, lit from over the viewer's shoulder, into the w x h pixels at
// (x0, y0) of r: the one-colour model in the shades of its paint.
void render_aircraft(Raster& r, int a, int x0, int y0, int w, int h) {
  const pilemodels::AircraftModels models = pilemodels::build_aircraft(a);
  const Bytes& m = models.ghost;
  g3s_model model;
  if (g3_check_model(m.data(), m.size(), &model) != 0) throw std::runtime_error("the aircraft's model does not check");
  std::vector<uint8_t> px(size_t(w) * size_t(h), 0);
  // Light-table row k shows the ramp at shade k.
  std::vector<uint8_t> ltab(size_t(GRD_LTAB_ROWS) * 256);
  for (int row = 0; row < GRD_LTAB_ROWS; row++)
    for (int c = 0; c < 256; c++)
      ltab[size_t(row) * 256 + size_t(c)] = c == kShades + kShadeCount - 1 ? uint8_t(kShades + std::min(row, kShadeCount - 1)) : uint8_t(c);
  grs_screen screen{};
  screen.ltab = ltab.data();
  grs_screen* const saved_screen = grd_screen;
  grs_function_table* const saved_table = grd_function_table_list[BMT_FLAT8];
  if (gri_init() != 0) throw std::runtime_error("the 2D library does not start");
  grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  grd_screen = &screen;
  grs_canvas canvas{};
  gr_init_canvas(&canvas, px.data(), BMT_FLAT8, short(w), short(h));
  gr_set_canvas(&canvas);
  if (g3_init(700, 1, 3, 2) != 700) throw std::runtime_error("the 3D library does not start");
  g3_start_frame_size(short(w), short(h), FIX_UNIT);
  vcolor_tab[pilemodels::VC_GHOST] = uint8_t(kShades + kShadeCount - 1);
  g3s_light_state& ls = g3d_light_state;
  ls.light_flags = G3_LIGHT_DIFFUSE;
  ls.light_table = ltab.data();
  ls.ambient = FIX_UNIT / 4;
  ls.diffuse_weight = FIX_UNIT * 3 / 4;
  ls.light_source = {fix(0.3 * 65536), fix(-0.6 * 65536), fix(0.74 * 65536)};
  const g3s_matrix id = {FIX_UNIT, 0, 0, 0, FIX_UNIT, 0, 0, 0, FIX_UNIT};
  // The glider's long wings need the eye further off.
  const g3s_vector eye = {0, fix((a == 4 ? -17 : -9) * 65536), 0};
  g3_set_view_matrix(FIX_UNIT / 2, &eye, &id);
  const g3s_vector pos = {0, 0, 0};
  const g3s_angles angles = {0x0600, 0, 0x1200};
  g3_start_object_angles(&pos, &angles, G3_ORDER_XYZ);
  g3_interpret_object(model, nullptr);
  g3_end_object();
  g3_end_frame();
  g3_shutdown();
  ls.light_flags = 0;
  ls.light_table = nullptr;
  grd_canvas = nullptr;
  grd_screen = saved_screen;
  grd_function_table_list[BMT_FLAT8] = saved_table;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (const uint8_t c = px[size_t(y) * size_t(w) + size_t(x)]) r.set(x0 + x, y0 + y, c);
}

constexpr int kHorizon = 150, kSheetTop = 170;

Bytes background(const FontSource& font, const std::string& name, int a, uint32_t item_offset) {
  Raster r(kW, kH, kSky);
  for (int y = 0; y < kHorizon; y++) r.rect(0, y, kW, y + 1, uint8_t(kSky + y * (kSkyCount - 1) / (kHorizon - 1)));
  for (int y = kHorizon; y < kSheetTop; y++)
    r.rect(0, y, kW, y + 1, uint8_t(kGround + (y - kHorizon) * (kGroundCount - 1) / (kSheetTop - kHorizon - 1)));
  r.text(font, name, 11, 9, 2, kShadow);
  r.text(font, name, 10, 8, 2, kWhite);
  render_aircraft(r, a, 0, 24, kW, 140);
  r.rect(0, kSheetTop, kW, kH, kSheet);
  r.rect(8, kSheetTop + 4, kW - 8, kSheetTop + 5, kSheetLine);
  const Sheet& s = kSheets[a];
  int y = kSheetTop + 12;
  for (const char* line : {s.role, s.span, s.engine, s.speed, s.limits}) {
    r.text(font, line, 14, y, 1, kInk);
    y += 14;
  }
  const uint32_t record_at = item_offset + uint32_t(PILE_FRAME_HEADER + r.pixels().size());
  return pile_frame_item(kW, kH, r.pixels(), record_at, pile_palette_record(0, aircraft_palette(a)));
}

// A page: its buttons' pictures, highlights, rectangles and actions.
struct Page : PileButtonSet {
  Page() : PileButtonSet(kButton, kButtonHi) {}
};

// A thumbnail of aircraft a.
Raster thumbnail(int a, int w, int h, bool hi) {
  Raster r(w, h, hi ? kHiFace : kFace);
  r.rect(0, 0, w, 1, kLight);
  r.rect(0, h - 1, w, h, kDark);
  side_view(r, a, w / 2.0, h / 2.0 + 1, a == 4 ? 6.0 : 7.0);
  return r;
}

Page own_page(const FontSource& font) {
  Page p;
  p.button(font, "Fly", {8, 300, 92, 326}, pile_action(2, 2, 0, 2));
  p.button(font, "Take off from the runway", {100, 300, 312, 326}, pile_action(2, 2, 0, 0x0A));
  for (int k = 0; k < kAircraft; k++) {
    const PileBox box{int16_t(8 + 62 * k), 332, int16_t(8 + 62 * k + 56), 362};
    p.add(thumbnail(k, box.w(), box.h(), false), thumbnail(k, box.w(), box.h(), true), box, pile_action(2, 2, uint8_t(k), 0));
  }
  const char* const labels[5] = {"Lessons 1", "Lessons 2", "Lessons 3", "Places", "Hoops"};
  const Id pages[5] = {kLessonPages[0], kLessonPages[1], kLessonPages[2], kLocationPage, kHoopPage};
  for (int k = 0; k < 5; k++)
    p.button(font, labels[k], {int16_t(8 + 62 * k), 368, int16_t(8 + 62 * k + 56), 392}, pile_page_action(uint16_t(pages[k])));
  return p;
}

// A list page: a title row that only redraws, a row a choice, and back.
constexpr int kRowTop = 186, kRowStep = 12, kRowHeight = 11;
Page list_page(const FontSource& font, const std::string& title, const std::vector<std::pair<std::string, Bytes>>& rows) {
  Page p;
  p.button(font, title, {8, kSheetTop, 312, kRowTop}, pile_action(3, 0, 0, 0));
  for (size_t k = 0; k < rows.size(); k++) {
    const int16_t top = int16_t(kRowTop + kRowStep * int(k));
    p.button(font, rows[k].first, {8, top, 312, int16_t(top + kRowHeight)}, rows[k].second);
  }
  p.button(font, "Back", {8, 382, 312, 397}, pile_page_action(kOwnPage));
  return p;
}

bool write_aircraft_panel(ResFileNum out, const PanelArtPaths& paths) {
  const FontSource font = load_font(paths.fonts + "/plain7.txt");
  if (font.height == 0) throw std::runtime_error("no plain7 font in " + paths.fonts);
  std::ifstream in(paths.texts + "/556-game.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::map<int, std::string> names;
  std::string error;
  if (!in || !piletext_parse(text.str(), &names, &error)) throw std::runtime_error("the aircraft's names: " + error);
  for (int a = 0; a < kAircraft; a++)
    if (!pile_write_compound(out, Id(kBackground + a), {background(font, names[a], a, RefTableSize(1))}, 0, RDF_LZW))
      return false;
  if (!own_page(font).write(out, kOwnPage)) return false;
  for (int page = 0; page < 3; page++) {
    std::vector<std::pair<std::string, Bytes>> rows;
    for (int k = 0; k < kLessonsPerPage; k++) {
      const int l = page * kLessonsPerPage + k;
      if (l >= PILE_LESSONS) break;
      rows.push_back({std::to_string(l + 1) + ". " + pile_lesson_title(l), pile_action(2, 1, uint8_t(l), 0)});
    }
    if (!list_page(font, "Lessons: a click for ground school, two to fly", rows).write(out, kLessonPages[page]))
      return false;
  }
  std::vector<std::pair<std::string, Bytes>> places;
  for (int l = 0; l < kLocations; l++) places.push_back({names[5 + l], pile_action(2, 0, uint8_t(l), 0)});
  if (!list_page(font, "Walk to another field", places).write(out, kLocationPage)) return false;
  std::vector<std::pair<std::string, Bytes>> courses;
  for (int g = 0; g < kHoopGroups; g++)
    for (int i = 0; i < kHoopCourses; i++)
      courses.push_back({"Group " + std::to_string(g + 1) + ", course " + std::to_string(i + 1),
                         pile_action(2, 3, uint8_t(i), uint8_t(g * 32))});
  return list_page(font, "Hoop courses", courses).write(out, kHoopPage);
}

const PanelArt kAircraftPanel("planefo", write_aircraft_panel);

}  // namespace
