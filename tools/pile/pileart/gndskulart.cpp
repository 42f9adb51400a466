/*
 * Draws and writes the ground school resources: a panel with two buttons, a coded movie with its
 * pause list for each lesson, and a separate set of lesson cards. Slides are painted as rasters of
 * palette indices, the title first and then one more point and a longer piece of the figure each
 * time, and are encoded together into the lesson's movie. The panel and the movies share one
 * palette, while the cards build their own. Writers return false at the first failed write or
 * encoding, but a missing font throws.
 */
#include "gndskulart.h"

#include <cmath>
#include <stdexcept>

#include "moviewrite.h"
#include "pilebuttons.h"
#include "pileraster.h"
#include "pileres.h"

namespace {

constexpr int kW = 320, kH = 400;
constexpr Id kBase = 1112, kMovies = 1600, kPauses = 1635, kReplay = 1670, kCards = 1514;
constexpr uint32_t kSlideStep = 3u << 16;  // three seconds, 16.16
// The screen the flight's loading runs on after ground school.
constexpr int kCardW = 320, kCardH = 400;

// The movie's and the panel's colours.
constexpr uint8_t kBoard = 1, kChalk = 2, kYellow = 3, kFigure = 4, kGrey = 5;
// These indices share a palette with the movie's 1 to 5, so the two sets must not overlap.
constexpr uint8_t kFace = 10, kLight = 11, kDark = 12, kHiFace = 13, kHiText = 14, kText = 15;
constexpr uint8_t kCardSky = 32, kCardSkyCount = 96, kCardText = 200, kCardShadow = 201;

const PileBox kReplayBox{252, 314, 316, 332};
const PileBox kBack{8, 346, 156, 376}, kFly{164, 346, 312, 376};

// A font of height 0 counts as not loaded. Throwing here stops the writers before they write
// anything, since each loads its font first.
FontSource font_of(const std::string& dir) {
  const FontSource f = load_font(dir + "/plain7.txt");
  if (f.height == 0) throw std::runtime_error("no font for ground school in " + dir);
  return f;
}

// The figure of a lesson as a path of points in a 100 x 100 box, by the
// words of its title.
std::vector<std::pair<double, double>> figure(int lesson) {
  // The first matching test wins, so the order of the branches decides for a title with several of
  // the words. Words without their first letter match either case: "oop" finds both Loop and loop.
  // A title that matches nothing gets a gently climbing line. Since y grows downwards, the loop
  // starts at its bottom (50, 90) and reaches its top (50, 10) at s = 0.5.
  const std::string t = pile_lesson_title(lesson);
  auto has = [&](const char* w) { return t.find(w) != std::string::npos; };
  std::vector<std::pair<double, double>> p;
  const double pi = 3.14159265358979;
  for (int i = 0; i <= 64; i++) {
    const double s = i / 64.0;
    if (has("oop") || has("Cuban") || has("Immelmann") || has("Split") || has("Avalanche"))
      p.push_back({50 + 40 * std::sin(2 * pi * s), 90 - 40 * (1 - std::cos(2 * pi * s))});
    else if (has("pin"))
      p.push_back({50 + 30 * (1 - s) * std::cos(6 * pi * s), 10 + 80 * s + 10 * (1 - s) * std::sin(6 * pi * s)});
    else if (has("roll") || has("Roll"))
      p.push_back({5 + 90 * s, 50 + 25 * std::sin(4 * pi * s)});
    else if (has("urn") || has("Chandelle"))
      p.push_back({50 + 40 * std::cos(pi * s), 70 - 40 * std::sin(pi * s)});
    else if (has("ertical") || has("Hammerhead") || has("slide"))
      p.push_back({50 + (s < 0.5 ? 0 : 30 * (s - 0.5)), 90 - 80 * (s < 0.5 ? 2 * s : 1)});
    else
      p.push_back({5 + 90 * s, 60 - 10 * s});
  }
  return p;
}

// Five points are enough for the longest lesson: six slides, less the title slide.
const char* const kPoints[] = {"Set the entry speed and height.", "Look out, then start the figure.",
                               "Keep the line and watch the wings.", "Recover and check your height.",
                               "Now fly it yourself."};

void label(Raster& r, const FontSource& f, const std::string& s, int x, int y, int scale, uint8_t c) {
  r.text(f, s, x, y, scale, c);
}

}  // namespace

// The count includes the title slide: lesson 0 has 4, lesson 1 has 5, lesson 2 has 6, and lesson 3
// has 4 again. It is at least 4, which keeps the division by n - 1 in gndskul_slide away from
// zero.
int gndskul_slide_count(int lesson) { return 4 + lesson % 3; }

std::vector<uint8_t> gndskul_palette() {
  // Entries not set below stay black. Colour 0 must remain so, because the panel's background
  // picture is filled with it.
  Bytes p(768, 0);
  palette_set(p, kBoard, {24, 52, 40});
  palette_set(p, kChalk, {236, 236, 226});
  palette_set(p, kYellow, {246, 214, 80});
  palette_set(p, kFigure, {130, 200, 250});
  palette_set(p, kGrey, {120, 130, 125});
  palette_set(p, kFace, {60, 70, 100});
  palette_set(p, kLight, {140, 150, 190});
  palette_set(p, kDark, {20, 25, 40});
  palette_set(p, kHiFace, {240, 200, 60});
  palette_set(p, kHiText, {20, 20, 20});
  palette_set(p, kText, {250, 250, 250});
  return p;
}

std::vector<uint8_t> gndskul_slide(const std::string& font_dir, int lesson, int k) {
  const FontSource f = font_of(font_dir);
  Raster r(GNDSKUL_MOVIE_W, GNDSKUL_MOVIE_H, kBoard);
  r.rect(0, 0, GNDSKUL_MOVIE_W, 2, kGrey);
  r.rect(0, GNDSKUL_MOVIE_H - 2, GNDSKUL_MOVIE_W, GNDSKUL_MOVIE_H, kGrey);
  const std::string title = pile_lesson_title(lesson);
  const int n = gndskul_slide_count(lesson);
  if (k == 0) {
    label(r, f, "Ground school", 12, 12, 1, kGrey);
    label(r, f, "Lesson " + std::to_string(lesson + 1), 20, 60, 3, kYellow);
    label(r, f, title, 20, 100, 2, kChalk);
  } else {
    label(r, f, title, 12, 10, 2, kYellow);
    label(r, f, std::to_string(k) + " of " + std::to_string(n - 1), 260, 12, 1, kGrey);
    // Slide k repeats the points of the slides before it in grey and adds its own in chalk, 14
    // rows lower each time. The bound of 5 keeps i inside kPoints.
    for (int i = 0; i < k && i < 5; i++) label(r, f, kPoints[i], 16, 40 + 14 * i, 1, i + 1 == k ? kChalk : kGrey);
    // The figure so far.
    const auto path = figure(lesson);
    // The 65 points are shared out over the n - 1 slides after the title. With n = 4 the slides
    // stop at 21, 43 and 65 points, so the last one shows the whole figure.
    const size_t upto = path.size() * size_t(k) / size_t(n - 1);
    for (size_t i = 1; i < upto && i < path.size(); i++)
      r.line(60 + 2 * path[i - 1].first, 116 + 1.9 * path[i - 1].second, 60 + 2 * path[i].first,
             116 + 1.9 * path[i].second, kFigure);
  }
  // The replay corner.
  r.rect(kReplayBox.left, kReplayBox.top, kReplayBox.right, kReplayBox.bottom, kGrey);
  // Drawn on every slide, the title too, at the same box that write_grschool stores as the
  // lesson's replay rectangle.
  label(r, f, "Replay", kReplayBox.left + 10, kReplayBox.top + 5, 1, kChalk);
  return r.pixels();
}

bool write_grschool(ResFileNum out, const std::string& font_dir) {
  const FontSource f = font_of(font_dir);
  const Bytes pal = gndskul_palette();
  // The panel: its background (the movie draws over a cleared screen), the
  // two buttons, the screen, the actions.
  Raster black(kW, kH, 0);
  // The palette record's offset counts from the start of the resource's data: the table for one
  // item, then the frame header, then the pixels. A change to the picture's size or the item count
  // has to be carried through here.
  const uint32_t record_at = RefTableSize(1) + uint32_t(PILE_FRAME_HEADER + black.pixels().size());
  if (!pile_write_compound(out, kBase, {pile_frame_item(kW, kH, black.pixels(), record_at, pile_palette_record(0, pal))}, 0,
                           RDF_LZW))
    return false;
  const PileButtonInk ink{kFace, kLight, kDark, kText}, hi{kHiFace, kText, kDark, kHiText};
  std::vector<Bytes> pictures, hilites;
  // Back comes first and Fly second, and the rectangles and actions below keep that order. Each
  // highlighted picture has the same size as its plain one, so it covers it exactly.
  for (const auto& [text, box] : {std::pair{"Back to the clubhouse", kBack}, std::pair{"Fly this lesson", kFly}}) {
    pictures.push_back(pile_button_item(pile_button(f, text, box.w(), box.h(), ink)));
    hilites.push_back(pile_button_item(pile_button(f, text, box.w(), box.h(), hi)));
  }
  Bytes actions = pile_action(0, 0, 0, 0);
  const Bytes fly = pile_action(2, 1, 0, 2);  // the lesson goes in at run time
  actions.insert(actions.end(), fly.begin(), fly.end());
  if (!pile_write_compound(out, Id(kBase + 1), pictures, 0, RDF_LZW) ||
      !pile_write_compound(out, Id(kBase + 2), hilites, 0, RDF_LZW) ||
      !pile_write_compound(out, Id(kBase + 3), {pile_box_item(kBack), pile_box_item(kFly)}) ||
      !pile_write_plain(out, Id(kBase + 4), pile_screen_record(2, kW, kH)) || !pile_write_plain(out, Id(kBase + 5), actions))
    return false;

  std::vector<Bytes> replay;
  for (int l = 0; l < PILE_LESSONS; l++) {
    std::vector<std::vector<uint8_t>> slides;
    for (int k = 0; k < gndskul_slide_count(l); k++) slides.push_back(gndskul_slide(font_dir, l, k));
    // The encoder takes all of a lesson's slides at once, so they are gathered before anything of
    // the movie is built.
    Enc4x4Movie coded;
    if (!Enc4x4Encode(slides, GNDSKUL_MOVIE_W, GNDSKUL_MOVIE_H, &coded)) return false;
    MovieWriter w;
    w.width = GNDSKUL_MOVIE_W;
    w.height = GNDSKUL_MOVIE_H;
    w.has_palette = true;
    std::copy(pal.begin(), pal.end(), w.palette);
    Enc4x4AddToMovie(coded, &w, 0, kSlideStep);
    // Stored whole: the player reads it in place.
    if (!pile_write_plain(out, Id(kMovies + l), MovieWriterBuild(w))) return false;
    // Title and first slide by themselves, then a slide a click, each
    // followed by the next three seconds later.
    Bytes pauses;
    // Each count is stored low byte first, so the list is the eight bytes 2 0 1 0 1 0 1 0 for
    // every lesson, whatever its number of slides.
    for (const uint16_t c : {2, 1, 1, 1}) pauses.push_back(uint8_t(c)), pauses.push_back(uint8_t(c >> 8));
    if (!pile_write_plain(out, Id(kPauses + l), pauses)) return false;
    // The same box is added once per lesson, so that item l of the replay resource belongs to
    // lesson l.
    replay.push_back(pile_box_item(kReplayBox));
  }
  return pile_write_compound(out, kReplay, replay);
}

bool write_lesson_cards(ResFileNum out, const std::string& font_dir) {
  const FontSource f = font_of(font_dir);
  Bytes pal(768, 0);
  palette_ramp(pal, kCardSky, kCardSkyCount, [](double t) { return Rgb{20 + 60 * t, 40 + 100 * t, 90 + 140 * t}; });
  palette_set(pal, kCardText, {250, 246, 230});
  palette_set(pal, kCardShadow, {10, 15, 40});
  for (int l = 0; l < PILE_LESSONS; l++) {
    Raster r(kCardW, kCardH, kCardSky);
    // One colour per row, from index 32 at the top to 32 + 95 = 127 at the bottom; row 200 gets 32
    // + 47 = 79. Dividing by kCardH - 1 makes the last row reach the end of the ramp.
    for (int y = 0; y < kCardH; y++) r.rect(0, y, kCardW, y + 1, uint8_t(kCardSky + y * (kCardSkyCount - 1) / (kCardH - 1)));
    const std::string head = "Lesson " + std::to_string(l + 1), title = pile_lesson_title(l);
    // The tuple is copied, so scale can be lowered for a line that would leave less than 8 pixels
    // spare. The width is then measured again to centre it.
    for (auto [s, y, scale] : {std::tuple{head, 150, 3}, std::tuple{title, 200, 2}}) {
      if (Raster::text_width(f, s, scale) > kCardW - 8) scale = 1;
      const int x = (kCardW - Raster::text_width(f, s, scale)) / 2;
      // The shadow goes down first, three pixels right and down, so that the text covers it where
      // they overlap.
      r.text(f, s, x + 3, y + 3, scale, kCardShadow);
      r.text(f, s, x, y, scale, kCardText);
    }
    const uint32_t at = RefTableSize(1) + uint32_t(PILE_FRAME_HEADER + r.pixels().size());
    if (!pile_write_compound(out, Id(kCards + l), {pile_frame_item(kCardW, kCardH, r.pixels(), at, pile_palette_record(0, pal))},
                             0, RDF_LZW))
      return false;
  }
  return true;
}
